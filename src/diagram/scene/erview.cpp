#include "erview.h"

#include "erscene.h"
#include "singlelinetextitem.h"

#include <QDropEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Boxes, lines and notes a band of a spread first paint should hold at most.
constexpr int ItemsPerBand = 6000;
constexpr int MostBands = 16;

bool isTabKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab
        || event->text() == QLatin1String("\t");
}

// Scroll bars take an int; a huge wheel delta must not overflow on the way.
void scrollBy(QScrollBar *bar, int delta)
{
    const qint64 value = qint64(bar->value()) - delta;
    bar->setValue(int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max())));
}

} // namespace

ERView::ERView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing, true);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setDragMode(QGraphicsView::RubberBandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    applyZoom();
}

// --- placement modes -----------------------------------------------------------------------

void ERView::setAddTableMode(bool on)
{
    addTableMode = on;
    updateModeCursor();
}

void ERView::setAddViewMode(bool on)
{
    addViewMode = on;
    updateModeCursor();
}

void ERView::setAddRelationshipMode(bool on)
{
    addRelationshipMode = on;
    updateModeCursor();
}

void ERView::setAddTextMode(bool on)
{
    addTextMode = on;
    updateModeCursor();
}

void ERView::setAddGroupMode(bool on)
{
    addGroupMode = on;
    updateModeCursor();
}

bool ERView::isAnyModeActive() const
{
    return addTableMode || addViewMode || addRelationshipMode || addTextMode || addGroupMode;
}

void ERView::updateModeCursor()
{
    if (isAnyModeActive()) {
        setCursor(Qt::CrossCursor);
        viewport()->setCursor(Qt::CrossCursor);
    } else {
        unsetCursor();
        viewport()->unsetCursor();
    }
}

// --- zoom ----------------------------------------------------------------------------------

void ERView::applyZoom()
{
    setTransform(QTransform::fromScale(zoomFactor, zoomFactor));
    scaleMayHaveChanged();
}

void ERView::scaleMayHaveChanged()
{
    if (auto *erScene = qobject_cast<ERScene *>(scene()))
        erScene->updateDrawnScale();
}

void ERView::zoomBy(double factor)
{
    if (!std::isfinite(factor))
        return;
    zoomFactor = std::clamp(zoomFactor * factor, minZoomFactor, maxZoomFactor);
    emit zoomChanged(zoomFactor);
    applyZoom();
}

void ERView::setZoom(double value)
{
    if (!std::isfinite(value))
        return;
    zoomFactor = std::clamp(value, minZoomFactor, maxZoomFactor);
    applyZoom();
    emit zoomChanged(zoomFactor);
}

void ERView::zoomIn()
{
    zoomBy(1.25);
}

void ERView::zoomOut()
{
    zoomBy(0.8);
}

void ERView::resetZoom()
{
    setZoom(1.0);
}

void ERView::fitAll()
{
    QGraphicsScene *viewScene = scene();
    if (!viewScene)
        return;
    // The scene's own bounding rectangle of its items lists them in stacking order first: a
    // sort of every cell of every box, seconds in a diagram of thousands of boxes. The
    // union does not depend on the order.
    const QList<QGraphicsItem *> all = viewScene->items(ERScene::UnsortedOrder);
    if (all.isEmpty())
        return;
    fitRect(ERScene::boundsOfItems(all).adjusted(-40, -40, 40, 40));
}

void ERView::fitRect(const QRectF &bounds)
{
    if (!(bounds.width() > 0 && bounds.height() > 0) || !std::isfinite(bounds.width())
        || !std::isfinite(bounds.height()))
        return;
    fitInView(bounds, Qt::KeepAspectRatio);
    scaleMayHaveChanged();
    const double scale = transform().m11();
    if (!(std::isfinite(scale) && scale > 0)) {
        applyZoom();
        return;
    }
    zoomFactor = scale;
    emit zoomChanged(zoomFactor);
}

// --- mouse and wheel -------------------------------------------------------------------------

void ERView::sendSyntheticLeftButton(QEvent::Type type, QMouseEvent *event)
{
    QMouseEvent synthetic(type, event->position().toPoint(), event->globalPosition().toPoint(),
                          Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          event->modifiers(), QPointingDevice::primaryPointingDevice());
    if (type == QEvent::MouseButtonPress)
        QGraphicsView::mousePressEvent(&synthetic);
    else
        QGraphicsView::mouseReleaseEvent(&synthetic);
}

void ERView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        setDragMode(QGraphicsView::ScrollHandDrag);
        sendSyntheticLeftButton(QEvent::MouseButtonPress, event);
        event->accept();
        return;
    }
    emit sceneClicked(mapToScene(event->position().toPoint()), event->button());
    QGraphicsView::mousePressEvent(event);
}

void ERView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        sendSyntheticLeftButton(QEvent::MouseButtonRelease, event);
        setDragMode(QGraphicsView::RubberBandDrag);
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void ERView::mouseMoveEvent(QMouseEvent *event)
{
    emit sceneMouseMoved(mapToScene(event->position().toPoint()));
    QGraphicsView::mouseMoveEvent(event);
}

void ERView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        double factor = std::pow(wheelZoomBase, double(delta.y()));
        // A huge delta overflows the power; the limits are where it ends anyway.
        factor = std::clamp(factor, minZoomFactor / zoomFactor, maxZoomFactor / zoomFactor);
        zoomBy(factor);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        scrollBy(horizontalScrollBar(), delta.y());
    } else {
        scrollBy(verticalScrollBar(), delta.y());
        if (delta.x() != 0)
            scrollBy(horizontalScrollBar(), delta.x());
    }
    event->accept();
}

// --- keys ----------------------------------------------------------------------------------

void ERView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isAnyModeActive()) {
        emit escapePressed();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

SingleLineTextItem *ERView::focusedEditor() const
{
    QGraphicsScene *viewScene = scene();
    if (!viewScene)
        return nullptr;
    auto *editor = qgraphicsitem_cast<SingleLineTextItem *>(viewScene->focusItem());
    if (editor && (editor->textInteractionFlags() & Qt::TextEditable))
        return editor;
    return nullptr;
}

bool ERView::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (isTabKey(keyEvent)) {
            if (SingleLineTextItem *editor = focusedEditor()) {
                event->accept();
                if (type == QEvent::KeyPress)
                    scene()->sendEvent(editor, event);
                return true;
            }
        }
    }
    return QGraphicsView::event(event);
}

bool ERView::focusNextPrevChild(bool next)
{
    if (focusedEditor())
        return false;
    return QGraphicsView::focusNextPrevChild(next);
}

// --- explorer drops --------------------------------------------------------------------------

// An opaque scene background covers the whole viewport, so the viewport's own fill under
// it is skipped: at 4K that fill costs as much as the rest of a repaint. The choice holds
// from one paint to the next; a paint that finds it stale fills as the viewport would.
void ERView::paintEvent(QPaintEvent *event)
{
    scaleMayHaveChanged();
    const auto *erScene = qobject_cast<const ERScene *>(scene());
    const bool covered = erScene && erScene->paintsOpaqueBackground() && backgroundBrush().style() == Qt::NoBrush;
    QWidget *area = viewport();
    if (!covered && area->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter painter(area);
        painter.fillRect(area->rect(), area->palette().brush(area->backgroundRole()));
    }
    if (m_bandCount > 0 && viewportTransform() != m_bandTransform) {
        // Scrolled or zoomed meanwhile: the bands no longer say what is on screen.
        m_bandCount = 0;
        area->update();
    }
    if (m_bandCount > 0)
        paintBand(event);
    else
        QGraphicsView::paintEvent(event);
    if (area->testAttribute(Qt::WA_OpaquePaintEvent) != covered)
        area->setAttribute(Qt::WA_OpaquePaintEvent, covered);
}

void ERView::paintNextInBands(qsizetype items)
{
    const int bands = int(std::min<qsizetype>(MostBands, items / ItemsPerBand + 1));
    if (bands < 2)
        return;
    m_bandCount = bands;
    m_bandsPainted = 0;
    m_bandTransform = viewportTransform();
    viewport()->update();
}

void ERView::paintBand(QPaintEvent *event)
{
    // The bands above bottom are drawn; the first paint draws none of them, so that what
    // came before it (a fit that hid every row) and the first band wait apart.
    const QRect area = viewport()->rect();
    const int bottom = area.top() + int(qint64(area.height()) * m_bandsPainted / m_bandCount);
    const QRegion painted(QRect(area.left(), area.top(), area.width(), bottom - area.top()));
    const QRegion drawn = event->region() & painted;
    if (!drawn.isEmpty()) {
        QPaintEvent part(drawn);
        QGraphicsView::paintEvent(&part);
    }
    // Items of the last band drawn reach into the next ones: the background goes over
    // them, so that every band shows whole once it is drawn.
    const QRegion blank = event->region() - painted;
    if (!blank.isEmpty()) {
        QPainter painter(viewport());
        painter.setClipRegion(blank);
        painter.setWorldTransform(viewportTransform());
        drawBackground(&painter, mapToScene(blank.boundingRect()).boundingRect());
    }
    if (m_bandsPainted >= m_bandCount) {
        m_bandCount = 0;
        return;
    }
    ++m_bandsPainted;
    const int nextBottom = area.top() + int(qint64(area.height()) * m_bandsPainted / m_bandCount);
    const QRect next(area.left(), bottom, area.width(), nextBottom - bottom);
    // A turn of the event loop between bands, so that the window answers meanwhile.
    QTimer::singleShot(0, this, [this, next] {
        if (m_bandCount > 0)
            viewport()->update(next);
    });
}

bool ERView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData() && drag->mimeData()->hasFormat(QLatin1String(ExplorerMimeType))) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData() && drop->mimeData()->hasFormat(QLatin1String(ExplorerMimeType))) {
            const QPointF scenePos = mapToScene(drop->position().toPoint());
            // Handed on unread: the window decides what the payload means.
            const QByteArray payload = drop->mimeData()->data(QLatin1String(ExplorerMimeType));
            emit explorerDropRequested(payload, scenePos);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}
