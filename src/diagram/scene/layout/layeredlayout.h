#pragma once

#include "layoutnode.h"

#include <vector>

// Placement of a component without hubs as columns of breadth-first layers: the order
// inside each column keeps crossings between neighbouring columns few, each box stands
// level with the boxes it is linked to where the column allows, and a long run of
// columns folds back and forth into bands so that the drawing keeps screen proportions.
namespace layout {

// Stacks a column's nodes from the top, RowGap apart and centred on 0: each node's centre
// goes to y[node].
void stackColumn(const QList<int> &column, const QList<LayoutNode> &nodes, std::vector<double> &y);

// Crossings between the links of neighbouring layers, each layer in its given order.
long long layerCrossings(const QList<QList<int>> &layers, const NeighbourLists &neighbours,
                         const std::vector<int> &layerOf);

// Reorders every layer but the first by sweeps down and up the layers, each node taking
// the mean position of its neighbours in the layer just placed (withMedians: every other
// pair of sweeps the median position); keeps the order with the fewest crossings found.
// layerOf gives each node's layer.
void orderLayers(QList<QList<int>> &layers, const NeighbourLists &neighbours, const std::vector<int> &layerOf,
                 bool withMedians = false);

// Moves each node of every layer in turn to the place in its layer where the crossings
// with the layers either side are fewest, each link within a layer counted as crossing
// the links it passes on its cheaper side; passes go on while a node moves.
void siftLayers(QList<QList<int>> &layers, const NeighbourLists &neighbours, const std::vector<int> &layerOf);

// Places a connected component of at least two nodes; needs the neighbour lists.
void layoutComponentLayered(QList<LayoutNode> &nodes, const NeighbourLists &neighbours);

// Orders the ring of a hub's neighbours, taken as a circle, so that boxes the rest of the
// component links (directly or through farther boxes) stand near each other round it.
void siftRing(QList<int> &ring, const NeighbourLists &neighbours, int hub);

// Places a component around one hub: layers by hops from it, the ring of its neighbours
// running down its right side and on up its left, each farther box on the side of the
// boxes it is linked to. False, leaving the nodes as they were, where the hub cannot
// stand alone in the middle (no other layer, or nodes it does not reach). links are those
// the neighbour lists were built from.
bool layoutComponentAroundHub(QList<LayoutNode> &nodes, const NeighbourLists &neighbours,
                              const QList<LayoutLink> &links, int hub);

// Places a component in ranks that follow the links from the referenced box to the one
// that refers to it (cycles turned where a walk closes them), each link across several
// ranks held by stand-ins so that the order and the room between boxes count it. False,
// leaving the nodes as they were, where that would take too many stand-ins. shortLinks
// moves the ranks so that the links span as few ranks in all as their directions allow,
// instead of each box on the rank just below its lowest parent.
bool layoutComponentRanked(QList<LayoutNode> &nodes, const QList<LayoutLink> &links, bool shortLinks = false);

} // namespace layout
