/*
 * Describes one index by its name, uniqueness and column ids. The setters pass through
 * changeField, while the constructor and fromJson write the members themselves.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// One table index over column ids, in index order.
class IndexItem : public QObject
{
    Q_OBJECT

public:
    explicit IndexItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString name() const { return m_name; }
    void setName(const QString &name) { changeField(this, m_name, name); }
    bool isUnique() const { return m_unique; }
    void setUnique(bool unique) { changeField(this, m_unique, unique); }
    // Returns a copy, so editing it leaves the item unchanged until the list is passed to
    // setColumns.
    QStringList columns() const { return m_columns; }
    void setColumns(const QStringList &columnIds) { changeField(this, m_columns, columnIds); }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { changeField(this, m_description, description); }

    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);

private:
    QString m_id;
    QString m_name;
    bool m_unique = false;
    // Order carries meaning: an index over (a, b) is not the same as one over (b, a).
    QStringList m_columns;
    QString m_description;
};
