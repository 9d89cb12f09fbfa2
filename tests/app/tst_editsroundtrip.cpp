// What the user does in the window (tree, panel, boxes, drops, imports) comes back
// unchanged after Save As and reopening: names, columns and keys of the model, and the
// boxes and lines of every stored diagram.
#include "columnitem.h"
#include "constraintitem.h"
#include "diagramitem.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "modelitem.h"
#include "projectitem.h"
#include "relationshipitem.h"
#include "routegeometry.h"
#include "routescoring.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"
#include "uiseam.h"

#include "projecttestsupport.h"
#include "synctestsupport.h"
#include "windowtestcase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

using namespace projecttest;
using namespace synctest;
using namespace Qt::StringLiterals;

namespace {

// The ids and names of a stored box's rows: "c-id=id, ~note" (~: no column id).
QString storedRowIds(const DiagramItem *diagram, const QString &id)
{
    QStringList rows;
    // Rows keep their stored order, so comparing two results also compares the order. A box
    // without attributes gives an empty string.
    for (const QJsonValue &value : storedBox(diagram, id).value("attributes"_L1).toArray()) {
        const QJsonObject row = value.toObject();
        const QString columnId = row.value("columnId"_L1).toString();
        rows.append((columnId.isEmpty() ? u"~"_s : columnId + QLatin1Char('=')) + row.value("name"_L1).toString());
    }
    return rows.join(", "_L1);
}

bool storedEdgeAnywhere(const ModelItem *model, const QString &id)
{
    // Reads the stored scene of each diagram rather than the open scene, so diagrams that are not
    // on screen are covered too.
    for (const DiagramItem *diagram : model->diagrams()) {
        for (const QJsonValue &value : diagram->sceneJson().value("edges"_L1).toArray()) {
            if (value.toObject().value("id"_L1).toString() == id)
                return true;
        }
    }
    return false;
}

// The comparison is exact, including case, and the first match wins. Null means no such table.
TableItem *tableNamed(const ModelItem *model, const QString &name)
{
    for (TableItem *table : model->tables()) {
        if (table->name() == name)
            return table;
    }
    return nullptr;
}

// Builds the explorer's drag data for one item. For "table" and "t-1" it is
// {"items":[{"id":"t-1","kind":"table"}]}.
QByteArray dropPayload(const QString &kind, const QString &id)
{
    return QJsonDocument(QJsonObject{{"items"_L1, QJsonArray{QJsonObject{{"id"_L1, id}, {"kind"_L1, kind}}}}})
        .toJson(QJsonDocument::Compact);
}

QTableView *viewNamed(MainWindow &w, const char *name)
{
    return w.findChild<QTableView *>(QLatin1String(name));
}

// The constraint's row made current in the panel, as a click does.
void selectConstraint(MainWindow &w, const QString &id)
{
    // The panel lists the constraints of the table it shows, so the box has to be selected first.
    // If no row has the id, the current row stays as it was.
    QTableView *view = viewNamed(w, "tableViewConstraints");
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (index.data(TableDetailsController::IdRole).toString() == id)
            view->setCurrentIndex(index);
    }
}

// The panel's cell of the selected constraint's columns, edited as a user types into it.
void editConstraintColumnCell(MainWindow &w, int row, int column, const QString &text)
{
    // Setting the text of the model's item emits the same change signal as a finished cell edit.
    // It does not look at the item's editable flag, so a cell closed to the user can be written
    // here as well.
    auto *cells = qobject_cast<QStandardItemModel *>(viewNamed(w, "tableViewConsColumns")->model());
    QVERIFY(cells && cells->item(row, column));
    cells->item(row, column)->setText(text);
    QCoreApplication::processEvents(); // the panel's deferred refresh
}

} // namespace

// The tests share one pattern: open or import a project, edit it through the window or its probe,
// check the live state, then save under a new name and check again in a second window. The second
// check reads what reached the file, since the second window shares no model with the first.
class TestEditsRoundTrip : public WindowTestCase
{
    Q_OBJECT

    // Saves the window's project under name and opens it in a new window.
    std::unique_ptr<MainWindow> saveAsAndReopen(MainWindow &w, const QString &name)
    {
        // Every failure gives null, which the tests check with QVERIFY before they use the window.
        const QString path = tempPath(name);
        if (!runFileAction(w, m_prompts, "action_Save_As", path, true))
            return nullptr;
        // The caller owns the new window. Models, tables and boxes taken from it are valid only
        // while that pointer is held, which is why the tests keep it in a local variable.
        auto reopened = std::make_unique<MainWindow>();
        if (!open(*reopened, m_prompts, path))
            return nullptr;
        return reopened;
    }

    ModelItem *modelNamed(MainWindow &w, const QString &name)
    {
        // Needed where the model under test need not be the current one after reopening. Gives
        // null when the name is absent.
        for (ModelItem *model : MainWindowProbe(w).project()->models()) {
            if (model->name() == name)
                return model;
        }
        return nullptr;
    }

    // Imports an erDiagram of these entities through the window's Mermaid import.
    bool importMermaid(MainWindow &w, const QString &name, const QByteArray &entities)
    {
        QFile file(tempPath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The caller passes entity blocks without the header line, which is put in front here. The
        // file is closed before the import starts, so the buffered text is on disk when it is
        // read.
        file.write("erDiagram\n" + entities);
        file.close();
        return runFileAction(w, m_prompts, "actionImport_from_Mermaid", file.fileName(), false);
    }

    // Runs Import from Database with a script that prints schema as the inspector would,
    // and saves the imported project under name when asked.
    bool importFromDatabase(MainWindow &w, const QJsonObject &schema, const QString &name)
    {
        // The two names must differ in the ending alone. For "a.json" they are a.json.out and
        // a.json.py, and the script cuts the last three characters off its own path and adds
        // ".out" to find its data.
        const QString output = tempPath(name + u".out"_s);
        const QString script = tempPath(name + u".py"_s);
        QFile printed(output);
        QFile file(script);
        if (!printed.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        printed.write(QJsonDocument(schema).toJson());
        printed.close();
        file.write("import sys\nwith open(sys.argv[0][:-3] + '.out') as f:\n    sys.stdout.write(f.read())\n");
        file.close();
        // Takes the place of running the dialog: it fills in the script path and reports
        // acceptance, so no dialog waits for a user. The path is captured by value because the
        // runner is stored beyond this statement.
        uiseam::setDialogRunner([script](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(u"scriptEdit"_s)->setText(script);
            return int(QDialog::Accepted);
        });
        // The runner is set globally, so it is cleared on every way out of the function, including
        // the early return after a timeout.
        const auto resetRunner = qScopeGuard([] { uiseam::setDialogRunner({}); });
        // The answer to the save prompt is set before the import is triggered, because the prompt
        // comes up during the import.
        m_prompts.answerSaveFile(tempPath(name));
        MainWindowProbe probe(w);
        trigger(w, "actionImport_from_Database");
        // The import runs on after trigger() returns. It counts as finished once the window holds
        // no importer any more, with a limit of 20 seconds.
        if (!QTest::qWaitFor([&probe] { return !probe.schemaImporter(); }, 20000))
            return false;
        // The file's existence shows that the import went as far as saving, not merely that the
        // importer is gone.
        return waitIdle(w) && QFile::exists(tempPath(name));
    }

    // The box of that table on the open diagram, selected as a click does.
    EntityItem *selectBox(MainWindow &w, const QString &id)
    {
        MainWindowProbe probe(w);
        EntityItem *box = probe.findEntityOnScene(id);
        if (!box)
            return nullptr;
        // Clearing first makes this box the sole selection, and makes selecting it a real change
        // even when it was selected before.
        probe.scene()->clearSelection();
        box->setSelected(true);
        QCoreApplication::processEvents(); // the panel's deferred refresh
        return box;
    }

private Q_SLOTS:
    void renameInAnotherModelReachesItsDiagrams_data()
    {
        // The same rename is tried from two starting points, the tree item and the details panel's
        // signal, and must end in the same saved state.
        QTest::addColumn<QString>("from");
        QTest::newRow("tree") << "tree";
        QTest::newRow("panel") << "panel";
    }

    // The table's model is not the current one: its own diagrams take the new title, and
    // a later Save of one of them keeps the name.
    void renameInAnotherModelReachesItsDiagrams()
    {
        QFETCH(QString, from);
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        ModelItem *sales = probe.currentModel();
        // The new model becomes the current one, so t-orders now belongs to a model in the
        // background. The check after it guards that precondition.
        trigger(w, "action_New_Model");
        QVERIFY(probe.currentModel() != sales);

        // The tree path edits the item's text. The panel path emits the signal directly, because
        // the panel shows no table of the background model.
        if (from == "tree"_L1)
            treeRow(probe.treeModel(), u"table"_s, u"t-orders"_s)->setText(u"purchases"_s);
        else
            emit probe.tableDetails()->objectRenameRequested(u"table"_s, u"t-orders"_s, u"purchases"_s);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"rename-other-model.json"_s);
        QVERIFY(reopened);
        MainWindowProbe again(*reopened);
        ModelItem *model = modelNamed(*reopened, u"Sales"_s);
        QVERIFY(model);
        QCOMPARE(model->table(u"t-orders"_s)->name(), u"purchases"_s);
        // Three diagrams store their own copy of the title, so each is read from the saved file.
        for (const QString &diagram : {u"A"_s, u"B"_s, u"C"_s})
            QCOMPARE(storedBox(diagramNamed(model, diagram), u"t-orders"_s).value("title"_L1).toString(),
                     u"purchases"_s);
        // Loading B builds its boxes from the stored titles, and Save then goes through them. An
        // old title left in B could come back into the model at this point, so the name is checked
        // once more.
        QVERIFY(again.loadDiagramItem(diagramNamed(model, u"B"_s)));
        trigger(*reopened, "action_Save");
        QVERIFY(waitIdle(*reopened));
        QCOMPARE(model->table(u"t-orders"_s)->name(), u"purchases"_s);
    }

    // A table imported from Mermaid and dropped on a second diagram: a row renamed there
    // renames the one column, on both diagrams, and no click brings the old name back.
    void importedAndDroppedRowsKeepTheirColumns()
    {
        MainWindow &w = window();
        MainWindowProbe probe(w);
        // Gives the box three rows in this order: id at 0, name at 1 and email at 2. The index
        // used for the rename below relies on it.
        QVERIFY(importMermaid(w, u"shop.mmd"_s, "customer {\n int id PK\n string name\n string email\n}\n"));
        ModelItem *model = probe.currentModel();
        TableItem *customer = tableNamed(model, u"customer"_s);
        QVERIFY(customer);
        // The import's diagram is remembered before the new one becomes current, as both are
        // needed to switch back and forth.
        DiagramItem *first = probe.currentDiagram();
        trigger(w, "action_New_Diagram");
        DiagramItem *second = probe.currentDiagram();
        QVERIFY(second != first);
        // The drop places a second box for the same table, so two boxes on two diagrams now stand
        // for one set of columns.
        probe.onExplorerDropRequested(dropPayload(u"table"_s, customer->id()), QPointF(0, 0));
        EntityItem *dropped = probe.findEntityOnScene(customer->id());
        QVERIFY(dropped);
        dropped->renameAttribute(1, u"full_name"_s);
        // The rename was made on the second diagram. Each load and selection gives the window an
        // occasion to synchronise a box with its table, which is where an outdated row name would
        // show.
        QVERIFY(probe.loadDiagramItem(first));
        QVERIFY(selectBox(w, customer->id()));
        QVERIFY(probe.loadDiagramItem(second));
        QVERIFY(selectBox(w, customer->id()));

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"dropped-rows.json"_s);
        QVERIFY(reopened);
        ModelItem *saved = MainWindowProbe(*reopened).currentModel();
        TableItem *table = saved->table(customer->id());
        QStringList names;
        for (const ColumnItem *column : table->columns())
            names.append(column->name());
        // The exact list rules out both the old name and an additional column made for the renamed
        // row. It also ensures the three columns read by index below exist.
        QCOMPARE(names, (QStringList{u"id"_s, u"full_name"_s, u"email"_s}));
        // The ids come from the saved table, giving text such as "x=id, y=full_name, z=email".
        // Both diagrams are held against the same string, so their rows must refer to the very
        // same columns.
        const QString expected = u"%1=id, %2=full_name, %3=email"_s.arg(
            table->columns().at(0)->id(), table->columns().at(1)->id(), table->columns().at(2)->id());
        QCOMPARE(storedRowIds(diagramNamed(saved, first->name()), table->id()), expected);
        QCOMPARE(storedRowIds(diagramNamed(saved, second->name()), table->id()), expected);
    }

    void foreignKeyEndsEditedInThePanel_data()
    {
        // cell is a column of the panel's grid: 2 is the foreign key column, 4 the referenced
        // table and 5 the referenced column.
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("orders");
        // The common part ends inside the open bracket and each row supplies the pair. "PK Column
        // kept" thus ends in fk_customers_orders(customer_id -> customers(name)).
        const QString pk = u"orders: id BIGINT!, customer_id BIGINT, total NUMERIC(12,2), note VARCHAR(200)"
                           " | PK pk_orders(id) | FK fk_customers_orders("_s;
        QTest::newRow("PK Column kept") << 5 << "name" << pk + "customer_id -> customers(name))";
        // The expected text still refers to customers(id), which is the state before the edit: a
        // refused value must leave the model as it was.
        QTest::newRow("PK Table refused") << 4 << "orders" << pk + "customer_id -> customers(id))";
        QTest::newRow("FK Column kept") << 2 << "note" << pk + "note -> customers(id))";
    }

    // Nothing the panel shows as accepted on a relationship's foreign key is put back at
    // Save; what it cannot keep it refuses at once.
    void foreignKeyEndsEditedInThePanel()
    {
        QFETCH(int, cell);
        QFETCH(QString, typed);
        QFETCH(QString, orders);
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        // Selecting the box comes first because the constraint list belongs to the table the panel
        // shows.
        QVERIFY(selectBox(w, u"t-orders"_s));
        selectConstraint(w, u"k-orders-fk"_s);
        auto *cells = qobject_cast<QStandardItemModel *>(viewNamed(w, "tableViewConsColumns")->model());
        QVERIFY(cells && cells->item(0, 4));
        QCOMPARE(cells->item(0, 4)->text(), u"customers"_s);
        // The user cannot open this cell, but setText() gets past that flag. The "PK Table
        // refused" row therefore tests that the panel itself turns the value down.
        QVERIFY(!cells->item(0, 4)->isEditable());
        editConstraintColumnCell(w, 0, cell, typed);
        // Passing the model lets dump() write the referenced table and columns after the arrow.
        // Without it a foreign key is written with its own columns alone.
        QCOMPARE(dump(probe.currentModel()->table(u"t-orders"_s), probe.currentModel()), orders);
        // Holds for all three rows: the refused text is put back, and the accepted edits do not
        // touch the referenced table.
        QCOMPARE(cells->item(0, 4)->text(), u"customers"_s);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"fk-ends.json"_s);
        QVERIFY(reopened);
        ModelItem *saved = MainWindowProbe(*reopened).currentModel();
        QCOMPARE(dump(saved->table(u"t-orders"_s), saved), orders);
    }

    void keysAreTheModels_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("orders");
        const QString columns = u"orders: id BIGINT!, customer_id BIGINT!, total NUMERIC(12,2), note VARCHAR(200)"_s;
        const QString fk = u" | FK fk_customers_orders(customer_id)"_s;
        // Hiding id moves it to the end of the table's columns but leaves it in the primary key
        // and not nullable. customer_id has no "!" here because it is not part of the key.
        QTest::newRow("key column hidden on the box")
            << "hide" << u"orders: customer_id BIGINT, total NUMERIC(12,2), note VARCHAR(200), id BIGINT!"
                         " | PK pk_orders(id)"_s + fk;
        // Here customer_id joins the key and gains the "!". The column order stays the same, so
        // the key's order, customer_id before id, has to be stored apart from it.
        QTest::newRow("key order set in the panel") << "reorder" << columns + " | PK pk_orders(customer_id, id)" + fk;
    }

    // The primary key is the model's: hiding its rows or setting its order in the panel
    // survives the synchronisation of the box and Save.
    void keysAreTheModels()
    {
        QFETCH(QString, action);
        QFETCH(QString, orders);
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        EntityItem *box = selectBox(w, u"t-orders"_s);
        QVERIFY(box);
        // The column is hidden by its id and its row, the first one of the box, is then taken out.
        // Neither call addresses the primary key, which must stay pk_orders(id).
        if (action == "hide"_L1) {
            box->hideColumn(u"c-id"_s);
            box->removeAttribute(0);
        } else {
            TableDetailsController *panel = probe.tableDetails();
            selectConstraint(w, u"k-orders-pk"_s);
            // The key starts as (id). Adding gives (id, customer_id), removing the first row
            // leaves (customer_id), and adding again appends id, the column the key then lacks,
            // for (customer_id, id).
            panel->addConstraintColumn(); // id, customer_id
            QTableView *cells = viewNamed(w, "tableViewConsColumns");
            cells->setCurrentIndex(cells->model()->index(0, 2));
            panel->removeConstraintColumn(); // customer_id
            panel->addConstraintColumn();    // customer_id, id
        }
        // Leaving the box and coming back makes the window synchronise it with its table again.
        // Keys rebuilt from the box's rows would differ from the expected text here.
        QVERIFY(selectBox(w, u"t-customers"_s));
        QVERIFY(selectBox(w, u"t-orders"_s));
        QCOMPARE(dump(probe.currentModel()->table(u"t-orders"_s)), orders);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"keys.json"_s);
        QVERIFY(reopened);
        QCOMPARE(dump(MainWindowProbe(*reopened).currentModel()->table(u"t-orders"_s)), orders);
    }

    // Columns whose names differ only in case are two columns of their own types.
    void columnsAlikeInCaseStayTwo()
    {
        MainWindow &w = window();
        MainWindowProbe probe(w);
        // Any lookup that ignored case would merge the two or give one the type of the other. Code
        // must stay int and the sole key column, and code must stay text.
        QVERIFY(importMermaid(w, u"codes.mmd"_s, "item {\n int Code PK\n text code\n}\n"));
        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"codes.json"_s);
        QVERIFY(reopened);
        ModelItem *saved = MainWindowProbe(*reopened).currentModel();
        QCOMPARE(dump(tableNamed(saved, u"item"_s)), u"item: Code int!, code text | PK pk_item(Code)"_s);
    }

    void databaseKeysStayTheDatabases_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        // Two separate constraints on one table must not become one key of two columns. Their
        // names must differ as well, hence the suffix _2 on the second.
        QTest::newRow("two one-column unique keys")
            << "customers" << u"customers: id INTEGER!, email TEXT!, uuid UUID! | PK pk_customers(id)"
                              " | UNIQUE uk_customers(email) | UNIQUE uk_customers_2(uuid)"_s;
        // The reverse case: a and b are unique together, which is weaker than each being unique
        // alone, so splitting the key would change its meaning.
        QTest::newRow("one unique key of two columns") << "pairs" << u"pairs: a INTEGER!, b INTEGER!, note TEXT"
                                                                     " | UNIQUE uk_pairs(a, b)"_s;
        // The table lists customer_id before no while its key lists no first. Building the key
        // from the columns in table order would swap them.
        QTest::newRow("key columns in the key's order")
            << "addresses" << u"addresses: customer_id INTEGER!, no INTEGER!, street TEXT"
                              " | PK pk_addresses(no, customer_id)"_s;
        // customer_id takes part in both keys, so one mark per row cannot say which key it belongs
        // to. The expected names are made from the two table names, not taken from the declared
        // fk_a and fk_b.
        QTest::newRow("a column in two foreign keys")
            << "orders" << u"orders: id INTEGER!, customer_id INTEGER!, address_no INTEGER | PK pk_orders(id)"
                           " | FK fk_addresses_orders(customer_id, address_no -> addresses(customer_id, no))"
                           " | FK fk_customers_orders(customer_id -> customers(id))"_s;
    }

    // The keys of a database import are those the database declares, not what the row
    // marks would make of them, and they come back so from the saved project.
    void databaseKeysStayTheDatabases()
    {
        QFETCH(QString, table);
        QFETCH(QString, expected);
        // Stands for the inspector's output. Columns and constraints are separate lists linked by
        // table name, and a column with "nullable": false is the one that shows "!" in the
        // expected text.
        const QJsonObject schema = QJsonDocument::fromJson(R"({
            "meta": {"dialect": "postgresql", "schema": "public"},
            "tables": [
                {"name": "customers", "columns": [{"name": "id", "type": "INTEGER", "nullable": false},
                    {"name": "email", "type": "TEXT", "nullable": false}, {"name": "uuid", "type": "UUID", "nullable": false}]},
                {"name": "addresses", "columns": [{"name": "customer_id", "type": "INTEGER", "nullable": false},
                    {"name": "no", "type": "INTEGER", "nullable": false}, {"name": "street", "type": "TEXT", "nullable": true}]},
                {"name": "orders", "columns": [{"name": "id", "type": "INTEGER", "nullable": false},
                    {"name": "customer_id", "type": "INTEGER", "nullable": false},
                    {"name": "address_no", "type": "INTEGER", "nullable": true}]},
                {"name": "pairs", "columns": [{"name": "a", "type": "INTEGER", "nullable": false},
                    {"name": "b", "type": "INTEGER", "nullable": false}, {"name": "note", "type": "TEXT", "nullable": true}]}],
            "constraints": [
                {"type": "PRIMARY KEY", "table": "addresses", "columns": ["no", "customer_id"]},
                {"type": "PRIMARY KEY", "table": "customers", "columns": ["id"]},
                {"type": "UNIQUE", "table": "customers", "columns": ["email"]},
                {"type": "UNIQUE", "table": "customers", "columns": ["uuid"]},
                {"type": "PRIMARY KEY", "table": "orders", "columns": ["id"]},
                {"type": "FOREIGN KEY", "table": "orders", "name": "orders.fk_a", "columns": ["customer_id", "address_no"],
                 "ref_schema": "public", "ref_table": "addresses", "ref_columns": ["customer_id", "no"]},
                {"type": "FOREIGN KEY", "table": "orders", "name": "orders.fk_b", "columns": ["customer_id"],
                 "ref_schema": "public", "ref_table": "customers", "ref_columns": ["id"]},
                {"type": "UNIQUE", "table": "pairs", "columns": ["a", "b"]}]})")
                                       .object();
        MainWindow &w = window();
        QVERIFY(importFromDatabase(w, schema, u"database-keys.json"_s));
        ModelItem *imported = MainWindowProbe(w).currentModel();
        // Checked before the round trip as well, so that a failure here points to the import and
        // one further down to saving or loading.
        QCOMPARE(dump(tableNamed(imported, table), imported), expected);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"database-keys-again.json"_s);
        QVERIFY(reopened);
        ModelItem *saved = MainWindowProbe(*reopened).currentModel();
        QCOMPARE(dump(tableNamed(saved, table), saved), expected);
    }

    void choosingABoxChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("box clicked") << "box";
        QTest::newRow("table chosen in the explorer") << "explorer";
    }

    // Choosing a box shows its table and changes no diagram: the Orders diagram leaves the
    // column customer_id of order out, and choosing order on Customers, which shows it,
    // does not add it there.
    void choosingABoxChangesNothing()
    {
        QFETCH(QString, how);
        MainWindow &w = window();
        MainWindowProbe probe(w);
        // The "box" row clicks at a position in the viewport, so the window is shown before
        // positions are worked out.
        QVERIFY(showWindow());
        QVERIFY(open(w, m_prompts, copyFixture(u"sample-project.json"_s, m_dir.path())));
        QCOMPARE(probe.currentDiagram()->name(), u"Customers"_s);
        DiagramItem *orders = diagramNamed(probe.currentModel(), u"Orders"_s);
        const QString order = u"8b655ffc-9f4f-4fdf-82da-6d010840e7ad"_s;
        const QString ordersRows = storedRowIds(orders, order);
        // Guards the precondition: if the Orders diagram showed customer_id already, the
        // comparisons below could not reveal that it had been added.
        QVERIFY(!ordersRows.contains(u"customer_id"_s));
        EntityItem *box = probe.findEntityOnScene(order);
        QVERIFY(box);
        // The whole stored form of the box is kept, so a change of position, size or rows counts
        // as much as an added column.
        const QJsonObject boxBefore = box->toJson();

        if (how == "box"_L1) {
            auto *view = w.findChild<ERView *>(u"view"_s);
            // Centring brings the box into the viewport, and the click point is mapped afterwards.
            // The point (10, 8) is in the box's own coordinates, near its top left corner.
            view->centerOn(box);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->mapFromScene(box->mapToScene(QPointF(10, 8))));
        } else {
            probe.selectExplorerItem(u"table"_s, order);
        }
        // The panel may follow the selection with a delay, so the comparison is retried until it
        // holds or times out. The checks after it then see the state once the choice has taken
        // effect.
        QTRY_COMPARE(probe.detailsEntity(), box);
        QCOMPARE(box->toJson(), boxBefore);
        QCOMPARE(storedRowIds(orders, order), ordersRows);
        // An unchanged diagram is not enough: the choice must not mark the project as changed
        // either.
        QVERIFY(!w.hasUnsavedChanges());

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"chosen-box.json"_s);
        QVERIFY(reopened);
        QCOMPARE(storedRowIds(diagramNamed(MainWindowProbe(*reopened).currentModel(), u"Orders"_s), order),
                 ordersRows);
    }

    // Save settles what it wrote: a column made before it is no new column any more, so
    // choosing its table afterwards adds it to no diagram that leaves it out.
    void savedColumnsAreNoLongerNew()
    {
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(showWindow());
        // action_Save writes to the file that was opened, so a copy in the temporary folder is
        // used and the fixture stays as it is.
        QVERIFY(open(w, m_prompts, copyFixture(u"sample-project.json"_s, m_dir.path())));
        const QString order = u"8b655ffc-9f4f-4fdf-82da-6d010840e7ad"_s;
        TableItem *table = probe.currentModel()->table(order);
        QVERIFY(table);
        // The column is added to the model's table directly, with no box involved, so the Orders
        // diagram has no row for it.
        ColumnItem *made = table->addColumn();
        made->setName(u"shipped_at"_s);
        QVERIFY(w.hasUnsavedChanges());
        trigger(w, "action_Save");
        QVERIFY(waitIdle(w));
        QVERIFY(!w.hasUnsavedChanges());

        // Gathers the column ids of all models, not just the current one, because Save writes the
        // whole project.
        QSet<QString> projectColumns;
        for (const ModelItem *model : probe.project()->models()) {
            for (const TableItem *each : model->tables()) {
                for (const ColumnItem *column : each->columns())
                    projectColumns.insert(column->id());
            }
        }
        QVERIFY(projectColumns.contains(made->id()));
        // Equality works both ways: a missing id would leave a column counted as new, and a
        // surplus one would belong to no column of the project.
        QCOMPARE(probe.settledColumnIds(), projectColumns);

        DiagramItem *orders = diagramNamed(probe.currentModel(), u"Orders"_s);
        const QString ordersRows = storedRowIds(orders, order);
        // Checked after Save and before the choice, so a row that turns up later can be traced to
        // choosing the table.
        QVERIFY(!ordersRows.contains(u"shipped_at"_s));
        probe.selectExplorerItem(u"table"_s, order);
        QTRY_COMPARE(probe.detailsEntity(), probe.findEntityOnScene(order));
        QCOMPARE(storedRowIds(orders, order), ordersRows);
    }

    void keyColumnRemovedFromModel_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("orders");
        // The parent's column goes, so orders keeps customer_id as a plain column and loses just
        // the foreign key. In the second row customer_id itself goes too.
        QTest::newRow("the parent's key column")
            << "c-cust-id" << "orders: id BIGINT!, customer_id BIGINT, total NUMERIC(12,2), note VARCHAR(200) | PK pk_orders(id)";
        QTest::newRow("the child's foreign-key column")
            << "c-customer" << "orders: id BIGINT!, total NUMERIC(12,2), note VARCHAR(200) | PK pk_orders(id)";
    }

    // Removing a key column from the model takes the relationship, its foreign key and its
    // lines on every diagram with it, as deleting the relationship does.
    void keyColumnRemovedFromModel()
    {
        QFETCH(QString, column);
        QFETCH(QString, orders);
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        // Without this check, the tests for an absent edge below would also pass on a fixture that
        // had no such line.
        QVERIFY(storedEdgeAnywhere(probe.currentModel(), u"e-1"_s));
        // The answer is prepared first, since the removal request asks the user before it acts.
        m_prompts.answerAsk(u"Remove from model"_s);
        probe.onColumnRemovalRequested(column);
        // The open scene and the tree must be right at once. The stored diagrams are checked after
        // reopening, where a line left on a diagram that was not open would turn up.
        QVERIFY(!probe.findEdgeOnScene(u"e-1"_s));
        QVERIFY(!treeRow(probe.treeModel(), u"relationship"_s, u"e-1"_s));

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"key-column.json"_s);
        QVERIFY(reopened);
        ModelItem *saved = MainWindowProbe(*reopened).currentModel();
        QVERIFY(!saved->relationship(u"e-1"_s));
        QVERIFY(!storedEdgeAnywhere(saved, u"e-1"_s));
        QCOMPARE(dump(saved->table(u"t-orders"_s)), orders);
    }

    // A table renamed in the tree renames the relationships named after it at once.
    void relationshipNamesFollowATableRename()
    {
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        // Renames the parent table. The relationship is named parent_child, so customers_orders is
        // expected to become clients_orders.
        treeRow(probe.treeModel(), u"table"_s, u"t-customers"_s)->setText(u"clients"_s);
        // No events are processed in between, so the new name has to be there when setText()
        // returns.
        QCOMPARE(treeRow(probe.treeModel(), u"relationship"_s, u"e-1"_s)->text(), u"clients_orders"_s);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"relationship-name.json"_s);
        QVERIFY(reopened);
        MainWindowProbe again(*reopened);
        // The name is stored in the model and shown in the tree, and the two are compared
        // separately so that neither can lag behind.
        QCOMPARE(again.currentModel()->relationship(u"e-1"_s)->name(), u"clients_orders"_s);
        QCOMPARE(treeRow(again.treeModel(), u"relationship"_s, u"e-1"_s)->text(), u"clients_orders"_s);
    }

    // A box dropped from the explorer is the window's selected table: the panel shows it and
    // Add Column adds to it.
    void droppedBoxIsTheSelectedTable()
    {
        MainWindow &w = window();
        MainWindowProbe probe(w);
        QVERIFY(open(w, m_prompts, fixture(u"three-diagrams.json"_s)));
        // A new diagram has no box for customers yet, so the box found below can only come from
        // the drop.
        trigger(w, "action_New_Diagram");
        const QString diagram = probe.currentDiagram()->name();
        probe.onExplorerDropRequested(dropPayload(u"table"_s, u"t-customers"_s), QPointF(0, 0));
        EntityItem *box = probe.findEntityOnScene(u"t-customers"_s);
        // The drop itself must select the box. selectBox() is not used here, as it would hide a
        // missing selection.
        QVERIFY(box && box->isSelected());
        QCOMPARE(probe.detailsEntity(), box);
        QCOMPARE(w.findChild<QLineEdit *>(u"lineEditTable"_s)->text(), u"customers"_s);
        trigger(w, "actionAdd_Column");
        // The customers table has two columns, id and name, so one added column makes three rows.
        // Adding to another table would leave this at two.
        QCOMPARE(box->attributeCount(), 3);

        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"dropped-box.json"_s);
        QVERIFY(reopened);
        const TableItem *customers = MainWindowProbe(*reopened).currentModel()->table(u"t-customers"_s);
        QCOMPARE(customers->columns().size(), 3);
        // The third pair is built from the saved column because its id and name are made by the
        // application. The first two ids come from the fixture and are written out.
        QCOMPARE(storedRowIds(diagramNamed(MainWindowProbe(*reopened).currentModel(), diagram), u"t-customers"_s),
                 u"c-cust-id=id, c-cust-name=name, "_s + customers->columns().at(2)->id() + QLatin1Char('=')
                     + customers->columns().at(2)->name());
    }

    // A box dragged with the mouse onto two lines of other boxes and let go: at the release
    // the lines are routed around it, and Save As and reopening keep those routes.
    void boxDroppedOnOtherLinesKeepsThemClearAfterReopening()
    {
        QJsonObject document = readJson(fixture(u"adoption-diagram.json"_s));
        QJsonArray entities = document.value("entities"_L1).toArray();
        entities.append(QJsonObject{{"id"_L1, u"b-reader"_s},
                                    {"title"_L1, u"reader"_s},
                                    {"x"_L1, 150},
                                    {"y"_L1, 450},
                                    {"attributes"_L1, QJsonArray{QJsonObject{{"name"_L1, u"reader_id"_s},
                                                                             {"type"_L1, u"INTEGER"_s},
                                                                             {"isPrimaryKey"_L1, true},
                                                                             {"isForeignKey"_L1, false},
                                                                             {"isUniqueKey"_L1, false}}}}});
        // entities is a copy, as Qt's JSON arrays are values, so the extended array has to be put
        // back into the document.
        document.insert("entities"_L1, entities);
        QFile file(tempPath(u"lines-under.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(document).toJson());
        file.close();

        MainWindow &w = window();
        QVERIFY(showWindow());
        QVERIFY(open(w, m_prompts, file.fileName()));
        MainWindowProbe probe(w);
        EntityItem *reader = probe.findEntityOnScene(u"b-reader"_s);
        EdgeItem *writes = probe.findEdgeOnScene(u"l-writes"_s);
        EdgeItem *edits = probe.findEdgeOnScene(u"l-edits"_s);
        QVERIFY(reader && writes && edits);
        // Both the route and the box's rectangle are read at each call, so the same test serves
        // before the drag, during it and after the release.
        const auto runsUnder = [reader](const EdgeItem *edge) {
            return routing::countObstacleHits(edge->points, {routing::insetObstacleRect(reader->sceneBoundingRect())}) > 0;
        };
        // The lines start clear of the box, so a hit during the drag is caused by the drag.
        QVERIFY(!runsUnder(writes) && !runsUnder(edits));

        // The box's middle onto the middle of the two lines, in four steps of the mouse.
        auto *view = w.findChild<ERView *>(u"view"_s);
        QWidget *viewport = view->viewport();
        const QPointF grab = reader->mapToScene(QPointF(20, 4));
        // The topmost item at the grab point must be the box itself. A text item there would take
        // the press and the box might not be dragged.
        QCOMPARE(probe.scene()->itemAt(grab, view->transform()), reader);
        // The mean of the four end points. Lines from (0, 0) to (100, 0) and from (0, 20) to (100,
        // 20) would give (50, 10).
        const QPointF middle = (writes->points.first() + writes->points.last() + edits->points.first()
                                + edits->points.last()) / 4;
        const QPoint from = view->mapFromScene(grab);
        // The grab point moves by the way the box's centre has to go. With the centre at (200,
        // 500), the middle at (300, 400) and the grab at (170, 460), the mouse ends at (270, 360).
        const QPoint to = view->mapFromScene(grab + middle - reader->sceneBoundingRect().center());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing gives a quarter, a half, three quarters and then the
            // full way, so the last step lands exactly on the release point.
            const QPoint at = from + (to - from) * step / 4;
            // A move has no button that caused it, hence NoButton, while LeftButton in the held
            // buttons is what makes it a drag.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        // While the button is down the lines are still in their old place, which proves that the
        // box was dropped onto at least one of them and that the release does the routing.
        QVERIFY(runsUnder(writes) || runsUnder(edits));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        // The mouse works in whole pixels, so the box's centre can miss the middle by a fraction.
        // Containing the point is what counts, and it shows that the lines moved and not the box.
        QVERIFY(reader->sceneBoundingRect().contains(middle));
        QVERIFY(!runsUnder(writes));
        QVERIFY(!runsUnder(edits));
        view->centerOn(reader);
        QVERIFY(view->grab().save(testsupport::outputDir(u"tst_editsroundtrip"_s) + u"/box-dropped-on-lines.png"_s));

        // Position and routes are copied before saving, so the comparison is with what the user
        // saw after the release.
        const QPointF readerAt = reader->pos();
        const QList<QPointF> writesRoute = writes->points;
        const QList<QPointF> editsRoute = edits->points;
        std::unique_ptr<MainWindow> reopened = saveAsAndReopen(w, u"lines-under-saved.json"_s);
        QVERIFY(reopened);
        MainWindowProbe again(*reopened);
        QCOMPARE(again.findEntityOnScene(u"b-reader"_s)->pos(), readerAt);
        // The saved points must come back as they were. A new routing on load that gave other
        // points would fail here even if it kept clear of the box.
        QCOMPARE(again.findEdgeOnScene(u"l-writes"_s)->points, writesRoute);
        QCOMPARE(again.findEdgeOnScene(u"l-edits"_s)->points, editsRoute);
    }
};

// Runs each slot, once per data row where a matching _data slot exists. The moc include below is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestEditsRoundTrip)
#include "tst_editsroundtrip.moc"
