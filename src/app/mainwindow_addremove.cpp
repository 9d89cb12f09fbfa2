// The explorer's add and delete buttons, and tables and views dragged from the explorer
// onto the diagram: objects join or leave the model, the open diagram and the stored
// documents of the model's other diagrams together.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "columnitem.h"
#include "constraintitem.h"
#include "diagramitem.h"
#include "diagramitemtypes.h"
#include "dialectcatalog.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "entityobstacleindex.h"
#include "edgeswitchscope.h"
#include "erscene.h"
#include "explorerkinds.h"
#include "flagguard.h"
#include "generatednames.h"
#include "modelitem.h"
#include "projectitem.h"
#include "relationshipitem.h"
#include "tableitem.h"
#include "uiprompts.h"
#include "uiseam.h"
#include "viewitem.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// What one drop looks up again and again, built once: boxes and lines on the scene by id,
// the first stored entity object per id over the diagrams in name order, and the stored
// edge object per id in the order storedEdgeJson searches.
struct MainWindow::DropLookups
{
    // Starts with the boxes already on the scene and gains each box the drop places, so a repeated
    // look-up and the relationship pass both see new boxes without searching the scene.
    QHash<QString, EntityItem *> boxes;
    QHash<QString, EdgeItem *> edges;
    QHash<QString, QJsonObject> storedEntities;
    // The other diagrams are indexed before the open one, and the first object found for an id is
    // kept.
    QHash<QString, QJsonObject> storedEdges;
};

namespace {

constexpr double GridStep = 20.0;
// Twice the grid step, so boxes fanned out from a snapped origin stay on the grid.
constexpr double CascadeStep = 40.0;
constexpr double SceneMargin = 100.0;
// Beyond this many new lines at once, they keep to the candidate route shapes instead of
// searching around every box, so a large drop stays quick; moving a box routes its lines
// in full again.
constexpr int FullyRoutedLines = 100;

// Halves away from zero on both sides of it.
double snapToGrid(double value)
{
    // With a step of 20, 29 becomes 1.45 steps and rounds to 20, while 30 is 1.5 steps and goes to
    // 40; -30 goes to -40 in the same way.
    return std::round(value / GridStep) * GridStep;
}

// Stands in for an empty name where names are joined, so two unnamed tables give the relationship
// name "table_table" rather than a lone underscore.
QString nameOrTable(const QString &name)
{
    return name.isEmpty() ? u"table"_s : name;
}

QStringList constraintNamesOf(const TableItem *table)
{
    QStringList names;
    for (const ConstraintItem *constraint : table->constraints()) {
        if (constraint)
            names.append(constraint->name());
    }
    return names;
}

// Case is ignored, so "ID" counts as taken when the table already has "id".
bool hasColumnNamed(const TableItem *table, const QString &name)
{
    for (const ColumnItem *column : table->columns()) {
        if (column && column->name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A missing key or a value that is not an array gives an empty array, so the callers' loops simply
// run zero times.
QJsonArray arrayOf(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toArray();
}

} // namespace

QPointF MainWindow::snapDropPoint(QPointF point)
{
    return QPointF(snapToGrid(point.x()), snapToGrid(point.y()));
}

// ---- The add menu

void MainWindow::showExplorerAddMenu()
{
    if (!project)
        createEmptyProject();
    ModelItem *model = nullptr;
    // The model of the tree's current row wins over the open one, so adding follows what is picked
    // in the explorer; the open model is the fallback.
    if (ui->treeViewProject)
        model = modelForTreeIndex(ui->treeViewProject->currentIndex());
    if (!model)
        model = currentModel;

    QMenu menu(this);
    QAction *addModel = menu.addAction(tr("Model"));
    QAction *addDiagram = menu.addAction(tr("Diagram"));
    QAction *addTable = menu.addAction(tr("Table"));
    QAction *addView = menu.addAction(tr("View"));
    QAction *addRelationship = menu.addAction(tr("Relationship"));
    addDiagram->setEnabled(model);
    addTable->setEnabled(model);
    addView->setEnabled(model);
    // One table is enough, because the dialog lets the same table be parent and child.
    addRelationship->setEnabled(model && !model->tables().isEmpty());

    QPoint at;
    if (ui->toolButtonAdd)
        at = ui->toolButtonAdd->mapToGlobal(QPoint(0, ui->toolButtonAdd->height()));
    // The menu runs a nested event loop: the model may be gone when it returns.
    const QPointer<ModelItem> chosenModel(model);
    QAction *chosen = uiseam::runMenu(&menu, at);
    // A disabled entry is refused like no choice at all. The handlers below take the guarded
    // pointer, which turns null if the model was deleted meanwhile, and each of them that needs a
    // model returns on null.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == addModel)
        addExplorerModel();
    else if (chosen == addDiagram)
        addExplorerDiagram(chosenModel);
    else if (chosen == addTable)
        addExplorerTable(chosenModel);
    else if (chosen == addView)
        addExplorerView(chosenModel);
    else if (chosen == addRelationship)
        addExplorerRelationship(chosenModel);
}

void MainWindow::addExplorerModel()
{
    if (!project) {
        project = new ProjectItem(this);
        project->setName(u"Untitled Project"_s);
    }
    QString dialect = dialectCombo ? dialectCombo->currentText() : QString();
    if (dialect.isEmpty())
        dialect = u"Conceptual ER"_s;
    // The name is picked before the model is added, so the new model is not yet among those it has
    // to differ from. The tree is rebuilt before the selection at the end, because the new row has
    // to exist to be selected.
    const QString name = uniqueModelName();
    ModelItem *model = project->addModel();
    model->setName(name);
    model->setDialect(dialect);
    DiagramItem *diagram = model->addDiagram();
    diagram->setName(u"Diagram 1"_s);
    loadDiagramItem(diagram);
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Model, model->id());
}

void MainWindow::addExplorerDiagram(ModelItem *model)
{
    if (!model)
        return;
    const QString name = uniqueDiagramName(model);
    DiagramItem *diagram = model->addDiagram();
    diagram->setName(name);
    loadDiagramItem(diagram);
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Diagram, diagram->id());
}

// Makes a table with a one-column primary key. The table's name has to be set first, since the
// others derive from it: a table named table_3 gets the column table_3_id and the constraint
// pk_table_3.
void MainWindow::addExplorerTable(ModelItem *model)
{
    if (!model)
        return;
    TableItem *table = model->addTable();
    table->setName(uniqueObjectName(model, u"table_"_s));
    ColumnItem *key = table->addColumn();
    key->setName(table->name() + u"_id"_s);
    key->setDataType(defaultKeyTypeForDialect(model->dialect()));
    key->setNullable(false);
    ConstraintItem *primaryKey = table->addConstraint();
    primaryKey->setType(ConstraintType::PrimaryKey);
    primaryKey->setName(u"pk_"_s + table->name());
    // The key refers to its column by id, not by name, so the constraint does not depend on what
    // the column is called.
    primaryKey->setColumns({key->id()});
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Table, table->id());
}

void MainWindow::addExplorerView(ModelItem *model)
{
    if (!model)
        return;
    ViewItem *view = model->addView();
    view->setName(uniqueObjectName(model, u"view_"_s));
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::View, view->id());
}

// Asks for the two tables, then takes one of two ways. With both boxes on the open diagram the
// scene draws the line and its report makes the relationship; otherwise the relationship, the
// child's columns and the foreign key are built here directly in the model.
void MainWindow::addExplorerRelationship(ModelItem *model)
{
    if (!model)
        return;
    const QList<TableItem *> tables = model->tables();
    if (tables.isEmpty())
        return;

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Add relationship"));
    auto *form = new QFormLayout(&dialog);
    auto *parentCombo = new QComboBox(&dialog);
    auto *childCombo = new QComboBox(&dialog);
    parentCombo->setObjectName(u"comboParentTable"_s);
    childCombo->setObjectName(u"comboChildTable"_s);
    for (const TableItem *table : tables) {
        if (!table)
            continue;
        const QString text = table->name().isEmpty() ? tr("Table") : table->name();
        // The id travels as item data, since names may be empty or repeated and could not identify
        // the chosen table.
        parentCombo->addItem(text, table->id());
        childCombo->addItem(text, table->id());
    }
    // Presets the second table as child when there are two or more, so the default choice does not
    // link a table to itself.
    childCombo->setCurrentIndex(childCombo->count() >= 2 ? 1 : 0);
    parentCombo->setCurrentIndex(0);
    form->addRow(tr("Parent table"), parentCombo);
    form->addRow(tr("Child table"), childCombo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    // The dialog runs its own event loop, during which the model may be deleted. The tables are
    // then looked up again by id, because the pointers in the list above may be stale by that
    // time.
    const QPointer<ModelItem> guardedModel(model);
    if (uiseam::runDialog(&dialog) != QDialog::Accepted || !guardedModel)
        return;
    const QString parentId = parentCombo->currentData().toString();
    const QString childId = childCombo->currentData().toString();
    TableItem *parent = model->table(parentId);
    TableItem *child = model->table(childId);
    if (parentId.isEmpty() || childId.isEmpty() || !parent || !child)
        return;

    const bool isCurrent = model == currentModel;
    if (isCurrent && scene) {
        EntityItem *parentBox = findEntityOnScene(parentId);
        EntityItem *childBox = findEntityOnScene(childId);
        // One missing box is enough to take the model way below. Once both are present, the
        // function ends here even if no line was made, so the relationship cannot be built twice.
        if (parentBox && childBox) {
            // The scene reports the line; its registration makes the relationship.
            EdgeItem *edge = scene->createEdge(parentBox, childBox, true);
            if (edge) {
                const QString edgeId = edge->id;
                captureCurrentDiagram();
                rebuildProjectTree();
                selectExplorerItem(ExplorerKind::Relationship, edgeId);
            }
            return;
        }
    }

    RelationshipItem *relationship = model->addRelationship();
    relationship->setFromTableId(parentId);
    relationship->setToTableId(childId);
    relationship->setName(nameOrTable(parent->name()) + u"_"_s + nameOrTable(child->name()));

    // Gathered in full before the child changes. When parent and child are the same table, the
    // columns added below would otherwise be taken for key columns themselves.
    QList<ColumnItem *> parentKey;
    if (const ConstraintItem *key = parent->constraintOfType(ConstraintType::PrimaryKey)) {
        for (const QString &columnId : key->columns()) {
            if (ColumnItem *column = parent->column(columnId))
                parentKey.append(column);
        }
    }
    // Without a usable primary key the parent's first column is referenced instead. A parent with
    // no columns leaves the list empty, and the foreign key is then made with no columns.
    if (parentKey.isEmpty() && !parent->columns().isEmpty() && parent->columns().first())
        parentKey.append(parent->columns().first());

    const QString parentName = nameOrTable(parent->name());
    QStringList referenced;
    QStringList newColumnIds;
    // The two id lists grow in step, so position n of the new columns refers to position n of the
    // parent's key; a composite key depends on that pairing.
    for (const ColumnItem *source : qAsConst(parentKey)) {
        referenced.append(source->id());
        QString name = source->name();
        // If the parent is customer with key id and the child already has id, the copy becomes
        // customer_id, then customer_id_2, customer_id_3 and so on. Each check also sees the
        // columns added earlier in this loop.
        if (hasColumnNamed(child, name)) {
            const QString base = parentName + u"_"_s + source->name();
            name = base;
            for (int n = 2; hasColumnNamed(child, name); ++n)
                name = base + u"_"_s + QString::number(n);
        }
        ColumnItem *column = child->addColumn();
        column->setName(name);
        column->setDataType(source->dataType());
        column->setLength(source->length());
        column->setPrecision(source->precision());
        column->setScale(source->scale());
        // Nullable whatever the parent's column says, so a child row may exist without a parent.
        column->setNullable(true);
        newColumnIds.append(column->id());
    }

    // A second relationship between the same tables must not repeat the constraint name.
    ConstraintItem *foreignKey = child->addConstraint();
    foreignKey->setType(ConstraintType::ForeignKey);
    foreignKey->setName(uniqueGeneratedName(u"fk_"_s + relationship->name(), constraintNamesOf(child)));
    foreignKey->setReferencedTableId(parentId);
    foreignKey->setColumns(newColumnIds);
    foreignKey->setReferencedColumns(referenced);
    // This id is the only link from the relationship to its key here; the removal methods use it
    // to find the constraint to delete from the child.
    relationship->setConstraintId(foreignKey->id());

    // The columns reach every stored diagram that shows the child, or their next column
    // synchronisation there would delete them again.
    for (const QString &columnId : qAsConst(newColumnIds))
        spreadNewColumn(model, child, child->column(columnId));

    // Reached for the open model when at least one of the two boxes is not on the scene. If the
    // child's box is there, its rows have to show the new key columns before the diagram is
    // captured.
    if (isCurrent) {
        if (EntityItem *childBox = findEntityOnScene(childId)) {
            for (const QString &columnId : qAsConst(newColumnIds)) {
                const ColumnItem *column = child->column(columnId);
                if (!column)
                    continue;
                int row = -1;
                // Rows are matched by the column's exact name; a row that already exists is only
                // marked, and one is appended when none matches, so the box gets no second row for
                // the column.
                for (int i = 0; i < childBox->attributeCount(); ++i) {
                    if (childBox->attributeName(i) == column->name()) {
                        row = i;
                        break;
                    }
                }
                if (row < 0) {
                    childBox->addAttributeRow(column->name(), column->fullTypeName(), false, false,
                                              false, false);
                    row = childBox->attributeCount() - 1;
                }
                childBox->markAttributeForeignKey(row, relationship->id());
            }
            captureCurrentDiagram();
        }
    }
    const QString relationshipId = relationship->id();
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Relationship, relationshipId);
}

// ---- Removal

void MainWindow::removeExplorerSelection()
{
    QTreeView *tree = ui->treeViewProject;
    if (!project || !tree || !tree->selectionModel())
        return;

    // Holds copied strings only, no pointers, so the list stays valid while the question is open
    // and while earlier rows are being removed.
    struct Row
    {
        QString kind;
        QString id;
        QString modelId;
    };
    QList<Row> rows;
    QStringList removedModels;
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(tree->model());
    const QModelIndexList selected = tree->selectionModel()->selectedRows(0);
    for (const QModelIndex &index : selected) {
        // The ids are read from the source model behind the filter, whereas modelForTreeIndex is
        // given the view's own index.
        const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
        const QString kind = source.data(ExplorerKindRole).toString();
        const QString id = source.data(ExplorerIdRole).toString();
        if (id.isEmpty())
            continue;
        if (kind == ExplorerKind::Model) {
            // A model row names itself as its own model, so each row can be traced to its model by
            // the same field.
            rows.append({kind, id, id});
            removedModels.append(id);
        } else if (kind == ExplorerKind::Diagram || kind == ExplorerKind::Table
                   || kind == ExplorerKind::View || kind == ExplorerKind::Relationship) {
            const ModelItem *model = modelForTreeIndex(index);
            rows.append({kind, id, model ? model->id() : QString()});
        }
    }
    if (rows.isEmpty())
        return;

    // The question runs a nested event loop; only the values read above are used after it.
    const QMessageBox::StandardButton answer = UiPrompts::current().question(
        this, tr("Remove"),
        tr("Remove the selected items from the model?\nTables and views are also removed from every diagram."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || !project)
        return;

    // Whole models go first, so the loop below can skip rows of tables, diagrams or relationships
    // that went with them.
    for (const QString &modelId : qAsConst(removedModels))
        removeExplorerModel(modelId);
    // The stored documents are stripped once per diagram and the open diagram captured once,
    // which ends where one removal after the other does: stripping removes set members and
    // the captures in between would be overwritten. A diagram removal may change the open
    // diagram, so what is gathered goes out before it.
    const FlagGuard deferring(deferRemovalWrites);
    for (const Row &row : qAsConst(rows)) {
        if (row.kind == ExplorerKind::Model || removedModels.contains(row.modelId) || !project)
            continue;
        // Looked up afresh for each row instead of kept as a pointer; a model that is no longer in
        // the project ends the row here.
        ModelItem *model = project->model(row.modelId);
        if (!model)
            continue;
        if (row.kind == ExplorerKind::Diagram) {
            flushDeferredRemovals();
            removeExplorerDiagram(model, row.id);
        }
        else if (row.kind == ExplorerKind::Relationship)
            removeExplorerRelationship(model, row.id);
        else
            removeExplorerEntity(model, row.id);
    }
    // Writes out what was gathered since the last diagram removal. The flag is still set, but the
    // flush calls the writing methods directly and does not consult it.
    flushDeferredRemovals();
    rebuildProjectTree();
}

// Writes at once, or gathers the ids per model while a multiple removal is running. The sets
// merge, so a relationship removed both with its table and as a row of its own is stripped once.
void MainWindow::stripRemoved(ModelItem *model, const QSet<QString> &entityIds, const QSet<QString> &edgeIds)
{
    if (!deferRemovalWrites) {
        stripFromModelDiagrams(model, entityIds, edgeIds);
        return;
    }
    auto &pending = deferredStrips[model];
    pending.first.unite(entityIds);
    pending.second.unite(edgeIds);
}

void MainWindow::captureAfterRemoval()
{
    if (deferRemovalWrites)
        deferredCapture = true;
    else
        captureCurrentDiagram();
}

// Captures the open diagram first and strips the stored documents after it, the same order a
// single removal has.
void MainWindow::flushDeferredRemovals()
{
    if (deferredCapture)
        captureCurrentDiagram();
    deferredCapture = false;
    // Takes the gathered ids out and leaves the member empty, so the next flush does not strip
    // them again.
    const auto strips = std::exchange(deferredStrips, {});
    if (!project)
        return;
    const QList<ModelItem *> models = project->models();
    // The walk goes over the project's living models and only compares their addresses with the
    // keys; a key whose model has been deleted is never dereferenced.
    for (ModelItem *model : models) {
        const auto it = strips.constFind(model);
        if (it != strips.constEnd())
            stripFromModelDiagrams(model, it->first, it->second);
    }
}

void MainWindow::clearSceneQuietly()
{
    if (!scene)
        return;
    // The flag covers both the selection release and the clearing, so the window does not take the
    // vanishing boxes and lines for edits to the model.
    const FlagGuard bulk(bulkUpdate);
    releaseSceneSelection();
    scene->clearScene();
}

void MainWindow::removeExplorerModel(const QString &modelId)
{
    if (!project || modelId.isEmpty())
        return;
    if (!currentModel || currentModel->id() != modelId) {
        project->removeModel(modelId);
        return;
    }
    // The pointers are dropped before the scene is cleared and the model deleted, so nothing that
    // runs in between can reach the old model or its boxes through them.
    detailsEntity = nullptr;
    currentModel = nullptr;
    currentDiagram = nullptr;
    clearSceneQuietly();
    project->removeModel(modelId);

    const QList<ModelItem *> models = project->models();
    ModelItem *first = nullptr;
    for (ModelItem *model : models) {
        if (model && model->id() != modelId) {
            first = model;
            break;
        }
    }
    if (!first) {
        refreshNameEditors();
        return;
    }
    // Opens the first diagram of the first remaining model. If that model has none, it still
    // becomes the open model with no current diagram, and a later drop then creates one through
    // ensureCurrentDiagram.
    const QList<DiagramItem *> diagrams = first->diagrams();
    if (!diagrams.isEmpty() && diagrams.first()) {
        loadDiagramItem(diagrams.first());
    } else {
        currentModel = first;
        refreshNameEditors();
    }
}

void MainWindow::removeExplorerDiagram(ModelItem *model, const QString &id)
{
    if (!model || id.isEmpty())
        return;
    if (!currentDiagram || currentDiagram->id() != id) {
        model->removeDiagram(id);
        return;
    }
    // The removed diagram's content goes with it: nothing is captured.
    currentDiagram = nullptr;
    model->removeDiagram(id);
    detailsEntity = nullptr;
    DiagramItem *next = nullptr;
    // The removed id is skipped, so the diagram that is going cannot be opened again. If no other
    // is left the scene is cleared, while the model stays the open one.
    for (DiagramItem *diagram : model->diagrams()) {
        if (diagram && diagram->id() != id) {
            next = diagram;
            break;
        }
    }
    if (next)
        loadDiagramItem(next);
    else
        clearSceneQuietly();
    refreshNameEditors();
}

// Works from the outside in: the box on the scene, the stored documents, the relationships with
// their foreign keys, and the table or view itself last. The relationships have to be gathered
// first, while they still name this id.
void MainWindow::removeExplorerEntity(ModelItem *model, const QString &id)
{
    if (!model || id.isEmpty())
        return;
    QSet<QString> relationshipIds;
    // Ids are collected rather than removed on the spot, because removing a relationship would
    // change the list being walked.
    QStringList touching;
    for (const RelationshipItem *relationship : model->relationships()) {
        if (relationship && (relationship->fromTableId() == id || relationship->toTableId() == id)) {
            touching.append(relationship->id());
            relationshipIds.insert(relationship->id());
        }
    }
    if (model == currentModel) {
        removeLiveEntity(id);
        captureAfterRemoval();
    }
    stripRemoved(model, {id}, relationshipIds);
    for (const QString &relationshipId : qAsConst(touching)) {
        const RelationshipItem *relationship = model->relationship(relationshipId);
        if (!relationship)
            continue;
        // The foreign key sits on the child, which may be another table that stays or the very
        // table being removed; that one still exists at this point because removeTable comes after
        // the loop.
        TableItem *child = model->table(relationship->toTableId());
        if (child && !relationship->constraintId().isEmpty())
            child->removeConstraint(relationship->constraintId());
        model->removeRelationship(relationshipId);
    }
    // Only the id is known here, not whether it belongs to a table or a view, so both removals are
    // asked for.
    model->removeTable(id);
    model->removeView(id);
}

// The line goes from the scene before the capture, or the stored document would keep it. The
// model's relationship goes last, since its constraint id and child table are still needed to find
// the foreign key.
void MainWindow::removeExplorerRelationship(ModelItem *model, const QString &id)
{
    if (!model || id.isEmpty())
        return;
    if (model == currentModel) {
        if (EdgeItem *edge = findEdgeOnScene(id)) {
            const FlagGuard bulk(bulkUpdate);
            delete edge;
        }
        captureAfterRemoval();
    }
    stripRemoved(model, {}, {id});
    if (const RelationshipItem *relationship = model->relationship(id)) {
        TableItem *child = model->table(relationship->toTableId());
        if (child && !relationship->constraintId().isEmpty())
            child->removeConstraint(relationship->constraintId());
        model->removeRelationship(id);
    }
}

void MainWindow::onRelationshipConstraintRemoved(const QString &relationshipId)
{
    if (relationshipId.isEmpty())
        return;
    // The flag on the line has to be cleared before the delete, because it governs what the
    // deletion does to the rows.
    if (EdgeItem *edge = findEdgeOnScene(relationshipId)) {
        // The panel already removed the key; the rows stay in the box.
        edge->removeForeignKeysOnDelete = false;
        const FlagGuard bulk(bulkUpdate);
        delete edge;
    }
    removeRelationshipFromModel(relationshipId);
    stripItemsFromOtherDiagrams({}, {relationshipId});
    captureCurrentDiagram();
    rebuildProjectTree();
}

// ---- Dropping tables and views on the diagram

void MainWindow::onExplorerDropRequested(const QByteArray &payload, QPointF scenePos)
{
    if (!scene || payload.isEmpty())
        return;
    if (!currentModel) {
        // A project without an open model refuses the drop; a project and model are only created
        // when there is no project at all.
        if (project)
            return;
        createEmptyProject();
        if (!currentModel)
            return;
        rebuildProjectTree();
    }
    // A model with diagrams but none current gets a new one rather than one whose stored
    // document the next capture would overwrite with what the scene shows.
    if (!currentDiagram)
        ensureCurrentDiagram();
    if (!currentDiagram)
        return;

    // The payload is a JSON object whose "items" array lists entries with "kind" and "id".
    // Malformed JSON gives a document that is not an object, so it ends here too.
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject())
        return;
    const QJsonArray items = document.object().value("items"_L1).toArray();
    if (items.isEmpty())
        return;

    // Holds every box the drop touched, including those that were already on the diagram, while
    // placedNew is set only for boxes really added. Only the latter counts as a project change
    // below.
    QStringList placedIds;
    bool placedNew = false;
    {
        const FlagGuard bulk(bulkUpdate);
        scene->clearSelection();

        DropLookups lookups;
        const QList<QGraphicsItem *> sceneItems = scene->items();
        // scene->items() lists the topmost first; the first box in it wins, as in the
        // one-by-one search.
        for (auto it = sceneItems.crbegin(); it != sceneItems.crend(); ++it) {
            if ((*it)->type() == DiagramItemType::EntityItem) {
                auto *box = static_cast<EntityItem *>(*it);
                lookups.boxes[box->id()] = box;
            } else if ((*it)->type() == DiagramItemType::EdgeItem) {
                auto *edge = static_cast<EdgeItem *>(*it);
                lookups.edges[edge->id] = edge;
            }
        }
        const QList<DiagramItem *> diagrams = currentModel->diagrams();
        for (const DiagramItem *diagram : diagrams) {
            if (!diagram)
                continue;
            for (const QJsonValue &value : arrayOf(diagram->sceneJson(), "entities"_L1)) {
                const QJsonValue id = value.toObject().value("id"_L1);
                if (value.isObject() && id.isString() && !lookups.storedEntities.contains(id.toString()))
                    lookups.storedEntities.insert(id.toString(), value.toObject());
            }
        }
        // Run twice, first for the other diagrams and then for the open one. As an id already
        // present is not replaced, the open diagram's version of a line is used only when no other
        // diagram has one.
        const auto indexEdges = [&](bool currentOnly) {
            for (const DiagramItem *diagram : diagrams) {
                if (!diagram || (diagram == currentDiagram) != currentOnly)
                    continue;
                for (const QJsonValue &value : arrayOf(diagram->sceneJson(), "edges"_L1)) {
                    const QJsonValue id = value.toObject().value("id"_L1);
                    if (value.isObject() && id.isString() && !id.toString().isEmpty()
                        && !lookups.storedEdges.contains(id.toString()))
                        lookups.storedEdges.insert(id.toString(), value.toObject());
                }
            }
        };
        indexEdges(false);
        indexEdges(true);
        // From here the helpers answer from these tables instead of searching. The member points
        // at a local, so it has to be reset before this block ends.
        dropLookups = &lookups;

        const QPointF origin = snapDropPoint(scenePos);
        int placedCount = 0;
        QSet<QString> placedSet;
        for (const QJsonValue &value : items) {
            const QJsonObject element = value.toObject();
            const QString kind = element.value("kind"_L1).toString();
            const QString id = element.value("id"_L1).toString();
            if (id.isEmpty() || placedSet.contains(id))
                continue;
            // The id has to exist in the open model under the given kind; an item that belongs to
            // another model is skipped.
            if (kind == ExplorerKind::Table) {
                if (!currentModel->table(id))
                    continue;
            } else if (kind == ExplorerKind::View) {
                if (!currentModel->view(id))
                    continue;
            } else {
                continue;
            }
            // A box already on the diagram is selected where it stands, and it uses up no cascade
            // step.
            if (EntityItem *existing = lookups.boxes.value(id)) {
                existing->setSelected(true);
                placedSet.insert(id);
                placedIds.append(id);
                continue;
            }
            // A drop at (101, 57) snaps to (100, 60), so the first new box lands there and the
            // third at (180, 140).
            const QPointF at = origin + QPointF(CascadeStep * placedCount, CascadeStep * placedCount);
            if (EntityItem *box = placeModelEntityOnDiagram(kind, id, at)) {
                box->setSelected(true);
                lookups.boxes.insert(id, box);
                placedSet.insert(id);
                placedIds.append(id);
                ++placedCount;
                placedNew = true;
            }
        }
        // Runs once all boxes are placed, so a relationship between two dropped tables finds both
        // ends whatever their order in the payload.
        connectRelationshipsForDroppedEntities(placedIds);
        dropLookups = nullptr;
    }
    // Placed while the window looked away, which told nothing.
    if (placedNew)
        noteProjectChanged();
    // The boxes were selected while the window looked away: it takes them now, so the
    // panel, Add Column and the row shortcuts act on them.
    // The first box of the drop, not whichever selected item the scene lists first.
    detailsEntity = placedIds.isEmpty() ? selectedEntity() : findEntityOnScene(placedIds.first());
    // The panel shows the table as the model has it: a box that took an older look must
    // not cost the table the columns that look lacks.
    const auto showDetails = [this] {
        const FlagGuard quiet(syncingColumns);
        refreshTableDetails();
    };
    if (placedIds.isEmpty()) {
        showDetails();
        return;
    }

    // The scene rectangle only grows: it is united with the boxes' area plus the margin, and left
    // alone when it already contains that.
    const QRectF needed = scene->itemsBoundingRect().adjusted(-SceneMargin, -SceneMargin, SceneMargin,
                                                              SceneMargin);
    if (!scene->sceneRect().contains(needed))
        scene->setSceneRect(scene->sceneRect().united(needed));
    captureCurrentDiagram();
    syncTreeSelectionFromScene();
    showDetails();
}

// Makes the box in the look another diagram stored for it, or from the table when there is none.
// Returns null without touching the scene if the kind is unknown or the model lacks the id.
EntityItem *MainWindow::placeModelEntityOnDiagram(const QString &kind, const QString &id, QPointF pos)
{
    if (!scene || !currentModel || id.isEmpty())
        return nullptr;
    TableItem *table = nullptr;
    QString title;
    if (kind == ExplorerKind::View) {
        const ViewItem *view = currentModel->view(id);
        if (!view)
            return nullptr;
        title = view->name();
    } else if (kind == ExplorerKind::Table) {
        table = currentModel->table(id);
        if (!table)
            return nullptr;
        title = table->name();
    } else {
        return nullptr;
    }
    if (title.isEmpty())
        title = u"Entity"_s;

    auto *box = new EntityItem(title, QSizeF(150, 70));
    if (kind == ExplorerKind::View)
        box->setKind(EntityKind::View);
    box->storedId = id;
    scene->addItem(box);

    const QJsonObject stored = dropLookups ? dropLookups->storedEntities.value(id) : storedEntityJson(id);
    // With nothing stored, a table fills its rows from the model. A view starts without rows here
    // and may take them later from its source, when its line is made.
    if (stored.isEmpty()) {
        if (table)
            populateEntityFromTable(box, table);
        if (scene->hasAllDefaultEntityColors())
            box->setColorScheme(scene->defaultEntityColors);
    } else {
        box->fromJson(stored);
        // Set again because the stored object has just been read into the box; the id of the
        // model's object has to hold in the end.
        box->storedId = id;
        if (table)
            assignRowColumnIds(box, table);
    }
    // Comes after the stored look is read, so the drop point decides the position, not one taken
    // over from another diagram.
    box->setPos(pos);
    box->relayout();
    scene->notifyEntityAdded(box);
    return box;
}

void MainWindow::connectRelationshipsForDroppedEntities(const QStringList &placedIds)
{
    if (!scene || !currentModel || placedIds.isEmpty())
        return;
    const QSet<QString> placed(placedIds.cbegin(), placedIds.cend());
    const auto box = [this](const QString &id) {
        return dropLookups ? dropLookups->boxes.value(id) : findEntityOnScene(id);
    };
    // The boxes stand still while the lines are made, so one index over them answers the
    // routes' obstacle look-ups; a view that takes rows grows, and the index is made again.
    std::unique_ptr<EntityObstacleIndex> obstacles;
    // Declared after the index it refers to, so it is destroyed first. The resets in the loop
    // below keep the same order.
    std::unique_ptr<ObstacleIndexScope> useObstacles;
    const auto indexObstacles = [&] {
        if (obstacles)
            return;
        QList<EntityItem *> boxes;
        const QList<QGraphicsItem *> items = scene->items();
        for (QGraphicsItem *item : items) {
            if (item->type() == DiagramItemType::EntityItem)
                boxes.append(static_cast<EntityItem *>(item));
        }
        obstacles = std::make_unique<EntityObstacleIndex>(scene, boxes);
        useObstacles = std::make_unique<ObstacleIndexScope>(obstacles.get());
    };
    struct Pending
    {
        RelationshipItem *relationship;
        EntityItem *from;
        EntityItem *to;
    };
    // All missing lines are gathered before any is made, because their number decides how they are
    // routed.
    QList<Pending> pending;
    for (RelationshipItem *relationship : currentModel->relationships()) {
        if (!relationship)
            continue;
        // One dropped end is enough; the other may be a box that was on the diagram before. A
        // relationship with neither end in the drop is left as it is.
        if (!placed.contains(relationship->fromTableId()) && !placed.contains(relationship->toTableId()))
            continue;
        const bool drawn = dropLookups ? dropLookups->edges.contains(relationship->id())
                                       : findEdgeOnScene(relationship->id()) != nullptr;
        if (drawn && !relationship->id().isEmpty())
            continue;
        EntityItem *from = box(relationship->fromTableId());
        EntityItem *to = box(relationship->toTableId());
        if (from && to)
            pending.append({relationship, from, to});
    }
    // Lives until the function returns, so it covers the whole loop: 100 lines are still routed in
    // full, 101 are not.
    std::optional<RouteSearchHold> quickRoutes;
    if (pending.size() > FullyRoutedLines)
        quickRoutes.emplace();
    for (const Pending &next : qAsConst(pending)) {
        RelationshipItem *relationship = next.relationship;
        EntityItem *from = next.from;
        EntityItem *to = next.to;
        // Unlike in addExplorerRelationship, the line is not reported, since its relationship
        // already exists in the model.
        EdgeItem *edge = scene->createEdge(from, to, false);
        if (!edge)
            continue;
        // The line takes the relationship's id, by which later searches, captures and removals
        // match the two.
        if (!relationship->id().isEmpty())
            edge->id = relationship->id();
        if (dropLookups)
            dropLookups->edges.insert(edge->id, edge);
        applyStoredRelationshipNotation(edge, relationship);
        if (edge->isEntityViewEdge()) {
            // If both ends are views, the one at the start takes the rows and the other serves as
            // its source.
            EntityItem *view = from->isView() ? from : (to->isView() ? to : nullptr);
            if (view) {
                EntityItem *source = view == from ? to : from;
                view->inheritAttributesFrom(source, edge->id);
                // The view may have grown, so the index no longer fits the boxes; it is rebuilt by
                // the next call before this line is routed.
                useObstacles.reset();
                obstacles.reset();
            }
        }
        indexObstacles();
        edge->updatePath();
    }
}

// Gives a line the end markers it has in a stored diagram, or 0 and 1 when nothing is stored. If
// only one of them is stored, the other keeps its default.
void MainWindow::applyStoredRelationshipNotation(EdgeItem *edge, RelationshipItem *rel)
{
    if (!edge || edge->isEntityViewEdge())
        return;
    const QString key = rel ? rel->id() : edge->id;
    const QJsonObject stored = dropLookups ? dropLookups->storedEdges.value(key) : storedEdgeJson(key);
    int start = 0;
    int end = 1;
    if (stored.contains("startCard"_L1) || stored.contains("endCard"_L1)) {
        start = stored.contains("startCard"_L1) ? stored.value("startCard"_L1).toInt() : 0;
        end = stored.contains("endCard"_L1) ? stored.value("endCard"_L1).toInt() : 1;
    }
    // The stored line may have been drawn the other way round. For a relationship from A to B
    // stored as B to A with start 1 and end 3, the line gets start 3 and end 1. A table related to
    // itself is left out, because its direction cannot be told from the ids.
    if (rel && !rel->fromTableId().isEmpty() && rel->fromTableId() != rel->toTableId()
        && stored.value("from"_L1).toString() == rel->toTableId()
        && stored.value("to"_L1).toString() == rel->fromTableId())
        std::swap(start, end);
    edge->startCard = start;
    edge->update();
    edge->endCard = end;
    edge->update();
}

QJsonObject MainWindow::storedEdgeJson(const QString &edgeId)
{
    if (!currentModel || edgeId.isEmpty())
        return {};
    const QList<DiagramItem *> diagrams = currentModel->diagrams();
    // The second pass walks all diagrams again, but the others have already failed to match, so in
    // effect it adds the open one.
    for (const bool includeCurrent : {false, true}) {
        for (const DiagramItem *diagram : diagrams) {
            if (!diagram || (!includeCurrent && diagram == currentDiagram))
                continue;
            for (const QJsonValue &value : arrayOf(diagram->sceneJson(), "edges"_L1)) {
                const QJsonObject edge = value.toObject();
                const QJsonValue id = edge.value("id"_L1);
                if (value.isObject() && id.isString() && id.toString() == edgeId)
                    return edge;
            }
        }
    }
    // An empty object means not found; the caller's key checks then fail and its defaults stand.
    return {};
}
