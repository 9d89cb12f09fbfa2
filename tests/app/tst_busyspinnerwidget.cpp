/*
 * Drives BusySpinnerWidget through its three ways of running work and checks on which thread, in
 * what order and behind which overlay state the callbacks run. Callbacks made by recorder() append
 * a Step to m_steps, which the tests read once the spinner has gone idle. Completion arrives
 * through the event loop, so a test has to wait with waitIdle() or a similar loop before it looks
 * at results. Semaphores hold the worker where a test needs the busy state to last.
 */
#include "busyspinnerwidget.h"

#include <QMutex>
#include <QPaintEvent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

// A snapshot taken inside a callback. When onGuiThread is false, busy and overlayVisible are false
// because they were not read, not because the spinner was idle.
struct Step
{
    QString name;
    bool onGuiThread;
    bool busy;
    bool overlayVisible;
};

// Counts the paint events of the widget it is installed on as an event filter and keeps the
// rectangle of the last one.
class PaintRecorder : public QObject
{
public:
    int paints = 0;
    QRect latest;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            latest = static_cast<QPaintEvent *>(event)->rect();
        }
        // The base class returns false, so the watched widget still receives the event and paints.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestBusySpinnerWidget : public QObject
{
    Q_OBJECT

private:
    // Owns the spinner through the QWidget parent link; m_spinner is a plain pointer into it.
    std::unique_ptr<QWidget> m_parent;
    BusySpinnerWidget *m_spinner = nullptr;
    QList<Step> m_steps;
    // Guards the append in record(), which worker and GUI callbacks both reach.
    QMutex m_mutex;

    void record(const QString &name)
    {
        // Both spinner reads below are short-circuited on this flag, so a worker never touches the
        // widget.
        const bool gui = QThread::currentThread() == qApp->thread();
        // The spinner is read only on the GUI thread.
        Step step{name, gui, gui && m_spinner->isBusy(), gui && m_spinner->isVisible()};
        QMutexLocker lock(&m_mutex);
        m_steps.append(step);
    }

    BusySpinnerWidget::Step recorder(const QString &name)
    {
        // The name is copied into the closure, which outlives this call.
        return [this, name] { record(name); };
    }

    // Processes events until the spinner is idle, since its completion is delivered on the GUI
    // thread. Returns false after five seconds, so a hang becomes a failed QVERIFY.
    bool waitIdle() { return QTest::qWaitFor([this] { return !m_spinner->isBusy(); }, 5000); }

private Q_SLOTS:
    void init()
    {
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(300, 200);
        m_parent->show();
        // A child widget is visible and gets paint events only when its window is shown, so the
        // overlay checks need this wait.
        QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
        m_spinner = new BusySpinnerWidget(m_parent.get());
        m_steps.clear();
    }

    void cleanup()
    {
        // Deleting the parent deletes the spinner too. A spinner that a test has already deleted
        // has left the parent's child list, so it is not deleted twice.
        m_parent.reset();
        m_spinner = nullptr;
    }

    void runInThreadCallbackOrder()
    {
        // The work runs off the GUI thread, the second callback on it while the overlay is still
        // up, and the third after busy and overlay are both cleared.
        m_spinner->runInThread(recorder("work"), recorder("done"), recorder("after"));
        QVERIFY(m_spinner->isBusy());
        QVERIFY(m_spinner->isVisible());
        QVERIFY(waitIdle());
        QCOMPARE(m_steps.size(), 3);
        QCOMPARE(m_steps[0].name, QStringLiteral("work"));
        QVERIFY(!m_steps[0].onGuiThread);
        QCOMPARE(m_steps[1].name, QStringLiteral("done"));
        QVERIFY(m_steps[1].onGuiThread);
        QVERIFY(m_steps[1].busy);
        QVERIFY(m_steps[1].overlayVisible);
        QCOMPARE(m_steps[2].name, QStringLiteral("after"));
        QVERIFY(m_steps[2].onGuiThread);
        QVERIFY(!m_steps[2].busy);
        QVERIFY(!m_steps[2].overlayVisible);
        QVERIFY(!m_spinner->isVisible());
    }

    // A reader builds its whole result on the worker: a fresh thread would grow a heap of
    // its own at every import. Operations of this and of another spinner find the state
    // an earlier operation left on its thread.
    void workerThreadIsKeptBetweenOperations()
    {
        // One copy per thread, starting at zero. A kept worker yields rising values such as 0, 1,
        // 2, while a new thread for each operation would yield 0, 0, 0.
        static thread_local int operationsOnThisThread = 0;
        QList<int> seen;
        // A thread_local variable is not captured; the name refers to the copy of the thread that
        // runs the lambda.
        const auto work = [&seen] { seen.append(operationsOnThisThread++); };
        m_spinner->runInThread(work, {}, {});
        QVERIFY(waitIdle());
        m_spinner->runInThread(work, {}, {});
        QVERIFY(waitIdle());
        // Declared after seen, so it is destroyed before the list its work refers to, and before
        // cleanup() deletes the parent.
        BusySpinnerWidget other(m_parent.get());
        other.runInThread(work, {}, {});
        QVERIFY(QTest::qWaitFor([&other] { return !other.isBusy(); }, 5000));
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen.at(1) > seen.at(0));
        QVERIFY(seen.at(2) > seen.at(1));
    }

    void runCallbackOrder()
    {
        // Unlike runInThread, the work runs on the GUI thread, though not inside this call.
        m_spinner->run(recorder("work"), recorder("after"));
        // The overlay is up and the work waits for the event loop.
        QVERIFY(m_spinner->isBusy());
        QVERIFY(m_spinner->isVisible());
        QVERIFY(m_steps.isEmpty());
        QVERIFY(waitIdle());
        QCOMPARE(m_steps.size(), 2);
        QCOMPARE(m_steps[0].name, QStringLiteral("work"));
        QVERIFY(m_steps[0].onGuiThread);
        QVERIFY(m_steps[0].busy);
        QVERIFY(m_steps[0].overlayVisible);
        QCOMPARE(m_steps[1].name, QStringLiteral("after"));
        QVERIFY(!m_steps[1].busy);
        QVERIFY(!m_steps[1].overlayVisible);
    }

    // The preparation runs in parts on the GUI thread behind the shown overlay, with the
    // overlay painted between them; the work waits for the last part.
    void preparedRunPaintsBetweenParts()
    {
        PaintRecorder paints;
        m_spinner->installEventFilter(&paints);
        int parts = 0;
        QList<int> paintsBeforePart;
        m_spinner->runInThreadPrepared(
            [&] {
                paintsBeforePart.append(paints.paints);
                record(QStringLiteral("part"));
                // False asks for another call and true ends the preparation: the results are
                // false, false, true, hence three parts.
                return ++parts == 3;
            },
            recorder("work"), recorder("done"), recorder("after"));
        QVERIFY(m_spinner->isBusy());
        QVERIFY(m_steps.isEmpty());
        // The preparation already counts as busy, so this request is dropped and its name must be
        // absent below.
        m_spinner->runInThread(recorder("refused"), {}, {});
        QVERIFY(waitIdle());

        QStringList names;
        for (const Step &step : std::as_const(m_steps))
            names.append(step.name);
        QCOMPARE(names, (QStringList{"part", "part", "part", "work", "done", "after"}));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(m_steps[i].onGuiThread);
            QVERIFY(m_steps[i].overlayVisible);
        }
        QVERIFY(!m_steps[3].onGuiThread);
        // The count taken before the first part is already above zero, so the overlay was painted
        // before the preparation began.
        QVERIFY(paintsBeforePart.first() > 0);
    }

    void requestWhileBusyIsDropped_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("secondInThread");
        // Three busy states times two kinds of second request make six rows.
        for (const char *first : {"run queued", "run working", "worker pending"}) {
            QTest::addRow("%s, then run", first) << first << false;
            QTest::addRow("%s, then runInThread", first) << first << true;
        }
    }

    void requestWhileBusyIsDropped()
    {
        QFETCH(QString, first);
        QFETCH(bool, secondInThread);
        QSemaphore release;
        const auto second = [&] {
            if (secondInThread)
                m_spinner->runInThread(recorder("refused work"), recorder("refused done"), recorder("refused after"));
            else
                m_spinner->run(recorder("refused work"), recorder("refused after"));
        };

        if (first == QLatin1String("run queued")) {
            m_spinner->run(recorder("work"), recorder("after"));
            second();
        } else if (first == QLatin1String("run working")) {
            // The second request is made from inside the work, while the GUI thread is still
            // running it.
            m_spinner->run([&] { record("work"); second(); }, recorder("after"));
        } else {
            // The worker blocks on the semaphore until the second request has been made, so the
            // operation cannot finish first.
            m_spinner->runInThread([&] { release.acquire(); record("work"); }, recorder("done"), recorder("after"));
            second();
            release.release();
        }
        QVERIFY(waitIdle());
        // Gives a wrongly queued request time to show up after the spinner reports idle.
        QTest::qWait(20);
        QStringList names;
        for (const Step &step : std::as_const(m_steps))
            names << step.name;
        const QStringList expected = first == QLatin1String("worker pending")
                                         ? QStringList{"work", "done", "after"}
                                         : QStringList{"work", "after"};
        QCOMPARE(names, expected);
    }

    void afterOfRunMayStartAnotherRun()
    {
        // The last callback runs once the spinner is no longer busy, so a run started from it is
        // accepted. The steps are then first, second and second after.
        m_spinner->run(recorder("first"), [this] { m_spinner->run(recorder("second"), recorder("second after")); });
        QVERIFY(QTest::qWaitFor([this] { return m_steps.size() == 3; }, 5000));
        QCOMPARE(m_steps[1].name, QStringLiteral("second"));
        QCOMPARE(m_steps[2].name, QStringLiteral("second after"));
        QVERIFY(!m_spinner->isBusy());
    }

    void emptyWorkCompletes()
    {
        bool after = false;
        // An empty step is skipped without stopping the callbacks that follow it.
        m_spinner->run({}, [&] { after = true; });
        QVERIFY(waitIdle());
        QVERIFY(after);
        after = false;
        bool done = false;
        m_spinner->runInThread({}, [&] { done = true; }, [&] { after = true; });
        QVERIFY(waitIdle());
        QVERIFY(done);
        QVERIFY(after);
        QVERIFY(!m_spinner->isVisible());
    }

    void overlayFollowsParentOnlyWhileShown()
    {
        QSemaphore release;
        // Holds the operation open so that the overlay stays shown during the resize and the move.
        m_spinner->runInThread([&] { release.acquire(); }, {}, {});
        m_parent->resize(420, 260);
        QTRY_COMPARE(m_spinner->geometry(), QRect(0, 0, 420, 260));
        m_parent->move(m_parent->pos() + QPoint(10, 10));
        // Child geometry is relative to the parent, so moving the window must leave it at the
        // origin.
        QCOMPARE(m_spinner->geometry(), QRect(0, 0, 420, 260));
        release.release();
        QVERIFY(waitIdle());

        m_parent->resize(500, 300);
        QTest::qWait(10);
        // While hidden, the overlay keeps its old 420 by 260 size; the next run takes up 500 by
        // 300 at once.
        QCOMPARE(m_spinner->geometry(), QRect(0, 0, 420, 260));
        m_spinner->run({}, {});
        QCOMPARE(m_spinner->geometry(), QRect(0, 0, 500, 300));
        QVERIFY(waitIdle());
    }

    // Turning the arc repaints the arc, not the window under the overlay.
    void turningRepaintsOnlyTheArc()
    {
        m_parent->resize(800, 600);
        QSemaphore release;
        m_spinner->runInThread([&] { release.acquire(); }, {}, {});
        PaintRecorder recorder;
        m_spinner->installEventFilter(&recorder);
        // The first paint may cover the whole overlay, so later ones are awaited before the last
        // rectangle is judged.
        QTRY_VERIFY(recorder.paints >= 3);
        release.release();
        QVERIFY(waitIdle());
        // The centre of an 800 by 600 parent is (400, 300), which gives an 80 pixel square
        // starting at (360, 260).
        const QRect arcArea(400 - 40, 300 - 40, 80, 80);
        QVERIFY2(arcArea.contains(recorder.latest), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(recorder.latest.x()).arg(recorder.latest.y())
                                                                   .arg(recorder.latest.width())
                                                                   .arg(recorder.latest.height())));
    }

    void destructionWaitsForWorkerAndCallsNothing()
    {
        QSemaphore started;
        std::atomic_bool finished{false};
        bool callbackRan = false;
        m_spinner->runInThread(
            [&] {
                started.release();
                QThread::msleep(100);
                finished = true;
            },
            [&] { callbackRan = true; }, [&] { callbackRan = true; });
        // Ensures that the work is running before the spinner is deleted, so the destructor has
        // something to wait for.
        started.acquire();
        delete m_spinner;
        m_spinner = nullptr;
        // Set after a 100 ms sleep, so it is true here only if the destructor waited. The work
        // also refers to locals of this function.
        QVERIFY(finished);
        QTest::qWait(20);
        QVERIFY(!callbackRan);
    }

    void throwingWorkIsLoggedAndCompletes_data()
    {
        QTest::addColumn<bool>("inThread");
        QTest::addColumn<bool>("standardException");
        QTest::newRow("runInThread, std::runtime_error") << true << true;
        QTest::newRow("runInThread, other throw") << true << false;
        QTest::newRow("run, std::runtime_error") << false << true;
        QTest::newRow("run, other throw") << false << false;
    }

    void throwingWorkIsLoggedAndCompletes()
    {
        QFETCH(bool, inThread);
        QFETCH(bool, standardException);
        const BusySpinnerWidget::Step work = [standardException] {
            if (standardException)
                throw std::runtime_error("disk on fire");
            throw 42;
        };
        // Set before the run; the test also fails if this warning does not arrive. A thrown int
        // carries no text, so it is logged as an unknown exception.
        QTest::ignoreMessage(QtWarningMsg,
                             standardException ? "Background task failed: disk on fire"
                                               : "Background task failed: unknown exception");
        int callbacks = 0;
        if (inThread)
            m_spinner->runInThread(work, [&] { ++callbacks; }, [&] { ++callbacks; });
        else
            m_spinner->run(work, [&] { ++callbacks; });
        QVERIFY(waitIdle());
        // runInThread has two callbacks after its work and run has one; a throw skips neither.
        QCOMPARE(callbacks, inThread ? 2 : 1);
        QVERIFY(!m_spinner->isBusy());
        QVERIFY(!m_spinner->isVisible());
    }
};

QTEST_MAIN(TestBusySpinnerWidget)
#include "tst_busyspinnerwidget.moc"
