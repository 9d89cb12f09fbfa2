/*
 * Keeps a table's columns, constraints and indexes in ordered lists, with two hash look-ups over
 * the columns. column() and columnByName() build the look-ups on demand while m_columnIndexValid
 * is false. Appending a column or changing its key updates them in place where the result is
 * certain; removing, reordering and loading drop them. The add, remove, reorder and property
 * methods report through noteModelChange, which fromJson does not call itself. Children get the
 * table as QObject parent, and single removals use deleteLater while loading deletes the old
 * children at once.
 */
#include "tableitem.h"

#include "columnitem.h"
#include "constraintitem.h"
#include "indexitem.h"
#include "modeljson.h"

#include <QJsonArray>
#include <QSet>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Scans in list order, so the first of several equal ids wins. An empty id is compared like any
// other.
template<typename Item>
Item *findById(const QList<Item *> &items, const QString &id)
{
    for (Item *item : items) {
        if (item && item->id() == id)
            return item;
    }
    return nullptr;
}

// True when an item was removed.
template<typename Item>
bool removeById(QList<Item *> &items, const QString &id)
{
    // Unlike findById, an empty id never selects an item here.
    if (id.isEmpty())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i) && items.at(i)->id() == id) {
            // The item leaves the list at once but lives until its deferred deletion, so pointers
            // still held by the running code stay readable.
            items.takeAt(i)->deleteLater();
            return true;
        }
    }
    return false;
}

// Null entries are left out, so the array can be shorter than the list.
template<typename Item>
QJsonArray toJsonArray(const QList<Item *> &items)
{
    QJsonArray array;
    for (const Item *item : items) {
        if (item)
            array.append(item->toJson());
    }
    return array;
}

// Each element makes one item, even one that is no object, which is read as an empty object. An
// item joins the list only after it has been read.
template<typename Item>
void readChildren(QObject *parent, const QJsonArray &array, QList<Item *> &items)
{
    items.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto *item = new Item(parent);
        item->fromJson(element.toObject());
        items.append(item);
    }
}

template<typename Item>
void destroyAll(QList<Item *> &items)
{
    // The list is emptied before the deletes, so code reached from a destructor sees no dangling
    // pointers in it.
    const QList<Item *> old = std::exchange(items, {});
    qDeleteAll(old);
}

// Keeps an index of the first column, in column order, of each key right after a column's
// key changed; false when another column may carry the old key, or an earlier one the new,
// and only building the index again can tell.
bool followKeyChange(QHash<QString, ColumnItem *> &index, ColumnItem *column, const QString &oldKey,
                     const QString &newKey)
{
    // If this column was the entry for oldKey, a later column with the same key may have to take
    // over. If newKey is already present, the order of the two columns decides. Neither is known
    // here, so the index is given up. A new column going from an empty name to an unused "code"
    // passes both tests and is inserted directly.
    if (index.value(oldKey) == column || index.contains(newKey))
        return false;
    if (!newKey.isEmpty())
        index.insert(newKey, column);
    return true;
}

} // namespace

TableItem::TableItem(QObject *parent)
    : QObject(parent)
    , m_id(newItemId())
{
}

QString TableItem::property(const QString &key) const
{
    return m_properties.value(key).toString();
}

void TableItem::setProperty(const QString &key, const QString &value)
{
    // Compared as JSON values: a stored number 5 differs from the text "5" and is replaced by it,
    // and an absent key differs from an empty string, which is therefore stored.
    if (key.isEmpty() || m_properties.value(key) == QJsonValue(value))
        return;
    m_properties.insert(key, value);
    noteModelChange(this);
}

ColumnItem *TableItem::column(const QString &id) const
{
    // Empty ids are not in the hash, so only a scan can find a column that has one.
    if (id.isEmpty())
        return findById(m_columns, id);
    ensureColumnIndex();
    return m_columnById.value(id);
}

ColumnItem *TableItem::columnByName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    ensureColumnIndex();
    return m_columnByName.value(name);
}

// With columns "code" and "Code", typing "Code" finds the second, while "CODE" finds the first in
// column order.
ColumnItem *TableItem::columnMatching(const QString &name) const
{
    if (ColumnItem *exact = columnByName(name))
        return exact;
    for (ColumnItem *column : m_columns) {
        if (column && column->name().compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

// Const look-ups may end up here and write the mutable hashes, so they are not pure reads.
void TableItem::ensureColumnIndex() const
{
    if (m_columnIndexValid)
        return;
    m_columnById.clear();
    m_columnByName.clear();
    m_columnById.reserve(m_columns.size());
    m_columnByName.reserve(m_columns.size());
    // The first column of an id or a name wins, as a scan in column order finds it.
    // One hash look-up per key: a slot still null is one no earlier column took.
    for (ColumnItem *column : m_columns) {
        if (!column)
            continue;
        // Empty keys stay out of both hashes; column() and followKeyChange rely on that.
        if (!column->id().isEmpty()) {
            ColumnItem *&byId = m_columnById[column->id()];
            if (!byId)
                byId = column;
        }
        if (!column->name().isEmpty()) {
            ColumnItem *&byName = m_columnByName[column->name()];
            if (!byName)
                byName = column;
        }
    }
    m_columnIndexValid = true;
}

// With no valid index nothing is lost, since the column is already in m_columns and the next build
// picks it up.
void TableItem::indexAppendedColumn(ColumnItem *column)
{
    if (!m_columnIndexValid)
        return;
    // The last column in order: it is first only for an id or name no other column has.
    if (!column->id().isEmpty() && !m_columnById.contains(column->id()))
        m_columnById.insert(column->id(), column);
    if (!column->name().isEmpty() && !m_columnByName.contains(column->name()))
        m_columnByName.insert(column->name(), column);
}

// The column must already carry its new id, which is read back from it. Once the index is invalid,
// it stays so until the next look-up rebuilds it.
void TableItem::columnIdChanged(ColumnItem *column, const QString &oldId)
{
    if (m_columnIndexValid)
        m_columnIndexValid = followKeyChange(m_columnById, column, oldId, column->id());
}

void TableItem::columnNameChanged(ColumnItem *column, const QString &oldName)
{
    if (m_columnIndexValid)
        m_columnIndexValid = followKeyChange(m_columnByName, column, oldName, column->name());
}

ConstraintItem *TableItem::constraint(const QString &id) const
{
    return findById(m_constraints, id);
}

ConstraintItem *TableItem::constraintOfType(int type) const
{
    for (ConstraintItem *constraint : m_constraints) {
        if (constraint && constraint->type() == type)
            return constraint;
    }
    return nullptr;
}

IndexItem *TableItem::index(const QString &id) const
{
    return findById(m_indexes, id);
}

ColumnItem *TableItem::addColumn()
{
    auto *column = new ColumnItem(this);
    m_columns.append(column);
    // Runs after the append, so that a later rebuild and this update agree on the column being
    // last.
    indexAppendedColumn(column);
    noteModelChange(this);
    return column;
}

ConstraintItem *TableItem::addConstraint()
{
    auto *constraint = new ConstraintItem(this);
    m_constraints.append(constraint);
    noteModelChange(this);
    return constraint;
}

IndexItem *TableItem::addIndex()
{
    auto *index = new IndexItem(this);
    m_indexes.append(index);
    noteModelChange(this);
    return index;
}

void TableItem::removeColumn(const QString &id)
{
    if (id.isEmpty() || m_columns.isEmpty())
        return;
    ColumnItem *removed = column(id);
    if (!removed)
        return;
    m_columns.removeOne(removed);
    // The hashes may still point to the removed column, and a later column with the same name may
    // now be the first.
    m_columnIndexValid = false;
    noteModelChange(this);

    for (ConstraintItem *constraint : std::as_const(m_constraints)) {
        if (!constraint)
            continue;
        QStringList columns = constraint->columns();
        columns.removeAll(id);
        constraint->setColumns(columns);
        // Covers a constraint that refers back to its own table. Constraints of other tables are
        // not touched here.
        QStringList referenced = constraint->referencedColumns();
        referenced.removeAll(id);
        constraint->setReferencedColumns(referenced);
    }
    for (IndexItem *index : std::as_const(m_indexes)) {
        if (!index)
            continue;
        QStringList columns = index->columns();
        columns.removeAll(id);
        index->setColumns(columns);
    }
    removed->deleteLater();
}

void TableItem::removeConstraint(const QString &id)
{
    if (removeById(m_constraints, id))
        noteModelChange(this);
}

void TableItem::removeIndex(const QString &id)
{
    if (removeById(m_indexes, id))
        noteModelChange(this);
}

// With columns a, b, c and ids c, x, c, a the result is c, a, b: x is unknown, the second c is
// already placed, and b follows as the rest.
void TableItem::reorderColumns(const QStringList &ids)
{
    QList<ColumnItem *> ordered;
    ordered.reserve(m_columns.size());
    QSet<ColumnItem *> placed;
    placed.reserve(m_columns.size());
    for (const QString &id : ids) {
        ColumnItem *found = column(id);
        if (found && !placed.contains(found)) {
            placed.insert(found);
            ordered.append(found);
        }
    }
    // Placement is tracked by pointer, so columns sharing an id are all kept.
    for (ColumnItem *column : std::as_const(m_columns)) {
        if (!placed.contains(column))
            ordered.append(column);
    }
    // An empty list may hold no data at all, which the element compare must not be handed.
    if (m_columns.isEmpty() || ordered == m_columns)
        return;
    m_columns = ordered;
    // Where columns share a name or id, another one may now come first.
    m_columnIndexValid = false;
    noteModelChange(this);
}

QJsonObject TableItem::toJson() const
{
    // Built on the first call and reused by later ones. Its eight keys are the ones filled in
    // below.
    static const JsonShape shape({"columns"_L1, "comment"_L1, "constraints"_L1, "id"_L1,
                                  "indexes"_L1, "name"_L1, "properties"_L1, "schema"_L1});
    return shape.make({
        {"id"_L1, m_id},
        {"name"_L1, m_name},
        {"schema"_L1, m_schema},
        {"comment"_L1, m_comment},
        {"properties"_L1, m_properties},
        {"columns"_L1, toJsonArray(m_columns)},
        {"constraints"_L1, toJsonArray(m_constraints)},
        {"indexes"_L1, toJsonArray(m_indexes)},
    });
}

void TableItem::fromJson(const QJsonObject &json)
{
    // Dropped before the deletes, so that no look-up can return a destroyed column.
    m_columnIndexValid = false;
    destroyAll(m_columns);
    destroyAll(m_constraints);
    destroyAll(m_indexes);

    readJsonId(json, m_id);
    m_name = jsonString(json, "name"_L1);
    m_schema = jsonString(json, "schema"_L1);
    m_comment = jsonString(json, "comment"_L1);
    m_properties = json.value("properties"_L1).toObject();

    readChildren(this, jsonArray(json, "columns"_L1), m_columns);
    // A look-up made while the columns were being read would have indexed only those appended so
    // far.
    m_columnIndexValid = false;
    readChildren(this, jsonArray(json, "constraints"_L1), m_constraints);
    readChildren(this, jsonArray(json, "indexes"_L1), m_indexes);
}

// All three counts are handed over, zeros included.
QString heldContents(const TableItem &table)
{
    return contentCountsPhrase({{table.columns().size(), "column", "columns"},
                                {table.constraints().size(), "constraint", "constraints"},
                                {table.indexes().size(), "index", "indexes"}});
}
