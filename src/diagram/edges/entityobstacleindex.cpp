/*
 * Files the scene rectangles of entity boxes into a uniform grid, so that an obstacle look-up
 * visits the cells its region covers instead of every box. The constructor copies the rectangles
 * once, and the cells hold indices into those copies, so answers are stale as soon as a box moves.
 * A look-up gathers indices from the cells, drops repeats by a stamp, tests the exact rectangles
 * and returns them inset. One index can be cached between look-ups by keptFor, while
 * ObstacleIndexScope installs a given one in EdgeItem for a limited time.
 */
#include "entityobstacleindex.h"

#include "edgeitem.h"
#include "entityitem.h"
#include "orthogonalsearch.h"
#include "routegeometry.h"

#include <QGraphicsScene>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A grid of more cells than this would cost more than it saves; one cell then holds all.
constexpr double MaxCells = 1 << 20;

// Look-ups over the same boxes before an index of them pays for itself: a single edit
// routes a few lines and asks a few times, where making the index lists every item.
constexpr int KeptIndexFrom = 32;

// Holds one scene at a time: look-ups that alternate between two scenes restart the count at each
// switch.
struct KeptIndex
{
    // Becomes null when the scene is destroyed, so a new scene at the same address is not taken
    // for the old one.
    QPointer<const QGraphicsScene> scene;
    quint64 generation = 0;
    int lookups = 0;
    std::unique_ptr<EntityObstacleIndex> index;
};

bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Closed extents: rectangles that only touch still meet.
bool meets(const QRectF &a, const QRectF &b)
{
    // Unlike QRectF::intersects, this accepts rectangles of zero width or height, such as the
    // region of a straight line.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

EntityObstacleIndex::EntityObstacleIndex(const QGraphicsScene *scene, const QList<EntityItem *> &entities)
    : m_scene(scene)
{
    static quint64 made = 0;
    m_serial = ++made;
    for (EntityItem *entity : entities) {
        if (!entity)
            continue;
        const QRectF rect = entity->sceneBoundingRect();
        if (isFiniteRect(rect))
            m_bounds = m_bounds.isNull() ? rect : m_bounds.united(rect);
        else
            m_unplaced.push_back(int(m_rects.size()));
        // Both lists grow together, so one index names the same box in m_items, m_rects, m_cells
        // and m_unplaced.
        m_items.append(entity);
        m_rects.append(rect);
    }
    // Without bounds there are no rows or columns, so look-ups must test m_bounds before they
    // compute a cell.
    if (m_bounds.isNull())
        return;
    double cell = CellSize;
    // Doubles the cell until the grid fits the cap. Bounds of 1,000,000 by 1,000,000 give about
    // 3.8 million cells at 512 but about 956,000 at 1,024, so 1,024 is used.
    while ((m_bounds.width() / cell + 1) * (m_bounds.height() / cell + 1) > MaxCells)
        cell *= 2;
    m_cellSize = cell;
    m_columns = int(m_bounds.width() / cell) + 1;
    m_rows = int(m_bounds.height() / cell) + 1;
    m_cells.resize(std::size_t(m_columns) * m_rows);
    const auto column = [&](double x) {
        return int(std::clamp((x - m_bounds.left()) / cell, 0.0, double(m_columns - 1)));
    };
    const auto row = [&](double y) { return int(std::clamp((y - m_bounds.top()) / cell, 0.0, double(m_rows - 1))); };
    for (qsizetype i = 0; i < m_rects.size(); ++i) {
        const QRectF &r = m_rects[i];
        if (!isFiniteRect(r))
            continue;
        // A box goes into every cell it overlaps: one from 500 to 1,100 right of the bounds' left
        // edge fills columns 0 to 2 at cell size 512. Look-ups therefore meet the same index more
        // than once.
        for (int y = row(r.top()); y <= row(r.bottom()); ++y) {
            for (int x = column(r.left()); x <= column(r.right()); ++x)
                m_cells[std::size_t(y) * m_columns + x].push_back(int(i));
        }
    }
}

QList<EntityItem *> EntityObstacleIndex::boxesOf(const QGraphicsScene *scene)
{
    QList<EntityItem *> boxes;
    if (!scene)
        return boxes;
    const QList<QGraphicsItem *> items = scene->items(Qt::DescendingOrder);
    for (QGraphicsItem *item : items) {
        if (item->type() == EntityItem::Type)
            boxes.append(static_cast<EntityItem *>(item));
    }
    return boxes;
}

// The first 31 calls for an unchanged scene return null and the 32nd builds the index. A later
// call that finds another generation or scene destroys it, so callers must not keep the pointer
// across such a change.
const EntityObstacleIndex *EntityObstacleIndex::keptFor(const QGraphicsScene *scene)
{
    // Tested before the static cache is touched, which has no lock of its own.
    if (!scene || QThread::currentThread() != scene->thread())
        return nullptr;
    static KeptIndex kept;
    const quint64 generation = EntityItem::placesGeneration();
    if (kept.scene != scene || kept.generation != generation) {
        kept.index.reset();
        kept.scene = scene;
        kept.generation = generation;
        kept.lookups = 0;
    }
    if (!kept.index && ++kept.lookups >= KeptIndexFrom)
        kept.index = std::make_unique<EntityObstacleIndex>(scene, boxesOf(scene));
    return kept.index.get();
}

QList<QRectF> EntityObstacleIndex::obstaclesIn(const QRectF &region, const QGraphicsItem *skipA,
                                               const QGraphicsItem *skipB) const
{
    return obstaclesIn(region, skipA, skipB, m_marks);
}

QList<QRectF> EntityObstacleIndex::obstaclesIn(const QRectF &region, const QGraphicsItem *skipA,
                                               const QGraphicsItem *skipB, Marks &marks) const
{
    QList<QRectF> obstacles;
    // Compares by pointer; as no stored item is null, a null skip leaves nothing out. Regions are
    // tested against the full rectangle, and the inset is applied only to the result.
    const auto keep = [&](qsizetype i) {
        if (m_items[i] != skipA && m_items[i] != skipB)
            obstacles.append(routing::insetObstacleRect(m_rects[i]));
    };
    if (!isFiniteRect(region)) {
        obstacles.reserve(m_rects.size());
        for (qsizetype i = 0; i < m_rects.size(); ++i)
            keep(i);
        return obstacles;
    }

    // Boxes whose rectangle is not finite are in no cell; look at them every time.
    std::vector<int> &found = marks.found;
    // These indices are in no cell, so the grid walk below cannot add them a second time.
    found.assign(m_unplaced.begin(), m_unplaced.end());
    if (!m_bounds.isNull() && meets(region, m_bounds)) {
        // A new stamp outdates all earlier marks without clearing them. The array is reset when it
        // was sized for another number of boxes, or when the stamp wraps to 0 and old marks could
        // match again.
        if (marks.seen.size() != std::size_t(m_rects.size()) || ++marks.stamp == 0) {
            marks.seen.assign(m_rects.size(), 0u);
            marks.stamp = 1;
        }
        // Clamped as doubles first: a far region must not overflow the conversion.
        const auto column = [&](double x) {
            return int(std::clamp((x - m_bounds.left()) / m_cellSize, 0.0, double(m_columns - 1)));
        };
        const auto row = [&](double y) {
            return int(std::clamp((y - m_bounds.top()) / m_cellSize, 0.0, double(m_rows - 1)));
        };
        for (int y = row(region.top()); y <= row(region.bottom()); ++y) {
            for (int x = column(region.left()); x <= column(region.right()); ++x) {
                for (int i : m_cells[std::size_t(y) * m_columns + x]) {
                    if (marks.seen[i] == marks.stamp)
                        continue;
                    marks.seen[i] = marks.stamp;
                    // Sharing a cell does not mean meeting the region, so the exact rectangle
                    // decides.
                    if (meets(region, m_rects[i]))
                        found.push_back(i);
                }
            }
        }
    }
    // Back into the given order.
    std::sort(found.begin(), found.end());
    obstacles.reserve(qsizetype(found.size()));
    for (int i : found)
        keep(i);
    return obstacles;
}

std::shared_ptr<const routing::SharedCornerLines> EntityObstacleIndex::cornerLines() const
{
    // Held while the lines are built, so threads that ask at the same time wait and receive the
    // same object.
    const std::lock_guard<std::mutex> lock(m_cornerLinesMutex);
    if (!m_cornerLines) {
        QList<QRectF> obstacles;
        obstacles.reserve(m_rects.size());
        // No box is skipped, since lines with different end boxes share the result; the inset
        // matches that of obstaclesIn.
        for (const QRectF &r : m_rects)
            obstacles.append(routing::insetObstacleRect(r));
        m_cornerLines = std::make_shared<const routing::SharedCornerLines>(obstacles, routing::SearchCosts().margin);
    }
    return m_cornerLines;
}

// Walks the grid as obstaclesIn does but needs no order, so it can stop at the first box beyond
// the limit: with most at 2, the third counted box ends it.
bool EntityObstacleIndex::holdsMoreThan(const QRectF &region, const QGraphicsItem *skipA,
                                        const QGraphicsItem *skipB, qsizetype most) const
{
    qsizetype count = 0;
    const auto counts = [&](qsizetype i) { return m_items[i] != skipA && m_items[i] != skipB; };
    if (!isFiniteRect(region)) {
        for (qsizetype i = 0; i < m_rects.size() && count <= most; ++i)
            count += counts(i) ? 1 : 0;
        return count > most;
    }
    for (int i : m_unplaced)
        count += counts(i) ? 1 : 0;
    if (count > most)
        return true;
    if (m_bounds.isNull() || !meets(region, m_bounds))
        return false;
    // Writes the index's own marks although the method is const, and takes none from the caller,
    // so it must not run on two threads at once.
    Marks &marks = m_marks;
    if (marks.seen.size() != std::size_t(m_rects.size()) || ++marks.stamp == 0) {
        marks.seen.assign(m_rects.size(), 0u);
        marks.stamp = 1;
    }
    const auto column = [&](double x) {
        return int(std::clamp((x - m_bounds.left()) / m_cellSize, 0.0, double(m_columns - 1)));
    };
    const auto row = [&](double y) {
        return int(std::clamp((y - m_bounds.top()) / m_cellSize, 0.0, double(m_rows - 1)));
    };
    for (int y = row(region.top()); y <= row(region.bottom()); ++y) {
        for (int x = column(region.left()); x <= column(region.right()); ++x) {
            for (int i : m_cells[std::size_t(y) * m_columns + x]) {
                if (marks.seen[i] == marks.stamp)
                    continue;
                marks.seen[i] = marks.stamp;
                // The count rises only for a box that meets the region and is not skipped.
                if (meets(region, m_rects[i]) && counts(i) && ++count > most)
                    return true;
            }
        }
    }
    return false;
}

// Reads the index in use before replacing it. The scope does not own either index: both must
// outlive it, and nested scopes must end in reverse order.
ObstacleIndexScope::ObstacleIndexScope(const EntityObstacleIndex *index)
    : m_previous(EdgeItem::obstacleIndex())
{
    EdgeItem::setObstacleIndex(index);
}

ObstacleIndexScope::~ObstacleIndexScope()
{
    EdgeItem::setObstacleIndex(m_previous);
}
