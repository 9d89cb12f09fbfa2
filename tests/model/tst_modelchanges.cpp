// Every change of a project's content tells the project, and an edit that puts back the
// value already there tells nothing.
#include "columnitem.h"
#include "constraintitem.h"
#include "diagramitem.h"
#include "modelitem.h"
#include "projectitem.h"
#include "tableitem.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Edit = std::function<void(ModelItem *model, TableItem *table, ColumnItem *column)>;
// Declares the function type to the meta-type system, because addColumn() and QFETCH carry row
// values as typed data. The alias has to come first, as the macro needs a single name to work on.
Q_DECLARE_METATYPE(Edit)

class TestModelChanges : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs one edit with whether the project should hear of it. The edits run on the
    // objects that changesTellTheProject() builds, so the rows expecting silence repeat its
    // literals: "orders" for the table and "BIGINT" for the column type. Changing those literals
    // there turns the silent rows into real changes.
    void changesTellTheProject_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("told");
        // The project is reached through the model's parent, which relies on a project being the
        // QObject parent of its models.
        QTest::newRow("project renamed") << Edit([](ModelItem *model, TableItem *, ColumnItem *) {
            qobject_cast<ProjectItem *>(model->parent())->setName(u"Other"_s);
        }) << true;
        QTest::newRow("same table name again")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *) { table->setName(u"orders"_s); }) << false;
        QTest::newRow("table renamed")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *) { table->setName(u"sales"_s); }) << true;
        QTest::newRow("column renamed")
            << Edit([](ModelItem *, TableItem *, ColumnItem *column) { column->setName(u"key"_s); }) << true;
        QTest::newRow("same column type again")
            << Edit([](ModelItem *, TableItem *, ColumnItem *column) { column->setDataType(u"BIGINT"_s); }) << false;
        QTest::newRow("column retyped")
            << Edit([](ModelItem *, TableItem *, ColumnItem *column) { column->setDataType(u"VARCHAR(20)"_s); }) << true;
        QTest::newRow("column added")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *) { table->addColumn(); }) << true;
        QTest::newRow("column removed")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *column) { table->removeColumn(column->id()); }) << true;
        // The table has a single column, so a list holding just its id is already the current
        // order.
        QTest::newRow("columns in the same order")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *column) { table->reorderColumns({column->id()}); })
            << false;
        // The constraint starts with the column listed once. Listing it twice gives a different
        // list, [id, id] instead of [id], so a change is due although no second column exists.
        QTest::newRow("constraint columns set") << Edit([](ModelItem *, TableItem *table, ColumnItem *column) {
            table->constraints().first()->setColumns({column->id(), column->id()});
        }) << true;
        QTest::newRow("unknown constraint removed")
            << Edit([](ModelItem *, TableItem *table, ColumnItem *) { table->removeConstraint(u"none"_s); }) << false;
        QTest::newRow("table removed")
            << Edit([](ModelItem *model, TableItem *table, ColumnItem *) { model->removeTable(table->id()); }) << true;
        // The id belongs to a table that is already there, so the call finds it and creates
        // nothing.
        QTest::newRow("existing table ensured")
            << Edit([](ModelItem *model, TableItem *table, ColumnItem *) { model->ensureTable(table->id()); }) << false;
        // A new diagram has an empty stored document, so even a key with an empty array is a
        // difference.
        QTest::newRow("stored diagram written") << Edit([](ModelItem *model, TableItem *, ColumnItem *) {
            model->diagrams().first()->setSceneJson({{u"entities"_s, QJsonArray{}}});
        }) << true;
        QTest::newRow("dialect chosen")
            << Edit([](ModelItem *model, TableItem *, ColumnItem *) { model->setDialect(u"Oracle"_s); }) << true;
    }

    void changesTellTheProject()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, told);
        ProjectItem project;
        ModelItem *model = project.addModel();
        model->setDialect(u"PostgreSQL"_s);
        model->addDiagram();
        TableItem *table = model->addTable();
        table->setName(u"orders"_s);
        ColumnItem *column = table->addColumn();
        column->setName(u"id"_s);
        column->setDataType(u"BIGINT"_s);
        table->addConstraint()->setColumns({column->id()});

        // The spy is attached after the setup, since the setup calls are changes themselves and
        // would make the silent rows fail.
        QSignalSpy changed(&project, &ProjectItem::changed);
        edit(model, table, column);
        // Only whether a signal came is compared, not how many, so an edit may tell the project
        // several times and still pass.
        QCOMPARE(!changed.isEmpty(), told);
    }
};

QTEST_GUILESS_MAIN(TestModelChanges)
#include "tst_modelchanges.moc"
