#include "applicationsetup.h"
#include "erscene.h"
#include "imageaccuracy.h"
#include "imageimport.h"
#include "scenepicture.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

namespace {

struct Floors
{
    double entities;
    double titles;
    double attributeNames;
    double keys;
    double links;
    double oriented;
    int wrongLinks;  // a ceiling: edges between boxes that have no relationship
    int wrongKeys;   // a ceiling: rows flagged as a key they are not
    int spuriousBoxes = 0;  // a ceiling: boxes where the picture has none
    double ends = 0;        // links found whose cardinalities at both ends are those drawn
};

using Pictures = QList<QPair<QString, QString>>;

// A rendered picture with its truth file.
QPair<QString, QString> renderedPicture(const QString &name)
{
    const QString picture = QDir(QStringLiteral(VELMORA_IMAGE_FIXTURES)).filePath(name);
    return {picture, picture + QLatin1String(".truth.json")};
}

// The pictures of one route with their truth files.
Pictures routePictures(bool svg)
{
    const QDir rendered(QStringLiteral(VELMORA_IMAGE_FIXTURES));
    const QStringList names{QStringLiteral("shop"), QStringLiteral("medium"), QStringLiteral("long-names")};
    const QStringList variants = svg ? QStringList{QStringLiteral(".svg")}
                                     : QStringList{QStringLiteral("-light.png"), QStringLiteral("-dark.png"),
                                                   QStringLiteral("-light.jpg"), QStringLiteral("-light.bmp")};
    QList<QPair<QString, QString>> pictures;
    for (const QString &name : names) {
        for (const QString &variant : variants) {
            const QString picture = rendered.filePath(name + variant);
            pictures.append({picture, picture + QLatin1String(".truth.json")});
        }
    }
    if (svg) {
        for (const char *drawing : {"rects-and-lines", "groups-and-tspans", "paths"}) {
            const QString base = testsupport::dataPath(QStringLiteral("imageimport/data/svg/%1").arg(QLatin1String(drawing)));
            pictures.append({base + QLatin1String(".svg"), base + QLatin1String(".truth.json")});
        }
    }
    return pictures;
}

void checkPictures(const Pictures &pictures, const Floors &floors)
{
    imageaccuracy::Figures total;
    for (const auto &[picture, truth] : pictures) {
        QVERIFY2(QFileInfo::exists(picture), qPrintable(picture + QLatin1String(" was not rendered")));
        imageaccuracy::Figures figures;
        QString failure;
        QVERIFY2(imageaccuracy::scorePicture(picture, truth, &figures, &failure), qPrintable(failure));
        qInfo("%s: %s", qPrintable(QFileInfo(picture).fileName()), qPrintable(imageaccuracy::describe(figures)));
        total.add(figures);
    }
    qInfo("route: %s", qPrintable(imageaccuracy::describe(total)));
    QVERIFY2(total.entities() >= floors.entities, "entities below the floor");
    QVERIFY2(total.titleShare() >= floors.titles, "titles below the floor");
    QVERIFY2(total.attributeNames() >= floors.attributeNames, "attribute names below the floor");
    QVERIFY2(total.keys() >= floors.keys, "keys below the floor");
    QVERIFY2(total.links() >= floors.links, "links below the floor");
    QVERIFY2(total.orientedShare() >= floors.oriented, "oriented links below the floor");
    QVERIFY2(total.wrongLinks <= floors.wrongLinks, "more wrong links than the ceiling");
    QVERIFY2(total.wrongKeys <= floors.wrongKeys, "more wrong keys than the ceiling");
    QVERIFY2(total.spuriousBoxes <= floors.spuriousBoxes, "more spurious boxes than the ceiling");
    QVERIFY2(total.endsShare() >= floors.ends, "cardinalities read below the floor");
}

} // namespace

// Floors are what the routes reach, rounded down to a whole percent, and the ceiling on wrong
// links is the count they make: a change that improves a figure moves its bound with it, and
// none may make one worse.
class TestImageAccuracy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rasterRoute();
    void svgRoute();
    void wideDrawing();
    void linesSharingATrunk();
    void everyKindOfLink();
    void keysAsDrawn();
    void linksAtOtherSizes_data();
    void linksAtOtherSizes();
    void textAtOtherSizesAndFaces_data();
    void textAtOtherSizesAndFaces();
    void importedPicturesForReview_data();
    void importedPicturesForReview();
};

void TestImageAccuracy::initTestCase()
{
    configureApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestImageAccuracy::rasterRoute()
{
    checkPictures(routePictures(false), Floors{100, 97, 97, 97, 100, 100, 0, 0, 0, 100});
}

void TestImageAccuracy::svgRoute()
{
    checkPictures(routePictures(true), Floors{100, 100, 100, 100, 100, 94, 0, 0, 0, 94});
}

// Thirty tables over more than 3600 pixels, their long lines crossing each other and running
// along box tops, several ending side by side on one border.
void TestImageAccuracy::wideDrawing()
{
    checkPictures({renderedPicture(QStringLiteral("wide-light.png"))}, Floors{100, 100, 100, 100, 100, 100, 0, 0, 0, 100});
}

// A line from shelf to loan runs up close beside copy and shares its last stretch with the
// line from copy to book: whichever way round, two lines join their ends, but only one way
// joins a one end with a crow's foot each time.
void TestImageAccuracy::linesSharingATrunk()
{
    checkPictures({renderedPicture(QStringLiteral("passing-light.png"))},
                  Floors{100, 100, 100, 100, 100, 100, 0, 0, 0, 100});
}

// Every cardinality and a box's relationship with itself: the employee's manager_id names no
// box, and is its relationship's foreign key all the same.
void TestImageAccuracy::everyKindOfLink()
{
    checkPictures({renderedPicture(QStringLiteral("shop8-light.png"))},
                  Floors{100, 100, 100, 100, 100, 100, 0, 0, 0, 100});
}

// Tables keyed on two rows (employee_skills), or on a row that is no id (job_history's
// start_date), and a foreign key whose name is near its table's own id (reviews' reviewer_id):
// the underlines under the keys' names say which rows are keys, not the names.
void TestImageAccuracy::keysAsDrawn()
{
    checkPictures({renderedPicture(QStringLiteral("staff-light.png")),
                   renderedPicture(QStringLiteral("staff-0.75-dark.png")),
                   renderedPicture(QStringLiteral("staff-1.5-light.jpg"))},
                  Floors{100, 100, 100, 95, 0, 0, 0, 0});
}

void TestImageAccuracy::linksAtOtherSizes_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("links");
    QTest::addColumn<double>("oriented");
    QTest::addColumn<double>("ends");
    // Lines one pixel wide, marks of a few pixels.
    QTest::newRow("50 %") << QStringLiteral("medium-0.5-light.png") << 90.0 << 88.0 << 90.0;
    // departments and jobs stand over job_history, a line of 41 pixels between each pair: past
    // the middle of the line, just within the reading, lay the other end's circle, drawn past its
    // crow's foot, and the double bar read as a bar and a circle.
    QTest::newRow("short lines between stacked boxes") << QStringLiteral("staff-light.png") << 91.0 << 90.0 << 80.0;
    // Between assignments and timesheets a line from each box rounds down into one corridor,
    // where they merge: measured a few pixels off the junction the two arcs ran nearly straight
    // into each other, and the circled ends of both boxes were joined.
    QTest::newRow("lines rounding into one corridor from both sides")
        << QStringLiteral("staff-light.png") << 95.0 << 95.0 << 86.0;
    // Between departments and projects four lines meet the corridor within a few pixels, one
    // just past departments' circle, which merged with them into one junction: as a crossing
    // beside a crow's foot it let no line turn there, and departments' line down to locations
    // was lost.
    QTest::newRow("a circle merged into the junction of four lines")
        << QStringLiteral("staff-light.png") << 100.0 << 95.0 << 91.0;
    QTest::newRow("short lines between stacked boxes, JPEG at 150 %")
        << QStringLiteral("staff-1.5-light.jpg") << 95.0 << 90.0 << 86.0;
    // At 200 % a crow's foot meets its border 25 pixels wide, wider than the application's size
    // draws one: taken for lines side by side, it let the reading run on past the middle.
    QTest::newRow("short lines between stacked boxes, 200 %")
        << QStringLiteral("stacked-2-light.png") << 100.0 << 100.0 << 100.0;
    // Four lines run down one corridor side by side at 300 %. The optional ends' circles close
    // rings on their lines: the half of a ring a line's way did not take was followed as a
    // line of its own, from assignments' foot to locations' bar, past other lines.
    QTest::newRow("circles on lines side by side, 300 %") << QStringLiteral("staff-3-light.png") << 100.0 << 91.0
                                                          << 86.0;
    // Two lines share their last stretch into order_item and end side by side there, one
    // circled: each link takes the circle, or none, of the line at its foreign key's row.
    QTest::newRow("90 %") << QStringLiteral("medium-0.9-light.png") << 100.0 << 100.0 << 100.0;
    // There their crow's feet touch, and one end reads as both lines'; where the lines part
    // further out, their bends close a hole like a circle's.
    QTest::newRow("75 %") << QStringLiteral("medium-0.75-light.png") << 100.0 << 100.0 << 100.0;
    // Lines four pixels wide, read at 77 % past the working cap: the stubs of a bar across a
    // line are longer than those of the application's own size, and a line coming up through
    // a bar turns onto the track it marks.
    QTest::newRow("300 %") << QStringLiteral("medium-3-light.png") << 100.0 << 100.0 << 100.0;
    // Right of copy, shelf's line to loan comes up and runs on along copy's line to book until
    // that one turns up: either pairing of the four ends costs the same. The one joining a bar
    // with a crow's foot twice is taken, not the one joining bars and feet.
    QTest::newRow("125 %, lines sharing a stretch") << QStringLiteral("passing-1.25-light.png") << 100.0 << 100.0
                                                    << 100.0;
    // At 110 % shelf's two double bars stand 4 pixels apart, a gap a crow's foot's prongs may
    // leave: across it the lower line's bars reached as far as a line crossing it, and were
    // dropped. Its end read bare, and its link was held as running on under shelf.
    QTest::newRow("110 %, double bars close above each other") << QStringLiteral("passing-1.1-light.png") << 100.0
                                                               << 100.0 << 100.0;
    // At 80 % shelf's two lines leave it 13 pixels apart, the ends of their double bars 3
    // apart, as close as a crow's foot's prongs: each line's bars are its own. Where shelf's line
    // to loan comes up into the shared stretch, the bar of copy's mark lies along its way, and
    // its ink runs on past the stretch it turns into by half the bar.
    QTest::newRow("80 %, lines sharing a stretch") << QStringLiteral("passing-0.8-light.png") << 100.0 << 100.0
                                                   << 100.0;
    // At 75 % those bars close up in the thickened ink into one contact as wide as a crow's
    // foot: each line's own width there, as drawn, tells its bars from copy's and loan's feet.
    QTest::newRow("75 %, lines sharing a stretch") << QStringLiteral("passing-0.75-light.png") << 100.0 << 100.0
                                                   << 100.0;
    // At 200 % book's line comes down and turns into the shared stretch towards copy round a
    // corner wider than the band it is followed in: its curve leaves the band before the
    // stretch, on the side it turns to, where the stretch also goes on the other way.
    // As a JPEG the noise keeps shelf's two ends apart, the lower one 6 pixels wide: not plainly
    // one end against loan's 9-pixel foot, while the exchange would join copy's and loan's
    // feet, 8 and 9 pixels wide, alike.
    QTest::newRow("75 % JPEG, lines sharing a stretch") << QStringLiteral("passing-0.75-light.jpg") << 100.0 << 100.0
                                                        << 100.0;
    // With no grid behind it, the JPEG's ringing leaves a speck beside shelf's border that
    // parts each bar's half beside its line from the end: taken for a crow's foot's prongs,
    // each of shelf's ends looked like a foot, and the two pairings tied.
    QTest::newRow("75 % JPEG without grid, lines sharing a stretch")
        << QStringLiteral("passing-0.75-plain.jpg") << 100.0 << 100.0 << 100.0;
    QTest::newRow("200 %, lines sharing a stretch") << QStringLiteral("passing-2-light.png") << 100.0 << 100.0
                                                    << 100.0;
    // Below 100 % the double bars of lines leaving policy_holders' right side a row apart stand
    // 4 pixels apart, and a line runs down close by: across those gaps a bar's ink ran on past
    // where a crossing line is sought, so each bar was taken for a line crossing, and the ends
    // read bare.
    QTest::newRow("75 %, double bars stacked a row apart") << QStringLiteral("stacked-bars-0.75-light.png") << 100.0
                                                           << 100.0 << 100.0;
    QTest::newRow("90 %, dark, double bars stacked a row apart") << QStringLiteral("stacked-bars-0.9-dark.png")
                                                                 << 100.0 << 100.0 << 100.0;
    // The wide diagram's lines leaving branches' right side and its bottom close off background
    // round the box's corner, whose rectangle holds branches' rows: it was read as a box, and
    // linked with the boxes the lines closing it lead to. At 75 % the circled crow's feet of two
    // lines ending a row apart on quotes' left border meet it over 20 pixels, no wider than one
    // foot drawn large, with no line at its middle: the end's marks read as none, and the link
    // took one without a circle. On policies' left border, where a line runs down between two
    // such feet and their circles, the middle of the contact met a prong and that line, and the
    // end read as a crow's foot without its circle.
    // Lines from policy_holders and insurance_providers run down one trunk drawn over each
    // other and part for the second row's boxes: where they part, the corners are lost in the
    // ink, and the ways read a few turns longer paired as drawn than paired across. Each box's
    // rows naming the other (policy_holder_id in quotes) tell them. Policies' end of
    // insurance_providers' line lies beside two others, which of them is whose not known: the
    // one at the row naming insurance_providers is, its crow's foot read on its own where the
    // others' ends show none. At 125 % two ends there are still misread. At 75 % the lines
    // from policy_holders to beneficiaries, phone_numbers and risk_scores turn off the trunk
    // where other lines cross it, their corners closed up in the ink: the pairing is taken as
    // the rows name the boxes, where before each way was held as possibly two lines going on.
    QTest::newRow("wide diagram 75 %, background round a box's corner") << QStringLiteral("wide-0.75-light.png")
                                                                         << 96.0 << 100.0 << 100.0;
    QTest::newRow("wide diagram 125 %, background round a box's corner") << QStringLiteral("wide-1.25-light.png")
                                                                          << 100.0 << 100.0 << 92.0;
    // At 90 % policies' line to policy_coverages ends beside coverage_types' line there, the
    // two ends one contact 25 pixels wide, already paired with coverage_types. Left over, the
    // line shares an end with it or, at a few pixels more, with claims' crow's foot across
    // from policies, paired too: only the wide end has room for a second line.
    QTest::newRow("wide diagram 90 %, a line sharing a wide end") << QStringLiteral("wide-0.9-light.png") << 96.0
                                                                  << 100.0 << 100.0;
    // At 110 % the line running down past policy_holders' right side covers the second bar of
    // its ends' double bars: the first bar alone, reaching across the gap to the bar of the end
    // a row up, might have been another end's, and the ends read bare. Where lines coming in
    // turn down into that line, their rounded corners read on past it as far again.
    QTest::newRow("wide diagram 110 %, second bars under a line") << QStringLiteral("wide-1.1-light.png") << 100.0
                                                                  << 100.0 << 100.0;
    // At 150 % the picture has more pixels than the working image keeps. Scaled to fit 3600
    // pixels wide, it was read at 87 % of the application's size, where its lines along
    // policy_holders' right side run into the bars of its ends: 44 % of its links. Read at
    // 143 %, the line from its second row turns down round a corner into a trunk that goes on
    // up, the corner's curve too thick there to pass for a line going down: followed as drawn,
    // it went up and back to policy_holders, and its link was dropped as leading elsewhere.
    // policy_holders' line to risk_scores shares the long trunk with the one to quotes and
    // turns off it at crossings: followed as drawn, straight on across them, it leads
    // elsewhere from both ends. risk_scores' policy_holder_id names the box, and it is kept.
    QTest::newRow("wide diagram 150 %, past the working pixels") << QStringLiteral("wide-1.5-light.png") << 100.0
                                                                  << 100.0 << 100.0;
    // In DejaVu Sans at 75 %, product's line comes up beside sales_order and rounds its corner
    // into the second bar of sales_order's end to order_item, a few rows under the crow's
    // foot of customer's line: read as one line running along the border and turning away,
    // the end was passed, and customer was linked with order_item. The line under the bars is
    // one ink with product's and stays unread.
    QTest::newRow("DejaVu Sans 75 %, a line turning into a bar beside a crow's foot")
        << QStringLiteral("medium-dejavusans-0.75-light.png") << 90.0 << 100.0 << 100.0;
    // In Inter at 75 % region's title band is closed by sides too faint for its region: the
    // band's outline was traced as a line leaving the box and coming back, region's
    // relationship with itself.
    QTest::newRow("Inter 75 %, a title band with faint sides") << QStringLiteral("medium-inter-0.75-light.png")
                                                               << 100.0 << 100.0 << 100.0;
    // Dark, the four ends on the shared stretch cost the same either way round, and copy's and
    // loan's crow's feet meet their boxes 22 and 26 pixels wide: at that size as alike as
    // book's and shelf's bars, not one end and a many.
    QTest::newRow("200 % dark, lines sharing a stretch") << QStringLiteral("passing-2-dark.png") << 100.0 << 100.0
                                                         << 100.0;
    // At 300 % copy's and loan's crow's feet meet their boxes 37 pixels wide, their prongs
    // longer than a foot's drawn up to twice the size: each foot was taken for two lines'
    // ends, and a stretch of the shared track, longer than a mark's bar at the own size,
    // was followed to join copy with loan.
    QTest::newRow("300 %, lines sharing a stretch") << QStringLiteral("passing-3-light.png") << 100.0 << 100.0
                                                    << 100.0;
    // Zero or many drawn large: walked straight out from the border, a foot's thick prongs were
    // taken for lines ending beside its own, and the circle's hole, 24 pixels across, reached
    // further aside than a ring was looked for. Read many.
    QTest::newRow("300 %, zero or many") << QStringLiteral("shop-3-light.png") << 100.0 << 100.0 << 100.0;
    // At 250 % a crow's foot begins five pixels out, past the line alone: read from the border
    // it showed no foot, and its circle was dropped with it. Read at 240 %, as the working
    // image keeps it, payment's foot meets its border narrower than two rows further out, and
    // reads 23 pixels wide where its line, a foot and circle filling most of the reading, seems 8.
    QTest::newRow("250 %, zero or many") << QStringLiteral("medium-2.5-light.png") << 100.0 << 100.0 << 100.0;
    // A box without columns: at 175 % and more the rule under its title band is thicker than
    // the gap allowed between a box's parts, so its empty body was dropped as closed off by
    // lines, and its outline below the band read as a line leaving the box and coming back.
    QTest::newRow("200 %, a box without columns") << QStringLiteral("long-names-2-light.png") << 100.0 << 100.0
                                                  << 100.0;
    // Wide boxes at 300 %: their rounded corners leave more of a side's outer row bare than a
    // line turning off there does, so the row the closing grows each border by was not taken
    // into the box, and the line's ends met the boxes all along their borders.
    QTest::newRow("300 %, wide boxes") << QStringLiteral("long-names-3-light.png") << 100.0 << 100.0 << 100.0;
    // A box's relationship with itself at 80 %: its loop keeps 16 pixels off the box, within
    // the 18 a loop keeps off at the application's size, so it was read as a line coming back
    // along its box and linked nothing.
    QTest::newRow("80 %, a box's relationship with itself") << QStringLiteral("shop8-0.8-light.png") << 100.0
                                                            << 100.0 << 100.0;
    // At 75 % its rows, 13.5 pixels apart, measure 13 in whole pixels: 72 % of the application's.
    QTest::newRow("75 % dark, a box's relationship with itself") << QStringLiteral("shop8-0.75-dark.png") << 100.0
                                                                 << 100.0 << 100.0;
    // As a JPEG, the faint sides of employee's title band lose a row to the ringing where the
    // band meets its body: taken for the notch of two boxes drawn touching, the band stood
    // apart as a box of its own, and the body, titled by its first row, took the links.
    QTest::newRow("75 % dark JPEG, a title band's faint sides") << QStringLiteral("shop8-0.75-dark.jpg") << 100.0
                                                                << 100.0 << 100.0;
    // Selected, a line's ends show square handles over the border, hiding half of each end's
    // mark: read as marks and lines of their own, they joined book with shelf and copy with
    // loan across the stretch their lines share.
    QTest::newRow("selected, handles over the line ends") << QStringLiteral("passing-selected-light.png") << 100.0
                                                          << 100.0 << 100.0;
    // At 75 % a selection's glow lifts the picture's split over the fill of the highlighted
    // rows: as ink, their letters ran into blocks that cut copy's region apart, and the
    // background a line closes off around copy was taken for a box in its place. Book's and
    // copy's lines run on one stretch and part after it, paired either way round at about the
    // same cost: copy's row naming book tells which way. Followed as drawn, copy's line to
    // loan goes straight on across the others from both ends, and was dropped as leading
    // elsewhere: loan's row naming copy keeps it.
    QTest::newRow("selected, 75 %, highlighted rows") << QStringLiteral("passing-0.75-selected-light.png") << 100.0
                                                      << 100.0 << 100.0;
    // Two handles on one border, five rows apart, and a handle whose outline is a pixel thicker
    // below the border than above it: left in, their lines met no box.
    QTest::newRow("selected, handles close together") << QStringLiteral("medium-selected-light.png") << 100.0
                                                      << 100.0 << 100.0;
    // On a dark ground each handle's outline is paper, and the lower of two close together cuts
    // the border a few rows under the upper one.
    QTest::newRow("selected, dark, handles close together") << QStringLiteral("medium-selected-dark.png") << 100.0
                                                            << 100.0 << 100.0;
    // A selected line glows near its box, thresholded a pixel or two wider there than further
    // out: its double bar, read against the narrower line, was taken for a crow's foot.
    QTest::newRow("selected, a line wider near its box") << QStringLiteral("shop-selected-light.png") << 100.0
                                                         << 100.0 << 100.0;
    // Where a double bar stands two pixels out of the handle, the line's glow and the handle's
    // outline, thicker there, were drawn on through the handle with the line: the end widened
    // to the border and read as a bar and a circle. Read as the same picture unselected.
    QTest::newRow("selected, glow beside the handles") << QStringLiteral("staff-selected-light.png") << 91.0 << 90.0
                                                       << 80.0;
    // At 200 % a handle's outline is three pixels thick: a pixel of it was left beside the
    // handle, the whole side of it inked, and drawn on through the handle as the line. The
    // line came out as wide as the handle at the border, and its double bar read as a bar and
    // a circle.
    QTest::newRow("selected, 200 %, handles' outlines thicker") << QStringLiteral("staff-2-selected-light.png")
                                                                 << 100.0 << 95.0 << 95.0;
    // At 75 % on dark the border crosses a handle's outline a pixel wider than itself, so that no
    // outline showed above or below the fill: the handle stayed, and a line was followed from its
    // end into the next box's. Taken as wide as a lighter ground lets it, the paper outline
    // reached the double bar beside the handle, drawn on through it as a line as wide as the bar.
    QTest::newRow("selected, dark, 75 %, the border across the outline")
        << QStringLiteral("staff-0.75-selected-dark.png") << 91.0 << 90.0 << 71.0;
    // At 125 % on dark the paper outline of each handle is two pixels thick, and cuts the border
    // between two handles a few rows apart that wide: the border read as running on too short a
    // way, and the handles stayed, cutting three of employees' lines from it.
    QTest::newRow("selected, dark, 125 %, handles a few rows apart") << QStringLiteral("staff-1.25-selected-dark.png")
                                                                     << 95.0 << 95.0 << 86.0;
    // At 75 % on dark a handle's outline is thin enough for the border to touch its fill through
    // it: left in, the handles broke two of the four lines from their boxes.
    QTest::newRow("selected, dark, 75 %") << QStringLiteral("passing-0.75-selected-dark.png") << 100.0 << 100.0
                                          << 100.0;
    // At 125 % two handles on one border stand closer than half their length: the border
    // between them ran on too short a way to be taken for one.
    QTest::newRow("selected, 125 %, handles close together") << QStringLiteral("passing-1.25-selected-light.png")
                                                             << 100.0 << 100.0 << 100.0;
    // At 125 % the handles' fills have their first and last rows a pixel short at an end or both.
    QTest::newRow("selected, dark, 125 %") << QStringLiteral("medium-1.25-selected-dark.png") << 100.0 << 100.0
                                           << 100.0;
}

// The medium diagram, and lines sharing stretches, smaller and larger than their own size:
// every line links its boxes, and none links boxes no line joins.
void TestImageAccuracy::linksAtOtherSizes()
{
    QFETCH(QString, picture);
    QFETCH(double, links);
    QFETCH(double, oriented);
    QFETCH(double, ends);
    const auto [path, truth] = renderedPicture(picture);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path + QLatin1String(" was not rendered")));
    imageaccuracy::Figures figures;
    QString failure;
    QVERIFY2(imageaccuracy::scorePicture(path, truth, &figures, &failure), qPrintable(failure));
    qInfo("%s", qPrintable(imageaccuracy::describe(figures)));
    QCOMPARE(figures.spuriousBoxes, 0);
    QVERIFY2(figures.links() >= links, "links below the floor");
    QCOMPARE(figures.wrongLinks, 0);
    QVERIFY2(figures.orientedShare() >= oriented, "oriented links below the floor");
    QVERIFY2(figures.endsShare() >= ends, "cardinalities read below the floor");
}

void TestImageAccuracy::textAtOtherSizesAndFaces_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("titles");
    QTest::addColumn<double>("attributeNames");
    // The entity font's l read as a capital I ("Iine1"), in a picture naming all in small letters.
    QTest::newRow("90 %") << QStringLiteral("medium-0.9-light.png") << 100.0 << 100.0;
    // Small letters seven rows high, light on dark: a row taller than on light, read in grey.
    // Thresholded, book's o came out as n ("bnnk").
    QTest::newRow("90 %, dark") << QStringLiteral("passing-0.9-dark.png") << 100.0 << 100.0;
    // Background closed off round branches' corner was read as a box holding branches' rows,
    // and its first line set the size of the font for the whole picture a step off: "prnvicerm".
    QTest::newRow("wide diagram 105 %") << QStringLiteral("wide-1.05-light.png") << 100.0 << 100.0;
    // The first title's pitch told a size a step too large, which its short line fit well; the
    // long lines after it fit at it too, but their underscores fell between the cells.
    QTest::newRow("wide diagram 110 %") << QStringLiteral("wide-1.1-light.png") << 100.0 << 100.0;
    // As a JPEG a line read again at another threshold comes out six rows high, and the rest
    // are read in grey; the first title, read last, its letters run together ("book"), shows no
    // heights for the thresholded readers: it is read in grey at the scale found.
    QTest::newRow("90 %, JPEG") << QStringLiteral("passing-0.9-light.jpg") << 100.0 << 100.0;
    // A JPEG without a grid at 85 %: the ringing of a key's underline leaves specks in the row
    // under it, or over it, that passed for the line's lowest ink, and the whole key row read
    // as noise ("ByiiiFwiJ", "mpapqCqn9pt i4").
    QTest::newRow("85 % JPEG, specks under a key's underline") << QStringLiteral("passing-0.85-plain.jpg") << 100.0
                                                               << 100.0;
    QTest::newRow("85 % JPEG, specks over a key's underline") << QStringLiteral("long-names-0.85-plain.jpg")
                                                              << 100.0 << 100.0;
    // A dark JPEG: the ringing beside one of book's four letters moved the title's pitch by a
    // fiftieth, and its grid two steps too large; the longer lines then fit only loosely and
    // an h read as a b ("autbor"), 80 as BB. The second line moves the size to its own pitch.
    QTest::newRow("100 %, dark JPEG, the size told by a short first title")
        << QStringLiteral("passing-dark.jpg") << 100.0 << 100.0;
    // Selected, a line's ends show square handles over the box's border, reaching in past the
    // inset the text is read within: their sides read as a comma or an L before the rows beside
    // them (",book_id", "Lorder_id").
    QTest::newRow("selected, handles over the borders") << QStringLiteral("passing-selected-light.png") << 100.0
                                                        << 100.0;
    QTest::newRow("selected, dark, 125 %") << QStringLiteral("shop8-1.25-selected-dark.png") << 100.0 << 100.0;
    // At 200 % a handle over a box's top border reaches nine rows in, past the inset, and its
    // lower half read as a line of its own above the title ("H").
    QTest::newRow("selected, dark, 200 %, handles over the top borders") << QStringLiteral("staff-2-selected-dark.png")
                                                                          << 100.0 << 100.0;
    QTest::newRow("selected, 75 %, highlighted rows") << QStringLiteral("passing-0.75-selected-light.png") << 100.0
                                                      << 100.0;
    // A highlighted row's name and type stand on bands of their own, the paper between them the
    // commonest grey of the line: thresholded and read in grey against the paper, the bands
    // came out as ink ("rngion_id dmid"). Both readers take the bands' grey for the line's.
    QTest::newRow("selected, 75 %, names on highlighted bands") << QStringLiteral("medium-0.75-selected-light.png")
                                                                << 100.0 << 100.0;
    QTest::newRow("selected, names on highlighted bands") << QStringLiteral("medium-selected-light.png") << 100.0
                                                          << 100.0;
    // Two highlighted rows one under the other: where their bands meet, the edges ink a rule
    // across the box that joined the two rows into one line, read as one name.
    QTest::newRow("selected, 75 %, highlighted rows one under the other")
        << QStringLiteral("shop8-0.75-selected-light.png") << 100.0 << 100.0;
    // There the bands of a name and its type stand apart, and their edges ink two strokes with a
    // gap between them, each shorter than half the box where the names are short ("job_id"):
    // taken for no rule, they joined the rows into one line of noise.
    QTest::newRow("selected, 75 %, bands' edges apart") << QStringLiteral("staff-0.75-selected-light.png") << 100.0
                                                        << 100.0;
    // At 90 % a handle's side stands a pixel out of the inset, only its anti-aliased edge within:
    // left in, it read as a T before regions' key ("Tregion_id"), a capital in a picture naming
    // in small letters, and the l read as 1 in "1ocations" was kept for it. A title's p lost its
    // tail in the highlighted band ("emoloyee_skills"), where ids name employee in many boxes.
    QTest::newRow("selected, 90 %, a handle's side at the inset") << QStringLiteral("staff-0.9-selected-light.png")
                                                                  << 100.0 << 100.0;
    // At their own size, seven rows light on dark are read thresholded: the text is drawn
    // hinted there, and the grey faces took r for n ("identifien").
    QTest::newRow("100 %, dark, long names") << QStringLiteral("long-names-dark.png") << 100.0 << 100.0;
    // Small letters six rows high, their strokes half a pixel wide: thresholded, the bar of an
    // e came and went ("invoico", "customcr"). Read in grey.
    QTest::newRow("80 %") << QStringLiteral("medium-0.8-light.png") << 100.0 << 100.0;
    QTest::newRow("80 %, JPEG") << QStringLiteral("medium-0.8-light.jpg") << 100.0 << 100.0;
    QTest::newRow("75 %") << QStringLiteral("medium-0.75-light.png") << 100.0 << 100.0;
    QTest::newRow("75 %, dark") << QStringLiteral("medium-0.75-dark.png") << 100.0 << 100.0;
    // The first line read, a title on its grey band, comes out heavier than the rows that
    // follow: it too is read a level darker than the picture's.
    QTest::newRow("75 %, three boxes") << QStringLiteral("shop-0.75-light.png") << 100.0 << 100.0;
    // Light rows on dark at the picture's level come out a stroke off: read again either side.
    // order_line's order_id reads "order_io", a letter off orders' id in its ending alone.
    QTest::newRow("75 %, three boxes, dark") << QStringLiteral("shop-0.75-dark.png") << 100.0 << 100.0;
    // The first line, order_line's title, shows the picture's face and size; read then only at
    // its own threshold, it kept an e read as c ("ordcr_line"), and its key was mended to match.
    QTest::newRow("80 %, three boxes") << QStringLiteral("shop-0.8-light.png") << 100.0 << 100.0;
    // Small letters four rows high, read in grey. A key's underline runs into the tail of its
    // g ("region_id"): its grey fringe is erased with it, and what it hid counts for no letter.
    QTest::newRow("50 %") << QStringLiteral("medium-0.5-light.png") << 100.0 << 100.0;
    QTest::newRow("50 %, dark") << QStringLiteral("medium-0.5-dark.png") << 100.0 << 100.0;
    // A title band whose side is drawn too faint to close it: found above its body.
    QTest::newRow("50 %, three boxes, JPEG") << QStringLiteral("shop-0.5-light.jpg") << 100.0 << 100.0;
    // Light on dark, the small letters come out a row taller than on light: five rows, read
    // in grey from the first line on.
    // A title band that low is filled by its letters: the tails of g and _ touch its rule.
    QTest::newRow("60 %") << QStringLiteral("medium-0.6-light.png") << 100.0 << 100.0;
    // Rows of digits and brackets ("line1 varchar(255)") hold as many tall glyphs as small ones.
    QTest::newRow("60 %, dark") << QStringLiteral("medium-0.6-dark.png") << 100.0 << 100.0;
    QTest::newRow("60 %, three boxes, dark") << QStringLiteral("shop-0.6-dark.png") << 100.0 << 100.0;
    // Large letters: the tops of d and l, a title's few tall letters, ink too little a row to
    // be a line of their own.
    QTest::newRow("300 %") << QStringLiteral("shop-3-light.png") << 100.0 << 100.0;
    // A title of three tall letters in five ("shelf"): their tops ink rows enough for a line
    // of their own, read as "8 -m _" and taken for the title.
    QTest::newRow("300 %, title of tall letters") << QStringLiteral("passing-3-light.png") << 100.0 << 100.0;
    // A key's underlined name one letter off its table's id ("order_ltne_id").
    QTest::newRow("150 %, three boxes, JPEG") << QStringLiteral("shop-1.5-light.jpg") << 100.0 << 100.0;
    // A key's underscore and underline, and the tail of its g, ink a band of their own a
    // blank row under the letters: read as a line of its own ("loan id", then "-").
    QTest::newRow("250 %, keys' underlines") << QStringLiteral("passing-2.5-light.png") << 100.0 << 100.0;
    // At 300 % the underline lies a blank row below that band, as near it as the band is to
    // the letters: it was a line of its own, and took the band with it ("employee id", "s .").
    QTest::newRow("300 %, keys' underlines apart") << QStringLiteral("staff-3-light.png") << 100.0 << 100.0;
    // An l read as a capital L between small letters ("employee_skilLs") and as a 1 starting a
    // title ("1ocations"): the L hid the picture's small letters, and an I went unread too.
    QTest::newRow("90 %, an l read as L and as 1") << QStringLiteral("staff-0.9-light.png") << 100.0 << 100.0;
    // Drawn at its size and resized smaller, as an image viewer does: the letters' strokes are
    // soft. Thresholded, the font's grid read them as garbage ("oddro6d") fitting worse than
    // their loose grey reading ("address"), which was set aside. Rows lying half a pixel off
    // the grid read an a as m ("remding_08") in grey.
    QTest::newRow("resized to 75 %") << QStringLiteral("medium-r0.75-light.png") << 100.0 << 100.0;
    QTest::newRow("resized to 90 %") << QStringLiteral("shop8-r0.9-light.png") << 100.0 << 100.0;
    // Resized larger, an underscore lies a row nearer the letters than the font draws it at
    // that size, and read as a space ("order item").
    QTest::newRow("resized to 125 %") << QStringLiteral("shop8-r1.25-light.png") << 100.0 << 100.0;
    // An underlined id's underscore, blurred into the underline, is inked at the line's own
    // threshold but not at the lighter one its line is read again at, which fits better:
    // "customer id".
    QTest::newRow("resized to 125 %, an underlined id") << QStringLiteral("shop-r1.25-light.png") << 100.0 << 100.0;
    // Light on dark, the first title fits the font's grid loosely and another face a little
    // better ("addness"), and the picture was read in faces. Its next lines fit the
    // application's font best: the size the first line found is taken back for the rest.
    QTest::newRow("resized to 125 %, dark") << QStringLiteral("shop8-r1.25-dark.png") << 87.0 << 96.0;
    QTest::newRow("DejaVu Sans") << QStringLiteral("medium-dejavusans-light.png") << 100.0 << 100.0;
    QTest::newRow("Liberation Sans") << QStringLiteral("medium-liberationsans-light.png") << 91.0 << 97.0;
    // The underlines of the keys' names run through the tails of their y and p: what they hid
    // counts for no letter.
    QTest::newRow("Liberation Sans, dark") << QStringLiteral("medium-liberationsans-dark.png") << 100.0 << 100.0;
    // The first line read, the bold title "book", fits the entity font just well enough; the
    // rows after it fit it loosely and were read in it all the same ("book m uneger").
    QTest::newRow("Liberation Sans, short title first")
        << QStringLiteral("passing-liberationsans-light.png") << 100.0 << 100.0;
    // Its bold titles and keys at 80 %, read first, fit the application's face in grey
    // loosely ("sheW", "book kF hdeger") and were taken before the faces were tried.
    QTest::newRow("Liberation Sans, 80 %, bold lines first")
        << QStringLiteral("passing-liberationsans-0.8-light.png") << 100.0 << 60.0;
    // Its keys' underlines run into the underscore and the i of their ids, which read as the
    // tails of j's and y's ("addressyjd", "employeejjjd", "supplieirjjid").
    QTest::newRow("Liberation Sans, 80 %, keys' underlines")
        << QStringLiteral("shop8-liberationsans-0.8-light.png") << 100.0 << 88.0;
    // Smaller than its size, an underscore falls across two rows, too light for the threshold:
    // read from the grey under the gap between the words ("invoice_id", "sales_order"). An l
    // beside an i's dot or a y's arm reads as an f ("suppfier"): its grey shows no f's hook or
    // crossbar beside the stem. A line fitting its face poorly is read again at the level its
    // letters were found at, where the half-pixel strokes the line's threshold drops are ink.
    QTest::newRow("Liberation Sans, 90 %") << QStringLiteral("medium-liberationsans-0.9-light.png") << 100.0 << 100.0;
    // An r read as an i and a gap ("wai ehouse_id" for another table's id), a type's letters
    // misread beside its size ("amount humehc(10.2)").
    QTest::newRow("Liberation Sans, 80 %") << QStringLiteral("medium-liberationsans-0.8-light.png") << 100.0 << 84.0;
    QTest::newRow("Liberation Sans, 75 %") << QStringLiteral("medium-liberationsans-0.75-light.png") << 100.0 << 97.0;
    // At the line's threshold an i's dot and an a's bar, drawn half a pixel wide, drop out:
    // "reading" read "reudmg". Read again at the letters' own level. A title a letter off the
    // foreign key two boxes read alike ("sales_crder") is read as they are; a name a letter off
    // another table's id ("lnvoice_id"), or its ending and a letter off ("suppiier_ld"), as
    // that id.
    QTest::newRow("Inter, 75 %") << QStringLiteral("medium-inter-0.75-light.png") << 91.0 << 81.0;
    // Slanted, a foreign key's underscore stood a space from the letter after it ("address_ id").
    // A type read apart or two letters off ("varchar (255)", "ihtoger") still parts the name
    // from it.
    QTest::newRow("Inter, 80 %") << QStringLiteral("medium-inter-0.8-light.png") << 100.0 << 88.0;
    QTest::newRow("Inter") << QStringLiteral("medium-inter-light.png") << 100.0 << 100.0;
    // A name read as marks and dots ("I-- -.2)") shows no capital: line1 and line2 are read
    // with their l, not an I. The bold title "payment" thresholds into p and one run of the
    // rest, whose y hangs it below the baseline: two glyphs of two stood on the descenders'
    // row, and the title read "--".
    QTest::newRow("Inter, dark") << QStringLiteral("medium-inter-dark.png") << 100.0 << 93.0;
    // Bold titles whose letters measure otherwise than the names below them.
    QTest::newRow("Inter, long names") << QStringLiteral("long-names-inter-light.png") << 100.0 << 100.0;
    // Half the names read at the line's threshold fit their face a little worse than at the
    // level its letters were found at, and read as "reudmg_03" there: a reading fitting
    // only a little better is taken where it repeats more of the words read before.
    QTest::newRow("Inter, long names, 75 %") << QStringLiteral("long-names-inter-0.75-light.png") << 100.0 << 72.0;
    QTest::newRow("Inter, long names, dark") << QStringLiteral("long-names-inter-dark.png") << 50.0 << 96.0;
    // A bold title of i and l ("order_line"), read before the face is known.
    QTest::newRow("Inter, three boxes") << QStringLiteral("shop-inter-light.png") << 100.0 << 100.0;
    QTest::newRow("Inter, three boxes, dark") << QStringLiteral("shop-inter-dark.png") << 100.0 << 90.0;
}

// The text of the medium diagram drawn smaller than its own size and in other faces: floors
// at what is read.
void TestImageAccuracy::textAtOtherSizesAndFaces()
{
    QFETCH(QString, picture);
    QFETCH(double, titles);
    QFETCH(double, attributeNames);
    const auto [path, truth] = renderedPicture(picture);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path + QLatin1String(" was not rendered")));
    imageaccuracy::Figures figures;
    QString failure;
    QVERIFY2(imageaccuracy::scorePicture(path, truth, &figures, &failure), qPrintable(failure));
    qInfo().noquote() << picture << imageaccuracy::describe(figures);
    QVERIFY2(figures.titleShare() >= titles, "titles below the floor");
    QVERIFY2(figures.attributeNames() >= attributeNames, "attribute names below the floor");
}

void TestImageAccuracy::importedPicturesForReview_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("medium-png") << QStringLiteral("medium-light.png");
    QTest::newRow("medium-svg") << QStringLiteral("medium.svg");
}

// The medium diagram imported from its picture and from its drawing, written to the test
// output for a person to compare with the source diagram.
void TestImageAccuracy::importedPicturesForReview()
{
    QFETCH(QString, picture);
    ERScene scene;
    QString error;
    QVERIFY2(importImageIntoScene(&scene, QDir(QStringLiteral(VELMORA_IMAGE_FIXTURES)).filePath(picture), &error),
             qPrintable(error));
    QVERIFY(scene.entityCount() >= 12);
    const QString folder = testsupport::outputDir(QStringLiteral("tst_imageaccuracy"));
    QVERIFY(scenepicture::renderDiagram(scene, 4096).save(
        QDir(folder).filePath(QLatin1String(QTest::currentDataTag()) + QLatin1String("-imported.png"))));
}

QTEST_MAIN(TestImageAccuracy)
#include "tst_imageaccuracy.moc"
