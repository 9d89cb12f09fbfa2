// The modified mark on a large project: what the user waits for after input that edits
// nothing and after a box moved, in a shown window of a model of 2,000 tables and 20
// stored diagrams. Beside it, the whole-project serialisation and comparison that the
// window once ran 150 ms after every input, timed on the same project.
#include "bench.h"
#include "largemodelwindow.h"

#include "applicationsetup.h"
#include "diagramitem.h"
#include "erscene.h"
#include "erview.h"
#include "modelitem.h"
#include "projectitem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

using namespace largemodelwindow;

// The longest the event loop went without turning, over ms of running it: what the user
// sees as the window standing still.
double longestStallMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return longest / 1e6;
}

// The project as the window used to serialise it for each check: the model, every stored
// diagram, and the open scene.
QJsonObject wholeProject(ProjectItem *project, ERScene *scene)
{
    QJsonObject diagrams;
    for (const ModelItem *model : project->models()) {
        for (const DiagramItem *diagram : model->diagrams())
            diagrams.insert(diagram->id(), diagram->sceneJson());
    }
    return {{u"project"_s, project->toJson()}, {u"diagrams"_s, diagrams}, {u"scene"_s, scene->toJson()}};
}

void unsavedMark2000()
{
    configureApplication(*qApp);
    Shown shown;
    const QString path = QDir::temp().filePath(u"velmora-unsaved2000-%1.json"_s.arg(QCoreApplication::applicationPid()));
    if (!shown.open([](ProjectItem &project) { buildModel(project); }, path)) {
        bench::report(u"opening the project"_s, u"FAILED"_s);
        return;
    }
    QFile::remove(path);
    auto *project = shown.window.findChild<ProjectItem *>();
    auto *view = shown.window.findChild<ERView *>(u"view"_s);
    QWidget *viewport = view->viewport();
    longestStallMs(500); // the load's own deferred work

    // The old check compared the project with its state when last opened or saved.
    const QJsonObject unchanged = wholeProject(project, shown.scene);
    QList<double> serialised;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const bool same = wholeProject(project, shown.scene) == unchanged;
        serialised.append(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(same)
    }
    bench::reportSpread(u"the old per-input check: serialise and compare the whole project"_s, serialised);

    QList<double> clicks;
    for (int run = 0; run < 5; ++run) {
        // A click on the empty canvas: no edit.
        const QPoint at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QCoreApplication::sendEvent(viewport, &release);
        clicks.append(longestStallMs(400));
    }
    bench::reportSpread(u"longest stall in the 400 ms after a click on the canvas"_s, clicks);
    bench::report(u"modified after the clicks"_s, shown.window.isWindowModified() ? u"yes (WRONG)"_s : u"no"_s);

    QList<double> moves;
    EntityItem *box = nullptr;
    for (QGraphicsItem *item : shown.scene->items()) {
        if (item->type() == EntityItem::Type)
            box = static_cast<EntityItem *>(item);
    }
    for (int run = 0; box && run < 5; ++run) {
        box->setPos(box->pos() + QPointF(20, 0));
        moves.append(longestStallMs(400));
    }
    bench::reportSpread(u"longest stall in the 400 ms after a box moved"_s, moves);
    bench::report(u"modified after the moves"_s, shown.window.isWindowModified() ? u"yes"_s : u"no (WRONG)"_s);
}

} // namespace

VELMORA_BENCH("unsaved-mark-2000",
              "the modified mark after input on a shown model of 2,000 tables and 20 stored diagrams",
              unsavedMark2000);
