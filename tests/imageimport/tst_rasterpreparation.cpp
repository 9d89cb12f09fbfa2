/*
 * Checks the steps that turn a picture into the two-valued image used for recognition: scaling,
 * inversion, thresholding, closing of gaps and removal of selection handles. Painted colour
 * pictures go through binarizeImage() or thresholdImage(), while pictures already made of 0 for
 * ink and 255 for paper go to eraseSelectionHandles(), which changes them in place. Results are
 * checked by size, by counts of a value, by single pixels whose coordinates come from the drawing
 * helpers, or byte for byte against an expected picture. The helpers and the probes therefore have
 * to change together. The test class has no fields, so no test needs another to have run first.
 */
#include "recognitionsteps.h"

#include "testsupport.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

// All three channels get the same number, so a conversion to grey gives that number back. Rows
// that sit right at a threshold, such as 123 against 124, depend on this.
QImage filled(int width, int height, int grey)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // QImage's constructor leaves the pixels uninitialised, so the fill is needed before anything
    // is painted or read.
    picture.fill(QColor(grey, grey, grey));
    return picture;
}

// Values of a binarised picture other than 0 and 255, or pixels of a given value.
int countOf(const QImage &binary, int value)
{
    int count = 0;
    for (int y = 0; y < binary.height(); ++y) {
        // One byte is read per pixel, so the picture must have an 8-bit format. Going through
        // constScanLine() and stopping at width() leaves out the padding bytes that QImage adds to
        // make each row a multiple of four bytes: a row 37 wide takes up 40.
        const uchar *line = binary.constScanLine(y);
        for (int x = 0; x < binary.width(); ++x)
            count += line[x] == value;
    }
    return count;
}

// Two boxes joined by a line with a caption, as a diagram picture shows them.
void drawDiagram(QPainter &painter, const QColor &ink)
{
    // The pen is two pixels wide, so a side at x = 20 covers the columns 19 and 20. The probe at
    // (20, 60) in the light-on-dark test relies on that.
    painter.setPen(QPen(ink, 2));
    painter.drawRect(20, 20, 120, 80);
    painter.drawRect(220, 40, 100, 90);
    // The line runs from the first box's right side to the second's left side and falls by 20 over
    // 80 pixels. Being slanted, it gets anti-aliased edges, so the pictures hold greys between ink
    // and background and the threshold has something to decide.
    painter.drawLine(140, 60, 220, 80);
    painter.setFont(QFont(QStringLiteral("Arial"), 12));
    // The y given to drawText() is the baseline, so the letters stand above y = 50 and the box is
    // empty at (80, 60), where another test expects paper. Should the font be replaced by another,
    // the tests still hold, since they compare drawings made in the same run.
    painter.drawText(30, 50, QStringLiteral("Orders"));
}

// Paints the diagram with drawDiagram() on any background and in any pixel format, so that
// pictures differing only in colours or format can be compared after binarising. The format needs
// an alpha channel if the background is transparent.
QImage diagramOn(const QColor &background, const QColor &ink, QImage::Format format = QImage::Format_RGB32)
{
    // The drawing reaches x = 320 and y = 130 plus half a pen, so this size leaves background all
    // round it. A width of 343 is no multiple of four, which gives the one-byte rows made from it
    // a padding byte.
    QImage picture(343, 157, format);
    // fill() writes the colour with its alpha into each pixel. Painting a transparent colour over
    // the picture would change nothing in the painter's default mode and leave the uninitialised
    // pixels showing.
    picture.fill(background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawDiagram(painter, ink);
    // The painter has to let go of the picture before it is returned, as the painter is destroyed
    // only after the return value has been made.
    painter.end();
    return picture;
}

// Compares two pictures of one byte per pixel. Size and format are checked first because the row
// comparison below reads as many bytes from b as a is wide. Two null pictures count as equal.
bool pixelsEqual(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        // Only width() bytes are compared. The padding after them is not part of the picture and
        // may differ between two pictures that look the same. With more than one byte per pixel
        // this would cover just the left part of a row.
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0)
            return false;
    }
    return true;
}

QImage blankBinary(int width, int height)
{
    QImage binary(width, height, QImage::Format_Grayscale8);
    // For an 8-bit format the number is stored as the pixel's value, so each pixel becomes 255,
    // which is paper.
    binary.fill(255);
    return binary;
}

// Writes one value into a rectangle of a one-byte picture. Nothing is clipped, so the rectangle
// must lie inside the picture. Later calls overwrite earlier ones, and the helpers below use that
// order to draw a shape and then hollow it out.
void setPixels(QImage &binary, const QRect &r, int value)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, so the loops
    // include them: QRect(50, 10, 2, 81) covers x = 50 to 51 and y = 10 to 90.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            binary.scanLine(y)[x] = uchar(value);
    }
}

// A box's right border two pixels wide down x = 50-51, and a line two pixels wide meeting it
// along y = 50-51 from the right: what a handle is drawn over.
QImage borderAndLine()
{
    QImage binary = blankBinary(120, 100);
    // The border spans y = 10 to 90, well beyond a handle covering y = 45 to 55, so it is seen to
    // run on above and below it.
    setPixels(binary, QRect(50, 10, 2, 81), 0);
    // The line starts at x = 52, directly beside the border's second column, and ends at x = 100.
    // The two therefore touch without overlapping.
    setPixels(binary, QRect(52, 50, 49, 2), 0);
    return binary;
}

// The border and line with a handle over their meeting, centred on it: an outline around a fill
// lighter than the threshold, as a light picture shows it, its sides as thick as given.
QImage withOutlinedHandle(int leftSide, int rightSide)
{
    QImage binary = borderAndLine();
    // The square covers 45 to 55 both ways. Its middle is 50, the first of the two columns of the
    // border and of the two rows of the line.
    const QRect handle(45, 45, 11, 11);
    setPixels(binary, handle, 0);
    // Clearing 46 to 54 also wipes out the border and the line inside the square, so whoever
    // removes the handle has to draw them again there.
    setPixels(binary, handle.adjusted(1, 1, -1, -1), 255);
    // A thicker side grows outwards and leaves the 9 x 9 inside as it is: leftSide = 2 gives x =
    // 44 and 45, leftSide = 1 just x = 45. It covers the rows 46 to 54, so the outline's top and
    // bottom rows keep their width of 11.
    setPixels(binary, QRect(handle.left() - leftSide + 1, 46, leftSide, 9), 0);
    // The right side starts on the outline's own column, x = 55, and grows to the right, so
    // rightSide = 2 adds x = 56 above and below the line.
    setPixels(binary, QRect(handle.right(), 46, rightSide, 9), 0);
    return binary;
}

// As a dark picture shows it, inverted: a solid fill inside an outline of paper, which cuts the
// border and the line.
QImage withRingedHandle()
{
    QImage binary = borderAndLine();
    // The 11 x 11 square is turned to paper first and its 9 x 9 middle to ink after that. What
    // remains is a ring of paper one pixel wide at 45 and 55, so the border breaks at y = 45 and y
    // = 55 and the line at x = 55.
    setPixels(binary, QRect(45, 45, 11, 11), 255);
    setPixels(binary, QRect(46, 46, 9, 9), 0);
    return binary;
}

// A binary picture drawn in text, # for ink, with a margin of paper around it.
QImage fromRows(const QStringList &rows)
{
    // Each character lands 20 pixels further right and down than its place in the text, so column
    // 17 of row 0 is the pixel (37, 20). Coordinates given beside such a picture have to include
    // this margin.
    const int margin = 20;
    // The first row sets the width for all of them. The list must not be empty, and no later row
    // may be longer than the first.
    QImage binary = blankBinary(int(rows.first().size()) + 2 * margin, int(rows.size()) + 2 * margin);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.at(y).size(); ++x) {
            if (rows.at(y).at(x) == u'#')
                binary.scanLine(y + margin)[x + margin] = 0;
        }
    }
    return binary;
}

} // namespace

// Qt Test finds the private slots by name. A slot ending in _data fills a table, and the slot with
// the same name without that ending then runs once per row, fetching the columns with QFETCH. The
// names in a pair and the column names and types have to match, as they are looked up at run time
// and not by the compiler.
class TestRasterPreparation : public QObject
{
    Q_OBJECT

private slots:
    void workingSize_data();
    void workingSize();
    void singleGrey_data();
    void singleGrey();
    void thresholdIsClamped();
    void lightOnDarkComesOutDarkOnLight();
    void closingFillsGapsAndGrowsDots();
    void tinyPicturesSkipTheClosing();
    void pixelFormatsGiveTheSameWorkingImage_data();
    void pixelFormatsGiveTheSameWorkingImage();
    void thresholdStepsUnderAFill_data();
    void thresholdStepsUnderAFill();
    void selectionHandles_data();
    void selectionHandles();
    void handlesAsThresholded_data();
    void handlesAsThresholded();
};

void TestRasterPreparation::workingSize_data()
{
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("working");
    // A side over 3600 is kept while the picture has no more pixels than one of 3600 x 2400;
    // past that the picture is scaled down to those pixels, or to fit 3600, whichever is larger.
    QTest::newRow("wide, within the pixels") << QSize(4000, 2000) << QSize(4000, 2000);
    // 4320 x 2000 is 8,640,000 pixels, exactly as many as 3600 x 2400, and the limit itself still
    // counts as within.
    QTest::newRow("wide, at the pixels") << QSize(4320, 2000) << QSize(4320, 2000);
    // One column more makes 8,642,000 pixels. The factor is sqrt(8,640,000 / 8,642,000), about
    // 0.99988, which gives 4320.5 x 1999.8. Both sides are cut down, not rounded, so the result
    // stays within the pixels.
    QTest::newRow("wide, over") << QSize(4321, 2000) << QSize(4320, 1999);
    // Twice the pixels means a factor of sqrt(1/2), giving 5656.9 x 1527.4 and so 5656 x 1527.
    // Fitting the longer side to 3600 would leave only 3600 x 972, so the larger picture is taken.
    QTest::newRow("wide, twice the pixels") << QSize(8000, 2160) << QSize(5656, 1527);
    QTest::newRow("tall, within the pixels") << QSize(1000, 7200) << QSize(1000, 7200);
    // 14,400,000 pixels give a factor of sqrt(0.6), about 0.7746, hence 1549 x 5577. The rule is
    // the same for height as for width.
    QTest::newRow("tall, over") << QSize(2000, 7200) << QSize(1549, 5577);
    // Here fitting 3600 is the larger choice: its factor is 0.9, while the pixel count alone would
    // allow only sqrt(0.54), about 0.735, or 2939 a side.
    QTest::newRow("square, over") << QSize(4000, 4000) << QSize(3600, 3600);
    // This is 12,960,000 pixels, over the pixel count, but no side is over 3600, so the picture
    // keeps its size.
    QTest::newRow("at the limit") << QSize(3600, 3600) << QSize(3600, 3600);
    QTest::newRow("odd width") << QSize(37, 5) << QSize(37, 5);
    // The factor sqrt(0.96), about 0.9798, gives a width of 8818163 but would cut a height of 1
    // down to 0. The height is held at one row so that the result is not empty.
    QTest::newRow("one row kept") << QSize(9000000, 1) << QSize(8818163, 1);
    // An invalid size in both columns stands for a null picture that has to come back null.
    QTest::newRow("null") << QSize() << QSize();
}

void TestRasterPreparation::workingSize()
{
    QFETCH(QSize, input);
    QFETCH(QSize, working);
    // QSize() is -1 x -1, from which no picture can be made, so the null row passes a default
    // QImage instead.
    const QImage picture = input.isEmpty() ? QImage() : filled(input.width(), input.height(), 255);
    const QImage binary = binarizeImage(picture);
    // A null QImage reports 0 x 0 while the table holds QSize(), which is -1 x -1, so the expected
    // size is translated before comparing.
    QCOMPARE(binary.size(), working.isValid() ? working : QSize(0, 0));
    QCOMPARE(binary.isNull(), !working.isValid());
    if (!binary.isNull())
        QCOMPARE(binary.format(), QImage::Format_Grayscale8);
}

// No value splits a single grey: t = 128 and T = 124; below a mean of 110 it is inverted first.
void TestRasterPreparation::singleGrey_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("grey");
    QTest::addColumn<int>("value");
    // Neither width is a multiple of four, so the rows of the result carry padding. Both the short
    // and the long row have to come out right up to the last pixel.
    for (int width : {37, 101}) {
        // 109 is below the mean of 110, so it is inverted to 255 - 109 = 146. That is not below T
        // = 124, so it becomes paper.
        QTest::addRow("%d wide, 109 inverted to background", width) << width << 109 << 255;
        // At a mean of 110 nothing is inverted any more, and 110 is below 124, so the whole
        // picture becomes ink.
        QTest::addRow("%d wide, 110 is ink", width) << width << 110 << 0;
        QTest::addRow("%d wide, 123 is ink", width) << width << 123 << 0;
        // Only values below T are ink. A grey equal to T is background, which with the row before
        // pins the comparison to the exact value.
        QTest::addRow("%d wide, 124 is background", width) << width << 124 << 255;
        QTest::addRow("%d wide, black comes out white", width) << width << 0 << 255;
    }
}

void TestRasterPreparation::singleGrey()
{
    QFETCH(int, width);
    QFETCH(int, grey);
    QFETCH(int, value);
    const QImage binary = binarizeImage(filled(width, 9, grey));
    // Every pixel has to have the expected value, 333 of them for a width of 37, so a single wrong
    // one at the end of a row fails the test.
    QCOMPARE(countOf(binary, value), width * 9);
}

// Two levels split at the lower one; T = t - 4 held within 80..220.
void TestRasterPreparation::thresholdIsClamped()
{
    // The small dark patch leaves the mean near 179, well over 110, so the picture is not inverted
    // and 60 stays the darker level.
    QImage faint = filled(101, 40, 200);
    {
        QPainter painter(&faint);
        painter.fillRect(10, 10, 30, 20, QColor(60, 60, 60));
    }
    // The split is at the lower level, t = 60, so T would be 56 and the patch, not being below it,
    // would be lost as paper. Held at 80, T makes it ink. The pixel (25, 20) lies inside the
    // patch, which covers x = 10 to 39 and y = 10 to 29.
    QCOMPARE(binarizeImage(faint).constScanLine(20)[25], uchar(0));  // 60 < T = 80

    // 240 splits best (t = 240): without the upper bound T = 236 would turn 222 into ink.
    QImage light = filled(101, 40, 255);
    {
        QPainter painter(&light);
        painter.fillRect(0, 0, 101, 16, QColor(240, 240, 240));
        // This single row of 222 is the one that tells the two cases apart, as it lies between the
        // upper bound of 220 and the unclamped 236. A grey below 220 would be ink either way and
        // one above 236 paper either way.
        painter.fillRect(0, 16, 101, 1, QColor(222, 222, 222));
    }
    // With T held at 220 none of the three greys is below it, so all 4040 pixels have to be paper.
    QCOMPARE(countOf(binarizeImage(light), 255), 101 * 40);
}

void TestRasterPreparation::lightOnDarkComesOutDarkOnLight()
{
    const QImage light = binarizeImage(diagramOn(Qt::white, Qt::black));
    // The background's mean is far below 110, so this picture is inverted before the threshold,
    // and its light lines come out as ink like those of the black-on-white drawing.
    const QImage dark = binarizeImage(diagramOn(QColor(30, 30, 40), QColor(230, 230, 230)));
    // The two results are saved for looking at; the checks below use the pictures in memory and
    // read nothing back from the folder.
    const QString folder = testsupport::outputDir(QStringLiteral("tst_rasterpreparation"));
    light.save(QDir(folder).filePath(QStringLiteral("light.png")));
    dark.save(QDir(folder).filePath(QStringLiteral("dark.png")));
    // The three probes are a corner outside the boxes, the left side of the first box at x = 20,
    // and the inside of that box below its caption. They have to be paper, ink and paper.
    QCOMPARE(dark.constScanLine(5)[5], uchar(255));
    QCOMPARE(dark.constScanLine(60)[20], uchar(0));
    QCOMPARE(dark.constScanLine(60)[80], uchar(255));
    const int lightInk = countOf(light, 0);
    // The counts may differ by less than a twentieth, since edge pixels are mixed from other
    // colours and can fall on the other side of the threshold. With 2,000 ink pixels in the light
    // picture the dark one may be off by up to 99.
    QVERIFY2(qAbs(countOf(dark, 0) - lightInk) < lightInk / 20,
             qPrintable(QStringLiteral("%1 against %2").arg(countOf(dark, 0)).arg(lightInk)));
}

void TestRasterPreparation::closingFillsGapsAndGrowsDots()
{
    QImage picture = filled(41, 31, 255);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        // With a pen one pixel wide drawRect() covers x = 5 to 25 and y = 5 to 20, one more each
        // way than the width and height given. The gap at (15, 5) is therefore on the top edge.
        painter.drawRect(5, 5, 20, 15);        // one pixel wide outline
        painter.setPen(Qt::white);
        painter.drawPoint(15, 5);              // a gap of one pixel in its top edge
        painter.setPen(Qt::black);
        painter.drawPoint(35, 25);             // an isolated dot
    }
    const QImage binary = binarizeImage(picture);
    // The gap has ink on both sides, at x = 14 and x = 16, and has to be filled by the closing.
    QCOMPARE(binary.constScanLine(5)[15], uchar(0));
    // outsideMask() gives 255 where the paper is reached from outside and 0 elsewhere. Were the
    // gap still open, the outside would run through it into the box, and (15, 12) would be 255
    // too.
    const QImage outside = outsideMask(binary);
    QCOMPARE(outside.constScanLine(12)[15], uchar(0));  // the box is closed
    // A pixel by the corner has to count as outside. Without this check a mask that is 0
    // everywhere would pass the one before.
    QCOMPARE(outside.constScanLine(1)[1], uchar(255));

    const auto ink = [&binary](int x, int y) { return binary.constScanLine(y)[x] == 0; };
    // The dot does not go back to one pixel: it keeps its four direct neighbours as a small plus
    // sign.
    QVERIFY(ink(35, 25) && ink(34, 25) && ink(36, 25) && ink(35, 24) && ink(35, 26));
    // The diagonal neighbours and the pixels two steps away have to stay paper, so the growth is
    // exactly one pixel and not a 3 x 3 block.
    QVERIFY(!ink(34, 24) && !ink(36, 26) && !ink(33, 25) && !ink(35, 27));
}

void TestRasterPreparation::tinyPicturesSkipTheClosing()
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // One black pixel among four leaves the mean near 191, so the picture is not inverted.
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    const QImage binary = binarizeImage(picture);
    QCOMPARE(binary.constScanLine(0)[0], uchar(0));
    // In a larger picture an isolated dot grows into its direct neighbours, so (1, 0) and (0, 1)
    // would be ink here. That they stay paper shows the closing was left out.
    QCOMPARE(binary.constScanLine(0)[1], uchar(255));
    QCOMPARE(binary.constScanLine(1)[0], uchar(255));
    QCOMPARE(binary.constScanLine(1)[1], uchar(255));
    // A single black pixel is the smallest picture there is. Its mean of 0 is below 110, so it is
    // inverted and comes out as paper.
    QCOMPARE(countOf(binarizeImage(filled(1, 1, 0)), 255), 1);
}

void TestRasterPreparation::pixelFormatsGiveTheSameWorkingImage_data()
{
    QTest::addColumn<QImage>("picture");
    // The opaque rows are all converted from one drawing, so they differ in how the pixels are
    // stored and not in what was painted.
    const QImage reference = diagramOn(Qt::white, Qt::black);
    QTest::newRow("ARGB32, opaque") << reference.convertToFormat(QImage::Format_ARGB32);
    QTest::newRow("RGB888") << reference.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("RGBA64") << reference.convertToFormat(QImage::Format_RGBA64);
    QTest::newRow("Grayscale16") << reference.convertToFormat(QImage::Format_Grayscale16);
    // Qt::transparent is black with an alpha of 0. If the alpha were ignored, the ground would be
    // black like the lines and the drawing would vanish; it has to be laid over white first.
    QTest::newRow("transparent background") << diagramOn(Qt::transparent, Qt::black, QImage::Format_ARGB32);
    QTest::newRow("transparent, premultiplied")
        << diagramOn(Qt::transparent, Qt::black, QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("transparent, 16 bits per channel")
        << diagramOn(Qt::transparent, Qt::black, QImage::Format_ARGB32).convertToFormat(QImage::Format_RGBA64);
}

// A picture in another pixel format, or drawn on a transparent background, binarises
// exactly like the same drawing on white.
void TestRasterPreparation::pixelFormatsGiveTheSameWorkingImage()
{
    QFETCH(QImage, picture);
    // The expected picture is made again for each row by the same drawing code, and each pixel has
    // to match. No tolerance is given, unlike in the light-on-dark test.
    QVERIFY(pixelsEqual(binarizeImage(picture), binarizeImage(diagramOn(Qt::white, Qt::black))));
}

void TestRasterPreparation::thresholdStepsUnderAFill_data()
{
    QTest::addColumn<bool>("block");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<int>("value");
    // A glow of grey 196 over half the picture lifts the split to 192, over the fill of 188.
    QTest::newRow("a highlighted row's fill") << true << QPoint(50, 62) << 255;
    QTest::newRow("the letters on it") << true << QPoint(27, 67) << 0;
    QTest::newRow("lines of that grey") << false << QPoint(50, 60) << 0;
}

// A highlighted row's fill just darker than the picture's split is paper: as ink it would join
// the letters on it into a block cutting the box's region apart. Lines of that grey stay ink.
void TestRasterPreparation::thresholdStepsUnderAFill()
{
    QFETCH(bool, block);
    QFETCH(QPoint, probe);
    QFETCH(int, value);
    // The white below the glow keeps the mean near 228, so this picture is not inverted.
    QImage picture = filled(200, 100, 255);
    {
        QPainter painter(&picture);
        // The glow fills rows 0 to 44. With T = 196 - 4 = 192 the glow itself is paper, but a fill
        // of 188 falls just below T and would be ink if the threshold stayed there.
        painter.fillRect(0, 0, 200, 45, QColor(196, 196, 196));
        if (block) {
            // The fill covers x = 20 to 59 and y = 60 to 79, and the letters x = 25 to 34 and y =
            // 65 to 69 within it. So the probe (50, 62) meets only the fill and (27, 67) only the
            // letters.
            painter.fillRect(20, 60, 40, 20, QColor(188, 188, 188));
            painter.fillRect(25, 65, 10, 5, QColor(40, 40, 40));
        } else {
            // Four lines two pixels high hold 1,440 pixels of this grey, against 750 left visible
            // in the block, yet they have to stay ink. The amount of the grey alone cannot decide
            // the step; the lines are thin where the fill is a wide area.
            for (const int y : {60, 70, 80, 90})
                painter.fillRect(10, y, 180, 2, QColor(188, 188, 188));
        }
    }
    // thresholdImage() is called directly, so the value read is that of the threshold step itself.
    // The cast to int makes a failure print a number instead of a character.
    QCOMPARE(int(thresholdImage(picture).constScanLine(probe.y())[probe.x()]), value);
}

void TestRasterPreparation::selectionHandles_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("handles");
    QTest::addColumn<QImage>("expected");
    // The expected picture is the border and line as they were before the handle was put on them.
    // Taking the outline away is not enough: x = 50 to 51 has to be inked again over y = 46 to 54,
    // and the line from x = 52 to 54.
    QTest::newRow("outlined, light") << withOutlinedHandle(1, 1) << 1 << borderAndLine();
    // The extra columns at x = 44 and x = 56 have to go as well, except where the line itself
    // passes x = 56 on the rows 50 and 51. Left behind, they would stand as two short strokes
    // beside the border.
    QTest::newRow("outlined, sides anti-aliased two pixels thick") << withOutlinedHandle(2, 2) << 1 << borderAndLine();
    // Here ink has to be both removed and added: the 9 x 9 fill goes except where the border and
    // line cross it, and the breaks the ring made at y = 45, y = 55 and x = 55 are filled again.
    QTest::newRow("solid in a ring of paper, dark") << withRingedHandle() << 1 << borderAndLine();

    // Lines crossing to close a square: they run on from its corners, not through its middle.
    QImage crossing = blankBinary(120, 100);
    for (const int at : {40, 50}) {
        // The lines at 40 and 50 enclose a square of 11 x 11 with 9 x 9 of paper inside, the very
        // size of the handle in the rows above. Size and shape alone therefore do not make a
        // handle.
        setPixels(crossing, QRect(at, 20, 1, 60), 0);
        setPixels(crossing, QRect(20, at, 60, 1), 0);
    }
    QTest::newRow("square closed by crossing lines") << crossing << 0 << crossing;
    // A square of the same size with nothing running up to it. The picture is its own expected
    // result, so not a pixel may change.
    QImage alone = blankBinary(120, 100);
    setPixels(alone, QRect(45, 45, 11, 11), 0);
    setPixels(alone, QRect(46, 46, 9, 9), 255);
    QTest::newRow("square on no border") << alone << 0 << alone;
    QImage noLine = borderAndLine();
    // The line is wiped before the square is drawn. In the other order the square's right side, at
    // x = 55 on the rows 50 and 51, would be wiped with it and the outline would be open.
    setPixels(noLine, QRect(52, 50, 49, 2), 255);
    setPixels(noLine, QRect(45, 45, 11, 11), 0);
    // Hollowing out the square also cuts the border between y = 46 and y = 54. As this is no
    // handle, the border has to stay cut and is not drawn on through it.
    setPixels(noLine, QRect(46, 46, 9, 9), 255);
    QTest::newRow("square on a border, no line meeting it") << noLine << 0 << noLine;
    // An optional end's circle on a line beside a crow's foot, thresholded at 75 %: its inside
    // is square and the line runs through it, but its caps run on no further.
    const QImage circle = fromRows({
        QStringLiteral("............###..............."),
        QStringLiteral("##........#######............."),
        QStringLiteral("####......#.....#............."),
        QStringLiteral("########.##.....##............"),
        QStringLiteral("###########.....##############"),
        QStringLiteral("###########.....##............"),
        QStringLiteral("####......#.....#............."),
        QStringLiteral("##........#######............."),
        QStringLiteral("............###..............."),
    });
    QTest::newRow("circle on a line") << circle << 0 << circle;
    // Selected at the application's size, thresholded: a pixel of the handle's outline drawn
    // thicker on its right, and the line's glow a pixel wider just out of it. Drawn on through
    // the handle, they made the line wider at the border than at its double bar: a crow's foot.
    QTest::newRow("outline thickened beside the line") << fromRows({
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral(".###########...##...##......"),
        QStringLiteral(".##........##..##...##......"),
        QStringLiteral(".##........#...##...##......"),
        QStringLiteral(".##........#...##...##......"),
        QStringLiteral(".##........##..##..###......"),
        QStringLiteral(".##........#################"),
        QStringLiteral(".##........##..##..###......"),
        QStringLiteral(".##........#...##...##......"),
        QStringLiteral(".##........#...##...##......"),
        QStringLiteral(".##........#...##...##......"),
        QStringLiteral(".###########...##...##......"),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
    }) << 1 << fromRows({
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##..###......"),
        QStringLiteral("......######################"),
        QStringLiteral("......##.......##..###......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##.......##...##......"),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
        QStringLiteral("......##...................."),
    });
    // The handle's right side is column 12. The spare pixels are in column 13, one row above and
    // one below the line on row 9. They have to go, so that the line runs one row thick from the
    // border up to the double bar, while the similar pixels in column 20, beside the bar's second
    // stroke, belong to the line and stay.
    QTest::newRow("line glowing beside the handle") << fromRows({
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral("..###########...##...##..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..##........##..##..###..........."),
        QStringLiteral("..##........######################"),
        QStringLiteral("..##........##..##..###..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..##........#...##...##..........."),
        QStringLiteral("..###########...##...##..........."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
    }) << 1 << fromRows({
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##..###..........."),
        QStringLiteral(".......###########################"),
        QStringLiteral(".......##.......##..###..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##.......##...##..........."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
        QStringLiteral(".......##........................."),
    });
}

// A selected line's handles are taken out of the thresholded picture, the border and the
// line drawn on through them as if unselected; squares that are no handles stay.
void TestRasterPreparation::selectionHandles()
{
    QFETCH(QImage, picture);
    QFETCH(int, handles);
    QFETCH(QImage, expected);
    // The call changes picture in place and returns a list with one entry for each handle taken
    // out, so it has to come before the comparison below. In rows expecting 0 handles the
    // comparison then proves that nothing was touched.
    QCOMPARE(eraseSelectionHandles(picture).size(), handles);
    QVERIFY(pixelsEqual(picture, expected));
}

// These pictures hold letters, circles and crow's feet cut off at their edges, so no whole
// expected picture is given as in the other table. A row states how many handles must be found and
// which stretch of the border must be ink afterwards. The last row holds no handle, and its
// stretch is ink from the start.
void TestRasterPreparation::handlesAsThresholded_data()
{
    // The pictures come from fromRows(), so ink is 0, paper is 255, and the pixels lie 20 further
    // right and down than in the text.
    QTest::addColumn<QImage>("picture");
    // The count guards both ways: two handles close together must not be taken for one, and
    // letters or circles beside them must not be counted as more.
    QTest::addColumn<int>("handles");
    // The stretch includes both end points and counts the margin. QLine(20, 27, 53, 27) is row 7
    // of the text from its first column to its 34th; QLine(37, 20, 37, 65) is column 17 from row 0
    // to row 45. Where the border is several pixels thick, one of its rows or columns is followed.
    QTest::addColumn<QLine>("border");
    // From the medium diagram selected, thresholded. Under a box: the outline's right side is a
    // pixel thicker below the border than above it.
    QTest::newRow("a side thicker over part of its length") << fromRows({
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral("............##########............"),
        QStringLiteral("...........###########............"),
        QStringLiteral("...........##........#............"),
        QStringLiteral("...........##........#............"),
        QStringLiteral("...........##........#............"),
        QStringLiteral("#############........#############"),
        QStringLiteral("#############........#############"),
        QStringLiteral("...........##........##..........."),
        QStringLiteral("...........##........##..........."),
        QStringLiteral("...........##........##..........."),
        QStringLiteral("...........###########............"),
        QStringLiteral("...........###########............"),
        QStringLiteral("................##................"),
        QStringLiteral("................##................"),
        QStringLiteral("...........############..........."),
        QStringLiteral("...........############..........."),
        QStringLiteral("...............###................"),
        QStringLiteral("................##................"),
        QStringLiteral("##################################"),
        QStringLiteral("##################################"),
    }) << 1 << QLine(20, 27, 53, 27);
    // Beside two rows: two handles on one border with five rows between them, the letters of a
    // type close by on the left.
    QTest::newRow("two handles close on one border") << fromRows({
        QStringLiteral(".#...##..........##..............."),
        QStringLiteral(".##..##..........##..............."),
        QStringLiteral("..#####..........##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral("............############.........."),
        QStringLiteral("###.......####........##.........."),
        QStringLiteral("##........####........#####......."),
        QStringLiteral("#......##.####........########...."),
        QStringLiteral("##....#####.##........############"),
        QStringLiteral("##...##..##.##........############"),
        QStringLiteral("#....##..##.##........############"),
        QStringLiteral("#...##...##.##........########...."),
        QStringLiteral("#...##...##.##........#####......."),
        QStringLiteral("#...##..##..##........##.........."),
        QStringLiteral("###..#####..############.........."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral("............############..##...##."),
        QStringLiteral("............##........##..##...##."),
        QStringLiteral("............##........##..##...##."),
        QStringLiteral("............##........##..##...##."),
        QStringLiteral("............##........############"),
        QStringLiteral("............##........############"),
        QStringLiteral(".#####......##........############"),
        QStringLiteral(".##..##.....##........##..##...###"),
        QStringLiteral(".##..##.....##........##..##...###"),
        QStringLiteral(".##..##.....##........##..##...###"),
        QStringLiteral(".##..##.....############..##...##."),
        QStringLiteral(".##..##..........##...........###."),
        QStringLiteral(".#####...........##...........##.."),
        QStringLiteral(".##..............##...........##.."),
        QStringLiteral(".##..............##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
    }) << 2 << QLine(37, 20, 37, 65);
    // The same on a dark ground, inverted: each handle a solid square in a ring of paper, the
    // lower one's cutting the border a few rows under the upper one.
    QTest::newRow("two handles close on one border, dark") << fromRows({
        QStringLiteral(".#...##..........##..............."),
        QStringLiteral(".##..##..........##..............."),
        QStringLiteral("..#####..........##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................................."),
        QStringLiteral("##........##..########............"),
        QStringLiteral(".#........##..########..###......."),
        QStringLiteral("..........#...########..######...."),
        QStringLiteral("##....#####...########..##########"),
        QStringLiteral("#....##..##...########..##########"),
        QStringLiteral("#....##..##...########..##########"),
        QStringLiteral("#....#...##...########..######...."),
        QStringLiteral("#...##...#....########..###......."),
        QStringLiteral("#...##..##....########............"),
        QStringLiteral("###..#####........................"),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##..............."),
        QStringLiteral(".................##............#.."),
        QStringLiteral("..........................##...##."),
        QStringLiteral("..............########....##...##."),
        QStringLiteral("..............########....##...##."),
        QStringLiteral("..............########....##...##."),
        QStringLiteral("..............########..##########"),
        QStringLiteral("..............########..##########"),
        QStringLiteral(".#####........########..##########"),
        QStringLiteral(".##..##.......########....##...###"),
        QStringLiteral(".##..##.......########....##...###"),
        QStringLiteral(".##..##.......########....##...###"),
        QStringLiteral(".##..##...................##...##."),
        QStringLiteral(".##..##..........##........#..###."),
        QStringLiteral(".#####...........##...........##.."),
        QStringLiteral(".##..............##...........##.."),
        QStringLiteral(".##..............##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
        QStringLiteral(".................##...........##.."),
    }) << 2 << QLine(37, 20, 37, 65);
    // At 75 % on dark the outline is thin enough for the border to touch the fill through it:
    // below the handle here, the circle and the foot it covers half of on its left.
    QTest::newRow("border touching the fill, dark, 75 %") << fromRows({
        QStringLiteral("........................##........####"),
        QStringLiteral("........................##.......##..#"),
        QStringLiteral("........................##.......##..."),
        QStringLiteral("........................##.......##..#"),
        QStringLiteral("........................##........###."),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##.......#####"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral(".......####..........................."),
        QStringLiteral(".....###..##........#.#######........."),
        QStringLiteral(".....##....##....####.#######........."),
        QStringLiteral("######......#########.#######......###"),
        QStringLiteral("######......#########.#######.....####"),
        QStringLiteral("....##.....##..######.#######.....##.."),
        QStringLiteral(".....##....##.....###.#######.....##.."),
        QStringLiteral("......######..........######......#..."),
        QStringLiteral("........##...............#........#..."),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##............"),
        QStringLiteral("........................##.........#.."),
        QStringLiteral("........................##.........#.."),
        QStringLiteral("........................##........##.."),
        QStringLiteral("........................##........###."),
        QStringLiteral("........................##.........##."),
        QStringLiteral("........................##.........##."),
    }) << 1 << QLine(45, 20, 45, 49);
    // A handle on a box's bottom: the border touches the fill on one side.
    QTest::newRow("border touching the fill at a side, dark, 75 %") << fromRows({
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".................................."),
        QStringLiteral(".............#######.............."),
        QStringLiteral(".............#######.............."),
        QStringLiteral(".............#######.............."),
        QStringLiteral("####################.#############"),
        QStringLiteral(".............#######.............."),
        QStringLiteral(".............#######.............."),
        QStringLiteral("..............######.............."),
        QStringLiteral(".................................."),
        QStringLiteral("................##................"),
        QStringLiteral("............#########............."),
        QStringLiteral("............#########............."),
        QStringLiteral("................##................"),
        QStringLiteral("##################################"),
        QStringLiteral("##################################"),
        QStringLiteral("............#########............."),
        QStringLiteral("................##................"),
    }) << 1 << QLine(20, 31, 53, 31);
    // A crow's foot's prongs touch the fill too, on the row over the first one framed alike.
    QTest::newRow("foot touching the fill, dark, 75 %") << fromRows({
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##......###."),
        QStringLiteral("..................##........#."),
        QStringLiteral("..................##........#."),
        QStringLiteral("..................##........#."),
        QStringLiteral("..................##........#."),
        QStringLiteral("........#.........#.........##"),
        QStringLiteral(".......##.......######.......#"),
        QStringLiteral(".......##...##########........"),
        QStringLiteral(".......#######.#######........"),
        QStringLiteral("######################....####"),
        QStringLiteral("##############.#######.....###"),
        QStringLiteral(".......##.############........"),
        QStringLiteral(".......##....#.#######........"),
        QStringLiteral(".......##....................."),
        QStringLiteral("..................##.........."),
        QStringLiteral("..................##.........#"),
        QStringLiteral("..................##........##"),
        QStringLiteral("..................##........##"),
        QStringLiteral("..................##........##"),
    }) << 1 << QLine(38, 20, 38, 43);
    // At 125 % on dark the fill's first and last rows are a pixel short at one end.
    QTest::newRow("fill's corners cut, dark, 125 %") << fromRows({
        QStringLiteral("###.............###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("........................................"),
        QStringLiteral("............##########.................."),
        QStringLiteral(".......##...###########.##.............#"),
        QStringLiteral(".......##...###########.#####.........##"),
        QStringLiteral(".......##...###########.########.....###"),
        QStringLiteral("...######...###########.############.###"),
        QStringLiteral("..#######...###########.################"),
        QStringLiteral(".##...##....###########.################"),
        QStringLiteral(".##...##....###########.################"),
        QStringLiteral(".##...##....###########.########.....###"),
        QStringLiteral("##....##....###########.#####.........##"),
        QStringLiteral("##...###....###########.##.............#"),
        QStringLiteral("###.###.....##########.................."),
        QStringLiteral(".######................................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("................###....................."),
        QStringLiteral("...........................###...###...."),
        QStringLiteral("............##########.....###...###...."),
        QStringLiteral("............###########....###...###...."),
        QStringLiteral("............###########....###...###...."),
        QStringLiteral("............###########....###...###...."),
        QStringLiteral("............###########....###...###...."),
        QStringLiteral("............###########.################"),
        QStringLiteral("............###########.################"),
        QStringLiteral("##..........###########....###...#######"),
        QStringLiteral("###.........###########....###...#######"),
        QStringLiteral(".##.........###########....###...#####.."),
        QStringLiteral("..#.........###########....###...####..."),
        QStringLiteral("..#.........##########.....###...###...."),
        QStringLiteral("..#........................###...###...."),
        QStringLiteral(".##.............###..............###...."),
        QStringLiteral(".##.............###..............##....."),
        QStringLiteral("##..............###.............###....."),
        QStringLiteral("................###.............###....."),
        QStringLiteral("................###.............###....."),
        QStringLiteral("................###.............###....."),
        QStringLiteral("................###.............###....."),
        QStringLiteral("................###.............###....."),
        QStringLiteral("................###.............###....."),
    }) << 2 << QLine(37, 20, 37, 71);
    // Further on, both ends of those rows are short.
    QTest::newRow("fill's corners cut at both ends, dark, 125 %") << fromRows({
        QStringLiteral("......................##.............##."),
        QStringLiteral("......................##.............###"),
        QStringLiteral("......................##..............##"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##............####"),
        QStringLiteral("......................##............####"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("....###................................."),
        QStringLiteral("....###...........##########............"),
        QStringLiteral("....###.......##.############..........."),
        QStringLiteral("....###....#####.############..........."),
        QStringLiteral("....###..#######.############..........."),
        QStringLiteral("....############.############..........."),
        QStringLiteral("################.############..........#"),
        QStringLiteral("################.############.........##"),
        QStringLiteral("....############.############.........##"),
        QStringLiteral("....###.########.############..........#"),
        QStringLiteral("....###....#####.############..........."),
        QStringLiteral("....###.......##.############.........#."),
        QStringLiteral("....###...........##########.........###"),
        QStringLiteral("....###...............................##"),
        QStringLiteral(".....................###................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral(".....................###................"),
        QStringLiteral("........................................"),
        QStringLiteral("#.................##########............"),
        QStringLiteral("#.............##.############..........."),
        QStringLiteral("##.........#####.############..........."),
        QStringLiteral("###......#######.############..........."),
        QStringLiteral("###.############.############..........."),
        QStringLiteral(".###############.############..........."),
        QStringLiteral(".###############.############..........."),
        QStringLiteral("###.############.############..........#"),
        QStringLiteral("###......#######.############.........##"),
        QStringLiteral("##.........#####.############.........##"),
        QStringLiteral("#.............##.############.........##"),
        QStringLiteral("#.................##########..........##"),
        QStringLiteral(".....................................##."),
        QStringLiteral(".....................###.............##."),
        QStringLiteral("......................##.............###"),
        QStringLiteral("......................##.............###"),
        QStringLiteral("......................##.............##."),
        QStringLiteral("......................##............##.."),
        QStringLiteral("......................##............##.."),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
        QStringLiteral("......................##................"),
    }) << 2 << QLine(42, 20, 42, 75);
    // Circles on lines drawn side by side, from the wide diagram: the inside of one, cut by
    // neither line, is as high as wide once its first and last rows count, but they are short
    // at both ends. No handle.
    QTest::newRow("circles on lines side by side") << fromRows({
        QStringLiteral("####################.......###################.."),
        QStringLiteral("####################.......###################.."),
        QStringLiteral("####################.......###################.."),
        QStringLiteral("..................##.......##..#########....##.."),
        QStringLiteral("..................###.....##...##....######.##.."),
        QStringLiteral("...................#########...##......#######.."),
        QStringLiteral("....................######.....##.........####.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("....................######.....##.........####.."),
        QStringLiteral("...................#########...##......#######.."),
        QStringLiteral("..................###.....##...##....######.##.."),
        QStringLiteral("..................##.......##..#########....##.."),
        QStringLiteral("####################.......###################.."),
        QStringLiteral("####################.......###################.."),
        QStringLiteral("####################.......###################.."),
        QStringLiteral("..................##.......##..#########....##.."),
        QStringLiteral("..................###.....##...##....######.##.."),
        QStringLiteral("...................#########...##......#######.."),
        QStringLiteral("....................######.....##.........####.."),
        QStringLiteral("#########################......##...........##.."),
        QStringLiteral("############################...##...........##.."),
        QStringLiteral("#############################..##...........##.."),
        QStringLiteral("...........................###.##...........##.."),
        QStringLiteral(".............................####...........##.."),
        QStringLiteral("..............................###...........##.."),
        QStringLiteral("..............................###...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................##...........##.."),
        QStringLiteral("...............................###..........##.."),
        QStringLiteral("...............................###..........##.."),
    }) << 0 << QLine(22, 36, 39, 36);
}

// Handles as the application's pictures show them once thresholded: each is taken out and the
// border runs on through it unbroken.
void TestRasterPreparation::handlesAsThresholded()
{
    QFETCH(QImage, picture);
    QFETCH(int, handles);
    QFETCH(QLine, border);
    // The handles are taken out of picture here, so the walk below sees the border as it was drawn
    // on. Before the call the stretch has breaks: in the row with the border touching the fill at
    // a side, (40, 31) is paper and has to become ink.
    QCOMPARE(eraseSelectionHandles(picture).size(), handles);
    // Each difference is reduced to its sign, so the walk moves one pixel at a time: QLine(20, 27,
    // 53, 27) gives the step (1, 0), and QLine(37, 20, 37, 65) gives (0, 1). The line must be
    // level, upright or at 45 degrees, as otherwise the walk would miss its end point and not
    // stop.
    const QPoint step((border.dx() > 0) - (border.dx() < 0), (border.dy() > 0) - (border.dy() < 0));
    // The end is one step past p2, so that p2 itself is checked too: x = 20 to 53 makes 34 pixels.
    // If both ends were the same point the step would be zero and no pixel would be looked at. The
    // message names the first pixel without ink.
    for (QPoint p = border.p1(); p != border.p2() + step; p += step)
        QVERIFY2(picture.constScanLine(p.y())[p.x()] == 0, qPrintable(QStringLiteral("no ink at %1, %2").arg(p.x()).arg(p.y())));
}

// The macro's main() creates the application object before running the tests, and painting text
// needs one for the fonts. The .moc file is included at the end because a class with Q_OBJECT is
// defined in this source file and not in a header, and its generated code has to see that
// definition.
QTEST_MAIN(TestRasterPreparation)
#include "tst_rasterpreparation.moc"
