#pragma once

#include "orthogonalsearch.h"

#include <QHash>
#include <QList>

#include <memory>

class EdgeItem;

// The routes of a set of edges as they stand, for the search around boxes of each of them
// to steer clear of the others' lines while the scope lives (the layout's last routing
// pass). The routes are taken once; the boxes and routes may change meanwhile, the search
// then weighs the lines as they were. The scope in use before comes back at the end.
class DrawnRoutesScope
{
public:
    explicit DrawnRoutesScope(const QList<EdgeItem *> &edges);
    // The edges with the given routes, one per edge, in place of those they draw.
    DrawnRoutesScope(const QList<EdgeItem *> &edges, const QList<routing::Route> &routes);
    // The edges with lines already made of their routes (routesOf(edges)), so that the
    // caller can make them beside the event loop: for thousands of lines that is a stretch.
    DrawnRoutesScope(const QList<EdgeItem *> &edges, std::unique_ptr<routing::DrawnLines> lines);
    ~DrawnRoutesScope();
    DrawnRoutesScope(const DrawnRoutesScope &) = delete;
    DrawnRoutesScope &operator=(const DrawnRoutesScope &) = delete;

    // The scope in use; nullptr when none is.
    static const DrawnRoutesScope *current();

    const routing::DrawnLines &lines() const { return *m_lines; }
    // Ends the scope before it goes out of scope and hands over its lines, for the caller to
    // free beside the event loop; the scope in use before comes back.
    std::unique_ptr<routing::DrawnLines> end();

    // The routes the edges draw, one per edge (empty for a null one).
    static QList<routing::Route> routesOf(const QList<EdgeItem *> &edges);
    // The edge's route as it now stands replaces the one taken; nothing for an edge the
    // scope was not made with.
    void update(const EdgeItem *edge);
    // The edge's index among the routes; -1 for an edge the scope was not made with.
    int indexOf(const EdgeItem *edge) const { return m_index.value(edge, -1); }

private:

    QHash<const EdgeItem *, int> m_index; // look-ups only
    std::unique_ptr<routing::DrawnLines> m_lines;
    const DrawnRoutesScope *m_previous = nullptr;
    bool m_ended = false;
};
