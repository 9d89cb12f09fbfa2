// How a relationship edge draws: its bounding shapes, the crow's-foot markers at exact
// distances from the ends, the view link's arrow head, a line mostly out of view, and a
// gallery to look at.
#include "edgeitem.h"
#include "edgetestutil.h"
#include "entityitem.h"
#include "entityviewedgeitem.h"
#include "slotitem.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <cmath>

using edgetest::addBox;
using edgetest::addEdge;

namespace {

// A pixel that still has this colour counts as untouched, so it must stay different from the theme
// colours the edge is painted with.
const QColor Blank(3, 200, 5);
const QPointF Start(50, 50);
const QPointF End(350, 50);

// Calls paint directly, so an edge with no boxes and no scene can be drawn. No antialiasing is
// asked for and no transform is set: item coordinates are pixel coordinates, and the callers can
// compare exact colours at computed places.
QImage paintEdge(EdgeItem *edge, bool selected)
{
    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(Blank);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Selection travels through the style option here, not through the item's own state, so a bare
    // edge can be drawn selected without setSelected().
    if (selected)
        option.state |= QStyle::State_Selected;
    edge->paint(&painter, &option, nullptr);
    return image;
}

// The part of the edge's item coordinates in view, painted at scale onto an image of its
// size, as a view does, with exposed as the exposed rectangle.
QImage paintInView(EdgeItem *edge, const QRectF &view, double scale, const QRectF &exposed)
{
    // The size follows from both arguments: a view of 4000 by 1000 at scale 0.1 and one of 100 by
    // 25 at scale 4 both give 400 by 100 pixels.
    QImage image((view.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ThemeManager::instance()->colors().background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling comes first so that the translation is in item units and the view's top left lands
    // on pixel (0, 0). With a view starting at (-400, -100) and scale 0.1, item point (120, 20)
    // lands on (52, 12).
    painter.scale(scale, scale);
    painter.translate(-view.topLeft());
    QStyleOptionGraphicsItem option;
    option.state = QStyle::State_Enabled;
    if (edge->isSelected())
        option.state |= QStyle::State_Selected;
    // Kept apart from view so that a caller can paint the same pixels twice, once with a tight
    // exposed area and once with a generous one, and compare the results.
    option.exposedRect = exposed;
    edge->paint(&painter, &option, nullptr);
    return image;
}

// Whether colour appears within one pixel of p.
bool inkNear(const QImage &image, const QPointF &p, const QColor &colour)
{
    // toPoint() rounds to the nearest pixel, so (59.1, 46.1) is looked up around (59, 46). The
    // nine pixels searched absorb that rounding and the pen's own; the colour itself must match
    // exactly.
    const QPoint c = p.toPoint();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (image.pixelColor(c + QPoint(dx, dy)) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just each function, so rows share
// no scene. A function ending in _data supplies the rows of the test it is named after.
class tst_EdgeItemPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void horizontalLineHasRoomForMarkers();
    void shapeTakesClicksNearTheLine();
    void markersSitAtTheirDistances_data();
    void markersSitAtTheirDistances();
    void unknownCardinalityDrawsNoMarker();
    void tinyMarkersOnlyLeftOutInViews_data();
    void tinyMarkersOnlyLeftOutInViews();
    void viewArrowPointsIntoTable_data();
    void viewArrowPointsIntoTable();
    void removingTableKeyKeepsViewLink();
    void lineOutOfViewPaintsTheSamePixels_data();
    void lineOutOfViewPaintsTheSamePixels();
    void partOfSceneShowsTheSamePixels_data();
    void partOfSceneShowsTheSamePixels();
    void gallery_data();
    void gallery();

private:
    // Owned by this object: made in init(), deleted in cleanup(). Tests add items to it and don't
    // delete them.
    QGraphicsScene *m_scene = nullptr;
};

void tst_EdgeItemPainting::initTestCase()
{
    // Runs once before the tests. If the font can't be registered this fails, and Qt Test then
    // runs none of them.
    QVERIFY(!testsupport::registerBundledMonoFont().isEmpty());
}

void tst_EdgeItemPainting::init()
{
    // The theme manager is shared by the whole process, and the expected colours are read from it,
    // so each row starts from a known theme with routing state reset.
    ThemeManager::instance()->setTheme(ThemeKind::Light);
    edgetest::resetRouting();
    m_scene = new QGraphicsScene;
}

void tst_EdgeItemPainting::cleanup()
{
    // The scene is emptied through the helper before it is deleted. Qt Test calls cleanup() after
    // a failed row too, so the theme is also put back when the dark gallery fails halfway.
    edgetest::clearScene(m_scene);
    delete m_scene;
    m_scene = nullptr;
    ThemeManager::instance()->setTheme(ThemeKind::Light);
}

void tst_EdgeItemPainting::horizontalLineHasRoomForMarkers()
{
    // Without boxes at its ends the edge takes its geometry from applyRoundedPath() alone, which
    // makes the expected rectangle easy to work out.
    EdgeItem edge(nullptr, nullptr, false);
    edge.applyRoundedPath({ Start, End });
    const QRectF r = edge.boundingRect();
    // A horizontal path has no height of its own, so this room must come from the margin in
    // boundingRect(): at least y 27.5 to 72.5. Drawing outside the bounding rectangle would be
    // clipped or leave traces when the scene repaints.
    QVERIFY(r.top() <= Start.y() - 22.5);
    QVERIFY(r.bottom() >= Start.y() + 22.5);
    QVERIFY(r.left() <= Start.x() - 20);
    QVERIFY(r.right() >= End.x() + 20);

    // The same in the other direction: a vertical path has no width, and the rectangle must still
    // cover x 27.5 to 72.5.
    edge.applyRoundedPath({ QPointF(50, 0), QPointF(50, 300) });
    QVERIFY(edge.boundingRect().left() <= 50 - 22.5);
    QVERIFY(edge.boundingRect().right() >= 50 + 22.5);
}

void tst_EdgeItemPainting::shapeTakesClicksNearTheLine()
{
    EdgeItem edge(nullptr, nullptr, false);
    edge.applyRoundedPath({ Start, End });
    // The two points pin the click tolerance from both sides: 10 units below the line is a hit, 12
    // units is a miss.
    QVERIFY(edge.shape().contains(QPointF(200, 60)));
    QVERIFY(!edge.shape().contains(QPointF(200, 62)));
}

void tst_EdgeItemPainting::markersSitAtTheirDistances_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QList<QPointF>>("inked");   // offsets from the end, along and across the line
    QTest::addColumn<QList<QPointF>>("clear");

    // Half the extent of a marker across the line, and the radius of the circle. Points such as -s
    // + 1 = -3.9 lie one unit inside a bar's tip, where ink is certain and the line itself is far
    // enough away.
    const double s = 4.9;
    // Four cardinalities in two states give eight rows, and the test repeats each row at both ends
    // of the line.
    for (bool selected : { false, true }) {
        const QByteArray state = selected ? " selected" : "";
        // Two bars, at 14 and 9.1 from the end. The clear point at 12 lies in the gap between
        // them, so a bar drawn too thick or in the wrong place is caught.
        QTest::newRow("One" + state) << 0 << selected << QList<QPointF>{ { 14, -s + 1 }, { 9.1, -s + 1 }, { 14, s - 1 } }
                                     << QList<QPointF>{ { 12, -s + 1 }, { 21.84, -s } };
        // One bar at 14 and two legs that spread from there towards the end: half way, at 7, they
        // are s / 2 = 2.45 off the line, and near the end almost the full 4.9.
        QTest::newRow("Many" + state) << 1 << selected
                                      << QList<QPointF>{ { 14, -s + 1 }, { 7, -s / 2 }, { 7, s / 2 }, { 1, -s + 0.5 } }
                                      << QList<QPointF>{ { 9.1, -s + 1 }, { 21.84, -s } };
        // One bar at 14 and a circle centred at 21.84. The circle's far side is at 21.84 + 4.9 =
        // 26.74, the furthest any of these markers reaches along the line.
        QTest::newRow("Zero or One" + state) << 2 << selected
                                             << QList<QPointF>{ { 14, -s + 1 }, { 21.84, -s }, { 21.84, s }, { 21.84 + s, 0 } }
                                             << QList<QPointF>{ { 9.1, -s + 1 }, { 7, -s / 2 } };
        // The circle and the spreading legs, but no bar: the point at 14 must be empty here, while
        // it is inked in the other three kinds.
        QTest::newRow("Zero or Many" + state) << 3 << selected
                                              << QList<QPointF>{ { 21.84, -s }, { 7, -s / 2 }, { 7, s / 2 } }
                                              << QList<QPointF>{ { 14, -s + 1 }, { 9.1, -s + 1 } };
    }
}

void tst_EdgeItemPainting::markersSitAtTheirDistances()
{
    QFETCH(int, card);
    QFETCH(bool, selected);
    QFETCH(QList<QPointF>, inked);
    QFETCH(QList<QPointF>, clear);

    const ThemePalette palette = ThemeManager::instance()->colors();
    // Markers are drawn in the border colour, or in the selection colour when selected; the line
    // has its own colour.
    const QColor ink = selected ? palette.selection : palette.border;
    for (bool atStart : { true, false }) {
        EdgeItem edge(nullptr, nullptr, false);
        edge.applyRoundedPath({ Start, End });
        // One end gets the cardinality under test and the other gets -1, outside the 0 to 3 that
        // stand for markers.
        edge.startCard = atStart ? card : -1;
        edge.endCard = atStart ? -1 : card;
        const QImage image = paintEdge(&edge, selected);
        image.save(testsupport::outputDir("tst_edgeitem_painting")
                   + QStringLiteral("/marker_%1_%2%3.png").arg(card).arg(atStart ? "start" : "end").arg(selected ? "_selected" : ""));
        // Offsets run from the end into the line.
        const auto at = [&](const QPointF &offset) {
            // The offset along the line is mirrored at the far end: 14 means x = 64 at the start
            // and x = 336 at the end. The offset across it keeps its sign.
            return atStart ? Start + QPointF(offset.x(), offset.y()) : End + QPointF(-offset.x(), offset.y());
        };
        // Ink may be a pixel off, but a clear point is tested at exactly one pixel, since a
        // neighbour may rightly belong to a marker.
        for (const QPointF &offset : inked)
            QVERIFY2(inkNear(image, at(offset), ink), qPrintable(QStringLiteral("no ink at %1, %2").arg(offset.x()).arg(offset.y())));
        for (const QPointF &offset : clear)
            QVERIFY2(image.pixelColor(at(offset).toPoint()) == Blank,
                     qPrintable(QStringLiteral("ink at %1, %2").arg(offset.x()).arg(offset.y())));
        if (card >= 2) {
            // The circle's fill hides the line beneath it.
            QCOMPARE(image.pixelColor(at(QPointF(21.84, 0)).toPoint()), palette.background);
        }
    }
}

void tst_EdgeItemPainting::unknownCardinalityDrawsNoMarker()
{
    EdgeItem edge(nullptr, nullptr, false);
    edge.applyRoundedPath({ Start, End });
    // One value above and one below the range 0 to 3, so both sides of the range check are
    // covered.
    edge.startCard = 7;
    edge.endCard = -2;
    const QImage image = paintEdge(&edge, false);
    const QColor border = ThemeManager::instance()->colors().border;
    // Off the line (which has the border's colour in both themes) nothing is drawn.
    for (int x = 30; x < 380; ++x) {
        // The band takes in both marker places and some room past the ends. Rows 48 to 52 are
        // skipped because the line runs there.
        for (int y = 40; y < 60; ++y) {
            if (y < 48 || y > 52)
                QVERIFY(image.pixelColor(x, y) != border);
        }
    }
    // Shows that the edge was painted at all; without this an empty image would pass the loop
    // above.
    QCOMPARE(image.pixelColor(200, 50), ThemeManager::instance()->colors().line);
}

void tst_EdgeItemPainting::tinyMarkersOnlyLeftOutInViews_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("markersDrawn");
    // The sizes in the row names are the marker's 14 units times the scale: 14 * 0.11 = 1.54
    // pixels is still drawn, 14 * 0.08 = 1.12 is not. The limit for leaving markers out must stay
    // between the two.
    QTest::newRow("view, markers of 14 px") << 1.0 << true << true;
    QTest::newRow("view, markers of 1.5 px") << 0.11 << true << true;
    QTest::newRow("view, markers of 1.1 px") << 0.08 << true << false;
    QTest::newRow("export, markers of 1.1 px") << 0.08 << false << true;
}

// Zoomed out until a marker is a dot of a pixel, a view draws the line alone: the same
// pixels as a line without markers. A picture or document keeps them, to be enlarged.
void tst_EdgeItemPainting::tinyMarkersOnlyLeftOutInViews()
{
    QFETCH(double, scale);
    QFETCH(bool, inView);
    QFETCH(bool, markersDrawn);
    const auto paintAt = [&](int cardinality) {
        EdgeItem edge(nullptr, nullptr, false);
        // At scale 0.11 the whole route fits in the image, ending at pixel (86, 54). At scale 1
        // the start marker is in the picture and the far end is outside it.
        edge.applyRoundedPath({QPointF(0, 0), QPointF(0, 400), QPointF(600, 400)});
        edge.startCard = cardinality;
        edge.endCard = cardinality;
        QImage image(QSize(100, 60), QImage::Format_ARGB32_Premultiplied);
        image.fill(Blank);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Here the translation comes before the scale, so the start of the line stays at pixel
        // (20, 10) at any scale.
        painter.translate(20, 10);
        painter.scale(scale, scale);
        QStyleOptionGraphicsItem option;
        option.state = QStyle::State_Enabled;
        option.exposedRect = edge.boundingRect();
        // The widget is never shown. Passing its address is what tells paint() that it draws for a
        // view; a null pointer stands for an export.
        QWidget viewport;
        edge.paint(&painter, &option, inView ? &viewport : nullptr);
        return image;
    };
    // Cardinality 7 draws no marker, which makes this the reference picture of the bare line.
    const QImage lineAlone = paintAt(7);
    // The comparison works both ways: where markers are expected each kind must change the
    // picture, and where they are not it must equal the reference pixel for pixel.
    for (int cardinality = 0; cardinality < 4; ++cardinality)
        QCOMPARE(paintAt(cardinality) != lineAlone, markersDrawn);
}

void tst_EdgeItemPainting::viewArrowPointsIntoTable_data()
{
    QTest::addColumn<bool>("fromIsView");
    QTest::addColumn<bool>("toIsView");
    QTest::addColumn<bool>("headAtEnd");
    QTest::newRow("view to table") << true << false << true;
    QTest::newRow("table to view") << false << true << false;
    // With a view at both ends the head goes to the end of the edge, as it does for view to table.
    QTest::newRow("view to view") << true << true << true;
}

void tst_EdgeItemPainting::viewArrowPointsIntoTable()
{
    QFETCH(bool, fromIsView);
    QFETCH(bool, toIsView);
    QFETCH(bool, headAtEnd);
    EntityItem *a = addBox(m_scene, "a", QPointF(0, 0));
    EntityItem *b = addBox(m_scene, "b", QPointF(400, 0));
    if (fromIsView)
        a->setKind(EntityKind::View);
    if (toIsView)
        b->setKind(EntityKind::View);
    auto *edge = addEdge<EntityViewEdgeItem>(m_scene, a, b, false);
    // Replaces the path between the boxes with the known straight line, so the pixels below don't
    // depend on box sizes or routing.
    edge->applyRoundedPath({ Start, End });
    const QImage image = paintEdge(edge, false);
    const QColor line = ThemeManager::instance()->colors().line;
    // 10 behind the tip the head is 4.2 high on each side of the line; the tip is 4.2 short of the end.
    const QPointF headAtStart = Start + QPointF(4.2 + 10, -3);
    // The probe is at (335.8, 47), rounded to (336, 47), and its counterpart at the start is (64,
    // 47). Being 3 off the line, it is inside the head but clear of the line itself.
    const QPointF headAtFinish = End + QPointF(-4.2 - 10, -3);
    QCOMPARE(image.pixelColor((headAtEnd ? headAtFinish : headAtStart).toPoint()), line);
    QCOMPARE(image.pixelColor((headAtEnd ? headAtStart : headAtFinish).toPoint()), Blank);
    // No cardinality marker where the head is not.
    const QPointF barPlace = headAtEnd ? Start + QPointF(14, -4) : End + QPointF(-14, -4);
    // This is where the bar at 14 would be if the link drew a marker like an ordinary edge.
    QCOMPARE(image.pixelColor(barPlace.toPoint()), Blank);

    const QImage selected = paintEdge(edge, true);
    QCOMPARE(selected.pixelColor((headAtEnd ? headAtFinish : headAtStart).toPoint()),
             ThemeManager::instance()->colors().accent);
}

void tst_EdgeItemPainting::removingTableKeyKeepsViewLink()
{
    EntityItem *table = addBox(m_scene, "t", QPointF(0, 0), { "id" }, { "name" });
    EntityItem *view = addBox(m_scene, "v", QPointF(400, 0), {}, { "name" });
    view->setKind(EntityKind::View);
    // A QPointer turns null if removing the attribute deletes the link, so the check below can
    // fail cleanly instead of reading a dead object.
    QPointer<EntityViewEdgeItem> link = addEdge<EntityViewEdgeItem>(m_scene, view, table);
    // Makes sure the attribute removed next really is the key; otherwise the test would prove
    // nothing.
    QVERIFY(table->isAttributePrimaryKey(0));
    table->removeAttribute(0);
    QCOMPARE(table->attributeName(0), QStringLiteral("name"));
    QVERIFY(link);
    // The link must survive and also stay registered with the table, not merely exist.
    QVERIFY(table->edges.contains(link.data()));
}

void tst_EdgeItemPainting::lineOutOfViewPaintsTheSamePixels_data()
{
    QTest::addColumn<QList<QPointF>>("route");
    QTest::addColumn<QRectF>("view");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<int>("card");

    const QRectF view(0, 0, 400, 100);
    // Just the middle segment crosses the view, at y = 50; the upright ones are thousands of units
    // away.
    const QList<QPointF> across{ { -3000, -2000 }, { -3000, 50 }, { 3000, 50 }, { 3000, 2000 } };
    const QList<QPointF> endingInside{ { -3000, -2000 }, { -3000, 50 }, { 200, 50 } };
    // Half a pen width outside the left edge: its antialiased rim reaches the first column.
    const QList<QPointF> besideEdge{ { -0.6, -3000 }, { -0.6, 50 }, { 3000, 50 }, { 3000, 3000 } };
    // The corner is half a unit outside both the left and the top edge, so the pen's rim along two
    // sides is at stake.
    const QList<QPointF> cornerOutside{ { -3000, -0.5 }, { -0.5, -0.5 }, { -0.5, 3000 } };
    const QList<QPointF> stairs{ { -900, -700 }, { -900, 20 }, { 120, 20 }, { 120, 80 }, { 900, 80 }, { 900, 900 } };
    // Ends out of view whose markers reach into it.
    const QList<QPointF> markerOutside{ { 3000, -2000 }, { 3000, 50 }, { -24, 50 } };
    // The circle reaches 26.74 from its end, so an end 24 outside the view still puts about 2.7
    // units of it inside.
    const QList<QPointF> markerAbove{ { 200, -24 }, { 200, 3000 } };
    QTest::newRow("across the view") << across << view << 1.0 << false << false << 1;
    QTest::newRow("ending inside") << endingInside << view << 1.0 << false << false << 1;
    QTest::newRow("beside the edge") << besideEdge << view << 1.0 << false << false << 1;
    QTest::newRow("corner just outside") << cornerOutside << view << 1.0 << false << false << 1;
    QTest::newRow("stairs through the view") << stairs << view << 1.0 << false << false << 1;
    QTest::newRow("selected") << across << view << 1.0 << true << false << 1;
    QTest::newRow("selected corner just outside") << cornerOutside << view << 1.0 << true << false << 1;
    QTest::newRow("highlighted") << across << view << 1.0 << false << true << 1;
    QTest::newRow("highlighted beside the edge") << besideEdge << view << 1.0 << false << true << 1;
    QTest::newRow("zoomed in beside the edge") << besideEdge << QRectF(0, 0, 100, 25) << 4.0 << false << false << 1;
    QTest::newRow("zoomed in corner") << cornerOutside << QRectF(0, 0, 100, 25) << 4.0 << false << false << 1;
    QTest::newRow("zoomed out") << stairs << QRectF(-400, -100, 4000, 1000) << 0.1 << false << false << 1;
    QTest::newRow("many marker just outside") << markerOutside << view << 1.0 << false << false << 1;
    QTest::newRow("zero or one marker just outside") << markerOutside << view << 1.0 << false << false << 2;
    QTest::newRow("zero or many marker above") << markerAbove << view << 1.0 << true << false << 3;
    QTest::newRow("zoomed out across") << across << QRectF(-500, 0, 4000, 1000) << 0.1 << false << false << 1;
}

void tst_EdgeItemPainting::lineOutOfViewPaintsTheSamePixels()
{
    QFETCH(QList<QPointF>, route);
    QFETCH(QRectF, view);
    QFETCH(double, scale);
    QFETCH(bool, selected);
    QFETCH(bool, highlighted);
    QFETCH(int, card);

    auto *edge = new EdgeItem(nullptr, nullptr, false);
    m_scene->addItem(edge);
    edge->applyRoundedPath(route);
    edge->startCard = card;
    edge->endCard = card;
    edge->setSelected(selected);
    edge->highlighted = highlighted;
    // Comes after the selection and the highlight are set, because writing the highlighted field
    // does not by itself refresh the pen.
    edge->applyPen();
    // Qt ignores setSelected() on an item that isn't selectable; this keeps the selected rows from
    // quietly testing an unselected edge.
    QCOMPARE(edge->isSelected(), selected);

    // Painted only where exposed, and painted whole as an item without the exposed area is.
    const QImage inView = paintInView(edge, view, scale, view);
    // With the full bounding rectangle exposed nothing may be left out, so this picture is the
    // reference.
    const QImage whole = paintInView(edge, view, scale, edge->boundingRect());
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString dir = testsupport::outputDir("tst_edgeitem_painting");
    // Both pictures are saved before the comparison, because a failing QVERIFY2 returns at once
    // and would leave nothing to look at.
    QVERIFY(inView.save(dir + QStringLiteral("/out_of_view_%1.png").arg(name)));
    if (inView != whole)
        QVERIFY(whole.save(dir + QStringLiteral("/out_of_view_%1_whole.png").arg(name)));

    const QColor background = ThemeManager::instance()->colors().background;
    // Two empty pictures would also be equal, so at least one pixel must differ from the
    // background. The loops stop at the first one found.
    bool inked = false;
    for (int y = 0; y < whole.height() && !inked; ++y) {
        for (int x = 0; x < whole.width() && !inked; ++x)
            inked = whole.pixelColor(x, y) != background;
    }
    QVERIFY2(inked, "the line passes through the view");
    QVERIFY2(inView == whole, "every pixel is the same");
}

void tst_EdgeItemPainting::partOfSceneShowsTheSamePixels_data()
{
    QTest::addColumn<bool>("throughView");
    QTest::addColumn<double>("scale");
    QTest::newRow("scene rendered") << false << 1.0;
    QTest::newRow("scene rendered zoomed in") << false << 3.0;
    QTest::newRow("view") << true << 1.0;
    QTest::newRow("view zoomed out") << true << 0.3;
}

// A hub of long edges, part of it shown by a view or rendered from the scene: the edges
// leave out what is out of view only where that changes no pixel.
void tst_EdgeItemPainting::partOfSceneShowsTheSamePixels()
{
    QFETCH(bool, throughView);
    QFETCH(double, scale);

    EntityItem *hub = addBox(m_scene, "hub", QPointF(0, 0));
    QList<EdgeItem *> edges;
    for (int i = 0; i < 12; ++i) {
        // Twelve boxes 30 degrees apart on two ellipses: even ones at up to 1400 by 900, odd ones
        // at up to 560 by 360.
        const double angle = i * 6.283185307179586 / 12;
        const double reach = i % 2 == 0 ? 1.0 : 0.4; // near ones turn within the picture
        EntityItem *spoke = addBox(m_scene, QStringLiteral("spoke_%1").arg(i),
                                   QPointF(1400 * reach * std::cos(angle), 900 * reach * std::sin(angle)));
        EdgeItem *edge = addEdge(m_scene, spoke, hub);
        edge->startCard = i % 4;
        edges.append(edge);
    }
    edges.first()->setSelected(true);
    // Delivers pending events first, so that both pictures are taken of the same settled scene.
    QCoreApplication::processEvents();

    const QRectF shown(-260, -180, 700, 420);
    const auto picture = [&] {
        QImage image((shown.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (throughView) {
            // A fresh view for each picture, so no scroll position or cached drawing carries over
            // from the first to the second.
            QGraphicsView view(m_scene);
            view.setRenderHint(QPainter::Antialiasing);
            // Without scroll bars and frame the viewport is exactly as large as the image, and
            // centring on the middle of shown makes it display that rectangle.
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setFrameShape(QFrame::NoFrame);
            view.resize(image.size());
            view.setTransform(QTransform::fromScale(scale, scale));
            view.centerOn(shown.center());
            view.viewport()->render(&image);
        } else {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // The scale comes from the two rectangles: 700 units drawn into 2100 pixels is the
            // zoom of 3.
            m_scene->render(&painter, QRectF(QPointF(), image.size()), shown);
        }
        return image;
    };
    const QImage leavingOut = picture();
    for (EdgeItem *edge : std::as_const(edges))
        edge->setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
    const QImage whole = picture();

    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString dir = testsupport::outputDir("tst_edgeitem_painting");
    QVERIFY(leavingOut.save(dir + QStringLiteral("/part_of_%1.png").arg(name)));
    if (leavingOut != whole)
        QVERIFY(whole.save(dir + QStringLiteral("/part_of_%1_whole.png").arg(name)));
    QVERIFY2(leavingOut == whole, "every pixel is the same");
}

void tst_EdgeItemPainting::gallery_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void tst_EdgeItemPainting::gallery()
{
    QFETCH(bool, dark);
    ThemeManager::instance()->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);

    // The four markers at both ends, one edge per kind; the last one selected.
    const QStringList kinds{ "One", "Many", "Zero or One", "Zero or Many" };
    QList<EdgeItem *> markerEdges;
    for (int k = 0; k < 4; ++k) {
        EntityItem *a = addBox(m_scene, kinds.at(k), QPointF(0, 20 + 110 * k));
        EntityItem *b = addBox(m_scene, kinds.at(k) + " too", QPointF(330, 20 + 110 * k));
        EdgeItem *edge = addEdge(m_scene, a, b);
        edge->startCard = k;
        edge->endCard = k;
        markerEdges.append(edge);
    }
    markerEdges.last()->setSelected(true);

    // A route around a middle box, and a slot being dragged on another edge.
    EntityItem *left = addBox(m_scene, "left", QPointF(620, 40));
    EntityItem *middle = addBox(m_scene, "middle", QPointF(860, 0), { "id", "a", "b" }, { "c", "d" });
    EntityItem *right = addBox(m_scene, "right", QPointF(1100, 260));
    // The box is needed just for standing in the way of the route from left to right.
    Q_UNUSED(middle);
    addEdge(m_scene, left, right);
    EntityItem *dragFrom = addBox(m_scene, "dragged", QPointF(620, 420));
    EntityItem *dragTo = addBox(m_scene, "target", QPointF(900, 520));
    addEdge(m_scene, dragFrom, dragTo)->setStraightPreviewPath();

    // View links in both directions.
    EntityItem *table = addBox(m_scene, "table", QPointF(0, 500));
    EntityItem *viewA = addBox(m_scene, "view_a", QPointF(300, 480), {}, { "x" });
    EntityItem *viewB = addBox(m_scene, "view_b", QPointF(300, 640), {}, { "y" });
    viewA->setKind(EntityKind::View);
    viewB->setKind(EntityKind::View);
    addEdge<EntityViewEdgeItem>(m_scene, viewA, table);
    addEdge<EntityViewEdgeItem>(m_scene, table, viewB);

    // Two nested self relationships.
    EntityItem *self = addBox(m_scene, "self", QPointF(1000, 640), { "id" }, { "parent_id" });
    addEdge(m_scene, self, self);
    addEdge(m_scene, self, self);
    QCoreApplication::processEvents();

    // The margin of 30 also moves the origin: scene point area.topLeft() is pixel (0, 0), which
    // the colour check at the end has to undo.
    const QRectF area = m_scene->itemsBoundingRect().adjusted(-30, -30, 30, 30);
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(ThemeManager::instance()->colors().background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_scene->render(&painter, QRectF(QPointF(), area.size()), area);
    painter.end();
    const QString file = testsupport::outputDir("tst_edgeitem_painting")
        + QStringLiteral("/gallery_%1.png").arg(dark ? "dark" : "light");
    QVERIFY(image.save(file));

    // The selected edge's line is in the accent colour.
    const QPointF mid = (markerEdges.last()->points.first() + markerEdges.last()->points.last()) / 2 - area.topLeft();
    const QColor accent = ThemeManager::instance()->colors().accent;
    bool found = false;
    // Antialiasing and rounding can shift or blend the line, so five rows are searched and the
    // three channel differences may add up to 11.
    for (int dy = -2; dy <= 2 && !found; ++dy) {
        const QColor c = image.pixelColor(mid.toPoint() + QPoint(0, dy));
        found = std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                + std::abs(c.blue() - accent.blue()) < 12;
    }
    QVERIFY(found);
}

// Provides the main function with the application object that widgets and fonts need. The include
// after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_EdgeItemPainting)
#include "tst_edgeitem_painting.moc"
