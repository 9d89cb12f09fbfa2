// The raster route: entity boxes as enclosed background regions of the working image, their
// text, and connectors as connected ink running between boxes.
#include "boxgrid.h"
#include "boxtouchindex.h"
#include "connectornetwork.h"
#include "recognitionsteps.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)

// Shared with the tracing of lines between the boxes.
bool inkIn(const QImage &image, const QPoint &p)
{
    return p.x() >= 0 && p.y() >= 0 && p.x() < image.width() && p.y() < image.height()
        && image.constScanLine(p.y())[p.x()] == 0;
}

bool inkAt(const QImage &working, int x, int y)
{
    return inkIn(working, QPoint(x, y));
}

bool hasInkInside(const QImage &working, const QRectF &box)
{
    const QRect inside = clippedPixelRect(QRectF(box.x() + 4, box.y() + 4, box.width() - 8, box.height() - 8),
                                          working.rect());
    for (int y = inside.top(); y <= inside.bottom() && !inside.isEmpty(); ++y) {
        const uchar *row = working.constScanLine(y);
        if (std::find(row + inside.left(), row + inside.right() + 1, uchar(0)) != row + inside.right() + 1)
            return true;
    }
    return false;
}

namespace {

constexpr int MinimumRegionPixels = 280;
// The smallest box mergeRectangles keeps.
constexpr int MinimumBoxWidth = 36;
constexpr int MinimumBoxHeight = 22;
// A region filling less of its rectangle than this, whose rectangle overlaps another's, is
// the background between a line and the box it loops around.
constexpr double MaximumLoopFill = 0.7;
// The rows of a box's region reach across its whole rectangle, letters and rounded corners
// taking little; background closed off by bending lines has rows of unequal reach.
constexpr double MinimumRowSpanFill = 0.8;
// An empty compartment lines up with the box part above or below it within these pixels.
// The separator between them may be as thick as the box's bottom border and this much more,
// and is at least allowed CompartmentGap: it is drawn thicker at a larger scale.
constexpr int CompartmentSlack = 4;
constexpr int CompartmentGap = 6;
constexpr int SeparatorSlack = 2;
// An empty region lies beside a box when no more than a line and the gaps on its two sides
// part them: a line closing it off runs along the box's border.
constexpr int StrayReach = 12;
constexpr int MarkerReach = 7;
// A corner's lines are looked for this far outside a region (the widest line of the working
// image), and count as running on past it when they go on for this many pixels more.
constexpr int CornerLineWidth = 8;
constexpr int CornerRunLength = 6;
// Rows between stacked regions are looked at this far in from their rounded corners; the
// sides where they meet this far out and above and below.
constexpr int CornerInset = 6;
constexpr int CornerReach = 10;
// A box's rounded corner takes its first rows of background in from its sides; this many rows
// further down they reach the sides.
constexpr int RoundedTopRows = 3;
constexpr int MinimumCornerNotch = 2;
// A title band's side lines lie within this many pixels out from the region under it.
constexpr int BandSideReach = 4;
// A title band is looked for this high above its body at least, and as high as the body.
constexpr int MinimumBandReach = 24;
// A title band holds a line of letters: at least this many rows between its lines.
constexpr int MinimumBandRows = 6;
// A box cut where another is drawn over it keeps this much of the other's border.
constexpr double CoverCutMargin = 3;
// Stacked regions whose sides both stand off the same way by this many pixels are two boxes.
constexpr double MinimumSideOffset = 2;
// A box is grown by at most this many pixels a side to take in its border line.
constexpr int MaxBorderGrowth = 6;
// Closing the working image leaves its lines this many pixels wider to each side than drawn.
constexpr int ClosingGrowth = 1;
// A line beside a border whose ink stops more than this short of the side's end turns off
// there: more than a rounded corner or a crossing line leaves.
constexpr int TurnedLineGap = 2 * MaxBorderGrowth;
// The border line of a box lies within these pixels of its cover's edge, inwards and out,
// and is no wider than this.
constexpr int BorderInset = 3;
constexpr int BorderOutset = 2;
constexpr int MaxBorderWidth = 6;
// The widest background between a border and a line beside it that is opened again. Closing
// fills up to four pixels, but with a wider gap opened lines that cross there to end at the
// border are paired with the line beside it more often than not.
constexpr int MaxClosedGap = 1;
// A line that passes a box (it turns away from the side at one end, and at the other runs on
// past the side's end or turns away too) has the background beside it opened up to this wide:
// it is no line of the box's, and grown over it the box would take it into its own end.
constexpr int MaxPassingGap = 4;
// Where the gap ends, the line beside turns away or the side ends within this many pixels;
// past the side's end it runs on this far with no line crossing it.
constexpr int PassingEndReach = 8;
constexpr int PassingClearRun = 16;
// A line running beside a border does so for at least this many pixels.
constexpr int MinBesideRun = 32;
// The gap between them may show ink at this many places in a row.
constexpr int MaxGapBreak = 2;
// A line drawn on a border without a gap makes it at least this much thicker.
constexpr int MergedLineWidth = 2;
// Crossing lines ending at the border take up at most this many pixels along it.
constexpr int MergedCrossingReach = 24;
// Past the run the line is followed on for up to this many pixels: round a border's corner or
// across a crow's foot.
constexpr int MaxBesideExtension = 48;

// Visits the pixels of one 4-connected area breadth first from start (right, left, below,
// above), marking each in visited; accept tells which pixels belong to it.
template <typename Accept, typename Visit>
void floodFill(int width, int height, int start, std::vector<uchar> &visited, std::vector<int> &queue,
               Accept &&accept, Visit &&visit)
{
    queue.assign(1, start);
    visited[size_t(start)] = 1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int p = queue[head];
        const int x = p % width;
        const int y = p / width;
        visit(x, y);
        const std::array<std::pair<bool, int>, 4> neighbours = {
            std::pair{x + 1 < width, p + 1}, std::pair{x > 0, p - 1}, std::pair{y + 1 < height, p + width},
            std::pair{y > 0, p - width}};
        for (const auto &[inside, n] : neighbours) {
            if (inside && !visited[size_t(n)] && accept(n)) {
                visited[size_t(n)] = 1;
                queue.push_back(n);
            }
        }
    }
}

std::vector<uchar> backgroundOf(const QImage &working)
{
    const int width = working.width();
    std::vector<uchar> background(size_t(width) * size_t(working.height()));
    for (int y = 0; y < working.height(); ++y) {
        const uchar *line = working.constScanLine(y);
        for (int x = 0; x < width; ++x)
            background[size_t(y) * width + x] = line[x] != 0;
    }
    return background;
}

QImage maskImage(const std::vector<uchar> &marked, int width, int height)
{
    QImage mask(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = marked[size_t(y) * width + x] ? 255 : 0;
    }
    return mask;
}

bool sameSize(const QImage &a, const QImage &b)
{
    return a.size() == b.size();
}

// Whether ink lies in r once the few pixels that markers reach in from its border are left
// out.
bool regionHasInk(const QImage &working, const QRect &r)
{
    const int inset = std::clamp((std::min(r.width(), r.height()) - 3) / 2, 0, MarkerReach);
    return hasInkInside(working, QRectF(r.adjusted(inset - 2, inset - 2, 2 - inset, 2 - inset)));
}

// Whether the line along one side of a region goes on past the corner (x, y): outwards by
// (dx, dy), horizontally along the top or bottom side, else vertically along the left or right.
bool lineRunsPast(const QImage &working, int x, int y, int dx, int dy, bool horizontal)
{
    for (int k = CornerLineWidth + 1; k <= CornerLineWidth + CornerRunLength; ++k) {
        bool inked = false;
        for (int j = 1; j <= CornerLineWidth && !inked; ++j)
            inked = horizontal ? inkAt(working, x + dx * k, y + dy * j) : inkAt(working, x + dx * j, y + dy * k);
        if (!inked)
            return false;
    }
    return true;
}

// Whether ink lies in r apart from the lines around it: a piece of ink that nowhere reaches
// r's edge, as letters do. A line bending through r, or the marks on the lines closing it,
// run into its edge.
int textPieces(const QImage &working, const QRect &r, bool touchingTopOrBottom, int enough,
               const RegionLabels *labels = nullptr)
{
    const QRect area = r & working.rect();
    int pieces = 0;
    if (area.width() < 3 || area.height() < 3)
        return pieces;
    std::vector<uchar> seen(size_t(area.width()) * size_t(area.height()), 0);
    std::vector<QPoint> queue;
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            const size_t at = size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left());
            if (seen[at] || !inkAt(working, x, y))
                continue;
            seen[at] = 1;
            queue.assign(1, QPoint(x, y));
            int edges = 0;
            for (size_t head = 0; head < queue.size(); ++head) {
                const QPoint p = queue[head];
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint n(p.x() + dx, p.y() + dy);
                        if (!inkAt(working, n.x(), n.y()))
                            continue;
                        const int edge = (n.x() <= area.left() ? 1 : 0) | (n.x() >= area.right() ? 2 : 0)
                            | (n.y() <= area.top() ? 4 : 0) | (n.y() >= area.bottom() ? 8 : 0);
                        if (edge != 0) {
                            edges |= edge;
                            continue;
                        }
                        const size_t next = size_t(n.y() - area.top()) * size_t(area.width()) + size_t(n.x() - area.left());
                        if (!seen[next]) {
                            seen[next] = 1;
                            queue.push_back(n);
                        }
                    }
                }
            }
            // Letters filling a short band may touch its top or its bottom, never both, nor its
            // ends as a line across it does. The scan meets a piece first at a pixel whose left
            // neighbour is paper: the region that paper belongs to holds the piece.
            if ((edges == 0 || (touchingTopOrBottom && (edges == 4 || edges == 8)))
                && (!labels || labels->insideFrom(x - 1, y, area.left(), r)) && ++pieces >= enough)
                return pieces;
        }
    }
    return pieces;
}

bool holdsText(const QImage &working, const QRect &r, bool touchingTopOrBottom, const RegionLabels *labels = nullptr)
{
    return textPieces(working, r, touchingTopOrBottom, 1, labels) > 0;
}

// The rows of ink under a region at its middle column: the border closing it off.
int inkRowsBelow(const QImage &working, const QRect &r)
{
    const int x = r.center().x();
    int rows = 0;
    for (int y = r.bottom() + 1; y < working.height() && rows <= 2 * MaxBorderWidth && inkAt(working, x, y); ++y)
        ++rows;
    return rows;
}

// Whether two regions line up one above the other as the parts of one box do, a separator
// no thicker than the box's border between them.
bool partsOfOneBox(const QImage &working, const QRect &a, const QRect &b)
{
    const QRect &upper = a.top() <= b.top() ? a : b;
    const QRect &lower = a.top() <= b.top() ? b : a;
    const int gap = lower.top() - upper.bottom();
    if (std::abs(a.left() - b.left()) > CompartmentSlack || std::abs(a.right() - b.right()) > CompartmentSlack
        || gap < 0)
        return false;
    return gap <= CompartmentGap || gap <= inkRowsBelow(working, lower) + SeparatorSlack;
}

} // namespace

QImage outsideMask(const QImage &working)
{
    const int width = working.width();
    const int height = working.height();
    if (width == 0 || height == 0)
        return QImage();
    const std::vector<uchar> background = backgroundOf(working);
    std::vector<uchar> outside(background.size(), 0);
    std::vector<int> queue;
    const auto fillFrom = [&](int x, int y) {
        const int p = y * width + x;
        if (!background[size_t(p)] || outside[size_t(p)])
            return;
        floodFill(width, height, p, outside, queue, [&](int n) { return background[size_t(n)] != 0; },
                  [](int, int) {});
    };
    for (int x = 0; x < width; ++x) {
        fillFrom(x, 0);
        fillFrom(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        fillFrom(0, y);
        fillFrom(width - 1, y);
    }
    return maskImage(outside, width, height);
}

RegionLabels::RegionLabels(int width, int height)
    : m_width(width)
    , m_of(size_t(width) * size_t(height), None)
{
}

void RegionLabels::add(const QRect &region, const std::vector<int> &pixels)
{
    // Past the last label a region's pixels stay unlabelled: they count as no region's.
    if (m_regions.size() >= Outside)
        return;
    const auto label = quint16(m_regions.size());
    m_regions.append(region);
    for (int pixel : pixels)
        m_of[size_t(pixel)] = label;
}

void RegionLabels::markOutside(int pixel)
{
    m_of[size_t(pixel)] = Outside;
}

bool RegionLabels::insideFrom(int x, int y, int left, const QRect &r) const
{
    if (m_width <= 0 || y < 0 || size_t(y + 1) * size_t(m_width) > m_of.size())
        return false;
    // Holes inside letters are too small to be regions, and closing may join letters to
    // their neighbours: the nearest labelled paper tells.
    for (int at = std::min(x, m_width - 1); at >= std::max(left, 0); --at) {
        const quint16 label = m_of[size_t(y) * size_t(m_width) + size_t(at)];
        if (label == Outside)
            return false;
        if (label != None)
            return m_regions.at(label) == r;
    }
    return false;
}

QList<QRect> findRegions(const QImage &mask, const QImage &excluded, QList<int> *pixelCounts, QList<int> *spanCounts,
                         QList<int> *filledCounts, RegionLabels *labels)
{
    QList<QRect> regions;
    if (labels)
        *labels = RegionLabels(mask.width(), mask.height());
    for (QList<int> *counts : {pixelCounts, spanCounts, filledCounts}) {
        if (counts)
            counts->clear();
    }
    if (mask.isNull() || !sameSize(mask, excluded))
        return regions;
    const int width = mask.width();
    const int height = mask.height();
    std::vector<uchar> open(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *in = mask.constScanLine(y);
        const uchar *out = excluded.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            open[size_t(y) * width + x] = in[x] != 0 && out[x] == 0;
            if (labels && in[x] != 0 && out[x] != 0)
                labels->markOutside(y * width + x);
        }
    }
    std::vector<uchar> visited(open.size(), 0);
    std::vector<int> queue;
    // Per row: the leftmost and rightmost pixel of the region being filled.
    std::vector<std::pair<int, int>> rowSpans(size_t(height), {width, -1});
    for (int p = 0; p < width * height; ++p) {
        if (visited[size_t(p)] || !open[size_t(p)])
            continue;
        QRect bounds(p % width, p / width, 1, 1);
        int pixels = 0;
        floodFill(width, height, p, visited, queue, [&](int n) { return open[size_t(n)] != 0; },
                  [&](int x, int y) {
                      ++pixels;
                      bounds.setLeft(std::min(bounds.left(), x));
                      bounds.setRight(std::max(bounds.right(), x));
                      bounds.setTop(std::min(bounds.top(), y));
                      bounds.setBottom(std::max(bounds.bottom(), y));
                      auto &span = rowSpans[size_t(y)];
                      span = {std::min(span.first, x), std::max(span.second, x)};
                  });
        const bool kept = pixels >= MinimumRegionPixels;
        int spans = 0;
        int filled = pixels;
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            auto &span = rowSpans[size_t(y)];
            spans += std::max(0, span.second - span.first + 1);
            if (kept && filledCounts && span.second >= span.first) {
                const uchar *row = mask.constScanLine(y);
                filled += int(std::count(row + span.first, row + span.second + 1, uchar(0)));
            }
            span = {width, -1};
        }
        if (kept) {
            if (labels)
                labels->add(bounds, queue);
            regions.append(bounds);
            if (pixelCounts)
                pixelCounts->append(pixels);
            if (spanCounts)
                spanCounts->append(spans);
            if (filledCounts)
                filledCounts->append(filled);
        }
    }
    return regions;
}

QList<QRect> withoutLoopRegions(const QList<QRect> &regions, const QList<int> &filledCounts)
{
    const auto fill = [&](qsizetype i) {
        const QRect &r = regions.at(i);
        return double(filledCounts.at(i)) / (double(r.width()) * double(r.height()));
    };
    std::vector<qsizetype> byLeft(size_t(regions.size()));
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [&](qsizetype a, qsizetype b) { return regions.at(a).left() < regions.at(b).left(); });
    std::vector<bool> loop(size_t(regions.size()), false);
    for (size_t i = 0; i < byLeft.size(); ++i) {
        const qsizetype a = byLeft[i];
        for (size_t j = i + 1; j < byLeft.size() && regions.at(byLeft[j]).left() <= regions.at(a).right(); ++j) {
            const qsizetype b = byLeft[j];
            const QRect &ra = regions.at(a);
            const QRect &rb = regions.at(b);
            if (!ra.intersects(rb) || ra.contains(rb) || rb.contains(ra))
                continue;
            const double fa = fill(a);
            const double fb = fill(b);
            if (fa < MaximumLoopFill && fa < fb)
                loop[size_t(a)] = true;
            else if (fb < MaximumLoopFill && fb < fa)
                loop[size_t(b)] = true;
        }
    }
    QList<QRect> kept;
    for (qsizetype i = 0; i < regions.size(); ++i) {
        if (!loop[size_t(i)])
            kept.append(regions.at(i));
    }
    return kept;
}

QList<QRect> withoutUnevenRegions(const QList<QRect> &regions, const QList<QRect> &found, const QList<int> &spanCounts)
{
    std::map<std::array<int, 4>, int> spans;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QRect &r = found.at(i);
        spans.emplace(std::array<int, 4>{r.x(), r.y(), r.width(), r.height()}, spanCounts.at(i));
    }
    QList<QRect> kept;
    for (const QRect &r : regions) {
        const auto it = spans.find({r.x(), r.y(), r.width(), r.height()});
        if (it == spans.end() || it->second >= MinimumRowSpanFill * double(r.width()) * double(r.height()))
            kept.append(r);
    }
    return kept;
}

QList<QRect> withoutStrayEmptyRegions(const QImage &working, const QList<QRect> &regions, const RegionLabels *labels)
{
    std::vector<bool> inked(size_t(regions.size()));
    std::vector<qsizetype> inkedByLeft;
    for (qsizetype i = 0; i < regions.size(); ++i) {
        // Markers at the lines around a region reach a few pixels into it, and a crow's foot
        // in a corner further; text lies further in, in pieces of its own.
        inked[size_t(i)] = regionHasInk(working, regions.at(i)) && holdsText(working, regions.at(i), false, labels);
        if (inked[size_t(i)])
            inkedByLeft.push_back(i);
    }
    std::stable_sort(inkedByLeft.begin(), inkedByLeft.end(),
                     [&](qsizetype a, qsizetype b) { return regions.at(a).left() < regions.at(b).left(); });
    // An empty region beside a box with ink inside, and not lined up with it above or below,
    // is closed off by lines that leave that box; an empty one on its own is a box.
    const auto strayBesideABox = [&](const QRect &empty) {
        bool beside = false;
        const QRect near = empty.adjusted(-StrayReach, -StrayReach, StrayReach, StrayReach);
        for (qsizetype i : inkedByLeft) {
            const QRect &r = regions.at(i);
            if (r.left() > near.right())
                break;
            if (!r.intersects(near))
                continue;
            if (partsOfOneBox(working, r, empty))
                return false;
            beside = true;
        }
        return beside;
    };
    QList<QRect> kept;
    for (qsizetype i = 0; i < regions.size(); ++i) {
        if (inked[size_t(i)] || !strayBesideABox(regions.at(i)))
            kept.append(regions.at(i));
    }
    return kept;
}

// A title band this high or lower (as the application draws it at 60 % and less) is filled by
// its letters, whose tails may touch its rule.
constexpr int ShortBandHeight = 14;
// Pieces of text that keep a region with two crossings: the rows of a box's body, where lines
// pass close by its corners, hold many; background closed off by lines a mark or two.
constexpr int MinimumCrossedTextPieces = 3;

namespace {

// Lines passing close above a box close up with its top border past both corners of its title
// band, whose one word closing runs together: a band over the box's body is known by the
// letters it shows as drawn.
bool titleBandOverBody(const QImage &working, const QImage &inked, const QRect &band, const QList<QRect> &regions,
                       bool shortBand, const RegionLabels *labels)
{
    return std::any_of(regions.begin(), regions.end(),
                       [&](const QRect &other) {
                           return other.top() > band.bottom() && partsOfOneBox(working, band, other);
                       })
        && textPieces(inked, band, shortBand, MinimumCrossedTextPieces, labels) >= MinimumCrossedTextPieces;
}

} // namespace

QList<QRect> withoutCrossedRegions(const QImage &working, const QImage &inked, const QList<QRect> &regions,
                                   const RegionLabels *labels)
{
    QList<QRect> kept;
    for (const QRect &r : regions) {
        int crossings = 0;
        for (const auto &[left, top] : {std::pair{true, true}, std::pair{false, true}, std::pair{true, false},
                                        std::pair{false, false}}) {
            const int x = left ? r.left() : r.right();
            const int y = top ? r.top() : r.bottom();
            const int dx = left ? -1 : 1;
            const int dy = top ? -1 : 1;
            crossings += lineRunsPast(working, x, y, dx, dy, true) && lineRunsPast(working, x, y, dx, dy, false) ? 1 : 0;
        }
        // A box's own corners are closed; its sides run on only past its title band. One
        // crossing may be a line leaving a box just at its band, or one running along its
        // border, so it takes text inside a region to keep it; two crossings, rows of it or a
        // title band over its body.
        const bool shortBand = r.height() <= ShortBandHeight;
        bool closedOff = false;
        if (crossings >= 2) {
            closedOff = textPieces(working, r, shortBand, MinimumCrossedTextPieces, labels) < MinimumCrossedTextPieces
                && !titleBandOverBody(working, inked, r, regions, shortBand, labels);
        } else if (crossings == 1) {
            closedOff = !holdsText(working, r, shortBand, labels);
        }
        if (!closedOff)
            kept.append(r);
    }
    return kept;
}

QList<QRect> withoutEnclosingRegions(const QList<QRect> &regions)
{
    QList<QRectF> rects;
    rects.reserve(regions.size());
    for (const QRect &r : regions)
        rects.append(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    const BoxGrid grid(rects, 0);
    std::vector<bool> encloses(size_t(regions.size()), false);
    for (qsizetype i = 0; i < regions.size(); ++i) {
        const QRect &inner = regions.at(i);
        // Only a region that could itself be a box counts: slivers closed off by text and
        // its underline lie inside real boxes.
        if (inner.width() + 4 < MinimumBoxWidth || inner.height() + 4 < MinimumBoxHeight)
            continue;
        for (int j : grid.containing(QPointF(inner.center()), 0)) {
            if (j != i && regions.at(j) != inner && regions.at(j).contains(inner))
                encloses[size_t(j)] = true;
        }
    }
    QList<QRect> kept;
    for (qsizetype i = 0; i < regions.size(); ++i) {
        if (!encloses[size_t(i)])
            kept.append(regions.at(i));
    }
    return kept;
}

QList<QRectF> withWholeBorders(const QImage &working, const QList<QRectF> &boxes, const QImage &drawn)
{
    const bool seen = !drawn.isNull() && sameSize(working, drawn);
    QList<QRectF> grown;
    grown.reserve(boxes.size());
    for (QRectF box : boxes) {
        const QRectF own = box;
        for (int side = 0; side < 4; ++side) {
            for (int step = 0; step < MaxBorderGrowth; ++step) {
                const BoxTouchIndex::PixelSpan cover = BoxTouchIndex::pixelsOf(boxCover(box), working.size());
                const bool vertical = side < 2;
                const int outside = cover.edge(side) + (side % 2 == 0 ? -1 : 1);
                const int from = (vertical ? cover.top : cover.left) + 4;
                const int to = (vertical ? cover.bottom : cover.right) - 4;
                if (to <= from)
                    break;
                const QPoint out = SideSteps[size_t(side)];
                const auto at = [&](int k) { return vertical ? QPoint(outside, k) : QPoint(k, outside); };
                int inked = 0;
                int joined = 0;
                for (int k = from; k <= to; ++k) {
                    if (!inkIn(working, at(k)))
                        continue;
                    ++inked;
                    // Drawn, the ink runs on in to the box unbroken, from the pixel the closing
                    // grew the border by.
                    bool apart = false;
                    const QPoint start = seen && !inkIn(drawn, at(k)) ? at(k) - out * ClosingGrowth : at(k);
                    for (QPoint p = start; seen && !apart && !own.contains(QPointF(p) + QPointF(0.5, 0.5)); p -= out)
                        apart = !inkIn(drawn, p);
                    joined += !apart;
                }
                if (inked * 10 < (to - from + 1) * 9)
                    break;
                // Ink the picture as drawn shows apart from the border is a line beside it that
                // closing joined to it. Taken in where it runs the side's length, it passes the box
                // along its border; one turning off well before the side's end is taken in with
                // its turn, and its two halves would leave the box at an angle.
                if (joined * 10 < (to - from + 1) * 9) {
                    int lead = 0;
                    int trail = 0;
                    while (from + lead <= to && !inkIn(working, at(from + lead)))
                        ++lead;
                    while (to - trail >= from && !inkIn(working, at(to - trail)))
                        ++trail;
                    if (std::max(lead, trail) > TurnedLineGap)
                        break;
                }
                switch (side) {
                case 0: box.setLeft(box.left() - 1); break;
                case 1: box.setRight(box.right() + 1); break;
                case 2: box.setTop(box.top() - 1); break;
                default: box.setBottom(box.bottom() + 1); break;
                }
            }
        }
        grown.append(box);
    }
    return grown;
}

namespace {

// Where the ink across a box's side at start begins, inwards from the cover's edge, and where
// it ends going out: the border line, with whatever is drawn on it. Empty (from > to) where
// no ink lies near the edge.
std::pair<int, int> inkAcrossBorder(const QImage &inked, const QPoint &start, const QPoint &out)
{
    int t = -BorderInset;
    while (t <= BorderOutset && !inkIn(inked, start + out * t))
        ++t;
    if (t > BorderOutset)
        return {0, -1};
    int from = t;
    while (t - from < MaxBorderWidth && inkIn(inked, start + out * (from - 1)))
        --from;
    while (t - from <= 2 * MaxBorderWidth && inkIn(inked, start + out * t))
        ++t;
    return {from, t - 1};
}

// How wide each side of a box's border line is drawn at most places along it. Sides differ
// by a pixel as they fall on the pixel grid; a line drawn on a side makes it wider still.
std::array<int, 4> sideWidths(const QImage &inked, const BoxTouchIndex::PixelSpan &cover)
{
    std::array<int, 4> widths {};
    for (int side = 0; side < 4; ++side) {
        const bool vertical = side < 2;
        const QPoint out = SideSteps[size_t(side)];
        const int first = vertical ? cover.top : cover.left;
        const int last = vertical ? cover.bottom : cover.right;
        const int edge = cover.edge(side);
        std::array<int, 2 * MaxBorderWidth + 2> counts {};
        for (int k = first; k <= last; ++k) {
            const auto [from, to] = inkAcrossBorder(inked, vertical ? QPoint(edge, k) : QPoint(k, edge), out);
            if (from <= to && to - from + 1 < int(counts.size()))
                ++counts[size_t(to - from + 1)];
        }
        widths[size_t(side)] = int(std::max_element(counts.cbegin(), counts.cend()) - counts.cbegin());
    }
    return widths;
}

} // namespace

QImage withLinesBesideBorders(const QImage &working, const QImage &inked, const QList<QRectF> &boxes,
                              std::vector<uchar> *freed)
{
    if (freed)
        freed->clear();
    if (inked.isNull() || !sameSize(working, inked))
        return working;
    QImage apart = working;
    const int width = working.width();
    const std::vector<BoxTouchIndex::PixelSpan> covers = coverSpans(working, boxes);
    // Along one side of a box, at each place: the background out from the border, as offsets
    // out from the cover's edge (none where from > to), and where the ink out from the
    // border ends, past the line beside it where there is one.
    struct Across
    {
        int from = 0;
        int to = -1;
        int inkEnd = 0;
        bool merged = false;
        bool gap() const { return from <= to; }
    };
    std::vector<Across> along;
    // The widest each box's plain sides are drawn: the thinnest, or a pixel more where it
    // falls on the pixel grid otherwise.
    std::vector<int> plainBorders(size_t(boxes.size()), 0);
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        if (!covers[size_t(b)].isEmpty()) {
            const std::array<int, 4> widths = sideWidths(inked, covers[size_t(b)]);
            plainBorders[size_t(b)] = *std::min_element(widths.cbegin(), widths.cend()) + 1;
        }
    }
    // The narrow gaps closing fills beside every border first; then the wider ones beside
    // lines passing a box.
    for (const int gapLimit : {MaxClosedGap, MaxPassingGap}) {
        for (qsizetype b = 0; b < boxes.size(); ++b) {
            const BoxTouchIndex::PixelSpan &cover = covers[size_t(b)];
            if (cover.isEmpty())
                continue;
            const auto coveredByOther = [&](const QPoint &p) {
                for (qsizetype c = 0; c < boxes.size(); ++c) {
                    if (c != b && covers[size_t(c)].contains(p.x(), p.y()))
                        return true;
                }
                return false;
            };
            // The pixels out from the border a grown cover reaches over, where no other box's does.
            const auto free = [&](const QPoint &p) {
                if (!freed || !working.rect().contains(p) || coveredByOther(p))
                    return;
                if (freed->empty())
                    freed->assign(size_t(width) * size_t(working.height()), 0);
                (*freed)[size_t(p.y()) * width + p.x()] = 1;
            };
            const int border = plainBorders[size_t(b)];
            for (int side = 0; side < 4; ++side) {
                const bool vertical = side < 2;  // the left and right sides run up and down
                const QPoint out = SideSteps[size_t(side)];
                const int first = vertical ? cover.top : cover.left;
                const int last = vertical ? cover.bottom : cover.right;
                const int edge = cover.edge(side);
                const auto startAt = [&](int k) { return vertical ? QPoint(edge, k) : QPoint(k, edge); };
                along.assign(size_t(last - first + 1), Across());
                for (int k = first; k <= last; ++k) {
                    const QPoint start = startAt(k);
                    const auto inkAtOffset = [&](int t) { return inkIn(inked, start + out * t); };
                    int t = -BorderInset;
                    while (t <= BorderOutset && !inkAtOffset(t))
                        ++t;
                    if (t > BorderOutset)
                        continue;
                    const int reach = t + MaxBorderWidth + gapLimit + MaxBorderWidth;
                    while (t < reach && inkAtOffset(t))
                        ++t;
                    Across &here = along[size_t(k - first)];
                    here.inkEnd = t;
                    const int from = t;
                    while (t - from < gapLimit && !inkAtOffset(t))
                        ++t;
                    const auto [across, acrossEnd] = inkAcrossBorder(inked, start, out);
                    if (t != from && !inkAtOffset(t) && acrossEnd == from - 1
                        && from - across >= border + MergedLineWidth && !coveredByOther(start + out * from)) {
                        // No gap shows, but the border is a line's width wider here than a plain
                        // side: a line runs on it, split from it halfway across.
                        here.from = here.to = across + (from - across) / 2;
                        here.merged = true;
                        continue;
                    }
                    if (t == from || !inkAtOffset(t))
                        continue;
                    here.from = from;
                    here.to = t - 1;
                    while (t < reach && inkAtOffset(t))
                        ++t;
                    here.inkEnd = t;
                }
                // How the line beside a run of gaps goes on past the run's end at from (step -1 or 1
                // along the side): whether it turns away from the border within the reach, runs on
                // past the side's end uncrossed, or neither (it turns in, goes on along the side, or
                // something crosses it).
                enum class LineEnd { TurnsAway, RunsPast, Other };
                const auto lineEnd = [&](const Across &edgeOfRun, int from, int step) {
                    const int lineFrom = edgeOfRun.to + 1;
                    const int lineTo = edgeOfRun.inkEnd - 1;
                    // Ink in the line's gap towards the border, and further out than its own width.
                    const auto inkBetween = [&](int j, int nearest, int farthest) {
                        for (int t = nearest; t <= farthest; ++t) {
                            if (inkIn(inked, startAt(j) + out * t))
                                return true;
                        }
                        return false;
                    };
                    const auto inward = [&](int j) { return inkBetween(j, edgeOfRun.from, edgeOfRun.to); };
                    const auto outward = [&](int j) { return inkBetween(j, lineTo + 3, lineTo + 3 + MaxBorderWidth); };
                    int j = from - step;
                    for (;;) {
                        const int next = j + step;
                        const bool pastSide = next < first || next > last;
                        if (!pastSide && std::abs(next - from) > PassingEndReach)
                            return LineEnd::Other;
                        if (std::max(first - next, next - last) > PassingClearRun)
                            return LineEnd::RunsPast;
                        bool on = false;
                        for (int t = lineFrom; t <= lineTo && !on; ++t)
                            on = inkIn(inked, startAt(next) + out * t);
                        if (!on)
                            break;
                        if (pastSide && (inward(next) || outward(next)))
                            return LineEnd::Other;
                        j = next;
                    }
                    // Where the line stops: bending in towards the border it ends there.
                    bool in = false;
                    bool away = false;
                    for (int d = -3; d <= 1; ++d) {
                        in = in || inward(j + step * d);
                        away = away || outward(j + step * d);
                    }
                    return !in && away ? LineEnd::TurnsAway : LineEnd::Other;
                };
                // A run whose gap is wider than closing alone would leave is opened only beside a
                // line passing the box: no line ends at the box there.
                const auto passesBy = [&](int k, int end) {
                    bool wide = false;
                    for (int j = k; j < end && !wide; ++j) {
                        const Across &here = along[size_t(j - first)];
                        wide = !here.merged && here.to - here.from + 1 > MaxClosedGap;
                    }
                    if (!wide)
                        return false;
                    const LineEnd lead = lineEnd(along[size_t(k - first)], k - 1, -1);
                    const LineEnd trail = lineEnd(along[size_t(end - 1 - first)], end, 1);
                    return lead != LineEnd::Other && trail != LineEnd::Other
                        && (lead == LineEnd::TurnsAway || trail == LineEnd::TurnsAway);
                };
                for (int k = first; k <= last;) {
                    if (!along[size_t(k - first)].gap()) {
                        ++k;
                        continue;
                    }
                    // A few places where the gap shows ink (a crossing of the faint lines of a grid
                    // behind the drawing darkens it) belong to the run, unless the ink there runs on
                    // past the line beside the border: a line meeting the border crosses it there.
                    int end = k + 1;
                    for (;;) {
                        while (end <= last && along[size_t(end - first)].gap())
                            ++end;
                        int next = end;
                        while (next <= last && next - end < MaxGapBreak && !along[size_t(next - first)].gap())
                            ++next;
                        if (next > last || next == end || !along[size_t(next - first)].gap())
                            break;
                        const int farthest =
                            std::max(along[size_t(end - 1 - first)].inkEnd, along[size_t(next - first)].inkEnd);
                        bool crossed = false;
                        for (int j = end; j < next && !crossed; ++j)
                            crossed = along[size_t(j - first)].inkEnd > farthest + 1;
                        if (crossed)
                            break;
                        for (int j = end; j < next; ++j) {
                            along[size_t(j - first)].from = along[size_t(end - 1 - first)].from;
                            along[size_t(j - first)].to = along[size_t(end - 1 - first)].to;
                        }
                        end = next;
                    }
                    // Only a gap running on longer than the marks at a line's end is a line beside
                    // the border: between a crow's foot's prongs and beside a bar it is short.
                    if (end - k < MinBesideRun) {
                        k = end;
                        continue;
                    }
                    // A line on the border is taken apart only where it leaves it at both ends:
                    // where the wide border goes on past lines crossing it to end there, the
                    // line may as well be one of theirs, drawn on into the border.
                    const auto run = along.cbegin() + (k - first);
                    if (std::any_of(run, run + (end - k), [](const Across &a) { return a.merged; })) {
                        const auto widensOn = [&](int from, int step) {
                            for (int j = from; j >= first && j <= last && std::abs(j - from) < MergedCrossingReach;
                                 j += step) {
                                if (along[size_t(j - first)].gap())
                                    return true;
                            }
                            return false;
                        };
                        if (widensOn(k - 1, -1) || widensOn(end, 1)) {
                            k = end;
                            continue;
                        }
                    }
                    if (gapLimit > MaxClosedGap && !passesBy(k, end)) {
                        k = end;
                        continue;
                    }
                    for (int j = k; j < end; ++j) {
                        const Across &here = along[size_t(j - first)];
                        for (int t = here.from; t <= here.to; ++t) {
                            const QPoint p = startAt(j) + out * t;
                            apart.scanLine(p.y())[p.x()] = 255;
                        }
                        for (int t = here.from; t <= MaxBorderGrowth; ++t)
                            free(startAt(j) + out * t);
                    }
                    // Past the run the line goes on where the border rounds its corner, or where
                    // another line crosses it to end at the border: its pixels are freed there too,
                    // and the background between it and the border opened, but the crossing line
                    // still meets the border.
                    for (const auto &[from, step] : {std::pair{k - 1, -1}, std::pair{end, 1}}) {
                        const Across &edgeOfRun = along[size_t((step < 0 ? k : end - 1) - first)];
                        for (int j = from; j >= first && j <= last && std::abs(j - from) < MaxBesideExtension;
                             j += step) {
                            const QPoint start = startAt(j);
                            if (!inkIn(inked, start + out * (edgeOfRun.to + 1)))
                                break;
                            for (int t = edgeOfRun.from; t <= edgeOfRun.to; ++t) {
                                const QPoint p = start + out * t;
                                if (!inkIn(inked, p)) {
                                    apart.scanLine(p.y())[p.x()] = 255;
                                    free(p);
                                }
                            }
                            for (int t = edgeOfRun.to + 1; t <= MaxBorderGrowth; ++t)
                                free(start + out * t);
                        }
                    }
                    k = end;
                }
            }
        }
    }
    return apart;
}

QList<QRectF> regionCandidates(const QList<QRect> &regions)
{
    QList<QRectF> candidates;
    candidates.reserve(regions.size());
    for (const QRect &r : regions)
        candidates.append(QRectF(r.left() - 2, r.top() - 2, r.width() + 4, r.height() + 4));
    return candidates;
}

namespace {

// Whether the lower part's top corners are rounded: its first row of background stops short
// of its sides, as a box's top does, where a compartment under a separator meets them square.
// A box drawn over another's bottom shows the other's sides in the corners it cuts off.
bool roundedTop(const QImage &inked, const QRectF &lower)
{
    const int regionLeft = int(std::ceil(lower.left())) + 2;
    const int regionRight = int(std::floor(lower.right())) - 3;
    if (regionRight - regionLeft < 4 * CornerInset)
        return false;
    const std::array<std::pair<int, int>, 2> starts = {std::pair{regionLeft + CornerInset, -1},
                                                       std::pair{regionRight - CornerInset, 1}};
    // The first background row under the top border, at both starts.
    int top = -1;
    for (int y = int(std::floor(lower.top())) - 1; y <= int(std::ceil(lower.top())) + CornerInset && top < 0; ++y) {
        if (std::all_of(starts.begin(), starts.end(), [&](const auto &start) {
                return inkAt(inked, start.first, y - 1) && !inkAt(inked, start.first, y);
            }))
            top = y;
    }
    if (top < 0)
        return false;
    // Steps out from a start to the first ink of row y.
    const auto reach = [&](const std::pair<int, int> &start, int y) {
        int k = 0;
        while (k <= CornerInset + CornerReach && !inkAt(inked, start.first + start.second * k, y))
            ++k;
        return k;
    };
    // The notch is deepest in the first row and still shows in the second: a junction blurred
    // or a lossy picture's specks beside a separator take a row.
    std::array<int, 2> notches{};
    for (size_t side = 0; side < starts.size(); ++side) {
        int below = 0;
        for (int y = top + RoundedTopRows; y < top + 2 * RoundedTopRows; ++y)
            below = std::max(below, reach(starts[side], y));
        const int second = below - reach(starts[side], top + 1);
        notches[side] = second >= 1 ? below - reach(starts[side], top) : 0;
    }
    return std::min(notches[0], notches[1]) >= MinimumCornerNotch;
}

} // namespace

bool backgroundBetween(const QImage &inked, const QRectF &upper, const QRectF &lower)
{
    // Candidates are their regions in the closed image grown by 2.
    const int first = std::max(int(std::floor(upper.bottom())) - 2, 0);
    const int last = std::min(int(std::ceil(lower.top())) + 1, inked.height() - 1);
    const int regionLeft = int(std::ceil(std::max(upper.left(), lower.left()))) + 2;
    const int regionRight = int(std::floor(std::min(upper.right(), lower.right()))) - 3;
    const int left = std::max(regionLeft + CornerInset, 0);
    const int right = std::min(regionRight - CornerInset, inked.width() - 1);
    // A title band and its body share the box's sides (the band's region may reach a pixel or
    // two further out at its rounded corners); a box drawn over another's bottom is shifted
    // along it, both its sides standing off the same way.
    const double leftShift = lower.left() - upper.left();
    const double rightShift = lower.right() - upper.right();
    if ((leftShift > 0) == (rightShift > 0) && std::min(std::abs(leftShift), std::abs(rightShift)) >= MinimumSideOffset)
        return true;
    if (roundedTop(inked, lower))
        return true;
    if (right < left || last < first)
        return false;
    // The closed image's regions stop short of the lines as drawn: a background row counts
    // only between two rows of line.
    bool lineAbove = false;
    bool gap = false;
    for (int y = first; y <= last; ++y) {
        int ink = 0;
        for (int x = left; x <= right; ++x)
            ink += inkAt(inked, x, y) ? 1 : 0;
        const bool line = 2 * ink >= right - left + 1;
        if (line && gap)
            return true;
        lineAbove = lineAbove || line;
        gap = gap || (!line && lineAbove);
    }
    // Boxes drawn touching: no background row is left between them, but their rounded
    // corners leave a notch in the sides where they meet, which a title band's line running
    // into the border does not. Each box's border row starts the radius in, so the notch
    // shows in two rows; a faint side lost to a lossy picture's ringing for a row does not.
    const auto notch = [&](int edge, int inwards) {
        // How far in from CornerReach outside the region the first ink of row y lies.
        const auto depth = [&](int y) {
            int k = 0;
            while (k <= CornerReach + 3 && !inkAt(inked, edge + inwards * (k - CornerReach), y))
                ++k;
            return k;
        };
        int side = 0;
        for (int d = CornerReach / 2; d <= CornerReach; ++d)
            side = std::max({side, depth(first - d), depth(last + d)});
        int meeting = 0;
        for (int y = first; y < last; ++y)
            meeting = std::max(meeting, std::min(depth(y), depth(y + 1)));
        return meeting - side;
    };
    const int leftNotch = notch(regionLeft, 1);
    const int rightNotch = notch(regionRight, -1);
    return std::max(leftNotch, rightNotch) >= 3 || std::min(leftNotch, rightNotch) >= 2;
}

namespace {

// Whether a line runs along row y across columns from..to: nine in ten of them inked.
bool lineAcross(const QImage &inked, int y, int from, int to)
{
    int ink = 0;
    for (int x = from; x <= to; ++x)
        ink += inkAt(inked, x, y) ? 1 : 0;
    return 10 * ink >= 9 * (to - from + 1);
}

} // namespace

QList<QRectF> withoutCoveredBottoms(const QImage &inked, QList<QRectF> boxes)
{
    // Whether the border along y runs across columns left..right: the box drawn last shows
    // its border over the other's rows.
    const auto borderAt = [&inked](double y, double left, double right) {
        const int from = int(std::ceil(left)) + CornerInset;
        const int to = int(std::floor(right)) - CornerInset;
        if (to - from < 2 * CornerInset)
            return false;
        for (int row = int(std::floor(y)) - 1; row <= int(std::ceil(y)) + 3; ++row) {
            if (lineAcross(inked, row, from, to))
                return true;
        }
        return false;
    };
    const QList<QRectF> found = boxes;
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (qsizetype j = 0; j < found.size(); ++j) {
            const QRectF &upper = found.at(i);
            const QRectF &lower = found.at(j);
            const double left = std::max(upper.left(), lower.left());
            const double right = std::min(upper.right(), lower.right());
            const double depth = upper.bottom() - lower.top();
            if (i == j || right <= left || lower.top() <= upper.top() || depth <= 0
                || depth > upper.height() / 3 || lower.bottom() <= upper.bottom())
                continue;
            // The cut keeps the border line itself, so that the letters over it keep their
            // descenders and the box stays closed for tracing.
            if (borderAt(lower.top(), left, right))
                boxes[i].setBottom(std::min(boxes.at(i).bottom(), lower.top() + CoverCutMargin));
            else if (borderAt(upper.bottom() - 4, left, right))
                boxes[j].setTop(std::max(boxes.at(j).top(), upper.bottom() - CoverCutMargin));
        }
    }
    return boxes;
}

QList<QRectF> withTitleBandsAbove(const QImage &inked, QList<QRectF> boxes)
{
    const QList<QRectF> found = boxes;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF &body = found.at(i);
        // The region inside the border, whose top row lies just under the separator.
        const int left = int(std::ceil(body.left())) + 2;
        const int right = int(std::floor(body.right())) - 2;
        const int regionTop = int(std::ceil(body.top())) + 2;
        const int from = left + CornerInset;
        const int to = right - CornerInset;
        if (to - from < 2 * CornerInset || roundedTop(inked, body))
            continue;
        const auto across = [&](int y) { return lineAcross(inked, y, from, to); };
        const auto side = [&](int y, int edge, int out) {
            for (int k = 1; k <= BandSideReach; ++k) {
                if (inkAt(inked, edge + out * k, y))
                    return true;
            }
            return false;
        };
        // The separator, then the first line across the box above it.
        int y = regionTop - 1;
        while (y > regionTop - 1 - BandSideReach && !across(y))
            --y;
        if (!across(y))
            continue;
        while (y > 0 && across(y))
            --y;
        const int bandBottom = y;
        const int highest = std::max(bandBottom - std::max(MinimumBandReach, int(body.height())), 0);
        int top = bandBottom;
        while (top >= highest && !across(top))
            --top;
        if (top < highest || bandBottom - top < MinimumBandRows)
            continue;
        // Below its rounded corners a side runs straight down to the separator: no gap
        // between two boxes stacked apart.
        bool leftSide = true;
        bool rightSide = true;
        for (int row = top + CornerInset; row <= bandBottom; ++row) {
            leftSide = leftSide && side(row, left, -1);
            rightSide = rightSide && side(row, right, 1);
        }
        const QRectF band(body.left(), top - 1, body.width(), regionTop - top);
        const auto other = [&](const QRectF &box) { return &box != &body && box.intersects(band); };
        if ((leftSide || rightSide) && std::none_of(found.cbegin(), found.cend(), other)
            && holdsText(inked, QRect(left, top + 2, right - left + 1, bandBottom - top - 2), true))
            boxes[i].setTop(top - 1);
    }
    return boxes;
}

QList<QRectF> coveringBoxes(const QImage &working, const QList<QRectF> &boxes)
{
    QList<QRectF> covering;
    for (const QRectF &box : boxes) {
        if (hasInkInside(working, box))
            covering.append(box);
    }
    return covering;
}

std::vector<BoxTouchIndex::PixelSpan> coverSpans(const QImage &working, const QList<QRectF> &boxes)
{
    std::vector<BoxTouchIndex::PixelSpan> covers;
    covers.reserve(size_t(boxes.size()));
    for (const QRectF &box : boxes)
        covers.push_back(hasInkInside(working, box) ? BoxTouchIndex::pixelsOf(boxCover(box), working.size())
                                                    : BoxTouchIndex::PixelSpan());
    return covers;
}

double rowScaleOf(const QList<TextFragment> &lines, const QList<QRectF> &boxes)
{
    // The application draws a box's rows this far apart.
    constexpr double OwnRowStep = 18.0;
    constexpr double SameScale = 0.05;
    // Pictures are read from half to three times the application's size.
    constexpr double SmallestScale = 0.5;
    constexpr double LargestScale = 3.0;
    const BoxGrid grid(boxes, 0.0);
    std::vector<std::vector<double>> centres(size_t(boxes.size()));
    for (const TextFragment &line : lines) {
        for (const int box : grid.containing(line.rect.center(), 0.0))
            centres[size_t(box)].push_back(line.rect.center().y());
    }
    std::vector<double> steps;
    for (std::vector<double> &ofBox : centres) {
        std::sort(ofBox.begin(), ofBox.end());
        // The first line is the title, set apart from the rows.
        for (size_t i = 2; i < ofBox.size(); ++i)
            steps.push_back(ofBox[i] - ofBox[i - 1]);
    }
    if (steps.empty())
        return 1.0;
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    const double scale = *middle / OwnRowStep;
    return std::abs(scale - 1.0) < SameScale || !std::isfinite(scale) ? 1.0
                                                                      : std::clamp(scale, SmallestScale, LargestScale);
}

bool detectRasterBoxes(const QImage &picture, RecognizedDiagram &out)
{
    if (picture.isNull())
        return false;
    const QImage thresholded = thresholdImage(picture, workingSideLimit(picture.size()));
    if (thresholded.isNull())
        return false;
    // Text is read with the handles, which its reader steps past at the side of a box.
    QImage inked = thresholded;
    eraseSelectionHandles(inked);
    const QImage working = closeInk(inked);
    // A title band is joined to the body below it before the shape filter, which drops a band
    // far wider than high.
    QList<int> filledCounts;
    QList<int> spanCounts;
    RegionLabels labels;
    const QList<QRect> regions =
        findRegions(working, outsideMask(working), nullptr, &spanCounts, &filledCounts, &labels);
    // Uneven regions go last: until then they show that a region around them encloses boxes.
    QList<QRectF> candidates = regionCandidates(withoutUnevenRegions(
        withoutEnclosingRegions(withoutStrayEmptyRegions(
            working, withoutCrossedRegions(working, inked, withoutLoopRegions(regions, filledCounts), &labels),
            &labels)),
        regions, spanCounts));
    const StackedApart apart = [&inked](const QRectF &upper, const QRectF &lower) {
        return backgroundBetween(inked, upper, lower);
    };
    joinStackedBoxes(candidates, apart);
    const QList<QRectF> boxes = mergeRectangles(candidates, apart);
    if (boxes.isEmpty())
        return false;

    // Each box reads its text from the part of it no other box is drawn over; its lines are
    // traced along the border its region shows, with the title band found over it: a band's
    // outline left out would be traced as a line leaving the box and coming back.
    const QList<QRectF> banded = withTitleBandsAbove(inked, boxes);
    const QList<QRectF> shown = withoutCoveredBottoms(inked, banded);
    out.entities.clear();
    for (const QRectF &box : shown) {
        RecognizedEntity entity;
        entity.rect = box;
        out.entities.append(entity);
    }
    const QList<TextFragment> hooked = detectTextFragments(picture);
    double rowScale = 1.0;
    if (hooked.isEmpty()) {
        const QList<TextFragment> lines = recognizePictureText(picture, thresholded, shown);
        rowScale = rowScaleOf(lines, shown);
        qCDebug(lcLinks, "rows drawn at %.3f of the application's size", rowScale);
        assembleEntities(out.entities, lines);
        readLettersLikeSmallL(out.entities);
        readTitlesFromRepeatedIds(out.entities);
        readOwnIdNames(out.entities);
    } else {
        // The hook reads the picture itself; boxes are in the pixels of the working image.
        recognizeBoxTexts(out.entities, hooked, picture.size(), QRectF(QPointF(0, 0), QSizeF(working.size())));
    }
    std::vector<uchar> freed;
    const QImage linesApart = withLinesBesideBorders(working, inked, banded, &freed);
    const QList<QRectF> traced = withWholeBorders(linesApart, banded, inked);
    out.report.unfollowedLines = 0;
    const JoinedLines joined = joinLineGaps(linesApart, inked, traced);
    const NamedBoxPairs named = namedBoxPairs(out.entities);
    out.links = traceConnectors(joined.working, traced, joined.inked, &out.report.unfollowedLines, freed, rowScale,
                                named);
    settleSideBySideEnds(out.entities, out.links);
    return true;
}
