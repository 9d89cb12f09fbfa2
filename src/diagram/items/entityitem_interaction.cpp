// The user's side of the entity box: editing in place, the walk between cells, new
// rows, row drags, the context menu and moving boxes with their edges.
#include "entityitem.h"

#include "edgeitem.h"
#include "entityeditdialog.h"
#include "entityobstacleindex.h"
#include "erscene.h"
#include "itemslog.h"
#include "routebatch.h"
#include "singlelinetextitem.h"
#include "slotitem.h"
#include "uiseam.h"

#include <QActionGroup>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QtDebug>

#include <optional>

namespace {

// From this many lines a release works out their routes on several threads at once.
constexpr qsizetype ManyLinesToRoute = 16;

} // namespace

// --- title ----------------------------------------------------------------------------------

void EntityItem::setTitle(const QString &text)
{
    // Kept as the title cell shows it, so that leaving the cell unchanged renames nothing.
    const QString title = singleLineText(text);
    // The old title is compared before it is overwritten, because titleChanged is emitted only at
    // the end, when the cell and the layout already match the new title.
    const bool changed = m_title != title;
    m_title = title;
    if (titleText_) {
        if (titleText_->toPlainText() != title)
            titleText_->setPlainText(title);
        titleText_->setFont(entityFont(true));
        titleText_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    positionRows();
    relayout();
    update();
    if (changed)
        emit titleChanged(title);
}

// Works out the number from how many boxes of the same kind the scene holds. With two other tables
// and this box not yet in the scene, the search is handed 3; tables and views are counted apart.
QString EntityItem::defaultTitle(QGraphicsScene *scene, bool view) const
{
    const QString prefix = view ? QStringLiteral("view_") : QStringLiteral("table_");
    int count = 0;
    QStringList names;
    if (scene) {
        const QList<QGraphicsItem *> items = scene->items();
        for (QGraphicsItem *item : items) {
            // items() also returns cells, slots and edges, so the type check is what makes the
            // cast below valid.
            if (item->type() != Type)
                continue;
            auto *entity = static_cast<EntityItem *>(item);
            if (entity->isView() != view)
                continue;
            ++count;
            // This box counts towards the number, but its own title is not treated as taken, so it
            // may be given back the name it already has.
            if (entity != this)
                names.append(entity->title());
        }
    }
    return makeUniqueName(prefix, count + 1, names);
}

void EntityItem::onTitleEditingFinished(SingleLineTextItem *)
{
    if (!titleText_)
        return;
    QString text = titleText_->toPlainText();
    // A title left blank is replaced by a generated one; setTitle then writes that name back into
    // the cell.
    if (isBlankText(text))
        text = defaultTitle(scene(), isView());
    setTitle(text);
}

// --- editing cells ----------------------------------------------------------------------------

QString EntityItem::defaultAttributeType(int row) const
{
    // The order of the tests sets the priority: the type of a referenced key, then the dialect's
    // key type for a primary key, then "undefined". A row that is both foreign and primary
    // therefore follows the key it references.
    if (row < 0 || row >= attributes.size())
        return QStringLiteral("undefined");
    const Attribute &a = attributes.at(row);
    if (a.isForeignKey) {
        const QString referenced = referencedPrimaryKeyType(row);
        // An empty answer means no referenced type was found, so the row falls through to the
        // rules for ordinary rows.
        if (!referenced.isEmpty())
            return referenced;
    }
    if (a.isPrimaryKey)
        return defaultKeyTypeForScene(scene());
    return QStringLiteral("undefined");
}

// Commits the text of a name or type cell to its row, then spreads a key's type, reports the
// change, lays the box out and moves editing on. An item that is in neither cell list skips the
// commit but still gets the layout pass.
void EntityItem::onAttributeEditingFinished(SingleLineTextItem *item, bool viaTab,
                                            bool viaBacktab)
{
    qCDebug(lcItems) << "onAttributeEditingFinished, viaTab:" << viaTab << "viaBacktab:" << viaBacktab;
    int row = nameItems.indexOf(item);
    const bool nameCell = item && row >= 0 && row < attributes.size();
    if (!nameCell) {
        row = typeItems.indexOf(item);
        // indexOf gives -1 for an unknown cell. The null test matters as well, since a null item
        // could match an empty entry in the list.
        if (!item || row >= attributes.size())
            row = -1;
    }

    // Spreading the key type and the slots connected to attributeEdited run code that may delete
    // this box, so the pointer is tested after those steps before any member is used again.
    QPointer<EntityItem> alive(this);
    if (row >= 0) {
        // Copies, not references: the row is overwritten below, and the old values decide whether
        // a change is reported.
        const QString oldName = attributes.at(row).name;
        const QString oldType = attributes.at(row).type;
        if (nameCell) {
            const QString text = item->toPlainText();
            QString newName = rightTrimmed(text);
            bool typeSet = false;
            const int count = int(attributes.size());
            if (isBlankText(text)) {
                // Any blank row of a view, and a blank row of a table that is no primary key and
                // not the only row, gets a column_ name. A table's primary key or sole row is
                // named after the table instead.
                if (isView() || (!attributes.at(row).isPrimaryKey && count > 1)) {
                    QStringList others;
                    for (int r = 0; r < count; ++r) {
                        if (r != row)
                            others.append(attributes.at(r).name);
                    }
                    // The number passed is one more than the row count, so in a box of three rows
                    // it is 4. The row's own former name is left out of the taken names.
                    newName = makeUniqueName(QStringLiteral("column_"), count + 1, others);
                } else {
                    int keys = 0;
                    for (const Attribute &a : qAsConst(attributes)) {
                        if (a.isPrimaryKey)
                            ++keys;
                    }
                    // In a table "orders" a single key becomes orders_id. With two keys among
                    // three rows, the row at index 1 becomes orders_id_2; if another row has that
                    // name already, the loop tries orders_id_2_2, then orders_id_2_3.
                    QString base = m_title + QStringLiteral("_id");
                    if (count > 1 && keys > 1)
                        base += QLatin1Char('_') + QString::number(row + 1);
                    newName = base;
                    for (int n = 2; indexOfName(newName, row) >= 0; ++n)
                        newName = base + QLatin1Char('_') + QString::number(n);
                    // The only row of a table becomes its primary key when its name is cleared.
                    // isKey is derived from the key flags and has to be set along with
                    // isPrimaryKey, and typeSet stops the block below from reading the type back
                    // from its cell.
                    if (count == 1) {
                        attributes[row].isPrimaryKey = true;
                        attributes[row].isKey = true;
                        setRowType(row, defaultKeyTypeForScene(scene()));
                        typeSet = true;
                    }
                }
            } else if (indexOfName(newName, row) >= 0) {
                // Two rows of one name would merge into one on the next load.
                newName = uniqueNameExcept(newName, row);
            }
            setRowName(row, newName);
            // The stored name can differ from the typed one after trimming, numbering or
            // generation, so the cell is made to show what the row keeps.
            if (item->toPlainText() != newName)
                item->setPlainText(newName);
            if (!typeSet) {
                SingleLineTextItem *typeCell = typeItems.value(row);
                // Leaving the name cell commits the type cell's text too, so the row holds both
                // values before attributeEdited reports them. A blank type gets its default here,
                // after any change of the row's name.
                const QString typeText = typeCell ? typeCell->toPlainText() : attributes.at(row).type;
                attributes[row].type = isBlankText(typeText) ? defaultAttributeType(row) : typeText;
                if (typeCell && typeCell->toPlainText() != attributes.at(row).type)
                    typeCell->setPlainText(attributes.at(row).type);
            }
        } else {
            const QString text = item->toPlainText();
            // Unlike a name, a type is kept as typed, trailing blanks included; only a wholly
            // blank one is replaced.
            attributes[row].type = isBlankText(text) ? defaultAttributeType(row) : text;
            if (text != attributes.at(row).type)
                item->setPlainText(attributes.at(row).type);
        }

        applyRowFont(row);
        if (attributes.at(row).isPrimaryKey)
            propagatePrimaryKeyType(row);
        if (!alive)
            return;
        // The index is checked again because spreading the key type may have changed the rows. A
        // cell left without a change of name or type emits nothing.
        if (row < attributes.size()
            && (attributes.at(row).name != oldName || attributes.at(row).type != oldType)) {
            const Attribute &a = attributes.at(row);
            emit attributeEdited(row, oldName, a.name, a.type);
        }
    }
    if (!alive)
        return;
    // The layout comes before the walk, so the next cell starts editing with the rows already
    // placed for the new text.
    relayout();
    walkAfterEdit(item, viaTab, viaBacktab);
}

// Steps through the cells in reading order: name, type, then the name of the next visible row.
// Backtab goes the other way and wins if both flags are set; with neither flag, editing simply
// ends.
void EntityItem::walkAfterEdit(SingleLineTextItem *item, bool viaTab, bool viaBacktab)
{
    // The row may have moved or gone while the edit was reported; look it up again.
    const int nameRow = item ? int(nameItems.indexOf(item)) : -1;
    const int typeRow = item ? int(typeItems.indexOf(item)) : -1;
    const int count = int(attributes.size());

    if (viaBacktab) {
        if (typeRow >= 0 && typeRow < count) {
            if (isRowVisible(typeRow) && nameItems.value(typeRow))
                nameItems.at(typeRow)->beginEditing();
        } else if (nameRow >= 0 && nameRow < count) {
            // From a name cell, Backtab goes to the type cell of the nearest visible row above,
            // passing over hidden ones. From the first visible row there is nowhere to go and
            // editing stops.
            for (int r = nameRow - 1; r >= 0; --r) {
                if (isRowVisible(r) && typeItems.value(r)) {
                    typeItems.at(r)->beginEditing();
                    break;
                }
            }
        }
        return;
    }
    if (viaTab) {
        if (nameRow >= 0 && nameRow < count) {
            if (isRowVisible(nameRow) && typeItems.value(nameRow))
                typeItems.at(nameRow)->beginEditing();
        } else if (typeRow >= 0 && typeRow < count) {
            for (int r = typeRow + 1; r < count; ++r) {
                if (isRowVisible(r) && nameItems.value(r)) {
                    nameItems.at(r)->beginEditing();
                    return;
                }
            }
            // No visible row follows, so Tab out of the last type cell appends a new row. Hidden
            // rows further down do not prevent this.
            onNewAttributeRequested();
        }
    }
}

void EntityItem::onNewAttributeRequested()
{
    qCDebug(lcItems) << "onNewAttributeRequested called";
    // A new row has no key flags, and the reduced perspectives show key columns at most, so the
    // full one is needed for the row to appear and be edited.
    if (perspective != Full)
        setPerspective(Full);
    QStringList names;
    for (const Attribute &a : qAsConst(attributes))
        names.append(a.name);
    const QString name = makeUniqueName(QStringLiteral("column_"), int(attributes.size()) + 1, names);
    QPointer<EntityItem> alive(this);
    addAttributeRow(name, QStringLiteral("undefined"), false, false, false, false);
    // The last name cell is taken to be that of the new row, which relies on addAttributeRow
    // appending at the end.
    if (alive && !nameItems.isEmpty() && nameItems.last())
        nameItems.last()->beginEditing();
}

void EntityItem::addNewAttribute()
{
    onNewAttributeRequested();
}

void EntityItem::editLastVisibleAttribute()
{
    if (attributes.isEmpty()) {
        onNewAttributeRequested();
        return;
    }
    int row = -1;
    for (int r = int(attributes.size()) - 1; r >= 0; --r) {
        if (isRowVisible(r)) {
            row = r;
            break;
        }
    }
    // Every row is hidden by the current perspective or by the hidden columns, so the full
    // perspective is set and the last row is taken.
    if (row < 0) {
        setPerspective(Full);
        row = int(attributes.size()) - 1;
    }
    if (SingleLineTextItem *cell = nameItems.value(row))
        cell->beginEditing();
}

// --- row drag ---------------------------------------------------------------------------------

int EntityItem::dropGapAt(const QPointF &localPos) const
{
    // The result is a gap, not a row: the index in attributes of the row that the dragged one
    // would be put in front of, with the row count meaning after the last row.
    const int count = int(attributes.size());
    if (count == 0)
        return 0;
    QList<int> visible;
    for (int row = 0; row < count; ++row) {
        if (isRowVisible(row))
            visible.append(row);
    }
    const int n = int(visible.size());
    if (n == 0)
        return count;
    const qreal y = localPos.y();
    // The arithmetic takes the visible rows to start at y 33 and to be 18 high each. A point above
    // them gives the gap before the first visible row, which need not be row 0.
    if (y < 33)
        return visible.first();
    if (y > n * 18 + 33)
        return count;
    // Rounds to the nearer row border. At y 59 the offset is 26, one whole row plus 8, so k is 1;
    // at y 60 the remainder is 9 and k becomes 2.
    int k = int((y - 33) / 18);
    if ((y - 33) - 18 * k >= 9)
        ++k;
    k = qBound(0, k, n);
    // k counts visible rows only and is turned back into an index in attributes. With rows 0, 2
    // and 5 visible, k = 1 gives 2, and k = 3 gives the row count.
    return k < n ? visible.at(k) : count;
}

void EntityItem::onAttributeDragStarted(SingleLineTextItem *item, QPointF scenePos)
{
    const int row = rowIndexOfTextItem(item);
    if (row < 0)
        return;
    qCDebug(lcItems) << "Drag started for attribute at index:" << row;
    dragActive = true;
    dragItem = item;
    dragRow = row;
    // The starting point comes in scene coordinates, while later moves arrive in the box's own, so
    // it is mapped once here.
    dragPos = mapFromScene(scenePos);
    dropGap = dropGapAt(dragPos);
    // Both cells are dimmed whichever one was grabbed, since the whole row moves. The row order
    // itself stays unchanged until finishAttributeDrag.
    if (SingleLineTextItem *name = nameItems.value(row))
        name->setOpacity(0.35);
    if (SingleLineTextItem *type = typeItems.value(row))
        type->setOpacity(0.35);
    setCursor(Qt::ClosedHandCursor);
    update();
}

void EntityItem::onAttributeDragMoved(const QPointF &localPos)
{
    if (!dragActive)
        return;
    dragPos = localPos;
    dropGap = dropGapAt(localPos);
    update();
}

void EntityItem::finishAttributeDrag()
{
    if (!dragActive)
        return;
    const int from = dragRow;
    const int gap = dropGap;
    const int count = int(attributes.size());
    QPointer<EntityItem> alive(this);
    // The gaps just before and just after the dragged row both leave it where it is, so neither
    // counts as a move.
    if (from >= 0 && from < count && gap != from && gap != from + 1) {
        // Taking the row out shifts the later ones up by one. In five rows, row 1 dropped at gap 4
        // ends at index 3, while row 4 dropped at gap 1 ends at index 1.
        const int to = qBound(0, gap > from ? gap - 1 : gap, count - 1);
        qCDebug(lcItems) << "Moving attribute from" << from << "to" << to;
        moveAttribute(from, to);
    }
    // Moving the row may end in this box being deleted; otherwise the visuals are reset even when
    // nothing moved.
    if (alive)
        resetDragVisuals();
}

void EntityItem::resetDragVisuals()
{
    // All cells are restored, not just those at dragRow, because after a move that index may
    // belong to another row.
    for (SingleLineTextItem *cell : qAsConst(nameItems)) {
        if (cell)
            cell->setOpacity(1.0);
    }
    for (SingleLineTextItem *cell : qAsConst(typeItems)) {
        if (cell)
            cell->setOpacity(1.0);
    }
    dragActive = false;
    dragRow = -1;
    dragItem = nullptr;
    dropGap = -1;
    unsetCursor();
    update();
}

void EntityItem::onFkAttributeClicked(SingleLineTextItem *item)
{
    const int row = rowIndexOfTextItem(item);
    if (row < 0 || !attributes.at(row).isForeignKey)
        return;
    // A foreign-key row belongs to an edge that ends at this box. The first such edge that claims
    // the row has its selection toggled, and the search stops there.
    for (EdgeItem *edge : qAsConst(edges)) {
        if (edge && edge->to == this && foreignKeyRowsForEdge(edge).contains(row)) {
            edge->setSelected(!edge->isSelected());
            return;
        }
    }
}

// --- menu and dialog ----------------------------------------------------------------------------

void EntityItem::requestRefreshFromModel()
{
    emit refreshFromModelRequested();
}

void EntityItem::openEditDialog()
{
    QWidget *parent = nullptr;
    if (QGraphicsScene *s = scene(); s && !s->views().isEmpty())
        parent = s->views().first();
    // The dialog may lose its parent view during the nested loop: hold it weakly.
    QPointer<EntityEditDialog> dialog = new EntityEditDialog(m_title, parent);
    uiseam::runDialog(dialog);
    // If the parent view went away and took the dialog with it, the pointer is null by now and the
    // delete does nothing.
    delete dialog.data();
}

void EntityItem::showContextMenu(const QPoint &screenPos, Qt::KeyboardModifiers modifiers)
{
    QGraphicsScene *s = scene();
    // Opening the menu on an unselected box makes it the whole selection, or adds it when Ctrl is
    // held. On a selected box the selection stays, so the menu acts on all of it.
    if (!isSelected()) {
        if (s && !(modifiers & Qt::ControlModifier))
            s->clearSelection();
        setSelected(true);
    }
    QList<QPointer<EntityItem>> targets;
    const QList<EntityItem *> selected = selectedEntityItems(s);
    for (EntityItem *entity : selected)
        targets.append(entity);
    // Without a scene there is no selection to read, so the menu acts on this box alone.
    if (targets.isEmpty())
        targets.append(this);

    bool anyTable = false;
    // -2 means no box looked at yet and -1 means mixed. Two Full boxes and one NameOnly box take
    // it from -2 to 0, 0 and then -1, where it stays because p is never negative.
    int shared = -2;
    for (const QPointer<EntityItem> &target : qAsConst(targets)) {
        anyTable = anyTable || !target->isView();
        const int p = (target->perspective >= 1 && target->perspective <= 3) ? target->perspective : 0;
        shared = (shared == -2 || shared == p) ? p : -1;
    }

    QMenu menu;
    QAction *editAction = menu.addAction(tr("Edit"));
    QAction *refreshAction = nullptr;
    if (anyTable) {
        menu.addSeparator();
        refreshAction = menu.addAction(tr("Refresh from model"));
    }
    menu.addSeparator();
    auto *group = new QActionGroup(&menu);
    // At most one entry is checked, and none when the boxes differ in perspective.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The position of a label is stored as the action's data and passed to setPerspective, so the
    // order must match the values of EntityPerspective.
    const char *const labels[] = {
        QT_TR_NOOP("Full"),
        QT_TR_NOOP("Entity name, primary columns and foreign columns"),
        QT_TR_NOOP("Entity name and primary columns"),
        QT_TR_NOOP("Entity name"),
    };
    for (int p = 0; p < 4; ++p) {
        QAction *action = menu.addAction(tr(labels[p]));
        action->setCheckable(true);
        action->setData(p);
        action->setChecked(shared == p);
        group->addAction(action);
    }

    QPointer<EntityItem> alive(this);
    QAction *chosen = uiseam::runMenu(&menu, screenPos);
    // This return must come before the comparisons: refreshAction is null when only views are
    // selected, and a null choice would match it.
    if (!chosen)
        return;
    if (chosen == editAction) {
        if (alive)
            openEditDialog();
    } else if (chosen == refreshAction) {
        // Each target is tested again, since one may have been deleted while the menu was open or
        // by the refresh of an earlier one.
        for (const QPointer<EntityItem> &target : qAsConst(targets)) {
            if (target && !target->isView())
                target->requestRefreshFromModel();
        }
    } else if (chosen->actionGroup() == group) {
        // The perspective is read from the action's data, not its check mark, because choosing the
        // entry already checked unchecks it.
        const int p = chosen->data().toInt();
        for (const QPointer<EntityItem> &target : qAsConst(targets)) {
            if (target)
                target->setPerspective(p);
        }
    }
}

// --- selection and moving -------------------------------------------------------------------------

QList<EntityItem *> EntityItem::selectedEntityItems(QGraphicsScene *scene)
{
    QList<EntityItem *> result;
    if (!scene)
        return result;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == Type)
            result.append(static_cast<EntityItem *>(item));
    }
    return result;
}

bool EntityItem::selectionHasInnerEdges(QGraphicsScene *scene)
{
    if (!scene)
        return false;
    // With no selected edge the answer is false. With two or more selected boxes any selected edge
    // is enough, and its ends are not compared; with one box, every selected edge must run from
    // that box to itself.
    int entities = 0;
    EntityItem *lastEntity = nullptr;
    QList<EdgeItem *> selectedEdges;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == Type) {
            ++entities;
            lastEntity = static_cast<EntityItem *>(item);
        } else if (item->type() == DiagramItemType::EdgeItem) {
            selectedEdges.append(static_cast<EdgeItem *>(item));
        }
    }
    if (selectedEdges.isEmpty())
        return false;
    if (entities > 1)
        return true;
    if (entities == 1) {
        for (EdgeItem *edge : qAsConst(selectedEdges)) {
            if (edge->from != lastEntity || edge->to != lastEntity)
                return false;
        }
        return true;
    }
    return false;
}

QVariant EntityItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemPositionHasChanged:
        ERScene::noteEdit(this);
        placesChanged();
        break;
    case ItemSceneHasChanged:
        // The value is null when the box leaves a scene, so only arrivals raise the counter, which
        // all boxes share.
        if (value.value<QGraphicsScene *>()) {
            static quint64 arrivals = 0;
            m_sceneArrival = ++arrivals;
        }
        // A box entering a diagram scene takes over that scene's current state of cell drawing.
        if (auto *erScene = qobject_cast<ERScene *>(value.value<QGraphicsScene *>()))
            setCellsDrawn(erScene->cellsDrawn());
        placesChanged();
        break;
    // Each of these can alter the area the box covers or its place in the stack, so results worked
    // out from the boxes' places must no longer be reused.
    case ItemParentHasChanged:
    case ItemTransformHasChanged:
    case ItemRotationHasChanged:
    case ItemScaleHasChanged:
    case ItemTransformOriginPointHasChanged:
    case ItemZValueHasChanged:
    case ItemVisibleHasChanged:
        placesChanged();
        break;
    default:
        break;
    }
    if ((change == ItemPositionHasChanged
         || (change == ItemSceneHasChanged && value.value<QGraphicsScene *>()))
        && !EdgeItem::isRoutingSuppressed()) {
        for (SlotItem *slot : qAsConst(slotItems))
            slot->clampToParentRect();
        for (SlotItem *slot : qAsConst(slotItems))
            slot->constrainToParent();
        // The loop runs over a copy, so edges joining or leaving the box while re-routes are
        // scheduled do not disturb it.
        const QList<EdgeItem *> attached = edges;
        for (EdgeItem *edge : attached) {
            if (edge)
                edge->scheduleReroute();
        }
    }
    if (change == ItemSelectedHasChanged && !value.toBool())
        clearActiveRow();
    return QGraphicsObject::itemChange(change, value);
}

void EntityItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (dragActive) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        showContextMenu(event->screenPos(), event->modifiers());
        return;
    }
    const int selectedBoxes = int(selectedEntityItems(scene()).size());
    EdgeItem::setDiscardPendingReroutes(selectionHasInnerEdges(scene()));
    EdgeItem::setLargeSelectionMove(selectedBoxes > 5);
    EdgeItem::setBatchMode(true);
    // Batch mode lasts from the press to the release. The flag records that this box started it,
    // so sceneEvent can end it if the mouse grab is lost.
    m_batchModeStarted = true;
    QGraphicsObject::mousePressEvent(event);
    // The press has selected what the drag moves.
    qsizetype lines = 0;
    for (const EntityItem *box : selectedEntityItems(scene()))
        lines += box->edges.size();
    // An edge listed by two selected boxes is counted twice here, whereas the release lists each
    // edge once.
    EdgeItem::prepareDragOfLines(scene(), lines);
}

void EntityItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // During a row drag the moves shift the drop gap and are kept from the base class, which would
    // move the box.
    if (dragActive) {
        onAttributeDragMoved(event->pos());
        event->accept();
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void EntityItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseDoubleClickEvent(event);
}

void EntityItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (dragActive) {
        finishAttributeDrag();
        event->accept();
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
    QGraphicsScene *s = scene();
    const bool discard = selectionHasInnerEdges(s);
    // The boxes stay put from here on: one index answers the obstacle look-ups of every
    // re-route below.
    const bool fresh = s && !EdgeItem::obstacleIndexFor(s);
    // If an index for this scene is already in use, this one stays empty and the scope below
    // carries on with the existing one. The scope is declared after the index and so ends before
    // it.
    const EntityObstacleIndex obstacles(s, fresh ? EntityObstacleIndex::boxesOf(s) : QList<EntityItem *>());
    const ObstacleIndexScope useObstacles(fresh ? &obstacles : EdgeItem::obstacleIndex());

    // Each edge once, in the order of the moved boxes and of each box's edge list.
    const QList<EntityItem *> moved = selectedEntityItems(s);
    QList<QPointer<EdgeItem>> movedEdges;
    QSet<EdgeItem *> listed;
    for (EntityItem *entity : moved) {
        for (EdgeItem *edge : qAsConst(entity->edges)) {
            if (edge && !listed.contains(edge)) {
                listed.insert(edge);
                movedEdges.append(edge);
            }
        }
    }
    // Routed below once their slots face the right way; a full re-route at the end of the
    // batch as well would be thrown away.
    if (!discard) {
        for (const QPointer<EdgeItem> &edge : qAsConst(movedEdges)) {
            // The loops below skip an edge from a box to itself, so its queued re-routes have to
            // survive until the batch ends.
            if (edge->from != edge->to && !edge->manualRoute)
                edge->forgetQueuedReroutes();
        }
    }
    // Cleared before the batch ends, so that an ungrab event arriving afterwards does not end it a
    // second time.
    m_batchModeStarted = false;
    EdgeItem::setBatchMode(false);

    // A loop of its own, so that the slots of all moved edges are settled before the first route
    // is worked out.
    for (const QPointer<EdgeItem> &edge : qAsConst(movedEdges)) {
        if (edge && edge->from != edge->to)
            edge->reassignSlotsIfSideChanged();
    }
    // Holds only for a selected edge whose two ends both moved. An edge from a moved box to one
    // that stayed is routed around obstacles as usual.
    const auto straightened = [&](const EdgeItem *edge) {
        return discard && edge->isSelected() && moved.contains(edge->from) && moved.contains(edge->to);
    };
    // The routes of many lines (a hub's) depend on the boxes alone: worked out on several
    // threads first, each is drawn in turn below as its own re-route would draw it.
    const EntityObstacleIndex *inUse = s ? EdgeItem::obstacleIndexFor(s) : nullptr;
    std::optional<RouteBatch> batch;
    QHash<const EdgeItem *, int> places;
    // Fifteen lines are still routed one by one in the last loop; from sixteen on the batch is
    // built, provided an obstacle index is in use.
    if (inUse && movedEdges.size() >= ManyLinesToRoute) {
        batch.emplace(*inUse);
        for (const QPointer<EdgeItem> &edge : qAsConst(movedEdges)) {
            if (!edge || edge->from == edge->to || edge->manualRoute || straightened(edge))
                continue;
            // A negative place means the batch did not take the edge; it stays out of places and
            // is re-routed singly below.
            const int place = batch->add(edge);
            if (place >= 0)
                places.insert(edge, place);
        }
        batch->run({});
    }
    for (const QPointer<EdgeItem> &edge : qAsConst(movedEdges)) {
        if (!edge || edge->from == edge->to)
            continue;
        // The order of the tests matches the edges left out of the batch. places is empty unless
        // the batch was created, so finding a place also proves that batch holds a value.
        if (straightened(edge))
            edge->rerouteStraightWhenAligned();
        else if (const int place = places.value(edge, -1); place >= 0)
            batch->apply(place);
        else
            edge->updatePathRespectingManual();
    }
    // Lines of other boxes that a moved box now stands on would run hidden under it.
    EdgeItem::rerouteLinesUnder(s, moved, listed);
}

bool EntityItem::sceneEvent(QEvent *event)
{
    // A press whose release never comes (grab taken away, a modal box during the drag)
    // must not leave every later re-route queued.
    if (event->type() == QEvent::UngrabMouse && m_batchModeStarted) {
        // After a normal release the flag is already false, so this runs only for a drag that was
        // cut short. The event still goes on to the base class.
        m_batchModeStarted = false;
        EdgeItem::setBatchMode(false);
    }
    return QGraphicsObject::sceneEvent(event);
}
