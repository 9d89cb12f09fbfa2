/*
 * Turns mouse, hover and menu events into resizing, moving and styling of an annotation. A press
 * on a handle of a selected item stores the handle, the starting rectangle and the scene point;
 * moves compute the geometry from these, and the release ends the drag and reports the edit. While
 * no handle is held, mouse events go to the base class, which selects and moves the item.
 */
#include "annotationitem.h"

#include "annotationdrawing.h"
#include "erscene.h"
#include "uiseam.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPointer>

AnnotationItem::AnnotationItem(qreal z, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_z(z)
{
    // Without ItemSendsGeometryChanges, itemChange would not hear of position changes and moves
    // would go unreported.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(m_z);
}

QVariant AnnotationItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedChange)
        prepareGeometryChange(); // the shape follows the selection
    else if (change == ItemSceneHasChanged) {
        // One counter serves notes and frames alike, so their numbers can be compared. Numbering
        // starts at 1; leaving a scene passes null and keeps the last number.
        static quint64 arrivals = 0;
        if (value.value<QGraphicsScene *>())
            m_sceneArrival = ++arrivals;
        setZValue(m_z);
    }
    else if (change == ItemPositionHasChanged)
        ERScene::noteEdit(this);
    return QGraphicsObject::itemChange(change, value);
}

void AnnotationItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSelected()) {
        const QRectF frame = rect();
        const ResizeHandle handle = handleAt(frame, event->pos());
        if (handle != ResizeHandle::NoHandle) {
            m_resizeHandle = handle;
            // pos() supplies the parent coordinates setGeometry expects, as rect() sits at the
            // item's own origin. The press is kept in scene coordinates because item coordinates
            // shift when the left or top edge is dragged.
            m_startRect = QRectF(pos(), frame.size());
            m_pressScenePos = event->scenePos();
            // While a handle is held, the drag resizes instead of moving.
            setFlag(ItemIsMovable, false);
            event->accept();
            return;
        }
    }
    QGraphicsObject::mousePressEvent(event);
}

void AnnotationItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizeHandle == ResizeHandle::NoHandle) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const QSizeF minimum = minimumResizeSize();
    // The whole drag is applied to the starting rectangle, so clamping leaves no drift: at width
    // 100 and minimum 40, pulling the right edge by -80 gives 40, and returning to -30 gives 70.
    setGeometry(resizedRect(m_startRect, m_resizeHandle, event->scenePos() - m_pressScenePos,
                            minimum.width(), minimum.height()));
    event->accept();
}

void AnnotationItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizeHandle == ResizeHandle::NoHandle) {
        QGraphicsObject::mouseReleaseEvent(event);
        return;
    }
    m_resizeHandle = ResizeHandle::NoHandle;
    setFlag(ItemIsMovable, true);
    // Resizing by the right or bottom edge need not change the position, so itemChange alone would
    // not report it.
    ERScene::noteEdit(this);
    event->accept();
}

void AnnotationItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (isSelected())
        setCursor(cursorForHandle(handleAt(rect(), event->pos())));
    else
        unsetCursor();
    QGraphicsObject::hoverMoveEvent(event);
}

void AnnotationItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    unsetCursor();
    QGraphicsObject::hoverLeaveEvent(event);
}

void AnnotationItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    event->accept();
    setSelected(true);
    QMenu menu;
    QAction *styleAction = menu.addAction(QString::fromUtf8("Colors and fonts…"));
    // The menu runs a nested event loop in which the item may be deleted.
    QPointer<AnnotationItem> guard(this);
    QAction *chosen = uiseam::runMenu(&menu, event->screenPos());
    // The guard comes first: if the item is gone, scene() must not be called.
    if (!guard || chosen != styleAction)
        return;
    if (auto *erScene = qobject_cast<ERScene *>(scene()))
        requestStyleDialog(erScene);
}
