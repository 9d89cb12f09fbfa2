/*
 * Keeps the description of one attached document as four strings. The setters pass through
 * changeField, while the constructor and fromJson write the members themselves.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// A document attached by file name; the file name is also its name.
class DocumentItem : public QObject
{
    Q_OBJECT

public:
    explicit DocumentItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString fileName() const { return m_fileName; }
    // Has no setter of its own: setFileName changes what this returns.
    QString name() const { return m_fileName; }
    void setFileName(const QString &fileName) { changeField(this, m_fileName, fileName); }
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &fileType) { changeField(this, m_fileType, fileType); }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { changeField(this, m_description, description); }

    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);

private:
    // Filled by the constructor, so an item has an id before setId or fromJson is called.
    QString m_id;
    QString m_fileName;
    QString m_fileType;
    QString m_description;
};
