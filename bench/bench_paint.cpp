// One full paint of a large diagram with all of it in view, as after Fit all or an import:
// at that zoom a box's text is a few pixels high, and the paint is what the user waits for.
#include "bench.h"

#include "diagramgenerator.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "shownscene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMetaObject>

#include <ctime>

namespace {

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Paints the whole viewport at once, runs times; the milliseconds of each, and the
// thread's CPU time of each in cpu (a busy machine disturbs it less).
QList<double> fullPaints(bench::ShownScene &shown, int runs, QList<double> *cpu = nullptr)
{
    QList<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        const qint64 cpuStart = threadCpuNs();
        timer.start();
        shown.view.viewport()->repaint();
        ms.append(timer.nsecsElapsed() / 1e6);
        if (cpu)
            cpu->append((threadCpuNs() - cpuStart) / 1e6);
    }
    return ms;
}

void reportPaints(bench::ShownScene &shown, const QString &label)
{
    QList<double> cpu;
    bench::reportSpread(label, fullPaints(shown, 7, &cpu));
    bench::reportSpread(QStringLiteral("  CPU of it"), cpu);
}

// columns x rows boxes (boxRows rows each, or 3 to 8) and one and a half edges per box
// (half an edge with boxRows), routed by a load or left straight, in a 1280x800 view
// fitted to them.
void paintFitted(int columns, int rows, bool routed, int boxRows = 0)
{
    bench::loadBundledFontsQuietly();
    bench::ShownScene shown(QSize(1280, 800));
    diagramgenerator::DiagramPlan plan;
    plan.columns = columns;
    plan.rows = rows;
    plan.views = 0;
    plan.viewLinks = 0;
    plan.edges = boxRows ? columns * rows / 2 : columns * rows * 3 / 2;
    if (boxRows) {
        plan.fewestRows = boxRows;
        plan.mostRows = boxRows;
        plan.selfRelationships = 0;
    }
    if (routed) {
        // Made unrouted in a scene of its own: the load routes the lines on the pool.
        QJsonObject document;
        {
            ERScene source;
            diagramgenerator::buildDiagram(&source, plan);
            document = source.toJson();
        }
        shown.scene.loadFromJson(document);
    } else {
        diagramgenerator::buildDiagram(&shown.scene, plan);
    }
    int boxes = 0;
    int edges = 0;
    for (QGraphicsItem *item : shown.scene.items(Qt::SortOrder(-1))) {
        boxes += item->type() == EntityItem::Type ? 1 : 0;
        edges += item->type() == EdgeItem::Type ? 1 : 0;
    }
    QElapsedTimer first;
    first.start();
    QMetaObject::invokeMethod(&shown.view, "fitAll");
    fullPaints(shown, 1);
    bench::reportMs(QStringLiteral("fit and the first paint (the scene's index built)"), first.nsecsElapsed() / 1e6);
    bench::report(QStringLiteral("diagram"), QStringLiteral("%1 boxes, %2 edges, zoom %3")
                                                 .arg(boxes)
                                                 .arg(edges)
                                                 .arg(shown.view.transform().m11(), 0, 'f', 3));
    reportPaints(shown, QStringLiteral("full paint, all in view"));
    for (QGraphicsItem *item : shown.scene.items(Qt::SortOrder(-1))) {
        if (item->flags() & QGraphicsItem::ItemIsSelectable && !item->parentItem())
            item->setSelected(true);
    }
    QCoreApplication::processEvents();
    reportPaints(shown, QStringLiteral("full paint, all in view and selected"));
}

} // namespace

VELMORA_BENCH("paint-fitted", "one full paint of 2,000 boxes and 3,000 edges fitted into a 1280x800 view",
              [] { paintFitted(50, 40, true); });
VELMORA_BENCH("paint-fitted-20000",
              "one full paint of 20,000 boxes of 10 rows and 10,000 straight edges fitted into a 1280x800 view",
              [] { paintFitted(200, 100, false, 10); });
