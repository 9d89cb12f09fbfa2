// The window's file conversions: imports from a picture, Mermaid, draw.io and a database,
// exports to Mermaid, draw.io, PDF and SVG. The conversions live elsewhere; here the file
// is asked for, the work handed to the busy runner and the result adopted or reported.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "applog.h"
#include "busyspinnerwidget.h"
#include "dbimportdialog.h"
#include "drawioreader.h"
#include "drawiowriter.h"
#include "erscene.h"
#include "erview.h"
#include "flagguard.h"
#include "imageimport.h"
#include "mermaidreader.h"
#include "mermaidwriter.h"
#include "sceneexport.h"
#include "schemaimporter.h"
#include "uiprompts.h"
#include "uiseam.h"

#include <QJsonArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QProgressDialog>
#include <QSharedPointer>

namespace {

constexpr int MaxProgressMessageLength = 120;

QString schemaDialectName(const QString &id)
{
    if (id == QLatin1String("postgresql"))
        return QStringLiteral("PostgreSQL");
    if (id == QLatin1String("oracle"))
        return QStringLiteral("Oracle");
    if (id == QLatin1String("csv"))
        return QStringLiteral("CSV files");
    return id;
}

} // namespace

// What a threaded import or export hands between its steps; shared, so the worker and the
// GUI-thread callbacks each keep it alive.
struct MainWindow::DiagramImportJob
{
    QJsonObject document;
    QString error;
    bool succeeded = false;
    MermaidReadReport report;
};

// ---- Mermaid and draw.io

void MainWindow::on_actionImport_from_Mermaid_triggered()
{
    runDiagramImport(
        tr("Import ER Diagram from Mermaid"),
        tr("Mermaid (*.mmd *.mermaid *.md *.txt);;Markdown (*.md);;All files (*.*)"),
        tr("Import from Mermaid"),
        tr("Could not interpret a Mermaid erDiagram in the selected file.\n"
           "The file must contain an erDiagram with entities and optional attributes and relationships."),
        [](const QString &path, QString *error, DiagramImportJob *job) {
            return parseMermaidFile(path, error, &job->report);
        });
}

void MainWindow::on_actionImport_from_Drawio_triggered()
{
    runDiagramImport(
        tr("Import ER Diagram from draw.io"), tr("draw.io (*.drawio *.xml);;XML (*.xml);;All files (*.*)"),
        tr("Import from draw.io"),
        tr("Could not interpret a draw.io Entity-Relationship diagram in the selected file.\n"
           "The file must contain table entities and optional Crow's Foot relationships."),
        [](const QString &path, QString *error, DiagramImportJob *) { return parseDrawioFile(path, error); });
}

void MainWindow::runDiagramImport(const QString &caption, const QString &filter, const QString &title,
                                  const QString &fixedSentence, DiagramParser parse)
{
    if (busySpinner->isBusy() || !confirmProjectClose(title))
        return;
    const QString path = UiPrompts::current().getOpenFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return;
    auto job = QSharedPointer<DiagramImportJob>::create();
    busySpinner->runInThread(
        [path, job, parse] {
            job->document = parse(path, &job->error, job.data());
            job->succeeded = !job->document.isEmpty();
        },
        [this, job] {
            if (job->succeeded && scene)
                job->succeeded = finishDiagramImport(job->document);
            job->document = QJsonObject();
        },
        [this, job, title, fixedSentence] {
            if (!job->succeeded) {
                UiPrompts::current().warning(this, title, job->error.isEmpty() ? fixedSentence : job->error);
                return;
            }
            if (job->report.unreadLines != 0)
                UiPrompts::current().warning(
                    this, title,
                    tr("%1 lines could not be read and were skipped (the first is line %2).")
                        .arg(job->report.unreadLines)
                        .arg(job->report.firstUnreadLine));
        });
}

bool MainWindow::finishDiagramImport(const QJsonObject &document)
{
    if (!scene)
        return false;
    bool loaded = false;
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        const FlagGuard syncing(syncingSelection);
        loaded = scene->loadFromJson(document);
    }
    // A load refused inside another load leaves the scene as it was: nothing to adopt.
    if (!loaded)
        return false;
    adoptLoadedScene();
    scene->setFilePath(QString());
    setFilePathDisplay(QString());
    fitSceneToItems();
    markProjectUnchanged();
    return true;
}

void MainWindow::on_actionExport_to_Mermaid_triggered()
{
    runDiagramExport(tr("Export ER Diagram to Mermaid"),
                     tr("Mermaid (*.mmd *.mermaid);;Markdown (*.md);;Text (*.txt);;All files (*.*)"),
                     tr("Export to Mermaid"), tr("Could not generate a Mermaid erDiagram from the current diagram."),
                     writeMermaidFile);
}

void MainWindow::on_actionExport_to_Drawio_triggered()
{
    runDiagramExport(tr("Export ER Diagram to draw.io"), tr("draw.io (*.drawio);;XML (*.xml);;All files (*.*)"),
                     tr("Export to draw.io"),
                     tr("Could not generate a draw.io Entity-Relationship diagram from the current diagram."),
                     [](const QJsonObject &document, const QString &path, QString *error) {
                         return writeDrawioFile(document, path, error);
                     });
}

void MainWindow::runDiagramExport(const QString &caption, const QString &filter, const QString &title,
                                  const QString &fixedSentence, DiagramWriter write)
{
    if (busySpinner->isBusy())
        return;
    const QString path = UiPrompts::current().getSaveFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return;
    auto job = QSharedPointer<DiagramImportJob>::create();
    // Taken here: the worker never touches the scene.
    job->document = scene ? scene->toJson() : QJsonObject();
    busySpinner->runInThread(
        [path, job, write] { job->succeeded = write(job->document, path, &job->error); }, [] {},
        [this, job, title, fixedSentence] {
            if (!job->succeeded)
                UiPrompts::current().warning(this, title, job->error.isEmpty() ? fixedSentence : job->error);
        });
}

// ---- PDF and SVG

void MainWindow::on_actionExport_to_PDF_triggered()
{
    runRenderExport(tr("Export Diagram to PDF"), tr("PDF Files (*.pdf)"), tr("Export to PDF"),
                    tr("Could not write the PDF file."), true);
}

void MainWindow::on_actionExport_to_SVG_triggered()
{
    runRenderExport(tr("Export Diagram to SVG"), tr("SVG Files (*.svg)"), tr("Export to SVG"),
                    tr("Could not write the SVG file."), false);
}

void MainWindow::runRenderExport(const QString &caption, const QString &filter, const QString &title,
                                 const QString &failure, bool pdf)
{
    if (busySpinner->isBusy())
        return;
    QPointer<ERScene> target = qobject_cast<ERScene *>(ui->view->scene());
    const QString path = UiPrompts::current().getSaveFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return;
    auto written = QSharedPointer<bool>::create(false);
    busySpinner->run(
        [this, target, path, pdf, written] {
            *written = pdf ? renderSceneToPdf(target, path) : renderSceneToSvg(target, path);
            if (*written)
                qCDebug(lcApp) << (pdf ? "Diagram exported to PDF successfully" : "Diagram exported to SVG successfully");
        },
        // Without a scene there was nothing to write, and nothing is said.
        [this, target, written, title, failure] {
            if (!*written && target)
                UiPrompts::current().warning(this, title, failure);
        });
}

bool MainWindow::renderSceneToPdf(QGraphicsScene *target, const QString &path)
{
    return exportSceneToPdfFile(target, path);
}

bool MainWindow::renderSceneToSvg(QGraphicsScene *target, const QString &path)
{
    return exportSceneToSvgFile(target, path);
}

// ---- Picture

void MainWindow::on_actionImport_from_Image_triggered()
{
    if (busySpinner->isBusy() || !confirmProjectClose(tr("Import from Image")))
        return;
    const QString path = UiPrompts::current().getOpenFileName(
        this, tr("Import ER Diagram from Image"),
        QString(), tr("Images (*.png *.jpg *.jpeg *.bmp *.svg);;PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;SVG (*.svg)"));
    if (path.isEmpty())
        return;
    struct ImageImportJob
    {
        RecognizedDiagram diagram;
        QString error;
        bool succeeded = false;
    };
    auto job = QSharedPointer<ImageImportJob>::create();
    // Recognition touches no scene and may take seconds: it runs on the worker, the load
    // on the GUI thread with the overlay still up.
    busySpinner->runInThread(
        [path, job] { job->diagram = recognizeImageFile(path, &job->error); },
        [this, job, path] {
            job->succeeded = finishImageImport(job->diagram, QFileInfo(path).completeBaseName(), &job->error);
        },
        [this, job] {
            if (!job->succeeded) {
                qCWarning(lcApp) << "Image import failed:" << job->error;
                QString text = tr("Could not interpret an ER diagram in the selected image.\n"
                                  "The file must contain rectangular entities, optionally with attributes, "
                                  "and lines connecting them.");
                // A picture that could not even be read says why.
                if (job->error.startsWith(QLatin1String("Could not load the image")))
                    text += QLatin1String("\n\n") + job->error;
                UiPrompts::current().warning(this, tr("Import from Image"), text);
                return;
            }
            const QString warning = job->diagram.report.warningText();
            if (!warning.isEmpty())
                UiPrompts::current().warning(this, tr("Import from Image"), warning);
        });
}

bool MainWindow::finishImageImport(const RecognizedDiagram &diagram, const QString &projectName, QString *error)
{
    if (!scene)
        return false;
    bool imported = false;
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        imported = loadRecognizedDiagram(scene, diagram, error);
    }
    if (!imported)
        return false;
    adoptLoadedScene(projectName);
    scene->setFilePath(QString());
    setFilePathDisplay(QString());
    fitSceneToItems();
    markProjectUnchanged();
    return true;
}

// ---- Database

void MainWindow::on_actionImport_from_Database_triggered()
{
    if (!confirmProjectClose(tr("Import from Database")))
        return;
    {
        DbImportDialog dialog(this);
        if (uiseam::runDialog(&dialog) != QDialog::Accepted)
            return;
        if (schemaImporter) {
            SchemaImporter *previous = schemaImporter;
            schemaImporter = nullptr;
            // What the cancelled run reports is no longer this window's business.
            disconnect(previous, nullptr, this, nullptr);
            previous->cancel();
            previous->deleteLater();
        }
        auto *progress = new QProgressDialog(tr("Connecting and collecting schema…"), tr("Cancel"), 0, 0, this);
        // The script's messages are shown as they are written, never as markup.
        auto *progressLabel = new QLabel(progress);
        progressLabel->setTextFormat(Qt::PlainText);
        progress->setLabel(progressLabel);
        progress->setLabelText(tr("Connecting and collecting schema…"));
        progress->setWindowTitle(tr("Import from Database"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);

        auto *importer = new SchemaImporter(this);
        schemaImporter = importer;
        // The dialog goes with its importer, whichever step deletes that.
        connect(importer, &QObject::destroyed, progress, &QObject::deleteLater);
        connect(importer, &SchemaImporter::progressMessage, progress, [progress](const QString &text) {
            progress->setLabelText(text.left(MaxProgressMessageLength));
        });
        connect(progress, &QProgressDialog::canceled, importer, &SchemaImporter::cancel);
        QPointer<QProgressDialog> progressGuard(progress);
        auto closeProgress = [progressGuard] {
            if (progressGuard) {
                // Closing the dialog emits canceled; the import has ended already.
                disconnect(progressGuard, &QProgressDialog::canceled, nullptr, nullptr);
                progressGuard->close();
                progressGuard->deleteLater();
            }
        };
        connect(importer, &SchemaImporter::failed, this, [this, importer, closeProgress](const QString &message) {
            // A killed process reports both its error and its end: one box is enough.
            if (schemaImporter != importer)
                return;
            closeProgress();
            failSchemaImport(message);
        });
        connect(importer, &SchemaImporter::finished, this,
                [this, closeProgress](const QJsonObject &erJson, const QJsonObject &fullSchema) {
                    closeProgress();
                    adoptImportedSchema(erJson, fullSchema);
                });
        importer->start(dialog.pythonExecutable(), dialog.scriptPath(), dialog.scriptArguments());
        progress->show();
    }
}

void MainWindow::failSchemaImport(const QString &message)
{
    UiPrompts::current().critical(this, tr("Import failed"), message);
    if (schemaImporter) {
        schemaImporter->deleteLater();
        schemaImporter = nullptr;
    }
}

void MainWindow::adoptImportedSchema(const QJsonObject &erJson, const QJsonObject &fullSchema)
{
    if (!scene) {
        failSchemaImport(tr("The imported schema could not be loaded into the diagram."));
        return;
    }
    // Thousands of tables take seconds to become the project: the overlay holds the window
    // meanwhile, and the load and the registration turn the event loop, so that it moves.
    const bool overlay = !busySpinner->isBusy();
    if (overlay)
        busySpinner->start();
    bool loaded = false;
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        loaded = scene->loadFromJson(erJson);
    }
    // Adopting whatever the scene holds would pass another diagram off as the import.
    if (!loaded) {
        if (overlay)
            busySpinner->stop();
        failSchemaImport(tr("The imported schema could not be loaded into the diagram."));
        return;
    }
    const auto turn = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    turn();
    {
        const FlagGuard turning(paintWhileSyncing);
        adoptLoadedScene(tr("Imported model"));
    }
    turn();
    // The boxes carry no nullability; the model's columns take it from the document.
    SchemaImporter::applyColumnNullability(erJson, currentModel, turnEveryPaintTurn());
    // The marks on the rows cannot say which columns form which key: the model takes the
    // keys as the database declares them.
    SchemaImporter::applyDeclaredKeys(erJson, fullSchema, currentModel, turnEveryPaintTurn());
    const QString dialect = schemaDialectName(
        fullSchema.value(QStringLiteral("meta")).toObject().value(QStringLiteral("dialect")).toString());
    if (dialectCombo) {
        const QString shown = dialectCombo->currentText();
        dialectCombo->setCurrentText(dialect);
        // A chooser that showed the dialect already says nothing, and the new model would
        // keep the script's id ("postgresql") instead of the name the chooser shows.
        if (shown == dialect)
            onDialectChanged(dialect);
    }
    turn();
    const QRectF bounds = scene->unsortedItemsBoundingRect();
    turn();
    ui->view->fitRect(bounds.adjusted(-60, -60, 60, 60));
    // Down before the first paint of the whole diagram: taken down after it, the overlay
    // would leave the whole view to be painted a second time.
    if (overlay)
        busySpinner->stop();
    // The fit hid every box's rows; the first paint of the whole diagram comes in bands,
    // each after a turn of its own.
    ui->view->paintNextInBands(erJson.value(QStringLiteral("entities")).toArray().size()
                               + erJson.value(QStringLiteral("edges")).toArray().size());
    turn();
    // A turn between that paint and what follows, so that they make two pauses, not one.
    turn();

    markProjectUnchanged();
    turn();
    const QString path = UiPrompts::current().getSaveFileName(this, tr("Save imported diagram"), QString(),
                                                              tr("JSON Files (*.json)"));
    if (!path.isEmpty()) {
        scene->dialect = dialect;
        scene->setFilePath(path);
        saveDiagram();
    } else {
        // The next Save must not write over the project that was open before.
        scene->setFilePath(QString());
        setFilePathDisplay(QString());
    }
    if (schemaImporter) {
        schemaImporter->deleteLater();
        schemaImporter = nullptr;
    }
}
