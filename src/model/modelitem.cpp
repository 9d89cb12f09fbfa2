/*
 * Keeps a model's seven collections of child items, each a hash from id to item, and converts the
 * model to and from JSON. Adding, ensuring and removing change the hash and then tell the project
 * through noteModelChange. New items get the model as their QObject parent, so they are destroyed
 * with it. Reading empties each collection before refilling it, and writing orders each array by
 * id, so the order of the hash never shows. All of this relies on an item's key in the hash being
 * its own id.
 */
#include "modelitem.h"

#include "diagramitem.h"
#include "documentitem.h"
#include "mappingitem.h"
#include "modeljson.h"
#include "relationshipitem.h"
#include "sequenceitem.h"
#include "tableitem.h"
#include "viewitem.h"

using namespace Qt::StringLiterals;

namespace {

// Returns the item filed under id or makes one there. The lookup with [] leaves a null entry for
// an unknown id, which is then filled in place; slot refers into the hash, so nothing may insert
// into items before that. Finding an existing item sends no change notice.
template<typename Item>
Item *ensureItem(QObject *parent, QHash<QString, Item *> &items, const QString &id)
{
    Item *&slot = items[id];
    if (!slot) {
        slot = new Item(parent);
        slot->setId(id);
        noteModelChange(parent);
    }
    return slot;
}

// Files the new item under the id its constructor gave it, so Item has to make a unique one, as
// MappingItem does with newItemId; a repeated id would replace the entry already there.
template<typename Item>
Item *addItem(QObject *parent, QHash<QString, Item *> &items)
{
    auto *item = new Item(parent);
    items.insert(item->id(), item);
    noteModelChange(parent);
    return item;
}

template<typename Item>
void removeItem(QObject *parent, QHash<QString, Item *> &items, const QString &id)
{
    // Checked here because removeFromCollection does not say whether it found anything, and an
    // unknown id must not count as a change.
    if (!items.contains(id))
        return;
    removeFromCollection(items, id);
    noteModelChange(parent);
}

constexpr const char readOperation[] = "ModelItem::fromJson";

} // namespace

ModelItem::ModelItem(QObject *parent)
    : QObject(parent)
    , m_id(newItemId())
{
}

TableItem *ModelItem::table(const QString &id) const { return m_tables.value(id); }
// The table leaves the hash at once but is destroyed through deleteLater, so a pointer still held
// stays valid until the event loop deletes it.
void ModelItem::removeTable(const QString &id) { removeItem(this, m_tables, id); }
QList<TableItem *> ModelItem::tables() const { return sortedByName(m_tables); }
TableItem *ModelItem::ensureTable(const QString &id) { return ensureItem(this, m_tables, id); }
TableItem *ModelItem::addTable() { return ensureTable(newItemId()); }

TableItem *ModelItem::tableByName(const QString &name) const
{
    // The first match of tables() without sorting every table: names rarely repeat.
    TableItem *first = nullptr;
    // An empty name matches nothing, even when the model has unnamed tables.
    if (name.isEmpty())
        return first;
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it) {
        TableItem *table = it.value();
        if (!table || table->name().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!first) {
            first = table;
            continue;
        }
        // The order of sortedByName, by name and then by id: two tables both named "Orders" under
        // the ids "a1" and "b2" give "a1", whichever the hash visits first.
        const int byName = QString::localeAwareCompare(table->name(), first->name());
        if (byName < 0 || (byName == 0 && it.key() < first->id()))
            first = table;
    }
    return first;
}

ViewItem *ModelItem::view(const QString &id) const { return m_views.value(id); }
void ModelItem::removeView(const QString &id) { removeItem(this, m_views, id); }
QList<ViewItem *> ModelItem::views() const { return sortedByName(m_views); }
ViewItem *ModelItem::ensureView(const QString &id) { return ensureItem(this, m_views, id); }
ViewItem *ModelItem::addView() { return ensureView(newItemId()); }

RelationshipItem *ModelItem::relationship(const QString &id) const
{
    return m_relationships.value(id);
}
void ModelItem::removeRelationship(const QString &id) { removeItem(this, m_relationships, id); }
QList<RelationshipItem *> ModelItem::relationships() const { return sortedByName(m_relationships); }
RelationshipItem *ModelItem::ensureRelationship(const QString &id)
{
    return ensureItem(this, m_relationships, id);
}
RelationshipItem *ModelItem::addRelationship() { return ensureRelationship(newItemId()); }

SequenceItem *ModelItem::sequence(const QString &id) const { return m_sequences.value(id); }
void ModelItem::removeSequence(const QString &id) { removeItem(this, m_sequences, id); }
QList<SequenceItem *> ModelItem::sequences() const { return sortedByName(m_sequences); }
SequenceItem *ModelItem::addSequence() { return addItem(this, m_sequences); }

DiagramItem *ModelItem::diagram(const QString &id) const { return m_diagrams.value(id); }
void ModelItem::removeDiagram(const QString &id) { removeItem(this, m_diagrams, id); }
QList<DiagramItem *> ModelItem::diagrams() const { return sortedByName(m_diagrams); }
DiagramItem *ModelItem::ensureDiagram(const QString &id)
{
    // Works as ensureItem does, but sets the model id too before the notice. A diagram already
    // there keeps the model id it has.
    DiagramItem *&slot = m_diagrams[id];
    if (!slot) {
        slot = new DiagramItem(this);
        slot->setId(id);
        slot->setModelId(m_id);
        noteModelChange(this);
    }
    return slot;
}
DiagramItem *ModelItem::addDiagram() { return ensureDiagram(newItemId()); }

MappingItem *ModelItem::mapping(const QString &id) const { return m_mappings.value(id); }
void ModelItem::removeMapping(const QString &id) { removeItem(this, m_mappings, id); }
QList<MappingItem *> ModelItem::mappings() const { return sortedByName(m_mappings); }
MappingItem *ModelItem::addMapping() { return addItem(this, m_mappings); }

DocumentItem *ModelItem::document(const QString &id) const { return m_documents.value(id); }
void ModelItem::removeDocument(const QString &id) { removeItem(this, m_documents, id); }
QList<DocumentItem *> ModelItem::documents() const { return sortedByName(m_documents); }
DocumentItem *ModelItem::addDocument() { return addItem(this, m_documents); }

QJsonObject ModelItem::toJson() const
{
    // The other overload does the rest, so a caller that writes the table array itself gets the
    // same object.
    return toJson(hashToSortedJsonArray(m_tables));
}

QList<TableItem *> ModelItem::tablesInIdOrder() const
{
    QList<TableItem *> ordered;
    // The ordering hashToSortedJsonArray uses, with null entries skipped as well, so an array
    // written from this list lines up with the one toJson() builds.
    const QStringList ids = sortedIds(m_tables.keys());
    ordered.reserve(ids.size());
    for (const QString &id : ids) {
        if (TableItem *table = m_tables.value(id))
            ordered.append(table);
    }
    return ordered;
}

QJsonObject ModelItem::toJson(const QJsonArray &tables) const
{
    static const JsonShape shape({"description"_L1, "diagrams"_L1, "dialect"_L1, "documents"_L1,
                                  "id"_L1, "mappings"_L1, "name"_L1, "relationships"_L1,
                                  "sequences"_L1, "tables"_L1, "views"_L1});
    // The order of this list is free, since make places each value by its key.
    return shape.make({
        {"id"_L1, m_id},
        {"name"_L1, m_name},
        {"dialect"_L1, m_dialect},
        {"description"_L1, m_description},
        {"tables"_L1, tables},
        {"views"_L1, hashToSortedJsonArray(m_views)},
        {"relationships"_L1, hashToSortedJsonArray(m_relationships)},
        {"sequences"_L1, hashToSortedJsonArray(m_sequences)},
        {"diagrams"_L1, hashToSortedJsonArray(m_diagrams)},
        {"mappings"_L1, hashToSortedJsonArray(m_mappings)},
        {"documents"_L1, hashToSortedJsonArray(m_documents)},
    });
}

void ModelItem::fromJson(const QJsonObject &json, QStringList *dropped)
{
    // Id and name are read before the collections because the sentences about dropped items quote
    // them, and the diagrams at the end may take the id.
    readJsonId(json, m_id);
    m_name = jsonString(json, "name"_L1);
    m_dialect = jsonString(json, "dialect"_L1);
    m_description = jsonString(json, "description"_L1);

    // A model named "Sales" appears in the sentences as model "Sales"; an unnamed one with the id
    // "m1" as the model with id "m1".
    const CollectionReading reading{readOperation, dropped,
                                    m_name.isEmpty() ? u"the model with id \"%1\""_s.arg(m_id)
                                                     : u"model \"%1\""_s.arg(m_name)};
    // The old items have to go before reading: readCollection adds to what is there, and would
    // report an old item with the same id as a duplicate.
    destroyCollection(m_tables);
    readCollection(this, json, "tables"_L1, m_tables, reading);
    destroyCollection(m_views);
    readCollection(this, json, "views"_L1, m_views, reading);
    destroyCollection(m_relationships);
    readCollection(this, json, "relationships"_L1, m_relationships, reading);
    destroyCollection(m_sequences);
    readCollection(this, json, "sequences"_L1, m_sequences, reading);
    destroyCollection(m_diagrams);
    readCollection(this, json, "diagrams"_L1, m_diagrams, reading);
    destroyCollection(m_mappings);
    readCollection(this, json, "mappings"_L1, m_mappings, reading);
    destroyCollection(m_documents);
    readCollection(this, json, "documents"_L1, m_documents, reading);

    // A diagram stored without a model id gets this model's; one that names a model keeps that
    // name, even if it differs from m_id.
    for (DiagramItem *diagram : std::as_const(m_diagrams)) {
        if (diagram && diagram->modelId().isEmpty())
            diagram->setModelId(m_id);
    }
}

// For a ModelItem this overload fits better than the one taking a QObject, which gives empty text.
// Collections without items are left out of the phrase, so an empty model gives empty text too.
QString heldContents(const ModelItem &model)
{
    return contentCountsPhrase({{model.tables().size(), "table", "tables"},
                                {model.views().size(), "view", "views"},
                                {model.relationships().size(), "relationship", "relationships"},
                                {model.sequences().size(), "sequence", "sequences"},
                                {model.diagrams().size(), "diagram", "diagrams"},
                                {model.mappings().size(), "mapping", "mappings"},
                                {model.documents().size(), "document", "documents"}});
}
