/*
 * Runs Qt Test cases on the reading of SVG drawings into a RecognizedDiagram. In most cases a
 * _data slot fills a table with SVG fragments and expected values, and the slot it is named after
 * wraps a fragment with document(), reads it with readBytes() and compares the entities, links,
 * texts or marks that come out. Many rows sit in pairs just either side of a limit, so moving a
 * threshold in the reader means moving these numbers too. The last cases skip the XML and feed
 * SvgShapeLists and SvgLinkTable directly, to reach their bounds. The cases share no state and can
 * run alone.
 */
#include "svgtestutil.h"
#include "testsupport.h"

#include <QtTest>

using svgtest::document;
using svgtest::readBytes;

namespace {

// A 200 x 100 box at the origin, in which the bands of a row are drawn.
const QByteArray Box200 = "<rect x='0' y='0' width='200' height='100'/>";

// Gives the tops as strings because QString::number rounds to six significant digits, so small
// rounding errors in the summed positions vanish before the lists are compared.
QStringList rowTops(const RecognizedEntity &entity)
{
    QStringList tops;
    for (const QRectF &row : entity.rowRects)
        tops.append(QString::number(row.y()));
    return tops;
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls the slot with the suffix _data
// first to get the rows for its partner. A test that is not declared here as a private slot does
// not run.
class TestSvgShapes : public QObject
{
    Q_OBJECT

private slots:
    void groupAndElementTransformsCompose();
    void rectangleKinds_data();
    void rectangleKinds();
    void pageBackgroundIsNoBox_data();
    void pageBackgroundIsNoBox();
    void endMarks_data();
    void endMarks();
    void textFragments_data();
    void textFragments();
    void rowGrid_data();
    void rowGrid();
    void rowGridStopsAtItsBound();
    void links_data();
    void links();
    void cardinalitiesFromEndMarks_data();
    void cardinalitiesFromEndMarks();
    void resultAndUntouchedLists();
    void unreadableFiles_data();
    void unreadableFiles();
    void readingStopsAtTheFirstError();
    void entityExpansionEndsTheRead();
    void deepNestingIsSkippedAndReadingGoesOn();
    void valuesOutOfRangeGiveNothing();
    void workingListsStopAtTheirBounds_data();
    void workingListsStopAtTheirBounds();
    void polylinePointsStopAtTheirBound();
    void linksStopAtTheirBound();
};

// The inner transform applies first, then the group's: x = (10 + 5) * 2 = 30 and width = 100 * 2 =
// 200. The opposite order would give x = 10 * 2 + 5 = 25 and fail.
void TestSvgShapes::groupAndElementTransformsCompose()
{
    RecognizedDiagram out;
    QVERIFY(readBytes(document("<g transform='scale(2)'><rect transform='translate(5,0)' x='10' y='0' "
                               "width='100' height='50'/></g>"),
                      out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().rect, QRectF(30, 0, 200, 100));

    // Five hundred nested groups, each one unit further right.
    QByteArray nested;
    // A depth of 500 must still be read in full. Each group adds 1, so the box ends at x = 500;
    // one lost level would show as 499.
    for (int i = 0; i < 500; ++i)
        nested += "<g transform='translate(1,0)'>";
    nested += "<rect x='0' y='0' width='100' height='50'/>";
    for (int i = 0; i < 500; ++i)
        nested += "</g>";
    // Reuses out on purpose: the size of 1 below also shows that a successful read replaces the
    // earlier entities instead of adding to them.
    QVERIFY(readBytes(document(nested), out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().rect, QRectF(500, 0, 100, 50));
}

// The sizes step over the limits between a box, a header band, a row band and nothing. A rectangle
// that counts as nothing leaves the box as if it had been drawn alone: the default header and six
// rows of 13.5.
void TestSvgShapes::rectangleKinds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("entities");
    QTest::addColumn<QRectF>("header");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("pitch");

    // The header expected for Box200 when no band counts as one: 4 in from both sides, so 200 - 8
    // = 192 wide, and 2 down from the top.
    const QRectF noBand(4, 2, 192, 18);
    // Without a band the expected header heights fit 0.28 of the box height, up to 18: 36 gives
    // 10.08 and 50 gives 14, while 100 would give 28 and is held at 18.
    QTest::newRow("box 60 x 36") << QByteArray("<rect x='0' y='0' width='60' height='36'/>") << 1
                                 << QRectF(4, 2, 52, 10.08) << 2 << 13.5;
    QTest::newRow("59 x 36 is nothing") << QByteArray("<rect x='0' y='0' width='59' height='36'/>") << 0 << QRectF()
                                        << 0 << 0.0;
    QTest::newRow("band 7.9 high is nothing") << Box200 + "<rect width='120' height='7.9'/>" << 1 << noBand << 6 << 13.5;
    // A row band of 8 sets the pitch to 8 but leaves the header at its default, as the band is too
    // low to be a header.
    QTest::newRow("band 8 high: rows") << Box200 + "<rect width='120' height='8'/>" << 1 << noBand << 1 << 8.0;
    QTest::newRow("band 22 high: rows") << Box200 + "<rect width='120' height='22'/>" << 1 << noBand << 1 << 22.0;
    // From here the band is a header and no longer a row. The header is the band less 4 at both
    // sides and 1 at top and bottom: 120 x 22.5 becomes 112 x 20.5.
    QTest::newRow("band 22.5 high: header") << Box200 + "<rect width='120' height='22.5'/>" << 1
                                            << QRectF(4, 1, 112, 20.5) << 6 << 13.5;
    QTest::newRow("band 32 high: header") << Box200 + "<rect width='120' height='32'/>" << 1 << QRectF(4, 1, 112, 30)
                                          << 5 << 13.5;
    QTest::newRow("band 33 high is nothing") << Box200 + "<rect width='120' height='33'/>" << 1 << noBand << 6 << 13.5;
    QTest::newRow("band 49 wide is nothing") << Box200 + "<rect width='49' height='20'/>" << 1 << noBand << 6 << 13.5;
    // A width with a unit does not read as a number, so the rectangle has no usable size and the
    // box keeps its default header.
    QTest::newRow("width with a unit is nothing") << Box200 + "<rect width='120px' height='20'/>" << 1 << noBand << 6
                                                  << 13.5;
    // From x = 100 with width -100 the box spans 0 to 100, and likewise 0 to 50 in height. The
    // header is then 92 wide and 0.28 * 50 = 14 high.
    QTest::newRow("negative size is normalised") << QByteArray("<rect x='100' y='50' width='-100' height='-50'/>") << 1
                                                 << QRectF(4, 2, 92, 14) << 2 << 13.5;
}

void TestSvgShapes::rectangleKinds()
{
    QFETCH(QByteArray, body);
    QFETCH(int, entities);
    QFETCH(QRectF, header);
    QFETCH(int, rows);
    QFETCH(double, pitch);
    RecognizedDiagram out;
    // The read has to report success exactly when an entity is expected, since these bodies hold
    // no text that could make a result by itself.
    QCOMPARE(readBytes(document(body), out), entities > 0);
    QCOMPARE(out.entities.size(), entities);
    // Rows that expect nothing must leave here, because first() on an empty list is not allowed.
    if (entities == 0)
        return;
    const RecognizedEntity &entity = out.entities.first();
    QCOMPARE(entity.headerRect, header);
    // QCOMPARE returns from the slot on a mismatch, so a wrong count stops the test before the
    // first row is taken.
    QCOMPARE(entity.rowRects.size(), rows);
    QCOMPARE(entity.rowRects.first().height(), pitch);
}

// All rows draw the same two rectangles and vary just the outer elements. If the large one is
// taken as the page's background, the 200 x 100 box remains; if not, the large one is the entity.
void TestSvgShapes::pageBackgroundIsNoBox_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QRectF>("box");
    const QByteArray content = "<rect x='-40' y='-30' width='400' height='300'/>" + Box200 + "</svg>";
    const QRectF background(-40, -30, 400, 300);
    const QRectF box(0, 0, 200, 100);
    // The view box decides here, although the width carries a unit and could not be used.
    QTest::newRow("covers the view box") << "<svg viewBox='-40 -30 400 300' width='4in'>" + content << box;
    // Without a view box the page runs from 0,0 to 360,270. The rectangle ends at -40 + 400 = 360
    // and -30 + 300 = 270, so it covers the page exactly.
    QTest::newRow("covers width and height") << "<svg width='360' height='270'>" + content << box;
    // The view box is 405 wide, which allows a gap of 4.05, and 303 high, which allows 3.03. The
    // rectangle falls short by 3 on the left and 2 at the top, so it still counts as background.
    QTest::newRow("within a hundredth of it") << "<svg viewBox='-43 -32 405 303'>" + content << box;
    // The gap on the left is 10, well over a hundredth of 410, so the rectangle stays an ordinary
    // box.
    QTest::newRow("smaller than the view box") << "<svg viewBox='-50 -30 410 300'>" + content << background;
    QTest::newRow("sizes with units") << "<svg width='360mm' height='270mm'>" + content << background;
    // The content closes one svg element, hence the second end tag. The inner element's view box
    // must not be taken as the page.
    QTest::newRow("not the outermost element") << "<svg><svg viewBox='-40 -30 400 300'>" + content + "</svg>"
                                               << background;
}

void TestSvgShapes::pageBackgroundIsNoBox()
{
    QFETCH(QByteArray, svg);
    QFETCH(QRectF, box);
    // The box inside a larger one is dropped as nested, so only one of the two is an entity.
    RecognizedDiagram out;
    // Passes the bytes without document(), because the outermost svg element is itself what varies
    // here.
    QVERIFY(readBytes(svg, out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().rect, box);
}

// Thin rectangles become one-end marks and small polygons many-end marks, each written as
// "x,y,width,height". The slanted bar in the last row has sides of 10 and 1.6, so it belongs with
// the strokes even though its bounding box is 7.28 x 8.96.
void TestSvgShapes::endMarks_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("many");
    QTest::addColumn<QStringList>("one");
    QTest::newRow("stroke 2 x 10") << QByteArray("<rect x='5' y='6' width='2' height='10'/>") << QStringList()
                                   << QStringList{"5,6,2,10"};
    // A stroke may lie either way round; the short side may be 2.5 here, while 3 in the next row
    // is already too thick.
    QTest::newRow("stroke 10 x 2.5") << QByteArray("<rect x='5' y='6' width='10' height='2.5'/>") << QStringList()
                                     << QStringList{"5,6,10,2.5"};
    QTest::newRow("3 x 10 is nothing") << QByteArray("<rect x='5' y='6' width='3' height='10'/>") << QStringList()
                                       << QStringList();
    QTest::newRow("2 x 4 is nothing") << QByteArray("<rect x='5' y='6' width='2' height='4'/>") << QStringList()
                                      << QStringList();
    QTest::newRow("2 x 19 is nothing") << QByteArray("<rect x='5' y='6' width='2' height='19'/>") << QStringList()
                                       << QStringList();
    QTest::newRow("crow's foot 12 x 12") << QByteArray("<polygon points='0,0 12,6 0,12'/>") << QStringList{"0,0,12,12"}
                                         << QStringList();
    QTest::newRow("polygon 21 wide is no mark") << QByteArray("<polygon points='0,0 21,6 0,12'/>") << QStringList()
                                                << QStringList();
    QTest::newRow("polyline is no mark") << QByteArray("<polyline points='0,0 12,6 0,12'/>") << QStringList()
                                         << QStringList();
    // Size is judged after the transforms: the polygon is 24 x 24 as written, too large for a
    // mark, and 12 x 12 once scaled by 0.5.
    QTest::newRow("scaled into a mark") << QByteArray("<g transform='scale(0.5)'><polygon points='0,0 24,12 0,24'/></g>")
                                        << QStringList{"0,0,12,12"} << QStringList();
    // A filled bar drawn at a slant has a bounding box as large as a crow's foot's.
    QTest::newRow("slanted filled bar")
        << QByteArray("<polygon points='0,0 6,8 4.72,8.96 -1.28,0.96'/>") << QStringList()
        << QStringList{"-1.28,0,7.28,8.96"};
}

void TestSvgShapes::endMarks()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, many);
    QFETCH(QStringList, one);
    RecognizedDiagram out;
    // Both lists start with an old mark. The rows that expect an empty list pass only if the read
    // clears what was there.
    out.manyMarkers = {QRectF(1, 1, 1, 1)};
    out.oneMarkers = {QRectF(1, 1, 1, 1)};
    // Marks alone are no diagram, but they are written all the same.
    QVERIFY(!readBytes(document(body), out));
    QStringList foundMany;
    // std::as_const keeps the loop from detaching the implicitly shared list, which a range-for
    // over a non-const Qt container may do.
    for (const QRectF &mark : std::as_const(out.manyMarkers))
        foundMany.append(svgtest::rect(mark));
    QStringList foundOne;
    for (const QRectF &mark : std::as_const(out.oneMarkers))
        foundOne.append(svgtest::rect(mark));
    QCOMPARE(foundMany, many);
    QCOMPARE(foundOne, one);
}

// Fragments are written as "text@x,y,width,height". The expected boxes fit a width of 0.55 times
// the font size per character, at least 8, a height of 1.2 times the font size, and a top one font
// size above the baseline.
void TestSvgShapes::textFragments_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("fragments");
    // Four characters at size 10 give 4 * 5.5 = 22 by 12, and the baseline at 20 puts the top at
    // 10.
    QTest::newRow("size from the font size") << QByteArray("<text x='10' y='20' font-size='10'>Name</text>")
                                             << QStringList{"Name@10,10,22,12"};
    // With a size of 0 the box has no height, its top falls on the baseline at 20 and the width is
    // the minimum of 8. The text itself is still kept.
    QTest::newRow("font size with a unit reads 0") << QByteArray("<text x='10' y='20' font-size='10px'>Name</text>")
                                                   << QStringList{"Name@10,20,8,0"};
    // The default size is 12, so one character would be 6.6 wide and is raised to 8; the top is 12
    // - 12 = 0.
    QTest::newRow("default font size, narrow text") << QByteArray("<text x='0' y='12'>a</text>")
                                                    << QStringList{"a@0,0,8,14.4"};
    QTest::newRow("one fragment per tspan")
        << QByteArray("<text x='5' y='30'><tspan>id</tspan><tspan x='5' y='46'>name</tspan></text>")
        << QStringList{"id@5,18,13.2,14.4", "name@5,34,26.4,14.4"};
    // The tspan gives no position of its own and both parts form one fragment: 11 characters * 6.6
    // = 72.6.
    QTest::newRow("text before a tspan joins it")
        << QByteArray("<text x='0' y='20'>Hello <tspan>world</tspan></text>") << QStringList{"Hello world@0,8,72.6,14.4"};
    // dx and dy leave the anchor at 0,20; had they counted, the fragment would start at 50,17.
    QTest::newRow("tspan offsets are not read") << QByteArray("<text x='0' y='20'><tspan dx='50' dy='9'>ab</tspan></text>")
                                                << QStringList{"ab@0,8,13.2,14.4"};
    // An empty x must not read as 0: the 7 of the text element stays, while the y of 40 is taken
    // and gives a top of 28.
    QTest::newRow("empty tspan x keeps the position")
        << QByteArray("<text x='7' y='20'><tspan x='' y='40'>ab</tspan></text>") << QStringList{"ab@7,28,13.2,14.4"};
    QTest::newRow("tspan outside a text is nothing") << QByteArray("<tspan x='5' y='5'>lost</tspan>") << QStringList();
    QTest::newRow("blank text is nothing") << QByteArray("<text x='5' y='5'> \n </text>") << QStringList();
    // Line breaks, spaces and no-break spaces shrink to a single space and the ends are trimmed
    // before measuring, so three characters give 19.8.
    QTest::newRow("cleaned") << QByteArray("<text x='0' y='20'>\n  a&#160;&#160;  b\n</text>")
                             << QStringList{"a b@0,8,19.8,14.4"};
    QTest::newRow("entities and character data")
        << QByteArray("<text x='0' y='20'>a&amp;<![CDATA[<b]]></text>") << QStringList{"a&<b@0,8,26.4,14.4"};
    // The first character lies outside the basic plane and takes two UTF-16 code units, so the
    // width is that of three: 3 * 6.6 = 19.8.
    QTest::newRow("width follows UTF-16 code units") << QByteArray("<text x='0' y='20'>\xf0\x9f\x99\x82x</text>")
                                                     << QStringList{"\U0001F642x@0,8,19.8,14.4"};
    // The anchor maps to 100 + 2 * 10 = 120 and 50 + 2 * 20 = 90. The font size stays 10, so the
    // top is 80 and the box remains 22 x 12.
    QTest::newRow("anchor mapped, size kept")
        << QByteArray("<g transform='translate(100,50) scale(2)'><text x='10' y='20' font-size='10'>Name</text></g>")
        << QStringList{"Name@120,80,22,12"};
    // The inner text element discards what the outer one had gathered, so "lost" appears nowhere.
    QTest::newRow("nested text starts over")
        << QByteArray("<text x='0' y='20'>lost <text x='0' y='50'>kept</text></text>")
        << QStringList{"kept@0,38,26.4,14.4"};
}

void TestSvgShapes::textFragments()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, fragments);
    RecognizedDiagram out;
    // Text alone is enough for a successful read, even though no entity comes of it.
    QCOMPARE(readBytes(document(body), out), !fragments.isEmpty());
    QVERIFY(out.entities.isEmpty());
    QCOMPARE(svgtest::fragments(out.texts), fragments);
}

void TestSvgShapes::rowGrid_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QRectF>("header");
    QTest::addColumn<QStringList>("tops");
    QTest::addColumn<double>("pitch");

    // The default header ends at 2 + 18 = 20 and the rows follow in steps of 13.5. The sixth ends
    // at 101, so the last row may reach a little past the box.
    const QStringList defaultTops{"20", "33.5", "47", "60.5", "74", "87.5"};
    QTest::newRow("no band") << Box200 << QRectF(4, 2, 192, 18) << defaultTops << 13.5;
    // The header ends at 1 + 28 = 29. The fifth row ends at 96.5, and the 3.5 left over are too
    // little for another.
    QTest::newRow("header band") << Box200 + "<rect x='0' y='0' width='200' height='30'/>" << QRectF(4, 1, 192, 28)
                                 << QStringList{"29", "42.5", "56", "69.5", "83"} << 13.5;
    // The band's centre is at -18 + 15 = -3, still near enough to belong to the box. Rows then
    // start at -17 + 28 = 11, above the default, and seven fit.
    QTest::newRow("header band centre 3 outside")
        << Box200 + "<rect x='0' y='-18' width='200' height='30'/>" << QRectF(4, -17, 192, 28)
        << QStringList{"11", "24.5", "38", "51.5", "65", "78.5", "92"} << 13.5;
    // Half a unit higher the centre is at -3.5 and the band no longer belongs to the box, so the
    // default header and rows return.
    QTest::newRow("header band centre 3.5 outside")
        << Box200 + "<rect x='0' y='-18.5' width='200' height='30'/>" << QRectF(4, 2, 192, 18) << defaultTops << 13.5;
    // The upper band is drawn second, so the choice must rest on position and not on the order in
    // the file.
    QTest::newRow("topmost header band")
        << Box200 + "<rect x='0' y='40' width='200' height='24'/><rect x='0' y='0' width='200' height='30'/>"
        << QRectF(4, 1, 192, 28) << QStringList{"29", "42.5", "56", "69.5", "83"} << 13.5;
    // Rows of 20 down to 70, then one more for the 30 units left below them.
    QTest::newRow("row bands set pitch and extent")
        << QByteArray("<rect x='0' y='0' width='200' height='140'/><rect x='0' y='0' width='200' height='30'/>"
                      "<rect x='0' y='30' width='200' height='20'/><rect x='0' y='50' width='200' height='20'/>")
        << QRectF(4, 1, 192, 28) << QStringList{"29", "49", "69"} << 20.0;
    // The pitch is 10, from the lower band, and not 20. Four rows fill 20 to 60, where that band
    // ends, and a fifth stands for the rest below.
    QTest::newRow("last row band sets the pitch")
        << Box200 + "<rect x='0' y='30' width='200' height='20'/><rect x='0' y='50' width='200' height='10'/>"
        << QRectF(4, 2, 192, 18) << QStringList{"20", "30", "40", "50", "60"} << 10.0;
    // The header band lies over the second box; the first box, which is the one checked, must keep
    // its defaults.
    QTest::newRow("bands of another box") << Box200 + "<rect x='300' y='0' width='200' height='100'/>"
                                                      "<rect x='300' y='0' width='200' height='30'/>"
                                          << QRectF(4, 2, 192, 18) << defaultTops << 13.5;
}

void TestSvgShapes::rowGrid()
{
    QFETCH(QByteArray, body);
    QFETCH(QRectF, header);
    QFETCH(QStringList, tops);
    QFETCH(double, pitch);
    RecognizedDiagram out;
    QVERIFY(readBytes(document(body), out));
    QVERIFY(!out.entities.isEmpty());
    const RecognizedEntity &entity = out.entities.first();
    // One row uses a box 140 high and the others 100, so the height is compared with itself and
    // just the position and width are fixed.
    QCOMPARE(entity.rect, QRectF(0, 0, 200, entity.rect.height()));
    QCOMPARE(entity.headerRect, header);
    QCOMPARE(rowTops(entity), tops);
    for (const QRectF &row : entity.rowRects) {
        // Rows are set in by 5 at both sides, one more than the header: 200 - 10 = 190.
        QCOMPARE(row.x(), 5.0);
        QCOMPARE(row.width(), 190.0);
        QCOMPARE(row.height(), pitch);
    }
}

// A box 1e9 high would hold about 74 million rows of 13.5, so without a bound a single rectangle
// could use up the memory.
void TestSvgShapes::rowGridStopsAtItsBound()
{
    RecognizedDiagram out;
    QVERIFY(readBytes(document("<rect x='100' y='0' width='2e8' height='1e9'/>"), out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().rowRects.size(), MaxSvgRowsPerEntity);
    // The last row has index 999, which ties this line to a bound of 1000: its top is 20 + 13486.5
    // = 13506.5. A change of MaxSvgRowsPerEntity needs a change here.
    QCOMPARE(out.entities.first().rowRects.last().y(), 20 + 999 * 13.5);
}

// Links are written as "start-end x1,y1>x2,y2", where the numbers are the positions of the two
// boxes in the entity list.
void TestSvgShapes::links_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("links");

    const QByteArray twoBoxes = "<rect x='0' y='0' width='100' height='60'/><rect x='110' y='0' width='100' height='60'/>";
    // The end at 113.9 already lies inside the second box, so the length alone rules this line
    // out; 14 in the next row is enough.
    QTest::newRow("line 13.9 long") << twoBoxes + "<line x1='100' y1='30' x2='113.9' y2='30'/>" << QStringList();
    QTest::newRow("line 14 long") << twoBoxes + "<line x1='100' y1='30' x2='114' y2='30'/>"
                                  << QStringList{"0-1 100,30>114,30"};
    // The start of the line names the first box, so drawing it backwards gives 1-0.
    QTest::newRow("line from the second box") << twoBoxes + "<line x1='150' y1='30' x2='50' y2='30'/>"
                                              << QStringList{"1-0 150,30>50,30"};
    // Both ends are within reach of the first box, 10 and 20 below it, and the second end is about
    // 28 from the other box. One box at both ends makes no link for a straight line.
    QTest::newRow("ends nearest one box") << twoBoxes + "<line x1='20' y1='70' x2='90' y2='80'/>" << QStringList();
    // The second box ends at y = 60, so an end at 86 is 26 below it and too far; 85.9 in the next
    // row still connects.
    QTest::newRow("end 26 away") << twoBoxes + "<line x1='50' y1='30' x2='160' y2='86'/>" << QStringList();
    QTest::newRow("end 25.9 away") << twoBoxes + "<line x1='50' y1='30' x2='160' y2='85.9'/>"
                                   << QStringList{"0-1 50,30>160,85.9"};

    const QByteArray apart = "<rect x='0' y='0' width='100' height='60'/><rect x='140' y='0' width='100' height='60'/>";
    // The lines are 40, 60 and 50 long. The longest is in the middle, so keeping simply the first
    // or the last one would fail.
    QTest::newRow("longest line kept")
        << apart + "<line x1='100' y1='20' x2='140' y2='20'/><line x1='100' y1='40' x2='160' y2='40'/>"
                   "<line x1='100' y1='50' x2='150' y2='50'/>"
        << QStringList{"0-1 100,40>160,40"};
    // The second line is 80 long against 40 and runs the other way, so the kept link takes over
    // its direction along with its ends.
    QTest::newRow("longer line turns the link")
        << apart + "<line x1='100' y1='20' x2='140' y2='20'/><line x1='170' y1='50' x2='90' y2='50'/>"
        << QStringList{"1-0 170,50>90,50"};

    const QByteArray threeBoxes = "<rect x='0' y='0' width='100' height='60'/><rect x='200' y='0' width='100' height='60'/>"
                                  "<rect x='400' y='0' width='100' height='60'/>";
    // The middle point lies inside the second box, which splits the polyline into two links that
    // meet there.
    QTest::newRow("polyline through three boxes")
        << threeBoxes + "<polyline points='50,30 250,30 450,30'/>"
        << QStringList{"0-1 50,30>250,30", "1-2 250,30>450,30"};
    // The line leaves the first box, comes back to 95,50 within it and then goes on. The detour
    // makes no loop, and the link keeps the point where the line first started.
    QTest::newRow("polyline leaving and coming back")
        << threeBoxes + "<polyline points='90,30 150,30 150,100 95,100 95,50 250,50'/>"
        << QStringList{"0-1 90,30>250,50"};
    // The points at x = 250 pass 20 and 10 above the middle box without entering it. Being near a
    // box is enough for an end of the line but not for a point along the way.
    QTest::newRow("polyline passing close to a third box")
        << QByteArray("<rect x='0' y='0' width='100' height='60'/><rect x='200' y='50' width='100' height='60'/>"
                      "<rect x='400' y='0' width='100' height='60'/><polyline points='100,30 250,30 250,40 400,40'/>")
        << QStringList{"0-2 100,30>400,40"};
    // The line swings 30 below the box before it returns, which counts as a loop; in the next row
    // it goes down just 10 and is dropped.
    QTest::newRow("loop back to its box")
        << twoBoxes + "<polyline points='40,60 40,90 80,90 80,60'/>" << QStringList{"0-0 40,60>80,60"};
    QTest::newRow("bend beside its box is no loop")
        << twoBoxes + "<polyline points='40,60 40,70 80,70 80,60'/>" << QStringList();
    // The polyline covers 12 x 5, too small in both directions to be a connector, although its
    // ends touch both boxes.
    QTest::newRow("polyline smaller than 16 both ways")
        << twoBoxes + "<polyline points='100,30 105,35 112,30'/>" << QStringList();
    // The two parts of the path are separate lines and give a link each. The curve counts by its
    // end points, 300,10 and 400,50.
    QTest::newRow("open path") << threeBoxes + "<path d='M100 30 H200 M300 10 C350 10 350 50 400 50'/>"
                               << QStringList{"0-1 100,30>200,30", "1-2 300,10>400,50"};
}

void TestSvgShapes::links()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, links);
    RecognizedDiagram out;
    QVERIFY(readBytes(document(body), out));
    // Compares the whole list, so an extra link or a different order fails as well.
    QCOMPARE(svgtest::links(out.links), links);
}

// The numbers stand for the cardinality at the start and at the end of the line: -1 for unmarked,
// 0 for one, 1 for many, 2 for zero or one and 3 for zero or many.
void TestSvgShapes::cardinalitiesFromEndMarks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("marks");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    // The marks as the application draws them on a line from (100, 30) to (200, 30).
    const QByteArray oneAtFirst = "<polyline points='114,25.1 114,34.9'/><polyline points='109.1,25.1 109.1,34.9'/>";
    // The circle takes the place of the second stroke and sits further from the box, its centre
    // 21.84 from the edge at x = 100.
    const QByteArray zeroOrOneAtFirst = "<polyline points='114,25.1 114,34.9'/><circle cx='121.84' cy='30' r='4.9'/>";
    // Three prongs fan out from 186,30 to the box edge at x = 200, with a stroke across the line
    // where they meet.
    const QByteArray manyAtSecond = "<polyline points='186,25.1 186,34.9'/><polyline points='186,30 200,30'/>"
                                    "<polyline points='186,30 200,25.1'/><polyline points='186,30 200,34.9'/>";
    // Here the circle replaces the stroke behind the prongs, at 200 - 178.16 = 21.84 from the box,
    // which turns many into zero or many.
    const QByteArray zeroOrManyAtSecond = "<circle cx='178.16' cy='30' r='4.9'/><polyline points='186,30 200,30'/>"
                                          "<polyline points='186,30 200,25.1'/><polyline points='186,30 200,34.9'/>";
    const QByteArray across("M100 30 L200 30");
    QTest::newRow("unmarked") << across << QByteArray() << -1 << -1;
    QTest::newRow("one to many") << across << oneAtFirst + manyAtSecond << 0 << 1;
    QTest::newRow("zero or one to zero or many") << across << zeroOrOneAtFirst + zeroOrManyAtSecond << 2 << 3;
    // Other tools fill their marks: a bar (here at a slant, as a curved line meets its box) and
    // a crow's foot of three prongs drawn as one polygon.
    const QByteArray filledCrowsFoot("<polygon points='188,30 200,26 196,30 200,30 196,30 200,34 188,30'/>");
    // The bar is about 8 long and 1.6 thick but tilted, so its upright bounding box is much wider
    // than the bar itself.
    QTest::newRow("filled, slanted bar to crow's foot")
        << across << "<polygon points='100.31,26.94 104.31,33.86 105.69,33.06 101.69,26.14'/>" + filledCrowsFoot << 0
        << 1;
    // ... and may stop the line short of the box, its marks in the gap.
    QTest::newRow("filled, in the gaps short of the boxes")
        << QByteArray("M111.6 30 L181.6 30")
        << "<polygon points='100.8,26 102.4,26 102.4,34 100.8,34'/><ellipse cx='108.4' cy='30' rx='3.2' ry='3.2'/>"
           "<ellipse cx='184.8' cy='30' rx='3.2' ry='3.2'/>" + filledCrowsFoot
        << 2 << 3;
    // A curved line meets the box at a slant: the gap runs along its way, further than straight
    // across to the box.
    QTest::newRow("filled, short of a box met at a slant")
        << QByteArray("M100 30 L180 -12 L205 -5")
        << QByteArray("<polygon points='211.30,-3.24 221.78,3.85 222.86,0.00 223.94,-3.85 211.30,-3.24'/>") << -1 << 1;
}

// Strokes, filled marks and circles at a connector's ends give the cardinalities there.
void TestSvgShapes::cardinalitiesFromEndMarks()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, marks);
    QFETCH(int, first);
    QFETCH(int, second);
    RecognizedDiagram out;
    // The boxes end at x = 100 and begin at x = 200, where the plain line has its ends. The marks
    // come after the line in the file, so they have to be matched to it wherever they stand.
    QVERIFY(readBytes(document("<rect x='0' y='0' width='100' height='60'/><rect x='200' y='0' width='100' height='60'/>"
                               "<path d='" + line + "'/>" + marks),
                      out));
    QCOMPARE(out.links.size(), 1);
    // oneCardinality belongs to the start of the line and manyCardinality to its end, whatever
    // their values: in the row with 2 and 3 neither field holds plain one or many.
    QCOMPARE(out.links.first().oneCardinality, first);
    QCOMPARE(out.links.first().manyCardinality, second);
}

void TestSvgShapes::resultAndUntouchedLists()
{
    // Fills the lists with recognisable old content, so that the checks can tell a list left alone
    // from one that was emptied or replaced.
    RecognizedEntity previous;
    previous.title = QStringLiteral("previous");
    const TextFragment previousText{QRectF(1, 2, 3, 4), QStringLiteral("before")};
    RecognizedDiagram out;
    out.entities = {previous};
    out.links = {RecognizedLink{0, 1, QLineF(), false}};
    out.texts = {previousText};
    out.manyMarkers = {QRectF(0, 0, 9, 9)};

    // Nothing of a diagram: entities, links and texts stay; the marks are emptied.
    QVERIFY(!readBytes(document("<circle r='50'/><line x1='0' y1='0' x2='100' y2='0'/>"), out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().title, QStringLiteral("previous"));
    QCOMPARE(out.links.size(), 1);
    QCOMPARE(svgtest::fragments(out.texts), QStringList{"before@1,2,3,4"});
    QVERIFY(out.manyMarkers.isEmpty());

    // Text without a box: a result without entities.
    QVERIFY(readBytes(document("<text x='0' y='20'>orphan</text>"), out));
    // A successful read replaces the old content even where it found nothing, so the earlier
    // entity and link are gone.
    QVERIFY(out.entities.isEmpty());
    QVERIFY(out.links.isEmpty());
    QCOMPARE(out.texts.size(), 1);

    // Text in a box: the first line titles it.
    QVERIFY(readBytes(document(Box200 + "<text x='8' y='20'>customer</text><text x='8' y='40'>id</text>"
                                        "<text x='120' y='40'>uuid</text>"),
                      out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().title, QStringLiteral("customer"));
    // The two texts on the baseline at 40 are one row: the left one becomes the attribute's name
    // and the right one its type.
    QCOMPARE(out.entities.first().attributes.size(), 1);
    QCOMPARE(out.entities.first().attributes.first().name, QStringLiteral("id"));
    QCOMPARE(out.entities.first().attributes.first().type, QStringLiteral("uuid"));
}

// These contents give no diagram at all. The last row reads its bytes from the test data, and a
// compressed drawing is refused, not unpacked.
void TestSvgShapes::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("entity customer { id uuid }");
    QTest::newRow("picture renamed") << QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000010");
    QTest::newRow("compressed drawing") << testsupport::readFileBytes(testsupport::dataPath("imageimport/data/svg/compressed.svgz"));
}

void TestSvgShapes::unreadableFiles()
{
    QFETCH(QByteArray, content);
    RecognizedEntity previous;
    previous.title = QStringLiteral("previous");
    RecognizedDiagram out;
    out.entities = {previous};
    // A failed read must leave the caller's entities as they were, so a diagram read before is not
    // lost.
    QVERIFY(!readBytes(content, out));
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().title, QStringLiteral("previous"));
}

void TestSvgShapes::readingStopsAtTheFirstError()
{
    RecognizedDiagram out;
    out.oneMarkers = {QRectF(0, 0, 2, 9)};
    // A file that cannot be opened returns before the mark lists are cleared, unlike a readable
    // drawing without a diagram, which empties them.
    QVERIFY(!readSvgShapes(QStringLiteral("/nonexistent/drawing.svg"), out));
    QCOMPARE(out.oneMarkers.size(), 1);  // not even emptied

    // A box, then a mismatched end tag, then a box that is never read.
    QVERIFY(readBytes("<svg><rect width='100' height='60'/></g><rect x='300' width='100' height='60'/></svg>", out));
    // What was read before the error is kept and the read still succeeds; the box at x = 300 comes
    // after the error and must be missing.
    QCOMPARE(out.entities.size(), 1);
    QCOMPARE(out.entities.first().rect, QRectF(0, 0, 100, 60));
}

void TestSvgShapes::entityExpansionEndsTheRead()
{
    QByteArray dtd = "<!DOCTYPE svg [<!ENTITY e0 'lol'>";
    // Every entity holds ten references to the one before it, so e9 would expand to 10^9 copies of
    // "lol". The first arg() fills %1 with the entity's own number, and the second replaces all
    // ten %2 at once.
    for (int i = 1; i <= 9; ++i)
        dtd += QStringLiteral("<!ENTITY e%1 '&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;'>").arg(i).arg(i - 1).toLatin1();
    dtd += "]>";
    RecognizedDiagram out;
    QVERIFY(readBytes(dtd + "<svg><rect width='100' height='60'/><text x='0' y='20'>&e9;</text>"
                            "<rect x='300' width='100' height='60'/></svg>",
                      out));
    // The box before the text survives, while the text and the box after it do not: the expansion
    // ends the read like any other error.
    QCOMPARE(out.entities.size(), 1);
    QVERIFY(out.texts.isEmpty());
}

void TestSvgShapes::deepNestingIsSkippedAndReadingGoesOn()
{
    constexpr int Depth = 100000;
    QByteArray nested = "<svg><rect width='100' height='60'/>";
    // One level takes 3 bytes to open and 4 to close, so 8 per level also leaves room for the
    // boxes.
    nested.reserve(Depth * 8);
    for (int i = 0; i < Depth; ++i) {
        nested += "<g>";
        // This box sits about 50000 levels down, far past the depth at which content is ignored,
        // and must not turn up.
        if (i == Depth / 2)
            nested += "<rect x='300' width='100' height='60'/>";
    }
    // The end tags have to balance, or the last box would still lie inside the skipped groups.
    for (int i = 0; i < Depth; ++i)
        nested += "</g>";
    nested += "<rect x='600' width='100' height='60'/></svg>";
    // Has to be set before the read. It also makes the test fail if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "readSvgShapes: elements nested too deeply, ignoring their content");
    RecognizedDiagram out;
    QVERIFY(readBytes(nested, out));
    QCOMPARE(out.entities.size(), 2);
    // The boxes at 0 and 600 are there and the one at 300 is not, so reading picks up again once
    // the deep groups are closed.
    QCOMPARE(out.entities.at(0).rect.x(), 0.0);
    QCOMPARE(out.entities.at(1).rect.x(), 600.0);
}

// Inside the scaled group 1e300 * 1e300 overflows a double to infinity, and a shape or text with
// such a coordinate is dropped. Four characters at a font size of 1e308 overflow in the same way,
// as 2.2e308 is past the largest double.
void TestSvgShapes::valuesOutOfRangeGiveNothing()
{
    RecognizedDiagram out;
    QVERIFY(readBytes(document("<rect x='1e300' y='1e300' width='100' height='60'/>"
                               "<g transform='scale(1e300)'><rect x='1e300' width='100' height='60'/>"
                               "<line x1='0' y1='0' x2='1e300' y2='0'/>"
                               "<polyline points='0,0 100,100 1e300,0'/>"
                               "<text x='1e300' y='20'>far</text></g>"
                               "<rect x='inf' width='100' height='60'/>"
                               "<text x='0' y='20' font-size='1e308'>huge</text>"
                               "<text x='0' y='20' font-size='nan'>nan</text>"),
                      out));
    // The first box lies far away but is a number; x = inf reads 0; the rest is dropped.
    QCOMPARE(out.entities.size(), 2);
    // QRectF stores the width and height themselves, so they stay 100 and 60 even though adding
    // them to 1e300 would change nothing.
    QCOMPARE(out.entities.at(0).rect, QRectF(1e300, 1e300, 100, 60));
    QCOMPARE(out.entities.at(1).rect, QRectF(0, 0, 100, 60));
    QVERIFY(out.links.isEmpty());
    // A font size of nan reads as 0, as one with a unit does: the top is on the baseline at 20,
    // the width is the minimum of 8 and the height is 0.
    QCOMPARE(svgtest::fragments(out.texts), QStringList{"nan@0,20,8,0"});
}

namespace {

// Names the list a table row is about. It travels through the table as an int and is cast back in
// the test slot.
enum class ListKind { HeaderBands, RowBands, Segments, Texts, ManyMarks, OneMarks };

// Offers one item to a list and returns that list's size.
qsizetype offer(SvgShapeLists &shapes, ListKind kind, int i)
{
    const QRectF r(i, 0, 60, 20);
    switch (kind) {
    case ListKind::HeaderBands: shapes.addHeaderBand(r); return shapes.headerBands().size();
    case ListKind::RowBands: shapes.addRowBand(r); return shapes.rowBands().size();
    case ListKind::Segments: shapes.addSegment(QLineF(i, 0, i, 20)); return shapes.segments().size();
    case ListKind::Texts: shapes.addText({r, QStringLiteral("t")}); return shapes.texts().size();
    case ListKind::ManyMarks: shapes.addManyMarker(r); return shapes.manyMarkers().size();
    case ListKind::OneMarks: shapes.addOneMarker(r); return shapes.oneMarkers().size();
    }
    // Reached just for a value without a case above; a new kind needs its own case, or its size is
    // always given as 0.
    return 0;
}

} // namespace

void TestSvgShapes::workingListsStopAtTheirBounds_data()
{
    QTest::addColumn<int>("kind");
    // Qt Test checks the type of a value against its column, so the MaxSvg constants used below
    // must be of type qsizetype.
    QTest::addColumn<qsizetype>("bound");
    QTest::addColumn<QString>("warning");
    QTest::newRow("header bands") << int(ListKind::HeaderBands) << MaxSvgBands << QStringLiteral("header bands");
    QTest::newRow("row bands") << int(ListKind::RowBands) << MaxSvgBands << QStringLiteral("row bands");
    QTest::newRow("segments") << int(ListKind::Segments) << MaxSvgSegments << QStringLiteral("segments");
    QTest::newRow("texts") << int(ListKind::Texts) << MaxSvgTextFragments << QStringLiteral("text fragments");
    QTest::newRow("many marks") << int(ListKind::ManyMarks) << MaxSvgMarks << QStringLiteral("many-end marks");
    QTest::newRow("one marks") << int(ListKind::OneMarks) << MaxSvgMarks << QStringLiteral("one-end marks");
}

void TestSvgShapes::workingListsStopAtTheirBounds()
{
    QFETCH(int, kind);
    QFETCH(qsizetype, bound);
    QFETCH(QString, warning);
    SvgShapeLists shapes;
    // Fills the list exactly to its bound. A warning already given here would be missing later,
    // and the expected message below would then fail the test.
    for (int i = 0; i < bound; ++i)
        offer(shapes, ListKind(kind), i);
    // One warning for the first refused item, none for the rest.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("readSvgShapes: too many %1, ignoring the rest").arg(warning)));
    // The expected message is used up by its first appearance, so a second warning of any text
    // fails the test. This is set after the filling and covers the three refused items.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(offer(shapes, ListKind(kind), i), bound);
    // Refused items must not end up among the box candidates either.
    QVERIFY(shapes.boxCandidates().isEmpty());
}

void TestSvgShapes::polylinePointsStopAtTheirBound()
{
    SvgShapeLists shapes;
    // The bound counts the points of all polylines together, not the polylines. This one leaves
    // room for a single point, so the two that follow do not fit.
    shapes.addPolyline(QList<QPointF>(MaxSvgPolylinePoints - 1, QPointF(1, 2)));
    QTest::ignoreMessage(QtWarningMsg, "readSvgShapes: too many polyline points, ignoring the rest");
    shapes.addPolyline({QPointF(0, 0), QPointF(50, 0)});
    shapes.addPolyline({QPointF(0, 0)});  // would fit, but the list is closed now
    // Just the first polyline is left: one that does not fit is refused whole and not cut short.
    QCOMPARE(shapes.polylines().size(), 1);
}

// The links join i to i + 1, so no pair repeats and the link of boxes 5 and 6 stands at index 5 in
// the table.
void TestSvgShapes::linksStopAtTheirBound()
{
    SvgLinkTable table;
    for (int i = 0; i < MaxSvgLinks; ++i)
        keepLongestLink(table, i, i + 1, QLineF(0, 0, 10, 0));
    QTest::ignoreMessage(QtWarningMsg, "readSvgShapes: too many links, ignoring the rest");
    // Boxes 0 and 2 are a new pair, which a full table refuses; the second new pair is refused
    // too, and the size stays at the bound.
    keepLongestLink(table, 0, 2, QLineF(0, 0, 10, 0));
    keepLongestLink(table, 0, 3, QLineF(0, 0, 10, 0));
    QCOMPARE(table.links.size(), MaxSvgLinks);
    // A pair already linked still takes a longer line.
    keepLongestLink(table, 6, 5, QLineF(0, 0, 20, 0));
    // The line of 20 beats the 10 stored for this pair and is given from 6 to 5, so the entry is
    // replaced in place and turned round.
    QCOMPARE(table.links.at(5).oneIndex, 6);
    QCOMPARE(table.links.at(5).line.length(), 20.0);
    // Neither a box linked to itself nor a box that is none.
    keepLongestLink(table, 7, 7, QLineF(0, 0, 90, 0));
    keepLongestLink(table, -1, 7, QLineF(0, 0, 90, 0));
    // The lines of 90 are the longest offered, yet equal or negative box numbers add nothing to
    // the table.
    QCOMPARE(table.links.size(), MaxSvgLinks);
}

// Runs with a QCoreApplication, so no display is needed. The class with Q_OBJECT is defined in a
// .cpp file, which is why the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestSvgShapes)
#include "tst_svgshapes.moc"
