/*
 * Draws the link between a view and its source table and passes its selection on to the view's
 * box. applyPen derives the dashed pen from the base one; paint lets paintLine draw the line, then
 * adds a filled head at the end away from the view. viewEnd and paint both test from before to, so
 * with views at both ends from counts as the view and the head sits at the path's last point.
 */
#include "entityviewedgeitem.h"

#include "edgemarkers.h"
#include "entityitem.h"
#include "thememanager.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

EntityViewEdgeItem::EntityViewEdgeItem(EntityItem *fromBox, EntityItem *toBox, bool createFKs)
    : EdgeItem(fromBox, toBox, createFKs)
{
    // The base constructor could only apply the base pen.
    EntityViewEdgeItem::applyPen();
}

void EntityViewEdgeItem::applyPen()
{
    EdgeItem::applyPen();
    QPen p = pen();
    p.setStyle(Qt::CustomDashLine);
    // Qt counts dash lengths in pen widths: a pen 2 wide gives dashes of 12 and gaps of 8.
    p.setDashPattern({ 6, 4 });
    setPen(p);
}

EntityItem *EntityViewEdgeItem::viewEnd() const
{
    if (!from || !to)
        return nullptr;
    if (from->kind == EntityKind::View)
        return from;
    if (to->kind == EntityKind::View)
        return to;
    return nullptr;
}

void EntityViewEdgeItem::showSelection(bool selected)
{
    EdgeItem::showSelection(selected);
    EntityItem *view = viewEnd();
    if (view && view->scene())
        view->highlightEdgeAttributes(this, selected);
}

void EntityViewEdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    paintLine(painter, option, widget);

    const QPainterPath p = path();
    const int n = p.elementCount();
    // The head takes its direction from two neighbouring path points, so a shorter path has none.
    if (n < 2 || !from || !to)
        return;

    // The head points into the source table, whichever end that is.
    QTransform placement;
    if (from->kind == EntityKind::View)
        placement = edgemarkers::arrowTransform(p.elementAt(n - 1), p.elementAt(n - 2));
    else if (to->kind == EntityKind::View && to != from)
        placement = edgemarkers::arrowTransform(p.elementAt(0), p.elementAt(1));
    else
        return;

    const ThemePalette palette = ThemeManager::instance()->colors();
    const QColor colour = isSelected() || (option->state & QStyle::State_Selected) ? palette.accent : palette.line;
    painter->save();
    // Solid, unlike the item's own pen, so that the head's outline has no gaps.
    painter->setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(colour);
    painter->drawPolygon(placement.map(edgemarkers::arrowHead()));
    painter->restore();
}
