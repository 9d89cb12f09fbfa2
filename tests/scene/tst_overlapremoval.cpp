/*
 * Tests pushing overlapping boxes apart, and the separation solver that places values on a line
 * with minimum gaps between them. The solver tests pass desired positions and constraints straight
 * in and hold the answer against known values, the constraints themselves or a second solve. The
 * box tests build a list of nodes, keep a copy where they need the old positions, let
 * removeOverlaps change the list in place, and judge the outcome by clearance, kept order or equal
 * positions.
 */
#include "layouttestutil.h"
#include "overlapremoval.h"
#include "separationsolver.h"

#include <QTest>

#include <random>

using namespace layout;
using namespace layouttest;

Q_DECLARE_METATYPE(QList<layout::LayoutNode>)

namespace {

constexpr double GapX = 52;
constexpr double GapY = 40;
// The solver's sums may fall short of a gap by rounding.
constexpr double Rounding = 1e-6;

LayoutNode box(double x, double y, double width = 200, double height = 120)
{
    LayoutNode node;
    node.centreX = x;
    node.centreY = y;
    node.width = width;
    node.height = height;
    return node;
}

// Boxes side by side (their rows overlap) that were apart keep their left/right order;
// boxes in one column that were apart keep their above/below order.
bool keepsOrderOfSeparatedPairs(const QList<LayoutNode> &before, const QList<LayoutNode> &after)
{
    // Each pair is visited both ways round, so testing left-of and above is enough: the mirrored
    // cases come up when i and j swap. Boxes that overlapped in both directions are neither leftOf
    // nor above and put no demand on the result. Equal centres afterwards still pass.
    for (int i = 0; i < before.size(); ++i) {
        for (int j = 0; j < before.size(); ++j) {
            const LayoutNode &a = before[i];
            const LayoutNode &b = before[j];
            const bool sameRow = std::abs(b.centreY - a.centreY) < (a.height + b.height) / 2;
            const bool sameColumn = std::abs(b.centreX - a.centreX) < (a.width + b.width) / 2;
            const bool leftOf = b.centreX - a.centreX >= (a.width + b.width) / 2;
            const bool above = b.centreY - a.centreY >= (a.height + b.height) / 2;
            if (sameRow && leftOf && after[i].centreX > after[j].centreX)
                return false;
            if (sameColumn && above && after[i].centreY > after[j].centreY)
                return false;
        }
    }
    return true;
}

} // namespace

class tst_OverlapRemoval : public QObject
{
    Q_OBJECT

private slots:
    void solverCentresAChainOnItsDesiredPoint();
    void solverMeetsEveryConstraintOfAWideFan();
    void problemSolvedAgainAnswersAsAFreshSolve();
    void leavesNoPairCloserThanTheGaps_data();
    void leavesNoPairCloserThanTheGaps();
    void clearBoxesStayWhereTheyAre();
    void sameInputGivesSamePositions();
};

void tst_OverlapRemoval::solverCentresAChainOnItsDesiredPoint()
{
    // Three variables that all want 0 and must be 10 apart: the least squares answer.
    const QList<double> placed = solveSeparation({0, 0, 0}, {{0, 1, 10}, {1, 2, 10}});
    // The squared distances are smallest with the chain's mean on 0: -10, 0 and 10 cost 200, while
    // 0, 10 and 20 would cost 500.
    QCOMPARE(placed, QList<double>({-10, 0, 10}));

    // A constraint already met moves nothing.
    QCOMPARE(solveSeparation({0, 50}, {{0, 1, 10}}), QList<double>({0, 50}));
}

void tst_OverlapRemoval::solverMeetsEveryConstraintOfAWideFan()
{
    // One variable on the left of twenty, each of them left of a last one: blocks merge
    // several times over.
    QList<double> desired{0};
    QList<SeparationConstraint> constraints;
    for (int k = 1; k <= 20; ++k) {
        desired.append(k * 0.5);
        // The longest path sets the span: for k = 20 the gaps 27 and 3 hold the last variable at
        // least 30 from the first, though the two want to be only 4 apart.
        constraints.append({0, k, 7.0 + k});
        constraints.append({k, 21, 3});
    }
    desired.append(4);
    const QList<double> placed = solveSeparation(desired, constraints);
    for (const SeparationConstraint &c : constraints)
        QVERIFY(placed[c.right] - placed[c.left] >= c.gap - Rounding);
}

void tst_OverlapRemoval::problemSolvedAgainAnswersAsAFreshSolve()
{
    // Crowded tracks between walls, as the track separation narrows them: each solve of
    // the kept problem, after the gaps changed, is the fresh solve of those gaps exactly,
    // nothing of the solve before carried over.
    std::mt19937 random(43);
    std::uniform_real_distribution<double> spread(0, 60);
    const int runs = 300;
    QList<double> desired;
    QList<double> weights;
    QList<SeparationConstraint> constraints;
    QList<int> order;
    for (int i = 0; i < runs; ++i) {
        // Neighbours want to stand about 4 apart, give or take the spread, but need 12, so they
        // have to push each other along.
        desired.append(i * 4 + spread(random));
        weights.append(i % 7 == 0 ? 100 : 1);
    }
    for (int i = 0; i < runs; ++i) {
        desired.append(desired[i] - 20);
        // Variables 300 to 599 are the left walls and 600 to 899 the right ones, 20 to either side
        // of their track's desired place. The weight makes shifting a wall far costlier than
        // shifting a track.
        weights.append(1e6);
    }
    for (int i = 0; i < runs; ++i) {
        desired.append(desired[i] + 20);
        weights.append(1e6);
    }
    // These stay first in the list, since the loop below takes constraint c as one between tracks.
    // Every fifth one skips a track: 0 is tied to 2, as 1 is, and nothing separates 0 from 1.
    for (int i = 0; i + 1 < runs; ++i)
        constraints.append({i, i + 1 + (i % 5 == 0 && i + 2 < runs ? 1 : 0), 12});
    for (int i = 0; i < runs; ++i) {
        constraints.append({runs + i, i, 0});
        constraints.append({i, 2 * runs + i, 0});
        // The order names the left side of each constraint before its right side: a left wall, its
        // track, the next pair, and all right walls at the end.
        order << runs + i << i;
    }
    for (int i = runs - 1; i >= 0; --i)
        order << 2 * runs + i;

    SeparationProblem problem(desired, constraints, weights, order);
    QCOMPARE(problem.solve(), solveSeparation(desired, constraints, weights, order));
    for (int attempt = 0; attempt < 4; ++attempt) {
        for (qsizetype c = 0; c + 1 < runs; ++c) {
            // A third of the gaps rests in each attempt, a different third each time. Constraint 1
            // goes from 12 to 6 and 3, stays at 3, then ends at 1.5.
            if ((c + attempt) % 3 != 0) {
                constraints[c].gap = std::max(0.75, constraints[c].gap / 2);
                // The list and the kept problem must change together, or the fresh solve would
                // answer for other gaps.
                problem.setGap(c, constraints[c].gap);
            }
        }
        const QList<double> again = problem.solve();
        QCOMPARE(again, solveSeparation(desired, constraints, weights, order));
    }
}

void tst_OverlapRemoval::leavesNoPairCloserThanTheGaps_data()
{
    QTest::addColumn<QList<LayoutNode>>("nodes");

    // Ten rows of six: at steps of 60 and 40, a box of 200 by 120 overlaps others up to three
    // columns and two rows away.
    QList<LayoutNode> stack;
    for (int k = 0; k < 60; ++k)
        stack.append(box((k % 6) * 60.0, (k / 6) * 40.0));
    QTest::newRow("dense stack") << stack;

    QList<LayoutNode> chain;
    for (int k = 0; k < 400; ++k)
        chain.append(box(k * 90.0, (k % 3) * 20.0));
    QTest::newRow("long chain, each over the next") << chain;

    QList<LayoutNode> column;
    for (int k = 0; k < 200; ++k)
        column.append(box(k % 2 * 30.0, k * 50.0, 150, 70));
    QTest::newRow("column") << column;

    // Equal centres give no hint which way to part, and no pair has an order to keep, so only the
    // clearance is tested here.
    QList<LayoutNode> pile(25, box(300, 300, 150, 90));
    QTest::newRow("boxes exactly on top of each other") << pile;

    QList<LayoutNode> sizes{box(0, 0, 900, 600)};
    std::mt19937 random(7);
    for (int k = 0; k < 40; ++k)
        sizes.append(box(double(random() % 900) - 450, double(random() % 600) - 300, 40 + random() % 80,
                         30 + random() % 60));
    QTest::newRow("very different sizes") << sizes;
}

void tst_OverlapRemoval::leavesNoPairCloserThanTheGaps()
{
    QFETCH(QList<LayoutNode>, nodes);
    const QList<LayoutNode> before = nodes;
    removeOverlaps(nodes, GapX, GapY);
    QVERIFY(allClear(nodes, GapX - Rounding, GapY - Rounding));
    QVERIFY(keepsOrderOfSeparatedPairs(before, nodes));
}

void tst_OverlapRemoval::clearBoxesStayWhereTheyAre()
{
    // The second box starts exactly 52 beyond the first (252 - 200) and the third exactly 40 below
    // it (160 - 120), so a gap that is just met must count as clear.
    QList<LayoutNode> nodes{box(0, 0), box(252, 0), box(0, 160), box(600, 900)};
    const QList<LayoutNode> before = nodes;
    removeOverlaps(nodes, GapX, GapY);
    QVERIFY(samePositions(nodes, before));

    // One overlapping pair moves, symmetrically; the others stay.
    nodes.append(box(620, 900));
    removeOverlaps(nodes, GapX, GapY);
    QVERIFY(samePositions(nodes.mid(0, 3), before.mid(0, 3)));
    // The sum stays at 1220 only if both boxes shift sideways by the same amount in opposite
    // directions.
    QCOMPARE(nodes[3].centreX + nodes[4].centreX, 600.0 + 620.0);
    QVERIFY(allClear(nodes, GapX - Rounding, GapY - Rounding));
}

void tst_OverlapRemoval::sameInputGivesSamePositions()
{
    QList<LayoutNode> a;
    std::mt19937 random(3);
    for (int k = 0; k < 300; ++k)
        a.append(box(double(random() % 2000), double(random() % 1500), 100 + random() % 150, 40 + random() % 200));
    QList<LayoutNode> b = a;
    removeOverlaps(a, GapX, GapY);
    removeOverlaps(b, GapX, GapY);
    QVERIFY(samePositions(a, b));
    QVERIFY(allClear(a, GapX - Rounding, GapY - Rounding));
}

QTEST_GUILESS_MAIN(tst_OverlapRemoval)
#include "tst_overlapremoval.moc"
