// Mouse handling of a relationship edge: dragging inner segments sideways, the cursor over
// them, and the right-click menu that sets the cardinality of the nearer end.
#include "edgeitem.h"

#include "edgeeditdialog.h"
#include "entityitem.h"
#include "entityobstacleindex.h"
#include "erscene.h"
#include "obstaclefilter.h"
#include "routebatch.h"
#include "routegeometry.h"
#include "routescoring.h"
#include "slotitem.h"
#include "uiseam.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>

#include <cmath>
#include <optional>

namespace {

// In scene units, and used twice: as the greatest distance across a segment at which it can be
// grabbed, and as the overshoot allowed past each of its ends.
constexpr double HandleReach = 8.0;
// Up to this many moved boxes ask the scene's tree for the lines over each; more, or a
// scene without its tree (a drag of many lines takes it off, and each look-up would then
// walk every item), look every line up in a grid of the moved boxes instead.
constexpr qsizetype FewMovedBoxes = 8;
// From this many lines under the moved boxes their routes are worked out on the worker
// threads, as the release routes the moved boxes' own lines.
constexpr qsizetype ManyLinesUnder = 16;
constexpr double StraightTolerance = 0.01;
constexpr double CornerRadius = 10;
// The cardinality entries carry integers, whose text forms "0" to "3" can't equal this, so one
// string comparison tells the Edit entry apart.
const QString EditEntry = QStringLiteral("edit");

bool isVerticalSegment(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < StraightTolerance;
}

// Serves only to compare two distances, where leaving out the square root doesn't change which is
// smaller.
double squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

QWidget *firstViewOf(const QGraphicsItem *item)
{
    QGraphicsScene *scene = item->scene();
    if (!scene || scene->views().isEmpty())
        return nullptr;
    return scene->views().first();
}

} // namespace

// Returns the index i of the nearest segment points[i]–points[i + 1] within reach, or -1. The
// first and last segments are left out, because moving them would pull the route off its end
// points: with 5 points only segments 1 and 2 qualify, and below 4 points there is no inner
// segment.
int EdgeItem::hitTestHandle(const QPointF &scenePos) const
{
    const qsizetype n = points.size();
    if (n < 4)
        return -1;
    double best = HandleReach;
    int result = -1;
    for (qsizetype i = 1; i <= n - 3; ++i) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at(i + 1);
        double distance = 0;
        if (isVerticalSegment(a, b)) {
            // The reach extends past both ends: a vertical segment at x 50 from y 100 to 200
            // answers from y 92 to 208, so a pointer at (53, 205) is 3 away from it.
            if (scenePos.y() < std::min(a.y(), b.y()) - HandleReach || scenePos.y() > std::max(a.y(), b.y()) + HandleReach)
                continue;
            distance = std::abs(scenePos.x() - a.x());
        } else if (std::abs(a.y() - b.y()) < StraightTolerance) {
            if (scenePos.x() < std::min(a.x(), b.x()) - HandleReach || scenePos.x() > std::max(a.x(), b.x()) + HandleReach)
                continue;
            distance = std::abs(scenePos.y() - a.y());
        } else {
            // A slanted segment can't be grabbed, as a drag moves along one axis only.
            continue;
        }
        // The strict comparison means a pointer exactly 8 away misses, and of two equally near
        // segments the one with the lower index wins.
        if (distance < best) {
            best = distance;
            result = int(i);
        }
    }
    return result;
}

void EdgeItem::moveSegment(double delta)
{
    const int i = dragSegment;
    // Repeats the bounds of hitTestHandle(), so the route's end points stay put and an idle
    // dragSegment of -1 is turned away before it is used as an index.
    if (!(i > 0 && i + 1 < points.size() - 1) || std::abs(delta) < 0.001)
        return;
    // Both ends shift by the same amount, so the segment keeps its direction and its neighbours
    // stretch. With (0,0), (50,0), (50,100), (120,100), segment 1 and a delta of 10, the middle
    // points become (60,0) and (60,100) and the outer lines stay horizontal.
    for (int k : { i, i + 1 }) {
        if (dragAxis == 2)
            points[k].rx() += delta;
        else
            points[k].ry() += delta;
    }
    // The rounding goes into the drawn path only; points keeps the sharp corners that hit tests
    // and later drags work on.
    setPath(routing::buildRoundedPath(points, CornerRadius));
    applyPen();
}

void EdgeItem::openEditDialog()
{
    const QString fromName = from ? from->title() : QString();
    const QString toName = to ? to->title() : QString();
    const QString name = fromName.isEmpty() && toName.isEmpty()
        ? tr("Relationship")
        : tr("%1 — %2").arg(fromName, toName);
    // The dialog edits nothing; its result is of no interest.
    QPointer<EdgeEditDialog> dialog = new EdgeEditDialog(name, firstViewOf(this));
    uiseam::runDialog(dialog);
    // The QPointer turns null if the dialog was destroyed while it ran, for instance along with
    // its parent view, and deleting null does nothing.
    delete dialog.data();
}

QMenu *EdgeItem::ensureCardinalityMenu()
{
    if (!cardinalityMenu) {
        cardinalityMenu = new QMenu;
        // The numbers don't follow the menu order: Many is 1 and Zero or One is 2. They end up in
        // startCard and endCard, which toJson() writes out, so renumbering them would change the
        // meaning of stored diagrams.
        const struct
        {
            const char *text;
            int card;
        } entries[] = { { "One", 0 }, { "Zero or One", 2 }, { "Many", 1 }, { "Zero or Many", 3 } };
        for (const auto &entry : entries)
            cardinalityMenu->addAction(QString::fromLatin1(entry.text))->setData(entry.card);
        cardinalityMenu->addSeparator();
        cardinalityMenu->addAction(tr("Edit"))->setData(EditEntry);
    }
    return cardinalityMenu;
}

void EdgeItem::selectAlone(Qt::KeyboardModifiers modifiers)
{
    if (scene() && !(modifiers & Qt::ControlModifier))
        scene()->clearSelection();
    setSelected(true);
}

void EdgeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int i = hitTestHandle(event->scenePos());
        if (i < 0) {
            update();
            QGraphicsPathItem::mousePressEvent(event);
            return;
        }
        // The base handler isn't called for a press on a handle, so the selection is settled here:
        // the others are cleared unless Ctrl is held, then this edge is selected.
        if (!(event->modifiers() & Qt::ControlModifier) && scene())
            scene()->clearSelection();
        dragSegment = i;
        dragging = true;
        // 2 stands for a vertical segment, which moves in x, and 1 for a horizontal one, which
        // moves in y; moveSegment() and mouseMoveEvent() read it the same way.
        dragAxis = isVerticalSegment(points.at(i), points.at(i + 1)) ? 2 : 1;
        lastDragPos = event->scenePos();
        setSelected(true);
        setCursor(dragAxis == 2 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        event->accept();
        return;
    }

    if (event->button() == Qt::RightButton) {
        selectAlone(event->modifiers());
        if (supportsCardinality())
            runCardinalityMenu(event->screenPos(), event->scenePos());
        // The event belongs to the scene, so it may be answered even if the edge is gone.
        event->accept();
        return;
    }

    update();
    QGraphicsPathItem::mousePressEvent(event);
}

void EdgeItem::runCardinalityMenu(const QPoint &screenPos, const QPointF &scenePos)
{
    QMenu *menu = ensureCardinalityMenu();
    // The menu spins its own event loop, in which this edge may be deleted.
    QPointer<EdgeItem> self(this);
    m_menuRunning = true;
    QAction *chosen = uiseam::runMenu(menu, screenPos);
    // If the edge was deleted, no member may be touched any more, not even the flag set above.
    if (!self)
        return;
    m_menuRunning = false;

    if (chosen) {
        const QVariant data = chosen->data();
        // This test has to come before the number is read: toInt() on the Edit entry's text gives
        // 0, which would be stored as One.
        if (data.toString() == EditEntry) {
            openEditDialog();
            // The dialog runs an event loop too, so the edge has to be checked again before the
            // update() at the end.
            if (!self)
                return;
        } else if (fromSlot && toSlot) {
            const int card = data.toInt();
            // The position of the right click decides which end is meant; at equal distances the
            // to end is changed.
            if (squaredDistance(fromSlot->center(), scenePos) < squaredDistance(toSlot->center(), scenePos))
                startCard = card;
            else
                endCard = card;
            ERScene::noteEdit(this);
            update();
        }
    }
    update();
}

void EdgeItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!dragging) {
        QGraphicsPathItem::mouseMoveEvent(event);
        return;
    }
    const double delta = dragAxis == 2 ? event->scenePos().x() - lastDragPos.x()
                                       : event->scenePos().y() - lastDragPos.y();
    moveSegment(delta);
    manualRoute = true;
    // Each move is measured from the one before, not from the press: a press at x 50 followed by
    // moves to 53 and 58 gives steps of 3 and 5. Without this line the earlier steps would be
    // added again.
    lastDragPos = event->scenePos();
    event->accept();
}

void EdgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (dragging && event->button() == Qt::LeftButton) {
        dragging = false;
        dragSegment = -1;
        setCursor(Qt::ArrowCursor);
        // Noted once at the end of the drag, not for each mouse move.
        ERScene::noteEdit(this);
        event->accept();
        return;
    }
    QGraphicsPathItem::mouseReleaseEvent(event);
}

void EdgeItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    // During a drag the cursor set by the press stays, even when the pointer runs ahead of the
    // segment.
    if (dragging) {
        event->accept();
        return;
    }
    const int i = hitTestHandle(event->scenePos());
    if (i < 0)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(isVerticalSegment(points.at(i), points.at(i + 1)) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    QGraphicsPathItem::hoverMoveEvent(event);
}

void EdgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    if (!dragging)
        setCursor(Qt::ArrowCursor);
    QGraphicsPathItem::hoverLeaveEvent(event);
}

namespace {

// The lines other than those in done whose drawn route runs through one of the boxes.
QList<QPointer<EdgeItem>> linesUnder(QGraphicsScene *scene, const QList<EntityItem *> &boxes,
                                     const QSet<EdgeItem *> &done)
{
    QList<QPointer<EdgeItem>> under;
    QSet<const EdgeItem *> listed; // membership only
    // Both searches below hand in candidates that are merely near a box; the count of hits on the
    // route itself decides. A line over two moved boxes comes up twice and is kept once through
    // listed.
    const auto take = [&](EdgeItem *edge, const QList<QRectF> &obstacles) {
        if (done.contains(edge) || listed.contains(edge) || obstacles.isEmpty()
            || routing::countObstacleHits(edge->points, obstacles) == 0)
            return;
        listed.insert(edge);
        under.append(edge);
    };
    if (boxes.size() <= FewMovedBoxes && scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex) {
        for (EntityItem *box : boxes) {
            if (!box)
                continue;
            const QRectF rect = box->sceneBoundingRect();
            const QList<QRectF> obstacle{routing::insetObstacleRect(rect)};
            const QList<QGraphicsItem *> found = scene->items(rect, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
            for (QGraphicsItem *item : found) {
                if (item->type() != EdgeItem::Type)
                    continue;
                auto *edge = static_cast<EdgeItem *>(item);
                // A line's own boxes are no obstacles to it, since its route has to touch them.
                if (edge->from != box && edge->to != box)
                    take(edge, obstacle);
            }
        }
        return under;
    }
    QList<EntityItem *> moved;
    for (EntityItem *box : boxes) {
        if (box && box->scene() == scene)
            moved.append(box);
    }
    const EntityObstacleIndex movedBoxes(scene, moved);
    // Every line is listed by both its boxes; each box of the scene once.
    const EntityObstacleIndex *inUse = EdgeItem::obstacleIndexFor(scene);
    QList<const QGraphicsItem *> all;
    if (inUse) {
        all = inUse->boxes();
    } else {
        for (EntityItem *box : EntityObstacleIndex::boxesOf(scene))
            all.append(box);
    }
    for (const QGraphicsItem *item : std::as_const(all)) {
        for (EdgeItem *edge : static_cast<const EntityItem *>(item)->edges) {
            // Taking a line only from the list of its from box avoids testing it a second time at
            // the other end.
            if (!edge || edge->from != item || edge->points.size() < 2)
                continue;
            take(edge, movedBoxes.obstaclesIn(routing::routeObstacleRegion(edge->points), edge->from, edge->to));
        }
    }
    return under;
}

} // namespace

void EdgeItem::rerouteLinesUnder(QGraphicsScene *scene, const QList<EntityItem *> &boxes, const QSet<EdgeItem *> &done)
{
    if (!scene)
        return;
    const QList<QPointer<EdgeItem>> under = linesUnder(scene, boxes, done);
    // Worked out on several threads first, each drawn in turn below as its own re-route would.
    const EntityObstacleIndex *inUse = obstacleIndexFor(scene);
    std::optional<RouteBatch> batch;
    QHash<const EdgeItem *, int> places;
    // The batch needs the obstacle index; without one, or with 15 lines or fewer, places stays
    // empty and each line is re-routed singly below.
    if (inUse && under.size() >= ManyLinesUnder) {
        batch.emplace(*inUse);
        for (const QPointer<EdgeItem> &edge : under) {
            // Loops on one box and routes shaped by hand stay out of the batch, so they reach
            // updatePathRespectingManual() below.
            if (!edge || edge->from == edge->to || edge->manualRoute)
                continue;
            const int place = batch->add(edge);
            if (place >= 0)
                places.insert(edge, place);
        }
        batch->run({});
    }
    // Drawing follows the order of under whichever way a route was worked out; a line without a
    // place in the batch gets -1 and takes the single re-route.
    for (const QPointer<EdgeItem> &edge : under) {
        if (!edge)
            continue;
        if (const int place = places.value(edge, -1); place >= 0)
            batch->apply(place);
        else
            edge->updatePathRespectingManual();
    }
}
