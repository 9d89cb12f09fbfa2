#pragma once

#include "routegeometry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A right-angle path around boxes, found on an orthogonal visibility graph of the boxes'
// corners (after Wybrow, Marriott and Stuckey, "Orthogonal connector routing"): from each
// corner of every box grown by a margin, and from the two stubs, lines run across and up
// and down until a box stops them; where they cross are the graph's nodes. The cheapest
// path by length plus a cost per bend joins the two stubs.
namespace routing {

struct SearchEnds
{
    QPointF fromAnchor;
    QPointF fromStub;
    EntitySide fromSide = LeftSide;
    QPointF toAnchor;
    QPointF toStub;
    EntitySide toSide = LeftSide;
};

struct SearchCosts
{
    double margin = 12;   // how far beside a box the graph's lines run
    double bendCost = 60; // in units of length
    // Per line of another route crossed: several bends, so a way round a few boxes is taken
    // to keep clear of one line (at 40 the layout's searches crossed a tenth more lines).
    double crossingCost = 400;
    // The same among more than dearCrossingsUpTo drawn routes: there the dearer crossings
    // made a 10,000-table layout's searches longer.
    double manyLinesCrossingCost = 40;
    std::size_t dearCrossingsUpTo = 4000;
    double sharingCost = 2;   // per unit of length run along a line of another route
    double greed = 3.0;       // weight of the distance still to go when lines are drawn
    std::size_t exactUpTo = 2000; // graphs of at most this many nodes are searched exactly
};

// The lines of routes already drawn, which a search crosses or runs along at a cost so
// that it takes a way of its own where one is near. Each route keeps its index, so that
// a search for one of them passes over its own lines.
class DrawnLines
{
public:
    explicit DrawnLines(const QList<Route> &routes);

    // For the axis-parallel step from a to b: how many lines of other routes than own it
    // crosses inside, and how long it runs on one line with them.
    void measureStep(const QPointF &a, const QPointF &b, int own, int &crossings, double &shared) const;
    // The routes other than own that the step runs on one line with, appended to routes
    // (a route once per line of it).
    void routesAlong(const QPointF &a, const QPointF &b, int own, std::vector<int> &routes) const;

    // The route's lines as they now stand, for the searches after it was routed again.
    // Lines beyond the first routes' bounds count in the grid's border cells.
    void replaceRoute(int route, const Route &now);
    std::size_t routeCount() const { return m_routeLines.size(); }

private:
    struct Line
    {
        double at = 0; // y of a horizontal line, x of a vertical one
        double low = 0;
        double high = 0;
        int route = 0;
    };
    // A line as its cells hold it: a step reads the lines of its cells one after another
    // instead of looking each up in the whole list.
    struct PlacedLine
    {
        double at = 0;
        double low = 0;
        double high = 0;
        int route = 0;
        int index = 0; // into m_horizontal or m_vertical
    };
    int column(double x) const;
    int row(double y) const;
    // Calls met(line, from, to) once for each line of another route on the step's own place
    // that shares a stretch with it, in the cell where that stretch starts.
    template<typename Met>
    void forEachAlong(const QPointF &a, const QPointF &b, int own, Met met) const;
    void addLines(int route, const Route &points);
    // Lines by grid cell, so that a step looks only at the lines around it.
    void place(std::size_t line, bool horizontal);
    void unplace(std::size_t line, bool horizontal);

    std::vector<Line> m_horizontal;
    std::vector<Line> m_vertical;
    double m_left = 0;
    double m_top = 0;
    double m_cell = 1;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::vector<PlacedLine>> m_horizontalCells;
    std::vector<std::vector<PlacedLine>> m_verticalCells;
    // Per route, its lines: index i of a horizontal line, -1 - i of a vertical one.
    std::vector<std::vector<int>> m_routeLines;
};

// While one lives, a long search calls pause every few milliseconds of its work, so that
// the caller can turn the event loop. A search started from inside pause does not call it.
class SearchPause
{
public:
    explicit SearchPause(std::function<void()> pause);
    ~SearchPause();
    SearchPause(const SearchPause &) = delete;
    SearchPause &operator=(const SearchPause &) = delete;

private:
    std::function<void()> m_previous;
};

// The corner lines of every obstacle of a fixed set (a diagram's boxes), each run as far as
// the whole set lets it, for the searches that each look at the boxes of their own area: the
// part of such a line inside an area is the line a search among that area's boxes draws, as
// long as the box that stops it is among them (else the search draws its lines itself). The
// lines are worked out once the searches that asked have looked at as many boxes as the set
// holds, so that a few searches among boxes about to move do not pay for the whole set. Once
// the searches have spent as much on telling whether any chain of lines joins their two ends
// as joining up the whole set's lines costs, that is done, and a search whose ends the whole
// set does not join ends at once: its own lines, parts of those, cannot join them either.
// Any thread may use one.
class SharedCornerLines
{
public:
    SharedCornerLines(const QList<QRectF> &obstacles, double margin);
    ~SharedCornerLines();
    SharedCornerLines(const SharedCornerLines &) = delete;
    SharedCornerLines &operator=(const SharedCornerLines &) = delete;

    double margin() const { return m_margin; }

    struct Tables;
    // The lines, made now when the searches so far have earned them (a search among count
    // obstacles asks); null before then.
    const Tables *tablesFor(qsizetype count) const;
    // How many searches took their lines from this set so far, and how many were told from
    // the whole set's lines that no way joins their two ends.
    qsizetype searchesServed() const { return m_served.load(std::memory_order_relaxed); }
    qsizetype searchesWalledOff() const { return m_walledOff.load(std::memory_order_relaxed); }
    void countSearchServed() const { m_served.fetch_add(1, std::memory_order_relaxed); }
    void countSearchWalledOff() const { m_walledOff.fetch_add(1, std::memory_order_relaxed); }

private:
    std::vector<QRectF> m_obstacles;
    double m_margin = 0;
    mutable std::unique_ptr<const Tables> m_tables;
    mutable std::atomic<bool> m_making{false};
    mutable std::atomic<bool> m_ready{false};
    mutable std::atomic<qsizetype> m_asked{0};
    mutable std::atomic<qsizetype> m_served{0};
    mutable std::atomic<qsizetype> m_walledOff{0};
};

// The route anchor, stub, ..., stub, anchor whose middle keeps out of every obstacle (the
// router's inset rectangles, the two end boxes among them) and out of area's outside;
// empty when the obstacles wall one stub off from the other within area, or a stub lies in
// an obstacle. Collinear points are removed. shared, when given, spares the search drawing
// its corner lines itself; the route is the same with it or without.
Route searchOrthogonalRoute(const SearchEnds &ends, const QList<QRectF> &obstacles, const QRectF &area,
                            const SearchCosts &costs = {}, const DrawnLines *drawn = nullptr, int own = -1,
                            const SharedCornerLines *shared = nullptr);

} // namespace routing
