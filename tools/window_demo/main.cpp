// window_demo: runs the real main window, drives it through the steps given on the
// command line, in their order, and keeps it on screen for a screenshot (under Xvfb, for
// example) until it is killed or --quit-after has passed. File dialogs are answered from
// the options; every other prompt is answered with Cancel or No and named on stderr, so
// the demo never blocks.
#include "applicationsetup.h"
#include "busyspinnerwidget.h"
#include "diagramitemtypes.h"
#include "entityitem.h"
#include "erview.h"
#include "mainwindow.h"
#include "thememanager.h"
#include "uiprompts.h"
#include "uiseam.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTreeView>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
// Longest wait for the window to appear; after it the steps run anyway.
constexpr int ExposeTimeoutMs = 5000;

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

void sayOnStderr(const QString &line)
{
    err() << "window_demo: " << line << "\n";
    err().flush();
}

// Answers file dialogs from the queued paths; everything else is Cancel or No.
class DemoPrompts : public UiPrompts
{
public:
    // One message box the window wanted to show. Steps remember how many there were before they
    // started and search the newer ones for a failure report.
    struct Box
    {
        QString title;
        QString text;
    };

    void information(QWidget *, const QString &title, const QString &text) override { box(title, text); }
    void warning(QWidget *, const QString &title, const QString &text) override { box(title, text); }
    void critical(QWidget *, const QString &title, const QString &text) override { box(title, text); }

    QMessageBox::StandardButton question(QWidget *, const QString &title, const QString &,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton) override
    {
        // The default button is ignored. Cancel is preferred because No may still let an operation
        // go on, so No is returned only where Cancel is not offered.
        unanswered(title);
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    }

    int ask(const Question &question) override
    {
        // At the end of the run the changes the steps made are let go, or the window
        // would refuse to close and the demo would never end.
        if (quitting) {
            // The answer is a position in question.buttons. For Save, a destructive Discard and
            // Cancel it is 1. Without a destructive button the prompt is treated like any other
            // unanswered one.
            for (qsizetype i = 0; i < question.buttons.size(); ++i) {
                if (question.buttons.at(i).role == QMessageBox::DestructiveRole)
                    return int(i);
            }
        }
        unanswered(question.title);
        // No button has this index, so it stands for a prompt closed without a choice.
        return -1;
    }

    QString getOpenFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        return take(openFiles, caption);
    }

    QString getSaveFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        return take(saveFiles, caption);
    }

    QString getExistingDirectory(QWidget *, const QString &caption, const QString &) override
    {
        unanswered(caption);
        // An empty string is what a cancelled directory dialog returns.
        return QString();
    }

    QColor getColor(const QColor &, QWidget *, const QString &title) override
    {
        unanswered(title);
        // An invalid colour is what a cancelled colour dialog returns.
        return QColor();
    }

    QString getText(QWidget *, const QString &title, const QString &, const QString &, bool *ok) override
    {
        unanswered(title);
        // The caller may pass no flag, and false is what tells a cancelled input from an empty
        // text.
        if (ok)
            *ok = false;
        return QString();
    }

    static void unanswered(const QString &title) { sayOnStderr(QStringLiteral("unanswered prompt: ") + title); }

    // Filled by a step just before it triggers an action and emptied afterwards, so that a path
    // never answers a dialog of a later step.
    QQueue<QString> openFiles;
    QQueue<QString> saveFiles;
    QList<Box> boxes;
    // Counts file dialogs whether or not a path was waiting; a step compares it before and after
    // to learn if its action asked for a file.
    int fileDialogs = 0;
    // Set when the --quit-after timer fires. Until then a prompt about unsaved changes is not
    // answered with its destructive button.
    bool quitting = false;

private:
    void box(const QString &title, const QString &text)
    {
        // The box is named on stderr and stored too, so even one that makes no step fail leaves a
        // trace.
        unanswered(title);
        boxes.append({title, text});
    }

    QString take(QQueue<QString> &answers, const QString &caption)
    {
        // Counted before the queue is checked, so a dialog that finds no path is still seen as
        // having been opened.
        ++fileDialogs;
        if (answers.isEmpty()) {
            unanswered(caption);
            return QString();
        }
        return answers.dequeue();
    }
};

// Shared by the steps of a run. It owns neither object; both are locals of main that outlive the
// steps.
struct Demo
{
    MainWindow *window = nullptr;
    DemoPrompts *prompts = nullptr;
};

// One step: runs with its option's value; false with a sentence for stderr on failure.
using StepRun = std::function<bool(Demo &, const QString &value, QString *error)>;

// One row of the option table. An empty valueName marks an option without a value; parse() then
// never calls check, which may therefore be null.
struct StepOption
{
    QString name;
    QString valueName;
    QString help;
    // Empty when the value is acceptable, else what is wrong with it.
    std::function<QString(const QString &)> check;
    StepRun run;
};

void waitUntilIdle(Demo &demo)
{
    // Looks at the spinner right away, so the work must have marked it busy before this is called.
    // There is no time limit: the loop lasts as long as the spinner is busy. Without a spinner
    // only the single pass below runs.
    auto *spinner = demo.window->findChild<BusySpinnerWidget *>();
    while (spinner && spinner->isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass, so that events still queued when the spinner stopped are handled before the
    // next step.
    QCoreApplication::processEvents();
}

bool triggerAction(Demo &demo, const char *name, QString *error)
{
    // Found by object name anywhere below the window, so renaming an action there breaks the steps
    // that use it at run time, not at compile time.
    auto *action = demo.window->findChild<QAction *>(QLatin1String(name));
    if (!action) {
        *error = QStringLiteral("the window has no action %1.").arg(QLatin1String(name));
        return false;
    }
    // Triggering a disabled action does nothing, so true means only that the action exists. The
    // file steps therefore check afterwards that a dialog was opened.
    action->trigger();
    return true;
}

bool openStep(Demo &demo, const QString &file, QString *error)
{
    // Both counts are taken before the trigger, so dialogs and boxes of earlier steps are not
    // mistaken for this one's.
    const int dialogsBefore = demo.prompts->fileDialogs;
    const qsizetype boxesBefore = demo.prompts->boxes.size();
    demo.prompts->openFiles.enqueue(file);
    if (!triggerAction(demo, "action_Open", error))
        return false;
    waitUntilIdle(demo);
    // If the action never asked, the path is still queued and would answer the next open dialog.
    demo.prompts->openFiles.clear();
    if (demo.prompts->fileDialogs == dialogsBefore) {
        *error = QStringLiteral("the Open action did not ask for a file.");
        return false;
    }
    // Boxes are only ever appended, so those from boxesBefore on belong to this step. With two
    // boxes before and three after, only index 2 is examined.
    for (qsizetype i = boxesBefore; i < demo.prompts->boxes.size(); ++i) {
        const DemoPrompts::Box &box = demo.prompts->boxes.at(i);
        // Title and opening words must both match, so another message titled "Open Project" does
        // not fail the step. The wording has to stay the same as the window's, or failures go
        // unnoticed.
        if (box.title == QLatin1String("Open Project")
            && box.text.startsWith(QLatin1String("Could not open the selected file as a project or diagram."))) {
            *error = QStringLiteral("could not open %1.").arg(file) + box.text.section(QLatin1Char('\n'), 1);
            return false;
        }
    }
    return true;
}

// Answers the action's file dialog with file, waits until the overlay is idle and fails on
// a box titled boxTitle (the action's failure report).
bool fileActionStep(Demo &demo, const char *action, bool save, const QString &boxTitle, const QString &file,
                    QString *error)
{
    // Works like openStep, except that the path goes into the queue for the dialog's direction and
    // the box title alone decides failure.
    const int dialogsBefore = demo.prompts->fileDialogs;
    const qsizetype boxesBefore = demo.prompts->boxes.size();
    (save ? demo.prompts->saveFiles : demo.prompts->openFiles).enqueue(file);
    if (!triggerAction(demo, action, error))
        return false;
    waitUntilIdle(demo);
    // Both queues are emptied, so the path is gone even if the action opened the other kind of
    // dialog.
    demo.prompts->openFiles.clear();
    demo.prompts->saveFiles.clear();
    if (demo.prompts->fileDialogs == dialogsBefore) {
        *error = QStringLiteral("%1 did not ask for a file.").arg(boxTitle);
        return false;
    }
    for (qsizetype i = boxesBefore; i < demo.prompts->boxes.size(); ++i) {
        const DemoPrompts::Box &box = demo.prompts->boxes.at(i);
        // Any new box with this title counts as a failure, whatever its text, so this suits only
        // actions that stay silent under that title when they succeed.
        if (box.title == boxTitle) {
            *error = QStringLiteral("%1: %2").arg(boxTitle, box.text);
            return false;
        }
    }
    return true;
}

bool importMermaidStep(Demo &demo, const QString &file, QString *error)
{
    return fileActionStep(demo, "actionImport_from_Mermaid", false, QStringLiteral("Import from Mermaid"), file, error);
}

bool importDrawioStep(Demo &demo, const QString &file, QString *error)
{
    return fileActionStep(demo, "actionImport_from_Drawio", false, QStringLiteral("Import from draw.io"), file, error);
}

bool exportPdfStep(Demo &demo, const QString &file, QString *error)
{
    // True puts the path in the queue for save dialogs; the imports pass false and answer an open
    // dialog.
    return fileActionStep(demo, "actionExport_to_PDF", true, QStringLiteral("Export to PDF"), file, error);
}

bool exportSvgStep(Demo &demo, const QString &file, QString *error)
{
    return fileActionStep(demo, "actionExport_to_SVG", true, QStringLiteral("Export to SVG"), file, error);
}

bool themeStep(Demo &demo, const QString &theme, QString *error)
{
    // The action toggles, so it is triggered only when the current theme differs. Asking for the
    // theme already shown succeeds without a change.
    const ThemeKind wanted = theme == QLatin1String("dark") ? ThemeKind::Dark : ThemeKind::Light;
    if (ThemeManager::instance()->kind() != wanted && !triggerAction(demo, "actionToggle_Theme", error))
        return false;
    QCoreApplication::processEvents();
    return true;
}

bool searchStep(Demo &demo, const QString &text, QString *error)
{
    auto *search = demo.window->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
    if (!search) {
        *error = QStringLiteral("the window has no explorer search field.");
        return false;
    }
    // setText replaces what an earlier --search left there, and an empty text clears the field. It
    // emits textChanged but not textEdited.
    search->setText(text);
    QCoreApplication::processEvents();
    return true;
}

// The kinds --hide accepts, with the filter pop-up's box for each.
const QList<QPair<QString, QString>> &hideableKinds()
{
    // The first string is what the command line takes; the second must equal the check box's text
    // exactly. The message in needsKinds lists the kinds by hand and has to be kept in step.
    static const QList<QPair<QString, QString>> kinds{
        {QStringLiteral("table"), QStringLiteral("Tables")},
        {QStringLiteral("view"), QStringLiteral("Views")},
        {QStringLiteral("relationship"), QStringLiteral("Relationships")},
        {QStringLiteral("diagram"), QStringLiteral("Diagrams")},
        {QStringLiteral("sequence"), QStringLiteral("Sequences")},
        {QStringLiteral("mapping"), QStringLiteral("Mappings")},
        {QStringLiteral("document"), QStringLiteral("Documents")},
    };
    return kinds;
}

// Clicks the explorer's filter button and answers its pop-up: the boxes of the kinds
// unticked, then Apply.
bool hideStep(Demo &demo, const QString &kinds, QString *error)
{
    auto *button = demo.window->findChild<QToolButton *>(QStringLiteral("toolButtonFilter"));
    if (!button) {
        *error = QStringLiteral("the window has no explorer filter button.");
        return false;
    }
    // Translates the kinds into box texts: "table,view" gives Tables and Views. A kind named twice
    // does no harm, as the list is only searched.
    QStringList boxes;
    for (const QString &kind : kinds.split(QLatin1Char(','))) {
        for (const auto &[name, box] : hideableKinds()) {
            if (name == kind)
                boxes.append(box);
        }
    }
    bool applied = false;
    // Installed before the click because the pop-up is expected to run within it. The lambda
    // refers to locals of this function, so it must not remain installed after the return.
    const uiseam::DialogRunner previous = uiseam::setDialogRunner([&](QDialog *dialog) {
        // Boxes that are not named are ticked again, so a second --hide replaces the first:
        // "--hide table" followed by "--hide view" leaves only Views unticked.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(!boxes.contains(box->text()));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (QPushButton *apply = buttons ? buttons->button(QDialogButtonBox::Apply) : nullptr) {
            apply->click();
            applied = true;
        }
        return dialog->result();
    });
    button->click();
    // Puts back the runner that refuses dialogs, so later steps are covered by it again.
    uiseam::setDialogRunner(previous);
    QCoreApplication::processEvents();
    // Also reached when the click opened no dialog at all, since applied is then still false.
    if (!applied)
        *error = QStringLiteral("the explorer filter did not offer Apply.");
    return applied;
}

bool selectAllStep(Demo &demo, const QString &, QString *error)
{
    if (!triggerAction(demo, "actionSelect_All", error))
        return false;
    QCoreApplication::processEvents();
    return true;
}

bool newDiagramStep(Demo &demo, const QString &, QString *error)
{
    if (!triggerAction(demo, "action_New_Diagram", error))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The explorer rows of tables and views named so, as one drag payload would carry them.
QJsonArray payloadItems(Demo &demo, const QStringList &names)
{
    // A name that is not found is simply left out. The caller notices by comparing the number of
    // items with the number of names.
    QJsonArray items;
    auto *tree = demo.window->findChild<QTreeView *>(QStringLiteral("treeViewProject"));
    const QAbstractItemModel *model = tree ? tree->model() : nullptr;
    if (!model)
        return items;
    for (const QString &name : names) {
        // The invalid index stands for the root of the model. Rows are visited breadth first, so
        // of several tables or views with the same name the one nearest the root is taken.
        QList<QModelIndex> pending{QModelIndex()};
        bool found = false;
        while (!pending.isEmpty() && !found) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model->rowCount(parent) && !found; ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                // Relies on the explorer model keeping the kind under Qt::UserRole and the id
                // under the next role.
                const QString kind = index.data(Qt::UserRole).toString();
                if ((kind == QLatin1String("table") || kind == QLatin1String("view")) && index.data().toString() == name) {
                    items.append(QJsonObject{{QStringLiteral("kind"), kind},
                                             {QStringLiteral("id"), index.data(Qt::UserRole + 1).toString()}});
                    found = true;
                }
                pending.append(index);
            }
        }
    }
    return items;
}

// NAME[,NAME...]@X,Y: the named tables and views dropped as one explorer payload at that
// scene point.
bool dropStep(Demo &demo, const QString &value, QString *error)
{
    // For "orders,items@120,80" the names are orders and items and the point is 120 and 80. Empty
    // names are skipped, so a doubled comma adds nothing.
    const QStringList names = value.section(QLatin1Char('@'), 0, 0).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList point = value.section(QLatin1Char('@'), 1).split(QLatin1Char(','));
    const QJsonArray items = payloadItems(demo, names);
    // Checked before anything is dropped, so one unknown name stops the whole drop instead of
    // leaving part of it on the diagram.
    if (items.size() != names.size()) {
        *error = QStringLiteral("--drop: not every name is a table or view in the explorer.");
        return false;
    }
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
    // needsDrop has already made sure there are two numbers, so the conversions need no check
    // here.
    const QPointF at(point.value(0).toDouble(), point.value(1).toDouble());
    // Called by name, so it works even if the slot is not public, but the slot's name and argument
    // types must match this call. In the same thread it has run by the time the call returns.
    QMetaObject::invokeMethod(demo.window, "onExplorerDropRequested", Q_ARG(QByteArray, payload), Q_ARG(QPointF, at));
    QCoreApplication::processEvents();
    return true;
}

// NAME@X,Y: Add Relationship on, the named box clicked and the mouse moved to that point.
bool rubberBandStep(Demo &demo, const QString &value, QString *error)
{
    // Everything before the first @ is the title, so here, unlike in --drop, a comma belongs to
    // the name.
    const QString name = value.section(QLatin1Char('@'), 0, 0);
    const QStringList point = value.section(QLatin1Char('@'), 1).split(QLatin1Char(','));
    auto *view = demo.window->findChild<ERView *>(QStringLiteral("view"));
    EntityItem *box = nullptr;
    if (view && view->scene()) {
        for (QGraphicsItem *item : view->scene()->items()) {
            // The type test comes first because it is what makes the static_cast valid; other
            // items give null.
            auto *entity = item->type() == DiagramItemType::EntityItem ? static_cast<EntityItem *>(item) : nullptr;
            if (entity && entity->title() == name) {
                box = entity;
                break;
            }
        }
    }
    if (!box) {
        *error = QStringLiteral("--rubber-band: no box is titled %1.").arg(name);
        return false;
    }
    auto *action = demo.window->findChild<QAction *>(QStringLiteral("actionAdd_Relationship"));
    if (!action) {
        *error = QStringLiteral("the window has no action actionAdd_Relationship.");
        return false;
    }
    // Triggering an action that is already checked would switch the mode off again.
    if (!action->isChecked())
        action->trigger();
    // The view's signals are emitted directly, in the order a user would cause them: the click on
    // the first box has to come before the move that stretches the line. No real mouse is
    // involved.
    emit view->sceneClicked(box->sceneBoundingRect().center(), Qt::LeftButton);
    emit view->sceneMouseMoved(QPointF(point.value(0).toDouble(), point.value(1).toDouble()));
    QCoreApplication::processEvents();
    return true;
}

bool zoomStep(Demo &demo, const QString &percent, QString *error)
{
    auto *view = demo.window->findChild<ERView *>(QStringLiteral("view"));
    if (!view) {
        *error = QStringLiteral("the window has no diagram view.");
        return false;
    }
    if (percent == QLatin1String("fit"))
        view->fitAll();
    else
        view->setZoom(percent.toDouble() / 100.0);
    waitUntilIdle(demo);
    return true;
}

bool autoLayoutStep(Demo &demo, const QString &, QString *error)
{
    if (!triggerAction(demo, "actionAuto_layout", error))
        return false;
    waitUntilIdle(demo);
    return true;
}

QString needsDrop(const QString &value)
{
    // "orders@10,20" passes. "orders@10" has a single coordinate, "orders@10,x" has one that is no
    // number and "@10,20" has no name, so these are refused.
    const QStringList point = value.section(QLatin1Char('@'), 1).split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    if (point.size() == 2) {
        point.at(0).toDouble(&okX);
        point.at(1).toDouble(&okY);
    }
    return value.section(QLatin1Char('@'), 0, 0).isEmpty() || !okX || !okY
        ? QStringLiteral("takes NAME[,NAME...]@X,Y.")
        : QString();
}

QString needsFile(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("needs a file.") : QString();
}

QString needsTheme(const QString &value)
{
    return value == QLatin1String("light") || value == QLatin1String("dark") ? QString()
                                                                            : QStringLiteral("takes light or dark.");
}

QString needsKinds(const QString &value)
{
    // Empty parts are kept by the split and match no kind, so an empty value and "table," are
    // refused.
    for (const QString &kind : value.split(QLatin1Char(','))) {
        const auto &known = hideableKinds();
        if (std::none_of(known.cbegin(), known.cend(), [&kind](const auto &entry) { return entry.first == kind; }))
            return QStringLiteral("takes kinds among table, view, relationship, diagram, sequence, mapping and document.");
    }
    return QString();
}

QString needsZoom(const QString &value)
{
    bool ok = false;
    const double percent = value.toDouble(&ok);
    const bool given = value == QLatin1String("fit") || (ok && std::isfinite(percent) && percent > 0);
    return given ? QString() : QStringLiteral("takes a percentage or fit.");
}

// For options where any text will do, such as --search with an empty value.
QString needsNothing(const QString &)
{
    return QString();
}

// The table that drives both parse() and usage(); a new option needs only its row here. Parsed
// steps point at these rows, so the list must stay unchanged once built.
const QList<StepOption> &stepOptions()
{
    static const QList<StepOption> options{
        {QStringLiteral("--open"), QStringLiteral("FILE"),
         QStringLiteral("Open FILE through the Open action and wait until it is loaded."), needsFile, openStep},
        {QStringLiteral("--import-mermaid"), QStringLiteral("FILE"),
         QStringLiteral("Import FILE through Import from Mermaid and wait until it is shown."), needsFile,
         importMermaidStep},
        {QStringLiteral("--import-drawio"), QStringLiteral("FILE"),
         QStringLiteral("Import FILE through Import from draw.io and wait until it is shown."), needsFile,
         importDrawioStep},
        {QStringLiteral("--export-pdf"), QStringLiteral("FILE"),
         QStringLiteral("Export the diagram to FILE through Export to PDF and wait until it is written."), needsFile,
         exportPdfStep},
        {QStringLiteral("--export-svg"), QStringLiteral("FILE"),
         QStringLiteral("Export the diagram to FILE through Export to SVG and wait until it is written."), needsFile,
         exportSvgStep},
        {QStringLiteral("--theme"), QStringLiteral("light|dark"),
         QStringLiteral("Switch the window to that theme."), needsTheme, themeStep},
        {QStringLiteral("--search"), QStringLiteral("TEXT"),
         QStringLiteral("Type TEXT into the explorer's search field."), needsNothing, searchStep},
        {QStringLiteral("--hide"), QStringLiteral("KIND[,KIND...]"),
         QStringLiteral("Hide those kinds of rows through the explorer's filter button."), needsKinds, hideStep},
        {QStringLiteral("--select-all"), QString(),
         QStringLiteral("Select everything on the diagram (the Select All action)."), nullptr, selectAllStep},
        {QStringLiteral("--new-diagram"), QString(),
         QStringLiteral("Add a diagram to the current model and open it (the New Diagram action)."), nullptr,
         newDiagramStep},
        {QStringLiteral("--drop"), QStringLiteral("NAME[,NAME...]@X,Y"),
         QStringLiteral("Drop the named tables and views of the explorer on the diagram at that scene point."),
         needsDrop, dropStep},
        {QStringLiteral("--rubber-band"), QStringLiteral("NAME@X,Y"),
         QStringLiteral("Turn on Add Relationship, click the box titled NAME and move the mouse to that scene point."),
         needsDrop, rubberBandStep},
        {QStringLiteral("--zoom"), QStringLiteral("PERCENT|fit"),
         QStringLiteral("Zoom the diagram view to PERCENT (within the view's limits), or fit the whole diagram."),
         needsZoom, zoomStep},
        {QStringLiteral("--auto-layout"), QString(),
         QStringLiteral("Lay the diagram out (the Auto layout action) and wait until it is done."), nullptr,
         autoLayoutStep},
    };
    return options;
}

QString usage()
{
    QString text = QStringLiteral("usage: window_demo [STEP...] [--quit-after MS]\n"
                                  "Steps run in the order given, after the window is shown:\n");
    // Trimming removes the space that would trail an option without a value name.
    for (const StepOption &option : stepOptions())
        text += QStringLiteral("  %1\n      %2\n").arg((option.name + QLatin1Char(' ') + option.valueName).trimmed(),
                                                     option.help);
    text += QStringLiteral("  --quit-after MS\n      Quit MS milliseconds after the last step "
                           "(without it the window stays until killed).\n");
    return text;
}

int usageError(const QString &message)
{
    sayOnStderr(message);
    err() << usage();
    err().flush();
    return ExitUsage;
}

struct Step
{
    // Points into the static table of stepOptions(), which lives until the process ends; nothing
    // is owned here.
    const StepOption *option = nullptr;
    QString value;
};

struct Plan
{
    QList<Step> steps;
    // Negative means no limit. Zero is a valid request and quits as soon as the event loop runs.
    int quitAfterMs = -1;
    bool help = false;
};

// Empty when args parse, else the usage error.
QString parse(const QStringList &args, Plan *plan)
{
    // Starts at 1 because the first entry is the program's own name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // Parsing goes on, so a mistake later on the line is still reported instead of the
            // help.
            plan->help = true;
            continue;
        }
        const StepOption *option = nullptr;
        for (const StepOption &candidate : stepOptions()) {
            if (candidate.name == arg)
                option = &candidate;
        }
        // Options without a value are finished here, before the next argument would be taken as
        // their value.
        if (option && option->valueName.isEmpty()) {
            plan->steps.append({option, QString()});
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value.").arg(arg);
        // The next argument is taken whatever it looks like, so "--search --open" types the text
        // --open.
        const QString value = args.at(++i);
        // Not a step: it has no place in the order, and if it is given twice the last value
        // counts.
        if (arg == QLatin1String("--quit-after")) {
            bool ok = false;
            plan->quitAfterMs = value.toInt(&ok);
            if (!ok || plan->quitAfterMs < 0)
                return QStringLiteral("--quit-after takes a whole number of milliseconds.");
            continue;
        }
        if (!option)
            return QStringLiteral("unknown option %1.").arg(arg);
        // The check is set for options that take a value, so it can be called. A wrong value is
        // found here, before the window exists or any step has run.
        if (const QString problem = option->check(value); !problem.isEmpty())
            return option->name + QLatin1Char(' ') + problem;
        plan->steps.append({option, value});
    }
    return QString();
}

void refuseDialogsAndMenus()
{
    // Rejects dialogs that go through this seam without running them, since nobody is there to
    // close them. hideStep swaps this runner out while it answers the filter pop-up.
    uiseam::setDialogRunner([](QDialog *dialog) {
        DemoPrompts::unanswered(dialog ? dialog->windowTitle() : QString());
        return int(QDialog::Rejected);
    });
    uiseam::setMenuRunner([](QMenu *, const QPoint &) -> QAction * {
        DemoPrompts::unanswered(QStringLiteral("context menu"));
        // No action, the same as a menu closed without a choice.
        return nullptr;
    });
}

void waitUntilExposed(QWidget &window)
{
    QElapsedTimer waited;
    waited.start();
    // The window handle is null until the native window has been created, so it is tested before
    // isExposed(). On a display that never exposes the window, the time limit ends the wait and
    // the run continues.
    while (waited.elapsed() < ExposeTimeoutMs
           && !(window.windowHandle() && window.windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    // Created before parsing because Qt removes its own options, such as -platform, from the
    // arguments it hands back.
    QApplication app(argc, argv);

    Plan plan;
    if (const QString problem = parse(app.arguments(), &plan); !problem.isEmpty())
        return usageError(problem);
    if (plan.help) {
        QTextStream(stdout) << usage();
        return ExitOk;
    }

    configureApplication(app);
    DemoPrompts prompts;
    // Declared after prompts, so it is destroyed first, while the object it refers to still
    // exists.
    const UiPrompts::Override answering(&prompts);
    // Prompts and runners are in place before the window is built, so anything it asks while
    // starting up is answered too.
    refuseDialogsAndMenus();

    MainWindow window;
    // The whole screen, so a screenshot shows as much of the explorer and diagram as fits.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    waitUntilExposed(window);

    Demo demo{&window, &prompts};
    // The run stops at the first step that fails, because later steps may build on it; the window
    // then closes and the exit code is ExitFailure.
    for (const Step &step : std::as_const(plan.steps)) {
        QString error;
        if (!step.option->run(demo, step.value, &error)) {
            sayOnStderr(error);
            return ExitFailure;
        }
    }
    if (plan.quitAfterMs >= 0) {
        // Counting starts here, after the last step, so time spent loading or laying out does not
        // shorten the time on screen.
        QTimer::singleShot(plan.quitAfterMs, &app, [&prompts] {
            // Must be set before quit(), as closing the window can bring up the prompt about
            // changes, which ask() answers by this flag.
            prompts.quitting = true;
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
