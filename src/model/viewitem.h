/*
 * Holds a database view as five strings, where the setters go through changeField and the JSON
 * pair carries the same five fields.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// A database view of a model.
class ViewItem : public QObject
{
    Q_OBJECT

public:
    // The new view already has an id from newItemId(); the other fields start empty.
    explicit ViewItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString name() const { return m_name; }
    void setName(const QString &name) { changeField(this, m_name, name); }
    QString schema() const { return m_schema; }
    void setSchema(const QString &schema) { changeField(this, m_schema, schema); }
    // Kept as plain text; nothing in this class parses it.
    QString definition() const { return m_definition; }
    void setDefinition(const QString &definition) { changeField(this, m_definition, definition); }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { changeField(this, m_comment, comment); }

    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);

private:
    QString m_id;
    QString m_name;
    QString m_schema;
    QString m_definition;
    QString m_comment;
};
