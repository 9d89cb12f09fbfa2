// The entity box's layout, connection slots, kind switch, painting, focused row and id.
#include "edgeitem.h"
#include "entityitem.h"
#include "entitytestutil.h"
#include "erscene.h"
#include "singlelinetextitem.h"
#include "slotitem.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QFontMetricsF>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextLayout>
#include <QUuid>
#include <QtTest>

using entitytest::Row;

// Checks EntityItem through its members as well as its public calls, mostly on boxes that
// entitytest::addBox puts into a scene local to the test. The expected numbers share one layout: a
// minimum box of 140 x 40, a header 28 high, rows from y = 33 in steps of 18, a margin of 10 at
// each side and a gap of 16 between names and types. A change to that layout has to be carried
// through these tests together. The tests also share the ThemeManager singleton, which init() puts
// back to the light theme, so their order does not matter.
class tst_EntityItemGeometry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests, and init() before each test function and again
    // before each of its data rows.
    void initTestCase();
    void init();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row the table adds.
    void freshBoxIsMinimal_data();
    void freshBoxIsMinimal();
    void titleStaysInsideTheHeader();
    void heightFollowsVisibleRows_data();
    void heightFollowsVisibleRows();
    void longTypePushesWidth();
    void veryLongTextGrowsTheBox();
    void wideBoxMeasuresEachCellAsAlone();

    void slotForScenePointPicksFacingSide_data();
    void slotForScenePointPicksFacingSide();
    void releasedSlotIsReused();
    void freeSlotStaysInsideTheBox();
    void pointsOnTheBoxFindItsParts_data();
    void pointsOnTheBoxFindItsParts();

    void viewKindClearsKeysOneWay();
    void rowFontsFollowKeys();

    void paintUsesPaletteOrOverride_data();
    void paintUsesPaletteOrOverride();
    void cornersOfTableAndView();
    void themeColorSchemeFallsBackOnPalette();
    void textColorFollowsThemeAndOverride();
    void renderPictures();

    void focusFrameFollowsTheRow();
    void idIsAStableUuid();

private:
    // Kept out of the private slots above, because Qt Test would take a slot there for a test of
    // its own.
    void renderScene(QGraphicsScene *scene, const QString &file);
};

void tst_EntityItemGeometry::initTestCase()
{
    // Text widths depend on the font, so the bundled one has to be registered before a box is laid
    // out. If this fails, Qt Test runs none of the tests.
    QVERIFY(!testsupport::registerBundledMonoFont().isEmpty());
}

void tst_EntityItemGeometry::init()
{
    // A test that ends in the dark theme, or returns early from a failed check, would otherwise
    // hand that theme on to the next one and change its expected colours.
    ThemeManager::instance()->setTheme(ThemeKind::Light);
}

void tst_EntityItemGeometry::freshBoxIsMinimal_data()
{
    QTest::addColumn<QSizeF>("size");
    // The sizes lie below, near and above the minimum box, to show that the size given to the
    // constructor does not decide the box's size.
    QTest::newRow("small") << QSizeF(10, 10);
    QTest::newRow("loader size") << QSizeF(150, 70);
    QTest::newRow("large") << QSizeF(500, 300);
}

void tst_EntityItemGeometry::freshBoxIsMinimal()
{
    QFETCH(QSizeF, size);
    EntityItem box(QStringLiteral("t"), size);
    QCOMPARE(box.rect, QRectF(0, 0, 140, 40));
    // The bounds reach 3 beyond the rectangle on each side: 140 + 2 * 3 = 146 wide and 40 + 2 * 3
    // = 46 high.
    QCOMPARE(box.boundingRect(), QRectF(-3, -3, 146, 46));
}

void tst_EntityItemGeometry::titleStaysInsideTheHeader()
{
    EntityItem shortBox(QStringLiteral("t"), QSizeF(150, 70));
    const QFontMetricsF fm(shortBox.titleText_->font());
    const qreal advance = fm.horizontalAdvance(QStringLiteral("t"));
    // A short title is centred in the 140 wide box. With an advance of 8 it would start at (140 -
    // 8) / 2 = 66.
    QCOMPARE(shortBox.titleText_->pos().x(), (140 - advance) * 0.5);
    // The title is centred in the 28 high header but never starts above y = 2. A font 20 high
    // gives y = 4, while one 26 high would give 1 and is held at 2.
    QCOMPARE(shortBox.titleText_->pos().y(), qMax((28 - fm.height()) * 0.5, 2.0));

    // Sixty wide letters do not fit into 140, so the box has to grow and still keep the title 10
    // away from its left edge.
    EntityItem longBox(QString(60, QLatin1Char('w')), QSizeF(150, 70));
    QVERIFY(longBox.rect.width() > 140);
    QVERIFY(longBox.titleText_->pos().x() >= 10);
    QVERIFY(longBox.titleText_->pos().y() >= 2);
}

void tst_EntityItemGeometry::heightFollowsVisibleRows_data()
{
    QTest::addColumn<int>("perspective");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<int>("visibleCells");
    // With visible rows the height is 45 + 18 * rows, so three rows give 99, two give 81 and one
    // gives 63. With none it is the minimum of 40 and not 45. Each visible row counts as two
    // cells, its name and its type.
    QTest::newRow("full") << int(Full) << 99.0 << 6;
    QTest::newRow("keys and foreign keys") << int(NamePrimaryForeign) << 81.0 << 4;
    QTest::newRow("primary keys") << int(NamePrimary) << 63.0 << 2;
    QTest::newRow("name only") << int(NameOnly) << 40.0 << 0;
    // No perspective is meant by 7 here. Such a value has to show every row rather than hide them
    // or fail.
    QTest::newRow("unknown value is full") << 7 << 99.0 << 6;
}

void tst_EntityItemGeometry::heightFollowsVisibleRows()
{
    QFETCH(int, perspective);
    QFETCH(qreal, height);
    QFETCH(int, visibleCells);
    ERScene scene;
    // One row is a primary key, one a foreign key and one neither, so that each narrower
    // perspective hides exactly one row more.
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"),
                                         {{"id", "INT", true}, {"ref", "INT", false, false, true},
                                          {"note", "TEXT"}});
    box->setPerspective(perspective);
    QCOMPARE(box->rect.height(), height);
    int shown = 0;
    for (SingleLineTextItem *cell : box->nameItems + box->typeItems)
        shown += cell->isVisible() ? 1 : 0;
    QCOMPARE(shown, visibleCells);
    // Visible rows stack from y = 33 in steps of 18.
    qreal y = 33;
    for (int row = 0; row < box->attributeCount(); ++row) {
        // A hidden row takes up no height, so y moves on only for visible rows.
        if (!box->isRowVisible(row))
            continue;
        QCOMPARE(box->nameItems.at(row)->pos(), QPointF(10, y));
        y += 18;
    }
}

void tst_EntityItemGeometry::longTypePushesWidth()
{
    ERScene scene;
    const QString longType = QStringLiteral("VARCHAR(2000) NOT NULL DEFAULT 'x'");
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"),
                                         {{"id", "INT", true}, {"description", longType}});
    // This is the font of the second row, which has no key and so is not bold. Measuring the long
    // type in the bold font of row 0 would ask for a larger width than the cell has.
    const QFontMetricsF normal(box->typeItems.at(1)->font());
    qreal maxName = 0;
    qreal maxType = 0;
    for (int row = 0; row < 2; ++row) {
        maxName = qMax(maxName, box->nameItems.at(row)->naturalWidth());
        maxType = qMax(maxType, box->typeItems.at(row)->naturalWidth());
    }
    // Shows that the long type is measured in full and not cut short. Without it, the width check
    // below would also hold for a shortened text. The 0.01 allows for rounding between the two
    // ways of measuring.
    QVERIFY(maxType >= normal.horizontalAdvance(longType) - 0.01);
    // The widest name and the widest type count even when they stand in different rows, because
    // the columns are shared. The 16 is the gap between them and the 20 is the margin of 10 on
    // both sides.
    QCOMPARE(box->rect.width(), maxName + 16 + maxType + 20);
    for (int row = 0; row < 2; ++row) {
        SingleLineTextItem *type = box->typeItems.at(row);
        // Types are aligned to the right, so the end of each one lies 10 inside the right edge
        // whatever its own length.
        QCOMPARE(type->pos().x() + type->naturalWidth(), box->rect.width() - 10);
    }
}

void tst_EntityItemGeometry::veryLongTextGrowsTheBox()
{
    ERScene scene;
    const QString huge(10000, QLatin1Char('n'));
    QElapsedTimer timer;
    timer.start();
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {{huge, huge}});
    // The name and the type are the same text in the same font, so the box has to hold that width
    // twice, plus the gap and the margins.
    QVERIFY(box->rect.width() > box->nameItems.first()->naturalWidth() * 2);
    // The limit is far above what a layout should take, so that a slow machine passes and only a
    // runaway layout fails.
    QVERIFY2(timer.elapsed() < 5000, "a long name must not hang the layout");
}

namespace {

// What one unwrapped line of text measures, laid out here on the test's own thread.
struct LineOnItsOwn
{
    qreal advance;
    QSizeF size;
};

// Measures the text with a QTextLayout of its own, so the result owes nothing to the cells' code.
// The numbers are copied out because the line belongs to the layout, which ends with this
// function.
LineOnItsOwn layOutAlone(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line needs a width before it can be measured. This one is far wider than the texts used
    // here, so it sets no limit on them.
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return {line.horizontalAdvance(), QSizeF(line.naturalTextWidth(), line.height())};
}

} // namespace

// A box of thousands of cells has them measured on several threads at once: every cell
// must measure what it measures alone, in its own font (bold keys, italic foreign keys),
// whatever its script, and the box must be as wide as its widest row.
void tst_EntityItemGeometry::wideBoxMeasuresEachCellAsAlone()
{
    const QStringList stems{QStringLiteral("column_"), QStringLiteral("Ünïcode_"),
                            QStringLiteral("имя_"), QStringLiteral("名前_"),
                            QStringLiteral("عمود_"), QStringLiteral("AVATAR WAVE ")};
    const QStringList types{QStringLiteral("VARCHAR(40)"), QStringLiteral("INT"),
                            QStringLiteral("DECIMAL(10,2)"), QStringLiteral("Tv")};
    QJsonArray rows;
    for (int row = 0; row < 3000; ++row) {
        // Six stems and four types repeat at different rates, so the pairs come round only after
        // 12 rows. The factor 7919 gives each row its own number and so its own text, which keeps
        // a mixed-up result from matching by chance.
        rows.append(QJsonObject{{QStringLiteral("name"), stems.at(row % stems.size()) + QString::number(row * 7919)},
                                {QStringLiteral("type"), types.at(row % types.size())},
                                {QStringLiteral("isPrimaryKey"), row % 11 == 0},
                                {QStringLiteral("isUniqueKey"), false},
                                {QStringLiteral("isForeignKey"), row % 5 == 0}});
    }
    ERScene scene;
    auto *box = new EntityItem(QStringLiteral("wide"), QSizeF(150, 70));
    scene.addItem(box);
    // The rows arrive in a single fromJson call, so that the box has all 6000 cells to measure
    // together. Adding them one by one would not test the same thing.
    box->fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("wide")},
                              {QStringLiteral("title"), QStringLiteral("wide")},
                              {QStringLiteral("attributes"), rows}});
    QCOMPARE(box->attributeCount(), 3000);

    qreal maxName = 0;
    qreal maxType = 0;
    for (int row = 0; row < box->attributeCount(); ++row) {
        for (SingleLineTextItem *cell : {box->nameItems.at(row), box->typeItems.at(row)}) {
            // The cell's own text and font are used, so this compares measurements only. That the
            // fonts follow the keys is checked on rows 0 and 5 further down.
            const LineOnItsOwn alone = layOutAlone(cell->toPlainText(), cell->font());
            QCOMPARE(cell->naturalWidth(), alone.advance);
            // A line that falls back on another font for its script can be taller than the cell's
            // font, so the larger of the two heights counts. The same holds for the advance and
            // the natural width of the text, and the rectangle adds 2 on every side.
            const qreal height = qMax(QFontMetricsF(cell->font()).height(), alone.size.height());
            QCOMPARE(cell->boundingRect(),
                     QRectF(-2, -2, qMax(alone.advance, alone.size.width()) + 4, height + 4));
        }
        maxName = qMax(maxName, box->nameItems.at(row)->naturalWidth());
        maxType = qMax(maxType, box->typeItems.at(row)->naturalWidth());
    }
    // Row 0 is a primary key (0 % 11 is 0). Row 5 is a foreign key only, since 5 % 5 is 0 but 5 %
    // 11 is not. Without these two checks the loop would also pass if all cells had the plain
    // font.
    QVERIFY(box->nameItems.at(0)->font().bold());
    QVERIFY(box->nameItems.at(5)->font().italic());
    QCOMPARE(box->rect.width(), qMax(maxName + 16 + maxType + 20, 140.0));
}

void tst_EntityItemGeometry::slotForScenePointPicksFacingSide_data()
{
    QTest::addColumn<QPointF>("offset"); // from the box centre
    QTest::addColumn<int>("side");
    QTest::addColumn<QPointF>("slotPos"); // item coordinates, box 140 x 40
    QTest::newRow("far right") << QPointF(500, 30) << int(EntitySide::Right) << QPointF(140, 20);
    QTest::newRow("far left") << QPointF(-500, -30) << int(EntitySide::Left) << QPointF(0, 20);
    QTest::newRow("below") << QPointF(10, 200) << int(EntitySide::Bottom) << QPointF(70, 40);
    QTest::newRow("above") << QPointF(-10, -200) << int(EntitySide::Top) << QPointF(70, 0);
    // Both distances are 50 here, so neither direction is longer and the top or bottom side wins
    // over left and right. At the centre both are 0, and a vertical distance of 0 counts as top.
    QTest::newRow("tie goes to bottom") << QPointF(50, 50) << int(EntitySide::Bottom) << QPointF(70, 40);
    QTest::newRow("tie goes to top") << QPointF(50, -50) << int(EntitySide::Top) << QPointF(70, 0);
    QTest::newRow("centre itself is top") << QPointF(0, 0) << int(EntitySide::Top) << QPointF(70, 0);
}

void tst_EntityItemGeometry::slotForScenePointPicksFacingSide()
{
    QFETCH(QPointF, offset);
    QFETCH(int, side);
    QFETCH(QPointF, slotPos);
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {}, QPointF(300, 200));
    QCOMPARE(box->rect.size(), QSizeF(140, 40));
    // The bounds reach equally far beyond the box on all sides, so their centre is also the centre
    // of the 140 x 40 rectangle: (300 + 70, 200 + 20) = (370, 220).
    const QPointF centre = box->sceneBoundingRect().center();
    SlotItem *slot = box->slotForScenePoint(centre + offset);
    QVERIFY(slot);
    QCOMPARE(int(slot->side()), side);
    QCOMPARE(slot->pos(), slotPos);
    QCOMPARE(slot->parentItem(), box);
    QCOMPARE(box->slotItems.size(), 1);
}

void tst_EntityItemGeometry::releasedSlotIsReused()
{
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {});
    // An edge without ends is enough here. It only has to occupy a slot, since a slot without an
    // edge counts as free and would be handed out again.
    EdgeItem holder(nullptr, nullptr, false);
    SlotItem *first = box->slotForScenePoint(QPointF(1000, 20));
    first->setEdge(&holder);
    SlotItem *second = box->slotForScenePoint(QPointF(-1000, 20));
    // The first slot is taken by the edge, so the point on the other side has to get a new one.
    QVERIFY(second != first);
    second->setEdge(&holder);
    QCOMPARE(box->slotItems.size(), 2);

    box->releaseSlot(first);
    // Releasing takes the edge off and hides the slot but does not delete it. The pointer stays
    // valid, which the next lines rely on.
    QCOMPARE(first->edge(), nullptr);
    QVERIFY(!first->isRevealed());
    SlotItem *again = box->slotForScenePoint(QPointF(70, 1000));
    // The free slot is moved to the side that is asked for, here from right to bottom, and the
    // number of slots stays at 2.
    QCOMPARE(again, first);
    QCOMPARE(again->side(), EntitySide::Bottom);
    QCOMPARE(box->slotItems.size(), 2);
    // The edge is declared after the scene and so is destroyed before it. It is taken off the
    // slots first, so that none of them is left pointing at a dead edge.
    second->setEdge(nullptr);
    first->setEdge(nullptr);

    // A slot of another box is not released.
    EntityItem *other = entitytest::addBox(&scene, QStringLiteral("o"), {});
    SlotItem *foreign = other->freeSlot();
    foreign->setEdge(&holder);
    box->releaseSlot(foreign);
    QCOMPARE(foreign->edge(), &holder);
    foreign->setEdge(nullptr);
    // Releasing no slot has to be accepted and do nothing.
    box->releaseSlot(nullptr);
}

void tst_EntityItemGeometry::freeSlotStaysInsideTheBox()
{
    EntityItem box(QStringLiteral("t"), QSizeF(150, 70));
    EdgeItem holder(nullptr, nullptr, false);
    SlotItem *a = box.freeSlot();
    // The first free slot lies 10 below the header, at y = 28 + 10, and the next one would be 20
    // further down.
    QCOMPARE(a->pos(), QPointF(8, 38));
    a->setEdge(&holder);
    SlotItem *b = box.freeSlot();
    // (8, 58) lies below the 40-high box and is clamped into it.
    QCOMPARE(b->pos(), QPointF(8, 40));
    // The second slot has no edge yet, so asking again returns the same slot instead of adding a
    // third.
    QCOMPARE(box.freeSlot(), b);
    a->setEdge(nullptr);
}

void tst_EntityItemGeometry::pointsOnTheBoxFindItsParts_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("moved");
    for (const bool moved : {false, true}) {
        const char *const suffix = moved ? " after a move and a wider row" : "";
        for (const char *part : {"title", "name", "type", "margin", "slot"})
            QTest::addRow("%s%s", part, suffix) << QString::fromLatin1(part) << moved;
    }
}

// The scene finds the boxes through its index and their parts under them: a point on a
// cell finds the cell above its box, one on the outer half of a connection square (beyond
// the box's bounds) finds the square, also after the box moved and grew.
void tst_EntityItemGeometry::pointsOnTheBoxFindItsParts()
{
    QFETCH(QString, part);
    QFETCH(bool, moved);
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {{"id", "INT", true}, {"name", "TEXT"}},
                                         QPointF(300, 200));
    entitytest::addBox(&scene, QStringLiteral("other"), {{"id", "INT", true}}, QPointF(0, 0));
    // This lookup comes before the move on purpose. The scene has then been searched once with the
    // old positions, and the later lookups must not rely on what it found out at that time.
    QVERIFY(!scene.items(QPointF(-5000, -5000)).size());
    if (moved) {
        box->setPos(1200, -400);
        box->addAttributeRow(QStringLiteral("a_much_longer_column_name_than_the_box_had"), QStringLiteral("TEXT"),
                             false, false, false, false);
    }
    // The point lies far to the right, so the slot sits on the right edge, which the wider row has
    // pushed outward when the box was changed.
    SlotItem *slot = box->slotForScenePoint(box->sceneBoundingRect().center() + QPointF(5000, 0));
    QVERIFY(slot);
    QCOMPARE(slot->side(), EntitySide::Right);
    const int last = box->attributeCount() - 1;

    QGraphicsItem *expected = box;
    // This is the point for the margin case. It lies 2 inside the bottom left corner, left of the
    // cells, which start at x = 10, and below the last row, so that only the box itself is there.
    QPointF point = box->mapToScene(box->rect.bottomLeft() + QPointF(2, -2));
    if (part == "title") {
        expected = box->titleText_;
    } else if (part == "name") {
        expected = box->nameItems.at(last);
    } else if (part == "type") {
        expected = box->typeItems.at(last);
    } else if (part == "slot") {
        expected = slot;
        // Beyond the box's bounds, still on the square.
        point = slot->scenePos() + QPointF(4.5, 0);
        QVERIFY(!box->sceneBoundingRect().contains(point));
    }
    // For the title and the cells the point is the middle of their own shape. The box and the slot
    // keep the points chosen above.
    if (expected != box && expected != slot)
        point = expected->mapToScene(expected->shape().boundingRect().center());

    QList<QGraphicsItem *> found;
    // The scene lists the items at a point from the topmost down, so the first one left is what a
    // click would meet. The cell layer is skipped because it is none of the parts asked for.
    for (QGraphicsItem *item : scene.items(point)) {
        if (item->type() != DiagramItemType::EntityCellLayer)
            found.append(item);
    }
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.first(), expected);
    // The point on the slot lies outside the box's bounds, so the box cannot be expected there.
    if (expected != slot)
        QVERIFY(found.contains(box));
    // A rubber band over the box selects the box alone, not its parts.
    scene.setSelectionArea(QPainterPath());
    QPainterPath band;
    // The band reaches 10 beyond the bounds and so touches the cells, the title and the slot as
    // well, which must all stay unselected.
    band.addRect(box->sceneBoundingRect().adjusted(-10, -10, 10, 10));
    scene.setSelectionArea(band);
    QCOMPARE(scene.selectedItems(), QList<QGraphicsItem *>{box});
}

void tst_EntityItemGeometry::viewKindClearsKeysOneWay()
{
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"),
                                         {{"id", "INT", true}, {"code", "TEXT", false, true},
                                          {"ref", "INT", false, false, true}});
    // Gives the foreign key an edge id, so that there is something to clear when the kind changes.
    box->setAttributeForeignKey(2, QStringLiteral("edge-1"));
    QVERIFY(box->nameItems.at(0)->isUnderlined());
    QCOMPARE(box->nameItems.at(0)->font().weight(), QFont::Bold);

    box->setKind(EntityKind::View);
    for (int row = 0; row < 3; ++row) {
        const EntityItem::Attribute &a = box->attributes.at(row);
        QVERIFY(!a.isPrimaryKey && !a.isUniqueKey && !a.isForeignKey && !a.isKey);
        QVERIFY(a.fkEdgeId.isEmpty());
        QCOMPARE(box->nameItems.at(row)->font().weight(), QFont::Normal);
        QVERIFY(!box->nameItems.at(row)->font().italic());
        QVERIFY(!box->nameItems.at(row)->isUnderlined());
    }
    // Table-only operations do nothing on a view.
    box->setAttributeKeyFlags(0, true, false);
    box->setAttributeForeignKey(0, QStringLiteral("edge-2"));
    QVERIFY(!box->isAttributePrimaryKey(0));
    QVERIFY(!box->isAttributeForeignKey(0));

    // Going back to a table does not bring the keys back. They were erased when the box became a
    // view, not just hidden.
    box->setKind(EntityKind::Table);
    QVERIFY(!box->isAttributePrimaryKey(0));
    QVERIFY(box->attributeFkEdgeId(2).isEmpty());
}

void tst_EntityItemGeometry::rowFontsFollowKeys()
{
    ERScene scene;
    EntityItem *table = entitytest::addBox(&scene, QStringLiteral("t"),
                                           {{"id", "INT", true}, {"code", "TEXT", false, true},
                                            {"ref", "INT", false, false, true}, {"plain", "TEXT"}});
    struct Expect { bool bold; bool italic; bool underlined; };
    // In row order: a primary key is bold with its name underlined, a unique key is bold, a
    // foreign key is italic and a row without keys is plain.
    const Expect expected[] = {{true, false, true}, {true, false, false}, {false, true, false},
                               {false, false, false}};
    for (int row = 0; row < 4; ++row) {
        const QFont name = table->nameItems.at(row)->font();
        const QFont type = table->typeItems.at(row)->font();
        QCOMPARE(name.weight() == QFont::Bold, expected[row].bold);
        QCOMPARE(type.weight() == QFont::Bold, expected[row].bold);
        QCOMPARE(name.italic(), expected[row].italic);
        QCOMPARE(type.italic(), expected[row].italic);
        QCOMPARE(table->nameItems.at(row)->isUnderlined(), expected[row].underlined);
        QVERIFY(!table->typeItems.at(row)->isUnderlined());
    }

    // Inherited view rows are italic and never bold, even with a key flag.
    EntityItem *view = entitytest::addBox(&scene, QStringLiteral("v"), {}, QPointF(), true);
    // The first flag asks for a primary key and the last one marks the row as inherited, which has
    // to win over the key.
    view->addAttributeRow(QStringLiteral("id"), QStringLiteral("INT"), true, false, false, true);
    QVERIFY(view->attributes.first().inherited);
    QCOMPARE(view->nameItems.first()->font().weight(), QFont::Normal);
    QVERIFY(view->nameItems.first()->font().italic());
    QVERIFY(!view->nameItems.first()->isUnderlined());
}

void tst_EntityItemGeometry::paintUsesPaletteOrOverride_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("bodyOverride");
    QTest::addColumn<QColor>("headerOverride");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("body");
    QTest::addColumn<QColor>("header");
    QTest::addColumn<QColor>("outline");

    const ThemePalette light = ThemeManager::lightColors();
    const ThemePalette dark = ThemeManager::darkColors();
    // A transparent override stands for no override, and so does an invalid colour. Both have to
    // lead to the palette's colour.
    const QColor none(Qt::transparent);
    const QColor invalid;
    QTest::newRow("light defaults") << false << none << none << false << light.surface
                                    << light.header << QColor(Qt::black);
    QTest::newRow("dark defaults") << true << none << none << false << dark.surface << dark.header
                                   << QColor(0xa0, 0xa0, 0xa4);
    QTest::newRow("light selected") << false << none << none << true << light.surface
                                    << light.header << light.selection;
    QTest::newRow("dark selected") << true << none << none << true << dark.surface << dark.header
                                   << dark.selection;
    // An override changes the body or the header only. The outline keeps the colour it has without
    // overrides.
    QTest::newRow("light overrides") << false << QColor(200, 30, 30) << QColor(30, 160, 30) << false
                                     << QColor(200, 30, 30) << QColor(30, 160, 30) << QColor(Qt::black);
    QTest::newRow("dark overrides") << true << QColor(20, 20, 120) << QColor(120, 90, 0) << false
                                    << QColor(20, 20, 120) << QColor(120, 90, 0) << QColor(0xa0, 0xa0, 0xa4);
    QTest::newRow("invalid overrides, light") << false << invalid << invalid << false
                                              << light.surface << light.header << QColor(Qt::black);
    QTest::newRow("invalid overrides, dark") << true << invalid << invalid << false << dark.surface
                                             << dark.header << QColor(0xa0, 0xa0, 0xa4);
}

void tst_EntityItemGeometry::paintUsesPaletteOrOverride()
{
    QFETCH(bool, dark);
    QFETCH(QColor, bodyOverride);
    QFETCH(QColor, headerOverride);
    QFETCH(bool, selected);
    QFETCH(QColor, body);
    QFETCH(QColor, header);
    QFETCH(QColor, outline);

    ThemeManager::instance()->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {{"id", "INT", true}});
    // Only the fields of the current theme are set, so the test also fails if painting reads those
    // of the other theme.
    if (dark) {
        box->bgDark = bodyOverride;
        box->hdrDark = headerOverride;
    } else {
        box->bgLight = bodyOverride;
        box->hdrLight = headerOverride;
    }
    const QImage image = entitytest::paintBox(box, selected);
    // In this 140 wide box with short texts, x = 70 lies between the name and the type. The
    // heights 50 and 14 are in the body and in the header.
    QCOMPARE(entitytest::pixelAt(image, 70, 50).rgb(), body.rgb());
    QCOMPARE(entitytest::pixelAt(image, 70, 14).rgb(), header.rgb());
    // The 2-wide outline is centred on the left edge; the middle of the side is solid.
    QCOMPARE(entitytest::pixelAt(image, 0, 45).rgb(), outline.rgb());
    // The lower end of the header, at y = 28, is drawn as a line in the outline's colour.
    QCOMPARE(entitytest::pixelAt(image, 70, 28).rgb(), outline.rgb());
}

void tst_EntityItemGeometry::cornersOfTableAndView()
{
    ERScene scene;
    EntityItem *table = entitytest::addBox(&scene, QStringLiteral("t"), {{"id", "INT", true}});
    EntityItem *view = entitytest::addBox(&scene, QStringLiteral("v"), {{"id", "INT"}}, QPointF(), true);
    // Pixel (1, 1) lies on the outline of a corner of radius 6 and well outside one of
    // radius 12; pixel (3, 3) inside the one and on the outline of the other.
    const QRgb untouched = QColor(255, 0, 255).rgb();
    const QImage tableImage = entitytest::paintBox(table, false);
    const QImage viewImage = entitytest::paintBox(view, false);
    QVERIFY(entitytest::pixelAt(tableImage, 1, 1).rgb() != untouched);
    QCOMPARE(entitytest::pixelAt(viewImage, 1, 1).rgb(), untouched);
    QCOMPARE(entitytest::pixelAt(tableImage, 3, 3).rgb(), ThemeManager::lightColors().header.rgb());
    QVERIFY(entitytest::pixelAt(viewImage, 3, 3).rgb() != ThemeManager::lightColors().header.rgb());
}

void tst_EntityItemGeometry::themeColorSchemeFallsBackOnPalette()
{
    EntityItem box(QStringLiteral("t"), QSizeF(150, 70));
    DualThemeColorScheme defaults = box.colorScheme();
    const ThemePalette light = ThemeManager::lightColors();
    const ThemePalette dark = ThemeManager::darkColors();
    QCOMPARE(defaults.light.background, light.surface);
    QCOMPARE(defaults.light.header, light.header);
    QCOMPARE(defaults.light.border, QColor(Qt::black));
    QCOMPARE(defaults.light.text, light.text);
    QCOMPARE(defaults.dark.background, dark.surface);
    QCOMPARE(defaults.dark.border, QColor(0xa0, 0xa0, 0xa4));
    QCOMPARE(defaults.dark.text, dark.text);

    // The fixed palettes count, not the current theme.
    ThemeManager::instance()->setTheme(ThemeKind::Dark);
    // Both halves of the scheme are filled at once, so switching the theme must not change either
    // of them.
    QCOMPARE(box.colorScheme(), defaults);

    // Invalid colours are stored as given and read as not set.
    EntityColorScheme odd{QColor(), QColor(1, 2, 3), QColor(), QColor(Qt::transparent)};
    box.setColorScheme({odd, odd});
    // The fields keep the invalid colours. The palette steps in only when the scheme is read, so
    // what was given is not replaced in storage.
    QVERIFY(!box.bgLight.isValid());
    QVERIFY(!box.fgDark.isValid());
    const EntityColorScheme seen = box.themeColorScheme(true);
    QCOMPARE(seen.background, dark.surface);
    QCOMPARE(seen.header, QColor(1, 2, 3));
    QCOMPARE(seen.border, dark.border);
    QCOMPARE(seen.text, dark.text);
}

void tst_EntityItemGeometry::textColorFollowsThemeAndOverride()
{
    ERScene scene;
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"), {{"id", "INT", true}});
    QCOMPARE(box->titleText_->defaultTextColor(), ThemeManager::lightColors().text);
    ThemeManager::instance()->setTheme(ThemeKind::Dark);
    // Changing the theme is enough to recolour a box in the scene, with no call on the box itself.
    QCOMPARE(box->titleText_->defaultTextColor(), ThemeManager::darkColors().text);
    QCOMPARE(box->nameItems.first()->defaultTextColor(), ThemeManager::darkColors().text);

    box->txtDark = QColor(250, 200, 0);
    // Writing the field directly tells nobody, so the texts take the new colour only after this
    // call.
    box->onThemeChanged();
    QCOMPARE(box->typeItems.first()->defaultTextColor(), QColor(250, 200, 0));
    // Recolouring must leave the text itself as it was.
    QCOMPARE(box->nameItems.first()->toPlainText(), QStringLiteral("id"));

    // An invalid override is no colour: the palette text, not black on a dark body.
    box->txtDark = QColor();
    box->applyTextColors();
    QCOMPARE(box->titleText_->defaultTextColor(), ThemeManager::darkColors().text);
    // A row added later has to get the same colour as the existing ones, without another call.
    box->addAttributeRow(QStringLiteral("x"), QStringLiteral("INT"), false, false, false, false);
    QCOMPARE(box->nameItems.last()->defaultTextColor(), ThemeManager::darkColors().text);
}

void tst_EntityItemGeometry::renderScene(QGraphicsScene *scene, const QString &file)
{
    const QRectF source = scene->itemsBoundingRect().adjusted(-20, -20, 20, 20);
    // The image has two pixels for each scene unit, so the pictures stay sharp. The margin of 20
    // around the items keeps the outlines off the border.
    QImage image(source.size().toSize() * 2, QImage::Format_ARGB32);
    image.fill(ThemeManager::instance()->colors().background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene->render(&painter, QRectF(QPointF(0, 0), image.size()), source);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // A failed save marks the test as failed but returns only from this function, so the caller
    // still goes on to finish its drag.
    QVERIFY(image.save(testsupport::outputDir(QStringLiteral("tst_entityitem_geometry")) + "/" + file));
}

void tst_EntityItemGeometry::renderPictures()
{
    for (const bool dark : {false, true}) {
        ThemeManager::instance()->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);
        ERScene scene;
        EntityItem *table = entitytest::addBox(
            &scene, QStringLiteral("customer"),
            {{"customer_id", "BIGINT", true}, {"email", "VARCHAR(200)", false, true},
             {"region_id", "INT", false, false, true}, {"note", "TEXT"}}, QPointF(0, 0));
        EntityItem *view = entitytest::addBox(&scene, QStringLiteral("active_customers"), {},
                                              QPointF(260, 0), true);
        view->inheritAttributesFrom(table, QStringLiteral("link"));

        EntityItem *selected = entitytest::addBox(&scene, QStringLiteral("selected"),
                                                  {{"id", "INT", true}, {"name", "TEXT"}},
                                                  QPointF(0, 160));
        selected->setSelected(true);

        EntityItem *colored = entitytest::addBox(&scene, QStringLiteral("colored"),
                                                 {{"id", "INT", true}, {"label", "TEXT"}},
                                                 QPointF(260, 160));
        colored->setColorScheme({{QColor(255, 240, 200), QColor(240, 180, 60), QColor(150, 90, 0),
                                  QColor(90, 40, 0)},
                                 {QColor(40, 30, 10), QColor(110, 70, 10), QColor(240, 180, 60),
                                  QColor(255, 230, 180)}});

        EntityItem *dragged = entitytest::addBox(&scene, QStringLiteral("dragging"),
                                                 {{"a", "INT", true}, {"b", "TEXT"}, {"c", "TEXT"}},
                                                 QPointF(0, 280));
        // The start takes a point in the scene, while the move below takes one in the box's own
        // coordinates. The box stands at y = 280, so mixing them up would give a different gap.
        dragged->onAttributeDragStarted(dragged->nameItems.at(0),
                                        dragged->mapToScene(QPointF(20, 40)));
        // y = 33 + 2 * 18 = 69 is the top of the third row, so the gap is 2, between b and c.
        dragged->onAttributeDragMoved(QPointF(20, 33 + 2 * 18));
        QVERIFY(dragged->dragActive);
        QCOMPARE(dragged->dropGap, 2);

        renderScene(&scene, dark ? QStringLiteral("entities_dark.png")
                                 : QStringLiteral("entities_light.png"));
        // The drag ends only after the picture is taken, since the picture is meant to show it
        // under way.
        dragged->finishAttributeDrag();
    }
}

void tst_EntityItemGeometry::focusFrameFollowsTheRow()
{
    ERScene scene;
    QGraphicsView view(&scene);
    view.resize(600, 400);
    view.show();
    view.activateWindow();
    // Items in a scene get the keyboard focus only while a window showing it is active, so without
    // this wait the checks below could fail by chance.
    QVERIFY(QTest::qWaitForWindowActive(&view));

    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("t"),
                                         {{"a", "INT", true}, {"b", "TEXT"}});
    EntityItem *other = entitytest::addBox(&scene, QStringLiteral("o"), {{"x", "INT"}},
                                           QPointF(300, 0));

    box->nameItems.at(0)->beginEditing();
    QCOMPARE(box->activeRow, 0);
    QVERIFY(box->nameItems.at(0)->isFocusFrameVisible());
    QVERIFY(box->typeItems.at(0)->isFocusFrameVisible());

    box->typeItems.at(0)->beginEditing();
    // Lets work that was put off until the event loop runs take place before the checks. Moving
    // from the name to the type takes the focus off one cell and gives it to another, and the row
    // must stay active through that.
    QCoreApplication::processEvents();
    QCOMPARE(box->activeRow, 0);
    QVERIFY(box->nameItems.at(0)->isFocusFrameVisible());
    QVERIFY(box->typeItems.at(0)->isFocusFrameVisible());

    box->nameItems.at(1)->beginEditing();
    QCoreApplication::processEvents();
    QCOMPARE(box->activeRow, 1);
    QVERIFY(!box->nameItems.at(0)->isFocusFrameVisible());
    QVERIFY(!box->typeItems.at(0)->isFocusFrameVisible());
    QVERIFY(box->typeItems.at(1)->isFocusFrameVisible());

    other->nameItems.at(0)->beginEditing();
    QCoreApplication::processEvents();
    // A box has no active row, -1, once the focus is on none of its cells. Each box keeps its own
    // value, so the other one now has row 0.
    QCOMPARE(box->activeRow, -1);
    QVERIFY(!box->nameItems.at(1)->isFocusFrameVisible());
    QCOMPARE(other->activeRow, 0);

    scene.clearFocus();
    QCoreApplication::processEvents();
    QCOMPARE(other->activeRow, -1);
}

void tst_EntityItemGeometry::idIsAStableUuid()
{
    EntityItem box(QStringLiteral("t"), QSizeF(150, 70));
    // A new box has no id. The first call of id() makes one and stores it, and later calls and
    // toJson() return that same id, so that references to the box stay good.
    QVERIFY(box.storedId.isEmpty());
    const QString id = box.id();
    QVERIFY(!QUuid::fromString(id).isNull());
    QVERIFY(!id.startsWith(QLatin1Char('{')));
    QCOMPARE(box.id(), id);
    QCOMPARE(box.storedId, id);
    QCOMPARE(box.toJson().value(QStringLiteral("id")).toString(), id);

    EntityItem named(QStringLiteral("n"), QSizeF(150, 70));
    named.storedId = QStringLiteral("table-7");
    // A stored id is returned as it is, even when it is not a UUID.
    QCOMPARE(named.id(), QStringLiteral("table-7"));
}

// Supplies main() for this test program. The moc file has to be included after it because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_EntityItemGeometry)
#include "tst_entityitem_geometry.moc"
