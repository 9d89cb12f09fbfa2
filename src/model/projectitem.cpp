/*
 * Keeps a project's models, mappings and documents in hashes by id, and converts the whole tree to
 * and from the project file. Hash order is not stable, so everything that is listed or written
 * goes through an ordering by id or by name first. Writing puts the tree under "data" and the
 * diagram scenes in a separate "diagrams" list. Loading runs the other way and in a fixed order:
 * the models must exist before the stored scenes can be handed to their diagrams. Changes are
 * reported by noteModelChange(), which climbs the parent chain to the project and emits changed().
 */
#include "projectitem.h"

#include "diagramitem.h"
#include "documentitem.h"
#include "mappingitem.h"
#include "modelitem.h"
#include "modeljson.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr const char readOperation[] = "ProjectItem::fromJson";

// The new item is owned by parent; the hash only refers to it, under the id it had when it was
// created.
template<typename Item>
Item *addItem(QObject *parent, QHash<QString, Item *> &items)
{
    auto *item = new Item(parent);
    items.insert(item->id(), item);
    return item;
}

// The models are not checked for null here because callers pass modelsInIdOrder(), which leaves
// null entries out.
DiagramItem *findDiagramIn(const QList<ModelItem *> &models, const QString &id)
{
    for (const ModelItem *model : models) {
        if (DiagramItem *diagram = model->diagram(id))
            return diagram;
    }
    return nullptr;
}

} // namespace

ProjectItem::ProjectItem(QObject *parent)
    : QObject(parent)
    , m_id(newItemId())
    , m_name(u"Untitled Project"_s)
{
}

QList<ModelItem *> ProjectItem::modelsInIdOrder() const
{
    QList<ModelItem *> ordered;
    const QStringList ids = sortedIds(m_models.keys());
    ordered.reserve(ids.size());
    for (const QString &id : ids) {
        if (ModelItem *model = m_models.value(id))
            ordered.append(model);
    }
    return ordered;
}

ModelItem *ProjectItem::model(const QString &id) const
{
    return m_models.value(id);
}

MappingItem *ProjectItem::mapping(const QString &id) const
{
    return m_mappings.value(id);
}

// When several names match, the model with the lowest id in sort order wins, so the answer does
// not depend on hash order.
ModelItem *ProjectItem::modelByName(const QString &name) const
{
    for (ModelItem *model : modelsInIdOrder()) {
        if (model->name().compare(name, Qt::CaseInsensitive) == 0)
            return model;
    }
    return nullptr;
}

DiagramItem *ProjectItem::findDiagram(const QString &id) const
{
    return findDiagramIn(modelsInIdOrder(), id);
}

// The change is noted while the model is still in the collection, so a directly connected slot
// still finds it. An unknown id emits nothing from here.
void ProjectItem::removeModel(const QString &id)
{
    if (m_models.contains(id))
        noteModelChange(this);
    removeFromCollection(m_models, id);
}

void ProjectItem::removeMapping(const QString &id)
{
    if (m_mappings.contains(id))
        noteModelChange(this);
    removeFromCollection(m_mappings, id);
}

QList<ModelItem *> ProjectItem::models() const
{
    return sortedByName(m_models);
}

QList<MappingItem *> ProjectItem::mappings() const
{
    return sortedByName(m_mappings);
}

QList<DocumentItem *> ProjectItem::documents() const
{
    return sortedByName(m_documents);
}

ModelItem *ProjectItem::addModel()
{
    noteModelChange(this);
    return addItem(this, m_models);
}

MappingItem *ProjectItem::addMapping()
{
    noteModelChange(this);
    return addItem(this, m_mappings);
}

DocumentItem *ProjectItem::addDocument()
{
    noteModelChange(this);
    return addItem(this, m_documents);
}

QJsonObject ProjectItem::toJson() const
{
    return toJson({});
}

QJsonObject ProjectItem::toJson(const QHash<QString, QJsonArray> &writtenTables) const
{
    QJsonArray models;
    for (const ModelItem *model : modelsInIdOrder()) {
        // A model with an entry in writtenTables gets that array as its tables; one without an
        // entry writes its own. An entry under an id that no model has is ignored.
        const auto tables = writtenTables.constFind(model->id());
        models.append(tables == writtenTables.cend() ? model->toJson() : model->toJson(*tables));
    }
    static const JsonShape shape({"documents"_L1, "id"_L1, "mappings"_L1, "models"_L1, "name"_L1});
    return shape.make({
        {"id"_L1, m_id},
        {"name"_L1, m_name},
        {"models"_L1, models},
        {"mappings"_L1, hashToSortedJsonArray(m_mappings)},
        {"documents"_L1, hashToSortedJsonArray(m_documents)},
    });
}

// The old collections go first, so nothing from the previous project can mix with what is read.
void ProjectItem::fromJson(const QJsonObject &json, QStringList *dropped)
{
    destroyCollection(m_models);
    destroyCollection(m_mappings);
    destroyCollection(m_documents);

    readJsonId(json, m_id);
    const QJsonValue name = json.value("name"_L1);
    // A missing or non-string name leaves the current one in place.
    if (name.isString())
        m_name = name.toString();

    const CollectionReading reading{readOperation, dropped, u"the project"_s};
    readCollection(this, json, "models"_L1, m_models, reading);
    readCollection(this, json, "mappings"_L1, m_mappings, reading);
    readCollection(this, json, "documents"_L1, m_documents, reading);
}

QJsonObject ProjectItem::toDocument() const
{
    return toDocument({});
}

QJsonObject ProjectItem::toDocument(const QHash<QString, QJsonArray> &writtenTables) const
{
    // Models in id order and diagrams by name (ties by id), so that the same project
    // always writes the same bytes.
    QJsonArray diagrams;
    for (const ModelItem *model : modelsInIdOrder()) {
        for (const DiagramItem *diagram : model->diagrams()) {
            if (!diagram)
                continue;
            // Works on a copy of the scene, so the id is added to the written object and not to
            // the diagram's own scene. readStoredDiagrams() takes it out again.
            QJsonObject stored = diagram->sceneJson();
            stored.insert("id"_L1, diagram->id());
            diagrams.append(stored);
        }
    }
    static const JsonShape shape({"data"_L1, "diagrams"_L1, "type"_L1, "version"_L1});
    return shape.make({
        {"version"_L1, u"2.0"_s},
        {"type"_L1, u"corva-project"_s},
        {"data"_L1, toJson(writtenTables)},
        {"diagrams"_L1, diagrams},
    });
}

// Only the presence of "data" is tested, so a document whose "data" is null or a list still
// passes; loadProjectDocument() deals with that case. The version is not looked at.
bool ProjectItem::isProjectDocument(const QJsonObject &document)
{
    const QJsonValue type = document.value("type"_L1);
    return type.isString() && type.toString() == "corva-project"_L1
           && document.contains("data"_L1);
}

bool ProjectItem::loadProjectDocument(const QJsonObject &document, QStringList *dropped)
{
    if (!isProjectDocument(document))
        return false;

    // Messages are collected here and assigned at the end, so the caller's list is replaced, not
    // added to, and is untouched when the document is refused.
    QStringList left;
    const QJsonValue data = document.value("data"_L1);
    if (!data.isObject()) {
        qWarning("loadProjectDocument: \"data\" is not an object; the project is empty");
        left.append(u"\"data\" is not an object; the project is empty."_s);
    }
    // If "data" is not an object, toObject() gives an empty one: the collections are emptied, no
    // model is read, and every stored diagram with an id is then reported as having no model to
    // hold it.
    fromJson(data.toObject(), &left);
    readStoredDiagrams(document, left);
    if (dropped)
        *dropped = left;
    return true;
}

void ProjectItem::readStoredDiagrams(const QJsonObject &document, QStringList &dropped)
{
    const QJsonValue diagrams = document.value("diagrams"_L1);
    if (!diagrams.isUndefined() && !diagrams.isArray())
        dropped.append(u"\"diagrams\" is not a list; no stored diagram was read from it."_s);

    // A stored document whose diagram is in no model goes to the first model in id order.
    const QList<ModelItem *> ordered = modelsInIdOrder();
    // Ids already handed over during this load, used only to report repeats.
    QSet<QString> stored;
    for (const QJsonValue &element : diagrams.toArray()) {
        // An element that is not an object becomes an empty one here and is reported below as
        // having no id.
        QJsonObject content = element.toObject();
        const QString id = jsonString(content, "id"_L1);
        if (id.isEmpty()) {
            dropped.append(u"A stored diagram without an id was left out."_s);
            continue;
        }
        DiagramItem *diagram = findDiagramIn(ordered, id);
        if (!diagram) {
            if (ordered.isEmpty()) {
                dropped.append(u"The stored diagram \"%1\" was left out: the project has no model to hold it."_s.arg(id));
                continue;
            }
            diagram = ordered.first()->ensureDiagram(id);
            // The stored name is used only for a diagram made here; one that a model already holds
            // keeps its own name.
            const QJsonValue name = content.value("name"_L1);
            diagram->setName(name.isString() ? name.toString() : u"Diagram"_s);
        }
        // With two entries for "d1", the second is reported and its scene then replaces the first,
        // so the last one wins.
        if (stored.contains(id))
            dropped.append(u"The stored diagram \"%1\" appears more than once; only the last one was kept."_s.arg(id));
        stored.insert(id);
        content.remove("id"_L1);
        diagram->setSceneJson(content);
    }
}

// Starts at the item itself, so the project may pass itself. An item with no project above it, or
// a null one, emits nothing.
void noteModelChange(const QObject *item)
{
    for (QObject *owner = const_cast<QObject *>(item); owner; owner = owner->parent()) {
        if (auto *project = qobject_cast<ProjectItem *>(owner)) {
            emit project->changed();
            return;
        }
    }
}
