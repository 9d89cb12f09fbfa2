// A relationship edge between entity boxes: registration, slots, foreign-key rows,
// re-taking slots when the boxes move, deferred re-routing and selection follow-ups.
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "singlelinetextitem.h"
#include "slotitem.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QPointer>
#include <QUuid>
#include <QtTest>

namespace {

// The new box is handed to the scene, which owns it from then on. Key rows go in before the other
// rows, so row indexes in the tests count keys first: one key and one other column give rows 0 and
// 1.
EntityItem *addBox(QGraphicsScene *scene, const QString &title, const QPointF &pos,
                   const QStringList &keys = {}, const QStringList &others = {})
{
    auto *box = new EntityItem(title, QSizeF(150, 70));
    scene->addItem(box);
    box->setPos(pos);
    for (const QString &key : keys)
        box->addAttributeRow(key, QStringLiteral("INT"), true, false, false, false);
    for (const QString &other : others)
        box->addAttributeRow(other, QStringLiteral("TEXT"), false, false, false, false);
    return box;
}

// Row names in display order, so one comparison checks the names, their order and their number.
QStringList names(const EntityItem *box)
{
    QStringList result;
    for (const EntityItem::Attribute &a : box->attributes)
        result.append(a.name);
    return result;
}

// The route the router gives for the edge's slots and surroundings right now.
QList<QPointF> freshRoute(const EdgeItem *edge)
{
    // Computed from the current slots without storing anything in the edge. Comparing it with
    // edge->points therefore tells whether the stored route is up to date or stale.
    return edge->computeRoute();
}

} // namespace

// Each test builds its own boxes in a scene that init() creates and cleanup() destroys. The
// routing switches on EdgeItem are static, so they outlive a scene and have to be put back around
// every test.
class tst_EdgeItemEntities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registersWithFacingSlots();
    void selfRelationshipTakesLeftAndRight();
    void nullEndsAreTolerated();
    void foreignKeyRowsLiveWithTheEdge();
    void keptRowsWhenRemovalIsOff();

    void reassignSlotsWhenDirectionChanges();
    void foreignKeysIntoOneSideTakeTheirOwnSpots_data();
    void foreignKeysIntoOneSideTakeTheirOwnSpots();
    void reassignKeepsSlotsOnSameDirection();
    void reassignSelfRelationship();

    void suppressedRoutingChangesNothing();
    void outsideBatchRoutesAtOnce();
    void insideBatchRoutesLater();
    void discardDropsFullReroute();

    void selectionHighlightsRowsAndSlots();
    void groupMoveRefitsEdges();
    void draggedSlotStartsTheRoute();

private:
    // Created in init() and deleted in cleanup(), so no items carry over from one test to the
    // next.
    ERScene *m_scene = nullptr;
    // Set only by the tests that send mouse events. It stays null in the others, where deleting it
    // in cleanup() does nothing.
    ERView *m_view = nullptr;
};

void tst_EdgeItemEntities::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip all the test functions, so nothing runs
    // without the bundled font.
    QVERIFY(!testsupport::registerBundledMonoFont().isEmpty());
}

void tst_EdgeItemEntities::init()
{
    ThemeManager::instance()->setTheme(ThemeKind::Light);
    // A failed QCOMPARE or QVERIFY returns from the test function at once, possibly while routing
    // is suppressed or a batch is open. Both switches are therefore reset here as well as in
    // cleanup().
    EdgeItem::setSuppressRouting(false);
    EdgeItem::setBatchMode(false);
    m_scene = new ERScene;
    m_scene->setSceneRect(0, 0, 1200, 900);
}

void tst_EdgeItemEntities::cleanup()
{
    // The view goes before the scene it shows. cleanup() also runs after a failed test, so the
    // view is deleted here and not at the end of the tests that create it.
    delete m_view;
    m_view = nullptr;
    // Edges before boxes, as the scene does it.
    const QList<QGraphicsItem *> items = m_scene->items();
    // The loop walks a list taken beforehand, so deleting edges does not disturb the iteration.
    // Boxes and slots in the list are left for the scene to delete.
    for (QGraphicsItem *item : items) {
        if (item->type() == EdgeItem::Type)
            delete item;
    }
    delete m_scene;
    m_scene = nullptr;
    // Objects released with deleteLater() are normally freed only when control returns to the
    // event loop. Sending the deferred deletes now keeps them from running in the middle of the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EdgeItem::setSuppressRouting(false);
    EdgeItem::setBatchMode(false);
}

// The boxes lie 400 apart in x and only 20 in y, so the horizontal direction wins: the edge leaves
// on the right of the first box and arrives on the left of the second.
void tst_EdgeItemEntities::registersWithFacingSlots()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 20), {"b_id"});
    auto *edge = new EdgeItem(from, to, false);
    m_scene->addItem(edge);
    QCOMPARE(from->edges, QList<EdgeItem *>({edge}));
    QCOMPARE(to->edges, QList<EdgeItem *>({edge}));
    QVERIFY(edge->fromSlot && edge->toSlot);
    QCOMPARE(edge->fromSlot->side(), EntitySide::Right);
    QCOMPARE(edge->toSlot->side(), EntitySide::Left);
    QCOMPARE(edge->fromSlot->edge(), edge);
    QCOMPARE(edge->toSlot->edge(), edge);
    QCOMPARE(edge->fromSlot->parentItem(), from);
    QCOMPARE(edge->fromCentre, from->sceneBoundingRect().center());
    QCOMPARE(edge->toCentre, to->sceneBoundingRect().center());
    // Below the default z value of 0, so the line is painted behind items that keep the default.
    QCOMPARE(edge->zValue(), -1.0);
    // QUuid::fromString() gives a null id for text it cannot parse, so this checks that the edge's
    // id is a well-formed UUID.
    QVERIFY(!QUuid::fromString(edge->id).isNull());
    // Without foreign keys the creator routes.
    QVERIFY(edge->points.isEmpty());
    QCOMPARE(names(to), QStringList({"b_id"}));

    // Deleting the edge must take it out of both boxes' lists, or they would keep dangling
    // pointers. The slot itself stays with its box and only loses its edge, ready for another one.
    delete edge;
    QVERIFY(from->edges.isEmpty());
    QVERIFY(to->edges.isEmpty());
    QCOMPARE(from->slotItems.size(), 1);
    QCOMPARE(from->slotItems.first()->edge(), nullptr);
}

void tst_EdgeItemEntities::selfRelationshipTakesLeftAndRight()
{
    EntityItem *box = addBox(m_scene, "a", QPointF(100, 100), {"id"});
    auto *edge = new EdgeItem(box, box, false);
    m_scene->addItem(edge);
    // The box is both ends, so the edge is registered twice. Code that walks a box's edges meets a
    // self relationship two times, and deletion has to remove both entries.
    QCOMPARE(box->edges, QList<EdgeItem *>({edge, edge}));
    QVERIFY(edge->fromSlot != edge->toSlot);
    QCOMPARE(edge->fromSlot->side(), EntitySide::Left);
    QCOMPARE(edge->toSlot->side(), EntitySide::Right);
    QCOMPARE(box->slotItems.size(), 2);
    delete edge;
    QVERIFY(box->edges.isEmpty());
    for (SlotItem *slot : box->slotItems)
        QCOMPARE(slot->edge(), nullptr);
}

// An edge with only one end must not register with that box or add rows to it, even though foreign
// keys are asked for. Routing and deleting such an edge have to work too.
void tst_EdgeItemEntities::nullEndsAreTolerated()
{
    EntityItem *box = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    auto *half = new EdgeItem(box, nullptr, true);
    QVERIFY(box->edges.isEmpty());
    QCOMPARE(names(box), QStringList({"id"}));
    half->updatePath();
    delete half;
    EdgeItem none(nullptr, nullptr, true);
    QVERIFY(!none.fromSlot && !none.toSlot);
}

void tst_EdgeItemEntities::foreignKeyRowsLiveWithTheEdge()
{
    EntityItem *parent = addBox(m_scene, "p", QPointF(0, 0), {"id", "code"}, {"name"});
    EntityItem *child = addBox(m_scene, "c", QPointF(400, 0), {"c_id"}, {"code"});
    auto *edge = new EdgeItem(parent, child, true);
    m_scene->addItem(edge);
    // Only the parent's key rows are copied, so "name" does not appear. They are appended in the
    // parent's order after the child's own rows, and "code" is already taken in the child, so the
    // copy becomes "code_2".
    QCOMPARE(names(child), QStringList({"c_id", "code", "id", "code_2"}));
    for (int row : {2, 3}) {
        QVERIFY(child->isAttributeForeignKey(row));
        // The row refers to its edge by id. That link is what lets foreignKeyRowsForEdge() find
        // rows 2 and 3 again.
        QCOMPARE(child->attributeFkEdgeId(row), edge->id);
        QCOMPARE(child->attributeType(row), QStringLiteral("INT"));
    }
    QCOMPARE(child->foreignKeyRowsForEdge(edge), QList<int>({2, 3}));
    // createFKs routes at once.
    QCOMPARE(edge->points, freshRoute(edge));

    // Only the rows that came with the edge disappear. The child's own "code" stays although a
    // parent key has the same name, and the parent is untouched.
    delete edge;
    QCOMPARE(names(child), QStringList({"c_id", "code"}));
    QCOMPARE(names(parent), QStringList({"id", "code", "name"}));
}

void tst_EdgeItemEntities::keptRowsWhenRemovalIsOff()
{
    EntityItem *parent = addBox(m_scene, "p", QPointF(0, 0), {"id"});
    EntityItem *child = addBox(m_scene, "c", QPointF(400, 0), {"c_id"});
    auto *edge = new EdgeItem(parent, child, true);
    m_scene->addItem(edge);
    // Has to be set before the delete, since the rows are removed as part of deleting the edge.
    // The edge still leaves the child's list; only the "id" row remains.
    edge->removeForeignKeysOnDelete = false;
    delete edge;
    QCOMPARE(names(child), QStringList({"c_id", "id"}));
    QVERIFY(child->edges.isEmpty());
}

void tst_EdgeItemEntities::reassignSlotsWhenDirectionChanges()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, false);
    m_scene->addItem(edge);
    edge->updatePath();
    QCOMPARE(edge->fromSlot->side(), EntitySide::Right);

    EdgeItem::setSuppressRouting(true); // only the explicit call moves slots here
    // The second box goes from 400 to the right to 300 straight below, so the facing sides change
    // from Right and Left to Bottom and Top.
    to->setPos(0, 300);
    EdgeItem::setSuppressRouting(false);
    edge->reassignSlotsIfSideChanged();
    QCOMPARE(edge->fromSlot->side(), EntitySide::Bottom);
    QCOMPARE(edge->toSlot->side(), EntitySide::Top);
    QCOMPARE(edge->fromSlot->edge(), edge);
    QCOMPARE(edge->toSlot->edge(), edge);
    QCOMPARE(edge->toCentre, to->sceneBoundingRect().center());
    QCOMPARE(edge->points, freshRoute(edge));
    // A slot alone on the bottom side sits in its middle: half the width across and the full
    // height down in box coordinates, mapped to the scene.
    QCOMPARE(edge->points.first(), from->mapToScene(QPointF(from->rect.width() / 2, from->rect.height())));
    // The released slots were reused: no new slot was made.
    QCOMPARE(from->slotItems.size(), 1);
    QCOMPARE(to->slotItems.size(), 1);
}

// The same spacing is checked for two paths: slots chosen while edges are added one by one, and
// slots chosen again after a move.
void tst_EdgeItemEntities::foreignKeysIntoOneSideTakeTheirOwnSpots_data()
{
    QTest::addColumn<bool>("afterMove");
    QTest::newRow("new lines") << false;
    QTest::newRow("box moved") << true;
}

void tst_EdgeItemEntities::foreignKeysIntoOneSideTakeTheirOwnSpots()
{
    // Lines that face one side of a box leave room for each other's crow's feet.
    QFETCH(bool, afterMove);
    // For the moved case the box starts below the parents, so the edges first take other sides and
    // must all change to the left side later.
    EntityItem *orders = addBox(m_scene, "orders", afterMove ? QPointF(0, 400) : QPointF(500, 0), {"order_id"},
                                {"placed_at", "total", "status"});
    QList<EntityItem *> parents;
    QList<EdgeItem *> edges;
    for (int i = 0; i < 4; ++i) {
        // The parents stand in a column at y = -60, -20, 20 and 60. Being only 40 apart, they
        // would crowd their lines together if the slots did not keep their distance.
        parents.append(addBox(m_scene, QStringLiteral("parent%1").arg(i), QPointF(0, 40 * i - 60),
                              {QStringLiteral("p%1_id").arg(i)}));
        auto *edge = new EdgeItem(parents.last(), orders, true);
        m_scene->addItem(edge);
        edge->updatePath();
        edges.append(edge);
    }
    if (afterMove) {
        // Without suppression the move itself would already re-route the edges. Holding it back
        // leaves the slots on their old sides, so each explicit call has a change to deal with.
        EdgeItem::setSuppressRouting(true);
        orders->setPos(500, 0);
        EdgeItem::setSuppressRouting(false);
        for (EdgeItem *edge : std::as_const(edges))
            edge->reassignSlotsIfSideChanged();
    }
    for (int i = 0; i < edges.size(); ++i) {
        QCOMPARE(edges[i]->toSlot->side(), EntitySide::Left);
        QCOMPARE(edges[i]->points.last(), edges[i]->toSlot->center());
        // Slot positions are in the box's own coordinates, so they can be compared directly with
        // its rect.
        QVERIFY(orders->rect.contains(edges[i]->toSlot->pos()));
        // Comparing each edge with the earlier ones covers every pair once. Ends on the same side
        // must be at least 16 apart in y, and a failure reports the distance found.
        for (int j = 0; j < i; ++j) {
            QVERIFY2(std::abs(edges[i]->toSlot->pos().y() - edges[j]->toSlot->pos().y()) >= 16,
                     qPrintable(QStringLiteral("lines %1 and %2 end %3 apart").arg(j).arg(i)
                                    .arg(std::abs(edges[i]->toSlot->pos().y() - edges[j]->toSlot->pos().y()))));
        }
    }
}

void tst_EdgeItemEntities::reassignKeepsSlotsOnSameDirection()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, false);
    m_scene->addItem(edge);
    edge->updatePath();
    SlotItem *fromSlot = edge->fromSlot;
    SlotItem *toSlot = edge->toSlot;
    const QList<QPointF> route = edge->points;

    EdgeItem::setSuppressRouting(true);
    // The offset becomes 450 across and 60 down, still mostly horizontal, so the facing sides stay
    // the same.
    to->setPos(450, 60);
    EdgeItem::setSuppressRouting(false);
    edge->reassignSlotsIfSideChanged();
    QCOMPARE(edge->fromSlot, fromSlot);
    QCOMPARE(edge->toSlot, toSlot);
    // With unchanged sides the call keeps the slots and does not re-route, so the old points
    // remain even though the box has moved. Only the remembered centre is brought up to date.
    QCOMPARE(edge->points, route);
    QCOMPARE(edge->toCentre, to->sceneBoundingRect().center());
}

void tst_EdgeItemEntities::reassignSelfRelationship()
{
    EntityItem *box = addBox(m_scene, "a", QPointF(100, 100), {"id"});
    auto *edge = new EdgeItem(box, box, false);
    m_scene->addItem(edge);
    // The slots are put on the wrong sides by hand. A box has no direction to itself, so a self
    // relationship must come back to its fixed Left and Right whatever the slots had before.
    edge->fromSlot->setSide(EntitySide::Top);
    edge->toSlot->setSide(EntitySide::Bottom);
    edge->reassignSlotsIfSideChanged();
    QCOMPARE(edge->fromSlot->side(), EntitySide::Left);
    QCOMPARE(edge->toSlot->side(), EntitySide::Right);
    // In box coordinates x = 0 is the left border and x = width the right one, so the slots have
    // really moved and not just changed their side value.
    QCOMPARE(edge->fromSlot->pos().x(), 0.0);
    QCOMPARE(edge->toSlot->pos().x(), box->rect.width());
}

void tst_EdgeItemEntities::suppressedRoutingChangesNothing()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, true);
    m_scene->addItem(edge);
    const QList<QPointF> route = edge->points;
    EdgeItem::setSuppressRouting(true);
    to->setPos(400, 50);
    // Adding a row is a second trigger for re-routing besides moving the box, and suppression has
    // to hold back both.
    to->addAttributeRow(QStringLiteral("more"), QStringLiteral("TEXT"), false, false, false, false);
    QCOMPARE(edge->points, route);
    EdgeItem::setSuppressRouting(false);
}

void tst_EdgeItemEntities::outsideBatchRoutesAtOnce()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, true);
    m_scene->addItem(edge);
    to->setPos(400, 50);
    QCOMPARE(edge->points, freshRoute(edge));
    // Also checked against the slot directly, because a comparison with a fresh route alone would
    // not show that the end followed the box.
    QCOMPARE(edge->points.last().y(), to->mapToScene(edge->toSlot->pos()).y());
}

void tst_EdgeItemEntities::insideBatchRoutesLater()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, true);
    m_scene->addItem(edge);
    const QList<QPointF> route = edge->points;

    EdgeItem::setBatchMode(true);
    // In batch mode a move only leaves a note. The old points stay, a quick re-route is pending
    // and a full one is deferred until the batch ends.
    to->setPos(400, 50);
    QCOMPARE(edge->points, route);
    QVERIFY(edge->isReroutePending());
    QVERIFY(edge->isRerouteDeferred());
    // The quick re-route needs the event loop, which this macro keeps running until the routes
    // match or a second has passed.
    QTRY_COMPARE_WITH_TIMEOUT(edge->points, freshRoute(edge), 1000);
    QVERIFY(!edge->isReroutePending());
    // The quick pass clears only the pending flag. The full re-route is still owed, and ending the
    // batch pays it at once, without the event loop.
    QVERIFY(edge->isRerouteDeferred());

    to->setPos(400, 80);
    EdgeItem::setBatchMode(false);
    QCOMPARE(edge->points, freshRoute(edge));
    QVERIFY(!edge->isRerouteDeferred());
}

void tst_EdgeItemEntities::discardDropsFullReroute()
{
    EntityItem *from = addBox(m_scene, "a", QPointF(0, 0), {"id"});
    EntityItem *to = addBox(m_scene, "b", QPointF(400, 0), {"b_id"});
    auto *edge = new EdgeItem(from, to, true);
    m_scene->addItem(edge);

    EdgeItem::setBatchMode(true);
    to->setPos(400, 50);
    // Must be set before the batch ends, because ending it is what uses up the flag. Set
    // afterwards, it would find the full re-route already done.
    EdgeItem::setDiscardPendingReroutes(true);
    EdgeItem::setBatchMode(false);
    // The quick re-route still ran; the full one was dropped, and the flag is gone.
    QCOMPARE(edge->points, freshRoute(edge));
    QVERIFY(!edge->isReroutePending());
    QVERIFY(!edge->isRerouteDeferred());
    QVERIFY(!EdgeItem::isDiscardingPendingReroutes());
}

void tst_EdgeItemEntities::selectionHighlightsRowsAndSlots()
{
    EntityItem *parent = addBox(m_scene, "p", QPointF(0, 0), {"id"});
    EntityItem *child = addBox(m_scene, "c", QPointF(400, 0), {"c_id"}, {"note"});
    auto *edge = new EdgeItem(parent, child, true);
    m_scene->addItem(edge);
    // Foreign key rows are appended last: "c_id" is row 0, "note" row 1 and the copied "id" row 2.
    const int fkRow = child->attributeCount() - 1;

    edge->setSelected(true);
    // Highlighting is a follow-up that runs from the event loop and not inside setSelected(), so
    // nothing shows until events are processed.
    QVERIFY(!child->nameItems.at(fkRow)->isHighlighted());
    QCoreApplication::processEvents();
    QVERIFY(child->nameItems.at(fkRow)->isHighlighted());
    QVERIFY(child->typeItems.at(fkRow)->isHighlighted());
    QVERIFY(!child->nameItems.at(0)->isHighlighted());
    QVERIFY(!child->nameItems.at(1)->isHighlighted());
    QVERIFY(edge->fromSlot->isRevealed());
    QVERIFY(edge->toSlot->isRevealed());
    QCOMPARE(edge->pen().color(), ThemeManager::instance()->colors().accent);

    edge->setSelected(false);
    QCoreApplication::processEvents();
    QVERIFY(!child->nameItems.at(fkRow)->isHighlighted());
    QVERIFY(!edge->fromSlot->isRevealed());

    // An edge deleted before the follow-up runs is left alone.
    edge->setSelected(true);
    delete edge;
    QCoreApplication::processEvents();
    // The two rows the child started with; the foreign key row went with its edge.
    QCOMPARE(child->attributeCount(), 2);

    // Selecting the key row's cell selects its outgoing edges.
    auto *again = new EdgeItem(parent, child, true);
    m_scene->addItem(again);
    // Qt ignores a selection request on an item without this flag.
    parent->nameItems.at(0)->setFlag(QGraphicsItem::ItemIsSelectable, true);
    parent->selectEdgesOfRow(parent->nameItems.at(0));
    QVERIFY(again->isSelected());
    parent->deselectEdgesOfRow(parent->nameItems.at(0));
    QVERIFY(!again->isSelected());
    // Works from the child's end too, and from the type cell as well as the name cell. Row 2 is
    // the foreign key row again.
    child->selectEdgesOfRow(child->typeItems.at(2));
    QVERIFY(again->isSelected());
}

// Covers three kinds of edge in one drag: a-c and b-c with one moving end, a-b with both ends
// moving, and a self relationship on a moving box.
void tst_EdgeItemEntities::groupMoveRefitsEdges()
{
    m_view = new ERView(nullptr);
    m_view->setScene(m_scene);
    m_view->resize(1000, 700);
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view));

    EntityItem *a = addBox(m_scene, "a", QPointF(50, 50), {"id"});
    EntityItem *b = addBox(m_scene, "b", QPointF(50, 250), {"b_id"});
    EntityItem *c = addBox(m_scene, "c", QPointF(500, 50), {"c_id"});
    QList<EdgeItem *> edges{new EdgeItem(a, c, true), new EdgeItem(b, c, true), new EdgeItem(a, b, true),
                            new EdgeItem(a, a, false)};
    for (EdgeItem *edge : edges) {
        m_scene->addItem(edge);
        edge->updatePath();
    }
    a->setSelected(true);
    b->setSelected(true);

    // Drag a and b far to the right of c: the a-c and b-c edges change direction.
    const QPoint start = m_view->mapFromScene(a->mapToScene(QPointF(4, 34)));
    const QPoint end = start + QPoint(700, 0);
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QVERIFY(EdgeItem::isBatchMode());
    for (int step = 1; step <= 10; ++step) {
        // A move event names no button of its own but lists the left one as held, which is what
        // makes it a drag. Ten steps of 70 pixels resemble a real drag more than one jump.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + (end - start) * step / 10),
                         m_view->viewport()->mapToGlobal(QPointF(start + (end - start) * step / 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &move);
    }
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    // The press opened the batch and the release has to close it. Closing it brings the routes up
    // to date, so they can be compared without waiting.
    QVERIFY(!EdgeItem::isBatchMode());
    QVERIFY(a->pos().x() > 600);

    for (EdgeItem *edge : edges)
        QCOMPARE(edge->points, freshRoute(edge));
    // Box a now lies to the right of c, so their edge leaves a on the left and enters c on the
    // right.
    QCOMPARE(edges.at(0)->fromSlot->side(), EntitySide::Left);
    QCOMPARE(edges.at(0)->toSlot->side(), EntitySide::Right);
}

void tst_EdgeItemEntities::draggedSlotStartsTheRoute()
{
    m_view = new ERView(nullptr);
    m_view->setScene(m_scene);
    m_view->resize(1000, 700);
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view));

    EntityItem *from = addBox(m_scene, "a", QPointF(50, 50), {"id"}, {"x", "y"});
    EntityItem *to = addBox(m_scene, "b", QPointF(500, 50), {"b_id"});
    auto *edge = new EdgeItem(from, to, true);
    m_scene->addItem(edge);
    SlotItem *slot = edge->fromSlot;
    const QPoint start = m_view->mapFromScene(slot->center());
    // The target is 30 below the middle of the bottom border, outside the box. The slot has to
    // stay on the border and change to the bottom side.
    const QPoint end = m_view->mapFromScene(from->mapToScene(QPointF(from->rect.width() / 2,
                                                                     from->rect.height() + 30)));
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 5; ++step) {
        const QPointF p = start + QPointF(end - start) * step / 5.0;
        QMouseEvent move(QEvent::MouseMove, p, m_view->viewport()->mapToGlobal(p), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &move);
    }
    // The edge is highlighted only while its slot is being dragged; the release must clear it
    // again.
    QVERIFY(edge->highlighted);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(slot->side(), EntitySide::Bottom);
    QVERIFY(!edge->highlighted);
    // The same slot object is kept through the drag, and the route starts at its new place.
    QCOMPARE(edge->points.first(), slot->center());
    QCOMPARE(edge->points, freshRoute(edge));
}

QTEST_MAIN(tst_EdgeItemEntities)
#include "tst_edgeitem_entities.moc"
