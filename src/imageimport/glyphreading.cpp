// Text lines of binarised pictures read character by character with the glyph templates.
#include "recognitionsteps.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcGlyphs, "velmora.imageimport.text", QtWarningMsg)

namespace {

constexpr int NoRightEdge = -100;
constexpr int MinimumComponentPixels = 4;
// Small letters this many rows high and less are read in grey.
constexpr int SmallTextHeight = 6;
// Scales of the grey faces this near the boxes' own size are taken for it.
constexpr int OwnSizeReach = 2;
// A run of rows inking a quarter of what the line under it inks at most is no line of its own.
constexpr std::ptrdiff_t SparseTops = 4;
// Lines this many rows high and less reach out past the box's inset to this many columns from
// its edge.
constexpr int SmallLineRows = 7;
constexpr int BorderColumns = 3;

// Inclusive pixel rectangle of one ink component, in the coordinates of the line.
struct Component
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool dotted = false;  // a dot over a stem, joined
    int pixels = 0;
    // The lowest row half its columns reach; the lower of two pieces joined.
    int rests = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Component united(const Component &a, const Component &b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom), a.dotted || b.dotted, a.pixels + b.pixels, std::max(a.rests, b.rests)};
}

// The 8-connected ink components, met column by column from the left.
std::vector<Component> inkComponents(const QImage &binary, const QRect &area)
{
    static constexpr std::array<QPoint, 8> Neighbours = {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1),
                                                         QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)};
    const int width = area.width();
    const int height = area.height();
    const auto isInk = [&](int x, int y) { return binary.constScanLine(area.top() + y)[area.left() + x] == 0; };
    std::vector<uchar> visited(size_t(width) * size_t(height), 0);
    std::vector<QPoint> queue;
    std::vector<Component> components;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (visited[size_t(y) * width + x] || !isInk(x, y))
                continue;
            visited[size_t(y) * width + x] = 1;
            queue.assign(1, QPoint(x, y));
            Component component{x, y, x, y};
            for (size_t head = 0; head < queue.size(); ++head) {
                const QPoint p = queue[head];
                component = united(component, {p.x(), p.y(), p.x(), p.y()});
                for (const QPoint &step : Neighbours) {
                    const QPoint n = p + step;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= width || n.y() >= height)
                        continue;
                    uchar &seen = visited[size_t(n.y()) * width + n.x()];
                    if (!seen && isInk(n.x(), n.y())) {
                        seen = 1;
                        queue.push_back(n);
                    }
                }
            }
            // Specks are kept until the pieces of characters are joined: the dot of a
            // small i may have fewer than 4 pixels.
            component.pixels = int(queue.size());
            std::vector<int> columnBottoms(size_t(component.width()), -1);
            for (const QPoint &p : queue) {
                int &bottom = columnBottoms[size_t(p.x() - component.left)];
                bottom = std::max(bottom, p.y());
            }
            // The lowest row half its columns reach: not the row most of them end on, as the
            // arms of r and t, the bars of f, end above the baseline.
            std::nth_element(columnBottoms.begin(), columnBottoms.begin() + columnBottoms.size() / 2,
                             columnBottoms.end());
            component.rests = columnBottoms[columnBottoms.size() / 2];
            components.push_back(component);
        }
    }
    return components;
}

bool growTouches(const Component &a, const Component &b)
{
    return b.left <= a.right + 1 && b.right >= a.left - 1 && b.top <= a.bottom + 1 && b.bottom >= a.top - 1;
}

bool areStacked(const Component &a, const Component &b)
{
    const int centre = (b.left + b.right) / 2;
    const bool stacked = b.bottom <= a.top + 1 || a.bottom <= b.top + 1;
    return centre >= a.left - 1 && centre <= a.right + 1 && stacked;
}

// Pieces of one character: a dot over its stem (i, j), the parts of a colon, broken strokes.
bool arePiecesOfOneCharacter(const Component &a, const Component &b)
{
    if (areStacked(a, b))
        return true;
    const bool speck = std::min(a.pixels, b.pixels) < MinimumComponentPixels;
    return !speck && growTouches(a, b) && std::min(a.width(), b.width()) <= 3;
}

void joinPieces(std::vector<Component> &components)
{
    size_t i = 0;
    while (i + 1 < components.size()) {
        if (arePiecesOfOneCharacter(components[i], components[i + 1])) {
            const bool stacked = areStacked(components[i], components[i + 1]);
            components[i] = united(components[i], components[i + 1]);
            components[i].dotted = components[i].dotted || stacked;
            components.erase(components.begin() + std::ptrdiff_t(i) + 1);
        } else {
            ++i;
        }
    }
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](const Component &c) { return c.pixels < MinimumComponentPixels; }),
                     components.end());
}

void appendIfKnown(QString &text, QChar character)
{
    if (!character.isNull())
        text.append(character);
}

// The ink rows of columns left..right of a component, in line coordinates.
std::pair<int, int> inkRows(const QImage &binary, const QRect &area, int left, int right, const Component &c)
{
    int top = c.bottom + 1;
    int bottom = c.top - 1;
    for (int y = c.top; y <= c.bottom; ++y) {
        const uchar *row = binary.constScanLine(area.top() + y) + area.left();
        if (std::find(row + left, row + right + 1, uchar(0)) != row + right + 1) {
            top = std::min(top, y);
            bottom = y;
        }
    }
    return {top, bottom};
}

// What the glyphs of one line tell of its font: the baseline and, when the line shows
// both, the heights of small and of tall letters above it (line coordinates).
struct LineShape
{
    int baseline = -1;
    TextHeights heights;

    GlyphPlacement placementOf(int top, int bottom) const
    {
        GlyphPlacement placement;
        if (baseline < 0)
            return placement;
        if (heights.isKnown()) {
            const int height = baseline - top + 1;
            placement.rises = 2 * height > heights.small + heights.tall ? GlyphExtent::Yes : GlyphExtent::No;
            placement.low = 2 * (bottom - top + 1) <= heights.small ? GlyphExtent::Yes : GlyphExtent::No;
            placement.hangs = 2 * (baseline - top + 1) <= heights.small ? GlyphExtent::Yes : GlyphExtent::No;
        }
        const int below = bottom - baseline;
        const int sinking = std::max(2, int(std::lround(0.2 * heights.small)));
        if (below >= sinking)
            placement.sinks = GlyphExtent::Yes;
        else if (below <= 1)
            placement.sinks = GlyphExtent::No;
        return placement;
    }
};

bool isFlat(const Component &c)
{
    return c.bottom - c.top <= 2;
}

// The row a glyph stands on. Letters run together, as heavy light text on dark thresholds,
// stand on the lowest row half their columns reach where a descender among them ("yment" of
// payment) hangs well below it; an underscore run into them lies too close below to tell.
int standsOn(const Component &c)
{
    return c.width() > c.height() && c.bottom - c.rests > c.height() / 5 ? c.rests : c.bottom;
}

int medianOf(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The baseline is the bottom most glyphs share (the upper one on a tie, as descenders lie
// below it); the heights split where the glyphs on it fall into two clear groups, or are
// taken from earlier lines of the same size when this one has glyphs of one height only.
LineShape shapeOfLine(const std::vector<Component> &components, const TextHeights &earlier)
{
    LineShape shape;
    std::map<int, int> bottoms;
    for (const Component &c : components) {
        if (!isFlat(c))
            ++bottoms[standsOn(c)];
    }
    int most = 0;
    for (const auto &[bottom, count] : bottoms) {
        if (count > most) {
            most = count;
            shape.baseline = bottom;
        }
    }
    if (shape.baseline < 0)
        return shape;
    std::vector<int> heights;
    for (const Component &c : components) {
        if (!isFlat(c) && std::abs(c.bottom - shape.baseline) <= 1)
            heights.push_back(shape.baseline - c.top + 1);
    }
    // Only letters run together may stand there, each of a height of its own.
    if (heights.empty())
        return shape;
    std::sort(heights.begin(), heights.end());
    size_t split = 0;
    int widest = 0;
    for (size_t i = 1; i < heights.size(); ++i) {
        if (heights[i] - heights[i - 1] > widest) {
            widest = heights[i] - heights[i - 1];
            split = i;
        }
    }
    if (widest >= std::max(2, int(0.15 * heights.back()))) {
        shape.heights.small = medianOf({heights.begin(), heights.begin() + std::ptrdiff_t(split)});
        shape.heights.tall = medianOf({heights.begin() + std::ptrdiff_t(split), heights.end()});
        return shape;
    }
    // Small text blurs the two groups together (round letters overshoot the baseline by a
    // row, flat ones do not): the tallest glyph and the lower quarter still tell them when they
    // lie clearly apart. Not the median: a line of digits and brackets ("line1 varchar(255)")
    // has as many tall glyphs as small ones.
    const int median = medianOf(heights);
    const int low = heights[heights.size() / 4];
    if (heights.size() >= 4 && heights.back() - low >= 2 && 5 * heights.back() >= 6 * low) {
        shape.heights.small = low;
        shape.heights.tall = heights.back();
        return shape;
    }
    if (earlier.isKnown()) {
        const int height = median;
        const auto near = [height](int reference) { return std::abs(height - reference) <= std::max(1, reference / 6); };
        if (near(earlier.small) || near(earlier.tall))
            shape.heights = earlier;
    }
    return shape;
}

// The height of the line's small letters: from the two groups of heights when the line
// shows them, else the median of the glyphs on the baseline (a line of small letters only).
int smallHeightOf(const std::vector<Component> &components, const LineShape &shape)
{
    if (shape.heights.isKnown())
        return shape.heights.small;
    std::vector<int> heights;
    for (const Component &c : components) {
        if (!isFlat(c) && std::abs(c.bottom - shape.baseline) <= 1)
            heights.push_back(shape.baseline - c.top + 1);
    }
    if (!heights.empty())
        return medianOf(heights);
    // Only letters run together and letters with descenders stand there: the lowest reaching
    // up from it is a small letter's height, or the nearest to one.
    int least = 0;
    for (const Component &c : components) {
        if (!isFlat(c) && c.top < shape.baseline && c.bottom >= shape.baseline - 1
            && (least == 0 || shape.baseline - c.top + 1 < least))
            least = shape.baseline - c.top + 1;
    }
    return least;
}

// A flat mark on or just below the baseline, no wider than a letter, is an underscore;
// wider, it underlines the text; higher up it is a hyphen, a dot or noise, and skipped.
bool isUnderscore(const Component &c, const LineShape &shape, int lineHeight)
{
    if (shape.baseline < 0 || c.top < shape.baseline - 1 || c.width() < 3)
        return false;
    const int letter = shape.heights.isKnown() ? shape.heights.small : lineHeight / 2;
    return c.width() <= letter * 8 / 5 + 1;
}

// The widest piece of an underline's fringe: an underscore is wider.
constexpr int FringeSpeck = 2;

// Rows of an underline: a run of ink in the lower part of the line longer than any letter
// is wide, which would join the descenders it touches into one component.
QImage withoutUnderlines(const QImage &binary, const QRect &area)
{
    const int longest = area.height() * 3 / 2;
    QImage line = binary.copy(area);
    struct Run
    {
        int y, from, to;
    };
    std::vector<Run> erased;
    for (int y = area.height() * 3 / 5; y < area.height(); ++y) {
        uchar *row = line.scanLine(y);
        int x = 0;
        while (x < line.width()) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < line.width() && row[end] == 0)
                ++end;
            if (end - x > longest) {
                std::fill(row + x, row + end, uchar(255));
                erased.push_back({y, x, end});
            }
            x = end;
        }
    }
    // A JPEG's ringing leaves specks of an underline's fringe in the rows beside it, which
    // would pass for the line's lowest ink. Ink going on away from it or showing on its other
    // side (a tail crossing it) and wider pieces (an underscore just over it) stay.
    const auto inkAt = [&](int x, int y) {
        return x >= 0 && x < line.width() && y >= 0 && y < line.height() && line.constScanLine(y)[x] == 0;
    };
    for (const Run &run : erased) {
        for (const int step : {-1, 1}) {
            const int y = run.y + step;
            if (y < 0 || y >= line.height())
                continue;
            uchar *row = line.scanLine(y);
            for (int x = std::max(run.from - 1, 0); x <= std::min(run.to, line.width() - 1);) {
                int start = x;
                while (start > 0 && row[start] == 0 && row[start - 1] == 0)
                    --start;
                int end = x;
                while (end < line.width() && row[end] == 0)
                    ++end;
                const bool speck = end > start && end - start <= FringeSpeck;
                bool goesOn = false;
                for (int k = start - 1; speck && k <= end; ++k)
                    goesOn = goesOn || inkAt(k, y + step) || inkAt(k, run.y - step);
                if (speck && !goesOn)
                    std::fill(row + start, row + end, uchar(255));
                x = std::max(end, x + 1);
            }
        }
    }
    return line;
}

QChar matchPart(const QImage &binary, const QRect &area, int left, int right, const Component &c,
                const GlyphTemplateSet &templates, const LineShape &shape)
{
    const auto [top, bottom] = inkRows(binary, area, left, right, c);
    GlyphPlacement placement = shape.placementOf(top, bottom);
    if (left == c.left && right == c.right)
        placement.dotted = c.dotted ? GlyphExtent::Yes : GlyphExtent::No;
    return matchGlyph(binary.copy(QRect(QPoint(area.left() + left, area.top() + c.top),
                                        QPoint(area.left() + right, area.top() + c.bottom))),
                      templates, placement);
}

// The threshold between the darkest and the lightest peak of a rendered crop.
int twoPeakThreshold(const QImage &grey)
{
    std::array<qint64, 256> counts{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++counts[line[x]];
    }
    const auto dark = std::max_element(counts.begin(), counts.begin() + 128);
    const auto light = std::max_element(counts.begin() + 128, counts.end());
    if (*dark == 0 || *light == 0)
        return 140;
    return int((dark - counts.begin()) + (light - counts.begin())) / 2;
}

QImage thresholdedCrop(const QImage &picture, const QRect &area)
{
    QImage crop = picture.copy(area).convertToFormat(QImage::Format_Grayscale8);
    const int threshold = twoPeakThreshold(crop);
    for (int y = 0; y < crop.height(); ++y) {
        uchar *line = crop.scanLine(y);
        for (int x = 0; x < crop.width(); ++x)
            line[x] = line[x] >= threshold ? 255 : 0;
    }
    return crop;
}

// The rows above and below a line that hold the tops and tails of its letters: an underscore
// of a heavy face lies a third of the line's height below it.
int lineMargin(int lineHeight)
{
    return std::max(3, lineHeight / 3);
}

// The line with a few rows above and below, which hold the tops and tails of letters that
// the line's rows may cut; rules and underlines are erased. The line's own rows are given
// back in the copy's coordinates.
QRect withMargins(const QImage &binary, const QRect &area)
{
    const int margin = lineMargin(area.height());
    return QRect(area.left(), area.top() - margin, area.width(), area.height() + 2 * margin).intersected(binary.rect());
}

// Ink erased under the baseline (the line's own rows, baseline counted from its top) is
// marked as erased, not as background: only tails run through an underline there.
QImage lineWithMargins(const QImage &binary, const QRect &area, int baseline, QPair<int, int> *core,
                       std::vector<bool> *underlined = nullptr)
{
    const QRect grown = withMargins(binary, area);
    QImage line = binary.copy(grown);
    const int first = area.top() - grown.top();
    const int last = first + area.height() - 1;
    const int longest = area.height() * 3 / 2;
    const int lower = first + area.height() * 3 / 5;
    for (int y = 0; y < line.height(); ++y) {
        if (y >= first && y < lower)
            continue;
        uchar *row = line.scanLine(y);
        for (int x = 0; x < line.width();) {
            int end = x;
            while (end < line.width() && row[end] == 0)
                ++end;
            if (end - x > longest) {
                std::fill(row + x, row + end, y > first + baseline ? ErasedInk : uchar(255));
                if (underlined) {
                    underlined->resize(size_t(line.width()), false);
                    std::fill(underlined->begin() + x, underlined->begin() + end, true);
                }
            }
            x = std::max(end, x + 1);
        }
    }
    *core = {first, last};
    return line;
}

// A line read in the entity font fitting worse than this may be in another face; one fitting
// better than the second settles the picture in it.
constexpr double LooseCellFit = 0.15;
constexpr double SettledCellFit = 0.1;

// What the lines read so far have shown of a picture's face, to be taken back where a line
// tried in a face shows nothing.
struct FoundFaces
{
    int lastCellSize = 0, lastCellInk = 0;
    bool lastCellUnhinted = false;
    int cellSearchesLeft = 0, cellRefinesLeft = 0;
    bool cellSizeChecked = false;
    bool cellFaceSettled = false;
    int cellSizeSetAside = 0;
    int wordFamily = -1, wordScale = 0, wordInk = 0, wordSearchesLeft = 0, wordRefinesLeft = 0, wordRechecksLeft = 0;
    double wordPitchSum = 0;
    int wordPitches = 0;
};

// Copies what was found of the face from the cache to a FoundFaces or back: one list of what
// there is to keep.
template<typename To, typename From>
void copyFoundFaces(To &to, const From &from)
{
    to.lastCellSize = from.lastCellSize;
    to.lastCellInk = from.lastCellInk;
    to.lastCellUnhinted = from.lastCellUnhinted;
    to.cellSearchesLeft = from.cellSearchesLeft;
    to.cellRefinesLeft = from.cellRefinesLeft;
    to.cellSizeChecked = from.cellSizeChecked;
    to.cellFaceSettled = from.cellFaceSettled;
    to.cellSizeSetAside = from.cellSizeSetAside;
    to.wordFamily = from.wordFamily;
    to.wordScale = from.wordScale;
    to.wordInk = from.wordInk;
    to.wordSearchesLeft = from.wordSearchesLeft;
    to.wordRefinesLeft = from.wordRefinesLeft;
    to.wordRechecksLeft = from.wordRechecksLeft;
    to.wordPitchSum = from.wordPitchSum;
    to.wordPitches = from.wordPitches;
}

// grey, when given, is the picture binary was thresholded from, in the same pixels.
QString readLine(const QImage &binary, const QRect &line, const GlyphTemplateSet &templates, TextHeights *heights,
                 GlyphTemplateCache *cells, bool *inFace = nullptr, double *misfit = nullptr,
                 const QImage &grey = QImage())
{
    const QRect area = line.intersected(binary.rect());
    // Lines of four or five rows are small letters only at half size: read in grey or not at all.
    const bool tiny = area.bottom() - area.top() < 5;
    if (area.right() - area.left() < 3 || area.bottom() - area.top() < 3 || (tiny && (!cells || grey.isNull())))
        return QString();
    const int lineHeight = area.height();
    const QImage ink = withoutUnderlines(binary, area);
    const QRect local = ink.rect();
    std::vector<Component> components = inkComponents(ink, local);
    std::stable_sort(components.begin(), components.end(),
                     [](const Component &a, const Component &b) { return a.left < b.left; });
    joinPieces(components);
    const LineShape shape = shapeOfLine(components, heights ? *heights : TextHeights());
    if (heights && shape.heights.isKnown())
        *heights = shape.heights;

    if (cells && shape.baseline >= 0) {
        QPair<int, int> core;
        std::vector<bool> underlined;
        const QImage margins = lineWithMargins(binary, area, shape.baseline, &core, &underlined);
        double cellsMisfit = 1.0;
        double wordsMisfit = 1.0;
        const auto readCells = [&]() {
            TextHeights lineHeights = shape.heights;
            // A line of small letters only is read at the size the picture has shown when
            // its letters are as high.
            if (!lineHeights.isKnown() && cells->lastCellSize > 0) {
                const QPair<int, int> known = cells->cellHeights(cells->lastCellSize);
                if (std::abs(smallHeightOf(components, shape) - known.first) <= 1)
                    lineHeights = {known.first, known.second};
            }
            if (!lineHeights.isKnown())
                return QString();
            const CellReading reading = readEntityFontLine(margins, shape.baseline + core.first, core,
                                                           lineHeights.small, lineHeights.tall, *cells);
            qCDebug(lcGlyphs) << "line" << area << "entity font at" << cells->lastCellSize << "misfit"
                              << reading.misfit << reading.text;
            cellsMisfit = reading.misfit;
            if (misfit && !reading.text.isEmpty())
                *misfit = reading.misfit;
            return reading.text;
        };
        const auto readWords = [&]() {
            FaceReading reading = readProportionalLine(margins, shape.baseline + core.first, core,
                                                       smallHeightOf(components, shape), underlined, *cells);
            // The application's monospace draws i and l unlike; the proportional faces may not.
            if (!grey.isNull() && !reading.text.isEmpty() && cells->wordFamily >= 0
                && !isEntityFontFamily(cells->wordFamily)) {
                const int smallHeight = cells->wordFace(cells->wordFamily, WordStyle::Regular, cells->wordScale,
                                                        cells->wordInk).smallHeight;
                const QImage greyLine = grey.copy(withMargins(binary, area));
                restoreDottedStems(reading, greyLine, shape.baseline + core.first, smallHeight);
                restorePlainStems(reading, greyLine, shape.baseline + core.first, smallHeight);
                restoreFaintUnderscores(reading, greyLine, shape.baseline + core.first);
            }
            qCDebug(lcGlyphs) << "line" << area << "proportional face" << cells->wordFamily << "misfit"
                              << reading.misfit << reading.text;
            wordsMisfit = reading.misfit;
            if (misfit && !reading.text.isEmpty())
                *misfit = reading.misfit;
            return reading.text;
        };
        // Letters six rows high and less are read in grey: thresholded, their half-pixel strokes
        // (the bar of an e, the foot of an r) come and go. Light text on dark comes out a row
        // taller: a row more is still one of them there, and in any picture once its small
        // lines are known; but not at the boxes' own size, where text is drawn hinted and seven
        // rows are its usual height: the thresholded faces draw it so, the grey ones fit it
        // only loosely.
        const int smallHeight = smallHeightOf(components, shape);
        const auto ownSize = [](int scaleKey) { return std::abs(scaleKey - CellScaleSteps) <= OwnSizeReach; };
        const bool rowTaller = (cells->greyCellScale > 0 || cells->lightOnDark) && !ownSize(cells->greyCellScale);
        const auto readGrey = [&]() {
            QImage greyLine = grey.copy(withMargins(binary, area));
            // Underlines erased from the thresholded line are erased from its grey too, with the
            // grey fringe thresholding left of them. What they drew over (the tail of a g) is
            // not known: no character is held to it.
            const QImage before = binary.copy(withMargins(binary, area));
            const auto inkBefore = [&](int x, int y) {
                return y >= 0 && y < before.height() && before.constScanLine(y)[x] == 0;
            };
            QImage unknown;
            const auto erase = [&](int x, int y) {
                if (unknown.isNull()) {
                    unknown = QImage(greyLine.size(), QImage::Format_Grayscale8);
                    unknown.fill(0);
                }
                greyLine.scanLine(y)[x] = 255;
                unknown.scanLine(y)[x] = 255;
            };
            for (int y = 0; y < greyLine.height(); ++y) {
                for (int x = 0; x < greyLine.width(); ++x) {
                    if (!inkBefore(x, y) || margins.constScanLine(y)[x] == 0)
                        continue;
                    erase(x, y);
                    for (int fringe : {y - 1, y + 1}) {
                        if (fringe >= 0 && fringe < greyLine.height() && !inkBefore(x, fringe))
                            greyLine.scanLine(fringe)[x] = 255;
                    }
                }
            }
            const CellReading reading = readSmallEntityFontLine(greyLine, shape.baseline + core.first, core, margins,
                                                                *cells, unknown);
            qCDebug(lcGlyphs) << "line" << area << "in grey misfit" << reading.misfit << reading.text;
            return reading;
        };
        const auto takeGrey = [&](const CellReading &reading) {
            if (misfit)
                *misfit = reading.misfit;
            if (inFace)
                *inFace = true;
            return cleanRecognizedText(reading.text);
        };
        const bool greyFirst = !grey.isNull()
            && (smallHeight <= SmallTextHeight || (smallHeight == SmallTextHeight + 1 && rowTaller));
        // Small bold letters of another face may fit the application's face in grey, loosely:
        // such a reading is taken only where the faces read nothing, and until then the scale
        // it found is not the picture's.
        struct GreyScaleFound
        {
            int scale = 0, searchesLeft = 0, refinesLeft = 0;
        };
        const auto greyScale = [&] {
            return GreyScaleFound{cells->greyCellScale, cells->greyCellSearchesLeft, cells->greyCellRefinesLeft};
        };
        const auto setGreyScale = [&](const GreyScaleFound &found) {
            cells->greyCellScale = found.scale;
            cells->greyCellSearchesLeft = found.searchesLeft;
            cells->greyCellRefinesLeft = found.refinesLeft;
        };
        CellReading looseGrey;
        GreyScaleFound looseGreyScale;
        if (greyFirst) {
            const GreyScaleFound before = greyScale();
            const CellReading reading = readGrey();
            // The line a row taller may itself be the one that finds the own size.
            const bool kept = smallHeight <= SmallTextHeight || !ownSize(cells->greyCellScale);
            if (!reading.text.isEmpty() && kept && reading.misfit <= LooseCellFit)
                return takeGrey(reading);
            if (!reading.text.isEmpty() && kept) {
                looseGrey = reading;
                looseGreyScale = greyScale();
                setGreyScale(before);
            }
        }
        const auto takeLooseGrey = [&] {
            setGreyScale(looseGreyScale);
            return takeGrey(looseGrey);
        };
        // Lines this low are read in grey only.
        if (tiny)
            return looseGrey.text.isEmpty() ? QString() : takeLooseGrey();
        // A picture weighed into another face on its first line, whose lines then fit the
        // application's own font best word by word, is in that font after all: the size that
        // first line found on the font's grid is taken back.
        if (cells->lastCellSize == 0 && cells->cellSizeSetAside > 0 && cells->wordFamily >= 0
            && isEntityFontFamily(cells->wordFamily)) {
            cells->lastCellSize = cells->cellSizeSetAside;
            cells->cellSizeSetAside = 0;
        }
        // The face the picture has shown so far is tried first.
        const bool wordsFirst = cells->wordFamily >= 0 && cells->lastCellSize == 0;
        QString text = wordsFirst ? readWords() : readCells();
        bool textInCells = !wordsFirst;
        // Another sans-serif face may fit the entity font loosely on the line that first finds
        // its size, and the whole picture would then be read in it: the first loose fit is
        // weighed against the faces, and where one fits better the picture is read in faces. A
        // short title may fit the font just well enough, so until a line has fit it well, the
        // next loose fit is weighed.
        const bool unsettled = !wordsFirst && !text.isEmpty() && !cells->cellFaceSettled && cells->lastCellSize > 0;
        if (unsettled && cellsMisfit <= SettledCellFit)
            cells->cellFaceSettled = true;
        if (unsettled && cellsMisfit > LooseCellFit) {
            cells->cellFaceSettled = true;
            FoundFaces before;
            copyFoundFaces(before, *cells);
            cells->lastCellSize = 0;
            const QString words = readWords();
            if (!words.isEmpty() && wordsMisfit < cellsMisfit) {
                cells->cellSearchesLeft = 0;
                cells->cellSizeSetAside = before.lastCellSize;
                text = words;
                textInCells = false;
            } else {
                copyFoundFaces(*cells, before);
                if (misfit)
                    *misfit = cellsMisfit;
            }
        }
        if (text.isEmpty()) {
            text = wordsFirst ? readCells() : readWords();
            textInCells = wordsFirst;
        }
        // Resampled, the application's letters are soft: thresholded, their strokes break, and
        // the font's grid reads them as garbage ("oddro6d") fitting worse than their loose grey
        // reading ("address"). Of two readings in the application's face, the better fit holds.
        if (!text.isEmpty() && textInCells && !looseGrey.text.isEmpty() && looseGrey.misfit < cellsMisfit)
            return takeLooseGrey();
        if (!text.isEmpty()) {
            if (inFace)
                *inFace = true;
            return cleanRecognizedText(text);
        }
        if (!looseGrey.text.isEmpty())
            return takeLooseGrey();
        // In a picture whose lines were read in grey, a line neither reader takes (its letters
        // run together, so their heights are not known) is read in grey at the scale found,
        // unless it already was.
        if (!greyFirst && !grey.isNull() && cells->greyCellScale > 0 && !ownSize(cells->greyCellScale)) {
            const CellReading reading = readGrey();
            if (!reading.text.isEmpty())
                return takeGrey(reading);
        }
    }

    if (tiny)
        return QString();
    const int spaceGap = std::max(int(lineHeight * 0.45), 5);
    QString text;
    int previousRight = NoRightEdge;
    for (const Component &c : components) {
        const bool underscore = isFlat(c) && isUnderscore(c, shape, lineHeight);
        if (isFlat(c) && !underscore)
            continue;
        if (previousRight != NoRightEdge && c.left - previousRight > spaceGap)
            text.append(u' ');
        if (underscore) {
            text.append(u'_');
        } else if (c.width() > lineHeight * 1.45) {
            const int half = c.width() / 2;
            appendIfKnown(text, matchPart(ink, local, c.left, c.left + half - 1, c, templates, shape));
            appendIfKnown(text, matchPart(ink, local, c.left + half, c.right, c, templates, shape));
        } else {
            appendIfKnown(text, matchPart(ink, local, c.left, c.right, c, templates, shape));
        }
        previousRight = c.right;
    }
    qCDebug(lcGlyphs) << "line" << area << "glyph by glyph, baseline" << shape.baseline << "heights"
                      << shape.heights.small << shape.heights.tall << text;
    return cleanRecognizedText(text);
}

// How poorly a small line read in the entity font must fit to be read again at a heavier threshold,
// and how much nearer its background that lies (as a share of background to ink).
constexpr double RethresholdedMisfit = 0.1;
constexpr double DepthShift = 0.07;
// Nearer the line's threshold than this, another face's level reads the line as it was read.
constexpr double FaceDepthShift = 0.03;
// The heavier reading is taken only where it fits clearly better: a heavier a fits about as
// well as an e.
constexpr double RethresholdedMargin = 0.9;
// A line read on the entity font's grid fitting it this poorly is read again at thresholds
// either side, and a reading there taken where it fits by this share as loosely.
constexpr double LooseCellMisfit = 0.2;
constexpr double LooseCellMargin = 0.7;

// A line read again at another threshold, with the underscores the first reading saw kept
// where the other reads a space in their place: at a lighter threshold an underscore under an
// underline, blurred into it, is lost with the underline.
QString withUnderscoresKept(const QString &first, QString other)
{
    if (first.size() != other.size())
        return other;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first.at(i) == u'_' && other.at(i) == u' ')
            other[i] = u'_';
    }
    return other;
}

// A line's words of five letters and more, in small letters: what its other lines may repeat.
// A short word tells little: the same misread of it recurs ("hame" for name).
constexpr int ShortestKnownWord = 5;

QStringList lettersWords(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text + u' ') {
        if (c.isLetter()) {
            word.append(c.toLower());
            continue;
        }
        if (word.size() >= ShortestKnownWord)
            words.append(word);
        word.clear();
    }
    return words;
}

// The background of a line (the commonest grey of the columns its letters stand in) and its
// ink (the grey its darkest pixels reach).
GreyLevels greyOfLine(const QImage &grey, const QRect &line)
{
    std::array<int, 256> counts{};
    for (int y = line.top(); y <= line.bottom(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = line.left(); x <= line.right(); ++x)
            ++counts[row[x]];
    }
    GreyLevels levels;
    levels.background = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    const int pixels = line.width() * line.height();
    int seen = 0;
    for (levels.ink = 0; levels.ink < levels.background; ++levels.ink) {
        seen += counts[size_t(levels.ink)];
        if (seen * 100 >= pixels)
            break;
    }
    if (!levels.hasContrast())
        return levels;
    levels.background = letteredBackground(grey, line, levels.background, levels.ink);
    return levels;
}

// The line's rows and a few around them thresholded at a grey of their own; the line is
// given back in the copy's coordinates.
QImage lineThresholded(const QImage &grey, const QRect &line, int threshold, QRect *inCopy)
{
    const int margin = lineMargin(line.height());
    const QRect grown = line.adjusted(0, -margin, 0, margin).intersected(grey.rect());
    *inCopy = line.translated(-grown.topLeft());
    QImage copy(grown.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grown.height(); ++y) {
        const uchar *in = grey.constScanLine(grown.top() + y) + grown.left();
        uchar *out = copy.scanLine(y);
        for (int x = 0; x < grown.width(); ++x)
            out[x] = in[x] < threshold ? 0 : 255;
    }
    return copy;
}

// The square handles a selected line's ends draw over a box's border reach in past the inset,
// where they read as a comma or an L before the row beside them. A handle is ink at the inset
// whose top and bottom edges run out to the border, closed by a side that spans the rows
// between; only that much is erased, not letters the threshold joins to it (the d of a type
// ending a pixel or two short of it). Text keeps clear of the border. The erased extents are
// given back.
QList<QRect> eraseSideHandles(QImage &ink, const QRectF &box, const QRect &inner)
{
    QList<QRect> handles;
    const int reach = inner.width() / 4;
    if (reach < 2 || inner.height() < 3)
        return handles;
    const auto inkAt = [&ink](int x, int y) { return ink.constScanLine(y)[x] == 0; };
    std::vector<uchar> seen(size_t(reach + 1) * size_t(inner.height()), 0);
    std::vector<QPoint> component;
    std::vector<int> sideRows;
    // Each side in turn, out the step away from the box's middle.
    for (const int out : {-1, 1}) {
        // Looked for from a column out of the inset: at 90 % the handle's side stands just
        // there, and only its anti-aliased edge inside.
        const int edge = out < 0 ? inner.left() - 1 : inner.right() + 1;
        const int border = out < 0 ? int(std::floor(box.left())) + 2 : int(std::ceil(box.right())) - 2;
        const auto depth = [&](int x) { return (edge - x) * out; };
        const auto slot = [&](int x, int y) {
            return size_t(y - inner.top()) * size_t(reach + 1) + size_t(depth(x));
        };
        // Whether row y is inked all the way from the inset out to the border.
        const auto joinedToBorder = [&](int y) {
            for (int x = edge + out; (x - border) * out <= 0; x += out) {
                if (x < 0 || x >= ink.width() || !inkAt(x, y))
                    return false;
            }
            return true;
        };
        std::fill(seen.begin(), seen.end(), 0);
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            if (!inkAt(edge, y) || seen[slot(edge, y)])
                continue;
            component.clear();
            component.push_back({edge, y});
            seen[slot(edge, y)] = 1;
            int top = inner.bottom() + 1;
            int bottom = inner.top() - 1;
            for (size_t i = 0; i < component.size(); ++i) {
                const QPoint p = component[i];
                if (p.x() == edge && joinedToBorder(p.y())) {
                    top = std::min(top, p.y());
                    bottom = std::max(bottom, p.y());
                }
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx;
                        const int yy = p.y() + dy;
                        if (yy < inner.top() || yy > inner.bottom() || depth(x) < 0 || depth(x) > reach
                            || seen[slot(x, yy)] || !inkAt(x, yy))
                            continue;
                        seen[slot(x, yy)] = 1;
                        component.push_back({x, yy});
                    }
                }
            }
            const int height = bottom - top + 1;
            if (height < 3)
                continue;
            // The handle's side: the columns from the inset's nearest inked over four in five of its
            // rows, as many running as are.
            sideRows.assign(size_t(reach + 2), 0);
            for (const QPoint &p : component) {
                if (p.y() >= top && p.y() <= bottom)
                    ++sideRows[size_t(depth(p.x()))];
            }
            const auto spansSide = [height](int rows) { return 5 * rows >= 4 * height; };
            auto side = std::find_if(sideRows.cbegin(), sideRows.cend(), spansSide);
            if (side == sideRows.cend())
                continue;
            side = std::find_if_not(side, sideRows.cend(), spansSide);
            const int sideDepth = int(side - sideRows.cbegin()) - 1;
            QRect extent;
            for (const QPoint &p : component) {
                if (p.y() < top || p.y() > bottom || depth(p.x()) > sideDepth)
                    continue;
                ink.scanLine(p.y())[p.x()] = 255;
                extent |= QRect(p, QSize(1, 1));
            }
            handles.append(extent);
        }
    }
    return handles;
}

// The handles over a box's top and bottom borders reach into its title and its last row as
// those at its sides do, larger pictures further past the inset: read across a copy of the box
// turned over its diagonal, they are the side handles of that copy. Only erased: no line steps
// past them, text keeping below the one and above the other.
void eraseEndHandles(QImage &ink, const QRectF &box, const QRect &inner)
{
    const QRect region = clippedPixelRect(box, ink.rect(), 1);
    if (region.isEmpty())
        return;
    QImage turned(region.height(), region.width(), QImage::Format_Grayscale8);
    for (int y = 0; y < region.height(); ++y) {
        const uchar *row = ink.constScanLine(region.top() + y) + region.left();
        for (int x = 0; x < region.width(); ++x)
            turned.scanLine(x)[y] = row[x];
    }
    const QRectF turnedBox(box.top() - region.top(), box.left() - region.left(), box.height(), box.width());
    const QRect turnedInner(inner.top() - region.top(), inner.left() - region.left(), inner.height(), inner.width());
    if (eraseSideHandles(turned, turnedBox, turnedInner).isEmpty())
        return;
    for (int y = 0; y < region.height(); ++y) {
        uchar *row = ink.scanLine(region.top() + y) + region.left();
        for (int x = 0; x < region.width(); ++x)
            row[x] = turned.constScanLine(x)[y];
    }
}

} // namespace

QString recognizeCharacters(const QImage &binary, const QRect &line, const GlyphTemplateSet &templates,
                            TextHeights *heights)
{
    return readLine(binary, line, templates, heights, nullptr);
}

QList<TextFragment> recognizeRegionText(const QImage &thresholded, const QList<QRectF> &boxes,
                                        GlyphTemplateCache *cache, const QImage &grey, bool lightOnDark)
{
    GlyphTemplateCache ownCache;
    GlyphTemplateCache &templates = cache ? *cache : ownCache;
    templates.lightOnDark = lightOnDark;
    QList<QList<QRect>> lines;
    lines.reserve(boxes.size());
    // Handles are erased from a copy of the ink the text is read from.
    QImage binary = thresholded;
    for (const QRectF &box : boxes) {
        const QRect inner = clippedPixelRect(QRectF(box.x() + 5, box.y() + 4, box.width() - 10, box.height() - 8),
                                             binary.rect());
        const bool roomy = inner.right() - inner.left() > 8 && inner.bottom() - inner.top() > 6;
        const QList<QRect> handles = roomy ? eraseSideHandles(binary, box, inner) : QList<QRect>();
        if (roomy)
            eraseEndHandles(binary, box, inner);
        QList<QRect> found = roomy ? textLines(binary, inner) : QList<QRect>();
        // The inset is a few letters wide at half size: a small line reaches out to the box's
        // border, short of it and of any column inked as high as a border.
        for (QRect &line : found) {
            if (line.height() > SmallLineRows)
                continue;
            const auto borderLike = [&](int x) {
                for (int y = std::max(line.top() - 2, 0); y <= std::min(line.bottom() + 2, binary.height() - 1); ++y) {
                    if (binary.constScanLine(y)[x] != 0)
                        return false;
                }
                return true;
            };
            const int leftmost = std::max(int(std::ceil(box.left())) + BorderColumns, 0);
            const int rightmost = std::min(int(std::floor(box.right())) - BorderColumns, binary.width() - 1);
            while (line.left() > leftmost && !borderLike(line.left() - 1))
                line.setLeft(line.left() - 1);
            while (line.right() < rightmost && !borderLike(line.right() + 1))
                line.setRight(line.right() + 1);
        }
        // A line beside a handle starts past it, in its grey as well.
        for (QRect &line : found) {
            const int margin = lineMargin(line.height());
            for (const QRect &handle : handles) {
                if (handle.bottom() < line.top() - margin || handle.top() > line.bottom() + margin)
                    continue;
                if (handle.center().x() < line.center().x())
                    line.setLeft(std::max(line.left(), handle.right() + 1));
                else
                    line.setRight(std::min(line.right(), handle.left() - 1));
            }
        }
        lines.append(found);
    }
    // Each line is thresholded as far between its own background and ink as the picture's one
    // threshold lies on most lines: a title on a band of its own comes out of that threshold
    // heavier or lighter than the rows, while the readers keep one ink level for the picture.
    const bool ownLevels = grey.size() == binary.size();
    QList<QList<GreyLevels>> levels;
    double depth = 0.5;
    if (ownLevels) {
        const int threshold = inkThreshold(grey);
        std::vector<double> depths;
        for (const QList<QRect> &boxLines : std::as_const(lines)) {
            levels.append(QList<GreyLevels>());
            for (const QRect &line : boxLines) {
                const GreyLevels level = greyOfLine(grey, line);
                levels.last().append(level);
                if (level.hasContrast())
                    depths.push_back(double(level.background - threshold) / (level.background - level.ink));
            }
        }
        if (!depths.empty()) {
            std::nth_element(depths.begin(), depths.begin() + std::ptrdiff_t(depths.size() / 2), depths.end());
            depth = std::clamp(depths[depths.size() / 2], 0.3, 0.6);
        }
    }
    // A line in the entity font too small for its grid (read word by word) that fits it poorly
    // is read again thresholded nearer its background: strokes drawn half a pixel wide come out
    // broken at the line's threshold, and a t loses its bar to an i or an L, an e its bar to a
    // c. Lighter than that, bars vanish and the poorer readings fit as well. A line in another
    // face that fits it poorly is read again at the level its letters were found at: drawn
    // smaller than its size, a face's half-pixel strokes (the dot of an i, the bar of an a) lie
    // between the line's threshold and the letters' level, and an "in" reads as an m, an a as
    // a u. A line read on the font's grid that fits it barely is read again a little heavier
    // and a little lighter: light letters on a dark band may come out of the line's threshold
    // a stroke thinner or thicker than the picture's level. Only a reading fitting far better
    // is taken: at any threshold a misread fits about as loosely. The line whose reading
    // showed the picture's face is read so too, once it has. A line read again searches no
    // other face, and leaves what the picture has shown of its face as it was. In another
    // face, a second reading that fits only a little better is taken where more of its words
    // are ones the picture's lines have read already ("reading" beside "reudmg").
    QSet<QString> wordsRead;
    const auto knownWords = [&wordsRead](const QString &text) {
        int known = 0;
        for (const QString &word : lettersWords(text))
            known += wordsRead.contains(word) ? 1 : 0;
        return known;
    };
    const auto rememberWords = [&wordsRead](const QString &text) {
        for (const QString &word : lettersWords(text))
            wordsRead.insert(word);
    };
    const auto readAgain = [&](const QRect &line, const GreyLevels &level, const GlyphTemplateSet &set,
                               const TextHeights &lineHeights, const QImage &lineGrey, double misfit, QString &text) {
        const bool smallEntityFont = templates.lastCellSize == 0 && isEntityFontFamily(templates.wordFamily);
        const bool otherFace = templates.wordFamily >= 0 && !isEntityFontFamily(templates.wordFamily);
        // The share of ink a pixel of the face's letters holds at their level.
        const double faceDepth = 1.0 - templates.wordInk / 255.0;
        std::vector<double> otherDepths;
        double margin = RethresholdedMargin;
        if (level.hasContrast()) {
            if (smallEntityFont && misfit > RethresholdedMisfit) {
                otherDepths = {std::max(depth - DepthShift, 0.2)};
            } else if (otherFace && misfit > RethresholdedMisfit) {
                if (std::abs(faceDepth - depth) >= FaceDepthShift)
                    otherDepths = {faceDepth};
            } else if (templates.lastCellSize > 0 && misfit > LooseCellMisfit) {
                otherDepths = {std::max(depth - DepthShift, 0.2), depth + DepthShift};
                margin = LooseCellMargin;
            }
        }
        double bestMisfit = misfit * margin;
        for (double otherDepth : otherDepths) {
            const int threshold = int(std::lround(level.background - otherDepth * (level.background - level.ink)));
            QRect otherLocal;
            const QImage otherImage = lineThresholded(grey, line, threshold, &otherLocal);
            TextHeights otherHeights = lineHeights;
            bool otherInFace = false;
            double otherMisfit = 1.0;
            FoundFaces found;
            copyFoundFaces(found, templates);
            templates.wordSearchesLeft = 0;
            templates.wordRechecksLeft = 0;
            templates.cellSearchesLeft = 0;
            const QString otherText = readLine(otherImage, otherLocal, set, &otherHeights, &templates, &otherInFace,
                                               &otherMisfit, lineGrey);
            copyFoundFaces(templates, found);
            qCDebug(lcGlyphs) << "line" << line << "again at" << threshold << "misfit" << otherMisfit << otherText;
            const bool betterKnown = otherFace && otherInFace && otherMisfit < misfit
                && knownWords(otherText) > knownWords(text);
            if ((otherInFace && otherMisfit < bestMisfit) || betterKnown) {
                text = withUnderscoresKept(text, otherText);
                bestMisfit = std::min(bestMisfit, otherMisfit);
            }
        }
    };
    // A line read before the picture showed its face and size (the first, above all) is read
    // again once it has: only the glyph-by-glyph reader could take it.
    struct Unread
    {
        QRect line;
        QImage image;
        QRect local;
        QImage grey;
        GreyLevels level;
        qsizetype fragment = -1;
        bool underlined = false;
    };
    std::vector<Unread> unread;
    const auto faceKnown = [&templates]() {
        return templates.wordFamily >= 0 || templates.lastCellSize > 0 || templates.greyCellScale > 0;
    };
    QList<TextFragment> fragments;
    TextHeights heights;
    for (qsizetype b = 0; b < lines.size(); ++b) {
        for (qsizetype l = 0; l < lines.at(b).size(); ++l) {
            const QRect &line = lines.at(b).at(l);
            const GlyphTemplateSet &set = templates.templatesFor(line.height());
            const GreyLevels level = ownLevels ? levels.at(b).at(l) : GreyLevels();
            QImage image = binary;
            QRect local = line;
            QImage lineGrey = ownLevels ? grey : QImage();
            if (level.hasContrast()) {
                const int threshold = int(std::lround(level.background - depth * (level.background - level.ink)));
                qCDebug(lcGlyphs) << "line" << line << "background" << level.background << "ink" << level.ink
                                  << "threshold" << threshold;
                image = lineThresholded(grey, line, threshold, &local);
                lineGrey = grey.copy(QRect(line.topLeft() - local.topLeft(), image.size()));
            }
            // The underline under a key's name lies below its letters, short of the next line.
            int lowest = line.bottom() + lineMargin(line.height());
            if (l + 1 < lines.at(b).size())
                lowest = std::min(lowest, lines.at(b).at(l + 1).top() - 1);
            const bool underlined = firstWordUnderlined(image, local, lowest - line.top() + local.top());
            const bool knownBefore = faceKnown();
            bool inFace = false;
            double misfit = 1.0;
            QString text = readLine(image, local, set, &heights, &templates, &inFace, &misfit, lineGrey);
            if (inFace)
                readAgain(line, level, set, heights, lineGrey, misfit, text);
            if (!inFace && !knownBefore)
                unread.push_back(
                    {line, image, local, lineGrey, level, text.isEmpty() ? -1 : fragments.size(), underlined});
            if (text.isEmpty())
                continue;
            if (inFace)
                rememberWords(text);
            fragments.append({QRectF(line), text, underlined});
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (faceKnown()) {
        for (const Unread &line : unread) {
            TextHeights none;
            bool inFace = false;
            double misfit = 1.0;
            const GlyphTemplateSet &set = templates.templatesFor(line.line.height());
            QString text = readLine(line.image, line.local, set, &none, &templates, &inFace, &misfit, line.grey);
            if (!inFace)
                continue;
            readAgain(line.line, line.level, set, none, line.grey, misfit, text);
            if (line.fragment >= 0)
                fragments[line.fragment].text = text;
            else
                fragments.append({QRectF(line.line), text, line.underlined});
        }
    }
    return fragments;
}

QList<TextFragment> recognizePictureText(const QImage &picture, const QImage &thresholdedWorking,
                                         const QList<QRectF> &boxes)
{
    if (thresholdedWorking.isNull())
        return {};
    bool lightOnDark = false;
    const QImage grey = inkGreyImage(picture, std::max(picture.width(), picture.height()), &lightOnDark);
    if (grey.size() == thresholdedWorking.size())
        return recognizeRegionText(thresholdedWorking, boxes, nullptr, grey, lightOnDark);
    const QImage full = thresholdGrey(grey);
    const double sx = double(full.width()) / thresholdedWorking.width();
    const double sy = double(full.height()) / thresholdedWorking.height();
    QList<QRectF> scaled;
    scaled.reserve(boxes.size());
    for (const QRectF &box : boxes)
        scaled.append(QRectF(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy));
    QList<TextFragment> fragments = recognizeRegionText(full, scaled, nullptr, grey, lightOnDark);
    for (TextFragment &fragment : fragments) {
        const QRectF &r = fragment.rect;
        fragment.rect = QRectF(r.x() / sx, r.y() / sy, r.width() / sx, r.height() / sy);
    }
    return fragments;
}

// An underscore lies under one letter, a letter's foot under its own cell, and a rule or the
// edge of a highlighted row runs on past the word. An underline is a stroke a blank row or so
// under the letters, from the line's first column to where the first word ends, and no thicker
// than a stroke.
bool firstWordUnderlined(const QImage &binary, const QRect &line, int lowest)
{
    // Drawn large, an underline lies further below the letters than the line's rows reach.
    const int height = line.height();
    const QRect area = QRect(QPoint(line.left(), line.top()), QPoint(line.right(), std::max(line.bottom(), lowest)))
                           .intersected(binary.rect());
    if (height < 4 || area.width() < 8 || area.height() < height)
        return false;
    const int left = area.left();
    const auto inkAt = [&binary, &area](int x, int y) {
        return x >= area.left() && x <= area.right() && binary.constScanLine(y)[x] == 0;
    };
    const int upperEnd = area.top() + height / 2;
    std::vector<int> inked(size_t(area.width()), 0);
    std::vector<uchar> upper(size_t(area.width()), 0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = left; x <= area.right(); ++x) {
            if (inkAt(x, y)) {
                ++inked[size_t(x - left)];
                upper[size_t(x - left)] |= uchar(y < upperEnd);
            }
        }
    }
    const auto firstInk = std::find_if(inked.cbegin(), inked.cend(), [](int n) { return n > 0; });
    if (firstInk == inked.cend())
        return false;
    const int first = left + int(firstInk - inked.cbegin());
    const auto blankColumn = [&](int x) { return x > area.right() || inked[size_t(x - left)] == 0; };
    // A slanted word's last letter leans a little past its underline.
    const int lean = std::max(3, height / 3);
    const int wordGap = std::max(3, height / 3);
    const int shortest = std::max(5, height);
    const int thickest = std::max(2, height / 6);
    for (int y = upperEnd; y <= area.bottom(); ++y) {
        int start = first;
        while (start <= first + 2 && !inkAt(start, y))
            ++start;
        if (start > first + 2)
            continue;
        // A JPEG's stroke two rows thick may break in one of them.
        const auto stroke = [&](int x) { return inkAt(x, y) || (y < area.bottom() && inkAt(x, y + 1)); };
        int end = start;
        while (stroke(end + 1))
            ++end;
        if (end - start + 1 < shortest)
            continue;
        const auto share = [&](int row) {
            int n = 0;
            for (int x = start; x <= end; ++x)
                n += inkAt(x, row) ? 1 : 0;
            return double(n) / (end - start + 1);
        };
        // A JPEG's stroke two rows thick may lose pixels of one, and blur into the row above.
        constexpr double Stroke = 0.75;
        int top = y;
        while (top > area.top() && share(top - 1) >= Stroke)
            --top;
        int bottom = y;
        while (bottom < area.bottom() && share(bottom + 1) >= Stroke)
            ++bottom;
        // The word ends with it: a gap as wide as a space, then the type.
        int gapStart = end + 1;
        while (gapStart <= end + lean && !blankColumn(gapStart))
            ++gapStart;
        int gapEnd = gapStart;
        while (gapEnd <= area.right() && blankColumn(gapEnd))
            ++gapEnd;
        const bool wordEnds = gapStart <= end + lean && gapEnd - gapStart >= wordGap && gapEnd <= area.right();
        const int lettered = int(std::count(upper.cbegin() + (start - left), upper.cbegin() + (end + 1 - left), 1));
        const bool apart = top > area.top() && share(top - 1) <= 0.5;
        qCDebug(lcGlyphs) << "underline?" << line << "rows" << top << bottom << "columns" << start << end
                          << "word ends" << wordEnds << gapStart - end << gapEnd - gapStart << "lettered" << lettered
                          << "apart" << apart << (top > area.top() ? share(top - 1) : -1.0);
        if (wordEnds && apart && 2 * lettered >= end - start + 1 && bottom - top + 1 <= thickest)
            return true;
        y = bottom;
    }
    return false;
}

QList<QRect> textLines(const QImage &binary, const QRect &inner)
{
    const int minimumInk = inner.width() >= 120 ? inner.width() / 40 : 2;
    // Runs of inked rows, then the short ones that lie at most two rows from a line joined
    // to it: an underscore below the baseline, the dots of i and j above small letters.
    QList<QPair<int, int>> runs;
    int first = -1;
    for (int y = inner.top(); y <= inner.bottom() + 1; ++y) {
        bool inked = false;
        if (y <= inner.bottom()) {
            const uchar *row = binary.constScanLine(y);
            inked = std::count(row + inner.left(), row + inner.right() + 1, uchar(0)) >= minimumInk;
        }
        if (inked && first < 0)
            first = y;
        if (!inked && first >= 0) {
            runs.append({first, y - 1});
            first = -1;
        }
    }
    // Half-size text inks four rows with its small letters, its tops too faint for a row of their own.
    const auto isLine = [](const QPair<int, int> &run) { return run.second - run.first >= 3; };
    const auto inkIn = [&](int y) {
        const uchar *row = binary.constScanLine(y);
        return std::count(row + inner.left(), row + inner.right() + 1, uchar(0));
    };
    // A rule across the box (the line under a title band) is no part of the text near it.
    const auto ruled = [&](int y) { return inkIn(y) * 10 >= inner.width() * 9; };
    const auto isRule = [&](const QPair<int, int> &run) {
        for (int y = run.first; y <= run.second; ++y) {
            if (ruled(y))
                return true;
        }
        return false;
    };
    // The bands of a row's name and type are apart: where both are highlighted, their edges
    // ink two long strokes with a gap between them and nothing else. The letters of a text row
    // ink short runs; an underline is one stroke.
    const auto bandEdges = [&](int y) {
        if (ruled(y))
            return true;
        const uchar *row = binary.constScanLine(y);
        int strokes = 0;
        for (int x = inner.left(); x <= inner.right();) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            int run = 0;
            while (x + run <= inner.right() && row[x + run] == 0)
                ++run;
            if (8 * run < inner.width())
                return false;
            ++strokes;
            x += run;
        }
        return strokes >= 2;
    };
    // Two highlighted rows one under the other: where their bands meet, the bands' edges ink a
    // rule across the box that joins the rows' letters into one run. It is split there.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const auto [first, last] = runs.at(i);
        for (int y = first + 1; y < last; ++y) {
            if (!bandEdges(y))
                continue;
            int end = y;
            while (end < last && bandEdges(end + 1))
                ++end;
            if (isLine({first, y - 1}) && isLine({end + 1, last})) {
                runs[i] = {first, y - 1};
                runs.insert(i + 1, {end + 1, last});
                break;
            }
            y = end;
        }
    }
    constexpr int NearRows = 3;
    // A run whose every row inks one unbroken stretch, long against the run's height: an
    // underline drawn thick, no line of text, whose letters stand apart.
    const auto isStroke = [&](const QPair<int, int> &run) {
        for (int y = run.first; y <= run.second; ++y) {
            const uchar *row = binary.constScanLine(y);
            const uchar *from = std::find(row + inner.left(), row + inner.right() + 1, uchar(0));
            const uchar *to = std::find(std::make_reverse_iterator(row + inner.right() + 1),
                                        std::make_reverse_iterator(row + inner.left()), uchar(0))
                                  .base();
            const std::ptrdiff_t span = to - from;
            if (span < 4 * (run.second - run.first + 1) || std::count(from, to, uchar(0)) * 10 < span * 9)
                return false;
        }
        return true;
    };
    // The tops of large tall letters (d, l, the dot of an i) ink few pixels a row, and the rows
    // between them and the small letters fewer than a text row needs, but never none: a run
    // that sparse, or less than half as high as the line below, so joined to it is its top
    // (a title of many tall letters, "shelf", inks its tops more than sparsely).
    const auto rows = [](const QPair<int, int> &run) { return run.second - run.first + 1; };
    const auto busiest = [&](const QPair<int, int> &run) {
        std::ptrdiff_t most = 0;
        for (int y = run.first; y <= run.second; ++y)
            most = std::max(most, inkIn(y));
        return most;
    };
    for (qsizetype i = 0; i + 1 < runs.size();) {
        const QPair<int, int> &upper = runs.at(i);
        const QPair<int, int> &lower = runs.at(i + 1);
        bool joined = isLine(lower) && lower.first - upper.second - 1 <= NearRows && !isRule(upper)
            && !isRule(lower) && (busiest(upper) * SparseTops < busiest(lower) || 2 * rows(upper) < rows(lower));
        for (int y = upper.second + 1; joined && y < lower.first; ++y)
            joined = inkIn(y) > 0;
        // Under a line drawn large, its underscores, the tails of its g and y and a key's
        // underline may ink a band of their own a blank row below the letters: less than half
        // as high as the line and nearer it than the next line.
        // Drawn larger still, the underline lies apart below that band, a stroke of its own.
        const auto nearerThanNextLine = [&] {
            qsizetype next = i + 2;
            while (next < runs.size() && (!isLine(runs.at(next)) || isStroke(runs.at(next))))
                ++next;
            return next >= runs.size() || runs.at(next).first - lower.second > lower.first - upper.second;
        };
        const bool tails = !joined && isLine(upper) && isLine(lower) && lower.first - upper.second - 1 <= NearRows
            && !isRule(upper) && !isRule(lower) && 2 * rows(lower) < rows(upper) && nearerThanNextLine();
        if (joined) {
            const int top = upper.first;
            runs.removeAt(i);
            runs[i].first = top;
        } else if (tails) {
            runs[i].second = lower.second;
            runs.removeAt(i + 1);
        } else {
            ++i;
        }
    }
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (isLine(runs.at(i)) || isRule(runs.at(i)))
            continue;
        const bool nearAbove = i > 0 && isLine(runs.at(i - 1)) && runs.at(i).first - runs.at(i - 1).second <= NearRows;
        const bool nearBelow = i + 1 < runs.size() && isLine(runs.at(i + 1))
            && runs.at(i + 1).first - runs.at(i).second <= NearRows;
        if (nearAbove)
            runs[i - 1].second = runs.at(i).second;
        else if (nearBelow)
            runs[i + 1].first = runs.at(i).first;
    }
    // Rows with less ink than a text row needs still belong to a line they touch: the top of
    // a t, a tail below the baseline.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (!isLine(runs.at(i)))
            continue;
        const int reach = std::max(2, (runs.at(i).second - runs.at(i).first + 1) / 2);
        const int ceiling = std::max(inner.top(), i > 0 ? runs.at(i - 1).second + 2 : inner.top());
        const int floor = std::min(inner.bottom(), i + 1 < runs.size() ? runs.at(i + 1).first - 2 : inner.bottom());
        // Up to two blank rows may lie between: an underscore drawn apart below the letters.
        const auto inkedNear = [&](int from, int direction, int limit) {
            for (int gap = 1; gap <= NearRows; ++gap) {
                const int y = from + direction * gap;
                if (direction * (y - limit) > 0)
                    return from;
                if (inkIn(y) > 0)
                    return y;
            }
            return from;
        };
        for (int grown = 0; grown < reach;) {
            const int next = inkedNear(runs.at(i).first, -1, ceiling);
            if (next == runs.at(i).first)
                break;
            grown += runs.at(i).first - next;
            runs[i].first = next;
        }
        for (int grown = 0; grown < reach;) {
            const int next = inkedNear(runs.at(i).second, 1, floor);
            if (next == runs.at(i).second)
                break;
            grown += next - runs.at(i).second;
            runs[i].second = next;
        }
    }
    QList<QRect> lines;
    for (const QPair<int, int> &run : std::as_const(runs)) {
        if (isLine(run))
            lines.append(QRect(QPoint(inner.left(), run.first), QPoint(inner.right(), run.second)));
    }
    return lines;
}

RenderedTextReader recognizeRenderedText(const QImage &rendering, const QRectF &viewBox, GlyphTemplateCache *cache)
{
    return [rendering, viewBox, cache](const QRectF &rect) {
        const QRect area = mapRectToImage(rect, rendering, viewBox, 0);
        if (area.right() - area.left() < 5 || area.bottom() - area.top() < 5)
            return QString();
        const QImage crop = thresholdedCrop(rendering, area);
        return recognizeCharacters(crop, crop.rect(), cache->templatesFor(area.height()));
    };
}
