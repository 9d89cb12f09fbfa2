#include "edgeroute.h"

#include "obstaclefilter.h"
#include "orthogonalsearch.h"
#include "routecandidates.h"
#include "routescoring.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using routing::Route;

namespace edgeroute {

namespace {

constexpr double AxisTolerance = 0.5;
constexpr double TieMargin = 0.01;
constexpr double FitStub = 12;
// How far around the two boxes the search for a way around other boxes looks, widening
// step by step. It never looks among all boxes: in a diagram of thousands that search
// costs as much as the rest of the routing, for a way that a few hundred pixels more
// would rarely give.
constexpr double SearchReaches[] = {160, 640, 2560};
// In the layout's passes a line whose nearest search area holds more boxes than this (a
// line across a diagram of thousands) goes around the boxes one blocked stretch at a
// time: one search among all of them grows with the square of the boxes it meets.
constexpr qsizetype MostBoxesSearchedAtOnce = 100;
// How far before and after a blocked stretch its search starts and ends.
constexpr double StretchPad = 24;
constexpr double StretchReaches[] = {160, 640};

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

// Keeps the cheapest of the routes offered to it, with the end tests of the computation.
class Selection
{
public:
    Selection(const EdgeEnds &ends, const QList<QRectF> &obstacles, RouteTrace *trace)
        : m_ends(ends)
        , m_obstacles(obstacles)
        , m_endRects{ routing::insetObstacleRect(ends.fromRect), routing::insetObstacleRect(ends.toRect) }
        , m_stub(stubLength(ends))
        , m_fromStub(fromStub(ends))
        , m_toStub(toStub(ends))
        , m_trace(trace)
    {
    }

    double stub() const { return m_stub; }
    QPointF stubFrom() const { return m_fromStub; }
    QPointF stubTo() const { return m_toStub; }
    const QList<QRectF> &endRects() const { return m_endRects; }
    const Route &best() const { return m_best; }

    // Offers a candidate; returns true when it is clean and short enough to stop looking.
    bool offer(const Route &candidate, bool fitEnds, bool mayEndEarly)
    {
        Route route = routing::removeCollinearPoints(candidate);
        if (route.size() < 2 || !routing::isRectilinearRoute(route))
            return false;
        if (fitEnds) {
            if (distance(route.first(), m_ends.fromAnchor) > AxisTolerance)
                route.first() = m_ends.fromAnchor;
            if (distance(route.last(), m_ends.toAnchor) > AxisTolerance)
                route.last() = m_ends.toAnchor;
            if (!routing::isRectilinearRoute(route))
                return false;
        }
        if (!routing::respectsEndSides(route, m_ends.fromSide, m_ends.toSide, m_fromStub, m_toStub)
            || routing::turnsBackAtStart(m_ends.fromSide, m_fromStub, route, m_ends.fromRect)
            || routing::turnsBackAtEnd(m_ends.toSide, m_toStub, route, m_ends.toRect))
            return false;

        const routing::ComputedRouteContext context{ m_obstacles,       m_endRects,
                                                     m_ends.fromSide,   m_ends.toSide,
                                                     m_ends.fromAnchor, m_ends.toAnchor,
                                                     m_ends.fromRect,   m_ends.toRect };
        const double cost = routing::scoreComputedRoute(route, context);
        if (m_trace)
            ++m_trace->candidatesScored;
        if (!(cost + TieMargin < m_bestCost))
            return false;
        m_best = route;
        m_bestCost = cost;
        return mayEndEarly && isGoodEnough(route);
    }

private:
    bool isGoodEnough(const Route &route) const
    {
        int hits = routing::countObstacleHits(route, m_obstacles);
        if (route.size() >= 4)
            hits += routing::countInnerObstacleHits(route, m_endRects);
        return hits == 0 && routing::countBends(route) <= 1
            && routing::routeLength(route)
            <= 2 * m_stub + distance(m_ends.fromAnchor, m_ends.toAnchor) + 8;
    }

    const EdgeEnds &m_ends;
    const QList<QRectF> &m_obstacles;
    const QList<QRectF> m_endRects;
    const double m_stub;
    const QPointF m_fromStub;
    const QPointF m_toStub;
    RouteTrace *m_trace;
    Route m_best;
    double m_bestCost = std::numeric_limits<double>::max();
};

bool straightLineFaces(const EdgeEnds &e)
{
    const QPointF &a = e.fromAnchor;
    const QPointF &b = e.toAnchor;
    const bool level = std::abs(a.y() - b.y()) <= AxisTolerance;
    const bool plumb = std::abs(a.x() - b.x()) <= AxisTolerance;
    using namespace routing;
    return (e.fromSide == RightSide && e.toSide == LeftSide && b.x() >= a.x() && level)
        || (e.fromSide == LeftSide && e.toSide == RightSide && a.x() >= b.x() && level)
        || (e.fromSide == BottomSide && e.toSide == TopSide && b.y() >= a.y() && plumb)
        || (e.fromSide == TopSide && e.toSide == BottomSide && a.y() >= b.y() && plumb);
}

bool isHorizontalSide(routing::EntitySide side)
{
    return side == routing::LeftSide || side == routing::RightSide;
}

bool isVerticalSide(routing::EntitySide side)
{
    return side == routing::TopSide || side == routing::BottomSide;
}

// Whether p lies behind the slot at c, on the inner side of its box's outline.
bool liesBehind(routing::EntitySide side, const QPointF &p, const QPointF &c)
{
    switch (side) {
    case routing::LeftSide:
        return p.x() > c.x() + AxisTolerance;
    case routing::RightSide:
        return p.x() < c.x() - AxisTolerance;
    case routing::TopSide:
        return p.y() > c.y() + AxisTolerance;
    case routing::BottomSide:
        return p.y() < c.y() - AxisTolerance;
    default:
        return false;
    }
}

// Moves neighbour so that the segment from anchor to it is axis-aligned the way the stored
// segment (storedAnchor to storedNeighbour) leaned, and out of its box when needed.
QPointF alignedNeighbour(const QPointF &anchor, routing::EntitySide side, const QPointF &storedAnchor,
                         const QPointF &storedNeighbour)
{
    QPointF n = storedNeighbour;
    const double dx = std::abs(storedNeighbour.x() - storedAnchor.x());
    const double dy = std::abs(storedNeighbour.y() - storedAnchor.y());
    if (dy <= dx)
        n.setY(anchor.y());
    else
        n.setX(anchor.x());
    if (liesBehind(side, n, anchor))
        n = anchor + FitStub * routing::sideDirection(side);
    return n;
}

} // namespace

double stubLength(const EdgeEnds &ends)
{
    return routing::stubLength(ends.fromSide, ends.toSide, ends.fromRect, ends.toRect);
}

QPointF fromStub(const EdgeEnds &ends)
{
    return ends.fromAnchor + stubLength(ends) * routing::sideDirection(ends.fromSide);
}

QPointF toStub(const EdgeEnds &ends)
{
    return ends.toAnchor + stubLength(ends) * routing::sideDirection(ends.toSide);
}

Route entityRoute(const EdgeEnds &ends, const QList<QRectF> &obstacles, RouteTrace *trace)
{
    const routing::ObstacleHitGrid nearSegments(obstacles);
    Selection selection(ends, obstacles, trace);
    const QPointF &fa = ends.fromAnchor;
    const QPointF &ta = ends.toAnchor;
    const QPointF fs = selection.stubFrom();
    const QPointF ts = selection.stubTo();

    // Candidates are made one at a time: once one is good enough the rest are never needed.
    const auto offer = [&](const Route &candidate) { return selection.offer(candidate, true, true); };
    if (straightLineFaces(ends) && offer({ fa, ta }))
        return selection.best();
    if (offer(routing::generateChannelRoutes(fa, ta, fs, ts, ends.fromSide, ends.toSide, ends.fromRect,
                                             ends.toRect, selection.endRects(), obstacles)))
        return selection.best();
    if (offer(routing::routeForSides(ends.fromRect, ends.toRect, ends.fromSide, ends.toSide, obstacles, fa, ta)))
        return selection.best();
    if (offer(routing::assembleRoute(fa, fs, { QPointF(ts.x(), fs.y()) }, ts, ta)))
        return selection.best();
    offer(routing::assembleRoute(fa, fs, { QPointF(fs.x(), ts.y()) }, ts, ta));
    if (selection.best().size() >= 2)
        return selection.best();

    if (trace)
        trace->fellBack = true;
    const double m = std::max(16.0, selection.stub());
    const double topLine = std::min(ends.fromRect.y(), ends.toRect.y()) - m;
    const double bottomLine = std::max(ends.fromRect.bottom(), ends.toRect.bottom()) + m;
    const double leftLine = std::min(ends.fromRect.x(), ends.toRect.x()) - m;
    const double rightLine = std::max(ends.fromRect.right(), ends.toRect.right()) + m;

    bool rightFirst = false;
    if (ends.fromSide == ends.toSide) {
        const QPointF centre = (ends.fromRect | ends.toRect).center();
        if (isVerticalSide(ends.fromSide))
            rightFirst = (fa.x() + ta.x()) / 2 >= centre.x();
        else if (isHorizontalSide(ends.fromSide))
            rightFirst = (fa.y() + ta.y()) / 2 >= centre.y();
    }

    const QList<QPointF> overTop{ QPointF(fs.x(), topLine), QPointF(ts.x(), topLine) };
    const QList<QPointF> right{ QPointF(rightLine, fs.y()), QPointF(rightLine, ts.y()) };
    const QList<QPointF> left{ QPointF(leftLine, fs.y()), QPointF(leftLine, ts.y()) };
    const QList<QList<QPointF>> detours{
        { QPointF(ts.x(), fs.y()) },
        { QPointF(fs.x(), ts.y()) },
        overTop,
        { QPointF(fs.x(), bottomLine), QPointF(ts.x(), bottomLine) },
        rightFirst ? right : left,
        rightFirst ? left : right,
    };
    for (const QList<QPointF> &middle : detours)
        selection.offer(routing::assembleRoute(fa, fs, middle, ts, ta), false, false);
    if (selection.best().size() >= 2)
        return selection.best();

    if (trace)
        trace->forcedOverTop = true;
    return routing::removeCollinearPoints(routing::assembleRoute(fa, fs, overTop, ts, ta));
}

bool runsThroughBoxes(const Route &route, const EdgeEnds &ends, const QList<QRectF> &obstacles)
{
    if (routing::countObstacleHits(route, obstacles) > 0)
        return true;
    const QList<QRectF> endRects{routing::insetObstacleRect(ends.fromRect), routing::insetObstacleRect(ends.toRect)};
    return routing::countInnerObstacleHits(route, endRects) > 0;
}

namespace {

// The side whose outward direction is that of the step from a to b.
routing::EntitySide sideFacing(const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    if (std::abs(d.x()) >= std::abs(d.y()))
        return d.x() > 0 ? routing::RightSide : routing::LeftSide;
    return d.y() > 0 ? routing::BottomSide : routing::TopSide;
}

// A polyline between the two stubs, with the length along it to each point.
struct Path
{
    Route points;
    std::vector<double> at;

    explicit Path(const Route &route) : points(route)
    {
        at.reserve(points.size());
        double length = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (i > 0)
                length += std::abs(points[i].x() - points[i - 1].x()) + std::abs(points[i].y() - points[i - 1].y());
            at.push_back(length);
        }
    }
    double length() const { return at.back(); }
    // The segment that holds the point s along the path (the later one at a corner).
    qsizetype segmentAt(double s) const
    {
        qsizetype k = 0;
        while (k + 2 < points.size() && at[k + 1] <= s)
            ++k;
        return k;
    }
    // The unit step along segment k.
    QPointF direction(qsizetype k) const
    {
        const QPointF d = points[k + 1] - points[k];
        const double length = std::abs(d.x()) + std::abs(d.y());
        return length > 0 ? d / length : QPointF();
    }
    QPointF pointAt(double s) const
    {
        const qsizetype k = segmentAt(s);
        const double span = at[k + 1] - at[k];
        const double t = span > 0 ? std::clamp((s - at[k]) / span, 0.0, 1.0) : 0;
        return points[k] + (points[k + 1] - points[k]) * t;
    }
};

// The stretches of the path (as lengths along it) that run through a box grown by margin,
// and with weighShared the whole of each segment that runs along a drawn line, those
// closer than two pads joined.
std::vector<std::pair<double, double>> blockedStretches(const Path &path, const ObstacleQuery &obstaclesIn,
                                                        const QList<QRectF> &endRects, double margin,
                                                        const routing::DrawnLines *drawn, int own, bool weighShared)
{
    std::vector<std::pair<double, double>> blocked;
    for (qsizetype k = 0; k + 1 < path.points.size(); ++k) {
        const QPointF a = path.points[k];
        const QPointF b = path.points[k + 1];
        if (drawn && weighShared) {
            int crossings = 0;
            double shared = 0;
            drawn->measureStep(a, b, own, crossings, shared);
            if (shared > AxisTolerance) {
                blocked.emplace_back(path.at[k], path.at[k + 1]);
                continue;
            }
        }
        const QRectF reach = QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
        const bool horizontal = std::abs(b.y() - a.y()) < AxisTolerance;
        const double from = horizontal ? a.x() : a.y();
        const double to = horizontal ? b.x() : b.y();
        const double sign = to >= from ? 1 : -1;
        for (const QRectF &box : obstaclesIn(reach) + endRects) {
            const QRectF grown = box.adjusted(-margin, -margin, margin, margin);
            const double across = horizontal ? a.y() : a.x();
            if (across <= (horizontal ? grown.top() : grown.left()) || across >= (horizontal ? grown.bottom() : grown.right()))
                continue;
            const double low = std::max(std::min(from, to), horizontal ? grown.left() : grown.top());
            const double high = std::min(std::max(from, to), horizontal ? grown.right() : grown.bottom());
            if (low >= high)
                continue;
            const double s1 = path.at[k] + sign * ((sign > 0 ? low : high) - from);
            const double s2 = path.at[k] + sign * ((sign > 0 ? high : low) - from);
            blocked.emplace_back(std::min(s1, s2), std::max(s1, s2));
        }
    }
    std::sort(blocked.begin(), blocked.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto &stretch : blocked) {
        if (!merged.empty() && stretch.first - merged.back().second < 2 * StretchPad)
            merged.back().second = std::max(merged.back().second, stretch.second);
        else
            merged.push_back(stretch);
    }
    return merged;
}

double blockedLength(const std::vector<std::pair<double, double>> &stretches)
{
    double sum = 0;
    for (const auto &stretch : stretches)
        sum += stretch.second - stretch.first;
    return sum;
}

// The one-corner route between the stubs, of the two, that runs less through boxes; each
// stretch of it that meets a box is searched around within a neighbourhood of that
// stretch, and the rest is kept. Empty when a stretch finds no way round nearby or the
// whole is not sound.
Route routeStretchByStretch(const EdgeEnds &ends, const ObstacleQuery &obstaclesIn, const routing::DrawnLines *drawn,
                            int own, bool weighShared, const routing::SharedCornerLines *shared)
{
    const routing::SearchCosts costs;
    const QPointF fs = fromStub(ends);
    const QPointF ts = toStub(ends);
    const QList<QRectF> endRects{routing::insetObstacleRect(ends.fromRect), routing::insetObstacleRect(ends.toRect)};
    const auto pathThrough = [&](const QPointF &corner) {
        Route points{fs};
        for (const QPointF &p : {corner, ts}) {
            if (QLineF(points.last(), p).length() > AxisTolerance)
                points.append(p);
        }
        if (points.size() < 2)
            points.append(ts);
        return Path(points);
    };
    const Path first = pathThrough(QPointF(ts.x(), fs.y()));
    const Path second = pathThrough(QPointF(fs.x(), ts.y()));
    const auto firstBlocked = blockedStretches(first, obstaclesIn, endRects, costs.margin, drawn, own, weighShared);
    const auto secondBlocked = blockedStretches(second, obstaclesIn, endRects, costs.margin, drawn, own, weighShared);
    const bool takeSecond = blockedLength(secondBlocked) < blockedLength(firstBlocked);
    const Path &path = takeSecond ? second : first;
    const auto &stretches = takeSecond ? secondBlocked : firstBlocked;

    Route route{ends.fromAnchor};
    const auto append = [&route](const QPointF &p) {
        if (QLineF(route.last(), p).length() > AxisTolerance)
            route.append(p);
    };
    double done = 0; // length along the path up to which the route is laid
    const auto appendPathUpTo = [&](double s) {
        for (qsizetype i = 0; i < path.points.size(); ++i) {
            if (path.at[i] >= done && path.at[i] < s)
                append(path.points[i]);
        }
    };
    for (const auto &stretch : stretches) {
        const double startAt = stretch.first - StretchPad;
        const double endAt = stretch.second + StretchPad;
        routing::SearchEnds search;
        if (startAt <= 0) {
            search.fromAnchor = ends.fromAnchor;
            search.fromStub = fs;
            search.fromSide = ends.fromSide;
        } else {
            const qsizetype k = path.segmentAt(startAt);
            search.fromStub = path.pointAt(startAt);
            search.fromSide = sideFacing(path.points[k], path.points[k + 1]);
            search.fromAnchor = search.fromStub - path.direction(k);
        }
        if (endAt >= path.length()) {
            search.toAnchor = ends.toAnchor;
            search.toStub = ts;
            search.toSide = ends.toSide;
        } else {
            const qsizetype k = path.segmentAt(endAt);
            search.toStub = path.pointAt(endAt);
            search.toSide = sideFacing(path.points[k + 1], path.points[k]);
            search.toAnchor = search.toStub + path.direction(k);
        }
        QRectF around = QRectF(search.fromStub, search.toStub).normalized();
        around |= QRectF(path.pointAt(stretch.first), path.pointAt(stretch.second)).normalized();
        Route piece;
        for (double reach : StretchReaches) {
            const QRectF area = around.adjusted(-reach, -reach, reach, reach);
            const QList<QRectF> inArea = routing::obstaclesInRegion(area, obstaclesIn(area));
            // Whole segments along drawn lines, joined, may reach across much of the
            // diagram: such a stretch is not worth its search.
            if (weighShared && inArea.size() > MostBoxesSearchedAtOnce)
                return {};
            const Route found =
                routing::searchOrthogonalRoute(search, inArea + endRects, area, costs, drawn, own, shared);
            if (found.size() >= 2 && routing::isRectilinearRoute(found)
                && routing::respectsEndSides(found, search.fromSide, search.toSide, search.fromStub, search.toStub)
                && routing::countObstacleHits(found, inArea) == 0
                && routing::countInnerObstacleHits(found, endRects) == 0) {
                piece = found;
                break;
            }
        }
        if (piece.isEmpty())
            return {};
        appendPathUpTo(std::max(startAt, 0.0));
        for (qsizetype i = 1; i + 1 < piece.size(); ++i)
            append(piece[i]);
        done = std::min(endAt, path.length());
    }
    appendPathUpTo(path.length() + 1);
    append(ends.toAnchor);
    route = routing::removeCollinearPoints(route);

    // The whole, stretch by stretch, must be what one search would accept.
    if (route.size() < 2 || !routing::isRectilinearRoute(route)
        || !routing::respectsEndSides(route, ends.fromSide, ends.toSide, fs, ts)
        || routing::countInnerObstacleHits(route, endRects) != 0)
        return {};
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        const Route segment{route[i], route[i + 1]};
        const QRectF reach = QRectF(route[i], route[i + 1]).normalized().adjusted(-1, -1, 1, 1);
        if (routing::countObstacleHits(segment, obstaclesIn(reach)) != 0)
            return {};
    }
    return route;
}

} // namespace

Route routeAroundBoxes(const EdgeEnds &ends, const ObstacleQuery &obstaclesIn, const routing::DrawnLines *drawn,
                       int own, const routing::SharedCornerLines *shared)
{
    const routing::SearchEnds search{ends.fromAnchor, fromStub(ends), ends.fromSide,
                                     ends.toAnchor,   toStub(ends),   ends.toSide};
    const routing::SearchCosts costs;
    const QList<QRectF> endRects{routing::insetObstacleRect(ends.fromRect), routing::insetObstacleRect(ends.toRect)};
    // Only the boxes inside the area count, however many the query gives: the route then
    // depends on the area alone.
    const auto attempt = [&](const QRectF &area, const QList<QRectF> &others) -> Route {
        const QList<QRectF> inArea = routing::obstaclesInRegion(area, others);
        // Every route runs from each anchor straight out through its stub: a box across that
        // stretch (one dropped over a slot) fails every route the search could give, and a
        // stub inside a box gives none.
        if (routing::countObstacleHits({search.fromAnchor, search.fromStub}, inArea) > 0
            || routing::countObstacleHits({search.toStub, search.toAnchor}, inArea) > 0)
            return {};
        const Route route = routing::searchOrthogonalRoute(search, inArea + endRects, area, costs, drawn, own, shared);
        const bool sound = route.size() >= 2 && routing::isRectilinearRoute(route)
            && routing::respectsEndSides(route, ends.fromSide, ends.toSide, search.fromStub, search.toStub)
            && routing::countObstacleHits(route, inArea) == 0 && routing::countInnerObstacleHits(route, endRects) == 0;
        return sound ? route : Route();
    };

    QRectF near = ends.fromRect | ends.toRect;
    near |= QRectF(search.fromStub, search.toStub).normalized();
    // Only the layout's passes weigh drawn lines; they route thousands of lines at once.
    if (drawn) {
        const QRectF first = near.adjusted(-SearchReaches[0], -SearchReaches[0], SearchReaches[0], SearchReaches[0]);
        // Counted within the area: a full walk of the scene answers with every box.
        if (routing::obstaclesInRegion(first, obstaclesIn(first)).size() > MostBoxesSearchedAtOnce) {
            // Clear of the drawn lines where that stays near, else clear of the boxes.
            for (bool weighShared : {true, false}) {
                const Route route = routeStretchByStretch(ends, obstaclesIn, drawn, own, weighShared, shared);
                if (!route.isEmpty())
                    return route;
            }
        }
    }
    for (double reach : SearchReaches) {
        const QRectF area = near.adjusted(-reach, -reach, reach, reach);
        const Route route = attempt(area, obstaclesIn(area));
        if (!route.isEmpty())
            return route;
    }
    return {};
}

Route oneCornerRoute(const EdgeEnds &ends)
{
    const QPointF fs = fromStub(ends);
    const QPointF ts = toStub(ends);
    return routing::removeCollinearPoints(
        routing::assembleRoute(ends.fromAnchor, fs, { QPointF(ts.x(), fs.y()) }, ts, ends.toAnchor));
}

Route selfRelationshipRoute(const QRectF &box, const QPointF &fc, const QPointF &tc,
                            routing::EntitySide fromSide, routing::EntitySide toSide, int loopIndex)
{
    const int k = std::max(0, loopIndex);
    const double d1 = 20 + 12 * k; // loops between opposite sides
    const double d2 = 30 + 15 * k; // loops on one side and around one corner
    const auto lines = [&box](double d) {
        return QRectF(QPointF(box.x() - d, box.y() - d), QPointF(box.right() + d, box.bottom() + d));
    };

    using namespace routing;
    if (fromSide == toSide) {
        const QRectF o = lines(d2);
        switch (fromSide) {
        case LeftSide:
            return { fc, QPointF(o.left(), fc.y()), QPointF(o.left(), tc.y()), tc };
        case RightSide:
            return { fc, QPointF(o.right(), fc.y()), QPointF(o.right(), tc.y()), tc };
        case TopSide:
            return { fc, QPointF(fc.x(), o.top()), QPointF(tc.x(), o.top()), tc };
        case BottomSide:
            return { fc, QPointF(fc.x(), o.bottom()), QPointF(tc.x(), o.bottom()), tc };
        default:
            return {};
        }
    }

    const auto pairIs = [&](EntitySide a, EntitySide b) { return fromSide == a && toSide == b; };
    if (pairIs(LeftSide, RightSide) || pairIs(RightSide, LeftSide)) {
        const QRectF o = lines(d1);
        return { fc, QPointF(o.left(), fc.y()), o.topLeft(), o.topRight(), QPointF(o.right(), tc.y()), tc };
    }
    if (pairIs(TopSide, BottomSide) || pairIs(BottomSide, TopSide)) {
        const QRectF o = lines(d1);
        return { fc, QPointF(fc.x(), o.top()), o.topLeft(), o.bottomLeft(), QPointF(tc.x(), o.bottom()), tc };
    }

    const QRectF o = lines(d2);
    if (pairIs(TopSide, RightSide))
        return { fc, QPointF(fc.x(), o.top()), o.topRight(), QPointF(o.right(), tc.y()), tc };
    if (pairIs(RightSide, TopSide))
        return { fc, QPointF(o.right(), fc.y()), o.topRight(), QPointF(tc.x(), o.top()), tc };
    if (pairIs(TopSide, LeftSide))
        return { fc, QPointF(fc.x(), o.top()), o.topLeft(), QPointF(o.left(), tc.y()), tc };
    if (pairIs(LeftSide, TopSide))
        return { fc, QPointF(o.left(), fc.y()), o.topLeft(), QPointF(tc.x(), o.top()), tc };
    if (pairIs(BottomSide, RightSide))
        return { fc, QPointF(fc.x(), o.bottom()), o.bottomRight(), QPointF(o.right(), tc.y()), tc };
    if (pairIs(RightSide, BottomSide))
        return { fc, QPointF(o.right(), fc.y()), o.bottomRight(), QPointF(tc.x(), o.bottom()), tc };
    if (pairIs(BottomSide, LeftSide))
        return { fc, QPointF(fc.x(), o.bottom()), o.bottomLeft(), QPointF(o.left(), tc.y()), tc };
    if (pairIs(LeftSide, BottomSide))
        return { fc, QPointF(o.left(), fc.y()), o.bottomLeft(), QPointF(tc.x(), o.bottom()), tc };
    return {};
}

Route fitStoredRoute(const Route &stored, const QPointF &fc, const QPointF &tc, routing::EntitySide fromSide,
                     routing::EntitySide toSide)
{
    if (stored.size() < 2)
        return stored;
    Route r = routing::removeCollinearPoints(stored);
    const qsizetype n = r.size();
    if (n <= 1)
        return r;
    if (n == 2)
        return { fc, tc };
    if (n == 3) {
        const QPointF a = r.at(0);
        const QPointF b = r.at(1);
        const bool firstMoreVertical = std::abs(a.y() - b.y()) > std::abs(a.x() - b.x());
        r[0] = fc;
        r[1] = firstMoreVertical ? QPointF(fc.x(), tc.y()) : QPointF(tc.x(), fc.y());
        r[2] = tc;
        return routing::removeCollinearPoints(r);
    }
    const QPointF storedFirst = r.at(0);
    const QPointF storedLast = r.at(n - 1);
    r[0] = fc;
    r[1] = alignedNeighbour(fc, fromSide, storedFirst, r.at(1));
    r[n - 1] = tc;
    r[n - 2] = alignedNeighbour(tc, toSide, storedLast, r.at(n - 2));
    return routing::removeCollinearPoints(r);
}

} // namespace edgeroute
