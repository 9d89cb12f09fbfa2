#include "layeredlayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace layout {

namespace {

constexpr double RowGap = 42;
// Between two columns: the separation finds tracks for the lines bending there even
// when many pass, and wider gaps only cost area and length.
constexpr double ColumnGap = 64;
constexpr double BandGap = 120;
// Bands are folded until the drawing is about this much wider than high.
constexpr double WantedAspect = 1.3;
// Layers are tried as rows too when their columns are more than this much taller than
// wide or wider than tall.
constexpr double MostElongation = 3;
// A link across ranks takes a stand-in box of this size on each rank between.
constexpr double StandInSize = 8;
constexpr long long MostStandInsPerBox = 16;
constexpr double StandInGap = 16;
// Past this drawing area over box area a ranked drawing is tried with stand-ins only
// for links ShortLinkRanks ranks long or less.
constexpr double MostAreaRatio = 5.5;
constexpr int ShortLinkRanks = 2;
// The band the columns keep to, over the tallest column's height. Layers by hops keep to
// the tallest column itself: their columns spread wide otherwise, the drawing growing
// taller than screen proportions allow.
constexpr double BandSlack = 1.15;
constexpr double TightBandSlack = 1.0;
constexpr int MostSweeps = 16;
constexpr int SweepsWithoutGain = 4;
constexpr int PlacementPasses = 6;
constexpr int MostSiftPasses = 4;
// Rings of more boxes keep the order of the walk: sifting them costs the cube of their size.
constexpr int MostRingSifted = 300;

// Lines passing a column need less room between them than boxes do.
double gapBetween(const LayoutNode &a, const LayoutNode &b)
{
    if (a.standIn && b.standIn)
        return StandInGap;
    return a.standIn || b.standIn ? (RowGap + StandInGap) / 2 : RowGap;
}

// Breadth-first hop counts from start; -1 where unreached. Returns the visit order.
std::vector<int> walk(const NeighbourLists &neighbours, int start, std::vector<int> &depth)
{
    const int n = int(neighbours.size());
    depth.assign(n, -1);
    std::vector<int> queue{start};
    depth[start] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        for (int next : neighbours[node]) {
            if (depth[next] < 0) {
                depth[next] = depth[node] + 1;
                queue.push_back(next);
            }
        }
    }
    return queue;
}

// A node at the far end of the component: the last one a walk from the busiest node
// reaches, so that the layers from it are many and narrow rather than few and wide.
int peripheralNode(const QList<LayoutNode> &nodes, const NeighbourLists &neighbours)
{
    int busiest = 0;
    for (int i = 1; i < nodes.size(); ++i) {
        if (nodes[i].degree > nodes[busiest].degree)
            busiest = i;
    }
    std::vector<int> depth;
    const std::vector<int> order = walk(neighbours, busiest, depth);
    return order.back();
}

std::vector<int> positionsIn(const QList<QList<int>> &layers, int n)
{
    std::vector<int> position(n, 0);
    for (const QList<int> &layer : layers) {
        for (int k = 0; k < layer.size(); ++k)
            position[layer[k]] = k;
    }
    return position;
}

// One sweep: each layer from `first` towards `last` takes the order of its nodes' mean (or
// median) positions in the layer before it (as fractions of that layer's length); a node
// with no neighbour there keeps its own place.
void sweep(QList<QList<int>> &layers, const NeighbourLists &neighbours, const std::vector<int> &layerOf,
           std::vector<int> &position, int first, int last, int step, bool median)
{
    std::vector<double> key(position.size(), 0);
    std::vector<double> places;
    for (int l = first; l != last + step; l += step) {
        QList<int> &layer = layers[l];
        const int fixed = l - step;
        const double fixedSize = double(layers[fixed].size());
        if (fixedSize == 0)
            continue;
        for (int node : layer) {
            double sum = 0;
            int count = 0;
            places.clear();
            for (int next : neighbours[node]) {
                if (layerOf[next] == fixed) {
                    const double place = (position[next] + 0.5) / fixedSize;
                    sum += place;
                    places.push_back(place);
                    ++count;
                }
            }
            if (count > 0 && median) {
                std::sort(places.begin(), places.end());
                key[node] = count % 2 ? places[count / 2] : (places[count / 2 - 1] + places[count / 2]) / 2;
            } else {
                key[node] = count > 0 ? sum / count : (position[node] + 0.5) / double(layer.size());
            }
        }
        std::stable_sort(layer.begin(), layer.end(), [&](int a, int b) {
            if (key[a] != key[b])
                return key[a] < key[b];
            return position[a] < position[b];
        });
        for (int k = 0; k < layer.size(); ++k)
            position[layer[k]] = k;
    }
}

// Least-squares fit of a column's centres to their targets, keeping the order and the
// rows apart: pooled adjacent blocks over the targets less the least offsets.
void fitColumn(const QList<int> &column, const QList<LayoutNode> &nodes, const std::vector<double> &target,
               std::vector<double> &y, double bandTop, double bandBottom)
{
    const int k = int(column.size());
    if (k == 0)
        return;
    std::vector<double> offset(k, 0);
    for (int i = 1; i < k; ++i)
        offset[i] = offset[i - 1] + (nodes[column[i - 1]].height + nodes[column[i]].height) / 2
                    + gapBetween(nodes[column[i - 1]], nodes[column[i]]);
    struct Block
    {
        double sum;
        int count;
        double mean() const { return sum / count; }
    };
    std::vector<Block> blocks;
    blocks.reserve(k);
    for (int i = 0; i < k; ++i) {
        blocks.push_back({target[column[i]] - offset[i], 1});
        while (blocks.size() >= 2 && blocks[blocks.size() - 2].mean() > blocks.back().mean()) {
            const Block last = blocks.back();
            blocks.pop_back();
            blocks.back().sum += last.sum;
            blocks.back().count += last.count;
        }
    }
    // Held within the band: the fit clamped to the bounds is the best fit within them.
    const double lowest = bandTop + nodes[column.first()].height / 2;
    const double highest = std::max(lowest, bandBottom - nodes[column.last()].height / 2 - offset[k - 1]);
    int i = 0;
    for (const Block &block : blocks) {
        const double base = std::clamp(block.mean(), lowest, highest);
        for (int c = 0; c < block.count; ++c, ++i)
            y[column[i]] = base + offset[i];
    }
}

// Each column's centres level with its neighbours in the columns beside it, in passes
// down and up the layers.
std::vector<double> placeInColumns(double bandSlack, const QList<QList<int>> &layers, const QList<LayoutNode> &nodes,
                                   const NeighbourLists &neighbours, const std::vector<int> &layerOf)
{
    const int n = int(nodes.size());
    std::vector<double> y(n, 0);
    std::vector<double> target(n, 0);
    // Every column stays within a band a little taller than the tallest column stacked,
    // so that columns drifting up and down do not leave the drawing's corners empty.
    double tallest = 0;
    for (const QList<int> &column : layers) {
        stackColumn(column, nodes, y);
        if (!column.isEmpty()) {
            const double extent = y[column.last()] + nodes[column.last()].height / 2
                                  - (y[column.first()] - nodes[column.first()].height / 2);
            tallest = std::max(tallest, extent);
        }
    }
    const double bandHalf = tallest * bandSlack / 2;
    const int count = int(layers.size());
    for (int pass = 0; pass < PlacementPasses; ++pass) {
        const bool down = pass % 2 == 0;
        const bool both = pass >= 2;
        for (int step = 0; step < count; ++step) {
            const int l = down ? step : count - 1 - step;
            for (int node : layers[l]) {
                double sum = 0;
                int linked = 0;
                for (int next : neighbours[node]) {
                    const int other = layerOf[next];
                    if ((down || both) && other == l - 1) {
                        sum += y[next];
                        ++linked;
                    }
                    if ((!down || both) && other == l + 1) {
                        sum += y[next];
                        ++linked;
                    }
                }
                target[node] = linked > 0 ? sum / linked : y[node];
            }
            fitColumn(layers[l], nodes, target, y, -bandHalf, bandHalf);
        }
    }
    return y;
}

struct Column
{
    double width = 0;
    double top = 0;
    double bottom = 0;
    double gapAfter = 0; // to the next column of the run
};

// Width and height of the columns folded into bands of `perBand` columns.
std::pair<double, double> foldedExtent(const std::vector<Column> &columns, int perBand)
{
    const int count = int(columns.size());
    double width = 0;
    double height = 0;
    for (int start = 0; start < count; start += perBand) {
        const int end = std::min(count, start + perBand);
        double bandWidth = 0;
        double top = columns[start].top;
        double bottom = columns[start].bottom;
        for (int c = start; c < end; ++c) {
            bandWidth += columns[c].width + (c + 1 < end ? columns[c].gapAfter : 0);
            top = std::min(top, columns[c].top);
            bottom = std::max(bottom, columns[c].bottom);
        }
        width = std::max(width, bandWidth);
        height += bottom - top + (start > 0 ? BandGap : 0);
    }
    return {width, height};
}

// Columns per band: the folding whose drawing comes nearest to the wanted proportions.
int columnsPerBand(const std::vector<Column> &columns, double wantedAspect)
{
    const int count = int(columns.size());
    int best = count;
    double bestMiss = HUGE_VAL;
    int previous = 0;
    for (int bands = 1; bands <= count; ++bands) {
        const int perBand = (count + bands - 1) / bands;
        if (perBand == previous)
            continue;
        previous = perBand;
        const auto [width, height] = foldedExtent(columns, perBand);
        const double aspect = width / std::max(height, 1.0);
        const double miss = std::abs(std::log(aspect / wantedAspect));
        if (miss < bestMiss) {
            bestMiss = miss;
            best = perBand;
        }
        // More bands only make it taller.
        if (aspect < wantedAspect)
            break;
    }
    return best;
}

// Places the ordered layers as columns from left to right (folded into bands), in a
// frame whose x runs along the layers; wantedAspect is the frame's width over height.
void placeLayers(QList<LayoutNode> &nodes, const NeighbourLists &neighbours, const QList<QList<int>> &layers,
                 const std::vector<int> &layerOf, double wantedAspect, double bandSlack)
{
    const int count = int(layers.size());
    const std::vector<double> y = placeInColumns(bandSlack, layers, nodes, neighbours, layerOf);

    std::vector<Column> columns(count);
    for (int l = 0; l < count; ++l) {
        Column &column = columns[l];
        column.top = HUGE_VAL;
        column.bottom = -HUGE_VAL;
        for (int node : layers[l]) {
            column.width = std::max(column.width, nodes[node].width);
            column.top = std::min(column.top, y[node] - nodes[node].height / 2);
            column.bottom = std::max(column.bottom, y[node] + nodes[node].height / 2);
        }
        column.gapAfter = ColumnGap;
    }

    // Bands run alternately left and right, each starting under the end of the one
    // before, so that the lines between two bands are short.
    const int perBand = columnsPerBand(columns, wantedAspect);
    double edge = 0; // where the next column's near side stands
    double bandTop = 0;
    for (int start = 0, band = 0; start < count; start += perBand, ++band) {
        const int end = std::min(count, start + perBand);
        const bool rightwards = band % 2 == 0;
        double top = HUGE_VAL;
        double bottom = -HUGE_VAL;
        for (int l = start; l < end; ++l) {
            top = std::min(top, columns[l].top);
            bottom = std::max(bottom, columns[l].bottom);
        }
        const double shift = bandTop - top;
        for (int l = start; l < end; ++l) {
            const double half = columns[l].width / 2;
            const double centre = rightwards ? edge + half : edge - half;
            for (int node : layers[l]) {
                nodes[node].centreX = centre;
                nodes[node].centreY = y[node] + shift;
            }
            if (l + 1 < end)
                edge = rightwards ? centre + half + columns[l].gapAfter : centre - half - columns[l].gapAfter;
            else
                edge = rightwards ? centre + half : centre - half;
        }
        bandTop += bottom - top + BandGap;
    }
}

// The drawing's bounding box over the boxes' own area.
double areaRatio(const QList<LayoutNode> &nodes)
{
    double boxes = 0;
    for (const LayoutNode &node : nodes) {
        if (!node.standIn)
            boxes += node.width * node.height;
    }
    const QRectF box = nodesBoundingBox(nodes);
    return boxes > 0 ? box.width() * box.height() / boxes : 0;
}

// How far the drawing's width over height lies from the wanted proportions.
double aspectMiss(const QList<LayoutNode> &nodes)
{
    const QRectF box = nodesBoundingBox(nodes);
    const double aspect = box.width() / std::max(box.height(), 1.0);
    return std::abs(std::log(std::max(aspect, 1e-9) / WantedAspect));
}

// The layers as columns, and as rows too when the columns stand beyond screen
// proportions; the placement nearer to the wanted proportions is kept.
void placeBothWays(QList<LayoutNode> &nodes, const NeighbourLists &neighbours, const QList<QList<int>> &layers,
                   const std::vector<int> &layerOf, double bandSlack = BandSlack)
{
    placeLayers(nodes, neighbours, layers, layerOf, WantedAspect, bandSlack);
    const double columnsMiss = aspectMiss(nodes);
    const QRectF box = nodesBoundingBox(nodes);
    const double aspect = box.width() / std::max(box.height(), 1.0);
    if (aspect >= 1 / MostElongation && aspect <= MostElongation)
        return;
    QList<LayoutNode> turned = nodes;
    for (LayoutNode &node : turned)
        std::swap(node.width, node.height);
    placeLayers(turned, neighbours, layers, layerOf, 1 / WantedAspect, bandSlack);
    for (LayoutNode &node : turned) {
        std::swap(node.width, node.height);
        std::swap(node.centreX, node.centreY);
    }
    if (aspectMiss(turned) < columnsMiss) {
        for (int i = 0; i < nodes.size(); ++i) {
            nodes[i].centreX = turned[i].centreX;
            nodes[i].centreY = turned[i].centreY;
        }
    }
}

} // namespace

void stackColumn(const QList<int> &column, const QList<LayoutNode> &nodes, std::vector<double> &y)
{
    double height = 0;
    for (int k = 0; k < column.size(); ++k)
        height += nodes[column[k]].height + (k > 0 ? gapBetween(nodes[column[k - 1]], nodes[column[k]]) : 0);
    double top = -height / 2;
    for (int k = 0; k < column.size(); ++k) {
        const int node = column[k];
        if (k > 0)
            top += gapBetween(nodes[column[k - 1]], nodes[node]);
        y[node] = top + nodes[node].height / 2;
        top += nodes[node].height;
    }
}

long long layerCrossings(const QList<QList<int>> &layers, const NeighbourLists &neighbours,
                         const std::vector<int> &layerOf)
{
    const std::vector<int> position = positionsIn(layers, int(layerOf.size()));
    long long crossings = 0;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> tree;
    for (int l = 0; l + 1 < layers.size(); ++l) {
        pairs.clear();
        for (int node : layers[l]) {
            for (int next : neighbours[node]) {
                if (layerOf[next] == l + 1)
                    pairs.emplace_back(position[node], position[next]);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        // Counts, for each link, the earlier links that end further down: a Fenwick tree
        // over the positions in the lower layer.
        const int size = int(layers[l + 1].size());
        tree.assign(size + 1, 0);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            long long atOrBefore = 0;
            for (int i = pairs[k].second + 1; i > 0; i -= i & -i)
                atOrBefore += tree[i];
            crossings += static_cast<long long>(k) - atOrBefore;
            for (int i = pairs[k].second + 1; i <= size; i += i & -i)
                ++tree[i];
        }
    }
    return crossings;
}

void orderLayers(QList<QList<int>> &layers, const NeighbourLists &neighbours, const std::vector<int> &layerOf,
                 bool withMedians)
{
    const int count = int(layers.size());
    if (count < 2)
        return;
    std::vector<int> position = positionsIn(layers, int(layerOf.size()));
    QList<QList<int>> best = layers;
    long long fewest = layerCrossings(layers, neighbours, layerOf);
    int withoutGain = 0;
    for (int s = 0; s < MostSweeps && fewest > 0 && withoutGain < SweepsWithoutGain; ++s) {
        // Every other pair of sweeps by medians, where asked: a median ignores the one
        // far neighbour that pulls a mean across the layer.
        const bool median = withMedians && (s / 2) % 2 == 1;
        if (s % 2 == 0)
            sweep(layers, neighbours, layerOf, position, 1, count - 1, 1, median);
        else
            sweep(layers, neighbours, layerOf, position, count - 2, 0, -1, median);
        const long long crossings = layerCrossings(layers, neighbours, layerOf);
        if (crossings < fewest) {
            fewest = crossings;
            best = layers;
            withoutGain = 0;
        } else {
            ++withoutGain;
        }
    }
    layers = best;
}

namespace {

// What one layer's order costs and how a swap of two neighbours in it changes that: the
// crossings of the links to the layers either side, and each link within the layer as
// many crossings as the links it passes on its cheaper side (it is drawn beside the column
// past every box between its ends).
class LayerCost
{
public:
    LayerCost(const QList<int> &layer, const NeighbourLists &neighbours, const std::vector<int> &layerOf,
              const std::vector<int> &position, int l)
        : m_layer(layer), m_neighbours(neighbours), m_layerOf(layerOf), m_position(position), m_l(l)
    {
        const int size = int(layer.size());
        m_before.assign(size + 1, 0);
        m_after.assign(size + 1, 0);
        for (int k = 0; k < size; ++k)
            setPrefix(k);
    }

    // The change of cost when the boxes at k and k + 1 trade places (before the swap).
    long long swapGain(int k) const
    {
        const int u = m_layer[k];
        const int v = m_layer[k + 1];
        long long kept = 0;
        long long swapped = 0;
        for (int side : {m_l - 1, m_l + 1}) {
            for (int a : m_neighbours[u]) {
                if (m_layerOf[a] != side)
                    continue;
                for (int b : m_neighbours[v]) {
                    if (m_layerOf[b] != side)
                        continue;
                    if (m_position[a] > m_position[b])
                        ++kept;
                    else if (m_position[a] < m_position[b])
                        ++swapped;
                }
            }
        }
        // Links within the layer from u or v to a third box: v (or u) passes in or out of
        // their span.
        for (int w : m_neighbours[u]) {
            if (w == v || m_layerOf[w] != m_l)
                continue;
            const int p = m_position[w];
            kept += spanCost(std::min(p, k), std::max(p, k));
            swapped += spanCost(std::min(p, k + 1), std::max(p, k + 1), k, k + 1);
        }
        for (int w : m_neighbours[v]) {
            if (w == u || m_layerOf[w] != m_l)
                continue;
            const int p = m_position[w];
            kept += spanCost(std::min(p, k + 1), std::max(p, k + 1));
            swapped += spanCost(std::min(p, k), std::max(p, k), k, k + 1);
        }
        // Two links within the layer, one from u and one from v, whose spans interleave
        // run beside the column across each other; the swap is the only thing that changes
        // whether they do.
        for (int w : m_neighbours[u]) {
            if (w == v || m_layerOf[w] != m_l)
                continue;
            for (int z : m_neighbours[v]) {
                if (z == u || z == w || m_layerOf[z] != m_l)
                    continue;
                kept += interleave(k, m_position[w], k + 1, m_position[z]) ? 1 : 0;
                swapped += interleave(k + 1, m_position[w], k, m_position[z]) ? 1 : 0;
            }
        }
        return kept - swapped;
    }

    // Updates the sums after the boxes at k and k + 1 traded places in the layer.
    void swapped(int k) { setPrefix(k); }

private:
    static bool interleave(int a, int b, int c, int d)
    {
        const auto inside = [](int x, int low, int high) { return x > std::min(low, high) && x < std::max(low, high); };
        return inside(c, a, b) != inside(d, a, b);
    }

    int degreeTo(int node, int side) const
    {
        int count = 0;
        for (int next : m_neighbours[node])
            count += m_layerOf[next] == side ? 1 : 0;
        return count;
    }

    void setPrefix(int k)
    {
        m_before[k + 1] = m_before[k] + degreeTo(m_layer[k], m_l - 1);
        m_after[k + 1] = m_after[k] + degreeTo(m_layer[k], m_l + 1);
    }

    // A link within the layer between positions low and high: the boxes strictly between
    // have their links on one side or the other; with trade, the boxes at a and b are
    // counted as having traded places.
    long long spanCost(int low, int high, int a = -1, int b = -1) const
    {
        if (high - low < 2)
            return 0;
        long long before = m_before[high] - m_before[low + 1];
        long long after = m_after[high] - m_after[low + 1];
        if (a >= 0) {
            // Only the box at a or b that now lies between counts, and it is the other one.
            const auto at = [&](int k) { return m_layer[k == a ? b : a]; };
            for (int k : {a, b}) {
                const bool inside = k > low && k < high;
                if (!inside)
                    continue;
                before += degreeTo(at(k), m_l - 1) - degreeTo(m_layer[k], m_l - 1);
                after += degreeTo(at(k), m_l + 1) - degreeTo(m_layer[k], m_l + 1);
            }
        }
        return std::min(before, after);
    }

    const QList<int> &m_layer;
    const NeighbourLists &m_neighbours;
    const std::vector<int> &m_layerOf;
    const std::vector<int> &m_position;
    const int m_l;
    std::vector<long long> m_before;
    std::vector<long long> m_after;
};

} // namespace

void siftLayers(QList<QList<int>> &layers, const NeighbourLists &neighbours, const std::vector<int> &layerOf)
{
    std::vector<int> position = positionsIn(layers, int(layerOf.size()));
    for (int pass = 0; pass < MostSiftPasses; ++pass) {
        bool improved = false;
        for (int l = 0; l < layers.size(); ++l) {
            QList<int> &layer = layers[l];
            LayerCost cost(layer, neighbours, layerOf, position, l);
            const auto swapAt = [&](int k) {
                std::swap(layer[k], layer[k + 1]);
                position[layer[k]] = k;
                position[layer[k + 1]] = k + 1;
                cost.swapped(k);
            };
            const int size = int(layer.size());
            // Each box in turn tries every place of the layer, taking the one that costs least.
            const QList<int> order = layer;
            for (int node : order) {
                int at = position[node];
                const int home = at;
                long long change = 0;
                while (at > 0) {
                    change -= cost.swapGain(at - 1);
                    swapAt(at - 1);
                    --at;
                }
                long long best = change;
                int bestAt = 0;
                while (at + 1 < size) {
                    change -= cost.swapGain(at);
                    swapAt(at);
                    ++at;
                    if (change < best) {
                        best = change;
                        bestAt = at;
                    }
                }
                // The place of the least cost; the box's own unless another costs less.
                const int target = best < 0 ? bestAt : home;
                while (at > target) {
                    swapAt(at - 1);
                    --at;
                }
                if (target != home)
                    improved = true;
            }
        }
        if (!improved)
            break;
    }
}

void layoutComponentLayered(QList<LayoutNode> &nodes, const NeighbourLists &neighbours)
{
    const int n = int(nodes.size());
    if (n < 2)
        return;
    std::vector<int> layerOf;
    const std::vector<int> order = walk(neighbours, peripheralNode(nodes, neighbours), layerOf);
    int deepest = 0;
    for (int node : order)
        deepest = std::max(deepest, layerOf[node]);
    // Not expected in a component; kept in a last layer of their own.
    for (int i = 0; i < n; ++i) {
        if (layerOf[i] < 0)
            layerOf[i] = deepest + 1;
    }
    const int count = *std::max_element(layerOf.begin(), layerOf.end()) + 1;
    QList<QList<int>> layers(count);
    // Visit order: the children of earlier parents come first, as in a drawn tree.
    for (int node : order)
        layers[layerOf[node]].append(node);
    for (int i = 0; i < n; ++i) {
        if (layerOf[i] == deepest + 1 && count > deepest + 1)
            layers[deepest + 1].append(i);
    }
    // Layers by hops hold many links between boxes far apart in the layer before (a
    // sparse graph's cycles); medians keep such a link from pulling a box across.
    orderLayers(layers, neighbours, layerOf, true);

    placeBothWays(nodes, neighbours, layers, layerOf, TightBandSlack);
}

namespace {

// How strongly two boxes of the ring are held together by the rest of the component: each
// link not at the hub joins the ring boxes nearest its two ends (by hops that keep off the
// hub), shared out where several are nearest. Indexed by ring place.
std::vector<std::vector<double>> ringPull(const QList<int> &ring, const NeighbourLists &neighbours, int hub)
{
    const int n = int(neighbours.size());
    const int size = int(ring.size());
    // Multi-source walk from the ring: each box's distance and its nearest ring places.
    std::vector<int> depth(n, -1);
    std::vector<QList<int>> nearest(n);
    std::vector<int> queue;
    for (int k = 0; k < size; ++k) {
        depth[ring[k]] = 0;
        nearest[ring[k]] = {k};
        queue.push_back(ring[k]);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        for (int next : neighbours[node]) {
            if (next == hub)
                continue;
            if (depth[next] < 0) {
                depth[next] = depth[node] + 1;
                queue.push_back(next);
            }
            if (depth[next] == depth[node] + 1) {
                for (int k : nearest[node]) {
                    if (!nearest[next].contains(k))
                        nearest[next].append(k);
                }
            }
        }
    }
    std::vector<std::vector<double>> pull(size, std::vector<double>(size, 0));
    for (int a = 0; a < n; ++a) {
        if (a == hub || depth[a] < 0)
            continue;
        for (int b : neighbours[a]) {
            if (b <= a || b == hub || depth[b] < 0)
                continue;
            const double share = 1.0 / (nearest[a].size() * nearest[b].size());
            for (int p : nearest[a]) {
                for (int q : nearest[b]) {
                    if (p != q) {
                        pull[p][q] += share;
                        pull[q][p] += share;
                    }
                }
            }
        }
    }
    return pull;
}

} // namespace

void siftRing(QList<int> &ring, const NeighbourLists &neighbours, int hub)
{
    const int size = int(ring.size());
    if (size < 4)
        return;
    const std::vector<std::vector<double>> pull = ringPull(ring, neighbours, hub);
    // order[i] is the ring place (index into pull) standing at i round the circle.
    std::vector<int> order(size);
    std::iota(order.begin(), order.end(), 0);
    const auto apart = [size](int i, int j) {
        const int d = std::abs(i - j);
        return std::min(d, size - d);
    };
    for (int pass = 0; pass < MostSiftPasses; ++pass) {
        bool moved = false;
        for (int place = 0; place < size; ++place) {
            const int from = int(std::find(order.begin(), order.end(), place) - order.begin());
            std::vector<int> rest = order;
            rest.erase(rest.begin() + from);
            // The cost of standing at i of the circle with the others after it moved on.
            const auto costAt = [&](int i) {
                double cost = 0;
                for (int j = 0; j < size - 1; ++j) {
                    const double w = pull[place][rest[j]];
                    if (w != 0)
                        cost += w * apart(i, j < i ? j : j + 1);
                }
                return cost;
            };
            const double own = costAt(from);
            double best = own;
            int bestAt = from;
            for (int i = 0; i < size; ++i) {
                const double cost = costAt(i);
                if (cost < best - 1e-9) {
                    best = cost;
                    bestAt = i;
                }
            }
            if (bestAt != from) {
                rest.insert(rest.begin() + bestAt, place);
                order = rest;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    QList<int> sifted;
    sifted.reserve(size);
    for (int place : order)
        sifted.append(ring[place]);
    ring = sifted;
}

bool layoutComponentAroundHub(QList<LayoutNode> &nodes, const NeighbourLists &neighbours,
                              const QList<LayoutLink> &links, int hub)
{
    const int n = int(nodes.size());
    if (n < 3 || hub < 0 || hub >= n)
        return false;
    std::vector<int> layerOf;
    const std::vector<int> order = walk(neighbours, hub, layerOf);
    if (int(order.size()) != n)
        return false;
    const int count = layerOf[order.back()] + 1;
    if (count < 2)
        return false;
    QList<QList<int>> layers(count);
    for (int node : order)
        layers[layerOf[node]].append(node);
    // The ring in the order a depth-first walk round the rest of the component meets its
    // boxes: boxes linked through the farther layers come out next to each other.
    {
        std::vector<char> seen(n, 0);
        seen[hub] = 1;
        QList<int> ring;
        std::vector<std::pair<int, qsizetype>> stack;
        for (int root : layers[1]) {
            if (seen[root])
                continue;
            seen[root] = 1;
            ring.append(root);
            stack.emplace_back(root, 0);
            while (!stack.empty()) {
                auto &[node, next] = stack.back();
                if (next == neighbours[node].size()) {
                    stack.pop_back();
                    continue;
                }
                const int other = neighbours[node][next++];
                if (seen[other])
                    continue;
                seen[other] = 1;
                if (layerOf[other] == 1)
                    ring.append(other);
                stack.emplace_back(other, 0);
            }
        }
        if (ring.size() <= MostRingSifted)
            siftRing(ring, neighbours, hub);
        layers[1] = ring;
        // The farther layers ordered after the ring, which stays as it is.
        QList<QList<int>> farther = layers.mid(1);
        std::vector<int> fartherOf(n, -1);
        for (int i = 0; i < n; ++i)
            fartherOf[i] = layerOf[i] - 1;
        orderLayers(farther, neighbours, fartherOf, true);
        for (int l = 1; l < count; ++l)
            layers[l] = farther[l - 1];
    }

    // The ring of the hub's neighbours, taken as a circle, is cut in two arcs: one runs down
    // the hub's right side, the other on up its left, and every farther box takes the side
    // most of its links to the layer before lead to (on equal counts, that of the first such
    // neighbour in the ring's order). Of the cuts that keep the two sides' heights near each
    // other, the one with the fewest links from one side to the other stands: each of them
    // has to go round the hub.
    const std::vector<int> position = positionsIn(layers, n);
    const QList<int> ring = layers[1];
    const int ringSize = int(ring.size());
    double total = 0;
    for (int node : ring)
        total += nodes[node].height + RowGap;
    std::vector<int> side(n, 0);
    std::vector<int> bestSide;
    long long fewest = -1;
    int bestStart = 0;
    for (int start = 0; start < ringSize; ++start) {
        // The first arc from start, as near half the height as it comes.
        int length = 0;
        double height = 0;
        while (length < ringSize
               && height + (nodes[ring[(start + length) % ringSize]].height + RowGap) / 2 < total / 2)
            height += nodes[ring[(start + length++) % ringSize]].height + RowGap;
        length = std::clamp(length, 1, ringSize);
        for (int k = 0; k < ringSize; ++k) {
            const int node = ring[(start + k) % ringSize];
            side[node] = k < length ? 1 : -1;
        }
        const auto rank = [&](int node) { return (position[node] - start + ringSize) % ringSize; };
        for (int l = 2; l < count; ++l) {
            for (int node : layers[l]) {
                int votes = 0;
                int first = -1;
                for (int next : neighbours[node]) {
                    if (layerOf[next] != l - 1)
                        continue;
                    votes += side[next];
                    if (first < 0 || (l == 2 ? rank(next) < rank(first) : position[next] < position[first]))
                        first = next;
                }
                side[node] = votes > 0 ? 1 : (votes < 0 ? -1 : side[first]);
            }
        }
        long long across = 0;
        for (int node = 0; node < n; ++node) {
            for (int next : neighbours[node]) {
                if (next > node && side[next] * side[node] < 0)
                    ++across;
            }
        }
        if (fewest < 0 || across < fewest) {
            fewest = across;
            bestSide = side;
            bestStart = start;
        }
    }
    side = bestSide;
    // The ring from the cut, so that each side keeps the order the layers were given.
    for (int k = 0; k < ringSize; ++k)
        layers[1][k] = ring[(bestStart + k) % ringSize];

    // The sides' orders count parallel links once each: every one of them is drawn.
    NeighbourLists perLink(n);
    for (const LayoutLink &link : links) {
        if (link.first == link.second || link.first < 0 || link.second < 0 || link.first >= n || link.second >= n)
            continue;
        perLink[link.first].append(link.second);
        perLink[link.second].append(link.first);
    }
    nodes[hub].centreX = 0;
    nodes[hub].centreY = 0;
    for (int s : {1, -1}) {
        QList<QList<int>> sideLayers{QList<int>{hub}};
        std::vector<int> sideLayerOf(n, -2);
        sideLayerOf[hub] = 0;
        for (int l = 1; l < count; ++l) {
            QList<int> column;
            for (int node : layers[l]) {
                if (side[node] == s)
                    column.append(node);
            }
            if (column.isEmpty())
                break;
            // The left side runs upwards.
            if (s < 0)
                std::reverse(column.begin(), column.end());
            for (int node : column)
                sideLayerOf[node] = l;
            sideLayers.append(column);
        }
        siftLayers(sideLayers, perLink, sideLayerOf);
        const std::vector<double> y = placeInColumns(BandSlack, sideLayers, nodes, neighbours, sideLayerOf);
        const double shift = -y[hub];
        double edge = nodes[hub].width / 2 + ColumnGap;
        for (int l = 1; l < sideLayers.size(); ++l) {
            double width = 0;
            for (int node : sideLayers[l])
                width = std::max(width, nodes[node].width);
            for (int node : sideLayers[l]) {
                nodes[node].centreX = s * (edge + width / 2);
                nodes[node].centreY = y[node] + shift;
            }
            edge += width + ColumnGap;
        }
    }
    return true;
}

// Moves the ranks so that the links span as few ranks in all as the directions allow
// (each child at least one rank below its parent): a spanning tree of links that span
// one rank is improved by exchanging a tree link for another while that shortens the
// total. A hub's children then sit on the ranks just below it, not wherever their other
// parents pushed them, and its links cross few ranks. The rounds stop within a budget of
// work so that very large components keep their cost; every choice is by index, so the
// result is the same every time.
static void tightenRanks(const std::vector<std::vector<int>> &children, std::vector<int> &rank)
{
    const int n = int(rank.size());
    if (n < 2)
        return;
    std::vector<std::pair<int, int>> links;
    for (int a = 0; a < n; ++a) {
        for (int b : children[a])
            links.emplace_back(a, b);
    }
    const int m = int(links.size());
    std::vector<std::vector<int>> incident(n);
    for (int e = 0; e < m; ++e) {
        incident[links[e].first].push_back(e);
        incident[links[e].second].push_back(e);
    }
    const auto slack = [&](int e) { return rank[links[e].second] - rank[links[e].first] - 1; };
    const auto otherEnd = [&](int e, int node) { return links[e].first == node ? links[e].second : links[e].first; };

    // A tree of links without slack, grown from box 0; where none reaches further, the
    // tree shifts by the least slack of a link leaving it.
    std::vector<char> treeLink(m, 0);
    // The end of tree link e across from node, marked seen and ranked beside node (a tree
    // link spans one rank); -1 where e is no tree link or that end was seen.
    const auto reachOver = [&](int e, int node, std::vector<char> &seen) {
        if (!treeLink[e])
            return -1;
        const int other = otherEnd(e, node);
        if (seen[other])
            return -1;
        seen[other] = 1;
        rank[other] = links[e].first == node ? rank[node] + 1 : rank[node] - 1;
        return other;
    };
    std::vector<char> treeNode(n, 0);
    std::vector<int> stack;
    int inTree = 1;
    treeNode[0] = 1;
    const auto grow = [&](int from) {
        stack.assign(1, from);
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            for (int e : incident[node]) {
                const int other = otherEnd(e, node);
                if (treeNode[other] || slack(e) != 0)
                    continue;
                treeNode[other] = 1;
                treeLink[e] = 1;
                ++inTree;
                stack.push_back(other);
            }
        }
    };
    grow(0);
    std::vector<int> members;
    while (inTree < n) {
        int best = -1;
        for (int e = 0; e < m; ++e) {
            if (treeNode[links[e].first] != treeNode[links[e].second] && (best < 0 || slack(e) < slack(best)))
                best = e;
        }
        if (best < 0)
            return; // not one component: leave the ranks as they are
        const int delta = treeNode[links[best].second] ? -slack(best) : slack(best);
        for (int i = 0; i < n; ++i) {
            if (treeNode[i])
                rank[i] += delta;
        }
        for (int i = 0; i < n; ++i) {
            if (treeNode[i])
                members.push_back(i);
        }
        for (int node : members)
            grow(node);
        members.clear();
    }

    std::vector<int> parentLink(n, -1);
    std::vector<int> lim(n, 0);
    std::vector<int> low(n, 0);
    std::vector<long long> balance(n, 0); // links out of the subtree less links into it
    std::vector<int> order;
    std::vector<std::size_t> next(n, 0);
    const long long budget = 40'000'000;
    const long long perRound = 3LL * (n + m);
    const long long rounds = std::min<long long>(8LL * n, budget / std::max<long long>(perRound, 1));
    int start = 0;
    for (long long round = 0; round < rounds; ++round) {
        // Ranks from the tree (every tree link spans one rank), a post-order numbering
        // and each subtree's balance, whose sign gives the tree link's cut value.
        std::fill(parentLink.begin(), parentLink.end(), -1);
        std::fill(next.begin(), next.end(), 0);
        int counter = 0;
        stack.assign(1, 0);
        low[0] = 0;
        std::vector<char> seen(n, 0);
        seen[0] = 1;
        while (!stack.empty()) {
            const int node = stack.back();
            if (next[node] == 0)
                low[node] = counter;
            bool descended = false;
            while (next[node] < incident[node].size()) {
                const int e = incident[node][next[node]++];
                const int other = reachOver(e, node, seen);
                if (other < 0)
                    continue;
                parentLink[other] = e;
                stack.push_back(other);
                descended = true;
                break;
            }
            if (descended)
                continue;
            stack.pop_back();
            lim[node] = counter++;
            long long sum = 0;
            for (int e : incident[node])
                sum += links[e].first == node ? 1 : -1;
            balance[node] += sum;
        }
        // Children are numbered before their parent, so their sums flow up in lim order.
        order.assign(n, 0);
        for (int i = 0; i < n; ++i)
            order[lim[i]] = i;
        for (int k = 0; k < n; ++k) {
            const int node = order[k];
            if (parentLink[node] < 0)
                continue;
            const int e = parentLink[node];
            const int parent = otherEnd(e, node);
            balance[parent] += balance[node];
        }
        // A tree link whose cut value is negative: the links across its cut pull the
        // other way more than it holds them.
        int leaving = -1;
        int sub = -1;
        for (int k = 0; k < n; ++k) {
            const int node = (start + k) % n;
            const int e = parentLink[node];
            if (e < 0)
                continue;
            const long long cut = links[e].first == node ? balance[node] : -balance[node];
            if (cut < 0) {
                leaving = e;
                sub = node;
                start = (node + 1) % n;
                break;
            }
        }
        std::fill(balance.begin(), balance.end(), 0);
        if (leaving < 0)
            break;
        const bool subIsTail = links[leaving].first == sub;
        const auto inSub = [&](int node) { return low[sub] <= lim[node] && lim[node] <= lim[sub]; };
        int entering = -1;
        for (int e = 0; e < m; ++e) {
            if (treeLink[e])
                continue;
            const bool tailIn = inSub(links[e].first);
            const bool headIn = inSub(links[e].second);
            // From the head side of the leaving link to its tail side.
            if (subIsTail ? (!tailIn && headIn) : (tailIn && !headIn)) {
                if (entering < 0 || slack(e) < slack(entering))
                    entering = e;
            }
        }
        if (entering < 0)
            break;
        treeLink[leaving] = 0;
        treeLink[entering] = 1;
    }
    // Ranks of the last tree, counted from 0.
    {
        std::fill(next.begin(), next.end(), 0);
        std::vector<char> seen(n, 0);
        stack.assign(1, 0);
        seen[0] = 1;
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            for (int e : incident[node]) {
                if (const int other = reachOver(e, node, seen); other >= 0)
                    stack.push_back(other);
            }
        }
    }
    const int lowest = *std::min_element(rank.begin(), rank.end());
    for (int &r : rank)
        r -= lowest;
}

// Places the ranked boxes. A link across several ranks, up to `longest` apart, runs
// through one stand-in box per rank between, so that the ordering sees it and the columns
// keep room for it; longer links are left to the routing. False where that would take
// too many stand-ins.
static bool placeRanks(QList<LayoutNode> &nodes, const std::vector<std::vector<int>> &children, const std::vector<int> &rank,
                int longest)
{
    const int n = int(nodes.size());
    long long standIns = 0;
    for (int a = 0; a < n; ++a) {
        for (int b : children[a]) {
            if (rank[b] - rank[a] <= longest)
                standIns += rank[b] - rank[a] - 1;
        }
    }
    if (standIns > MostStandInsPerBox * (long long)n)
        return false;
    const int total = n + int(standIns);
    QList<LayoutNode> all = nodes;
    all.reserve(total);
    NeighbourLists neighbours(total);
    std::vector<int> layerOf(rank.begin(), rank.end());
    layerOf.resize(total, 0);
    for (int a = 0; a < n; ++a) {
        for (int b : children[a]) {
            if (rank[b] - rank[a] > longest)
                continue;
            int previous = a;
            for (int r = rank[a] + 1; r < rank[b]; ++r) {
                const int standIn = int(all.size());
                LayoutNode node;
                node.width = StandInSize;
                node.height = StandInSize;
                node.standIn = true;
                all.append(node);
                layerOf[standIn] = r;
                neighbours[previous].append(standIn);
                neighbours[standIn].append(previous);
                previous = standIn;
            }
            neighbours[previous].append(b);
            neighbours[b].append(previous);
        }
    }
    for (QList<int> &list : neighbours)
        std::sort(list.begin(), list.end());

    int deepest = 0;
    for (int r : layerOf)
        deepest = std::max(deepest, r);
    QList<QList<int>> layers(deepest + 1);
    // Breadth first from the top ranks, so that boxes reached from one parent start together.
    {
        std::vector<bool> queued(total, false);
        std::vector<int> order;
        order.reserve(total);
        for (int i = 0; i < n; ++i) {
            if (rank[i] == 0) {
                queued[i] = true;
                order.push_back(i);
            }
        }
        for (std::size_t head = 0; head < order.size(); ++head) {
            for (int next : neighbours[order[head]]) {
                if (!queued[next]) {
                    queued[next] = true;
                    order.push_back(next);
                }
            }
        }
        for (int i = 0; i < total; ++i) {
            if (!queued[i])
                order.push_back(i);
        }
        for (int node : order)
            layers[layerOf[node]].append(node);
    }
    if (longest == INT_MAX) {
        // With a stand-in for every link, medians keep a hub's many links from dragging
        // the boxes of a rank across it; the order with fewer crossings is kept.
        QList<QList<int>> byMedians = layers;
        orderLayers(layers, neighbours, layerOf);
        orderLayers(byMedians, neighbours, layerOf, true);
        if (layerCrossings(byMedians, neighbours, layerOf) < layerCrossings(layers, neighbours, layerOf))
            layers = byMedians;
    } else {
        orderLayers(layers, neighbours, layerOf);
    }

    placeBothWays(all, neighbours, layers, layerOf);
    for (int i = 0; i < n; ++i) {
        nodes[i].centreX = all[i].centreX;
        nodes[i].centreY = all[i].centreY;
    }
    return true;
}

bool layoutComponentRanked(QList<LayoutNode> &nodes, const QList<LayoutLink> &links, bool shortLinks)
{
    const int n = int(nodes.size());
    if (n < 2)
        return false;
    // Each pair of linked boxes once, pointing from the referenced table to the one that
    // refers to it, the way a reader follows a schema down from its main tables.
    std::vector<std::vector<int>> children(n);
    {
        std::vector<std::pair<int, int>> pairs;
        for (const LayoutLink &link : links) {
            if (link.first < 0 || link.second < 0 || link.first >= n || link.second >= n || link.first == link.second)
                continue;
            pairs.emplace_back(link.first, link.second);
        }
        std::vector<std::pair<int, int>> seen;
        seen.reserve(pairs.size());
        for (const auto &[a, b] : pairs) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            seen.push_back(key);
        }
        std::vector<std::size_t> byKey(pairs.size());
        std::iota(byKey.begin(), byKey.end(), 0);
        std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t x, std::size_t y) { return seen[x] < seen[y]; });
        for (std::size_t k = 0; k < byKey.size(); ++k) {
            if (k > 0 && seen[byKey[k]] == seen[byKey[k - 1]])
                continue;
            children[pairs[byKey[k]].first].push_back(pairs[byKey[k]].second);
        }
        for (std::vector<int> &list : children)
            std::sort(list.begin(), list.end());
    }

    // Cycles are broken by turning the links that close them, found by a walk in index
    // order; the rest is acyclic.
    {
        std::vector<int> state(n, 0); // 0 unseen, 1 on the walk, 2 done
        std::vector<std::pair<int, std::size_t>> stack;
        std::vector<std::pair<int, int>> turned;
        for (int root = 0; root < n; ++root) {
            if (state[root] != 0)
                continue;
            state[root] = 1;
            stack.emplace_back(root, 0);
            while (!stack.empty()) {
                auto &[node, next] = stack.back();
                if (next < children[node].size()) {
                    const int child = children[node][next++];
                    if (state[child] == 1)
                        turned.emplace_back(node, child);
                    else if (state[child] == 0) {
                        state[child] = 1;
                        stack.emplace_back(child, 0);
                    }
                    continue;
                }
                state[node] = 2;
                stack.pop_back();
            }
        }
        for (const auto &[a, b] : turned) {
            children[a].erase(std::find(children[a].begin(), children[a].end(), b));
            children[b].insert(std::lower_bound(children[b].begin(), children[b].end(), a), a);
        }
    }

    // Ranks by the longest path from a box nothing points to; a box that only points
    // down then moves down to just above its nearest child.
    std::vector<int> parents(n, 0);
    for (int a = 0; a < n; ++a) {
        for (int b : children[a])
            ++parents[b];
    }
    std::vector<int> topo;
    topo.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (parents[i] == 0)
            topo.push_back(i);
    }
    std::vector<int> waiting = parents;
    for (std::size_t head = 0; head < topo.size(); ++head) {
        for (int child : children[topo[head]]) {
            if (--waiting[child] == 0)
                topo.push_back(child);
        }
    }
    if (int(topo.size()) != n)
        return false;
    std::vector<int> rank(n, 0);
    for (int node : topo) {
        for (int child : children[node])
            rank[child] = std::max(rank[child], rank[node] + 1);
    }
    for (auto it = topo.rbegin(); it != topo.rend(); ++it) {
        const int node = *it;
        if (parents[node] != 0 || children[node].empty())
            continue;
        int nearest = INT_MAX;
        for (int child : children[node])
            nearest = std::min(nearest, rank[child]);
        rank[node] = nearest - 1;
    }

    if (shortLinks)
        tightenRanks(children, rank);

    QList<LayoutNode> everyLink = nodes;
    const bool placedAll = placeRanks(everyLink, children, rank, INT_MAX);
    if (placedAll && areaRatio(everyLink) <= MostAreaRatio) {
        nodes = everyLink;
        return true;
    }
    // Links from hubs across dozens of ranks fill every column between with their
    // stand-ins; without them such a drawing takes far less room.
    QList<LayoutNode> shortOnly = nodes;
    const bool placedShort = placeRanks(shortOnly, children, rank, ShortLinkRanks);
    if (!placedAll && !placedShort)
        return false;
    nodes = placedShort && (!placedAll || areaRatio(shortOnly) < areaRatio(everyLink)) ? shortOnly : everyLink;
    return true;
}

} // namespace layout
