/*
 * Checks the geometry behind rectilinear lines between two boxes: choice of sides, anchors, stubs,
 * route measures, obstacle counts and the test for a clean route. Most tests come in pairs: a
 * _data slot fills a table of inputs and expected results, and the slot of the same name fetches
 * one row at a time and compares. Obstacle counting is also checked against a second way to the
 * answer: an exact test on tiny boxes, and, while a hit grid is alive, the counts taken before
 * that grid was made. Random inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include "routegeometry.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace routing;

// QTest::addColumn and QFETCH carry values through Qt's meta type system, which has to know these
// two types. The macro must stand at global scope, hence the qualified names in spite of the using
// directive.
Q_DECLARE_METATYPE(routing::Route)
Q_DECLARE_METATYPE(routing::SidePair)

namespace {

// The from-box of most tables. Expected values are worked out from its right side at x = 100, its
// bottom at y = 50 and its centre (50, 25), so moving or resizing it invalidates rows in many
// tests.
const QRectF Box(0, 0, 100, 50);

// What countObstacleHits must give for one segment and one box too small to be shrunk:
// the exact test, without any shortcut.
int exactHits(const QPointF &p, const QPointF &q, const QRectF &box)
{
    // The two contains() checks are needed because segmentHitsRect reports only contact with the
    // sides: a segment wholly inside the box touches none and would count as a miss. The result is
    // right only for boxes that countObstacleHits leaves at full size, such as 3 x 3, since
    // nothing is shrunk here.
    return box.contains(p) || box.contains(q) || segmentHitsRect(p, q, box) ? 1 : 0;
}

// Gives the next smaller double, the closest value that still lies on the other side of an edge.
// before(0) is the smallest negative subnormal, about -4.9e-324, so even tiny tolerances swallow
// it.
double before(double v)
{
    return std::nextafter(v, -std::numeric_limits<double>::infinity());
}

// Counterpart of before() for right sides: after(3) is the first double beyond 3.
double after(double v)
{
    return std::nextafter(v, std::numeric_limits<double>::infinity());
}

} // namespace

// Qt Test runs the private slots in the order of declaration and finds the table of a test by its
// name plus "_data", so a pair must be renamed together. Slots named like the function they test
// hide it inside this class, which is why those calls are written with routing:: in front.
class tst_RoutingGeometry : public QObject
{
    Q_OBJECT

private slots:
    void sideDirection_data();
    void sideDirection();
    void insetObstacleRect_data();
    void insetObstacleRect();
    void routeMeasures_data();
    void routeMeasures();
    void stubLength_data();
    void stubLength();
    void anchorOnSide_data();
    void anchorOnSide();
    void chooseSides_data();
    void chooseSides();
    void sidesFace_data();
    void sidesFace();
    void nearerPointPrefersBOnTie();
    void segmentHitsRect_data();
    void segmentHitsRect();
    void countObstacleHits_data();
    void countObstacleHits();
    void countObstacleHitsAgreesWithExactTestAtTheOutline_data();
    void countObstacleHitsAgreesWithExactTestAtTheOutline();
    void countObstacleHitsAgreesWithExactTestOnSeededNearMisses();
    void hitGridCountsAsTheWalkDoes();
    void hitGridServesOnlyItsOwnList();
    void countInnerObstacleHitsLeavesOutEndSegments_data();
    void countInnerObstacleHitsLeavesOutEndSegments();
    void respectsEndSides_data();
    void respectsEndSides();
    void turnsBackAtStart_data();
    void turnsBackAtStart();
    void turnsBackAtEnd_data();
    void turnsBackAtEnd();
    void isCleanRoute_data();
    void isCleanRoute();
    void distanceOutsideRegion_data();
    void distanceOutsideRegion();
};

void tst_RoutingGeometry::sideDirection_data()
{
    // The column is a plain int, not limited to the four sides, so that values outside them can be
    // tested too.
    QTest::addColumn<int>("side");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("left") << LeftSide << QPointF(-1, 0);
    QTest::newRow("right") << RightSide << QPointF(1, 0);
    // The y axis points down, as on screen, so the top side faces towards negative y.
    QTest::newRow("top") << TopSide << QPointF(0, -1);
    QTest::newRow("bottom") << BottomSide << QPointF(0, 1);
    // An unknown side is not an error here: it falls back to the direction of the right side.
    // Other functions treat such a value differently, see the rows for "no side" below.
    QTest::newRow("7 acts as right") << 7 << QPointF(1, 0);
    QTest::newRow("-1 acts as right") << -1 << QPointF(1, 0);
}

void tst_RoutingGeometry::sideDirection()
{
    QFETCH(int, side);
    QFETCH(QPointF, expected);
    QCOMPARE(routing::sideDirection(side), expected);
}

void tst_RoutingGeometry::insetObstacleRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");

    // Each side moves in by 2, so position grows by 2 and size drops by 4: 100 x 50 at (10, 20)
    // becomes 96 x 46 at (12, 22).
    QTest::newRow("ordinary box") << QRectF(10, 20, 100, 50) << QRectF(12, 22, 96, 46);
    // One dimension of 4 or less keeps the whole rectangle as it is, even if the other is large.
    // At 4 wide, taking 2 from both sides would leave no width at all.
    QTest::newRow("4 wide stays") << QRectF(0, 0, 4, 100) << QRectF(0, 0, 4, 100);
    QTest::newRow("4 high stays") << QRectF(0, 0, 100, 4) << QRectF(0, 0, 100, 4);
    QTest::newRow("5 x 5 becomes 1 x 1") << QRectF(0, 0, 5, 5) << QRectF(2, 2, 1, 1);
    // Negative sizes pass through unchanged and are not normalized first.
    QTest::newRow("negative width stays") << QRectF(50, 0, -40, 30) << QRectF(50, 0, -40, 30);
    QTest::newRow("empty stays") << QRectF() << QRectF();
}

void tst_RoutingGeometry::insetObstacleRect()
{
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    QCOMPARE(routing::insetObstacleRect(rect), expected);
}

void tst_RoutingGeometry::routeMeasures_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("rectilinear");
    QTest::addColumn<int>("bends");
    QTest::addColumn<double>("length");

    QTest::newRow("empty") << Route{} << true << 0 << 0.0;
    QTest::newRow("one point") << Route{{5, 5}} << true << 0 << 0.0;
    QTest::newRow("two bends") << Route{{0, 0}, {10, 0}, {10, 10}, {20, 10}} << true << 2 << 30.0;
    // The tolerance for a straight segment includes 0.5 itself; the next row, at 0.6, is already
    // diagonal. The length is still the true one, sqrt(10 * 10 + 0.5 * 0.5), not the distance
    // along the axis.
    QTest::newRow("off axis by 0.5 is still straight") << Route{{0, 0}, {10, 0.5}} << true << 0
                                                        << std::sqrt(100.25);
    QTest::newRow("off axis by 0.6 is diagonal") << Route{{0, 0}, {10, 0.6}} << false << 0 << std::sqrt(100.36);
    QTest::newRow("diagonal") << Route{{0, 0}, {3, 4}} << false << 0 << 5.0;
    // A repeated point gives a segment with dy = 0, which counts as horizontal. After a horizontal
    // segment that changes nothing, but after a vertical one, as in the next row, it shows up as a
    // bend. Callers that want a true count have to remove repeated points first.
    QTest::newRow("zero-length after horizontal is no bend") << Route{{0, 0}, {10, 0}, {10, 0}} << true << 0 << 10.0;
    QTest::newRow("zero-length after vertical is a bend") << Route{{0, 0}, {0, 10}, {0, 10}} << true << 1 << 10.0;
    // The first segment counts as horizontal despite its small rise, the second goes straight down
    // from y = 0.49 to 20, which adds 19.51 to the length and makes one bend.
    QTest::newRow("dy just under 0.5 is horizontal")
        << Route{{0, 0}, {10, 0.49}, {10, 20}} << true << 1 << std::sqrt(100 + 0.49 * 0.49) + 19.51;
}

void tst_RoutingGeometry::routeMeasures()
{
    QFETCH(Route, route);
    QFETCH(bool, rectilinear);
    QFETCH(int, bends);
    QFETCH(double, length);
    QCOMPARE(isRectilinearRoute(route), rectilinear);
    QCOMPARE(countBends(route), bends);
    QCOMPARE(routeLength(route), length);
}

void tst_RoutingGeometry::stubLength_data()
{
    QTest::addColumn<int>("fromSide");
    QTest::addColumn<int>("toSide");
    QTest::addColumn<QRectF>("fromRect");
    QTest::addColumn<QRectF>("toRect");
    QTest::addColumn<double>("expected");

    // For facing sides the stub is 0.35 of the gap, but not less than 8: 0.35 * 20 = 7 is raised
    // to 8, while a gap of 40 gives 14.
    QTest::newRow("gap 20: 7 raised to 8") << RightSide << LeftSide << Box << QRectF(120, 0, 100, 50) << 8.0;
    QTest::newRow("gap 40") << RightSide << LeftSide << Box << QRectF(140, 0, 100, 50) << 14.0;
    // The last gap in this table that shortens the stub, to 19.25. From 56 on there is room enough
    // and the full stub of 26 applies, so the length jumps here instead of growing steadily.
    QTest::newRow("gap 55") << RightSide << LeftSide << Box << QRectF(155, 0, 100, 50) << 0.35 * 55;
    QTest::newRow("gap 56") << RightSide << LeftSide << Box << QRectF(156, 0, 100, 50) << 26.0;
    // A gap of zero or less cannot be shared between two stubs, so the full length is used, as for
    // boxes far apart.
    QTest::newRow("gap 0") << RightSide << LeftSide << Box << QRectF(100, 0, 100, 50) << 26.0;
    QTest::newRow("negative gap") << RightSide << LeftSide << Box << QRectF(90, 0, 100, 50) << 26.0;
    // Here the gap runs from the right side of the to-box at 160 to the left side of the from-box
    // at 200. Each facing pair measures between its own two sides.
    QTest::newRow("left-right gap 40") << LeftSide << RightSide << QRectF(200, 0, 100, 50)
                                       << QRectF(0, 0, 160, 50) << 14.0;
    QTest::newRow("top-bottom gap 30") << TopSide << BottomSide << QRectF(0, 80, 100, 50) << Box << 0.35 * 30;
    QTest::newRow("bottom-top gap 40") << BottomSide << TopSide << Box << QRectF(0, 90, 100, 50) << 14.0;
    QTest::newRow("top-left never measures") << TopSide << LeftSide << Box << QRectF(120, 0, 100, 50) << 26.0;
    // The sides face each other by name, but the to-box lies on the other side: its left at 0
    // minus the from-box's right at 220 gives a negative gap, hence the full stub.
    QTest::newRow("left-right measured the wrong way") << RightSide << LeftSide << QRectF(120, 0, 100, 50)
                                                       << Box << 26.0;
}

void tst_RoutingGeometry::stubLength()
{
    QFETCH(int, fromSide);
    QFETCH(int, toSide);
    QFETCH(QRectF, fromRect);
    QFETCH(QRectF, toRect);
    QFETCH(double, expected);
    QCOMPARE(routing::stubLength(fromSide, toSide, fromRect, toRect), expected);
}

void tst_RoutingGeometry::anchorOnSide_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("side");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("expected");

    const QRectF low(0, 0, 100, 20);
    // The anchor follows the target along the side but keeps a margin from the corners. The margin
    // is 0.18 of the side's length, held between 6 and 16: for 20 that would be 3.6, so 6 applies
    // and the anchor stays between y = 6 and y = 14.
    QTest::newRow("height 20, target far above, left") << low << LeftSide << QPointF(0, -1000) << QPointF(0, 6);
    QTest::newRow("height 20, target far above, right") << low << RightSide << QPointF(0, -1000) << QPointF(100, 6);
    QTest::newRow("height 20, target far below") << low << LeftSide << QPointF(0, 1000) << QPointF(0, 14);
    const QRectF flat(0, 0, 100, 10);
    // With a height of 10 the two margins of 6 overlap, so the lower limit 6 lies above the upper
    // limit 4. The lower limit wins whichever way the target lies, which puts the anchor at 6 and
    // not at the centre, 5.
    QTest::newRow("height 10 sits below the centre") << flat << LeftSide << QPointF(0, -1000) << QPointF(0, 6);
    QTest::newRow("height 10, target below") << flat << RightSide << QPointF(0, 1000) << QPointF(100, 6);
    const QRectF wide(0, 0, 200, 100);
    QTest::newRow("top follows the target") << wide << TopSide << QPointF(50, -500) << QPointF(50, 0);
    // 0.18 * 200 = 36 is cut to 16, so the anchor can come closer to the corner on long sides than
    // the plain share would allow.
    QTest::newRow("top margin clamped to 16") << wide << TopSide << QPointF(-100, -500) << QPointF(16, 0);
    QTest::newRow("bottom margin clamped to 16") << wide << BottomSide << QPointF(1000, 500) << QPointF(184, 100);
    QTest::newRow("left margin 18 of 100") << wide << LeftSide << QPointF(-10, 0) << QPointF(0, 16);
    // A length of 60 gives 10.8, between the two limits, so this is the row in which the factor
    // itself shows.
    QTest::newRow("margin 0.18 of 60") << QRectF(0, 0, 60, 60) << RightSide << QPointF(500, -50)
                                       << QPointF(60, 0.18 * 60);
    // A value that is none of the four sides gives the centre of the box and ignores the target.
    QTest::newRow("no side gives the centre") << wide << 4 << QPointF(-100, -500) << QPointF(100, 50);
}

void tst_RoutingGeometry::anchorOnSide()
{
    QFETCH(QRectF, rect);
    QFETCH(int, side);
    QFETCH(QPointF, target);
    QFETCH(QPointF, expected);
    QCOMPARE(routing::anchorOnSide(rect, side, target), expected);
}

void tst_RoutingGeometry::chooseSides_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<SidePair>("expected");

    const SidePair rightLeft{RightSide, LeftSide};
    const SidePair leftRight{LeftSide, RightSide};
    const SidePair bottomTop{BottomSide, TopSide};
    const SidePair topBottom{TopSide, BottomSide};

    // Boxes count as side by side when the gap between them is more than 5 and they overlap by at
    // least 12 in the other direction. Otherwise the larger distance between the centres decides.
    QTest::newRow("side by side, gap 6") << Box << QRectF(106, 0, 100, 50) << rightLeft;
    QTest::newRow("gap 5, centres decide") << Box << QRectF(105, 0, 100, 50) << rightLeft;
    QTest::newRow("b left of a") << QRectF(200, 0, 100, 50) << Box << leftRight;
    // The centres are 71 apart across and 113 down, so they alone would pick bottom to top. The
    // overlap from 38 to 50 is just enough for the side by side rule to win; one unit less, in the
    // next row, and the centres decide.
    QTest::newRow("vertical overlap 12") << Box << QRectF(106, 38, 30, 200) << rightLeft;
    QTest::newRow("vertical overlap 11, centres decide") << Box << QRectF(106, 39, 30, 200) << bottomTop;
    QTest::newRow("stacked, gap 6") << Box << QRectF(0, 56, 100, 50) << bottomTop;
    QTest::newRow("b above a") << QRectF(0, 100, 100, 50) << Box << topBottom;
    // The mirrored case: the centres are 138 apart across and only 41 down, yet an overlap of 12
    // makes the boxes stacked. At 11 the answer turns to right and left.
    QTest::newRow("horizontal overlap 12") << Box << QRectF(88, 56, 200, 20) << bottomTop;
    QTest::newRow("horizontal overlap 11, centres decide") << Box << QRectF(89, 56, 200, 20) << rightLeft;
    // With no distance between the centres neither direction is larger, and the tie goes to right
    // and left, so even identical boxes get a defined pair.
    QTest::newRow("equal centres") << Box << QRectF(25, 10, 50, 30) << rightLeft;
    QTest::newRow("identical") << Box << Box << rightLeft;
    QTest::newRow("b far above") << Box << QRectF(30, -300, 100, 50) << topBottom;
    // The centres are (50, 25) and (-50, -75), 100 apart both ways. The tie goes to the horizontal
    // pair, and the sign of the distance then picks left to right.
    QTest::newRow("centres, left by as much as up") << Box << QRectF(-100, -100, 100, 50) << leftRight;
}

void tst_RoutingGeometry::chooseSides()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(SidePair, expected);
    const SidePair sides = routing::chooseSides(a, b);
    // The members are compared one at a time so that a failure names the side that differs.
    QCOMPARE(sides.from, expected.from);
    QCOMPARE(sides.to, expected.to);
}

void tst_RoutingGeometry::sidesFace_data()
{
    QTest::addColumn<int>("fromSide");
    QTest::addColumn<int>("toSide");
    QTest::addColumn<QRectF>("fromRect");
    QTest::addColumn<QRectF>("toRect");
    QTest::addColumn<bool>("expected");

    const QRectF inner(25, 10, 50, 30);
    // Equal centres count as facing for all four opposite pairs, so the comparison of the centres
    // includes equality. Whichever pair is chosen for concentric boxes, it is accepted.
    QTest::newRow("equal centres, right-left") << RightSide << LeftSide << Box << inner << true;
    QTest::newRow("equal centres, left-right") << LeftSide << RightSide << Box << inner << true;
    QTest::newRow("equal centres, bottom-top") << BottomSide << TopSide << Box << inner << true;
    QTest::newRow("equal centres, top-bottom") << TopSide << BottomSide << Box << inner << true;
    QTest::newRow("right-left, to-box left") << RightSide << LeftSide << Box << QRectF(-200, 0, 100, 50) << false;
    QTest::newRow("bottom-top, to-box above") << BottomSide << TopSide << Box << QRectF(0, -200, 100, 50) << false;
    // Sides that are not opposite never face, wherever the boxes lie.
    QTest::newRow("top-top never") << TopSide << TopSide << Box << inner << false;
    QTest::newRow("right-top never") << RightSide << TopSide << Box << QRectF(200, 200, 100, 50) << false;
}

void tst_RoutingGeometry::sidesFace()
{
    QFETCH(int, fromSide);
    QFETCH(int, toSide);
    QFETCH(QRectF, fromRect);
    QFETCH(QRectF, toRect);
    QFETCH(bool, expected);
    QCOMPARE(routing::sidesFace(fromSide, toSide, fromRect, toRect), expected);
}

void tst_RoutingGeometry::nearerPointPrefersBOnTie()
{
    const QPointF p(0, 0);
    // Both points are 5 away from the origin, so the second one is returned. Swapping the
    // comparison's strictness would change which anchor such ties pick.
    QCOMPARE(nearerPoint(p, QPointF(3, 4), QPointF(-4, 3)), QPointF(-4, 3));
    QCOMPARE(nearerPoint(p, QPointF(3, 4), QPointF(10, 0)), QPointF(3, 4));
    QCOMPARE(nearerPoint(p, QPointF(10, 0), QPointF(3, 4)), QPointF(3, 4));
}

void tst_RoutingGeometry::segmentHitsRect_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<QPointF>("q");
    QTest::addColumn<bool>("expected");

    QTest::newRow("crosses") << QPointF(-10, 25) << QPointF(110, 25) << true;
    // Only contact with the sides counts, so a segment that stays inside is no hit. Code that
    // needs "inside or across" has to test the end points as well.
    QTest::newRow("inside, touching nothing") << QPointF(10, 10) << QPointF(90, 10) << false;
    // Running along a side is parallel to it and does not count as crossing it. Past both corners,
    // in the next row, the same line meets the left and right sides at their ends and is a hit.
    QTest::newRow("along the top edge, within it") << QPointF(10, 0) << QPointF(90, 0) << false;
    QTest::newRow("along the top edge, past both corners") << QPointF(-10, 0) << QPointF(110, 0) << true;
    QTest::newRow("ends on the left edge") << QPointF(-10, 25) << QPointF(0, 25) << true;
    QTest::newRow("stops short") << QPointF(-10, 25) << QPointF(-0.01, 25) << false;
    QTest::newRow("beside") << QPointF(-10, -10) << QPointF(-10, 100) << false;
    QTest::newRow("diagonal through a corner") << QPointF(-10, -10) << QPointF(10, 10) << true;
}

void tst_RoutingGeometry::segmentHitsRect()
{
    QFETCH(QPointF, p);
    QFETCH(QPointF, q);
    QFETCH(bool, expected);
    QCOMPARE(routing::segmentHitsRect(p, q, Box), expected);
    // The answer must not depend on the direction in which a segment is drawn.
    QCOMPARE(routing::segmentHitsRect(q, p, Box), expected);
}

void tst_RoutingGeometry::countObstacleHits_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QList<QRectF>>("obstacles");
    QTest::addColumn<int>("expected");

    const QList<QRectF> two{QRectF(50, 0, 50, 50), QRectF(150, 0, 50, 50)};
    // The count is one per pair of segment and obstacle, not per obstacle. In the next row the way
    // out and the way back cross both boxes, which makes 4, while the short step at x = 300 adds
    // nothing.
    QTest::newRow("one segment across two boxes") << Route{{0, 25}, {300, 25}} << two << 2;
    QTest::newRow("each segment counts") << Route{{0, 25}, {300, 25}, {300, 40}, {0, 40}} << two << 4;
    QTest::newRow("fewer than two points") << Route{{75, 25}} << two << 0;
    QTest::newRow("no obstacles") << Route{{0, 25}, {300, 25}} << QList<QRectF>{} << 0;
    // Unlike segmentHitsRect, a segment wholly inside an obstacle counts.
    QTest::newRow("inside the shrunk box, touching no edge") << Route{{10, 10}, {90, 10}} << QList<QRectF>{Box} << 1;
    // Obstacles are shrunk by 1 on each side before the test, so a line may run along an outline
    // at y = 0. At y = 1, in the next row, it meets the shrunk outline and counts.
    QTest::newRow("along the outline, outside the shrunk box") << Route{{-10, 0}, {110, 0}} << QList<QRectF>{Box} << 0;
    QTest::newRow("along the shrunk outline, past its corners") << Route{{-10, 1}, {110, 1}}
                                                                << QList<QRectF>{Box} << 1;
    // A box of 3 x 3 keeps its size, so y = 0.5 passes through it. A box of 3.5 becomes 1.5 wide
    // starting at (1, 1), and the same line passes above it.
    QTest::newRow("small box is not shrunk") << Route{{-5, 0.5}, {5, 0.5}} << QList<QRectF>{QRectF(0, 0, 3, 3)} << 1;
    QTest::newRow("3.5 box shrinks") << Route{{-5, 0.5}, {5, 0.5}} << QList<QRectF>{QRectF(0, 0, 3.5, 3.5)} << 0;
    // An obstacle without width still blocks: its left and right sides coincide, but a line across
    // them is a hit.
    QTest::newRow("zero-width obstacle is crossed") << Route{{-5, 5}, {5, 5}} << QList<QRectF>{QRectF(0, 0, 0, 10)} << 1;
}

void tst_RoutingGeometry::countObstacleHits()
{
    QFETCH(Route, route);
    QFETCH(QList<QRectF>, obstacles);
    QFETCH(int, expected);
    QCOMPARE(routing::countObstacleHits(route, obstacles), expected);
}

void tst_RoutingGeometry::countObstacleHitsAgreesWithExactTestAtTheOutline_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<QPointF>("q");
    QTest::addColumn<QRectF>("box"); // 3 wide: not shrunk

    const QRectF small(0, 0, 3, 3);
    // Around a million, neighbouring doubles are about 1.2e-10 apart, so any margin used in a
    // shortcut has to grow with the coordinates. The rows with this box stop short by one such
    // step, by a millionth and by a thousandth.
    const QRectF far(1e6, 1e6, 3, 3);
    // At 1e300 adding 3 changes nothing, so the right side equals the left and the bottom equals
    // the top. The box has shrunk to a point in practice.
    const QRectF huge(1e300, -1e300, 3, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("stops an ulp short of the left side") << QPointF(-10, 1.5) << QPointF(before(0), 1.5) << small;
    QTest::newRow("stops on the left side") << QPointF(-10, 1.5) << QPointF(0, 1.5) << small;
    QTest::newRow("an ulp above the top side") << QPointF(-10, before(0)) << QPointF(10, before(0)) << small;
    QTest::newRow("along the top side") << QPointF(-10, 0) << QPointF(10, 0) << small;
    QTest::newRow("an ulp past the right side") << QPointF(after(3), -5) << QPointF(after(3), 5) << small;
    QTest::newRow("leaning, ending an ulp off a corner")
        << QPointF(-10, -0.4) << QPointF(before(0), before(0)) << small;
    QTest::newRow("leaning across") << QPointF(-1, -0.3) << QPointF(4, 0.2) << small;
    QTest::newRow("far off") << QPointF(50, 50) << QPointF(60, 50) << small;
    QTest::newRow("a millionth short, a million out")
        << QPointF(1e6 - 10, 1e6 + 1.5) << QPointF(1e6 - 1e-6, 1e6 + 1.5) << far;
    QTest::newRow("an ulp short, a million out")
        << QPointF(1e6 - 10, 1e6 + 1.5) << QPointF(before(1e6), 1e6 + 1.5) << far;
    QTest::newRow("a thousandth short, a million out")
        << QPointF(1e6 - 10, 1e6 + 1.5) << QPointF(1e6 - 1e-3, 1e6 + 1.5) << far;
    QTest::newRow("huge box, near") << QPointF(before(1e300), -1e300) << QPointF(after(1e300), -1e300) << huge;
    // Every ordered comparison with a NaN is false, so "is outside" and "is not inside" give
    // different answers here. These rows hold the counting to the answer of the exact test,
    // whatever that is.
    QTest::newRow("not a number at the side") << QPointF(nan, 1.5) << QPointF(-10, 1.5) << small;
    QTest::newRow("not a number away") << QPointF(nan, 50) << QPointF(-10, 50) << small;
    QTest::newRow("not a number box") << QPointF(-10, 1.5) << QPointF(10, 1.5) << QRectF(nan, 0, 3, 3);
    QTest::newRow("infinite both ways") << QPointF(-inf, 1.5) << QPointF(inf, 1.5) << small;
    QTest::newRow("infinite, beside") << QPointF(-inf, 50) << QPointF(-10, 50) << small;
}

void tst_RoutingGeometry::countObstacleHitsAgreesWithExactTestAtTheOutline()
{
    QFETCH(QPointF, p);
    QFETCH(QPointF, q);
    QFETCH(QRectF, box);
    QCOMPARE(routing::countObstacleHits({ p, q }, { box }), exactHits(p, q, box));
    // Both calls take the reversed segment, so the two methods are compared again for that
    // direction and not with the first result.
    QCOMPARE(routing::countObstacleHits({ q, p }, { box }), exactHits(q, p, box));
}

void tst_RoutingGeometry::countObstacleHitsAgreesWithExactTestOnSeededNearMisses()
{
    // Segments, straight and leaning a little as fitted route ends do, whose ends lie a few
    // units in the last place to a millionth off a side, at several distances from the origin.
    QRandomGenerator random(20261210);
    // Moves a value off an edge in one of four ways: not at all, by one unit in the last place, or
    // by up to half of 1e-12 or 1e-6 of its size. The scale is at least 1, so values near zero
    // still move; at a million the last way reaches half a unit to either side.
    const auto nudge = [&random](double v) {
        switch (random.bounded(4)) {
        case 0:
            return v;
        case 1:
            return std::nextafter(v, random.bounded(2) ? HUGE_VAL : -HUGE_VAL);
        case 2:
            return v + (random.generateDouble() - 0.5) * 1e-12 * std::max(1.0, std::abs(v));
        default:
            return v + (random.generateDouble() - 0.5) * 1e-6 * std::max(1.0, std::abs(v));
        }
    };
    int hits = 0;
    int cases = 0;
    // Rounding gets coarser with distance from the origin, so the same box is tried at four
    // distances, with 5000 segments each.
    for (const double origin : { 0.0, 1e3, 1e6, 1e9 }) {
        const QRectF box(origin, origin, 3, 3);
        const double edges[] = { box.left(), box.right() };
        const double levels[] = { box.top(), box.bottom() };
        for (int i = 0; i < 5000; ++i) {
            // About two segments in three are exactly straight. The others rise by less than 0.5
            // over their length, so they can pass a corner at a slant.
            const double lean = random.bounded(3) == 0 ? random.generateDouble() * 0.5 : 0.0;
            QPointF p(origin - 10 + 20 * random.generateDouble(), nudge(levels[random.bounded(2)]));
            QPointF q(nudge(edges[random.bounded(2)]), p.y() + lean);
            // Without this step the segments would all run more or less horizontally and end near
            // the left or right side. Swapping x and y covers the top and bottom, and it fits
            // because the box also has the same coordinate for left and top.
            if (random.bounded(2)) {
                // The box is square: mirrored, the segment runs the other way past it.
                p = p.transposed();
                q = q.transposed();
            }
            const int expected = exactHits(p, q, box);
            QCOMPARE(routing::countObstacleHits({ p, q }, { box }), expected);
            hits += expected;
            ++cases;
        }
    }
    // Both outcomes come up often enough for the comparison to mean something.
    QVERIFY(hits > cases / 10 && hits < cases * 9 / 10);
}

namespace {

// A field of boxes for the hit grid: a grid of tables with some boxes on one another,
// thin ones, ones given with a negative size, tiny ones that are not shrunk, one far off
// and some without finite coordinates.
QList<QRectF> fieldOfBoxes(QRandomGenerator &random)
{
    // Boxes with such coordinates cannot be assigned to grid cells by plain arithmetic, so they
    // need care in any grid; here they only have to count as they do without one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QList<QRectF> boxes;
    // These 144 boxes must come first in the list: routeAmong picks its targets by index below 144
    // and would otherwise steer routes by the odd boxes. Offsets of 0 to 19 leave a gap of at
    // least 31 between neighbours, so routes can pass between them.
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 12; ++column)
            boxes.append(QRectF(column * 150 + random.bounded(20), row * 110 + random.bounded(20), 100, 60));
    }
    // A second entry equal to an earlier one, so that the grid has to count coinciding boxes just
    // as the walk does.
    boxes.append(boxes[5]);
    // Only 2 wide but taller than the whole field, so it spans many rows of any grid.
    boxes.append(QRectF(300, -50, 2, 2000));
    // The negative size covers x from 820 to 900 and y from 360 to 400, to the left of and above
    // its stated corner.
    boxes.append(QRectF(900, 400, -80, -40));
    boxes.append(QRectF(450, 170, 3, 3));
    boxes.append(QRectF(2500, 1900, 100, 60));
    boxes.append(QRectF(nan, 0, 100, 60));
    boxes.append(QRectF(0, 0, inf, 60));
    return boxes;
}

// A route as candidates and found routes come: rectilinear with now and then a leaning
// step, ends often exactly on a box side or a unit in the last place off it.
Route routeAmong(const QList<QRectF> &boxes, QRandomGenerator &random)
{
    // Picks the exact side, its neighbouring double, or a whole number of units from 20 below to
    // 19 above, so routes touch sides, just miss them, or pass at a distance.
    const auto onSide = [&](double v) {
        switch (random.bounded(3)) {
        case 0:
            return v;
        case 1:
            return std::nextafter(v, random.bounded(2) ? HUGE_VAL : -HUGE_VAL);
        default:
            return v + random.bounded(40) - 20.0;
        }
    };
    Route route;
    // The start lies somewhere over the field or just outside it, so some routes begin inside a
    // box.
    QPointF at(random.bounded(1900) - 50.0, random.bounded(1400) - 50.0);
    route.append(at);
    const int steps = 1 + random.bounded(6);
    for (int k = 0; k < steps; ++k) {
        const QRectF &box = boxes[random.bounded(144)];
        // Even steps change x and odd steps change y, which keeps the segments at right angles
        // apart from the occasional slant added below.
        if (k % 2 == 0)
            at.setX(onSide(random.bounded(2) ? box.left() : box.right()));
        else
            at.setY(onSide(random.bounded(2) ? box.top() : box.bottom()));
        // Moves the point by less than 1 in both directions. The next step starts from the moved
        // point, so the slant does not spread to it.
        if (random.bounded(8) == 0)
            at += QPointF(random.generateDouble(), random.generateDouble());
        route.append(at);
    }
    return route;
}

} // namespace

void tst_RoutingGeometry::hitGridCountsAsTheWalkDoes()
{
    QRandomGenerator random(20261212);
    const QList<QRectF> boxes = fieldOfBoxes(random);
    QList<Route> routes;
    for (int i = 0; i < 3000; ++i)
        routes.append(routeAmong(boxes, random));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three extremes that the generator does not give: a segment far longer than the field, a
    // route starting at a NaN, and a single point, which has no segment.
    routes.append(Route{{-100, 30}, {1e8, 30}});
    routes.append(Route{{nan, 30}, {500, 30}, {500, 400}});
    routes.append(Route{{10, 10}});

    // The reference counts have to be taken before a grid exists. Once one is alive for this list
    // it takes part in the counting, and the comparison would only set the grid against itself.
    QList<int> walked;
    QList<int> walkedInner;
    for (const Route &route : std::as_const(routes)) {
        walked.append(routing::countObstacleHits(route, boxes));
        walkedInner.append(routing::countInnerObstacleHits(route, boxes));
    }
    int hit = 0;
    {
        // The grid is not passed to the counting functions; it serves them simply by being alive,
        // and the inner scope ends that. The variable must keep its name, since an unnamed
        // temporary would be gone before the first count.
        const ObstacleHitGrid grid(boxes);
        // A copy of the list shares its elements and is served by the grid too.
        const QList<QRectF> copy = boxes;
        for (qsizetype i = 0; i < routes.size(); ++i) {
            QCOMPARE(routing::countObstacleHits(routes[i], copy), walked[i]);
            QCOMPARE(routing::countInnerObstacleHits(routes[i], boxes), walkedInner[i]);
            // Counts routes with at least one hit, not the hits themselves, to match the bounds
            // checked at the end.
            hit += walked[i] > 0 ? 1 : 0;
        }
    }
    // Both outcomes come up often enough for the comparison to mean something.
    QVERIFY(hit > routes.size() / 20 && hit < routes.size() * 19 / 20);
}

void tst_RoutingGeometry::hitGridServesOnlyItsOwnList()
{
    QRandomGenerator random(7);
    const QList<QRectF> boxes = fieldOfBoxes(random);
    // The same size, other boxes: a list of another line's region.
    QList<QRectF> others = boxes;
    // Writing through the reference detaches this list from the one it was copied from, so the two
    // no longer share elements although they have the same size.
    for (QRectF &box : others)
        box.translate(60, 35);
    const Route route{{-20, 30}, {1900, 30}, {1900, 700}, {-20, 700}};
    const int walked = routing::countObstacleHits(route, others);
    // If both lists gave the same count, a grid answering for the wrong list would go unnoticed
    // below.
    QVERIFY(walked != routing::countObstacleHits(route, boxes));

    // Two grids are alive at once, the one for the other list being the older. The newer one must
    // not answer for a list it was not made from.
    const ObstacleHitGrid outer(others);
    const ObstacleHitGrid inner(boxes);
    QCOMPARE(routing::countObstacleHits(route, others), walked);
    // A copy changed after the grid was made is not the grid's list any more.
    QList<QRectF> changed = boxes;
    // This write detaches the copy, so its elements now differ from those the grid was built on.
    changed[0] = QRectF(-100, -100, 3000, 3000);
    // The new first box encloses the route and is hit by all three segments. The old one, near the
    // origin, was hit only by the segment at y = 30, so the count rises by 3 - 1 = 2. An answer
    // from the stale grid would lack that difference.
    QCOMPARE(routing::countObstacleHits(route, changed), routing::countObstacleHits(route, boxes) + 2);
}

void tst_RoutingGeometry::countInnerObstacleHitsLeavesOutEndSegments_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("expected");

    // Ends inside the two end boxes, like every route between them.
    const Route detour{{100, 25}, {126, 25}, {126, -40}, {174, -40}, {174, 25}, {200, 25}};
    QTest::newRow("detour clear of both boxes") << detour << 0;
    // Both segments cut through a box, but with three points the first and the last segment are
    // all there is, so nothing is left to count.
    QTest::newRow("three points") << Route{{50, 25}, {250, 25}, {250, 30}} << 0;
    QTest::newRow("stays between the boxes")
        << Route{{100, 25}, {126, 25}, {126, 30}, {174, 30}, {174, 25}, {200, 25}} << 0;
    // Two inner segments touch the from-box: the one that runs in to (50, 40) and the one that
    // leaves from there down to (50, 80). The first and last segments are not looked at.
    QTest::newRow("inner segment back through the from-box")
        << Route{{100, 25}, {126, 25}, {126, 40}, {50, 40}, {50, 80}, {200, 80}} << 2;
}

void tst_RoutingGeometry::countInnerObstacleHitsLeavesOutEndSegments()
{
    QFETCH(Route, route);
    QFETCH(int, expected);
    // The end boxes are given inset by 2, as elsewhere for routes, and the counting shrinks them
    // once more. Stubs running close along a box therefore do not count.
    const QList<QRectF> ends{routing::insetObstacleRect(Box), routing::insetObstacleRect(QRectF(200, 0, 100, 50))};
    QCOMPARE(countInnerObstacleHits(route, ends), expected);
}

void tst_RoutingGeometry::respectsEndSides_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("fromSide");
    QTest::addColumn<int>("toSide");
    QTest::addColumn<bool>("expected");

    // From-stub (126, 25), to-stub (174, 60).
    QTest::newRow("right to left") << Route{{100, 25}, {126, 25}, {126, 60}, {174, 60}, {200, 60}}
                                   << RightSide << LeftSide << true;
    // A route has to leave in the direction its side faces and to arrive against the direction of
    // the other side. Going from (100, 25) to (80, 25) would start through the from-box itself.
    QTest::newRow("first segment goes left from a right side")
        << Route{{100, 25}, {80, 25}, {80, 60}, {200, 60}} << RightSide << LeftSide << false;
    QTest::newRow("first segment leaves across the side")
        << Route{{100, 25}, {100, 60}, {200, 60}} << RightSide << LeftSide << false;
    QTest::newRow("last segment arrives from the wrong side")
        << Route{{100, 25}, {126, 25}, {126, 60}, {230, 60}, {200, 60}} << RightSide << LeftSide << false;
    // The first segment is right, but the second returns over it from (126, 25) to (110, 25).
    // Checking the first segment alone would miss this.
    QTest::newRow("doubles back along the from-stub")
        << Route{{100, 25}, {126, 25}, {110, 25}, {110, 60}, {200, 60}} << RightSide << LeftSide << false;
    // The same at the other end: the route passes the stub point, comes back to (174, 60) and then
    // goes in.
    QTest::newRow("doubles back along the to-stub")
        << Route{{100, 25}, {126, 25}, {126, 60}, {190, 60}, {174, 60}, {200, 60}} << RightSide << LeftSide
        << false;
    // Although sideDirection treats an unknown side as right, a route from such a side is refused
    // here.
    QTest::newRow("no side") << Route{{100, 25}, {126, 25}, {126, 60}, {174, 60}, {200, 60}} << 5 << LeftSide
                             << false;
    QTest::newRow("not rectilinear") << Route{{100, 25}, {126, 25}, {174, 60}, {200, 60}} << RightSide
                                     << LeftSide << false;
    QTest::newRow("one point") << Route{{100, 25}} << RightSide << LeftSide << false;
    // A straight route passes no stub turn and does not touch (174, 60), and is accepted: the
    // stubs matter only where a route doubles back at them.
    QTest::newRow("straight") << Route{{100, 25}, {200, 25}} << RightSide << LeftSide << true;
}

void tst_RoutingGeometry::respectsEndSides()
{
    QFETCH(Route, route);
    QFETCH(int, fromSide);
    QFETCH(int, toSide);
    QFETCH(bool, expected);
    QCOMPARE(routing::respectsEndSides(route, fromSide, toSide, QPointF(126, 25), QPointF(174, 60)), expected);
}

void tst_RoutingGeometry::turnsBackAtStart_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("expected");

    // Right side of Box, stub (126, 25); the band is y in [-4, 54].
    QTest::newRow("leaves the band first") << Route{{100, 25}, {126, 25}, {126, -40}, {60, -40}} << false;
    // At (90, 40) the route is behind the stub's x = 126 and still level with the box, so it
    // turned back into it.
    QTest::newRow("back behind the stub in the band")
        << Route{{100, 25}, {126, 25}, {126, 40}, {90, 40}, {90, 80}} << true;
    QTest::newRow("band edge is inclusive") << Route{{100, 25}, {126, 25}, {126, 54}, {90, 54}} << true;
    QTest::newRow("just outside the band") << Route{{100, 25}, {126, 25}, {126, 55}, {90, 55}} << false;
    // The route does not contain the stub point, so the scan begins at the third point, (125, 25),
    // which is already 1 behind the stub.
    QTest::newRow("no stub point: scan from the third")
        << Route{{100, 25}, {140, 25}, {125, 25}, {125, 90}} << true;
    QTest::newRow("nothing after the stub") << Route{{100, 25}, {126, 25}} << false;
    QTest::newRow("empty") << Route{} << false;
}

void tst_RoutingGeometry::turnsBackAtStart()
{
    QFETCH(Route, route);
    QFETCH(bool, expected);
    QCOMPARE(routing::turnsBackAtStart(RightSide, QPointF(126, 25), route, Box), expected);
}

void tst_RoutingGeometry::turnsBackAtEnd_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<bool>("expected");

    // Left side of (200, 0, 100, 50), stub (174, 25); the band is y in [-4, 54].
    QTest::newRow("behind the stub, 4 below the box") << Route{{190, 54}, {174, 25}, {200, 25}} << true;
    QTest::newRow("behind the stub, 5 below the box") << Route{{190, 55}, {174, 25}, {200, 25}} << false;
    QTest::newRow("in front of the stub") << Route{{100, 25}, {174, 25}, {200, 25}} << false;
    // Points in front of the stub but within the band, here at x = 150, do not end the scan, so
    // the earlier point at (190, 10) is still found.
    QTest::newRow("scans back past points in front")
        << Route{{190, 10}, {150, 10}, {150, 25}, {174, 25}, {200, 25}} << true;
    // Without the stub point in the route the scan starts at (190, 30), the last point before the
    // anchor.
    QTest::newRow("no stub point: from the second last")
        << Route{{100, 25}, {190, 25}, {190, 30}, {200, 30}} << true;
    // There is nothing before the stub that could lie behind it.
    QTest::newRow("stub is the first point") << Route{{174, 25}, {200, 25}} << false;
    QTest::newRow("one point") << Route{{174, 25}} << false;
}

void tst_RoutingGeometry::turnsBackAtEnd()
{
    QFETCH(Route, route);
    QFETCH(bool, expected);
    QCOMPARE(routing::turnsBackAtEnd(LeftSide, QPointF(174, 25), route, QRectF(200, 0, 100, 50)), expected);
}

void tst_RoutingGeometry::isCleanRoute_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QList<QRectF>>("obstacles");
    QTest::addColumn<bool>("expected");

    const Route z{{100, 25}, {150, 25}, {150, 40}, {200, 40}};
    QTest::newRow("clean") << z << QList<QRectF>{} << true;
    // The obstacle covers x from 140 to 160 and is crossed by the route in the gap between the
    // boxes. Moved down to y = 100 in the next row, it leaves the route clean.
    QTest::newRow("obstacle in the gap") << z << QList<QRectF>{QRectF(140, -100, 20, 300)} << false;
    QTest::newRow("obstacle elsewhere") << z << QList<QRectF>{QRectF(140, 100, 20, 300)} << true;
    // The inner segment to (250, 40) runs into the to-box and the route then arrives from inside
    // it. No obstacle is listed, so the end boxes and sides alone must refuse it.
    QTest::newRow("through the to-box") << Route{{100, 25}, {150, 25}, {150, 40}, {250, 40}, {250, 25}, {200, 25}}
                                        << QList<QRectF>{} << false;
    // A single point has no segment that could leave or enter by a side, so it is refused even
    // with nothing in the way.
    QTest::newRow("one point") << Route{{100, 25}} << QList<QRectF>{} << false;
}

void tst_RoutingGeometry::isCleanRoute()
{
    QFETCH(Route, route);
    QFETCH(QList<QRectF>, obstacles);
    QFETCH(bool, expected);
    const QRectF to(200, 0, 100, 50);
    const QList<QRectF> ends{routing::insetObstacleRect(Box), routing::insetObstacleRect(to)};
    // The values are given by position, and the two sides, stubs, boxes and lists are pairs of the
    // same type, so swapping a pair would still compile. The boxes themselves go in at full size,
    // only the list of ends is inset.
    const RouteContext context{RightSide, LeftSide, QPointF(126, 25), QPointF(174, 40), Box, to, ends, obstacles};
    QCOMPARE(routing::isCleanRoute(route, context), expected);
}

void tst_RoutingGeometry::distanceOutsideRegion_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << Route{} << 0.0;
    QTest::newRow("inside and on the edge") << Route{{50, 50}, {100, 50}, {100, 100}} << 0.0;
    // The distances of the points are added up: (150, 50) is 50 to the right, and (150, 150) is 50
    // away in both directions, so its straight distance to the corner is sqrt(5000). Points on the
    // edge add nothing.
    QTest::newRow("beside and past a corner") << Route{{50, 50}, {150, 50}, {150, 150}} << 50 + std::sqrt(5000.0);
    QTest::newRow("above") << Route{{-10, -20}} << std::sqrt(500.0);
}

void tst_RoutingGeometry::distanceOutsideRegion()
{
    QFETCH(Route, route);
    QFETCH(double, expected);
    QCOMPARE(routing::distanceOutsideRegion(route, QRectF(0, 0, 100, 100)), expected);
}

// Provides main() with a core application only, which is enough as nothing here needs a window.
// The moc output is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_RoutingGeometry)
#include "tst_routing_geometry.moc"
