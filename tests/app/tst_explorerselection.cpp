// The selection followed between the explorer and the diagram, what the details panel is
// given, Select All and Add Column.
#include "diagramitem.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "explorerkinds.h"
#include "modelitem.h"
#include "projectitem.h"
#include "slotitem.h"
#include "relationshipitem.h"
#include "singlelinetextitem.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"
#include "thememanager.h"
#include "viewitem.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeView>

using namespace projecttest;

namespace {

// The sample project open on "Sales" / "Customers": the view customer_orders, the tables
// order, loyalty_card, address and customer, four lines, a note and a group frame.
struct Opened
{
    // The probe is built on the window, so the window must stay declared first: members are
    // constructed in this order and destroyed in reverse, which keeps the window alive for as long
    // as the probe exists.
    MainWindow window;
    MainWindowProbe probe{window};
    QTreeView *tree = nullptr;
};

// Searches the tables, views and relationships of every model, since an id alone does not tell its
// kind or owner. An id that matches none of them gives "?", which then stands out in a failed
// comparison.
QString nameOf(ProjectItem *project, const QString &id)
{
    for (ModelItem *model : project->models()) {
        if (TableItem *table = model->table(id))
            return table->name();
        if (ViewItem *view = model->view(id))
            return view->name();
        for (RelationshipItem *relationship : model->relationships()) {
            if (relationship->id() == id)
                return relationship->name();
        }
    }
    return QStringLiteral("?");
}

// The reverse of nameOf() for rows of the explorer: the kind picks which list of each model is
// searched, and the first match in model order wins. An unknown kind or name gives a null string,
// so a name used twice within one kind would only ever reach the first object.
QString objectId(ProjectItem *project, const QString &kind, const QString &name)
{
    for (ModelItem *model : project->models()) {
        if (kind == ExplorerKind::Table) {
            for (TableItem *table : model->tables()) {
                if (table->name() == name)
                    return table->id();
            }
        } else if (kind == ExplorerKind::View) {
            for (ViewItem *view : model->views()) {
                if (view->name() == name)
                    return view->id();
            }
        } else if (kind == ExplorerKind::Relationship) {
            for (RelationshipItem *relationship : model->relationships()) {
                if (relationship->name() == name)
                    return relationship->id();
            }
        } else if (kind == ExplorerKind::Model && model->name() == name) {
            // The name is part of this branch's condition, so a model with another name falls
            // through to the diagram test, fails it, and the loop goes on to the next model.
            return model->id();
        } else if (kind == ExplorerKind::Diagram) {
            for (DiagramItem *diagram : model->diagrams()) {
                if (diagram->name() == name)
                    return diagram->id();
            }
        }
    }
    return QString();
}

// What the scene has selected, by kind and the model's name: "table:customer",
// "edge:customer_order", "note", "group".
QStringList sceneSelection(ERScene *scene, ProjectItem *project)
{
    QStringList names;
    // Selected items of other types are left out of the list without a word, so a test that cares
    // about slots or text lines has to check them itself, as the Select All test does.
    for (QGraphicsItem *item : scene->selectedItems()) {
        if (auto *entity = qgraphicsitem_cast<EntityItem *>(item))
            names.append(QStringLiteral("%1:%2").arg(entity->isView() ? "view" : "table", nameOf(project, entity->id())));
        else if (auto *edge = qgraphicsitem_cast<EdgeItem *>(item))
            names.append(QStringLiteral("edge:") + nameOf(project, edge->id));
        else if (item->type() == DiagramItemType::TextItem)
            names.append(QStringLiteral("note"));
        else if (item->type() == DiagramItemType::GroupItem)
            names.append(QStringLiteral("group"));
    }
    // The scene gives its selected items in no particular order, so the names are sorted. Expected
    // lists must be written in sorted order too: "edge:" comes before "group", "note", "table:"
    // and "view:".
    names.sort();
    return names;
}

// The tree's selected rows as "kind:text".
QStringList treeSelection(QTreeView *tree)
{
    QStringList rows;
    // selectedRows(0) reports a row only when all its columns are selected, giving one index per
    // row however many columns the tree has.
    for (const QModelIndex &index : tree->selectionModel()->selectedRows(0))
        rows.append(index.data(ExplorerKindRole).toString() + QLatin1Char(':') + index.data().toString());
    rows.sort();
    return rows;
}

// The tree shows a proxy model, while findTreeItem() gives an item of the source model, so its
// index is mapped before use. The result is invalid when no such item exists or when the filter
// hides its row.
QModelIndex proxyRow(MainWindowProbe &probe, const QString &kind, const QString &id)
{
    QStandardItem *item = probe.findTreeItem(kind, id);
    return item ? probe.treeProxy()->mapFromSource(item->index()) : QModelIndex();
}

// Selects the rows named "kind:name" in the tree, in one selection change.
void selectRows(MainWindowProbe &probe, QTreeView *tree, const QStringList &rows)
{
    // The rows are gathered into one QItemSelection so that the window sees a single change.
    // Selecting them one by one would let it react to half of the intended choice.
    QItemSelection selection;
    for (const QString &row : rows) {
        const QString kind = row.section(QLatin1Char(':'), 0, 0);
        // "view:customer_orders" splits into the kind "view" and the name "customer_orders". The
        // name takes everything after the first colon, so it may hold colons of its own.
        const QModelIndex index = proxyRow(probe, kind, objectId(probe.project(), kind, row.section(QLatin1Char(':'), 1)));
        // A row that cannot be found marks the test as failed and returns from this helper before
        // select() runs, so the tree keeps its earlier selection.
        QVERIFY2(index.isValid(), qPrintable(row));
        selection.select(index, index);
    }
    // Rows widens each index to its whole row, which selectedRows(0) relies on, and ClearAndSelect
    // drops what was selected before.
    tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Finds a box of the open diagram by the model's name of its table or view. It gives null for an
// object that has no box there, and callers use the result directly, so they must name something
// drawn on the open diagram.
EntityItem *boxNamed(ERScene *scene, ProjectItem *project, const QString &name)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *entity = qgraphicsitem_cast<EntityItem *>(item);
        if (entity && nameOf(project, entity->id()) == name)
            return entity;
    }
    return nullptr;
}

// Marks the items one by one, without the window's Select All action, so tests of the tree do not
// depend on that action working. Slots and text lines inside the boxes are passed over.
void selectAllOnScene(ERScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == DiagramItemType::EntityItem || item->type() == DiagramItemType::EdgeItem
            || item->type() == DiagramItemType::TextItem || item->type() == DiagramItemType::GroupItem) {
            item->setSelected(true);
        }
    }
}

} // namespace

// Each test opens its own window on the sample project through openSample(), so selections,
// filters and edits made in one test do not reach the next. The _data functions supply the rows
// with which Qt Test runs the function of the same name.
class TestExplorerSelection : public WindowTestCase
{
    Q_OBJECT

private:
    // Returns null when the project does not open, so callers check the result before touching the
    // probe. The window lives on the heap because a QObject cannot be copied, and it goes away
    // with the pointer at the end of the test.
    std::unique_ptr<Opened> openSample()
    {
        auto opened = std::make_unique<Opened>();
        opened->tree = opened->window.findChild<QTreeView *>(QStringLiteral("treeViewProject"));
        if (!open(opened->window, m_prompts, fixture(QStringLiteral("sample-project.json"))))
            return nullptr;
        return opened;
    }

private Q_SLOTS:
    // Everything on "Customers" selected first; then the rows → what stays selected, and
    // which diagram and model are current.
    void treeSelectionReachesScene_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("diagram");
        QTest::addColumn<QString>("model");
        QTest::newRow("tables") << QStringList{"table:customer", "table:order"}
                                << QStringList{"table:customer", "table:order"} << "Customers" << "Sales";
        QTest::newRow("view and table") << QStringList{"view:customer_orders", "table:address"}
                                        << QStringList{"table:address", "view:customer_orders"} << "Customers" << "Sales";
        // Choosing the relationship selects its line alone; the two boxes it joins lose the
        // selection they had.
        QTest::newRow("relationship with both boxes") << QStringList{"relationship:customer_address"}
                                                      << QStringList{"edge:customer_address"} << "Customers" << "Sales";
        // The line to order_line is not drawn on "Customers". The scene selection is emptied, and
        // the window does not go looking for another diagram that shows it.
        QTest::newRow("relationship off the diagram") << QStringList{"relationship:order_order_line"}
                                                      << QStringList{} << "Customers" << "Sales";
        QTest::newRow("table off the diagram") << QStringList{"table:product"} << QStringList{} << "Customers" << "Sales";
        // A diagram row outweighs the table rows chosen with it: "Orders" is opened and nothing on
        // it is selected, although two tables were in the same choice.
        QTest::newRow("diagram with tables") << QStringList{"table:customer", "diagram:Orders", "table:order"}
                                             << QStringList{} << "Orders" << "Sales";
        // Choosing the diagram that is already open changes nothing on the scene, so all eleven
        // items stay selected: four lines, the group, the note, four tables and one view.
        QTest::newRow("current diagram") << QStringList{"diagram:Customers"}
                                         << QStringList{"edge:customer_address", "edge:customer_loyalty_card",
                                                        "edge:customer_order", "edge:order_customer_orders", "group",
                                                        "note", "table:address", "table:customer", "table:loyalty_card",
                                                        "table:order", "view:customer_orders"}
                                         << "Customers" << "Sales";
        // A model row whose model does not own the open diagram moves to a diagram of that model,
        // here "Stock".
        QTest::newRow("model of another diagram") << QStringList{"model:Warehouse"} << QStringList{} << "Stock"
                                                  << "Warehouse";
        // "Sales" already owns the open diagram, so its row causes no switch and the table row
        // beside it still selects its box.
        QTest::newRow("model of the open diagram") << QStringList{"model:Sales", "table:order"}
                                                   << QStringList{"table:order"} << "Customers" << "Sales";
    }

    void treeSelectionReachesScene()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, selected);
        QFETCH(QString, diagram);
        QFETCH(QString, model);
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        // Without this start, the cases that expect an empty scene selection would pass even if
        // the tree had no effect on the scene.
        selectAllOnScene(probe.scene());

        // No events are processed between this change and the checks, so the window has to finish
        // its whole reaction within the selection change.
        selectRows(probe, opened->tree, rows);

        QCOMPARE(probe.currentDiagram()->name(), diagram);
        QCOMPARE(probe.currentModel()->name(), model);
        QCOMPARE(sceneSelection(probe.scene(), probe.project()), selected);
        QCOMPARE(probe.bulkUpdate(), false);
    }

    // A model without diagrams: the open diagram is stored with what the scene showed, the
    // scene is emptied and no diagram is current, so nothing drawn lands in another model.
    void modelWithoutDiagramsEmptiesScene()
    {
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        // The pointer is kept now because currentDiagram() becomes null after the switch, and the
        // stored scene is still to be examined then.
        DiagramItem *customers = probe.currentDiagram();
        const int notes = annotationCount(customers->sceneJson());
        ModelItem *empty = probe.project()->addModel();
        empty->setName(QStringLiteral("Empty"));
        empty->setDialect(QStringLiteral("SQLite"));
        // The model was added directly to the project, so the tree is rebuilt to give it a row
        // that selectRows() can find.
        probe.rebuildProjectTree();
        // This note exists only on the scene so far. Finding notes + 1 in the stored diagram later
        // shows that the scene was saved before it was emptied.
        probe.scene()->addTextItemAt(QPointF(-400, -400));

        selectRows(probe, opened->tree, {QStringLiteral("model:Empty")});

        QCOMPARE(probe.currentModel(), empty);
        QCOMPARE(probe.currentDiagram(), nullptr);
        QCOMPARE(diagramItemCount(probe.scene()), 0);
        QCOMPARE(annotationCount(customers->sceneJson()), notes + 1);
        // Bold marks the current row. It has to appear on the chosen model and also leave the
        // diagram that was open.
        QCOMPARE(probe.findTreeItem(ExplorerKind::Model, empty->id())->font().weight(), QFont::Bold);
        QCOMPARE(probe.findTreeItem(ExplorerKind::Diagram, customers->id())->font().weight(), QFont::Normal);
        QCOMPARE(opened->window.findChild<QLineEdit *>(QStringLiteral("editModelName"))->text(), QStringLiteral("Empty"));
        QCOMPARE(opened->window.findChild<QComboBox *>(QStringLiteral("comboBoxDatabase"))->currentText(),
                 QStringLiteral("SQLite"));
        QCOMPARE(probe.bulkUpdate(), false);

        // Drawing now makes a diagram in the chosen model.
        probe.scene()->addTextItemAt(QPointF(0, 0));
        probe.captureCurrentDiagram();
        // The model had no diagrams before, so the single one counted here is the one made to hold
        // the note, and first() is that diagram.
        QCOMPARE(empty->diagrams().size(), 1);
        QCOMPARE(annotationCount(empty->diagrams().first()->sceneJson()), 1);
    }

    void sceneSelectionReachesTree()
    {
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        ERScene *scene = probe.scene();
        ProjectItem *project = probe.project();
        // setSelected() adds to the scene's selection without clearing it, so the two boxes, the
        // line and the note end up selected together.
        boxNamed(scene, project, QStringLiteral("customer"))->setSelected(true);
        boxNamed(scene, project, QStringLiteral("customer_orders"))->setSelected(true);
        for (QGraphicsItem *item : scene->items()) {
            auto *edge = qgraphicsitem_cast<EdgeItem *>(item);
            // The edge is null for items of other types, so it is tested before its id is read.
            if ((edge && nameOf(project, edge->id) == QLatin1String("customer_address"))
                || item->type() == DiagramItemType::TextItem) {
                item->setSelected(true);
            }
        }
        // Three rows stand for the selected line and boxes. The selected note adds none, as it has
        // no row in the explorer.
        QCOMPARE(treeSelection(opened->tree), (QStringList{"relationship:customer_address", "table:customer",
                                                            "view:customer_orders"}));
        QCOMPARE(probe.detailsEntity(), probe.selectedEntity());

        // A note alone selects no row.
        scene->clearSelection();
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == DiagramItemType::TextItem)
                item->setSelected(true);
        }
        QVERIFY(treeSelection(opened->tree).isEmpty());

        // A box whose row is filtered out leaves no row selected.
        opened->window.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(QStringLiteral("address"));
        // The search text "address" hides the row of customer, but its box is still on the scene
        // and can be selected there.
        scene->clearSelection();
        boxNamed(scene, project, QStringLiteral("customer"))->setSelected(true);
        QVERIFY(treeSelection(opened->tree).isEmpty());

        // While the scene clears itself nothing follows, and no box is shown.
        scene->bulkOperation = true;
        // The row of address matches the search text, so it could be selected. That it is not
        // shows the effect of bulkOperation rather than of the filter.
        boxNamed(scene, project, QStringLiteral("address"))->setSelected(true);
        scene->bulkOperation = false;
        QVERIFY(treeSelection(opened->tree).isEmpty());
        QCOMPARE(probe.detailsEntity(), nullptr);
    }

    // (what is chosen) → what the details panel was given.
    void detailsPanelShowsTheChosenObject_data()
    {
        // The chosen text is "kind:name", with the extra kinds "box", "group" and "removed"
        // handled by the test itself. An empty table, view or model column means that the panel
        // must hold none.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("withBox");
        QTest::addColumn<QString>("model");
        // order_line belongs to "Sales" but has no box on "Customers", so the panel shows the
        // table with a null entity.
        QTest::newRow("table row without box") << "table:order_line" << "order_line" << "" << false << "Sales";
        QTest::newRow("table row with box") << "table:address" << "address" << "" << true << "Sales";
        QTest::newRow("view row") << "view:customer_orders" << "" << "customer_orders" << true << "Sales";
        QTest::newRow("box on the scene") << "box:loyalty_card" << "loyalty_card" << "" << true << "Sales";
        // The panel must be given the model that owns the table, "Warehouse", and not the "Sales"
        // of the diagram opened at the start.
        QTest::newRow("table of another model") << "table:warehouse" << "warehouse" << "" << false << "Warehouse";
        QTest::newRow("group row") << "group" << "" << "" << false << "";
        QTest::newRow("diagram row") << "diagram:Customers" << "" << "" << false << "";
        QTest::newRow("row of a removed table") << "removed:order_line" << "" << "" << false << "";
    }

    void detailsPanelShowsTheChosenObject()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, table);
        QFETCH(QString, view);
        QFETCH(bool, withBox);
        QFETCH(QString, model);
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        ProjectItem *project = probe.project();
        TableDetailsController *panel = probe.tableDetails();
        // "box:loyalty_card" gives the kind "box" and the name "loyalty_card". "group" has no
        // colon, so it is all kind and its name is empty.
        const QString kind = chosen.section(QLatin1Char(':'), 0, 0);
        const QString name = chosen.section(QLatin1Char(':'), 1);
        QItemSelectionModel *selection = opened->tree->selectionModel();
        // Start from a shown table, so clearing is seen.
        selection->setCurrentIndex(proxyRow(probe, ExplorerKind::Table, objectId(project, ExplorerKind::Table, "product")),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Confirms that the panel really holds a table before the choice under test. Otherwise the
        // cases that expect an empty panel would prove nothing.
        QCOMPARE(panel->table()->name(), QStringLiteral("product"));

        // This case starts from the scene instead of the tree. No refresh is called here, so the
        // selection change alone has to bring the box to the panel.
        if (kind == QLatin1String("box")) {
            probe.scene()->clearSelection();
            boxNamed(probe.scene(), project, name)->setSelected(true);
        } else if (kind == QLatin1String("group")) {
            selection->setCurrentIndex(proxyRow(probe, ExplorerKind::Tables, QString()),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else if (kind == QLatin1String("removed")) {
            ModelItem *sales = project->modelByName(QStringLiteral("Sales"));
            // The id is read while the table still exists, since objectId() could not find it
            // after removeTable().
            const QString id = objectId(project, ExplorerKind::Table, name);
            selection->setCurrentIndex(proxyRow(probe, ExplorerKind::Table, id),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The table must be on the panel before it is removed, so that the empty panel at the
            // end is the result of the removal.
            QVERIFY(panel->table());
            sales->removeTable(id);
            probe.refreshTableDetails();
        } else {
            selection->setCurrentIndex(proxyRow(probe, kind, objectId(project, kind, name)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            probe.refreshTableDetails();
        }

        // The project and the default dialect are expected in every case, also when the panel
        // shows no object.
        QCOMPARE(panel->project(), project);
        QCOMPARE(panel->defaultDialect(), QStringLiteral("PostgreSQL"));
        // A missing object is turned into a null string, which compares equal to the empty text in
        // the data rows.
        QCOMPARE(panel->table() ? panel->table()->name() : QString(), table);
        QCOMPARE(panel->view() ? panel->view()->name() : QString(), view);
        QCOMPARE(panel->model() ? panel->model()->name() : QString(), model);
        QCOMPARE(panel->entity() != nullptr, withBox);
        // Having some box is not enough: its id must be that of the table or view shown. The check
        // is skipped without a box, where entity() is null.
        if (withBox)
            QCOMPARE(panel->entity()->id(), panel->table() ? panel->table()->id() : panel->view()->id());
    }

    void selectAllSelectsDiagramAndRowsInOneReaction()
    {
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        ERScene *scene = probe.scene();
        // The spy is connected before the action runs, so it counts only the changes that Select
        // All causes in the tree.
        QSignalSpy treeChanges(opened->tree->selectionModel(), &QItemSelectionModel::selectionChanged);

        trigger(opened->window, "actionSelect_All");

        // One view, four tables, four lines, a note and a group frame make eleven.
        QCOMPARE(sceneSelection(scene, probe.project()).size(), 11);
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == DiagramItemType::SlotItem || item->type() == DiagramItemType::SingleLineTextItem)
                QVERIFY(!item->isSelected());
        }
        // Nine rows for eleven items: the note and the group frame have no rows.
        QCOMPARE(treeSelection(opened->tree),
                 (QStringList{"relationship:customer_address", "relationship:customer_loyalty_card",
                              "relationship:customer_order", "relationship:order_customer_orders", "table:address",
                              "table:customer", "table:loyalty_card", "table:order", "view:customer_orders"}));
        // All nine rows must arrive in one change. Following each box and line separately would
        // raise this count and repeat the window's reaction.
        QCOMPARE(treeChanges.count(), 1);
        // Which box comes first is not fixed here. It may be a table or the view, so the id below
        // is taken from whichever of the two the panel holds.
        EntityItem *first = probe.selectedEntity();
        QVERIFY(first);
        QCOMPARE(probe.detailsEntity(), first);
        TableDetailsController *panel = probe.tableDetails();
        QCOMPARE(panel->entity(), first);
        QCOMPARE(panel->table() ? panel->table()->id() : panel->view()->id(), first->id());
        QCOMPARE(probe.bulkUpdate(), false);
    }

    // The lines take their selected look within Select All itself, so the paint that
    // follows shows it; left to a turn of each line's own, a second full paint followed.
    void selectAllGivesTheLinesTheirLookAtOnce()
    {
        const auto opened = openSample();
        QVERIFY(opened);
        ERScene *scene = opened->probe.scene();
        // The colour is read from the current theme, so the comparison does not depend on which
        // theme is active.
        const QColor accent = ThemeManager::instance()->colors().accent;

        trigger(opened->window, "actionSelect_All");

        int lines = 0;
        // The loop runs straight after the action with no event processing between them, so a look
        // applied later by a queued call or a timer would fail here.
        for (QGraphicsItem *item : scene->items()) {
            auto *edge = qgraphicsitem_cast<EdgeItem *>(item);
            if (!edge)
                continue;
            ++lines;
            QVERIFY(edge->isSelected());
            QCOMPARE(edge->pen().color(), accent);
            // Both ends are checked, and each slot pointer is tested before it is used.
            QVERIFY(edge->fromSlot && edge->fromSlot->isRevealed());
            QVERIFY(edge->toSlot && edge->toSlot->isRevealed());
        }
        // Guards the loop above: with no lines on the scene it would have checked nothing and
        // still passed.
        QCOMPARE(lines, 4);
    }

    void addColumnEditsANewRowOfTheSelectedBox()
    {
        const auto opened = openSample();
        QVERIFY(opened);
        MainWindowProbe &probe = opened->probe;
        EntityItem *box = boxNamed(probe.scene(), probe.project(), QStringLiteral("address"));
        // The count is taken before the action, so the test does not rely on how many columns
        // address has in the sample.
        const int rows = box->attributeCount();
        box->setSelected(true);

        trigger(opened->window, "actionAdd_Column");

        QCOMPARE(box->attributeCount(), rows + 1);
        // The new row is the last one, and its name is already being edited, so the user can type
        // at once.
        QVERIFY(box->nameItems.last()->isEditing());

        probe.scene()->clearSelection();
        // Debug output of this category is switched on because the message expected below is a
        // debug message and would be dropped if the category were disabled.
        QLoggingCategory::setFilterRules(QStringLiteral("velmora.app.debug=true"));
        // The filter rules apply to the whole process. The guard resets them even when a failed
        // check returns early, so later tests are not affected.
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        // This must come before the action. Qt Test also fails the test if the announced message
        // does not arrive, so the line checks that the message is written.
        QTest::ignoreMessage(QtDebugMsg, "No entity selected for adding column");
        trigger(opened->window, "actionAdd_Column");
        // The count is still one above the start: the first use added a column and the second,
        // with nothing selected, added none.
        QCOMPARE(box->attributeCount(), rows + 1);
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// a source file, so the moc output has to be included after it.
QTEST_MAIN(TestExplorerSelection)
#include "tst_explorerselection.moc"
