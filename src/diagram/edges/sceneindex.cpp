#include "sceneindex.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

#include <algorithm>

int treeIndexDepthFor(qsizetype itemCount)
{
    constexpr int MinimumDepth = 5;
    // About 64 items a leaf: a long line sits in every leaf its bounds cross, and after a
    // layout of 10,000 tables, building a tree with 16 a leaf held the window 300-475 ms
    // (80 ms now); a look-up reads a few more items per leaf, which costs far less.
    constexpr int ItemsPerLeafLog2 = 6;
    int depth = 0;
    while (depth < 30 && (qsizetype(1) << depth) < itemCount)
        ++depth;
    return std::max(MinimumDepth, depth - ItemsPerLeafLog2);
}

namespace {

// Whether the tree holds item: Qt leaves out the children of an item that keeps them
// within its shape (a box's cells), however many there are.
bool heldByTree(const QGraphicsItem *item)
{
    constexpr auto keepsChildren = QGraphicsItem::ItemContainsChildrenInShape | QGraphicsItem::ItemClipsChildrenToShape;
    for (const QGraphicsItem *holder = item->parentItem(); holder; holder = holder->parentItem()) {
        if (holder->flags() & keepsChildren)
            return false;
    }
    return true;
}

} // namespace

void putBackTreeIndex(QGraphicsScene *scene)
{
    // Without an index the list is a copy; with one it would sort them all. Counting the
    // cells the tree leaves out made it deep enough that every long line sat in four
    // times the leaves, and the first paint after a layout of 10,000 tables rebuilt it for
    // over a second.
    const QList<QGraphicsItem *> items = scene->items();
    const qsizetype itemCount = std::count_if(items.cbegin(), items.cend(), heldByTree);
    scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene->setBspTreeDepth(treeIndexDepthFor(itemCount));
    // A new index learns the scene rectangle only from this signal; without it the tree
    // spans an empty rectangle, every item lands in the same few leaves, and a paint or a
    // look-up walks them all.
    emit scene->sceneRectChanged(scene->sceneRect());
}
