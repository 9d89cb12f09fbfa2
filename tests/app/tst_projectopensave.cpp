// Open and Save through the window's actions: the committed fixtures, files that cannot
// be opened, and targets that cannot be written.
#include "diagramitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "modelitem.h"
#include "projectitem.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QComboBox>
#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace projecttest;

namespace {

const QString OpenFailure = QStringLiteral("Could not open the selected file as a project or diagram.");
const QString SaveFailure = QStringLiteral("Could not save the project file.");

// What a failed Open must leave exactly as it was.
struct WindowState
{
    // Project, model and diagram are compared by address, so an equal object put in their place
    // counts as a change; changes inside them are caught by the document below.
    ProjectItem *project = nullptr;
    ModelItem *model = nullptr;
    DiagramItem *diagram = nullptr;
    int items = 0;
    QString filePath;
    QString status;
    QJsonObject document;

    // Needs a window with a project and a scene, as both are dereferenced. Model and diagram may
    // be null, since only their pointers are kept.
    static WindowState of(MainWindow &w)
    {
        MainWindowProbe probe(w);
        // Filled by position: the order here has to follow the order of the fields above, and a
        // new field belongs both here and in operator==.
        return {probe.project(), probe.currentModel(), probe.currentDiagram(),
                diagramItemCount(probe.scene()), probe.scene()->filePath, statusText(w),
                probe.project()->toDocument()};
    }

    bool operator==(const WindowState &o) const
    {
        return project == o.project && model == o.model && diagram == o.diagram && items == o.items
            && filePath == o.filePath && status == o.status && document == o.document;
    }
};

// Files this process writes may grow to at most the given bytes until lift(); a write
// beyond fails with EFBIG instead of raising SIGXFSZ. A negative size changes nothing.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // rlim_t is unsigned, so a -1 arrives as the largest value and is recognised by the same
        // conversion. m_active then stays false and lift() has nothing to undo.
        if (bytes == rlim_t(-1))
            return;
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit goes down; in the other order a write between the
        // two steps could end the process.
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit goes down. The hard limit keeps its value, because a process without
        // privileges could not raise that one again in lift().
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    void lift()
    {
        // Lets lift() be called twice: after an explicit call the destructor finds m_active false
        // and leaves the limit and the handler alone.
        if (!m_active)
            return;
        // The limit is raised before the old handler returns, so no write can still hit the low
        // limit while the signal has its old effect.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousHandler);
        m_active = false;
    }

private:
    rlimit m_saved{};
    sighandler_t m_previousHandler = nullptr;
    bool m_active = false;
};

// Creates or replaces the file and reports whether it took every byte. An empty array gives an
// empty file and true, as 0 bytes written equal a size of 0.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Looks at the direct children only and gives the first with exactly this text, or null when there
// is none; deeper levels take one call each.
QStandardItem *childWithText(QStandardItem *parent, const QString &text)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        if (parent->child(row)->text() == text)
            return parent->child(row);
    }
    return nullptr;
}

} // namespace

// Each test builds its own window and drives it through the actions. m_prompts holds the scripted
// answers to the dialogs and records which ones appeared, and m_dir takes the fixture copies that
// a test may overwrite.
class TestProjectOpenSave : public WindowTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // The columns after the file name are what the window must show once it is open. An empty
    // diagram name stands for no current diagram, and items is the result expected from
    // diagramItemCount().
    void openShowsFirstModelsFirstDiagram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("diagram");
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<int>("items");
        // The chooser shows "DuckDB" before each open.
        QTest::newRow("project") << "sample-project.json" << "Sample Shop" << "Sales" << "Customers"
                                 << "PostgreSQL" << 11;
        QTest::newRow("first model without diagram") << "project-first-model-without-diagram.json"
                                                     << "Sample Shop" << "Archive" << "" << "SQLite" << 0;
        QTest::newRow("diagram with dialect") << "diagram-with-dialect.json" << "Untitled Project"
                                              << "Model 1" << "Diagram 1" << "MySQL" << 3;
        QTest::newRow("diagram without dialect") << "diagram-without-dialect.json" << "Untitled Project"
                                                 << "Model 1" << "Diagram 1" << "DuckDB" << 3;
    }

    void openShowsFirstModelsFirstDiagram()
    {
        QFETCH(QString, file);
        QFETCH(QString, project);
        QFETCH(QString, model);
        QFETCH(QString, diagram);
        QFETCH(QString, dialect);
        QFETCH(int, items);

        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBoxDatabase"));
        combo->setCurrentText(QStringLiteral("DuckDB"));
        auto *view = w.findChild<ERView *>(QStringLiteral("view"));
        // Starts away from the default, so that the 1.0 expected further down proves the open set
        // the zoom back.
        view->setZoom(2.0);
        // Works on a copy, because the Save at the end of the test overwrites the opened file.
        const QString path = copyFixture(file, m_dir.path());
        // The dialect chosen is a change of the empty project, let go before the open.
        m_prompts.answerAsk(QStringLiteral("Discard"));

        QVERIFY(open(w, m_prompts, path));

        QCOMPARE(probe.project()->name(), project);
        QCOMPARE(probe.currentModel()->name(), model);
        // A missing diagram is mapped to an empty string, which equals the "" of the row for a
        // first model without diagrams.
        QCOMPARE(probe.currentDiagram() ? probe.currentDiagram()->name() : QString(), diagram);
        QCOMPARE(probe.currentModel()->dialect(), dialect);
        QCOMPARE(combo->currentText(), dialect);
        QCOMPARE(probe.scene()->dialect, dialect);
        QCOMPARE(diagramItemCount(probe.scene()), items);
        // Fitted with a margin of 100 and grown at once by the scene's own margin of 300 around
        // the items, so that no later growth moves the view.
        const QRectF bounds = probe.scene()->itemsBoundingRect();
        // Example: items covering 400 by 200 from (0, 0) need a rect at (-300, -300) with size
        // 1000 by 800. An empty scene has the null rect as its bounds and needs one at (-100,
        // -100) with size 200 by 200.
        QCOMPARE(probe.scene()->sceneRect(), bounds.isEmpty() ? bounds.adjusted(-100, -100, 100, 100)
                                                              : bounds.adjusted(-300, -300, 300, 300));
        QCOMPARE(view->zoomFactor, 1.0);
        QCOMPARE(view->transform().m11(), 1.0);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelZoomPercent"))->text(), QStringLiteral("100%"));
        QCOMPARE(statusText(w), file);
        QCOMPARE(probe.scene()->filePath, path);
        QCOMPARE(probe.bulkUpdate(), false);

        // Save writes a project document into the same file without asking.
        trigger(w, "action_Save");
        // Saving may go on after the trigger returns, so the file is read only once the window is
        // idle again.
        QVERIFY(waitIdle(w));
        const QJsonObject saved = readJson(path);
        QCOMPARE(saved.value(QStringLiteral("version")).toString(), QStringLiteral("2.0"));
        QCOMPARE(saved.value(QStringLiteral("type")).toString(), QStringLiteral("corva-project"));
        QCOMPARE(saved, probe.project()->toDocument());
    }

    // A plain run asks for no logging rules: opening and saving a project prints nothing.
    void openAndSaveLogNothing()
    {
        QLoggingCategory::setFilterRules(QString());
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // yet it has to reach the list. The list outlives the call and is therefore cleared first.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        // Puts the earlier handler back on every way out of the test. It is declared before the
        // window, so the window is destroyed while the collecting handler is still installed.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        MainWindow w;
        const QString path = copyFixture(QStringLiteral("sample-project.json"), m_dir.path());

        QVERIFY(open(w, m_prompts, path));
        trigger(w, "action_Save");
        QVERIFY(waitIdle(w));

        QVERIFY2(logged.isEmpty(), qPrintable(logged.mid(0, 5).join(QLatin1Char('\n'))));
    }

    void openFailureChangesNothing_data()
    {
        // log is the start of the warning that is printed and reason is the last part of the box,
        // so each row fixes both the message for the log and the one for the user.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("reason");
        // Bytes to write; "<missing>", "<directory>", "<unreadable>" and "<huge>" stand for
        // special files.
        QTest::newRow("missing file") << QByteArray("<missing>") << "Cannot open file:" << "The file does not exist.";
        QTest::newRow("directory") << QByteArray("<directory>") << "Cannot open file:" << "It is a folder, not a file.";
        QTest::newRow("unreadable") << QByteArray("<unreadable>") << "Cannot open file:" << "Permission denied.";
        // The file is one byte above the limit, 536870913 bytes, which rounds to 512 MiB; that is
        // why the text names the same number twice.
        QTest::newRow("above 512 MiB") << QByteArray("<huge>") << "Cannot open file:"
                                       << "The file is 512 MiB, larger than the limit of 512 MiB.";
        QTest::newRow("empty file") << QByteArray() << "Invalid JSON file:" << "The file is empty.";
        // Ten plain bytes, from the brace to the quote that opens the value, precede the first bad
        // one, so the error is at offset 10.
        QTest::newRow("not UTF-8") << QByteArray("{\"name\": \"\xff\xfe\"}") << "Invalid JSON file:"
                                   << "It is not valid JSON: invalid UTF8 string at byte 10.";
        QTest::newRow("not JSON") << QByteArray("CREATE TABLE t (id int);") << "Invalid JSON file:"
                                  << "It is not valid JSON: illegal value at byte 1.";
        // The text has 36 bytes and ends with the open bracket, so the reported position is the
        // end of the input.
        QTest::newRow("cut short") << QByteArray("{\"type\": \"er-diagram\", \"entities\": [") << "Invalid JSON file:"
                                   << "It is not valid JSON: unterminated array at byte 36.";
        QTest::newRow("array") << QByteArray("[{\"type\": \"er-diagram\"}]") << "Invalid JSON file:"
                               << "It holds JSON, but its top level is not an object.";
        // A bare string counts as a parse error, since the JSON reader takes only an object or an
        // array at the top level; the array above parses and is refused one step later.
        QTest::newRow("string") << QByteArray("\"er-diagram\"") << "Invalid JSON file:"
                                << "It is not valid JSON: illegal value at byte 1.";
        QTest::newRow("empty object") << QByteArray("{}") << "Invalid JSON file:"
                                      << "It holds JSON, but neither a project nor a diagram.";
        QTest::newRow("unrelated object") << QByteArray("{\"name\": \"settings\", \"entities\": 3}")
                                          << "Invalid JSON file:" << "It holds JSON, but neither a project nor a diagram.";
        QTest::newRow("project data not an object")
            << QByteArray("{\"type\": \"corva-project\", \"version\": \"2.0\", \"data\": 7}") << "Invalid JSON file:"
            << "It is a project file whose \"data\" is not an object.";
    }

    // The box keeps its sentence and adds the file and the reason.
    void openFailureChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, log);
        QFETCH(QString, reason);
        if (bytes == "<unreadable>" && geteuid() == 0)
            QSKIP("the superuser reads every file");
        MainWindow w;
        MainWindowProbe probe(w);
        // A project with content is opened first, so there is something to lose. The fixture is
        // used in place because this test never saves.
        QVERIFY(open(w, m_prompts, fixture(QStringLiteral("sample-project.json"))));
        const WindowState before = WindowState::of(w);

        QString path = tempPath(QStringLiteral("bad.json"));
        QFile::remove(path);
        if (bytes == "<directory>") {
            path = m_dir.path();
        } else if (bytes == "<huge>") {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(512LL * 1024 * 1024 + 1));
        } else if (bytes == "<unreadable>") {
            QVERIFY(writeBytes(path, "{}"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (bytes != "<missing>") {
            QVERIFY(writeBytes(path, bytes));
        }
        m_prompts.allowed = 1;
        // Qt Test fails the case when an announced message does not arrive, so this also checks
        // that the warning is printed. The prefix is escaped to match as plain text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(log)));

        // True here does not mean the file was accepted, as every row is refused; the outcome
        // shows in the box and in the window state.
        QVERIFY(open(w, m_prompts, path));

        const QList<ScriptedPrompts::Prompt> warnings = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Open Project"));
        QCOMPARE(warnings.first().text, OpenFailure + QStringLiteral("\n\nFile: ") + path
                                            + QStringLiteral("\nReason: ") + reason);
        QVERIFY(WindowState::of(w) == before);
        QFile::remove(path);
    }

    void openListsWhatWasLeftOut_data()
    {
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<int>("lines");
        QTest::newRow("two parts") << 2 << 2;
        // Twenty messages and a closing "…" make 21 lines for 25 parts.
        QTest::newRow("more than twenty") << 25 << 21;
    }

    void openListsWhatWasLeftOut()
    {
        QFETCH(int, leftOut);
        QFETCH(int, lines);
        QJsonObject document = readJson(fixture(QStringLiteral("sample-project.json")));
        QJsonArray diagrams = document.value(QStringLiteral("diagrams")).toArray();
        // Each added entry has a type but no id, so it is left out while the diagrams before it
        // load as usual.
        for (int i = 0; i < leftOut; ++i)
            diagrams.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("er-diagram")}});
        document.insert(QStringLiteral("diagrams"), diagrams);
        const QString path = tempPath(QStringLiteral("partly-read.json"));
        QVERIFY(writeBytes(path, QJsonDocument(document).toJson()));
        MainWindow w;
        MainWindowProbe probe(w);
        m_prompts.allowed = 1;

        QVERIFY(open(w, m_prompts, path));

        QCOMPARE(probe.currentDiagram()->name(), QStringLiteral("Customers"));
        QCOMPARE(statusText(w), QStringLiteral("partly-read.json"));
        const QList<ScriptedPrompts::Prompt> warnings = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Open Project"));
        const QStringList text = warnings.first().text.split(QLatin1Char('\n'));
        QCOMPARE(text.first(), QStringLiteral("Some parts of the file could not be read and were left out:"));
        QCOMPARE(text.size(), 1 + lines);
        QCOMPARE(text.at(1), QStringLiteral("A stored diagram without an id was left out."));
        QCOMPARE(text.last() == QStringLiteral("…"), leftOut > 20);
    }

    void cancelledDialogsChangeNothing()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        // An empty path is what a dialog gives when it is cancelled. One answer serves Open, one
        // Save and one Save As, in the order of the loop.
        m_prompts.answerOpenFile(QString());
        m_prompts.answerSaveFile(QString());
        m_prompts.answerSaveFile(QString());
        for (const char *action : {"action_Open", "action_Save", "action_Save_As"}) {
            trigger(w, action);
            QVERIFY2(!probe.busySpinner()->isBusy(), action);
        }
        QCOMPARE(probe.scene()->filePath, QString());
        QCOMPARE(statusText(w), QStringLiteral("No file"));
        // Save still has no file, so it asks again.
        QVERIFY(runFileAction(w, m_prompts, "action_Save", QString(), true));
        // Save, Save As and the repeated Save each asked once; a Save that had kept a path would
        // have left the count at 2.
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).size(), 3);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).first().title, QStringLiteral("Save Project"));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).first().filter,
                 QStringLiteral("velmora Project (*.json)"));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("open-file")).first().title, QStringLiteral("Open Project"));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("open-file")).first().initial, QString());
    }

    void fileActionsWhileBusyDoNothing()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        QSemaphore release;
        // The worker waits on the semaphore, so the window stays busy for as long as the test
        // needs, without relying on timing.
        probe.busySpinner()->runInThread([&release] { release.acquire(); }, {}, {});
        QVERIFY(probe.busySpinner()->isBusy());
        for (const char *action : {"action_Open", "action_Save", "action_Save_As"})
            trigger(w, action);
        // Has to come before waitIdle(), as the worker cannot finish until the semaphore is
        // released.
        release.release();
        QVERIFY(waitIdle(w));
        QVERIFY(m_prompts.prompts.isEmpty());
        QCOMPARE(probe.scene()->filePath, QString());
    }

    void saveWithoutProjectWritesBareDiagram()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        probe.dropProject();
        probe.scene()->addEntityAt(QPointF(0, 0));
        const QString path = tempPath(QStringLiteral("bare.json"));

        QVERIFY(runFileAction(w, m_prompts, "action_Save", path, true));

        const QJsonObject saved = readJson(path);
        QCOMPARE(saved.value(QStringLiteral("type")).toString(), QStringLiteral("er-diagram"));
        QCOMPARE(saved.value(QStringLiteral("entities")).toArray().size(), 1);
        QCOMPARE(probe.scene()->filePath, path);
        QCOMPARE(statusText(w), QStringLiteral("bare.json"));
    }

    void saveAsToUnwritableTargetReportsFailure_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a directory") << "<dir>" << "Filename refers to a directory.";
        QTest::newRow("under a regular file") << "plain.txt/project.json" << "Not a directory.";
        QTest::newRow("in a folder the user may not write") << "locked/project.json" << "Permission denied.";
        // The file size limit refuses the write part way, as a full disk does.
        QTest::newRow("the disk takes no more") << "<full>" << "File too large.";
    }

    // The box keeps its sentence and adds the file and the system's reason.
    void saveAsToUnwritableTargetReportsFailure()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        if (target.startsWith(QLatin1String("locked/")) && geteuid() == 0)
            QSKIP("the superuser writes in every folder");
        // A directory of its own for every row, so that the listing at the end can name all
        // entries exactly.
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("plain.txt")), "keep"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Gives the write permission back. Being declared after dir, the guard runs before
        // QTemporaryDir deletes its contents.
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner
                                  | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const QString path = target == QLatin1String("<dir>")    ? dir.path()
                             : target == QLatin1String("<full>") ? dir.filePath(QStringLiteral("full.json"))
                                                                 : dir.filePath(target);
        MainWindow w;
        MainWindowProbe probe(w);
        const QString saved = dir.filePath(QStringLiteral("first.json"));
        // A first save that works sets path and status to first.json, which makes visible what the
        // failed one changes and what it leaves.
        QVERIFY(runFileAction(w, m_prompts, "action_Save", saved, true));
        m_prompts.allowed = 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot save file:")));

        // 64 bytes are less than the project document needs. The limit covers the Save As alone
        // and is lifted before the checks, as it applies to every file the process writes.
        FileSizeLimit limit(target == QLatin1String("<full>") ? 64 : -1);
        QVERIFY(runFileAction(w, m_prompts, "action_Save_As", path, true));
        limit.lift();

        const QList<ScriptedPrompts::Prompt> warnings = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Save Project"));
        QCOMPARE(warnings.first().text, SaveFailure + QStringLiteral("\n\nFile: ") + path
                                            + QStringLiteral("\nReason: ") + reason);
        // Save As takes the new path even though the write failed; the status bar does not.
        QCOMPARE(probe.scene()->filePath, path);
        QCOMPARE(statusText(w), QStringLiteral("first.json"));
        // Neither a partly written full.json nor a temporary file may remain. The order of the
        // names is the sorted one that entryList() gives by default.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"first.json", "locked", "plain.txt"}));
        QCOMPARE(testsupport::readFileBytes(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
    }

    void saveNewProjectOpenGivesSameDocument()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(QStringLiteral("sample-project.json"))));
        const QString path = tempPath(QStringLiteral("round-trip.json"));
        QVERIFY(runFileAction(w, m_prompts, "action_Save_As", path, true));
        const QJsonObject written = probe.project()->toDocument();
        QCOMPARE(readJson(path), written);

        trigger(w, "action_New");
        // New must really replace the content; otherwise the open below could pass without reading
        // anything.
        QVERIFY(probe.project()->toDocument() != written);
        QVERIFY(open(w, m_prompts, path));
        QCOMPARE(probe.project()->toDocument(), written);
    }

    // Drawn while no diagram is current, a note still reaches the file.
    void saveGivesModelWithoutDiagramOne()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const QString path = copyFixture(QStringLiteral("project-first-model-without-diagram.json"), m_dir.path());
        QVERIFY(open(w, m_prompts, path));
        QCOMPARE(probe.currentDiagram(), nullptr);
        probe.scene()->addTextItemAt(QPointF(10, 10));

        trigger(w, "action_Save");
        QVERIFY(waitIdle(w));

        // Reads the file into a separate project, so the result rests on what was written and not
        // on the window's own objects.
        ProjectItem saved;
        QVERIFY(saved.loadProjectDocument(readJson(path)));
        ModelItem *archive = saved.modelByName(QStringLiteral("Archive"));
        QCOMPARE(archive->diagrams().size(), 1);
        QCOMPARE(archive->diagrams().first()->name(), QStringLiteral("Diagram 1"));
        QCOMPARE(annotationCount(archive->diagrams().first()->sceneJson()), 1);
        QStandardItem *projectRow = probe.treeModel()->item(0);
        QStandardItem *archiveRow = childWithText(projectRow, QStringLiteral("Archive"));
        QVERIFY(archiveRow);
        QStandardItem *diagrams = childWithText(archiveRow, QStringLiteral("Diagrams"));
        QCOMPARE(diagrams->rowCount(), 1);
        QCOMPARE(diagrams->child(0)->text(), QStringLiteral("Diagram 1"));
    }
};

QTEST_MAIN(TestProjectOpenSave)
#include "tst_projectopensave.moc"
