#include "diagramgenerator.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "groupitem.h"
#include "layoutfixtures.h"
#include "routegeometry.h"
#include "scenelayout.h"
#include "schemagenerator.h"
#include "slotitem.h"
#include "sceneindexprobe.h"
#include "testsupport.h"
#include "textitem.h"

#include <QGraphicsView>
#include <QCursor>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <functional>
#include <memory>

namespace {

EntityItem *addBox(ERScene &scene, const QString &name, const QPointF &pos, int rows = 3)
{
    return layoutfixtures::makeTable(&scene, name, rows, pos);
}

EdgeItem *addEdge(ERScene &scene, EntityItem *from, EntityItem *to)
{
    auto *edge = new EdgeItem(from, to, false);
    scene.addItem(edge);
    edge->updatePath();
    return edge;
}

QList<EntityItem *> boxesOf(const QGraphicsScene &scene)
{
    QList<EntityItem *> boxes;
    for (QGraphicsItem *item : scene.items(Qt::DescendingOrder)) {
        if (item->type() == EntityItem::Type)
            boxes.append(static_cast<EntityItem *>(item));
    }
    return boxes;
}

QList<EdgeItem *> edgesOf(const QGraphicsScene &scene)
{
    QList<EdgeItem *> edges;
    for (QGraphicsItem *item : scene.items(Qt::DescendingOrder)) {
        if (item->type() == EdgeItem::Type)
            edges.append(static_cast<EdgeItem *>(item));
    }
    return edges;
}

// About 150 boxes with a hub of 20, as a document.
QJsonObject generatedDocument()
{
    ERScene scene;
    diagramgenerator::DiagramPlan plan;
    plan.columns = 15;
    plan.rows = 10;
    plan.views = 8;
    plan.viewLinks = 8;
    plan.selfRelationships = 4;
    plan.edges = 200;
    plan.seed = 5;
    diagramgenerator::Diagram diagram = diagramgenerator::buildDiagram(&scene, plan);
    layoutfixtures::addHub(&scene, diagram, 5 * 15 + 7, 20);
    for (EdgeItem *edge : diagram.edges)
        edge->updatePath();
    return scene.toJson();
}

QByteArray laidOut(const QJsonObject &document, const std::function<void(ERScene &)> &during = {})
{
    ERScene scene;
    if (!scene.loadFromJson(document))
        return {};
    if (during)
        during(scene);
    scene.autoLayout();
    return QJsonDocument(scene.toJson()).toJson(QJsonDocument::Compact);
}

bool overlapFree(const QGraphicsScene &scene)
{
    const QList<EntityItem *> boxes = boxesOf(scene);
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = i + 1; j < boxes.size(); ++j) {
            if (boxes[i]->mapRectToScene(boxes[i]->rect).intersects(boxes[j]->mapRectToScene(boxes[j]->rect)))
                return false;
        }
    }
    return true;
}

void writePicture(const QGraphicsScene &scene, const QString &name, double maxSide = 2400)
{
    const QRectF area = const_cast<QGraphicsScene &>(scene).itemsBoundingRect().adjusted(-20, -20, 20, 20);
    const double scale = std::min(1.0, maxSide / std::max(area.width(), area.height()));
    QImage image((area.size() * scale).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const_cast<QGraphicsScene &>(scene).render(&painter, QRectF(), area);
    painter.end();
    image.save(testsupport::outputDir(QStringLiteral("tst_autolayout")) + QLatin1Char('/') + name);
}

} // namespace

class tst_AutoLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fewerThanTwoEntitiesMoveNothing();
    void twoUnconnectedEntitiesFollowThePackingFormula();
    void notesAndFramesStay();
    void sceneRectIsItemsGrownBy120();
    void awkwardEdgesGiveValidLayout();
    void boxesOnOnePointAreSeparated();
    void farAwayBoxIsLaidOutLikeAnyOther();
    void routesAreRectilinearAndMeetTheirSlots();
    void generatedSchemasAreDrawnCleanly_data();
    void generatedSchemasAreDrawnCleanly();
    void sparseSchemaKeepsScreenProportionsAndRoom_data();
    void sparseSchemaKeepsScreenProportionsAndRoom();
    void starOfStarsLinesNestAtTheirBoxes();
    void parallelRelationshipsKeepSeparateTracks();
    void loopKeepsOffTheOtherLines_data();
    void loopKeepsOffTheOtherLines();
    void sameDiagramGivesSameDocument();
    void boxesAreTakenInTheirStackingOrder();
    void slowTimerShotChangesNothing();
    void sceneQueryMatchesFullWalk();
    void laidOutSceneFindsEachItemWhereItNowLies();
    void nestedLayoutIsRefused();
    void loadAndClearAreRefusedDuringLayout();
    void layoutDuringLoadIsRefused();
    void viewDestroyedDuringLayout();
    void shownViewShowsTheLaidOutDrawing();
    void boxDeletedDuringEachEventTurn();
    void turningAtEveryStepChangesNothing();
    void boxDeletedDuringTurnsOfEveryPass();
};

void tst_AutoLayout::initTestCase()
{
    testsupport::registerBundledMonoFont();
}

void tst_AutoLayout::init()
{
    EdgeItem::setFullObstacleWalk(false);
    scenelayout::setEventTurnInterval(20);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_AutoLayout::fewerThanTwoEntitiesMoveNothing()
{
    for (int boxes : {0, 1}) {
        ERScene scene;
        QGraphicsView view(&scene);
        view.setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
        QList<EntityItem *> added;
        for (int i = 0; i < boxes; ++i)
            added.append(addBox(scene, QStringLiteral("only"), QPointF(300, 200)));
        auto *note = new TextItem(QStringLiteral("note"));
        scene.addItem(note);
        note->setPos(-50, 40);

        scene.autoLayout();
        for (EntityItem *box : added)
            QCOMPARE(box->pos(), QPointF(300, 200));
        QCOMPARE(note->pos(), QPointF(-50, 40));
        QVERIFY(view.isInteractive());
        QVERIFY(view.updatesEnabled());
        QCOMPARE(view.viewportUpdateMode(), QGraphicsView::SmartViewportUpdate);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!scene.isStructuralChangeInProgress());
    }
}

void tst_AutoLayout::twoUnconnectedEntitiesFollowThePackingFormula()
{
    ERScene scene;
    EntityItem *a = addBox(scene, QStringLiteral("a"), QPointF(0, 0), 6);
    EntityItem *b = addBox(scene, QStringLiteral("b"), QPointF(900, 400), 3);
    const QPointF home = scene.itemsBoundingRect().center();
    const QRectF ra = a->boundingRect();
    const QRectF rb = b->boundingRect();
    QVERIFY(ra.height() > rb.height());

    scene.autoLayout();

    // a is taller and goes first; whether b shares its row depends on the limit.
    const double wa = std::max(ra.width(), 40.0), ha = std::max(ra.height(), 30.0);
    const double wb = std::max(rb.width(), 40.0), hb = std::max(rb.height(), 30.0);
    const double limit = std::max(std::max(wa, wb), 1.2 * std::sqrt(wa * ha + wb * hb));
    QPointF ca(wa / 2, ha / 2);
    QPointF cb;
    if (wa + 150 + wb > limit)
        cb = QPointF(wb / 2, ha + 150 + hb / 2);
    else
        cb = QPointF(wa + 150 + wb / 2, hb / 2);
    const QRectF unionBox = QRectF(ca - QPointF(wa / 2, ha / 2), QSizeF(wa, ha))
                                .united(QRectF(cb - QPointF(wb / 2, hb / 2), QSizeF(wb, hb)));
    const QPointF shift = home - unionBox.center();
    const QPointF gotA = a->sceneBoundingRect().center();
    const QPointF gotB = b->sceneBoundingRect().center();
    QVERIFY(QLineF(gotA, ca + shift).length() < 1e-6);
    QVERIFY(QLineF(gotB, cb + shift).length() < 1e-6);
}

void tst_AutoLayout::notesAndFramesStay()
{
    ERScene scene;
    EntityItem *a = addBox(scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(scene, QStringLiteral("b"), QPointF(0, 0));
    addEdge(scene, a, b);
    auto *note = new TextItem(QStringLiteral("note"));
    scene.addItem(note);
    note->setPos(-400, -300);
    auto *frame = new GroupItem(QStringLiteral("frame"), QSizeF(300, 200));
    scene.addItem(frame);
    frame->setPos(800, 700);
    scene.autoLayout();
    QCOMPARE(note->pos(), QPointF(-400, -300));
    QCOMPARE(frame->pos(), QPointF(800, 700));
    QVERIFY(overlapFree(scene));
}

void tst_AutoLayout::sceneRectIsItemsGrownBy120()
{
    ERScene scene;
    layoutfixtures::buildShopDiagram(&scene);
    scene.autoLayout();
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-120, -120, 120, 120));
}

void tst_AutoLayout::awkwardEdgesGiveValidLayout()
{
    ERScene scene;
    EntityItem *a = addBox(scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(scene, QStringLiteral("b"), QPointF(50, 20));
    EntityItem *c = addBox(scene, QStringLiteral("c"), QPointF(100, 40));
    EdgeItem *loopA = addEdge(scene, a, a);
    EdgeItem *loopB = addEdge(scene, b, b);
    addEdge(scene, a, c);
    addEdge(scene, a, c);
    addEdge(scene, c, a);
    // Ends that are missing: the edge joins nothing but stays on the scene.
    auto *loose = new EdgeItem(nullptr, nullptr, false);
    scene.addItem(loose);

    scene.autoLayout();
    QVERIFY(overlapFree(scene));
    for (EdgeItem *loop : {loopA, loopB}) {
        QCOMPARE(loop->fromSlot->side(), EntitySide::Left);
        QCOMPARE(loop->toSlot->side(), EntitySide::Right);
    }
    QVERIFY(loose->points.isEmpty());
}

void tst_AutoLayout::boxesOnOnePointAreSeparated()
{
    ERScene scene;
    QList<EntityItem *> boxes;
    for (int i = 0; i < 9; ++i)
        boxes.append(addBox(scene, QStringLiteral("t%1").arg(i), QPointF(100, 100), 3 + i % 3));
    for (int i = 1; i < 5; ++i)
        addEdge(scene, boxes[0], boxes[i]);
    scene.autoLayout();
    QVERIFY(overlapFree(scene));
}

void tst_AutoLayout::farAwayBoxIsLaidOutLikeAnyOther()
{
    ERScene scene;
    EntityItem *near = addBox(scene, QStringLiteral("near"), QPointF(0, 0));
    EntityItem *far = addBox(scene, QStringLiteral("far"), QPointF(1000000, 0));
    addEdge(scene, near, far);
    scene.autoLayout();
    const double gap = QLineF(near->sceneBoundingRect().center(), far->sceneBoundingRect().center()).length();
    QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
    QVERIFY(overlapFree(scene));
}

void tst_AutoLayout::routesAreRectilinearAndMeetTheirSlots()
{
    for (int fixture : {0, 1}) {
        ERScene scene;
        if (fixture == 0) {
            layoutfixtures::buildShopDiagram(&scene);
        } else {
            QVERIFY(scene.loadFromJson(generatedDocument()));
        }
        scene.autoLayout();
        writePicture(scene, fixture == 0 ? QStringLiteral("shop.png") : QStringLiteral("generated.png"));
        QVERIFY(overlapFree(scene));
        for (EdgeItem *edge : edgesOf(scene)) {
            QVERIFY(edge->points.size() >= 2);
            QVERIFY(routing::isRectilinearRoute(edge->points));
            QVERIFY(QLineF(edge->points.first(), edge->fromSlot->center()).length() <= 0.5);
            QVERIFY(QLineF(edge->points.last(), edge->toSlot->center()).length() <= 0.5);
        }
    }
}

void tst_AutoLayout::generatedSchemasAreDrawnCleanly_data()
{
    QTest::addColumn<int>("tables");
    QTest::addColumn<bool>("ownTracks");
    QTest::addColumn<int>("mostCrossings"); // -1: not bounded
    QTest::addColumn<double>("mostAreaRatio"); // drawing over box area; 0: not bounded
    // Its hubs' groups are linked across the hub cells (101 crossings); in layers 45, 37
    // once the side choice weighs each line where the lines before it now run; 31 once a
    // crossed line weighs more than a bend there.
    QTest::newRow("30 tables") << 30 << true << 33 << 0.0;
    // Its hub cells crossed the links between the hubs' groups 1,001 times; in ranks
    // that follow the links, about 430. Columns 64 apart whatever passes between them.
    // Crossed lines weighing more than bends, and each crossing line searched again among
    // the lines as drawn, 307; lines that cross once given their tracks searched again among
    // the tracks, 290.
    QTest::newRow("100 tables") << 100 << true << 310 << 6.0;
    // Ranked below their lowest parent, hubs' links passed dozens of ranks (2,279
    // crossings); in ranks that keep the links short, 2,142; ordered by medians where
    // they cross less, 2,000; crossed lines weighing more than bends, 1,675; each crossing
    // line searched again among the lines as drawn, 1,482; lines that cross once given their
    // tracks searched again among the tracks, 1,355.
    QTest::newRow("300 tables") << 300 << true << 1400 << 6.0;
}

void tst_AutoLayout::generatedSchemasAreDrawnCleanly()
{
    QFETCH(int, tables);
    QFETCH(bool, ownTracks);
    QFETCH(int, mostCrossings);
    QFETCH(double, mostAreaRatio);
    ERScene scene;
    const diagramgenerator::Diagram diagram = schemagenerator::buildSchema(&scene, {tables, 1919});
    for (EdgeItem *edge : diagram.edges)
        edge->updatePath();
    scene.autoLayout();
    writePicture(scene, QStringLiteral("schema-%1.png").arg(tables), 6000);

    const layout::LayoutQuality q = scenelayout::measureScene(&scene);
    QCOMPARE(q.boxOverlaps, 0);
    QCOMPARE(q.segmentBoxHits, 0);
    if (ownTracks)
        QCOMPARE(q.sharedRunEdgePairs, 0);
    if (mostCrossings >= 0)
        QVERIFY2(q.crossings <= mostCrossings, qPrintable(QString::number(q.crossings)));
    if (mostAreaRatio > 0)
        QVERIFY2(layout::areaRatio(q) <= mostAreaRatio, qPrintable(QString::number(layout::areaRatio(q))));
    QVERIFY2(q.drawing.width() <= 3 * q.drawing.height() && q.drawing.height() <= 3 * q.drawing.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(q.drawing.width()).arg(q.drawing.height())));
}

void tst_AutoLayout::starOfStarsLinesNestAtTheirBoxes()
{
    // A centre, 10 arms of 15 leaves: each arm's fan of lines leaves its box on a few
    // sides. Points ordered by the far boxes' centres along each side crossed 94 times;
    // by the direction of the far ends' connection points, 40; with the side choice in
    // rounds that weigh the lines as they now run, 39; each crossing line searched again
    // among the lines as drawn, 16.
    ERScene scene;
    const diagramgenerator::Diagram diagram = schemagenerator::buildStarOfStars(&scene, 10, 15, 1919);
    for (EdgeItem *edge : diagram.edges)
        edge->updatePath();
    scene.autoLayout();
    writePicture(scene, QStringLiteral("stars.png"), 6000);

    const layout::LayoutQuality q = scenelayout::measureScene(&scene);
    QCOMPARE(q.boxOverlaps, 0);
    QCOMPARE(q.segmentBoxHits, 0);
    QCOMPARE(q.sharedRunEdgePairs, 0);
    QVERIFY2(q.crossings <= 18, qPrintable(QString::number(q.crossings)));
}

void tst_AutoLayout::sparseSchemaKeepsScreenProportionsAndRoom_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addColumn<int>("mostCrossings");
    // 200 tables of at most three links each, no hubs: its layers by hops stood 1 : 3.02 as
    // columns, 6.3 times the tables' area as rows. Medians in the layers' sweeps: 570 -> 550
    // crossings; 468 once each crossing line is searched again among the lines as drawn;
    // 441 once it is searched again among the tracks.
    QTest::newRow("sparse 200") << false << 470;
    // A tree of 300 tables with 60 extra links: layers from the far end of its longest walk
    // crossed less as straight lines but drew 1,145 crossings over 6.5 times the area. Now
    // 628; 610 with crossing lines searched again among the tracks.
    QTest::newRow("tree 300") << true << 640;
}

void tst_AutoLayout::sparseSchemaKeepsScreenProportionsAndRoom()
{
    QFETCH(bool, tree);
    QFETCH(int, mostCrossings);
    ERScene scene;
    const diagramgenerator::Diagram diagram = tree ? schemagenerator::buildTreeWithLinks(&scene, 300, 60, 1919)
                                                   : schemagenerator::buildSparseGraph(&scene, 200, 60, 1919);
    for (EdgeItem *edge : diagram.edges)
        edge->updatePath();
    scene.autoLayout();
    writePicture(scene, tree ? QStringLiteral("tree-300.png") : QStringLiteral("sparse-200.png"), 6000);

    const layout::LayoutQuality q = scenelayout::measureScene(&scene);
    QCOMPARE(q.boxOverlaps, 0);
    QCOMPARE(q.segmentBoxHits, 0);
    QCOMPARE(q.sharedRunEdgePairs, 0);
    QVERIFY2(q.drawing.width() <= 3 * q.drawing.height() && q.drawing.height() <= 3 * q.drawing.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(q.drawing.width()).arg(q.drawing.height())));
    QVERIFY2(layout::areaRatio(q) <= 6, qPrintable(QString::number(layout::areaRatio(q))));
    QVERIFY2(q.crossings <= mostCrossings, qPrintable(QString::number(q.crossings)));
}

void tst_AutoLayout::parallelRelationshipsKeepSeparateTracks()
{
    // Two pairs of boxes, each joined by three relationships: the routes leave the layout
    // with the tracks the separation gave them.
    ERScene scene;
    EntityItem *a = addBox(scene, QStringLiteral("a"), QPointF(0, 0), 6);
    EntityItem *b = addBox(scene, QStringLiteral("b"), QPointF(400, 160), 4);
    EntityItem *c = addBox(scene, QStringLiteral("c"), QPointF(0, 500), 5);
    EntityItem *d = addBox(scene, QStringLiteral("d"), QPointF(420, 380), 3);
    for (int k = 0; k < 3; ++k) {
        addEdge(scene, a, b);
        addEdge(scene, c, d);
    }
    scene.autoLayout();
    writePicture(scene, QStringLiteral("parallel.png"));
    // A run shorter than a corner's radius is only where two rounded corners meet.
    const layout::LayoutQuality q = scenelayout::measureScene(&scene);
    QCOMPARE(q.sharedRunEdgePairs, 0);
    QCOMPARE(q.segmentBoxHits, 0);
}

void tst_AutoLayout::loopKeepsOffTheOtherLines_data()
{
    QTest::addColumn<int>("neighbours");
    // A loop drawn over the top from its left side to its right meets the lines at the
    // box's top and upper sides.
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("four") << 4;
}

void tst_AutoLayout::loopKeepsOffTheOtherLines()
{
    QFETCH(int, neighbours);
    ERScene scene;
    EntityItem *middle = addBox(scene, QStringLiteral("middle"), QPointF(0, 0), 4);
    for (int k = 0; k < neighbours; ++k)
        addEdge(scene, middle, addBox(scene, QStringLiteral("n%1").arg(k), QPointF(300 * k, 200), 2 + k));
    addEdge(scene, middle, middle);
    scene.autoLayout();
    writePicture(scene, QStringLiteral("loop-%1.png").arg(neighbours));
    const layout::LayoutQuality q = scenelayout::measureScene(&scene);
    QCOMPARE(q.crossings, 0);
    QCOMPARE(q.segmentBoxHits, 0);

    // Saved and opened again, the loop keeps the side it was given.
    const auto loopOf = [](const ERScene &s) {
        for (EdgeItem *edge : edgesOf(s)) {
            if (edge->from == edge->to)
                return edge->points;
        }
        return routing::Route();
    };
    ERScene reopened;
    QVERIFY(reopened.loadFromJson(scene.toJson()));
    QVERIFY(!loopOf(scene).isEmpty());
    QCOMPARE(loopOf(reopened), loopOf(scene));
}

void tst_AutoLayout::sameDiagramGivesSameDocument()
{
    const QJsonObject document = generatedDocument();
    const QByteArray first = laidOut(document);
    QVERIFY(!first.isEmpty());
    QCOMPARE(laidOut(document), first);
}

// The layout takes the boxes from the top of the stack down; a box taken out of the scene
// and put back (an undone delete) stands on top, as if it had been added last.
void tst_AutoLayout::boxesAreTakenInTheirStackingOrder()
{
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e"), QStringLiteral("f")};
    const QList<std::pair<int, int>> links = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}};
    const auto build = [&](ERScene &scene, const QList<int> &order) {
        QHash<int, EntityItem *> boxes;
        for (int i : order)
            boxes.insert(i, addBox(scene, names[i], QPointF(170 * i, 90 * (i % 2))));
        for (const auto &[from, to] : links)
            addEdge(scene, boxes[from], boxes[to]);
        return boxes;
    };
    const auto drawing = [](ERScene &scene) {
        scene.autoLayout();
        QMap<QString, QPointF> places;
        for (EntityItem *box : boxesOf(scene))
            places.insert(box->title(), box->pos());
        QMap<QString, routing::Route> routes;
        for (EdgeItem *edge : edgesOf(scene))
            routes.insert(edge->from->title() + QLatin1Char('-') + edge->to->title(), edge->points);
        return std::make_pair(places, routes);
    };

    ERScene putBack;
    const QHash<int, EntityItem *> boxes = build(putBack, {0, 1, 2, 3, 4, 5});
    putBack.removeItem(boxes[1]);
    putBack.addItem(boxes[1]);
    QCOMPARE(boxesOf(putBack).first(), boxes[1]);

    ERScene addedLast;
    build(addedLast, {0, 2, 3, 4, 5, 1});
    QCOMPARE(drawing(putBack), drawing(addedLast));
}

void tst_AutoLayout::slowTimerShotChangesNothing()
{
    const QJsonObject document = generatedDocument();
    const QByteArray quick = laidOut(document);

    // A zero-interval timer that stalls 50 ms on its first shot after the boxes moved, so
    // that the 33 ms batch timer is due, and then lets events run: the quick re-routes the
    // moves queued must still wait for the end of the layout.
    bool stalled = false;
    bool servedEarly = false;
    QPointer<EdgeItem> watched;
    QTimer stall;
    stall.setInterval(0);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        if (stalled || !EdgeItem::isBatchMode() || !watched)
            return;
        stalled = true;
        QThread::msleep(50);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        servedEarly = !watched->isReroutePending();
    });
    const QByteArray slow = laidOut(document, [&](ERScene &scene) {
        watched = edgesOf(scene).value(0);
        stall.start();
    });
    stall.stop();
    QVERIFY(stalled);
    QVERIFY(!servedEarly);
    QCOMPARE(slow, quick);
}

void tst_AutoLayout::sceneQueryMatchesFullWalk()
{
    const QJsonObject document = generatedDocument();
    const QByteArray queried = laidOut(document);
    EdgeItem::setFullObstacleWalk(true);
    const QByteArray walked = laidOut(document);
    EdgeItem::setFullObstacleWalk(false);
    QCOMPARE(walked, queried);
}

void tst_AutoLayout::laidOutSceneFindsEachItemWhereItNowLies()
{
    // The layout moves every box and line while the scene's tree of areas holds none; it
    // keeps the tree, which then finds each where it now lies and spans the new rectangle.
    ERScene scene;
    QVERIFY(scene.loadFromJson(generatedDocument()));
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    scene.autoLayout();
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    for (const EdgeItem *edge : edgesOf(scene)) {
        const QPointF middle = (edge->points.at(0) + edge->points.at(1)) / 2;
        QVERIFY(scene.items(QRectF(middle - QPointF(1, 1), QSizeF(2, 2))).contains(edge));
    }
    for (EntityItem *box : boxesOf(scene))
        QVERIFY(scene.items(box->sceneBoundingRect().center()).contains(box));
    const QRectF rect = scene.sceneRect();
    QVERIFY(testsupport::lookUpPassesOver(&scene, QRectF(rect.topLeft(), QSizeF(50, 50)),
                                          rect.bottomRight() - QPointF(20, 20)));
}

void tst_AutoLayout::nestedLayoutIsRefused()
{
    ERScene scene;
    layoutfixtures::buildShopDiagram(&scene);
    int nested = 0;
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (nested++ == 0) {
            QTest::ignoreMessage(QtWarningMsg, "autoLayout: refused, the scene is being rebuilt");
            scene.autoLayout();
        }
    });
    again.start();
    scene.autoLayout();
    again.stop();
    QVERIFY(nested >= 1);
    QVERIFY(!scene.isStructuralChangeInProgress());
    QVERIFY(overlapFree(scene));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_AutoLayout::loadAndClearAreRefusedDuringLayout()
{
    ERScene scene;
    layoutfixtures::buildShopDiagram(&scene);
    const int boxes = int(boxesOf(scene).size());
    bool tried = false;
    QTimer intruder;
    intruder.setInterval(0);
    QObject::connect(&intruder, &QTimer::timeout, [&] {
        if (tried)
            return;
        tried = true;
        QTest::ignoreMessage(QtWarningMsg, "loadFromJson: refused, the scene is being rebuilt");
        QVERIFY(!scene.loadFromJson(QJsonObject()));
        scene.clearScene();
    });
    intruder.start();
    scene.autoLayout();
    intruder.stop();
    QVERIFY(tried);
    QCOMPARE(int(boxesOf(scene).size()), boxes);
    QVERIFY(overlapFree(scene));
}

void tst_AutoLayout::layoutDuringLoadIsRefused()
{
    ERScene source;
    layoutfixtures::buildShopDiagram(&source);
    const QJsonObject document = source.toJson();

    ERScene scene;
    QGraphicsView view(&scene);
    bool tried = false;
    bool frozenByLoad = false;
    bool leftAsFound = false;
    QTimer intruder;
    intruder.setInterval(0);
    QObject::connect(&intruder, &QTimer::timeout, [&] {
        if (tried || !scene.isStructuralChangeInProgress())
            return;
        tried = true;
        const bool interactive = view.isInteractive();
        const QCursor *cursor = QGuiApplication::overrideCursor();
        frozenByLoad = !interactive && cursor && cursor->shape() == Qt::WaitCursor;
        QTest::ignoreMessage(QtWarningMsg, "autoLayout: refused, the scene is being rebuilt");
        scene.autoLayout();
        leftAsFound = view.isInteractive() == interactive && QGuiApplication::overrideCursor() == cursor;
    });
    intruder.start();
    QVERIFY(scene.loadFromJson(document));
    intruder.stop();
    if (!tried)
        QSKIP("the loader turned no event loop");
    QVERIFY(frozenByLoad);
    QVERIFY(leftAsFound);
    QVERIFY(view.isInteractive());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_AutoLayout::viewDestroyedDuringLayout()
{
    ERScene scene;
    layoutfixtures::buildShopDiagram(&scene);
    QPointer<QGraphicsView> doomed = new QGraphicsView(&scene);
    QGraphicsView survivor(&scene);
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] { delete doomed.data(); });
    killer.start();
    scene.autoLayout();
    killer.stop();
    QVERIFY(doomed.isNull());
    QVERIFY(survivor.isInteractive());
    QVERIFY(survivor.updatesEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_AutoLayout::shownViewShowsTheLaidOutDrawing()
{
    // The layout turns the event loop with the views frozen and the scene counting as changed
    // everywhere, so that nothing is marked dirty meanwhile: afterwards the shown view holds
    // the drawing as laid out, pixel for pixel what a view opened on it then shows.
    scenelayout::setEventTurnInterval(0);
    ERScene scene;
    layoutfixtures::buildShopDiagram(&scene);
    const auto shownPixels = [](QGraphicsView &view) {
        // What is on the screen, not a fresh rendering of the view.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return view.windowHandle()->screen()->grabWindow(view.winId()).toImage();
    };
    QGraphicsView view(&scene);
    view.setSceneRect(-200, -200, 2400, 1600);
    view.resize(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(500, 300);
    const QImage before = shownPixels(view);

    scene.autoLayout();
    const QImage after = shownPixels(view);

    QGraphicsView opened(&scene);
    opened.setSceneRect(view.sceneRect());
    opened.resize(view.size());
    opened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opened));
    opened.centerOn(500, 300);
    QCOMPARE(opened.mapToScene(0, 0), view.mapToScene(0, 0));
    const QImage fresh = shownPixels(opened);
    after.save(testsupport::outputDir(QStringLiteral("tst_autolayout")) + QStringLiteral("/shown-after-layout.png"));
    QVERIFY(after != before);
    QCOMPARE(after.size(), fresh.size());
    // A box or line left standing where it was differs by most of the scale; a line's
    // smoothed edge drawn twice by a later partial repaint differs by less than a third.
    int stale = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QColor a = after.pixelColor(x, y);
            const QColor b = fresh.pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())}) > 96)
                ++stale;
        }
    }
    QCOMPARE(stale, 0);
}

void tst_AutoLayout::boxDeletedDuringEachEventTurn()
{
    ERScene scene;
    const diagramgenerator::Diagram diagram = layoutfixtures::buildShopDiagram(&scene);
    QList<QPointer<EntityItem>> victims;
    for (EntityItem *box : diagram.boxes)
        victims.append(box);
    int deleted = 0;
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (victims.size() <= 4)
            return;
        EntityItem *box = victims.takeLast().data();
        if (!box)
            return;
        if (!box->edges.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EntityItem destroyed with"));
        delete box;
        ++deleted;
    });
    killer.start();
    scene.autoLayout();
    killer.stop();

    QVERIFY(deleted >= 2); // the first turn and at least one more
    QCOMPARE(int(boxesOf(scene).size()), int(diagram.boxes.size()) - deleted);
    QVERIFY(!scene.isStructuralChangeInProgress());
    QVERIFY(overlapFree(scene));
    for (EdgeItem *edge : edgesOf(scene))
        QVERIFY(edge->points.size() >= 2);
}



void tst_AutoLayout::turningAtEveryStepChangesNothing()
{
    const QJsonObject document = generatedDocument();
    const QByteArray usual = laidOut(document);

    int turns = 0;
    QTimer counter;
    counter.setInterval(0);
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    scenelayout::setEventTurnInterval(0);
    const QByteArray turning = laidOut(document, [&](ERScene &) { counter.start(); });
    counter.stop();
    QVERIFY(turns > 1000); // every step of every pass, not every eighth route
    QCOMPARE(turning, usual);
}

void tst_AutoLayout::boxDeletedDuringTurnsOfEveryPass()
{
    scenelayout::setEventTurnInterval(0);
    // The turns of an undisturbed layout, so that the deletions below spread over them all.
    int total = 0;
    {
        ERScene scene;
        layoutfixtures::buildShopDiagram(&scene);
        QTimer counter;
        counter.setInterval(0);
        QObject::connect(&counter, &QTimer::timeout, [&] { ++total; });
        counter.start();
        scene.autoLayout();
    }
    QVERIFY(total > 100);

    ERScene scene;
    const diagramgenerator::Diagram diagram = layoutfixtures::buildShopDiagram(&scene);
    QList<QPointer<EntityItem>> victims;
    for (EntityItem *box : diagram.boxes)
        victims.append(box);
    const int every = total / 12;
    int turn = 0;
    int deleted = 0;
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (++turn % every != 0 || victims.size() <= 4)
            return;
        EntityItem *box = victims.takeFirst().data();
        if (!box)
            return;
        if (!box->edges.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EntityItem destroyed with"));
        delete box;
        ++deleted;
    });
    killer.start();
    scene.autoLayout();
    killer.stop();

    QVERIFY(deleted >= 8);
    QCOMPARE(int(boxesOf(scene).size()), int(diagram.boxes.size()) - deleted);
    QVERIFY(!scene.isStructuralChangeInProgress());
    QVERIFY(overlapFree(scene));
    for (EdgeItem *edge : edgesOf(scene))
        QVERIFY(edge->points.size() >= 2);
}

QTEST_MAIN(tst_AutoLayout)
#include "tst_autolayout.moc"
