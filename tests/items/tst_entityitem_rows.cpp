// Attribute rows of the entity box: merging, naming, key type propagation, the rows of
// relationship edges and every kind of removal.
#include "edgeitem.h"
#include "entityitem.h"
#include "entitytestutil.h"
#include "dialectcatalog.h"
#include "erscene.h"
#include "singlelinetextitem.h"
#include "slotitem.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QGraphicsView>
#include <QSet>
#include <QJsonObject>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using entitytest::Row;
using entitytest::addBox;
using entitytest::names;

// Tests the attribute rows of EntityItem against real EdgeItems in a real ERScene. A test builds
// its boxes with addBox, makes one change or a chain of them, then compares row names in order,
// flags, types and signal counts. Exact signal counts matter as much as the rows, since the row
// operations differ in whether they emit at all.
class tst_EntityItemRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase runs once, while init and cleanup run around
    // each test, and around each data row of a test that has a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data only fills the table for the test of the same name; renaming one of
    // the pair without the other breaks the link.
    void namesTrimAndBlank_data();
    void namesTrimAndBlank();
    void makeUniqueNameSkipsTaken();
    void addingAnExistingNameMerges();
    void renameMakesUnique();
    void namesFoundAfterEveryRowChange_data();
    void namesFoundAfterEveryRowChange();
    void lastVisibleRowFollowsChanges_data();
    void lastVisibleRowFollowsChanges();
    void updateAttributeFromModel();
    void outOfRangeAndForeignCellsAreIgnored();

    void keyTypeFollowsChainByNameAndOrdinal();
    void keyTypeCycleEnds();

    void lastRowThroughCellBecomesKeyRow();
    void removeAttributeLeavesTableEmpty();
    void removingPrimaryKeyDeletesOutgoingEdges();
    void selfRelationshipRowsRemoveCleanly();
    void foreignKeyRowOfEdgeRemovedByName();
    void moveAttributeKeepsActiveRow_data();
    void moveAttributeKeepsActiveRow();
    void removeAttributesKeepsActiveRow_data();
    void removeAttributesKeepsActiveRow();
    void inheritAttributesOnce();
    void structureSignalsPerOperation();

    void rowRemovedFromItsOwnEditingFinished();
    void boxDeletedWithEdgesAttached();

private:
    // Owned by the fixture: made in init, deleted in cleanup together with the items still in it.
    // A test may delete a box itself, because an item leaves its scene when destroyed.
    ERScene *m_scene = nullptr;
};

void tst_EntityItemRows::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, so none of them runs with a fallback font.
    QVERIFY(!testsupport::registerBundledMonoFont().isEmpty());
}

void tst_EntityItemRows::init()
{
    // The theme outlives a single test, so it is set again before the new scene and its items
    // exist.
    ThemeManager::instance()->setTheme(ThemeKind::Light);
    m_scene = new ERScene;
}

void tst_EntityItemRows::cleanup()
{
    delete m_scene;
    m_scene = nullptr;
    // No event loop runs between tests, so objects released with deleteLater would pile up. This
    // call destroys them now; the null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_EntityItemRows::namesTrimAndBlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("blanks") << QStringLiteral("   ") << QString() << true;
    QTest::newRow("tab and newline") << QStringLiteral("\t\n") << QString() << true;
    // No-break space, em space and the next-line control all count as trailing space, so only "id"
    // is left.
    QTest::newRow("trailing unicode spaces")
        << QStringLiteral("id\u00a0\u2003\u0085") << QStringLiteral("id") << false;
    QTest::newRow("leading blank stays") << QStringLiteral(" id ") << QStringLiteral(" id") << false;
    // The two functions measure differently: a zero-width joiner is not trimmed, yet a text made
    // only of it is blank. An empty result of rightTrimmed is therefore no substitute for
    // isBlankText.
    QTest::newRow("zero-width joiner only") << QStringLiteral("\u200d") << QStringLiteral("\u200d") << true;
    // Trimming stops at the zero-width space, so just the last blank goes and the leading one
    // stays.
    QTest::newRow("joiner and blanks") << QStringLiteral(" \u200d\u200b ") << QStringLiteral(" \u200d\u200b") << true;
    QTest::newRow("letter") << QStringLiteral("a") << QStringLiteral("a") << false;
    // This letter takes two UTF-16 units, neither of which is a letter by itself; the text must
    // still not count as blank.
    QTest::newRow("astral letter") << QStringLiteral("\U0001D400") << QStringLiteral("\U0001D400") << false;
}

void tst_EntityItemRows::namesTrimAndBlank()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(bool, blank);
    QCOMPARE(EntityItem::rightTrimmed(text), trimmed);
    QCOMPARE(EntityItem::isBlankText(text), blank);
}

void tst_EntityItemRows::makeUniqueNameSkipsTaken()
{
    const QStringList taken{QStringLiteral("column_3"), QStringLiteral("column_4")};
    // The search starts at the given number and goes up: 3 and 4 are taken, so 5 is used.
    QCOMPARE(EntityItem::makeUniqueName(QStringLiteral("column_"), 3, taken), QStringLiteral("column_5"));
    // Numbers start at 1 at the lowest: a start of 0 gives column_1, and the -5 below gives t_1.
    QCOMPARE(EntityItem::makeUniqueName(QStringLiteral("column_"), 0, taken), QStringLiteral("column_1"));
    QCOMPARE(EntityItem::makeUniqueName(QStringLiteral("t_"), -5, {}), QStringLiteral("t_1"));

    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"b", "INT"}, {"b_2", "INT"}});
    // A taken name gets a suffix counted from 2. Both b and b_2 exist, so the result is b_3.
    QCOMPARE(box->uniqueName(QStringLiteral("b")), QStringLiteral("b_3"));
    // Trailing blanks are dropped before the lookup; otherwise "b  " would pass as a free name.
    // Case is kept, so B is free beside b.
    QCOMPARE(box->uniqueName(QStringLiteral("b  ")), QStringLiteral("b_3"));
    QCOMPARE(box->uniqueName(QStringLiteral("B")), QStringLiteral("B"));
}

void tst_EntityItemRows::addingAnExistingNameMerges()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"id", "INT", true}});
    // Both ids are put on the row directly, to show below that a merge changes type and flags but
    // leaves the row's links to its column and edge alone.
    box->attributes[0].columnId = QStringLiteral("col-1");
    box->attributes[0].fkEdgeId = QStringLiteral("edge-1");
    QSignalSpy structure(box, &EntityItem::structureChanged);

    // Foreign key only: the key flag stays.
    box->addAttributeRow(QStringLiteral("id \u00a0"), QStringLiteral("BIGINT"), false, false, true, false);
    QCOMPARE(box->attributeCount(), 1);
    // The name lost its trailing blanks and matched row 0. Although no row was added, the merge
    // counts as one structural change.
    QCOMPARE(structure.count(), 1);
    const EntityItem::Attribute &a = box->attributes.first();
    QVERIFY(a.isPrimaryKey && a.isForeignKey && a.isKey && !a.isUniqueKey);
    QCOMPARE(a.type, QStringLiteral("BIGINT"));
    // The cell must follow the stored type; the two are separate copies and the merge has to write
    // both.
    QCOMPARE(box->typeItems.first()->toPlainText(), QStringLiteral("BIGINT"));
    QCOMPARE(a.columnId, QStringLiteral("col-1"));
    QCOMPARE(a.fkEdgeId, QStringLiteral("edge-1"));
    QVERIFY(box->nameItems.first()->font().italic());

    // Any other combination replaces all three flags.
    box->addAttributeRow(QStringLiteral("id"), QStringLiteral("INT"), false, true, false, false);
    QVERIFY(!box->attributes.first().isPrimaryKey);
    QVERIFY(box->attributes.first().isUniqueKey);
    QVERIFY(!box->attributes.first().isForeignKey);
    // The primary and foreign flags are gone by now, so the unique flag alone is enough to keep
    // isKey set.
    QVERIFY(box->attributes.first().isKey);
    QCOMPARE(structure.count(), 2);

    // Names compare case-sensitively; inherited counts for views only.
    box->addAttributeRow(QStringLiteral("ID"), QStringLiteral("INT"), false, false, false, true);
    QCOMPARE(box->attributeCount(), 2);
    // The call passed true for inherited, but on a table the flag is dropped.
    QVERIFY(!box->attributes.last().inherited);
}

void tst_EntityItemRows::renameMakesUnique()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "INT"}, {"b", "INT"}, {"b_2", "INT"}});
    QSignalSpy edited(box, &EntityItem::attributeEdited);
    box->renameAttribute(0, QStringLiteral("b"));
    // The wish "b" is taken and so is b_2, which makes b_3. The row keeps its place and its cell
    // shows the name actually given, not the one asked for.
    QCOMPARE(box->attributeName(0), QStringLiteral("b_3"));
    QCOMPARE(box->nameItems.at(0)->toPlainText(), QStringLiteral("b_3"));
    QCOMPARE(edited.count(), 1);
    // The signal carries the row, the old name, the final unique name and the type. A listener
    // must use the third value, since it can differ from the name requested.
    QCOMPARE(edited.first(), QVariantList({0, QStringLiteral("a"), QStringLiteral("b_3"), QStringLiteral("INT")}));

    // Four renames that do nothing: a blank name, the row's present name, the same name with
    // trailing blanks, and a row past the end. A row's own name must not count as taken here, or
    // renaming to it would add a suffix.
    box->renameAttribute(0, QStringLiteral("   "));
    box->renameAttribute(0, QStringLiteral("b_3"));
    box->renameAttribute(0, QStringLiteral("b_3  "));
    box->renameAttribute(7, QStringLiteral("x"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(names(box), QStringList({"b_3", "b", "b_2"}));
}

void tst_EntityItemRows::namesFoundAfterEveryRowChange_data()
{
    // Rows a, b, c, d; then one change; then "b" and "x" are added again: a name a row
    // has merges into that row, a name no row has makes a new row.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // Traced: the rename gives a, x, c, d. Adding b finds no such row and appends one; adding x
    // merges into row 1.
    QTest::newRow("rename b to x") << "rename" << QStringList{"a", "x", "c", "d", "b"};
    QTest::newRow("row b removed") << "remove" << QStringList{"a", "c", "d", "b", "x"};
    QTest::newRow("b moved to the end") << "move" << QStringList{"a", "c", "d", "b", "x"};
    QTest::newRow("b updated from the model as x") << "update" << QStringList{"a", "x", "c", "d", "b"};
    // Reading replaces the rows instead of adding to them: d, c, b, a come in, b merges into row 2
    // and x is appended.
    QTest::newRow("rows read anew") << "read" << QStringList{"d", "c", "b", "a", "x"};
    QTest::newRow("row edited in place to x") << "edit" << QStringList{"a", "x", "c", "d", "b"};
}

void tst_EntityItemRows::namesFoundAfterEveryRowChange()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    EntityItem *box = addBox(m_scene, "t", {{"a", "INT", true}, {"b", "TEXT"}, {"c", "TEXT"}, {"d", "TEXT"}});
    // Looks up a name before the change. Should the box keep an index of its names, it is filled
    // at this point, and a change that failed to renew it would show in the additions below.
    QCOMPARE(box->uniqueName("c"), QStringLiteral("c_2"));
    if (change == "rename") {
        box->renameAttribute(1, "x");
    } else if (change == "remove") {
        box->removeAttribute(1);
    } else if (change == "move") {
        // The target is the index after the move, so 1 to 3 gives a, c, d, b.
        box->moveAttribute(1, 3);
    } else if (change == "update") {
        box->updateAttribute(1, QString(), "x", "TEXT", false, false, false);
    } else if (change == "read") {
        QJsonArray rows;
        for (const char *name : {"d", "c", "b", "a"})
            rows.append(QJsonObject{{"name", name}, {"type", "TEXT"}});
        box->fromJson(QJsonObject{{"title", "t"}, {"attributes", rows}});
    } else if (change == "edit") {
        // Plays an edit in place without focus or keys: the cell already holds the new text when
        // the handler runs, and the handler has to take the name from the cell.
        SingleLineTextItem *cell = box->nameItems.at(1);
        cell->setPlainText("x");
        box->onAttributeEditingFinished(cell);
    }
    box->addAttributeRow("b", "BIGINT", false, false, false, false);
    box->addAttributeRow("x", "BIGINT", false, false, false, false);
    QCOMPARE(names(box), expected);
    // Every name is there once, and a merge took the new type.
    QCOMPARE(QSet<QString>(expected.cbegin(), expected.cend()).size(), expected.size());
    // Holds in both kinds of case: x is either a TEXT row that took the new type in the merge or a
    // row just added as BIGINT.
    QCOMPARE(box->attributeType(int(expected.indexOf("x"))), QStringLiteral("BIGINT"));
    QCOMPARE(box->uniqueName("x"), QStringLiteral("x_2"));
}

void tst_EntityItemRows::lastVisibleRowFollowsChanges_data()
{
    // Rows k (key), a, b, f (foreign key); the last visible row after a change.
    QTest::addColumn<int>("perspective");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("lastVisible");
    QTest::newRow("full") << int(Full) << "" << "f";
    QTest::newRow("full, row added") << int(Full) << "add" << "n";
    QTest::newRow("full, last row removed") << int(Full) << "remove last" << "b";
    QTest::newRow("full, last row moved up") << int(Full) << "move last up" << "b";
    // The new row n has no key, so this perspective hides it and f stays last. With primary keys
    // only, k is the last one; with names only, no row is visible and none may be marked.
    QTest::newRow("keys, row added") << int(NamePrimaryForeign) << "add" << "f";
    QTest::newRow("primary, row added") << int(NamePrimary) << "add" << "k";
    QTest::newRow("name only, row added") << int(NameOnly) << "add" << "";
    QTest::newRow("keys, then full") << int(NamePrimaryForeign) << "full" << "f";
}

void tst_EntityItemRows::lastVisibleRowFollowsChanges()
{
    QFETCH(int, perspective);
    QFETCH(QString, change);
    QFETCH(QString, lastVisible);
    EntityItem *box = addBox(m_scene, "t", {});
    // Set while the box is still empty, so the rows added next must be shown or hidden, and the
    // last-row mark moved, as part of their own addition.
    box->setPerspective(perspective);
    for (const Row &row : QList<Row>{{"k", "INT", true}, {"a", "TEXT"}, {"b", "TEXT"}, {"f", "INT", false, false, true}})
        box->addAttributeRow(row.name, row.type, row.pk, row.uk, row.fk, false);
    if (change == "add")
        box->addAttributeRow("n", "TEXT", false, false, false, false);
    else if (change == "remove last")
        box->removeAttribute(3);
    else if (change == "move last up")
        box->moveAttribute(3, 0);
    else if (change == "full")
        box->setPerspective(Full);

    // Gathers all marked rows and does not stop at the first, so a mark left behind on an earlier
    // row fails the comparison too.
    QStringList marked;
    for (int row = 0; row < box->attributeCount(); ++row) {
        // Name and type cell of a row hold the mark separately and must agree.
        QCOMPARE(box->nameItems.at(row)->isLastRow(), box->typeItems.at(row)->isLastRow());
        if (box->nameItems.at(row)->isLastRow())
            marked.append(box->attributeName(row));
    }
    QCOMPARE(marked, lastVisible.isEmpty() ? QStringList() : QStringList{lastVisible});
}

void tst_EntityItemRows::updateAttributeFromModel()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "INT"}, {"b", "INT"}});
    QSignalSpy structure(box, &EntityItem::structureChanged);
    QSignalSpy edited(box, &EntityItem::attributeEdited);

    // The arguments are row, column id, name, type and three flags. A blank name keeps the old
    // one, while the type and column id of the same call are still taken.
    box->updateAttribute(0, QStringLiteral("col-a"), QStringLiteral("  "), QStringLiteral("TEXT"),
                         false, false, false);
    QCOMPARE(box->attributeName(0), QStringLiteral("a"));
    QCOMPARE(box->attributeType(0), QStringLiteral("TEXT"));
    QCOMPARE(box->attributeColumnId(0), QStringLiteral("col-a"));

    // An empty column id keeps the stored one. The name loses its blanks on both sides, unlike
    // with rightTrimmed, and b is taken by row 1, so the row becomes b_2.
    box->updateAttribute(0, QString(), QStringLiteral(" b "), QStringLiteral("TEXT"), true, false, false);
    QCOMPARE(box->attributeColumnId(0), QStringLiteral("col-a"));
    QCOMPARE(box->attributeName(0), QStringLiteral("b_2"));
    QVERIFY(box->isAttributePrimaryKey(0));
    // The flag reaches the cell as well: a primary key name is drawn bold.
    QCOMPARE(box->nameItems.at(0)->font().weight(), QFont::Bold);

    // A row an edge made stays a foreign key, whatever the model says.
    box->setAttributeForeignKey(1, QStringLiteral("edge-1"));
    box->updateAttribute(1, QString(), QStringLiteral("b"), QStringLiteral("INT"), false, false, false);
    QVERIFY(box->isAttributeForeignKey(1));
    box->updateAttribute(9, QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), true, true, true);

    // Updates that come from the model are silent on both signals, even when name, type or key
    // flags change. A listener that writes edits back to the model is thus not set off by them.
    // The call for row 9 changed nothing.
    QCOMPARE(structure.count(), 0);
    QCOMPARE(edited.count(), 0);
}

void tst_EntityItemRows::outOfRangeAndForeignCellsAreIgnored()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "INT"}});
    EntityItem *other = addBox(m_scene, QStringLiteral("o"), {{"x", "INT"}});
    QSignalSpy structure(box, &EntityItem::structureChanged);
    // The box has one row, so 1 is the index just past the end. Setters must do nothing, and
    // getters return an empty name or false.
    for (int row : {-1, 1, 100}) {
        box->removeAttribute(row);
        box->setAttributeType(row, QStringLiteral("X"));
        box->setAttributeKeyFlags(row, true, true);
        box->setAttributeForeignKey(row, QStringLiteral("e"));
        box->setAttributeColumnId(row, QStringLiteral("c"));
        box->moveAttribute(row, 0);
        QCOMPARE(box->attributeName(row), QString());
        QCOMPARE(box->isAttributePrimaryKey(row), false);
        QCOMPARE(box->isRowVisible(row), false);
    }
    QVERIFY(!box->removeAttributeOfTextItem(nullptr));
    // A cell belongs to a row only if it is one of this box's name or type cells. A cell of
    // another box and the box's own title are both refused with false.
    QVERIFY(!box->removeAttributeOfTextItem(other->nameItems.first()));
    QVERIFY(!box->removeAttributeOfTextItem(box->titleText_));
    QCOMPARE(box->rowIndexOfTextItem(box->titleText_), -1);
    box->removeAttributeByName(QStringLiteral("missing"));
    // Inheriting is for views; box is a table, so the call adds nothing. The null edge in the two
    // calls below must be tolerated as well.
    box->inheritAttributesFrom(other, QStringLiteral("e"));
    box->highlightEdgeAttributes(nullptr, true);
    QCOMPARE(box->foreignKeyRowsForEdge(nullptr), QList<int>());
    QCOMPARE(names(box), QStringList({"a"}));
    QCOMPARE(structure.count(), 0);

    // The reverse case: a view takes no foreign key row, and it cannot inherit from itself or from
    // null.
    EntityItem *view = addBox(m_scene, QStringLiteral("v"), {}, QPointF(), true);
    view->addForeignKeyAttribute(QStringLiteral("x"), QStringLiteral("INT"), QStringLiteral("e"), QString());
    view->inheritAttributesFrom(view, QStringLiteral("e"));
    view->inheritAttributesFrom(nullptr, QStringLiteral("e"));
    QCOMPARE(view->attributeCount(), 0);
}

void tst_EntityItemRows::keyTypeFollowsChainByNameAndOrdinal()
{
    EntityItem *a = addBox(m_scene, QStringLiteral("a"), {{"id", "INT", true}});
    EntityItem *b = addBox(m_scene, QStringLiteral("b"), {{"b_id", "INT", true}}, QPointF(300, 0));
    EntityItem *c = addBox(m_scene, QStringLiteral("c"), {{"c_id", "INT", true}}, QPointF(600, 0));
    // With true as third argument the edge copies the parent's key into a new row of the child,
    // which is why b gains "id" without an explicit addition.
    auto *ab = new EdgeItem(a, b, true);
    m_scene->addItem(ab);
    QCOMPARE(names(b), QStringList({"b_id", "id"}));
    // b's copy of a's key is part of b's key, and c copies both.
    b->setAttributeKeyFlags(1, true, false);
    auto *bc = new EdgeItem(b, c, true);
    m_scene->addItem(bc);
    QCOMPARE(names(c), QStringList({"c_id", "b_id", "id"}));

    QSignalSpy editedB(b, &EntityItem::attributeEdited);
    QSignalSpy editedC(c, &EntityItem::attributeEdited);
    // The new type travels a.id to row 1 of b to row 2 of c. The second hop needs b's copy to be a
    // primary key. Row 1 of c comes from b_id and keeps INT, and each child reports one edit.
    a->setAttributeType(0, QStringLiteral("BIGINT"));
    QCOMPARE(b->attributeType(1), QStringLiteral("BIGINT"));
    QCOMPARE(c->attributeType(2), QStringLiteral("BIGINT"));
    QCOMPARE(c->attributeType(1), QStringLiteral("INT"));
    QCOMPARE(editedB.count(), 1);
    QCOMPARE(editedC.count(), 1);

    // By ordinal: the child row no longer carries the key's name.
    c->renameAttribute(1, QStringLiteral("parent_key"));
    // b_id is the first key column of b, and parent_key is the first row that edge bc made in c.
    // With no name to match, this shared position decides, and the row matched by name is left
    // alone.
    b->setAttributeType(0, QStringLiteral("UUID"));
    QCOMPARE(c->attributeType(1), QStringLiteral("UUID"));
    QCOMPARE(c->attributeType(2), QStringLiteral("BIGINT"));

    // Setting the same type again stops at once.
    editedC.clear();
    a->setAttributeType(0, QStringLiteral("BIGINT"));
    // A type equal to the present one ends the propagation at the first box, so c hears nothing.
    QCOMPARE(editedC.count(), 0);
}

void tst_EntityItemRows::keyTypeCycleEnds()
{
    EntityItem *a = addBox(m_scene, QStringLiteral("a"), {{"id", "INT", true}});
    EntityItem *b = addBox(m_scene, QStringLiteral("b"), {{"id", "INT", true}}, QPointF(300, 0));
    // a.id -> b.id and b.id -> a.id, both keys: a cycle of key to key.
    auto *ab = new EdgeItem(a, b, false);
    auto *ba = new EdgeItem(b, a, false);
    m_scene->addItem(ab);
    m_scene->addItem(ba);
    // The row takes the id of the edge that comes into its box: ba ends at a, ab ends at b.
    // Swapped ids would not close the cycle.
    a->setAttributeForeignKey(0, ba->id);
    b->setAttributeForeignKey(0, ab->id);
    QVERIFY(a->isAttributePrimaryKey(0) && a->isAttributeForeignKey(0));

    // And a self-relationship on a whose foreign key is also its key.
    auto *self = new EdgeItem(a, a, true);
    m_scene->addItem(self);
    // The self-relationship appends its row last, so with one row before it the index is 1.
    const int selfRow = a->attributeCount() - 1;
    a->setAttributeKeyFlags(selfRow, true, false);

    // The change goes round from a.id to b.id and back to a.id, and also to the
    // self-relationship's row. It can end because a row that already has the type passes nothing
    // on; without that stop the calls would never return.
    a->setAttributeType(0, QStringLiteral("BIGINT"));
    QCOMPARE(b->attributeType(0), QStringLiteral("BIGINT"));
    QCOMPARE(a->attributeType(0), QStringLiteral("BIGINT"));
    QCOMPARE(a->attributeType(selfRow), QStringLiteral("BIGINT"));
}

void tst_EntityItemRows::lastRowThroughCellBecomesKeyRow()
{
    // Set before the removal, because the type of the refilled key row is taken from the scene's
    // dialect.
    m_scene->dialect = QStringLiteral("PostgreSQL");
    EntityItem *box = addBox(m_scene, QStringLiteral("orders"), {{"only", "TEXT"}});
    QSignalSpy structure(box, &EntityItem::structureChanged);
    QVERIFY(box->removeAttributeOfTextItem(box->typeItems.first()));
    // Emptying a table through a cell refills it with a primary key named after the title: orders
    // gives orders_id. The removal and the refill together emit one signal.
    QCOMPARE(names(box), QStringList({"orders_id"}));
    QCOMPARE(box->attributeType(0), defaultKeyTypeForDialect(QStringLiteral("PostgreSQL")));
    // Also pins the literal type; the comparison with the catalog alone would pass whatever the
    // catalog returned.
    QCOMPARE(box->attributeType(0), QStringLiteral("BIGINT"));
    QVERIFY(box->isAttributePrimaryKey(0));
    QCOMPARE(structure.count(), 1);

    // Outside a diagram scene the key type is that of no dialect.
    EntityItem loose(QStringLiteral("loose"), QSizeF(150, 70));
    loose.addAttributeRow(QStringLiteral("x"), QStringLiteral("INT"), false, false, false, false);
    loose.removeAttributeByName(QStringLiteral("x"));
    QCOMPARE(names(&loose), QStringList({"loose_id"}));
    QCOMPARE(loose.attributeType(0), defaultKeyTypeForDialect(QString()));

    // A view stays empty.
    EntityItem *view = addBox(m_scene, QStringLiteral("v"), {{"x", "INT"}}, QPointF(), true);
    // The result tells whether the cell's row was found and removed, not whether rows are left.
    QVERIFY(view->removeAttributeOfTextItem(view->nameItems.first()));
    QCOMPARE(view->attributeCount(), 0);
}

void tst_EntityItemRows::removeAttributeLeavesTableEmpty()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"id", "INT", true}});
    QSignalSpy structure(box, &EntityItem::structureChanged);
    // Removal by index does not refill the table, unlike removal by name or through a cell. A
    // caller that needs a key row must not use this one on the last row.
    box->removeAttribute(0);
    QCOMPARE(box->attributeCount(), 0);
    QCOMPARE(box->nameItems.size(), 0);
    QCOMPARE(structure.count(), 1);
    QCOMPARE(box->rect.height(), 40.0);
}

void tst_EntityItemRows::removingPrimaryKeyDeletesOutgoingEdges()
{
    EntityItem *parent = addBox(m_scene, QStringLiteral("p"), {{"id", "INT", true}, {"name", "TEXT"}});
    EntityItem *child1 = addBox(m_scene, QStringLiteral("c1"), {{"c1_id", "INT", true}, {"x", "TEXT"}},
                                QPointF(300, 0));
    EntityItem *child2 = addBox(m_scene, QStringLiteral("c2"), {{"c2_id", "INT", true}}, QPointF(0, 300));
    // A QPointer turns null when its object is destroyed, so the edges can be checked after the
    // box has deleted them.
    QPointer<EdgeItem> e1 = new EdgeItem(parent, child1, true);
    QPointer<EdgeItem> e2 = new EdgeItem(parent, child2, true);
    m_scene->addItem(e1);
    m_scene->addItem(e2);
    QCOMPARE(names(child1), QStringList({"c1_id", "x", "id"}));
    QCOMPARE(names(child2), QStringList({"c2_id", "id"}));
    // An incoming edge of the parent survives.
    EntityItem *grand = addBox(m_scene, QStringLiteral("g"), {{"g_id", "INT", true}}, QPointF(-300, 0));
    // This edge ends at parent and adds the row g_id there, which has to outlive the removal of
    // parent's own key.
    QPointer<EdgeItem> incoming = new EdgeItem(grand, parent, true);
    m_scene->addItem(incoming);

    QSignalSpy structure(parent, &EntityItem::structureChanged);
    // Removing the key deletes the two edges that start here, and with them their rows in both
    // children. No key row is added, since name and g_id remain.
    parent->removeAttributeByName(QStringLiteral("id"));
    QVERIFY(e1.isNull());
    QVERIFY(e2.isNull());
    QVERIFY(!incoming.isNull());
    QCOMPARE(names(child1), QStringList({"c1_id", "x"}));
    QCOMPARE(names(child2), QStringList({"c2_id"}));
    QCOMPARE(names(parent), QStringList({"name", "g_id"}));
    // One signal for the whole operation, however many edges went with the key.
    QCOMPARE(structure.count(), 1);
    QCOMPARE(parent->edges.size(), 1);
}

void tst_EntityItemRows::selfRelationshipRowsRemoveCleanly()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"),
                             {{"id", "INT", true}, {"name", "TEXT"}});
    QPointer<EdgeItem> self = new EdgeItem(box, box, true);
    m_scene->addItem(self);
    // The box is both ends of this edge and lists it once for each.
    QCOMPARE(box->edges.size(), 2);
    QCOMPARE(names(box), QStringList({"id", "name", "id_2"}));

    // Through the foreign-key row: the edge is listed twice and deleted once.
    box->removeAttributeByName(QStringLiteral("id_2"));
    QVERIFY(self.isNull());
    QCOMPARE(names(box), QStringList({"id", "name"}));
    QVERIFY(box->edges.isEmpty());

    // Through the key row, with the edge's row placed above the key.
    self = new EdgeItem(box, box, true);
    m_scene->addItem(self);
    // Puts the edge's row at index 0 and the key at 1. Deleting the edge takes row 0 away and
    // moves the key up to 0, so an index found beforehand would then hit "name"; the row must be
    // looked up after the edges are gone.
    box->moveAttribute(2, 0);
    QCOMPARE(names(box), QStringList({"id_2", "id", "name"}));
    box->removeAttributeByName(QStringLiteral("id"));
    QVERIFY(self.isNull());
    QCOMPARE(names(box), QStringList({"name"}));
    QVERIFY(box->edges.isEmpty());
}

void tst_EntityItemRows::foreignKeyRowOfEdgeRemovedByName()
{
    EntityItem *parent = addBox(m_scene, QStringLiteral("p"), {{"id", "INT", true}});
    EntityItem *child = addBox(m_scene, QStringLiteral("c"), {{"c_id", "INT", true}, {"a", "TEXT"}},
                               QPointF(300, 0));
    QPointer<EdgeItem> edge = new EdgeItem(parent, child, true);
    m_scene->addItem(edge);
    // Stands directly below the edge's row at index 2. Deleting the edge already removes that row,
    // so a second removal at index 2 would take y.
    child->addAttributeRow(QStringLiteral("y"), QStringLiteral("TEXT"), false, false, false, false);
    QCOMPARE(names(child), QStringList({"c_id", "a", "id", "y"}));

    QSignalSpy structure(child, &EntityItem::structureChanged);
    child->removeAttributeByName(QStringLiteral("id"));
    QVERIFY(edge.isNull());
    QCOMPARE(names(child), QStringList({"c_id", "a", "y"}));
    QCOMPARE(structure.count(), 1);
    QCOMPARE(names(parent), QStringList({"id"}));

    // A foreign key without an edge id finds its edge by the parent's key.
    edge = new EdgeItem(parent, child, false);
    m_scene->addItem(edge);
    // The row is flagged as a foreign key but holds no edge id. It shares its name with the
    // parent's key, and that is what leads to the edge.
    child->addAttributeRow(QStringLiteral("id"), QStringLiteral("INT"), false, false, true, false);
    child->removeAttributeByName(QStringLiteral("id"));
    QVERIFY(edge.isNull());
    QCOMPARE(names(child), QStringList({"c_id", "a", "y"}));
}

void tst_EntityItemRows::moveAttributeKeepsActiveRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("expected");
    QTest::newRow("moved row") << 1 << 3 << 1 << 3;
    // c goes from 2 to 0 and gives c, a, b, d: the active b slides from 1 to 2. Rows between
    // source and target shift by one towards the source.
    QTest::newRow("up past active") << 2 << 0 << 1 << 2;
    QTest::newRow("down past active") << 0 << 2 << 1 << 0;
    // The target row itself shifts too: a goes to 2, so the active c moves up to 1.
    QTest::newRow("onto active from above") << 0 << 2 << 2 << 1;
    QTest::newRow("onto active from below") << 3 << 1 << 1 << 2;
    QTest::newRow("below the move") << 0 << 1 << 3 << 3;
    QTest::newRow("none") << 0 << 3 << -1 << -1;
    QTest::newRow("same place") << 0 << 0 << 0 << 0;
}

void tst_EntityItemRows::moveAttributeKeepsActiveRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, active);
    QFETCH(int, expected);
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    box->activeRow = active;
    QSignalSpy structure(box, &EntityItem::structureChanged);
    // QStringList::move reads its target as the final index, the same meaning moveAttribute has,
    // so it can serve as the expected order.
    QStringList order = names(box);
    if (from != to)
        order.move(from, to);
    box->moveAttribute(from, to);
    QCOMPARE(box->activeRow, expected);
    QCOMPARE(names(box), order);
    // A move to the same place must stay silent.
    QCOMPARE(structure.count(), from != to ? 1 : 0);
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(box->nameItems.at(row)->toPlainText(), order.at(row));
        // Cells are laid out again after the move: 18 units a row from 33, so row 3 sits at 33 +
        // 54 = 87.
        QCOMPARE(box->nameItems.at(row)->pos().y(), 33.0 + 18 * row);
    }
}

void tst_EntityItemRows::removeAttributesKeepsActiveRow_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("expected");
    // Rows a, fk, b, fk, c; both fk rows go.
    QTest::newRow("after both") << 4 << 2;
    QTest::newRow("between") << 2 << 1;
    QTest::newRow("before") << 0 << 0;
    // When the active row itself goes, no neighbour takes over; the index becomes -1.
    QTest::newRow("removed row") << 3 << -1;
    QTest::newRow("none") << -1 << -1;
}

void tst_EntityItemRows::removeAttributesKeepsActiveRow()
{
    QFETCH(int, active);
    QFETCH(int, expected);
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "1"}, {"f1", "2"}, {"b", "3"},
                                                             {"f2", "4"}, {"c", "5"}});
    box->setAttributeForeignKey(1, QStringLiteral("edge"));
    box->setAttributeForeignKey(3, QStringLiteral("edge"));
    box->activeRow = active;
    QSignalSpy structure(box, &EntityItem::structureChanged);
    box->removeAttributes(QStringLiteral("other"));
    // An empty edge id must match nothing. Rows a, b and c belong to no edge and would otherwise
    // all be removed.
    box->removeAttributes(QString());
    QCOMPARE(box->attributeCount(), 5);
    box->removeAttributes(QStringLiteral("edge"));
    QCOMPARE(names(box), QStringList({"a", "b", "c"}));
    QCOMPARE(box->activeRow, expected);
    // Removal by edge emits nothing, in contrast to removal by index or by name.
    QCOMPARE(structure.count(), 0);
}

void tst_EntityItemRows::inheritAttributesOnce()
{
    EntityItem *source = addBox(m_scene, QStringLiteral("s"),
                                {{"id", "INT", true}, {"name", "TEXT"}, {"", "TEXT"}});
    EntityItem *view = addBox(m_scene, QStringLiteral("v"), {{"name", "TEXT"}}, QPointF(300, 0), true);
    QSignalSpy structure(view, &EntityItem::structureChanged);
    view->inheritAttributesFrom(source, QStringLiteral("link"));
    // The source's id is free and is kept, name is taken and becomes name_2, and the row with no
    // name is skipped. That makes two new rows and one signal for each.
    QCOMPARE(names(view), QStringList({"name", "id", "name_2"}));
    QCOMPARE(structure.count(), 2);
    QVERIFY(view->attributes.at(1).inherited);
    QCOMPARE(view->attributeFkEdgeId(1), QStringLiteral("link"));
    QCOMPARE(view->attributeFkEdgeId(2), QStringLiteral("link"));
    QVERIFY(view->nameItems.at(1)->font().italic());

    // Rows already inherited over this link are recognised, so a repeat adds nothing; otherwise
    // id_2 and name_3 would appear.
    view->inheritAttributesFrom(source, QStringLiteral("link"));
    QCOMPARE(view->attributeCount(), 3);
    QCOMPARE(structure.count(), 2);
}

void tst_EntityItemRows::structureSignalsPerOperation()
{
    EntityItem *box = addBox(m_scene, QStringLiteral("t"), {{"a", "INT"}, {"b", "INT"}, {"c", "INT"}});
    QSignalSpy structure(box, &EntityItem::structureChanged);
    QSignalSpy edited(box, &EntityItem::attributeEdited);
    box->addAttributeRow(QStringLiteral("d"), QStringLiteral("INT"), false, false, false, false);
    QCOMPARE(structure.count(), 1);
    box->moveAttribute(3, 0);
    QCOMPARE(structure.count(), 2);
    box->removeAttribute(0);
    QCOMPARE(structure.count(), 3);
    box->removeAttributeByName(QStringLiteral("a"));
    QCOMPARE(structure.count(), 4);
    // Rows b and c are left, and removing b through its cell is silent because the table does not
    // become empty.
    QVERIFY(box->removeAttributeOfTextItem(box->nameItems.first()));
    QCOMPARE(structure.count(), 4);
    // Flags, edge id, column id, hiding and model updates change no row count or order and emit
    // neither signal.
    box->setAttributeKeyFlags(0, true, false);
    box->setAttributeForeignKey(0, QStringLiteral("e"));
    box->setAttributeColumnId(0, QStringLiteral("col"));
    box->hideColumn(QStringLiteral("col"));
    box->updateAttribute(0, QString(), QStringLiteral("z"), QStringLiteral("TEXT"), true, false, false);
    QCOMPARE(structure.count(), 4);
    QCOMPARE(edited.count(), 0);
    // The model update above left the type at TEXT, so this sets an equal value and is silent; the
    // change to INT after it is reported once.
    box->setAttributeType(0, QStringLiteral("TEXT"));
    QCOMPARE(edited.count(), 0);
    box->setAttributeType(0, QStringLiteral("INT"));
    QCOMPARE(edited.count(), 1);
    // Only the key row that refills an emptied table emits.
    QVERIFY(box->removeAttributeOfTextItem(box->typeItems.first()));
    QCOMPARE(names(box), QStringList({"t_id"}));
    QCOMPARE(structure.count(), 5);

    box->hideColumn(QStringLiteral("col"));
    box->hideColumn(QString());
    // Hiding the same column again adds no second entry, and an empty id is ignored.
    QCOMPARE(box->hiddenColumns, QStringList({"col"}));
}

void tst_EntityItemRows::rowRemovedFromItsOwnEditingFinished()
{
    // Keyboard focus inside a scene needs an active window that shows it. The view lives on the
    // stack and is gone before cleanup deletes the scene.
    QGraphicsView view(m_scene);
    view.resize(500, 300);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    EntityItem *box = addBox(m_scene, QStringLiteral("t"),
                             {{"a", "INT", true}, {"b", "TEXT"}, {"c", "TEXT"}});
    QPointer<SingleLineTextItem> cell = box->nameItems.at(1);
    // What the main window's sync does: the row goes while its cell is still emitting.
    connect(cell.data(), &SingleLineTextItem::editingFinished, box,
            [box](SingleLineTextItem *who) { box->removeAttributeOfTextItem(who); });
    cell->beginEditing();
    QVERIFY(cell->hasFocus());
    // Return ends the editing, and the cell emits editingFinished while its own key handling is
    // still on the stack. The connected lambda removes the row inside that emission.
    QTest::keyClick(view.viewport(), Qt::Key_Return);
    QCOMPARE(names(box), QStringList({"a", "c"}));
    // The cell has left the scene but must still exist, since control returns into its code after
    // the signal. Deleting it at once would leave that code running on a destroyed object;
    // deleteLater puts it off.
    QVERIFY(!cell.isNull());
    QVERIFY(!cell->scene());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(cell.isNull());
}

void tst_EntityItemRows::boxDeletedWithEdgesAttached()
{
    EntityItem *parent = addBox(m_scene, QStringLiteral("p"), {{"id", "INT", true}});
    EntityItem *child = addBox(m_scene, QStringLiteral("c"), {{"c_id", "INT", true}}, QPointF(300, 0));
    QPointer<EdgeItem> edge = new EdgeItem(parent, child, true);
    QPointer<EdgeItem> self = new EdgeItem(child, child, false);
    m_scene->addItem(edge);
    m_scene->addItem(self);
    // The edge to parent is listed once and the self-relationship twice.
    QCOMPARE(child->edges.size(), 3);

    // Collected beforehand, because the lists inside child cannot be read once it is deleted.
    QList<QPointer<SingleLineTextItem>> cells{child->titleText_};
    for (SingleLineTextItem *cell : child->nameItems + child->typeItems)
        cells.append(cell);
    QVERIFY(!child->slotItems.isEmpty());

    // The message counts distinct edges, 2, not the 3 entries of the list. The test fails if this
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EntityItem destroyed with 2 attached edges"));
    delete child;
    QVERIFY(edge.isNull());
    QVERIFY(self.isNull());
    QVERIFY(parent->edges.isEmpty());
    // The slot on the surviving box must let go of the edge, or it would keep a pointer to a
    // deleted object.
    QVERIFY(parent->slotItems.first()->edge() == nullptr);
    // Its cells and slots went with it (the foreign key row of the edge a little later);
    // the other box keeps all of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<SingleLineTextItem> &cell : cells)
        QVERIFY(cell.isNull());
    // items() also lists nested items, so the sum is the parent, its direct children and the cells
    // under its cell layer. Anything left over from child would raise the total.
    QCOMPARE(m_scene->items().size(), 1 + parent->childItems().size() + parent->cellLayer()->childItems().size());

    // The parent's deletion later finds nothing to do.
    delete parent;
}

// Supplies main with the QApplication that the view and scene need. The moc file is included after
// it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_EntityItemRows)
#include "tst_entityitem_rows.moc"
