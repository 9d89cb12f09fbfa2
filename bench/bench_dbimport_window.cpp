// A database import into the shown window, as the user meets it: the dialog accepted,
// the inspector (a script printing a prepared schema) run, the schema adopted as the
// window's project, the save question answered with Cancel. The clock runs from the
// action until the window is idle again; the longest stall of the event loop is what the
// user sees of the overlay and the progress dialog not turning.
#include "bench.h"
#include "shownscene.h"

#include "applicationsetup.h"
#include "erscene.h"
#include "mainwindow.h"
#include "scriptedprompts.h"
#include "uiprompts.h"
#include "uiseam.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr int ColumnsPerTable = 10;

QString tableName(int i)
{
    return u"table_%1"_s.arg(i, 5, 10, QLatin1Char('0'));
}

// tables tables of ten columns, a primary key each and one foreign key for every second
// table, as the PostgreSQL inspector prints them.
QByteArray inspectorOutput(int tables)
{
    static const char *const types[] = {"INTEGER", "CHARACTER VARYING(40)", "NUMERIC(10,2)",
                                        "TIMESTAMP WITH TIME ZONE", "TEXT"};
    QJsonArray tableArray;
    QJsonArray constraints;
    for (int t = 0; t < tables; ++t) {
        QJsonArray columns;
        columns.append(QJsonObject{{"name", "id"}, {"type", "INTEGER"}, {"nullable", false}});
        for (int c = 1; c < ColumnsPerTable; ++c)
            columns.append(QJsonObject{{"name", u"column_%1"_s.arg(c)}, {"type", types[c % 5]}, {"nullable", true}});
        tableArray.append(QJsonObject{{"name", tableName(t)}, {"columns", columns}});
        constraints.append(QJsonObject{{"type", "PRIMARY KEY"}, {"table", tableName(t)}, {"columns", QJsonArray{"id"}}});
        if (t % 2 == 1)
            constraints.append(QJsonObject{{"type", "FOREIGN KEY"}, {"table", tableName(t)}, {"name", "fk_parent"},
                                           {"columns", QJsonArray{"column_1"}}, {"ref_table", tableName(t - 1)},
                                           {"ref_columns", QJsonArray{"id"}}});
    }
    const QJsonObject meta{{"dialect", "postgresql"}, {"schema", "bench"}};
    return QJsonDocument(QJsonObject{{"meta", meta}, {"tables", tableArray}, {"constraints", constraints}})
        .toJson(QJsonDocument::Compact);
}

int countEntities(QGraphicsScene *scene)
{
    int n = 0;
    for (QGraphicsItem *item : scene->items())
        n += item->type() == QGraphicsItem::UserType + 100;
    return n;
}

void importIntoWindow(int tables)
{
    configureApplication(*qApp);
    QTemporaryDir dir;
    const QString schemaFile = dir.filePath(u"schema.json"_s);
    const QString script = dir.filePath(u"print_schema.py"_s);
    {
        QFile out(schemaFile);
        QFile code(script);
        const QByteArray output = inspectorOutput(tables);
        if (!out.open(QIODevice::WriteOnly) || out.write(output) != output.size() || !code.open(QIODevice::WriteOnly)
            || code.write("import sys\nsys.stdout.buffer.write(open(" + QJsonDocument(QJsonArray{schemaFile})
                                                                           .toJson(QJsonDocument::Compact)
                                                                           .mid(1)
                                                                           .chopped(1)
                              + ", 'rb').read())\n")
                   < 0) {
            bench::report(u"fixture"_s, u"could not be written"_s);
            return;
        }
        bench::report(u"inspector output"_s, u"%1 MB"_s.arg(output.size() / 1e6, 0, 'f', 1));
    }

    ScriptedPrompts prompts;
    prompts.answerSaveFile(QString());
    const UiPrompts::Override answering(&prompts);
    const auto previousRunner = uiseam::setDialogRunner([script](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(u"pythonEdit"_s)->setText(u"/usr/bin/python3"_s);
        dialog->findChild<QLineEdit *>(u"scriptEdit"_s)->setText(script);
        return int(QDialog::Accepted);
    });

    MainWindow window;
    window.resize(1600, 1000);
    bench::showExposed(window);
    auto *scene = qobject_cast<ERScene *>(window.findChild<QGraphicsView *>(u"view"_s)->scene());

    QElapsedTimer clock;
    bench::StallWatch stalls;
    clock.start();
    stalls.start();
    window.findChild<QAction *>(u"actionImport_from_Database"_s)->trigger();
    // Done when the save question has been asked (and answered) and the window is idle.
    while (prompts.promptsOf(u"save-file"_s).isEmpty() && prompts.promptsOf(u"critical"_s).isEmpty()
           && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The first paint of the fitted diagram may come in parts after the question: idle is
    // when the view has not painted for a while.
    QWidget *viewport = window.findChild<QGraphicsView *>(u"view"_s)->viewport();
    bench::PaintWatcher paints;
    viewport->installEventFilter(&paints);
    double totalMs = clock.nsecsElapsed() / 1e6;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        paints.painted = false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (paints.painted) {
            totalMs = clock.nsecsElapsed() / 1e6;
            quiet.restart();
        }
    }
    const double stallMs = stalls.stop();
    viewport->removeEventFilter(&paints);
    uiseam::setDialogRunner(previousRunner);

    if (!prompts.promptsOf(u"critical"_s).isEmpty())
        bench::report(u"failed"_s, prompts.promptsOf(u"critical"_s).first().text);
    bench::report(u"entities on the scene"_s, QString::number(countEntities(scene)));
    bench::report(u"action to idle"_s, u"%1 ms (load %2)"_s.arg(totalMs, 0, 'f', 0).arg(bench::loadAverage()));
    bench::report(u"longest GUI stall"_s, u"%1 ms, target < 200 ms"_s.arg(stallMs, 0, 'f', 0));
    bench::report(u"peak RSS"_s, u"%1 MiB"_s.arg(bench::peakRssMiB(), 0, 'f', 1));
}

} // namespace

VELMORA_BENCH("dbimport-window-5000",
              "a database import of 5,000 tables of 10 columns into the shown window, to idle", [] {
                  importIntoWindow(5000);
              });
VELMORA_BENCH("dbimport-window-20000",
              "a database import of 20,000 tables of 10 columns into the shown window, to idle (target < 15 s)",
              [] { importIntoWindow(20000); });
