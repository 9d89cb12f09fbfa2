#pragma once

#include <QPointer>
#include <QtGlobal>

#include <memory>

QT_BEGIN_NAMESPACE
class QGraphicsScene;
class QObject;
QT_END_NAMESPACE

// The scene's tree of item areas, put back after a while without it (a load, a clear, a
// drag of many lines), or kept empty while a layout moves everything.

// The depth of the tree for this many items. Qt gives every item a leaf of its own, text
// cells included, and a diagram's cells outnumber its boxes and lines twenty to one: so
// deep a tree takes several times longer to build than one with a leaf for every few
// items, which answers look-ups as quickly.
int treeIndexDepthFor(qsizetype itemCount);

// Gives scene, now without an index, its tree back, with a depth for the items it holds
// and spanning its rectangle.
void putBackTreeIndex(QGraphicsScene *scene);

// While it lives, the scene keeps its tree of item areas but empties it: every item waits
// to be put back, so moving one updates nothing, and the tree is not built again until
// the hold ends and something looks up an area. Leaving the tree for no index instead
// sorts every item of the scene by stacking order, text cells included (300 ms at 10,000
// tables). A look-up during the hold still answers right; it builds the tree first.
// Holds of one scene nest: only the outermost acts.
class TreeIndexHold
{
public:
    explicit TreeIndexHold(QGraphicsScene *scene);
    ~TreeIndexHold();

    TreeIndexHold(const TreeIndexHold &) = delete;
    TreeIndexHold &operator=(const TreeIndexHold &) = delete;

    // Whether a hold is on the tree of scene.
    static bool holds(const QGraphicsScene *scene);

private:
    QPointer<QGraphicsScene> m_scene;
    const QGraphicsScene *m_held = nullptr;
    std::unique_ptr<QObject> m_timerBlock;
};
