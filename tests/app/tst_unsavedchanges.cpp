// Unsaved work: the modified mark in the title, and the question before anything replaces
// or closes a changed project.
#include "colorsdialog.h"
#include "diagramitemtypes.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"
#include "uiseam.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

using namespace projecttest;

namespace {

// Compared in full with the question asked, so a change of wording in the application has to be
// made here too.
const QString Question = QStringLiteral("Save changes to the project before closing it?");
// Only the first line of the warning. The check expects a line break after it and leaves the rest
// open.
const QString SaveFailure = QStringLiteral("Could not save the project file.");

// Gives the first box with this title in the order of scene->items(), or null when there is none.
// One test relies on the null to show that a box was deleted.
EntityItem *entityTitled(ERScene *scene, const QString &title)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *entity = qgraphicsitem_cast<EntityItem *>(item);
        if (entity && entity->title() == title)
            return entity;
    }
    return nullptr;
}

// The title the window shows, with the modified mark resolved.
QString shownTitle(MainWindow &w)
{
    // QWidget::windowTitle() would still contain the raw "[*]" placeholder, whereas the native
    // window's title has it turned into a star or nothing. There is no native window before the
    // widget is first shown, and the result is then empty, so tests that compare titles call
    // showWindow() first.
    return w.windowHandle() ? w.windowHandle()->title() : QString();
}

} // namespace

// Two signs of unsaved work are checked side by side: hasUnsavedChanges(), which is the window's
// own answer, and isWindowModified(), which drives the star in the title. The tests script the
// answers to prompts in advance through m_prompts, because a prompt is answered while the action
// is still running.
class TestUnsavedChanges : public WindowTestCase
{
    Q_OBJECT

private:
    // Drops the dialog runner a test installed. The one from runReplacingAction refers to a local
    // variable of that function, so it must not be left for a later test.
    void cleanupEach() override { uiseam::setDialogRunner({}); }

    // Triggers the action that replaces or closes the project. True when it went on: its
    // own first step (file dialog, import dialog, a new project, the close) happened.
    bool runReplacingAction(const QString &action)
    {
        MainWindow &w = window();
        // Kept for comparing addresses only: "New" may have destroyed this project by the time it
        // is looked at again.
        ProjectItem *before = probe().project();
        bool dialogRan = false;
        // Rejecting the dialog stops the database import at its first step, while the flag records
        // that the step was reached.
        uiseam::setDialogRunner([&dialogRan](QDialog *) {
            dialogRan = true;
            return int(QDialog::Rejected);
        });
        // Prompts pile up in a list, so the number of file dialogs is taken before and after the
        // action instead of being tested against zero.
        const auto fileDialogs = [this] { return m_prompts.promptsOf(QStringLiteral("open-file")).size(); };
        const qsizetype dialogsBefore = fileDialogs();
        if (action == QLatin1String("close")) {
            // sendEvent() returns after the window has handled the event, and a close event starts
            // out accepted, so false means the window refused. Sending the event directly asks the
            // window without hiding it as close() would.
            QCloseEvent event;
            QCoreApplication::sendEvent(&w, &event);
            return event.isAccepted();
        }
        if (action == QLatin1String("action_Exit")) {
            // Exit ends the application's event loop; one runs for it here, and a timer
            // ends it with another code when Exit does not.
            QTimer fallback;
            fallback.setSingleShot(true);
            connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            // The trigger has to wait until exec() is running, as quitting an event loop that has
            // not started has no effect. The fallback starts after the trigger returns, which
            // gives Exit 200 ms to end the loop. The result is 0 when Exit did so and 1 when the
            // timer had to. Both captured references stay valid because exec() blocks this
            // function.
            QTimer::singleShot(0, &w, [&w, &fallback] {
                trigger(w, "action_Exit");
                fallback.start(200);
            });
            return qApp->exec() == 0;
        }
        // The remaining actions, Open and the three imports from a file, begin with a file dialog.
        // The empty path cancels it, so reaching the dialog is recorded but no project is
        // replaced. New and the database import get no such answer because they are judged by
        // other signs.
        if (action != QLatin1String("action_New") && action != QLatin1String("actionImport_from_Database"))
            m_prompts.answerOpenFile(QString());
        trigger(w, action.toLatin1().constData());
        waitIdle(w);
        if (action == QLatin1String("action_New"))
            return probe().project() != before;
        if (action == QLatin1String("actionImport_from_Database"))
            return dialogRan;
        return fileDialogs() > dialogsBefore;
    }

private Q_SLOTS:
    void replacingOrClosingAsksAboutChanges_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        const QList<QPair<const char *, const char *>> actions{
            {"action_New", "New Project"},
            {"action_Open", "Open Project"},
            {"actionImport_from_Mermaid", "Import from Mermaid"},
            {"actionImport_from_Drawio", "Import from draw.io"},
            {"actionImport_from_Image", "Import from Image"},
            {"actionImport_from_Database", "Import from Database"},
            {"action_Exit", "Exit"},
            {"close", "Exit"},
        };
        // "unchanged": nothing was edited, nothing is asked. "failed save": the file
        // cannot be written. "no file chosen": Save's file dialog is cancelled.
        for (const auto &[action, title] : actions) {
            // Eight actions times seven answers make 56 rows, with tags such as "action_New,
            // Save". The tag also goes into the name of the saved file, so rows do not share one.
            for (const char *answer : {"unchanged", "Save", "Discard", "Cancel", "closed", "failed save",
                                       "no file chosen"}) {
                QTest::addRow("%s, %s", action, answer) << action << title << answer;
            }
        }
    }

    void replacingOrClosingAsksAboutChanges()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        MainWindow &w = window();
        const QString savedPath = tempPath(QStringLiteral("unsaved-%1.json").arg(QTest::currentDataTag()));
        // With any earlier file gone, finding one at the end proves that this row wrote it.
        QFile::remove(savedPath);

        const bool edited = answer != QLatin1String("unchanged");
        if (edited)
            probe().applyProjectName(QStringLiteral("Edited Shop"));
        QCOMPARE(w.hasUnsavedChanges(), edited);

        // Closing the question without choosing a button is scripted as -1. "failed save" and "no
        // file chosen" both answer "Save" here and part ways at the file dialog below.
        if (answer == QLatin1String("closed"))
            m_prompts.answerAsk(-1);
        else if (edited)
            m_prompts.answerAsk(answer == QLatin1String("Discard") || answer == QLatin1String("Cancel")
                                    ? answer
                                    : QStringLiteral("Save"));
        // Three ways for the save to go on: a path that can be written, a path inside a folder
        // this test does not create, and an empty path for a cancelled dialog. Discard, Cancel and
        // "closed" get no path because they must not reach the file dialog.
        if (answer == QLatin1String("Save"))
            m_prompts.answerSaveFile(savedPath);
        else if (answer == QLatin1String("failed save"))
            m_prompts.answerSaveFile(tempPath(QStringLiteral("missing-folder/project.json")));
        else if (answer == QLatin1String("no file chosen"))
            m_prompts.answerSaveFile(QString());
        if (answer == QLatin1String("failed save"))
            m_prompts.allowed = 1;

        const bool wentOn = runReplacingAction(action);

        const QList<ScriptedPrompts::Prompt> asked = m_prompts.promptsOf(QStringLiteral("ask"));
        // The question comes once after an edit, also when the save then fails, and not at all
        // when nothing was edited.
        QCOMPARE(asked.size(), edited ? 1 : 0);
        if (edited) {
            QCOMPARE(asked.first().title, title);
            QCOMPARE(asked.first().text, Question);
            QCOMPARE(asked.first().buttons, (QStringList{"Save", "Discard", "Cancel"}));
        }
        // Saving counts as consent only if it succeeds. After a failed or cancelled save the
        // action must stop, or the edit would be lost though the user chose to keep it.
        const bool expectGoOn = answer == QLatin1String("unchanged") || answer == QLatin1String("Save")
            || answer == QLatin1String("Discard");
        QCOMPARE(wentOn, expectGoOn);

        // The file may exist for "Save" alone, which also shows that Discard and Cancel wrote
        // nothing to this path.
        QCOMPARE(QFile::exists(savedPath), answer == QLatin1String("Save"));
        if (answer == QLatin1String("Save"))
            QCOMPARE(readJson(savedPath).value("data").toObject().value("name").toString(),
                     QStringLiteral("Edited Shop"));
        const QList<ScriptedPrompts::Prompt> warnings = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), answer == QLatin1String("failed save") ? 1 : 0);
        if (!warnings.isEmpty())
            QVERIFY(warnings.first().text.startsWith(SaveFailure + QLatin1Char('\n')));

        // A project kept open keeps its changes and its mark.
        if (!expectGoOn) {
            QCOMPARE(probe().project()->name(), QStringLiteral("Edited Shop"));
            QVERIFY(w.hasUnsavedChanges());
            QVERIFY(w.isWindowModified());
        }
        if (answer == QLatin1String("Save"))
            QVERIFY(!w.isWindowModified());
    }

    // The column holds the short key that the test's branches compare, while the row's tag is free
    // text: "table schema in the panel" runs the "panel" branch. A key without a branch would edit
    // nothing, and its row would fail when the mark does not appear.
    void typicalEditsMarkTheTitleAndSaveClearsIt_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("box moved") << "box moved";
        QTest::newRow("table schema in the panel") << "panel";
        QTest::newRow("project renamed in the name bar") << "rename";
        QTest::newRow("table colours") << "style";
        QTest::newRow("dialect chosen") << "dialect";
        QTest::newRow("text note added") << "note added";
        QTest::newRow("text note moved") << "note moved";
        QTest::newRow("box perspective") << "perspective";
        QTest::newRow("box deleted from the diagram") << "deleted";
        QTest::newRow("automatic layout") << "layout";
        QTest::newRow("table dropped from the explorer") << "dropped";
    }

    void typicalEditsMarkTheTitleAndSaveClearsIt()
    {
        QFETCH(QString, edit);
        MainWindow &w = window();
        // The window has to be shown for its native title to exist, and active for the fields
        // below to take keyboard focus.
        QVERIFY(showWindow());
        w.activateWindow();
        QVERIFY(open(w, m_prompts, copyFixture(QStringLiteral("adoption-diagram.json"), m_dir.path())));
        ERScene *scene = probe().scene();
        EntityItem *book = entityTitled(scene, QStringLiteral("book"));
        QVERIFY(book);
        auto *view = w.findChild<ERView *>(QStringLiteral("view"));
        QWidget *viewport = view->viewport();

        // Input that edits nothing leaves the mark off.
        QTest::mouseClick(w.findChild<QLabel *>(QStringLiteral("labelFileName")), Qt::LeftButton);
        // The wait lets delayed work run, so a mark set late by the load or the click would be
        // caught here and not mistaken for the effect of the edit.
        QTest::qWait(400);
        QVERIFY(!w.isWindowModified());
        QCOMPARE(shownTitle(w), QStringLiteral("velmora"));

        if (edit == QLatin1String("box moved")) {
            // Centring comes first because the press point is worked out from the scroll position,
            // and it has to lie inside the viewport.
            view->centerOn(book);
            const QPoint from = view->mapFromScene(book->mapToScene(QPointF(3, 3)));
            const QPoint to = from + QPoint(80, 60);
            const QPointF before = book->pos();
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
            // The offset of (80, 60) is covered in four moves: (20, 15), (40, 30), (60, 45) and
            // (80, 60).
            for (int step = 1; step <= 4; ++step) {
                const QPoint at = from + (to - from) * step / 4;
                // A move event names no button as its cause, but lists the left one as held down,
                // which tells a drag from plain hovering.
                QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &move);
            }
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
            QVERIFY(book->pos() != before);
        } else if (edit == QLatin1String("panel")) {
            scene->clearSelection();
            book->setSelected(true);
            // The panel has to show this table before anything is typed, or the text could land in
            // another table's field.
            QTRY_COMPARE(probe().detailsEntity(), book);
            auto *schema = w.findChild<QLineEdit *>(QStringLiteral("lineEditSchema"));
            w.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
            schema->setFocus();
            // Selecting the old text makes the typed word replace it, and Return then commits the
            // field.
            schema->selectAll();
            QTest::keyClicks(schema, QStringLiteral("sales"));
            QTest::keyClick(schema, Qt::Key_Return);
            // Reads the table in the project and not the field, to show that the edit reached the
            // model.
            QCOMPARE(TableDetailsController::findTableInProject(probe().project(), book->id())->schema(), QStringLiteral("sales"));
        } else if (edit == QLatin1String("rename")) {
            auto *name = w.findChild<QLineEdit *>(QStringLiteral("editProjectName"));
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Library"));
            QTest::keyClick(name, Qt::Key_Return);
            QCOMPARE(probe().project()->name(), QStringLiteral("Library"));
        } else if (edit == QLatin1String("style")) {
            scene->clearSelection();
            book->setSelected(true);
            const DualThemeColorScheme colours{
                {QColor("#FFEEDD"), QColor("#FFEEDD"), QColor("#2D5B88"), QColor("#0F172A")},
                {QColor("#332211"), QColor("#332211"), QColor("#7EB6E8"), QColor("#E2F0FF")}};
            // The runner plays the user: it has the dialog announce the chosen colours and then
            // accepts it. It stays installed after this branch ends, which is why the colours are
            // captured by value.
            uiseam::setDialogRunner([colours](QDialog *dialog) {
                if (auto *typed = qobject_cast<ColorsDialog *>(dialog))
                    emit typed->applyRequested(colours, ColorsDialog::SelectedItem, false);
                return int(QDialog::Accepted);
            });
            trigger(w, "actionEntity_Colors");
        } else if (edit == QLatin1String("note added")) {
            scene->addTextItemAt(QPointF(-200, -200));
        } else if (edit == QLatin1String("note moved")) {
            // A note saved with the project, then moved.
            scene->addTextItemAt(QPointF(-200, -200));
            // Adding the note is an edit too. Saving in between clears the mark, so its return can
            // come only from the move.
            QVERIFY(runFileAction(w, m_prompts, "action_Save_As", tempPath(QStringLiteral("with-note.json")), true));
            QVERIFY(!w.isWindowModified());
            QGraphicsItem *note = nullptr;
            for (QGraphicsItem *item : scene->items()) {
                if (item->type() == DiagramItemType::TextItem)
                    note = item;
            }
            QVERIFY(note);
            note->setPos(note->pos() + QPointF(40, 20));
        } else if (edit == QLatin1String("perspective")) {
            // Picks the value the box does not have now, so there is a real change whatever the
            // file stored.
            book->setPerspective(book->perspective == Full ? NameOnly : Full);
        } else if (edit == QLatin1String("deleted")) {
            scene->clearSelection();
            book->setSelected(true);
            // Queued before the trigger, since deleting asks at once what to delete.
            m_prompts.answerAsk(QStringLiteral("Delete from diagram"));
            // The action is found by its Delete shortcut among the window's own actions, so a
            // changed shortcut would break this row.
            for (QAction *action : w.actions()) {
                if (action->shortcut() == QKeySequence(QKeySequence::Delete))
                    action->trigger();
            }
            QVERIFY(!entityTitled(scene, QStringLiteral("book")));
        } else if (edit == QLatin1String("dropped")) {
            // On a new diagram saved empty.
            const QString table = book->id();
            trigger(w, "action_New_Diagram");
            QVERIFY(runFileAction(w, m_prompts, "action_Save_As", tempPath(QStringLiteral("new-diagram.json")), true));
            QVERIFY(!w.isWindowModified());
            // The drop payload is compact JSON: an "items" array with one object that holds the
            // table's id and the kind "table".
            const QByteArray payload = QJsonDocument(QJsonObject{
                {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id"), table},
                                                                 {QStringLiteral("kind"), QStringLiteral("table")}}}}})
                                           .toJson(QJsonDocument::Compact);
            probe().onExplorerDropRequested(payload, QPointF(0, 0));
            QVERIFY(probe().findEntityOnScene(table));
        } else if (edit == QLatin1String("layout")) {
            trigger(w, "actionAuto_layout");
            QVERIFY(waitIdle(w));
        } else if (edit == QLatin1String("dialect")) {
            auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBoxDatabase"));
            combo->setFocus();
            // Down picks the next dialect in the list. The current one must not be the last entry,
            // or nothing would change and no mark would appear.
            QTest::keyClick(combo, Qt::Key_Down);
            QVERIFY(probe().currentModel()->dialect() == combo->currentText());
        }

        // The mark may be set after the edit returns, so the check retries while events are
        // processed.
        QTRY_VERIFY(w.isWindowModified());
        // The text before the star is the same in each row, even after the project was renamed to
        // "Library".
        QCOMPARE(shownTitle(w), QStringLiteral("velmora*"));
        QVERIFY(w.hasUnsavedChanges());

        const QString path = tempPath(QStringLiteral("typical-%1.json").arg(QTest::currentDataTag()));
        QVERIFY(runFileAction(w, m_prompts, "action_Save_As", path, true));
        QVERIFY(!w.isWindowModified());
        QCOMPARE(shownTitle(w), QStringLiteral("velmora"));
        QVERIFY(!w.hasUnsavedChanges());
        // Nothing to ask about once saved.
        const qsizetype asked = m_prompts.promptsOf(QStringLiteral("ask")).size();
        m_prompts.answerOpenFile(QString());
        trigger(w, "action_Open");
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("ask")).size(), asked);
    }

    // "Refresh from model" marks the project when it shows rows the box left out, and not
    // when the box showed the table whole already.
    void refreshFromModelMarksWhenRowsChange()
    {
        MainWindow &w = window();
        QVERIFY(open(w, m_prompts, copyFixture(QStringLiteral("sample-project.json"), m_dir.path())));
        EntityItem *order = entityTitled(probe().scene(), QStringLiteral("order"));
        // All four rows are visible here, so the first refresh has nothing to add and must leave
        // the mark off.
        QCOMPARE(order->attributeCount(), 4);
        order->requestRefreshFromModel();
        QVERIFY(!w.isWindowModified());

        DiagramItem *orders = nullptr;
        for (DiagramItem *diagram : probe().currentModel()->diagrams()) {
            if (diagram->name() == QLatin1String("Orders"))
                orders = diagram;
        }
        // The null check comes first, so a missing diagram fails the test before it is loaded. The
        // save that follows clears any mark left by switching diagrams.
        QVERIFY(orders && probe().loadDiagramItem(orders));
        QVERIFY(runFileAction(w, m_prompts, "action_Save_As", tempPath(QStringLiteral("refresh.json")), true));
        QVERIFY(!w.isWindowModified());
        // Looked up again because loading the other diagram changes what is on the scene, and the
        // earlier pointer may no longer be valid.
        order = entityTitled(probe().scene(), QStringLiteral("order"));
        // This diagram's box leaves out one of the table's four rows. The refresh brings it from 3
        // to 4, and that is the change that must set the mark.
        QCOMPARE(order->attributeCount(), 3);
        order->requestRefreshFromModel();
        QCOMPARE(order->attributeCount(), 4);
        QVERIFY(w.isWindowModified());
    }

    void openingSavingAndCreatingLeaveNoChanges_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("project") << "sample-project.json";
        QTest::newRow("three diagrams") << "three-diagrams.json";
        QTest::newRow("diagram") << "adoption-diagram.json";
        QTest::newRow("diagram with dialect") << "diagram-with-dialect.json";
        QTest::newRow("diagram without dialect") << "diagram-without-dialect.json";
        QTest::newRow("first model without diagram") << "project-first-model-without-diagram.json";
        QTest::newRow("diagram stored under another model") << "project-diagram-wrong-model-id.json";
    }

    void openingSavingAndCreatingLeaveNoChanges()
    {
        QFETCH(QString, file);
        MainWindow &w = window();
        QVERIFY(showWindow());
        QVERIFY(!w.hasUnsavedChanges());
        QVERIFY(open(w, m_prompts, copyFixture(file, m_dir.path())));
        // The deferred work of a load (routes, scene rectangle) is no change of the user's.
        QTest::qWait(300);
        // Input that edits nothing leaves the mark off, and so does the theme, which is
        // the window's and not the project's.
        QTest::mouseClick(w.findChild<QLabel *>(QStringLiteral("labelFileName")), Qt::LeftButton);
        trigger(w, "actionToggle_Theme");
        QTest::qWait(400);
        QVERIFY(!w.isWindowModified());
        QVERIFY(!w.hasUnsavedChanges());

        probe().applyProjectName(QStringLiteral("Changed"));
        QVERIFY(w.hasUnsavedChanges());
        // No path is scripted, because the project came from a file and is saved back to it. That
        // file is the copy in the test's folder, so the fixture stays as it was.
        trigger(w, "action_Save");
        QVERIFY(waitIdle(w));
        QVERIFY(!w.hasUnsavedChanges());

        // A second edit after the save shows that marking works again, and it gives New something
        // to ask about.
        probe().applyProjectName(QStringLiteral("Changed again"));
        m_prompts.answerAsk(QStringLiteral("Discard"));
        trigger(w, "action_New");
        // The new project must not inherit the mark of the one just discarded.
        QVERIFY(!w.hasUnsavedChanges());
        QVERIFY(!w.isWindowModified());
        QCOMPARE(probe().project()->name(), QStringLiteral("Untitled Project"));
    }
};

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
