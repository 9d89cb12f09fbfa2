// The lines between the boxes of the raster route: connected ink outside the boxes, traced to
// the boxes it joins, with the cardinalities its end marks show, followed on under a box drawn
// over it where it passes straight through.
#include "boxtouchindex.h"
#include "connectornetwork.h"
#include "recognitionsteps.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)

namespace {

constexpr int MinimumConnectorPixels = 18;
// How much wider a connector's contact with one box must be than with the other to take
// that end for the many end.
constexpr int ForkSpreadMargin = 4;

// The marks at a line's end are read this far out from the box, in working pixels: a
// circle lies about 22 drawing pixels out, and pictures may be drawn at twice the size.
constexpr int MarkReadReach = 64;
// The marks of lines ending side by side lie within this many halves of their spacing of the
// border.
constexpr int OwnMarksReachPerSpacing = 5;
// A circle's hole is at most this long along the line, and its ring this far to either side.
constexpr int MarkHoleLength = 24;
constexpr int MarkRingReach = 12;
// Read off its middle, a hole reaches this much further across than half its length.
constexpr int RingSlack = 2;
// Lines this wide, thresholded, are drawn larger than twice the application's size; a crow's
// foot meets its box at least FootBaseLines times as wide as its line, and runs along it for
// at least FootRunLines times its width.
constexpr int LargeLineWidth = 5;
constexpr int FootBaseLines = 3;
constexpr int FootRunLines = 2;
// A line leaving its border at a slant drifts aside at least SlantDrift pixels over its first
// SlantRows rows out, by no more than the steps of SlantSteps from row to row.
constexpr int SlantRows = 12;
constexpr int SlantDrift = 6;
// Over its first SlantRows / 2 rows a slanted line already drifts this far; a line leaving
// square and bending round close by does not.
constexpr int EarlySlantDrift = 2;
constexpr std::array<int, 5> SlantSteps = {0, 1, -1, 2, -2};
// A line runs on past the ring of a circle drawn on it for at least this many pixels.
constexpr int CircleRunOn = 3;
// A circle the line is drawn through, its hole halved by the line, is at least this wide.
constexpr int MinThroughCircle = 5;
// A ring's hole read beside a line followed aside from the border's column: at least this wide,
// filling this share of its bounds (a round hole fills about four fifths), this far clear of
// the box.
constexpr int MinHoleWidth = 3;
constexpr double HoleFillShare = 0.6;
constexpr int MinHoleClearance = 3;
// Round a ring, this far out from its hole, only the line and the marks against it lead away,
// over no more than this share of the way round.
constexpr int RingOutside = 4;
constexpr int MaxRingLeads = 3;
constexpr double MaxRingLeadShare = 0.3;
// Where a reading stops at a circle met off its middle, the ink it stops on is followed this
// far for the ring, whose hole is at least this wide: the smaller circles of lines side by side
// at half size lie that close to each other's readings.
constexpr int RingSeekReach = 12;
constexpr int MinBesideHoleWidth = 5;
constexpr int RingBesideWidth = 4;
// A crow's foot read from the border narrows by at least this much to its tip, from its widest
// row among the first few.
constexpr int FootTaper = 4;
constexpr size_t FootLeadRows = 3;
// A bar is at least this much wider than the line, along no more of it than its own width.
constexpr int BarExtraWidth = 3;
// The widest gap between the prongs of a crow's foot where they meet the box.
constexpr int ProngGap = 4;
// A bar's own ink breaks for no more than this many pixels.
constexpr int BarGap = 1;
// How far across from the middle of its contact a line's row is looked for: no further than
// a closed line is thicker, so as not to take the row of a line ending beside it.
constexpr int MarkRowReach = 2;
// How far towards its box the reading of a line's marks may start before its contact.
constexpr int MarkBackReach = 4;
// A crow's foot spreads over at least this many pixels along its line, and over more than the
// line is wide: at half size its prongs run 3 or 4 pixels, a bar takes 1 or 2.
constexpr int MinForkLength = 3;
// A crow's foot runs along its line no further than this many times as far as it spreads.
constexpr int ForkRunPerSpread = 2;

// A bar drawn against the border is as wide, within this many pixels, all the way out from it,
// and at least this many times as wide as it runs out.
constexpr int BarUnevenness = 2;
constexpr int BarSpreadPerRun = 2;
// A bar read alone, the line leaving it aside, is at least this wide.
constexpr int MinStubBarWidth = 5;
// A bar reaches out to either side of its line no more than this many times as far as to the
// other.
constexpr int BarBalance = 3;
// A bar lies across a line that runs on past it for at least this many pixels.
constexpr size_t BarRunOn = 2;
// How far past a bar a crow's foot spreading away from the box is looked for, and how far out
// to both sides its prongs reach there.
constexpr int FootPastRows = 8;
constexpr int FootPastReach = 2;
// A line of several ending side by side runs straight out from the border for this many
// pixels, past its crow's foot, whose outer prongs slant away.
constexpr int SharedLineRun = 16;
// A run out from the border less than a third as wide as the widest there is a sliver.
constexpr int SliverShare = 3;
// A line running on under a box comes out at its other side straight for this many pixels,
// with no ink this far to either side.
constexpr int OppositeRun = 4;
constexpr int OppositeClear = 4;
// The closed working image's lines reach this many pixels past the lines as drawn.
constexpr int ClosedLineReach = 3;
// Lines ending at a border touch it over a row or two of pixels; a line running on along it, a
// pixel or two out, over a band this deep, no deeper than the line and its gap.
constexpr int AlongBorderDepth = 3;
constexpr int AlongBorderMaxDepth = 6;
// A mark is read this far past the middle of a short line.
constexpr int MarkHalfSlack = 2;
// A line running along a border runs on past the box's corners over these pixels, where the
// border as drawn rounds its corners off; a box's tracing rectangle grows over such a line no
// further than GrownBorderReach pixels out from the border.
constexpr int PassingCornerStart = 2;
constexpr int PassingCornerReach = 6;
constexpr int GrownBorderReach = 9;

// What the marks at one end of a line show.
struct EndMarks
{
    bool circle = false;
    bool bar = false;
    int fork = -1;  // a crow's foot at the border: 1 seen, 0 not there, -1 cannot tell
    // Lines ending side by side, some with a crow's foot and some plainly without: every
    // crow's foot among them shows a circle.
    bool circledFeet = false;
    // No line leaves the border at the contact's middle: the gap between lines side by side,
    // or a line turning along the border. Nothing there is one line's mark.
    bool lineless = false;
};

// The first ink from p within reach steps of step, or 0 when there is none.
int inkWithin(const QImage &image, QPoint p, const QPoint &step, int reach)
{
    for (int k = 1; k <= reach; ++k) {
        p += step;
        if (inkIn(image, p))
            return k;
    }
    return 0;
}

// Whether the ink at `at`, on a line running along box's border on side past both its
// corners, goes no further in than that line: the box's tracing rectangle grew over the line,
// and a line ending at the box runs on in across it, narrower, to the border as drawn.
bool stopsAtGrownBorder(const QImage &inked, const QRectF &box, int side, const QPoint &at)
{
    const QPoint step = SideSteps[size_t(side)];
    const QPoint across(std::abs(step.y()), std::abs(step.x()));
    const auto wide = [&](const QPoint &p) {
        for (int d = -MarkRingReach; d <= MarkRingReach; ++d) {
            if (!inkIn(inked, p + across * d))
                return false;
        }
        return true;
    };
    const QRect edge = box.toAlignedRect();
    const auto passing = [&](const QPoint &p) {
        if (!wide(p))
            return false;
        for (int d = PassingCornerStart; d <= PassingCornerReach; ++d) {
            const QPoint before = side < 2 ? QPoint(p.x(), edge.top() - d) : QPoint(edge.left() - d, p.y());
            const QPoint after = side < 2 ? QPoint(p.x(), edge.bottom() + d) : QPoint(edge.right() + d, p.y());
            if (!inkIn(inked, before) || !inkIn(inked, after))
                return false;
        }
        return true;
    };
    if (!passing(at))
        return false;
    int depth = 1;
    while (depth <= GrownBorderReach && passing(at - step * depth))
        ++depth;
    int narrow = 0;
    while (depth <= GrownBorderReach && inkIn(inked, at - step * depth) && !wide(at - step * depth)) {
        ++depth;
        ++narrow;
    }
    return narrow == 0 || depth > GrownBorderReach || !wide(at - step * depth);
}

// Whether the hole on a line from last (its last inked pixel) along step, ink coming back
// `length` pixels on, is closed by a ring: ink to both sides of its middle, about as far.
bool ringAround(const QImage &inked, const QPoint &last, const QPoint &step, int length)
{
    const QPoint across(step.y(), step.x());
    const QPoint middle = last + step * ((length + 1) / 2);
    // A round hole reaches as far across as along: drawn large, further than MarkRingReach.
    const int reach = std::max(MarkRingReach, (length + 1) / 2 + RingSlack);
    const int a = inkWithin(inked, middle, across, reach);
    const int b = inkWithin(inked, middle, -across, reach);
    return a > 0 && b > 0 && std::abs(a - b) <= std::max(2, length / 3);
}

// Where a ring's hole may not lie: on the box or within MinHoleClearance of it.
QRect holeClearance(const QRectF &box)
{
    return box.toAlignedRect().adjusted(-MinHoleClearance, -MinHoleClearance, MinHoleClearance, MinHoleClearance);
}

// Whether the background at seed is the hole of a ring: closed off by ink within a square
// MarkHoleLength wide, round (no more than a third longer one way than the other) and filling
// most of its bounds, as a circle's hole does and the triangles between a crow's foot's prongs
// and the border do not, and clear of box's border.
bool ringHole(const QImage &inked, const QRectF &box, const QPoint &seed, int minWidth = MinHoleWidth,
              std::vector<QPoint> *flooded = nullptr)
{
    const QRect image = inked.rect();
    if (!image.contains(seed) || inkIn(inked, seed))
        return false;
    const QRect edge = holeClearance(box);
    // A hole no wider than MarkHoleLength lies within that of the seed.
    constexpr int Side = 2 * MarkHoleLength + 1;
    std::array<uchar, size_t(Side) * size_t(Side)> seen{};
    const auto mark = [&](const QPoint &q) {
        uchar &cell = seen[size_t(q.y() - seed.y() + MarkHoleLength) * size_t(Side)
                           + size_t(q.x() - seed.x() + MarkHoleLength)];
        const bool fresh = cell == 0;
        cell = 1;
        return fresh;
    };
    std::vector<QPoint> open{seed};
    mark(seed);
    QRect bounds(seed, QSize(1, 1));
    const auto closed = [&] {
        for (size_t k = 0; k < open.size(); ++k) {
            const QPoint p = open[k];
            if (edge.contains(p))
                return false;
            for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q = p + d;
                if (!image.contains(q))
                    return false;
                if (inkIn(inked, q))
                    continue;
                bounds |= QRect(q, QSize(1, 1));
                if (bounds.width() > MarkHoleLength || bounds.height() > MarkHoleLength)
                    return false;
                if (mark(q))
                    open.push_back(q);
            }
        }
        return true;
    };
    const bool isClosed = closed();
    if (flooded)
        flooded->insert(flooded->end(), open.cbegin(), open.cend());
    if (!isClosed)
        return false;
    const int longer = std::max(bounds.width(), bounds.height());
    const int shorter = std::min(bounds.width(), bounds.height());
    if (shorter < minWidth || 4 * shorter < 3 * longer
        || HoleFillShare * bounds.width() * bounds.height() > double(open.size()))
        return false;
    // A ring stands alone round its hole but for the line through it and the marks against it;
    // the cell between lines crossing each other is closed by lines running on past it, and the
    // gap between a crow's foot's prongs by thick ink all round.
    const QRect around = bounds.adjusted(-RingOutside, -RingOutside, RingOutside, RingOutside);
    std::vector<QPoint> perimeter;
    for (int x = around.left(); x < around.right(); ++x)
        perimeter.emplace_back(x, around.top());
    for (int y = around.top(); y < around.bottom(); ++y)
        perimeter.emplace_back(around.right(), y);
    for (int x = around.right(); x > around.left(); --x)
        perimeter.emplace_back(x, around.bottom());
    for (int y = around.bottom(); y > around.top(); --y)
        perimeter.emplace_back(around.left(), y);
    int runs = 0;
    int met = 0;
    for (size_t k = 0; k < perimeter.size(); ++k) {
        const bool ink = inkIn(inked, perimeter[k]);
        runs += int(ink && !inkIn(inked, perimeter[(k + 1) % perimeter.size()]));
        met += int(ink);
    }
    return runs <= MaxRingLeads && double(met) <= MaxRingLeadShare * double(perimeter.size());
}

// Whether the ink at last, where a reading out from box stops, is joined to a ring, within
// RingSeekReach of it and away from the border: a circle met off its middle, as a line at a
// slant or a crow's foot at a corner meets it, whose hole the reading passes by.
bool ringBeside(const QImage &inked, const QRectF &box, const QPoint &last)
{
    const QRect window(last - QPoint(RingSeekReach, RingSeekReach),
                       QSize(2 * RingSeekReach + 1, 2 * RingSeekReach + 1));
    const QRect edge = holeClearance(box);
    if (!inkIn(inked, last))
        return false;
    // Ink reached, and background already flooded from another seed: one region is one answer.
    // A flood reaches MarkHoleLength past the window at most.
    constexpr int Reach = RingSeekReach + MarkHoleLength + 1;
    constexpr int Side = 2 * Reach + 1;
    std::vector<uchar> seen(size_t(Side) * size_t(Side), 0);
    const auto cell = [&](const QPoint &q) -> uchar & {
        return seen[size_t(q.y() - last.y() + Reach) * size_t(Side) + size_t(q.x() - last.x() + Reach)];
    };
    std::vector<QPoint> open{last};
    cell(last) = 1;
    std::vector<QPoint> flooded;
    for (size_t k = 0; k < open.size(); ++k) {
        for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = open[k] + d;
            if (!window.contains(q) || edge.contains(q) || cell(q) != 0)
                continue;
            cell(q) = 1;
            if (inkIn(inked, q)) {
                open.push_back(q);
                continue;
            }
            flooded.clear();
            if (ringHole(inked, box, q, MinBesideHoleWidth, &flooded))
                return true;
            for (const QPoint &f : flooded)
                cell(f) = 1;
        }
    }
    return false;
}

// Whether the widths read out from a border, over the first spread of them that are wider than
// the line, are lines ending side by side rather than a crow's foot: a gap between them, and
// as wide together until one turns away, further than a foot runs (about as far as it spreads),
// neither narrowing as a foot does from the border on nor widening as an arrow's head does.
// Lines crossing them there widen them for a few pixels only. gapAt(t) tells whether the ink
// across at widths[t] leaves a gap.
template<typename GapAt>
bool linesSideBySide(const std::vector<int> &widths, size_t spread, const GapAt &gapAt)
{
    if (spread < 2)
        return false;
    const int start = std::max(widths[0], widths[1]);
    std::vector<int> along(widths.cbegin(), widths.cbegin() + qsizetype(spread));
    std::nth_element(along.begin(), along.begin() + qsizetype(spread / 2), along.end());
    const int middle = along[spread / 2];
    const int narrowest = *std::min_element(along.cbegin(), along.cend());
    if (int(spread) <= ForkRunPerSpread * start || narrowest < start || middle > start + 1)
        return false;
    int gaps = 0;
    for (size_t t = 0; t < spread; ++t)
        gaps += widths[t] <= start + 1 && gapAt(t) ? 1 : 0;
    return 2 * gaps >= int(spread);
}

// Where the line meeting box along contact leaves it: the point just off the border, near the
// middle of the contact, from which ink runs on straight out furthest, and how far it runs
// (0 where no ink runs out there).
std::pair<QPoint, int> lineLeaving(const QImage &inked, const QRectF &box, const QRect &contact)
{
    const QPointF c = QRectF(contact).center();
    const int side = contactSide(box, contact);
    const QPoint step = SideSteps[size_t(side)];
    const QPoint across(step.y(), step.x());
    QPoint origin;
    switch (side) {
    case 0: origin = QPoint(contact.left(), qRound(c.y())); break;
    case 1: origin = QPoint(contact.right(), qRound(c.y())); break;
    case 2: origin = QPoint(qRound(c.x()), contact.top()); break;
    default: origin = QPoint(qRound(c.x()), contact.bottom()); break;
    }
    // The contact is taken from the closed working image, whose lines are thicker: a line one
    // pixel wide may lie beside its middle. The line is the row of ink running on furthest.
    const int reach = std::min(MarkRowReach, (side < 2 ? contact.height() : contact.width()) / 2 + 1);
    const auto run = [&](const QPoint &from) {
        int length = 0;
        while (length < MarkReadReach && inkIn(inked, from + step * (length + 1)))
            ++length;
        return length;
    };
    QPoint onLine = origin;
    int longest = run(origin);
    for (int k = 1; k <= reach; ++k) {
        for (const QPoint &candidate : {origin + across * k, origin - across * k}) {
            const int length = run(candidate);
            if (length > longest) {
                longest = length;
                onLine = candidate;
            }
        }
    }
    return {onLine, longest};
}

// How far the ink leaving box along contact from the point from, just off the border, drifts
// aside over its first SlantRows rows out from the border, and over the first half of them;
// none where it stops sooner.
std::optional<std::pair<int, int>> slantDrift(const QImage &inked, const QRectF &box, const QRect &contact,
                                              QPoint from)
{
    const QPoint step = SideSteps[size_t(contactSide(box, contact))];
    const QPoint across(step.y(), step.x());
    int drift = 0;
    int early = 0;
    for (int t = 0; t < SlantRows; ++t) {
        const QPoint next = from + step;
        const auto aside = std::find_if(SlantSteps.cbegin(), SlantSteps.cend(),
                                        [&](int d) { return inkIn(inked, next + across * d); });
        if (aside == SlantSteps.cend())
            return std::nullopt;
        from = next + across * *aside;
        drift += *aside;
        if (t < SlantRows / 2)
            early = drift;
    }
    return std::pair(early, drift);
}

// Whether the line meeting box along contact leaves it at a slant, as other tools draw curved
// lines: its ink runs on row after row out from the border, drifting aside further than a line
// is wide. Its marks are read straight out from the border, which the line soon leaves: no mark
// read there tells that the line ends bare.
bool leavesAtSlant(const QImage &inked, const QRectF &box, const QRect &contact)
{
    if (inked.isNull() || contact.isNull())
        return false;
    const auto drift = slantDrift(inked, box, contact, lineLeaving(inked, box, contact).first);
    return drift && std::abs(drift->second) >= SlantDrift;
}

// Whether a line leaves the border at a slant from any point of contact: where the ink runs out
// straight furthest may be a bar drawn aslant across the line, the line leaving from its middle,
// or one of two lines leaving one place. Such a line drifts aside from its first rows on; a line
// leaving square drifts only where it bends round close by.
bool anyLeavesAtSlant(const QImage &inked, const QRectF &box, const QRect &contact)
{
    if (leavesAtSlant(inked, box, contact))
        return true;
    const int side = contactSide(box, contact);
    const QPoint outer = side == 1 ? contact.topRight() : side == 3 ? contact.bottomLeft() : contact.topLeft();
    const QPoint along = side < 2 ? QPoint(0, 1) : QPoint(1, 0);
    const int length = side < 2 ? contact.height() : contact.width();
    for (int k = 0; k < length; ++k) {
        const QPoint from = outer + along * k;
        const auto drift = inkIn(inked, from) ? slantDrift(inked, box, contact, from) : std::nullopt;
        if (drift && std::abs(drift->first) >= EarlySlantDrift && std::abs(drift->second) >= SlantDrift)
            return true;
    }
    return false;
}

// Reads, in the thresholded picture, the marks on the line that meets box along contact,
// walking out from the box along the line for up to readReach pixels: a hole closed by a
// ring across the line is a circle, ink much wider than the line for no more than a bar's
// width is a bar.
EndMarks readEndMarks(const QImage &inked, const QRectF &box, const QRect &contact,
                      int readReach = MarkReadReach)
{
    EndMarks marks;
    if (inked.isNull() || contact.isNull())
        return marks;
    const QPoint step = SideSteps[size_t(contactSide(box, contact))];
    const QPoint across(step.y(), step.x());
    const auto [onLine, run] = lineLeaving(inked, box, contact);
    marks.lineless = run == 0;
    if (marks.lineless)
        return marks;
    QPoint origin = onLine;
    // The ink across the line, over gaps as narrow as those between a crow's foot's prongs, or
    // as narrow as widest, up to furthest out.
    const auto reachAt = [&](const QPoint &p, const QPoint &way, int widest = ProngGap,
                             int furthest = 2 * MarkRingReach) {
        int reach = 0;
        int gap = 0;
        for (int k = 1; k <= furthest && gap <= widest; ++k) {
            if (inkIn(inked, p + way * k)) {
                reach += gap + 1;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return reach;
    };
    const auto widthAt = [&](const QPoint &p) {
        return inkIn(inked, p) ? 1 + reachAt(p, across) + reachAt(p, -across) : 0;
    };
    // How far ink reaches out to either side of the line at p, and whether alike to both, as a
    // bar's or a crow's foot's does: ink reaching out to one side only is a line turning away
    // or running past.
    const auto reachesAt = [&](const QPoint &p) { return std::pair(reachAt(p, across), reachAt(p, -across)); };
    const auto alike = [](int one, int other) { return BarBalance * std::min(one, other) >= std::max(one, other); };
    // Whether the ink past `from` along way, up to as far as a crossing line is sought, lies in
    // runs across gaps, each no longer than `longest`: other lines' bars, not a line.
    const auto barsBeyond = [&](const QPoint &from, const QPoint &way, int longest) {
        int run = 0;
        int runs = 0;
        int gap = 0;
        for (int k = 1; k <= 3 * MarkRingReach; ++k) {
            if (inkIn(inked, from + way * k)) {
                if (gap > BarGap) {
                    ++runs;
                    run = 0;
                }
                gap = 0;
                if (++run > longest)
                    return false;
            } else if (++gap > ProngGap) {
                break;
            }
        }
        return runs >= 1;
    };
    // Whether the ink across the line at p, width wide as widthAt took it, leaves a gap.
    const auto gapAcross = [&](const QPoint &p, int width) {
        return inkIn(inked, p) && 1 + reachAt(p, across, 0) + reachAt(p, -across, 0) < width;
    };
    // The contact lies a few pixels off the border, which at half size is most of a crow's
    // foot: the reading starts where the line leaves the border line itself.
    for (int k = 0; k < MarkBackReach && inkIn(inked, origin) && widthAt(origin) < 2 * MarkRingReach; ++k)
        origin -= step;
    // Where each width was read: straight out from the border, or following a line that leaves
    // its box at a slant, as other tools draw curved lines, a pixel or two aside per row.
    std::vector<int> widths;
    std::vector<QPoint> points;
    int slanted = -1;
    bool stopped = false;
    const QPoint straight = origin;
    for (int t = 1; t <= readReach; ++t) {
        const QPoint p = origin + step * t;
        const int width = widthAt(p);
        if (width > 0) {
            widths.push_back(width);
            points.push_back(p);
            // A line followed aside from the border's column may meet its circle off centre: the
            // ring's hole lies beside the reading.
            if (origin != straight && (ringHole(inked, box, p + across * (1 + reachAt(p, across, 0)))
                                       || ringHole(inked, box, p - across * (1 + reachAt(p, -across, 0))))) {
                marks.circle = true;
                break;
            }
            continue;
        }
        // The line stops here: it has ended or turned, unless a ring closes a hole around it.
        const int length = inkWithin(inked, p - step, step, MarkHoleLength);
        // Read to the middle of a short line, a hole whose own middle lies past the reading is
        // the other end's circle, drawn past its crow's foot.
        const bool ownHalf = readReach >= MarkReadReach || t - 1 + (length + 1) / 2 <= readReach;
        marks.circle = length > 1 && ownHalf && ringAround(inked, p - step, step, length);
        // The ring is sought only where the reading stops on ink wider than a line, against
        // the ring or a mark between it and the border.
        if (!marks.circle && ownHalf && !widths.empty() && widths.back() >= RingBesideWidth
            && ringBeside(inked, box, p - step))
            marks.circle = true;
        if (marks.circle)
            break;
        if (slanted < 0)
            slanted = int(leavesAtSlant(inked, box, contact));
        // Past a foot's tip, or along a line leaving at a slant, the line goes on a pixel or two
        // aside.
        const bool pastFoot =
            widths.size() >= size_t(MinForkLength) && widths.front() >= widths.back() + FootTaper;
        const auto aside = std::find_if(SlantSteps.cbegin() + 1, SlantSteps.cend(),
                                        [&](int d) { return (slanted == 1 || pastFoot) && inkIn(inked, p + across * d); });
        if (aside == SlantSteps.cend()) {
            stopped = true;
            break;
        }
        origin += across * *aside;
        --t;
    }
    if (widths.empty())
        return marks;
    // Where the reading stood k rows past the last width read.
    const auto pointAt = [&](size_t k) {
        return k < points.size() ? points[k] : points.back() + step * int(k + 1 - points.size());
    };
    int line = *std::min_element(widths.cbegin(), widths.cend());
    // Drawn larger than twice the size, a crow's foot begins a few pixels out, past a stretch of
    // the line alone no longer than the line is wide: the foot is read from where it begins, at
    // least three lines wide within a pixel over its first rows, where its prongs may still
    // narrow towards the border. The line's width is its usual one, a quarter of the way up
    // the widths: a noisy picture reads it narrower here and there, and a foot and circle
    // filling most of the reading wider.
    std::vector<int> sorted = widths;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 4), sorted.end());
    if (const int usual = sorted[sorted.size() / 4]; usual >= LargeLineWidth) {
        size_t lead = 0;
        while (lead < widths.size() && int(lead) < usual && widths[lead] <= usual + 1)
            ++lead;
        const auto footBase = [&](size_t at) { return at < widths.size() && widths[at] + 1 >= FootBaseLines * usual; };
        // A foot runs along the line for more rows than twice the line's width: wide ink ending
        // sooner is a bar, or lines crossing.
        size_t foot = lead;
        while (foot < widths.size() && widths[foot] >= usual + 2)
            ++foot;
        bool based = false;
        for (size_t at = lead; at < lead + FootLeadRows && !based; ++at)
            based = footBase(at);
        if (lead > 0 && based && int(foot - lead) >= FootRunLines * usual) {
            widths.erase(widths.begin(), widths.begin() + qsizetype(lead));
            points.erase(points.begin(), points.begin() + qsizetype(lead));
        }
    }
    // A line may read wider near its box than further out: a selected one glows there. A
    // reading as wide over its first rows, then at once much wider (a mark), then as wide again,
    // starts on the line alone, as wide there as those rows. Narrower past the mark, those rows
    // are the tip of a crow's foot whose base a handle covered.
    size_t flat = 1;
    while (flat < widths.size() && std::abs(widths[flat] - widths.front()) <= 1)
        ++flat;
    size_t beyond = flat;
    while (beyond < widths.size() && widths[beyond] >= widths.front() + BarExtraWidth)
        ++beyond;
    if (flat >= size_t(MinForkLength) && beyond > flat && beyond < widths.size()
        && widths[beyond] + 1 >= widths.front())
        line = std::max(line, *std::min_element(widths.cbegin(), widths.cbegin() + qsizetype(flat)));
    // A crow's foot spreads from the border and narrows over more of the line than a bar
    // takes; the line alone meets the border no wider than it is.
    size_t spread = 0;
    while (spread < widths.size() && widths[spread] >= line + 2)
        ++spread;
    marks.fork = spread == 0 ? 0 : int(spread) >= std::max(MinForkLength, line + 1) ? 1 : -1;
    // Ink meeting the border along all its width and as wide all the way out from it, much wider
    // than it runs, then the line alone: a bar drawn against the border, not a foot, which
    // narrows as it leaves the border. A bar the line meets at a slant reads unevenly wide, but
    // still over no more than half its width, and drops at once to the line where a foot
    // narrows to its tip.
    if (marks.fork == 1 && spread < widths.size() && widths[spread] <= line + 1) {
        const auto [narrowest, widest] = std::minmax_element(widths.cbegin(), widths.cbegin() + qsizetype(spread));
        const int met = std::max(contact.width(), contact.height());
        const bool flat = *widest - *narrowest <= BarUnevenness && widths.front() - widths[spread - 1] <= BarUnevenness
            && int(spread) * BarSpreadPerRun <= *narrowest;
        const bool abrupt = 2 * widths[spread - 1] >= *widest && 2 * int(spread) <= *widest
            && 2 * widths[spread] <= widths[spread - 1];
        if ((flat || abrupt) && met + BarUnevenness >= *widest) {
            marks.fork = 0;
            marks.bar = true;
        }
    }
    // A bar against the border that the line leaves at a slant from one end of it: the reading
    // crosses the bar alone, as wide all the way out and wider than it runs, and stops.
    if (stopped && marks.fork == 0 && !marks.circle) {
        const auto [narrowest, widest] = std::minmax_element(widths.cbegin(), widths.cend());
        const int met = std::max(contact.width(), contact.height());
        if (*widest - *narrowest <= BarUnevenness && int(widths.size()) + BarUnevenness <= *narrowest
            && *narrowest >= MinStubBarWidth && met + BarUnevenness >= *widest)
            marks.bar = true;
    }
    // A reading that stops at a circle holds no line alone to measure the foot against: ink
    // narrowing steadily from near the border to the circle is the foot drawn against it. The
    // first rows may cross the border's own ink, or the corner a foot is drawn against.
    if (marks.circle && marks.fork != 1) {
        const auto firstRows = widths.cbegin() + qsizetype(std::min(widths.size(), FootLeadRows));
        const size_t lead = size_t(std::max_element(widths.cbegin(), firstRows) - widths.cbegin());
        bool narrowing = widths.size() - lead >= size_t(MinForkLength);
        for (size_t t = lead + 1; t < widths.size() && narrowing; ++t)
            narrowing = widths[t] <= widths[t - 1];
        if (narrowing && widths[lead] - widths.back() >= FootTaper)
            marks.fork = 1;
    }
    // Two lines ending side by side, a gap narrower than a foot's between them, are no foot.
    if (marks.fork == 1
        && linesSideBySide(widths, spread, [&](size_t t) { return gapAcross(pointAt(t), widths[t]); }))
        marks.fork = 0;
    // A foot narrows to its tip; ink widening again past it, before the line runs alone, is the
    // next mark drawn against the foot.
    size_t past = spread;
    if (marks.fork == 1) {
        const auto tip = std::min_element(widths.cbegin(), widths.cbegin() + qsizetype(spread));
        if (std::any_of(tip, widths.cbegin() + qsizetype(spread), [&](int w) { return w >= *tip + BarExtraWidth; }))
            past = size_t(tip - widths.cbegin()) + 1;
    }
    // Runs of ink much wider than the line beyond that, with the line running on past them:
    // where it stops after one, the wide ink is the line turning away.
    int closeBars = 0;
    size_t closeBarEnd = 0;  // where the last such bar ended, 0 for none
    for (size_t t = std::max<size_t>(past, 2); t < widths.size();) {
        if (widths[t] < line + BarExtraWidth) {
            ++t;
            continue;
        }
        size_t end = t;
        while (end < widths.size() && widths[end] >= line + BarExtraWidth)
            ++end;
        // A bar lies across the line to both sides alike, and ink running further to either
        // side than any bar reaches is a line crossing this one, if only to turn just past it.
        bool crossing = false;
        bool balanced = false;
        bool ownBalanced = false;
        for (size_t k = t; k < end && !crossing; ++k) {
            const auto [one, other] = reachesAt(pointAt(k));
            const int ownOne = reachAt(pointAt(k), across, BarGap);
            const int ownOther = reachAt(pointAt(k), -across, BarGap);
            // Ink that far across a gap is a crossing line where it runs on unbroken, or on past
            // where the reading stopped: the next line's bar, close beside, ends about there.
            // Bars of lines ending side by side, a row apart, run on across their gaps as far,
            // but each no longer than this one, within a pixel: a crossing line runs on whole past
            // a gap.
            const int barLength = 1 + ownOne + ownOther;
            const auto onward = [&](const QPoint &way, int own) {
                return own >= 2 * MarkRingReach
                    || (reachAt(pointAt(k), way, ProngGap, 3 * MarkRingReach) > 2 * MarkRingReach + ProngGap
                        && !barsBeyond(pointAt(k) + way * own, way, barLength + 1));
            };
            crossing = std::max(one, other) >= 2 * MarkRingReach
                && (onward(across, ownOne) || onward(-across, ownOther));
            balanced = balanced || alike(one, other);
            ownBalanced = ownBalanced || alike(ownOne, ownOther);
        }
        // Ink spreading to both sides just past the bar, away from the box, over more rows than
        // a second bar takes, is a crow's foot whose bar this is: across a short gap the other
        // end's marks reach this one's reading.
        int spreading = 0;
        for (int k = 0; k < FootPastRows; ++k) {
            const auto [one, other] = reachesAt(pointAt(end + size_t(k)));
            spreading += int(std::min(one, other) >= FootPastReach && std::max(one, other) < 2 * MarkRingReach
                             && alike(one, other));
        }
        const bool footPast = spreading > line + 2;
        if (int(end - t) <= line + 2 && end + BarRunOn <= widths.size() && !crossing && !footPast) {
            marks.bar = marks.bar || balanced;
            if (!balanced && ownBalanced) {
                ++closeBars;
                closeBarEnd = end;
            }
        } else if (crossing && closeBarEnd > 0 && t <= closeBarEnd + size_t(ProngGap)) {
            // A line crossing just past such a bar, as close as a double bar's second one and
            // no wider than a line, hides it. The line may turn just there: its rounded corner
            // reads on past it, narrower, and is not part of the crossing. Ink as wide before
            // it, a crow's foot against a border, is no bar.
            const auto crossesAt = [&](size_t k) {
                const auto [one, other] = reachesAt(pointAt(k));
                return std::max(one, other) >= 2 * MarkRingReach;
            };
            size_t crossed = t;
            while (crossed < end && crossesAt(crossed))
                ++crossed;
            bool hides = crossed > t && int(crossed - t) <= line + 2;
            for (size_t k = crossed; k < end && hides; ++k)
                hides = !crossesAt(k);
            if (hides)
                ++closeBars;
        }
        // About as long as it is wide, widest in its middle and holed across there, with the line
        // running on past it: a circle the line is drawn through.
        const int length = int(end - t);
        const int widest = *std::max_element(widths.cbegin() + qsizetype(t), widths.cbegin() + qsizetype(end));
        const size_t middle = (t + end) / 2;
        if (length >= MinThroughCircle && std::abs(length - widest) <= std::max(2, widest / 4)
            && widths[t] < widest && widths[end - 1] < widest && end + CircleRunOn <= widths.size() && !crossing
            && balanced && gapAcross(pointAt(middle), widths[middle]))
            marks.circle = true;
        t = end;
    }
    // Bars alike to both sides over their own ink only, the next line's bars as close beside
    // them as a crow's foot's prongs lie: two of them are this end's double bar, where a single
    // one may be another end's, drawn past its crow's foot across a short gap.
    marks.bar = marks.bar || closeBars >= 2;
    return marks;
}

// A line meeting its border with no mark at all.
bool isBare(const EndMarks &marks)
{
    return marks.fork == 0 && !marks.bar && !marks.circle;
}

// Whether a line meeting box's border plainly at `at`, just off the border on side, comes out
// again straight across at the opposite border, alone: a line running on under the box, which
// ends elsewhere.
bool comesOutOpposite(const QImage &inked, const QRectF &box, int side, const QPoint &at)
{
    const QRect edge = box.toAlignedRect();
    const QPoint out = -SideSteps[size_t(side)];
    const QPoint across(std::abs(out.y()), std::abs(out.x()));
    QPoint start = at;
    if (side < 2)
        start.setX(side == 0 ? edge.right() + 1 : edge.left() - 1);
    else
        start.setY(side == 2 ? edge.bottom() + 1 : edge.top() - 1);
    for (int d = -MarkRowReach; d <= MarkRowReach; ++d) {
        const QPoint from = start + across * d;
        int run = 0;
        while (run < OppositeRun && inkIn(inked, from + out * (run + 1)))
            ++run;
        if (run < OppositeRun)
            continue;
        // A border or a line along it beside the box is no line coming out.
        const QPoint middle = from + out * (OppositeRun / 2 + 1);
        if (!inkIn(inked, middle + across * OppositeClear) && !inkIn(inked, middle - across * OppositeClear))
            return true;
    }
    return false;
}

// Whether, straight across box from a line meeting its border on side at `at`, another of
// boxes meets the opposite border, edge to edge or drawn over it: a line may run on under the
// box into that one, its end out of sight.
bool meetsAcross(const QList<QRectF> &boxes, const QRectF &box, int side, const QPoint &at)
{
    QRectF strip;
    switch (side) {
    case 0: strip = QRectF(box.right(), at.y(), MeetingGap, 1); break;
    case 1: strip = QRectF(box.left() - MeetingGap, at.y(), MeetingGap, 1); break;
    case 2: strip = QRectF(at.x(), box.bottom(), 1, MeetingGap); break;
    default: strip = QRectF(at.x(), box.top() - MeetingGap, 1, MeetingGap); break;
    }
    return std::any_of(boxes.cbegin(), boxes.cend(),
                       [&](const QRectF &other) { return other != box && other.intersects(strip); });
}

// The marks where several lines end side by side along contact, as far as they agree: each
// line is found where ink runs on straight out from the border, for lineRun pixels or up to
// the box at the lines' other end where that is closer, and its marks are read there. A crow's
// foot at every one makes the end many whichever line is a link's; so do ones spreading at the
// border too short to tell (other ink crossing a foot cuts it short), so long as no line meets
// the border at its own width. Lines that do not end there (stopping short of the border or at
// a line the box's rectangle grew over, or plain and coming out at the box's other side) are
// left out. *bare, when given, tells whether two or more lines were found there and every one
// meets the border without a mark; *ending how many lines run out from the border there; *each
// the lines taken, with where each meets the border and its own marks.
EndMarks readSharedEndMarks(const QImage &inked, const QList<QRectF> &boxes, const QRectF &box, const QRect &contact,
                            int lineRun = SharedLineRun, bool *bare = nullptr, int *ending = nullptr,
                            std::vector<std::pair<QPoint, EndMarks>> *each = nullptr)
{
    EndMarks agreed;
    if (bare)
        *bare = false;
    if (ending)
        *ending = 0;
    if (inked.isNull() || contact.isNull())
        return agreed;
    const int side = contactSide(box, contact);
    const QPoint step = SideSteps[size_t(side)];
    const QPoint across(std::abs(step.y()), std::abs(step.x()));
    const QPoint first = side == 0 ? contact.topLeft() : side == 1 ? contact.topRight()
                       : side == 2                 ? contact.topLeft()
                                                   : contact.bottomLeft();
    const int count = side < 2 ? contact.height() : contact.width();
    // A circle on the line breaks its run with its hole: the line runs on past the ring.
    const auto runOut = [&](const QPoint &from) {
        int length = 0;
        while (length < lineRun) {
            if (inkIn(inked, from + step * (length + 1))) {
                ++length;
                continue;
            }
            const QPoint last = from + step * length;
            const int hole = inkWithin(inked, last, step, MarkHoleLength);
            if (length == 0 || hole <= 1 || !ringAround(inked, last, step, hole))
                break;
            // Past the ring the line goes on.
            bool onward = true;
            for (int k = 1; k <= CircleRunOn && onward; ++k)
                onward = inkIn(inked, last + step * (hole + k));
            if (!onward)
                break;
            length += hole;
        }
        return std::min(length, lineRun);
    };
    int found = 0;
    int lines = 0;
    int forks = 0;
    int circles = 0;
    int circledForks = 0;
    int bareLines = 0;
    int unclear = 0;
    // The places along the contact where ink runs out straight: [from, to) each.
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < count;) {
        if (runOut(first + across * k) < lineRun) {
            ++k;
            continue;
        }
        int end = k;
        while (end < count && runOut(first + across * end) >= lineRun)
            ++end;
        runs.push_back({k, end});
        k = end;
    }
    // Drawn large, a crow's foot's prongs are as long as the run and thick enough for a walk
    // straight out along one's inner edge to stay in it: a sliver of a line's width or less
    // beside a line's run is a prong's edge, no line.
    int widest = 0;
    for (const auto &[from, to] : runs)
        widest = std::max(widest, to - from);
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const std::pair<int, int> &run) {
                                  return SliverShare * (run.second - run.first) < widest;
                              }),
               runs.end());
    for (const auto &[k, end] : runs) {
        // Read from just off the box's border: the contact lies on the closed line, further
        // out, where the marks of lines side by side may already have run together.
        QPoint middle = first + across * ((k + end - 1) / 2);
        const QRect edge = box.toAlignedRect();
        if (side < 2)
            middle.setX(side == 0 ? std::max(middle.x(), edge.left() - 1) : std::min(middle.x(), edge.right() + 1));
        else
            middle.setY(side == 2 ? std::max(middle.y(), edge.top() - 1) : std::min(middle.y(), edge.bottom() + 1));
        const EndMarks marks = readEndMarks(inked, box, QRect(middle, QSize(1, 1)));
        ++found;
        // A line that stops short of the border comes from across a narrow gap: it ends at the
        // other box and bends on its way, within reach of this one's contact.
        if (!inkIn(inked, middle + step))
            continue;
        // So does one stopping at a line the box's rectangle grew over, short of the border
        // as drawn.
        if (stopsAtGrownBorder(inked, box, side, middle))
            continue;
        // A plain line that comes out at the box's other side runs on under it past the ends.
        if (isBare(marks) && comesOutOpposite(inked, box, side, middle)) {
            ++bareLines;
            continue;
        }
        // So may one showing neither crow's foot nor bar (a circle comes with one of them)
        // where another box meets this one straight across, its going on out of sight.
        if (marks.fork != 1 && !marks.bar && meetsAcross(boxes, box, side, middle)) {
            bareLines += isBare(marks) ? 1 : 0;
            continue;
        }
        ++lines;
        if (each)
            each->push_back({middle, marks});
        forks += marks.fork == 1 ? 1 : 0;
        unclear += marks.fork < 0 ? 1 : 0;
        circles += marks.circle ? 1 : 0;
        circledForks += marks.fork == 1 && marks.circle ? 1 : 0;
        bareLines += isBare(marks) ? 1 : 0;
    }
    if (lines >= 1 && forks + unclear == lines) {
        agreed.fork = 1;
        agreed.circle = circles == lines;
    } else {
        agreed.circledFeet = forks >= 1 && unclear == 0 && circledForks == forks;
    }
    if (bare)
        *bare = found >= 2 && bareLines == found;
    if (ending)
        *ending = found;
    if (each && each->size() >= 2) {
        // Read again where there are several: each line's own marks lie within about two and a
        // half times the lines' spacing, the rows' pitch, of the border. Further out, where the
        // lines part, their bends close holes the reading takes for a circle.
        int spacing = std::numeric_limits<int>::max();
        for (size_t k = 1; k < each->size(); ++k) {
            const QPoint apart = (*each)[k].first - (*each)[k - 1].first;
            spacing = std::min(spacing, std::abs(apart.x()) + std::abs(apart.y()));
        }
        const int reach = std::clamp(spacing * OwnMarksReachPerSpacing / 2, 1, MarkReadReach);
        for (auto &[at, marks] : *each)
            marks = readEndMarks(inked, box, QRect(at, QSize(1, 1)), reach);
    }
    return agreed;
}

// The cardinality the marks at one end show: many ends are known by their crow's foot, and a
// circle makes either end optional. -1 where an end that is not many shows no mark.
int endCardinality(bool many, const EndMarks &marks)
{
    if (many)
        return marks.circle ? 3 : 1;
    if (marks.circle)
        return 2;
    return marks.bar ? 0 : -1;
}

// Each of lines ending side by side, where some show a circle and some not, or a crow's foot
// and some a bar instead; none where all agree, as the end then shows whichever line is whose.
// A crow's foot there may be cut short by the next line's, even to read as a bar: only a foot
// seen is taken for the line's own.
QList<SideBySideEnd> sideBySideEnds(const std::vector<std::pair<QPoint, EndMarks>> &lines)
{
    QList<SideBySideEnd> ends;
    for (const auto &[at, marks] : lines)
        ends.append({QPointF(at), marks.circle, marks.fork == 1 ? 1 : marks.fork == 0 && marks.bar ? 0 : -1});
    const auto has = [&](int fork) {
        return std::any_of(ends.cbegin(), ends.cend(), [&](const SideBySideEnd &end) { return end.fork == fork; });
    };
    const bool differ = (has(0) && has(1)) || std::any_of(ends.cbegin(), ends.cend(), [&](const SideBySideEnd &end) {
                            return end.circle != ends.constFirst().circle;
                        });
    return differ ? ends : QList<SideBySideEnd>();
}

bool isMarked(const EndMarks &marks)
{
    return marks.fork == 1 || marks.bar || marks.circle;
}

// How far apart a join's two contacts lie, along a row or column; unbounded where one is not known.
int contactsApart(const ConnectorJoin &join)
{
    if (join.firstContact.isNull() || join.secondContact.isNull())
        return std::numeric_limits<int>::max();
    const QPointF apart = QRectF(join.firstContact).center() - QRectF(join.secondContact).center();
    return int(std::max(std::abs(apart.x()), std::abs(apart.y())));
}

// How far apart a join's two contacts lie across the borders they meet, where those face each
// other across a gap; unbounded otherwise.
int facingApart(const ConnectorJoin &join, const QList<QRectF> &boxes)
{
    if (join.firstContact.isNull() || join.secondContact.isNull() || join.first == join.second)
        return std::numeric_limits<int>::max();
    const int side = contactSide(boxes.at(join.first), join.firstContact);
    const int other = contactSide(boxes.at(join.second), join.secondContact);
    if (side / 2 != other / 2 || side == other)
        return std::numeric_limits<int>::max();
    const QPointF apart = QRectF(join.firstContact).center() - QRectF(join.secondContact).center();
    return int(side < 2 ? std::abs(apart.x()) : std::abs(apart.y()));
}

// How far out from its box each end's marks are read: half the way to the line's other end,
// as far as the reading goes. -1 where the ends lie closer than their contacts are wide
// together: a crow's foot runs along its line about as far as it spreads, so there is no room
// for both ends' marks, and those seen are one end's, of a line coming out from under the
// other box.
int markReach(const ConnectorJoin &join)
{
    const int distance = contactsApart(join);
    if (distance == std::numeric_limits<int>::max())
        return MarkReadReach;
    if (distance < join.firstSpread + join.secondSpread)
        return -1;
    return std::min(MarkReadReach, distance / 2 + MarkHalfSlack);
}

// Whether a join's line runs straight across the gap between two borders facing each other:
// its contacts lie across from each other, overlapping along the borders.
bool straightAcross(const ConnectorJoin &join, const QList<QRectF> &boxes)
{
    if (facingApart(join, boxes) == std::numeric_limits<int>::max())
        return false;
    const bool upright = contactSide(boxes.at(join.first), join.firstContact) >= 2;
    const QRect &one = join.firstContact;
    const QRect &other = join.secondContact;
    return upright ? one.left() <= other.right() && other.left() <= one.right()
                   : one.top() <= other.bottom() && other.top() <= one.bottom();
}

// An end that shows no mark at all: no crow's foot seen, no bar, no circle.
bool unmarked(const EndMarks &marks)
{
    return marks.fork != 1 && !marks.bar && !marks.circle;
}

// Whether a contact beside box reaches past one of its corners, where no side is left for a
// line to end on: the line there passes the corner, or runs on along the next side under its
// border.
bool pastCorner(const QRectF &box, const QRect &contact)
{
    const QRectF c(contact);
    const bool besideSide = c.right() < box.left() || c.left() > box.right();
    const bool besideTopOrBottom = c.bottom() < box.top() || c.top() > box.bottom();
    return (besideSide && (c.top() < box.top() || c.bottom() > box.bottom()))
        || (besideTopOrBottom && (c.left() < box.left() || c.right() > box.right()));
}

} // namespace

int endMarking(const QImage &inked, const QRectF &box, const QRect &contact)
{
    const EndMarks marks = readEndMarks(inked, box, contact);
    return isMarked(marks) ? 1 : isBare(marks) ? -1 : 0;
}

namespace {

// Links whose line may run on under a box drawn over it, with the ends whose marks were read
// and those found bare.
struct HeldLinks
{
    QList<RecognizedLink> links;  // one a pair of boxes, at most MaxRasterLinks
    QSet<QPair<int, int>> pairs;  // the pairs of links, the smaller box first
    int markedEnds = 0;
    int bareEnds = 0;
};

// Whether a contact with box is a line running along its border: longer than half the side
// and than a few crow's feet, or than two where it touches the border over a band as a line
// running a pixel or two out from it does, and inked along nearly all of it, where lines
// ending side by side leave gaps between them.
bool runsAlongBorder(const QImage &inked, const QRect &contact, const QRectF &box)
{
    const int side = contactSide(box, contact);
    const bool across = side >= 2;
    const int length = across ? contact.width() : contact.height();
    const int depth = across ? contact.height() : contact.width();
    const bool thick = depth >= AlongBorderDepth && depth <= AlongBorderMaxDepth && length >= 2 * MaxForkSpread;
    if (!thick && (length <= (across ? box.width() : box.height()) / 2 || length <= AlongBorderSpread))
        return false;
    // The contact lies on the closed line, which reaches towards the box past the line as
    // drawn: the line itself may run a few pixels further out.
    const QPoint out = SideSteps[size_t(side)];
    const QRect band = contact.united(contact.translated(out * ClosedLineReach));
    const int bandDepth = across ? band.height() : band.width();
    int inkedSteps = 0;
    for (int i = 0; i < length; ++i) {
        bool hit = false;
        for (int j = 0; j < bandDepth && !hit; ++j)
            hit = across ? inkAt(inked, contact.left() + i, band.top() + j)
                         : inkAt(inked, band.left() + j, contact.top() + i);
        inkedSteps += int(hit);
    }
    return inkedSteps * 10 >= length * 9;
}

// A link for each join whose pair is not linked yet, until the bound is reached. The end met
// along a wider contact (the prongs of a crow's foot, spread along the border) is the many
// end; a single point of contact is the one end. With the thresholded picture, each end's
// cardinality is read from its marks, and a link with a bare end or without room for marks at
// both ends is held. rowScale is the size the boxes' rows are drawn at against the application's.
void linkJoins(const std::vector<ConnectorJoin> &joins, const QImage &inked, const QList<QRectF> &boxes,
               double rowScale, QSet<QPair<int, int>> &linked, QList<RecognizedLink> &links, bool *warned,
               HeldLinks &held)
{
    // A crow's foot drawn larger than the application's size spreads wider with it.
    const int footSpread = grownWithRows(MaxForkSpread, rowScale);
    // Lines that end at one place of a box share the marks drawn there, whose crow's foot
    // may be another line's.
    const auto shared = [&joins](int box, const QRect &contact) {
        int users = 0;
        for (const ConnectorJoin &other : joins) {
            users += (other.first == box && other.firstContact.intersects(contact))
                + (other.second == box && other.secondContact.intersects(contact));
        }
        return users > 1;
    };

    for (const ConnectorJoin &join : joins) {
        const QPair<int, int> pair(join.first, join.second);
        if (linked.contains(pair))
            continue;
        if (links.size() >= MaxRasterLinks) {
            if (!*warned)
                qWarning("detectRasterBoxes: too many connections, keeping the first %d links", MaxRasterLinks);
            *warned = true;
            return;
        }
        RecognizedLink link;
        link.oneIndex = join.first;
        link.manyIndex = join.second;
        bool firstMany = join.firstSpread >= join.secondSpread + ForkSpreadMargin;
        bool secondMany = join.secondSpread >= join.firstSpread + ForkSpreadMargin;
        bool doubtful = false;
        const char *why = "";
        // A loop back to its box has its marks at two places of it, when they are known.
        const bool placed = join.first != join.second || (!join.firstContact.isNull() && !join.secondContact.isNull());
        if (!inked.isNull() && placed) {
            const bool between = join.first != join.second;
            // Lines ending side by side at a box close by run out no further than to it, and
            // between borders facing each other a line may step aside half way across.
            const int lineRun = between ? std::min({SharedLineRun, contactsApart(join),
                                                    facingApart(join, boxes) / 2 + MarkHalfSlack})
                                        : SharedLineRun;
            // Each end's contact read as lines ending side by side along it, once.
            struct AlongContact
            {
                EndMarks agreed;
                bool plain = false;
                int ending = 0;
                std::vector<std::pair<QPoint, EndMarks>> lines;
            };
            const auto readAlong = [&](int box, const QRect &contact) {
                AlongContact along;
                along.agreed = readSharedEndMarks(inked, boxes, boxes.at(box), contact, lineRun, &along.plain,
                                                  &along.ending, &along.lines);
                return along;
            };
            const AlongContact firstAlong = readAlong(join.first, join.firstContact);
            const AlongContact secondAlong = readAlong(join.second, join.secondContact);
            // A contact wider than a crow's foot is lines ending side by side on one border:
            // neither its width nor what lies at its middle is this line's. Drawn small, lines
            // side by side meet the border no wider than a foot, the contact's middle between
            // them or on the edge of one's mark: where two or more run out from it, each showing
            // the same marks, those are every line's.
            const auto sideBySide = [](const AlongContact &along, int spread) {
                if (spread > MaxForkSpread)
                    return true;
                const auto &lines = along.lines;
                const auto same = [&](const std::pair<QPoint, EndMarks> &line) {
                    const EndMarks &marks = line.second;
                    const EndMarks &first = lines.front().second;
                    return marks.fork == first.fork && marks.bar == first.bar && marks.circle == first.circle;
                };
                return lines.size() >= 2 && isMarked(lines.front().second)
                    && std::all_of(lines.cbegin(), lines.cend(), same);
            };
            const bool firstBundled = sideBySide(firstAlong, join.firstSpread);
            const bool secondBundled = sideBySide(secondAlong, join.secondSpread);
            firstMany = firstMany && !firstBundled;
            secondMany = secondMany && !secondBundled;
            const bool firstShared = shared(join.first, join.firstContact);
            const bool secondShared = shared(join.second, join.secondContact);
            // Each end's marks lie in its own half of a short line: read further, they would
            // be the other end's. Lines side by side no wider than a foot leave no more room.
            const bool wide = join.firstSpread > footSpread || join.secondSpread > footSpread;
            const int reach = between && !wide ? markReach(join) : MarkReadReach;
            // A contact inked along more than half a side is a line the box is drawn over
            // running along its border, not one ending there: the box hides where it goes on.
            const bool along = between
                && (runsAlongBorder(inked, join.firstContact, boxes.at(join.first))
                    || runsAlongBorder(inked, join.secondContact, boxes.at(join.second)));
            // A line whose ends both lie hidden where its boxes meet shows no marks to hold it.
            doubtful = !join.hidden && (reach < 0 || along);
            why = !doubtful ? "" : reach < 0 ? "no room for marks" : "runs along a border";
            bool firstPlain = false;
            bool secondPlain = false;
            int firstEnding = -1;
            int secondEnding = -1;
            std::vector<std::pair<QPoint, EndMarks>> firstLines;
            std::vector<std::pair<QPoint, EndMarks>> secondLines;
            const EndMarks first = doubtful ? EndMarks()
                : firstBundled          ? firstAlong.agreed
                                        : readEndMarks(inked, boxes.at(join.first), join.firstContact, reach);
            const EndMarks second = doubtful ? EndMarks()
                : secondBundled          ? secondAlong.agreed
                                         : readEndMarks(inked, boxes.at(join.second), join.secondContact, reach);
            if (!doubtful && firstBundled) {
                firstPlain = firstAlong.plain;
                firstEnding = firstAlong.ending;
            }
            if (!doubtful && secondBundled) {
                secondPlain = secondAlong.plain;
                secondEnding = secondAlong.ending;
            }
            // An end no wider than a crow's foot that another link shares may be two lines' ends
            // side by side too, their feet touching.
            if (!doubtful && (firstBundled || firstShared))
                firstLines = firstAlong.lines;
            if (!doubtful && (secondBundled || secondShared))
                secondLines = secondAlong.lines;
            link.oneSideBySide = sideBySideEnds(firstLines);
            link.manySideBySide = sideBySideEnds(secondLines);
            // A loop back to its box with a crow's foot at one end and plainly none at the other
            // is two lines meeting the box: the bare one runs on under it.
            if (!between && !doubtful
                && ((isBare(first) && second.fork == 1) || (isBare(second) && first.fork == 1))) {
                doubtful = true;
                why = "bare end";
            }
            if (between && !doubtful && !join.hidden) {
                // Where lines ending side by side at one end leave no room for both ends' marks
                // across a short gap, the other end's contact, holding no line at its middle,
                // may be lines side by side too, a gap between them: read each of them.
                const bool crowded = (firstBundled || secondBundled)
                    && contactsApart(join) < join.firstSpread + join.secondSpread;
                firstPlain = firstPlain || (crowded && first.lineless && firstAlong.plain);
                secondPlain = secondPlain || (crowded && second.lineless && secondAlong.plain);
                // Marks unread on a line leaving its box at a slant show no bare end.
                const bool firstBare = isBare(first) && !anyLeavesAtSlant(inked, boxes.at(join.first), join.firstContact);
                const bool secondBare =
                    isBare(second) && !anyLeavesAtSlant(inked, boxes.at(join.second), join.secondContact);
                held.markedEnds += int(isMarked(first)) + int(isMarked(second));
                held.bareEnds += int(firstBare) + int(secondBare);
                // A bare end as narrow as a line against a crow's foot at the other end is
                // plain. Otherwise one meeting its border clearly wider than the line's other
                // end holds some mark the reading missed. So may an end other lines share where
                // they leave the box at a slant, as curved lines converging on one point do,
                // their marks drawn over each other; lines leaving it square each show theirs.
                // Past a corner the border of the next side, or a line crossing close by, reads
                // as a bar: only a crow's foot or a circle shows a line ending there, whoever
                // else's line meets the box beside it.
                const auto bare = [&](const EndMarks &marks, bool plainlyBare, int box, const QRect &contact, int spread,
                                      int other, bool square) {
                    const bool againstFork = other <= MaxForkSpread && spread + ForkSpreadMargin <= other;
                    if (pastCorner(boxes.at(box), contact))
                        return marks.fork == 0 && !marks.circle;
                    return plainlyBare
                        && (againstFork || (spread < other + ForkSpreadMargin && (square || !shared(box, contact))));
                };
                // Lines side by side that each meet a box plainly, where the picture shows an
                // end's marks, run on under it: what lies beside them are the other end's marks.
                doubtful = (!firstBundled
                            && bare(first, firstBare, join.first, join.firstContact, join.firstSpread, join.secondSpread,
                                    join.firstSquare))
                    || (!secondBundled
                        && bare(second, secondBare, join.second, join.secondContact, join.secondSpread, join.firstSpread,
                                join.secondSquare))
                    || firstPlain || secondPlain;
                why = doubtful ? "bare end" : "";
                // A contact wider than a crow's foot where no line runs out from the border, the
                // other end one line's, is that line turning along the border: it goes on past
                // the box, hidden on its border.
                if (!doubtful && ((firstEnding == 0 && !secondBundled) || (secondEnding == 0 && !firstBundled))) {
                    doubtful = true;
                    why = "runs along a border";
                }
                // Nor does a line shown with no mark at either end, one of them plainly bare,
                // though it shares them with other lines: it runs on under both boxes.
                if (!doubtful && !firstBundled && !secondBundled && !isMarked(first) && !isMarked(second)
                    && (firstBare || secondBare)) {
                    doubtful = true;
                    why = "no mark at either end";
                }
                // A line straight across the gap between two facing borders, a crow's foot at
                // one end and no mark at all at the other, where it meets the border no wider
                // than at the foot, comes out from under the box it shows nothing at: its other
                // end lies hidden. Ends wider than that are lines side by side, whose marks
                // the reading may miss.
                const auto footOnly = [](const EndMarks &foot, int footSpread, const EndMarks &plain, int plainSpread) {
                    return foot.fork == 1 && unmarked(plain) && plainSpread <= footSpread;
                };
                if (!doubtful && !firstBundled && !secondBundled && straightAcross(join, boxes)
                    && (footOnly(first, join.firstSpread, second, join.secondSpread)
                        || footOnly(second, join.secondSpread, first, join.firstSpread))) {
                    doubtful = true;
                    why = "marks at one end only";
                }
                qCDebug(lcLinks) << "marks" << join.first << first.fork << first.bar << first.circle << join.second
                                 << second.fork << second.bar << second.circle << "spreads" << join.firstSpread
                                 << join.secondSpread << "reach" << reach;
            }
            // A crow's foot seen at one end only tells more than the contacts: another line
            // running into the same border widens a contact too.
            const bool alone = !firstShared && !secondShared;
            if (alone && (first.fork == 1 || second.fork == 1)) {
                firstMany = first.fork == 1;
                secondMany = second.fork == 1;
            }
            // So does one at an end no other line meets, where the other end, which another line
            // shares, shows none.
            if (!alone && first.fork != 1 && second.fork == 1 && !secondShared) {
                firstMany = false;
                secondMany = true;
            } else if (!alone && second.fork != 1 && first.fork == 1 && !firstShared) {
                firstMany = true;
                secondMany = false;
            }
            // Beside an end bundled with other lines' the contacts tell nothing: the crow's foot
            // read at this line's own end, which no other line shares, does.
            if (firstBundled != secondBundled) {
                const bool own = firstBundled ? !secondShared && second.fork == 1 : !firstShared && first.fork == 1;
                firstMany = firstMany || (own && !firstBundled);
                secondMany = secondMany || (own && !secondBundled);
            }
            // A crow's foot at both ends, though another line meets one of them or they end
            // beside others' feet: many at both, whichever line a foot is.
            if (first.fork == 1 && second.fork == 1)
                firstMany = secondMany = true;
            // Lines ending side by side, each with a crow's foot: the end is many whichever is
            // this link's.
            firstMany = firstMany || (firstBundled && first.fork == 1);
            secondMany = secondMany || (secondBundled && second.fork == 1);
            link.oneCardinality = endCardinality(firstMany, first);
            link.manyCardinality = endCardinality(secondMany, second);
            link.oneFeetCircled = link.oneCardinality < 0 && first.circledFeet;
            link.manyFeetCircled = link.manyCardinality < 0 && second.circledFeet;
        }
        if (firstMany && !secondMany)
            link.swapEnds();
        if (doubtful) {
            qCDebug(lcLinks) << "held link" << join.first << join.second << why << "contacts" << join.firstContact
                             << join.secondContact << "boxes" << boxes.at(join.first) << boxes.at(join.second);
            // Several lines of a pair may be doubtful; one held link tells all they tell.
            const QPair<int, int> key(std::min(pair.first, pair.second), std::max(pair.first, pair.second));
            if (held.links.size() < MaxRasterLinks && !held.pairs.contains(key)) {
                held.pairs.insert(key);
                held.links.append(link);
            }
            continue;
        }
        qCDebug(lcLinks) << "made link" << join.first << join.second << "contacts" << join.firstContact
                         << join.secondContact << "boxes" << boxes.at(join.first) << boxes.at(join.second);
        linked.insert(pair);
        links.append(link);
    }
}

} // namespace

namespace {

// A line passing under a box drawn over it goes in at one side and comes out at the opposite
// side in line with where it went in, within this many pixels, and as wide within as many.
constexpr int BridgeSlack = 2;
// The widest line joined across a box, and how far it must run straight out from the box on
// both sides: a line ending there spreads into its crow's foot or stops at its bar sooner.
constexpr int MaxBridgedWidth = 8;
constexpr int BridgeRunOut = 8;
// The join reaches this far out past the box's cover, over the few pixels by which the ink
// as drawn stops short of it.
constexpr int BridgeOverhang = 3;

// The pixels joining a line's two ends across the boxes drawn over it.
using Bridge = BoxTouchIndex::PixelSpan;

// Whether ink runs on from p for length pixels by step, none of them under a box.
bool runsOpen(const QImage &working, const BoxTouchIndex &index, const QPoint &p, const QPoint &step, int length)
{
    for (int t = 0; t < length; ++t) {
        const QPoint q = p + step * t;
        if (!inkIn(working, q) || index.isCovered(q.x(), q.y()))
            return false;
    }
    return true;
}

// The run of ink across a line at p (along across), or a null rectangle where p is no ink.
QRect runAcross(const QImage &working, const QPoint &p, const QPoint &across)
{
    if (!inkIn(working, p))
        return {};
    QPoint first = p;
    QPoint last = p;
    while (inkIn(working, first - across) && (first - p).manhattanLength() <= MaxBridgedWidth)
        first -= across;
    while (inkIn(working, last + across) && (last - p).manhattanLength() <= MaxBridgedWidth)
        last += across;
    return QRect(first, last).normalized();
}

// The narrowest run of ink across a line coming out at from by step, over the first pixels it
// runs, within a pixel or two to either side: another line may cross or run beside it there
// for a few pixels. A null rectangle where no ink comes out.
QRect narrowestRun(const QImage &working, const BoxTouchIndex &index, const QPoint &from, const QPoint &step)
{
    const QPoint across(step.y(), step.x());
    const auto extent = [&](const QRect &run) { return step.x() == 0 ? run.width() : run.height(); };
    QRect narrowest;
    for (int t = 0; t < BridgeRunOut; ++t) {
        QRect here;
        for (int k = 0; k <= BridgeSlack && here.isNull(); ++k) {
            for (const int way : {k, -k}) {
                const QPoint q = from + step * t + across * way;
                if (here.isNull() && inkIn(working, q) && !index.isCovered(q.x(), q.y()))
                    here = runAcross(working, q, across);
            }
        }
        if (here.isNull())
            break;
        if (narrowest.isNull() || extent(here) < extent(narrowest))
            narrowest = here;
    }
    return narrowest;
}

// The runs of ink along the row (or column) just outside one side of cover, each as narrow as
// a line and running straight out from it clear of other boxes: where lines meet that side.
// Side as contactSide.
std::vector<QRect> linesMeeting(const QImage &working, const BoxTouchIndex &index,
                                const BoxTouchIndex::PixelSpan &cover, int side)
{
    const bool vertical = side >= 2;  // lines crossing the top or bottom run up and down
    const QPoint step = SideSteps[size_t(side)];
    const int outside = cover.edge(side) + (side % 2 == 0 ? -1 : 1);
    const int from = vertical ? cover.left : cover.top;
    const int to = vertical ? cover.right : cover.bottom;
    const auto at = [&](int k) { return vertical ? QPoint(k, outside) : QPoint(outside, k); };
    std::vector<QRect> lines;
    for (int k = from; k <= to;) {
        if (!inkIn(working, at(k))) {
            ++k;
            continue;
        }
        int end = k;
        while (end <= to && inkIn(working, at(end)))
            ++end;
        if (k > from && end <= to && end - k <= MaxBridgedWidth
            && runsOpen(working, index, at((k + end - 1) / 2), step, BridgeRunOut))
            lines.push_back(QRect(at(k), at(end - 1)));
        k = end;
    }
    return lines;
}

// The marks of the line meeting box along line. They are read no further than half the
// line's straight run: past that lie the marks of the box at its other end, or the corner
// where it turns.
EndMarks marksWhereMeeting(const QImage &working, const QImage &inked, const QRectF &box, const QRect &line)
{
    const QPoint step = SideSteps[size_t(contactSide(box, line))];
    const QPoint middle = line.center();
    int run = 0;
    while (run < 2 * MarkReadReach && inkIn(working, middle + step * (run + 1)))
        ++run;
    return readEndMarks(inked, box, line, std::min(MarkReadReach, run / 2 + MarkHalfSlack));
}

// Whether the line meeting box along line shows no mark.
bool meetsBare(const QImage &working, const QImage &inked, const QRectF &box, const QRect &line)
{
    return isBare(marksWhereMeeting(working, inked, box, line));
}

// Lines that pass straight under boxes drawn over them: a line meeting the left or top side of
// a box bare is followed on across the boxes in its way, over what shows of it between them,
// to where it comes out in line and as wide, bare too. There the boxes hide nothing but a
// stretch of it. A line turning under a box cannot be followed and stays cut; where it goes
// in is put in runsOn: it ends at no box there.
std::vector<Bridge> findBridges(const QImage &working, const QImage &inked, const QList<QRectF> &boxes,
                                const std::vector<BoxTouchIndex::PixelSpan> &covers, const BoxTouchIndex &index,
                                std::vector<QRect> *runsOn)
{
    std::vector<Bridge> bridges;
    int bareEnds = 0;
    int turned = 0;
    int outOfLine = 0;
    int markedOut = 0;
    const QRect image = working.rect();
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        const BoxTouchIndex::PixelSpan &cover = covers[size_t(b)];
        if (cover.isEmpty())
            continue;
        for (const int near : {0, 2}) {
            const bool vertical = near == 2;
            const QPoint inward = -SideSteps[size_t(near)];
            for (const QRect &entry : linesMeeting(working, index, cover, near)) {
                // A line whose marks cannot be read where it goes in (a border line crossing
                // there) is no end shown there either; it is bridged only where plainly bare.
                const EndMarks marks = marksWhereMeeting(working, inked, boxes.at(b), entry);
                if (isMarked(marks))
                    continue;
                const bool bare = isBare(marks);
                bareEnds += bare ? 1 : 0;
                const QPoint middle = entry.center();
                const int width = vertical ? entry.width() : entry.height();
                QRect exit;
                QPoint p = middle + inward;
                while (exit.isNull() && image.contains(p)) {
                    if (index.isCovered(p.x(), p.y())) {
                        p += inward;
                        continue;
                    }
                    // Out from under the boxes: the line shows again here, in line with where
                    // it went in, or it turned under them.
                    const QRect found = narrowestRun(working, index, p, inward);
                    if (found.isNull()) {
                        ++turned;
                        runsOn->push_back(entry);
                        break;
                    }
                    const int offset = vertical ? found.center().x() - middle.x() : found.center().y() - middle.y();
                    const int foundWidth = vertical ? found.width() : found.height();
                    if (std::abs(offset) > BridgeSlack || std::abs(foundWidth - width) > 2 * BridgeSlack
                        || foundWidth > MaxBridgedWidth) {
                        ++outOfLine;
                        break;
                    }
                    const QPoint out = vertical ? QPoint(found.center().x(), p.y()) : QPoint(p.x(), found.center().y());
                    if (runsOpen(working, index, out, inward, BridgeRunOut)) {
                        // Taken where it leaves the box's cover, as wide as it runs alone.
                        exit = vertical ? QRect(found.left(), p.y(), found.width(), 1) : QRect(p.x(), found.top(), 1, found.height());
                        break;
                    }
                    // A short stretch between boxes drawn close together: on under the next.
                    int shown = 0;
                    while (shown < BridgeRunOut && inkIn(working, p) && !index.isCovered(p.x(), p.y())) {
                        p += inward;
                        ++shown;
                    }
                    if (!index.isCovered(p.x(), p.y())) {
                        ++turned;
                        runsOn->push_back(entry);
                        break;
                    }
                }
                if (exit.isNull() || !bare)
                    continue;
                // The box whose cover the line comes out of.
                const QPoint under = exit.center() - inward;
                int last = -1;
                for (qsizetype c = 0; c < boxes.size() && last < 0; ++c) {
                    if (covers[size_t(c)].contains(under.x(), under.y()))
                        last = int(c);
                }
                if (last < 0 || !meetsBare(working, inked, boxes.at(last), exit)) {
                    ++markedOut;
                    continue;
                }
                if (vertical) {
                    bridges.push_back({std::min(entry.left(), exit.left()), entry.top() - BridgeOverhang + 1,
                                       std::max(entry.right(), exit.right()), exit.bottom() + BridgeOverhang - 1});
                } else {
                    bridges.push_back({entry.left() - BridgeOverhang + 1, std::min(entry.top(), exit.top()),
                                       exit.right() + BridgeOverhang - 1, std::max(entry.bottom(), exit.bottom())});
                }
            }
        }
    }
    qCDebug(lcLinks,
            "lines under boxes: %d bare where they go in; %d turn under them, %d come out out of line, %d come out "
            "with marks, %d pass straight through",
            bareEnds, turned, outOfLine, markedOut, int(bridges.size()));
    return bridges;
}

// What one tracing of the connectors links, and holds back.
struct TracedLinks
{
    QList<RecognizedLink> links;
    QSet<QPair<int, int>> linked;
    HeldLinks held;
    int unfollowed = 0;
    std::vector<int> refused;  // bridges that joined a line into others' ink: none is kept
};

// The bridge over each pixel, counted from 1; 0 for none.
using BridgeMask = std::vector<quint16>;
constexpr size_t MaxBridges = 0xffff;
constexpr size_t MaxBridgingRounds = 4;

// Traces the connectors, each a piece of ink outside the boxes that cover pixels, and links the
// boxes their lines join. Pixels marked in bridged join lines across a box drawn over them:
// they are followed as ink, and the box is no end of theirs. A line joined so is taken only
// where it then runs from one box to another alone: joined into a tangle of other lines, the
// pairing there would change for lines that went well without it. Such bridges are refused
// and the connector they are in is left unlinked for the next tracing.
TracedLinks traceLinks(const QImage &working, const QList<QRectF> &boxes, const QImage &inked,
                       const BoxTouchIndex &index, const std::vector<BoxTouchIndex::PixelSpan> &covers,
                       const std::vector<uchar> &freed, const BridgeMask &bridged, const std::vector<QRect> &runsOn,
                       double rowScale, const NamedBoxPairs &named)
{
    static constexpr std::array<QPoint, 8> Neighbours = {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1),
                                                         QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)};
    const int width = working.width();
    const int height = working.height();
    const bool bridging = !bridged.empty();
    const auto isBridged = [&](int x, int y) { return bridging && bridged[size_t(y) * width + x] != 0; };
    const bool freeing = !freed.empty();
    const auto isFreed = [&](int x, int y) { return freeing && freed[size_t(y) * width + x] != 0; };
    const auto traceable = [&](int x, int y) {
        return (working.constScanLine(y)[x] == 0 && (!index.isCovered(x, y) || isFreed(x, y))) || isBridged(x, y);
    };
    std::vector<uchar> visited(size_t(width) * size_t(height), 0);
    std::vector<int> touchedStamp(size_t(boxes.size()), -1);
    std::vector<TracedConnector> connectors;
    TracedConnector connector;
    TracedLinks traced;
    bool warned = false;
    int stamp = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (visited[size_t(y) * width + x] || !traceable(x, y))
                continue;
            visited[size_t(y) * width + x] = 1;
            connector.pixels.assign(1, QPoint(x, y));
            connector.bandBoxes.clear();
            connector.contacts.clear();
            connector.bridged.clear();
            connector.runsOn = runsOn;
            std::vector<int> used;
            for (size_t head = 0; head < connector.pixels.size(); ++head) {
                const QPoint p = connector.pixels[head];
                if (isBridged(p.x(), p.y())) {
                    connector.bridged.push_back(p);
                    const int bridge = int(bridged[size_t(p.y()) * width + p.x()]) - 1;
                    if (std::find(used.cbegin(), used.cend(), bridge) == used.cend())
                        used.push_back(bridge);
                } else {
                    index.forEachBandAt(p.x(), p.y(), [&](int box) {
                        if (touchedStamp[size_t(box)] != stamp) {
                            touchedStamp[size_t(box)] = stamp;
                            connector.bandBoxes.push_back(box);
                        }
                        const BoxTouchIndex::PixelSpan &cover = covers[size_t(box)];
                        const bool contact = std::any_of(Neighbours.cbegin(), Neighbours.cbegin() + 4, [&](const QPoint &step) {
                            const QPoint n = p + step;
                            return cover.contains(n.x(), n.y()) && !isBridged(n.x(), n.y()) && !isFreed(n.x(), n.y());
                        });
                        if (contact)
                            connector.contacts.emplace_back(p, box);
                    });
                }
                for (const QPoint &step : Neighbours) {
                    const QPoint n = p + step;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= width || n.y() >= height)
                        continue;
                    uchar &seen = visited[size_t(n.y()) * width + n.x()];
                    if (!seen && traceable(n.x(), n.y())) {
                        seen = 1;
                        connector.pixels.push_back(n);
                    }
                }
            }
            ++stamp;
            if (connector.pixels.size() < MinimumConnectorPixels || connector.bandBoxes.empty())
                continue;
            if (!used.empty() && contactBoxes(connector).size() != 2) {
                traced.refused.insert(traced.refused.end(), used.cbegin(), used.cend());
                continue;
            }
            connectors.push_back(std::move(connector));
            connector = TracedConnector();
        }
    }
    // A row naming a box a line drawn alone between the two already links tells nothing of the
    // lines drawn over each other elsewhere.
    NamedBoxPairs unspent = named;
    for (const TracedConnector &one : connectors) {
        if (const std::vector<int> met = contactBoxes(one); met.size() == 2)
            unspent.remove(namedPairOf(met.front(), met.back()));
    }
    for (const TracedConnector &one : connectors) {
        linkJoins(connectorJoins(one, boxes, &traced.unfollowed, &inked, rowScale, &unspent), inked, boxes, rowScale,
                  traced.linked, traced.links, &warned, traced.held);
    }
    return traced;
}

} // namespace

QList<RecognizedLink> traceConnectors(const QImage &working, const QList<QRectF> &boxes, const QImage &inked,
                                      int *unfollowed, const std::vector<uchar> &freed, double rowScale,
                                      const NamedBoxPairs &named)
{
    const std::vector<BoxTouchIndex::PixelSpan> covers = coverSpans(working, boxes);
    QList<QRectF> covering;
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        if (!covers[size_t(b)].isEmpty())
            covering.append(boxes.at(b));
    }
    const BoxTouchIndex index(boxes, covering, working.size());
    TracedLinks traced = traceLinks(working, boxes, inked, index, covers, freed, {}, {}, rowScale, named);
    // A picture whose lines end in marks draws every end so: a bare end there is a line
    // running on under a box, to a box not known. Where it comes out straight across the box
    // it is followed on to its real end. In one drawn without marks, or with too few read to
    // tell, lines link the boxes they meet.
    const bool marked = traced.held.markedEnds > traced.held.bareEnds;
    qCDebug(lcLinks, "ends marked %d, bare %d", traced.held.markedEnds, traced.held.bareEnds);
    std::vector<Bridge> bridges;
    std::vector<QRect> runsOn;
    if (marked && !inked.isNull())
        bridges = findBridges(working, inked, boxes, covers, index, &runsOn);
    if (bridges.size() > MaxBridges)
        bridges.clear();
    // Each tracing drops the bridges refused in the one before, until one refuses none; a
    // picture that keeps refusing after a few is read as without them.
    std::vector<uchar> kept(bridges.size(), 1);
    bool settled = false;
    for (size_t left = bridges.size(), round = 0; left > 0 && round < MaxBridgingRounds; ++round) {
        BridgeMask bridged(size_t(working.width()) * size_t(working.height()), 0);
        for (size_t i = 0; i < bridges.size(); ++i) {
            if (!kept[i])
                continue;
            const Bridge &span = bridges[i];
            const int first = std::max(span.left, 0);
            const int last = std::min(span.right, working.width() - 1);
            for (int y = std::max(span.top, 0); y <= std::min(span.bottom, working.height() - 1); ++y)
                std::fill_n(bridged.begin() + qsizetype(y) * working.width() + first, last - first + 1, quint16(i + 1));
        }
        TracedLinks joined = traceLinks(working, boxes, inked, index, covers, freed, bridged, runsOn, rowScale, named);
        qCDebug(lcLinks, "lines under boxes: %d joined, %d refused", int(left), int(joined.refused.size()));
        if (joined.refused.empty()) {
            traced = std::move(joined);
            settled = true;
            break;
        }
        for (int i : joined.refused) {
            left -= kept[size_t(i)];
            kept[size_t(i)] = 0;
        }
    }
    // Lines that go in under a box and do not come out across it are no ends at that box:
    // where no bridged tracing was taken, the connectors are traced again knowing them.
    if (!settled && !runsOn.empty())
        traced = traceLinks(working, boxes, inked, index, covers, freed, {}, runsOn, rowScale, named);
    if (unfollowed)
        *unfollowed += traced.unfollowed;
    if (marked) {
        // A pair that a sure line links lost nothing to its doubtful ones.
        if (unfollowed) {
            *unfollowed += int(std::count_if(traced.held.links.cbegin(), traced.held.links.cend(), [&](const RecognizedLink &link) {
                return !traced.linked.contains({link.oneIndex, link.manyIndex})
                    && !traced.linked.contains({link.manyIndex, link.oneIndex});
            }));
        }
        return traced.links;
    }
    for (const RecognizedLink &link : std::as_const(traced.held.links)) {
        const QPair<int, int> pair(link.oneIndex, link.manyIndex);
        if (traced.links.size() < MaxRasterLinks && !traced.linked.contains(pair)
            && !traced.linked.contains({pair.second, pair.first})) {
            traced.linked.insert(pair);
            traced.links.append(link);
        }
    }
    return traced.links;
}

namespace {

// A line meets its box at a row when it lies within the row's text grown by this part of its
// height: rows are set further apart than their text is high.
constexpr double RowReach = 0.25;
// A name refers to a title scoring this (customer_id for customer: 14).
constexpr double RowNameScore = 8.0;

// The cardinality an end read as cardinality has with its line's own circle or none: many
// stays many, one stays one. -1 where none was read.
int withCircle(int cardinality, bool circle)
{
    switch (cardinality) {
    case 0:
    case 2: return circle ? 2 : 0;
    case 1:
    case 3: return circle ? 3 : 1;
    default: return cardinality;
    }
}

// The cardinality of the line among ends that meets entity at the one row naming other, the
// end read as cardinality; -1 where no single row and line tell.
int rowsCardinality(int cardinality, const QList<SideBySideEnd> &ends, const RecognizedEntity &entity,
                    const QString &other)
{
    if (cardinality < 0 || ends.isEmpty() || other.isEmpty())
        return -1;
    const RecognizedAttribute *named = nullptr;
    for (const RecognizedAttribute &attribute : entity.attributes) {
        if (foreignKeyMatchScore(attribute.name, other, {}) < RowNameScore)
            continue;
        if (named)
            return -1;
        named = &attribute;
    }
    if (!named || named->rect.isNull())
        return -1;
    const double grow = RowReach * named->rect.height();
    const double top = named->rect.top() - grow;
    const double bottom = named->rect.bottom() + grow;
    int settled = -1;
    int meeting = 0;
    for (const SideBySideEnd &end : ends) {
        // Rows lie beside the box's left and right sides only.
        const bool beside = end.at.x() <= entity.rect.left() || end.at.x() >= entity.rect.right();
        if (beside && end.at.y() >= top && end.at.y() <= bottom) {
            settled = withCircle(end.fork == 1 ? 1 : cardinality, end.circle);
            ++meeting;
        }
    }
    return meeting == 1 ? settled : -1;
}

} // namespace

void settleSideBySideEnds(const QList<RecognizedEntity> &entities, QList<RecognizedLink> &links)
{
    const auto isEntity = [&](int index) { return index >= 0 && index < entities.size(); };
    for (RecognizedLink &link : links) {
        if (link.isSelfLink() || !isEntity(link.oneIndex) || !isEntity(link.manyIndex))
            continue;
        const RecognizedEntity &one = entities.at(link.oneIndex);
        const RecognizedEntity &many = entities.at(link.manyIndex);
        // An end read as no cardinality is taken for one at the one end and many at the other, as
        // the diagram is loaded.
        const int oneCardinality = rowsCardinality(link.oneCardinality >= 0 ? link.oneCardinality : 0,
                                                   link.oneSideBySide, one, many.title);
        const int manyCardinality = rowsCardinality(link.manyCardinality >= 0 ? link.manyCardinality : 1,
                                                    link.manySideBySide, many, one.title);
        if (oneCardinality >= 0)
            link.oneCardinality = oneCardinality;
        if (manyCardinality >= 0)
            link.manyCardinality = manyCardinality;
    }
}
