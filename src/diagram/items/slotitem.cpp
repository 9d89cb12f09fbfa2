/*
 * Keeps a small square on the outline of its parent's rectangle and turns left-button drags into
 * moves along that outline. A wanted position goes through the static geometry functions, which
 * pick a side and project the point onto it, and reaches setPos() through moveToIfApart(). A press
 * records the start, moves preview the edge as a straight path, and the release settles the
 * position before the edge's updatePath() and the edit report. Opacity follows from the revealed
 * and highlighted flags and the pointer, recomputed by updateOpacity() whenever one of them may
 * have changed.
 */
#include "slotitem.h"

#include "edgeitem.h"
#include "entityhost.h"
#include "erscene.h"
#include "thememanager.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

constexpr qreal SquareSide = 10.0;
constexpr qreal HiddenOpacity = 0.01; // not 0, so the slot still takes hover events
constexpr qreal MinimumMove = 0.01;

// One zero dimension is not enough: a 0 by 40 rectangle still has an outline to slide on.
bool isNullRect(const QRectF &rect)
{
    return rect.width() == 0.0 && rect.height() == 0.0;
}

// Projects p onto the line and clamps to the segment's ends: for a (0,0), b (10,0), p (14,3), t is
// 1.4, clamped to 1, giving (10,0).
QPointF nearestOnSegment(const QPointF &a, const QPointF &b, const QPointF &p)
{
    const QPointF d = b - a;
    const qreal lengthSquared = QPointF::dotProduct(d, d);
    // The sides of a flat rectangle can have no length, and the division below needs one.
    if (lengthSquared == 0.0)
        return a;
    const qreal t = std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0);
    return a + t * d;
}

qreal distanceSquared(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

QPen restingPen()
{
    return QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

SlotItem::SlotItem(QGraphicsItem *parent)
    : QGraphicsRectItem(QRectF(-SquareSide / 2, -SquareSide / 2, SquareSide, SquareSide), parent)
{
    applyRestingLook();
    setZValue(11.0);
    // The side is still Right here, so the slot starts on the right edge, at y 0 clamped to the
    // rectangle's height.
    constrainToParent();
    setFlag(ItemSendsGeometryChanges, true);
    setAcceptHoverEvents(true);
    setOpacity(HiddenOpacity);
}

// On screen, zoomed out until the square is a pixel or so, it is not drawn: thousands of
// them, revealed by a selection of all lines, added a tenth to the paint of a fitted
// diagram. Pictures and documents keep them.
void SlotItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const qreal scale = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    if (widget && scale * rect().width() < MinVisiblePixels)
        return;
    QGraphicsRectItem::paint(painter, option, widget);
}

// Uses the same limit as paint(), so change both together: a side of 10 reaches 1.5 pixels at
// scale 0.15.
bool SlotItem::visibleAt(qreal scale)
{
    return scale * SquareSide >= MinVisiblePixels;
}

QVariant SlotItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged) {
        // On leaving a scene the value is null, the cast fails and the flag stays as it was.
        if (auto *erScene = qobject_cast<ERScene *>(value.value<QGraphicsScene *>()))
            setDrawn(erScene->slotsDrawn());
    }
    return QGraphicsRectItem::itemChange(change, value);
}

QPointF SlotItem::center() const
{
    return scenePos();
}

QRectF SlotItem::parentRect() const
{
    QGraphicsItem *parent = parentItem();
    if (!parent)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    if (const EntityHost *host = EntityHost::of(parent))
        return host->hostRect();
    return parent->boundingRect();
}

// Fixes one coordinate to the side and clamps the other: in a 100 by 40 box at the origin, Top
// turns (130,25) into (100,0).
QPointF SlotItem::constrainedPoint(const QRectF &rect, EntitySide side, const QPointF &pos)
{
    if (isNullRect(rect))
        return pos;
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = l + rect.width();
    const qreal b = t + rect.height();
    const qreal cx = std::max(std::min(pos.x(), r), l);
    const qreal cy = std::max(std::min(pos.y(), b), t);
    switch (side) {
    case EntitySide::Left: return QPointF(l, cy);
    case EntitySide::Right: return QPointF(r, cy);
    case EntitySide::Top: return QPointF(cx, t);
    case EntitySide::Bottom: return QPointF(cx, b);
    }
    return pos;
}

// Points inside the rectangle stay put, so unlike constrainedPoint() this can leave a slot off the
// outline.
QPointF SlotItem::clampedPoint(const QRectF &rect, const QPointF &pos)
{
    if (isNullRect(rect))
        return pos;
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = l + rect.width();
    const qreal b = t + rect.height();
    return QPointF(std::max(std::min(pos.x(), r), l), std::max(std::min(pos.y(), b), t));
}

QPointF SlotItem::nearestOutlinePoint(const QRectF &rect, const QPointF &pos)
{
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = l + rect.width();
    const qreal b = t + rect.height();
    const QLineF sides[] = {
        QLineF(l, t, l, b), QLineF(r, t, r, b), QLineF(l, t, r, t), QLineF(l, b, r, b),
    };
    QPointF best(l, t);
    qreal bestDistance = distanceSquared(best, pos);
    for (const QLineF &side : sides) {
        const QPointF candidate = nearestOnSegment(side.p1(), side.p2(), pos);
        const qreal distance = distanceSquared(candidate, pos);
        // Strictly less, so the earlier side wins a tie: from the centre of a 40 by 40 box the
        // result lies on the left side.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

EntitySide SlotItem::nearestSide(const QRectF &rect, const QPointF &point)
{
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = l + rect.width();
    const qreal b = t + rect.height();
    const std::pair<qreal, EntitySide> candidates[] = {
        { std::abs(point.x() - l), EntitySide::Left },
        { std::abs(point.x() - r), EntitySide::Right },
        { std::abs(point.y() - t), EntitySide::Top },
        { std::abs(point.y() - b), EntitySide::Bottom },
    };
    auto best = candidates[0];
    for (const auto &candidate : candidates) {
        if (candidate.first < best.first)
            best = candidate;
    }
    return best.second;
}

void SlotItem::moveToIfApart(const QPointF &target)
{
    // Skipping tiny moves keeps rounding in a repeated clamp from shifting the slot.
    if (QLineF(pos(), target).length() > MinimumMove)
        setPos(target);
}

void SlotItem::constrainToParent()
{
    moveToIfApart(constrainedPoint(parentRect(), m_side, pos()));
}

void SlotItem::clampToParentRect()
{
    moveToIfApart(clampedPoint(parentRect(), pos()));
}

// As isUnderMouse(), which strokes the outline for every slot asked; a hub's re-routes ask
// for thousands of slots far from the pointer, and the outline lies within the bounding rect.
bool SlotItem::isPointerOver() const
{
    const QGraphicsScene *s = scene();
    if (!s)
        return false;
    const QPoint cursor = QCursor::pos();
    // A hair wider: a cosmetic pen's outline reaches a trace past the rect.
    const QRectF reach = boundingRect().adjusted(-1, -1, 1, 1);
    const QList<QGraphicsView *> views = s->views();
    for (const QGraphicsView *view : views) {
        const QPointF at = mapFromScene(view->mapToScene(view->mapFromGlobal(cursor)));
        if (reach.contains(at) && contains(at))
            return true;
    }
    return false;
}

void SlotItem::updateOpacity()
{
    // The pointer is looked up afresh, not remembered from hover events, because the slot can move
    // away from under it.
    setOpacity(m_revealed || m_highlighted || isPointerOver() ? 1.0 : HiddenOpacity);
}

void SlotItem::applyRestingLook()
{
    setBrush(QBrush(Qt::lightGray));
    setPen(restingPen());
}

void SlotItem::setRevealed(bool on)
{
    m_revealed = on;
    updateOpacity();
}

void SlotItem::setHighlighted(bool on)
{
    // Every re-route of a line puts its slots back at rest: most are at rest already.
    if (!on && !m_highlighted) {
        // Brush and pen are already right, but the slot may have moved relative to the pointer.
        updateOpacity();
        return;
    }
    m_highlighted = on;
    if (on) {
        const QColor accent = ThemeManager::instance()->colors().accent;
        setBrush(QBrush(accent));
        setPen(QPen(QBrush(accent), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        setOpacity(1.0);
    } else {
        applyRestingLook();
        updateOpacity();
    }
    update();
}

void SlotItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressOffset = event->pos();
        m_pressPos = pos();
        // Must precede the base call, which ignores the press of an item neither movable nor
        // selectable; the slot would then get no moves or release.
        setFlag(ItemIsMovable, true);
        setOpacity(1.0);
        if (m_edge)
            m_edge->setStraightPreviewPath();
    }
    // Not movable for other buttons, so the base handling leaves those presses to the
    // entity box below.
    QGraphicsRectItem::mousePressEvent(event);
}

// The base handler is not called, since it would drag the slot freely off the outline.
void SlotItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QRectF rect = parentRect();
    if (isNullRect(rect))
        return;
    const QPointF wanted = mapToParent(event->pos() - m_pressOffset);
    // nearestSide() measures to endless lines, so the point goes onto the outline first: for a 100
    // by 40 box, (98,-30) would give Right, but its outline point (98,0) gives Top.
    m_side = nearestSide(rect, nearestOutlinePoint(rect, wanted));
    moveToIfApart(constrainedPoint(rect, m_side, wanted));
    if (m_edge)
        m_edge->setStraightPreviewPath();
}

void SlotItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event);
    // Comes first so that the edge and the comparison with the press position both see the final
    // place.
    constrainToParent();
    // Left set, the flag would make the base handler accept presses of other buttons too.
    setFlag(ItemIsMovable, false);
    if (m_edge)
        m_edge->updatePath();
    if (pos() != m_pressPos)
        ERScene::noteEdit(this);
    updateOpacity();
}

void SlotItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setOpacity(1.0);
    QGraphicsRectItem::hoverEnterEvent(event);
}

void SlotItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // Not simply hidden: a revealed or highlighted slot stays opaque after the pointer leaves.
    updateOpacity();
    QGraphicsRectItem::hoverLeaveEvent(event);
}
