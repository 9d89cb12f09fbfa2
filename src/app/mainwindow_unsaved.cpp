// Unsaved work: the modified mark in the title, set by the changes the model and the scene
// announce, and the question before the project is replaced or the window closes.
#include "mainwindow.h"

#include "busyspinnerwidget.h"
#include "columnitem.h"
#include "erscene.h"
#include "modelitem.h"
#include "projectitem.h"
#include "tableitem.h"
#include "uiprompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

void MainWindow::setupUnsavedChangesTracking()
{
    // The title carries the modified mark.
    if (!windowTitle().contains(QLatin1String("[*]")))
        setWindowTitle(windowTitle() + QLatin1String("[*]"));
    connect(scene, &ERScene::diagramEdited, this, &MainWindow::noteProjectChanged);
}

void MainWindow::markProjectUnchanged()
{
    QSet<QString> columnIds;
    for (const ModelItem *model : project ? project->models() : QList<ModelItem *>()) {
        for (const TableItem *table : model->tables()) {
            for (const ColumnItem *column : table->columns())
                columnIds.insert(column->id());
        }
    }
    markProjectUnchanged(std::move(columnIds));
}

void MainWindow::markProjectUnchanged(QSet<QString> columnIds)
{
    settledColumnIds = std::move(columnIds);
    setWindowModified(false);
    // Heard from now on: what a load did to the project before is no change of the user's.
    if (project)
        connect(project, &ProjectItem::changed, this, &MainWindow::noteProjectChanged, Qt::UniqueConnection);
}

bool MainWindow::hasUnsavedChanges() const
{
    return isWindowModified();
}

void MainWindow::noteProjectChanged()
{
    // A load or a rebuild of the scene, and what the window stores of its own, change
    // nothing the user did.
    if (quietChanges || bulkUpdate || sceneIsRebuilding() || isWindowModified())
        return;
    setWindowModified(true);
}

bool MainWindow::confirmProjectClose(const QString &title)
{
    // The overlay holds the window while a file is read or written.
    if (busySpinner->isBusy())
        return false;
    if (!hasUnsavedChanges()) {
        setWindowModified(false);
        return true;
    }
    setWindowModified(true);
    UiPrompts::Question question;
    question.parent = this;
    question.icon = QMessageBox::Warning;
    question.title = title;
    question.text = tr("Save changes to the project before closing it?");
    question.buttons = {{tr("Save"), QMessageBox::AcceptRole},
                        {tr("Discard"), QMessageBox::DestructiveRole},
                        {tr("Cancel"), QMessageBox::RejectRole}};
    question.defaultButton = 0;
    question.escapeButton = 2;
    switch (UiPrompts::current().ask(question)) {
    case 0:
        return saveAndWait();
    case 1:
        return true;
    default:
        return false;
    }
}

bool MainWindow::saveAndWait()
{
    bool finished = false;
    bool written = false;
    QEventLoop loop;
    const bool started = startSave([&](bool ok) {
        finished = true;
        written = ok;
        loop.quit();
    });
    if (!started)
        return false;
    // The overlay takes the user's input meanwhile; only the write is waited for.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return written;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeConfirmed || confirmProjectClose(tr("Exit")))
        event->accept();
    else
        event->ignore();
}

void MainWindow::on_action_Exit_triggered()
{
    if (!confirmProjectClose(tr("Exit")))
        return;
    closeConfirmed = true;
    QCoreApplication::exit(0);
}
