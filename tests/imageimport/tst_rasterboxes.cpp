#include "boxtouchindex.h"
#include "connectornetwork.h"
#include "linefollowing.h"
#include "edgemarkers.h"
#ifdef VELMORA_IMAGE_FIXTURES
#include "imageaccuracy.h"
#endif
#include "recognitionsteps.h"
#include "testsupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using Rects = QList<QRectF>;
using Pairs = QList<QPair<int, int>>;

QImage blankWorking(int width, int height)
{
    QImage working(width, height, QImage::Format_Grayscale8);
    working.fill(255);
    return working;
}

void ink(QImage &working, int left, int top, int width, int height)
{
    for (int y = std::max(top, 0); y < std::min(top + height, working.height()); ++y) {
        uchar *line = working.scanLine(y);
        for (int x = std::max(left, 0); x < std::min(left + width, working.width()); ++x)
            line[x] = 0;
    }
}

// Lines `thickness` pixels wide along the four edges of rect, inside it.
void frame(QImage &working, const QRect &rect, int thickness)
{
    ink(working, rect.left(), rect.top(), rect.width(), thickness);
    ink(working, rect.left(), rect.top() + rect.height() - thickness, rect.width(), thickness);
    ink(working, rect.left(), rect.top(), thickness, rect.height());
    ink(working, rect.left() + rect.width() - thickness, rect.top(), thickness, rect.height());
}

// A box outline two pixels wide along the edges of rect, with a title mark inside.
void outline(QImage &working, const QRect &rect)
{
    ink(working, rect.left() + 8, rect.top() + 8, std::min(20, rect.width() - 16), 4);
    frame(working, rect, 2);
}

// A blank picture with the boxes' outlines drawn on it.
QImage outlinedBoxes(int width, int height, const QList<QRect> &boxes)
{
    QImage working = blankWorking(width, height);
    for (const QRect &box : boxes)
        outline(working, box);
    return working;
}

// Two lines gap pixels apart over a long stretch away from the boxes: from (120, 50) right,
// down to y = 130, right and up into (380, 50); from (120, 230) right, up to just below the
// first, right beside it and down into (380, 230).
void inkLinesSideBySide(QImage &drawn, int gap)
{
    const int apart = gap + 2;
    ink(drawn, 120, 50, 62, 2);
    ink(drawn, 180, 50, 2, 82);
    ink(drawn, 180, 130, 142, 2);
    ink(drawn, 320, 50, 2, 82);
    ink(drawn, 320, 50, 60, 2);
    ink(drawn, 120, 230, 62 + apart, 2);
    ink(drawn, 180 + apart, 130 + apart, 2, 102 - apart);
    ink(drawn, 180 + apart, 130 + apart, 142 - 2 * apart, 2);
    ink(drawn, 320 - apart, 130 + apart, 2, 102 - apart);
    ink(drawn, 320 - apart, 230, 60 + apart, 2);
}

// Two lines leaving boxes on the left at y = 50 and y = 150 join one track at x = 200 and
// leave it to the right: the upper at y = 190. Nested, the lower joins below the upper going
// down and leaves below its exit, at y = 270; else it joins going up and leaves above, at
// y = 100, the upper running past both.
std::array<QPainterPath, 2> linesJoiningATrack(bool nested)
{
    QPainterPath upper(QPointF(120, 50));
    upper.lineTo(192, 50);
    upper.quadTo(200, 50, 200, 58);
    upper.lineTo(200, 182);
    upper.quadTo(200, 190, 208, 190);
    upper.lineTo(380, 190);
    QPainterPath lower(QPointF(120, 150));
    lower.lineTo(192, 150);
    if (nested) {
        lower.quadTo(200, 150, 200, 158);
        lower.lineTo(200, 262);
        lower.quadTo(200, 270, 208, 270);
        lower.lineTo(380, 270);
    } else {
        lower.quadTo(200, 150, 200, 142);
        lower.lineTo(200, 108);
        lower.quadTo(200, 100, 208, 100);
        lower.lineTo(380, 100);
    }
    return {upper, lower};
}

Pairs pairsOf(const QList<RecognizedLink> &links)
{
    Pairs pairs;
    for (const RecognizedLink &link : links)
        pairs.append({link.oneIndex, link.manyIndex});
    return pairs;
}

// The linked pairs with their ends in index order: the plain loop does not orient links.
Pairs unorderedPairsOf(const QList<RecognizedLink> &links)
{
    Pairs pairs;
    for (const RecognizedLink &link : links)
        pairs.append({std::min(link.oneIndex, link.manyIndex), std::max(link.oneIndex, link.manyIndex)});
    return pairs;
}

// The pairs of boxes the lines drawn between them link, traced as the import traces a picture
// (the ink closed, the picture as drawn for corners and marks), in order.
Pairs tracedPairs(const QImage &drawn, const QList<QRect> &boxes)
{
    Rects rects;
    for (const QRect &box : boxes)
        rects.append(QRectF(box));
    Pairs pairs = unorderedPairsOf(traceConnectors(closeInk(drawn), rects, drawn));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

using Polylines = QList<QPolygonF>;

// A table as the fixtures draw one with the painter's pen and brush: its outline (corners
// rounded by radius, square for 0), a title band and two bars of text.
void drawTable(QPainter &painter, const QRectF &box, qreal radius = 0)
{
    if (radius > 0)
        painter.drawRoundedRect(box, radius, radius);
    else
        painter.drawRect(box);
    painter.drawLine(QPointF(box.left(), box.top() + 24), QPointF(box.right(), box.top() + 24));
    painter.fillRect(QRectF(box.left() + 10, box.top() + 8, 60, 8), Qt::black);
    painter.fillRect(QRectF(box.left() + 10, box.top() + 40, 80, 8), Qt::black);
}

// A picture drawn as the application draws its pictures, smoothed, a pixel wide (or pen
// wide): the lines first, so that the boxes hide what runs under them, each marked line with
// a bar at its first point and a crow's foot at its last; then boxes with a title band and two
// bars of text.
QImage boxesAndLines(const QSize &size, const Rects &boxes, const Polylines &marked, const Polylines &plain,
                     qreal pen = 1)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, pen));
    painter.setBrush(Qt::white);
    for (const QPolygonF &line : marked) {
        painter.drawPolyline(line);
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                 edgemarkers::markerTransform(line.at(0), line.at(1)));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                 edgemarkers::markerTransform(line.last(), line.at(line.size() - 2)));
    }
    for (const QPolygonF &line : plain)
        painter.drawPolyline(line);
    for (const QRectF &box : boxes)
        drawTable(painter, box);
    return picture;
}

// The links found, as pairs of the drawn boxes whose middles the found boxes hold, sorted.
Pairs linkedDrawnBoxes(const RecognizedDiagram &out, const Rects &boxes)
{
    const auto drawnBox = [&](int found) {
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            if (out.entities.at(found).rect.contains(boxes.at(i).center()))
                return int(i);
        }
        return -1;
    };
    Pairs found;
    for (const RecognizedLink &link : out.links) {
        const int one = drawnBox(link.oneIndex);
        const int other = drawnBox(link.manyIndex);
        found.append({std::min(one, other), std::max(one, other)});
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The cardinalities read at the left and the right end of the one link found between the two
// boxes of picture, side by side; {-9, -9} where that is not what is found.
QPair<int, int> leftRightCardinalities(const QImage &picture)
{
    RecognizedDiagram out;
    if (!detectRasterBoxes(picture, out) || out.entities.size() != 2 || out.links.size() != 1)
        return {-9, -9};
    const RecognizedLink &link = out.links.first();
    const bool leftFirst = out.entities.at(link.oneIndex).rect.left() < out.entities.at(link.manyIndex).rect.left();
    return leftFirst ? QPair<int, int>(link.oneCardinality, link.manyCardinality)
                     : QPair<int, int>(link.manyCardinality, link.oneCardinality);
}

// A piece of a dense picture the accuracy workload renders, where lines run close enough for
// their ink to merge as it does in no small drawing, some running off its edges to boxes
// beyond them. Either drawn as there with only the lines its case needs, the parts of boxes
// its edges cut painted over, or cut from the picture as it is.
QImage densePiece(const QString &name)
{
    return QImage(testsupport::dataPath(QStringLiteral("imageimport/data/raster/") + name));
}

// Lines drawn first, then boxes over them, then a crow's foot at both ends of every line, as
// many-to-many links look where their feet lie over a box's border.
QImage manyToManyOverBoxes(const QSize &size, const Rects &boxes, const QList<QList<QPointF>> &lines)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    for (const auto &line : lines)
        painter.drawPolyline(line.constData(), int(line.size()));
    painter.setBrush(Qt::white);
    for (const QRectF &box : boxes)
        drawTable(painter, box);
    const auto many = edgemarkers::cardinalityMarker(edgemarkers::Many);
    for (const auto &line : lines) {
        edgemarkers::paintMarker(&painter, many, edgemarkers::markerTransform(line.at(0), line.at(1)));
        edgemarkers::paintMarker(&painter, many, edgemarkers::markerTransform(line.last(), line.at(line.size() - 2)));
    }
    return picture;
}

// The link found between the boxes holding the middles of drawn boxes a and b, either way round.
QList<RecognizedLink>::const_iterator linkBetween(const RecognizedDiagram &out, const QRectF &a, const QRectF &b)
{
    return std::find_if(out.links.cbegin(), out.links.cend(), [&](const RecognizedLink &l) {
        const QRectF one = out.entities.at(l.oneIndex).rect;
        const QRectF many = out.entities.at(l.manyIndex).rect;
        return (one.contains(a.center()) && many.contains(b.center()))
            || (one.contains(b.center()) && many.contains(a.center()));
    });
}

// The found links no drawn line makes.
Pairs undrawn(const Pairs &found, const Pairs &drawn)
{
    Pairs wrong;
    for (const auto &pair : found) {
        if (!drawn.contains(pair))
            wrong.append(pair);
    }
    return wrong;
}

// A crow's foot: two prongs two pixels thick from (x, y) to the border column at x + 12 * direction,
// spreading 9 pixels above and below the line.
void fork(QImage &working, int x, int y, int direction)
{
    for (int step = 0; step <= 12; ++step) {
        const int spread = step * 9 / 12;
        ink(working, x + direction * step, y - spread, 2, 2);
        ink(working, x + direction * step, y + spread, 2, 2);
    }
}

// A crow's foot as the application draws one, narrow enough for its marks to be read: prongs
// spreading 5 pixels above and below the line over the 10 pixels up to x + 10 * direction.
void readableFork(QImage &working, int x, int y, int direction)
{
    for (int step = 0; step <= 10; ++step) {
        ink(working, x + direction * step, y - step / 2, 2, 2);
        ink(working, x + direction * step, y + step / 2, 2, 2);
    }
}

bool holds(const QRectF &r, int x, int y)
{
    return x >= r.x() && x <= r.x() + r.width() && y >= r.y() && y <= r.y() + r.height();
}

// Connector tracing as plainly stated: every pixel tested against every box. What the
// traced ink joins is decided by the same rule as in the library.
QList<RecognizedLink> traceConnectorsPlainly(const QImage &working, const Rects &boxes)
{
    static constexpr std::array<QPoint, 8> Neighbours = {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1),
                                                         QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)};
    const QList<QRectF> covering = coveringBoxes(working, boxes);
    const auto covers = [&](const QRectF &b, int x, int y) { return covering.contains(b) && holds(boxCover(b), x, y); };
    const auto covered = [&](int x, int y) {
        return std::any_of(covering.cbegin(), covering.cend(), [&](const QRectF &b) { return holds(boxCover(b), x, y); });
    };
    const auto traceable = [&](int x, int y) { return working.constScanLine(y)[x] == 0 && !covered(x, y); };
    QSet<QPoint> visited;
    QSet<QPair<int, int>> linked;
    QList<RecognizedLink> links;
    for (int y = 0; y < working.height(); ++y) {
        for (int x = 0; x < working.width(); ++x) {
            if (visited.contains(QPoint(x, y)) || !traceable(x, y))
                continue;
            visited.insert(QPoint(x, y));
            TracedConnector connector;
            connector.pixels = {QPoint(x, y)};
            for (size_t head = 0; head < connector.pixels.size(); ++head) {
                const QPoint p = connector.pixels[head];
                for (int b = 0; b < int(boxes.size()); ++b) {
                    if (!holds(touchBandOuter(boxes.at(b)), p.x(), p.y()) || holds(touchBandInner(boxes.at(b)), p.x(), p.y()))
                        continue;
                    if (std::find(connector.bandBoxes.cbegin(), connector.bandBoxes.cend(), b) == connector.bandBoxes.cend())
                        connector.bandBoxes.push_back(b);
                    if (std::any_of(Neighbours.cbegin(), Neighbours.cbegin() + 4,
                                    [&](const QPoint &step) { return covers(boxes.at(b), p.x() + step.x(), p.y() + step.y()); }))
                        connector.contacts.emplace_back(p, b);
                }
                for (const QPoint &step : Neighbours) {
                    const QPoint n = p + step;
                    if (working.rect().contains(n) && !visited.contains(n) && traceable(n.x(), n.y())) {
                        visited.insert(n);
                        connector.pixels.push_back(n);
                    }
                }
            }
            if (connector.pixels.size() < 18 || connector.bandBoxes.empty())
                continue;
            for (const ConnectorJoin &join : connectorJoins(connector, boxes)) {
                if (linked.contains({join.first, join.second}))
                    continue;
                linked.insert({join.first, join.second});
                RecognizedLink link;
                link.oneIndex = join.first;
                link.manyIndex = join.second;
                links.append(link);
            }
        }
    }
    return links;
}

// Boxes drawn as outlines with text-like marks inside, lines between random points, and
// dots; the box list has the drawn boxes, some shifted by fractions of a pixel.
void seededPicture(QRandomGenerator &random, QImage *working, Rects *boxes)
{
    *working = blankWorking(240 + random.bounded(80), 160 + random.bounded(60));
    boxes->clear();
    const int count = 2 + random.bounded(5);
    for (int i = 0; i < count; ++i) {
        const QRect rect(random.bounded(working->width() - 40), random.bounded(working->height() - 30),
                         36 + random.bounded(60), 24 + random.bounded(50));
        outline(*working, rect);
        for (int mark = 0; mark < 3; ++mark)
            ink(*working, rect.left() + 3 + random.bounded(rect.width() - 8), rect.top() + 3 + random.bounded(rect.height() - 8),
                2 + random.bounded(5), 2 + random.bounded(4));
        const double shift = random.bounded(4) / 4.0;
        boxes->append(QRectF(rect.left() - 2 + shift, rect.top() - 2, rect.width() + 4 - shift, rect.height() + 4));
    }
    for (int line = 0; line < 4; ++line) {
        QPoint from(random.bounded(working->width()), random.bounded(working->height()));
        const QPoint to(random.bounded(working->width()), random.bounded(working->height()));
        while (from != to) {
            ink(*working, from.x(), from.y(), 2, 2);
            from += QPoint(from.x() < to.x() ? 1 : from.x() > to.x() ? -1 : 0,
                           from.y() < to.y() ? 1 : from.y() > to.y() ? -1 : 0);
        }
    }
    for (int dot = 0; dot < 30; ++dot)
        ink(*working, random.bounded(working->width()), random.bounded(working->height()), 1 + random.bounded(5), 1 + random.bounded(5));
}

} // namespace

Q_DECLARE_METATYPE(Rects)

class TestRasterBoxes : public QObject
{
    Q_OBJECT

private slots:
    void regionsOf280PixelsCount();
    void enclosingRegions_data();
    void enclosingRegions();
    void loopRegions_data();
    void loopRegions();
    void denseTextIsNoLoop();
    void coveredBottoms_data();
    void coveredBottoms();
    void titleBandsAbove_data();
    void titleBandsAbove();
    void strayEmptyRegions();
    void regionRoundABoxCorner();
    void crossedRegions();
    void crossedRegionsHoldingRows_data();
    void crossedRegionsHoldingRows();
    void crossedTitleBand_data();
    void crossedTitleBand();
    void unevenRegions();
    void connectors_data();
    void connectors();
    void selfLoopCrossedByALine_data();
    void selfLoopCrossedByALine();
    void rowScale_data();
    void rowScale();
    void lineBackAlongItsBoxIsNoLoop();
    void linesSharingATrack_data();
    void linesSharingATrack();
    void lineSharingTheEndOfALineNotFollowed();
    void linesAFewPixelsApart_data();
    void linesAFewPixelsApart();
    void linesAFewPixelsApartCrossed_data();
    void linesAFewPixelsApartCrossed();
    void linesSideBySidePartingAtACrossing_data();
    void linesSideBySidePartingAtACrossing();
    void linePassingBesideABorder_data();
    void linePassingBesideABorder();
    void linesTogetherRoundACorner_data();
    void linesTogetherRoundACorner();
    void cornerBesideACrossingNearABox();
    void bendsTouchingBetweenTwoBoxes_data();
    void bendsTouchingBetweenTwoBoxes();
    void turnAtACrossingShowingNoCorner();
    void lineSteppingAsideAlongATrack_data();
    void lineSteppingAsideAlongATrack();
    void secondLineBetweenTheSameBoxes();
    void lineCloseByACrowsFoot_data();
    void lineCloseByACrowsFoot();
    void lineAcrossTheProngsOfACrowsFoot_data();
    void lineAcrossTheProngsOfACrowsFoot();
    void lineAcrossTheTipOfACrowsFoot();
    void lineCrossingJustOutOfACrowsFoot_data();
    void lineCrossingJustOutOfACrowsFoot();
    void linesSideBySideShowNoCrowsFoot();
    void crowdedLinesLinkTheirOwnBoxes_data();
    void crowdedLinesLinkTheirOwnBoxes();
    void pairLinkedInPiece_data();
    void pairLinkedInPiece();
    void linesPassingEachOtherBetweenFacingBoxes();
    void linesTurningUpPastEachOther_data();
    void linesTurningUpPastEachOther();
    void lineCrossingOnToTurnBesideAnother_data();
    void lineCrossingOnToTurnBesideAnother();
    void lineFollowedPastAFootBesideABox();
    void lineFollowedPastManyJoiningIt();
    void followedWayLostWhere_data();
    void followedWayLostWhere();
    void lineFollowedAlongABorder();
    void shortBendsAlongALineFromUnderABox();
    void shortBendsCrossedByALineBendingRoundABox();
    void lineAlongARowOfCrowsFeet();
    void linesRoundABoxCorner_data();
    void linesRoundABoxCorner();
    void forkMarksTheManyEnd_data();
    void forkMarksTheManyEnd();
    void endMarksGiveCardinalities_data();
    void endMarksGiveCardinalities();
    void lineTurningJustPastAnEndIsNoBar_data();
    void lineTurningJustPastAnEndIsNoBar();
    void marksOfLinesEndingSideBySide_data();
    void marksOfLinesEndingSideBySide();
    void sideBySideEndsSettledByRows_data();
    void sideBySideEndsSettledByRows();
    void crowsFootAtAnEndOfABranchingLine_data();
    void crowsFootAtAnEndOfABranchingLine();
    void endMarksOfShortBentLines_data();
    void endMarksOfShortBentLines();
    void lineRunningOnUnderABox_data();
    void lineRunningOnUnderABox();
    void lineAlongABorderIsNoEnd_data();
    void lineAlongABorderIsNoEnd();
    void lineBesideABorder_data();
    void lineBesideABorderGoesOn_data();
    void lineBesideABorderGoesOn();
    void lineBesideABorderTurnsAway_data();
    void lineBesideABorderTurnsAway();
    void lineOnABorderTurnsAwayAtBothEnds_data();
    void lineOnABorderTurnsAwayAtBothEnds();
    void lineBesideABorderTurnsOff_data();
    void lineBesideABorderTurnsOff();
    void lineBesideABorder();
    void linePassingACorner_data();
    void linePassingACorner();
    void lineGoingOnUnderABoxAcrossOthers_data();
    void lineGoingOnUnderABoxAcrossOthers();
    void neighbourhoodsOfADenseDrawing_data();
    void neighbourhoodsOfADenseDrawing();
    void roomForTheMarksOfBothEnds_data();
    void roomForTheMarksOfBothEnds();
    void linesSideBySideRunningOnUnderABox_data();
    void linesSideBySideRunningOnUnderABox();
    void lineSideBySideRunningOnIntoAMeetingBox_data();
    void lineSideBySideRunningOnIntoAMeetingBox();
    void marksBehindALineTheRectangleGrewOver_data();
    void marksBehindALineTheRectangleGrewOver();
    void lineFromUnderABoxAcrossOneAlongItsBorder();
    void linesMeetingABorderAnotherRunsAlong();
    void lineRoundingCornersCloseBy();
    void dashedLines_data();
    void dashedLines();
    void connectorStageMatchesThePlainLoop();
    void linksAreBounded();
    void picturesWithoutBoxes_data();
    void picturesWithoutBoxes();
    void wideTitleBandJoinsItsBody();
    void boxDrawnOverAnotherBox_data();
    void boxDrawnOverAnotherBox();
    void halfGreyOutlines_data();
    void halfGreyOutlines();
};

void TestRasterBoxes::regionsOf280PixelsCount()
{
    QImage mask = blankWorking(60, 40);
    ink(mask, 2, 2, 9, 31);    // 279 pixels, marked 0 here and flipped below
    ink(mask, 20, 5, 10, 28);  // 280 pixels
    ink(mask, 40, 1, 14, 20);  // 280 pixels, first met before the one above
    mask.invertPixels();
    QImage excluded = blankWorking(60, 40);
    excluded.fill(0);
    QCOMPARE(findRegions(mask, excluded),
             (QList<QRect>{QRect(40, 1, 14, 20), QRect(20, 5, 10, 28)}));

    excluded.scanLine(10)[45] = 255;  // an excluded pixel leaves the region 279 pixels
    QCOMPARE(findRegions(mask, excluded), (QList<QRect>{QRect(20, 5, 10, 28)}));
    QVERIFY(findRegions(mask, blankWorking(59, 40)).isEmpty());
}

using Regions = QList<QRect>;

void TestRasterBoxes::enclosingRegions_data()
{
    QTest::addColumn<Regions>("regions");
    QTest::addColumn<Regions>("kept");
    const QRect title(10, 10, 100, 20);
    const QRect body(10, 32, 100, 60);
    QTest::newRow("title band and body") << Regions{title, body} << Regions{title, body};
    QTest::newRow("lines around a box") << Regions{QRect(0, 0, 300, 200), body} << Regions{body};
    QTest::newRow("frame around two boxes")
        << Regions{QRect(5, 5, 400, 120), title, QRect(200, 40, 100, 50)} << Regions{title, QRect(200, 40, 100, 50)};
    QTest::newRow("sliver under underlined text") << Regions{body, QRect(20, 50, 80, 4)} << Regions{body, QRect(20, 50, 80, 4)};
    QTest::newRow("overlapping, neither inside") << Regions{QRect(0, 0, 100, 100), QRect(50, 50, 100, 100)}
                                                 << Regions{QRect(0, 0, 100, 100), QRect(50, 50, 100, 100)};
}

void TestRasterBoxes::enclosingRegions()
{
    QFETCH(Regions, regions);
    QFETCH(Regions, kept);
    QCOMPARE(withoutEnclosingRegions(regions), kept);
}

void TestRasterBoxes::loopRegions_data()
{
    QTest::addColumn<Regions>("regions");
    QTest::addColumn<QList<int>>("pixels");
    QTest::addColumn<Regions>("kept");
    const QRect box(100, 100, 200, 80);
    // A self relationship's loop around the box's corner closes off an L of background.
    const QRect loop(60, 80, 100, 140);
    QTest::newRow("loop around a corner") << Regions{box, loop} << QList<int>{15000, 5000} << Regions{box};
    QTest::newRow("overlapping, both filled") << Regions{box, loop} << QList<int>{15000, 12000} << Regions{box, loop};
    QTest::newRow("sliver inside a box") << Regions{box, QRect(120, 150, 80, 4)} << QList<int>{14000, 320}
                                         << Regions{box, QRect(120, 150, 80, 4)};
    QTest::newRow("apart") << Regions{box, QRect(400, 100, 60, 60)} << QList<int>{15000, 1000}
                           << Regions{box, QRect(400, 100, 60, 60)};
}

void TestRasterBoxes::loopRegions()
{
    QFETCH(Regions, regions);
    QFETCH(QList<int>, pixels);
    QFETCH(Regions, kept);
    QCOMPARE(withoutLoopRegions(regions, pixels), kept);
}

// A box whose rows of text leave its region less than 0.7 of its rectangle, beside the L of
// background a line closes off around its corner: the letters count as the box's, so the L
// is the loop and the box stays.
void TestRasterBoxes::denseTextIsNoLoop()
{
    QImage working = blankWorking(300, 200);
    frame(working, QRect(100, 60, 120, 80), 2);
    for (int row = 0; row < 9; ++row)
        ink(working, 106, 66 + 8 * row, 104, 5);
    ink(working, 60, 20, 102, 2);
    ink(working, 60, 20, 2, 82);
    ink(working, 60, 100, 42, 2);
    ink(working, 160, 20, 2, 42);
    const QRect loop(62, 22, 98, 78);
    const QRect box(102, 62, 116, 76);
    QList<int> pixels;
    QList<int> filled;
    const Regions all = findRegions(working, outsideMask(working), &pixels, nullptr, &filled);
    QCOMPARE(all, (Regions{loop, box}));
    QCOMPARE(pixels.at(1), 116 * 76 - 9 * 5 * 104);
    QCOMPARE(filled.at(1), 116 * 76);
    QCOMPARE(filled.at(0), pixels.at(0));
    QCOMPARE(withoutLoopRegions(all, filled), (Regions{box}));
}

void TestRasterBoxes::coveredBottoms_data()
{
    QTest::addColumn<QImage>("inked");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Rects>("kept");
    const QRect upper(20, 20, 100, 80);
    const QRect lower(40, 90, 100, 60);
    const Rects boxes{QRectF(upper), QRectF(lower)};
    // Each box is drawn by clearing its rectangle and drawing its outline.
    const auto drawn = [](const QList<QRect> &order) {
        QImage inked = blankWorking(200, 200);
        for (const QRect &r : order) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill(inked.scanLine(y) + r.left(), inked.scanLine(y) + r.right() + 1, uchar(255));
            outline(inked, r);
        }
        return inked;
    };
    QTest::newRow("lower drawn over the upper's bottom")
        << drawn({upper, lower}) << boxes << Rects{{20, 20, 100, 73}, QRectF(lower)};
    QTest::newRow("upper drawn over the lower's top")
        << drawn({lower, upper}) << boxes << Rects{QRectF(upper), {40, 97, 100, 53}};
    const QRect below(40, 110, 100, 60);
    QTest::newRow("apart") << drawn({upper, below}) << Rects{QRectF(upper), QRectF(below)}
                           << Rects{QRectF(upper), QRectF(below)};
}

// Where one box is drawn over another's bottom, the covered box ends at the other's border,
// so that it does not read the other's title as a row of its own.
void TestRasterBoxes::coveredBottoms()
{
    QFETCH(QImage, inked);
    QFETCH(Rects, boxes);
    QFETCH(Rects, kept);
    QCOMPARE(withoutCoveredBottoms(inked, boxes), kept);
}

void TestRasterBoxes::titleBandsAbove_data()
{
    QTest::addColumn<QImage>("inked");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<QRectF>("grown");
    // A box at (20, 20), its title band parted from the body by a line at y = 40; the body's
    // region is all that was found of it.
    const QRectF body(20, 40, 120, 60);
    const auto box = [](bool leftSide, bool rightSide) {
        QImage inked = blankWorking(200, 160);
        frame(inked, QRect(20, 20, 120, 80), 2);
        ink(inked, 20, 40, 120, 2);
        for (int x : {60, 70, 80, 90})
            ink(inked, x, 28, 5, 7);  // the title's letters
        const auto clear = [&](int x) {
            for (int y = 22; y < 40; ++y)
                std::fill(inked.scanLine(y) + x, inked.scanLine(y) + x + 2, uchar(255));
        };
        if (!leftSide)
            clear(20);
        if (!rightSide)
            clear(138);
        return inked;
    };
    QTest::newRow("band's right side too faint") << box(true, false) << Rects{body} << QRectF(20, 20, 120, 80);
    QTest::newRow("band's left side too faint") << box(false, true) << Rects{body} << QRectF(20, 20, 120, 80);
    QTest::newRow("band found") << box(true, true) << Rects{body, QRectF(20, 20, 120, 22)} << body;
    // Two lines across above a box a little apart from it, as another box's bottom and the
    // box's own top are: nothing runs down between them.
    QTest::newRow("lines apart above") << box(false, false) << Rects{body} << body;
    QImage letterless = box(true, false);
    for (int y = 22; y < 40; ++y)
        std::fill(letterless.scanLine(y) + 22, letterless.scanLine(y) + 138, uchar(255));
    QTest::newRow("no letters in the band") << letterless << Rects{body} << body;
}

// A title band one of whose sides the picture draws too faint is open to the outside: only the
// body was found. A band of letters closed by a line across the box above it, one side running
// down to the separator, is the box's.
void TestRasterBoxes::titleBandsAbove()
{
    QFETCH(QImage, inked);
    QFETCH(Rects, boxes);
    QFETCH(QRectF, grown);
    QCOMPARE(withTitleBandsAbove(inked, boxes).first(), grown);
}

// Background closed off by lines beside a box holds nothing, though the markers on its lines
// reach into it, a crow's foot in a corner as far as letters lie; an empty compartment of a
// box lines up with the part holding the title, and an empty box on its own stays a box. A
// line running beside the box's border may close it.
void TestRasterBoxes::strayEmptyRegions()
{
    QImage working = blankWorking(401, 301);
    const QRect alone(302, 202, 46, 46);
    outline(working, QRect(300, 200, 50, 50));
    ink(working, 308, 208, 20, 4);  // outline's title mark, taken out again
    for (int y = 208; y < 212; ++y)
        std::fill(working.scanLine(y) + 308, working.scanLine(y) + 328, uchar(255));
    const QRect title(22, 22, 96, 24);  // inside an outline at (20, 20), with its title mark
    const QRect body(22, 48, 96, 50);
    outline(working, QRect(20, 20, 100, 80));
    ink(working, 20, 46, 100, 2);
    // Lines leave the box's right border and close off a region next to it.
    const QRect beside(122, 26, 46, 18);
    ink(working, 120, 24, 50, 2);
    ink(working, 120, 44, 50, 2);
    ink(working, 168, 24, 2, 22);
    ink(working, 122, 30, 5, 2);  // a bar on the box's border
    // Lines closing off another beside the body, which holds a row, a crow's foot on the far
    // one reaching well into it.
    ink(working, 30, 60, 40, 5);
    const QRect marked(122, 62, 76, 36);
    ink(working, 120, 60, 80, 2);
    ink(working, 120, 98, 80, 2);
    ink(working, 198, 60, 2, 40);
    fork(working, 196, 80, -1);
    // Lines closing off a region beside another box, the nearest running down a few pixels
    // out from its border: a line and the gaps on its two sides part them.
    outline(working, QRect(140, 150, 100, 80));
    ink(working, 140, 176, 100, 2);
    ink(working, 150, 190, 40, 5);
    const QRect nextTitle(142, 152, 96, 24);
    const QRect nextBody(142, 178, 96, 50);
    ink(working, 136, 140, 2, 100);
    ink(working, 80, 160, 57, 2);
    ink(working, 80, 210, 57, 2);
    ink(working, 80, 160, 2, 52);
    const QRect alongLine(82, 162, 54, 48);
    QCOMPARE(withoutStrayEmptyRegions(working, {title, body, beside, marked, alone, nextTitle, nextBody, alongLine}),
             (Regions{title, body, alone, nextTitle, nextBody}));
}

// Lines leaving a box's right side and its bottom close off background round its lower right
// corner: the region's rectangle holds the box's rows, the region itself nothing, and it is no
// box. The wide diagram at 75 % was read with such a region as a box linked to two others.
void TestRasterBoxes::regionRoundABoxCorner()
{
    QImage working = blankWorking(241, 221);
    outline(working, QRect(20, 20, 100, 80));
    ink(working, 20, 46, 100, 2);
    ink(working, 40, 26, 40, 8);  // the title
    for (int y : {56, 70, 84})
        ink(working, 60, y, 50, 6);  // rows reaching into the corner the lines go round
    ink(working, 120, 40, 52, 2);
    ink(working, 170, 40, 2, 142);
    ink(working, 50, 180, 122, 2);
    ink(working, 50, 100, 2, 82);
    RegionLabels labels;
    const Regions all = findRegions(working, outsideMask(working), nullptr, nullptr, nullptr, &labels);
    const QRect title(22, 22, 96, 24);
    const QRect body(22, 48, 96, 50);
    const QRect round(52, 42, 118, 138);
    QCOMPARE(all, (Regions{title, round, body}));
    QCOMPARE(withoutStrayEmptyRegions(working, all, &labels), (Regions{title, body}));
    // Its rectangle alone holds the rows.
    QCOMPARE(withoutStrayEmptyRegions(working, all), all);
}

// Lines that cross close off background whose corners the lines run on past; a box's corners
// are closed, its side runs on only past its title band, where a line may leave it, and a
// line running along its border is no crossing; a region with one crossing is kept only for
// the text inside it.
void TestRasterBoxes::crossedRegions()
{
    QImage working = blankWorking(340, 320);
    // A hash of two lines across two others.
    ink(working, 150, 20, 141, 3);
    ink(working, 150, 80, 141, 3);
    ink(working, 180, 0, 3, 111);
    ink(working, 260, 0, 3, 111);
    const QRect crossed(183, 23, 77, 57);
    // An empty box.
    frame(working, QRect(20, 150, 100, 60), 3);
    const QRect empty(23, 153, 94, 54);
    // A box with a title band and a row, a line leaving its side just at the band.
    frame(working, QRect(200, 150, 120, 80), 3);
    ink(working, 200, 175, 120, 3);
    ink(working, 210, 160, 30, 5);
    ink(working, 210, 195, 60, 5);
    ink(working, 150, 175, 50, 3);
    const QRect title(203, 153, 114, 22);
    const QRect body(203, 178, 114, 49);
    // A box with a line running along its top border and on past its corner, another leaving
    // its side at the band.
    ink(working, 0, 20, 130, 3);
    ink(working, 20, 97, 110, 3);
    ink(working, 20, 20, 3, 80);
    ink(working, 127, 20, 3, 80);
    ink(working, 20, 45, 110, 3);
    ink(working, 30, 30, 40, 5);
    ink(working, 30, 65, 60, 5);
    ink(working, 0, 45, 20, 3);
    const QRect alongTitle(23, 23, 104, 22);
    const QRect alongBody(23, 48, 104, 49);
    // Two lines into a box's side, closed off on the left by a line crossing the upper one;
    // the bar on the lower line reaches in, but no piece of ink lies wholly inside.
    ink(working, 300, 240, 3, 60);
    ink(working, 100, 255, 200, 3);
    ink(working, 120, 280, 180, 3);
    ink(working, 120, 240, 3, 60);
    ink(working, 280, 270, 3, 20);
    const QRect strip(123, 258, 177, 22);
    const Regions all{alongTitle, crossed, alongBody, empty, title, body, strip};
    QList<int> pixels;
    QCOMPARE(findRegions(working, outsideMask(working), &pixels), all);
    QCOMPARE(withoutCrossedRegions(working, working, all), (Regions{alongTitle, alongBody, empty, title, body}));
}

void TestRasterBoxes::crossedRegionsHoldingRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("kept");
    QTest::newRow("two rows of two words") << 2 << true;
    QTest::newRow("no rows") << 0 << false;
}

// Lines passing a few pixels outside a box's sides and bottom run on past both corners of
// its body as lines crossing there would; the rows of text inside tell a box's body from
// background the lines close off, which holds no more than a mark or two.
void TestRasterBoxes::crossedRegionsHoldingRows()
{
    QFETCH(int, rows);
    QFETCH(bool, kept);
    QImage working = blankWorking(200, 180);
    frame(working, QRect(40, 20, 120, 100), 3);
    ink(working, 40, 45, 120, 3);
    ink(working, 50, 30, 40, 5);
    for (int row = 0; row < rows; ++row) {
        ink(working, 50, 58 + 18 * row, 30, 5);
        ink(working, 100, 58 + 18 * row, 40, 5);
    }
    ink(working, 33, 0, 3, 170);
    ink(working, 164, 0, 3, 170);
    ink(working, 0, 123, 200, 3);
    const QRect title(43, 23, 114, 22);
    const QRect body(43, 48, 114, 69);
    QCOMPARE(withoutCrossedRegions(working, working, {title, body}), kept ? (Regions{title, body}) : (Regions{title}));
}

void TestRasterBoxes::crossedTitleBand_data()
{
    QTest::addColumn<int>("letters");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a word") << 6 << true;
    QTest::newRow("a mark") << 1 << false;
}

// Lines passing a few pixels above a box close up with its top border into one band of ink
// that runs on past both corners of its title; closing also runs the title's letters together
// into one piece, and counted as drawn they are a word, not a mark.
void TestRasterBoxes::crossedTitleBand()
{
    QFETCH(int, letters);
    QFETCH(bool, kept);
    QImage inked = blankWorking(200, 160);
    frame(inked, QRect(40, 40, 120, 100), 2);
    ink(inked, 40, 64, 120, 2);
    for (int y : {26, 31, 36})
        ink(inked, 0, y, 200, 2);
    for (int letter = 0; letter < letters; ++letter)
        ink(inked, 64 + 6 * letter, 50, 4, 7);
    const QImage working = closeInk(inked);
    const QRect title(43, 43, 114, 20);
    const QRect body(43, 67, 114, 70);
    QCOMPARE(findRegions(working, outsideMask(working)), (Regions{title, body}));
    QCOMPARE(withoutCrossedRegions(working, inked, {title, body}), kept ? (Regions{title, body}) : (Regions{body}));
}

// Lines bending round each other close off background in the shape of an S, whose rows
// reach over different stretches; a box's regions reach across, with text in them or not.
void TestRasterBoxes::unevenRegions()
{
    QImage working = blankWorking(320, 200);
    outline(working, QRect(20, 20, 100, 80));
    ink(working, 20, 46, 100, 2);
    ink(working, 30, 60, 70, 5);
    ink(working, 30, 75, 50, 5);
    const QRect title(22, 22, 96, 24);
    const QRect body(22, 48, 96, 50);
    // A top line, a line down its left end to a step, across and down to a bottom line, and a
    // line down from the top line's right end to the far edge of the bottom part.
    ink(working, 150, 20, 100, 3);
    ink(working, 150, 20, 3, 60);
    ink(working, 150, 78, 60, 3);
    ink(working, 208, 78, 3, 50);
    ink(working, 208, 126, 100, 3);
    ink(working, 248, 20, 3, 60);
    ink(working, 248, 78, 60, 3);
    ink(working, 306, 78, 3, 50);
    QList<int> pixels;
    QList<int> spans;
    const Regions all = findRegions(working, outsideMask(working), &pixels, &spans);
    QCOMPARE(all, (Regions{title, QRect(153, 23, 153, 103), body}));
    QCOMPARE(pixels.at(2), 96 * 50 - 70 * 5 - 50 * 5);
    QCOMPARE(withoutUnevenRegions(all, all, spans), (Regions{title, body}));
    QCOMPARE(withoutUnevenRegions({body, all.at(1)}, all, spans), (Regions{body}));
}

void TestRasterBoxes::connectors_data()
{
    QTest::addColumn<QImage>("working");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Pairs>("links");

    // A region inside a two-pixel outline grown by 2 is the outline's own rectangle.
    const auto box = [](const QRect &r) { return QRectF(r); };
    const QRect a(20, 20, 100, 80);
    const QRect b(250, 20, 100, 80);

    QImage joined = blankWorking(401, 301);
    outline(joined, a);
    outline(joined, b);
    ink(joined, 120, 60, 130, 2);
    QTest::newRow("one line, one link") << joined << Rects{box(b), box(a)} << Pairs{{0, 1}};

    QImage doubled = joined;
    ink(doubled, 120, 80, 130, 2);
    QTest::newRow("two lines, one link") << doubled << Rects{box(a), box(b)} << Pairs{{0, 1}};

    QImage dangling = blankWorking(401, 301);
    outline(dangling, a);
    outline(dangling, b);
    ink(dangling, 120, 60, 80, 2);
    QTest::newRow("dangling line") << dangling << Rects{box(a), box(b)} << Pairs{};

    // A line joins the boxes it ends at, not those it passes close by.
    const QRect c(160, 74, 60, 60);  // its band reaches up to row 60
    QImage passing = joined;
    outline(passing, c);
    QTest::newRow("line passing a third box") << passing << Rects{box(a), box(b), box(c)} << Pairs{{0, 1}};

    // Lines that cross, or that meet at a T, are one piece of ink; each line joins its own ends.
    const QRect left(20, 100, 100, 80);
    const QRect right(280, 100, 100, 80);
    const QRect top(150, 10, 100, 60);
    const QRect bottom(150, 230, 100, 60);
    QImage crossed = blankWorking(401, 301);
    for (const QRect &r : {left, right, top, bottom})
        outline(crossed, r);
    ink(crossed, 120, 140, 160, 2);
    ink(crossed, 200, 70, 2, 160);
    QTest::newRow("two lines crossing") << crossed << Rects{box(left), box(right), box(top), box(bottom)}
                                        << Pairs{{2, 3}, {0, 1}};
    // A line from the box below climbs to the track of a and b and runs on with it into b:
    // it rises past a's border, so turning back to a would be a detour.
    const QRect under(20, 200, 100, 80);
    QImage tee = joined;
    outline(tee, under);
    ink(tee, 120, 240, 22, 2);
    ink(tee, 140, 62, 2, 180);
    QTest::newRow("line joining a track at a T") << tee << Rects{box(a), box(b), box(under)} << Pairs{{0, 1}, {1, 2}};
    // A line that leaves one track and joins another turns with rounded corners: a goes to c
    // and d to e along the tracks, and the line between them runs from c to d.
    const QRect c2(380, 20, 100, 80);
    const QRect d(20, 200, 100, 80);
    const QRect e(380, 200, 100, 80);
    QImage tracks = blankWorking(501, 301);
    for (const QRect &r : {a, c2, d, e})
        outline(tracks, r);
    ink(tracks, 120, 60, 260, 2);
    ink(tracks, 120, 240, 260, 2);
    QPainterPath between(QPointF(380, 61));
    between.lineTo(308, 61);
    between.quadTo(300, 61, 300, 69);
    between.lineTo(300, 232);
    between.quadTo(300, 241, 292, 241);
    between.lineTo(120, 241);
    QPainter painter(&tracks);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPath(between);
    painter.end();
    QTest::newRow("line between two tracks") << tracks << Rects{box(a), box(c2), box(d), box(e)}
                                             << Pairs{{0, 1}, {2, 3}, {1, 2}};
    QImage forked = tee;
    fork(forked, 236, 60, 1);
    QTest::newRow("T into a crow's foot") << forked << Rects{box(a), box(b), box(under)} << Pairs{{0, 1}, {2, 1}};

    // Borders belong to their boxes: boxes side by side are not linked for their borders
    // alone, and lines that meet at one border stay separate connectors.
    QImage close = blankWorking(401, 301);
    outline(close, a);
    outline(close, QRect(130, 20, 100, 80));
    QTest::newRow("borders within 14 pixels") << close << Rects{box(a), box(QRect(130, 20, 100, 80))} << Pairs{};
    const QRect below(20, 200, 100, 80);
    QImage meeting = joined;
    outline(meeting, below);
    ink(meeting, 60, 100, 2, 100);
    QTest::newRow("lines meeting at one border")
        << meeting << Rects{box(a), box(b), box(below)} << Pairs{{0, 1}, {0, 2}};
    // Background closed off where lines cross holds nothing: its outline is the lines, which
    // end at a and at the box below only.
    QImage crossing = meeting;
    ink(crossing, 62, 120, 40, 2);
    ink(crossing, 62, 158, 40, 2);
    ink(crossing, 100, 120, 2, 40);
    QTest::newRow("lines around an empty region")
        << crossing << Rects{box(a), box(b), box(below), QRectF(60, 120, 42, 40)} << Pairs{{0, 1}, {0, 2}};

    // Bands of a and of a box at 145 overlap in columns 131 to 134; the outlines lie outside.
    const QRect near(145, 20, 100, 80);
    QImage stray17 = blankWorking(401, 301);
    outline(stray17, a);
    outline(stray17, near);
    ink(stray17, 131, 50, 4, 4);
    ink(stray17, 131, 54, 1, 1);
    QImage stray18 = stray17;
    ink(stray18, 132, 54, 1, 1);
    QTest::newRow("stray mark of 17 pixels") << stray17 << Rects{box(a), box(near)} << Pairs{};
    QTest::newRow("stray mark of 18 pixels") << stray18 << Rects{box(a), box(near)} << Pairs{{0, 1}};

    // Text inside the interiors runs up to the borders; a caption outside touches both bands.
    QImage text = blankWorking(401, 301);
    outline(text, a);
    outline(text, near);
    for (int row = 0; row < 5; ++row) {
        ink(text, 24, 26 + row * 14, 95, 3);
        ink(text, 149, 26 + row * 14, 95, 3);
    }
    QTest::newRow("text inside boxes") << text << Rects{box(a), box(near)} << Pairs{};

    // A line that leaves a box and comes back to it is the box's relationship with itself;
    // one that only bends beside the box is not.
    QImage looped = blankWorking(401, 301);
    outline(looped, a);
    ink(looped, 30, 50, 60, 3);
    QImage bent = looped;
    ink(looped, 120, 40, 40, 2);
    ink(looped, 158, 40, 2, 42);
    ink(looped, 120, 80, 40, 2);
    QTest::newRow("line looping back to its box") << looped << Rects{box(a)} << Pairs{{0, 0}};
    ink(bent, 120, 40, 10, 2);
    ink(bent, 128, 40, 2, 42);
    ink(bent, 120, 80, 10, 2);
    QTest::newRow("bend beside its box") << bent << Rects{box(a)} << Pairs{};
    QImage caption = text;
    ink(caption, 126, 104, 14, 6);
    QTest::newRow("caption between boxes") << caption << Rects{box(a), box(near)} << Pairs{{0, 1}};
}

void TestRasterBoxes::connectors()
{
    QFETCH(QImage, working);
    QFETCH(Rects, boxes);
    QFETCH(Pairs, links);
    const QList<RecognizedLink> found = traceConnectors(working, boxes);
    QCOMPARE(pairsOf(found), links);
    for (const RecognizedLink &link : found)
        QVERIFY(!link.hasLine && link.line.isNull());
    QCOMPARE(unorderedPairsOf(traceConnectorsPlainly(working, boxes)), unorderedPairsOf(found));
}

void TestRasterBoxes::selfLoopCrossedByALine_data()
{
    QTest::addColumn<int>("off");
    QTest::addColumn<double>("rowScale");
    QTest::addColumn<Pairs>("links");
    QTest::newRow("30 pixels off") << 30 << 1.0 << Pairs{{0, 1}, {0, 0}};
    // 16 pixels off its box, the loop keeps as close as a line coming back along the box at
    // the application's size; drawn at 80 %, it keeps as far as a loop there.
    QTest::newRow("16 pixels off") << 16 << 1.0 << Pairs{{0, 1}};
    QTest::newRow("16 pixels off, drawn at 80 %") << 16 << 0.8 << Pairs{{0, 1}, {0, 0}};
}

// A box's relationship with itself whose loop another line crosses on its way into the box:
// both are kept, though the two are one piece of ink.
void TestRasterBoxes::selfLoopCrossedByALine()
{
    QFETCH(int, off);
    QFETCH(double, rowScale);
    QFETCH(Pairs, links);
    QImage working = blankWorking(401, 301);
    const QRect a(100, 120, 100, 60);
    const QRect b(120, 10, 60, 40);
    outline(working, a);
    outline(working, b);
    const int right = a.right() + 1 + off;
    const int top = a.top() - off;
    const int left = a.left() - off;
    ink(working, a.right() + 1, 150, off + 1, 2);    // out of a's right side,
    ink(working, right - 1, top, 2, 150 - top + 2);  // up,
    ink(working, left, top, right - left + 1, 2);    // across above a,
    ink(working, left, top, 2, 150 - top + 2);       // down,
    ink(working, left, 150, off, 2);                 // and into a's left side
    ink(working, 150, 50, 2, 70);                    // b's line down into a's top, crossing the loop
    int unfollowed = 0;
    const QList<RecognizedLink> found =
        traceConnectors(working, Rects{QRectF(a), QRectF(b)}, QImage(), &unfollowed, {}, rowScale);
    QCOMPARE(unorderedPairsOf(found), links);
    if (links.contains({0, 0}))
        QCOMPARE(unfollowed, 0);
}

void TestRasterBoxes::rowScale_data()
{
    QTest::addColumn<QList<double>>("lineTops");
    QTest::addColumn<double>("scale");
    // A title and rows 18 pixels apart, as the application draws them; half a pixel more is
    // the same size.
    QTest::newRow("own size") << QList<double>{4, 33, 51, 69, 87} << 1.0;
    QTest::newRow("within a twentieth") << QList<double>{4, 33, 51.5, 70, 88.5} << 1.0;
    QTest::newRow("80 %") << QList<double>{3, 26, 40.4, 54.8, 69.2} << 0.8;
    QTest::newRow("200 %") << QList<double>{8, 66, 102, 138} << 2.0;
    // Rows closer or further apart than pictures are read at.
    QTest::newRow("closer than half size") << QList<double>{2, 10, 15, 20} << 0.5;
    QTest::newRow("further than three times") << QList<double>{4, 60, 130} << 3.0;
    // A title and one row show no step between rows.
    QTest::newRow("one row") << QList<double>{4, 33} << 1.0;
    QTest::newRow("no text") << QList<double>{} << 1.0;
}

// The step between a box's rows, below its title, over the application's.
void TestRasterBoxes::rowScale()
{
    QFETCH(QList<double>, lineTops);
    QFETCH(double, scale);
    const QRectF box(100, 100, 200, 150);
    QList<TextFragment> lines;
    for (double top : lineTops)
        lines.append({QRectF(110, 100 + top, 120, 10), QStringLiteral("row")});
    // A line of another box counts for that box alone.
    lines.append({QRectF(410, 150, 120, 10), QStringLiteral("elsewhere")});
    QCOMPARE(rowScaleOf(lines, {box, QRectF(400, 100, 200, 150)}), scale);
}

// A line out of a's right side that comes back round the corner, runs along a's bottom a few
// pixels off it and goes in at the left side: no loop keeps that close to its box. c's line up
// into a, crossing it, is the one link.
void TestRasterBoxes::lineBackAlongItsBoxIsNoLoop()
{
    const QRect a(100, 100, 100, 60);
    const QRect c(100, 230, 100, 50);
    QImage working = outlinedBoxes(401, 301, {a, c});
    ink(working, 160, 160, 2, 70);  // c's line up into a
    fork(working, 211, 110, -1);    // out of a crow's foot on a's right side,
    ink(working, 211, 110, 6, 2);
    ink(working, 215, 110, 2, 64);  // down past the corner 15 pixels off,
    ink(working, 70, 172, 147, 2);  // along a's bottom 12 pixels off, across c's line,
    ink(working, 70, 150, 2, 24);   // up,
    ink(working, 70, 150, 30, 2);   // and into a's left side
    QCOMPARE(unorderedPairsOf(traceConnectors(working, Rects{QRectF(a), QRectF(c)})), (Pairs{{0, 1}}));
}

void TestRasterBoxes::linesSharingATrack_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QList<int>>("forked");
    QTest::addColumn<Pairs>("named");
    QTest::addColumn<Pairs>("links");
    QTest::addColumn<int>("unfollowed");
    // Two lines join a track going down and leave it to the right: which leaves where cannot
    // be seen, so neither is guessed.
    QTest::newRow("nested on one track") << true << QList<int>{} << Pairs{} << Pairs{} << 2;
    // Rows of the boxes naming each other tell which way round, either way.
    QTest::newRow("nested, names p with r") << true << QList<int>{} << Pairs{{0, 2}, {1, 3}} << Pairs{{0, 2}, {1, 3}}
                                            << 0;
    QTest::newRow("nested, names p with the last") << true << QList<int>{} << Pairs{{0, 3}, {1, 2}}
                                                   << Pairs{{0, 3}, {1, 2}} << 0;
    // Names that fit both ways round tell nothing.
    QTest::newRow("nested, names both ways") << true << QList<int>{} << Pairs{{0, 2}, {0, 3}, {1, 2}, {1, 3}} << Pairs{}
                                             << 2;
    // Crow's feet at q and r: only one way round joins a one end with a many end twice; the
    // other would join two one ends and two many ends.
    QTest::newRow("nested, crow's feet at q and r") << true << QList<int>{1, 2} << Pairs{} << Pairs{{0, 2}, {1, 3}}
                                                    << 0;
    // The marks hold against names read the other way round.
    QTest::newRow("nested, crow's feet at q and r, names the other way")
        << true << QList<int>{1, 2} << Pairs{{0, 3}, {1, 2}} << Pairs{{0, 2}, {1, 3}} << 0;
    // Crow's feet at both right boxes: either way joins one end with a many end.
    QTest::newRow("nested, crow's feet at r and the last") << true << QList<int>{2, 3} << Pairs{} << Pairs{} << 2;
    // The lower line joins the track going up, and its corners show it: each is followed.
    QTest::newRow("one going up, one down") << false << QList<int>{} << Pairs{} << Pairs{{0, 2}, {1, 3}} << 0;
    // Corners that show it hold against names read the other way round.
    QTest::newRow("one going up, one down, names the other way")
        << false << QList<int>{} << Pairs{{0, 3}, {1, 2}} << Pairs{{0, 2}, {1, 3}} << 0;
}

void TestRasterBoxes::linesSharingATrack()
{
    QFETCH(bool, nested);
    QFETCH(QList<int>, forked);
    QFETCH(Pairs, named);
    QFETCH(Pairs, links);
    QFETCH(int, unfollowed);
    const QRect p(20, 20, 100, 60);
    const QRect q(20, 120, 100, 60);
    const QRect r(380, 160, 100, 60);
    const QRect last = nested ? QRect(380, 240, 100, 60) : QRect(380, 70, 100, 60);
    QImage working = outlinedBoxes(501, 321, {p, q, r, last});
    // p's line joins the track going down and leaves it for r; q's for the last box.
    QPainter painter(&working);
    painter.setPen(QPen(Qt::black, 2));
    for (const QPainterPath &line : linesJoiningATrack(nested))
        painter.drawPath(line);
    painter.end();
    // Where each box's line meets it: p's and q's right borders, r's and the last's left.
    const std::array<QPoint, 4> forks = {QPoint(133, 50), QPoint(133, 150), QPoint(366, 190),
                                         QPoint(366, nested ? 270 : 100)};
    for (int box : forked)
        fork(working, forks[size_t(box)].x(), forks[size_t(box)].y(), box < 2 ? -1 : 1);
    int left = 0;
    const Rects boxes{QRectF(p), QRectF(q), QRectF(r), QRectF(last)};
    const QList<RecognizedLink> found =
        traceConnectors(working, boxes, QImage(), &left, {}, 1.0, NamedBoxPairs(named.cbegin(), named.cend()));
    QCOMPARE(unorderedPairsOf(found), links);
    QCOMPARE(left, unfollowed);
}

// As in linesSharingATrack, p's and q's lines run down one track and out to r and the last
// box, which way round not known. s's line comes down and joins that track into r, its only
// way: it shares r's end, but whose line that end is no pairing told, and s is no surer
// linked to r than p or q are.
void TestRasterBoxes::lineSharingTheEndOfALineNotFollowed()
{
    const QRect p(20, 20, 100, 60);
    const QRect q(20, 120, 100, 60);
    const QRect r(380, 160, 100, 60);
    const QRect last(380, 240, 100, 60);
    const QRect s(260, 60, 80, 60);
    QImage working = outlinedBoxes(501, 321, {p, q, r, last, s});
    // s's line jogs aside on its way down: its way into r costs more than p's or q's, and it
    // is the line left without a partner.
    QPainterPath joining(QPointF(310, 120));
    joining.lineTo(310, 140);
    joining.quadTo(310, 145, 305, 145);
    joining.quadTo(300, 145, 300, 150);
    joining.lineTo(300, 182);
    joining.quadTo(300, 190, 308, 190);
    QPainter painter(&working);
    painter.setPen(QPen(Qt::black, 2));
    for (const QPainterPath &line : linesJoiningATrack(true))
        painter.drawPath(line);
    painter.drawPath(joining);
    painter.end();
    int left = 0;
    const QList<RecognizedLink> found =
        traceConnectors(working, Rects{QRectF(p), QRectF(q), QRectF(r), QRectF(last), QRectF(s)}, QImage(), &left);
    QCOMPARE(unorderedPairsOf(found), Pairs{});
    QCOMPARE(left, 3);
}

void TestRasterBoxes::linesAFewPixelsApart_data()
{
    QTest::addColumn<int>("gap");
    // Closing the working image fills a gap of four pixels: the lines are told apart by the
    // picture as drawn.
    QTest::newRow("gap of 4 px") << 4;
    QTest::newRow("gap of 8 px") << 8;
}

// Two lines side by side over a long stretch away from the boxes, each turning off at both
// ends to its own box: each links its own two boxes.
void TestRasterBoxes::linesAFewPixelsApart()
{
    QFETCH(int, gap);
    const QRect p(20, 20, 100, 60);
    const QRect q(20, 200, 100, 60);
    const QRect r(380, 20, 100, 60);
    const QRect s(380, 200, 100, 60);
    QImage drawn = outlinedBoxes(501, 281, {p, q, r, s});
    inkLinesSideBySide(drawn, gap);
    const QImage working = closeInk(drawn);
    int left = 0;
    const QList<RecognizedLink> found =
        traceConnectors(working, Rects{QRectF(p), QRectF(q), QRectF(r), QRectF(s)}, drawn, &left);
    QCOMPARE(unorderedPairsOf(found), (Pairs{{0, 2}, {1, 3}}));
    QCOMPARE(left, 0);
}

void TestRasterBoxes::linesAFewPixelsApartCrossed_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("across");
    QTest::newRow("gap of 2 px") << 2 << 250;
    QTest::newRow("gap of 3 px") << 3 << 250;
    QTest::newRow("gap of 2 px, crossed near a bend") << 2 << 210;
    QTest::newRow("gap of 3 px, crossed near a bend") << 3 << 290;
}

// The two lines side by side are crossed away from the boxes by a third: the crossings with
// both thin to one junction, where stepping from one line's track across to the other's runs
// nearly straight. Each line still goes on along its own.
void TestRasterBoxes::linesAFewPixelsApartCrossed()
{
    QFETCH(int, gap);
    QFETCH(int, across);
    const QRect p(20, 20, 100, 60);
    const QRect q(20, 200, 100, 60);
    const QRect r(380, 20, 100, 60);
    const QRect s(380, 200, 100, 60);
    const QRect t(across - 20, 10, 40, 30);
    const QRect u(across - 20, 240, 40, 30);
    QImage drawn = outlinedBoxes(501, 281, {p, q, r, s, t, u});
    inkLinesSideBySide(drawn, gap);
    // t's line runs straight down across both into u.
    ink(drawn, across, 40, 2, 200);
    QCOMPARE(tracedPairs(drawn, {p, q, r, s, t, u}), (Pairs{{0, 2}, {1, 3}, {4, 5}}));
}

// A line through the points given, its corners rounded as the application draws them.
QPolygonF roundedLine(const QList<QPointF> &points, qreal radius = 6)
{
    QPainterPath path(points.first());
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF in = points.at(i) - points.at(i - 1);
        const QPointF out = points.at(i + 1) - points.at(i);
        const auto unit = [](const QPointF &d) { return d / std::hypot(d.x(), d.y()); };
        path.lineTo(points.at(i) - unit(in) * radius);
        path.quadTo(points.at(i), points.at(i) + unit(out) * radius);
    }
    path.lineTo(points.last());
    return path.toSubpathPolygons().first();
}

void TestRasterBoxes::linesSideBySidePartingAtACrossing_data()
{
    QTest::addColumn<qreal>("apart");
    QTest::addColumn<qreal>("turn");
    QTest::newRow("4 px apart, turning 16 px below the crossing") << qreal(4) << qreal(16);
    QTest::newRow("4 px apart, turning 10 px below the crossing") << qreal(4) << qreal(10);
    QTest::newRow("5 px apart, turning 16 px below the crossing") << qreal(5) << qreal(16);
}

// a's and b's lines come down side by side, a few pixels apart, across c's line to f; just
// below, b's line turns off across a's into c, with a rounded corner, and a's runs on down
// into d. The crossings and the turn thin into one junction, where b's line stepping across
// into a's track would run nearly straight: but its own line does not go on there, so it turns.
void TestRasterBoxes::linesSideBySidePartingAtACrossing()
{
    QFETCH(qreal, apart);
    QFETCH(qreal, turn);
    const Rects boxes{QRectF(20, 20, 120, 80), QRectF(440, 20, 120, 80), QRectF(20, 200, 120, 110),
                      QRectF(250, 360, 110, 60), QRectF(460, 200, 100, 60)};
    const qreal x = 296;
    const qreal crossing = 230;
    const Polylines lines{
        roundedLine({QPointF(140, 60), QPointF(x, 60), QPointF(x, 360)}),
        roundedLine({QPointF(440, 60 + apart), QPointF(x + apart, 60 + apart), QPointF(x + apart, crossing + turn),
                     QPointF(140, crossing + turn)}),
        roundedLine({QPointF(140, crossing), QPointF(460, crossing)}),
    };
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(600, 440), boxes, lines, {}, 2), out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{0, 3}, {1, 2}, {2, 4}}));
}

// A piece of a dense picture: d's line runs right towards e, facing it, and turns up beside
// e; e's runs left towards d, five pixels lower, past that turn, and turns down. Thickened,
// the two close into one track between the boxes, along which d and e are joined most
// cheaply; as drawn, each line runs on past where the other turns, which no one line stepping
// aside between facing boxes does. d and e are not linked.
void TestRasterBoxes::linesPassingEachOtherBetweenFacingBoxes()
{
    const Rects boxes{QRectF(244.9, 10.0, 192, 207), QRectF(603.3, 24.8, 192, 207), QRectF(7.0, 259.1, 192, 207),
                      QRectF(296.2, 242.2, 192, 207), QRectF(530.4, 247.0, 192, 207)};
    const QImage picture = densePiece(QStringLiteral("lines-passing-between-facing-boxes.png"));
    QVERIFY(!picture.isNull());
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QVERIFY(!linkedDrawnBoxes(out, boxes).contains({3, 4}));
}

void TestRasterBoxes::linesTurningUpPastEachOther_data()
{
    QTest::addColumn<qreal>("apart");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("track");
    QTest::newRow("4 px apart, rounded corners") << qreal(4) << qreal(6) << qreal(12);
    QTest::newRow("5 px apart, rounded corners") << qreal(5) << qreal(6) << qreal(12);
    QTest::newRow("4 px apart, square corners") << qreal(4) << qreal(0) << qreal(12);
    QTest::newRow("6 px apart, tracks 16 px apart") << qreal(6) << qreal(6) << qreal(16);
    QTest::newRow("4 px apart, tracks 16 px apart") << qreal(4) << qreal(6) << qreal(16);
}

// c's line leaves its right side towards d and turns up into a; d's leaves its left side a few
// pixels higher, runs on past where c's turns, and turns up into a on the track where c's
// crow's foot has its bar, drawn as the application draws lines, corners rounded. Thickened, the stretches the two run side by side
// close into one line straight across from c to d; as drawn, each keeps its own row: c and d
// are not linked, nor is any pair no line is drawn between.
void TestRasterBoxes::linesTurningUpPastEachOther()
{
    QFETCH(qreal, apart);
    QFETCH(qreal, radius);
    QFETCH(qreal, track);
    const Rects boxes{QRectF(60, 10, 240, 140), QRectF(10, 240, 192, 207), QRectF(350, 235, 192, 207)};
    const Polylines lines{
        roundedLine({QPointF(218 + track, 150), QPointF(218 + track, 300), QPointF(202, 300)}, radius),
        roundedLine({QPointF(218, 150), QPointF(218, 300 - apart), QPointF(350, 300 - apart)}, radius)};
    const QImage picture = boxesAndLines(QSize(560, 460), boxes, lines, {});
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QString wrong;
    for (const auto &[a, b] : undrawn(linkedDrawnBoxes(out, boxes), Pairs{{0, 1}, {0, 2}}))
        wrong += QStringLiteral(" %1-%2").arg(a).arg(b);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("linked where no line is drawn:") + wrong));
}

// The picture as the line follower reads it: ink 0, the rest 255.
QImage thresholded(const QImage &picture)
{
    QImage drawn = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < drawn.height(); ++y) {
        uchar *row = drawn.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return drawn;
}

void TestRasterBoxes::lineCrossingOnToTurnBesideAnother_data()
{
    QTest::addColumn<qreal>("apart");
    QTest::newRow("5 px apart") << qreal(5);
    QTest::newRow("6 px apart") << qreal(6);
    QTest::newRow("7 px apart") << qreal(7);
}

// c's line leaves its right side and turns up into b; d's leaves its left side higher up,
// crosses c's line and turns up a few pixels past it, beside it, into a. Its rounded corner
// starts within a pixel or two of c's line, rising off the row it crosses on: followed from c,
// the line goes on up past the crossing, not off to d, and c and d are not linked.
void TestRasterBoxes::lineCrossingOnToTurnBesideAnother()
{
    QFETCH(qreal, apart);
    const Rects boxes{QRectF(10, 10, 150, 100), QRectF(340, 10, 150, 100), QRectF(10, 240, 192, 207),
                      QRectF(350, 235, 192, 207)};
    const qreal x = 250;
    const Polylines lines{roundedLine({QPointF(340, 40), QPointF(x, 40), QPointF(x, 320), QPointF(202, 320)}),
                          roundedLine({QPointF(160, 70), QPointF(x - apart, 70), QPointF(x - apart, 300),
                                       QPointF(350, 300)})};
    const QImage picture = boxesAndLines(QSize(560, 460), boxes, lines, {}, 2);
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{0, 3}, {1, 2}}));
    const QImage drawn = thresholded(picture);
    const DrawnLineFollower follower(drawn, boxes);
    const FollowedWays ways = follower.follow(2, QRect(204, 315, 1, 11), {});
    QVERIFY(!ways.lost && !ways.lines.empty());
    for (const FollowedLine &line : ways.lines)
        QCOMPARE(line.boxes.back(), 1);
}

// A piece of a dense picture: f's line runs left towards e and turns up twelve pixels out of
// e's side, running up along it across the line of e's crow's foot there. Followed from f, the
// line goes on up past the foot, to other boxes: a turn into e through its foot's ink, so
// close to its border, is no line's.
void TestRasterBoxes::lineFollowedPastAFootBesideABox()
{
    // The boxes as they are found, a pixel wider and taller than drawn.
    const Rects boxes{QRectF(0, 33, 187, 208),   QRectF(309, 50, 193, 208),  QRectF(583, 42, 193, 208),
                      QRectF(37, 282, 193, 208), QRectF(274, 270, 193, 208), QRectF(600, 291, 193, 208),
                      QRectF(20, 509, 193, 208), QRectF(297, 487, 193, 208), QRectF(597, 502, 193, 208)};
    const QImage drawn = thresholded(densePiece(QStringLiteral("line-passing-feet-beside-a-box.png")));
    QVERIFY(!drawn.isNull());
    const DrawnLineFollower follower(drawn, boxes);
    const FollowedWays ways = follower.follow(8, QRect(594, 600, 1, 12), {});
    QVERIFY(!ways.lost && !ways.lines.empty());
    for (const FollowedLine &line : ways.lines)
        QVERIFY(line.boxes.back() != 7);
}

// a's line runs across to b, and ten lines from c above come down onto it, square, where any
// of them may be a's: followed from a, every way is still followed to its box, b among them.
void TestRasterBoxes::lineFollowedPastManyJoiningIt()
{
    const Rects boxes{QRectF(10, 200, 100, 60), QRectF(700, 200, 100, 60), QRectF(130, 20, 540, 80)};
    Polylines lines{QPolygonF({QPointF(110, 230), QPointF(700, 230)})};
    for (int k = 0; k < 10; ++k)
        lines.append(QPolygonF({QPointF(160 + 50 * k, 100), QPointF(160 + 50 * k, 230)}));
    const QImage drawn = thresholded(boxesAndLines(QSize(820, 280), boxes, {}, lines, 2));
    const DrawnLineFollower follower(drawn, boxes);
    const FollowedWays ways = follower.follow(0, QRect(112, 225, 1, 11), {});
    QVERIFY(!ways.lost);
    QVERIFY(std::any_of(ways.lines.cbegin(), ways.lines.cend(),
                        [](const FollowedLine &line) { return line.boxes.back() == 1; }));
}

void TestRasterBoxes::followedWayLostWhere_data()
{
    QTest::addColumn<QList<QPointF>>("line");
    QTest::addColumn<int>("leavesAt");
    QTest::addColumn<bool>("tangled");
    QTest::newRow("slanting on its first run") << QList<QPointF>{{140, 60}, {180, 60}, {240, 120}} << 60 << false;
    QTest::newRow("slanting past a turn") << QList<QPointF>{{140, 60}, {200, 60}, {200, 130}, {260, 190}} << 60
                                          << true;
    QTest::newRow("no line leaving the contact") << QList<QPointF>{{140, 60}, {200, 60}, {200, 130}, {260, 190}}
                                                 << 36 << true;
}

// Where a followed line is lost tells how much its loss says: on its first straight run the
// line may go on as the follower does not read lines, slanting; past a turn, or where no line
// leaves the box at all, it is lost among other lines' ink.
void TestRasterBoxes::followedWayLostWhere()
{
    QFETCH(QList<QPointF>, line);
    QFETCH(int, leavesAt);
    QFETCH(bool, tangled);
    const Rects boxes{QRectF(20, 20, 120, 80), QRectF(300, 220, 120, 80)};
    const QImage picture = boxesAndLines(QSize(440, 320), boxes, {}, {roundedLine(line)});
    const QImage drawn = thresholded(picture);
    const DrawnLineFollower follower(drawn, boxes);
    const FollowedWays ways = follower.follow(0, QRect(142, leavesAt - 5, 1, 11), {});
    QVERIFY(ways.lost);
    QCOMPARE(ways.tangled, tangled);
}

// a's line runs down past b's corner and turns along b's top border, two pixels above it, on
// to c: followed from a, it leads on to c, not into b where it turns (past b's far corner,
// b's border going down may be taken for a line turning off too).
void TestRasterBoxes::lineFollowedAlongABorder()
{
    const Rects boxes{QRectF(20, 20, 120, 80), QRectF(200, 200, 120, 80), QRectF(400, 160, 100, 80)};
    const QImage picture = boxesAndLines(QSize(520, 300), boxes, {},
                                         {roundedLine({{140, 60}, {197, 60}, {197, 198}, {400, 198}})});
    const QImage drawn = thresholded(picture);
    const DrawnLineFollower follower(drawn, boxes);
    const FollowedWays ways = follower.follow(0, QRect(142, 55, 1, 11), {});
    QVERIFY(!ways.lost);
    QVERIFY(std::any_of(ways.lines.cbegin(), ways.lines.cend(),
                        [](const FollowedLine &line) { return line.boxes.back() == 2; }));
}

void TestRasterBoxes::linePassingBesideABorder_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<qreal>("apart");
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("opened");
    // How the line ends at the side's far end: turning away from the box, turning in to end
    // at its border, or running on past the side's end.
    enum { Away, In, On };
    QTest::newRow("down a right side, 3 px out, turning away") << true << qreal(3) << int(Away) << true;
    QTest::newRow("down a right side, 4 px out, turning away") << true << qreal(4) << int(Away) << true;
    QTest::newRow("along a bottom, 3 px out, turning away") << false << qreal(3) << int(Away) << true;
    QTest::newRow("down a right side, turning in to the border") << true << qreal(3) << int(In) << false;
    QTest::newRow("along a bottom, turning in to the border") << false << qreal(3) << int(In) << false;
    QTest::newRow("down a right side, on past both ends") << true << qreal(3) << int(On) << false;
}

// A line comes past a box's corner and runs down (or along) its side a few pixels out, where
// closing fills the background between them. Where it turns away half way along, it passes
// the box: the background is opened again, so that it is traced as a line of its own and
// not taken into the box's end. Where it turns in to end at the border, or runs on past the
// side's far end too, the gap stays closed.
void TestRasterBoxes::linePassingBesideABorder()
{
    QFETCH(bool, down);
    QFETCH(qreal, apart);
    QFETCH(int, ending);
    QFETCH(bool, opened);
    const QRectF box(100, 80, 160, 150);
    const qreal out = (down ? box.right() : box.bottom()) + 2 + apart;
    const qreal turn = down ? box.center().y() : box.center().x();
    const qreal far = ending == 0 ? out + 60 : ending == 1 ? out - apart - 2 : out;
    const qreal along = ending == 2 ? (down ? box.bottom() : box.right()) + 60 : turn;
    const QList<QPointF> points = down
        ? QList<QPointF>{QPointF(out, 10), QPointF(out, along), QPointF(far, along)}
        : QList<QPointF>{QPointF(10, out), QPointF(along, out), QPointF(along, far)};
    const QImage inked = thresholdImage(boxesAndLines(QSize(420, 380), {box}, {}, {roundedLine(points)}, 2));
    const QImage working = closeInk(inked);
    std::vector<uchar> freed;
    const QImage apartImage = withLinesBesideBorders(working, inked, {box}, &freed);
    // Half way between the box's top (or left) corner and the turn, across the gap.
    const int at = int(((down ? box.top() : box.left()) + turn) / 2);
    const auto gapAt = [&](int t) {
        return down ? QPoint(int(box.right()) + t, at) : QPoint(at, int(box.bottom()) + t);
    };
    bool closed = true;
    bool open = false;
    for (int t = 2; t <= int(apart); ++t) {
        closed = closed && inkIn(working, gapAt(t));
        open = open || !inkIn(apartImage, gapAt(t));
    }
    QVERIFY2(closed, "closing joins the line to the border");
    QCOMPARE(open, opened);
}

void TestRasterBoxes::linesTogetherRoundACorner_data()
{
    QTest::addColumn<qreal>("pen");
    QTest::addColumn<qreal>("below");
    QTest::newRow("1 px lines") << qreal(1) << qreal(40);
    QTest::newRow("2 px lines") << qreal(2) << qreal(40);
    QTest::newRow("1 px lines, running further down") << qreal(1) << qreal(80);
}

// a's line comes down past b and runs right, b's line turns into its track, and the two go
// together round a corner and up until b's line turns off into d; a's runs on up into c.
// Paired the other way round, a with d and b with c, the lines meet and part at the same
// junctions making the same turns, only their ports closer together: a shorter detour is no
// sign of whose line goes where, and neither pairing is made.
void TestRasterBoxes::linesTogetherRoundACorner()
{
    QFETCH(qreal, pen);
    QFETCH(qreal, below);
    const Rects boxes{QRectF(20, 20, 120, 100), QRectF(180, 150, 100, 80), QRectF(480, 20, 120, 100),
                      QRectF(480, 220, 120, 90)};
    const qreal y = boxes.at(3).bottom() + below;
    const qreal x = 450;
    const Polylines lines{
        roundedLine({QPointF(140, 70), QPointF(160, 70), QPointF(160, y), QPointF(x, y), QPointF(x, 75), QPointF(480, 75)}),
        roundedLine({QPointF(280, 190), QPointF(300, 190), QPointF(300, y), QPointF(x, y), QPointF(x, 265), QPointF(480, 265)}),
    };
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(640, int(y) + 40), boxes, lines, {}, pen), out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), Pairs());
}

// Beside box l one line crosses a trunk a few pixels below where another turns off it, and
// the two run side by side to box r, where the first turns down past the second's crow's
// foot. Near the boxes the closed ink makes each place one lump of junctions: each line
// still goes on along its own side through it.
void TestRasterBoxes::cornerBesideACrossingNearABox()
{
    const QRect l(20, 20, 100, 100);
    const QRect r(300, 20, 100, 100);
    const QRect d(250, 220, 100, 60);
    const QRect s(20, 220, 100, 60);
    const QRect u(20, 300, 100, 40);
    QImage drawn = outlinedBoxes(421, 361, {l, r, d, s, u});
    // l's line runs right across the trunk and turns down into d;
    ink(drawn, 120, 96, 170, 2);
    ink(drawn, 288, 96, 2, 124);
    // u's runs up the trunk 14 pixels beside l, past l's line, and right into r higher up;
    ink(drawn, 120, 320, 16, 2);
    ink(drawn, 134, 40, 2, 282);
    ink(drawn, 134, 40, 166, 2);
    // s's joins the trunk and turns off it six pixels above l's line into r, where its
    // crow's foot meets l's line's corner.
    ink(drawn, 120, 250, 16, 2);
    ink(drawn, 134, 90, 166, 2);
    fork(drawn, 288, 90, 1);
    const QList<RecognizedLink> found =
        traceConnectors(closeInk(drawn), Rects{QRectF(l), QRectF(r), QRectF(d), QRectF(s), QRectF(u)}, drawn);
    QCOMPARE(unorderedPairsOf(found), (Pairs{{0, 2}, {1, 4}, {1, 3}}));
}

void TestRasterBoxes::bendsTouchingBetweenTwoBoxes_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<Pairs>("expected");
    // As drawn the two turning ways cost about what the two straight ones do, but the lines
    // as drawn run on past each other between l and r: no one line goes straight across.
    QTest::newRow("as drawn") << false << Pairs{{0, 2}, {1, 3}};
    QTest::newRow("mirrored") << true << Pairs{{0, 2}, {1, 3}};
}

// In the 40 pixel gap between boxes l and r, l's line turns up into u and r's, 7 pixels below
// it, turns down into d; each crow's foot's bar reaches the other line beside its bend. The
// closed ink makes one crossing of it all, whose arms up and down run on 19 pixels apart:
// two lines turning, not one going straight across from u to d. (Ink as drawn in a dense
// picture, the lines running on to u and d.)
void TestRasterBoxes::bendsTouchingBetweenTwoBoxes()
{
    QFETCH(bool, mirrored);
    QFETCH(Pairs, expected);
    static const char *const Gap[] = {
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................##.......##..",
        "..##...............................#........##..",
        "..###...........##................##........##..",
        "..######........##................##........##..",
        "..##..#####.....##...............##.........##..",
        "..##.....#####..##..............##..........##..",
        "..#################..........####...........##..",
        "..#############################.............##..",
        "..########################....##............##..",
        "..##.....######.##............##.........#####..",
        "..##..######....##............##......########..",
        "..#######.......##............##...######...##..",
        "..####..........##............#########.....##..",
        "..##..................########################..",
        "..##................##########################..",
        "..##...............###........##.######.....##..",
        "..##..............##..........##....######..##..",
        "..##.............##...........##.......#######..",
        "..##.............#............##..........####..",
        "..##............##.............#............##..",
        "..##............##..........................##..",
        "..##............#...........................##..",
        "..##............#...........................##..",
        "..##............#...........................##..",
        "..##...........##...........................##..",
    };
    const QPoint at(100, 150);
    QList<QRect> boxes{QRect(at.x() + 3 - 99, 100, 100, 120), QRect(at.x() + 44, 100, 100, 120),
                       QRect(110, 10, 60, 40), QRect(90, 300, 60, 40)};
    QImage drawn = outlinedBoxes(261, 361, boxes);
    const int rows = int(std::size(Gap));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; Gap[y][x]; ++x) {
            if (Gap[y][x] == '#')
                ink(drawn, at.x() + x, at.y() + y, 1, 1);
        }
    }
    ink(drawn, at.x() + 35, 50, 2, at.y() - 50);
    ink(drawn, at.x() + 15, at.y() + rows, 2, 300 - at.y() - rows);
    if (mirrored) {
        drawn = drawn.mirrored(true, false);
        for (QRect &box : boxes)
            box.moveLeft(drawn.width() - 1 - box.right());
    }
    QCOMPARE(tracedPairs(drawn, boxes), expected);
}

// The line from a down to b jogs 3 pixels aside just above where c's line crosses it, and c's
// runs on right and a long way round into d, beside c: turning at the crossing into a and
// from b into d's line costs less than that way round. But the crossing shows no corner and
// both lines could go straight on: neither turn is sure, and each line keeps its own ends.
void TestRasterBoxes::turnAtACrossingShowingNoCorner()
{
    const QRect a(120, 10, 60, 50);
    const QRect b(120, 200, 60, 50);
    const QRect c(10, 100, 60, 40);
    const QRect d(10, 150, 60, 30);
    QImage drawn = outlinedBoxes(321, 321, {a, b, c, d});
    ink(drawn, 153, 60, 2, 49);
    ink(drawn, 150, 107, 5, 2);
    ink(drawn, 150, 107, 2, 93);
    ink(drawn, 70, 120, 232, 2);
    ink(drawn, 300, 120, 2, 182);
    ink(drawn, 90, 300, 212, 2);
    ink(drawn, 90, 165, 2, 137);
    ink(drawn, 70, 165, 22, 2);
    QCOMPARE(tracedPairs(drawn, {a, b, c, d}), (Pairs{{0, 1}, {2, 3}}));
}

// The line from a down to b, a little to its left, steps aside along c's line to d for 20
// pixels. a's line turning onto the track towards c and b's onto it towards d cost the same
// turns along the same ink; but a line turning off a track again at once, the way it came,
// is one line stepping aside, and c's line goes on straight by it.
void TestRasterBoxes::lineSteppingAsideAlongATrack_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("stepping left") << false;
    QTest::newRow("stepping right") << true;
}

void TestRasterBoxes::lineSteppingAsideAlongATrack()
{
    QFETCH(bool, mirrored);
    QList<QRect> boxes{QRect(120, 10, 60, 50), QRect(100, 200, 60, 50), QRect(10, 100, 40, 60),
                       QRect(250, 100, 40, 60)};
    QImage drawn = outlinedBoxes(301, 261, boxes);
    ink(drawn, 160, 60, 2, 72);
    ink(drawn, 140, 130, 2, 70);
    ink(drawn, 50, 130, 200, 2);
    if (mirrored) {
        drawn = drawn.mirrored(true, false);
        for (QRect &box : boxes)
            box.moveLeft(drawn.width() - 1 - box.right());
    }
    QCOMPARE(tracedPairs(drawn, boxes), (Pairs{{0, 1}, {2, 3}}));
}

// Two lines join boxes a and b inside one connector, a line from d down to c crossing both.
// The first line's end at a is bare against a crow's foot at b, as a line running on under a
// box shows; the second shows its marks at both ends, and links the two boxes.
void TestRasterBoxes::secondLineBetweenTheSameBoxes()
{
    const QRect a(20, 60, 100, 100);
    const QRect b(300, 60, 100, 100);
    const QRect c(160, 220, 80, 60);
    const QRect d(160, 10, 80, 30);
    QImage drawn = outlinedBoxes(421, 301, {a, b, c, d});
    ink(drawn, 120, 90, 180, 2);  // bare at a, a crow's foot at b
    readableFork(drawn, 288, 90, 1);
    ink(drawn, 120, 130, 180, 2);  // crow's feet at both
    readableFork(drawn, 130, 130, -1);
    readableFork(drawn, 288, 130, 1);
    ink(drawn, 200, 40, 2, 180);  // d down to c, crossing both, a bar at each end
    ink(drawn, 194, 50, 14, 2);
    ink(drawn, 194, 208, 14, 2);
    QCOMPARE(tracedPairs(drawn, {a, b, c, d}), (Pairs{{0, 1}, {2, 3}}));
}

void TestRasterBoxes::lineCloseByACrowsFoot_data()
{
    QTest::addColumn<int>("below");
    QTest::newRow("5 pixels under the box") << 5;
    QTest::newRow("6 pixels under the box") << 6;
    QTest::newRow("7 pixels under the box") << 7;
}

// b's line to c runs a few pixels under a's bottom, across the prongs of the crow's foot of
// a's line down to d: its two halves leave a's end straight on into each other. A crow's foot
// is one line's, a's, which runs on down to d; b's line passes it by to c.
void TestRasterBoxes::lineCloseByACrowsFoot()
{
    QFETCH(int, below);
    const QRect a(120, 20, 80, 60);
    const QRect b(10, 60, 60, 60);
    const QRect c(270, 60, 60, 60);
    const QRect d(120, 230, 80, 50);
    QImage drawn = outlinedBoxes(341, 301, {a, b, c, d});
    for (int step = 0; step <= 10; ++step) {  // crow's feet below a and above d
        ink(drawn, 159 - (10 - step) / 2, 80 + step, 2, 2);
        ink(drawn, 159 + (10 - step) / 2, 80 + step, 2, 2);
        ink(drawn, 159 - step / 2, 219 + step, 2, 2);
        ink(drawn, 159 + step / 2, 219 + step, 2, 2);
    }
    ink(drawn, 159, 80, 2, 150);
    const int y = 80 + below;
    readableFork(drawn, 80, y, -1);
    readableFork(drawn, 259, y, 1);
    ink(drawn, 70, y, 200, 2);
    QCOMPARE(tracedPairs(drawn, {a, b, c, d}), (Pairs{{0, 3}, {1, 2}}));
}

void TestRasterBoxes::lineAcrossTheProngsOfACrowsFoot_data()
{
    QTest::addColumn<int>("below");
    QTest::addColumn<int>("aside");
    for (int below : {7, 8, 9}) {
        QTest::addRow("%d px under the box, the foot in the middle", below) << below << 0;
        QTest::addRow("%d px under the box, the foot off the middle", below) << below << 31;
    }
}

// b's line to c runs just under a's bottom, far from its corners, across the prongs of the
// crow's foot of a's line down to d. Thinned, one half of b's line leaves a's end and the
// other a junction touching it, so that a's end looks like a line along the border turning
// away from it: but b's line goes on beyond, which no line turning round a corner does.
void TestRasterBoxes::lineAcrossTheProngsOfACrowsFoot()
{
    QFETCH(int, below);
    QFETCH(int, aside);
    const Rects boxes{QRectF(150, 20, 160, 80), QRectF(10, 60, 100, 80), QRectF(360, 60, 100, 80),
                      QRectF(150, 230, 160, 60)};
    const double x = 230 + aside;
    const Polylines lines{QPolygonF{QPointF(x, 230), QPointF(x, 100)},
                          QPolygonF{QPointF(110, 100 + below), QPointF(360, 100 + below)}};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(480, 320), boxes, lines, {}), out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{0, 3}, {1, 2}}));
}

// c's line comes down, right of a, across the tip of the crow's foot at a's end, and runs on
// round into d; a's own line bends up from the tip and stops short of c's. Turning at the tip
// into a's foot is d's cheapest way, but a crow's foot is one line's, and c's crosses it there.
void TestRasterBoxes::lineAcrossTheTipOfACrowsFoot()
{
    const QRect a(10, 120, 80, 60);
    const QRect c(130, 150, 60, 40);
    const QRect d(200, 220, 60, 60);
    QImage drawn = outlinedBoxes(301, 301, {a, c, d});
    readableFork(drawn, 100, 150, -1);  // its tip at x = 100
    ink(drawn, 100, 150, 7, 2);
    for (int step = 0; step < 6; ++step)
        ink(drawn, 106 + step, 149 - step, 2, 2);
    ink(drawn, 111, 112, 2, 33);
    // c's line: up from c's top, left, down across the tip, and right into d.
    ink(drawn, 160, 100, 2, 50);
    ink(drawn, 100, 100, 62, 2);
    ink(drawn, 100, 100, 2, 150);
    ink(drawn, 100, 248, 100, 2);
    ink(drawn, 154, 140, 14, 2);  // a bar at each of its ends
    ink(drawn, 188, 242, 2, 14);
    QCOMPARE(tracedPairs(drawn, {a, c, d}), (Pairs{{1, 2}}));
}

void TestRasterBoxes::lineCrossingJustOutOfACrowsFoot_data()
{
    QTest::addColumn<int>("bend");
    QTest::newRow("bending 12 pixels out") << 12;
    QTest::newRow("bending 16 pixels out") << 16;
}

// a's line runs right and bends down into d, a crow's foot at d; b's line crosses it just out
// from the foot, below the bend, and runs on off into nothing. The foot's arm is too short to
// show its line going straight on up, and the bend leaves the crossing at a slant: the
// crossing is still no T, and b's line does not turn up into a's where no corner shows it.
void TestRasterBoxes::lineCrossingJustOutOfACrowsFoot()
{
    QFETCH(int, bend);
    const QRect a(20, 190, 60, 50);
    const QRect b(270, 200, 60, 60);
    const QRect d(120, 250, 80, 50);
    const int crossing = d.top() - 13;
    QImage drawn = outlinedBoxes(341, 321, {a, b, d});
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        const int level = crossing - bend;
        QPainterPath line(QPointF(a.right() + 1, level));
        line.lineTo(150, level);
        line.quadTo(160, level, 160, level + 10);
        line.lineTo(160, d.top());
        painter.drawPath(line);
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                 edgemarkers::markerTransform(QPointF(a.right() + 1, level), QPointF(150, level)));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                 edgemarkers::markerTransform(QPointF(160, d.top()), QPointF(160, level)));
        const QPointF from(b.left(), crossing);
        painter.drawLine(from, QPointF(100, crossing));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                 edgemarkers::markerTransform(from, QPointF(100, crossing)));
    }
    QCOMPARE(tracedPairs(drawn, {a, b, d}), (Pairs{{0, 2}}));
}

// Two lines come out bare from under a side by side, three pixels between them: one turns off
// to the picture's edge, the other down into c, ending there in a crow's foot. Together they
// are as wide as a crow's foot where they leave a, but stay as wide until one turns away,
// further than a foot runs, and do not narrow as a foot does: a's end shows no mark, its line
// runs on under a, and a and c are not linked.
void TestRasterBoxes::linesSideBySideShowNoCrowsFoot()
{
    QImage picture(QSize(440, 330), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRectF a(100, 20, 160, 100);
    const QRectF c(20, 210, 120, 100);
    const QRectF d(300, 210, 120, 100);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(QPolygonF{QPointF(170, a.bottom()), QPointF(170, 160), QPointF(0, 160)});
        const QPolygonF toC{QPointF(174, a.bottom()), QPointF(174, 175), QPointF(80, 175), QPointF(80, c.top())};
        painter.drawPolyline(toC);
        // a's own line to d, marked as every line of the picture is.
        const QPolygonF toD{QPointF(a.right(), 60), QPointF(360, 60), QPointF(360, d.top())};
        painter.drawPolyline(toD);
        painter.setBrush(Qt::white);
        for (const QRectF &box : {a, c, d})
            drawTable(painter, box);
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                 edgemarkers::markerTransform(toC.last(), toC.at(toC.size() - 2)));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                 edgemarkers::markerTransform(toD.first(), toD.at(1)));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                 edgemarkers::markerTransform(toD.last(), toD.at(toD.size() - 2)));
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), qsizetype(3));
    QCOMPARE(linkedDrawnBoxes(out, {a, c, d}), (Pairs{{0, 2}}));
}

void TestRasterBoxes::crowdedLinesLinkTheirOwnBoxes_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Pairs>("drawn");
    QTest::addColumn<int>("one");
    QTest::addColumn<int>("other");
    // Two lines run down 5 and 13 pixels beside a's right border, one from a box above the
    // picture, the other from b off to the left; their ink joins the border's into one end 113
    // pixels long. A bare line leaves that end at its bottom, where it crosses both: its arm
    // leaves the end there, not from the end's middle, which would make the crossing a T where
    // b's line turns into a way to c. Its other end lies beyond the picture, so it may take c's
    // port from a's crow's foot at the end's top: no link is required, none may be wrong.
    QTest::newRow("line leaving a long end where lines cross")
        << QStringLiteral("long-end-crossed.png")
        << Rects{QRectF(61.0, 137.0, 192, 207), QRectF(353.8, 110.7, 192, 207), QRectF(663.7, 149.8, 192, 207),
                 QRectF(7.4, 349.5, 192, 207), QRectF(299.4, 360.1, 192, 207), QRectF(614.8, 377.7, 192, 207)}
        << Pairs{{0, 2}, {2, 5}, {3, 5}} << -1 << -1;
    // A line from e runs up right of b and off along a track 3 pixels below one that b's two
    // lines and one from beyond the picture share; the ink of both merges, thinned into ways
    // side by side that part and meet again. A way into that ink and back out of it to a
    // junction it passed a few steps before is no line's: e's line does not turn back into b.
    QTest::newRow("way not coming back to a junction it passed")
        << QStringLiteral("track-merged.png")
        << Rects{QRectF(95.1, 199.3, 192, 207), QRectF(380.5, 182.9, 192, 207), QRectF(651.4, 156.4, 192, 207),
                 QRectF(44.9, 409.9, 192, 207), QRectF(363.9, 412.4, 192, 207), QRectF(650.4, 409.0, 192, 207)}
        << Pairs{{4, 5}} << 4 << 5;
    // A line from a box beyond the picture's left edge runs along its top and turns down past a
    // into c. a's line joins that track from the right, turning down where the track goes on up
    // behind it, and turns off it again to the left into b. Followed straight on down the track,
    // a's line would reach c, leaving the line that turns off to b, its end without a partner,
    // explained by no way: either line may be the one turning off, and a and c are not linked.
    QTest::newRow("line joining a track and turning off again")
        << QStringLiteral("track-turned-off.png")
        << Rects{QRectF(546.9, 15.3, 192, 207), QRectF(10.0, 285.9, 192, 207), QRectF(545.2, 746.1, 192, 207),
                 QRectF(315.7, 747.8, 192, 207)}
        << Pairs{{0, 1}, {1, 3}} << 1 << 3;
    // Between e and f a track carries c's two lines down to e. i's line comes up it and turns
    // off to e just below where a's line, running down along e's right side, turns off the
    // other way into f; b's line comes down the track from above and leaves for a box beyond
    // the picture. Where they cross, the ink closes into one lump, in which f's crow's foot
    // lies straight across from that of i's line at e, ten pixels aside: two lines' ends, not
    // one line stepping over. Nor does b's line turn off the track into f's foot, where the
    // track goes on straight: i's line links i and e, and b and f are not linked.
    QTest::newRow("crow's feet facing across a lump")
        << QStringLiteral("feet-facing-in-a-lump.png")
        << Rects{QRectF(25.7, 3.5, 192, 207), QRectF(369.3, 35.8, 192, 207), QRectF(623.4, 11.1, 192, 207),
                 QRectF(74.6, 269.7, 192, 207), QRectF(368.1, 262.5, 192, 207), QRectF(607.9, 236.6, 192, 207),
                 QRectF(41.8, 502.9, 192, 207), QRectF(309.0, 492.6, 192, 207), QRectF(627.7, 499.8, 192, 207)}
        << Pairs{{0, 5}, {1, 4}, {2, 4}, {3, 4}, {3, 7}, {4, 7}, {4, 8}} << 4 << 8;
    // i's line runs left from i's side towards h and turns up short of h, beside h's top
    // corner, where it turns left along a line going on the other way; h's line leaves h's
    // side four pixels lower and turns down, its ink beside i's line where it turns. Thickened,
    // the two close into one line straight across from h to i; as drawn, i's goes on past the
    // turn beside it, which its own line cannot reach, and round the rounded corner by h: h and
    // i are not linked.
    QTest::newRow("lines turning off beside a corner")
        << QStringLiteral("lines-turning-off-beside-a-corner.png")
        << Rects{QRectF(77.7, 27.4, 192, 207), QRectF(304.0, 18.8, 192, 207), QRectF(610.4, 11.8, 192, 207),
                 QRectF(16.4, 263.9, 192, 207), QRectF(311.8, 243.9, 192, 207), QRectF(648.7, 231.6, 192, 207),
                 QRectF(23.8, 491.0, 192, 207), QRectF(335.7, 476.4, 192, 207), QRectF(614.3, 472.3, 192, 207),
                 QRectF(48.1, 689.7, 192, 207), QRectF(644.6, 693.9, 192, 207), QRectF(355.5, 716.8, 192, 207)}
        << Pairs{{2, 8}, {3, 8}, {3, 10}, {4, 10}, {6, 7}, {7, 10}, {10, 11}} << -1 << -1;
    // b's line runs left towards a and turns down five pixels out of a's side, among the crow's
    // feet of a's lines, and runs down along it across them. Thickened, its turn closes into
    // a's border; as drawn, its ink stops short of a where it turns, its own row blank up to
    // the border, so it does not end at a: a and b are not linked.
    QTest::newRow("line turning down through a row of feet")
        << QStringLiteral("line-turning-down-through-feet.png")
        << Rects{QRectF(72.1, 34.8, 190, 205), QRectF(351.3, 26.6, 190, 205), QRectF(9.1, 281.3, 190, 205),
                 QRectF(343.3, 244.3, 190, 205)}
        << Pairs{{2, 3}} << 2 << 3;
}

// Pieces cut from the dense picture, where lines run so close that their ink merges as it does
// in no small drawing: every link found is a drawn line's, and the line the piece is about
// links its boxes.
void TestRasterBoxes::crowdedLinesLinkTheirOwnBoxes()
{
    QFETCH(QString, piece);
    QFETCH(Rects, boxes);
    QFETCH(Pairs, drawn);
    QFETCH(int, one);
    QFETCH(int, other);
    const QImage picture = densePiece(piece);
    QVERIFY(!picture.isNull());
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    QString wrong;
    for (const auto &[a, b] : undrawn(found, drawn))
        wrong += QStringLiteral(" %1-%2").arg(a).arg(b);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("linked where no line is drawn:") + wrong));
    if (one >= 0)
        QVERIFY(found.contains({one, other}));
}

void TestRasterBoxes::pairLinkedInPiece_data()
{
    // Pieces of pictures, and whether the boxes one and other are linked. Lines running off a
    // piece may link other boxes wrongly there: only the pair each case is about is looked at.
    QTest::addColumn<QString>("piece");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<int>("one");
    QTest::addColumn<int>("other");
    QTest::addColumn<bool>("linked");
    // Pieces of dense pictures, where every line ends in a crow's foot: boxes a line does not
    // end at.
    // A line runs straight across from 2's side to 3's, bare at both. Another line's way shares
    // its end at 2, so 2's bare end alone tells nothing, and 3's is too narrow to read; with no
    // mark at either end, the line runs on under both boxes.
    QTest::newRow("line bare between facing boxes")
        << QStringLiteral("line-bare-between-facing-boxes.png")
        << Rects{QRectF(65.0, 62.3, 192, 207),   QRectF(316.9, 23.1, 192, 207), QRectF(34.8, 269.7, 192, 207),
                 QRectF(329.6, 281.2, 192, 207), QRectF(45.2, 505.6, 192, 207), QRectF(343.7, 490.5, 192, 207)}
        << 2 << 3 << false;
    // Two lines leave 0's bottom in crow's feet close enough for the closed ink to join them,
    // cross the narrow gap to 1 below and run on under it, meeting its border bare a gap apart.
    // No line leaves 1 at the middle of their contact, where the gap, closed by the feet's bars
    // above and the border below, read as a circle's hole.
    QTest::newRow("lines a gap apart under a box")
        << QStringLiteral("lines-a-gap-apart-under-a-box.png")
        << Rects{QRectF(13.1, 11.7, 192, 207), QRectF(29.1, 240.1, 192, 207)} << 0 << 1 << false;
    // 0's line leaves its bottom in a crow's foot, crosses the gap to 1 below and turns along
    // 1's top border, on it, to run on hidden there: where it meets 1 no line runs out.
    QTest::newRow("line turning along a border")
        << QStringLiteral("line-turning-along-a-border.png")
        << Rects{QRectF(39.2, 29.6, 192, 207), QRectF(37.3, 264.7, 192, 207)} << 0 << 1 << false;
    // Across a gap shorter than two crow's feet with their bars, 3's line leaves its bottom in
    // a foot and meets 4 below bare, and 4's leaves its top in a foot and meets 3 bare, each
    // running on under the box it meets bare. Read from that box, the foot's bar lies a few
    // pixels out, the foot spreading on past it: the bar is the foot's, the end bare.
    QTest::newRow("feet facing across a short gap")
        << QStringLiteral("feet-facing-across-a-short-gap.png")
        << Rects{QRectF(30.7, 27.7, 192, 207),  QRectF(319.2, 9.6, 192, 207), QRectF(74.5, 242.0, 192, 207),
                 QRectF(317.3, 244.7, 192, 207), QRectF(361.1, 474.8, 192, 207), QRectF(37.6, 495.1, 192, 205)}
        << 3 << 4 << false;
    // From 1's bottom a line bare there, running on under 1, and a line in a crow's foot each
    // turn towards the other on their way down to crow's feet at 2 below, where they meet.
    QTest::newRow("lines from a box meeting below it")
        << QStringLiteral("lines-from-a-box-meeting-below-it.png")
        << Rects{QRectF(17.0, 0.0, 192, 37), QRectF(62.4, 45.5, 192, 207), QRectF(44.8, 305.2, 192, 207)} << 1 << 1 << false;
    // 4's line leaves its side towards 5 and turns down; 5's leaves on the same row towards 4
    // and turns down too, short of 4, before 4's line turns: between the two turns the lines
    // are drawn over each other. Read as one line from 4 to 5, the turns would be left to a
    // line coming up, running along and going straight back down.
    QTest::newRow("lines turning off past each other")
        << QStringLiteral("lines-turning-off-past-each-other.png")
        << Rects{QRectF(34.7, 31.3, 192, 207),  QRectF(297.8, 11.2, 192, 207), QRectF(59.7, 244.4, 192, 207),
                 QRectF(316.6, 257.6, 192, 207), QRectF(31.7, 479.0, 192, 207), QRectF(325.6, 461.0, 192, 207),
                 QRectF(32.7, 699.6, 192, 207),  QRectF(352.1, 716.8, 192, 207)}
        << 4 << 5 << false;
    // 1's line leaves its side towards 0 and turns up short of 0, its corner rounded towards 1.
    // 0's line leaves on the same row and turns off at once, where a line running down just
    // past its crow's foot hides the turn. Read as one line from 0 to 1, the turn up would be
    // left to a line that no pairing explains and no line left alone comes along to share an
    // end by.
    QTest::newRow("line turning off hidden by a crossing")
        << QStringLiteral("line-turning-off-hidden-by-a-crossing.png")
        << Rects{QRectF(61.9, 27.5, 192, 207),  QRectF(369.9, 25.1, 192, 207), QRectF(102.9, 258.8, 192, 207),
                 QRectF(413.0, 241.1, 192, 207), QRectF(85.9, 491.0, 192, 34),  QRectF(372.6, 462.0, 192, 63)}
        << 0 << 1 << false;
    // 3's line runs straight to 2's side, into a crow's foot of 2 that two lines leave, one
    // turning down just past it, and where a line runs down along 2's border. The feet meet the
    // borders a few pixels further apart than the lines run: the lines show the way on one row.
    // Read as one line from 2 to 3, a line turning off would be left to no pairing.
    QTest::newRow("line turning off, feet a row aside")
        << QStringLiteral("line-turning-off-feet-a-row-aside.png")
        << Rects{QRectF(28.0, 8.8, 192, 207),   QRectF(341.2, 39.3, 192, 207), QRectF(39.3, 267.3, 192, 207),
                 QRectF(332.9, 262.1, 192, 207), QRectF(70.0, 483.2, 192, 207), QRectF(352.8, 485.6, 192, 207)}
        << 2 << 3 << false;
    // Two of 5's lines leave its side towards 4 and turn down a pixel or two out from 4's
    // border, running on along it: their ink touches the border over a band deeper than a
    // line ending there, shorter than half the side. No line of 5's ends at 4.
    QTest::newRow("lines turning down along a border")
        << QStringLiteral("lines-turning-down-along-a-border.png")
        << Rects{QRectF(39.5, 43.5, 192, 207),  QRectF(306.6, 22.0, 192, 207), QRectF(593.4, 19.9, 192, 207),
                 QRectF(25.9, 246.5, 192, 207), QRectF(351.1, 239.9, 192, 207), QRectF(609.1, 267.4, 192, 207)}
        << 4 << 5 << false;
    // Pieces where a line joins two boxes though one or both of its ends show no mark.
    // Pieces of dense pictures where two boxes meet, the lower drawn over the upper's bottom,
    // and their line ends hidden where they meet. It shows as a bend out of the upper box's
    // left side and back into the lower's, with no marks.
    // The bend goes in under the lower box in line with its title's rule, whose ink beside the
    // line's leaves its marks there unread: it is no more an end shown there than a bare one.
    QTest::newRow("bend going in along a title's rule")
        << QStringLiteral("bend-into-a-title-rule-where-boxes-meet.png")
        << Rects{QRectF(139.1, 45.5, 189.5, 204.4),  QRectF(397.6, 41.0, 189.5, 204.4),
                 QRectF(131.6, 246.4, 189.5, 204.4), QRectF(378.9, 245.5, 189.5, 204.4),
                 QRectF(126.4, 476.8, 189.5, 204.4), QRectF(412.7, 506.7, 189.5, 204.4)}
        << 0 << 2 << true;
    // A line from the left crosses the bend into the lower box's side: the bend is one of the
    // lines of a connector, and no reading of its marks tells it runs on.
    QTest::newRow("bend crossed by a line into the lower box")
        << QStringLiteral("bend-crossed-where-boxes-meet.png")
        << Rects{QRectF(18.5, 31.1, 191.9, 207),  QRectF(353.8, 44.7, 191.9, 207),  QRectF(614.2, 13.2, 191.9, 207),
                 QRectF(26.3, 255.4, 191.9, 207), QRectF(338.5, 243.9, 191.9, 207), QRectF(657.1, 262.3, 191.9, 207),
                 QRectF(28.8, 498.4, 191.9, 207), QRectF(319.5, 497.0, 191.9, 207), QRectF(640.4, 489.0, 191.9, 207)}
        << 1 << 4 << true;
    // A piece of a picture another tool drew: curved lines from beneficiaries (4) and vehicles
    // (2) come down into one place of policy_holders' (0) top, at a slant, each with two bars
    // there. The bars of the two lines lie over each other and read as no mark: lines meeting a
    // box at a slant at one place show no one line's marks, and both are links.
    const Rects drawnElsewhere{QRectF(17.3, 573.3, 297.3, 180.0), QRectF(56.0, 200.0, 220.0, 129.3),
                               QRectF(462.7, 199.3, 240.0, 154.7), QRectF(36.0, 386.7, 260.0, 129.3),
                               QRectF(457.3, 12.0, 250.7, 129.3),  QRectF(454.7, 412.0, 256.0, 129.3),
                               QRectF(466.0, 598.7, 233.3, 129.3), QRectF(29.3, 13.3, 273.3, 129.3)};
    QTest::newRow("curved lines meeting at one place, the first")
        << QStringLiteral("curved-lines-meeting-at-one-place.png") << drawnElsewhere << 0 << 4 << true;
    QTest::newRow("curved lines meeting at one place, the second")
        << QStringLiteral("curved-lines-meeting-at-one-place.png") << drawnElsewhere << 0 << 2 << true;
}

// Lines meeting boxes where they do not end: one and other are not linked.
void TestRasterBoxes::pairLinkedInPiece()
{
    QFETCH(QString, piece);
    QFETCH(Rects, boxes);
    QFETCH(int, one);
    QFETCH(int, other);
    QFETCH(bool, linked);
    const QImage picture = densePiece(piece);
    QVERIFY(!picture.isNull());
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes).contains({one, other}), linked);
}

// a's line to b, boxes stacked close, bends twice between them, its short middle stretch on
// the track of a line that comes out bare from under c and runs on off the picture. That
// line turns into either end of a's more cheaply than a's own two bends, but where the other
// lines end in marks, a line meeting a box bare runs on under it: a's line links a and b.
void TestRasterBoxes::shortBendsAlongALineFromUnderABox()
{
    const QRect a(100, 20, 120, 80);
    const QRect b(60, 160, 120, 80);
    const QRect c(330, 100, 100, 80);
    const QRect d(240, 20, 60, 50);  // d's line to e crosses the track
    const QRect e(240, 190, 60, 50);
    QImage drawn = outlinedBoxes(441, 261, {a, b, c, d, e});
    {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        const QList<QPolygonF> marked{
            QPolygonF{QPointF(170, a.bottom() + 1), QPointF(170, 130), QPointF(120, 130), QPointF(120, b.top())},
            QPolygonF{QPointF(270, d.bottom() + 1), QPointF(270, e.top())}};
        for (const QPolygonF &line : marked) {
            painter.drawPolyline(line);
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                     edgemarkers::markerTransform(line.at(0), line.at(1)));
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(line.last(), line.at(line.size() - 2)));
        }
        painter.drawLine(QPointF(c.left(), 130), QPointF(0, 130));
    }
    QCOMPARE(tracedPairs(drawn, {a, b, c, d, e}), (Pairs{{0, 1}, {3, 4}}));
}

// a's line to b, boxes stacked close, steps a few pixels aside between them. Two lines cross
// it on tracks just below a and just above b: e's to f, and c's to d, which bends round b,
// up and down again. Turning at those crossings, where no corner shows, a's end reaches d
// and b's end f more cheaply than c's line its own detour round b, but such ways could as
// well be lines going straight on: each line keeps its own ends.
void TestRasterBoxes::shortBendsCrossedByALineBendingRoundABox()
{
    const QRect a(100, 20, 190, 120);
    const QRect b(100, 183, 190, 120);
    const QRect c(10, 230, 60, 60);
    const QRect d(350, 220, 40, 60);
    const QRect e(10, 90, 60, 60);
    const QRect f(350, 310, 40, 40);
    QImage drawn = outlinedBoxes(401, 361, {a, b, c, d, e, f});
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        const QList<QPolygonF> lines{
            QPolygonF{QPointF(200, a.bottom() + 1), QPointF(200, 162), QPointF(196, 162), QPointF(196, b.top())},
            QPolygonF{QPointF(c.right() + 1, 249), QPointF(90, 249), QPointF(90, 170), QPointF(310, 170),
                      QPointF(310, 253), QPointF(d.left(), 253)},
            QPolygonF{QPointF(e.right() + 1, 112), QPointF(80, 112), QPointF(80, 153), QPointF(310, 153),
                      QPointF(310, 237), QPointF(d.left(), 237)},
            QPolygonF{QPointF(e.right() + 1, 128), QPointF(80, 128), QPointF(80, 153), QPointF(330, 153),
                      QPointF(330, 330), QPointF(f.left(), 330)}};
        for (const QPolygonF &line : lines) {
            painter.drawPolyline(line);
            for (const auto &[tip, from] : {std::pair{line.at(0), line.at(1)}, std::pair{line.last(), line.at(line.size() - 2)}})
                edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                         edgemarkers::markerTransform(tip, from));
        }
    }
    QCOMPARE(tracedPairs(drawn, {a, b, c, d, e, f}), (Pairs{{0, 1}, {2, 3}, {3, 4}, {4, 5}}));
}

// Four lines leave q's bottom in a row of crow's feet 16 pixels apart and run down to a track
// that goes on into u and into v. r's line runs along the row 13 pixels below
// q, through the tips of the feet, and on round into p. The ink of feet, tips and both tracks
// closes into one lump. A foot turning off into r's line would be the cheapest way for both r
// and p, but the line passing along the row close to the border is none of the feet's: it
// goes straight on. (The feet as drawn in a dense picture.)
void TestRasterBoxes::lineAlongARowOfCrowsFeet()
{
    static const char *const Foot[] = {
        "##..###..##", "##..###..##", "###.###.###", ".##.###.##.", ".##.###.##.", ".#########.",
        "..#######..", "..#######..", "..#######..", "...#####...", "...#####...", "...####....",
    };
    const QRect q(100, 20, 160, 60);
    const QRect p(0, 30, 30, 40);
    const QRect r(300, 10, 60, 40);
    const QRect u(30, 180, 60, 40);
    const QRect v(300, 180, 60, 40);
    QImage drawn = outlinedBoxes(381, 241, {q, p, r, u, v});
    for (int foot = 0; foot < 4; ++foot) {
        const int left = 140 + 16 * foot;
        for (int y = 0; y < int(std::size(Foot)); ++y) {
            for (int x = 0; Foot[y][x]; ++x) {
                if (Foot[y][x] == '#')
                    ink(drawn, left + x, 80 + y, 1, 1);
            }
        }
        ink(drawn, left + 4, 94, 3, 11);  // its line down to the track
    }
    ink(drawn, 70, 105, 252, 2);  // the track, down into u and v
    ink(drawn, 70, 105, 2, 75);
    ink(drawn, 320, 105, 2, 75);
    ink(drawn, 280, 30, 20, 2);  // r's line: left, down, along the tips, up and into p
    ink(drawn, 280, 30, 2, 64);
    ink(drawn, 56, 92, 226, 2);
    ink(drawn, 56, 50, 2, 44);
    ink(drawn, 30, 50, 28, 2);
    ink(drawn, 290, 24, 2, 14);  // a bar at each end but the feet
    ink(drawn, 40, 44, 2, 14);
    ink(drawn, 64, 170, 14, 2);
    ink(drawn, 314, 170, 14, 2);
    QCOMPARE(tracedPairs(drawn, {q, p, r, u, v}), (Pairs{{0, 3}, {0, 4}, {1, 2}}));
}

void TestRasterBoxes::linesRoundABoxCorner_data()
{
    QTest::addColumn<int>("apart");
    // The corner's ink leaves the box's to the right: the line is taken to pass the corner.
    QTest::newRow("6 px beside") << 6;
    // Both arms leave the corner along the box's sides: the line is followed on from one to
    // the other.
    QTest::newRow("8 px beside") << 8;
}

// A line from box a runs below box m and turns up round its corner a few pixels beside its
// right side, its ink touching the box only at the corner, then off to the right into box b:
// it links a and b, not m.
void TestRasterBoxes::linesRoundABoxCorner()
{
    QFETCH(int, apart);
    const QRect a(20, 170, 80, 60);
    const QRect m(150, 60, 100, 100);
    const QRect b(340, 60, 80, 60);
    QImage drawn = outlinedBoxes(441, 251, {a, m, b});
    const int below = m.bottom() + 8;
    const int beside = m.right() + apart;
    ink(drawn, a.right() + 1, 200, 30, 2);
    ink(drawn, 130, below, 2, 202 - below);
    ink(drawn, 130, below, beside - 128, 2);
    ink(drawn, beside, 90, 2, below - 88);
    ink(drawn, beside, 90, b.left() - beside, 2);
    // The corner, thickened, reaches the box's.
    for (int k = 0; k <= std::min(beside - m.right() - 4, below - m.bottom() - 2); ++k)
        ink(drawn, m.right() + 4 + k, m.bottom() + 2 + k, 2, 2);
    const QList<RecognizedLink> found = traceConnectors(drawn, Rects{QRectF(a), QRectF(m), QRectF(b)}, drawn);
    QCOMPARE(unorderedPairsOf(found), (Pairs{{0, 2}}));
}

void TestRasterBoxes::forkMarksTheManyEnd_data()
{
    QTest::addColumn<QImage>("working");
    QTest::addColumn<int>("oneIndex");
    QTest::addColumn<int>("manyIndex");

    const QRect a(20, 20, 100, 80);
    const QRect b(250, 20, 100, 80);
    QImage plain = blankWorking(401, 301);
    outline(plain, a);
    outline(plain, b);
    ink(plain, 120, 60, 130, 2);
    QTest::newRow("no fork: box order") << plain << 0 << 1;
    QImage atSecond = plain;
    fork(atSecond, 236, 60, 1);
    QTest::newRow("fork at the second box") << atSecond << 0 << 1;
    QImage atFirst = plain;
    fork(atFirst, 133, 60, -1);
    QTest::newRow("fork at the first box") << atFirst << 1 << 0;
    // A bar across the line near the one end does not touch the border.
    QImage barred = atFirst;
    ink(barred, 240, 52, 2, 18);
    QTest::newRow("fork at the first box, bar at the second") << barred << 1 << 0;
}

void TestRasterBoxes::forkMarksTheManyEnd()
{
    QFETCH(QImage, working);
    QFETCH(int, oneIndex);
    QFETCH(int, manyIndex);
    const QList<RecognizedLink> links = traceConnectors(working, {QRectF(20, 20, 100, 80), QRectF(250, 20, 100, 80)});
    QCOMPARE(links.size(), qsizetype(1));
    QCOMPARE(links.first().oneIndex, oneIndex);
    QCOMPARE(links.first().manyIndex, manyIndex);
}

void TestRasterBoxes::endMarksGiveCardinalities_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("pen");
    using namespace edgemarkers;
    QTest::newRow("one to many") << int(One) << int(Many) << 1.0 << 1.0;
    QTest::newRow("zero or one to zero or many") << int(ZeroOrOne) << int(ZeroOrMany) << 1.0 << 1.0;
    QTest::newRow("one to zero or many") << int(One) << int(ZeroOrMany) << 1.0 << 1.0;
    QTest::newRow("zero or many to zero or one") << int(ZeroOrMany) << int(ZeroOrOne) << 1.0 << 1.0;
    QTest::newRow("one to one") << int(One) << int(One) << 1.0 << 1.0;
    QTest::newRow("many to many") << int(Many) << int(Many) << 1.0 << 1.0;
    QTest::newRow("many to zero or many") << int(Many) << int(ZeroOrMany) << 1.0 << 1.0;
    QTest::newRow("zero or one to many, half size") << int(ZeroOrOne) << int(Many) << 0.5 << 1.0;
    QTest::newRow("one to zero or many, half size") << int(One) << int(ZeroOrMany) << 0.5 << 1.0;
    QTest::newRow("zero or many to one, half size") << int(ZeroOrMany) << int(One) << 0.5 << 1.0;
    QTest::newRow("one to many, half size") << int(One) << int(Many) << 0.5 << 1.0;
    QTest::newRow("zero or one to zero or many, half size") << int(ZeroOrOne) << int(ZeroOrMany) << 0.5 << 1.0;
    QTest::newRow("one to zero or many, twice the size") << int(One) << int(ZeroOrMany) << 2.0 << 1.0;
    // Borders thicker than the margin a box is traced with.
    QTest::newRow("zero or one to many, twice the size, thick") << int(ZeroOrOne) << int(Many) << 2.0 << 1.5;
}

// Two boxes joined by a line with the application's end marks, drawn at a scale: each end's
// cardinality is read from its marks.
void TestRasterBoxes::endMarksGiveCardinalities()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(double, scale);
    QFETCH(double, pen);
    QImage picture(QSize(440, 160) * scale, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRectF a(20, 20, 120, 100);
    const QRectF b(300, 20, 120, 100);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        // Lines of a pixel or more, as the application draws them at any zoom.
        painter.setPen(QPen(Qt::black, std::max(pen, 1.0 / scale)));
        for (const QRectF &box : {a, b})
            drawTable(painter, box);
        const QPointF from(a.right(), 70);
        const QPointF to(b.left(), 70);
        painter.drawLine(from, to);
        painter.setBrush(Qt::white);
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(left), edgemarkers::markerTransform(from, to));
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(right), edgemarkers::markerTransform(to, from));
    }
    QCOMPARE(leftRightCardinalities(picture), (QPair<int, int>(left, right)));
}

void TestRasterBoxes::lineTurningJustPastAnEndIsNoBar_data()
{
    QTest::addColumn<int>("turn");
    QTest::newRow("turning 10 pixels past") << 10;
    QTest::newRow("turning 14 pixels past") << 14;
    QTest::newRow("turning 18 pixels past") << 18;
}

// A line leaves a bare, a crow's foot at b. Forty pixels out from a, a line coming down from
// the picture's edge crosses it and turns away a few pixels past it: it reaches out far to
// one side and a little to the other, as no bar does. a's end shows no mark.
void TestRasterBoxes::lineTurningJustPastAnEndIsNoBar()
{
    QFETCH(int, turn);
    QImage picture(QSize(440, 160), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRectF a(20, 30, 120, 100);
    const QRectF b(300, 30, 120, 100);
    const QPointF from(a.right(), 70);
    const QPointF to(b.left(), 70);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        for (const QRectF &box : {a, b})
            drawTable(painter, box);
        painter.drawLine(from, to);
        const double x = a.right() + 40;
        const double level = from.y() + turn;
        QPainterPath crossing(QPointF(x, 0));
        crossing.lineTo(x, level - 6);
        crossing.quadTo(x, level, x - 6, level);
        crossing.lineTo(x - 20, level);
        crossing.lineTo(x - 20, picture.height());
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(crossing);
        painter.setBrush(Qt::white);
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                 edgemarkers::markerTransform(to, from));
    }
    QCOMPARE(leftRightCardinalities(picture), (QPair<int, int>(-1, edgemarkers::Many)));
}

void TestRasterBoxes::marksOfLinesEndingSideBySide_data()
{
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("lower");
    using namespace edgemarkers;
    QTest::newRow("zero or many over many") << int(ZeroOrMany) << int(Many);
    QTest::newRow("many over zero or many") << int(Many) << int(ZeroOrMany);
    QTest::newRow("many over zero or one") << int(Many) << int(ZeroOrOne);
}

// Two lines cross on their way from two boxes and end 16 pixels apart on one border, their
// crow's feet touching: each link takes the marks of its own line there, not of both.
void TestRasterBoxes::marksOfLinesEndingSideBySide()
{
    QFETCH(int, upper);
    QFETCH(int, lower);
    QImage picture(QSize(560, 320), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRectF a(20, 20, 120, 100);
    const QRectF b(20, 200, 120, 100);
    const QRectF c(400, 60, 120, 200);
    const QList<QPointF> fromA{{140, 70}, {300, 70}, {300, 150}, {400, 150}};
    const QList<QPointF> fromB{{140, 250}, {250, 250}, {250, 110}, {360, 110}, {360, 166}, {400, 166}};
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        for (const QRectF &box : {a, b, c})
            drawTable(painter, box);
        painter.setBrush(Qt::white);
        for (const auto &[line, mark] : {std::pair{fromA, upper}, std::pair{fromB, lower}}) {
            painter.drawPolyline(line.constData(), int(line.size()));
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                     edgemarkers::markerTransform(line.at(0), line.at(1)));
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(mark),
                                     edgemarkers::markerTransform(line.last(), line.at(line.size() - 2)));
        }
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), qsizetype(3));
    QCOMPARE(out.links.size(), qsizetype(2));
    QCOMPARE(out.report.unfollowedLines, 0);
    const auto boxAt = [&](const QRectF &box) {
        for (qsizetype i = 0; i < out.entities.size(); ++i) {
            if (out.entities.at(i).rect.contains(box.center()))
                return int(i);
        }
        return -1;
    };
    for (const auto &[from, mark] : {std::pair{a, upper}, std::pair{b, lower}}) {
        const auto link = std::find_if(out.links.cbegin(), out.links.cend(), [&](const RecognizedLink &l) {
            return std::min(l.oneIndex, l.manyIndex) == std::min(boxAt(from), boxAt(c))
                && std::max(l.oneIndex, l.manyIndex) == std::max(boxAt(from), boxAt(c));
        });
        QVERIFY(link != out.links.cend());
        const bool fromFirst = link->oneIndex == boxAt(from);
        QCOMPARE(fromFirst ? link->oneCardinality : link->manyCardinality, int(edgemarkers::One));
        QCOMPARE(fromFirst ? link->manyCardinality : link->oneCardinality, mark);
    }
}

void TestRasterBoxes::sideBySideEndsSettledByRows_data()
{
    // order_item's rows, each 11 pixels high and 16 apart; two lines end side by side on its
    // left border, at y 105 and 121, the lower one circled.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("manyEnd");      // the lines end at order_item as the link's many end
    QTest::addColumn<int>("read");          // the end's cardinality before, -1 for none
    QTest::addColumn<QList<double>>("ends"); // where the two lines meet the border
    QTest::addColumn<QList<int>>("forks");   // each line's crow's foot read on its own, -1 unknown
    QTest::addColumn<int>("settled");
    using namespace edgemarkers;
    const QStringList rows{"order_item_id", "sales_order_id", "product_id", "qty"};
    const QList<double> atRows{105, 121};
    const QList<int> unknown{-1, -1};
    QTest::newRow("plain line at the row naming sales_order") << rows << "sales_order" << true << int(ZeroOrMany)
                                                              << atRows << unknown << int(Many);
    QTest::newRow("circled line at the row naming product") << rows << "product" << true << int(Many) << atRows
                                                            << unknown << int(ZeroOrMany);
    QTest::newRow("many end read as none") << rows << "product" << true << -1 << atRows << unknown << int(ZeroOrMany);
    QTest::newRow("one end, circled") << rows << "product" << false << int(One) << atRows << unknown << int(ZeroOrOne);
    QTest::newRow("no row names the box") << rows << "supplier" << true << int(Many) << atRows << unknown << int(Many);
    QTest::newRow("two rows name the box") << QStringList{"id", "product_id", "product", "qty"} << "product"
                                           << true << int(Many) << atRows << unknown << int(Many);
    QTest::newRow("no line at the row") << rows << "product" << true << int(Many) << QList<double>{105, 150}
                                        << unknown << int(Many);
    QTest::newRow("both lines at the row") << rows << "product" << true << int(Many) << QList<double>{119, 123}
                                           << unknown << int(Many);
    // Each line's crow's foot read on its own, where one shows one and the other a bar: the foot
    // seen is the line's; a bar read there may be a foot cut short by the other's.
    QTest::newRow("circled foot at the row naming product") << rows << "product" << true << int(ZeroOrOne) << atRows
                                                            << QList<int>{0, 1} << int(ZeroOrMany);
    QTest::newRow("a bar at the row naming sales_order") << rows << "sales_order" << true << int(ZeroOrMany)
                                                         << atRows << QList<int>{0, 1} << int(Many);
}

// Lines ending side by side at one place of order_item, one with a circle and one without:
// the link takes the circle, or none, of the line meeting the row that names its other box,
// and its crow's foot or none where each line's own was read.
void TestRasterBoxes::sideBySideEndsSettledByRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, other);
    QFETCH(bool, manyEnd);
    QFETCH(int, read);
    QFETCH(QList<double>, ends);
    QFETCH(QList<int>, forks);
    QFETCH(int, settled);
    RecognizedEntity box;
    box.rect = QRectF(400, 60, 160, 90);
    box.title = QStringLiteral("order_item");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RecognizedAttribute row(rows.at(i), QStringLiteral("uuid"));
        row.rect = QRectF(408, 84 + 16 * i, 90, 11);
        box.attributes.append(row);
    }
    RecognizedEntity far;
    far.rect = QRectF(20, 60, 160, 90);
    far.title = other;
    RecognizedLink link;
    link.oneIndex = 1;
    link.manyIndex = 0;
    link.manyCardinality = read;
    link.manySideBySide = {{QPointF(399, ends.at(0)), false, forks.at(0)},
                           {QPointF(399, ends.at(1)), true, forks.at(1)}};
    if (!manyEnd)
        link.swapEnds();
    QList<RecognizedLink> links{link};
    settleSideBySideEnds({box, far}, links);
    QCOMPARE(manyEnd ? links.first().manyCardinality : links.first().oneCardinality, settled);
}

void TestRasterBoxes::crowsFootAtAnEndOfABranchingLine_data()
{
    QTest::addColumn<int>("apart");
    QTest::newRow("ends 11 px apart") << 11;
    QTest::newRow("ends 12 px apart") << 12;
}

// a's line, with crow's feet at both ends, branches on its way to c and to d, so its end at a
// is both links'; at c it ends between two lines from b, apart pixels to either side, each
// with its crow's foot there: the link of a and c is many at both ends.
void TestRasterBoxes::crowsFootAtAnEndOfABranchingLine()
{
    QFETCH(int, apart);
    const QRectF a(20, 20, 120, 100);
    const QRectF b(20, 300, 120, 100);
    const QRectF c(400, 60, 120, 200);
    const QRectF d(400, 300, 120, 100);
    const QList<QList<QPointF>> lines{{{140, 70}, {300, 70}, {300, 150}, {400, 150}},
                                      {{140, 70}, {220, 70}, {220, 340}, {400, 340}},
                                      {{140, 350}, {340, 350}, {340, 150.0 + apart}, {400, 150.0 + apart}},
                                      {{140, 370}, {360, 370}, {360, 150.0 - apart}, {400, 150.0 - apart}}};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(manyToManyOverBoxes(QSize(640, 440), {a, b, c, d}, lines), out));
    QCOMPARE(out.entities.size(), qsizetype(4));
    const auto link = linkBetween(out, a, c);
    QVERIFY(link != out.links.cend());
    QCOMPARE(link->oneCardinality, int(edgemarkers::Many));
    QCOMPARE(link->manyCardinality, int(edgemarkers::Many));
}

void TestRasterBoxes::endMarksOfShortBentLines_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("aside");
    QTest::addColumn<bool>("passing");
    QTest::newRow("20 px gap, 18 aside") << 20 << 18 << false;
    QTest::newRow("20 px gap, 30 aside") << 20 << 30 << false;
    QTest::newRow("22 px gap, 50 aside") << 22 << 50 << false;
    QTest::newRow("17 px gap, 58 aside") << 17 << 58 << false;
    QTest::newRow("17 px gap, 58 aside, a line running on under the lower box") << 17 << 58 << true;
}

// Two boxes one above the other a few pixels apart, joined many to many by a line that steps
// aside half way across the gap: the bend lies so close to each border that its ink and the
// crow's foot's meet the border along more than a foot's width, and the line from the other
// end may reach across to the bend. With passing, a line from the upper box beside the bend
// runs on under the lower one, meeting its border without a mark, to a third box below.
void TestRasterBoxes::endMarksOfShortBentLines()
{
    QFETCH(int, gap);
    QFETCH(int, aside);
    QFETCH(bool, passing);
    const QRectF a(60, 20, 200, 140);
    const QRectF b(40, 160 + gap, 200, 140);
    const QRectF c(100, 420, 200, 100);
    const double x = 140.5;
    const double middle = a.bottom() + gap / 2.0;
    QList<QList<QPointF>> lines{{{x + aside, a.bottom()}, {x + aside, middle}, {x, middle}, {x, b.top()}}};
    if (passing)
        lines.append({{x + aside + 14, a.bottom()}, {x + aside + 14, c.top()}});
    Rects boxes{a, b};
    if (passing)
        boxes.append(c);
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(manyToManyOverBoxes(QSize(360, 560), boxes, lines), out));
    QCOMPARE(out.entities.size(), qsizetype(passing ? 3 : 2));
    const auto link = linkBetween(out, a, b);
    QVERIFY(link != out.links.cend());
    QCOMPARE(link->oneCardinality, int(edgemarkers::Many));
    QCOMPARE(link->manyCardinality, int(edgemarkers::Many));
}

void TestRasterBoxes::lineRunningOnUnderABox_data()
{
    // Boxes a and b above, c, d and e below with d in the middle; a line of its own joins a
    // and b. Pairs name the boxes in that order.
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Polylines>("lines");
    QTest::addColumn<Polylines>("plain");
    QTest::addColumn<Pairs>("links");
    QTest::addColumn<int>("unfollowed");
    const Rects five{QRectF(20, 20, 120, 100), QRectF(420, 20, 120, 100), QRectF(20, 200, 120, 100),
                     QRectF(230, 200, 120, 100), QRectF(420, 200, 120, 100)};
    const QPolygonF ab{QPointF(140, 70), QPointF(420, 70)};
    const QPolygonF under{QPointF(140, 250), QPointF(420, 250)};
    QTest::newRow("passing straight under") << five << Polylines{ab, under} << Polylines{} << Pairs{{0, 1}, {2, 4}} << 0;
    // A line crossing close to the box is no bar across the line's end.
    QTest::newRow("passing under, crossed near the middle box")
        << five << Polylines{ab, under} << Polylines{QPolygonF{QPointF(214, 150), QPointF(214, 320)}} << Pairs{{0, 1}, {2, 4}} << 0;
    // Nor is one leaving it to one side.
    QTest::newRow("passing under, met from one side near the middle box")
        << five << Polylines{ab, under} << Polylines{QPolygonF{QPointF(214, 250), QPointF(214, 320)}} << Pairs{{0, 1}, {2, 4}} << 0;
    // Bare where it goes in at d's left and where it comes out at d's top: where it goes
    // under d is not known, and the pieces are lines not followed.
    QTest::newRow("turning under")
        << five << Polylines{ab, QPolygonF{QPointF(140, 250), QPointF(290, 250), QPointF(290, 160), QPointF(480, 160),
                                   QPointF(480, 200)}}
        << Polylines{} << Pairs{{0, 1}} << 2;
    // In line across d, but each ending at it with its marks.
    QTest::newRow("ending at the middle box")
        << five << Polylines{ab, QPolygonF{QPointF(140, 250), QPointF(230, 250)}, QPolygonF{QPointF(350, 250), QPointF(420, 250)}}
        << Polylines{} << Pairs{{0, 1}, {2, 3}, {3, 4}} << 0;
    // Two boxes drawn close together in d's place: what shows of the line between them is
    // too short to be a line of its own.
    QTest::newRow("passing under two boxes drawn close together")
        << Rects{five.at(0), five.at(1), five.at(2), QRectF(190, 200, 90, 100), QRectF(290, 200, 90, 100), five.at(4)}
        << Polylines{ab, under} << Polylines{} << Pairs{{0, 1}, {2, 5}} << 0;
    // Two boxes meeting edge to edge, a line between them ending where they meet, its marks
    // hidden: it shows as a bend out of the upper box's left side and back into the lower's,
    // each end going in bare and turning under its box. Marked lines a-c and b-e make the
    // picture one whose lines end in marks.
    const Rects meeting{five.at(0), five.at(1), five.at(2), five.at(4), QRectF(250, 140, 150, 90), QRectF(268, 237, 140, 90)};
    const Polylines sides{ab, QPolygonF{QPointF(80, 120), QPointF(80, 200)}, QPolygonF{QPointF(480, 120), QPointF(480, 200)}};
    QTest::newRow("ending where two boxes meet")
        << meeting
        << (Polylines(sides) << QPolygonF{QPointF(300, 230), QPointF(300, 260), QPointF(210, 260), QPointF(210, 200),
                                          QPointF(330, 200), QPointF(330, 230)})
        << Polylines{} << Pairs{{0, 1}, {0, 2}, {1, 3}, {4, 5}} << 0;
    // The same with the boxes 7 pixels apart, too little room between them for the marks to
    // show: they are hidden there as well.
    QTest::newRow("ending between two boxes a few pixels apart")
        << Rects{five.at(0), five.at(1), five.at(2), five.at(4), QRectF(250, 140, 150, 90), QRectF(268, 237, 140, 90)}
        << (Polylines(sides) << QPolygonF{QPointF(300, 230), QPointF(300, 265), QPointF(210, 265), QPointF(210, 200),
                                          QPointF(330, 200), QPointF(330, 237)})
        << Polylines{} << Pairs{{0, 1}, {0, 2}, {1, 3}, {4, 5}} << 0;
    // Two lines come out from under a box's bottom side by side, without marks, their bars
    // hidden under it: one runs down into a box below in a crow's foot, the other turns off to
    // the next box. Each meets the upper box plainly, though not alone: neither ends there.
    // Lines from a to the upper box and to the left box, and one between the two lower boxes,
    // make the picture one whose lines end in marks.
    QTest::newRow("two lines out from under a box side by side")
        << Rects{QRectF(200, 20, 150, 100), QRectF(150, 200, 150, 100), QRectF(400, 200, 150, 100), QRectF(20, 20, 120, 100)}
        << Polylines{QPolygonF{QPointF(270, 90), QPointF(270, 200)},
                     QPolygonF{QPointF(275, 90), QPointF(275, 150), QPointF(450, 150), QPointF(450, 200)},
                     QPolygonF{QPointF(300, 250), QPointF(400, 250)}, QPolygonF{QPointF(140, 70), QPointF(200, 70)},
                     QPolygonF{QPointF(80, 120), QPointF(80, 240), QPointF(150, 240)}}
        << Polylines{} << Pairs{{0, 3}, {1, 2}, {1, 3}} << 2;
    // A longer bend crossed by two lines from c into the lower box, one connector of lines
    // mostly ending in marks.
    QTest::newRow("ending where two boxes meet, crossed")
        << meeting
        << (Polylines(sides) << QPolygonF{QPointF(300, 230), QPointF(300, 305), QPointF(210, 305), QPointF(210, 200),
                                          QPointF(330, 200), QPointF(330, 230)}
                             << QPolygonF{QPointF(140, 240), QPointF(268, 240)} << QPolygonF{QPointF(140, 270), QPointF(268, 270)})
        << Polylines{} << Pairs{{0, 1}, {0, 2}, {1, 3}, {2, 5}, {4, 5}} << 0;
}

// The middle box hides what runs under it. A line passing straight under a box comes out on
// the far side in line with where it went in: it links the boxes at its ends, not the box
// drawn over it. (Lines drawn without marks link the boxes they meet, as linesAFewPixelsApart
// shows.)
void TestRasterBoxes::lineRunningOnUnderABox()
{
    QFETCH(Rects, boxes);
    QFETCH(Polylines, lines);
    QFETCH(Polylines, plain);
    QFETCH(Pairs, links);
    QFETCH(int, unfollowed);
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(580, 330), boxes, lines, plain), out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), links);
    QCOMPARE(out.report.unfollowedLines, unfollowed);
}

void TestRasterBoxes::lineAlongABorderIsNoEnd_data()
{
    QTest::addColumn<int>("gap");
    QTest::newRow("on the margin") << 3;
    // The closed line meets the box's margin while the line as drawn lies further out.
    QTest::newRow("a pixel further out") << 4;
    QTest::newRow("two pixels further out") << 5;
}

// A line from the upper box runs on under the wide box drawn over it, crossing just above
// it a line that runs along the wide box's top border: the crossing line meets the border
// there, but nothing ends on it, and only the lower boxes' own line is a link.
void TestRasterBoxes::lineAlongABorderIsNoEnd()
{
    QFETCH(int, gap);
    const QRect upper(150, 20, 100, 80);
    const QRect wide(100, 200, 220, 100);
    const QRect p(20, 320, 100, 60);
    const QRect q(300, 320, 100, 60);
    QImage drawn = outlinedBoxes(421, 401, {upper, wide, p, q});
    ink(drawn, 60, wide.top() - gap - 1, 300, 2);
    {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        for (const auto &[from, to] : {std::pair{QPointF(200, upper.bottom() + 1), QPointF(200, wide.top())},
                                       std::pair{QPointF(p.right() + 1, 350), QPointF(q.left(), 350)}}) {
            painter.drawLine(from, to);
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(from, to));
        }
        edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                 edgemarkers::markerTransform(QPointF(q.left(), 350), QPointF(p.right() + 1, 350)));
    }
    QCOMPARE(tracedPairs(drawn, {upper, wide, p, q}), (Pairs{{2, 3}}));
}

void TestRasterBoxes::lineBesideABorder_data()
{
    QTest::addColumn<int>("gap");
    // Closing the ink fills the row of background between the line and the border.
    QTest::newRow("a pixel of background") << 1;
    QTest::newRow("six pixels of background") << 6;
}

// A line from box a to box b, a bar at a and a crow's foot at b, runs along the top of box m
// with background between it and m's border, past both of m's corners; another line ends at
// m's bottom square to the border with its marks. The first links a and b, not m; the second
// still ends at m.
void TestRasterBoxes::lineBesideABorder()
{
    QFETCH(int, gap);
    const QRect a(20, 30, 100, 80);
    const QRect b(400, 30, 100, 80);
    const QRect m(160, 150, 200, 100);
    const QRect d(210, 320, 100, 60);
    QImage drawn = outlinedBoxes(521, 401, {a, b, m, d});
    const int beside = m.top() - gap - 2;
    ink(drawn, a.right() + 1, 70, 22, 2);
    ink(drawn, 128, 64, 2, 14);  // the bar at a
    ink(drawn, 140, 70, 2, beside - 68);
    ink(drawn, 140, beside, 242, 2);
    ink(drawn, 380, 70, 2, beside - 68);
    ink(drawn, 380, 70, 20, 2);
    readableFork(drawn, 388, 70, 1);
    ink(drawn, 260, m.bottom() + 1, 2, d.top() - m.bottom() - 1);
    ink(drawn, 254, 258, 14, 2);  // the bar at m
    for (int step = 0; step <= 10; ++step) {  // the crow's foot at d
        ink(drawn, 260 - step / 2, d.top() - 10 + step, 2, 2);
        ink(drawn, 260 + step / 2, d.top() - 10 + step, 2, 2);
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(drawn.convertToFormat(QImage::Format_RGB32), out));
    QCOMPARE(out.entities.size(), qsizetype(4));
    QCOMPARE(linkedDrawnBoxes(out, {QRectF(a), QRectF(b), QRectF(m), QRectF(d)}), (Pairs{{0, 1}, {2, 3}}));
}

void TestRasterBoxes::lineBesideABorderGoesOn_data()
{
    QTest::addColumn<int>("gap");
    QTest::newRow("3 px of background") << 3;
    QTest::newRow("4 px of background") << 4;
    QTest::newRow("5 px of background") << 5;
}

// b's line to c runs a few pixels under a's bottom border all along it and on straight out past
// both of a's corners; a's own line leaves its top for d. Closed, b's line is one with a's
// border there, and a's end runs along the whole border, far longer than a crow's foot: it is a
// line passing a, which links b and c and nothing with a.
void TestRasterBoxes::lineBesideABorderGoesOn()
{
    QFETCH(int, gap);
    const QRect a(150, 120, 160, 80);
    const QRect b(10, 160, 100, 100);
    const QRect c(360, 160, 100, 100);
    const QRect d(150, 10, 160, 50);
    QImage drawn = outlinedBoxes(481, 281, {a, b, c, d});
    const int beside = a.bottom() + 1 + gap;
    {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        for (const auto &[from, to] : {std::pair{QPointF(230, d.bottom() + 1), QPointF(230, a.top())},
                                       std::pair{QPointF(b.right() + 1, beside + 1), QPointF(c.left(), beside + 1)}}) {
            painter.drawLine(from, to);
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(to, from));
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(from, to));
        }
    }
    QCOMPARE(tracedPairs(drawn, {a, b, c, d}), (Pairs{{0, 3}, {1, 2}}));
}

void TestRasterBoxes::lineBesideABorderTurnsAway_data()
{
    QTest::addColumn<int>("gap");
    QTest::newRow("2 px of background") << 2;
    QTest::newRow("3 px of background") << 3;
    QTest::newRow("4 px of background") << 4;
}

// c's line to b comes up to a few pixels under a's bottom border, well short of a's right
// corner, turns and runs along the border out past a's left corner; a's own line leaves its
// bottom for e across it. Closed, c's line is one with a's border, and a's end runs from the
// turn to the corner: a line passing a and turning away beside it, which links b and c, while
// a's line still ends at a.
void TestRasterBoxes::lineBesideABorderTurnsAway()
{
    QFETCH(int, gap);
    const QRect a(150, 120, 160, 80);
    const QRect b(10, 160, 100, 100);
    const QRect c(230, 300, 100, 60);
    const QRect e(110, 300, 100, 60);
    QImage drawn = outlinedBoxes(401, 381, {a, b, c, e});
    const int beside = a.bottom() + 1 + gap;
    {
        QPainter painter(&drawn);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        const auto many = [&](const QPointF &at, const QPointF &from) {
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(at, from));
        };
        const QPolygonF passing({QPointF(270, c.top()), QPointF(270, beside + 1), QPointF(b.right() + 1, beside + 1)});
        painter.drawPolyline(passing);
        many(passing.first(), passing.at(1));
        many(passing.last(), passing.at(1));
        painter.drawLine(QPointF(190, a.bottom() + 1), QPointF(190, e.top()));
        many(QPointF(190, a.bottom() + 1), QPointF(190, e.top()));
        many(QPointF(190, e.top()), QPointF(190, a.bottom() + 1));
    }
    QCOMPARE(tracedPairs(drawn, {a, b, c, e}), (Pairs{{0, 3}, {1, 2}}));
}

void TestRasterBoxes::lineOnABorderTurnsAwayAtBothEnds_data()
{
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("below");
    QTest::newRow("2.4 px below, border at .1") << 0.1 << 2.4;
    QTest::newRow("2.4 px below, border at .4") << 0.4 << 2.4;
    QTest::newRow("2.5 px below, border at .4") << 0.4 << 2.5;
    QTest::newRow("3 px below, border at .4") << 0.4 << 3.0;
}

// b's line to c comes down past a's right corner, runs left along a's bottom so close that no
// background shows between it and the border, and turns up again past a's left corner, with
// crow's feet at both ends; a's corners are rounded, so the line leaves the border there as a
// line ending at it would. a's border is a line's width wider along its bottom than on its
// other sides: the line is taken apart from it and links b and c, not a with either.
void TestRasterBoxes::lineOnABorderTurnsAwayAtBothEnds()
{
    QFETCH(qreal, top);
    QFETCH(qreal, below);
    const Rects boxes{QRectF(200.3, 100 + top, 190, 200), QRectF(470.3, 40.4, 120, 100), QRectF(20.3, 40.4, 120, 100)};
    const QRectF &a = boxes.at(0);
    const qreal y = a.bottom() + below;
    const QPolygonF line = roundedLine({QPointF(boxes.at(1).left(), 80.4), QPointF(a.right() + 13, 80.4),
                                        QPointF(a.right() + 13, y), QPointF(a.left() - 40, y),
                                        QPointF(a.left() - 40, 80.4), QPointF(boxes.at(2).right(), 80.4)});
    QImage picture(620, 360, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawPolyline(line);
        painter.setBrush(Qt::white);
        for (const QRectF &box : boxes)
            drawTable(painter, box, 6);
        const auto many = edgemarkers::cardinalityMarker(edgemarkers::Many);
        edgemarkers::paintMarker(&painter, many, edgemarkers::markerTransform(line.first(), line.at(1)));
        edgemarkers::paintMarker(&painter, many, edgemarkers::markerTransform(line.last(), line.at(line.size() - 2)));
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{1, 2}}));
}

void TestRasterBoxes::lineBesideABorderTurnsOff_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("shortOfCorner");
    QTest::addColumn<bool>("takenIn");
    QTest::newRow("3 px beside, turning 20 px short") << 3 << 20 << false;
    QTest::newRow("4 px beside, turning 20 px short") << 4 << 20 << false;
    QTest::newRow("3 px beside, turning 22 px short") << 3 << 22 << false;
    QTest::newRow("3 px beside, running on past the corner") << 3 << -20 << true;
    QTest::newRow("4 px beside, running on past the corner") << 4 << -20 << true;
    QTest::newRow("3 px beside, turning at the corner") << 3 << 0 << true;
    QTest::newRow("3 px beside, turning 8 px short") << 3 << 8 << true;
}

// A line comes down a few pixels beside m's right side, from past its top corner, and turns off
// right short of its bottom corner. Closed, its ink is one with m's border, but the picture as
// drawn shows background between them: the line turning off is not taken into m's border, where
// its turn would hide, while one running the side's length is, as a line passing m.
void TestRasterBoxes::lineBesideABorderTurnsOff()
{
    QFETCH(int, gap);
    QFETCH(int, shortOfCorner);
    QFETCH(bool, takenIn);
    const QRect m(100, 40, 160, 200);
    QImage drawn = outlinedBoxes(420, 300, {m});
    const int beside = m.right() + 1 + gap;
    const int turn = m.bottom() - shortOfCorner;
    ink(drawn, beside, 10, 2, turn - 10 + 2);
    ink(drawn, beside, turn, 120, 2);
    const QList<QRectF> traced = withWholeBorders(closeInk(drawn), {QRectF(m)}, drawn);
    QCOMPARE(traced.size(), 1);
    const BoxTouchIndex::PixelSpan cover = BoxTouchIndex::pixelsOf(boxCover(traced.first()), drawn.size());
    QCOMPARE(cover.right >= beside, takenIn);
    // The other sides have nothing beside them.
    QCOMPARE(traced.first().top(), QRectF(m).top());
    QCOMPARE(traced.first().left(), QRectF(m).left());
}

void TestRasterBoxes::linePassingACorner_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("above");
    // The line runs down beside m's right side close enough for its ink to meet m's; a line
    // from p turns up just past it, crossing it a few pixels above m's corner.
    QTest::newRow("4 px beside, crossed 8 px above") << 4 << 8;
    QTest::newRow("6 px beside, crossed 12 px above") << 6 << 12;
}

// A line from a runs right, turns down past m's top right corner and on beside m's right side
// to c. Where it meets m, past the corner, the line crossing it reads as a bar, but no line
// ends there: a links nothing with m, and p's line still links p and q.
void TestRasterBoxes::linePassingACorner()
{
    QFETCH(int, gap);
    QFETCH(int, above);
    const Rects boxes{QRectF(20, 100, 120, 60),  QRectF(200, 200, 160, 120), QRectF(440, 420, 120, 80),
                      QRectF(20, 170, 100, 60),  QRectF(330, 20, 120, 80),   QRectF(20, 400, 100, 60),
                      QRectF(200, 400, 100, 60)};
    const double beside = boxes.at(1).right() + gap;
    const double crossing = boxes.at(1).top() - above;
    const Polylines lines{QPolygonF{QPointF(140, 130), QPointF(beside, 130), QPointF(beside, 380), QPointF(500, 380),
                                    QPointF(500, 420)},
                          QPolygonF{QPointF(120, crossing), QPointF(beside + 14, crossing), QPointF(beside + 14, 100)},
                          QPolygonF{QPointF(120, 430), QPointF(200, 430)}};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(600, 520), boxes, lines, {}), out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    Pairs withM;
    std::copy_if(found.cbegin(), found.cend(), std::back_inserter(withM),
                 [](const QPair<int, int> &pair) { return pair.first == 1 || pair.second == 1; });
    QCOMPARE(withM, Pairs{});
    QVERIFY(found.contains({3, 4}));
    QVERIFY(found.contains({5, 6}));
}

void TestRasterBoxes::lineGoingOnUnderABoxAcrossOthers_data()
{
    QTest::addColumn<bool>("markedAtM");
    QTest::addColumn<Pairs>("links");
    QTest::newRow("bare at m, not coming out") << false << Pairs{{0, 1}};
    QTest::newRow("ending at m in a crow's foot") << true << Pairs{{0, 1}, {2, 4}, {3, 4}};
}

// Lines from u, straight down, and from v, slanting in, meet and run on along one track into
// the top of m, with bars at u and v; two lines of their own join a and b below. Bare at m,
// the track goes on under m and shows nowhere beyond it: the lines end at some box hidden
// there, not at m, though both meeting m at one place excuses a bare end there. With a crow's
// foot at m they end at m.
void TestRasterBoxes::lineGoingOnUnderABoxAcrossOthers()
{
    QFETCH(bool, markedAtM);
    QFETCH(Pairs, links);
    const Rects boxes{QRectF(20, 360, 100, 60), QRectF(440, 360, 100, 60), QRectF(230, 10, 120, 60),
                      QRectF(420, 10, 120, 60), QRectF(230, 240, 120, 100)};
    QImage picture(QSize(580, 450), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        const auto mark = [&](edgemarkers::CardinalityCode kind, const QPointF &at, const QPointF &towards) {
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(kind), edgemarkers::markerTransform(at, towards));
        };
        const QPointF u(290, 70), v(450, 70), slant(450, 95), merge(290, 150), m(290, 240);
        for (const int y : {380, 400}) {
            const QPointF a(120, y), b(440, y);
            painter.drawLine(a, b);
            mark(edgemarkers::One, a, b);
            mark(edgemarkers::Many, b, a);
        }
        painter.drawLine(u, m);
        painter.drawPolyline(QPolygonF{v, slant, merge});
        mark(edgemarkers::One, u, m);
        mark(edgemarkers::One, v, slant);
        if (markedAtM)
            mark(edgemarkers::Many, m, u);
        for (const QRectF &box : boxes)
            drawTable(painter, box);
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), links);
}

#ifdef VELMORA_IMAGE_FIXTURES
namespace {

// A fixture drawn by render_diagram: its boxes, their titles and the pairs of boxes its
// relationships link, from the truth file beside it.
struct DrawnFixture
{
    Rects boxes;
    QStringList titles;
    Pairs drawn;
};

bool readDrawnFixture(const QString &picture, DrawnFixture *fixture)
{
    QList<imageaccuracy::TruthEntity> entities;
    QList<imageaccuracy::TruthLink> links;
    if (!imageaccuracy::readTruth(picture + QStringLiteral(".truth.json"), entities, links))
        return false;
    for (const imageaccuracy::TruthEntity &entity : std::as_const(entities)) {
        fixture->titles.append(entity.title);
        fixture->boxes.append(entity.rect);
    }
    for (const imageaccuracy::TruthLink &link : std::as_const(links))
        fixture->drawn.append({std::min(link.from, link.to), std::max(link.from, link.to)});
    return true;
}

} // namespace
#endif

void TestRasterBoxes::neighbourhoodsOfADenseDrawing_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("linked");  // titles of two boxes that must be linked
    QTest::addColumn<int>("leftOut");         // lines the report must leave for the user to check
    // Three lines end in crow's feet side by side at one border of table_009, read as two
    // ports, and run along one track to table_011 and table_023. The line from table_010 to
    // table_008 runs into the same feet, and table_011's second line and it are left over,
    // paired only through a long detour along that track. Exchanging with those two ties with
    // table_009's pairing with table_023, its ports' cheapest way, but leftovers cast no doubt
    // on it.
    QTest::newRow("leftover lines cast no doubt")
        << QStringLiteral("shared-ends-light.png") << QStringList{QStringLiteral("table_009"), QStringLiteral("table_023")} << 0;
    // table_087 and table_088 face each other across a gap, and their lines run along one
    // stretch of it, a couple of pixels apart, turning off it opposite ways, to table_065 above
    // and table_099 below. Read as one line straight across and one stepping along the stretch,
    // the ways cost the same; table_088's line running on as drawn, past where table_099's
    // turns, showed no such step only because table_087's line goes on along its row into
    // table_087. Such a run tells nothing: the two readings tie, and both lines are left out.
    QTest::newRow("lines turning off a shared stretch") << QStringLiteral("shared-stretch-light.png") << QStringList() << 2;
}

// Neighbourhoods of a dense drawing, drawn by the application: what is linked is linked as
// drawn, and nothing else is.
void TestRasterBoxes::neighbourhoodsOfADenseDrawing()
{
#ifdef VELMORA_IMAGE_FIXTURES
    QFETCH(QString, fixture);
    QFETCH(QStringList, linked);
    QFETCH(int, leftOut);
    const QString picture = QStringLiteral(VELMORA_IMAGE_FIXTURES "/") + fixture;
    DrawnFixture drawnFixture;
    QVERIFY2(readDrawnFixture(picture, &drawnFixture), "rendered by the imageimport_fixtures test");
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(QImage(picture), out));
    QCOMPARE(out.entities.size(), drawnFixture.boxes.size());
    const Pairs found = linkedDrawnBoxes(out, drawnFixture.boxes);
    for (const auto &pair : found) {
        QVERIFY2(drawnFixture.drawn.contains(pair),
                 qPrintable(drawnFixture.titles.value(pair.first) + QLatin1Char('-') + drawnFixture.titles.value(pair.second)
                            + QLatin1String(" not drawn")));
    }
    if (!linked.isEmpty()) {
        const int one = int(drawnFixture.titles.indexOf(linked.first()));
        const int other = int(drawnFixture.titles.indexOf(linked.last()));
        QVERIFY(found.contains({std::min(one, other), std::max(one, other)}));
    }
    QVERIFY(out.report.unfollowedLines >= leftOut);
#else
    QSKIP("the fixtures are drawn by render_diagram, not built here");
#endif
}

void TestRasterBoxes::roomForTheMarksOfBothEnds_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("marked");  // the lower end shows its mark
    QTest::addColumn<int>("jog");      // how far aside the line comes out from under the lower box
    QTest::addColumn<bool>("linked");
    QTest::newRow("room for one crow's foot") << 20 << false << 0 << false;
    QTest::newRow("room for both ends' marks") << 40 << true << 0 << true;
    // With room for both, a crow's foot at the upper end and nothing at the lower: the line
    // comes out from under the lower box and goes straight across the gap.
    QTest::newRow("room for both, a mark at one end only") << 40 << false << 0 << false;
    QTest::newRow("room for both, a mark at one end only, stepping aside") << 40 << false << 6 << false;
    QTest::newRow("far apart, a mark at one end only, stepping aside") << 70 << false << 6 << false;
}

// A line leaves the upper box's bottom in a crow's foot and meets the top of the box below,
// drawn over it as the line runs on. Where the gap leaves no room for the marks of both ends,
// what the lower end shows is the upper end's marks, and the line links nothing; a line with
// room for a mark at each end links the two, one showing none there links nothing either.
// Two boxes beside them are linked plainly.
void TestRasterBoxes::roomForTheMarksOfBothEnds()
{
    QFETCH(int, gap);
    QFETCH(bool, marked);
    QFETCH(int, jog);
    QFETCH(bool, linked);
    QImage picture(QSize(560, 140 + 80 + gap), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QRectF upper(40, 20, 120, 80);
    const QRectF lower(40, 100 + gap, 120, 80);
    const QRectF c(240, 20, 100, 80);
    const QRectF d(440, 20, 100, 80);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        const auto mark = [&](int cardinality, const QPointF &at, const QPointF &towards) {
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(cardinality),
                                     edgemarkers::markerTransform(at, towards));
        };
        for (const auto &[from, to] : {std::pair{QPointF(100, 100), QPointF(100, 100 + gap)},
                                       std::pair{QPointF(340, 60), QPointF(440, 60)}}) {
            // Coming out from under the lower box a little aside, two pixels wide, the line
            // turns just below its border: its end there reads as neither plain nor marked.
            if (jog != 0 && from.x() == to.x()) {
                painter.setPen(QPen(Qt::black, 2));
                painter.drawPolyline(roundedLine({from, to - QPointF(0, 2), to + QPointF(jog, -2), to + QPointF(jog, 20)}, 4));
                painter.setPen(QPen(Qt::black, 1));
            } else {
                painter.drawLine(from, to);
            }
            mark(edgemarkers::Many, from, to);
            if (marked || from.y() == to.y())
                mark(edgemarkers::One, to, from);
        }
        for (const QRectF &box : {upper, lower, c, d})
            drawTable(painter, box);
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), qsizetype(4));
    const auto boxAt = [&](const QRectF &box) {
        for (qsizetype i = 0; i < out.entities.size(); ++i) {
            if (out.entities.at(i).rect.contains(box.center()))
                return int(i);
        }
        return -1;
    };
    const auto pair = [&](const QRectF &one, const QRectF &other) {
        return QPair<int, int>(std::min(boxAt(one), boxAt(other)), std::max(boxAt(one), boxAt(other)));
    };
    Pairs expected{pair(c, d)};
    if (linked)
        expected.append(pair(upper, lower));
    Pairs found = unorderedPairsOf(out.links);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);
}

void TestRasterBoxes::linesSideBySideRunningOnUnderABox_data()
{
    // Boxes: u above, l below it, e below l, r to the right of l; c and d apart, beside u.
    // links: those of l.
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("endAtLower");
    QTest::addColumn<Pairs>("links");
    QTest::newRow("running on under the lower box") << 18 << false << Pairs{};
    QTest::newRow("ending at the lower box") << 60 << true << Pairs{{0, 1}};
}

// Two lines side by side, drawn two pixels wide, leave the bottom of u in crow's feet close
// enough for the closed ink to join their marks, and cross the gap to the top of l below it.
// Running on under l, one straight down to e, the other turning to r, they meet l plainly just
// past their bars, with no mark of l's own: they link nothing there. Ending at l with a bar
// each where the gap leaves room, they link u and l. A line of its own joins c and d.
void TestRasterBoxes::linesSideBySideRunningOnUnderABox()
{
    QFETCH(int, gap);
    QFETCH(bool, endAtLower);
    QFETCH(Pairs, links);
    const QRectF u(40, 20, 200, 80);
    const QRectF l(40, 100 + gap, 200, 80);
    const Rects boxes{u, l, QRectF(40, l.bottom() + 100, 200, 80), QRectF(360, l.top(), 160, 80),
                      QRectF(260, 20, 120, 60), QRectF(440, 20, 110, 60)};
    Polylines lines{QPolygonF{QPointF(380, 50), QPointF(440, 50)}};
    const qreal a = 110;
    const qreal b = 124;
    if (endAtLower) {
        lines << QPolygonF{QPointF(a, l.top()), QPointF(a, u.bottom())} << QPolygonF{QPointF(b, l.top()), QPointF(b, u.bottom())};
    } else {
        lines << QPolygonF{QPointF(a, boxes.at(2).top()), QPointF(a, u.bottom())}
              << QPolygonF{QPointF(360, l.top() + 22), QPointF(b, l.top() + 22), QPointF(b, u.bottom())};
    }
    const QImage picture = boxesAndLines(QSize(560, int(l.bottom()) + 200), boxes, lines, {}, 2);
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    QVERIFY(found.contains(QPair<int, int>(4, 5)));
    Pairs ofLower;
    std::copy_if(found.cbegin(), found.cend(), std::back_inserter(ofLower),
                 [](const QPair<int, int> &pair) { return pair.first == 1 || pair.second == 1; });
    QCOMPARE(ofLower, links);
}

void TestRasterBoxes::lineSideBySideRunningOnIntoAMeetingBox_data()
{
    QTest::addColumn<int>("gap");
    QTest::newRow("box meeting the lower one") << 0;
    QTest::newRow("box apart below it") << 40;
}

// Four lines leave u with a bar each, close enough for their ink to meet along the borders.
// One ends at the top of l below u in a crow's foot; the other three go in under l plainly
// and run on to their crow's feet at the top of m, below l. Where m meets l edge to edge,
// their going on is out of sight: they tell nothing of the marks at l, and the crow's foot
// there makes l the many end of its link with u, as where m lies apart and they come out.
void TestRasterBoxes::lineSideBySideRunningOnIntoAMeetingBox()
{
    QFETCH(int, gap);
    const QRectF u(40, 20, 200, 80);
    const QRectF l(40, 200, 200, 100);
    const QRectF m(70, l.bottom() + gap, 200, 80);
    const Rects boxes{u, l, m};
    Polylines lines{QPolygonF{QPointF(120, u.bottom()), QPointF(120, l.top())}};
    for (const int x : {128, 135, 142})
        lines << QPolygonF{QPointF(x, u.bottom()), QPointF(x, m.top())};
    const QImage picture = boxesAndLines(QSize(460, int(m.bottom()) + 40), boxes, lines, {});
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    const auto link = linkBetween(out, u, l);
    QVERIFY(link != out.links.cend());
    const bool uFirst = out.entities.at(link->oneIndex).rect.contains(u.center());
    QCOMPARE(uFirst ? link->manyCardinality : link->oneCardinality, int(edgemarkers::Many));
}

// Boxes b, c, d, e, f, g, h. A line from e goes in under b at its top, turns under it and
// comes out bare at its right side to c. Two lines from f run down along b's right border, the
// nearer so close that b's box takes it in, the other a few pixels further out, on to h; both
// lines leaving b's right side cross that one by junctions touching b's end there. The line to
// d leaves b in a crow's foot and links them; the bare one comes out from under b and links b
// with nothing, though c's foot marks its other end.
void TestRasterBoxes::marksBehindALineTheRectangleGrewOver_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QRectF>("upper");
    QTest::addColumn<QRectF>("lower");
    // Below the line along the upper box's border a line crosses the gap beside a line running
    // under both boxes and one coming up from the lower box onto the line along the border.
    // That one stops at the line the rectangle grew over, short of the border as drawn: it
    // ends nowhere near the upper box.
    QTest::newRow("upper box grown over a line below it")
        << QStringLiteral("feet-behind-a-grown-border.png") << QRectF(78.9, 39.0, 192, 207)
        << QRectF(50.7, 265.5, 192, 207);
    // Two lines cross the 23 pixel gap, beside two running under both boxes, their crow's feet
    // crossing each other's and two lines along the borders: at the lower box neither foot
    // reads long enough to tell, and none reads plain.
    QTest::newRow("lower box grown over a line above it")
        << QStringLiteral("feet-crossing-a-grown-border.png") << QRectF(70.3, 14.0, 192, 207)
        << QRectF(68.9, 246.0, 192, 207);
}

// Pieces of the dense picture: a line runs along a box's border 5 pixels out, past both its
// corners, and the box's tracing rectangle grows over it; many-to-many lines cross the gap to
// the box beside, their crow's feet at both borders. The feet make both ends many.
void TestRasterBoxes::marksBehindALineTheRectangleGrewOver()
{
    QFETCH(QString, piece);
    QFETCH(QRectF, upper);
    QFETCH(QRectF, lower);
    const QImage picture = densePiece(piece);
    QVERIFY(!picture.isNull());
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), qsizetype(2));
    const auto link = linkBetween(out, upper, lower);
    QVERIFY(link != out.links.cend());
    QCOMPARE(link->oneCardinality, int(edgemarkers::Many));
    QCOMPARE(link->manyCardinality, int(edgemarkers::Many));
}

void TestRasterBoxes::lineFromUnderABoxAcrossOneAlongItsBorder()
{
    const Rects boxes{QRectF(60, 140, 200, 120), QRectF(420, 160, 120, 80), QRectF(420, 60, 120, 60),
                      QRectF(20, 20, 120, 60), QRectF(200, 20, 100, 60), QRectF(200, 340, 120, 60),
                      QRectF(360, 340, 120, 60)};
    const Polylines lines{QPolygonF{QPointF(100, 80), QPointF(100, 200), QPointF(420, 200)},
                          QPolygonF{QPointF(265, 80), QPointF(265, 340)},
                          QPolygonF{QPointF(272, 80), QPointF(272, 300), QPointF(400, 300), QPointF(400, 340)},
                          QPolygonF{QPointF(420, 90), QPointF(340, 90), QPointF(340, 160), QPointF(260, 160)}};
    const QImage picture = boxesAndLines(QSize(580, 420), boxes, lines, {}, 2);
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    QVERIFY(found.contains(QPair<int, int>(0, 2)));
    QVERIFY(!found.contains(QPair<int, int>(0, 1)));
}

// Lines from b and c meet m's left side square, each in a crow's foot, below where a line from
// a comes in, turns and runs down along the side 2 px off, turning away again just past m's
// corner to z: the contact along m's side is that line's, not the lines from b and c, which
// link m. Where a's line turns along m, nothing tells whether it ends there: it links no m.
// A line of its own joins e and f.
void TestRasterBoxes::linesMeetingABorderAnotherRunsAlong()
{
    const QRectF m(300, 100, 200, 200);
    const QRectF a(20, 20, 140, 100);
    const QRectF b(20, 150, 140, 80);
    const QRectF c(20, 250, 140, 100);
    const QRectF z(170, 420, 140, 80);
    const QRectF e(320, 20, 100, 60);
    const QRectF f(460, 20, 100, 60);
    const qreal x = m.left() - 2;
    const QList<QList<QPointF>> lines{{{a.right(), 100}, {260, 100}, {260, 180}, {x, 180}, {x, m.bottom() + 2},
                                       {230, m.bottom() + 2}, {230, z.top()}},
                                      {{b.right(), 215}, {m.left(), 215}},
                                      {{c.right(), 255}, {m.left(), 255}},
                                      {{e.right(), 50}, {f.left(), 50}}};
    const Rects boxes{m, a, b, c, z, e, f};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(manyToManyOverBoxes(QSize(580, 540), boxes, lines), out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    QVERIFY(found.contains(QPair<int, int>(5, 6)));
    QVERIFY(found.contains(QPair<int, int>(0, 2)));
    QVERIFY(found.contains(QPair<int, int>(0, 3)));
    QVERIFY(!found.contains(QPair<int, int>(0, 1)));
}

// A line from s runs down along m's left side 4 px off, turns away at m's corner along its
// bottom, runs on along n's top 7 px off, rounds n's corner and runs down its right side 4 px
// off, turning away to t partway down. Lines from k and from m's bottom end on the sides it
// runs along, and one from u on n's right side crosses it: at m its ink along the side is one
// contact, at n one reaching along two sides, and it links s with t all the same.
void TestRasterBoxes::lineRoundingCornersCloseBy()
{
    const QRectF s(20, 40, 120, 80);
    const QRectF k(20, 160, 120, 60);
    const QRectF m(200, 40, 190, 200);
    const QRectF n(209, 260, 190, 200);
    const QRectF u(470, 230, 120, 80);
    const QRectF t(470, 330, 120, 80);
    const qreal down = m.left() - 4;
    const qreal along = n.top() - 7;
    const qreal right = n.right() + 4;
    const QList<QList<QPointF>> lines{{{s.right(), 80}, {down, 80}, {down, along}, {right, along}, {right, 360},
                                       {t.left(), 360}},
                                      {{k.right(), 190}, {m.left(), 190}},
                                      {{300, m.bottom()}, {300, n.top()}},
                                      {{330, m.bottom()}, {330, n.top()}},
                                      {{u.left(), 290}, {n.right(), 290}}};
    const Rects boxes{s, k, m, n, t, u};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(manyToManyOverBoxes(QSize(620, 500), boxes, lines), out));
    QCOMPARE(out.entities.size(), boxes.size());
    const Pairs found = linkedDrawnBoxes(out, boxes);
    QVERIFY(found.contains(QPair<int, int>(0, 4)));
    QVERIFY(found.contains(QPair<int, int>(1, 2)));
    QVERIFY(found.contains(QPair<int, int>(3, 5)));
}

void TestRasterBoxes::dashedLines_data()
{
    QTest::addColumn<QImage>("working");
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Pairs>("links");
    const QRect a(20, 20, 100, 80);
    const QRect b(250, 150, 100, 80);
    const QRect beside(250, 20, 100, 80);
    // Dashes 9 pixels long with gaps of 6, as a view's link comes out of the closing passes.
    const auto dashes = [](QImage &working, const QPoint &from, const QPoint &to) {
        const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
        int i = 0;
        for (QPoint p = from; p != to; p += step, ++i) {
            if (i % 15 < 9)
                ink(working, p.x(), p.y(), 2, 2);
        }
    };
    QImage straight = blankWorking(401, 301);
    outline(straight, a);
    outline(straight, beside);
    dashes(straight, QPoint(120, 60), QPoint(250, 60));
    QTest::newRow("straight") << straight << Rects{QRectF(a), QRectF(beside)} << Pairs{{0, 1}};
    QImage cornered = blankWorking(401, 301);
    outline(cornered, a);
    outline(cornered, b);
    dashes(cornered, QPoint(120, 60), QPoint(300, 60));
    dashes(cornered, QPoint(300, 60), QPoint(300, 150));
    QTest::newRow("round a corner") << cornered << Rects{QRectF(a), QRectF(b)} << Pairs{{0, 1}};
    // Marks scattered in the open are no line.
    QImage scattered = blankWorking(401, 301);
    outline(scattered, a);
    outline(scattered, b);
    for (int i = 0; i < 6; ++i)
        ink(scattered, 150 + i * 17, 110 + (i % 2) * 14, 6, 3);
    QTest::newRow("scattered marks") << scattered << Rects{QRectF(a), QRectF(b)} << Pairs{};
}

void TestRasterBoxes::dashedLines()
{
    QFETCH(QImage, working);
    QFETCH(Pairs, links);
    QFETCH(Rects, boxes);
    QCOMPARE(unorderedPairsOf(traceConnectors(joinDashes(working, boxes), boxes)), links);
}

void TestRasterBoxes::connectorStageMatchesThePlainLoop()
{
    QRandomGenerator random(111);
    int linked = 0;
    for (int picture = 0; picture < 60; ++picture) {
        QImage working;
        Rects boxes;
        seededPicture(random, &working, &boxes);
        const QList<RecognizedLink> fast = traceConnectors(working, boxes);
        QCOMPARE(unorderedPairsOf(fast), unorderedPairsOf(traceConnectorsPlainly(working, boxes)));
        linked += int(fast.size());
    }
    QVERIFY2(linked > 60, "the seeded pictures should link boxes");
}

// One ink line touching the bands of 200 boxes would give 19,900 links.
void TestRasterBoxes::linksAreBounded()
{
    QImage working = blankWorking(200 * 40, 60);
    Rects boxes;
    for (int i = 0; i < 200; ++i)
        boxes.append(QRectF(i * 40, 20, 36, 36));
    ink(working, 0, 10, working.width(), 2);
    QTest::ignoreMessage(QtWarningMsg, "detectRasterBoxes: too many connections, keeping the first 10000 links");
    const QList<RecognizedLink> links = traceConnectors(working, boxes);
    QCOMPARE(links.size(), qsizetype(MaxRasterLinks));
    QCOMPARE(pairsOf(links).first(), (QPair<int, int>(0, 1)));
    QCOMPARE(pairsOf(links).last(), (QPair<int, int>(58, 169)));
}

void TestRasterBoxes::picturesWithoutBoxes_data()
{
    QTest::addColumn<QImage>("picture");
    const auto filled = [](int width, int height, const QColor &colour) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    };
    QTest::newRow("null") << QImage();
    QTest::newRow("scales to nothing") << filled(100000, 1, Qt::white);
    QTest::newRow("1 x 1") << filled(1, 1, Qt::black);
    QTest::newRow("2 x 2") << filled(2, 2, Qt::white);
    QTest::newRow("all white") << filled(301, 200, Qt::white);
    QTest::newRow("all black") << filled(301, 200, Qt::black);
    QTest::newRow("one grey") << filled(301, 200, QColor(115, 115, 115));
}

void TestRasterBoxes::picturesWithoutBoxes()
{
    QFETCH(QImage, picture);
    RecognizedDiagram out;
    out.entities.append(RecognizedEntity());
    QVERIFY(!detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), 1);
}

// A title band far wider than high sits over its body, parted by one line; alone it would
// fail the shape filter and leave the body as the box.
void TestRasterBoxes::wideTitleBandJoinsItsBody()
{
    QImage picture(520, 220, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.fillRect(20, 20, 440, 2, Qt::black);
        painter.fillRect(20, 48, 440, 2, Qt::black);
        painter.fillRect(20, 168, 440, 2, Qt::black);
        painter.fillRect(20, 20, 2, 150, Qt::black);
        painter.fillRect(458, 20, 2, 150, Qt::black);
        painter.fillRect(40, 70, 60, 6, Qt::black);  // a row mark
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), qsizetype(1));
    const QRectF box = out.entities.first().rect;
    QVERIFY2(box.top() <= 22 && box.bottom() >= 168, qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                                                      .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
}

void TestRasterBoxes::boxDrawnOverAnotherBox_data()
{
    QTest::addColumn<qreal>("shift");
    QTest::addColumn<qreal>("overlap");
    QTest::newRow("2 px to the left, 12 px over") << qreal(-2) << qreal(12);
    QTest::newRow("1 px to the right, 9 px over") << qreal(1) << qreal(9);
    QTest::newRow("in line, 12 px over") << qreal(0) << qreal(12);
}

// The lower table is drawn over the upper's bottom, shifted along it by less than a tolerance
// for sides, its title band hiding the upper's last rows and bottom border: two tables, the
// upper cut off at the lower's border, though no background shows between them. Their
// rounded corners tell the lower's top from a band's separator, which meets the sides square.
// A line runs to each from a table of its own to the left.
void TestRasterBoxes::boxDrawnOverAnotherBox()
{
    QFETCH(qreal, shift);
    QFETCH(qreal, overlap);
    const QRectF upper(240.3, 40.4, 190, 200);
    const QRectF lower(upper.left() + shift, upper.bottom() - overlap, 190, 200);
    const Rects boxes{upper, lower, QRectF(20.3, 60.4, 120, 100), QRectF(20.3, 300.4, 120, 100)};
    const Polylines lines{{QPointF(140.3, 110.4), QPointF(upper.left(), 110.4)},
                          {QPointF(140.3, 350.4), QPointF(lower.left(), 350.4)}};
    QImage picture(460, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        for (const QPolygonF &line : lines) {
            painter.drawPolyline(line);
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::One),
                                     edgemarkers::markerTransform(line.first(), line.last()));
            edgemarkers::paintMarker(&painter, edgemarkers::cardinalityMarker(edgemarkers::Many),
                                     edgemarkers::markerTransform(line.last(), line.first()));
        }
        painter.setBrush(Qt::white);
        for (const QRectF &box : boxes)
            drawTable(painter, box, 6);
    }
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(picture, out));
    QCOMPARE(out.entities.size(), boxes.size());
    for (const QRectF &drawn : {upper, lower}) {
        const auto it = std::find_if(out.entities.cbegin(), out.entities.cend(),
                                     [&](const RecognizedEntity &e) { return e.rect.contains(drawn.center()); });
        QVERIFY(it != out.entities.cend());
        const QRectF found = it->rect;
        QVERIFY2(std::abs(found.top() - drawn.top()) <= 4 && std::abs(found.left() - drawn.left()) <= 4
                     && std::abs(found.right() - drawn.right()) <= 4,
                 qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())));
    }
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{0, 2}, {1, 3}}));
}

QTEST_MAIN(TestRasterBoxes)
#include "tst_rasterboxes.moc"

void TestRasterBoxes::halfGreyOutlines_data()
{
    QTest::addColumn<bool>("marks");
    QTest::newRow("plain lines") << false;
    QTest::newRow("lines with end marks") << true;
}

// Boxes and lines drawn a pixel wide on whole-pixel coordinates, smoothed: each shows as two
// rows of half grey, while the text is black. The outlines are ink however little else is.
void TestRasterBoxes::halfGreyOutlines()
{
    QFETCH(bool, marks);
    const Rects boxes{QRectF(20, 20, 120, 100), QRectF(420, 20, 120, 100), QRectF(20, 200, 120, 100),
                      QRectF(230, 200, 120, 100), QRectF(420, 200, 120, 100)};
    const Polylines lines{{QPointF(140, 70), QPointF(420, 70)}, {QPointF(80, 120), QPointF(80, 200)},
                          {QPointF(140, 250), QPointF(230, 250)}, {QPointF(350, 250), QPointF(420, 250)},
                          {QPointF(480, 120), QPointF(480, 200)}};
    RecognizedDiagram out;
    QVERIFY(detectRasterBoxes(boxesAndLines(QSize(580, 330), boxes, marks ? lines : Polylines(), marks ? Polylines() : lines),
                              out));
    QCOMPARE(out.entities.size(), boxes.size());
    QCOMPARE(linkedDrawnBoxes(out, boxes), (Pairs{{0, 1}, {0, 2}, {1, 4}, {2, 3}, {3, 4}}));
}
