/*
 * Drives ERScene through its create, add and clear calls and reads the outcome from signals, item
 * lists, graphics effects and rendered images. A test builds its own scene, mostly fills it with
 * addBox, and takes items that the add calls make from the entityAdded signal or from items(). The
 * pulse and the growth of the scene rectangle happen on a later turn of the event loop, so tests
 * wait with QTRY macros or processEvents before looking. ThemeManager and the grid tile switch are
 * shared by the whole process, so a test that changes them puts them back before its checks.
 */
#include "scenerendering.h"
#include "scenetestutil.h"

#include "dialectcatalog.h"
#include "edgeitem.h"
#include "erscene.h"
#include "erview.h"
#include "groupitem.h"
#include "testsupport.h"
#include "textitem.h"
#include "thememanager.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

using scenetest::addBox;
using scenetest::Row;

// The diagram scene on its own: making items, joining boxes, clearing and destroying,
// the selection pulse, the grid and the growth of the scene rectangle.
class tst_ERScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createEdgeRefusesMissingOrForeignEnds_data();
    void createEdgeRefusesMissingOrForeignEnds();
    void createEdgeBetweenTablesAddsForeignKeys();
    void createEdgeWithViewMakesViewLink_data();
    void createEdgeWithViewMakesViewLink();

    void newTableNamedByCountWithKeyRow();
    void newViewAndGroupTakeFirstFreeNumber();
    void newTableTakesDefaultColorsOnlyWhenAllEightSet_data();
    void newTableTakesDefaultColorsOnlyWhenAllEightSet();
    void newNoteAndFrameTakeStoredStyles();

    void pulseShadowsSelectionAndStopsWhenDeselected_data();
    void pulseShadowsSelectionAndStopsWhenDeselected();
    void pulseAlphaStaysWithinRange();
    void largeSelectionGlowsOnlyInView();
    void largeSelectionInViewTakesOutlines_data();
    void largeSelectionInViewTakesOutlines();

    void clearSceneIgnoresReentrantCall();
    void clearSceneKeepsForeignKeyRows();
    void destroyingPopulatedSceneWarnsNothing();
    void clearSceneLeavesWhatIsNotTheDiagram_data();
    void clearSceneLeavesWhatIsNotTheDiagram();

    void sceneRectGrowsAroundItems();
    void gridFromTilesPaintsAsLines_data();
    void gridFromTilesPaintsAsLines();
    void crowdedGridPaintsAsTheTintOfItsLines_data();
    void crowdedGridPaintsAsTheTintOfItsLines();
    void viewportSkipsItsFillOnlyUnderOpaqueBackground_data();
    void viewportSkipsItsFillOnlyUnderOpaqueBackground();
    void sceneRectGrowsAsAroundEveryItem_data();
    void sceneRectGrowsAsAroundEveryItem();
    void gridStandsEveryTwentyUnits();
    void hugeExposedAreaPaintsOnlyBackground_data();
    void hugeExposedAreaPaintsOnlyBackground();
};

// Qt Test calls this once, before the first test. Signal spies hold arguments as QVariant, so the
// pointer types carried by entityAdded and edgeAdded are registered before a spy is built.
void tst_ERScene::initTestCase()
{
    // Called here for its effect; newNoteAndFrameTakeStoredStyles calls it again and uses the
    // returned value as a font family.
    testsupport::registerBundledMonoFont();
    qRegisterMetaType<EntityItem *>();
    qRegisterMetaType<EdgeItem *>();
    // Silences debug output of the default category. Warnings still arrive, as ignoreMessage and
    // WarningCatcher need them.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// Qt Test calls this before each test function and again before each data row, so a theme chosen
// by one row does not carry over to the next.
void tst_ERScene::init()
{
    ThemeManager::instance()->setTheme(ThemeKind::Light);
}

// The two codes are turned into pointers by pick in the test. "from elsewhere" is 2 and 0, so the
// call becomes createEdge(there, here) and must give the foreign-scene warning.
void tst_ERScene::createEdgeRefusesMissingOrForeignEnds_data()
{
    QTest::addColumn<int>("fromCase"); // 0 box here, 1 null, 2 box on another scene
    QTest::addColumn<int>("toCase");
    QTest::addColumn<QString>("warning");
    QTest::newRow("null from") << 1 << 0 << "createEdge: null entity!";
    QTest::newRow("null to") << 0 << 1 << "createEdge: null entity!";
    QTest::newRow("both null") << 1 << 1 << "createEdge: null entity!";
    QTest::newRow("from elsewhere") << 2 << 0 << "createEdge: entity not in this scene!";
    QTest::newRow("to elsewhere") << 0 << 2 << "createEdge: entity not in this scene!";
}

// A refused edge must leave no trace: a null result, no signal, the same number of items, and no
// entry in the edge lists of either box.
void tst_ERScene::createEdgeRefusesMissingOrForeignEnds()
{
    QFETCH(int, fromCase);
    QFETCH(int, toCase);
    QFETCH(QString, warning);

    ERScene scene;
    ERScene other;
    EntityItem *here = addBox(&scene, QStringLiteral("a"), {{"id", "int", true}});
    EntityItem *there = addBox(&other, QStringLiteral("b"), {{"id", "int", true}});
    auto pick = [&](int which) -> EntityItem * {
        return which == 0 ? here : which == 1 ? nullptr : there;
    };
    QSignalSpy added(&scene, &ERScene::edgeAdded);
    const int itemsBefore = int(scene.items().size());

    // The expected message has to be announced before the call that logs it. Qt Test also fails
    // the test if the message never comes, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(scene.createEdge(pick(fromCase), pick(toCase), true), nullptr);
    QCOMPARE(added.size(), 0);
    // The count would differ if a half-made edge had been added to the scene and left there.
    QCOMPARE(int(scene.items().size()), itemsBefore);
    QVERIFY(here->edges.isEmpty());
    QVERIFY(there->edges.isEmpty());
}

// With the last argument true, the key row of the first box is copied to the second: child starts
// with child_id and ends with child_id and parent_id. The copied row carries the id of the edge it
// came from.
void tst_ERScene::createEdgeBetweenTablesAddsForeignKeys()
{
    ERScene scene;
    EntityItem *parent = addBox(&scene, QStringLiteral("parent"), {{"parent_id", "int", true}});
    EntityItem *child = addBox(&scene, QStringLiteral("child"), {{"child_id", "int", true}},
                               QPointF(400, 0));
    QSignalSpy added(&scene, &ERScene::edgeAdded);

    EdgeItem *edge = scene.createEdge(parent, child, true);
    QVERIFY(edge);
    QCOMPARE(edge->scene(), &scene);
    QVERIFY(!edge->isEntityViewEdge());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).value<EdgeItem *>(), edge);
    QCOMPARE(scenetest::rowNames(child), QStringList({"child_id", "parent_id"}));
    QVERIFY(child->attributes.at(1).isForeignKey);
    QCOMPARE(child->attributes.at(1).fkEdgeId, edge->id);
    // The edge must already have a route when createEdge returns; no events are processed in
    // between.
    QVERIFY(edge->points.size() >= 2);

    // A second edge between the same two boxes is allowed. With false it adds no row, so child
    // keeps the two it had.
    EdgeItem *plain = scene.createEdge(parent, child, false);
    QVERIFY(plain);
    QCOMPARE(child->attributeCount(), 2);
}

// The inheritor column says which end gains rows. A view gains them from a table on either side;
// between two views it is the first end. Without createFKs neither end changes, whichever is the
// view.
void tst_ERScene::createEdgeWithViewMakesViewLink_data()
{
    QTest::addColumn<bool>("fromView");
    QTest::addColumn<bool>("toView");
    QTest::addColumn<bool>("createFKs");
    QTest::addColumn<int>("inheritor"); // 0 none, 1 from, 2 to
    QTest::newRow("view to table") << true << false << true << 1;
    QTest::newRow("table to view") << false << true << true << 2;
    QTest::newRow("view to view") << true << true << true << 1;
    QTest::newRow("view to table, no rows") << true << false << false << 0;
    QTest::newRow("table to view, no rows") << false << true << false << 0;
}

void tst_ERScene::createEdgeWithViewMakesViewLink()
{
    QFETCH(bool, fromView);
    QFETCH(bool, toView);
    QFETCH(bool, createFKs);
    QFETCH(int, inheritor);

    ERScene scene;
    // This box has two rows and the other has one, so the count tells the directions apart: a view
    // at the second end must inherit two rows, a view at the first end one.
    EntityItem *from = addBox(&scene, QStringLiteral("from"), {{"from_id", "int", true}, {"label", "text"}},
                              QPointF(), fromView);
    EntityItem *to = addBox(&scene, QStringLiteral("to"), {{"to_id", "int", true}}, QPointF(0, 300),
                            toView);
    const QStringList fromRows = scenetest::rowNames(from);
    const QStringList toRows = scenetest::rowNames(to);
    QSignalSpy added(&scene, &ERScene::edgeAdded);

    EdgeItem *edge = scene.createEdge(from, to, createFKs);
    QVERIFY(edge);
    QVERIFY(edge->isEntityViewEdge());
    QCOMPARE(edge->from, from);
    QCOMPARE(edge->to, to);
    QCOMPARE(added.size(), 1);
    // The source is the end opposite the heir. With code 0 there is no heir, and the test ends
    // after checking that both row lists are as they were.
    EntityItem *heir = inheritor == 1 ? from : inheritor == 2 ? to : nullptr;
    EntityItem *source = inheritor == 1 ? to : from;
    if (!heir) {
        QCOMPARE(scenetest::rowNames(from), fromRows);
        QCOMPARE(scenetest::rowNames(to), toRows);
        return;
    }
    // The view takes the other end's rows, tagged with the link, and adds no foreign keys.
    QCOMPARE(scenetest::rowNames(source), source == from ? fromRows : toRows);
    int inherited = 0;
    // Only rows marked inherited are counted, so rows the view had before the link do not disturb
    // the comparison with the source.
    for (const EntityItem::Attribute &a : std::as_const(heir->attributes)) {
        if (a.inherited) {
            ++inherited;
            QCOMPARE(a.fkEdgeId, edge->id);
            QVERIFY(scenetest::rowNames(source).contains(a.name));
        }
    }
    QCOMPARE(inherited, source->attributeCount());
    QVERIFY(edge->points.size() >= 2);
}

// A table's name comes from the number of tables plus one, without a search for a free title. The
// boxes below are two tables and three views: counting the views too would give table_6 in place
// of table_3.
void tst_ERScene::newTableNamedByCountWithKeyRow()
{
    ERScene scene;
    // Set before the table is made, because the type of its key row is taken from the scene's
    // dialect at that moment.
    scene.dialect = QStringLiteral("PostgreSQL");
    addBox(&scene, QStringLiteral("t1"), {});
    addBox(&scene, QStringLiteral("table_3"), {});
    for (int i = 1; i <= 3; ++i)
        addBox(&scene, QStringLiteral("v%1").arg(i), {}, QPointF(), true);
    QSignalSpy added(&scene, &ERScene::entityAdded);

    scene.addEntityAt(QPointF(120, 80));
    QCOMPARE(added.size(), 1);
    auto *entity = added.at(0).at(0).value<EntityItem *>();
    // Two tables (views do not count): the new one is table_3 although that is taken.
    QCOMPARE(entity->title(), QStringLiteral("table_3"));
    QCOMPARE(entity->pos(), QPointF(120, 80));
    QCOMPARE(entity->scene(), &scene);
    QVERIFY(!QUuid::fromString(entity->storedId).isNull());
    QCOMPARE(entity->attributeCount(), 1);
    // The key row is named after the table, with _id added to the title.
    QCOMPARE(entity->attributes.at(0).name, QStringLiteral("table_3_id"));
    QCOMPARE(entity->attributes.at(0).type, defaultKeyTypeForDialect(QStringLiteral("PostgreSQL")));
    QVERIFY(entity->attributes.at(0).isPrimaryKey);
    QVERIFY(!entity->attributes.at(0).isForeignKey);
    // Six boxes are on the scene by now, but the three views are left out of this count: two
    // tables plus the new one.
    QCOMPARE(scene.entityCount(), 3);
}

// Unlike a new table, a new view does not repeat a title in use. With view_1 and view_3 held by
// views and view_2 by a table, the expected title is view_4.
void tst_ERScene::newViewAndGroupTakeFirstFreeNumber()
{
    ERScene scene;
    addBox(&scene, QStringLiteral("view_1"), {}, QPointF(), true);
    addBox(&scene, QStringLiteral("view_3"), {}, QPointF(), true);
    addBox(&scene, QStringLiteral("view_2"), {}); // a table: not among the views
    QSignalSpy added(&scene, &ERScene::entityAdded);

    scene.addEntityViewAt(QPointF(10, 20));
    QCOMPARE(added.size(), 1);
    auto *view = added.at(0).at(0).value<EntityItem *>();
    QCOMPARE(view->title(), QStringLiteral("view_4"));
    QVERIFY(view->isView());
    // A new view starts without rows, while a new table gets a key row.
    QCOMPARE(view->attributeCount(), 0);
    QCOMPARE(view->pos(), QPointF(10, 20));

    scene.addGroupAt(QPointF(0, 0));
    scene.addGroupAt(QPointF(0, 0));
    QStringList groups;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == GroupItem::Type)
            groups.append(static_cast<GroupItem *>(item)->title());
    }
    // items() lists by stacking order, not by creation, so the titles are sorted before they are
    // compared.
    groups.sort();
    QCOMPARE(groups, QStringList({"group_1", "group_2"}));
    QCOMPARE(added.size(), 1); // frames announce nothing
}

// One row has a full set of colours, and eight more leave out one colour in turn. This catches a
// check that looks at some of the entries but not at others.
void tst_ERScene::newTableTakesDefaultColorsOnlyWhenAllEightSet_data()
{
    QTest::addColumn<int>("invalidEntry"); // -1: all eight valid
    QTest::newRow("all eight") << -1;
    for (int i = 0; i < 8; ++i)
        QTest::newRow(qPrintable(QStringLiteral("entry %1 unset").arg(i))) << i;
}

// Default colours count as a whole: one invalid entry makes new tables and views fall back to the
// colours of a box made without any defaults.
void tst_ERScene::newTableTakesDefaultColorsOnlyWhenAllEightSet()
{
    QFETCH(int, invalidEntry);

    ERScene scene;
    DualThemeColorScheme colors;
    // The array lets one index reach all the colours: 0 to 3 are the light theme, 4 to 7 the dark.
    QColor *entries[] = {&colors.light.background, &colors.light.header, &colors.light.border,
                         &colors.light.text, &colors.dark.background, &colors.dark.header,
                         &colors.dark.border, &colors.dark.text};
    // QColor() is invalid and stands for an unset entry. The others get hues 0, 40 and so on up to
    // 280, all different, so two swapped entries would show in the comparison.
    for (int i = 0; i < 8; ++i)
        *entries[i] = i == invalidEntry ? QColor() : QColor::fromHsv(i * 40, 200, 200);
    scene.defaultEntityColors = colors;

    QSignalSpy added(&scene, &ERScene::entityAdded);
    scene.addEntityAt(QPointF());
    scene.addEntityViewAt(QPointF());
    QCOMPARE(added.size(), 2);
    // The reference for the fallback colours. It is never added to a scene, so no scene owns it
    // and the test deletes it itself.
    auto *plain = new EntityItem(QStringLiteral("plain"), QSizeF(150, 70));
    for (const QList<QVariant> &arguments : std::as_const(added)) {
        auto *entity = arguments.at(0).value<EntityItem *>();
        if (invalidEntry < 0)
            QCOMPARE(entity->colorScheme(), colors);
        else
            QCOMPARE(entity->colorScheme(), plain->colorScheme());
    }
    delete plain;
}

// Stored styles must reach items made afterwards. The values all differ, and for the frame the
// first and last of the six colours are checked, so a shift in the argument order would be
// noticed.
void tst_ERScene::newNoteAndFrameTakeStoredStyles()
{
    ERScene scene;
    QFont font(testsupport::registerBundledMonoFont(), 17);
    scene.setTextItemStyle(font, QColor("#102030"), QColor("#405060"));
    scene.setGroupItemStyle(QColor("#010101"), QColor("#020202"), QColor("#030303"),
                            QColor("#040404"), QColor("#050505"), QColor("#060606"));
    QVERIFY(scene.textItemStyleSet);
    QVERIFY(scene.groupItemStyleSet);

    scene.addTextItemAt(QPointF(5, 6));
    scene.addGroupAt(QPointF(7, 8));
    // The scene holds one note and one frame, so picking by type finds exactly the items just
    // added.
    TextItem *text = nullptr;
    GroupItem *group = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == TextItem::Type)
            text = static_cast<TextItem *>(item);
        else if (item->type() == GroupItem::Type)
            group = static_cast<GroupItem *>(item);
    }
    QVERIFY(text && group);
    QCOMPARE(text->text(), QStringLiteral("Text"));
    QCOMPARE(text->pos(), QPointF(5, 6));
    QCOMPARE(text->font().pointSize(), 17);
    QCOMPARE(text->colorLight(), QColor("#102030"));
    QCOMPARE(text->colorDark(), QColor("#405060"));
    QCOMPARE(group->pos(), QPointF(7, 8));
    QCOMPARE(group->size(), QSizeF(240, 160));
    QCOMPARE(group->fillLight(), QColor("#010101"));
    QCOMPARE(group->textColorDark(), QColor("#060606"));
}

// The accent column chooses the palette colour of the glow: accent for an edge, selection for the
// rest. An edge also gets a smaller blur, 14 against 20.
void tst_ERScene::pulseShadowsSelectionAndStopsWhenDeselected_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<bool>("accent");
    QTest::newRow("edge") << "edge" << qreal(14) << true;
    QTest::newRow("box") << "box" << qreal(20) << false;
    QTest::newRow("note") << "note" << qreal(20) << false;
    QTest::newRow("frame") << "frame" << qreal(20) << false;
}

// All four kinds of item stand on the scene in each row, but one is selected. The check at the end
// runs over all of them, so a shadow left on some other item would fail too.
void tst_ERScene::pulseShadowsSelectionAndStopsWhenDeselected()
{
    QFETCH(QString, what);
    QFETCH(qreal, blur);
    QFETCH(bool, accent);

    ERScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), {{"id", "int", true}});
    EntityItem *b = addBox(&scene, QStringLiteral("b"), {{"id", "int", true}}, QPointF(400, 0));
    EdgeItem *edge = scene.createEdge(a, b, false);
    scene.addTextItemAt(QPointF(0, 300));
    scene.addGroupAt(QPointF(0, 500));
    QGraphicsItem *target = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        if ((what == "note" && item->type() == TextItem::Type)
            || (what == "frame" && item->type() == GroupItem::Type))
            target = item;
    }
    if (what == "edge")
        target = edge;
    else if (what == "box")
        target = a;
    QVERIFY(target);

    target->setSelected(true);
    // Selecting does not start the pulse at once. The macro keeps the event loop running until the
    // timer is active, and only then is the effect read.
    QTRY_VERIFY(scene.pulseTimer->isActive());
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(target->graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), blur);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
    const ThemePalette palette = ThemeManager::instance()->colors();
    const QColor expected = accent ? palette.accent : palette.selection;
    // rgb() leaves the alpha out, which is needed because the pulse keeps changing it.
    QCOMPARE(shadow->color().rgb(), expected.rgb());

    scene.clearSelection();
    QVERIFY(target->graphicsEffect()); // removed at the next turn, not at once
    QTRY_VERIFY(!target->graphicsEffect());
    QVERIFY(!scene.pulseTimer->isActive());
    for (QGraphicsItem *item : scene.items())
        QVERIFY(!item->graphicsEffect());
}

// The steps are called directly instead of waiting for the timer. No events are processed inside
// the loop, so the timer adds no steps of its own and the number of ticks is exact.
void tst_ERScene::pulseAlphaStaysWithinRange()
{
    ERScene scene;
    EntityItem *box = addBox(&scene, QStringLiteral("a"), {});
    box->setSelected(true);
    QTRY_VERIFY(box->graphicsEffect());
    // The pointer is kept through all the steps, so the pulse has to recolour this same effect.
    // Replacing it at each step would leave the pointer dangling.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(box->graphicsEffect());
    QVERIFY(shadow);
    int lowest = 255;
    int highest = 0;
    // One period is 50 ticks; walk a little more than one.
    for (int tick = 0; tick < 60; ++tick) {
        QMetaObject::invokeMethod(&scene, "pulseSelection");
        lowest = qMin(lowest, shadow->color().alpha());
        highest = qMax(highest, shadow->color().alpha());
        // The phase must wrap at one full turn, two pi, and not grow for as long as something is
        // selected.
        QVERIFY(scene.pulsePhase >= 0 && scene.pulsePhase <= 6.283185307179586);
    }
    // Sixty ticks pass through both ends of the swing. The windows are two units wide because a
    // step may fall beside the exact lowest or highest point.
    QVERIFY2(lowest >= 70 && lowest <= 72, qPrintable(QString::number(lowest)));
    QVERIFY2(highest >= 198 && highest <= 200, qPrintable(QString::number(highest)));
}

namespace {

// Forty boxes in ten columns and four rows; a view of 700 x 400 shows a few at zoom 1.
struct Row40
{
    // Box i stands at column i % 10 and row i / 10, so box 20 is at (0, 280) and box 39 at (1980,
    // 420). Centred on (250, 100), the view shows about x -100 to 600 and y -100 to 300, which
    // takes in the positions of columns 0 to 2 and rows 0 to 2.
    Row40()
    {
        for (int i = 0; i < 40; ++i)
            boxes.append(addBox(&scene, QStringLiteral("t%1").arg(i), {{"id", "int", true}},
                                QPointF(220 * (i % 10), 140 * (i / 10))));
        view.setScene(&scene);
        view.setRenderHint(QPainter::Antialiasing);
        // Without scroll bars the viewport keeps its size at any zoom; centerOn can still scroll
        // it.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(700, 400);
        // A fixed rectangle keeps the scrolling range independent of the scene's own rectangle,
        // which can grow.
        view.setSceneRect(-100, -100, 2400, 800);
        view.show();
        view.centerOn(QPointF(250, 100));
    }
    // The result follows the order of boxes, not of selection; the comparison with a fixed list in
    // largeSelectionGlowsOnlyInView relies on that.
    QList<EntityItem *> glowing() const
    {
        QList<EntityItem *> result;
        for (EntityItem *box : boxes) {
            if (qobject_cast<QGraphicsDropShadowEffect *>(box->graphicsEffect()))
                result.append(box);
        }
        return result;
    }
    // Members are destroyed in reverse order, so the view goes before the scene it shows. The
    // scene owns the boxes; the list merely points to them.
    ERScene scene;
    QGraphicsView view;
    QList<EntityItem *> boxes;
};

} // namespace

// With all forty boxes selected, a box glows exactly when it meets the visible area. The
// comparison runs over all the boxes, so a missing glow in view and a needless one out of view
// both fail.
void tst_ERScene::largeSelectionGlowsOnlyInView()
{
    Row40 row;
    for (EntityItem *box : row.boxes)
        box->setSelected(true);
    QTRY_VERIFY(row.scene.pulseTimer->isActive());
    const QRectF shown = row.view.mapToScene(row.view.viewport()->rect()).boundingRect();
    const QList<EntityItem *> glowing = row.glowing();
    QVERIFY(!glowing.isEmpty());
    for (EntityItem *box : row.boxes)
        QCOMPARE(glowing.contains(box), box->sceneBoundingRect().intersects(shown));

    // Scrolled to the far end, the glow follows at the next step of the pulse.
    row.view.centerOn(QPointF(220 * 9, 140 * 3));
    // Scrolling alone does not move the glow. One step is forced here so that the test need not
    // wait for the timer.
    QMetaObject::invokeMethod(&row.scene, "pulseSelection");
    QVERIFY(!row.glowing().contains(row.boxes.first()));
    QVERIFY(row.glowing().contains(row.boxes.last()));

    // A few selected boxes glow wherever they are.
    row.scene.clearSelection();
    // The view still stands at the far right, about x 1600 to 2300, while both of these boxes have
    // x = 0. They must glow although neither can be seen.
    row.boxes.first()->setSelected(true);
    row.boxes.at(20)->setSelected(true);
    QTRY_COMPARE(row.glowing(), (QList<EntityItem *>{row.boxes.first(), row.boxes.at(20)}));
}

void tst_ERScene::largeSelectionInViewTakesOutlines_data()
{
    QTest::addColumn<double>("zoom"); // 0: the whole row fitted in
    QTest::newRow("fitted") << 0.0;
    QTest::newRow("zoomed out until the boxes are drawn plainly") << 0.12;
}

// When many selected boxes are in view at once, they get a drawn outline and no shadow effect. The
// test compares pixels beside a selected and an unselected box, before and after selecting.
void tst_ERScene::largeSelectionInViewTakesOutlines()
{
    QFETCH(double, zoom);
    Row40 row;
    row.view.setBackgroundBrush(Qt::NoBrush);
    row.view.fitInView(row.scene.itemsBoundingRect(), Qt::KeepAspectRatio);
    // setTransform replaces the fitted scale. At 0.12 the view's 2400 x 800 rectangle takes only
    // 288 x 96 pixels, so all the boxes stay in view.
    if (zoom > 0) {
        row.view.setTransform(QTransform::fromScale(zoom, zoom));
        row.view.centerOn(row.boxes.at(10));
    }
    EntityItem *selected = row.boxes.at(10);
    EntityItem *unselected = row.boxes.at(11);
    // Pending events are handled first, so that deferred work caused by a selection is done before
    // the picture is taken.
    const auto picture = [&row] {
        QCoreApplication::processEvents();
        QImage image(row.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        row.view.viewport()->render(&image);
        return image;
    };
    // Just outside the right edge of a box, halfway down the header band.
    const auto besideBox = [&row](EntityItem *box) {
        // The point lies in the box's own coordinates and is mapped to the scene and then to the
        // viewport, so it holds at both zoom levels.
        const QPointF edge = box->mapToScene(QPointF(box->rect.right() + 3.5, 14));
        return row.view.mapFromScene(edge);
    };
    const QImage before = picture();

    for (EntityItem *box : row.boxes) {
        if (box != unselected)
            box->setSelected(true);
    }
    QTRY_VERIFY(row.scene.pulseTimer->isActive());
    QVERIFY2(row.glowing().isEmpty(), "all 39 selected boxes are in view: none glows");
    const QImage after = picture();
    QVERIFY(after.save(testsupport::outputDir("tst_erscene")
                       + QStringLiteral("/selection_outlines_%1.png").arg(zoom > 0 ? QStringLiteral("plain") : QStringLiteral("fitted"))));

    const QColor selection = ThemeManager::instance()->colors().selection;
    // Compares summed differences of red, green and blue to the selection colour. The pixel must
    // come more than 30 closer: one that was 200 away has to end below 170. A slight change from
    // smoothing is not enough.
    const auto towardsSelection = [&selection](const QColor &was, const QColor &now) {
        const auto distance = [&selection](const QColor &c) {
            return std::abs(c.red() - selection.red()) + std::abs(c.green() - selection.green())
                + std::abs(c.blue() - selection.blue());
        };
        return distance(now) < distance(was) - 30;
    };
    const QPoint atSelected = besideBox(selected);
    QVERIFY2(towardsSelection(before.pixelColor(atSelected), after.pixelColor(atSelected)),
             "a selected box without a glow is outlined");
    const QPoint atUnselected = besideBox(unselected);
    QCOMPARE(after.pixelColor(atUnselected), before.pixelColor(atUnselected));

    // A picture of the scene made without a view shows no outline.
    const QRectF around(selected->sceneBoundingRect().topLeft() - QPointF(20, 20), QSizeF(400, 200));
    // Source and target have the same size, so one pixel is one scene unit and the position beside
    // the box is simply its distance from the corner of the area.
    const auto rendered = [&row, &around] {
        QImage image(around.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        row.scene.render(&painter, QRectF(QPointF(), around.size()), around);
        return image;
    };
    const QPoint beside = (selected->mapToScene(QPointF(selected->rect.right() + 3.5, 14)) - around.topLeft()).toPoint();
    const QColor renderedSelected = rendered().pixelColor(beside);
    // The same picture is made again without a selection. Equal pixels mean that the outline
    // belongs to the view's painting and stays out of rendered pictures.
    row.scene.clearSelection();
    QCOMPARE(renderedSelected, rendered().pixelColor(beside));
}

// Deleting a box during the clear emits destroyed, and a handler may call clearScene again. The
// bulkOperation flag is set while the clear runs and must be down again when it ends.
void tst_ERScene::clearSceneIgnoresReentrantCall()
{
    ERScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), {{"id", "int", true}});
    EntityItem *b = addBox(&scene, QStringLiteral("b"), {{"id", "int", true}}, QPointF(300, 0));
    scene.createEdge(a, b, true);
    int nested = 0;
    connect(a, &QObject::destroyed, &scene, [&] {
        ++nested;
        QVERIFY(scene.bulkOperation);
        scene.clearScene(); // must return at once
    });

    scene.clearScene();
    // Exactly one: the box is deleted once, and the inner call does not start a second round of
    // deletions.
    QCOMPARE(nested, 1);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!scene.bulkOperation);
}

void tst_ERScene::clearSceneKeepsForeignKeyRows()
{
    ERScene scene;
    EntityItem *parent = addBox(&scene, QStringLiteral("parent"), {{"parent_id", "int", true}});
    EntityItem *child = addBox(&scene, QStringLiteral("child"), {{"child_id", "int", true}},
                               QPointF(300, 0));
    EdgeItem *edge = scene.createEdge(parent, child, true);
    QCOMPARE(child->attributeCount(), 2);
    // The clear deletes boxes and edges in no fixed order: a child box still standing when
    // the edge goes keeps its foreign-key row.
    const QPointer<EntityItem> standing(child);
    // Stays at -1 if the child was deleted before the edge; in that case childWentFirst makes the
    // test pass.
    int rowsWhenEdgeWent = -1;
    bool childWentFirst = false;
    connect(edge, &QObject::destroyed, &scene, [&] {
        childWentFirst = !standing;
        if (standing)
            rowsWhenEdgeWent = standing->attributeCount();
    });
    // Connected after createEdge, so it sees no change from adding the row, only those made while
    // clearing.
    connect(child, &EntityItem::structureChanged, &scene, [&] {
        QFAIL("a foreign-key row was removed while clearing");
    });

    scene.clearScene();
    QVERIFY(childWentFirst || rowsWhenEdgeWent == 2);
    QVERIFY(scene.items().isEmpty());
}

// The catcher is built before the scene and outlives it, so warnings from building, event handling
// and destruction are all collected.
void tst_ERScene::destroyingPopulatedSceneWarnsNothing()
{
    scenetest::WarningCatcher warnings;
    {
        auto *scene = new ERScene;
        QList<EntityItem *> boxes;
        for (int i = 0; i < 6; ++i)
            boxes.append(addBox(scene, QStringLiteral("t%1").arg(i), {{"id", "int", true}},
                                QPointF(i * 250, (i % 2) * 200)));
        EntityItem *view = addBox(scene, QStringLiteral("v"), {}, QPointF(0, 500), true);
        for (int i = 0; i + 1 < boxes.size(); ++i)
            scene->createEdge(boxes.at(i), boxes.at(i + 1), true);
        scene->createEdge(boxes.at(0), boxes.at(0), false); // self-relationships
        scene->createEdge(boxes.at(0), boxes.at(0), false);
        scene->createEdge(boxes.at(2), view, true);          // view link
        scene->createEdge(view, boxes.at(3), false);
        scene->addTextItemAt(QPointF(0, -200));
        scene->addGroupAt(QPointF(-300, -300));
        // Selecting a box and running the event loop gives the deferred selection work a chance to
        // start, so the scene is not destroyed in a merely idle state.
        boxes.at(1)->setSelected(true);
        QCoreApplication::processEvents();
        delete scene;
    }
    QVERIFY2(warnings.caught().isEmpty(), qPrintable(warnings.caught().join('\n')));
}

void tst_ERScene::clearSceneLeavesWhatIsNotTheDiagram_data()
{
    QTest::addColumn<bool>("holdsBox");
    QTest::newRow("an item of its own") << false;
    QTest::newRow("an item holding a box") << true;
}

void tst_ERScene::clearSceneLeavesWhatIsNotTheDiagram()
{
    // Boxes and edges go; an item the diagram does not own leaves the scene whole, and a
    // box it holds goes with the rest of the diagram.
    QFETCH(bool, holdsBox);
    ERScene scene;
    EntityItem *a = addBox(&scene, QStringLiteral("a"), {{"id", "int", true}});
    EntityItem *b = addBox(&scene, QStringLiteral("b"), {{"id", "int", true}}, QPointF(300, 0));
    QPointer<EdgeItem> edge = scene.createEdge(a, b, true);
    QPointer<EntityItem> first = a;
    QPointer<EntityItem> second = b;
    // This item lives on the stack, so clearScene must hand it back and not delete it. It is
    // declared after the scene and is therefore destroyed first.
    QGraphicsRectItem foreign(0, 0, 40, 40);
    auto *marker = new QGraphicsRectItem(5, 5, 10, 10, &foreign);
    scene.addItem(&foreign);
    if (holdsBox)
        b->setParentItem(&foreign);
    QVERIFY(edge);

    {
        scenetest::WarningCatcher warnings;
        scene.clearScene();
        // One warning is expected in both rows: the foreign item is reported once, and the box it
        // may hold adds none.
        QCOMPARE(warnings.caught().size(), 1);
    }
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!edge);
    QVERIFY(!first);
    QVERIFY(!second);
    QCOMPARE(foreign.scene(), nullptr);
    // The marker is still there, and in the second row the box has been taken out from beside it.
    QCOMPARE(foreign.childItems(), QList<QGraphicsItem *>{marker});
}

void tst_ERScene::sceneRectGrowsAroundItems()
{
    ERScene scene;
    QCOMPARE(scene.sceneRect(), QRectF(-2000, -2000, 4000, 4000));
    auto *inside = new QGraphicsRectItem(0, 0, 100, 100);
    scene.addItem(inside);
    QCoreApplication::processEvents();
    QCOMPARE(scene.sceneRect(), QRectF(-2000, -2000, 4000, 4000));

    // The right edge is 2000 + 100 = 2100, and the margin of 300 makes 2400. Without NoPen, half
    // the default pen width would be added to the item's bounds and the exact comparison would
    // fail. The left side stays, since 2000 - 300 is well inside.
    auto *far = new QGraphicsRectItem(0, 0, 100, 100);
    far->setPen(Qt::NoPen);
    far->setPos(2000, -50);
    scene.addItem(far); // reaches x = 2100
    QTRY_COMPARE(scene.sceneRect().right(), 2400.0);
    QCOMPARE(scene.sceneRect().left(), -2000.0);

    // Never shrinks.
    delete far;
    QCoreApplication::processEvents();
    QCOMPARE(scene.sceneRect().right(), 2400.0);
}

// Grid lines are 20 units apart, so the zoom sets the cell in pixels: 0.75 gives 15, 1.37 gives
// 27.4 and 0.15 gives 3. The scroll values move the grid so that it does not begin at the
// viewport's corner.
void tst_ERScene::gridFromTilesPaintsAsLines_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<bool>("dark");
    QTest::newRow("zoom 1") << 1.0 << 0 << false;
    QTest::newRow("zoom 1, scrolled, dark") << 1.0 << 13 << true;
    QTest::newRow("zoom 0.5, lines thinner than a pixel") << 0.5 << 7 << false;
    QTest::newRow("zoom 0.75, a cell of 15 pixels") << 0.75 << 333 << false;
    QTest::newRow("zoom 2, lines stroked two pixels wide") << 2.0 << 5 << false;
    QTest::newRow("zoom 1.37, no whole cell: lines") << 1.37 << 3 << false;
    QTest::newRow("zoom 0.15, lines three pixels apart") << 0.15 << 3 << false;
}

// The repeated cell is only an economy: the view shows the same pixels as when every line
// is drawn, the edges of the viewport included.
void tst_ERScene::gridFromTilesPaintsAsLines()
{
    QFETCH(double, zoom);
    QFETCH(int, scroll);
    QFETCH(bool, dark);
    ThemeManager *themes = ThemeManager::instance();
    const ThemePalette colors = themes->colors();
    const ThemeKind theme = themes->kind();
    themes->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);
    ERScene scene;
    ERView view;
    view.setScene(&scene);
    // Neither side is a multiple of 20, so at zoom 1 some cells are cut by the viewport's edge:
    // 403 is twenty cells and 3 pixels.
    view.resize(403, 301);
    view.setZoom(zoom);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + scroll);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + scroll / 2);

    // The switch is static and acts on all scenes. It is turned off for the reference picture and
    // on again right after, so later tests run with tiles.
    ERScene::setGridTilesEnabled(false);
    const QImage lines = view.viewport()->grab().toImage();
    ERScene::setGridTilesEnabled(true);
    const QImage tiles = view.viewport()->grab().toImage();
    // The palette and kind are restored before the comparisons, because a failed comparison
    // returns from the function at once.
    themes->setColors(colors, theme);
    tiles.save(testsupport::outputDir("tst_erscene") + QStringLiteral("/grid_tiles_%1.png").arg(QTest::currentDataTag()));
    QCOMPARE(tiles.size(), lines.size());
    QVERIFY(tiles == lines);
    // Two blank pictures would also be equal; this rules out that both grabs came out black.
    QVERIFY(tiles.pixelColor(10, 10) != QColor(Qt::black));
}

// The spacing is 20 units times the zoom: 2.8 pixels at 0.14, 2 at 0.1, 1.54 at 0.077 and 0.4 at
// 0.02. At 0.004 it is 0.08 pixel.
void tst_ERScene::crowdedGridPaintsAsTheTintOfItsLines_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("dark");
    QTest::newRow("zoom 0.14") << 0.14 << false;
    QTest::newRow("zoom 0.1, dark") << 0.1 << true;
    QTest::newRow("zoom 0.077, a fitted large diagram") << 0.077 << false;
    QTest::newRow("zoom 0.02") << 0.02 << true;
    QTest::newRow("zoom 0.004, no line drawn: bare background") << 0.004 << false;
}

// Lines less than three pixels apart are painted as one even tint: from any distance the
// view looks as it did with every line drawn, and no pixel is far from it.
void tst_ERScene::crowdedGridPaintsAsTheTintOfItsLines()
{
    QFETCH(double, zoom);
    QFETCH(bool, dark);
    ThemeManager *themes = ThemeManager::instance();
    const ThemePalette colors = themes->colors();
    const ThemeKind theme = themes->kind();
    themes->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);
    ERScene scene;
    ERView view;
    view.setScene(&scene);
    view.resize(403, 301);
    view.setZoom(1.0);
    // scale() multiplies the current transform, so starting from zoom 1 gives exactly the factor
    // of the row.
    view.scale(zoom, zoom);

    ERScene::setGridTilesEnabled(false);
    // RGB32 stores a pixel as one QRgb, which lets mean read the scan lines directly.
    const QImage lines = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ERScene::setGridTilesEnabled(true);
    const QImage tint = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Read while the row's theme is still in force; after the restore below, the colour could
    // belong to the other theme.
    const QColor background = themes->colors().background;
    themes->setColors(colors, theme);
    tint.save(testsupport::outputDir("tst_erscene") + QStringLiteral("/grid_tint_%1.png").arg(QTest::currentDataTag()));
    QCOMPARE(tint.size(), lines.size());

    // Averages one channel over the whole picture: 0 is red, 1 green, 2 blue. Equal means say that
    // the pictures look alike from afar.
    const auto mean = [](const QImage &image, int channel) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                sum += channel == 0 ? qRed(row[x]) : channel == 1 ? qGreen(row[x]) : qBlue(row[x]);
        }
        return sum / (image.width() * image.height());
    };
    for (int channel = 0; channel < 3; ++channel)
        QVERIFY2(std::abs(mean(tint, channel) - mean(lines, channel)) <= 1.5,
                 qPrintable(QStringLiteral("channel %1: tint %2, lines %3")
                                .arg(channel).arg(mean(tint, channel)).arg(mean(lines, channel))));
    // Guards what an average can hide: half the pixels too light and half too dark would give the
    // right mean, but not a largest difference of 6 or less.
    const int farthest = scenetest::largestChannelDifference(tint, lines);
    QVERIFY2(farthest <= 6, qPrintable(QString::number(farthest)));
    // A tint, not the bare background, wherever lines were drawn.
    QCOMPARE(tint.pixelColor(200, 150) != background, lines.pixelColor(200, 150) != background);
}

void tst_ERScene::viewportSkipsItsFillOnlyUnderOpaqueBackground_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("alpha");     // of the background override; -1 for the theme's own
    QTest::addColumn<int>("thenAlpha"); // the override changed to before the second paint
    QTest::newRow("theme background, cells from a tile") << 1.0 << -1 << -1;
    QTest::newRow("theme background, lines at zoom 1.37") << 1.37 << -1 << -1;
    QTest::newRow("opaque override") << 0.75 << 255 << 255;
    QTest::newRow("translucent override") << 1.0 << 90 << 90;
    QTest::newRow("opaque, then translucent") << 1.0 << 255 << 90;
    QTest::newRow("translucent, then opaque") << 1.37 << 90 << 255;
}

// The viewport leaves out its own fill where the scene covers every pixel: what shows is
// the same as with the fill, and nothing of what lay there before shows through.
void tst_ERScene::viewportSkipsItsFillOnlyUnderOpaqueBackground()
{
    QFETCH(double, zoom);
    QFETCH(int, alpha);
    QFETCH(int, thenAlpha);
    ERScene scene;
    auto *box = new QGraphicsRectItem(0, 0, 120, 80);
    box->setBrush(Qt::darkCyan);
    scene.addItem(box);
    ERView view;
    view.setScene(&scene);
    view.resize(403, 301);
    view.setZoom(zoom);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 7);
    // A negative value turns the override off. The colour is still assigned then, and std::max
    // keeps its alpha within the range QColor accepts.
    const auto setOverride = [&](int a) {
        scene.backgroundOverrideEnabled = a >= 0;
        scene.backgroundOverrideColor = QColor(200, 120, 40, std::max(a, 0));
    };
    // Over magenta, so that a pixel nobody painted shows.
    const auto render = [&] {
        // The picture is filled before the viewport paints, so magenta shows through where neither
        // the viewport's fill nor the scene covers it.
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        view.viewport()->render(&image);
        return image;
    };
    setOverride(alpha);
    // The first picture is thrown away. It makes the viewport paint under the first background, so
    // that the second paint has to follow the change in opacity.
    render();
    setOverride(thenAlpha);
    const QImage painted = render();
    // The attribute tells Qt that the widget paints all its pixels itself. It may be set when the
    // last background was the theme's own or has alpha 255, but not at 90, where what lies below
    // matters.
    QCOMPARE(view.viewport()->testAttribute(Qt::WA_OpaquePaintEvent), thenAlpha < 0 || thenAlpha == 255);

    // The same view painted as a plain viewport paints: its fill first.
    view.viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QImage filled = render();
    QCOMPARE(painted.size(), filled.size());
    QVERIFY(painted == filled);
}

void tst_ERScene::sceneRectGrowsAsAroundEveryItem_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("an item moved out") << 0;
    QTest::newRow("an item grown out") << 1;
    QTest::newRow("a child moved out") << 2;
    QTest::newRow("a small rectangle set from elsewhere, then a nudge") << 3;
}

// Only the changed items are looked at; the rectangle must still be the one uniting every
// item with its margin.
void tst_ERScene::sceneRectGrowsAsAroundEveryItem()
{
    // At the start all items lie well inside the 4000 x 4000 rectangle. The child has its own case
    // because its scene position depends on its parent: at (-1000, 800) inside a parent at (-1500,
    // 1500) it stands at (-2500, 2300).
    QFETCH(int, change);
    ERScene scene;
    auto *moved = new QGraphicsRectItem(0, 0, 100, 100);
    scene.addItem(moved);
    auto *parent = new QGraphicsRectItem(0, 0, 100, 100);
    parent->setPos(-1500, 1500);
    scene.addItem(parent);
    auto *child = new QGraphicsRectItem(0, 0, 50, 50, parent);
    QCoreApplication::processEvents();
    const QRectF start = scene.sceneRect();

    switch (change) {
    case 0:
        moved->setPos(2500, -2600);
        break;
    case 1:
        moved->setRect(-3000, 0, 100, 3000);
        break;
    case 2:
        child->setPos(-1000, 800);
        break;
    default:
        // The new rectangle is too small for the parent item, which does not change afterwards.
        // After the nudge of the other item, the left side must still reach beyond -1800, the
        // parent's -1500 less the margin, so looking at the nudged item alone would not be enough.
        scene.setSceneRect(QRectF(-1600, -100, 1800, 1800));
        moved->moveBy(1, 0);
        break;
    }
    // Taken after the change but before events run. The expected result unites this rectangle with
    // the bounds of all items, so it can grow but not shrink.
    const QRectF before = scene.sceneRect();
    QCoreApplication::processEvents();
    QCOMPARE(scene.sceneRect(), before.united(scene.itemsBoundingRect().adjusted(-300, -300, 300, 300)));
    QVERIFY(scene.sceneRect() != start);
}

namespace {

// Columns of image whose middle row holds colour.
QList<int> columnsOf(const QImage &image, const QColor &colour)
{
    QList<int> columns;
    // For a picture 100 pixels high this is row 53, which lies between the lines at 40 and 60.
    const int y = image.height() / 2 + 3; // between horizontal lines
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y).rgb() == colour.rgb())
            columns.append(x);
    }
    return columns;
}

QImage renderArea(ERScene &scene, const QRectF &source, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // Without this mode a source of other proportions would be fitted with bars at the sides, and
    // the bars would stay magenta.
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), source, Qt::IgnoreAspectRatio);
    return image;
}

} // namespace

void tst_ERScene::gridStandsEveryTwentyUnits()
{
    ERScene scene;
    const ThemePalette palette = ThemeManager::instance()->colors();
    // One pixel is one unit. The half-unit shift makes the area run from 0.5 to 200.5, which
    // leaves out the line at 0 and takes in those from 20 to 200: ten lines.
    const QImage image = renderArea(scene, QRectF(0.5, 0.5, 200, 100), QSize(200, 100));
    image.save(testsupport::outputDir("tst_erscene") + "/grid_zoom1.png");
    const QList<int> gridColumns = columnsOf(image, palette.grid);
    QCOMPARE(gridColumns.size(), 10);
    for (int i = 1; i < gridColumns.size(); ++i)
        QCOMPARE(gridColumns.at(i) - gridColumns.at(i - 1), 20);
    QCOMPARE(image.pixelColor(10, 50).rgb(), palette.background.rgb());

    // With the grid hidden and an override colour set, all 200 columns of the row must have that
    // colour.
    scene.gridVisible = false;
    scene.backgroundOverrideEnabled = true;
    scene.backgroundOverrideColor = QColor("#123456");
    const QImage plain = renderArea(scene, QRectF(0.5, 0.5, 200, 100), QSize(200, 100));
    QCOMPARE(columnsOf(plain, QColor("#123456")).size(), 200);
}

void tst_ERScene::hugeExposedAreaPaintsOnlyBackground_data()
{
    QTest::addColumn<QRectF>("source");
    QTest::newRow("two million wide") << QRectF(-1000000, -1000000, 2000000, 1000000);
    QTest::newRow("1e9 wide") << QRectF(-5e8, -2.5e8, 1e9, 5e8);
    QTest::newRow("tall only") << QRectF(0, -1e7, 100, 1e7);
}

// Drawing line by line over such areas would mean a huge number of lines, so the scene has to
// leave the grid out and fill with the background.
void tst_ERScene::hugeExposedAreaPaintsOnlyBackground()
{
    QFETCH(QRectF, source);

    ERScene scene;
    const ThemePalette palette = ThemeManager::instance()->colors();
    const QImage image = renderArea(scene, source, QSize(200, 100));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() != palette.background.rgb())
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not background").arg(x).arg(y)));
        }
    }
}

// This main function creates the application object that the views and widgets above need before
// they can be built.
QTEST_MAIN(tst_ERScene)
#include "tst_erscene.moc"
