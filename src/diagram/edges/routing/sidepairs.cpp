/*
 * Decides which sides of two boxes a line leaves and enters, by computing a route per side pair
 * and keeping the cheapest. One search starts from the boxes alone and may stop at the pair their
 * positions suggest; the other starts from an existing route and gives it up only for a clear
 * gain. The two use different cost scales, so a cost from one must not be compared with a cost
 * from the other. Both hold an ObstacleHitGrid for their whole run, which serves the hit counts
 * made further down.
 */
#include "sidepairs.h"

#include "routecandidates.h"
#include "routescoring.h"

#include <algorithm>
#include <limits>

namespace routing {

namespace {

// Marks a pair without a route; chooseSidePair reads any lower count as a route that exists.
constexpr int NoRouteHits = 1000000;
constexpr double HitWeight = 1000000;
// Far less than the 8000 a bend costs in scoreAutoRoute: here a detour of more than 36 units is
// already worse than one more bend.
constexpr double BendWeight = 36;
constexpr double StrayWeight = 8;
constexpr double RegionGrowth = 48;
constexpr double PreferredBonus = 160;
constexpr double FacingBonus = 40;
constexpr double AwayPenalty = 4000;
// Equals what scoreAutoRoute returns for more than three bends, so such a candidate cannot replace
// a missing current route.
constexpr double NoRouteCost = 1e15;

} // namespace

// Slightly tighter margins than anchorOnSide: a side of 50 keeps 9 from its corners, one of 20
// keeps 5 (not 3.6) and one of 100 keeps 14 (not 18).
QPointF slotAnchorOnSide(const QRectF &r, EntitySide side, const QPointF &target)
{
    return anchorWithMargins(r, side, target, 5, 14);
}

bool evaluateSidePair(const SidePairContext &context, EntitySide fromSide, EntitySide toSide, int &hits,
                      double &cost, Route *route)
{
    const Route candidate = routeForSides(context.fromRect, context.toRect, fromSide, toSide, context.obstacles);
    if (route)
        *route = candidate;
    if (candidate.size() < 2) {
        // Both outputs are filled on failure as well, since chooseSidePair reads them after its
        // first call without testing the result.
        hits = NoRouteHits;
        cost = std::numeric_limits<double>::max();
        return false;
    }

    const QList<QRectF> endRects{insetObstacleRect(context.fromRect), insetObstacleRect(context.toRect)};
    hits = hitsWithEnds(candidate, context.obstacles, endRects);

    // Straying up to 48 beyond the two boxes is free; a point 10 further out adds 80 to the cost.
    const QRectF region = context.fromRect.united(context.toRect)
                              .adjusted(-RegionGrowth, -RegionGrowth, RegionGrowth, RegionGrowth);
    cost = HitWeight * hits + routeLength(candidate) + BendWeight * countBends(candidate)
           + StrayWeight * distanceOutsideRegion(candidate, region);

    // The bonuses exclude each other here: the suggested pair gets 160 even when its sides also
    // face, another facing pair gets 40.
    if (chooseSides(context.fromRect, context.toRect) == SidePair{fromSide, toSide})
        cost -= PreferredBonus;
    else if (sidesFace(fromSide, toSide, context.fromRect, context.toRect))
        cost -= FacingBonus;

    const QPointF fromCentre = context.fromRect.center();
    const QPointF toCentre = context.toRect.center();
    if (pointsAway(fromSide, toCentre.x() - fromCentre.x(), toCentre.y() - fromCentre.y()))
        cost += AwayPenalty;
    if (pointsAway(toSide, fromCentre.x() - toCentre.x(), fromCentre.y() - toCentre.y()))
        cost += AwayPenalty;
    return true;
}

// The preferred pair comes first, then the six that share one side with it, then the nine that
// share none: 16 when both preferred sides are real. For (1, 0) the list starts (1, 0), (0, 0),
// (1, 1), (1, 2), (2, 0). chooseSidePair relies on index 0 being the preferred pair.
QList<SidePair> sidePairOrder(const SidePair &preferred)
{
    QList<SidePair> pairs{preferred};
    for (EntitySide s = LeftSide; s <= BottomSide; ++s) {
        if (s != preferred.to)
            pairs.append({preferred.from, s});
        if (s != preferred.from)
            pairs.append({s, preferred.to});
    }
    for (EntitySide f = LeftSide; f <= BottomSide; ++f) {
        for (EntitySide t = LeftSide; t <= BottomSide; ++t) {
            if (f != preferred.from && t != preferred.to)
                pairs.append({f, t});
        }
    }
    return pairs;
}

SidePairChoice chooseSidePair(const SidePairContext &context)
{
    const ObstacleHitGrid nearSegments(context.obstacles);
    const SidePair preferred = chooseSides(context.fromRect, context.toRect);
    SidePairChoice choice{preferred, 1};

    int hits = 0;
    double cost = 0;
    Route route;
    evaluateSidePair(context, preferred.from, preferred.to, hits, cost, &route);
    // An unobstructed preferred route of at most two bends is taken at once, even if another pair
    // would cost less.
    if (hits == 0 && route.size() >= 2 && countBends(route) < 3)
        return choice;

    bool found = hits <= NoRouteHits - 1;
    double bestCost = cost;
    const QList<SidePair> pairs = sidePairOrder(preferred);
    for (qsizetype i = 1; i < pairs.size(); ++i) {
        ++choice.pairsEvaluated;
        if (!evaluateSidePair(context, pairs[i].from, pairs[i].to, hits, cost))
            continue;
        // While no route is known, the first pair that has one wins at any cost; afterwards it
        // takes a gain of more than 0.01, so near-equal costs keep the earlier pair. If no pair
        // has a route, the preferred sides stand.
        if (!found || cost + 0.01 < bestCost) {
            found = true;
            bestCost = cost;
            choice.sides = pairs[i];
        }
    }
    return choice;
}

int countCrossedLines(const Route &route, const DrawnLines &drawn, int own)
{
    int total = 0;
    for (qsizetype k = 1; k < route.size(); ++k) {
        // Zeroed for each step so that nothing carries over from the one before; the shared length
        // is not used here.
        int crossings = 0;
        double shared = 0;
        drawn.measureStep(route[k - 1], route[k], own, crossings, shared);
        total += crossings;
    }
    return total;
}

AutoRouteChoice chooseAutoRoute(const QRectF &fromRect, const QRectF &toRect, const SidePair &current,
                                const QPointF &fromAnchor, const QPointF &toAnchor, const Route &currentRoute,
                                const QList<QRectF> &obstacles, const DrawnLines *drawn, int own)
{
    const ObstacleHitGrid nearSegments(obstacles);
    const QList<QRectF> endRects{insetObstacleRect(fromRect), insetObstacleRect(toRect)};
    const AutoRouteContext scoring{obstacles, endRects, fromRect, toRect};
    AutoRouteChoice choice;
    const double crossedLineCost = drawn && drawn->routeCount() > SearchCosts().dearCrossingsUpTo
                                       ? ManyLinesCrossedLineCost
                                       : CrossedLineCost;
    // Crossings only add to a cost: a route that cannot get under beat without them is not
    // worth counting them for.
    const auto score = [&](const Route &candidate, EntitySide fromSide, EntitySide toSide,
                           double beat = std::numeric_limits<double>::infinity()) {
        const double cost = scoreAutoRoute(scoring, candidate, fromSide, toSide);
        // beat has to be the caller's best cost less the margin it tests afterwards: a cost
        // returned here without crossings then fails that test too.
        if (!drawn || cost >= beat)
            return cost;
        return cost + crossedLineCost * countCrossedLines(candidate, *drawn, own);
    };

    // Applied to new candidates but not to the current route, which is scored with its hits: a
    // blocked one costs over 1e12 and loses to a clean route of ordinary cost.
    auto isClean = [&](const Route &candidate) {
        return candidate.size() >= 2 && hitsWithEnds(candidate, obstacles, endRects) == 0;
    };
    auto route = [&](const SidePair &sides, std::optional<QPointF> fa, std::optional<QPointF> ta) {
        ++choice.routesComputed;
        return routeForSides(fromRect, toRect, sides.from, sides.to, obstacles, fa, ta);
    };

    const double currentCost = currentRoute.size() >= 2
                                   ? score(currentRoute, current.from, current.to)
                                   : NoRouteCost;
    Route bestRoute = currentRoute;
    SidePair bestSides = current;
    double bestCost = currentCost;

    const Route onCurrentSides = route(current, fromAnchor, toAnchor);
    if (isClean(onCurrentSides)) {
        const double c = score(onCurrentSides, current.from, current.to, currentCost - 0.01);
        if (c + 0.01 < currentCost) {
            bestRoute = onCurrentSides;
            bestCost = c;
        }
    }

    const SidePair preferred = chooseSides(fromRect, toRect);
    if (preferred != current) {
        const Route candidate = route(preferred, std::nullopt, std::nullopt);
        if (isClean(candidate)) {
            const double c = score(candidate, preferred.from, preferred.to, bestCost - 8);
            // Changing sides has to pay: a gain of more than 8 for the suggested pair and 12 for
            // the others below, against 0.01 for a new route on the current sides.
            if (c + 8 < bestCost) {
                bestRoute = candidate;
                bestSides = preferred;
                bestCost = c;
            }
        }
    }

    for (EntitySide i = LeftSide; i <= BottomSide; ++i) {
        for (EntitySide j = LeftSide; j <= BottomSide; ++j) {
            const SidePair sides{i, j};
            if (sides == current || sides == preferred)
                continue;
            const Route candidate = route(sides, std::nullopt, std::nullopt);
            if (!isClean(candidate))
                continue;
            const double c = score(candidate, i, j, bestCost - 12);
            if (c + 12 < bestCost) {
                bestRoute = candidate;
                bestSides = sides;
                bestCost = c;
            }
        }
    }

    // The total gain is measured once more against the current route. If that costs 16300 and the
    // new route on the same sides 16295, the new one became bestRoute above but is dropped here,
    // since 16307 is not below 16300.
    if (bestRoute.size() >= 2 && bestCost + 12 < currentCost) {
        choice.sides = bestSides;
        if (bestSides == current) {
            choice.outcome = AutoRouteChoice::ApplyRoute;
            choice.route = bestRoute;
        } else {
            choice.outcome = AutoRouteChoice::MoveSlots;
            choice.route = bestRoute;
        }
    } else {
        // Outcome and route keep the values they were created with.
        choice.sides = current;
    }
    return choice;
}

} // namespace routing
