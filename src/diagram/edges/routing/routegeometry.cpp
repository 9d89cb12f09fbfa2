/*
 * Provides the measurements and tests that decide whether a connector route is acceptable and what
 * it crosses. The side checks look at the two ends, hit counting looks at the segments, and
 * isCleanRoute combines them. Hits are counted in one of two ways with the same result: a loop
 * over the boxes with a quick rejection by extent, or an ObstacleHitGrid that the current thread
 * has built for that very list. Live grids form a chain through innermostHitGrid, so they must be
 * destroyed in reverse order of construction and on the same thread. The y axis points down
 * throughout.
 */
#include "routegeometry.h"

#include <QLineF>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace routing {

namespace {

// Half a unit of drift is accepted when a point is compared with a stub, an axis or its neighbour,
// so rounding does not turn a straight run into a bend.
constexpr double AxisTolerance = 0.5;
constexpr double EndBand = 4.0;

bool within(const QPointF &a, const QPointF &b, double tolerance)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy) <= tolerance;
}

double distance(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy);
}

// 0.18 of the side's extent, held between minMargin and maxMargin. Written out rather than
// qBound so that a NaN extent stays NaN instead of quietly becoming a margin.
double sideMargin(double extent, double minMargin, double maxMargin)
{
    // With margins of 6 and 16, an extent of 50 gives 9, one of 20 gives 6 instead of 3.6, and one
    // of 100 gives 16 instead of 18.
    const double m = 0.18 * extent;
    if (m <= minMargin)
        return minMargin;
    if (m > maxMargin)
        return maxMargin;
    return m;
}

bool isHorizontalSide(EntitySide side)
{
    return side == LeftSide || side == RightSide;
}

// Whether point p lies behind the stub, back towards the box the stub leaves.
bool liesBehindStub(EntitySide side, const QPointF &stub, const QPointF &p)
{
    switch (side) {
    case LeftSide:
        return p.x() > stub.x() + AxisTolerance;
    case RightSide:
        return p.x() < stub.x() - AxisTolerance;
    case TopSide:
        return p.y() > stub.y() + AxisTolerance;
    case BottomSide:
        return p.y() < stub.y() - AxisTolerance;
    default:
        return false;
    }
}

// The strip beside a box that a route must not double back into, widened by 4.
bool inEndBand(EntitySide side, const QRectF &box, const QPointF &p)
{
    // The band has no limit in the direction the side faces: for a left or right side just the
    // height is compared, so a distant point level with the box is inside it too.
    if (isHorizontalSide(side))
        return p.y() >= box.y() - EndBand && p.y() <= box.bottom() + EndBand;
    return p.x() >= box.x() - EndBand && p.x() <= box.right() + EndBand;
}

// Whether the step from anchor to next goes out along side and stays on the side's axis.
bool runsAlongSide(EntitySide side, const QPointF &anchor, const QPointF &next)
{
    // A step of up to half a unit the wrong way passes, and so does one of zero length. A value
    // that is none of the four sides fails, which makes respectsEndSides reject the route.
    switch (side) {
    case LeftSide:
        return next.x() <= anchor.x() + AxisTolerance && std::abs(next.y() - anchor.y()) <= AxisTolerance;
    case RightSide:
        return next.x() >= anchor.x() - AxisTolerance && std::abs(next.y() - anchor.y()) <= AxisTolerance;
    case TopSide:
        return next.y() <= anchor.y() + AxisTolerance && std::abs(next.x() - anchor.x()) <= AxisTolerance;
    case BottomSide:
        return next.y() >= anchor.y() - AxisTolerance && std::abs(next.x() - anchor.x()) <= AxisTolerance;
    default:
        return false;
    }
}

// A point past the stub that is still on the stub's axis must not lie back towards the box.
bool keepsAwayFromBox(EntitySide side, const QPointF &stub, const QPointF &p)
{
    if (isHorizontalSide(side)) {
        // Off the stub's axis the route has already turned, and the turnsBack checks take over.
        if (std::abs(p.y() - stub.y()) > AxisTolerance)
            return true;
        return side == LeftSide ? p.x() <= stub.x() + AxisTolerance : p.x() >= stub.x() - AxisTolerance;
    }
    if (std::abs(p.x() - stub.x()) > AxisTolerance)
        return true;
    return side == TopSide ? p.y() <= stub.y() + AxisTolerance : p.y() >= stub.y() - AxisTolerance;
}

QRectF shrunkForHits(const QRectF &r)
{
    // Takes 1 off each edge, so a line along an edge is no hit. A box of 10 by 10 is tested as 8
    // by 8; one that is 3 wide would keep just 1 and is tested at full size instead.
    const QRectF shrunk(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2);
    return shrunk.width() > 1 && shrunk.height() > 1 ? shrunk : r;
}

bool segmentMeets(const QPointF &p, const QPointF &q, const QRectF &r)
{
    // The end points are tested as well because segmentHitsRect looks for edge crossings, and a
    // segment wholly inside the box has none.
    return r.contains(p) || r.contains(q) || segmentHitsRect(p, q, r);
}

// Closed extents of a rectangle or of route points, with the margin below which another
// extent counts as touching: a billionth of the largest coordinate (at least 1), far beyond
// the few units in the last place by which the exact test can err. Extents apart by more
// are a certain miss without the four line intersections. Only usable when every coordinate
// is finite; a sum that overflows for huge ones only loses the shortcut.
struct Extent
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double margin = 0;
    bool usable = false;

    static Extent ofSegment(const QPointF &p, const QPointF &q)
    {
        Extent e{ std::min(p.x(), q.x()), std::max(p.x(), q.x()), std::min(p.y(), q.y()), std::max(p.y(), q.y()) };
        // A NaN could slip through min and max; it cannot through the sum.
        e.finish(p.x() + p.y() + q.x() + q.y());
        return e;
    }

    static Extent ofRect(const QRectF &r)
    {
        Extent e{ r.left(), r.right(), r.top(), r.bottom() };
        // A negative width or height puts the edges in reverse, while finish() and
        // clearlyApartFrom() rely on left <= right and top <= bottom.
        if (e.left > e.right)
            std::swap(e.left, e.right);
        if (e.top > e.bottom)
            std::swap(e.top, e.bottom);
        e.finish(e.left + e.right + e.top + e.bottom);
        return e;
    }

    void finish(double coordinateSum)
    {
        usable = std::isfinite(coordinateSum);
        // left <= right and top <= bottom, so these are the largest magnitudes.
        margin = 1e-9 * std::max(std::max(-left, right), std::max(std::max(-top, bottom), 1.0));
    }

    bool clearlyApartFrom(const Extent &o) const
    {
        // Without two usable extents nothing can be ruled out; false sends the pair on to the
        // exact test.
        if (!usable || !o.usable)
            return false;
        const double m = std::max(margin, o.margin);
        // Separation on one axis is enough. Extents that touch, or lie closer than the margin, are
        // not apart and get the exact test.
        return right + m < o.left || o.right + m < left || bottom + m < o.top || o.bottom + m < top;
    }
};

// Counts pairs of segment and box, so a box met by two segments counts twice. first and last are
// inclusive segment numbers; segment i joins points i and i + 1, so last + 1 must still be a point
// of the route.
int countHitsOverSegments(const Route &route, const QList<QRectF> &rects, qsizetype first, qsizetype last)
{
    if (first > last)
        return 0;
    if (const ObstacleHitGrid *grid = ObstacleHitGrid::of(rects)) {
        int hits = 0;
        for (qsizetype i = first; i <= last; ++i)
            hits += grid->hits(route.at(i), route.at(i + 1));
        return hits;
    }
    QVarLengthArray<Extent, 16> segments;
    // The segments together: a candidate is scored against every box of its region, and
    // most of them lie clearly apart from the whole route.
    Extent all = Extent::ofSegment(route.at(first), route.at(first + 1));
    // all grows to cover the whole run and takes the widest margin. One unusable segment makes it
    // unusable, which switches off the shortcut below.
    for (qsizetype i = first; i <= last; ++i) {
        segments.append(Extent::ofSegment(route.at(i), route.at(i + 1)));
        const Extent &s = segments.back();
        all.left = std::min(all.left, s.left);
        all.right = std::max(all.right, s.right);
        all.top = std::min(all.top, s.top);
        all.bottom = std::max(all.bottom, s.bottom);
        all.margin = std::max(all.margin, s.margin);
        all.usable = all.usable && s.usable;
    }
    int hits = 0;
    for (const QRectF &r : rects) {
        if (all.usable) {
            // The box shrunk for the test lies inside r, so r apart by more than both
            // margins (the box's taken at its largest coordinate plus the shrink) is a
            // miss for every segment. A coordinate that is not finite never skips here.
            const double x1 = r.x();
            const double x2 = x1 + r.width();
            const double y1 = r.y();
            const double y2 = y1 + r.height();
            const double left = std::min(x1, x2);
            const double right = std::max(x1, x2);
            const double top = std::min(y1, y2);
            const double bottom = std::max(y1, y2);
            const double magnitude = std::max(std::max(-left, right), std::max(-top, bottom));
            const double m = std::max(all.margin, 1e-9 * (std::max(magnitude, 1.0) + 2));
            if ((right + m < all.left || all.right + m < left || bottom + m < all.top || all.bottom + m < top)
                && std::isfinite(x1 + x2 + y1 + y2))
                continue;
        }
        // Boxes that the shortcut could not rule out are compared with each segment's own extent
        // before the costlier exact test.
        const QRectF shrunk = shrunkForHits(r);
        const Extent box = Extent::ofRect(shrunk);
        for (qsizetype i = first; i <= last; ++i) {
            if (!segments[i - first].clearlyApartFrom(box) && segmentMeets(route.at(i), route.at(i + 1), shrunk))
                ++hits;
        }
    }
    return hits;
}

// Head of this thread's chain of live grids, linked through m_outer from the newest to the oldest.
thread_local const ObstacleHitGrid *innermostHitGrid = nullptr;

// Fewer obstacles than this are counted one by one.
constexpr qsizetype LeastGridded = 48;

} // namespace

// The obstacles shrunk for the test, with their extents, by cell of a grid over the
// usable ones; those without a usable extent are tested for every segment.
struct ObstacleHitGrid::Data
{
    // shrunk and extents are indexed like the obstacle list; loose and members hold such indexes.
    std::vector<QRectF> shrunk;
    std::vector<Extent> extents;
    std::vector<int> loose;
    double left = 0;
    double top = 0;
    double cell = 1;
    // Stays 0 until a usable extent has laid out the grid. column() and row() need at least one
    // cell, so hits() has to check this first.
    int columns = 0;
    int rows = 0;
    double widestMargin = 0;
    std::vector<int> cellStart; // per cell, and one past the last
    // Cell c owns the entries from cellStart[c] up to, but not including, cellStart[c + 1]. An
    // obstacle that spans several cells is listed in each of them.
    std::vector<int> members;
    // Per obstacle, the stamp of the last query that tested it. The const hits() writes both
    // fields, so one grid must not serve two threads at once.
    mutable std::vector<unsigned> seen;
    mutable unsigned stamp = 0;

    // Positions outside the grid fall into its border cells. Clamping before the conversion also
    // keeps huge values within the range of int.
    int column(double x) const { return int(std::clamp((x - left) / cell, 0.0, double(columns - 1))); }
    int row(double y) const { return int(std::clamp((y - top) / cell, 0.0, double(rows - 1))); }
};

ObstacleHitGrid::ObstacleHitGrid(const QList<QRectF> &obstacles)
    : m_obstacles(obstacles)
    , m_outer(innermostHitGrid)
{
    // Joins the chain even if no data gets built, because the destructor restores m_outer in
    // either case; of() passes over a grid without data.
    innermostHitGrid = this;
    if (m_obstacles.size() < LeastGridded)
        return;
    m_data = new Data;
    Data &d = *m_data;
    const std::size_t n = std::size_t(m_obstacles.size());
    d.shrunk.reserve(n);
    d.extents.reserve(n);
    double right = -HUGE_VAL;
    double bottom = -HUGE_VAL;
    d.left = HUGE_VAL;
    d.top = HUGE_VAL;
    for (std::size_t i = 0; i < n; ++i) {
        d.shrunk.push_back(shrunkForHits(m_obstacles.at(qsizetype(i))));
        d.extents.push_back(Extent::ofRect(d.shrunk.back()));
        const Extent &e = d.extents.back();
        // A NaN or infinite edge would spoil the bounds of the grid and belongs to no cell.
        if (!e.usable) {
            d.loose.push_back(int(i));
            continue;
        }
        d.left = std::min(d.left, e.left);
        d.top = std::min(d.top, e.top);
        right = std::max(right, e.right);
        bottom = std::max(bottom, e.bottom);
        d.widestMargin = std::max(d.widestMargin, e.margin);
    }
    // With nothing usable, columns stays 0 and hits() tests the whole list.
    if (d.loose.size() == n)
        return;
    // About one obstacle per cell; a diagram far wider than tall gets a row of cells.
    const double width = std::max(right - d.left, 1.0);
    const double height = std::max(bottom - d.top, 1.0);
    // A hundred obstacles spread over 2000 by 500 give sqrt(1000000 / 100) = 100, hence 21 columns
    // and 6 rows. The cap of 4096 below, before the added one, bounds each count when the spread
    // is extreme.
    d.cell = std::max(std::sqrt(width * height / double(n)), 1.0);
    d.columns = int(std::min(width / d.cell, double(1 << 12))) + 1;
    d.rows = int(std::min(height / d.cell, double(1 << 12))) + 1;
    // Refitted to the rounded and perhaps capped counts, so that the cells still span the whole
    // spread: 2000 / 21 against 500 / 6 gives about 95.2. The tiny factor keeps the far edge
    // within the last cell.
    d.cell = std::max(width / d.columns, height / d.rows) * (1 + 1e-9);
    // One slot more than there are cells: counting cell c in slot c + 1 lets the running sum turn
    // the counts into start positions.
    std::vector<int> counts(std::size_t(d.columns) * d.rows + 1, 0);
    const auto forCells = [&](const Extent &e, auto &&visit) {
        for (int y = d.row(e.top); y <= d.row(e.bottom); ++y) {
            for (int x = d.column(e.left); x <= d.column(e.right); ++x)
                visit(std::size_t(y) * d.columns + x);
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (d.extents[i].usable)
            forCells(d.extents[i], [&](std::size_t c) { ++counts[c + 1]; });
    }
    // Cells with 2, 0 and 3 entries are stored as 0, 2, 0, 3 and sum to 0, 2, 2, 5: the second
    // cell is empty, the third owns members 2 to 4, and the final 5 is the total.
    std::partial_sum(counts.begin(), counts.end(), counts.begin());
    // Copied before the next loop, which uses counts as write positions and moves each start to
    // the end of its cell.
    d.cellStart = counts;
    d.members.resize(std::size_t(counts.back()));
    for (std::size_t i = 0; i < n; ++i) {
        if (d.extents[i].usable)
            forCells(d.extents[i], [&](std::size_t c) { d.members[std::size_t(counts[c]++)] = int(i); });
    }
    // Mark 0 means not yet tested; the first query raises the stamp to 1 before it compares.
    d.seen.assign(n, 0);
}

ObstacleHitGrid::~ObstacleHitGrid()
{
    innermostHitGrid = m_outer;
    delete m_data;
}

const ObstacleHitGrid *ObstacleHitGrid::of(const QList<QRectF> &rects)
{
    for (const ObstacleHitGrid *grid = innermostHitGrid; grid; grid = grid->m_outer) {
        // Matches by buffer and length, not by contents. An equal list in another buffer finds no
        // grid and is counted box by box, with the same result.
        if (grid->m_data && grid->m_obstacles.constData() == rects.constData()
            && grid->m_obstacles.size() == rects.size())
            return grid;
    }
    return nullptr;
}

int ObstacleHitGrid::hits(const QPointF &p, const QPointF &q) const
{
    // Requires built data, which of() has checked before handing out a grid.
    const Data &d = *m_data;
    const Extent segment = Extent::ofSegment(p, q);
    // The same two tests as in countHitsOverSegments, which is what makes both ways agree.
    const auto meets = [&](int i) {
        return !segment.clearlyApartFrom(d.extents[std::size_t(i)]) && segmentMeets(p, q, d.shrunk[std::size_t(i)]);
    };
    int hits = 0;
    if (!segment.usable || d.columns == 0) {
        // Nothing is clearly apart from it: every obstacle gets the exact test.
        for (std::size_t i = 0; i < d.shrunk.size(); ++i)
            hits += meets(int(i)) ? 1 : 0;
        return hits;
    }
    for (int i : d.loose)
        hits += meets(i) ? 1 : 0;
    // An obstacle not clearly apart lies within both margins of the segment.
    const double reach = 2 * std::max(segment.margin, d.widestMargin);
    // A new stamp makes the old marks stale without clearing them. When the counter wraps to 0,
    // old marks could match again, so they are cleared and counting restarts at 1.
    if (++d.stamp == 0) {
        std::fill(d.seen.begin(), d.seen.end(), 0);
        d.stamp = 1;
    }
    // Visits the cells under the segment's extent. For a segment along an axis that is about one
    // row or one column of the grid.
    for (int y = d.row(segment.top - reach); y <= d.row(segment.bottom + reach); ++y) {
        for (int x = d.column(segment.left - reach); x <= d.column(segment.right + reach); ++x) {
            const std::size_t c = std::size_t(y) * d.columns + x;
            for (int k = d.cellStart[c]; k < d.cellStart[c + 1]; ++k) {
                const int i = d.members[std::size_t(k)];
                // Without this an obstacle listed in several cells would be counted more than once
                // for the same segment.
                if (d.seen[std::size_t(i)] == d.stamp)
                    continue;
                d.seen[std::size_t(i)] = d.stamp;
                hits += meets(i) ? 1 : 0;
            }
        }
    }
    return hits;
}

QPointF sideDirection(EntitySide side)
{
    // A value outside the four sides points right here, whereas runsAlongSide turns it down.
    switch (side) {
    case LeftSide:
        return QPointF(-1, 0);
    case TopSide:
        return QPointF(0, -1);
    case BottomSide:
        return QPointF(0, 1);
    case RightSide:
    default:
        return QPointF(1, 0);
    }
}

QRectF insetObstacleRect(const QRectF &r)
{
    // At 4 or less the inset would leave no width or height, so the box is kept whole. A box of
    // 100 by 50 becomes 96 by 46, and shrunkForHits later tests it as 94 by 44.
    if (r.width() > 4 && r.height() > 4)
        return QRectF(r.x() + 2, r.y() + 2, r.width() - 4, r.height() - 4);
    return r;
}

bool isRectilinearRoute(const Route &route)
{
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        const double dx = std::abs(route.at(i + 1).x() - route.at(i).x());
        const double dy = std::abs(route.at(i + 1).y() - route.at(i).y());
        // A slanted segment moves by more than half a unit on both axes, so (0, 0) to (80, 0.4)
        // passes. Routes with fewer than two points pass as well, so callers check the size
        // themselves.
        if (dx > AxisTolerance && dy > AxisTolerance)
            return false;
    }
    return true;
}

int countBends(const Route &route)
{
    if (route.size() < 3)
        return 0;
    // A segment too short to have a clear direction counts as horizontal.
    const auto horizontal = [&route](qsizetype i) {
        return std::abs(route.at(i + 1).y() - route.at(i).y()) < AxisTolerance;
    };
    int bends = 0;
    for (qsizetype i = 1; i + 1 < route.size(); ++i) {
        // The points (0, 0), (50, 0), (50, 30), (90, 30) read horizontal, vertical, horizontal and
        // give 2 bends.
        if (horizontal(i - 1) != horizontal(i))
            ++bends;
    }
    return bends;
}

double routeLength(const Route &route)
{
    double length = 0;
    for (qsizetype i = 0; i + 1 < route.size(); ++i)
        length += distance(route.at(i), route.at(i + 1));
    return length;
}

double stubLength(EntitySide fromSide, EntitySide toSide, const QRectF &fromRect, const QRectF &toRect)
{
    // Distance between the two facing edges; zero or negative when the boxes touch, overlap on
    // that axis or lie in the opposite order.
    double gap;
    if (fromSide == LeftSide && toSide == RightSide)
        gap = fromRect.x() - toRect.right();
    else if (fromSide == RightSide && toSide == LeftSide)
        gap = toRect.x() - fromRect.right();
    else if (fromSide == TopSide && toSide == BottomSide)
        gap = fromRect.y() - toRect.bottom();
    else if (fromSide == BottomSide && toSide == TopSide)
        gap = toRect.y() - fromRect.bottom();
    else
        return 26;
    // In a gap below 56 two stubs of 26 would leave less than 4 between them, so each takes 35
    // percent instead: a gap of 40 gives 14, and one of 20 gives 8 rather than 7.
    if (gap > 0 && gap < 56)
        return std::max(0.35 * gap, 8.0);
    return 26;
}

// The lower bound comes last on purpose: on a side shorter than two margins the anchor
// sits one margin from the start of the side.
QPointF anchorWithMargins(const QRectF &r, EntitySide side, const QPointF &target,
                          double minMargin, double maxMargin)
{
    const double mh = sideMargin(r.height(), minMargin, maxMargin);
    const double mw = sideMargin(r.width(), minMargin, maxMargin);
    // For a box from y 0 to 100 with a margin of 16, a target at 95 gives 84 and one at 40 stays
    // at 40. With a height of 8 and a margin of 6 the result is 6.
    const double y = std::max(std::min(r.bottom() - mh, target.y()), r.y() + mh);
    const double x = std::max(std::min(r.right() - mw, target.x()), r.x() + mw);
    switch (side) {
    case LeftSide:
        return QPointF(r.x(), y);
    case RightSide:
        return QPointF(r.right(), y);
    case TopSide:
        return QPointF(x, r.y());
    case BottomSide:
        return QPointF(x, r.bottom());
    default:
        return r.center();
    }
}

QPointF anchorOnSide(const QRectF &r, EntitySide side, const QPointF &target)
{
    return anchorWithMargins(r, side, target, 6, 16);
}

SidePair chooseSides(const QRectF &a, const QRectF &b)
{
    // Facing sides are chosen for a gap of at least 6 with a shared stretch of at least 12. Boxes
    // of 100 by 50 at (0, 0) and (150, 20) are 50 apart and share 30 of their height, which gives
    // right to left.
    const bool apartHorizontally = a.x() >= b.right() + 6 || b.x() >= a.right() + 6;
    const double verticalOverlap = std::min(a.bottom(), b.bottom()) - std::max(a.y(), b.y());
    if (apartHorizontally && verticalOverlap >= 12)
        return b.x() >= a.right() + 6 ? SidePair{RightSide, LeftSide} : SidePair{LeftSide, RightSide};

    const bool apartVertically = b.y() >= a.bottom() + 6 || a.y() >= b.bottom() + 6;
    const double horizontalOverlap = std::min(a.right(), b.right()) - std::max(a.x(), b.x());
    if (apartVertically && horizontalOverlap >= 12)
        return b.y() >= a.bottom() + 6 ? SidePair{BottomSide, TopSide} : SidePair{TopSide, BottomSide};

    // Diagonal, close or overlapping boxes are settled by their centres. The larger distance picks
    // the axis and a tie picks the horizontal one, so boxes with the same centre get right to
    // left.
    const double dx = b.center().x() - a.center().x();
    const double dy = b.center().y() - a.center().y();
    if (std::abs(dx) >= std::abs(dy))
        return dx >= 0 ? SidePair{RightSide, LeftSide} : SidePair{LeftSide, RightSide};
    return dy >= 0 ? SidePair{BottomSide, TopSide} : SidePair{TopSide, BottomSide};
}

bool sidesFace(EntitySide fromSide, EntitySide toSide, const QRectF &fromRect, const QRectF &toRect)
{
    // Comparing centres asks for less than a gap: boxes that overlap can still face each other,
    // and equal centres pass in both directions.
    if (fromSide == RightSide && toSide == LeftSide)
        return toRect.center().x() >= fromRect.center().x();
    if (fromSide == LeftSide && toSide == RightSide)
        return fromRect.center().x() >= toRect.center().x();
    if (fromSide == BottomSide && toSide == TopSide)
        return toRect.center().y() >= fromRect.center().y();
    if (fromSide == TopSide && toSide == BottomSide)
        return fromRect.center().y() >= toRect.center().y();
    return false;
}

QPointF nearerPoint(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF da = a - p;
    const QPointF db = b - p;
    const double squaredA = da.x() * da.x() + da.y() * da.y();
    const double squaredB = db.x() * db.x() + db.y() * db.y();
    // Squares order the same way as distances and need no root. A tie gives b.
    return squaredB > squaredA ? a : b;
}

bool segmentHitsRect(const QPointF &p, const QPointF &q, const QRectF &r)
{
    const QLineF segment(p, q);
    const QLineF edges[] = {
        QLineF(r.topLeft(), r.topRight()),
        QLineF(r.bottomLeft(), r.bottomRight()),
        QLineF(r.topLeft(), r.bottomLeft()),
        QLineF(r.topRight(), r.bottomRight()),
    };
    // QLineF also reports where two lines would meet if extended, so just the bounded kind counts.
    for (const QLineF &edge : edges) {
        if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}

int countObstacleHits(const Route &route, const QList<QRectF> &obstacles)
{
    if (route.size() < 2)
        return 0;
    return countHitsOverSegments(route, obstacles, 0, route.size() - 2);
}

int countInnerObstacleHits(const Route &route, const QList<QRectF> &rects)
{
    if (route.size() < 4)
        return 0;
    // Leaves out the first and last segment, which touch the boxes being joined. With four points,
    // segment 1 alone is tested.
    return countHitsOverSegments(route, rects, 1, route.size() - 3);
}

bool respectsEndSides(const Route &route, EntitySide fromSide, EntitySide toSide,
                      const QPointF &fromStub, const QPointF &toStub)
{
    const qsizetype n = route.size();
    if (n < 2 || !isRectilinearRoute(route))
        return false;
    if (!runsAlongSide(fromSide, route.at(0), route.at(1)))
        return false;
    // Arriving along the to-side reads, from the last point backwards, as leaving along it.
    if (!runsAlongSide(toSide, route.at(n - 1), route.at(n - 2)))
        return false;

    // Looks for the first point away from the stub and checks that one alone; the stub itself may
    // be absent, dropped as collinear. For a right side with its stub at (126, 50), a next point
    // at (110, 50) runs back along the axis and fails.
    for (qsizetype i = 1; i < n; ++i) {
        if (!within(route.at(i), fromStub, AxisTolerance)) {
            if (!keepsAwayFromBox(fromSide, fromStub, route.at(i)))
                return false;
            break;
        }
    }
    // The same check from the other end, walking back from the to anchor.
    for (qsizetype i = n - 2; i >= 0; --i) {
        if (!within(route.at(i), toStub, AxisTolerance)) {
            if (!keepsAwayFromBox(toSide, toStub, route.at(i)))
                return false;
            break;
        }
    }
    return true;
}

bool turnsBackAtStart(EntitySide fromSide, const QPointF &fromStub, const Route &route, const QRectF &fromRect)
{
    // Fallback for a route in which the stub was merged into a straight run: point 1 is then the
    // first corner, and the walk starts after it.
    qsizetype start = 2;
    for (qsizetype i = 0; i < route.size(); ++i) {
        if (within(route.at(i), fromStub, AxisTolerance)) {
            start = i + 1;
            break;
        }
    }
    for (qsizetype i = start; i < route.size(); ++i) {
        const QPointF &p = route.at(i);
        // Once a point is outside the band the route may pass back beside the box. For a right
        // side of a box from y 0 to 50 and a stub at (126, 25), going on through (126, 40) and
        // (60, 40) turns back, while (126, 80) and (60, 80) do not.
        if (!inEndBand(fromSide, fromRect, p))
            return false;
        if (liesBehindStub(fromSide, fromStub, p))
            return true;
    }
    return false;
}

bool turnsBackAtEnd(EntitySide toSide, const QPointF &toStub, const Route &route, const QRectF &toRect)
{
    // Mirrors turnsBackAtStart by walking from the to stub towards the start. If the stub is not
    // in the route, the walk begins two points before the last one.
    qsizetype k = route.size() - 2;
    for (qsizetype i = 0; i < route.size(); ++i) {
        if (within(route.at(i), toStub, AxisTolerance)) {
            k = i;
            break;
        }
    }
    // No point comes before k, so there is nothing to walk over.
    if (k < 1)
        return false;
    for (qsizetype i = k - 1; i >= 0; --i) {
        const QPointF &p = route.at(i);
        if (!inEndBand(toSide, toRect, p))
            return false;
        if (liesBehindStub(toSide, toStub, p))
            return true;
    }
    return false;
}

bool isCleanRoute(const Route &route, const RouteContext &context)
{
    if (route.size() < 2)
        return false;
    if (!respectsEndSides(route, context.fromSide, context.toSide, context.fromStub, context.toStub))
        return false;
    if (turnsBackAtStart(context.fromSide, context.fromStub, route, context.fromRect))
        return false;
    if (turnsBackAtEnd(context.toSide, context.toStub, route, context.toRect))
        return false;
    // A route of two or three points has no inner segment, so it is not tested against the joined
    // boxes.
    if (route.size() > 3 && countInnerObstacleHits(route, context.endRects) != 0)
        return false;
    // A single hit rejects the route here, whereas CandidateSelection::offer() accepts hits at a
    // price. The obstacle count comes last, since it may have to go through the whole list.
    return countObstacleHits(route, context.obstacles) == 0;
}

double distanceOutsideRegion(const Route &route, const QRectF &region)
{
    double total = 0;
    for (const QPointF &p : route) {
        if (region.contains(p))
            continue;
        // Clamping each coordinate gives the nearest point of the region: for one from (0, 0) to
        // (100, 100), the point (130, 140) is nearest to (100, 100) and adds 50. Each outside
        // point adds its own distance.
        const QPointF nearest(std::max(region.x(), std::min(p.x(), region.right())),
                              std::max(region.y(), std::min(p.y(), region.bottom())));
        total += distance(p, nearest);
    }
    return total;
}

} // namespace routing
