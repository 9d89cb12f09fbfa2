#include "forcelayout.h"
#include "layeredlayout.h"
#include "layouttestutil.h"

#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(QList<layout::LayoutLink>)
Q_DECLARE_METATYPE(QList<QList<int>>)

using namespace layout;
using namespace layouttest;

class tst_LayeredLayout : public QObject
{
    Q_OBJECT

private slots:
    void layerCrossingsCounts_data();
    void layerCrossingsCounts();
    void sweepsUntangleTwoCrossedPairs();
    void medianSweepsUntangleWhatMeansLeave_data();
    void medianSweepsUntangleWhatMeansLeave();
    void sweepsKeepATreePlanar();
    void siftingBringsALinkWithinALayerTogether();
    void siftingUncrossesLinksWithinALayer_data();
    void siftingUncrossesLinksWithinALayer();
    void ringSiftingSeatsBoxesLinkedFartherOutTogether();
    void aroundHubRingRunsDownOneSideAndUpTheOther();
    void aroundHubRefusesWhatTheHubDoesNotReach();
    void longChainFoldsIntoBandsOfScreenProportions_data();
    void longChainFoldsIntoBandsOfScreenProportions();
    void linkedBoxesStandLevelAcrossColumns();
    void largeComponentWithoutHubsIsLayered();
    void placementIsDeterministic();
    void rankedPlacementTurnsCycles_data();
    void rankedPlacementTurnsCycles();
    void rankedRefusesWhatNeedsTooManyStandIns();
    void rankedLinksFromOneBoxToEveryRankKeepTheDrawingCompact();
    void shortRanksBringABoxNextToItsDeepChild_data();
    void shortRanksBringABoxNextToItsDeepChild();
};

namespace {

// Layers of node indices, their nodes' layer numbers and neighbour lists from the links.
struct Layered
{
    QList<QList<int>> layers;
    std::vector<int> layerOf;
    NeighbourLists neighbours;
};

Layered layered(const QList<QList<int>> &layers, const QList<LayoutLink> &links)
{
    Layered result;
    result.layers = layers;
    int n = 0;
    for (const QList<int> &layer : layers)
        n += int(layer.size());
    result.layerOf.assign(n, -1);
    for (int l = 0; l < layers.size(); ++l) {
        for (int node : layers[l])
            result.layerOf[node] = l;
    }
    QList<LayoutNode> list = nodes(n);
    result.neighbours = buildNeighbourLists(list, links);
    return result;
}

// A tree of the given branching and depth: node 0 the root, children in index order.
QList<LayoutLink> tree(int branching, int depth, int *count)
{
    QList<LayoutLink> links;
    int next = 1;
    QList<int> level{0};
    for (int d = 0; d < depth; ++d) {
        QList<int> children;
        for (int parent : level) {
            for (int b = 0; b < branching; ++b) {
                links.append({parent, next});
                children.append(next++);
            }
        }
        level = children;
    }
    *count = next;
    return links;
}

// Rows stand 42 apart, give or take the rounding of the fitted centres.
constexpr double RowGapRounded = 41.99;

double aspect(const QList<LayoutNode> &list)
{
    const QRectF box = nodesBoundingBox(list);
    return box.width() / box.height();
}

} // namespace

void tst_LayeredLayout::layerCrossingsCounts_data()
{
    QTest::addColumn<QList<QList<int>>>("layers");
    QTest::addColumn<QList<LayoutLink>>("links");
    QTest::addColumn<long long>("crossings");

    QTest::newRow("parallel") << QList<QList<int>>{{0, 1}, {2, 3}} << QList<LayoutLink>{{0, 2}, {1, 3}} << 0LL;
    QTest::newRow("crossed") << QList<QList<int>>{{0, 1}, {2, 3}} << QList<LayoutLink>{{0, 3}, {1, 2}} << 1LL;
    QTest::newRow("shared end") << QList<QList<int>>{{0, 1}, {2}} << QList<LayoutLink>{{0, 2}, {1, 2}} << 0LL;
    QTest::newRow("all crossed")
        << QList<QList<int>>{{0, 1, 2}, {3, 4, 5}} << QList<LayoutLink>{{0, 5}, {1, 4}, {2, 3}} << 3LL;
    QTest::newRow("links within a layer do not count")
        << QList<QList<int>>{{0, 1}, {2, 3}} << QList<LayoutLink>{{0, 1}, {2, 3}, {0, 2}} << 0LL;
    QTest::newRow("three layers")
        << QList<QList<int>>{{0, 1}, {2, 3}, {4, 5}} << QList<LayoutLink>{{0, 3}, {1, 2}, {2, 5}, {3, 4}} << 2LL;
}

void tst_LayeredLayout::layerCrossingsCounts()
{
    QFETCH(QList<QList<int>>, layers);
    QFETCH(QList<LayoutLink>, links);
    QFETCH(long long, crossings);
    const Layered l = layered(layers, links);
    QCOMPARE(layerCrossings(l.layers, l.neighbours, l.layerOf), crossings);
}

void tst_LayeredLayout::sweepsUntangleTwoCrossedPairs()
{
    Layered l = layered({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {{0, 5}, {1, 4}, {2, 3}, {3, 8}, {4, 7}, {5, 6}});
    QCOMPARE(layerCrossings(l.layers, l.neighbours, l.layerOf), 6LL);
    orderLayers(l.layers, l.neighbours, l.layerOf);
    QCOMPARE(layerCrossings(l.layers, l.neighbours, l.layerOf), 0LL);
    QCOMPARE(l.layers[0], (QList<int>{0, 1, 2}));
}

void tst_LayeredLayout::medianSweepsUntangleWhatMeansLeave_data()
{
    QTest::addColumn<bool>("withMedians");
    QTest::addColumn<long long>("crossings");
    // Box 5 is linked to 0, 3 and 4 and box 7 to 1, 2 and 4: by means both stand past 6
    // and the sweeps settle at 7 crossings; by medians (3 and 2) the layer above turns.
    QTest::newRow("means") << false << 7LL;
    QTest::newRow("medians too") << true << 1LL;
}

void tst_LayeredLayout::medianSweepsUntangleWhatMeansLeave()
{
    QFETCH(bool, withMedians);
    QFETCH(long long, crossings);
    Layered l = layered({{0, 1, 2, 3, 4}, {5, 6, 7}},
                        {{0, 5}, {1, 6}, {1, 7}, {2, 6}, {2, 7}, {3, 5}, {4, 5}, {4, 7}});
    const long long given = layerCrossings(l.layers, l.neighbours, l.layerOf);
    orderLayers(l.layers, l.neighbours, l.layerOf, withMedians);
    QCOMPARE(layerCrossings(l.layers, l.neighbours, l.layerOf), crossings);
    QVERIFY(crossings <= given);
    // Every box still in its own layer, each once.
    QList<int> first = l.layers[0];
    QList<int> second = l.layers[1];
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    QCOMPARE(first, (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(second, (QList<int>{5, 6, 7}));
}

void tst_LayeredLayout::sweepsKeepATreePlanar()
{
    int count = 0;
    const QList<LayoutLink> links = tree(3, 4, &count);
    QList<LayoutNode> list = nodes(count, 160, 90);
    const NeighbourLists neighbours = buildNeighbourLists(list, links);
    layoutComponentLayered(list, neighbours);
    QVERIFY(allClear(list, 56, RowGapRounded));
    // Planar as drawn: the children of each two boxes of a column keep their parents' order.
    for (const LayoutLink &a : links) {
        for (const LayoutLink &b : links) {
            if (list[a.first].centreX != list[b.first].centreX || list[a.second].centreX != list[b.second].centreX)
                continue;
            if (list[a.first].centreY < list[b.first].centreY)
                QVERIFY(list[a.second].centreY <= list[b.second].centreY);
        }
    }
}

void tst_LayeredLayout::longChainFoldsIntoBandsOfScreenProportions_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("13") << 13;
    QTest::newRow("100") << 100;
    QTest::newRow("2,000") << 2000;
}

void tst_LayeredLayout::longChainFoldsIntoBandsOfScreenProportions()
{
    QFETCH(int, count);
    QList<LayoutNode> list = nodes(count, 200, 120);
    const QList<LayoutLink> links = chain(0, count);
    const NeighbourLists neighbours = buildNeighbourLists(list, links);
    layoutComponentLayered(list, neighbours);
    QVERIFY(allClear(list, 56, RowGapRounded));
    QVERIFY2(aspect(list) >= 1.0 / 3 && aspect(list) <= 3, qPrintable(QString::number(aspect(list))));
    // Each next box stands beside or under the one before: no link runs across the drawing.
    for (const LayoutLink &link : links) {
        const double dx = std::abs(list[link.first].centreX - list[link.second].centreX);
        const double dy = std::abs(list[link.first].centreY - list[link.second].centreY);
        QVERIFY(dx < 400 && dy < 400);
    }
}

void tst_LayeredLayout::linkedBoxesStandLevelAcrossColumns()
{
    // 0 - 1 - 2 and 0 - 3: box 2 stands level with 1, its only neighbour.
    QList<LayoutNode> list = nodes(4, 160, 90);
    const QList<LayoutLink> links{{0, 1}, {1, 2}, {0, 3}};
    const NeighbourLists neighbours = buildNeighbourLists(list, links);
    layoutComponentLayered(list, neighbours);
    QVERIFY(allClear(list, 56, RowGapRounded));
    QCOMPARE(list[2].centreY, list[1].centreY);
}

void tst_LayeredLayout::largeComponentWithoutHubsIsLayered()
{
    QList<LayoutNode> list = nodes(40, 200, 120);
    const QList<LayoutLink> links = chain(0, 40);
    layoutComponentForceDirected(list, links);
    QVERIFY(allClear(list, 56, RowGapRounded));
    QVERIFY(aspect(list) >= 1.0 / 3 && aspect(list) <= 3);
}

void tst_LayeredLayout::siftingBringsALinkWithinALayerTogether()
{
    // Box 7 is linked to box 4 of its own layer only: drawn beside the column past 5 and 6
    // its line would cross theirs.
    Layered l = layered({{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}},
                        {{0, 4}, {1, 5}, {2, 6}, {3, 4}, {4, 8}, {5, 9}, {6, 10}, {4, 11}, {4, 7}});
    const long long given = layerCrossings(l.layers, l.neighbours, l.layerOf);
    siftLayers(l.layers, l.neighbours, l.layerOf);
    const QList<int> &middle = l.layers[1];
    QCOMPARE(std::abs(middle.indexOf(7) - middle.indexOf(4)), 1);
    QVERIFY(layerCrossings(l.layers, l.neighbours, l.layerOf) <= given);
}

void tst_LayeredLayout::siftingUncrossesLinksWithinALayer_data()
{
    QTest::addColumn<QList<QList<int>>>("layers");
    QTest::addColumn<QList<LayoutLink>>("links");
    // Each box of the lower layer hangs from the upper one in the given order, and the links
    // within it, drawn beside the column, cross where their spans interleave.
    QTest::newRow("two spans") << QList<QList<int>>{{0, 1}, {2, 3, 4, 5}}
                               << QList<LayoutLink>{{0, 2}, {0, 3}, {1, 4}, {1, 5}, {2, 4}, {3, 5}};
    QTest::newRow("three spans") << QList<QList<int>>{{0}, {1, 2, 3, 4, 5, 6}}
                                 << QList<LayoutLink>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6},
                                                      {1, 4}, {2, 5}, {3, 6}};
}

void tst_LayeredLayout::siftingUncrossesLinksWithinALayer()
{
    QFETCH(QList<QList<int>>, layers);
    QFETCH(QList<LayoutLink>, links);
    Layered l = layered(layers, links);
    siftLayers(l.layers, l.neighbours, l.layerOf);
    QCOMPARE(layerCrossings(l.layers, l.neighbours, l.layerOf), 0);
    const QList<int> &lower = l.layers[1];
    int interleaved = 0;
    for (const LayoutLink &a : links) {
        for (const LayoutLink &b : links) {
            if (l.layerOf[a.first] != 1 || l.layerOf[a.second] != 1 || l.layerOf[b.first] != 1
                || l.layerOf[b.second] != 1)
                continue;
            const qsizetype low = std::min(lower.indexOf(a.first), lower.indexOf(a.second));
            const qsizetype high = std::max(lower.indexOf(a.first), lower.indexOf(a.second));
            const auto inside = [&](int node) {
                const qsizetype at = lower.indexOf(node);
                return at > low && at < high;
            };
            const bool apart = b.first != a.first && b.first != a.second && b.second != a.first && b.second != a.second;
            interleaved += apart && inside(b.first) != inside(b.second) ? 1 : 0;
        }
    }
    QCOMPARE(interleaved, 0);
}

void tst_LayeredLayout::ringSiftingSeatsBoxesLinkedFartherOutTogether()
{
    // Hub 0 and a ring of eight; box 9 + k links ring boxes 1 + k and 5 + k, which the
    // given order stands opposite each other.
    QList<LayoutLink> links = star(0, 1, 8);
    for (int k = 0; k < 4; ++k) {
        links.append({1 + k, 9 + k});
        links.append({5 + k, 9 + k});
    }
    QList<LayoutNode> list = nodes(13);
    const NeighbourLists neighbours = buildNeighbourLists(list, links);
    QList<int> ring{1, 2, 3, 4, 5, 6, 7, 8};
    siftRing(ring, neighbours, 0);
    QList<int> sorted = ring;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int k = 0; k < 4; ++k) {
        const qsizetype apart = std::abs(ring.indexOf(1 + k) - ring.indexOf(5 + k));
        QVERIFY2(apart == 1 || apart == 7,
                 qPrintable(QStringLiteral("%1 and %2 stand %3 apart").arg(1 + k).arg(5 + k).arg(apart)));
    }
}

void tst_LayeredLayout::aroundHubRingRunsDownOneSideAndUpTheOther()
{
    // A wheel: hub 0, a ring of twelve linked in a circle, a box beyond each even one.
    QList<LayoutLink> links = star(0, 1, 12);
    for (int k = 1; k <= 12; ++k)
        links.append({k, k % 12 + 1});
    for (int k = 2; k <= 12; k += 2)
        links.append({k, 12 + k / 2});
    QList<LayoutNode> first = nodes(19, 180, 100);
    const NeighbourLists neighbours = buildNeighbourLists(first, links);
    QList<LayoutNode> second = first;
    QVERIFY(layoutComponentAroundHub(first, neighbours, links, 0));
    QVERIFY(layoutComponentAroundHub(second, neighbours, links, 0));
    QVERIFY(samePositions(first, second));
    QVERIFY(allClear(first, 40, 40));
    QCOMPARE(first[0].centreX, 0.0);
    int right = 0;
    int across = 0;
    for (int k = 1; k <= 12; ++k) {
        right += first[k].centreX > 0 ? 1 : 0;
        // Ring boxes stand in one column a side, next to the hub.
        QCOMPARE(std::abs(first[k].centreX), std::abs(first[1].centreX));
        const int next = k % 12 + 1;
        across += (first[k].centreX > 0) != (first[next].centreX > 0) ? 1 : 0;
    }
    QCOMPARE(right, 6);
    // The circle is cut only above and below the hub.
    QCOMPARE(across, 2);
    for (int k = 2; k <= 12; k += 2) {
        const LayoutNode &beyond = first[12 + k / 2];
        QCOMPARE(beyond.centreX > 0, first[k].centreX > 0);
        QVERIFY(std::abs(beyond.centreX) > std::abs(first[k].centreX));
    }
}

void tst_LayeredLayout::aroundHubRefusesWhatTheHubDoesNotReach()
{
    QList<LayoutLink> links = star(0, 1, 4);
    links.append({5, 6});
    QList<LayoutNode> list = nodes(7);
    const NeighbourLists neighbours = buildNeighbourLists(list, links);
    const QList<LayoutNode> before = list;
    QVERIFY(!layoutComponentAroundHub(list, neighbours, links, 0));
    QVERIFY(samePositions(list, before));
}

void tst_LayeredLayout::placementIsDeterministic()
{
    int count = 0;
    QList<LayoutLink> links = tree(2, 5, &count);
    links.append({3, 40});
    links.append({7, 22});
    QList<LayoutNode> first = nodes(count, 180, 100);
    QList<LayoutNode> second = first;
    layoutComponentForceDirected(first, links);
    layoutComponentForceDirected(second, links);
    QVERIFY(samePositions(first, second));
}
void tst_LayeredLayout::rankedPlacementTurnsCycles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<LayoutLink>>("links");
    QTest::newRow("three in a ring") << 3 << QList<LayoutLink>{{0, 1}, {1, 2}, {2, 0}};
    QTest::newRow("ring with a tail") << 5 << QList<LayoutLink>{{3, 0}, {0, 1}, {1, 2}, {2, 0}, {2, 4}};
    QTest::newRow("two rings sharing a box") << 5 << QList<LayoutLink>{{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 2}};
    QTest::newRow("parallel and opposite links") << 3 << QList<LayoutLink>{{0, 1}, {0, 1}, {1, 0}, {1, 2}, {2, 1}};
}

void tst_LayeredLayout::rankedPlacementTurnsCycles()
{
    QFETCH(int, count);
    QFETCH(QList<LayoutLink>, links);
    for (bool shortLinks : {false, true}) {
        QList<LayoutNode> list = nodes(count, 200, 120);
        QVERIFY(layoutComponentRanked(list, links, shortLinks));
        QVERIFY(allClear(list, RowGapRounded, RowGapRounded));
        QList<LayoutNode> again = nodes(count, 200, 120);
        QVERIFY(layoutComponentRanked(again, links, shortLinks));
        QVERIFY(samePositions(list, again));
    }
}

void tst_LayeredLayout::rankedRefusesWhatNeedsTooManyStandIns()
{
    // Three ranks of 50, every box linked to every box of the two ranks after it: a
    // stand-in for each link over two ranks, 2,500 of them for 150 boxes.
    constexpr int Rank = 50;
    constexpr int Count = 3 * Rank;
    QList<LayoutLink> links;
    for (int i = 0; i < Count; ++i) {
        for (int j = (i / Rank + 1) * Rank; j < Count; ++j)
            links.append({i, j});
    }
    QList<LayoutNode> list = nodes(Count);
    for (int i = 0; i < Count; ++i)
        list[i].centreX = 10 * i;
    const QList<LayoutNode> before = list;
    QVERIFY(!layoutComponentRanked(list, links));
    QVERIFY(samePositions(list, before));
}
void tst_LayeredLayout::rankedLinksFromOneBoxToEveryRankKeepTheDrawingCompact()
{
    // A chain of 40 and one box referred to by all of them: its links pass every rank
    // before their ends, and a place for each in every column leaves the drawing mostly empty.
    constexpr int Chain = 40;
    QList<LayoutLink> links = chain(0, Chain);
    for (int i = 0; i < Chain; ++i)
        links.append({Chain, i});
    QList<LayoutNode> list = nodes(Chain + 1, 200, 120);
    QVERIFY(layoutComponentRanked(list, links));
    QVERIFY(allClear(list, RowGapRounded, RowGapRounded));
    const QRectF box = nodesBoundingBox(list);
    const double ratio = box.width() * box.height() / ((Chain + 1) * 200.0 * 120.0);
    QVERIFY2(ratio <= 5.5, qPrintable(QString::number(ratio)));
}

void tst_LayeredLayout::shortRanksBringABoxNextToItsDeepChild_data()
{
    QTest::addColumn<bool>("shortLinks");
    QTest::addColumn<int>("ranksBetween");
    QTest::newRow("each box below its lowest parent") << false << 3;
    QTest::newRow("links as short as the directions allow") << true << 0;
}

void tst_LayeredLayout::shortRanksBringABoxNextToItsDeepChild()
{
    QFETCH(bool, shortLinks);
    QFETCH(int, ranksBetween);
    // Box 0 is referred to by 1 and by 6, the end of the chain 2 > 3 > 4 > 5 > 6. Below
    // its lowest parent, 0 stands on the chain's first rank and its link to 6 passes
    // three ranks; moved down with 1, both its links span one rank.
    const QList<LayoutLink> links{{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {0, 6}};
    // Tall boxes, so that the five ranks stand in one band.
    QList<LayoutNode> list = nodes(7, 40, 400);
    QVERIFY(layoutComponentRanked(list, links, shortLinks));
    QVERIFY(allClear(list, RowGapRounded, RowGapRounded));
    const bool columns = std::abs(list[3].centreX - list[2].centreX) > std::abs(list[3].centreY - list[2].centreY);
    const auto along = [&](int i) { return columns ? list[i].centreX : list[i].centreY; };
    const double low = std::min(along(0), along(6));
    const double high = std::max(along(0), along(6));
    int between = 0;
    for (int i = 2; i < 6; ++i) {
        if (along(i) > low + 1 && along(i) < high - 1)
            ++between;
    }
    QCOMPARE(between, ranksBetween);
}

QTEST_APPLESS_MAIN(tst_LayeredLayout)
#include "tst_layeredlayout.moc"
