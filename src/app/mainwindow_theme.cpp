// The window's theme switch, its icon caches, and the launchers of the style dialogs.
#include "mainwindow.h"
#include "ui_MainWindow.h"

#include "aboutdialog.h"
#include "diagramitemtypes.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "stylesteps.h"
#include "themehelpers.h"
#include "uiseam.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// Switches the window between the dark and light themes and opens the style dialogs for diagram
// items. A toggle stores the new kind in ThemeManager, then pushes it outwards: application
// palette and sheet, project tree, child widgets, icons, and last the scene and views. Icons come
// from light and dark hashes keyed by object pointer, which are filled before they are swapped and
// emptied as their owners are destroyed. Each dialog is seeded from the scene, applies its choice
// through a signal, and marks the project changed.
void MainWindow::on_actionToggle_Theme_triggered()
{
    toggleTheme();
}

// The new kind is stored before adjustThemeColors runs, because that method reads it back from the
// manager. Any kind other than Dark turns into Dark.
void MainWindow::toggleTheme()
{
    ThemeManager *tm = ThemeManager::instance();
    tm->setTheme(tm->kind() == ThemeKind::Dark ? ThemeKind::Light : ThemeKind::Dark);
    adjustThemeColors(*tm);
}

// Reapplies everything for the kind the manager holds now, so it also works when the kind has not
// changed. The ui object must exist already, as it is used here without a test.
void MainWindow::adjustThemeColors(ThemeManager &tm)
{
    QElapsedTimer clock;
    clock.start();
    ThemeTimings timings;
    // Milliseconds with a fraction since the clock started: 2,500,000 ns gives 2.5.
    const auto lap = [&clock] { return clock.nsecsElapsed() / 1.0e6; };

    const ThemeKind kind = tm.kind();
    const bool dark = kind == ThemeKind::Dark;
    // Read before the palette and sheet change, since restyling can alter the bar's icon size; it
    // is put back after the repolish and again after the icons are swapped.
    const QSize iconSize = ui->toolBar ? ui->toolBar->iconSize() : QSize(18, 18);

    QApplication::setPalette(dark ? darkApplicationPalette() : lightApplicationPalette());
    qApp->setStyleSheet(applicationStyleSheet(kind));
    timings.paletteAndSheet = lap();

    // The tree holds an explicit palette, which a new application palette does not override, so it
    // has to be given its own.
    applyTableTheme(kind);

    double mark = lap();
    restyleWidgets();
    timings.repolish = lap() - mark;

    if (ui->toolBar)
        ui->toolBar->setIconSize(iconSize);

    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        // An action missing from the cache yields a null icon here and keeps the one it has.
        const QIcon icon = dark ? actionIconsDark.value(action) : actionIconsLight.value(action);
        if (!icon.isNull())
            action->setIcon(icon);
    }

    applyThemedToolButtonIcons(kind);
    if (ui->toolBar)
        ui->toolBar->setIconSize(iconSize);

    mark = lap();
    repaintSceneItems();
    timings.sceneItems = lap() - mark;

    if (ui->dockWidget) {
        ui->dockWidget->update();
        if (QWidget *content = ui->dockWidget->widget())
            content->update();
    }
    if (QTreeView *tree = ui->treeViewProject) {
        // An item view paints its rows on the viewport, a separate child widget, so updating the
        // tree alone would not redraw them.
        tree->viewport()->update();
        tree->update();
        syncTreeSelectionFromScene();
    }
    if (ui->view) {
        ui->view->viewport()->update();
        ui->view->update();
    }

    timings.total = lap();
    // What the three measured steps leave over: a total of 40 ms with 10, 15 and 5 gives 10. The
    // painting itself is not in it, because update() only schedules a repaint.
    timings.rest = timings.total - timings.paletteAndSheet - timings.repolish - timings.sceneItems;
    themeTimings = timings;
}

// An empty result also removes the previous theme's sheet when it is set on the application, so no
// mix of the two themes is left.
QString MainWindow::applicationStyleSheet(ThemeKind kind)
{
    QFile file(kind == ThemeKind::Dark ? QStringLiteral(":/styles/resources/styles/app-dark.qss")
                                       : QStringLiteral(":/styles/resources/styles/app-light.qss"));
    // A sheet missing from the bundle leaves the application unstyled, silently.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Makes the style look at each descendant widget afresh under the new sheet. findChildren does not
// return the window itself, and widgets created later are not covered.
void MainWindow::restyleWidgets()
{
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // The about dialog is drawn by its own sheets; tool buttons and bars keep their look.
        const bool keepsOwnBackground = qobject_cast<QToolButton *>(widget)
                                        || qobject_cast<QToolBar *>(widget)
                                        || qobject_cast<AboutDialog *>(widget)
                                        || qobject_cast<AboutDialog *>(widget->window());
        // A plain QWidget subclass needs this attribute to paint a background given by a style
        // sheet. It is not cleared again, so it carries over to later switches.
        if (!keepsOwnBackground)
            widget->setAttribute(Qt::WA_StyledBackground);
        QStyle *style = widget->style();
        // The order matters: unpolish drops what the style set up for the old theme before polish
        // sets up the new one.
        style->unpolish(widget);
        style->polish(widget);
        widget->update();
    }
}

// Boxes get their own theme hook, while notes and groups just need a repaint. Items of other types
// rely on the update of the scene rectangle.
void MainWindow::repaintSceneItems()
{
    if (!scene)
        return;
    scene->update(scene->sceneRect());
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        switch (item->type()) {
        case DiagramItemType::EntityItem:
            static_cast<EntityItem *>(item)->onThemeChanged();
            break;
        case DiagramItemType::TextItem:
        case DiagramItemType::GroupItem:
            item->update();
            break;
        default:
            break;
        }
    }
}

// Tolerates a missing ui or tree. The viewport is a widget of its own, so palette and background
// filling are set on both.
void MainWindow::applyTableTheme(ThemeKind kind)
{
    QTreeView *tree = ui ? ui->treeViewProject : nullptr;
    if (!tree)
        return;
    const QPalette palette = explorerTreePalette(kind);
    tree->setPalette(palette);
    tree->viewport()->setPalette(palette);
    tree->setAutoFillBackground(true);
    tree->viewport()->setAutoFillBackground(true);
    tree->update();
    tree->viewport()->update();
}

// Records each action's present icon as the light one and derives the dark one from it. A newly
// cached action shows its dark icon at once, whatever the theme, until adjustThemeColors picks by
// kind.
void MainWindow::cacheActionIcons()
{
    const QSize iconSize = ui->toolBar ? ui->toolBar->iconSize() : QSize(18, 18);
    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        const QIcon icon = action->icon();
        if (icon.isNull())
            continue;
        // On a repeated call the action may already show its inverted icon; without this test that
        // one would replace the light original.
        if (!actionIconsLight.contains(action))
            actionIconsLight.insert(action, icon);
        if (!actionIconsDark.contains(action)) {
            const QIcon inverted = invertedIcon(icon, iconSize);
            actionIconsDark.insert(action, inverted);
            if (!inverted.isNull())
                action->setIcon(inverted);
        }
        trackIconOwner(action);
    }
}

// Picks up buttons that appeared since the last call. A button with a default action is left out,
// as it takes its icon from that action. The icon found first counts as the light one.
void MainWindow::ensureToolButtonIconCache()
{
    const QList<QToolButton *> buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        if (!button || button->icon().isNull() || button->defaultAction()
            || buttonIconsLight.contains(button)) {
            continue;
        }
        const QIcon icon = button->icon();
        buttonIconsLight.insert(button, icon);
        QSize size = button->iconSize();
        // Keeps an empty size from being handed to the inversion.
        if (size.width() <= 0 || size.height() <= 0)
            size = QSize(16, 16);
        buttonIconsDark.insert(button, invertedIcon(icon, size));
        trackIconOwner(button);
    }
}

// Fills the cache first, so new buttons are themed in the same pass. A null icon leaves the button
// as it is.
void MainWindow::applyThemedToolButtonIcons(ThemeKind kind)
{
    ensureToolButtonIconCache();
    if (buttonIconsLight.isEmpty())
        return;
    for (auto it = buttonIconsLight.cbegin(); it != buttonIconsLight.cend(); ++it) {
        QToolButton *button = it.key();
        if (!button)
            continue;
        const QIcon icon = kind == ThemeKind::Light ? it.value() : buttonIconsDark.value(button);
        if (!icon.isNull())
            button->setIcon(icon);
    }
}

void MainWindow::trackIconOwner(QObject *owner)
{
    // The caches can be filled repeatedly, so the set keeps each owner to a single connection.
    if (trackedIconOwners.contains(owner))
        return;
    trackedIconOwners.insert(owner);
    // A deleted action or button must leave the caches before anything walks them, and
    // an object made later at the same address must not inherit its icons.
    connect(owner, &QObject::destroyed, this, &MainWindow::forgetIconOwner);
}

// Serves actions and buttons alike. When destroyed is emitted the derived part of the object is
// already gone, so the keys are compared as plain QObject addresses rather than the owner being
// cast to a key type.
void MainWindow::forgetIconOwner(QObject *owner)
{
    trackedIconOwners.remove(owner);
    const auto sameObject = [owner](auto *key) { return static_cast<QObject *>(key) == owner; };
    for (auto *hash : {&actionIconsLight, &actionIconsDark}) {
        // erase returns the following entry, so the loop header must not advance as well.
        for (auto it = hash->begin(); it != hash->end();)
            it = sameObject(it.key()) ? hash->erase(it) : std::next(it);
    }
    for (auto *hash : {&buttonIconsLight, &buttonIconsDark}) {
        for (auto it = hash->begin(); it != hash->end();)
            it = sameObject(it.key()) ? hash->erase(it) : std::next(it);
    }
}

// ---- Style dialogs

void MainWindow::on_actionEntity_Colors_triggered()
{
    if (!scene) {
        showColorsDialog();
        return;
    }
    const int entities = stylesteps::selectedCount(scene, DiagramItemType::EntityItem);
    const int texts = stylesteps::selectedCount(scene, DiagramItemType::TextItem);
    const int groups = stylesteps::selectedCount(scene, DiagramItemType::GroupItem);
    // The note and group dialogs open just for a selection of their own kind: two notes open the
    // text dialog, while a note plus a box, or no selection at all, falls to the colours dialog.
    if (texts > 0 && groups == 0 && entities == 0)
        showTextStyleDialog();
    else if (groups > 0 && texts == 0 && entities == 0)
        showGroupStyleDialog();
    else
        showColorsDialog();
}

void MainWindow::showEntityColorDialog()
{
    showColorsDialog();
}

void MainWindow::showColorsDialog()
{
    ColorsDialog dialog(this);
    dialog.setScheme(stylesteps::colorsStart(scene, entityColorDefaults));
    // The proposed target is cast straight to the dialog's enum, so the two must keep the same
    // numbering. The same holds for the other two dialogs.
    dialog.setApplyTarget(ColorsDialog::ApplyTarget(
        stylesteps::proposedTarget(stylesteps::selectedCount(scene, DiagramItemType::EntityItem))));
    dialog.setUseForNewEntities(false);
    // Each apply acts on the scene as it is then: a load may have replaced its items.
    connect(&dialog, &ColorsDialog::applyRequested, this,
            [this](const DualThemeColorScheme &scheme, ColorsDialog::ApplyTarget target, bool useForNew) {
                // The defaults are passed by pointer so that applying can change them; the next
                // opening starts from the same member.
                stylesteps::applyEntityColors(scene, scheme, target, useForNew, &entityColorDefaults);
                noteProjectChanged();
            });
    uiseam::runDialog(&dialog);
}

void MainWindow::showTextStyleDialog()
{
    TextItemStyleDialog dialog(this);
    dialog.setItemStyle(stylesteps::textStart(scene));
    dialog.setApplyTarget(TextItemStyleDialog::ApplyTarget(
        stylesteps::proposedTarget(stylesteps::selectedCount(scene, DiagramItemType::TextItem))));
    // Switched off at each opening, so changing the style of new items takes a deliberate choice.
    dialog.setUseForNew(false);
    connect(&dialog, &TextItemStyleDialog::applyRequested, this,
            [this](const TextItemStyle &style, TextItemStyleDialog::ApplyTarget target, bool useForNew) {
                stylesteps::applyTextStyle(scene, style, target, useForNew);
                noteProjectChanged();
            });
    uiseam::runDialog(&dialog);
}

void MainWindow::showGroupStyleDialog()
{
    GroupItemStyleDialog dialog(this);
    dialog.setItemStyle(stylesteps::groupStart(scene));
    dialog.setApplyTarget(GroupItemStyleDialog::ApplyTarget(
        stylesteps::proposedTarget(stylesteps::selectedCount(scene, DiagramItemType::GroupItem))));
    dialog.setUseForNew(false);
    // The dialog lives on the stack, so this connection ends with it when the method returns.
    connect(&dialog, &GroupItemStyleDialog::applyRequested, this,
            [this](const GroupItemStyle &style, GroupItemStyleDialog::ApplyTarget target, bool useForNew) {
                stylesteps::applyGroupStyle(scene, style, target, useForNew);
                noteProjectChanged();
            });
    uiseam::runDialog(&dialog);
}
