// Where typing goes: a column added from the tool button takes the keys typed next, and a
// box whose cell is clicked is the table the details panel shows.
#include "columnitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"
#include "modelitem.h"
#include "singlelinetextitem.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

using namespace projecttest;

namespace {

// Gives the first match in the model's order, or null when no table has that name. The model keeps
// ownership.
TableItem *tableNamed(ModelItem *model, const QString &name)
{
    for (TableItem *table : model->tables()) {
        if (table->name() == name)
            return table;
    }
    return nullptr;
}

// qgraphicsitem_cast yields null for items of another type, so lines and the text items inside
// boxes are passed over.
EntityItem *boxOf(ERScene *scene, const QString &id)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *entity = qgraphicsitem_cast<EntityItem *>(item);
        if (entity && entity->id() == id)
            return entity;
    }
    return nullptr;
}

// Keys as a user types them: to whichever widget has the keyboard focus at each key.
void type(const QString &text)
{
    // The focus widget is asked for again at each key, so if one key moves the focus the rest of
    // the word follows it there. Text must be Latin-1, as toLatin1() turns other characters into
    // 0.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

} // namespace

class TestEditingFocus : public WindowTestCase
{
    Q_OBJECT

private:
    ERView *view() { return window().findChild<ERView *>(QStringLiteral("view")); }
    QTreeView *tree() { return window().findChild<QTreeView *>(QStringLiteral("treeViewProject")); }

    bool openSample()
    {
        window().resize(1400, 900);
        if (!showWindow())
            return false;
        // QApplication::focusWidget() is null while no window of the application is active, and
        // type() and press() send their keys to it.
        QApplication::setActiveWindow(&window());
        return open(window(), m_prompts, fixture(QStringLiteral("sample-project.json")));
    }

    // A left click where the cell is drawn.
    void clickCell(SingleLineTextItem *cell)
    {
        // A failed check returns from this helper alone, before the null cell is used; the calling
        // test goes on to its own checks.
        QVERIFY(cell);
        // Scrolling comes before the mapping, because the click point is in viewport coordinates
        // and would be stale after a scroll.
        view()->ensureVisible(cell);
        const QPoint at = view()->mapFromScene(cell->sceneBoundingRect().center());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void addColumnFromToolButtonTakesTheTypedName()
    {
        QVERIFY(openSample());
        TableItem *customer = tableNamed(probe().currentModel(), QStringLiteral("customer"));
        QVERIFY(customer);
        // Kept to show at the end that none of the typed keys landed in the project name editor.
        const QString projectName = probe().project()->name();
        // The tree shows the proxy, so the source index of the item has to be mapped before the
        // view can use it.
        const QModelIndex row = probe().treeProxy()->mapFromSource(
            probe().findTreeItem(ExplorerKind::Table, customer->id())->index());
        QVERIFY(row.isValid());
        tree()->scrollTo(row);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(row).center());
        // The keyboard focus starts in the tree, so the name reaches the new column only if the
        // button moves the focus.
        QCOMPARE(QApplication::focusWidget(), tree());
        QCOMPARE(probe().detailsEntity(), boxOf(probe().scene(), customer->id()));

        QTest::mouseClick(window().findChild<QToolButton *>(QStringLiteral("toolButtonAddColumn")), Qt::LeftButton);
        type(QStringLiteral("phone"));
        press(Qt::Key_Tab);
        type(QStringLiteral("TEXT"));
        // Return in the last row ends it and starts the next one, as it does in the box.
        press(Qt::Key_Return);

        const ColumnItem *phone = customer->columnByName(QStringLiteral("phone"));
        QVERIFY(phone);
        QCOMPARE(phone->dataType(), QStringLiteral("TEXT"));
        QCOMPARE(probe().project()->name(), projectName);
        QCOMPARE(window().findChild<QLineEdit *>(QStringLiteral("editProjectName"))->text(), projectName);
        QVERIFY(window().grab().save(testsupport::outputDir(QStringLiteral("tst_editingfocus"))
                                     + QStringLiteral("/add-column.png")));
    }

    // The title, a name cell and a type cell of a box that was not selected.
    void clickedCellMakesItsBoxTheShownTable_data()
    {
        // Columns of the data: the table whose box is clicked, the row within its cells, and
        // whether the type or the name cell of that row is meant.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row"); // -1: the title
        QTest::addColumn<bool>("typeCell");
        QTest::newRow("title") << "address" << -1 << false;
        QTest::newRow("name cell") << "order" << 1 << false;
        QTest::newRow("type cell") << "loyalty_card" << 0 << true;
    }

    void clickedCellMakesItsBoxTheShownTable()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(bool, typeCell);
        QVERIFY(openSample());
        // Another box is the shown table first.
        EntityItem *customer = boxOf(probe().scene(), tableNamed(probe().currentModel(), QStringLiteral("customer"))->id());
        // None of the data rows uses customer, so the later checks cannot pass on the selection
        // made here.
        customer->setSelected(true);
        QCOMPARE(probe().tableDetails()->entity(), customer);
        TableItem *chosen = tableNamed(probe().currentModel(), table);
        EntityItem *box = boxOf(probe().scene(), chosen->id());
        QVERIFY(box);
        // For "order", 1, false this is the second name cell. value() gives null for a row out of
        // range, which clickCell() reports.
        SingleLineTextItem *cell = row < 0 ? box->titleText_ : (typeCell ? box->typeItems : box->nameItems).value(row);

        clickCell(cell);

        QVERIFY(cell->hasFocus());
        QCOMPARE(probe().detailsEntity(), box);
        QCOMPARE(probe().tableDetails()->table(), chosen);
        // The list must equal the one box, so customer has to be deselected and the cell itself
        // must not count as selected.
        QCOMPARE(probe().scene()->selectedItems(), QList<QGraphicsItem *>{box});
        const QModelIndexList rows = tree()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().data(ExplorerIdRole).toString(), chosen->id());
        // The data tag names the picture, with spaces as dashes: "name cell" is saved as
        // name-cell.png.
        QVERIFY(window().grab().save(testsupport::outputDir(QStringLiteral("tst_editingfocus")) + QLatin1Char('/')
                                     + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                     + QStringLiteral(".png")));
    }
};

QTEST_MAIN(TestEditingFocus)
#include "tst_editingfocus.moc"
