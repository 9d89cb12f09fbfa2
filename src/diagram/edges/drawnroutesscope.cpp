/*
 * Keeps nested scopes linked through one file-wide pointer: a new scope becomes current and
 * remembers the one before, which end() or the destructor puts back. Scopes must therefore end in
 * reverse order of construction.
 */
#include "drawnroutesscope.h"

#include "edgeitem.h"

namespace {

const DrawnRoutesScope *currentScope = nullptr;

} // namespace

DrawnRoutesScope::DrawnRoutesScope(const QList<EdgeItem *> &edges)
    : DrawnRoutesScope(edges, std::make_unique<routing::DrawnLines>(routesOf(edges)))
{
}

DrawnRoutesScope::DrawnRoutesScope(const QList<EdgeItem *> &edges, const QList<routing::Route> &routes)
    : DrawnRoutesScope(edges, std::make_unique<routing::DrawnLines>(routes))
{
}

DrawnRoutesScope::DrawnRoutesScope(const QList<EdgeItem *> &edges, std::unique_ptr<routing::DrawnLines> lines)
    : m_lines(lines ? std::move(lines) : std::make_unique<routing::DrawnLines>(QList<routing::Route>()))
    , m_previous(currentScope)
{
    // Null edges are skipped but still use up their place, so indexes match the routes: in {a,
    // null, b}, b gets 2.
    for (qsizetype i = 0; i < edges.size(); ++i) {
        if (edges[i])
            m_index.insert(edges[i], int(i));
    }
    currentScope = this;
}

DrawnRoutesScope::~DrawnRoutesScope()
{
    // After end() another scope may have become current, which a second restore would displace.
    if (!m_ended)
        currentScope = m_previous;
}

std::unique_ptr<routing::DrawnLines> DrawnRoutesScope::end()
{
    if (!m_ended) {
        m_ended = true;
        currentScope = m_previous;
    }
    // Without indexes, a later update() does nothing instead of replacing a route in the empty
    // lines set below, which keep lines() valid.
    m_index.clear();
    std::unique_ptr<routing::DrawnLines> lines = std::move(m_lines);
    m_lines = std::make_unique<routing::DrawnLines>(QList<routing::Route>());
    return lines;
}

const DrawnRoutesScope *DrawnRoutesScope::current()
{
    return currentScope;
}

void DrawnRoutesScope::update(const EdgeItem *edge)
{
    const int index = indexOf(edge);
    if (index >= 0)
        m_lines->replaceRoute(index, edge->points);
}

QList<routing::Route> DrawnRoutesScope::routesOf(const QList<EdgeItem *> &edges)
{
    QList<routing::Route> routes;
    routes.reserve(edges.size());
    for (const EdgeItem *edge : edges)
        routes.append(edge ? edge->points : routing::Route());
    return routes;
}
