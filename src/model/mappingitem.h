/*
 * Holds the ids of the two ends of a mapping together with its own id, name and description. The
 * setters go through changeField, which tells the project of real changes only; fromJson fills the
 * fields directly, without that notice. The ends are plain text ids, and nothing here checks that
 * the model, table or column exists.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// A column-to-column mapping; source and target may lie in different models.
class MappingItem : public QObject
{
    Q_OBJECT

public:
    explicit MappingItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    // Changes only the field: a ModelItem that holds the mapping keeps it under the key it was
    // filed with, and key and id have to stay equal for lookups by id.
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString name() const { return m_name; }
    void setName(const QString &name) { changeField(this, m_name, name); }
    QString sourceModelId() const { return m_sourceModelId; }
    void setSourceModelId(const QString &id) { changeField(this, m_sourceModelId, id); }
    QString sourceTableId() const { return m_sourceTableId; }
    void setSourceTableId(const QString &id) { changeField(this, m_sourceTableId, id); }
    QString sourceColumnId() const { return m_sourceColumnId; }
    void setSourceColumnId(const QString &id) { changeField(this, m_sourceColumnId, id); }
    QString targetModelId() const { return m_targetModelId; }
    void setTargetModelId(const QString &id) { changeField(this, m_targetModelId, id); }
    QString targetTableId() const { return m_targetTableId; }
    void setTargetTableId(const QString &id) { changeField(this, m_targetTableId, id); }
    QString targetColumnId() const { return m_targetColumnId; }
    void setTargetColumnId(const QString &id) { changeField(this, m_targetColumnId, id); }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { changeField(this, m_description, description); }

    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);

private:
    // Filled by the constructor, so it is set even before setId or fromJson; the other fields
    // start empty.
    QString m_id;
    QString m_name;
    QString m_sourceModelId;
    QString m_sourceTableId;
    QString m_sourceColumnId;
    QString m_targetModelId;
    QString m_targetTableId;
    QString m_targetColumnId;
    QString m_description;
};
