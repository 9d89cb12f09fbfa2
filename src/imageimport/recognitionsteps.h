#pragma once

// The steps of image import, for the library's own files and for the tests. Each is a free
// function of plain data; the public entry points are in imageimport.h.

#include "boxtouchindex.h"
#include "connectornetwork.h"
#include "glyphtemplatecache.h"
#include "glyphtemplateset.h"
#include "imageimport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QImage;
QT_END_NAMESPACE

class EntityItem;

// A rectangle or point with a coordinate that is infinite or not a number counts as absent.
// A rectangle also needs finite right and bottom edges, so its centre and its distances to
// other finite rectangles stay numbers.
inline bool isFinitePoint(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

inline bool isFiniteRect(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && std::isfinite(rect.x() + rect.width())
        && std::isfinite(rect.y() + rect.height());
}

// Geometry and name scores

// (min x, min y, max x - min x, max y - min y) of the finite points; (0, 0, 0, 0) for none.
QRectF pointsBoundingBox(const QList<QPointF> &points);

// Whether a polygon outlines a box: at least 28 x 18, with 70 % of its points near the edges.
bool isBoxOutline(const QList<QPointF> &points);

// Distance from p to the box, 0 inside it or on its edge.
double distanceToBox(const QRectF &box, const QPointF &p);

// Index of the first box nearest to point, nearer than limit; -1 when none is.
int nearestBoxIndex(const QList<QRectF> &boxes, const QPointF &point, double limit);

// The whole pixels of r as QRectF::toRect rounds them, grown by margin and clipped to bounds
// (inclusive corners); an empty rectangle when they do not meet or an edge is not a number.
// Edges beyond 2^30 are clamped before rounding, so no conversion overflows.
QRect clippedPixelRect(const QRectF &r, const QRect &bounds, int margin = 0);

// r, given in the coordinates of source, on the pixels of picture: rounded as QRectF::toRect,
// grown by margin, clipped to the picture (inclusive corners); empty when they do not meet.
QRect mapRectToImage(const QRectF &r, const QImage &picture, const QRectF &source, int margin);

// How much two names agree: the shorter length when one starts with the other, 8 when one
// of at least 4 characters lies inside the other, else 0.
double nameMatchScore(const QString &a, const QString &b);

// Word repair and name rules

QString cleanRecognizedText(const QString &text);
bool isIdColumnName(const QString &name);
QString fixMisreadWord(const QString &word);
// A word's parts between underscores that read as numbers but for letters shaped like digits,
// with those letters read as the digits.
QString withNumberPartsRead(QString word);
// A picture's titles and names read with a capital I starting a word of small letters, a
// capital L between small letters or a 1 starting a name before them, where they show no other
// capital, with each read as the l it is drawn like ("Iine1", "skilLs", "1ocations"); an I or
// 1 before d, n, s or t stays ("Id", "Index", "1st").
void readLettersLikeSmallL(QList<RecognizedEntity> &entities);
// Each entity's names read as its own id but for one letter ("order_ltne_id" in order_line)
// taken for that id: its title and "_id", read right on the title's band. A name another
// entity's names repeat stays: there it is the title that is misread. Then a name a letter off
// one other entity's id ("lnvoice_id"), or one with spaces read in it ("in voice_id"), is
// taken for it.
void readOwnIdNames(QList<RecognizedEntity> &entities);
// Each title a letter off the stem of an id name read alike in two boxes or more
// ("sales_crder" where two boxes read "sales_order_id") taken for that stem, or its plural,
// where no title is it and no name refers to the title as it is read: two readings agree
// and the title's one does not. So too a long word of a title joining two ("emoloyee_skills").
void readTitlesFromRepeatedIds(QList<RecognizedEntity> &entities);
bool startsWithTypeWord(const QString &word);
// A word whose letters are a data type's of at least 4 letters but for one misread (two in one
// of 7 letters or more; or r and n for m, m for i and n), repaired: "uuld" is "uuid",
// "numerlc(10,2)" "numeric(10,2)", "ihtoger" "integer"; empty for any other.
QString repairedTypeWord(const QString &word);
bool isRepeatedLetterNoise(const QString &text);
QString compactLowerName(const QString &name);
QString nameStem(const QString &name);

// A key row of a target entity: (name, type).
using KeyRow = QPair<QString, QString>;

// How strongly an attribute name refers to the target entity by its title or key rows.
double foreignKeyMatchScore(const QString &attributeName, const QString &targetTitle,
                            const QList<KeyRow> &keyRows);
// A name scoring this against a title (Customer_ID against customers: 14) names its id.
constexpr double KeyNameScore = 8.0;
// Whether a name reads as an id: an id column's name, or one ending in "id".
bool isIdLikeName(const QString &name);
// Whether an id-like name refers to an entity other than self by its title.
bool refersToOtherEntity(const QString &name, qsizetype self, const QList<RecognizedEntity> &entities);
// The pairs of entities where a row of one names the other: an id-like name whose best match
// among all titles, its own entity's included, is that other entity's alone, plainly
// (KeyNameScore).
NamedBoxPairs namedBoxPairs(const QList<RecognizedEntity> &entities);

// Reading order

// Row tolerance of entity building, in units.
constexpr double FixedRowTolerance = 4.0;

// Row tolerance derived from a line height.
inline double scaledRowTolerance(double lineHeight)
{
    return 0.45 * lineHeight;
}

// Whether a comes before b: upper row first when the vertical centres differ by more than
// tolerance, otherwise the left one first. Not transitive.
bool precedesInRows(const TextFragment &a, const TextFragment &b, double tolerance);

// The reading orders, each std::sort over the whole list with its test.
void sortByRows(QList<TextFragment> &fragments, double tolerance);
void sortByCentres(QList<TextFragment> &fragments);
void sortByLeftEdges(QList<TextFragment> &fragments);

// Box merging and attribute lines

// Candidates beyond this many (the largest that pass the size and shape filter) are dropped.
constexpr int MaxMergeCandidates = 20000;

// Whether two stacked rectangles, the upper one first, are seen to lie apart (background
// between them), so that they are two boxes and not the parts of one.
using StackedApart = std::function<bool(const QRectF &upper, const QRectF &lower)>;

// The entity boxes among candidate rectangles: filtered, near-copies united, nested ones
// dropped, stacked parts (title band over body) joined unless apart tells they lie apart.
QList<QRectF> mergeRectangles(const QList<QRectF> &candidates, const StackedApart &apart = {});

// The joining of stacked parts alone, applied to boxes in place.
void joinStackedBoxes(QList<QRectF> &boxes, const StackedApart &apart = {});

// Whether two boxes are parts of one stacked box (title band and body).
bool areStackedParts(const QRectF &first, const QRectF &second);

// Splits one recognised line into a name and a type; the type is empty when the line
// names none.
RecognizedAttribute parseAttributeLine(const QString &line);

// The strongest reference of one of from's attribute names to to's title.
double entityForeignKeyScore(const RecognizedEntity &from, const RecognizedEntity &to);

// Entity building and the exchange document

// Attaches the fragments to the boxes they lie in; the first line of a box becomes its
// title, the others its attribute rows.
void assembleEntities(QList<RecognizedEntity> &entities, QList<TextFragment> fragments);

// The diagram exchange document of a recognised diagram, entities placed at a size
// normalised to the picture.
QJsonObject buildRecognizedDiagramJson(const RecognizedDiagram &result);

// Raster preparation

// Pictures wider or taller than this are worked on scaled down to fit, unless they have no
// more pixels than WorkingPixelLimit: a drawing wider than it is tall keeps its lines apart
// and its crossings and line ends as drawn, at the cost of a picture of 3600 x 2400. A
// larger one is scaled down to that many pixels, or to fit this, whichever keeps more.
constexpr int WorkingSizeLimit = 3600;
constexpr qint64 WorkingPixelLimit = qint64(WorkingSizeLimit) * 2400;

// The longest side the working image of a picture of size keeps.
int workingSideLimit(const QSize &size);

// size scaled down, its aspect kept, to hold about `pixels` pixels (at least one a side).
QSize fittedWithinPixels(const QSize &size, qint64 pixels);

// The black-and-white working image of a picture (Grayscale8, ink 0, background 255), at
// most workingSideLimit pixels on either side; null for a null picture. Transparent pixels
// count as white.
QImage binarizeImage(QImage picture);

// The two stages of binarizeImage. The thresholded image keeps the strokes as drawn, which
// text is read from; closing thickens them and shuts small gaps, which box borders need but
// which fills the counters of small letters and joins neighbouring ones. Text is read from
// a picture thresholded with a sizeLimit above its size, at its own resolution.
QImage thresholdImage(QImage picture, int sizeLimit = WorkingSizeLimit);
// The grey picture thresholdImage splits, a dark one inverted so that ink is dark (inverted
// tells which), and its split.
QImage inkGreyImage(QImage picture, int sizeLimit = WorkingSizeLimit, bool *inverted = nullptr);
QImage thresholdGrey(const QImage &grey);
// The grey under which thresholdGrey makes a pixel of grey ink.
int inkThreshold(const QImage &grey);
QImage closeInk(QImage binary);
// Takes out of a thresholded picture the square handles a selected line draws over the border
// at its ends, drawing the border and the line on through each: a handle's outline is read as
// an end mark, and its sides as lines leaving the box. The handles' squares are given back.
QList<QRect> eraseSelectionHandles(QImage &thresholded);

// Raster boxes and connectors

// At most this many links are kept per picture.
constexpr int MaxRasterLinks = 10000;

// The raster route: boxes, their text and the connectors between them replace out's
// entities and links. False, with out unchanged, for a null picture or when no box is found.
bool detectRasterBoxes(const QImage &picture, RecognizedDiagram &out);

// 255 where a background pixel of the working image is connected to its border, else 0.
QImage outsideMask(const QImage &working);

// Which region found by findRegions each pixel belongs to. A region closed off by lines
// bending round a box's corner has that box's text inside its rectangle, but not inside
// itself.
class RegionLabels
{
public:
    RegionLabels() = default;
    RegionLabels(int width, int height);
    // The pixels of the next region found, bounded by region.
    void add(const QRect &region, const std::vector<int> &pixels);
    void markOutside(int pixel);
    // Whether the nearest labelled pixel at or left of (x, y), no further left than left, lies
    // in the region bounded by r: ink found there is inside that region.
    bool insideFrom(int x, int y, int left, const QRect &r) const;

private:
    static constexpr quint16 None = 0xffff;
    static constexpr quint16 Outside = 0xfffe;
    int m_width = 0;
    std::vector<quint16> m_of;
    QList<QRect> m_regions;
};

// Bounding rectangles of the 4-connected regions of pixels non-zero in mask and zero in
// excluded, of at least 280 pixels, in the order their first pixel is met row by row.
// With pixelCounts, each region's number of pixels is listed there too; with spanCounts, the
// sum over its rows of the reach from its leftmost to its rightmost pixel; with filledCounts,
// its pixels and the ink (zero in mask) lying between them along its rows, as the letters
// inside a box do; with labels, the region of each pixel.
QList<QRect> findRegions(const QImage &mask, const QImage &excluded, QList<int> *pixelCounts = nullptr,
                         QList<int> *spanCounts = nullptr, QList<int> *filledCounts = nullptr,
                         RegionLabels *labels = nullptr);

// The regions whose rows reach across most of their rectangle: a box's region does, letters
// inside it aside, while background closed off by lines bending round other lines steps in
// and out. spanCounts are those findRegions gave for found, of which regions is a part.
QList<QRect> withoutUnevenRegions(const QList<QRect> &regions, const QList<QRect> &found,
                                  const QList<int> &spanCounts);

// The regions without those that only wrap around part of a box: a self relationship's line
// leaves a box and comes back to it, closing off background that fills little of its own
// rectangle, and that rectangle overlaps the box's regions without holding them. The counts
// are those findRegions gave as filledCounts: a box's rows of text leave its region's pixels
// a bare two thirds of its rectangle in a dense picture.
QList<QRect> withoutLoopRegions(const QList<QRect> &regions, const QList<int> &filledCounts);

// The regions without the empty ones that lie beside a box with ink inside without being
// one of its compartments (lined up above or below it): background closed off by lines that
// leave the box has nothing in it. An empty region on its own is kept: it is a box.
// With labels, only ink inside a region itself counts, not what its rectangle holds besides.
QList<QRect> withoutStrayEmptyRegions(const QImage &working, const QList<QRect> &regions,
                                      const RegionLabels *labels = nullptr);

// The regions without those closed off by lines that cross: at a corner of such a region a
// line runs on past it both ways, which the closed corners of a box never do. inked: the
// picture thresholded before closing, whose letters lie apart.
// labels: as for withoutStrayEmptyRegions.
QList<QRect> withoutCrossedRegions(const QImage &working, const QImage &inked, const QList<QRect> &regions,
                                   const RegionLabels *labels = nullptr);

// The regions without those whose rectangle holds another region: background closed off
// by lines running around boxes, or a frame drawn around a group of them, is no box.
QList<QRect> withoutEnclosingRegions(const QList<QRect> &regions);

// Whether p lies in image and is ink (0) in the one-byte working or thresholded image.
bool inkIn(const QImage &image, const QPoint &p);
bool inkAt(const QImage &working, int x, int y);

// Whether ink lies inside box, a few pixels in from its border.
bool hasInkInside(const QImage &working, const QRectF &box);

// One pixel's step out from a box's side: left, right, top, bottom.
inline constexpr std::array<QPoint, 4> SideSteps = {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)};
// The side of box that contact lies beyond, an index of SideSteps.
int contactSide(const QRectF &box, const QRect &contact);

// Each box grown, side by side, until the pixels it covers for tracing take the whole of its
// border line: a picture drawn larger has borders thicker than the cover's margin, and the
// rest of the border would be traced as a line running round the box into every line
// meeting it. A line running beside the border that drawn (the picture as drawn) shows apart
// from it, and that turns off before the side's end, is left out.
QList<QRectF> withWholeBorders(const QImage &working, const QList<QRectF> &boxes, const QImage &drawn);

// The working image with the background opened again that the picture as drawn shows between
// a box's border and a line running beside it a few pixels out, which closing fills: a pixel
// wide beside any line, wider beside a line that passes the box (turning away from the side
// at one end, running on past the side's end or turning away at the other). Marked in
// freed (one a pixel, or empty for none) are the pixels out from such a border that the box's
// cover, grown to take in its border line, would reach over: they are the line's.
QImage withLinesBesideBorders(const QImage &working, const QImage &inked, const QList<QRectF> &boxes,
                              std::vector<uchar> *freed);

// The boxes with the part of one that another box is drawn over taken off: where a box's top
// border runs across the bottom of the box above it, that box ends there, so that the rows
// it reads are its own and not the other's title. Likewise the top of a box whose upper part
// the bottom border of the box above covers. A cover deeper than a third of the box is left.
QList<QRectF> withoutCoveredBottoms(const QImage &inked, QList<QRectF> boxes);

// The boxes with the title band of one found only as its body taken back in: a body whose
// top meets its sides square lies under a separator, and where a band of letters above it
// is closed by a line across the box, one of its sides running down to the separator, the box
// reaches up to that line. A side drawn too faint in the band leaves it open to the outside.
QList<QRectF> withTitleBandsAbove(const QImage &inked, QList<QRectF> boxes);

// Each region grown by 2 pixels on every side, so that it covers the box's border line.
QList<QRectF> regionCandidates(const QList<QRect> &regions);

// Whether background lies between two stacked candidates of regionCandidates, the upper one
// first, in the thresholded picture the working image was closed from: sides that both
// stand off the same way, a row between them that is mostly not ink with rows of line above and below
// it, or a notch in a side where they meet. A title band and its body are parted by one line running into the sides; boxes
// drawn one above the other a few pixels apart by two lines and the gap between them, which
// the closing fills, and boxes drawn touching by their rounded corners.
bool backgroundBetween(const QImage &inked, const QRectF &upper, const QRectF &lower);

// Links between the boxes that connected ink outside every box runs between. A box's
// border belongs to the box, not to the lines that meet it: lines meeting at one border
// are separate connectors, and boxes whose borders lie close are not linked for that.
// Given the thresholded picture the working image was closed from, each link carries the
// cardinalities its end marks show (crow's feet, circles, bars); without it, none. Lines
// whose boxes cannot be told for sure are left out and counted in *unfollowed.
// Pixels marked in freed (as withLinesBesideBorders marks them) are traced though a box's cover
// reaches over them. rowScale is how large the picture draws its boxes' rows against the
// application's own (rowScaleOf). Lines drawn over each other, which their ways cannot tell
// apart, are paired as the boxes' rows name each other (named, from namedBoxPairs), but for
// pairs a line drawn alone between the two boxes already links.
QList<RecognizedLink> traceConnectors(const QImage &working, const QList<QRectF> &boxes,
                                      const QImage &inked = QImage(), int *unfollowed = nullptr,
                                      const std::vector<uchar> &freed = {}, double rowScale = 1.0,
                                      const NamedBoxPairs &named = {});
// How large a picture draws its boxes' rows against the application's own: the median step
// between text lines below a box's first, over the application's row step, from half to
// three times. 1 where no box shows two such lines, or where the steps are within a twentieth
// of the application's.
double rowScaleOf(const QList<TextFragment> &lines, const QList<QRectF> &boxes);
// Where a link's end is one of lines side by side, some circled and some not, the line meeting
// its box at the one row that names the link's other box is the link's, and its circle or none
// the end's: the application draws a relationship to its foreign key's row. Ends no row tells
// apart keep what the lines show together.
void settleSideBySideEnds(const QList<RecognizedEntity> &entities, QList<RecognizedLink> &links);

// The working image with the gaps of dashed lines outside the boxes inked: from each end of
// a short piece of ink, the next piece or a box's border straight ahead within a few pixels
// is joined to it.
QImage joinDashes(const QImage &working, const QList<QRectF> &boxes);

// The working image and inked, the thresholded picture it was closed from, with the gaps of
// broken lines outside the boxes inked: those of dashed lines, as joinDashes, and the gap
// between a line's loose end and a box straight ahead that it points at, as other tools draw
// square lines stopping short of the box, their end mark standing alone in the gap. In inked
// the gap is inked as wide as the line runs there, for its marks to be read.
struct JoinedLines
{
    QImage working;
    QImage inked;
};
JoinedLines joinLineGaps(const QImage &working, const QImage &inked, const QList<QRectF> &boxes);

// The boxes whose border is kept out of connectors: those with ink inside (a title, rows).
// A box with nothing inside is as likely background closed off where lines cross, whose
// "border" is the lines themselves.
QList<QRectF> coveringBoxes(const QImage &working, const QList<QRectF> &boxes);

// The pixels each box covers for tracing, one a box: none for a box coveringBoxes leaves out.
std::vector<BoxTouchIndex::PixelSpan> coverSpans(const QImage &working, const QList<QRectF> &boxes);

// Glyph-template text recognition

constexpr int MinGlyphPixelSize = 10;
constexpr int MaxGlyphPixelSize = 28;

// The reference glyphs at the given pixel size (clamped to 10..28): the template characters
// in "Verdana", "Tahoma" and "Arial", bold, each in a cell of its own size.
QList<GlyphTemplate> buildGlyphTemplates(int pixelSize);

// The part of a greyscale image inside the bounding box of its pixels below 128; null
// when there is none.
QImage cropToInk(const QImage &image);

// The 16 x 24 comparison cell of a glyph: its inked part scaled to fit 14 x 22, centred.
QImage normalizeGlyph(const QImage &glyph);

// The character whose template overlaps the glyph best, or the null character when none
// reaches a score of 0.2.
QChar matchGlyph(const QImage &glyph, const GlyphTemplateSet &templates);

// The same among the templates whose characters lie on a line as the glyph does; all
// templates when none of those reaches 0.2.
QChar matchGlyph(const QImage &glyph, const GlyphTemplateSet &templates, const GlyphPlacement &placement);

// Heights above the baseline of small letters (x, o) and of tall ones (capitals, digits,
// b, d) in a line of text, in pixels; 0 when unknown.
struct TextHeights
{
    int small = 0;
    int tall = 0;

    bool isKnown() const { return small > 0 && tall > small; }
};

// The text of one line of a binarised picture, cleaned. Glyphs are matched against the
// templates of characters that lie on a line as they do; heights, when given, carries what
// earlier lines of the same text showed of small and tall letters, for lines that show only
// one kind.
QString recognizeCharacters(const QImage &binary, const QRect &line, const GlyphTemplateSet &templates,
                            TextHeights *heights = nullptr);

// The text lines of a box's inner rectangle: runs of at least 6 rows with enough ink.
QList<QRect> textLines(const QImage &binary, const QRect &inner);

// Whether the first word of a text line (binarised, ink 0) is underlined, as the application
// draws a primary key's name: a stroke under the word from its first letter to its last, with
// more text after it (the row's type). The stroke may lie below the line's rows, down to lowest.
bool firstWordUnderlined(const QImage &binary, const QRect &line, int lowest);

// One fragment per recognised line of every box, box by box, top to bottom. Lines in the
// application's own entity font are read cell by cell at their size; others glyph by glyph.
// The cache, when given, keeps the template sets for the caller; otherwise the call keeps
// its own.
// With grey, the picture thresholded was made from (inkGreyImage), each line is thresholded
// again halfway between its own background and ink: a title on a band comes out of the
// picture's one threshold heavier or lighter than the rows. lightOnDark: grey is a dark
// picture inverted.
QList<TextFragment> recognizeRegionText(const QImage &thresholded, const QList<QRectF> &boxes,
                                        GlyphTemplateCache *cache = nullptr, const QImage &grey = QImage(),
                                        bool lightOnDark = false);

// recognizeRegionText for boxes found in a working image that is the picture scaled down:
// the text is read from the picture at its own resolution, where letters keep the pixels
// that tell them apart, and the fragments are given in the working image's pixels.
// thresholdedWorking is the thresholded working image, read as it is when the two sizes agree.
QList<TextFragment> recognizePictureText(const QImage &picture, const QImage &thresholdedWorking,
                                         const QList<QRectF> &boxes);

// Reads the text of a rectangle in drawing coordinates from a picture rendered of the
// drawing, whose view box is given; the template sets come from cache, which must outlive it.
using RenderedTextReader = std::function<QString(const QRectF &)>;
RenderedTextReader recognizeRenderedText(const QImage &rendering, const QRectF &viewBox, GlyphTemplateCache *cache);

// Placing fragments of an outside recogniser

// Distributes fragments, given in the pixels of a picture of pictureSize that shows source,
// over the entities: titles from title bands, the rest as attribute rows.
void recognizeBoxTexts(QList<RecognizedEntity> &entities, const QList<TextFragment> &fragments,
                       const QSize &pictureSize, const QRectF &source);

// Appends the attributes of one or more rows of an entity's fragments: a name left of the
// box's centre, a type right of it.
void parseBoxLines(const RecognizedEntity &entity, QList<RecognizedAttribute> &output,
                   QList<TextFragment> fragments);

// The words of one line, left to right, spaced where they lie apart, misreadings repaired.
QString joinWords(QList<TextFragment> words);

// The pipeline

// Pictures with more pixels than this are decoded scaled down to it, where the format can
// decode at a smaller size, and refused otherwise.
constexpr qint64 MaxPicturePixels = 100000000;

// The picture at path for the raster route, read past the toolkit's default allocation limit
// up to MaxPicturePixels. Null, with the reason in *error (too large, unreadable), when it
// cannot be read.
QImage loadPicture(const QString &path, QString *error = nullptr);

// Whether the file at path takes the SVG route: its lower-case suffix is "svg" or "svgz".
bool takesSvgRoute(const QString &path);

// The longest side a drawing's rendering aims at, and the bounds that keep it allocatable.
constexpr double SvgRenderingTarget = 2400.0;
constexpr int MaxRenderingSide = 16384;
constexpr qint64 MaxRenderingPixels = qint64(64) * 1024 * 1024;

// The size of a drawing's rendering: drawing is W x H in user units, scale the factor it is
// drawn at, pixels the picture (empty when there is nothing to render).
struct SvgRenderingPlan
{
    QSizeF drawing;
    double scale = 0;
    QSize pixels;
};

// The plan for a drawing of the renderer's default size and view box: about 2400 pixels on
// the longer side at 2 to 6 times the drawing, lowered until no side passes MaxRenderingSide
// and the area stays within MaxRenderingPixels. Sizes that are not finite or not positive
// count as absent.
SvgRenderingPlan planSvgRendering(const QSizeF &defaultSize, const QRectF &viewBox);

// The plain XML of an svgz file: its gzip stream inflated within MaxInflatedBytes. Empty
// when the file cannot be read, the stream is corrupt or too large, or what it holds is
// itself gzip data.
QByteArray inflateSvgz(const QString &path);

// The last pass over the entities, numbered from 1: an empty or noise title becomes
// "table_<n>", and an entity without rows gets the key row "<title>_id" of type uuid with
// attributesMissing set; every other entity has attributesMissing cleared.
void finishRecognizedEntities(QList<RecognizedEntity> &entities);

// Decides for every link which end is the one end: from the cardinalities read at its ends,
// then the many marks, then the one marks, then the entities' attribute names. Returns how
// many links between two boxes none of these told apart.
int orientRecognizedLinks(RecognizedDiagram &result);

// The entity boxes that loading document into scene made, indexed like result's entities
// (null where one is missing), after joining result's links with edges: one edge per pair of
// boxes, from the one end to the many end, with a foreign key row at the many end.
QList<EntityItem *> joinRecognizedLinks(ERScene *scene, const RecognizedDiagram &result,
                                        const QJsonObject &document);
