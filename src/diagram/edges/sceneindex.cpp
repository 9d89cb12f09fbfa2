#include "sceneindex.h"

#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>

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

qsizetype countHeldByTree(const QList<QGraphicsItem *> &items)
{
    return std::count_if(items.cbegin(), items.cend(), heldByTree);
}

QList<const QGraphicsScene *> &heldScenes()
{
    static QList<const QGraphicsScene *> scenes;
    return scenes;
}

// Keeps the tree's timer from building it again while the hold lasts: the timer fires
// every two seconds after a change, and a tree built midway would make every later move
// of a long line touch thousands of its leaves.
class IndexTimerBlock : public QObject
{
public:
    explicit IndexTimerBlock(QObject *index)
    {
        if (index)
            index->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Timer || QObject::eventFilter(watched, event);
    }
};

// The scene's tree index object: Qt makes it a child of the scene.
QObject *treeIndexOf(QGraphicsScene *scene)
{
    const QList<QObject *> children = scene->children();
    for (QObject *child : children) {
        if (child->inherits("QGraphicsSceneBspTreeIndex"))
            return child;
    }
    return nullptr;
}

} // namespace

void putBackTreeIndex(QGraphicsScene *scene)
{
    // Without an index the list is a copy; with one it would sort them all. Counting the
    // cells the tree leaves out made it deep enough that every long line sat in four
    // times the leaves, and the first paint after a layout of 10,000 tables rebuilt it for
    // over a second.
    const qsizetype itemCount = countHeldByTree(scene->items());
    scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene->setBspTreeDepth(treeIndexDepthFor(itemCount));
    // A new index learns the scene rectangle only from this signal; without it the tree
    // spans an empty rectangle, every item lands in the same few leaves, and a paint or a
    // look-up walks them all.
    emit scene->sceneRectChanged(scene->sceneRect());
}

TreeIndexHold::TreeIndexHold(QGraphicsScene *scene)
{
    if (!scene || scene->itemIndexMethod() != QGraphicsScene::BspTreeIndex || holds(scene))
        return;
    m_scene = scene;
    m_held = scene;
    heldScenes().append(scene);
    m_timerBlock = std::make_unique<IndexTimerBlock>(treeIndexOf(scene));
    // The tree learns the rectangle afresh and lets go of every item, unsorted.
    emit scene->sceneRectChanged(scene->sceneRect());
}

TreeIndexHold::~TreeIndexHold()
{
    if (!m_timerBlock)
        return;
    m_timerBlock.reset();
    heldScenes().removeOne(m_held);
    if (!m_scene || m_scene->itemIndexMethod() != QGraphicsScene::BspTreeIndex)
        return;
    // Unsorted: the tree would sort them all.
    const qsizetype itemCount = countHeldByTree(m_scene->items(Qt::SortOrder(-1)));
    m_scene->setBspTreeDepth(treeIndexDepthFor(itemCount));
}

bool TreeIndexHold::holds(const QGraphicsScene *scene)
{
    return scene && heldScenes().contains(scene);
}
