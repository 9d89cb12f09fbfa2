// Diagram tools: the placement modes, click-to-connect with its dashed line, the entity
// shortcuts, the automatic layout action and deletion of selections and columns.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "applog.h"
#include "busyspinnerwidget.h"
#include "columnitem.h"
#include "diagramitemtypes.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "flagguard.h"
#include "groupitem.h"
#include "modelitem.h"
#include "projectitem.h"
#include "relationshipitem.h"
#include "singlelinetextitem.h"
#include "tableitem.h"
#include "textitem.h"
#include "uiprompts.h"
#include "annotationitem.h"

#include <QAction>
#include <QGraphicsPathItem>
#include <QPen>
#include <QPointer>

namespace {

QPainterPath straightLine(const QPointF &from, const QPointF &to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Keeps the order of first insertion and compares by address, so a box reached through two of its
// selected children is listed once. The QPointer entries turn null if their item is deleted
// meanwhile.
template <typename T>
void appendOnce(QList<QPointer<T>> &list, T *item)
{
    for (const QPointer<T> &known : list) {
        if (known == item)
            return;
    }
    list.append(item);
}

} // namespace

// ---- Placement modes

void MainWindow::setViewModeOf(QAction *action, bool on)
{
    // Changes the view's mode and not the check mark, which is the caller's business. An action
    // that is none of these five does nothing.
    ERView *view = ui->view;
    if (action == ui->actionAdd_Table)
        view->setAddTableMode(on);
    else if (action == ui->actionAdd_View)
        view->setAddViewMode(on);
    else if (action == ui->actionAdd_Text)
        view->setAddTextMode(on);
    else if (action == ui->actionAdd_Group)
        view->setAddGroupMode(on);
    else if (action == ui->actionAdd_Relationship)
        view->setAddRelationshipMode(on);
}

// Does nothing for a mode that is not on. The relationship mode takes its own way out, as it also
// has a source box and a dashed line to clear.
void MainWindow::endPlacementMode(QAction *action)
{
    if (!action || !action->isChecked())
        return;
    if (action == ui->actionAdd_Relationship) {
        endRelationshipMode();
        return;
    }
    setViewModeOf(action, false);
    // Unchecking from code does not trigger the handler, so nothing recurses.
    action->setChecked(false);
}

// Resets the mode, the check mark, the dashed line and the source together, and can be called with
// no relationship begun.
void MainWindow::endRelationshipMode()
{
    if (ui && ui->view)
        ui->view->setAddRelationshipMode(false);
    if (ui && ui->actionAdd_Relationship)
        ui->actionAdd_Relationship->setChecked(false);
    clearRelationshipRubberBand();
    // The box is deselected before the reference is dropped, because afterwards nothing here would
    // tell which box to deselect.
    if (EntityItem *source = relationshipSource)
        source->setSelected(false);
    relationshipSource = nullptr;
}

// Called from the triggered handlers, when Qt has already flipped the action's own check mark.
// What is left is to end the other modes and then switch the view, so that two modes are not on
// together.
void MainWindow::enterPlacementMode(QAction *action, bool checked,
                                    const QList<QAction *> &othersInOrder)
{
    if (!checked) {
        setViewModeOf(action, false);
        ui->view->updateModeCursor();
        return;
    }
    for (QAction *other : othersInOrder)
        endPlacementMode(other);
    setViewModeOf(action, true);
}

// The list has to name each of the other four modes. One left out would stay checked, and
// onSceneClicked would go by the first checked action in its own order.
void MainWindow::on_actionAdd_Table_triggered(bool checked)
{
    enterPlacementMode(ui->actionAdd_Table, checked,
                       {ui->actionAdd_View, ui->actionAdd_Relationship, ui->actionAdd_Text,
                        ui->actionAdd_Group});
}

void MainWindow::on_actionAdd_View_triggered(bool checked)
{
    enterPlacementMode(ui->actionAdd_View, checked,
                       {ui->actionAdd_Table, ui->actionAdd_Relationship, ui->actionAdd_Text,
                        ui->actionAdd_Group});
}

void MainWindow::on_actionAdd_Text_triggered(bool checked)
{
    enterPlacementMode(ui->actionAdd_Text, checked,
                       {ui->actionAdd_Table, ui->actionAdd_View, ui->actionAdd_Group,
                        ui->actionAdd_Relationship});
}

void MainWindow::on_actionAdd_Group_triggered(bool checked)
{
    enterPlacementMode(ui->actionAdd_Group, checked,
                       {ui->actionAdd_Table, ui->actionAdd_View, ui->actionAdd_Text,
                        ui->actionAdd_Relationship});
}

// Handles its two directions itself instead of using enterPlacementMode, because the pending
// source box and the dashed line have to be reset along with the view's mode.
void MainWindow::on_actionAdd_Relationship_triggered(bool checked)
{
    for (QAction *other : {ui->actionAdd_Table, ui->actionAdd_View, ui->actionAdd_Text,
                           ui->actionAdd_Group})
        endPlacementMode(other);
    if (checked) {
        // With no source set, the next click on a box counts as the first of the two.
        relationshipSource = nullptr;
        ui->view->setAddRelationshipMode(true);
        return;
    }
    ui->view->updateModeCursor();
    clearRelationshipRubberBand();
    if (EntityItem *source = relationshipSource)
        source->setSelected(false);
    relationshipSource = nullptr;
    ui->view->setAddRelationshipMode(false);
}

// ---- Rubber band

void MainWindow::showRelationshipRubberBand(EntityItem *source, const QPointF &scenePos)
{
    // Any earlier line goes first, even if no new one can be drawn, so one preview at most is on
    // the scene.
    clearRelationshipRubberBand();
    if (!source || !scene)
        return;
    const QPointF start = source->sceneBoundingRect().center();
    auto *line = new QGraphicsPathItem(straightLine(start, scenePos));
    QPen pen(QColor(0, 0, 255), 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    line->setPen(pen);
    line->setBrush(Qt::NoBrush);
    // A negative Z value draws the line behind items left at the default of 0.
    line->setZValue(-2.0);
    // The scene now owns the line, while relationshipPreview keeps a pointer to it for moving and
    // removing it.
    scene->addItem(line);
    relationshipPreview = line;
}

void MainWindow::updateRelationshipRubberBand(const QPointF &scenePos)
{
    EntityItem *source = relationshipSource;
    if (!relationshipPreview || !source)
        return;
    // The centre is worked out anew on each move, so the line still starts at the box if that has
    // moved.
    relationshipPreview->setPath(straightLine(source->sceneBoundingRect().center(), scenePos));
}

void MainWindow::clearRelationshipRubberBand()
{
    if (!relationshipPreview)
        return;
    // Taking the line off the scene hands its ownership back, so it can be deleted here. Resetting
    // the pointer makes a second call harmless.
    if (relationshipPreview->scene())
        relationshipPreview->scene()->removeItem(relationshipPreview);
    delete relationshipPreview;
    relationshipPreview = nullptr;
}

void MainWindow::onSceneMouseMoved(QPointF scenePos)
{
    if (!ui->actionAdd_Relationship->isChecked())
        return;
    // Before the first click there is no source either, and then the call below finds nothing to
    // clear.
    if (!relationshipSource) {
        // The box it started from is gone: so is the half-drawn relationship.
        clearRelationshipRubberBand();
        return;
    }
    updateRelationshipRubberBand(scenePos);
}

// ---- Scene clicks

void MainWindow::onSceneClicked(QPointF scenePos, Qt::MouseButton button)
{
    // Places one item according to the first checked action. Relationship clicks are not dealt
    // with here but in handleRelationshipClick, and nothing in this method ends the mode.
    if (button != Qt::LeftButton)
        return;
    auto *erScene = qobject_cast<ERScene *>(ui->view->scene());
    if (!erScene)
        return;
    if (ui->actionAdd_Table->isChecked()) {
        erScene->addEntityAt(scenePos);
    } else if (ui->actionAdd_View->isChecked()) {
        erScene->addEntityViewAt(scenePos);
    } else if (ui->actionAdd_Text->isChecked()) {
        erScene->addTextItemAt(scenePos);
        // No scene signal reports notes: make the diagram they belong to here.
        if (!bulkUpdate)
            ensureCurrentDiagram();
    } else if (ui->actionAdd_Group->isChecked()) {
        erScene->addGroupAt(scenePos);
        if (!bulkUpdate)
            ensureCurrentDiagram();
    }
}

// The first click on a box stores it as the source and shows the dashed line; the second creates
// the edge and clears both. The action stays checked after that, so a third click starts another
// relationship. A click that finds no box ends the whole mode. Clicking the same box twice is not
// filtered here: createEdge then gets it as both ends.
void MainWindow::handleRelationshipClick(QPointF scenePos, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !ui->view->scene() || !ui->actionAdd_Relationship->isChecked())
        return;
    // Removes a line left behind by a source box that has since gone, before this click is taken
    // as a new first one.
    if (!relationshipSource)
        clearRelationshipRubberBand();

    // The topmost item under the click, the dashed line itself left out.
    QGraphicsItem *hit = nullptr;
    const QList<QGraphicsItem *> under =
        ui->view->scene()->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    // The list runs from the top down, so the first item other than the line is the topmost.
    for (QGraphicsItem *item : under) {
        if (item != relationshipPreview) {
            hit = item;
            break;
        }
    }
    EntityItem *entity = nullptr;
    // Climbs from a part of a box, such as a text in it, to the box itself. Just the topmost item
    // is tried: a box covered by an unrelated item is not found, and the operation is cancelled.
    for (QGraphicsItem *item = hit; item; item = item->parentItem()) {
        if (item->type() == DiagramItemType::EntityItem) {
            entity = static_cast<EntityItem *>(item);
            break;
        }
    }

    if (!entity) {
        if (hit)
            qCDebug(lcApp) << "[entityAtScenePos] No EntityItem parent found for item at scene position"
                           << scenePos;
        qCDebug(lcApp) << "[Add Relationship] No entity found at position" << scenePos
                       << "- canceling operation";
        endRelationshipMode();
        return;
    }
    qCDebug(lcApp) << "[entityAtScenePos] Found EntityItem:" << entity->title() << "from item type:"
                   << hit->type();

    if (!relationshipSource) {
        relationshipSource = entity;
        qCDebug(lcApp) << "[Add Relationship] First click on entity:" << entity->title();
        entity->setSelected(true);
        showRelationshipRubberBand(entity, scenePos);
        return;
    }

    // The pending state is cleared before the edge is made, so the local pointer is what still
    // leads to the first box. Being a QPointer, it shows if creating the edge deleted that box.
    QPointer<EntityItem> first = relationshipSource;
    relationshipSource = nullptr;
    clearRelationshipRubberBand();

    auto *erScene = qobject_cast<ERScene *>(ui->view->scene());
    if (!erScene) {
        qCWarning(lcApp) << "[Add Relationship] Scene is not ERScene";
        first->setSelected(false);
        return;
    }
    EdgeItem *edge = erScene->createEdge(first, entity, true);
    // Without the first box there is nothing left to deselect or to name in the log.
    if (!first)
        return;
    if (!edge) {
        qCWarning(lcApp) << "[Add Relationship] Failed to create edge between" << first->title()
                         << "and" << entity->title();
        first->setSelected(false);
        return;
    }
    // Where isEntityViewEdge() holds, the edge keeps the cardinalities createEdge left it with.
    if (!edge->isEntityViewEdge()) {
        edge->startCard = 0;
        edge->update();
        edge->endCard = 1;
        edge->update();
    }
    qCDebug(lcApp) << "[Add Relationship] Edge created successfully:" << first->title() << "->"
                   << entity->title();
    first->setSelected(false);
}

// trigger() both flips the check mark and runs the action's handler, so the mode ends just as it
// does from the toolbar; setChecked(false) would skip the handler. One mode is on at a time, so
// the first hit is enough.
void MainWindow::onEscapePressed()
{
    for (QAction *action : {ui->actionAdd_Table, ui->actionAdd_View, ui->actionAdd_Text,
                            ui->actionAdd_Group, ui->actionAdd_Relationship}) {
        if (action->isChecked()) {
            action->trigger();
            return;
        }
    }
}

// Works on detailsEntity rather than on the scene selection, and does nothing when none is set.
void MainWindow::onEditAttributeShortcut()
{
    if (EntityItem *entity = detailsEntity)
        entity->editLastVisibleAttribute();
}

void MainWindow::onNewAttributeShortcut()
{
    if (EntityItem *entity = detailsEntity)
        entity->addNewAttribute();
}

// ---- Automatic layout

void MainWindow::on_actionAuto_layout_triggered()
{
    // A second request while the spinner is busy is dropped instead of queued.
    if (!scene || !busySpinner || busySpinner->isBusy())
        return;
    busySpinner->run(
        [this]() {
            // Tested again because this runs from a callback and not directly in the handler.
            if (!scene)
                return;
            scene->autoLayout();
            // The boxes moved while the scene was being rebuilt, which tells nothing.
            noteProjectChanged();
            // Leaves 100 units free on each side: bounds of 800 by 600 at (0, 0) become 1000 by
            // 800 at (-100, -100).
            const QRectF bounds = scene->itemsBoundingRect().adjusted(-100, -100, 100, 100);
            scene->setSceneRect(bounds);
            ui->view->fitInView(bounds, Qt::KeepAspectRatio);
            // fitInView changes the scale as well as centring the bounds, so the zoom has to be
            // set after it.
            ui->view->setZoom(1.0);
        },
        {});
}

// ---- Deletion

void MainWindow::deleteSelection()
{
    // Has two separate jobs. If the name editor of a row has the focus, just that row is dealt
    // with and the method returns; otherwise the selected items are deleted after a question.
    if (!scene)
        return;

    // A row whose name editor has the focus.
    QGraphicsItem *focus = scene->focusItem();
    if (focus && focus->type() == DiagramItemType::SingleLineTextItem) {
        EntityItem *entity = nullptr;
        for (QGraphicsItem *item = focus->parentItem(); item; item = item->parentItem()) {
            if (item->type() == DiagramItemType::EntityItem) {
                entity = static_cast<EntityItem *>(item);
                break;
            }
        }
        if (entity) {
            auto *cell = static_cast<SingleLineTextItem *>(focus);
            const int row = entity->rowIndexOfTextItem(cell);
            // The focused text belongs to a box but is no row of it. Returning here keeps the key
            // press from going on to delete the whole box.
            if (row < 0)
                return;
            // A view's row is removed from the box directly, with a plain yes or no and without
            // looking up a table or column in the model.
            if (entity->isView()) {
                const auto answer = UiPrompts::current().question(
                    this, QStringLiteral("Confirm delete"),
                    QStringLiteral("Do you really want to delete the selected column?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes)
                    return;
                if (!entity->removeAttributeOfTextItem(cell))
                    return;
                detailsEntity = selectedEntity();
                syncTreeSelectionFromScene();
                captureCurrentDiagram();
                return;
            }
            const QString tableId = stableEntityId(entity);
            ModelItem *model = nullptr;
            // The current model is asked first. If the table belongs to another model of the
            // project, that one is passed on, so the column is removed where it lives.
            TableItem *table = currentModel ? currentModel->table(tableId) : nullptr;
            if (table) {
                model = currentModel;
            } else if (project) {
                for (ModelItem *candidate : project->models()) {
                    if ((table = candidate->table(tableId))) {
                        model = candidate;
                        break;
                    }
                }
            }
            if (!model)
                model = currentModel;
            ColumnItem *column = nullptr;
            if (table) {
                // The id decides; the name is the fallback for a row without an id or with one the
                // table does not know.
                const QString colId = entity->attributeColumnId(row);
                if (!colId.isEmpty())
                    column = table->column(colId);
                if (!column)
                    column = table->columnByName(entity->attributeName(row));
            }
            removeTableColumnInteractively(model, table, column, entity, row);
            return;
        }
    }

    const QList<QGraphicsItem *> selected = scene->selectedItems();
    if (selected.isEmpty())
        return;

    // Guarded pointers, since deleting one item may take others in these lists with it.
    QList<QPointer<EdgeItem>> edges;
    QList<QPointer<EntityItem>> entities;
    QList<QPointer<AnnotationItem>> notes;
    QList<QPointer<AnnotationItem>> frames;
    for (QGraphicsItem *item : selected) {
        if (item->type() == DiagramItemType::EdgeItem) {
            appendOnce(edges, static_cast<EdgeItem *>(item));
            continue;
        }
        // A selected child stands for the nearest box, note or group above it, so selecting a part
        // of a box deletes the box.
        for (QGraphicsItem *owner = item; owner; owner = owner->parentItem()) {
            const int type = owner->type();
            if (type == DiagramItemType::EntityItem) {
                appendOnce(entities, static_cast<EntityItem *>(owner));
                break;
            }
            if (type == DiagramItemType::TextItem) {
                // Cast down to the concrete type first and then up to the shared base. The result
                // must be exactly AnnotationItem, as appendOnce deduces its type from both
                // arguments.
                appendOnce(notes, static_cast<AnnotationItem *>(static_cast<TextItem *>(owner)));
                break;
            }
            if (type == DiagramItemType::GroupItem) {
                appendOnce(frames, static_cast<AnnotationItem *>(static_cast<GroupItem *>(owner)));
                break;
            }
        }
    }
    if (edges.isEmpty() && entities.isEmpty() && notes.isEmpty() && frames.isEmpty())
        return;

    bool fromModel = false;
    bool keepForeignKeys = false;
    // One question covers a mixed selection: with a box and a note selected, either delete answer
    // removes both. Notes and groups alone get the simpler yes or no below.
    if (!entities.isEmpty() || !edges.isEmpty()) {
        UiPrompts::Question question;
        question.parent = this;
        question.icon = QMessageBox::Question;
        question.title = QStringLiteral("Delete");
        question.text = QStringLiteral(
            "How do you want to delete the selected tables, views, and/or relationships?");
        question.informativeText = QStringLiteral(
            "Delete from diagram removes them only from the current diagram.\n"
            "Delete from model also removes them from the Model Explorer and from every diagram.\n"
            "Cancel aborts the deletion.");
        question.buttons = {{QStringLiteral("Delete from diagram"), QMessageBox::AcceptRole},
                            {QStringLiteral("Delete from model"), QMessageBox::DestructiveRole},
                            {QStringLiteral("Cancel"), QMessageBox::RejectRole}};
        // Answers are positions in the button list: 0 is the diagram, 1 the model and 2 Cancel,
        // which serves both Enter and Escape. Anything but 0 or 1 aborts.
        question.defaultButton = 2;
        question.escapeButton = 2;
        const int answer = UiPrompts::current().ask(question);
        if (answer != 0 && answer != 1)
            return;
        fromModel = answer == 1;
        keepForeignKeys = answer == 0;
    } else {
        const auto answer = UiPrompts::current().question(
            this, QStringLiteral("Confirm delete"),
            QStringLiteral("Do you really want to delete the selected objects?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    // Lines attached to the doomed boxes join the list, so they are deleted explicitly, with their
    // foreign key flag set, before the boxes. A line already selected is not added twice.
    for (const QPointer<EntityItem> &entity : std::as_const(entities)) {
        if (!entity)
            continue;
        for (EdgeItem *edge : std::as_const(entity->edges))
            appendOnce(edges, edge);
    }

    // The ids are copied now because the model is cleaned up after the items holding them are
    // gone.
    QStringList entityIds;
    for (const QPointer<EntityItem> &entity : std::as_const(entities)) {
        if (entity && !entity->storedId.isEmpty() && !entityIds.contains(entity->storedId))
            entityIds.append(entity->storedId);
    }
    QStringList edgeIds;
    for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
        if (edge && !edge->id.isEmpty() && !edgeIds.contains(edge->id))
            edgeIds.append(edge->id);
    }
    // Adds relationships that have no line on this diagram. If a deleted table is linked to one
    // that is not shown here, only the model knows of it.
    if (fromModel && currentModel) {
        const QSet<QString> entitySet(entityIds.cbegin(), entityIds.cend());
        for (RelationshipItem *relationship : currentModel->relationships()) {
            if ((entitySet.contains(relationship->fromTableId())
                 || entitySet.contains(relationship->toTableId()))
                && !edgeIds.contains(relationship->id()))
                edgeIds.append(relationship->id());
        }
    }

    {
        // One selection reaction at the end instead of one per item torn down.
        const QSignalBlocker quiet(scene);
        for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
            // An earlier deletion in this loop may already have taken this line.
            if (!edge)
                continue;
            // Has to be set before the delete, as the item is gone afterwards. When deleting from
            // the model, the flag stays as it was.
            if (keepForeignKeys)
                edge->removeForeignKeysOnDelete = false;
            delete edge.data();
        }
        // Deleting a null pointer does nothing, so a box that has already gone needs no test.
        for (const QPointer<EntityItem> &entity : std::as_const(entities))
            delete entity.data();
        for (const QPointer<AnnotationItem> &note : std::as_const(notes))
            delete note.data();
        for (const QPointer<AnnotationItem> &frame : std::as_const(frames))
            delete frame.data();
    }
    // The scene's signals were blocked during the deletion and could not report it, so the change
    // is noted here.
    noteProjectChanged();

    if (fromModel) {
        // Relationships go before the tables they refer to, and the tree is rebuilt once after all
        // of it.
        for (const QString &id : std::as_const(edgeIds))
            removeRelationshipFromModel(id);
        for (const QString &id : std::as_const(entityIds))
            removeEntityFromModel(id);
        stripItemsFromOtherDiagrams(entityIds, edgeIds);
        rebuildProjectTree();
    }

    captureCurrentDiagram();
    // The reaction the blocked selection changes would have ended with, run once.
    emit scene->selectionChanged();
}

// Shared by the row deletion in a box and by onColumnRemovalRequested, so several arguments may be
// missing: no box if the table is not on the scene, no table or column if the row has none in the
// model, and -1 if no row is known.
void MainWindow::removeTableColumnInteractively(ModelItem *model, TableItem *table,
                                                ColumnItem *column, EntityItem *entity,
                                                int attributeIndex)
{
    QString name;
    if (column)
        name = column->name();
    else if (entity && attributeIndex >= 0)
        name = entity->attributeName(attributeIndex);
    if (name.isEmpty())
        name = QStringLiteral("column");

    UiPrompts::Question question;
    question.parent = this;
    question.icon = QMessageBox::Question;
    question.title = QStringLiteral("Remove column");
    question.text = QStringLiteral("Remove column \"%1\"?").arg(name);
    question.informativeText = QStringLiteral(
        "Remove from diagram hides the column on this diagram only.\n"
        "Remove from model deletes it from the table and from every diagram.");
    question.buttons = {{QStringLiteral("Remove from diagram"), QMessageBox::AcceptRole},
                        {QStringLiteral("Remove from model"), QMessageBox::DestructiveRole},
                        {QStringLiteral("Cancel"), QMessageBox::RejectRole}};
    question.defaultButton = 2;
    question.escapeButton = 2;
    const int answer = UiPrompts::current().ask(question);
    if (answer != 0 && answer != 1)
        return;

    // Copied because the column is removed from its table further down while the id is still
    // needed.
    const QString colId = column ? column->id() : QString();
    // Looks by column id, then by name ignoring case, so "Email" matches a row "email", and last
    // falls back to the index passed in. It uses the box without a test, so callers check that
    // first.
    const auto findRow = [&]() {
        const int rows = entity->attributeCount();
        if (!colId.isEmpty()) {
            for (int row = 0; row < rows; ++row) {
                if (entity->attributeColumnId(row) == colId)
                    return row;
            }
        }
        for (int row = 0; row < rows; ++row) {
            if (entity->attributeName(row).compare(name, Qt::CaseInsensitive) == 0)
                return row;
        }
        return attributeIndex >= 0 ? attributeIndex : -1;
    };

    if (answer == 0) {
        // The table keeps its column on this path. If the table has no box on the scene, there is
        // nothing to hide.
        if (entity) {
            if (!colId.isEmpty())
                entity->hideColumn(colId);
            const int row = findRow();
            if (row >= 0)
                entity->removeAttribute(row);
        }
    } else {
        QString tableId = table ? table->id() : stableEntityId(entity);
        // The relationships whose keys hold the column, and the lines the box drops with
        // its row, go from the model and every diagram, as deleting them does.
        QStringList relationshipIds = relationshipsThroughColumn(model, table, colId);
        // Each line is kept with its id, because the id cannot be read from the item once the box
        // has deleted it.
        QList<QPair<QPointer<EdgeItem>, QString>> linesBefore;
        if (entity) {
            for (EdgeItem *edge : qAsConst(entity->edges)) {
                if (edge && !edge->id.isEmpty())
                    linesBefore.append({edge, edge->id});
            }
        }
        {
            // The flag is held for this block only, so the later call to
            // syncTableColumnsFromEntity runs after it is released.
            const FlagGuard guard(syncingColumns);
            if (entity) {
                // A column deleted from the model should not linger in the box's list of hidden
                // ones.
                if (!colId.isEmpty())
                    entity->hiddenColumns.removeAll(colId);
                const int row = findRow();
                // The fallback index from findRow is not checked against the row count there, so
                // the upper bound is tested here.
                if (row >= 0 && row < entity->attributeCount())
                    entity->removeAttributeByName(entity->attributeName(row));
            }
            if (table && column) {
                // References to the column are dropped while it still exists; after removeColumn
                // just the copied id and name are used.
                forgetColumnReferences(colId);
                table->removeColumn(colId);
            }
            if (model)
                stripColumnFromDiagrams(model, tableId, colId, name);
        }
        for (const auto &line : qAsConst(linesBefore)) {
            // A null pointer means the line went with the row, so its relationship is removed too.
            // Lines that survived are left alone, and ids already listed are not repeated.
            if (!line.first && !relationshipIds.contains(line.second))
                relationshipIds.append(line.second);
        }
        if (entity && table)
            syncTableColumnsFromEntity(entity);
        if (model) {
            for (const QString &id : qAsConst(relationshipIds))
                removeExplorerRelationship(model, id);
            // One rebuild after the loop, and none when no relationship was affected.
            if (!relationshipIds.isEmpty())
                rebuildProjectTree();
        }
    }

    captureCurrentDiagram();
    refreshTableDetails();
    syncTreeSelectionFromScene();
}

// Searches each model of the project for the table that holds the column; an id found nowhere does
// nothing.
void MainWindow::onColumnRemovalRequested(const QString &columnId)
{
    if (!project || columnId.isEmpty())
        return;
    for (ModelItem *model : project->models()) {
        for (TableItem *table : model->tables()) {
            if (ColumnItem *column = table->column(columnId)) {
                // The box may be missing from the scene, and -1 says no row is known, so the row
                // is found by id or name. Returning straight after matters, since the removal can
                // change the lists being walked.
                removeTableColumnInteractively(model, table, column, findEntityOnScene(table->id()),
                                               -1);
                return;
            }
        }
    }
}
