// Automatic layout of the whole diagram: the boxes are placed by the plain functions of
// the layout library, then every edge chooses its sides, takes spread slots and is routed
// in several passes. Views are frozen and edge re-routing is batched meanwhile.
#include "erscene.h"

#include "componentpacking.h"
#include "drawnroutesscope.h"
#include "edgeitem.h"
#include "edgeswitchscope.h"
#include "entityitem.h"
#include "entityobstacleindex.h"
#include "erview.h"
#include "forcelayout.h"
#include "hublayout.h"
#include "orthogonalsearch.h"
#include "layoutquality.h"
#include "sceneindex.h"
#include "sidepairs.h"
#include "scenelayout.h"
#include "segmentseparation.h"
#include "slotarrangement.h"
#include "slotitem.h"
#include "viewfreeze.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <optional>

namespace {

// Debug lines give the quality figures after each stage; measuring costs a sweep over every
// segment, so it is done only when they are on.
Q_LOGGING_CATEGORY(lcLayout, "velmora.layout", QtWarningMsg)

constexpr double MinNodeWidth = 40;
constexpr double MinNodeHeight = 30;
constexpr double SceneRectMargin = 120;
constexpr int EdgesPerEventTurn = 8;
constexpr int TurnIntervalMs = 20;
constexpr int MostCrowdedReroutes = 200;
// Rounds of the side choice. Past MostLinesForRounds lines one round: at 1,000 tables the
// rounds cost half a second for 1.5 % fewer crossings, and 10,000 tables must stay in a minute.
constexpr int SideChoiceRounds = 3;
constexpr qsizetype MostLinesForRounds = 4000;
constexpr qsizetype LinesGriddedAside = 2000;
// A line searched again keeps its new way only where that meets fewer lines and is at
// most this much longer per line it no longer meets (a crossing costs the search as much).
// Past MostLinesForRounds lines the searches are not made: at 1,000 tables they took a
// third of a second for 4 % fewer crossings.
constexpr double LengthPerUncrossedLine = 400;
constexpr double SharedRun = 10;
// Rounds of searching the separated lines again (a third took 8 crossings fewer at 300
// tables for a sixth more time), and how often the tracks are given out again with the new
// ways that found none undone.
constexpr int SeparatedUncrossingRounds = 2;
constexpr int SeparationRetries = 2;
// Past this many lines one round: at 1,000 tables the second cost half a second for 2 %
// fewer crossings.
constexpr qsizetype MostLinesForSecondUncrossing = 1000;

QList<scenelayout::StageTime> &stageTimes()
{
    static QList<scenelayout::StageTime> times;
    return times;
}

int &turnInterval()
{
    static int ms = TurnIntervalMs;
    return ms;
}

// Entities added in one pass, each once, visited in the order they were first added.
class EntityVisitSet
{
public:
    void add(EntityItem *entity)
    {
        if (entity && !m_members.contains(entity)) {
            m_members.insert(entity);
            m_order.append(entity);
        }
    }
    bool contains(EntityItem *entity) const { return entity && m_members.contains(entity); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QList<QPointer<EntityItem>> &inOrder() const { return m_order; }

private:
    QSet<EntityItem *> m_members; // membership only; never iterated
    QList<QPointer<EntityItem>> m_order;
};

void letEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Turns the event loop whenever turnInterval() ms of work have passed since the last turn, so
// that the busy overlay keeps moving through the long passes. The time spent in a turn
// does not count: slow handlers must not make the layout turn after every item.
class EventTurns
{
public:
    explicit EventTurns(QGraphicsScene *scene) : m_scene(scene)
    {
        m_sinceTurn.start();
        markAllChanged();
    }
    void whenDue()
    {
        if (m_sinceTurn.elapsed() >= turnInterval())
            now();
    }
    void now()
    {
        letEventsRun();
        markAllChanged();
        m_sinceTurn.restart();
    }
    // Runs work on a thread of its own and turns the event loop every turnInterval() ms until
    // it is done; work must touch no item, so that nothing a turn does can reach it.
    template<typename Work>
    auto awaitWhileTurning(Work work)
    {
        auto result = std::async(std::launch::async, std::move(work));
        const auto wait = std::chrono::milliseconds(std::max(1, turnInterval()));
        while (result.wait_for(wait) != std::future_status::ready)
            now();
        m_sinceTurn.restart();
        return result.get();
    }

private:
    // Until the next turn the scene counts as changed everywhere, so a moved box or a new
    // route marks nothing dirty: otherwise each turn walks every item of the scene to find
    // the few that changed (the views are frozen and repaint whole at the end).
    void markAllChanged()
    {
        if (m_scene)
            m_scene->update();
    }

    QPointer<QGraphicsScene> m_scene;
    QElapsedTimer m_sinceTurn;
};

QPointF sceneCentre(const QGraphicsItem *item)
{
    return item->sceneBoundingRect().center();
}

// Where edge meets the box at its other end, seen from entity: that end's connection
// point, which the line runs to (a tall box's centre can lie far from it); the box's centre
// while it has none; the entity's own centre for a missing edge or end.
QPointF otherEndPoint(const EdgeItem *edge, EntityItem *entity)
{
    EntityItem *other = nullptr;
    if (edge)
        other = edge->from != entity ? edge->from : edge->to;
    if (!other)
        return sceneCentre(entity);
    const SlotItem *far = edge->from != entity ? edge->fromSlot : edge->toSlot;
    if (other != entity && far)
        return far->center();
    return sceneCentre(other);
}

// Longest first by the distance between the two boxes' centres; equal lengths keep their
// order, and edges with a missing end go last in their order.
void sortLongestFirst(QList<QPointer<EdgeItem>> &edges)
{
    struct Keyed
    {
        QPointer<EdgeItem> edge;
        bool complete;
        double length;
    };
    QList<Keyed> keyed;
    keyed.reserve(edges.size());
    for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
        const bool complete = edge && edge->from && edge->to;
        const double length = complete ? QLineF(sceneCentre(edge->from), sceneCentre(edge->to)).length() : 0;
        keyed.append({edge, complete, length});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.complete != b.complete)
            return a.complete;
        return a.length > b.length;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        edges[i] = keyed[i].edge;
}

void logRoutesQuality(const char *stage, const QList<routing::Route> &routes)
{
    if (!lcLayout().isDebugEnabled())
        return;
    QList<layout::QualityEdge> measured;
    measured.reserve(routes.size());
    for (const routing::Route &route : routes)
        measured.append({route, -1, -1});
    const layout::LayoutQuality q = layout::measureLayout({}, measured);
    qCDebug(lcLayout).nospace().noquote()
        << stage << ": " << q.crossings << " crossings, " << q.sharedRunEdgePairs << " line pairs sharing a run";
}

class StageClock
{
public:
    explicit StageClock(const QGraphicsScene *scene) : m_scene(scene) { m_timer.start(); }
    void lap(const QString &stage)
    {
        m_times.append({stage, m_timer.nsecsElapsed() / 1e6});
        if (lcLayout().isDebugEnabled()) {
            const layout::LayoutQuality q = scenelayout::measureScene(m_scene);
            qCDebug(lcLayout).nospace().noquote()
                << "after " << stage << ": " << q.crossings << " crossings, " << q.sharedRunEdgePairs
                << " line pairs sharing a run, " << q.segmentBoxHits << " segments through boxes, "
                << q.boxOverlaps << " overlapping boxes, area ratio " << layout::areaRatio(q);
        }
        // The measuring is not the stage's time.
        m_timer.restart();
    }
    QList<scenelayout::StageTime> times() const { return m_times; }

private:
    const QGraphicsScene *m_scene;
    QElapsedTimer m_timer;
    QList<scenelayout::StageTime> m_times;
};

QList<EdgeItem *> drawnEdges(const QList<QPointer<EdgeItem>> &edges)
{
    QList<EdgeItem *> drawn;
    drawn.reserve(edges.size());
    for (const QPointer<EdgeItem> &edge : edges)
        drawn.append(edge);
    return drawn;
}

// The grid of every drawn line, made beside the event loop: for thousands of lines making
// it is a stretch of its own, and so is freeing it (releaseLines). A few lines are quicker
// done here than handed to a thread on a busy machine.
std::unique_ptr<routing::DrawnLines> drawnLinesOf(const QList<QPointer<EdgeItem>> &edges, EventTurns &turns)
{
    QList<routing::Route> routes = DrawnRoutesScope::routesOf(drawnEdges(edges));
    if (edges.size() < LinesGriddedAside)
        return std::make_unique<routing::DrawnLines>(routes);
    return turns.awaitWhileTurning(
        [routes = std::move(routes)] { return std::make_unique<routing::DrawnLines>(routes); });
}

void releaseLines(DrawnRoutesScope &scope, EventTurns &turns, qsizetype lineCount)
{
    std::unique_ptr<routing::DrawnLines> lines = scope.end();
    if (lineCount >= LinesGriddedAside)
        turns.awaitWhileTurning([lines = std::move(lines)]() mutable { lines.reset(); });
}

// Edges whose first route crosses a box choose their sides again; their boxes' slots are
// spread again and every edge at those boxes is routed again.
void repairCrossings(ERScene &scene, const QList<QPointer<EdgeItem>> &edges, EventTurns &turns)
{
    EntityVisitSet touched;
    for (const QPointer<EdgeItem> &edge : edges) {
        if (edge && edge->crossesEntity()) {
            edge->evaluateSidePairs();
            touched.add(edge->from);
            touched.add(edge->to);
        }
        turns.whenDue();
    }
    if (touched.isEmpty())
        return;
    for (const QPointer<EntityItem> &entity : touched.inOrder()) {
        scene.arrangeEntitySlots(entity);
        turns.whenDue();
    }
    for (const QPointer<EdgeItem> &edge : edges) {
        if (edge && (touched.contains(edge->from) || touched.contains(edge->to)))
            edge->updatePath();
        turns.whenDue();
    }
}

// The lines a route crosses, counting those it meets on a stretch of one track that it
// enters from one side of the other line and leaves to the other: given tracks of their
// own there, the two cross once whatever their order.
double linesMet(const QList<QPointF> &route, const routing::DrawnLines &lines, int own,
                const QList<routing::Route> &routes)
{
    int crossed = 0;
    std::vector<int> along;
    for (qsizetype k = 1; k < route.size(); ++k) {
        double shared = 0;
        lines.measureStep(route[k - 1], route[k], own, crossed, shared);
        lines.routesAlong(route[k - 1], route[k], own, along);
    }
    std::sort(along.begin(), along.end());
    along.erase(std::unique(along.begin(), along.end()), along.end());
    for (int other : along)
        crossed += layout::crossingsOnSharedTracks(route, routes[other]);
    return crossed;
}

// A loop goes round the side of its box, or over the top from left to right as it was
// made, wherever it meets the fewest of the other lines: over the top it meets every line
// at the top and at the upper ends of the sides. Ties keep the loop as it was.
void settleLoops(ERScene &scene, const QList<QPointer<EdgeItem>> &edges, const DrawnRoutesScope &drawn,
                 EventTurns &turns)
{
    QList<routing::Route> routes;
    for (const QPointer<EdgeItem> &edge : edges) {
        if (!edge || edge->from != edge->to || !edge->fromSlot || !edge->toSlot)
            continue;
        if (routes.isEmpty())
            routes = DrawnRoutesScope::routesOf(drawnEdges(edges));
        const int own = drawn.indexOf(edge);
        const std::pair<EntitySide, EntitySide> made{edge->fromSlot->side(), edge->toSlot->side()};
        const std::pair<EntitySide, EntitySide> sides[] = {made,
                                                           {EntitySide::Left, EntitySide::Left},
                                                           {EntitySide::Right, EntitySide::Right},
                                                           {EntitySide::Bottom, EntitySide::Bottom},
                                                           {EntitySide::Top, EntitySide::Top}};
        const auto take = [&](const std::pair<EntitySide, EntitySide> &pair) {
            edge->fromSlot->setSide(pair.first);
            edge->toSlot->setSide(pair.second);
            scene.arrangeEntitySlots(edge->from);
        };
        // Of the loops that meet as few lines, the one on sides with the fewest other ends.
        const auto endsBeside = [&](const std::pair<EntitySide, EntitySide> &pair) {
            int ends = 0;
            for (const SlotItem *slot : std::as_const(edge->from->slotItems)) {
                if (slot && slot->edge() && slot->edge() != edge
                    && (slot->side() == pair.first || slot->side() == pair.second))
                    ++ends;
            }
            return ends;
        };
        std::pair<EntitySide, EntitySide> best = made;
        std::pair<double, int> fewest{-1, 0};
        for (const auto &pair : sides) {
            take(pair);
            const std::pair<double, int> cost{linesMet(edge->computeSlotRoute(), drawn.lines(), own, routes),
                                              endsBeside(pair)};
            if (fewest.first < 0 || cost < fewest) {
                fewest = cost;
                best = pair;
            }
        }
        take(best);
        turns.whenDue();
    }
}

// A line that crosses others, or runs along one it will cross once given a track, is
// searched around the boxes again among the lines as they now stand, and keeps the new way
// only where it meets fewer of them: the candidate shapes and the side choice weighed only
// the lines drawn before them.
// Returns each line's route from before it took a new way (empty for the others).
QList<routing::Route> uncrossLines(const QList<QPointer<EdgeItem>> &edges, EventTurns &turns)
{
    QList<routing::Route> former(edges.size());
    if (edges.size() > MostLinesForRounds)
        return former;
    std::unique_ptr<routing::DrawnLines> lines = drawnLinesOf(edges, turns);
    DrawnRoutesScope weigh(drawnEdges(edges), std::move(lines));
    QList<routing::Route> routes = DrawnRoutesScope::routesOf(drawnEdges(edges));
    int taken = 0;
    for (qsizetype i = 0; i < edges.size(); ++i) {
        turns.whenDue();
        EdgeItem *edge = edges[i];
        if (!edge || edge->from == edge->to)
            continue;
        const int own = weigh.indexOf(edge);
        const double met = linesMet(edge->points, weigh.lines(), own, routes);
        if (met == 0)
            continue;
        const QList<QPointF> before = edge->points;
        edge->rerouteAroundLines();
        edge->forgetQueuedReroutes();
        if (edge->points == before)
            continue;
        const double now = linesMet(edge->points, weigh.lines(), own, routes);
        const double longer = routing::routeLength(edge->points) - routing::routeLength(before);
        if (now < met && longer <= LengthPerUncrossedLine * (met - now) && !edge->crossesEntity()) {
            weigh.update(edge);
            if (own >= 0)
                routes[own] = edge->points;
            former[i] = before;
            ++taken;
        } else {
            edge->applyRoute(before);
        }
    }
    qCDebug(lcLayout) << "lines taking a way that crosses fewer:" << taken;
    releaseLines(weigh, turns, edges.size());
    return former;
}

// The lines to route again because a channel had no track for them: the later of each
// two on one track, or where one of the two left its way to cross fewer lines, that one,
// which goes back to its way (former holds it; empty for lines that kept theirs).
QList<int> crowdedLines(const QList<routing::Route> &separated, const QList<routing::Route> &former)
{
    QList<int> uncrossed;
    for (qsizetype i = 0; i < former.size(); ++i) {
        if (!former[i].isEmpty())
            uncrossed.append(int(i));
    }
    const QList<int> later = layout::routesSharingTracks(separated);
    if (uncrossed.isEmpty() || later.size() > MostCrowdedReroutes)
        return later;
    QList<int> lines;
    for (int i : later) {
        int back = -1;
        for (int j : std::as_const(uncrossed)) {
            if (j == i || !layout::routesSharingTracks({separated[i], separated[j]}).isEmpty()) {
                back = j;
                break;
            }
        }
        lines.append(back >= 0 ? back : i);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

QRectF routeBounds(const routing::Route &route)
{
    QRectF bounds;
    for (const QPointF &p : route)
        bounds = bounds.isNull() ? QRectF(p, QSizeF(0.5, 0.5)) : bounds.united(QRectF(p, QSizeF(0.5, 0.5)));
    return bounds;
}

int crossingsOf(const QList<routing::Route> &routes)
{
    QList<layout::QualityEdge> measured;
    measured.reserve(routes.size());
    for (const routing::Route &route : routes)
        measured.append({route, -1, -1});
    const layout::LayoutQuality q = layout::measureLayout({}, measured);
    return q.sharedRunEdgePairs > 0 ? std::numeric_limits<int>::max() : q.crossings;
}

// Lines that cross others once given their tracks are searched again among the lines as
// separated, where every crossing shows; a line keeps a new way that crosses fewer, the
// tracks are given out again, and the drawing that crosses fewer stands: true when that is
// the new one. raw holds each line's route before the separation (what the edge draws
// now); a line that keeps a new way has it there. Past MostLinesForRounds lines nothing is
// searched: the separation alone takes seconds there.
bool uncrossSeparated(const QList<QPointer<EdgeItem>> &edges, QList<routing::Route> &raw,
                      QList<routing::Route> &separated, const QList<QRectF> &rects, EventTurns &turns)
{
    if (edges.size() > MostLinesForRounds)
        return false;
    QList<routing::Route> current = separated;
    int taken = 0;
    {
        DrawnRoutesScope weigh(drawnEdges(edges), separated);
        for (qsizetype i = 0; i < edges.size(); ++i) {
            turns.whenDue();
            EdgeItem *edge = edges[i];
            if (!edge || edge->from == edge->to)
                continue;
            const int own = weigh.indexOf(edge);
            const double met = linesMet(current[i], weigh.lines(), own, current);
            if (met == 0)
                continue;
            edge->rerouteAroundLines();
            edge->forgetQueuedReroutes();
            const double now = linesMet(edge->points, weigh.lines(), own, current);
            const double longer = routing::routeLength(edge->points) - routing::routeLength(current[i]);
            if (now < met && longer <= LengthPerUncrossedLine * (met - now) && !edge->crossesEntity()) {
                current[i] = edge->points;
                weigh.update(edge);
                ++taken;
            }
            edge->applyRoute(raw[i]);
            edge->forgetQueuedReroutes();
        }
    }
    qCDebug(lcLayout) << "separated lines taking a way that crosses fewer:" << taken;
    if (taken == 0)
        return false;
    QList<routing::Route> again
        = turns.awaitWhileTurning([current, rects] { return layout::separateParallelSegments(current, rects); });
    // A channel with no track left for a line's new way: that line goes back to its own.
    for (int attempt = 0; attempt < SeparationRetries && !layout::routesSharingTracks(again).isEmpty(); ++attempt) {
        const routing::DrawnLines lines(again);
        int back = 0;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (current[i] == separated[i])
                continue;
            for (qsizetype k = 1; k < again[i].size(); ++k) {
                int crossed = 0;
                double shared = 0;
                lines.measureStep(again[i][k - 1], again[i][k], int(i), crossed, shared);
                if (shared > SharedRun) {
                    current[i] = separated[i];
                    ++back;
                    break;
                }
            }
        }
        // Lines of their own ways crowded by the new ones: the new ways near them go back.
        if (back == 0) {
            for (int crowded : layout::routesSharingTracks(again)) {
                const QRectF near = routeBounds(again[crowded]);
                for (qsizetype i = 0; i < current.size(); ++i) {
                    if (current[i] != separated[i] && routeBounds(current[i]).intersects(near)) {
                        current[i] = separated[i];
                        ++back;
                    }
                }
            }
        }
        if (back == 0)
            break;
        again = turns.awaitWhileTurning([current, rects] { return layout::separateParallelSegments(current, rects); });
    }
    const int was = crossingsOf(separated);
    const int now = crossingsOf(again);
    qCDebug(lcLayout) << "crossings after separating again:" << was << "->" << now;
    if (now >= was)
        return false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (current[i] != separated[i])
            raw[i] = current[i];
    }
    separated = std::move(again);
    return true;
}

// Gives lines sharing a channel tracks of their own, after the last routing pass so that
// the tracks are what is drawn. The moves queued no quick re-routes worth running: every
// edge has just been routed for the boxes where they stand.
void separateParallelRoutes(const QList<QPointer<EdgeItem>> &edges, const QList<QPointer<EntityItem>> &entities,
                            const QList<routing::Route> &former, EventTurns &turns)
{
    QList<routing::Route> before;
    before.reserve(edges.size());
    for (const QPointer<EdgeItem> &edge : edges) {
        before.append(edge ? edge->points : routing::Route());
        if (edge)
            edge->forgetQueuedReroutes();
    }
    QList<QRectF> rects;
    rects.reserve(entities.size());
    for (const QPointer<EntityItem> &entity : entities) {
        if (entity)
            rects.append(entity->mapRectToScene(entity->rect));
    }
    // The separation works on copies of the routes and boxes, so it runs beside the event
    // loop; a box deleted meanwhile takes its edges, which the loop below then skips.
    QList<routing::Route> separated
        = turns.awaitWhileTurning([before, rects] { return layout::separateParallelSegments(before, rects); });
    // Lines a channel has no room for stay on one another's track: the later of each two
    // goes around the boxes again, keeping off the lines as routed, and the tracks are
    // given out again. Each re-route weighs every drawn line it passes, and the second
    // solve costs as much as the first: past MostCrowdedReroutes lines (a dense grid of
    // 2,000 boxes crowds 1,100, which took 28 s more) the tracks stay as first given.
    logRoutesQuality("first separation", separated);
    const QList<int> crowded = crowdedLines(separated, former);
    qCDebug(lcLayout) << "lines crowded onto a shared track:" << crowded.size();
    if (!crowded.isEmpty() && crowded.size() <= MostCrowdedReroutes) {
        QList<EdgeItem *> drawn;
        drawn.reserve(edges.size());
        for (const QPointer<EdgeItem> &edge : edges)
            drawn.append(edge);
        DrawnRoutesScope steerClear(drawn, before);
        for (int i : crowded) {
            EdgeItem *edge = edges[i];
            if (!edge)
                continue;
            if (!former[i].isEmpty())
                edge->applyRoute(former[i]);
            else
                edge->rerouteAroundLines();
            edge->forgetQueuedReroutes();
            before[i] = edge->points;
            steerClear.update(edge);
            turns.whenDue();
        }
        // The others keep the tracks they were given.
        QList<routing::Route> again = separated;
        for (int i : crowded)
            again[i] = before[i];
        logRoutesQuality("before the second separation", before);
        separated = turns.awaitWhileTurning([again, rects] { return layout::separateParallelSegments(again, rects); });
        logRoutesQuality("second separation", separated);
    }
    const int uncrossingRounds = edges.size() <= MostLinesForSecondUncrossing ? SeparatedUncrossingRounds : 1;
    for (int round = 0; round < uncrossingRounds; ++round) {
        if (!uncrossSeparated(edges, before, separated, rects, turns))
            break;
    }
    for (qsizetype i = 0; i < edges.size(); ++i) {
        turns.whenDue();
        EdgeItem *edge = edges[i];
        if (!edge || separated[i] == before[i])
            continue;
        edge->applyRoute(separated[i]);
        // A moved segment that now runs through a box is worse than a shared track.
        if (edge->crossesEntity())
            edge->applyRoute(before[i]);
    }
}

} // namespace

void ERScene::layoutComponentForceDirected(QList<layout::LayoutNode> &nodes, const QList<layout::LayoutLink> &links)
{
    layout::layoutComponentForceDirected(nodes, links);
}

void ERScene::layoutComponentGrid(QList<layout::LayoutNode> &nodes, const QList<QList<int>> &neighbours,
                                  const QList<layout::LayoutLink> &links, const QList<int> &hubs)
{
    layout::layoutComponentGrid(nodes, neighbours, links, hubs);
}

void ERScene::arrangeEntitySlots(EntityItem *entity)
{
    if (!entity)
        return;
    // By side value, so that the order of the sides is fixed too.
    QMap<int, QList<SlotItem *>> bySide;
    for (SlotItem *slot : std::as_const(entity->slotItems)) {
        if (slot && slot->edge())
            bySide[int(slot->side())].append(slot);
    }
    for (auto it = bySide.cbegin(); it != bySide.cend(); ++it) {
        QList<layout::SlotTarget> targets;
        targets.reserve(it->size());
        for (SlotItem *slot : *it) {
            const QPointF other = otherEndPoint(slot->edge(), entity);
            targets.append({other, entity->mapFromScene(other)});
        }
        const QList<QPointF> positions = layout::arrangeSideSlots(it.key(), entity->rect, targets);
        for (qsizetype i = 0; i < it->size(); ++i) {
            SlotItem *slot = it->at(i);
            slot->setPos(positions[i]);
            slot->constrainToParent();
        }
    }
}

void ERScene::autoLayout()
{
    // A queued call that clears, loads or lays out the scene during one of the layout's
    // event-loop turns would leave the lists below pointing at freed items; a layout
    // during a load or a clear would work on items being replaced.
    if (m_structuralChange || bulkOperation) {
        qWarning() << "autoLayout: refused, the scene is being rebuilt";
        return;
    }
    QScopedValueRollback<bool> rebuilding(m_structuralChange, true);
    // Made before the freeze, so that it acts after the views thaw: the first paint of every
    // box and line in their new places comes in bands.
    qsizetype laidOut = 0;
    struct BandedFirstPaint
    {
        ERScene *scene;
        const qsizetype &items;
        ~BandedFirstPaint()
        {
            const QList<QGraphicsView *> shownIn = scene->views();
            for (QGraphicsView *view : shownIn) {
                if (auto *erView = qobject_cast<ERView *>(view))
                    erView->paintNextInBands(items);
            }
        }
    } bands{this, laidOut};
    ViewFreeze freeze(this);
    StageClock clock(this);
    EventTurns turns(this);
    // A line blocked near both ends is searched for among thousands of boxes: such a search
    // turns the event loop as it goes, as the passes do between lines.
    const routing::SearchPause turnDuringSearch([&turns] { turns.whenDue(); });

    // The boxes and lines from top to bottom, as they stand.
    StackedItems stacked = stackedItems();
    const QList<QPointer<EntityItem>> entities = std::move(stacked.entities);
    QList<QPointer<EdgeItem>> edges = std::move(stacked.edges);
    const QList<QGraphicsItem *> all = items(UnsortedOrder);
    if (entities.size() < 2)
        return;
    laidOut = entities.size() + edges.size();

    const QRectF bounds = boundsOfItems(all);
    const QPointF home = bounds.width() > 0 && bounds.height() > 0 ? bounds.center() : QPointF(0, 0);

    QList<layout::LayoutNode> nodes;
    nodes.reserve(entities.size());
    QHash<const EntityItem *, int> nodeOf; // look-ups only
    for (const QPointer<EntityItem> &entity : std::as_const(entities)) {
        const QRectF r = entity->boundingRect();
        layout::LayoutNode node;
        node.entity = entity;
        node.width = std::max(r.width(), MinNodeWidth);
        node.height = std::max(r.height(), MinNodeHeight);
        const QPointF centre = sceneCentre(entity);
        node.centreX = centre.x();
        node.centreY = centre.y();
        nodeOf.insert(entity, int(nodes.size()));
        nodes.append(node);
    }
    QList<layout::LayoutLink> links;
    for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
        if (!edge->from || !edge->to || edge->from == edge->to)
            continue;
        const int a = nodeOf.value(edge->from, -1);
        const int b = nodeOf.value(edge->to, -1);
        if (a >= 0 && b >= 0)
            links.append({a, b});
    }
    clock.lap(QStringLiteral("collect"));

    // The placement works on plain data, so it runs beside the event loop; a box deleted
    // meanwhile reads as null below.
    nodes = turns.awaitWhileTurning([placed = std::move(nodes), links, home]() mutable {
        layout::layoutNodes(placed, links, home);
        return std::move(placed);
    });
    clock.lap(QStringLiteral("place"));

    turns.now();
    // Every moved box and every new route moves its item in the scene's tree of areas, and
    // a long line sits in thousands of its cells: in a diagram of thousands of boxes that
    // cost most of the layout. Nothing here asks the tree (the obstacle index answers the
    // routing), so it holds no item until the lines are drawn.
    std::optional<TreeIndexHold> treeOnHold(std::in_place, this);
    EdgeItem::setBatchMode(true);
    EdgeItem::setDiscardPendingReroutes(true);
    for (const layout::LayoutNode &node : std::as_const(nodes)) {
        EntityItem *entity = node.entity;
        if (!entity)
            continue;
        const QRectF r = entity->boundingRect();
        entity->setPos(QPointF(node.centreX, node.centreY) - QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2));
    }
    clock.lap(QStringLiteral("move"));
    QList<EntityItem *> boxes;
    boxes.reserve(entities.size());
    for (const QPointer<EntityItem> &entity : std::as_const(entities)) {
        if (entity)
            boxes.append(entity);
    }
    const EntityObstacleIndex obstacleIndex(this, boxes);
    const ObstacleIndexScope useIndex(&obstacleIndex);
    {
        // From the end of the moves until batch mode ends, however long the passes take.
        RerouteTimerHold holdTimer;

        for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
            if (edge)
                edge->evaluateSidePairs();
            turns.whenDue();
        }
        clock.lap(QStringLiteral("sides"));
        for (const QPointer<EntityItem> &entity : std::as_const(entities)) {
            arrangeEntitySlots(entity);
            turns.whenDue();
        }
        clock.lap(QStringLiteral("slots"));

        sortLongestFirst(edges);
        {
            // Until the last pass the edges keep to the candidate shapes: the crossing
            // repair and the side choice get the first chance to clear a blocked line, and
            // only what they leave blocked goes around the boxes.
            const RouteSearchHold candidatesOnly;
            for (qsizetype i = 0; i < edges.size(); ++i) {
                if (edges[i])
                    edges[i]->updatePath();
                if ((i + 1) % EdgesPerEventTurn == 0)
                    turns.now();
            }
            clock.lap(QStringLiteral("route"));

            repairCrossings(*this, edges, turns);
            clock.lap(QStringLiteral("crossing repair"));

            // The side choice also weighs the other edges' lines a route would cross, as
            // they stand after the repair. A line that takes other sides is drawn there at
            // once, so the lines after it weigh it where it now runs, not where it ran; the
            // next round weighs every line as the spreading of the slots left it. Past
            // MostLinesForRounds lines, one round weighs the lines as the repair left them.
            const int rounds = edges.size() <= MostLinesForRounds ? SideChoiceRounds : 1;
            for (int round = 0; round < rounds; ++round) {
                EntityVisitSet changedSides;
                {
                    std::unique_ptr<routing::DrawnLines> lines = drawnLinesOf(edges, turns);
                    DrawnRoutesScope weighCrossings(drawnEdges(edges), std::move(lines));
                    for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
                        if (!edge) {
                            turns.whenDue();
                            continue;
                        }
                        const QList<QPointF> before = edge->points;
                        if (edge->autoRoute()) {
                            changedSides.add(edge->from);
                            changedSides.add(edge->to);
                            if (rounds > 1)
                                edge->updatePath();
                        }
                        if (rounds > 1 && edge->points != before)
                            weighCrossings.update(edge);
                        turns.whenDue();
                    }
                    for (const QPointer<EntityItem> &entity : changedSides.inOrder()) {
                        arrangeEntitySlots(entity);
                        turns.whenDue();
                    }
                    releaseLines(weighCrossings, turns, edges.size());
                }
                if (changedSides.isEmpty() || round + 1 == rounds)
                    break;
                // The spreading moved the slots of these boxes' lines.
                for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
                    if (edge && (changedSides.contains(edge->from) || changedSides.contains(edge->to)))
                        edge->updatePath();
                    turns.whenDue();
                }
            }
        }
        turns.now();
        clock.lap(QStringLiteral("side choice"));
        {
            // A line that must go around boxes keeps off the others' lines where it can.
            std::unique_ptr<routing::DrawnLines> lines = drawnLinesOf(edges, turns);
            DrawnRoutesScope steerClear(drawnEdges(edges), std::move(lines));
            settleLoops(*this, edges, steerClear, turns);
            for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
                // A loop follows its slots, which the spreading may have moved.
                if (edge && edge->from == edge->to)
                    edge->updatePath();
                else if (edge)
                    edge->rerouteIfSlotted();
                turns.whenDue();
            }
            releaseLines(steerClear, turns, edges.size());
        }
        clock.lap(QStringLiteral("final routing"));
        const QList<routing::Route> former = uncrossLines(edges, turns);
        clock.lap(QStringLiteral("uncrossing"));
        separateParallelRoutes(edges, entities, former, turns);
        clock.lap(QStringLiteral("separation"));

        // Each line's outline (a stroke of its path, kept until the path changes) is taken
        // here between turns: the tree index and the scene rectangle would otherwise ask
        // for all of them at once at the end.
        for (const QPointer<EdgeItem> &edge : std::as_const(edges)) {
            if (edge)
                edge->boundingRect();
            turns.whenDue();
        }
        clock.lap(QStringLiteral("outlines"));

        turns.now();
    }
    // Serves the quick re-routes the moves queued and drops the full ones.
    EdgeItem::setBatchMode(false);
    // Each step of the end walks every item: turns keep them apart.
    turns.now();
    clock.lap(QStringLiteral("end of batch"));
    turns.now();

    setSceneRect(unsortedItemsBoundingRect().adjusted(-SceneRectMargin, -SceneRectMargin, SceneRectMargin, SceneRectMargin));
    update(sceneRect());
    clock.lap(QStringLiteral("scene rectangle"));
    // The tree takes its items back, and is built, each in a stretch of its own.
    turns.now();
    treeOnHold.reset();
    buildIndexBeforeFirstPaint();
    stageTimes() = clock.times();
}

namespace scenelayout {

QList<StageTime> lastStageTimes()
{
    return stageTimes();
}

void setEventTurnInterval(int ms)
{
    turnInterval() = std::max(0, ms);
}

layout::LayoutQuality measureScene(const QGraphicsScene *scene)
{
    if (!scene)
        return {};
    QList<EntityItem *> entities;
    QList<EdgeItem *> edges;
    const QList<QGraphicsItem *> all = scene->items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->type() == EntityItem::Type)
            entities.append(static_cast<EntityItem *>(item));
        else if (item->type() == EdgeItem::Type)
            edges.append(static_cast<EdgeItem *>(item));
    }
    QList<QRectF> boxes;
    QHash<const EntityItem *, int> indexOf;
    for (EntityItem *entity : std::as_const(entities)) {
        indexOf.insert(entity, int(boxes.size()));
        boxes.append(entity->mapRectToScene(entity->rect));
    }
    QList<layout::QualityEdge> routes;
    for (EdgeItem *edge : std::as_const(edges))
        routes.append({edge->points, indexOf.value(edge->from, -1), indexOf.value(edge->to, -1)});
    return layout::measureLayout(boxes, routes);
}

} // namespace scenelayout
