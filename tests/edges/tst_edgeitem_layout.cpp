// What the automatic layout asks of an edge: side choice, slots on given sides, the
// crossing test and the weighing of fresh routes against the current one.
#include "edgeitem.h"
#include "entityitem.h"
#include "entityobstacleindex.h"
#include "routecandidates.h"
#include "routegeometry.h"
#include "sidepairs.h"
#include "slotitem.h"
#include "testsupport.h"

#include <QGraphicsScene>
#include <QtTest>

namespace {

// Adds a box owned by the scene. Each row makes the box taller, and the tests use that to build
// walls: 14 rows for a tall one, 45 for one that encloses other boxes. The final size depends on
// the font as well, so tests that need a certain size check it first.
EntityItem *addBox(QGraphicsScene *scene, const QString &title, const QPointF &pos, int rows = 3)
{
    auto *box = new EntityItem(title, QSizeF(150, 70));
    scene->addItem(box);
    box->setPos(pos);
    for (int r = 0; r < rows; ++r)
        box->addAttributeRow(QStringLiteral("c%1").arg(r), QStringLiteral("INT"), r == 0, false, false, false);
    return box;
}

// The edge has both slots as soon as it is made, so the tests read or change their sides straight
// away.
EdgeItem *addEdge(QGraphicsScene *scene, EntityItem *from, EntityItem *to)
{
    auto *edge = new EdgeItem(from, to, false);
    scene->addItem(edge);
    return edge;
}

// The enum values of the slots and the side numbers of the routing code are the same, so a plain
// conversion is enough to compare the two.
routing::SidePair sidesOf(const EdgeItem *edge)
{
    return {int(edge->fromSlot->side()), int(edge->toSlot->side())};
}

// Collects the obstacles by walking over every item, topmost first: all boxes except the edge's
// own two, each one inset. This gives chooseSidePair() an input that does not depend on how the
// edge itself finds its obstacles.
QList<QRectF> otherBoxes(const QGraphicsScene &scene, const EdgeItem *edge)
{
    QList<QRectF> obstacles;
    for (QGraphicsItem *item : scene.items(Qt::DescendingOrder)) {
        if (item->type() == EntityItem::Type && item != edge->from && item != edge->to)
            obstacles.append(routing::insetObstacleRect(item->sceneBoundingRect()));
    }
    return obstacles;
}

} // namespace

// Each test makes its own scene as a local, and the items die with it, so no cleanup is needed. An
// edge taken out of the scene must therefore be added again before the test ends. Expected values
// come from the boxes' real rectangles or from calling the routing functions directly.
class tst_EdgeItemLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void farBoxesTakeThePreferredPair();
    void blockedPreferredPairGivesWay();
    void sideChoiceIsMadeAgainWhenBoxesChange();
    void selfRelationshipGoesLeftAndRight();
    void missingEntityLeavesEdgeAlone();
    void assignSlotsForSidesTakesAnchorsAndCentres();
    void towardEachOtherTakesFacingSlots();
    void crossesEntity();
    void autoRouteWithoutRouteAppliesBest();
    void autoRouteAppliesBetterRouteOnSameSides();
    void autoRouteTakesNewSidesAndKeepsOldRoute();
    void autoRouteChangesNothingWhenEveryCandidateCrosses();
    void autoRouteGuards();
    void sceneQueryMatchesFullWalk();
    void obstacleIndexMatchesSceneQuery();
};

void tst_EdgeItemLayout::initTestCase()
{
    testsupport::registerBundledMonoFont();
}

void tst_EdgeItemLayout::init()
{
    // The switch is static and so shared by all edges; resetting it keeps one test's choice out of
    // the next.
    EdgeItem::setFullObstacleWalk(false);
}

void tst_EdgeItemLayout::farBoxesTakeThePreferredPair()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(600, 20));
    // Slots start on the wrong sides; the stored route must not change.
    EdgeItem *edge = addEdge(&scene, a, b);
    edge->assignSlotsForSides(routing::TopSide, routing::BottomSide);
    // Two points near the origin that no route between these boxes would have, so an unwanted
    // change of the route shows at once.
    const QList<QPointF> route{QPointF(1, 1), QPointF(1, 5)};
    edge->points = route;

    const routing::SidePairChoice expected =
        routing::chooseSidePair({a->sceneBoundingRect(), b->sceneBoundingRect(), otherBoxes(scene, edge)});
    // One evaluated pair means the preferred one was clear, and the other fifteen of the four by
    // four combinations were not weighed.
    QCOMPARE(expected.pairsEvaluated, 1);
    edge->evaluateSidePairs();
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::RightSide, routing::LeftSide}));
    QCOMPARE(edge->points, route);
    // The choice also records where the two boxes stood when it was made.
    QCOMPARE(edge->fromCentre, a->sceneBoundingRect().center());
    QCOMPARE(edge->toCentre, b->sceneBoundingRect().center());
}

void tst_EdgeItemLayout::blockedPreferredPairGivesWay()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(500, 0));
    // A box in between, from a little above the two to far below them: every right-to-left
    // route crosses it, while a route over the top of all three is clear.
    EntityItem *wall = addBox(&scene, QStringLiteral("wall"), QPointF(a->sceneBoundingRect().right() + 60, -20), 14);
    // Checks the set-up: the wall's height comes from its rows and the font, and if it were too
    // short, a route could slip past below it and the test would prove nothing.
    QVERIFY(wall->sceneBoundingRect().bottom() > a->sceneBoundingRect().bottom() + 150);
    EdgeItem *edge = addEdge(&scene, a, b);

    const routing::SidePairChoice expected =
        routing::chooseSidePair({a->sceneBoundingRect(), b->sceneBoundingRect(), otherBoxes(scene, edge)});
    // The preferred pair was blocked, so all four by four combinations were weighed.
    QCOMPARE(expected.pairsEvaluated, 16);
    // Without this check the test would also pass if the blocked pair were chosen after all.
    QVERIFY(expected.sides != (routing::SidePair{routing::RightSide, routing::LeftSide}));
    edge->evaluateSidePairs();
    QCOMPARE(sidesOf(edge), expected.sides);
}

void tst_EdgeItemLayout::sideChoiceIsMadeAgainWhenBoxesChange()
{
    // Over one obstacle index an edge remembers its choice; a moved end or a new index
    // (other boxes) must not get the remembered one.
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(500, 0));
    EdgeItem *edge = addEdge(&scene, a, b);
    const routing::SidePair rightLeft{routing::RightSide, routing::LeftSide};
    {
        // The index covers the boxes that exist now, and the scope object makes the edge use it
        // for as long as it lives. The block ends both before the wall is added, because this
        // index knows nothing of it.
        const EntityObstacleIndex index(&scene, {a, b});
        const ObstacleIndexScope useIndex(&index);
        edge->evaluateSidePairs();
        QCOMPARE(sidesOf(edge), rightLeft);
        // The box jumps to the other side, so the remembered pair has to give way although the
        // index is still the same one. The index need not be rebuilt: its only entries are the two
        // ends, and an edge does not count its own ends as obstacles.
        b->setPos(-500, 0);
        edge->evaluateSidePairs();
        QCOMPARE(sidesOf(edge), (routing::SidePair{routing::LeftSide, routing::RightSide}));
        b->setPos(500, 0);
        edge->evaluateSidePairs();
        QCOMPARE(sidesOf(edge), rightLeft);
    }
    EntityItem *wall = addBox(&scene, QStringLiteral("wall"), QPointF(a->sceneBoundingRect().right() + 60, -20), 14);
    // Both ends are back where they were when the last choice was made, so only the change of
    // index tells the edge that its memory is out of date.
    const EntityObstacleIndex index(&scene, {a, b, wall});
    const ObstacleIndexScope useIndex(&index);
    edge->evaluateSidePairs();
    QVERIFY(sidesOf(edge) != rightLeft);
}

void tst_EdgeItemLayout::selfRelationshipGoesLeftAndRight()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EdgeItem *loop = addEdge(&scene, a, a);
    SlotItem *fromSlot = loop->fromSlot;
    SlotItem *toSlot = loop->toSlot;
    // Start on sides that the choice must change, so that left and right cannot be leftovers.
    fromSlot->setSide(EntitySide::Bottom);
    toSlot->setSide(EntitySide::Top);
    loop->evaluateSidePairs();
    // The same slot objects are moved to their new sides; they are not exchanged for others.
    QCOMPARE(loop->fromSlot, fromSlot);
    QCOMPARE(loop->toSlot, toSlot);
    QCOMPARE(fromSlot->side(), EntitySide::Left);
    QCOMPARE(toSlot->side(), EntitySide::Right);
    // Slots sit on the outline of the box, so they are compared with its rect and not with the
    // bounding rectangle.
    const QRectF box = a->mapRectToScene(a->rect);
    QCOMPARE(fromSlot->center().x(), box.left());
    QCOMPARE(toSlot->center().x(), box.right());
}

void tst_EdgeItemLayout::missingEntityLeavesEdgeAlone()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(0, 400));
    EdgeItem *edge = addEdge(&scene, a, b);
    SlotItem *fromSlot = edge->fromSlot;
    const EntitySide side = fromSlot->side();
    const QPointF where = fromSlot->pos();
    // Only the pointer to the box is removed and the slots stay. Each of the three calls must
    // return before it moves, releases or exchanges a slot.
    edge->to = nullptr;
    edge->evaluateSidePairs();
    edge->assignSlotsForSides(routing::LeftSide, routing::LeftSide);
    edge->reassignSlotsTowardEachOther();
    QCOMPARE(edge->fromSlot, fromSlot);
    QCOMPARE(fromSlot->side(), side);
    QCOMPARE(fromSlot->pos(), where);
    QCOMPARE(fromSlot->edge(), edge);
    // The edge gets its end back before the scene destroys the items.
    edge->to = b;
}

void tst_EdgeItemLayout::assignSlotsForSidesTakesAnchorsAndCentres()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(900, -600));
    EdgeItem *edge = addEdge(&scene, a, b);
    SlotItem *oldFrom = edge->fromSlot;

    edge->assignSlotsForSides(routing::TopSide, routing::LeftSide);
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::TopSide, routing::LeftSide}));
    QCOMPARE(edge->fromSlot->edge(), edge);
    QCOMPARE(edge->toSlot->edge(), edge);
    // The edge may keep its slot or take another one. If it took another, the old slot must no
    // longer point back to it.
    QVERIFY(oldFrom == edge->fromSlot || !oldFrom->edge());
    // Aimed at the other box and kept a margin from the corners: b lies far up and right,
    // so the from slot sits near the right end of a's top side.
    const QRectF local = a->boundingRect();
    // The anchor is worked out in a's own coordinates, since a slot's position is relative to its
    // box; b's centre is mapped there first. Only the x is compared with the anchor, because the y
    // has to lie on the outline.
    const QPointF anchor =
        routing::slotAnchorOnSide(local, routing::TopSide, a->mapFromScene(b->sceneBoundingRect().center()));
    QCOMPARE(edge->fromSlot->pos().x(), anchor.x());
    QCOMPARE(edge->fromSlot->pos().y(), a->rect.top());
    QCOMPARE(edge->toSlot->pos().x(), b->rect.left());
    QCOMPARE(edge->fromCentre, a->sceneBoundingRect().center());
    QCOMPARE(edge->toCentre, b->sceneBoundingRect().center());
}

void tst_EdgeItemLayout::towardEachOtherTakesFacingSlots()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(0, 500));
    EdgeItem *edge = addEdge(&scene, a, b);
    // Starts from two slots that both face left, so that the expected pair has to be chosen anew.
    // As b stands straight below a, this means bottom to top.
    edge->assignSlotsForSides(routing::LeftSide, routing::LeftSide);
    edge->reassignSlotsTowardEachOther();
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::BottomSide, routing::TopSide}));
}

void tst_EdgeItemLayout::crossesEntity()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(800, 0));
    EntityItem *middle = addBox(&scene, QStringLiteral("middle"), QPointF(400, 0));
    EdgeItem *edge = addEdge(&scene, a, b);
    const double y = a->sceneBoundingRect().center().y();
    // A level line at half height from a's right side to b's left. The points are set directly,
    // because the test for crossings looks at the route and not at the slots.
    edge->points = {QPointF(a->sceneBoundingRect().right(), y), QPointF(b->sceneBoundingRect().left(), y)};
    QVERIFY(edge->crossesEntity());

    // Its own boxes never count.
    edge->points = {a->sceneBoundingRect().center(), QPointF(a->sceneBoundingRect().center().x(), -300)};
    QVERIFY(!edge->crossesEntity());
    // Around the middle box.
    const double above = middle->sceneBoundingRect().top() - 40;
    // The line passes 40 units above the top of the middle box and comes down again well beyond
    // it.
    edge->points = {QPointF(200, y), QPointF(200, above), QPointF(700, above), QPointF(700, y)};
    QVERIFY(!edge->crossesEntity());

    // A single point has no segment that could cross anything.
    edge->points = {QPointF(0, y)};
    QVERIFY(!edge->crossesEntity());
    edge->points = {QPointF(0, y), QPointF(900, y)};
    // Outside a scene there are no boxes to search, so the answer is false for the very points
    // that give true once the edge is back.
    scene.removeItem(edge);
    QVERIFY(!edge->crossesEntity());
    scene.addItem(edge);
    QVERIFY(edge->crossesEntity());
}

void tst_EdgeItemLayout::autoRouteWithoutRouteAppliesBest()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(600, 0));
    EdgeItem *edge = addEdge(&scene, a, b);
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::RightSide, routing::LeftSide}));
    // Without a current route there is nothing to weigh the candidates against, so the best one is
    // applied directly.
    edge->points.clear();
    // False does not mean that nothing happened. The edge has a new route, but its slots stayed on
    // their sides.
    QVERIFY(!edge->autoRoute());
    QVERIFY(edge->points.size() >= 2);
    QVERIFY(routing::isRectilinearRoute(edge->points));
    QCOMPARE(edge->points.first(), edge->fromSlot->center());
    QCOMPARE(edge->points.last(), edge->toSlot->center());
}

void tst_EdgeItemLayout::autoRouteAppliesBetterRouteOnSameSides()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(600, 0));
    EdgeItem *edge = addEdge(&scene, a, b);
    const QPointF fa = edge->fromSlot->center();
    const QPointF ta = edge->toSlot->center();
    // A needless loop far below between the right sides.
    const QList<QPointF> detour{fa, QPointF(fa.x() + 30, fa.y()), QPointF(fa.x() + 30, 400),
                                QPointF(ta.x() - 30, 400), QPointF(ta.x() - 30, ta.y()), ta};
    edge->applyRoundedPath(detour);
    QVERIFY(!edge->autoRoute());
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::RightSide, routing::LeftSide}));
    QVERIFY(edge->points != detour);
    // Compares lengths and not exact points, so any shorter route for the same sides will do.
    QVERIFY(routing::routeLength(edge->points) < routing::routeLength(detour));
}

void tst_EdgeItemLayout::autoRouteTakesNewSidesAndKeepsOldRoute()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(600, 0));
    EdgeItem *edge = addEdge(&scene, a, b);
    // Both slots face away from the other box, with a route for those sides.
    edge->assignSlotsForSides(routing::LeftSide, routing::RightSide);
    // Gives the edge a proper route for the wrong sides, so that it has something to weigh the new
    // candidates against.
    edge->updatePath();
    const QList<QPointF> old = edge->points;
    QVERIFY(old.size() >= 2);
    // True tells the caller that the slots have changed sides. The points still belong to the old
    // sides, and they stay that way until the route is built again.
    QVERIFY(edge->autoRoute());
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::RightSide, routing::LeftSide}));
    QCOMPARE(edge->points, old);
}

void tst_EdgeItemLayout::autoRouteChangesNothingWhenEveryCandidateCrosses()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(400, 0));
    // One large box beneath both and all around them (a long title makes it wide).
    EntityItem *under = addBox(&scene, QString(140, QLatin1Char('u')), QPointF(-250, -250), 45);
    // Lies beneath the other boxes, but the stacking order makes no difference to whether a route
    // crosses it.
    under->setZValue(-10);
    // Makes sure the large box really surrounds both others by at least 100 units on each side,
    // since its size comes from the title, the rows and the font.
    QVERIFY(under->sceneBoundingRect().contains(
        a->sceneBoundingRect().united(b->sceneBoundingRect()).adjusted(-100, -100, 100, 100)));
    EdgeItem *edge = addEdge(&scene, a, b);
    edge->points.clear();
    const routing::SidePair sides = sidesOf(edge);
    QVERIFY(!edge->autoRoute());
    // Leaving the edge without a route is preferred to applying one that crosses a box, and the
    // slots must not move for a candidate that was rejected.
    QVERIFY(edge->points.isEmpty());
    QCOMPARE(sidesOf(edge), sides);
}

void tst_EdgeItemLayout::autoRouteGuards()
{
    QGraphicsScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), QPointF(0, 0));
    EntityItem *b = addBox(&scene, QStringLiteral("b"), QPointF(600, 0));
    EdgeItem *loop = addEdge(&scene, a, a);
    // A self relationship is turned away at once; there is no better pair of sides to look for.
    QVERIFY(!loop->autoRoute());

    EdgeItem *edge = addEdge(&scene, a, b);
    // The slots face away from each other, which is the situation in which autoRoute() would
    // otherwise change sides and return true. Unchanged sides below therefore show that the guards
    // stopped it in time.
    edge->assignSlotsForSides(routing::LeftSide, routing::RightSide);
    SlotItem *slot = edge->fromSlot;
    edge->fromSlot = nullptr;
    QVERIFY(!edge->autoRoute());
    // The slot goes back before sidesOf() reads it.
    edge->fromSlot = slot;
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::LeftSide, routing::RightSide}));

    scene.removeItem(edge);
    QVERIFY(!edge->autoRoute());
    QCOMPARE(sidesOf(edge), (routing::SidePair{routing::LeftSide, routing::RightSide}));
    // Hands the edge back to the scene, which then deletes it with the other items.
    scene.addItem(edge);
}

void tst_EdgeItemLayout::sceneQueryMatchesFullWalk()
{
    // A crowd of boxes: every edge chooses sides and weighs routes the same way whether the
    // obstacles come from the scene's index or from a walk over every item.
    auto run = [](bool fullWalk) {
        // Set before any edge exists, so the whole run uses one way of finding obstacles.
        EdgeItem::setFullObstacleWalk(fullWalk);
        QGraphicsScene scene;
        QList<EntityItem *> boxes;
        // Six columns 230 apart and rows 190 apart, with offsets from remainders, so the crowd
        // looks irregular but is the same in both runs. Box 8 stands at x = 2 * 230 + 296 % 50 =
        // 506 and y = 190 + 424 % 40 = 214.
        for (int i = 0; i < 30; ++i)
            boxes.append(addBox(&scene, QStringLiteral("t%1").arg(i), QPointF((i % 6) * 230 + (i * 37) % 50, (i / 6) * 190 + (i * 53) % 40), 2 + i % 5));
        QList<EdgeItem *> edges;
        // 7 and 30 have no common factor, so each box is the target of exactly one edge, and 7 * i
        // + 3 does not meet i again modulo 30, so no edge is a self relationship.
        for (int i = 0; i < 30; ++i)
            edges.append(addEdge(&scene, boxes[i], boxes[(i * 7 + 3) % 30]));
        QStringList result;
        // The edges are handled in a fixed order and each goes through the choice of sides, a
        // route, the weighing and the crossing test, so a difference in any of these steps ends up
        // in the text.
        for (EdgeItem *edge : edges) {
            edge->evaluateSidePairs();
            edge->updatePath();
            const bool moved = edge->autoRoute();
            result.append(QStringLiteral("%1 %2 %3 %4").arg(moved).arg(int(edge->fromSlot->side())).arg(int(edge->toSlot->side())).arg(edge->crossesEntity()));
            // Seventeen significant digits tell any two doubles apart, so the runs have to agree
            // exactly and not just nearly.
            for (const QPointF &p : std::as_const(edge->points))
                result.append(QStringLiteral("%1,%2").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17));
        }
        EdgeItem::setFullObstacleWalk(false);
        return result;
    };
    QCOMPARE(run(false), run(true));
}

void tst_EdgeItemLayout::obstacleIndexMatchesSceneQuery()
{
    // Boxes of many sizes, one far away; regions of every size, some only touching a box,
    // one not finite. The index gives the scene query's boxes in the same order.
    QGraphicsScene scene;
    QList<EntityItem *> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.append(addBox(&scene, QStringLiteral("t%1").arg(i), QPointF((i % 8) * 300 + (i * 37) % 90, (i / 8) * 260 + (i * 53) % 70), 1 + i % 7));
    // One very distant box stretches the area the index has to cover, while the others stay
    // crowded near the origin.
    boxes.append(addBox(&scene, QStringLiteral("far"), QPointF(900000, -900000)));
    QList<EntityItem *> stacked;
    // The index is given the boxes topmost first, in the order the scene query reports them, which
    // is what makes the lists comparable element by element.
    for (QGraphicsItem *item : scene.items(Qt::DescendingOrder)) {
        if (item->type() == EntityItem::Type)
            stacked.append(static_cast<EntityItem *>(item));
    }
    const EntityObstacleIndex index(&scene, stacked);
    // The reference answer. The region is tested against the full bounding rectangle, and the
    // inset is applied only to the boxes that were found, so a box touched just at its rim still
    // counts.
    auto viaScene = [&](const QRectF &region, const QGraphicsItem *a, const QGraphicsItem *b) {
        QList<QRectF> obstacles;
        for (QGraphicsItem *item : scene.items(region, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
            if (item->type() == EntityItem::Type && item != a && item != b)
                obstacles.append(routing::insetObstacleRect(item->sceneBoundingRect()));
        }
        return obstacles;
    };
    const QRectF first = boxes[9]->sceneBoundingRect();
    // From a small corner to a region that takes in even the distant box. One encloses box 9,
    // which is itself left out of the answer, one lies clear of all boxes, and one begins half a
    // unit to the right of box 9.
    const QList<QRectF> regions{
        QRectF(0, 0, 10, 10), QRectF(-50, -50, 2600, 1400), QRectF(400, 300, 900, 500),
        first.adjusted(-1, -1, 1, 1), QRectF(-2e6, -2e6, 4e6, 4e6), QRectF(5000, 5000, 10, 10),
        QRectF(first.right() + 0.5, first.top(), 40, 40)};
    for (const QRectF &region : regions)
        QCOMPARE(index.obstaclesIn(region, boxes[9], boxes[3]), viaScene(region, boxes[9], boxes[3]));
    // A region that is not finite gives every box, 41 here, as neither skip argument names one.
    QCOMPARE(index.obstaclesIn(QRectF(0, 0, qInf(), 5), nullptr, nullptr).size(), stacked.size());

    // The count without the list says what the list's size would, right at the bound too.
    QList<QRectF> countedRegions = regions;
    countedRegions.append(QRectF(0, 0, qInf(), 5));
    for (const QRectF &region : std::as_const(countedRegions)) {
        // The casts give both entries the same type, which the braced list needs. Each region is
        // counted once with only box 3 left out and once with box 9 left out too.
        for (const QGraphicsItem *skip : {static_cast<const QGraphicsItem *>(nullptr), static_cast<const QGraphicsItem *>(boxes[9])}) {
            const qsizetype listed = index.obstaclesIn(region, skip, boxes[3]).size();
            // The limits lie right around the true count, because the comparison is strict: with 5
            // boxes listed, more than 4 is true and more than 5 is false.
            for (qsizetype most : {qsizetype(0), listed - 1, listed, listed + 1}) {
                // With an empty list, one less than its size is -1, which is no meaningful limit.
                if (most >= 0)
                    QCOMPARE(index.holdsMoreThan(region, skip, boxes[3], most), listed > most);
            }
        }
    }
}

QTEST_MAIN(tst_EdgeItemLayout)
#include "tst_edgeitem_layout.moc"
