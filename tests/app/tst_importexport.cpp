// The window's import and export actions: the file asked for, the failures reported, the
// imported diagram adopted as a new project, and PDF and SVG written in light colours.
#include "columnitem.h"
#include "constraintitem.h"
#include "diagramitem.h"
#include "drawioreader.h"
#include "drawiowriter.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "mermaidreader.h"
#include "mermaidwriter.h"
#include "modelitem.h"
#include "projectitem.h"
#include "schemaimporter.h"
#include "sceneexport.h"
#include "tableitem.h"
#include "uiseam.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QImage>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QLineEdit>
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QMutex>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>

using namespace projecttest;

namespace {

// Runs the application's real main window through its file and database imports and exports, then
// checks the project, scene, prompts and written files. A typical test opens or builds a diagram,
// queues answers in m_prompts, fires an action and waits until the window is idle before
// comparing. Database imports start with a script that only sleeps, and the test then emits the
// importer's signals itself, so no database is needed. The theme, the logging rules, the message
// handler and the dialog runner belong to the process and not to a window, so a test that changes
// one has to allow for the tests after it.
const QString ImageFailure = QStringLiteral(
    "Could not interpret an ER diagram in the selected image.\nThe file must contain rectangular entities, "
    "optionally with attributes, and lines connecting them.");
const QString SchemaLoadFailure = QStringLiteral("The imported schema could not be loaded into the diagram.");

// True only when the file opened and every byte was accepted, so an empty array also succeeds and
// leaves an empty file. The QFile closes on return, which puts the content on disk before a caller
// hands the path to an importer.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The scene lists its items from the top of the stacking order down, so at(0) and first() in the
// tests mean the topmost box and not the one added first.
QList<EntityItem *> entitiesOf(ERScene *scene)
{
    QList<EntityItem *> entities;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *entity = dynamic_cast<EntityItem *>(item))
            entities.append(entity);
    }
    return entities;
}

// Counts items by their type number, so a line from a table to itself counts once like any other.
int edgeCountOf(ERScene *scene)
{
    int count = 0;
    for (const QGraphicsItem *item : scene->items())
        count += item->type() == DiagramItemType::EdgeItem ? 1 : 0;
    return count;
}

// The first page's /MediaBox of a PDF file, read from its bytes.
QSizeF pdfMediaBox(const QByteArray &bytes)
{
    // The four numbers are two opposite corners, x0 y0 x1 y1, so the size is the third minus the
    // first and the fourth minus the second: [0 0 1684 1191] gives 1684 x 1191. Latin-1 turns each
    // byte into one character, so binary streams elsewhere in the file cannot upset the decoding.
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(bytes));
    // Without a match the result is a default QSizeF of -1 x -1, which no expected page size comes
    // near, so a missing box fails the comparison instead of passing as an empty page.
    if (!m.hasMatch())
        return {};
    return QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                  m.captured(4).toDouble() - m.captured(2).toDouble());
}

// What an export must leave exactly as it was.
struct Look
{
    // The fields hold the process-wide theme and the scene's own settings side by side, because an
    // export can disturb either one while it draws in light colours.
    ThemeKind kind;
    QList<QColor> colors;
    // Compared by address, so two looks can be compared only while the same scene and its items
    // are alive.
    QList<QGraphicsItem *> selected;
    bool grid;
    bool override;
    QColor overrideColor;

    // Takes the snapshot by value. The palette is copied entry by entry next to the theme kind, so
    // a theme whose kind came back but whose colours did not still shows up as a difference.
    static Look of(ERScene *scene)
    {
        Look look{ThemeManager::instance()->kind(), {}, scene->selectedItems(), scene->gridVisible,
                  scene->backgroundOverrideEnabled, scene->backgroundOverrideColor};
        const ThemePalette palette = ThemeManager::instance()->colors();
        for (int i = 0; i < ThemePalette::EntryCount; ++i)
            look.colors.append(palette.at(i));
        // selectedItems() promises no order, so the pointers are sorted; otherwise the same
        // selection could compare as different.
        std::sort(look.selected.begin(), look.selected.end());
        return look;
    }

    // Covers every field of the struct. A new field must be added both here and in of(), or a
    // change to it goes unnoticed.
    bool operator==(const Look &o) const
    {
        return kind == o.kind && colors == o.colors && selected == o.selected && grid == o.grid
            && override == o.override && overrideColor == o.overrideColor;
    }
};

// A Qt message handler is a plain function pointer and cannot carry an object with it, so the
// lines are kept in a function-level static. They survive from one data row to the next, and a
// test clears them before recording.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

// Keeps the text only and passes nothing on to the handler it replaced, so log output is swallowed
// for as long as this one is installed.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines().append(message);
}

// The threads the picture recognition reported from.
QList<QThread *> &recognitionThreads()
{
    static QList<QThread *> threads;
    return threads;
}

// Records the thread that logged the message, which works because Qt calls the handler on the
// thread that issues it. Messages of other categories are dropped first, so the list's size is the
// number of recognition messages.
void recordRecognitionThread(QtMsgType, const QMessageLogContext &context, const QString &)
{
    static QMutex lock;
    if (qstrcmp(context.category, "velmora.imageimport") != 0)
        return;
    // Messages may arrive from several threads at once, and the list has no locking of its own.
    const QMutexLocker locked(&lock);
    recognitionThreads().append(QThread::currentThread());
}

// Two boxes with nothing written in them, joined by a line with no end marks.
const QByteArray UnsureDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='200'>"
    "<rect x='20' y='20' width='200' height='90' fill='none' stroke='black'/>"
    "<rect x='360' y='20' width='200' height='90' fill='none' stroke='black'/>"
    "<line x1='220' y1='60' x2='360' y2='60' stroke='black'/></svg>";

// The root's attributes, with the texts of its title and desc as "title" and "desc".
QHash<QString, QString> svgRoot(const QString &path)
{
    QHash<QString, QString> root;
    QXmlStreamReader xml(testsupport::readFileBytes(path));
    // After the svg start tag the loop simply continues, so the next call steps down into its
    // children. Title and desc are read through their end tags and any other child is skipped
    // whole, so a title nested inside a group is never taken for the document's. The loop ends at
    // the root's end tag.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("svg")) {
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                root.insert(attribute.name().toString(), attribute.value().toString());
            continue;
        }
        if (xml.name() == QLatin1String("title") || xml.name() == QLatin1String("desc")) {
            const QString name = xml.name().toString();
            root.insert(name, xml.readElementText());
            continue;
        }
        xml.skipCurrentElement();
    }
    return root;
}

// An SVG length in pixels at the export's resolution (the screen's logical dots per inch).
double svgPixels(QString length)
{
    // A length without the mm suffix is read as a bare number; one with some other unit fails to
    // convert and gives 0, which the size checks then reject.
    if (!length.endsWith(QLatin1String("mm")))
        return length.toDouble();
    length.chop(2);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The resolution is rounded to a whole number, with 96 when there is no screen. At 96 dots per
    // inch, 211.667mm becomes 211.667 * 96 / 25.4, or about 800 pixels.
    const double dpi = screen ? std::lround(screen->logicalDotsPerInch()) : 96;
    return length.toDouble() * dpi / 25.4;
}

} // namespace

// Each test that opens its own MainWindow wraps it in a MainWindowProbe to reach the scene,
// project, spinner and importer. Prompts never wait for a user: m_prompts holds the answers and
// records what was asked. The slots ending in _data fill the rows for the slot of the same name,
// which runs once per row.
class TestImportExport : public WindowTestCase
{
    Q_OBJECT

private:
    static QString interchangeFixture(const QString &name)
    {
        return testsupport::dataPath(QStringLiteral("interchange/data/") + name);
    }

    // Opens the project life cycle's diagram fixture in w.
    void openFixtureDiagram(MainWindow &w)
    {
        // Works on a copy in the temporary directory, so nothing a test saves can reach the
        // fixture itself.
        QVERIFY(open(w, m_prompts, copyFixture(QStringLiteral("adoption-diagram.json"), m_dir.path())));
        QVERIFY(!entitiesOf(MainWindowProbe(w).scene()).isEmpty());
        // Forgets the prompts the opening caused, so a test that counts prompts afterwards counts
        // only its own.
        m_prompts.reset();
    }

    // A database dialog answered with OK, the importer running a script that only waits.
    void acceptDatabaseDialog()
    {
        // The script sleeps for a minute and reports nothing, so the importer stays alive and
        // silent while the test emits progress, failure or success in its place.
        const QString sleeper = tempPath(QStringLiteral("sleeper.py"));
        QVERIFY(writeBytes(sleeper, "import time\ntime.sleep(60)\n"));
        // The runner takes the place of showing the dialog: it fills in the script path and
        // answers OK. It captures the path by value because it is called after this function has
        // returned.
        uiseam::setDialogRunner([sleeper](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("scriptEdit"))->setText(sleeper);
            return int(QDialog::Accepted);
        });
    }

    // Saves w's imported project under name, opens it in a new window and finds the same
    // tables, lines and project there.
    void checkSurvivesSaveAs(MainWindow &w, const QString &name, int tables, int lines)
    {
        MainWindowProbe probe(w);
        m_prompts.reset();
        const QString saved = tempPath(name);
        // The last argument says that the file prompt to answer is a save prompt; the import tests
        // pass false.
        QVERIFY(runFileAction(w, m_prompts, "action_Save_As", saved, true));
        // A second window reads the file, so nothing kept in the first window's memory can make
        // the check pass.
        MainWindow reopened;
        MainWindowProbe again(reopened);
        QVERIFY(open(reopened, m_prompts, saved));
        QCOMPARE(entitiesOf(again.scene()).size(), tables);
        QCOMPARE(edgeCountOf(again.scene()), lines);
        // Comparing the whole documents covers what the two counts cannot, such as names, ids and
        // keys.
        QCOMPARE(again.project()->toDocument(), probe.project()->toDocument());
    }

    // The runner is not tied to a window and would outlive the test that set it, so a later test's
    // dialog would be answered by a stale script.
    void cleanupEach() override { uiseam::setDialogRunner({}); }

private Q_SLOTS:
    void fileActionsAskAndDoNothingWhenBusyOrCancelled_data()
    {
        QTest::addColumn<QString>("action");
        // Serves twice: it decides which prompt gets the cancelling answer, and it is the kind of
        // prompt the action is expected to open.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("filter");
        QTest::newRow("image") << "actionImport_from_Image" << "open-file" << "Import ER Diagram from Image"
                               << "Images (*.png *.jpg *.jpeg *.bmp *.svg);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                                  "BMP (*.bmp);;SVG (*.svg)";
        QTest::newRow("mermaid import") << "actionImport_from_Mermaid" << "open-file" << "Import ER Diagram from Mermaid"
                                        << "Mermaid (*.mmd *.mermaid *.md *.txt);;Markdown (*.md);;All files (*.*)";
        QTest::newRow("draw.io import") << "actionImport_from_Drawio" << "open-file" << "Import ER Diagram from draw.io"
                                        << "draw.io (*.drawio *.xml);;XML (*.xml);;All files (*.*)";
        QTest::newRow("mermaid export") << "actionExport_to_Mermaid" << "save-file" << "Export ER Diagram to Mermaid"
                                        << "Mermaid (*.mmd *.mermaid);;Markdown (*.md);;Text (*.txt);;All files (*.*)";
        QTest::newRow("draw.io export") << "actionExport_to_Drawio" << "save-file" << "Export ER Diagram to draw.io"
                                        << "draw.io (*.drawio);;XML (*.xml);;All files (*.*)";
        QTest::newRow("pdf") << "actionExport_to_PDF" << "save-file" << "Export Diagram to PDF" << "PDF Files (*.pdf)";
        QTest::newRow("svg") << "actionExport_to_SVG" << "save-file" << "Export Diagram to SVG" << "SVG Files (*.svg)";
    }

    void fileActionsAskAndDoNothingWhenBusyOrCancelled()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, filter);
        MainWindow w;
        MainWindowProbe probe(w);
        // The document is taken before either attempt, so the one comparison at the end covers the
        // busy case and the cancelled case together.
        const QJsonObject before = probe.project()->toDocument();

        // Starts with no permits, so the worker blocks in acquire() and the spinner stays busy for
        // exactly as long as the test wants.
        QSemaphore release;
        probe.busySpinner()->runInThread([&release] { release.acquire(); }, {}, {});
        // Fired while the worker is blocked. The action has to return without asking for a file,
        // which the empty prompt list shows once the window is idle.
        trigger(w, action.toLatin1().constData());
        // The release has to come after the trigger, or the window might already be idle by then.
        // Waiting for idle also lets the worker finish with the semaphore, which it holds by
        // reference.
        release.release();
        QVERIFY(waitIdle(w));
        QVERIFY(m_prompts.prompts.isEmpty());

        // Cancelled: asked once, and the overlay never starts.
        if (kind == QLatin1String("open-file"))
            m_prompts.answerOpenFile(QString());
        else
            m_prompts.answerSaveFile(QString());
        trigger(w, action.toLatin1().constData());
        // An action that started work despite the empty answer would still be busy here, because
        // the check follows the trigger directly.
        QVERIFY(!probe.busySpinner()->isBusy());
        QCOMPARE(m_prompts.prompts.size(), 1);
        QCOMPARE(m_prompts.prompts.first().kind, kind);
        QCOMPARE(m_prompts.prompts.first().title, caption);
        QCOMPARE(m_prompts.prompts.first().filter, filter);
        QCOMPARE(m_prompts.prompts.first().initial, QString());
        QCOMPARE(probe.project()->toDocument(), before);
    }

    void failuresShowTheConvertersSentence_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        // This path is deliberately never created, while the other three files are written below.
        const QString missing = tempPath(QStringLiteral("missing.mmd"));
        const QString empty = tempPath(QStringLiteral("empty.mmd"));
        const QString binary = tempPath(QStringLiteral("binary.drawio"));
        const QString file = tempPath(QStringLiteral("plain-file"));
        writeBytes(empty, QByteArray());
        // The length is given because the bytes contain NULs; without it the array would end at
        // the first NUL, after 8 of the 12 bytes.
        writeBytes(binary, QByteArray("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12));
        writeBytes(file, "x");
        // A path below a regular file cannot be created whatever rights the test runs with, which
        // a read-only directory would not guarantee.
        const QString underFile = file + QStringLiteral("/x.mmd");

        QString error;
        // The expected sentence comes from the converter itself, so rewording it there does not
        // break this test. The one error variable can be reused because each row takes its copy
        // before the next parse overwrites it.
        parseMermaidFile(missing, &error);
        QTest::newRow("mermaid: missing file") << "actionImport_from_Mermaid" << missing << "Import from Mermaid" << error;
        parseMermaidFile(empty, &error);
        QTest::newRow("mermaid: empty file") << "actionImport_from_Mermaid" << empty << "Import from Mermaid" << error;
        parseDrawioFile(binary, &error);
        QTest::newRow("draw.io: binary file") << "actionImport_from_Drawio" << binary << "Import from draw.io" << error;
        // The writers' sentences are taken in the test, from the window's own document.
        QTest::newRow("mermaid export: a directory") << "actionExport_to_Mermaid" << m_dir.path() << "Export to Mermaid"
                                                     << QString();
        QTest::newRow("draw.io export: under a file") << "actionExport_to_Drawio" << underFile << "Export to draw.io"
                                                      << QString();
        QTest::newRow("pdf: a directory") << "actionExport_to_PDF" << m_dir.path() << "Export to PDF"
                                          << "Could not write the PDF file.";
        QTest::newRow("svg: under a file") << "actionExport_to_SVG" << underFile << "Export to SVG"
                                           << "Could not write the SVG file.";
    }

    void failuresShowTheConvertersSentence()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, text);
        MainWindow w;
        MainWindowProbe probe(w);
        // One box makes the project differ from a new one, so the final count shows whether a
        // failed import replaced the scene.
        probe.scene()->addEntityAt(QPointF(0, 0));
        // The same write is tried directly first, both to collect the writer's sentence and to
        // prove that the path really cannot be written. It uses the window's current document, so
        // it must follow the adding of the box.
        if (action == QLatin1String("actionExport_to_Mermaid"))
            QVERIFY(!writeMermaidFile(probe.scene()->toJson(), file, &text));
        else if (action == QLatin1String("actionExport_to_Drawio"))
            QVERIFY(!writeDrawioFile(probe.scene()->toJson(), file, &text));
        // An empty expected text would let a warning without any words pass.
        QVERIFY(!text.isEmpty());
        // Gives the window a file path to lose; with none set, the later path check could not tell
        // an untouched window from a reset one.
        probe.setFilePathDisplay(tempPath(QStringLiteral("before.json")));
        probe.scene()->setFilePath(tempPath(QStringLiteral("before.json")));
        ProjectItem *project = probe.project();
        // Listed after the setup has written its files, so the comparison at the end finds any
        // partial or temporary file that a failed export leaves behind.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_prompts.reset(1);

        const bool save = action.contains(QLatin1String("Export"));
        // The box just added is unsaved work: an import asks first, and it is kept.
        if (!save)
            m_prompts.answerAsk(QStringLiteral("Discard"));
        QVERIFY(runFileAction(w, m_prompts, action.toLatin1().constData(), file, save));

        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, title);
        QCOMPARE(boxes.first().text, text);
        // The same pointer, not just an equal project: a failed import must not swap in a new one.
        QCOMPARE(probe.project(), project);
        QCOMPARE(probe.scene()->filePath, tempPath(QStringLiteral("before.json")));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(entitiesOf(probe.scene()).size(), 1);
    }

    void exportedDiagramImportsAsNewProject_data()
    {
        QTest::addColumn<QString>("exportAction");
        QTest::addColumn<QString>("importAction");
        QTest::addColumn<QString>("file");
        QTest::newRow("mermaid") << "actionExport_to_Mermaid" << "actionImport_from_Mermaid" << "x.mmd";
        QTest::newRow("draw.io, no extension") << "actionExport_to_Drawio" << "actionImport_from_Drawio" << "x";
    }

    void exportedDiagramImportsAsNewProject()
    {
        QFETCH(QString, exportAction);
        QFETCH(QString, importAction);
        QFETCH(QString, file);
        MainWindow w;
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        // Counted before the import, which replaces the scene's contents.
        const int boxes = entitiesOf(probe.scene()).size();
        const QString path = tempPath(file);
        // A file left by an earlier run must not stand in for the one this export has to write.
        QFile::remove(path);

        QVERIFY(runFileAction(w, m_prompts, exportAction.toLatin1().constData(), path, true));
        // The path is checked exactly as it was given, so the row with the name x also shows that
        // the export adds no extension of its own.
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(runFileAction(w, m_prompts, importAction.toLatin1().constData(), path, false));

        QCOMPARE(m_prompts.promptsOf(QStringLiteral("warning")).size(), 0);
        // A text import takes the default names, whereas a picture import names the project after
        // its file.
        QCOMPARE(probe.project()->name(), QStringLiteral("Untitled Project"));
        QCOMPARE(probe.currentModel()->name(), QStringLiteral("Model 1"));
        QCOMPARE(probe.currentDiagram()->name(), QStringLiteral("Diagram 1"));
        QCOMPARE(statusText(w), QStringLiteral("No file"));
        // The fixture's path must be gone, or the next Save would write the imported diagram over
        // the file opened before.
        QCOMPARE(probe.scene()->filePath, QString());
        QCOMPARE(entitiesOf(probe.scene()).size(), boxes);
        // The model keeps tables and views apart while both are boxes in the scene, so only their
        // sum matches the number of boxes.
        QCOMPARE(probe.currentModel()->tables().size() + probe.currentModel()->views().size(), boxes);
        // Fitted with a margin of 100, grown at once by the scene's own margin of 300.
        QCOMPARE(probe.scene()->sceneRect(), probe.scene()->itemsBoundingRect().adjusted(-300, -300, 300, 300));
    }

    void mermaidLinesNotReadGiveOneWarning()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const QString path = tempPath(QStringLiteral("cut.mmd"));
        QVERIFY(writeBytes(path, "erDiagram\nA ||--o{ B : x\nC ||--\n} ;\n"));
        m_prompts.reset(1);

        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Mermaid", path, false));

        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Import from Mermaid"));
        QCOMPARE(boxes.first().text, QStringLiteral("2 lines could not be read and were skipped (the first is line 3)."));
        // The diagram was still imported.
        QCOMPARE(entitiesOf(probe.scene()).size(), 3);
        QCOMPARE(probe.project()->name(), QStringLiteral("Untitled Project"));
    }

    void pdfIsOneA2Page_data()
    {
        QTest::addColumn<QList<QPointF>>("boxes");
        QTest::addColumn<QSizeF>("page");
        // A2 in points: 594 mm / 25.4 * 72 is 1683.78, and 420 mm gives 1190.55.
        const QSizeF landscape(1683.78, 1190.55);
        // The boxes lie 2400 apart along one axis, far more than a box measures, so the drawing's
        // longer side is clear and the page has to turn with it. With no boxes, the page is
        // expected upright.
        QTest::newRow("wide") << QList<QPointF>{{0, 0}, {2400, 0}} << landscape;
        QTest::newRow("tall") << QList<QPointF>{{0, 0}, {0, 2400}} << landscape.transposed();
        QTest::newRow("empty") << QList<QPointF>{} << landscape.transposed();
    }

    void pdfIsOneA2Page()
    {
        QFETCH(QList<QPointF>, boxes);
        QFETCH(QSizeF, page);
        MainWindow w;
        MainWindowProbe probe(w);
        for (const QPointF &pos : boxes)
            probe.scene()->addEntityAt(pos);
        const QString path = tempPath(QStringLiteral("page.pdf"));

        // Calls the renderer directly, so no file prompt or worker is involved and the file is
        // complete when the call returns.
        QVERIFY(probe.renderSceneToPdf(probe.scene(), path));

        const QByteArray bytes = testsupport::readFileBytes(path);
        QVERIFY(bytes.startsWith("%PDF"));
        // The page tree's own entry reads /Type /Pages, so the search includes the character after
        // Page: a line feed, a carriage return or a space. The sum of the three is the number of
        // pages.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
        const QSizeF media = pdfMediaBox(bytes);
        // The writer states the page in whole points.
        QVERIFY2(qAbs(media.width() - page.width()) <= 0.5 && qAbs(media.height() - page.height()) <= 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(media.width()).arg(media.height())));
    }

    void exportsRestoreTheLookAfterSuccessAndFailure_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("writable");
        QTest::newRow("pdf") << "actionExport_to_PDF" << true;
        QTest::newRow("svg") << "actionExport_to_SVG" << true;
        QTest::newRow("pdf to a directory") << "actionExport_to_PDF" << false;
        QTest::newRow("svg to a directory") << "actionExport_to_SVG" << false;
    }

    void exportsRestoreTheLookAfterSuccessAndFailure()
    {
        QFETCH(QString, action);
        QFETCH(bool, writable);
        MainWindow w;
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        // The theme belongs to the process and may already be dark from an earlier test, so it is
        // toggled only when needed; an unconditional toggle could turn it light.
        if (ThemeManager::instance()->kind() != ThemeKind::Dark)
            probe.toggleTheme();
        QCOMPARE(ThemeManager::instance()->kind(), ThemeKind::Dark);
        const QList<EntityItem *> entities = entitiesOf(probe.scene());
        entities.at(0)->setSelected(true);
        entities.at(1)->setSelected(true);
        // Taken after the theme and the selection are set, since these are what the export has to
        // put back.
        const Look before = Look::of(probe.scene());
        QCOMPARE(before.selected.size(), 2);
        // With the grid already off or the override already on, an export that switched them and
        // forgot to switch them back could go unseen.
        QVERIFY(before.grid);
        QVERIFY(!before.override);
        // Opening a directory for writing fails, so the temporary directory itself serves as the
        // target that cannot be written.
        const QString path = writable ? tempPath(action + QStringLiteral(".out")) : m_dir.path();
        m_prompts.reset(1);

        // The success lines are debug messages of this category, so it has to be enabled for the
        // handler to see them.
        QLoggingCategory::setFilterRules(QStringLiteral("velmora.app.debug=true"));
        // The list is shared by the rows; a success line from the row before would make a failed
        // export look successful.
        loggedLines().clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const bool idle = runFileAction(w, m_prompts, action.toLatin1().constData(), path, true);
        // The handler and the rules are restored before anything is checked, because a failing
        // QVERIFY returns at once and would leave the recorder in place for the tests that follow.
        // That is why the result waits in idle.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(idle);

        const QString success = action.endsWith(QLatin1String("PDF")) ? QStringLiteral("Diagram exported to PDF successfully")
                                                                      : QStringLiteral("Diagram exported to SVG successfully");
        // Checks both directions: the line must appear after a successful export and must be
        // absent after a failed one.
        QCOMPARE(loggedLines().contains(success), writable);

        QCOMPARE(m_prompts.promptsOf(QStringLiteral("warning")).size(), writable ? 0 : 1);
        if (writable)
            QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(Look::of(probe.scene()) == before);
    }

    void svgIsLightOnWhiteAtTheSourceSize()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        // The window has to be dark for this test to mean anything; from a light window, an export
        // that merely copied the current colours would pass too.
        if (ThemeManager::instance()->kind() != ThemeKind::Dark)
            probe.toggleTheme();
        entitiesOf(probe.scene()).first()->setSelected(true);
        // The expected page is the items' bounds with 80 units on each side, so both dimensions
        // grow by 160.
        const QRectF source = probe.scene()->itemsBoundingRect().adjusted(-80, -80, 80, 80);
        const QString path = tempPath(QStringLiteral("export.svg"));

        QVERIFY(probe.renderSceneToSvg(probe.scene(), path));

        const QHash<QString, QString> root = svgRoot(path);
        const int width = qRound(source.width());
        const int height = qRound(source.height());
        // The file may state its size in millimetres, so converting back leaves small fractions;
        // rounding both sides compares whole pixels.
        QCOMPARE(qRound(svgPixels(root.value(QStringLiteral("width")))), width);
        QCOMPARE(qRound(svgPixels(root.value(QStringLiteral("height")))), height);
        const QStringList viewBox = root.value(QStringLiteral("viewBox")).split(QLatin1Char(' '));
        QCOMPARE(viewBox.size(), 4);
        // The view box has the source's own size without rounding, so one unit in the file stays
        // one scene unit.
        QCOMPARE(viewBox.at(2).toDouble(), source.width());
        QCOMPARE(viewBox.at(3).toDouble(), source.height());
        QCOMPARE(root.value(QStringLiteral("title")), QStringLiteral("ER Diagram"));
        QCOMPARE(root.value(QStringLiteral("desc")), QStringLiteral("Exported ER Diagram"));

        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QImage image(width, height, QImage::Format_ARGB32);
        // Starts transparent, so white pixels found later can only come from the background the
        // file itself draws.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            renderer.render(&painter);
        }
        image.save(testsupport::outputDir(QStringLiteral("tst_importexport")) + QStringLiteral("/export-svg.png"));
        // The margin holds nothing but the white background: no grid.
        for (int y = 0; y < 60; ++y) {
            // The 60 by 60 corner lies inside the margin of 80, leaving 20 pixels for anything
            // drawn slightly outside the items.
            for (int x = 0; x < 60; ++x)
                QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
        }
        // A box border is drawn dark, in light colours whatever the window shows.
        const QRectF box = entitiesOf(probe.scene()).first()->sceneBoundingRect().translated(-source.topLeft());
        // Subtracting the source's corner turned scene positions into image pixels, one to one,
        // because the image has the source's size. The scan covers five rows around the box's top
        // edge and stays 10 pixels away from its corners, so more than 10 dark pixels means a
        // drawn border and not a stray mark.
        int dark = 0;
        for (int x = int(box.left()) + 10; x < int(box.right()) - 10; ++x) {
            for (int y = int(box.top()) - 2; y <= int(box.top()) + 2; ++y) {
                if (qGray(image.pixel(x, y)) < 160)
                    ++dark;
            }
        }
        QVERIFY(dark > 10);
    }

    void emptyDiagramGivesDefaultSvgCanvas()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const QString path = tempPath(QStringLiteral("empty.svg"));
        // The margins alone around no items would give 160 by 160, so the 800 by 600 checked below
        // is a size chosen for the empty case.
        QVERIFY(probe.renderSceneToSvg(probe.scene(), path));
        const QHash<QString, QString> root = svgRoot(path);
        QCOMPARE(qRound(svgPixels(root.value(QStringLiteral("width")))), 800);
        QCOMPARE(qRound(svgPixels(root.value(QStringLiteral("height")))), 600);
    }

    void pictureImportNamesTheProjectAfterTheFile()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        const int boxes = entitiesOf(probe.scene()).size();
        // Two dots on purpose: only the last suffix may be dropped, giving orders.final and not
        // orders.
        const QString picture = tempPath(QStringLiteral("orders.final.svg"));
        // The picture comes from the application's own SVG export, so the number of boxes the
        // recognition has to find is known exactly.
        QVERIFY(exportSceneToSvgFile(probe.scene(), picture));
        // The window must have a path before the import, or finding it empty afterwards would
        // prove nothing.
        QVERIFY(probe.scene()->filePath.endsWith(QLatin1String("adoption-diagram.json")));

        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", picture, false));

        QCOMPARE(m_prompts.promptsOf(QStringLiteral("warning")).size(), 0);
        QCOMPARE(probe.project()->name(), QStringLiteral("orders.final"));
        QCOMPARE(probe.currentModel()->name(), QStringLiteral("Model 1"));
        QCOMPARE(entitiesOf(probe.scene()).size(), boxes);
        // Every box has to come back as a table; the text formats' round trip counts tables and
        // views together.
        QCOMPARE(probe.currentModel()->tables().size(), boxes);
        QCOMPARE(statusText(w), QStringLiteral("No file"));
        QCOMPARE(probe.scene()->filePath, QString());
    }

    // The window after importing the rendered medium diagram, for a reviewer to look at:
    // boxes with titles and rows, crow's feet at the many ends, the project named after it.
    void importedPictureWindowGrab_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("picture") << QStringLiteral("medium-light.png");
        QTest::newRow("drawing") << QStringLiteral("medium.svg");
    }

    void importedPictureWindowGrab()
    {
        QFETCH(QString, picture);
        // VELMORA_IMAGE_FIXTURES is a string literal set by the build, joined to the slash at
        // compile time.
        const QString path = QStringLiteral(VELMORA_IMAGE_FIXTURES "/") + picture;
        if (!QFileInfo::exists(path))
            QSKIP("the rendered image fixtures are made by the imageimport_fixtures step");
        MainWindow w;
        MainWindowProbe probe(w);
        w.resize(1600, 1000);
        w.show();
        // The window has to be on screen first, so that the import fits the diagram to the view's
        // real size and the saved picture shows that.
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        m_prompts.reset(1);
        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", path, false));

        // At most the report of what to check.
        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QVERIFY(boxes.size() <= 1);
        if (!boxes.isEmpty())
            QVERIFY(boxes.first().text.startsWith(QLatin1String("The picture was imported, but ")));
        QCOMPARE(probe.project()->name(), QFileInfo(picture).completeBaseName());
        // A lower limit and not an exact number, since the grab is meant to be looked at.
        QVERIFY(entitiesOf(probe.scene()).size() >= 10);
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        // The suffix becomes part of the name, so medium.svg gives import-medium-svg.png and
        // medium-light.png gives import-medium-light-png.png.
        const QString name = QStringLiteral("import-") + QFileInfo(picture).completeBaseName()
            + QStringLiteral("-") + QFileInfo(picture).suffix() + QStringLiteral(".png");
        QVERIFY(w.grab().save(testsupport::outputDir(QStringLiteral("tst_importexport")) + QLatin1Char('/') + name));
    }

    // A picture with nothing to recognise gets the fixed sentence; one that cannot be read at
    // all also says why.
    void pictureNotRecognisedShowsTheFixedSentence_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer writes straight into png, so the encoded picture is there for the row without
        // a file in between.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && blank.save(&buffer, "PNG"));
        QTest::newRow("blank") << png << QString();
        // The test stores this text under a name ending in .png, so the reason has to come from
        // the content and not from the extension.
        QTest::newRow("not a picture") << QByteArray("no picture here\n")
                                       << QStringLiteral("Could not load the image: the file is not a picture in a "
                                                         "known format.");
    }

    void pictureNotRecognisedShowsTheFixedSentence()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        MainWindow w;
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        // Document, status text and path are all recorded, because a failed import must change
        // none of them.
        const QJsonObject before = probe.project()->toDocument();
        const QString status = statusText(w);
        const QString filePath = probe.scene()->filePath;
        const QString picture = tempPath(QStringLiteral("blank.png"));
        QVERIFY(writeBytes(picture, bytes));
        m_prompts.reset(1);

        // Besides keeping the warning out of the output, this requires it: the test fails if no
        // message matching the pattern is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Image import failed: .+")));
        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", picture, false));

        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Import from Image"));
        // A reason follows the fixed sentence after a blank line; the blank picture has none and
        // must show the sentence alone.
        QCOMPARE(boxes.first().text, reason.isEmpty() ? ImageFailure : ImageFailure + QStringLiteral("\n\n") + reason);
        QCOMPARE(probe.project()->toDocument(), before);
        QCOMPARE(statusText(w), status);
        QCOMPARE(probe.scene()->filePath, filePath);
    }

    // Two untitled boxes joined by a plain line: the import succeeds, then says what to check,
    // and what was imported saves and opens again as it was.
    void pictureImportWarnsOfWhatToCheck()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const QString picture = tempPath(QStringLiteral("unsure.svg"));
        // Each untitled box counts as one unread word and the line without end marks as one link
        // of unknown direction, which gives the 2 and the 1 in the expected warning.
        QVERIFY(writeBytes(picture, UnsureDrawing));
        m_prompts.reset(1);

        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", picture, false));

        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Import from Image"));
        QCOMPARE(boxes.first().text,
                 QStringLiteral("The picture was imported, but 2 words could not be read and 1 link shows no direction "
                                "and was given one; check them against the picture."));
        QCOMPARE(probe.project()->name(), QStringLiteral("unsure"));
        QCOMPARE(entitiesOf(probe.scene()).size(), 2);
        QCOMPARE(edgeCountOf(probe.scene()), 1);

        checkSurvivesSaveAs(w, QStringLiteral("unsure.json"), 2, 1);
    }

    // The employee's line to itself in a picture: manager_id names no table, yet it is that
    // relationship's foreign key, in the window and once saved and opened again.
    void pictureSelfRelationshipKeepsItsForeignKey()
    {
        const QString path = QStringLiteral(VELMORA_IMAGE_FIXTURES "/shop8-light.png");
        if (!QFileInfo::exists(path))
            QSKIP("the rendered image fixtures are made by the imageimport_fixtures step");
        // Gives the id of the line that employee's manager_id belongs to, or an empty string when
        // the table or the column is missing or the column is no foreign key.
        const auto managerKey = [](ERScene *scene) {
            for (EntityItem *box : entitiesOf(scene)) {
                if (box->title() != QLatin1String("employee"))
                    continue;
                for (int row = 0; row < box->attributeCount(); ++row) {
                    if (box->attributeName(row) == QLatin1String("manager_id"))
                        return box->isAttributeForeignKey(row) ? box->attributeFkEdgeId(row) : QString();
                }
            }
            return QString();
        };
        // Finds the line whose two ends are the same employee box. The type number is checked
        // before the static cast, since the scene holds other kinds of item as well.
        const auto loopOf = [](ERScene *scene) {
            for (QGraphicsItem *item : scene->items()) {
                auto *edge = item->type() == DiagramItemType::EdgeItem ? static_cast<EdgeItem *>(item) : nullptr;
                if (edge && edge->from == edge->to && edge->from->title() == QLatin1String("employee"))
                    return edge->id;
            }
            return QString();
        };
        MainWindow w;
        MainWindowProbe probe(w);
        m_prompts.reset(1);
        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", path, false));
        QCOMPARE(entitiesOf(probe.scene()).size(), 8);
        // Checked before the comparison because both helpers return an empty string when they find
        // nothing, and two empty strings would compare as equal.
        QVERIFY(!loopOf(probe.scene()).isEmpty());
        QCOMPARE(managerKey(probe.scene()), loopOf(probe.scene()));

        checkSurvivesSaveAs(w, QStringLiteral("shop8.json"), 8, 8);
        // The window opened by checkSurvivesSaveAs is gone by now, so the saved file is opened
        // once more to compare the key with the line in the loaded scene.
        MainWindow reopened;
        MainWindowProbe again(reopened);
        QVERIFY(open(reopened, m_prompts, tempPath(QStringLiteral("shop8.json"))));
        QVERIFY(!loopOf(again.scene()).isEmpty());
        QCOMPARE(managerKey(again.scene()), loopOf(again.scene()));
    }

    // Two lines join one track going down and leave it to the right: which table each ends at
    // cannot be seen, so neither is guessed; the warning says so, and the tables alone save and
    // open again.
    void pictureImportLeavesOutLinesItCannotFollow()
    {
        QImage picture(640, 420, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The painter lives in its own scope so that it has finished before the picture is
            // saved.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 2));
            QFont font = painter.font();
            font.setPixelSize(14);
            painter.setFont(font);
            // The boxes put alpha and beta on the left and gamma and delta on the right. Box edges
            // fall on x 160 and x 460, which the lines' ends at 161 and 459 just touch.
            const QList<QPair<QRect, QString>> tables{{QRect(20, 20, 140, 80), QStringLiteral("alpha")},
                                                      {QRect(20, 160, 140, 80), QStringLiteral("beta")},
                                                      {QRect(460, 200, 140, 80), QStringLiteral("gamma")},
                                                      {QRect(460, 310, 140, 80), QStringLiteral("delta")}};
            for (const auto &[box, title] : tables) {
                painter.drawRect(box);
                painter.drawLine(box.left(), box.top() + 26, box.right(), box.top() + 26);
                painter.drawText(QRect(box.left(), box.top(), box.width(), 26), Qt::AlignCenter, title);
            }
            // Leaves alpha at y 70, rounds into the vertical track at x 260, runs down it to y 230
            // and turns right at y 240, the middle of gamma's side.
            QPainterPath first(QPointF(161, 70));
            first.lineTo(250, 70);
            first.quadTo(260, 70, 260, 80);
            first.lineTo(260, 230);
            first.quadTo(260, 240, 270, 240);
            first.lineTo(459, 240);
            // Leaves beta at y 210, meets the same track at y 220 and goes on down to y 340 before
            // turning right to delta. Between y 220 and 230 both lines cover the same pixels, so
            // nothing there tells which one turns off to gamma.
            QPainterPath second(QPointF(161, 210));
            second.lineTo(250, 210);
            second.quadTo(260, 210, 260, 220);
            second.lineTo(260, 340);
            second.quadTo(260, 350, 270, 350);
            second.lineTo(459, 350);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(first);
            painter.drawPath(second);
        }
        const QString path = tempPath(QStringLiteral("shared.png"));
        QVERIFY(picture.save(path));
        MainWindow w;
        MainWindowProbe probe(w);
        m_prompts.reset(1);

        QVERIFY(runFileAction(w, m_prompts, "actionImport_from_Image", path, false));

        const QList<ScriptedPrompts::Prompt> boxes = m_prompts.promptsOf(QStringLiteral("warning"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Import from Image"));
        // Only this part of the sentence is matched, because the warning may list other things to
        // check beside it.
        QVERIFY2(boxes.first().text.contains(
                     QStringLiteral("2 lines could not be followed to their two tables and were left out")),
                 qPrintable(boxes.first().text));
        QCOMPARE(entitiesOf(probe.scene()).size(), 4);
        QCOMPARE(edgeCountOf(probe.scene()), 0);

        checkSurvivesSaveAs(w, QStringLiteral("shared.json"), 4, 0);
    }

    // Recognition runs on the overlay's worker; only the load is the GUI thread's.
    void pictureIsRecognisedOffTheGuiThread()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const QString picture = tempPath(QStringLiteral("worker.svg"));
        QVERIFY(writeBytes(picture, UnsureDrawing));
        m_prompts.reset(1);

        // The recognition reports on a debug category, which has to be enabled before the import
        // for the handler to receive anything.
        QLoggingCategory::setFilterRules(QStringLiteral("velmora.imageimport.debug=true"));
        // The list outlives a test, and the count below must cover this import alone.
        recognitionThreads().clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordRecognitionThread);
        const bool idle = runFileAction(w, m_prompts, "actionImport_from_Image", picture, false);
        // Restored before the checks, so a failing one cannot leave the handler installed.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(idle);

        QCOMPARE(entitiesOf(probe.scene()).size(), 2);
        // One message per import is expected. More, or none, would mean the reporting has changed
        // and the thread check below no longer rests on a single known entry.
        QCOMPARE(recognitionThreads().size(), 1);
        // The recorded pointer is only compared and never followed, so it does not matter whether
        // that thread still exists.
        QVERIFY(recognitionThreads().first() != QCoreApplication::instance()->thread());
    }

    void databaseImportShowsProgressOfItsImporter()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        acceptDatabaseDialog();

        // Returns while the import is still running, so the dialog and the importer can be
        // examined here.
        probe.importFromDatabase();

        QVERIFY(probe.schemaImporter());
        auto *progress = w.findChild<QProgressDialog *>();
        QVERIFY(progress);

        QCOMPARE(progress->labelText(), QStringLiteral("Connecting and collecting schema…"));
        QCOMPARE(progress->windowTitle(), QStringLiteral("Import from Database"));
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        // Equal limits of 0 make the bar a busy indicator with no percentage, as the length of the
        // import is not known in advance.
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 0);
        QVERIFY(progress->isVisible());
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

        // At 200 characters the message is longer than the label takes; only the first 120 are
        // expected. The shorter message after it has to arrive whole.
        const QString longMessage = QString(200, QLatin1Char('m'));
        emit probe.schemaImporter()->progressMessage(longMessage);
        QCOMPARE(progress->labelText(), longMessage.left(120));
        emit probe.schemaImporter()->progressMessage(QStringLiteral("Reading <b>tables</b>"));
        QCOMPARE(progress->labelText(), QStringLiteral("Reading <b>tables</b>"));
        // Shown as typed: markup from the script is not rendered.
        auto *label = progress->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // Failure: the importer's sentence verbatim, the dialog and the importer gone.
        QPointer<QProgressDialog> guard(progress);
        // Kept in a local pointer because the window drops its importer on failure, while the
        // second failure below still has to be sent from the same object. That works only because
        // the importer is deleted later and not inside the handler.
        SchemaImporter *importer = probe.schemaImporter();
        m_prompts.reset(1);
        emit importer->failed(QStringLiteral("Cannot reach <host>."));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).size(), 1);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).first().title, QStringLiteral("Import failed"));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).first().text, QStringLiteral("Cannot reach <host>."));
        QVERIFY(!probe.schemaImporter());
        // A cancelled run reports its kill twice (error, then end); the second finds no import.
        emit importer->failed(QStringLiteral("Python process terminated unexpectedly."));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).size(), 1);
        // The dialog is also deleted through the event loop, so it is waited for and not checked
        // at once.
        QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
    }

    void secondDatabaseImportReplacesTheFirst()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        acceptDatabaseDialog();
        probe.importFromDatabase();
        // QPointers turn null when their objects are destroyed, which lets the test watch the
        // first import being cleaned up.
        QPointer<SchemaImporter> first = probe.schemaImporter();
        QPointer<QProgressDialog> firstDialog = w.findChild<QProgressDialog *>();
        QVERIFY(first && firstDialog);

        // A rejected dialog leaves the importer alone.
        uiseam::setDialogRunner([](QDialog *) { return int(QDialog::Rejected); });
        probe.importFromDatabase();
        QCOMPARE(probe.schemaImporter(), first.data());

        // Needed again because the rejecting runner has replaced the one that answers OK.
        acceptDatabaseDialog();
        probe.importFromDatabase();
        QVERIFY(probe.schemaImporter());
        QVERIFY(probe.schemaImporter() != first.data());
        // Both old objects go through deferred deletion, so the number of dialogs is only
        // meaningful after this wait.
        QVERIFY(QTest::qWaitFor([&] { return first.isNull() && firstDialog.isNull(); }));
        QCOMPARE(w.findChildren<QProgressDialog *>().size(), 1);
    }

    // The chooser already shows the dialect at the second import and tells nothing; the model
    // and its row in the explorer still take the dialect's name, not the script's id.
    void secondDatabaseImportShowsTheDialectsName()
    {
        // Uses the test case's own window, since the explorer row is looked up and the window is
        // grabbed at the end.
        QVERIFY(showWindow());
        const QJsonObject schema{
            {QStringLiteral("tables"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("customer")}}}},
            {QStringLiteral("meta"), QJsonObject{{QStringLiteral("dialect"), QStringLiteral("postgresql")}}}};
        // Both rounds run in the same window, so in the second one the chooser already stands at
        // the dialect being imported.
        for (int import = 1; import <= 2; ++import) {
            acceptDatabaseDialog();
            probe().importFromDatabase();
            QVERIFY(probe().schemaImporter());
            // An empty answer cancels the prompt to save the imported diagram, so no file is
            // written.
            m_prompts.answerSaveFile(QString());
            // Stands in for the script's success: the diagram is built from the schema just as
            // given, and the schema goes along because the dialect is read from its meta part.
            emit probe().schemaImporter()->finished(SchemaImporter::buildDiagramJson(schema), schema);
            QVERIFY(waitIdle(window()));

            QCOMPARE(probe().currentModel()->dialect(), QStringLiteral("PostgreSQL"));
            QCOMPARE(probe().scene()->dialect, QStringLiteral("PostgreSQL"));
            QStandardItem *row = probe().findTreeItem(ExplorerKind::Model, probe().currentModel()->id());
            QVERIFY(row);
            QCOMPARE(row->index().data().toString(), QStringLiteral("Model 1 (PostgreSQL)"));
        }
        QVERIFY(window().grab().save(testsupport::outputDir(QStringLiteral("tst_importexport"))
                                     + QStringLiteral("/second-database-import.png")));
    }

    void databaseImportAdoptsTheSchema_data()
    {
        // The dialect as the script writes it. Those known are shown under another name, such as
        // postgresql as PostgreSQL; an unknown or absent one has to leave the chooser where it
        // was.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<bool>("save");
        QTest::newRow("postgresql, saved") << "postgresql" << "PostgreSQL" << true;
        QTest::newRow("oracle, not saved") << "oracle" << "Oracle" << false;
        QTest::newRow("csv, saved") << "csv" << "CSV files" << true;
        QTest::newRow("unknown keeps the chooser") << "mysql" << "DuckDB" << false;
        QTest::newRow("no meta keeps the chooser") << "" << "DuckDB" << false;
    }

    void databaseImportAdoptsTheSchema()
    {
        QFETCH(QString, id);
        QFETCH(QString, dialect);
        QFETCH(bool, save);
        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        openFixtureDiagram(w);
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBoxDatabase"));
        // DuckDB is none of the ids in the rows, so a chooser that was kept can be told from one
        // that was set by the import.
        combo->setCurrentText(QStringLiteral("DuckDB"));
        const QString oldPath = probe.scene()->filePath;
        // The window needs a path to lose, or the check in the unsaved case would prove nothing.
        QVERIFY(!oldPath.isEmpty());
        acceptDatabaseDialog();
        // The dialect chosen is a change of the open project, let go for the import.
        m_prompts.answerAsk(QStringLiteral("Discard"));
        probe.importFromDatabase();
        QPointer<QProgressDialog> progress = w.findChild<QProgressDialog *>();

        // The three columns leave nullable out, set it to false and set it to true.
        QJsonObject schema{{QStringLiteral("tables"),
                            QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("customer")},
                                                   {QStringLiteral("columns"),
                                                    QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("id")},
                                                                           {QStringLiteral("type"), QStringLiteral("integer")}},
                                                               QJsonObject{{QStringLiteral("name"), QStringLiteral("email")},
                                                                           {QStringLiteral("type"), QStringLiteral("text")},
                                                                           {QStringLiteral("nullable"), false}},
                                                               QJsonObject{{QStringLiteral("name"), QStringLiteral("note")},
                                                                           {QStringLiteral("type"), QStringLiteral("text")},
                                                                           {QStringLiteral("nullable"), true}}}}}}}};
        // With an empty id the whole meta object is left out, which is a different case from a
        // meta naming an unknown dialect.
        if (!id.isEmpty())
            schema.insert(QStringLiteral("meta"), QJsonObject{{QStringLiteral("dialect"), id}});
        const QString target = tempPath(QStringLiteral("imported-%1.json").arg(id));
        QFile::remove(target);
        // An empty answer cancels the saving, but the schema still has to be adopted.
        m_prompts.answerSaveFile(save ? target : QString());
        emit probe.schemaImporter()->finished(SchemaImporter::buildDiagramJson(schema), schema);
        QVERIFY(waitIdle(w));

        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).size(), 1);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).first().title, QStringLiteral("Save imported diagram"));
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).first().filter, QStringLiteral("JSON Files (*.json)"));
        QCOMPARE(probe.project()->name(), QStringLiteral("Imported model"));
        QCOMPARE(entitiesOf(probe.scene()).size(), 1);
        QCOMPARE(probe.currentModel()->tables().size(), 1);
        // What the database says NOT NULL stays so in the model; a CSV folder says nothing.
        const TableItem *table = probe.currentModel()->tables().first();
        QVERIFY(table->columnByName(QStringLiteral("email")));
        // The same false is expected to count for every dialect except csv, where the column stays
        // nullable.
        QCOMPARE(table->columnByName(QStringLiteral("email"))->isNullable(), id == QStringLiteral("csv"));
        QVERIFY(table->columnByName(QStringLiteral("note"))->isNullable());
        QCOMPARE(combo->currentText(), dialect);
        // Fitted with a margin of 60; the window sets no scene rectangle of its own.
        const QRectF bounds = probe.scene()->itemsBoundingRect();
        QVERIFY(probe.scene()->sceneRect() != bounds.adjusted(-100, -100, 100, 100));
        auto *view = w.findChild<ERView *>(QStringLiteral("view"));
        const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
        // The two checks bracket the margin of 60: everything up to 58 must be visible, while 70
        // on all sides must not be. The gap of 2 leaves room for rounding in the view's transform.
        QVERIFY(visible.contains(bounds.adjusted(-58, -58, 58, 58)));
        QVERIFY(!visible.contains(bounds.adjusted(-70, -70, 70, 70)));
        QVERIFY(!probe.schemaImporter());
        QVERIFY(QTest::qWaitFor([&progress] { return progress.isNull(); }));
        if (save) {
            QCOMPARE(probe.scene()->filePath, target);
            // The saved file has to hold a whole project and not just the diagram the importer
            // built.
            QVERIFY(ProjectItem::isProjectDocument(readJson(target)));
        } else {
            // The project open before must not be overwritten by the next Save.
            QCOMPARE(probe.scene()->filePath, QString());
            QCOMPARE(statusText(w), QStringLiteral("No file"));
        }
    }

    // A schema of many tables takes a while to become the project: the overlay holds the
    // window meanwhile and the event loop keeps turning under it.
    void databaseImportAdoptsBehindTheTurningOverlay()
    {
        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        acceptDatabaseDialog();
        probe.importFromDatabase();
        QJsonArray tables;
        QJsonArray constraints;
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("t%1").arg(i);
            tables.append(QJsonObject{
                {QStringLiteral("name"), name},
                {QStringLiteral("columns"),
                 QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("id")},
                                        {QStringLiteral("type"), QStringLiteral("integer")},
                                        {QStringLiteral("nullable"), false}},
                            QJsonObject{{QStringLiteral("name"), QStringLiteral("parent_id")},
                                        {QStringLiteral("type"), QStringLiteral("integer")}}}}});
            constraints.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("PRIMARY KEY")},
                                           {QStringLiteral("table"), name},
                                           {QStringLiteral("columns"), QJsonArray{QStringLiteral("id")}}});
            // Every odd table refers to the one before it, t1 to t0 and t3 to t2, so 200 tables
            // give 100 foreign keys and 100 lines. They all share one constraint name, so a
            // constraint cannot be identified by its name here.
            if (i % 2 == 1)
                constraints.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("FOREIGN KEY")},
                                               {QStringLiteral("table"), name},
                                               {QStringLiteral("name"), QStringLiteral("fk_parent")},
                                               {QStringLiteral("columns"), QJsonArray{QStringLiteral("parent_id")}},
                                               {QStringLiteral("ref_table"), QStringLiteral("t%1").arg(i - 1)},
                                               {QStringLiteral("ref_columns"), QJsonArray{QStringLiteral("id")}}});
        }
        const QJsonObject schema{{QStringLiteral("tables"), tables}, {QStringLiteral("constraints"), constraints}};
        int turnsBehindOverlay = 0;
        QTimer ticker;
        // An interval of 0 fires on each turn of the event loop, which makes the count a measure
        // of how often the loop ran. A turn counts only while the overlay is both busy and
        // visible.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            turnsBehindOverlay += probe.busySpinner()->isBusy() && probe.busySpinner()->isVisible();
        });
        ticker.start();
        m_prompts.answerSaveFile(QString());

        // The adoption has to be complete when this returns, although the event loop turned inside
        // it; the checks that follow do not wait for anything.
        emit probe.schemaImporter()->finished(SchemaImporter::buildDiagramJson(schema), schema);
        ticker.stop();

        QVERIFY2(turnsBehindOverlay >= 3, qPrintable(QString::number(turnsBehindOverlay)));
        QVERIFY(!probe.busySpinner()->isBusy());
        QVERIFY(!probe.busySpinner()->isVisible());
        QCOMPARE(probe.currentModel()->tables().size(), 200);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("save-file")).size(), 1);
        // What the turns may not change: the stored diagram is the scene, and every table
        // has its key, nullability and foreign key.
        QCOMPARE(probe.currentDiagram()->sceneJson(), probe.scene()->toJson());
        QCOMPARE(probe.currentDiagram()->sceneJson().value(QStringLiteral("edges")).toArray().size(), 100);
        QCOMPARE(probe.currentModel()->relationships().size(), 100);
        for (const TableItem *table : probe.currentModel()->tables()) {
            // Constraints name their columns by id, so the expected value is looked up through the
            // column's name in the same table.
            const ConstraintItem *key = table->constraintOfType(ConstraintType::PrimaryKey);
            QVERIFY2(key && key->columns() == QStringList{table->columnByName(QStringLiteral("id"))->id()},
                     qPrintable(table->name()));
            QVERIFY(!table->columnByName(QStringLiteral("id"))->isNullable());
        }
        int foreignKeys = 0;
        for (const TableItem *table : probe.currentModel()->tables()) {
            for (const ConstraintItem *constraint : table->constraints()) {
                if (constraint->type() != ConstraintType::ForeignKey)
                    continue;
                ++foreignKeys;
                QCOMPARE(constraint->columns(), QStringList{table->columnByName(QStringLiteral("parent_id"))->id()});
                // The parent is found by its id in the current model, so a reference to a table
                // that was not adopted fails here.
                const TableItem *parent = probe.currentModel()->table(constraint->referencedTableId());
                QVERIFY(parent);
                QCOMPARE(constraint->referencedColumns(), QStringList{parent->columnByName(QStringLiteral("id"))->id()});
            }
        }
        // Without the total, a model that had lost its foreign keys would pass the loop above with
        // nothing to check.
        QCOMPARE(foreignKeys, 100);
    }

    // The overlay comes down before the fitted diagram is first painted: taken down after
    // that paint, it left the whole view to be painted again, a second stall as long as the
    // first on a large import.
    void databaseImportPaintsTheFittedDiagramOnce()
    {
        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        MainWindowProbe probe(w);
        auto *view = w.findChild<ERView *>(QStringLiteral("view"));
        QVERIFY(view);
        acceptDatabaseDialog();
        probe.importFromDatabase();
        QJsonArray tables;
        // Forty tables are enough for the fit to scale the view down clearly, which the check on
        // the transform relies on.
        for (int i = 0; i < 40; ++i)
            tables.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("t%1").arg(i)},
                                      {QStringLiteral("columns"),
                                       QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("id")},
                                                              {QStringLiteral("type"), QStringLiteral("integer")}}}}});
        const QJsonObject schema{{QStringLiteral("tables"), tables}, {QStringLiteral("constraints"), QJsonArray()}};

        // Each paint of the whole viewport, with the view's transform at the time.
        struct PaintLog : QObject
        {
            QGraphicsView *view = nullptr;
            QList<QTransform> wholePaints;
            // Only paints covering the full viewport are kept. The base class returns false, so
            // the event still reaches the viewport and painting goes on as usual.
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint
                    && static_cast<QPaintEvent *>(event)->rect() == view->viewport()->rect())
                    wholePaints.append(view->transform());
                return QObject::eventFilter(watched, event);
            }
        } log;
        log.view = view;
        // A graphics view paints on its viewport widget, so the filter has to sit there and not on
        // the view.
        view->viewport()->installEventFilter(&log);
        m_prompts.answerSaveFile(QString());
        emit probe.schemaImporter()->finished(SchemaImporter::buildDiagramJson(schema), schema);
        // Gives late repaints time to arrive; stopping at the first paint would miss the second
        // one this test is looking for.
        QTest::qWait(300);
        view->viewport()->removeEventFilter(&log);

        QVERIFY(!probe.busySpinner()->isVisible());
        // Shows that the fit changed the scale. Otherwise paints from before the fit would carry
        // the same transform and be counted with the fitted one.
        QVERIFY(view->transform().m11() < 0.9);
        // Compares with the final transform, so whole paints made before the fit are left out of
        // the count.
        QCOMPARE(log.wholePaints.count(view->transform()), 1);
    }

    void schemaRefusedInsideAnotherLoadIsNotAdopted()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        acceptDatabaseDialog();
        probe.importFromDatabase();
        QPointer<SchemaImporter> importer = probe.schemaImporter();
        ProjectItem *project = probe.project();
        const QJsonObject schema{{QStringLiteral("tables"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("t")}}}}};
        bool emitted = false;
        // The signal fires while the scene is in the middle of loading, so the schema arrives
        // inside another load and the scene refuses it. With the importer as context, the
        // connection ends when the importer is destroyed.
        connect(probe.scene(), &ERScene::entityAdded, importer, [&] {
            // The fixture adds more than one box, and the schema must be delivered only once.
            if (emitted)
                return;
            emitted = true;
            emit importer->finished(SchemaImporter::buildDiagramJson(schema), schema);
        });
        m_prompts.reset(1);

        // The outer load has to succeed even though a second one was attempted from within it.
        QVERIFY(probe.scene()->loadFromJson(readJson(fixture(QStringLiteral("adoption-diagram.json")))));

        // Without this, a load that added no box would leave the refusal untested.
        QVERIFY(emitted);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).size(), 1);
        QCOMPARE(m_prompts.promptsOf(QStringLiteral("critical")).first().text, SchemaLoadFailure);
        QCOMPARE(probe.project(), project);
        // The refused schema must not have renamed the existing project either, which the pointer
        // comparison alone would miss.
        QVERIFY(probe.project()->name() != QStringLiteral("Imported model"));
        QVERIFY(!probe.schemaImporter());
        QVERIFY(QTest::qWaitFor([&importer] { return importer.isNull(); }));
        QVERIFY(w.findChildren<QProgressDialog *>().isEmpty());
    }
};

// Supplies main() with the application object and runs the private slots as tests. The class is
// declared in a source file, so its moc output has to be included here for Q_OBJECT to link.
QTEST_MAIN(TestImportExport)
#include "tst_importexport.moc"
