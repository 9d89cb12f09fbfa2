// Moving boxes as the user does, in a shown view: one box with 20 relationships dragged
// with the mouse at 3840x2160, one box nudged among 10,000, the hub of a star of 1,000
// relationships dragged one step, and the mouse over a loaded diagram of 10,000 tables.
#include "bench.h"
#include "shownscene.h"

#include "diagramgenerator.h"
#include "edgeitem.h"
#include "entityobstacleindex.h"
#include "entityitem.h"
#include "routegeometry.h"
#include "schemagenerator.h"
#include "sceneindex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

EntityItem *newBox(ERScene &scene, const QString &title, const QPointF &pos)
{
    auto *box = new EntityItem(title, QSizeF(150, 70));
    box->addAttributeRow(QStringLiteral("id"), QStringLiteral("INTEGER"), true, false, false, false);
    for (int r = 1; r < 5; ++r)
        box->addAttributeRow(QStringLiteral("column_%1").arg(r), QStringLiteral("VARCHAR(40)"), false,
                             false, false, false);
    box->setPos(pos);
    scene.addItem(box);
    return box;
}

// A point of the viewport where box itself, not one of its cells or slots, takes the press.
QPoint grabPoint(const bench::ShownScene &shown, EntityItem *box)
{
    const QRectF rect = box->sceneBoundingRect();
    for (double y = rect.top() + 2; y < rect.bottom(); y += 2) {
        for (double x = rect.left() + 6; x < rect.right(); x += 3) {
            if (shown.scene.itemAt(QPointF(x, y), shown.view.transform()) == box)
                return shown.view.mapFromScene(QPointF(x, y));
        }
    }
    return shown.view.mapFromScene(rect.center());
}

void sendMouse(bench::ShownScene &shown, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(shown.view.viewport()->mapToGlobal(at)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.view.viewport(), &event);
}

struct DragFigures
{
    double move = 0;     // mean per move: the event, the quick re-routes, the repaint
    double worst = 0;
    double paint = 0;    // mean repaint alone
    double release = 0;
    double press = 0;
};

// Presses on box, moves it steps times by (dx, dy), each move followed by the re-route
// timer's work and a repaint of the viewport, then releases.
DragFigures dragBox(bench::ShownScene &shown, EntityItem *box, int steps, int dx, int dy)
{
    DragFigures figures;
    QPoint at = grabPoint(shown, box);
    QElapsedTimer pressTimer;
    pressTimer.start();
    sendMouse(shown, QEvent::MouseButtonPress, at);
    figures.press = elapsedMs(pressTimer);
    for (int step = 0; step < steps; ++step) {
        at += QPoint(dx, dy);
        QElapsedTimer timer;
        timer.start();
        sendMouse(shown, QEvent::MouseMove, at);
        EdgeItem::flushPendingReroutes();
        QElapsedTimer paintTimer;
        paintTimer.start();
        shown.view.viewport()->repaint();
        figures.paint += elapsedMs(paintTimer);
        const double ms = elapsedMs(timer);
        figures.move += ms;
        figures.worst = std::max(figures.worst, ms);
    }
    QElapsedTimer timer;
    timer.start();
    sendMouse(shown, QEvent::MouseButtonRelease, at);
    shown.view.viewport()->repaint();
    figures.release = elapsedMs(timer);
    figures.move /= steps;
    figures.paint /= steps;
    return figures;
}

void drag4k()
{
    bench::loadBundledFontsQuietly();
    bench::ShownScene shown(QSize(3840, 2160));
    EntityItem *centre = newBox(shown.scene, QStringLiteral("centre"), QPointF(1200, 800));
    for (int i = 0; i < 20; ++i) {
        const double angle = i * 6.283185307179586 / 20;
        EntityItem *other = newBox(shown.scene, QStringLiteral("around_%1").arg(i),
                                   QPointF(1200 + 700 * std::cos(angle), 800 + 600 * std::sin(angle)));
        if (EdgeItem *edge = shown.scene.createEdge(other, centre, false))
            edge->updatePath();
    }
    shown.view.centerOn(centre);
    shown.waitForPaint();
    const DragFigures figures = dragBox(shown, centre, 40, 3, 2);
    bench::reportMs(QStringLiteral("per move (target < 16)"), figures.move);
    bench::reportMs(QStringLiteral("  slowest move"), figures.worst);
    bench::reportMs(QStringLiteral("  of which the repaint"), figures.paint);
    bench::reportMs(QStringLiteral("release"), figures.release);
}

void nudge10000()
{
    bench::loadBundledFontsQuietly();
    bench::ShownScene shown;
    diagramgenerator::DiagramPlan plan;
    plan.columns = 100;
    plan.rows = 100;
    plan.views = 0;
    plan.edges = 0;
    plan.selfRelationships = 0;
    plan.viewLinks = 0;
    const diagramgenerator::Diagram diagram = diagramgenerator::buildDiagram(&shown.scene, plan);
    shown.waitForPaint();
    EntityItem *box = diagram.boxes.at(diagram.boxes.size() / 2);
    // The nudge and the event-loop turn after it, where the scene announces the change.
    constexpr int Nudges = 20;
    const double ms = bench::medianMs([&] {
        for (int i = 0; i < Nudges; ++i) {
            box->moveBy(i % 2 == 0 ? 1 : -1, 0);
            QCoreApplication::processEvents();
        }
    });
    bench::report(QStringLiteral("boxes"), QString::number(diagram.boxes.size()));
    bench::reportMs(QStringLiteral("one nudge (target < 2)"), ms / Nudges);
}

// A hub box and 1,000 boxes around it in ten rings, each joined to the hub; not routed.
EntityItem *buildHub(ERScene &scene, QList<EdgeItem *> &edges)
{
    EntityItem *hub = newBox(scene, QStringLiteral("hub"), QPointF(0, 0));
    QList<EntityItem *> spokes;
    for (int i = 0; i < 1000; ++i) {
        const int ring = i / 100;
        const double angle = (i % 100) * 6.283185307179586 / 100;
        const double radius = 900 + ring * 350;
        spokes.append(newBox(scene, QStringLiteral("spoke_%1").arg(i),
                             QPointF(radius * std::cos(angle), radius * std::sin(angle))));
    }
    for (EntityItem *spoke : std::as_const(spokes)) {
        if (EdgeItem *edge = scene.createEdge(spoke, hub, false))
            edges.append(edge);
    }
    return hub;
}

void hubDrag()
{
    bench::loadBundledFontsQuietly();
    bench::ShownScene shown;
    QList<EdgeItem *> edges;
    EntityItem *hub = buildHub(shown.scene, edges);
    QElapsedTimer timer;
    timer.start();
    for (EdgeItem *edge : std::as_const(edges))
        edge->updatePath();
    bench::reportMs(QStringLiteral("routing the 1,000 edges (target < 1000)"), elapsedMs(timer));
    shown.view.centerOn(hub);
    shown.waitForPaint();
    const DragFigures figures = dragBox(shown, hub, 3, 5, 3);
    bench::reportMs(QStringLiteral("press"), figures.press);
    bench::reportMs(QStringLiteral("per drag step, re-routes and repaint (target < 50)"), figures.move);
    bench::reportMs(QStringLiteral("  of which the repaint"), figures.paint);
    bench::reportMs(QStringLiteral("release (target < 1000)"), figures.release);
}

// The hub diagram written without routes and loaded into a shown scene, which routes
// every line to the hub.
void hubLoad()
{
    bench::loadBundledFontsQuietly();
    QJsonObject document;
    {
        ERScene source;
        QList<EdgeItem *> edges;
        buildHub(source, edges);
        document = source.toJson();
    }
    const bench::ShownLoads figures = bench::loadShown(document, 3);
    const QList<double> &loads = figures.loads;
    const QList<double> &stalls = figures.stalls;
    const QList<double> &routing = figures.routing;
    bench::report(QStringLiteral("load until painted (target < 1000)"),
                  QStringLiteral("%1 / %2 / %3 ms").arg(loads.first(), 0, 'f', 1).arg(loads.at(1), 0, 'f', 1)
                      .arg(loads.last(), 0, 'f', 1));
    bench::reportMs(QStringLiteral("  of which routing (median)"), routing.at(1));
    bench::reportMs(QStringLiteral("longest stall (median)"), stalls.at(1));
}

// Every other box of a 20 x 20 block of the 2,000-box diagram selected and dragged half a
// cell across, so that the moved boxes come to stand on the lines of the boxes left in place;
// the release routes those lines around them.
void dropSelection()
{
    bench::loadBundledFontsQuietly();
    bench::ShownScene shown;
    const diagramgenerator::Diagram diagram =
        diagramgenerator::buildDiagram(&shown.scene, diagramgenerator::largeDiagramPlan(1));
    for (EdgeItem *edge : diagram.edges)
        edge->updatePath();
    const diagramgenerator::DiagramPlan plan = diagramgenerator::largeDiagramPlan(1);
    QList<EntityItem *> moved;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            if ((row + column) % 2 == 0)
                moved.append(diagram.boxes.at(row * plan.columns + column));
        }
    }
    for (EntityItem *box : std::as_const(moved))
        box->setSelected(true);
    shown.view.centerOn(moved.first());
    shown.waitForPaint();
    const DragFigures figures = dragBox(shown, moved.first(), 4, 35, 0);
    QList<QRectF> movedRects;
    for (const EntityItem *box : std::as_const(moved))
        movedRects.append(routing::insetObstacleRect(box->sceneBoundingRect()));
    int under = 0;
    for (const EdgeItem *edge : diagram.edges) {
        if (!moved.contains(edge->from) && !moved.contains(edge->to)
            && routing::countObstacleHits(edge->points, movedRects) > 0)
            ++under;
    }
    bench::report(QStringLiteral("boxes moved"), QString::number(moved.size()));
    bench::reportMs(QStringLiteral("release, re-routes and repaint"), figures.release);
    // Lines the router finds no way around for (a slot that now lies in a moved box).
    bench::report(QStringLiteral("lines of other boxes still under moved boxes"), QString::number(under));
}

// Mean and slowest of the moves of the mouse without a button along a diagonal of the
// viewport: each asks the scene which items lie under the pointer.
QPair<double, double> hoverMs(bench::ShownScene &shown, int moves)
{
    const QSize size = shown.view.viewport()->size();
    double total = 0;
    double worst = 0;
    for (int i = 0; i < moves; ++i) {
        const QPoint at(10 + (size.width() - 20) * i / moves, 10 + (size.height() - 20) * i / moves);
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(shown.view.viewport()->mapToGlobal(at)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(shown.view.viewport(), &event);
        const double ms = elapsedMs(timer);
        total += ms;
        worst = std::max(worst, ms);
    }
    QCoreApplication::processEvents();
    return {total / moves, worst};
}

// A viewport point where no item lies.
QPoint emptyPoint(const bench::ShownScene &shown)
{
    const QSize size = shown.view.viewport()->size();
    for (int y = 5; y < size.height(); y += 7) {
        for (int x = 5; x < size.width() / 2; x += 7) {
            if (!shown.scene.itemAt(shown.view.mapToScene(QPoint(x, y)), shown.view.transform()))
                return QPoint(x, y);
        }
    }
    return QPoint(2, 2);
}

// Mean move of a rubber band drawn from an empty point, each move selecting what it covers.
double rubberBandMs(bench::ShownScene &shown, int moves)
{
    QPoint at = emptyPoint(shown);
    sendMouse(shown, QEvent::MouseButtonPress, at);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        at += QPoint(20, 12);
        sendMouse(shown, QEvent::MouseMove, at);
        QCoreApplication::processEvents();
    }
    const double ms = elapsedMs(timer) / moves;
    sendMouse(shown, QEvent::MouseButtonRelease, at);
    shown.scene.clearSelection();
    QCoreApplication::processEvents();
    return ms;
}

double clickMs(bench::ShownScene &shown, EntityItem *box)
{
    const QPoint at = grabPoint(shown, box);
    QElapsedTimer timer;
    timer.start();
    sendMouse(shown, QEvent::MouseButtonPress, at);
    sendMouse(shown, QEvent::MouseButtonRelease, at);
    QCoreApplication::processEvents();
    const double ms = elapsedMs(timer);
    shown.scene.clearSelection();
    QCoreApplication::processEvents();
    return ms;
}

double repaintMs(bench::ShownScene &shown)
{
    return bench::medianMs([&] { shown.view.viewport()->repaint(); });
}

void reportInteraction(bench::ShownScene &shown, EntityItem *box, const QString &index)
{
    shown.view.resetTransform();
    shown.view.centerOn(box);
    shown.waitForPaint();
    const QPair<double, double> hover = hoverMs(shown, 100);
    bench::reportMs(index + QStringLiteral(": hover, mean a move"), hover.first);
    bench::reportMs(index + QStringLiteral(":   slowest move"), hover.second);
    bench::reportMs(index + QStringLiteral(": rubber band, a move"), rubberBandMs(shown, 3));
    bench::reportMs(index + QStringLiteral(": click on a box"), clickMs(shown, box));
    bench::reportMs(index + QStringLiteral(": full paint at 1:1"), repaintMs(shown));
    const DragFigures figures = dragBox(shown, box, 10, 4, 3);
    bench::reportMs(index + QStringLiteral(": box drag, a move"), figures.move);
    bench::reportMs(index + QStringLiteral(":   release"), figures.release);
    shown.view.fitAll();
    shown.waitForPaint();
    bench::reportMs(index + QStringLiteral(": full paint, all fitted"), repaintMs(shown));
}

// A generated schema of 10,000 tables stored without routes and loaded as a file is, then
// the mouse over it, with the scene's index as the load leaves it and with the other one.
void interact10000()
{
    bench::loadBundledFontsQuietly();
    QJsonObject document;
    {
        ERScene source;
        schemagenerator::buildSchema(&source, {10000, 1919});
        document = source.toJson();
    }
    bench::ShownScene shown;
    shown.scene.loadFromJson(document);
    shown.waitForPaint();
    const QList<EntityItem *> boxes = EntityObstacleIndex::boxesOf(&shown.scene);
    EntityItem *box = boxes.at(boxes.size() / 2);
    const bool treeIndexed = shown.scene.itemIndexMethod() == QGraphicsScene::BspTreeIndex;
    const QString loaded = treeIndexed ? QStringLiteral("tree index") : QStringLiteral("no index");
    const QString other = treeIndexed ? QStringLiteral("no index") : QStringLiteral("tree index");
    reportInteraction(shown, box, loaded);
    QElapsedTimer timer;
    timer.start();
    if (treeIndexed)
        shown.scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    else
        putBackTreeIndex(&shown.scene);
    shown.scene.items(QRectF(0, 0, 1, 1));
    bench::reportMs(QStringLiteral("switched to ") + other, elapsedMs(timer));
    reportInteraction(shown, box, other);
}

} // namespace

VELMORA_BENCH("drop-selection", "200 boxes of 2,000 dragged onto the lines of others and let go: the release", dropSelection);
VELMORA_BENCH("drag-4k", "drag one box with 20 relationships in a 3840x2160 view (target < 16 ms a move)", drag4k);
VELMORA_BENCH("nudge-10000", "nudge one box of 10,000 in a shown view (target < 2 ms)", nudge10000);
VELMORA_BENCH("hub-drag", "drag the hub of a star of 1,000 relationships one step (target < 50 ms, release < 1 s)",
              hubDrag);
VELMORA_BENCH("interact-10000",
              "hover, rubber band, click, drag and paint on a loaded diagram of 10,000 tables, with the scene's "
              "index as loaded and with the other one",
              interact10000);
VELMORA_BENCH("hub-load", "load the star of 1,000 relationships without routes into a shown view (target < 1 s)",
              hubLoad);
