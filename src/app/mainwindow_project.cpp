// The project life cycle of the main window: new project, model and diagram, switching
// diagrams, Open and Save, and the operations that tie the open scene to the project.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "applog.h"
#include "busyspinnerwidget.h"
#include "diagramitem.h"
#include "diagramitemtypes.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "flagguard.h"
#include "jsontext.h"
#include "modelitem.h"
#include "projectdocumentbuilder.h"
#include "projectfiles.h"
#include "projectitem.h"
#include "projecttreemodel.h"
#include "tabledetailscontroller.h"
#include "uiprompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStandardItemModel>

#include <exception>
#include <optional>
#include <utility>

namespace {

const QString DefaultDialect = QStringLiteral("Conceptual ER");
// Most lines of what a project file lost that the Open warning lists.
constexpr int MaxDroppedLines = 20;
// GUI-thread time of one part of a Save's document, between two turns of the overlay.
constexpr qint64 PartBudgetMs = 25;

QString projectFileFilter()
{
    return MainWindow::tr("velmora Project (*.json)");
}

// pattern's %1 filled with the smallest number from 1 whose name is not taken.
QString firstFreeName(const QString &pattern, const QSet<QString> &taken)
{
    for (int n = 1;; ++n) {
        const QString name = pattern.arg(n);
        if (!taken.contains(name))
            return name;
    }
}

template<typename Item>
QSet<QString> nonEmptyNames(const QList<Item *> &items)
{
    QSet<QString> names;
    for (const Item *item : items) {
        if (item && !item->name().isEmpty())
            names.insert(item->name());
    }
    return names;
}

// The open diagram's dialect on the scene and in the chooser, without the chooser's
// handler, which would write it into the current model.
void showDialectQuietly(ERScene *scene, QComboBox *chooser, const QString &dialect)
{
    scene->dialect = dialect;
    if (chooser) {
        const QSignalBlocker blocker(chooser);
        chooser->setCurrentText(dialect);
    }
}

// The sentence of a failed file action, then the file and, when known, why.
QString fileFailureText(const QString &sentence, const QString &path, const QString &reason)
{
    QString text = sentence + QLatin1String("\n\n") + MainWindow::tr("File: %1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + MainWindow::tr("Reason: %1").arg(reason);
    return text;
}

QString documentFailure(const QString &what)
{
    return what.isEmpty() ? MainWindow::tr("The project could not be written as a document.")
                          : MainWindow::tr("The project could not be written as a document: %1").arg(what);
}

// Shared between the worker and the GUI-thread steps of one Open.
struct OpenJob
{
    QJsonObject document;
    bool read = false;
    bool opened = false;
    QStringList dropped;
    QString failure;
};

// Shared between the worker and the GUI-thread steps of one Save.
struct SaveJob
{
    std::optional<ProjectDocumentBuilder> builder;
    // The project the document was made from (looked at on the GUI thread only), and its
    // column ids, gathered on the worker.
    QPointer<ProjectItem> project;
    bool ofProject = false;
    QSet<QString> columnIds;
    QJsonObject document;
    bool started = false;
    bool built = false;
    bool written = false;
    QString failure;

    // One part of the document on the GUI thread; true when nothing is left. Without a
    // builder, whole makes the document at once. A document that cannot be made is logged
    // and nothing is written.
    bool buildPart(const std::function<QJsonObject()> &whole = {})
    {
        try {
            if (builder && !builder->advance(PartBudgetMs))
                return false;
            if (builder)
                document = builder->takeDocument();
            else if (whole)
                document = whole();
            // A project that went away meanwhile leaves nothing to write.
            built = !document.isEmpty();
            if (!built)
                failure = MainWindow::tr("The project was closed before it was written.");
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "Exception in toJson:" << e.what();
            failure = documentFailure(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            qCWarning(lcApp) << "Unknown exception in toJson";
            failure = documentFailure(QString());
        }
        builder.reset();
        return true;
    }
};

} // namespace

// ---- New project, model and diagram

void MainWindow::on_action_New_triggered()
{
    if (!scene || !confirmProjectClose(tr("New Project")))
        return;
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        scene->clearScene();
        scene->setFilePath(QString());
        scene->dialect = DefaultDialect;
        setFilePathDisplay(QString());
        if (dialectCombo)
            dialectCombo->setCurrentIndex(0);
        createEmptyProject();
        rebuildProjectTree();
    }
    refreshTableDetails();
    markProjectUnchanged();
    ui->view->setFocus();
}

void MainWindow::on_action_New_Model_triggered()
{
    if (!scene)
        return;
    if (!project) {
        project = new ProjectItem(this);
        project->setName(QStringLiteral("Untitled Project"));
    } else {
        captureCurrentDiagram();
    }
    ModelItem *model = project->addModel();
    model->setName(uniqueModelName());
    model->setDialect(DefaultDialect);
    DiagramItem *diagram = model->addDiagram();
    diagram->setName(uniqueDiagramName(model));
    showNewEmptyDiagram(model, diagram, DefaultDialect);
}

void MainWindow::on_action_New_Diagram_triggered()
{
    if (!scene)
        return;
    if (!project) {
        createEmptyProject();
    } else if (!currentModel) {
        const QList<ModelItem *> models = project->models();
        currentModel = models.isEmpty() ? project->addModel() : models.first();
        if (currentModel->name().isEmpty())
            currentModel->setName(QStringLiteral("Model 1"));
    }
    captureCurrentDiagram();
    const QString name = uniqueDiagramName(currentModel);
    DiagramItem *diagram = currentModel->addDiagram();
    diagram->setName(name);
    // The scene keeps its dialect: the new diagram continues the one before.
    showNewEmptyDiagram(currentModel, diagram, QString());
}

// Empties the scene for a diagram just added, stores the empty document in it and makes
// it current. A non-empty dialect becomes the scene's and the chooser's.
void MainWindow::showNewEmptyDiagram(ModelItem *model, DiagramItem *diagram, const QString &dialect)
{
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        scene->clearScene();
        if (!dialect.isEmpty())
            showDialectQuietly(scene, dialectCombo, dialect);
        diagram->setSceneJson(scene->toJson());
        currentDiagram = diagram;
        currentModel = model;
        rebuildProjectTree();
    }
    refreshTableDetails();
    ui->view->setFocus();
}

void MainWindow::ensureCurrentDiagram(bool rebuildTree)
{
    if (!project)
        return;
    bool made = false;
    if (!currentModel) {
        currentModel = project->addModel();
        currentModel->setName(uniqueModelName());
        currentModel->setDialect(dialectCombo ? dialectCombo->currentText() : DefaultDialect);
        made = true;
    }
    if (!currentDiagram) {
        const QString name = uniqueDiagramName(currentModel);
        currentDiagram = currentModel->addDiagram();
        currentDiagram->setName(name);
        made = true;
    }
    if (made && rebuildTree)
        rebuildProjectTree();
}

QString MainWindow::uniqueModelName()
{
    return firstFreeName(QStringLiteral("Model %1"),
                         project ? nonEmptyNames(project->models()) : QSet<QString>());
}

QString MainWindow::uniqueDiagramName(ModelItem *model)
{
    return firstFreeName(QStringLiteral("Diagram %1"),
                         model ? nonEmptyNames(model->diagrams()) : QSet<QString>());
}

// ---- The open scene and the project

QString MainWindow::stableEntityId(EntityItem *entity)
{
    // The box makes and keeps a UUID the first time it is asked.
    return entity ? entity->id() : QString();
}

void MainWindow::releaseSceneSelection()
{
    // A half-drawn relationship must not outlive the boxes the scene is about to drop.
    endRelationshipMode();
    detailsEntity = nullptr;
    if (tableDetails)
        tableDetails->clear();
    if (scene) {
        const FlagGuard syncing(syncingSelection);
        scene->resetTransientStateSilently();
    }
}

bool MainWindow::sceneHasDiagramItems() const
{
    if (!scene)
        return false;
    const QList<QGraphicsItem *> all = scene->items();
    for (const QGraphicsItem *item : all) {
        switch (item->type()) {
        case DiagramItemType::EntityItem:
        case DiagramItemType::EdgeItem:
        case DiagramItemType::TextItem:
        case DiagramItemType::GroupItem:
            return true;
        default:
            break;
        }
    }
    return false;
}

void MainWindow::captureCurrentDiagram(const ERScene::StackedItems *stacked, bool turning)
{
    if (!scene)
        return;
    if (!currentDiagram && sceneHasDiagramItems())
        ensureCurrentDiagram();
    if (currentDiagram) {
        // The scene's own edits have told already; storing them is none.
        const FlagGuard quiet(quietChanges);
        currentDiagram->setSceneJson(stacked ? scene->toJson(*stacked, turning ? turnEveryPaintTurn() : nullptr)
                                             : scene->toJson());
    }
}

void MainWindow::updateTreeCurrentMarkers()
{
    if (!treeModel)
        return;
    const FlagGuard updating(updatingTree);
    QStandardItem *root = treeModel->invisibleRootItem();
    QList<QStandardItem *> pending{root};
    while (!pending.isEmpty()) {
        QStandardItem *item = pending.takeLast();
        for (int row = item->rowCount() - 1; row >= 0; --row) {
            if (QStandardItem *child = item->child(row))
                pending.append(child);
        }
        if (item == root)
            continue;
        const QString kind = item->data(ExplorerKindRole).toString();
        const QString id = item->data(ExplorerIdRole).toString();
        const bool current = (kind == ExplorerKind::Model && currentModel && id == currentModel->id())
            || (kind == ExplorerKind::Diagram && currentDiagram && id == currentDiagram->id());
        ProjectTreeModel::setRowBold(item, current);
    }
}

// A scene in the middle of a load, layout or clear can neither be captured (it is half
// built) nor take another document.
bool MainWindow::sceneIsRebuilding() const
{
    return scene && (scene->isStructuralChangeInProgress() || scene->bulkOperation);
}

// Shows document on the scene, or an empty scene for an empty document. False when the
// scene refuses because it is being rebuilt.
bool MainWindow::showDiagramDocument(const QJsonObject &document)
{
    if (!document.isEmpty())
        return scene->loadFromJson(document);
    if (sceneIsRebuilding())
        return false;
    scene->clearScene();
    return true;
}

// The scene rectangle becomes the items' bounds with a margin of 100, and the view fits it.
// The scene grows that rectangle by its own margin at its next change, which would leave
// the view where the scroll bars put it; it is grown first and the view placed after.
void MainWindow::fitSceneToItems()
{
    const QRectF bounds = scene->unsortedItemsBoundingRect().adjusted(-100, -100, 100, 100);
    scene->setSceneRect(bounds);
    scene->includeItemsInSceneRect();
    ui->view->fitRect(bounds);
}

bool MainWindow::loadDiagramItem(DiagramItem *diagram)
{
    if (!diagram || !scene || sceneIsRebuilding())
        return false;
    // Reloading the current diagram drops what was not captured: it is a revert.
    if (currentDiagram && currentDiagram != diagram)
        captureCurrentDiagram();
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        ModelItem *const previousModel = currentModel;
        DiagramItem *const previousDiagram = currentDiagram;
        currentDiagram = diagram;
        // The stored model id may name another model; the diagram's owner is the truth.
        if (auto *owner = qobject_cast<ModelItem *>(diagram->parent()))
            currentModel = owner;
        if (!showDiagramDocument(diagram->sceneJson())) {
            currentDiagram = previousDiagram;
            currentModel = previousModel;
            return false;
        }
        if (currentModel && !currentModel->dialect().isEmpty())
            showDialectQuietly(scene, dialectCombo, currentModel->dialect());
        const QRectF items = scene->itemsBoundingRect();
        if (items.width() != 0 || items.height() != 0)
            fitSceneToItems();
    }
    updateTreeCurrentMarkers();
    refreshNameEditors();
    refreshTableDetails();
    return true;
}

// ---- Open

void MainWindow::on_action_Open_triggered()
{
    loadDiagram();
}

void MainWindow::loadDiagram()
{
    if (busySpinner->isBusy() || !confirmProjectClose(tr("Open Project")))
        return;
    const QString path = UiPrompts::current().getOpenFileName(this, tr("Open Project"), QString(),
                                                              projectFileFilter());
    if (path.isEmpty())
        return;
    auto job = QSharedPointer<OpenJob>::create();
    busySpinner->runInThread(
        [path, job] { job->read = projectfiles::readOpenableDocument(path, &job->document, &job->failure); },
        [this, path, job] {
            job->opened = job->read && finishOpen(path, job->document, &job->dropped);
            if (job->read && !job->opened)
                job->failure = tr("The window was still rebuilding its diagram; try again when it is done.");
            job->document = QJsonObject();
        },
        [this, path, job] { reportOpen(job->opened, job->dropped, path, job->failure); });
}

bool MainWindow::finishOpen(const QString &path, const QJsonObject &document, QStringList *dropped)
{
    if (!loadProjectOrDiagram(document, dropped))
        return false;
    qCDebug(lcApp) << "Project loaded successfully";
    // Only now: a file that failed to open must not become the target of the next Save.
    scene->setFilePath(path);
    setFilePathDisplay(path);
    const QString dialect = currentModel && !currentModel->dialect().isEmpty() ? currentModel->dialect()
                                                                               : scene->dialect;
    if (!dialect.isEmpty()) {
        scene->dialect = dialect;
        if (dialectCombo)
            dialectCombo->setCurrentText(dialect);
    }
    fitSceneToItems();
    ui->view->setZoom(1.0);
    markProjectUnchanged();
    return true;
}

// Boxes wait until the overlay is down: it holds the mouse and keyboard while it shows.
void MainWindow::reportOpen(bool opened, const QStringList &dropped, const QString &path, const QString &failure)
{
    if (!opened) {
        UiPrompts::current().warning(
            this, tr("Open Project"),
            fileFailureText(tr("Could not open the selected file as a project or diagram."), path, failure));
        return;
    }
    if (dropped.isEmpty())
        return;
    QStringList lines = dropped.mid(0, MaxDroppedLines);
    if (dropped.size() > MaxDroppedLines)
        lines.append(QStringLiteral("…"));
    UiPrompts::current().warning(this, tr("Open Project"),
                                 tr("Some parts of the file could not be read and were left out:")
                                     + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

bool MainWindow::loadProjectOrDiagram(const QJsonObject &root, QStringList *dropped)
{
    if (!scene || sceneIsRebuilding())
        return false;
    const projectfiles::DocumentKind kind = projectfiles::documentKind(root);
    if (kind == projectfiles::DocumentKind::Unusable)
        return false;

    if (kind == projectfiles::DocumentKind::Diagram) {
        bool loaded = false;
        {
            const FlagGuard bulk(bulkUpdate);
            releaseSceneSelection();
            loaded = scene->loadFromJson(root);
        }
        if (loaded)
            adoptLoadedScene();
        return loaded;
    }

    bool shown = false;
    {
        const FlagGuard bulk(bulkUpdate);
        releaseSceneSelection();
        if (!project)
            project = new ProjectItem(this);
        currentModel = nullptr;
        currentDiagram = nullptr;
        if (!project->loadProjectDocument(root, dropped))
            return false;
        const QList<ModelItem *> models = project->models();
        if (!models.isEmpty()) {
            currentModel = models.first();
            const QList<DiagramItem *> diagrams = currentModel->diagrams();
            if (!diagrams.isEmpty())
                currentDiagram = diagrams.first();
        }
        shown = showDiagramDocument(currentDiagram ? currentDiagram->sceneJson() : QJsonObject());
        // The project is replaced already; without its diagram on the scene none is current.
        if (!shown)
            currentDiagram = nullptr;
    }
    rebuildProjectTree();
    refreshTableDetails();
    return shown;
}

void MainWindow::adoptLoadedScene(const QString &projectName)
{
    createEmptyProject();
    if (!projectName.isEmpty())
        project->setName(projectName);
    const QString sceneDialect = scene ? scene->dialect : QString();
    currentModel->setDialect(!sceneDialect.isEmpty() ? sceneDialect
                                                     : (dialectCombo ? dialectCombo->currentText() : QString()));
    if (scene && currentModel) {
        // Sorting tens of thousands of items by stacking order is itself a stall: once
        // serves the registration and the capture. An import paints meanwhile, an Open not.
        const ERScene::StackedItems stacked = scene->stackedItems();
        if (paintWhileSyncing)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        syncModelFromSceneInTurns(stacked, paintWhileSyncing);
        captureCurrentDiagram(&stacked, paintWhileSyncing);
    } else {
        syncModelFromScene();
        captureCurrentDiagram();
    }
    rebuildProjectTree(paintWhileSyncing ? turnEveryPaintTurn() : std::function<void()>());
}

// ---- Save

void MainWindow::on_action_Save_triggered()
{
    saveDiagram();
}

void MainWindow::on_action_Save_As_triggered()
{
    saveDiagramAs();
}

QString MainWindow::askProjectSavePath()
{
    return UiPrompts::current().getSaveFileName(this, tr("Save Project"), QString(), projectFileFilter());
}

void MainWindow::saveDiagramAs()
{
    if (!scene || busySpinner->isBusy())
        return;
    const QString path = askProjectSavePath();
    if (path.isEmpty())
        return;
    scene->setFilePath(path);
    saveDiagram();
}

void MainWindow::saveDiagram()
{
    startSave();
}

bool MainWindow::startSave(const std::function<void(bool written)> &finished)
{
    if (!scene || busySpinner->isBusy())
        return false;
    if (scene->filePath.isEmpty()) {
        const QString chosen = askProjectSavePath();
        if (chosen.isEmpty())
            return false;
        scene->setFilePath(chosen);
    }
    if (dialectCombo) {
        scene->dialect = dialectCombo->currentText();
        if (currentModel)
            currentModel->setDialect(dialectCombo->currentText());
    }
    const QString path = scene->filePath;
    auto job = QSharedPointer<SaveJob>::create();
    const auto saveFailed = [this, path](const QString &reason) {
        UiPrompts::current().warning(this, tr("Save Project"),
                                     fileFailureText(tr("Could not save the project file."), path, reason));
    };
    // Behind the shown overlay, on the GUI thread: the model takes the scene's boxes and
    // lines and the open diagram is captured (the event loop turning meanwhile), and the
    // document is made a part at a time. Its text is made and written on the worker.
    const auto prepare = [this, job] {
        if (job->started)
            return job->buildPart();
        job->started = true;
        // One sort of the items by stacking order serves the registration and the capture.
        const ERScene::StackedItems stacked = scene->stackedItems();
        {
            const FlagGuard turning(paintWhileSyncing);
            syncModelFromSceneInTurns(stacked);
        }
        captureCurrentDiagram(&stacked);
        if (project) {
            job->builder.emplace(project);
            job->project = project;
            job->ofProject = true;
            return false;
        }
        return job->buildPart([this] { return scene->toJson(); });
    };
    busySpinner->runInThreadPrepared(
        prepare,
        [path, job] {
            if (!job->built)
                return;
            if (job->ofProject)
                job->columnIds = projectfiles::projectColumnIds(job->document);
            const QByteArray bytes = indentedJsonText(std::exchange(job->document, {}));
            job->written = projectfiles::writeFileAtomically(path, bytes, &job->failure);
        },
        [this, path, job] {
            if (!job->written)
                return;
            qCDebug(lcApp) << "Diagram saved successfully";
            scene->setFilePath(path);
            setFilePathDisplay(path);
            // The ids come from the written document: gathering them here holds up a large project.
            if (job->ofProject && job->project == project)
                markProjectUnchanged(std::move(job->columnIds));
            else
                markProjectUnchanged();
        },
        [job, saveFailed, finished] {
            if (!job->written)
                saveFailed(job->failure);
            if (finished)
                finished(job->written);
        });
    return true;
}
