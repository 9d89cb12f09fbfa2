/*
 * Declares a sequence as a QObject holding plain values, with setters that go through
 * changeField(). The table and column are named by id only, so the sequence neither owns them nor
 * notices when they go away. Start value and increment are numbers, while the bounds are strings,
 * which lets a bound be absent or lie outside the 64-bit range.
 */
#pragma once

#include "modelchange.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// A number sequence feeding a table column.
class SequenceItem : public QObject
{
    Q_OBJECT

public:
    explicit SequenceItem(QObject *parent = nullptr);

    QString id() const { return m_id; }
    void setId(const QString &id) { changeField(this, m_id, id); }
    QString name() const { return m_name; }
    void setName(const QString &name) { changeField(this, m_name, name); }
    QString tableId() const { return m_tableId; }
    void setTableId(const QString &tableId) { changeField(this, m_tableId, tableId); }
    QString columnId() const { return m_columnId; }
    void setColumnId(const QString &columnId) { changeField(this, m_columnId, columnId); }
    qint64 startValue() const { return m_startValue; }
    void setStartValue(qint64 value) { changeField(this, m_startValue, value); }
    qint64 increment() const { return m_increment; }
    void setIncrement(qint64 increment) { changeField(this, m_increment, increment); }
    // Bounds are free text; empty means none.
    QString minValue() const { return m_minValue; }
    void setMinValue(const QString &value) { changeField(this, m_minValue, value); }
    QString maxValue() const { return m_maxValue; }
    void setMaxValue(const QString &value) { changeField(this, m_maxValue, value); }
    bool cycle() const { return m_cycle; }
    void setCycle(bool cycle) { changeField(this, m_cycle, cycle); }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { changeField(this, m_comment, comment); }

    QJsonObject toJson() const;
    // Assigns the fields directly, without the setters' changeField() step.
    void fromJson(const QJsonObject &json);

private:
    QString m_id;
    QString m_name;
    QString m_tableId;
    QString m_columnId;
    // Both numbers start at 1, the same value that reading falls back to when the file has no
    // number for them.
    qint64 m_startValue = 1;
    qint64 m_increment = 1;
    QString m_minValue;
    QString m_maxValue;
    bool m_cycle = false;
    QString m_comment;
};
