/*
 * Holds one classification entry as four texts that editors change through setters and files
 * through JSON. Each setter goes through changeField with the entry itself, while fromJson is the
 * bulk path for loading. The entry knows nothing of its column beyond the QObject parent.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// One data-classification entry of a column: a name, the regulation it stems from and a
// description.
class ClassificationItem : public QObject
{
    Q_OBJECT

public:
    explicit ClassificationItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString name() const { return m_name; }
    void setName(const QString &name) { changeField(this, m_name, name); }
    QString regulation() const { return m_regulation; }
    void setRegulation(const QString &regulation) { changeField(this, m_regulation, regulation); }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { changeField(this, m_description, description); }

    // Writes the four keys fromJson looks for, so both must change together.
    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);

private:
    QString m_id;
    QString m_name;
    QString m_regulation;
    QString m_description;
};
