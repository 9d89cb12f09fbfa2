// One table of very many columns as the user opens it: the diagram document read into a
// shown scene, the same table through the schema import's conversion, and the diagram file
// opened in the shown window (which also registers the table in the model). Each size is a
// workload of its own, so each runs in its own process.
#include "bench.h"
#include "shownscene.h"

#include "applicationsetup.h"
#include "busyspinnerwidget.h"
#include "entityitem.h"
#include "mainwindow.h"
#include "schemaimporter.h"
#include "scriptedprompts.h"
#include "uiseam.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both documents and the primary key constraint take their names from here, so the key's column
// name matches the column list.
QString columnName(int c)
{
    return u"column_%1"_s.arg(c);
}

// A diagram document with a single box and no edges, in the form the scene loads. Column 0 is the
// only key.
QJsonObject wideDocument(int columns)
{
    QJsonArray rows;
    for (int c = 0; c < columns; ++c) {
        rows.append(QJsonObject{{u"name"_s, columnName(c)},
                                {u"type"_s, c == 0 ? u"BIGINT"_s : u"VARCHAR(40)"_s},
                                {u"isPrimaryKey"_s, c == 0},
                                {u"isUniqueKey"_s, false},
                                {u"isForeignKey"_s, false}});
    }
    const QJsonObject entity{{u"id"_s, u"wide"_s}, {u"title"_s, u"wide_table"_s}, {u"x"_s, 0.0},
                             {u"y"_s, 0.0}, {u"attributes"_s, rows}};
    return QJsonObject{{u"version"_s, u"1.0"_s}, {u"type"_s, u"er-diagram"_s},
                       {u"entities"_s, QJsonArray{entity}}, {u"edges"_s, QJsonArray()},
                       {u"dialect"_s, u"PostgreSQL"_s}};
}

// The same width of table as wideDocument, but in the form the schema importer takes: the key is a
// separate constraint that names its column, not a flag on the column.
QJsonObject wideSchema(int columns)
{
    QJsonArray list;
    for (int c = 0; c < columns; ++c)
        list.append(QJsonObject{{u"name"_s, columnName(c)}, {u"type"_s, c == 0 ? u"INTEGER"_s : u"TEXT"_s},
                                {u"nullable"_s, c != 0}});
    const QJsonObject table{{u"name"_s, u"wide_table"_s}, {u"columns"_s, list}};
    const QJsonObject key{{u"type"_s, u"PRIMARY KEY"_s}, {u"table"_s, u"wide_table"_s},
                          {u"columns"_s, QJsonArray{columnName(0)}}};
    return QJsonObject{{u"meta"_s, QJsonObject{{u"dialect"_s, u"postgresql"_s}}},
                       {u"tables"_s, QJsonArray{table}}, {u"constraints"_s, QJsonArray{key}}};
}

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// The document read into a fresh shown scene, until the view has painted it.
double loadShown(const QJsonObject &document, int *rows)
{
    // Each run gets a scene of its own, made before the clock starts, so neither building the
    // scene nor an earlier run's box counts in the figure.
    bench::ShownScene shown;
    QElapsedTimer clock;
    clock.start();
    shown.scene.loadFromJson(document);
    shown.waitForPaint();
    const double ms = msSince(clock);
    // Counting the rows comes after the time is taken. With no box in the scene, *rows keeps the
    // value the caller gave it.
    for (QGraphicsItem *item : shown.scene.items()) {
        if (item->type() == EntityItem::Type)
            *rows = static_cast<EntityItem *>(item)->attributeCount();
    }
    return ms;
}

struct WindowFigures
{
    double open = 0;
    double close = 0;
};

// The diagram file opened through the window's Open action, until the overlay is down and
// the view has painted; then the window closed with it, until it is gone.
WindowFigures openInWindow(const QString &path)
{
    WindowFigures figures;
    ScriptedPrompts prompts;
    // Declared before the window and so destroyed after it: the scripted answers stay in force for
    // the window's whole life, closing included.
    const UiPrompts::Override answering(&prompts);
    auto window = std::make_unique<MainWindow>();
    window->resize(1280, 800);
    bench::showExposed(*window);
    QCoreApplication::processEvents();
    auto *spinner = window->findChild<BusySpinnerWidget *>();
    QWidget *viewport = window->findChild<QGraphicsView *>(u"view"_s)->viewport();
    bench::PaintWatcher watcher;
    prompts.answerOpenFile(path);
    QElapsedTimer clock;
    clock.start();
    window->findChild<QAction *>(u"action_Open"_s)->trigger();
    // Opening goes on while events are processed, so the loop keeps them turning until the overlay
    // is down.
    while (spinner->isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The watcher goes on only now, so paints made during loading do not count. It must be in
    // place before update(), which asks for the paint that ends the wait.
    viewport->installEventFilter(&watcher);
    viewport->update();
    // The limit of 600,000 ms, ten minutes, runs from the start of the opening. If it is reached,
    // the elapsed time is still returned as the figure.
    while (!watcher.painted && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    viewport->removeEventFilter(&watcher);
    figures.open = msSince(clock);
    clock.start();
    // Deletes the window, so the closing figure is the cost of its destructor. The spinner and
    // viewport pointers must not be used after this.
    window.reset();
    figures.close = msSince(clock);
    return figures;
}

// Runs three measurements on one width of table: the scene alone, the importer's conversion plus
// the scene, and the whole window. The first and third read the same document, so their difference
// is what the window adds.
void wideTable(int columns, int runs)
{
    bench::loadBundledFontsQuietly();
    configureApplication(*qApp);
    const QJsonObject document = wideDocument(columns);

    QList<double> scene;
    int rows = 0;
    for (int run = 0; run < runs; ++run)
        scene.append(loadShown(document, &rows));
    // The count from the last run, which should equal the number of columns; any other number
    // means the timings are for a different table.
    bench::report(u"rows on the box"_s, QString::number(rows));
    bench::reportSpread(u"diagram read into a shown scene, painted"_s, scene);

    const QJsonObject schema = wideSchema(columns);
    QList<double> imported;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject converted = SchemaImporter::buildDiagramJson(schema);
        const double converting = msSince(clock);
        // The two spans are added because loadShown starts its own clock only once its scene is
        // up; the set-up between them is left out.
        imported.append(converting + loadShown(converted, &rows));
    }
    bench::reportSpread(u"schema converted, read into a shown scene"_s, imported);

    // The directory is removed when this object goes out of scope, so it has to outlive the runs
    // that open the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"wide.json"_s);
    QSaveFile file(path);
    // QSaveFile puts the file at its path only on commit(), so the window can open it only after
    // all three steps have succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0 || !file.commit()) {
        bench::report(u"writing the diagram file"_s, u"FAILED"_s);
        return;
    }
    QList<double> window;
    QList<double> closing;
    for (int run = 0; run < runs; ++run) {
        const WindowFigures figures = openInWindow(path);
        window.append(figures.open);
        closing.append(figures.close);
    }
    bench::reportSpread(u"diagram file opened in the shown window"_s, window);
    bench::reportSpread(u"the window closed with it"_s, closing);
    bench::report(u"peak RSS"_s, u"%1 MiB"_s.arg(bench::peakRssMiB(), 0, 'f', 1));
}

// An unset variable, text that is no number, zero and negative values all give the fallback: "5"
// means 5 runs, "0" means the fallback.
int runsFromEnvironment(int fallback)
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("VELMORA_BENCH_RUNS", &ok);
    return ok && runs > 0 ? runs : fallback;
}

} // namespace

// The number of runs is read inside the lambda, when the workload runs and not when it is
// registered. The three sizes double each time, so linear cost shows as times that double too.
VELMORA_BENCH("wide-table-25000", "one table of 25,000 columns: shown scene, schema import, window (linear)",
              [] { wideTable(25000, runsFromEnvironment(3)); });
VELMORA_BENCH("wide-table-50000", "one table of 50,000 columns: shown scene, schema import, window (linear)",
              [] { wideTable(50000, runsFromEnvironment(3)); });
VELMORA_BENCH("wide-table-100000",
              "one table of 100,000 columns: shown scene, schema import, window (target < 3 s)",
              [] { wideTable(100000, runsFromEnvironment(3)); });
