// The model explorer of the main window: the tree built from the project, the names of
// the project, model and diagram, the search and kind filter, and the selection followed
// between the tree, the diagram and the details panel.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "applog.h"
#include "diagramitem.h"
#include "diagramitemtypes.h"
#include "documentitem.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "flagguard.h"
#include "mappingitem.h"
#include "modelitem.h"
#include "modelreferences.h"
#include "projectitem.h"
#include "projecttreemodel.h"
#include "relationshipitem.h"
#include "sequenceitem.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"
#include "uiseam.h"
#include "viewitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Only a truly empty string takes the fallback; a name of spaces passes through unchanged. The
// fallback is for display and is not written back to the item.
QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

// The kind of the row at index (a tree model or proxy index).
QString rowKind(const QModelIndex &index)
{
    return index.data(ExplorerKindRole).toString();
}

// An invalid index gives an empty string, and so does a group row, which is built with an empty
// id. Check the kind before treating the id as that of an item.
QString rowId(const QModelIndex &index)
{
    return index.data(ExplorerIdRole).toString();
}

// Compares type numbers without a cast. selectAll() uses it to pass over the other items that
// scene->items() returns, such as the cells inside a box.
bool isDiagramItemType(int type)
{
    return type == DiagramItemType::EntityItem || type == DiagramItemType::EdgeItem
        || type == DiagramItemType::TextItem || type == DiagramItemType::GroupItem;
}

// Proxy rows as few contiguous ranges: a selection of thousands of single rows makes
// every later selection change compare thousands of ranges.
QItemSelection rowRanges(QModelIndexList rows)
{
    // Grouping by parent first and row second puts neighbouring rows next to each other, which the
    // single pass below depends on. The order among different parents doesn't matter as long as it
    // is consistent.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        if (a.parent() != b.parent())
            return a.parent() < b.parent();
        return a.row() < b.row();
    });
    QItemSelection selection;
    int first = 0;
    // Runs one step past the last row so that the final range is closed too; an empty list skips
    // the loop and gives an empty selection. Rows 2, 3, 4, 7 under one parent: i = 3 finds 7 > 4 +
    // 1 and closes 2 to 4, then i = 4 equals the size and closes 7 on its own.
    for (int i = 1; i <= rows.size(); ++i) {
        // The test is "at most one further", not "exactly one further", so a row listed twice
        // stays inside its range instead of splitting it.
        if (i < rows.size() && rows.at(i).parent() == rows.at(i - 1).parent()
            && rows.at(i).row() <= rows.at(i - 1).row() + 1) {
            continue;
        }
        selection.select(rows.at(first), rows.at(i - 1));
        first = i;
    }
    return selection;
}

} // namespace

// ---- Rows

EntityItem *MainWindow::selectedEntity()
{
    // With several boxes selected this returns the first one in the list, and selectedItems()
    // promises no particular order. Edges, texts and groups are passed over, so a selection
    // without a box gives null.
    if (!scene)
        return nullptr;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *entity = qgraphicsitem_cast<EntityItem *>(item))
            return entity;
    }
    return nullptr;
}

QStandardItem *MainWindow::findTreeItem(const QString &kind, const QString &id)
{
    if (!treeModel)
        return nullptr;
    // Once the index is filled, a miss is final and returns null without walking the tree. The
    // walk below serves the times when the index is empty, as it is after rows have changed.
    if (!treeRowIndex.isEmpty())
        return treeRowIndex.value(qMakePair(kind, id));
    return findTreeItem(treeModel->invisibleRootItem(), kind, id);
}

// Searches the given item itself as well as everything below it, and returns the first match from
// the top. That agrees with the index, which keeps the first row made for a key.
QStandardItem *MainWindow::findTreeItem(QStandardItem *parent, const QString &kind, const QString &id)
{
    if (!parent)
        return nullptr;
    QStandardItem *root = treeModel ? treeModel->invisibleRootItem() : nullptr;
    // Pre-order without recursion: children are pushed last row first.
    QList<QStandardItem *> pending{parent};
    while (!pending.isEmpty()) {
        QStandardItem *item = pending.takeLast();
        // The invisible root is not a row. It has no kind and no id, so without this test a search
        // for two empty strings would return it.
        if (item != root && item->data(ExplorerKindRole).toString() == kind
            && item->data(ExplorerIdRole).toString() == id) {
            return item;
        }
        for (int row = item->rowCount() - 1; row >= 0; --row) {
            if (QStandardItem *child = item->child(row))
                pending.append(child);
        }
    }
    return nullptr;
}

void MainWindow::updateTreeItemText(const QString &kind, const QString &id, const QString &text)
{
    // A row that already shows the text is left alone, so the model reports no change for it.
    QStandardItem *item = findTreeItem(kind, id);
    if (!item || item->text() == text)
        return;
    // Writing the text makes the model report a changed item. The apply...Name methods return at
    // once while this flag is up, so the write isn't taken for a rename by the user.
    const FlagGuard updating(updatingTree);
    item->setText(text);
}

// Unlike syncTreeSelectionFromScene(), this doesn't raise syncingSelection, so the reaction to a
// changed tree selection is not held back by it.
void MainWindow::selectExplorerItem(const QString &kind, const QString &id)
{
    QStandardItem *item = findTreeItem(kind, id);
    QTreeView *tree = ui->treeViewProject;
    if (!item || !tree)
        return;
    // The view works with proxy indexes while findTreeItem() gives a source row. A row hidden by
    // the search or the kind filter maps to an invalid index, and the selection then stays as it
    // was.
    QModelIndex index = item->index();
    if (treeProxy)
        index = treeProxy->mapFromSource(index);
    if (!index.isValid())
        return;
    tree->setCurrentIndex(index);
    tree->scrollTo(index);
}

// Accepts an index of the proxy or of the tree model and climbs from it to the nearest model row:
// a table row goes to its Tables group, then to the model. The project row, or an invalid index,
// has no model above it and gives the current model.
ModelItem *MainWindow::modelForTreeIndex(const QModelIndex &index)
{
    if (!project)
        return nullptr;
    QModelIndex source = index;
    if (treeProxy && index.model() == treeProxy)
        source = treeProxy->mapToSource(index);
    for (; source.isValid(); source = source.parent()) {
        if (rowKind(source) == ExplorerKind::Model)
            return project->model(rowId(source));
    }
    return currentModel;
}

// Replaces every row of the tree. The callback, if given, runs before each row is made, and what
// it runs may ask for a rebuild again; such a call is only noted, and the outer one starts over at
// its end.
void MainWindow::rebuildProjectTree(const std::function<void()> &between)
{
    QTreeView *tree = ui->treeViewProject;
    if (!treeModel || !tree)
        return;
    if (rebuildingTree) {
        treeRebuildAsked = true;
        return;
    }
    {
        // Clearing the model drops the tree's selection as well. With this flag up,
        // onProjectTreeSelectionChanged() doesn't carry that loss over to the scene.
        const FlagGuard selectionGuard(syncingSelection);
        const FlagGuard rebuilding(rebuildingTree);
        // clear() removes the columns along with the rows, so the column count has to be set again
        // afterwards. The index goes at the same time because its pointers refer to the deleted
        // rows.
        treeModel->clear();
        treeRowIndex.clear();
        treeModel->setColumnCount(1);
        if (project) {
            const FlagGuard treeGuard(updatingTree);
            // Rows are built detached and appended once, with the proxy filtering once.
            QHash<QPair<QString, QString>, QStandardItem *> index;
            // Makes one row, records it in the local index and hangs it under its parent, which
            // then owns it. Without a parent the row stays detached; that is the project row,
            // handed to the model at the end.
            const auto row = [this, &index, &between](QStandardItem *parent, const QString &text,
                                                      const QString &kind, const QString &id, bool editable) {
                // The rows are not in the model yet: nothing that runs between sees them.
                if (between)
                    between();
                QStandardItem *item = makeTreeItem(text, kind, id, editable);
                const auto key = qMakePair(kind, id);
                // The first row for a key wins. Group rows have an empty id, so the Tables groups
                // of two models share one key, and a lookup with an empty id finds the first
                // model's group.
                if (!index.contains(key))
                    index.insert(key, item);
                if (parent)
                    parent->appendRow(item);
                return item;
            };
            // The text is passed as a callable because the item types name themselves differently:
            // tables by name(), relationships by displayName(), documents by fileName().
            const auto leaves = [&row](QStandardItem *group, const auto &items, const QString &kind,
                                       bool editable, const auto &text) {
                for (const auto *item : items)
                    row(group, text(item), kind, item->id(), editable);
            };

            QStandardItem *projectRow = row(nullptr, project->name(), ExplorerKind::Project, project->id(), true);
            const QList<ModelItem *> models = project->models();
            for (ModelItem *model : models) {
                if (!model)
                    continue;
                QStandardItem *modelRow = row(projectRow, orDefault(model->name(), tr("Model")),
                                              ExplorerKind::Model, model->id(), true);
                modelRow->setData(model->dialect(), ExplorerDialectRole);
                if (model == currentModel)
                    ProjectTreeModel::setRowBold(modelRow, true);
                // A group row is made even when the model has nothing to put in it, so each model
                // shows the same seven groups. Groups have no id and can't be edited.
                const auto group = [&](const QString &label, const QString &kind) {
                    return row(modelRow, label, kind, QString(), false);
                };
                leaves(group(tr("Tables"), ExplorerKind::Tables), model->tables(), ExplorerKind::Table, true,
                       [](const TableItem *table) { return table->name(); });
                leaves(group(tr("Views"), ExplorerKind::Views), model->views(), ExplorerKind::View, true,
                       [](const ViewItem *view) { return view->name(); });
                leaves(group(tr("Relationships"), ExplorerKind::Relationships), model->relationships(),
                       ExplorerKind::Relationship, false,
                       [](const RelationshipItem *relationship) { return relationship->displayName(); });
                leaves(group(tr("Sequences"), ExplorerKind::Sequences), model->sequences(), ExplorerKind::Sequence,
                       false, [](const SequenceItem *sequence) { return orDefault(sequence->name(), tr("Sequence")); });
                QStandardItem *diagrams = group(tr("Diagrams"), ExplorerKind::Diagrams);
                for (DiagramItem *diagram : model->diagrams()) {
                    QStandardItem *diagramRow = row(diagrams, orDefault(diagram->name(), tr("Diagram")),
                                                    ExplorerKind::Diagram, diagram->id(), true);
                    if (diagram == currentDiagram)
                        ProjectTreeModel::setRowBold(diagramRow, true);
                }
                leaves(group(tr("Mappings"), ExplorerKind::Mappings), model->mappings(), ExplorerKind::Mapping,
                       false, [](const MappingItem *mapping) { return orDefault(mapping->name(), tr("Mapping")); });
                leaves(group(tr("Documents"), ExplorerKind::Documents), model->documents(), ExplorerKind::Document,
                       false,
                       [](const DocumentItem *document) { return orDefault(document->fileName(), tr("Document")); });
            }

            // The insertion below empties the index (rows changed): install it afterwards.
            const bool dynamicFilter = treeProxy && treeProxy->dynamicSortFilter();
            // The previous setting is remembered and put back after the insertion, so a proxy that
            // had dynamic filtering off keeps it off.
            if (treeProxy)
                treeProxy->setDynamicSortFilter(false);
            treeModel->invisibleRootItem()->appendRow(projectRow);
            if (treeProxy)
                treeProxy->setDynamicSortFilter(dynamicFilter);
            treeRowIndex = std::move(index);
            tree->expandAll();
        }
    }
    // The guards above have ended with their block; with rebuildingTree still up, the call below
    // would only note another request. The request is cleared first so that the second pass
    // doesn't repeat itself, and that pass runs without the callback. It also does the refreshing
    // below, hence the return.
    if (treeRebuildAsked) {
        // What was asked while the rows were made may have changed the project.
        treeRebuildAsked = false;
        rebuildProjectTree();
        return;
    }
    refreshNameEditors();
    if (!project)
        return;
    // If the caller itself holds syncingSelection, the new rows stay unselected here and the
    // caller is left to deal with the selection.
    if (!syncingSelection)
        syncTreeSelectionFromScene();
    refreshTableDetails();
}

// ---- Names

void MainWindow::applyProjectName(const QString &name)
{
    // A row text written by the program, as in updateTreeItemText(), must not come back in here as
    // a new name.
    if (updatingTree || !project)
        return;
    // Spaces around the name are dropped, and a name of nothing but spaces is refused: the stored
    // name stays and is written back to the row, which may still show the blank text typed into
    // it.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        refreshNameEditors();
        const FlagGuard updating(updatingTree);
        updateTreeItemText(ExplorerKind::Project, project->id(), project->name());
        return;
    }
    if (trimmed == project->name()) {
        refreshNameEditors();
        return;
    }
    // Held over setName() too, so that whatever the rename sets off can't start a second rename
    // through these methods.
    const FlagGuard updating(updatingTree);
    project->setName(trimmed);
    updateTreeItemText(ExplorerKind::Project, project->id(), trimmed);
    refreshNameEditors();
}

// An empty or unknown id falls back to the current model. Passing the id lets a row of another
// model be renamed without switching to that model first.
void MainWindow::applyModelName(const QString &modelId, const QString &name)
{
    if (updatingTree)
        return;
    ModelItem *model = project && !modelId.isEmpty() ? project->model(modelId) : nullptr;
    if (!model)
        model = currentModel;
    if (!model)
        return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        refreshNameEditors();
        const FlagGuard updating(updatingTree);
        // An unnamed model gets the same placeholder as in rebuildProjectTree(). The placeholder
        // goes to the row alone; the model's own name stays empty.
        updateTreeItemText(ExplorerKind::Model, model->id(), orDefault(model->name(), tr("Model")));
        return;
    }
    if (trimmed == model->name()) {
        refreshNameEditors();
        return;
    }
    const FlagGuard updating(updatingTree);
    model->setName(trimmed);
    updateTreeItemText(ExplorerKind::Model, model->id(), trimmed);
    refreshNameEditors();
}

void MainWindow::applyDiagramName(const QString &diagramId, const QString &name)
{
    if (updatingTree)
        return;
    // The diagram is looked up in the whole project, so it needn't belong to the current model. An
    // empty or unknown id means the open diagram.
    DiagramItem *diagram = project && !diagramId.isEmpty() ? project->findDiagram(diagramId) : nullptr;
    if (!diagram)
        diagram = currentDiagram;
    if (!diagram)
        return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        refreshNameEditors();
        const FlagGuard updating(updatingTree);
        updateTreeItemText(ExplorerKind::Diagram, diagram->id(), diagram->name());
        return;
    }
    if (trimmed == diagram->name()) {
        refreshNameEditors();
        return;
    }
    const FlagGuard updating(updatingTree);
    diagram->setName(trimmed);
    updateTreeItemText(ExplorerKind::Diagram, diagram->id(), trimmed);
    refreshNameEditors();
}

// A line edit also reports the end of editing when it loses focus, with or without a change;
// applyProjectName() finds the equal name and leaves the project alone.
void MainWindow::onProjectNameEditingFinished()
{
    if (ui->editProjectName)
        applyProjectName(ui->editProjectName->text());
}

// Without a current model the id is empty, applyModelName() finds no fallback either, and nothing
// is renamed.
void MainWindow::onModelNameEditingFinished()
{
    if (ui->editModelName)
        applyModelName(currentModel ? currentModel->id() : QString(), ui->editModelName->text());
}

void MainWindow::onDiagramNameEditingFinished()
{
    if (ui->editDiagramName)
        applyDiagramName(currentDiagram ? currentDiagram->id() : QString(), ui->editDiagramName->text());
}

// ---- Search and kind filter

void MainWindow::onSearchTextChanged(const QString &text)
{
    if (treeProxy)
        treeProxy->setSearchText(text.trimmed());
    // Rows that the filter had removed come back collapsed, so the tree is opened again after each
    // change of the text.
    if (ui->treeViewProject)
        ui->treeViewProject->expandAll();
}

// Hands both criteria, the hidden kinds and the search text, to the proxy again. The filter button
// ends up checked exactly when at least one kind is hidden.
void MainWindow::applyExplorerFilter()
{
    if (treeProxy) {
        treeProxy->setHiddenKinds(hiddenExplorerKinds);
        if (ui->lineEditSearch)
            treeProxy->setSearchText(ui->lineEditSearch->text().trimmed());
    }
    if (ui->treeViewProject)
        ui->treeViewProject->expandAll();
    if (ui->toolButtonFilter)
        ui->toolButtonFilter->setChecked(!hiddenExplorerKinds.isEmpty());
}

void MainWindow::showExplorerFilterPopup()
{
    // The texts are only marked for translation here and translated by tr() when the popup is
    // built, since this static list is filled once. The kinds are those of the item rows, not of
    // their group rows, and the project and model rows can't be hidden from this popup.
    static const QList<QPair<const char *, QString>> kinds{
        {QT_TR_NOOP("Tables"), ExplorerKind::Table},
        {QT_TR_NOOP("Views"), ExplorerKind::View},
        {QT_TR_NOOP("Relationships"), ExplorerKind::Relationship},
        {QT_TR_NOOP("Diagrams"), ExplorerKind::Diagram},
        {QT_TR_NOOP("Sequences"), ExplorerKind::Sequence},
        {QT_TR_NOOP("Mappings"), ExplorerKind::Mapping},
        {QT_TR_NOOP("Documents"), ExplorerKind::Document},
    };
    // The boxes hold the choice until Apply. Closing the popup in another way leaves
    // hiddenExplorerKinds as it was.
    QDialog popup(this, Qt::Popup);
    auto *layout = new QVBoxLayout(&popup);
    layout->addWidget(new QLabel(tr("Show these items"), &popup));
    QList<QPair<QCheckBox *, QString>> boxes;
    for (const auto &[text, kind] : kinds) {
        auto *box = new QCheckBox(tr(text), &popup);
        box->setChecked(!hiddenExplorerKinds.contains(kind));
        layout->addWidget(box);
        boxes.append({box, kind});
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Reset, &popup);
    layout->addWidget(buttons);
    // The handler captures locals by reference, so the popup must not outlive this function. It
    // lives on the stack and owns its widgets, and the connection ends with it.
    connect(buttons, &QDialogButtonBox::clicked, &popup, [&](QAbstractButton *button) {
        switch (buttons->buttonRole(button)) {
        case QDialogButtonBox::ApplyRole:
            // The set is built anew from the unchecked boxes: with Views and Mappings unchecked,
            // it holds just the kinds View and Mapping.
            hiddenExplorerKinds.clear();
            for (const auto &[box, kind] : std::as_const(boxes)) {
                if (!box->isChecked())
                    hiddenExplorerKinds.insert(kind);
            }
            applyExplorerFilter();
            popup.accept();
            break;
        case QDialogButtonBox::ResetRole:
            // Reset takes effect at once, without Apply, and clears the search text along with the
            // hidden kinds.
            for (const auto &entry : std::as_const(boxes))
                entry.first->setChecked(true);
            hiddenExplorerKinds.clear();
            if (ui->lineEditSearch)
                ui->lineEditSearch->clear();
            applyExplorerFilter();
            popup.accept();
            break;
        default:
            break;
        }
    });
    popup.adjustSize();
    QToolButton *filterButton = ui->toolButtonFilter;
    // Puts the popup's top left corner at the button's bottom left one, in screen coordinates, as
    // a popup window needs.
    popup.move(filterButton->mapToGlobal(QPoint(0, filterButton->height())));
    uiseam::runDialog(&popup);
    // The click that opened the popup may have toggled the button. Its state is set again from the
    // filter, also when the popup was dismissed.
    filterButton->setChecked(!hiddenExplorerKinds.isEmpty());
}

// ---- Selection, both ways

void MainWindow::syncTreeSelectionFromScene()
{
    QTreeView *tree = ui->treeViewProject;
    // Besides its own flag, this stays out while items are changed in bulk, by the window or by
    // the scene; the selection then read could be a passing one.
    if (syncingSelection || bulkUpdate || !treeModel || !tree || !scene || scene->bulkOperation)
        return;
    // Keeps onProjectTreeSelectionChanged() from sending the new row selection back to the scene.
    const FlagGuard syncing(syncingSelection);
    QModelIndexList rows;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        QStandardItem *row = nullptr;
        if (auto *entity = qgraphicsitem_cast<EntityItem *>(item)) {
            // Tables and views are both drawn as EntityItem but listed under different kinds, so
            // the kind has to be chosen before the lookup. Selected texts and groups have no row
            // and are skipped.
            row = findTreeItem(entity->isView() ? ExplorerKind::View : ExplorerKind::Table, entity->id());
        } else if (auto *edge = qgraphicsitem_cast<EdgeItem *>(item)) {
            row = findTreeItem(ExplorerKind::Relationship, edge->id);
        }
        if (!row)
            continue;
        // An item whose row is filtered out stays selected in the scene and is merely missing from
        // the tree's selection.
        const QModelIndex index = treeProxy ? treeProxy->mapFromSource(row->index()) : row->index();
        if (index.isValid())
            rows.append(index);
    }
    QItemSelectionModel *selection = tree->selectionModel();
    if (!selection)
        return;
    // With no rows this clears the tree's selection. It doesn't move the current index, which
    // refreshTableDetails() reads when no box is selected.
    selection->select(rowRanges(rows), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first row here follows the order of the selected scene items, not that of the tree,
    // because rowRanges() sorts its own copy.
    if (!rows.isEmpty())
        tree->scrollTo(rows.first(), QAbstractItemView::EnsureVisible);
}

void MainWindow::onProjectTreeSelectionChanged()
{
    if (syncingSelection || bulkUpdate || !project || !scene || scene->bulkOperation)
        return;
    QSet<QString> tableIds;
    QSet<QString> viewIds;
    QSet<QString> relationshipIds;
    QString diagramId;
    QString modelId;
    // Rows are sorted out by kind before anything is changed. Tables, views and relationships add
    // up, while for diagrams and models the last selected row wins.
    if (QItemSelectionModel *selection = ui->treeViewProject->selectionModel()) {
        const QModelIndexList rows = selection->selectedRows(0);
        for (const QModelIndex &index : rows) {
            const QString kind = rowKind(index);
            if (kind == ExplorerKind::Table)
                tableIds.insert(rowId(index));
            else if (kind == ExplorerKind::View)
                viewIds.insert(rowId(index));
            else if (kind == ExplorerKind::Relationship)
                relationshipIds.insert(rowId(index));
            else if (kind == ExplorerKind::Diagram)
                diagramId = rowId(index);
            else if (kind == ExplorerKind::Model)
                modelId = rowId(index);
        }
    }

    // A diagram row takes precedence: other rows selected with it are ignored, even when that
    // diagram is already open.
    if (!diagramId.isEmpty()) {
        DiagramItem *diagram = project->findDiagram(diagramId);
        if (diagram && diagram != currentDiagram)
            loadDiagramItem(diagram);
        return;
    }
    // Has to come before the pass over the items, since it may replace what the scene holds.
    if (ModelItem *model = modelId.isEmpty() ? nullptr : project->model(modelId))
        showModelOfTreeRow(model);

    {
        // Without this the scene would report each changed item by itself. As its signal is
        // blocked, the details are brought up to date by hand at the end of the block.
        const QSignalBlocker blockScene(scene);
        {
            const FlagGuard syncing(syncingSelection);
            const QList<QGraphicsItem *> all = scene->items();
            for (QGraphicsItem *item : all) {
                if (item->parentItem())
                    continue;
                // Texts and groups have no rows, so this value stands for them and a selection in
                // the tree deselects them. Items of other types are left as they are.
                bool wanted = false;
                if (auto *entity = qgraphicsitem_cast<EntityItem *>(item)) {
                    wanted = (entity->isView() ? viewIds : tableIds).contains(entity->id());
                } else if (auto *edge = qgraphicsitem_cast<EdgeItem *>(item)) {
                    // An edge lacking an end, or with an end that is in no scene, keeps its
                    // selection state.
                    if (!edge->from || !edge->to || !edge->from->scene() || !edge->to->scene())
                        continue;
                    wanted = relationshipIds.contains(edge->id);
                } else if (item->type() != DiagramItemType::TextItem && item->type() != DiagramItemType::GroupItem) {
                    continue;
                }
                // Items already in the wanted state aren't touched, which spares them the work of
                // a selection change.
                if (item->isSelected() != wanted)
                    item->setSelected(wanted);
            }
        }
        detailsEntity = selectedEntity();
        refreshTableDetails();
    }
}

// A model row shows that model: its diagram stays when it holds the open one, else its
// first diagram opens. A model without diagrams gets an empty scene and no current
// diagram, so nothing drawn next lands in another model's diagram.
void MainWindow::showModelOfTreeRow(ModelItem *model)
{
    if (currentDiagram && currentDiagram->parent() == model) {
        currentModel = model;
        return;
    }
    const QList<DiagramItem *> diagrams = model->diagrams();
    if (!diagrams.isEmpty()) {
        // The model is set before the diagram is loaded, so that loading already runs with the new
        // current model.
        currentModel = model;
        loadDiagramItem(diagrams.first());
        return;
    }
    // Comes first because clearScene() below removes the items, and currentDiagram must still name
    // the diagram they belong to.
    captureCurrentDiagram();
    {
        // While this is up, onSceneSelectionChanged() just drops detailsEntity, so clearing the
        // scene doesn't refresh the details from boxes that are going away.
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        scene->clearScene();
        currentDiagram = nullptr;
    }
    currentModel = model;
    // A model without a dialect leaves the scene with the one it had.
    if (!model->dialect().isEmpty())
        scene->dialect = model->dialect();
    updateTreeCurrentMarkers();
    refreshNameEditors();
}

void MainWindow::onSceneSelectionChanged()
{
    if (bulkUpdate || !scene || sceneIsRebuilding()) {
        // The box may be about to be deleted during a bulk change or a rebuild, so the pointer is
        // dropped rather than kept.
        detailsEntity = nullptr;
        return;
    }
    detailsEntity = selectedEntity();
    // When the tree is what changed the scene's selection, its rows are already right; the details
    // are refreshed either way.
    if (!syncingSelection)
        syncTreeSelectionFromScene();
    refreshTableDetails();
}

// Chooses what the details panel shows: the selected box if there is one, else the tree's current
// row, else nothing. It returns while the panel is itself refreshing, so a change it causes can't
// start another round.
void MainWindow::refreshTableDetails()
{
    if (bulkUpdate || !tableDetails || tableDetails->isRefreshing())
        return;
    tableDetails->setProject(project);
    tableDetails->setDefaultDialect(dialectCombo ? dialectCombo->currentText() : QString());

    ModelItem *owner = nullptr;
    if (EntityItem *entity = detailsEntity) {
        const QString id = stableEntityId(entity);
        if (entity->isView()) {
            ViewItem *view = findViewInProject(project, currentModel, id, &owner);
            // A box drawn in the scene may not be known to a model yet. It is then registered in
            // the current model and looked up again, and that model counts as the owner.
            if (!view && currentModel) {
                registerEntityInModel(entity);
                owner = currentModel;
                view = currentModel->view(id);
            }
            if (view)
                tableDetails->setView(owner, view, entity);
            else
                tableDetails->clear();
            return;
        }
        // Runs before the table is looked up and shown, so the columns of the drawn box are
        // carried over before the panel gets the table.
        syncTableColumnsFromEntity(entity);
        TableItem *table = findTableInProject(project, currentModel, id, &owner);
        if (!table && currentModel) {
            registerEntityInModel(entity);
            owner = currentModel;
            table = currentModel->table(id);
        }
        if (table)
            tableDetails->setTable(owner, table, entity);
        else
            tableDetails->clear();
        return;
    }

    QItemSelectionModel *selection = ui->treeViewProject ? ui->treeViewProject->selectionModel() : nullptr;
    if (!selection) {
        tableDetails->clear();
        return;
    }
    // Reads the current row, not the selected ones, so with several rows selected the panel
    // follows the one that has the focus.
    const QModelIndex current = selection->currentIndex();
    const QString kind = rowKind(current);
    const QString id = rowId(current);
    if (kind == ExplorerKind::Table) {
        // The table needn't be drawn on the open diagram. The box is then null, the column sync is
        // skipped and the table is shown without a box. Nothing is registered on this path.
        EntityItem *box = findEntityOnScene(id);
        if (box)
            syncTableColumnsFromEntity(box);
        if (TableItem *table = findTableInProject(project, currentModel, id, &owner))
            tableDetails->setTable(owner, table, box);
        else
            tableDetails->clear();
    } else if (kind == ExplorerKind::View) {
        if (ViewItem *view = findViewInProject(project, currentModel, id, &owner))
            tableDetails->setView(owner, view, findEntityOnScene(id));
        else
            tableDetails->clear();
    } else {
        tableDetails->clear();
    }
}

// ---- Scene actions

void MainWindow::selectAll()
{
    if (!scene)
        return;
    {
        // One reaction for the whole selection instead of one per item.
        const FlagGuard bulk(bulkUpdate);
        // Unsorted: in stacking order, every cell of every box would be sorted first.
        const QList<QGraphicsItem *> items = scene->items(ERScene::UnsortedOrder);
        // The guard must end before onSceneSelectionChanged() is called below; with bulkUpdate
        // still up, that call would clear detailsEntity and return without selecting rows or
        // refreshing the panel.
        for (QGraphicsItem *item : items) {
            if (isDiagramItemType(item->type()))
                item->setSelected(true);
        }
    }
    // Also selects the rows in the tree.
    onSceneSelectionChanged();
    // The lines' look now, before the scene's first paint of the selection: left to each
    // line's own turn, it would make a second full paint follow the first.
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *edge = qgraphicsitem_cast<EdgeItem *>(item))
            edge->applySelectionLook();
    }
}

// The name follows the on_object_signal pattern by which Qt connects slots automatically, so it
// has to change together with the action's object name.
void MainWindow::on_actionSelect_All_triggered()
{
    selectAll();
}

void MainWindow::on_actionAdd_Column_triggered()
{
    // Works on the box last taken from the scene's selection. A table chosen in the tree that
    // isn't drawn on the open diagram leaves this null, and no column is added.
    if (!detailsEntity) {
        qCDebug(lcApp) << "No entity selected for adding column";
        return;
    }
    detailsEntity->onNewAttributeRequested();
    // The new row's editor has the scene's focus; the keys go there only once the view has
    // the window's, which the tree or a name field may hold when the action is triggered.
    ui->view->setFocus(Qt::OtherFocusReason);
    // Selects the box's row again, so the tree agrees with the box that got the column.
    syncTreeSelectionFromScene();
}
