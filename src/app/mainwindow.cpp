/*
 * Builds the main window around the form, the ERScene shown in its view, and a project of models
 * and diagrams, and keeps the explorer tree, name fields, zoom controls and details panel in step
 * with them. Widgets report through signals, and most handlers here change the project, scene or
 * view and then refresh what shows it. Since such a refresh can raise the same signals again,
 * flags such as zoomFromView, zoomFromSlider, bulkUpdate and updatingTree, along with signal
 * blockers, break the loops. Construction and destruction both depend on their order of steps.
 */
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "aboutdialog.h"
#include "busyspinnerwidget.h"
#include "columnitem.h"
#include "diagramitem.h"
#include "documentitem.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "flagguard.h"
#include "mappingitem.h"
#include "modelitem.h"
#include "projectitem.h"
#include "projecttreemodel.h"
#include "relationshipitem.h"
#include "sequenceitem.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"
#include "themehelpers.h"
#include "uiprompts.h"
#include "viewitem.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPathItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSlider>

#include <cmath>

// The order matters: createZoomActions makes the actions that setupStatusBar puts on buttons,
// setupStatusBar sets dialectCombo and the name fields used after it, and the scene exists before
// anything connects to it.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui = new Ui::MainWindow;
    ui->setupUi(this);

    busySpinner = new BusySpinnerWidget(this);
    initializeTreeModel();

    connect(ui->view, &ERView::sceneClicked, this, &MainWindow::onSceneClicked);
    connect(ui->view, &ERView::sceneClicked, this, &MainWindow::handleRelationshipClick);
    connect(ui->view, &ERView::escapePressed, this, &MainWindow::onEscapePressed);
    // Repaints the whole viewport on any change instead of working out the dirty regions.
    ui->view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    auto *themeShortcut = new QAction(ui->view);
    themeShortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    ui->view->addAction(themeShortcut);
    connect(themeShortcut, &QAction::triggered, this, &MainWindow::toggleTheme);

    // Created without a parent, so the destructor has to delete it.
    scene = new ERScene(nullptr);
    connect(scene, &ERScene::textStyleDialogRequested, this, &MainWindow::showTextStyleDialog);
    connect(scene, &ERScene::groupStyleDialogRequested, this, &MainWindow::showGroupStyleDialog);
    connect(scene, &ERScene::entityAdded, this, &MainWindow::onEntityAdded);
    connect(scene, &ERScene::edgeAdded, this, &MainWindow::onEdgeAdded);
    ui->view->setScene(scene);
    connect(ui->view, &ERView::explorerDropRequested, this, &MainWindow::onExplorerDropRequested);
    connect(ui->view, &ERView::sceneMouseMoved, this, &MainWindow::onSceneMouseMoved);

    createZoomActions();
    connect(scene, &QGraphicsScene::selectionChanged, this, &MainWindow::onSceneSelectionChanged);

    auto *editAttribute = new QAction(this);
    editAttribute->setShortcut(QKeySequence(QStringLiteral("F2")));
    addAction(editAttribute);
    connect(editAttribute, &QAction::triggered, this, &MainWindow::onEditAttributeShortcut);
    auto *newAttribute = new QAction(this);
    newAttribute->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    addAction(newAttribute);
    connect(newAttribute, &QAction::triggered, this, &MainWindow::onNewAttributeShortcut);

    auto *deleteAction = new QAction(this);
    deleteAction->setShortcut(QKeySequence::Delete);
    // Limits the shortcut to focus inside this window. A focused, editable line edit claims Delete
    // and Backspace for itself first, so typing there does not delete the selection.
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(deleteAction);
    auto *backspaceAction = new QAction(this);
    backspaceAction->setShortcut(QKeySequence(Qt::Key_Backspace));
    backspaceAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(backspaceAction);
    connect(deleteAction, &QAction::triggered, this, &MainWindow::deleteSelection);
    connect(backspaceAction, &QAction::triggered, this, &MainWindow::deleteSelection);

    ui->dockWidget->show();
    ui->actionShow_Properties->setChecked(true);

    if (ui->toolBar) {
        ui->toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (ui->actionToggle_Theme)
            insertThemeSpacer(ui->toolBar, ui->actionToggle_Theme);
    }

    setupDiagramToolButtons();
    cacheActionIcons();

    // The window opens in the theme opposite to the desktop's.
    ThemeManager *tm = ThemeManager::instance();
    tm->setTheme(tm->kind() == ThemeKind::Light ? ThemeKind::Dark : ThemeKind::Light);
    adjustThemeColors(*tm);

    setupStatusBar();
    // Reads the kind again after the switch above, so the icons match the new theme and not the
    // one the desktop gave.
    applyThemedToolButtonIcons(tm->kind());

    tableDetails = new TableDetailsController(ui, this);
    // The panel asks for entities by id through this callback at the time it needs them, so it
    // holds no scene of its own from here.
    tableDetails->setEntityLookup([this](const QString &id) { return findEntityOnScene(id); });
    connectDetailsPanel();

    connect(dialectCombo, &QComboBox::currentTextChanged, this, &MainWindow::onDialectChanged);
    // The combo already had its text before the connection above, so no signal brings that first
    // value; it is copied by hand.
    scene->dialect = dialectCombo->currentText();

    // Needs the combo set up, because the first model takes its dialect from it.
    createEmptyProject();
    rebuildProjectTree();
    setupUnsavedChangesTracking();
    markProjectUnchanged();
}

MainWindow::~MainWindow()
{
    // A running worker may still be writing a file: wait for it while the window is whole.
    delete busySpinner;
    busySpinner = nullptr;

    // The preview may or may not be in a scene at this moment. Deleting the scene would free only
    // an item inside it, so it is taken out and deleted here in either case.
    if (relationshipPreview) {
        if (relationshipPreview->scene())
            relationshipPreview->scene()->removeItem(relationshipPreview);
        delete relationshipPreview;
        relationshipPreview = nullptr;
    }

    // The details controller drives widgets through the form: it goes before the form.
    delete tableDetails;
    tableDetails = nullptr;

    // Frees only the struct of pointers. The widgets are children of the window and live until the
    // base class destructor, but they can no longer be reached through ui.
    delete ui;
    ui = nullptr;

    // No handler may run on a half-destroyed window: cut every signal that still reaches
    // it before the scene and the child widgets go.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // The scene has no parent, so the loop over child objects did not cover it, and its items are
    // not QObject children of it either; both are cut off separately.
    if (scene) {
        scene->disconnect(this);
        // In no order: sorting every cell of a wide box was a good part of closing it.
        for (QGraphicsItem *item : scene->items(ERScene::UnsortedOrder)) {
            if (QGraphicsObject *object = item->toGraphicsObject())
                object->disconnect(this);
        }
        // The view is still alive here; the scene's destructor detaches itself from it.
        delete scene;
        scene = nullptr;
    }
}

// Puts an expanding blank widget in front of the toggle, which pushes the toggle to the far end of
// the bar. With the actions A, separator, toggle, the index is 2 and entry 1 is a separator, so
// the result is A, spacer, separator, toggle. Returns null and inserts nothing when an argument is
// null or the toggle is not on the bar.
QWidget *MainWindow::insertThemeSpacer(QToolBar *toolBar, QAction *toggle)
{
    if (!toolBar || !toggle)
        return nullptr;
    const QList<QAction *> entries = toolBar->actions();
    const int index = entries.indexOf(toggle);
    if (index < 0)
        return nullptr;
    auto *spacer = new QWidget(toolBar);
    spacer->setObjectName(QStringLiteral("toolBarThemeSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    spacer->setMinimumWidth(0);
    // Keep the separator in front of the toggle next to it.
    QAction *before = (index > 0 && entries.at(index - 1)->isSeparator()) ? entries.at(index - 1) : toggle;
    toolBar->insertWidget(before, spacer);
    return spacer;
}

void MainWindow::createZoomActions()
{
    auto *zoomInAction = new QAction(this);
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    auto *zoomOutAction = new QAction(this);
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    // This action and fitAllAction are members because setupStatusBar makes them the default
    // actions of its buttons; the other two are reached only by their shortcuts.
    zoomResetAction = new QAction(this);
    zoomResetAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    fitAllAction = new QAction(this);
    fitAllAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+9")));

    fitAllAction->setIcon(QIcon(QStringLiteral(":/images/resources/images/fit_screen.png")));
    fitAllAction->setText(tr("Fit all"));
    fitAllAction->setToolTip(tr("Fit all (Ctrl+9)"));
    zoomResetAction->setText(tr("1:1"));
    zoomResetAction->setToolTip(tr("Reset zoom (Ctrl+0)"));

    const QList<QAction *> zoomActions{zoomInAction, zoomOutAction, zoomResetAction, fitAllAction};
    for (QAction *action : zoomActions) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    for (QAction *action : zoomActions)
        ui->view->addAction(action);

    connect(zoomInAction, &QAction::triggered, ui->view, &ERView::zoomIn);
    connect(zoomOutAction, &QAction::triggered, ui->view, &ERView::zoomOut);
    connect(zoomResetAction, &QAction::triggered, ui->view, &ERView::resetZoom);
    connect(fitAllAction, &QAction::triggered, ui->view, &ERView::fitAll);
    // The way back: a zoom made in the view, by wheel or fit for instance, reaches the slider and
    // label through this signal.
    connect(ui->view, &ERView::zoomChanged, this, &MainWindow::sliderSetZoom);
}

void MainWindow::connectDetailsPanel()
{
    connect(tableDetails, &TableDetailsController::objectRenameRequested, this,
            [this](const QString &kind, const QString &id, const QString &name) {
                // The lookup gives null when the object is not drawn in the current scene, so the
                // rename has to cope with a missing entity.
                applyModelObjectName(kind, id, name, findEntityOnScene(id));
            });
    connect(tableDetails, &TableDetailsController::mappingsChanged, this,
            &MainWindow::onDetailsMappingsChanged);
    connect(tableDetails, &TableDetailsController::columnRemoved, this,
            &MainWindow::forgetColumnReferences);
    connect(tableDetails, &TableDetailsController::columnRemovalRequested, this,
            &MainWindow::onColumnRemovalRequested);
    connect(tableDetails, &TableDetailsController::columnPresentationChanged, this,
            &MainWindow::onColumnPresentationChanged);
    connect(tableDetails, &TableDetailsController::relationshipConstraintRemoved, this,
            &MainWindow::onRelationshipConstraintRemoved);
}

void MainWindow::setupDiagramToolButtons()
{
    // Fallback for a missing tool bar or one whose icon size has a side of zero or less.
    QSize iconSize(16, 16);
    if (ui->toolBar && ui->toolBar->iconSize().width() > 0 && ui->toolBar->iconSize().height() > 0)
        iconSize = ui->toolBar->iconSize();
    const QList<QPair<QToolButton *, QAction *>> pairs{
        {ui->toolButtonAddTable, ui->actionAdd_Table},
        {ui->toolButtonAddView, ui->actionAdd_View},
        {ui->toolButtonAddRelationship, ui->actionAdd_Relationship},
        {ui->toolButtonAddColumn, ui->actionAdd_Column},
        {ui->toolButtonAddText, ui->actionAdd_Text},
        {ui->toolButtonAddGroup, ui->actionAdd_Group},
        {ui->toolButtonEntityColors, ui->actionEntity_Colors},
    };
    for (const auto &pair : pairs) {
        if (!pair.first || !pair.second)
            continue;
        // The button takes its icon, tool tip, enabled state and click from the action, so a
        // change to the action shows in the tool bar and here alike.
        pair.first->setDefaultAction(pair.second);
        pair.first->setToolButtonStyle(Qt::ToolButtonIconOnly);
        pair.first->setAutoRaise(true);
        // A click leaves the keyboard focus where it was.
        pair.first->setFocusPolicy(Qt::NoFocus);
        pair.first->setIconSize(iconSize);
    }
}

// Sets up the name bar above the view as well as the status bar, and fills the member pointers to
// the form's name fields and dialect combo. Code that uses those members has to run after this.
void MainWindow::setupStatusBar()
{
    QDockWidget *nameBar = ui->dockWidgetPrjModDiag;
    // A zero-height widget in place of the title bar hides it; with no dock features left, the bar
    // cannot be moved, floated or closed.
    auto *emptyTitle = new QWidget(nameBar);
    emptyTitle->setFixedHeight(0);
    nameBar->setTitleBarWidget(emptyTitle);
    nameBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    nameBar->setAllowedAreas(Qt::TopDockWidgetArea);
    nameBar->setFloating(false);
    nameBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameBar->show();

    projectCaptionLabel = ui->labelProjectCaption;
    modelCaptionLabel = ui->labelModelCaption;
    dialectCaptionLabel = ui->labelDialectCaption;
    diagramCaptionLabel = ui->labelDiagramCaption;
    projectNameEdit = ui->editProjectName;
    modelNameEdit = ui->editModelName;
    diagramNameEdit = ui->editDiagramName;
    dialectCombo = ui->comboBoxDatabase;
    // editingFinished comes on Return or when focus leaves, so a name is taken over as a whole and
    // not at each keystroke.
    connect(projectNameEdit, &QLineEdit::editingFinished, this, &MainWindow::onProjectNameEditingFinished);
    connect(modelNameEdit, &QLineEdit::editingFinished, this, &MainWindow::onModelNameEditingFinished);
    connect(diagramNameEdit, &QLineEdit::editingFinished, this, &MainWindow::onDiagramNameEditingFinished);

    QStatusBar *bar = ui->statusbar;

    fileNameFrame = new QFrame(bar);
    fileNameFrame->setObjectName(QStringLiteral("filenameFrame"));
    auto *fileLayout = new QHBoxLayout(fileNameFrame);
    fileLayout->setContentsMargins(5, 2, 5, 2);
    fileNameLabel = new QLabel(fileNameFrame);
    fileNameLabel->setObjectName(QStringLiteral("labelFileName"));
    // A chosen file name is never markup.
    fileNameLabel->setTextFormat(Qt::PlainText);
    fileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileNameLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fileNameLabel->setMinimumWidth(80);
    fileNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileLayout->addWidget(fileNameLabel);
    // The stretch of 1 gives this frame the spare width. Widgets added with addPermanentWidget sit
    // to its right and are not covered by temporary messages.
    bar->addWidget(fileNameFrame, 1);
    // Called once the label exists, so it starts out as "No file".
    setFilePathDisplay(QString());

    alertsFrame = new QFrame(bar);
    alertsFrame->setObjectName(QStringLiteral("alertsFrame"));
    auto *alertsLayout = new QHBoxLayout(alertsFrame);
    alertsLayout->setContentsMargins(5, 2, 5, 2);
    alertsButton = new QToolButton(alertsFrame);
    alertsButton->setObjectName(QStringLiteral("buttonAlerts"));
    alertsButton->setAutoRaise(true);
    alertsButton->setIcon(QIcon(QStringLiteral(":/images/resources/images/notification.png")));
    alertsButton->setEnabled(false);
    alertsLayout->addWidget(alertsButton);
    bar->addPermanentWidget(alertsFrame, 0);

    zoomFrame = new QFrame(bar);
    zoomFrame->setObjectName(QStringLiteral("zoomFrame"));
    zoomFrame->setMinimumWidth(248);
    auto *zoomLayout = new QHBoxLayout(zoomFrame);
    zoomLayout->setContentsMargins(5, 2, 5, 2);
    zoomLayout->setSpacing(4);

    fitAllButton = new QToolButton(zoomFrame);
    fitAllButton->setObjectName(QStringLiteral("buttonFitAll"));
    fitAllButton->setAutoRaise(true);
    fitAllButton->setIconSize(QSize(16, 16));
    fitAllButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With the action present, the button shares its icon, tool tip and trigger. Connecting
    // clicked as well would fit twice per click, so that is left to the branch without an action.
    if (fitAllAction) {
        fitAllButton->setDefaultAction(fitAllAction);
    } else {
        fitAllButton->setIcon(QIcon(QStringLiteral(":/images/resources/images/fit_screen.png")));
        fitAllButton->setToolTip(tr("Fit all (Ctrl+9)"));
        connect(fitAllButton, &QToolButton::clicked, ui->view, &ERView::fitAll);
    }
    zoomLayout->addWidget(fitAllButton);

    zoomResetButton = new QToolButton(zoomFrame);
    zoomResetButton->setObjectName(QStringLiteral("buttonZoomReset"));
    zoomResetButton->setAutoRaise(true);
    zoomResetButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (zoomResetAction) {
        zoomResetButton->setDefaultAction(zoomResetAction);
    } else {
        zoomResetButton->setText(tr("1:1"));
        zoomResetButton->setToolTip(tr("Reset zoom (Ctrl+0)"));
        connect(zoomResetButton, &QToolButton::clicked, ui->view, &ERView::resetZoom);
    }
    zoomLayout->addWidget(zoomResetButton);

    zoomSlider = new QSlider(Qt::Horizontal, zoomFrame);
    // The slider counts in percent: 10 to 400 stands for view factors of 0.1 to 4.0.
    zoomSlider->setRange(10, 400);
    zoomSlider->setValue(100);
    zoomSlider->setSingleStep(10);
    zoomSlider->setPageStep(10);
    zoomSlider->setTickInterval(10);
    zoomSlider->setMinimumWidth(90);
    zoomSlider->setToolTip(tr("Zoom %1%").arg(100));
    zoomLayout->addWidget(zoomSlider, 1);

    zoomLabel = new QLabel(tr("%1%").arg(100), zoomFrame);
    zoomLabel->setObjectName(QStringLiteral("labelZoomPercent"));
    zoomLabel->setMinimumWidth(40);
    zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zoomLayout->addWidget(zoomLabel);
    bar->addPermanentWidget(zoomFrame, 0);

    // Connected after setValue(100), so setting the starting value does not zoom the view.
    connect(zoomSlider, &QSlider::valueChanged, this, &MainWindow::setViewZoom);
    bar->show();
}

// Shows only the file name and leaves the full path to the tool tip: for /data/shop.json the label
// reads shop.json. An empty path shows "No file" in both. The path is kept in displayedFilePath as
// given, and the null checks let this run before the status bar is built.
void MainWindow::setFilePathDisplay(const QString &path)
{
    displayedFilePath = path;
    const QString text = path.isEmpty() ? tr("No file") : QFileInfo(path).fileName();
    const QString tip = path.isEmpty() ? tr("No file") : path;
    if (fileNameLabel) {
        fileNameLabel->setText(text);
        fileNameLabel->setToolTip(tip);
    }
    if (fileNameFrame)
        fileNameFrame->setToolTip(tip);
}

void MainWindow::sliderSetZoom(double value)
{
    const int percent = int(std::lround(value * 100.0));
    if (zoomLabel)
        zoomLabel->setText(tr("%1%").arg(percent));
    if (!zoomSlider)
        return;
    zoomSlider->setToolTip(tr("Zoom %1%").arg(percent));
    // When the slider started the change it already holds the value, so it is not written back.
    // Otherwise zoomFromView makes setViewZoom ignore the signal that setValue raises. A fit at
    // 0.05 shows this: the label reads 5%, the slider stops at its minimum of 10, and without the
    // flag the view would then jump to 10%.
    if (!zoomFromSlider) {
        FlagGuard guard(zoomFromView);
        zoomSlider->setValue(percent);
    }
}

// The slider-to-view half of the zoom link: a slider value of 250 sets the view to 2.5.
void MainWindow::setViewZoom(int value)
{
    // While the slider only follows the view, the label keeps the view's own percentage,
    // which may lie outside the slider's range after a fit.
    if (zoomFromView)
        return;
    if (zoomLabel)
        zoomLabel->setText(tr("%1%").arg(value));
    if (zoomSlider)
        zoomSlider->setToolTip(tr("Zoom %1%").arg(value));
    // If setZoom reports the new zoom at once, sliderSetZoom finds this flag set and leaves the
    // slider alone.
    FlagGuard guard(zoomFromSlider);
    ui->view->setZoom(value / 100.0);
}

// Bound by its name: setupUi connects slots named on_object_signal, so renaming the action or this
// slot breaks the link without a compile error, and an explicit connect would run it twice. The
// dock's real visibility decides the direction, not the action's check mark.
void MainWindow::on_actionShow_Properties_triggered()
{
    if (ui->dockWidget->isVisible()) {
        ui->dockWidget->hide();
        ui->actionShow_Properties->setText(tr("Show Sidebar"));
    } else {
        ui->dockWidget->show();
        ui->actionShow_Properties->setText(tr("Hide Sidebar"));
    }
}

void MainWindow::on_dockWidget_visibilityChanged(bool visible)
{
    // Covers the ways to show or hide the dock that do not go through the action, such as its own
    // close button.
    ui->actionShow_Properties->setChecked(visible);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
}

void MainWindow::on_actionAbout_velmora_triggered()
{
    // No pointer is kept, because the dialog deletes itself on closing; the parent frees it if the
    // window goes first.
    auto *dialog = new AboutDialog(this);
    dialog->show();
}

void MainWindow::on_actionManage_Datasources_triggered()
{
    showNotImplemented(tr("Manage Data Sources"));
}

void MainWindow::on_actionGenerate_Script_triggered()
{
    showNotImplemented(tr("Generate Script"));
}

void MainWindow::on_actionGenerate_Data_Dictionary_triggered()
{
    showNotImplemented(tr("Generate Data Dictionary"));
}

void MainWindow::showNotImplemented(const QString &feature)
{
    UiPrompts::current().information(this, feature, tr("This functionality is not yet implemented."));
}

// ---- Explorer tree, project and names

void MainWindow::initializeTreeModel()
{
    treeModel = new ProjectTreeModel(this);
    treeModel->setColumnCount(1);
    treeProxy = new ExplorerFilterProxy(this);
    // A row stays visible when one of its descendants matches, so a found table keeps its parents
    // in view.
    treeProxy->setRecursiveFilteringEnabled(true);
    treeProxy->setDynamicSortFilter(true);
    treeProxy->setSourceModel(treeModel);

    QTreeView *tree = ui->treeViewProject;
    tree->setModel(treeProxy);
    tree->setItemDelegate(new ProjectTreeItemDelegate(tree));
    // Lets the tree measure one row and use that height for the rest, which matters with large
    // models.
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSortingEnabled(false);
    // Rows can be dragged out to the diagram but not dropped here, so dragging cannot reorder or
    // move anything in the tree. makeTreeItem decides which rows can be dragged.
    tree->setDragEnabled(true);
    tree->setAcceptDrops(false);
    tree->setDropIndicatorShown(false);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setDefaultDropAction(Qt::CopyAction);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Section 0 exists only once a model with a column is set, so this must follow setColumnCount
    // and setModel.
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // setModel gives the view a new selection model, so this connection has to come after it. Its
    // indexes belong to the proxy, not to treeModel.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::onProjectTreeSelectionChanged);
    // itemChanged is raised for changes made by code as well as for edits by the user, which is
    // why code that writes to a row sets updatingTree around it.
    connect(treeModel, &QStandardItemModel::itemChanged, this, &MainWindow::onProjectTreeItemChanged);
    // The row index holds item pointers: it goes as soon as rows come or go.
    const auto dropRowIndex = [this] { treeRowIndex.clear(); };
    connect(treeModel, &QAbstractItemModel::modelAboutToBeReset, this, dropRowIndex);
    connect(treeModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, dropRowIndex);
    connect(treeModel, &QAbstractItemModel::rowsInserted, this, dropRowIndex);
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this, &MainWindow::onSearchTextChanged);
    connect(ui->toolButtonFilter, &QToolButton::clicked, this, &MainWindow::showExplorerFilterPopup);
    connect(ui->toolButtonAdd, &QToolButton::clicked, this, &MainWindow::showExplorerAddMenu);
    connect(ui->toolButtonDel, &QToolButton::clicked, this, &MainWindow::removeExplorerSelection);
    ui->toolButtonFilter->setCheckable(true);
}

// Replaces the project with one holding a single model and a single diagram. It does not touch the
// tree or the name fields; the constructor calls rebuildProjectTree afterwards.
void MainWindow::createEmptyProject()
{
    if (project) {
        // Freed when control returns to the event loop, so a handler still running on the old
        // project can finish.
        project->deleteLater();
        project = nullptr;
    }
    // Both point into the old project and would dangle once it is freed.
    currentModel = nullptr;
    currentDiagram = nullptr;
    project = new ProjectItem(this);
    project->setName(QStringLiteral("Untitled Project"));
    currentModel = project->addModel();
    currentModel->setName(QStringLiteral("Model 1"));
    // Takes the dialect the combo shows, so that the new model and the combo agree from the start.
    currentModel->setDialect(ui->comboBoxDatabase ? ui->comboBoxDatabase->currentText()
                                                  : QStringLiteral("Conceptual ER"));
    currentDiagram = currentModel->addDiagram();
    currentDiagram->setName(QStringLiteral("Diagram 1"));
}

// Makes a row that carries its kind and id in the roles other code looks it up by. The caller owns
// it until it is put into the model.
QStandardItem *MainWindow::makeTreeItem(const QString &text, const QString &kind, const QString &id,
                                        bool editable)
{
    auto *item = new QStandardItem(text);
    item->setEditable(editable);
    // Only table and view rows can be dragged.
    item->setDragEnabled(kind == ExplorerKind::Table || kind == ExplorerKind::View);
    item->setData(kind, ExplorerKindRole);
    item->setData(id, ExplorerIdRole);
    return item;
}

// Copies the current names and dialect into the editors without raising their signals. Does
// nothing until setupStatusBar has set all three name fields. A missing model or diagram leaves
// its field empty and disabled.
void MainWindow::refreshNameEditors()
{
    if (!projectNameEdit || !modelNameEdit || !diagramNameEdit)
        return;
    const QSignalBlocker blockProject(projectNameEdit);
    const QSignalBlocker blockModel(modelNameEdit);
    const QSignalBlocker blockDiagram(diagramNameEdit);
    projectNameEdit->setText(project ? project->name() : QString());
    modelNameEdit->setText(currentModel ? currentModel->name() : QString());
    modelNameEdit->setEnabled(currentModel != nullptr);
    diagramNameEdit->setText(currentDiagram ? currentDiagram->name() : QString());
    diagramNameEdit->setEnabled(currentDiagram != nullptr);
    if (dialectCombo) {
        // Without this, showing a model's dialect would run onDialectChanged, which writes it back
        // to the model and updates the tree.
        const QSignalBlocker blockCombo(dialectCombo);
        dialectCombo->setEnabled(currentModel != nullptr);
        // A model without a dialect leaves the combo on its previous entry.
        if (currentModel && !currentModel->dialect().isEmpty())
            dialectCombo->setCurrentText(currentModel->dialect());
    }
}

// Walks all items of the scene at each call, so the cost grows with the drawing; avoid calling it
// in a loop over many ids. An empty id or a missing scene gives null.
EntityItem *MainWindow::findEntityOnScene(const QString &id)
{
    if (!scene || id.isEmpty())
        return nullptr;
    // items() lists the topmost item first, so if two entities shared an id, the upper one would
    // be returned.
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        auto *entity = qgraphicsitem_cast<EntityItem *>(item);
        if (entity && entity->id() == id)
            return entity;
    }
    return nullptr;
}

void MainWindow::onDialectChanged(const QString &dialect)
{
    // Done before the checks below, so the scene follows the combo even during a bulk update or
    // without a model.
    if (scene)
        scene->dialect = dialect;
    // During a bulk update the model and the tree stay as they are.
    if (bulkUpdate)
        return;
    if (!currentModel) {
        rebuildProjectTree();
        return;
    }
    currentModel->setDialect(dialect);
    // Only the model's row shows the dialect: rebuilding every row of a large model for it
    // would stop the window.
    if (QStandardItem *row = findTreeItem(ExplorerKind::Model, currentModel->id())) {
        // setData raises itemChanged, and the flag marks that as the program's own change, not an
        // edit by the user. It stays set while the details panel refreshes too.
        const FlagGuard updating(updatingTree);
        row->setData(dialect, ExplorerDialectRole);
        refreshTableDetails();
    } else {
        // The tree has no row for this model, so there is nothing to update in place and it is
        // built anew.
        rebuildProjectTree();
    }
}

void MainWindow::onDetailsMappingsChanged()
{
    // While the panel fills itself, its change signals do not come from the user, and rebuilding
    // the tree for them would be wasted work.
    if (tableDetails && tableDetails->isRefreshing())
        return;
    rebuildProjectTree();
}

// The complete item types above let the meta-object describe the slots' pointer arguments.
#include "moc_mainwindow.cpp"
