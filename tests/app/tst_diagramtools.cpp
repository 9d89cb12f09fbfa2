// The diagram tools of the window: placement modes, click-to-connect with its dashed
// line, the entity shortcuts, automatic layout, and deletion of selections and columns.
#include "busyspinnerwidget.h"
#include "columnitem.h"
#include "constraintitem.h"
#include "diagramitem.h"
#include "diagramitemtypes.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "modelitem.h"
#include "projectitem.h"
#include "relationshipitem.h"
#include "singlelinetextitem.h"
#include "tabledetailscontroller.h"
#include "tableitem.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QGraphicsPathItem>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace projecttest;
using namespace Qt::StringLiterals;

namespace {

// Object names of the five mode actions. Tests use the position in this list as the mode number,
// and viewModes() returns its flags in the same order, so both must change together.
const QStringList ModeActions{"actionAdd_Table", "actionAdd_View", "actionAdd_Text", "actionAdd_Group",
                              "actionAdd_Relationship"};

QAction *action(MainWindow &w, const QString &name)
{
    // Null when no child has that name. Most callers use the result unchecked, so the names must
    // match the window's actions exactly.
    return w.findChild<QAction *>(name);
}

ERView *viewOf(MainWindow &w)
{
    return w.findChild<ERView *>(u"view"_s);
}

// Which view modes are on, in the order of ModeActions.
QList<bool> viewModes(ERView *view)
{
    return {view->addTableMode, view->addViewMode, view->addTextMode, view->addGroupMode,
            view->addRelationshipMode};
}

QList<bool> checkedModes(MainWindow &w)
{
    QList<bool> checked;
    // Read from the actions, while viewModes() reads the view's flags; comparing both shows that
    // the buttons and the view agree.
    for (const QString &name : ModeActions)
        checked.append(action(w, name)->isChecked());
    return checked;
}

QList<QGraphicsPathItem *> bands(ERScene *scene)
{
    QList<QGraphicsPathItem *> found;
    for (QGraphicsItem *item : scene->items()) {
        // Matches the plain path item type exactly, so an item class that reports its own type is
        // not taken for the dashed line.
        if (item->type() == QGraphicsPathItem::Type)
            found.append(static_cast<QGraphicsPathItem *>(item));
    }
    return found;
}

QList<EntityItem *> boxes(ERScene *scene)
{
    QList<EntityItem *> found;
    // Ascending stacking order puts the box inserted first at the front among siblings of equal z
    // value. placeTwo() relies on this to tell A from B; the default order is the reverse.
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (item->type() == DiagramItemType::EntityItem)
            found.append(static_cast<EntityItem *>(item));
    }
    return found;
}

QList<EdgeItem *> edges(ERScene *scene)
{
    QList<EdgeItem *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == DiagramItemType::EdgeItem)
            found.append(static_cast<EdgeItem *>(item));
    }
    return found;
}

int countOfType(ERScene *scene, int type)
{
    int n = 0;
    for (QGraphicsItem *item : scene->items())
        n += item->type() == type;
    return n;
}

QPointF centreOf(EntityItem *box)
{
    return box->sceneBoundingRect().center();
}

// The centre of the name cell of a box's row.
QPointF rowPoint(EntityItem *box, int row)
{
    // Cells are children of the cell layer, not of the box itself. The type is tested before the
    // cast, and the first text item that belongs to the row gives the point. Without a match the
    // result is (0, 0).
    for (QGraphicsItem *child : box->cellLayer()->childItems()) {
        if (child->type() != DiagramItemType::SingleLineTextItem)
            continue;
        if (box->rowIndexOfTextItem(static_cast<SingleLineTextItem *>(child)) == row)
            return child->sceneBoundingRect().center();
    }
    return {};
}

void click(MainWindow &w, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Emits the view's signal directly with scene coordinates, so scrolling and zoom play no part
    // and the window need not be shown. The receiver on this thread has finished its work when the
    // call returns.
    emit viewOf(w)->sceneClicked(pos, button);
}

void invoke(MainWindow &w, const char *slot)
{
    // Calls the slot by name, which also reaches private slots. It fails when the name is unknown,
    // but QVERIFY returns from this helper alone, so the calling test carries on.
    QVERIFY(QMetaObject::invokeMethod(&w, slot));
}

} // namespace

// Apart from the plain text check of the question box, each test builds its own MainWindow and
// drives it through actions, view signals or slots called by name. Results are read from the
// scene, the view flags, the model and stored diagram documents. Prompts are answered by queuing
// the reply before the step that asks.
class TestDiagramTools : public WindowTestCase
{
    Q_OBJECT

private:
    // Two tables placed by clicks, A at (0, 0) and B at (400, 0), the table mode off.
    QPair<EntityItem *, EntityItem *> placeTwo(MainWindow &w)
    {
        // The first trigger turns the mode on and the second turns it off, since the action is
        // checkable. The result is a pair of null pointers unless the scene holds exactly two
        // boxes, so callers verify both.
        ERScene *scene = MainWindowProbe(w).scene();
        action(w, u"actionAdd_Table"_s)->trigger();
        click(w, QPointF(0, 0));
        click(w, QPointF(400, 0));
        action(w, u"actionAdd_Table"_s)->trigger();
        const QList<EntityItem *> all = boxes(scene);
        if (all.size() != 2)
            return {};
        return {all.at(0), all.at(1)};
    }

    // A and B joined A -> B by two clicks, the relationship mode left on.
    EdgeItem *connect(MainWindow &w, EntityItem *a, EntityItem *b)
    {
        // Triggering toggles the action, so it is left alone when already on. In this class the
        // method hides QObject::connect. A caller that needs the mode off afterwards has to
        // trigger the action again.
        QAction *relationship = action(w, u"actionAdd_Relationship"_s);
        if (!relationship->isChecked())
            relationship->trigger();
        click(w, centreOf(a));
        click(w, centreOf(b));
        const QList<EdgeItem *> all = edges(MainWindowProbe(w).scene());
        return all.isEmpty() ? nullptr : all.first();
    }

private Q_SLOTS:
    void modeSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Each ordered pair of different modes gets a row: five modes give 5 × 4 = 20.
        for (int from = 0; from < ModeActions.size(); ++from) {
            for (int to = 0; to < ModeActions.size(); ++to) {
                if (from != to)
                    QTest::addRow("%s to %s", qPrintable(ModeActions.at(from)), qPrintable(ModeActions.at(to)))
                        << from << to;
            }
        }
    }

    // One mode on at a time; leaving the relationship mode mid-way drops the line and
    // the chosen box.
    void modeSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        MainWindow w;
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        ERScene *scene = MainWindowProbe(w).scene();

        action(w, ModeActions.at(from))->trigger();
        // Starting from the relationship mode, one click leaves a connection half done: A is
        // selected and one dashed line exists, which the switch has to clean up.
        if (ModeActions.at(from) == "actionAdd_Relationship"_L1) {
            click(w, centreOf(a));
            QVERIFY(a->isSelected());
            QCOMPARE(bands(scene).size(), 1);
        }
        action(w, ModeActions.at(to))->trigger();

        // All flags are false except the new mode's. Comparing whole lists also catches an old
        // mode that stayed on.
        QList<bool> expected(ModeActions.size(), false);
        expected[to] = true;
        QCOMPARE(checkedModes(w), expected);
        QCOMPARE(viewModes(viewOf(w)), expected);
        QVERIFY(bands(scene).isEmpty());
        QVERIFY(!a->isSelected());
    }

    void uncheckingResetsTheCursor()
    {
        MainWindow w;
        ERView *view = viewOf(w);
        action(w, u"actionAdd_Table"_s)->trigger();
        // A graphics view shows the cursor of its viewport, not its own, so the viewport is what
        // gets checked.
        QCOMPARE(view->viewport()->cursor().shape(), Qt::CrossCursor);
        action(w, u"actionAdd_Table"_s)->trigger();
        QCOMPARE(checkedModes(w), QList<bool>(ModeActions.size(), false));
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void placement_data()
    {
        // The item type and the mouse button travel as plain int and are cast back in placement().
        // Tables and views both place an EntityItem, and buttons other than the left one are
        // expected to place nothing.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("placed");
        QTest::newRow("table, left") << "actionAdd_Table" << int(DiagramItemType::EntityItem) << int(Qt::LeftButton) << 2;
        QTest::newRow("table, right") << "actionAdd_Table" << int(DiagramItemType::EntityItem) << int(Qt::RightButton) << 0;
        QTest::newRow("view, left") << "actionAdd_View" << int(DiagramItemType::EntityItem) << int(Qt::LeftButton) << 2;
        QTest::newRow("text, left") << "actionAdd_Text" << int(DiagramItemType::TextItem) << int(Qt::LeftButton) << 2;
        QTest::newRow("group, middle") << "actionAdd_Group" << int(DiagramItemType::GroupItem) << int(Qt::MiddleButton) << 0;
        QTest::newRow("group, left") << "actionAdd_Group" << int(DiagramItemType::GroupItem) << int(Qt::LeftButton) << 2;
    }

    // Every click of the button places one item and the mode stays on.
    void placement()
    {
        QFETCH(QString, mode);
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(int, placed);
        MainWindow w;
        ERScene *scene = MainWindowProbe(w).scene();
        action(w, mode)->trigger();
        // Two clicks with the mode triggered once: a count of 2 shows that the first click did not
        // end the mode.
        click(w, QPointF(0, 0), Qt::MouseButton(button));
        click(w, QPointF(500, 300), Qt::MouseButton(button));
        QCOMPARE(countOfType(scene, type), placed);
        QVERIFY(action(w, mode)->isChecked());
    }

    // Notes placed while no diagram exists get one, so they are not lost on a switch.
    void noteWithoutDiagramMakesOne()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        // Leaves the window without a current diagram, so the one found after the click was made
        // by placing the note.
        probe.setCurrentDiagram(nullptr);
        action(w, u"actionAdd_Text"_s)->trigger();
        click(w, QPointF(10, 10));
        QVERIFY(probe.currentDiagram());
    }

    void connectTwoBoxes_data()
    {
        QTest::addColumn<bool>("onRow");
        QTest::newRow("box centres") << false;
        QTest::newRow("second click on a row") << true;
    }

    // A then B: one line A -> B, one-to-many, B's key rows, the relationship and its
    // constraint in the model; A released and the mode still on.
    void connectTwoBoxes()
    {
        QFETCH(bool, onRow);
        MainWindow w;
        MainWindowProbe probe(w);
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        click(w, centreOf(a));
        // A click on a row lands on a text item inside the box and must still be resolved to the
        // box that holds it.
        click(w, onRow ? rowPoint(b, 0) : centreOf(b));

        const QList<EdgeItem *> all = edges(probe.scene());
        QCOMPARE(all.size(), 1);
        EdgeItem *edge = all.first();
        QCOMPARE(edge->from, a);
        QCOMPARE(edge->to, b);
        QCOMPARE(edge->startCard, 0);
        QCOMPARE(edge->endCard, 1);
        // A new table has one row, and the relationship adds one key row for A's key: 1 + 1 = 2.
        QCOMPARE(b->attributeCount(), 2);
        QVERIFY(!a->isSelected());
        QVERIFY(action(w, u"actionAdd_Relationship"_s)->isChecked());
        QVERIFY(bands(probe.scene()).isEmpty());

        const QList<RelationshipItem *> relationships = probe.currentModel()->relationships();
        QCOMPARE(relationships.size(), 1);
        // A box and its model table share one id, so the box's id finds the table.
        TableItem *child = probe.currentModel()->table(b->id());
        QVERIFY(child);
        // Set once a constraint has both type 1 and a name starting with fk_; other constraints of
        // the table do not clear it again.
        bool foreignKey = false;
        for (const ConstraintItem *constraint : child->constraints())
            foreignKey |= constraint->type() == 1 && constraint->name().startsWith("fk_"_L1);
        QVERIFY(foreignKey);
    }

    void selfRelationship()
    {
        MainWindow w;
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        click(w, centreOf(a));
        // The second click hits the box that is already chosen. It must complete a line from A to
        // itself, not cancel the connection.
        click(w, centreOf(a));
        const QList<EdgeItem *> all = edges(MainWindowProbe(w).scene());
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first()->from, a);
        QCOMPARE(all.first()->to, a);
    }

    void emptyCanvasCancels()
    {
        MainWindow w;
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        click(w, centreOf(a));
        // Far away from both boxes, so the click hits bare canvas. That ends the whole mode, not
        // just the pending line.
        click(w, QPointF(-3000, -3000));
        QVERIFY(edges(MainWindowProbe(w).scene()).isEmpty());
        QVERIFY(!a->isSelected());
        QVERIFY(!action(w, u"actionAdd_Relationship"_s)->isChecked());
        QVERIFY(!viewOf(w)->addRelationshipMode);
        QVERIFY(bands(MainWindowProbe(w).scene()).isEmpty());
    }

    // The dashed line runs from the centre of the first box to the mouse, beneath the
    // boxes; before the first click the mouse draws nothing.
    void rubberBand()
    {
        MainWindow w;
        ERScene *scene = MainWindowProbe(w).scene();
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        // No box has been chosen yet, so the move has no starting point and must not create a
        // line.
        emit viewOf(w)->sceneMouseMoved(QPointF(300, 300));
        QVERIFY(bands(scene).isEmpty());

        click(w, centreOf(a));
        emit viewOf(w)->sceneMouseMoved(QPointF(250, 300));
        const QList<QGraphicsPathItem *> found = bands(scene);
        QCOMPARE(found.size(), 1);
        const QPainterPath path = found.first()->path();
        // One move-to and one line-to: a straight line whose end follows the last mouse position.
        QCOMPARE(path.elementCount(), 2);
        QCOMPARE(QPointF(path.elementAt(0)), centreOf(a));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(250, 300));
        const QPen pen = found.first()->pen();
        QCOMPARE(pen.color(), QColor(0, 0, 255));
        QCOMPARE(pen.widthF(), 2.0);
        QCOMPARE(pen.style(), Qt::DashLine);
        QCOMPARE(pen.capStyle(), Qt::SquareCap);
        QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(found.first()->brush().style(), Qt::NoBrush);
        // A negative z value keeps the line below the boxes, so it does not cover the box to be
        // clicked next.
        QCOMPARE(found.first()->zValue(), -2.0);
        // The dashed line is a temporary scene item and must not be saved with the diagram as an
        // annotation.
        QVERIFY(!scene->toJson().value("annotations"_L1).toArray().size());
    }

    void escape_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode < ModeActions.size(); ++mode)
            QTest::newRow(qPrintable(ModeActions.at(mode))) << mode;
        // With -1 no action is triggered, so Escape is also tried when there is no mode to leave.
        QTest::newRow("no mode") << -1;
    }

    void escape()
    {
        QFETCH(int, mode);
        MainWindow w;
        if (mode >= 0)
            action(w, ModeActions.at(mode))->trigger();
        emit viewOf(w)->escapePressed();
        QCOMPARE(checkedModes(w), QList<bool>(ModeActions.size(), false));
        QCOMPARE(viewModes(viewOf(w)), QList<bool>(ModeActions.size(), false));
    }

    // The box a relationship starts from is deleted: the line goes, and the next click
    // on a box is a first click.
    void sourceDeletedMidway()
    {
        MainWindow w;
        ERScene *scene = MainWindowProbe(w).scene();
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        click(w, centreOf(a));
        QVERIFY(a->isSelected());
        // The reply is queued first, because the slot asks and acts before it returns.
        m_prompts.answerAsk(u"Delete from diagram"_s);
        invoke(w, "deleteSelection");
        // From here on the test uses b alone, since A's box has left the scene.
        QCOMPARE(boxes(scene).size(), 1);

        // A mouse move after the deletion must not draw from the box that is gone.
        emit viewOf(w)->sceneMouseMoved(QPointF(100, 100));
        QVERIFY(bands(scene).isEmpty());
        click(w, centreOf(b));
        // A stale starting box would make this click complete a line. Instead B becomes the new
        // start: selected, with one dashed line and no edge.
        QVERIFY(edges(scene).isEmpty());
        QVERIFY(b->isSelected());
        QCOMPARE(bands(scene).size(), 1);
    }

    // A switch clears the scene: the half-drawn relationship ends first.
    void sceneClearedMidway()
    {
        // Turns a matching warning into a test failure. It is set before the window exists, so it
        // covers the scene switch as well.
        QTest::failOnWarning(QRegularExpression(u"remaining items"_s));
        MainWindow w;
        ERScene *scene = MainWindowProbe(w).scene();
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        action(w, u"actionAdd_Relationship"_s)->trigger();
        click(w, centreOf(a));
        // Starting a new diagram empties the scene, so a and b are not used after this.
        trigger(w, "action_New_Diagram");
        QVERIFY(!action(w, u"actionAdd_Relationship"_s)->isChecked());
        QVERIFY(!viewOf(w)->addRelationshipMode);
        QVERIFY(bands(scene).isEmpty());
        emit viewOf(w)->sceneMouseMoved(QPointF(10, 10));
        QVERIFY(bands(scene).isEmpty());
    }

    void attributeShortcuts()
    {
        MainWindow w;
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        // No box selected: nothing.
        invoke(w, "onNewAttributeShortcut");
        QCOMPARE(a->attributeCount(), 1);

        // The shortcut acts on the selected box; the row count goes from one to two.
        a->setSelected(true);
        invoke(w, "onNewAttributeShortcut");
        QCOMPARE(a->attributeCount(), 2);

        // Removed from the end, so that index 0 is still valid for the second call.
        a->removeAttribute(1);
        a->removeAttribute(0);
        QCOMPARE(a->attributeCount(), 0);
        // With no row to edit, the edit shortcut creates one, so the count goes from 0 to 1.
        invoke(w, "onEditAttributeShortcut");
        QCOMPARE(a->attributeCount(), 1);
    }

    // F2 on a box whose perspective shows no rows brings them back and edits the last.
    void editLastRowOfHiddenRows()
    {
        MainWindow w;
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        // Adds a second row, so that the final count of 2 shows that editing reused the last row
        // and did not create another.
        a->addAttributeRow(u"note"_s, u"TEXT"_s, false, false, false, false);
        a->setPerspective(NameOnly);
        a->setSelected(true);
        invoke(w, "onEditAttributeShortcut");
        QCOMPARE(a->perspective, int(Full));
        QCOMPARE(a->attributeCount(), 2);
    }

    void toolButtonsWithoutToolBarIconSize()
    {
        MainWindow w;
        auto *toolBar = w.findChild<QToolBar *>(u"toolBar"_s);
        QVERIFY(toolBar);
        // An empty icon size must not carry over to the tool buttons; they are expected to fall
        // back to 16 by 16.
        toolBar->setIconSize(QSize(0, 0));
        // Runs the setup again on a window that is already built, so that it reads the size just
        // set.
        invoke(w, "setupDiagramToolButtons");
        for (const char *name : {"toolButtonAddTable", "toolButtonAddRelationship", "toolButtonEntityColors"}) {
            auto *button = w.findChild<QToolButton *>(QLatin1String(name));
            QVERIFY(button);
            QCOMPARE(button->iconSize(), QSize(16, 16));
            QVERIFY(button->defaultAction());
            // Without focus of their own, the buttons leave the keyboard focus where it was when
            // they are clicked.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }

    void autoLayout()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        ERScene *scene = probe.scene();
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        // An offset of 10 by 10 makes the boxes overlap, so a layout that does nothing is noticed.
        b->setPos(a->pos() + QPointF(10, 10));

        // Busy with another task: nothing happens.
        bool ran = false;
        // run() makes the spinner busy at once but leaves its work for the event loop, so the
        // layout request below arrives while it is busy.
        probe.busySpinner()->run([&ran] { ran = true; }, {});
        trigger(w, "actionAuto_layout");
        QVERIFY(waitIdle(w));
        QVERIFY(ran);
        // The dropped layout must leave the overlap exactly as it was set up.
        QCOMPARE(b->pos(), a->pos() + QPointF(10, 10));

        trigger(w, "actionAuto_layout");
        QVERIFY(waitIdle(w));
        QVERIFY(!a->sceneBoundingRect().intersects(b->sceneBoundingRect()));
        // The scene rectangle is fitted to the items with a margin of 100 on each side.
        QCOMPARE(scene->sceneRect(), scene->itemsBoundingRect().adjusted(-100, -100, 100, 100));
        QCOMPARE(viewOf(w)->zoomFactor, 1.0);
        // The view must accept input again once the layout has finished.
        QVERIFY(viewOf(w)->isInteractive());
    }

    void deletion_data()
    {
        // The selection is a small code: A, edge, both joined by a plus sign, or A-row for a cell
        // of A. An empty answer closes the prompt without a choice, and a dash means that no
        // prompt is expected.
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("boxesLeft");
        QTest::addColumn<int>("tablesLeft");
        QTest::addColumn<int>("relationshipsLeft");
        // childRows counts B's rows on the scene: 2 is its own row plus the key row, 1 means the
        // key row is gone. storedBoxes counts the boxes in the second diagram's saved document.
        QTest::addColumn<int>("childRows");
        QTest::addColumn<int>("storedBoxes");

        // Taking A off the diagram leaves one box, but both tables, the relationship, B's key row
        // and the stored copy stay.
        QTest::newRow("parent box from diagram keeps model and key rows")
            << "A" << "Delete from diagram" << 1 << 2 << 1 << 2 << 2;
        // Taking A out of the model removes its table and relationship, B's key row (2 to 1) and
        // A's box in the stored copy (2 to 1).
        QTest::newRow("parent box from model strips everywhere")
            << "A" << "Delete from model" << 1 << 1 << 0 << 1 << 1;
        // Neither box is deleted here, so both tables and both stored boxes stay while B falls
        // back to one row.
        QTest::newRow("line only from model takes its key rows")
            << "edge" << "Delete from model" << 2 << 2 << 0 << 1 << 2;
        QTest::newRow("line only from diagram keeps its key rows")
            << "edge" << "Delete from diagram" << 2 << 2 << 1 << 2 << 2;
        // The line is selected and also falls with its box; the outcome must equal deleting A
        // alone.
        QTest::newRow("box and its own line together") << "A+edge" << "Delete from model" << 1 << 1 << 0 << 1 << 1;
        QTest::newRow("a row selected counts as its box") << "A-row" << "Delete from diagram" << 1 << 2 << 1 << 2 << 2;
        QTest::newRow("cancel") << "A" << "Cancel" << 2 << 2 << 1 << 2 << 2;
        QTest::newRow("closed") << "A" << "" << 2 << 2 << 1 << 2 << 2;
        QTest::newRow("nothing selected") << "" << "-" << 2 << 2 << 1 << 2 << 2;
    }

    // What each answer leaves on the scene, in the model and in another diagram's
    // stored document.
    void deletion()
    {
        QFETCH(QString, selection);
        QFETCH(QString, answer);
        QFETCH(int, boxesLeft);
        QFETCH(int, tablesLeft);
        QFETCH(int, relationshipsLeft);
        QFETCH(int, childRows);
        QFETCH(int, storedBoxes);

        MainWindow w;
        MainWindowProbe probe(w);
        ERScene *scene = probe.scene();
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        EdgeItem *edge = connect(w, a, b);
        QVERIFY(edge);
        // connect() leaves the relationship mode on; this toggles it off before anything is
        // selected.
        action(w, u"actionAdd_Relationship"_s)->trigger();
        // Writes the scene into the current diagram's document, so the copy below holds both boxes
        // and the line. Without it the second diagram could get an outdated document.
        probe.captureCurrentDiagram();
        DiagramItem *other = probe.currentModel()->addDiagram();
        other->setName(u"Other"_s);
        other->setSceneJson(probe.currentDiagram()->sceneJson());
        // Turns null if B's box is destroyed, so the check after the deletion does not read a
        // dangling pointer.
        QPointer<EntityItem> child = b;

        // Matches A, A+edge and A-row alike; the A-row case takes the box selection back further
        // down.
        if (selection.contains("A"_L1))
            a->setSelected(true);
        if (selection.contains("edge"_L1))
            edge->setSelected(true);
        if (selection == "A-row"_L1) {
            a->setSelected(false);
            for (QGraphicsItem *item : a->cellLayer()->childItems()) {
                if (item->type() == DiagramItemType::SingleLineTextItem) {
                    // Qt ignores setSelected() on an item without this flag.
                    item->setFlag(QGraphicsItem::ItemIsSelectable);
                    item->setSelected(true);
                    break;
                }
            }
        }
        if (answer == "-"_L1) {
            // No box is asked.
        } else if (answer.isEmpty()) {
            // Stands for a prompt closed without choosing a button, which must change nothing,
            // just like Cancel.
            m_prompts.answerAsk(-1);
        } else {
            m_prompts.answerAsk(answer);
        }
        invoke(w, "deleteSelection");

        QCOMPARE(boxes(scene).size(), boxesLeft);
        QCOMPARE(probe.currentModel()->tables().size(), tablesLeft);
        QCOMPARE(probe.currentModel()->relationships().size(), relationshipsLeft);
        QVERIFY(child);
        QCOMPARE(child->attributeCount(), childRows);
        // This diagram is not on screen, so a change here shows that the deletion reached stored
        // documents too.
        QCOMPARE(other->sceneJson().value("entities"_L1).toArray().size(), storedBoxes);
        // Title and buttons are compared on the rows that answer with a named button.
        if (!answer.isEmpty() && answer != "-"_L1) {
            const auto asked = m_prompts.promptsOf(u"ask"_s);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().title, u"Delete"_s);
            QCOMPARE(asked.first().buttons,
                     (QStringList{u"Delete from diagram"_s, u"Delete from model"_s, u"Cancel"_s}));
        }
    }

    void notesOnlyAskYesNo()
    {
        MainWindow w;
        ERScene *scene = MainWindowProbe(w).scene();
        action(w, u"actionAdd_Text"_s)->trigger();
        click(w, QPointF(0, 0));
        action(w, u"actionAdd_Group"_s)->trigger();
        click(w, QPointF(300, 300));
        // Selects just the note and the group, so the prompt is a plain Yes/No question without
        // the choice between diagram and model.
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == DiagramItemType::TextItem || item->type() == DiagramItemType::GroupItem)
                item->setSelected(true);
        }
        m_prompts.answerQuestion(QMessageBox::No);
        invoke(w, "deleteSelection");
        QCOMPARE(countOfType(scene, DiagramItemType::TextItem), 1);
        // After No the items are still selected, so the second call asks about the same objects.
        m_prompts.answerQuestion(QMessageBox::Yes);
        invoke(w, "deleteSelection");
        QCOMPARE(countOfType(scene, DiagramItemType::TextItem), 0);
        QCOMPARE(countOfType(scene, DiagramItemType::GroupItem), 0);
        QCOMPARE(m_prompts.promptsOf(u"question"_s).first().text,
                 u"Do you really want to delete the selected objects?"_s);
    }

    // Many boxes deleted at once: the window reacts to the selection once, at the end.
    void oneReactionForManyBoxes()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        ERScene *scene = probe.scene();
        action(w, u"actionAdd_Table"_s)->trigger();
        for (int i = 0; i < 51; ++i)
            click(w, QPointF((i % 10) * 300, (i / 10) * 300));
        action(w, u"actionAdd_Table"_s)->trigger();
        const QList<EntityItem *> all = boxes(scene);
        QCOMPARE(all.size(), 51);
        // The 51st box stays unselected and is the one expected to remain.
        for (int i = 0; i < 50; ++i)
            all.at(i)->setSelected(true);
        auto *tree = w.findChild<QTreeView *>(u"treeViewProject"_s);
        // Created after the boxes are selected, so it counts the changes caused by the deletion
        // alone.
        QSignalSpy changes(tree->selectionModel(), &QItemSelectionModel::selectionChanged);
        m_prompts.answerAsk(u"Delete from diagram"_s);
        invoke(w, "deleteSelection");
        QCOMPARE(boxes(scene).size(), 1);
        // Reacting to each box separately would give up to 50 signals here.
        QCOMPARE(changes.size(), 1);
        QVERIFY(!probe.detailsEntity());
        QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());
    }

    // Keys typed into line edits edit the text; the explorer's focus still deletes the
    // scene selection after asking.
    void deleteKeysAndFocus()
    {
        MainWindow w;
        w.show();
        // Keyboard focus and key events need a window that is really shown, unlike the tests that
        // just emit signals.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        a->setSelected(true);

        auto *search = w.findChild<QLineEdit *>(u"lineEditSearch"_s);
        search->setFocus();
        search->setText(u"ab"_s);
        // Backspace shortens the text from ab to a. The two boxes counted below show that the
        // selected box was not deleted.
        QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(search->text(), u"a"_s);
        search->clear();
        QCOMPARE(boxes(MainWindowProbe(w).scene()).size(), 2);

        auto *tree = w.findChild<QTreeView *>(u"treeViewProject"_s);
        tree->setFocus();
        QVERIFY(QTest::qWaitFor([tree] { return tree->hasFocus(); }));
        // Selected again, so the outcome does not depend on what the search text did to the
        // selection.
        a->setSelected(true);
        m_prompts.answerAsk(u"Cancel"_s);
        QTest::keyClick(tree, Qt::Key_Delete);
        // One prompt in total: the Delete key in the tree asked, and the earlier Backspace did
        // not.
        QCOMPARE(m_prompts.promptsOf(u"ask"_s).size(), 1);
        QCOMPARE(boxes(MainWindowProbe(w).scene()).size(), 2);
    }

    // A row hidden on this diagram stays hidden; removing it from the model then takes
    // it from the table and every stored diagram.
    void columnRemoval()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        // Adds the row to the box alone; registering the box next is what gives the model a column
        // to look up.
        a->addAttributeRow(u"note"_s, u"TEXT"_s, false, false, false, false);
        probe.registerEntityInModel(a);
        TableItem *table = probe.currentModel()->table(a->id());
        QVERIFY(table);
        ColumnItem *note = table->columnByName(u"note"_s);
        QVERIFY(note);
        // Copied, because the column object is later removed from the model while its id is still
        // needed.
        const QString noteId = note->id();
        probe.captureCurrentDiagram();
        DiagramItem *other = probe.currentModel()->addDiagram();
        other->setName(u"Other"_s);
        other->setSceneJson(probe.currentDiagram()->sceneJson());

        m_prompts.answerAsk(u"Remove from diagram"_s);
        // Emits the request of the details panel with the column's id, without going through its
        // widgets.
        emit probe.tableDetails()->columnRemovalRequested(noteId);
        QCOMPARE(m_prompts.promptsOf(u"ask"_s).first().text, u"Remove column \"note\"?"_s);
        QCOMPARE(a->attributeCount(), 1);
        // Hiding is kept as the id in the box's own set. The row count drops from 2 to 1 while the
        // model keeps the column.
        QVERIFY(a->hiddenColumns.contains(noteId));
        QVERIFY(table->column(noteId));
        // The box now has fewer rows than the table has columns. The sync must not bring the row
        // back, nor drop the column, which the refresh below still finds in the model.
        probe.syncTableColumnsFromEntity(a);
        QCOMPARE(a->attributeCount(), 1);

        // Rebuilding the box from the model clears the hidden set and brings the row back, so the
        // count returns to 2.
        QVERIFY(QMetaObject::invokeMethod(&w, "refreshEntityFromModel", Q_ARG(EntityItem *, a)));
        QCOMPARE(a->attributeCount(), 2);
        QVERIFY(a->hiddenColumns.isEmpty());
        m_prompts.answerAsk(u"Remove from diagram"_s);
        emit probe.tableDetails()->columnRemovalRequested(noteId);
        QVERIFY(a->hiddenColumns.contains(noteId));

        // The column is hidden on this diagram at this point, so removing it must also clear its
        // id from the hidden set.
        m_prompts.answerAsk(u"Remove from model"_s);
        emit probe.tableDetails()->columnRemovalRequested(noteId);
        QVERIFY(!table->column(noteId));
        QVERIFY(!a->hiddenColumns.contains(noteId));
        // Looks through the rows of each box in the second diagram's document, where the column
        // was stored before the removal.
        for (const QJsonValue &box : other->sceneJson().value("entities"_L1).toArray()) {
            for (const QJsonValue &row : box.toObject().value("attributes"_L1).toArray())
                QVERIFY(row.toObject().value("name"_L1).toString() != "note"_L1);
        }
    }

    // A key row removed from the model takes the relationship line that made it.
    void keyRowRemovedFromModel()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        QVERIFY(connect(w, a, b));
        action(w, u"actionAdd_Relationship"_s)->trigger();
        TableItem *parent = probe.currentModel()->table(a->id());
        QVERIFY(parent);
        // The first column of a new table is the key that the relationship to B was built on.
        ColumnItem *key = parent->columns().first();
        m_prompts.answerAsk(u"Remove from model"_s);
        emit probe.tableDetails()->columnRemovalRequested(key->id());
        QVERIFY(edges(probe.scene()).isEmpty());
    }

    void focusedCell_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("view");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("rowsLeft");
        // No answer is queued for the title, and both rows must survive. The two row cases differ
        // in the prompt: a view's row has no table column to choose about.
        QTest::newRow("title does nothing") << "title" << false << "" << 2;
        QTest::newRow("row of a view asks Yes/No") << "row" << true << "question" << 1;
        QTest::newRow("row of a table asks about the column") << "row" << false << "ask" << 1;
    }

    // Delete with an inline editor focused acts on that row, never on the selection.
    void focusedCell()
    {
        QFETCH(QString, cell);
        QFETCH(bool, view);
        QFETCH(QString, prompt);
        QFETCH(int, rowsLeft);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ERScene *scene = MainWindowProbe(w).scene();
        action(w, view ? u"actionAdd_View"_s : u"actionAdd_Table"_s)->trigger();
        click(w, QPointF(0, 0));
        // Leaves the placement mode, so that later input is not taken as placing another box.
        emit viewOf(w)->escapePressed();
        EntityItem *box = boxes(scene).value(0);
        QVERIFY(box);
        box->addAttributeRow(u"a"_s, u"TEXT"_s, false, false, false, false);
        box->addAttributeRow(u"b"_s, u"TEXT"_s, false, false, false, false);
        // Drops the rows the box started with from the front, leaving a at index 0 and b at index
        // 1.
        while (box->attributeCount() > 2)
            box->removeAttribute(0);
        // The box is selected as well, so a deletion that ignored the focused cell would remove it
        // and fail the count below.
        box->setSelected(true);
        viewOf(w)->setFocus();
        // value(1) gives null instead of failing when the box has no second row; the check that
        // follows catches it.
        SingleLineTextItem *target = cell == "title"_L1 ? box->titleText_ : box->nameItems.value(1);
        QVERIFY(target);
        // The scene gives focus only to items with this flag.
        target->setFlag(QGraphicsItem::ItemIsFocusable);
        scene->setFocusItem(target);
        QCOMPARE(scene->focusItem(), target);

        if (prompt == "question"_L1)
            m_prompts.answerQuestion(QMessageBox::Yes);
        else if (prompt == "ask"_L1)
            m_prompts.answerAsk(u"Remove from diagram"_s);
        invoke(w, "deleteSelection");
        QCOMPARE(boxes(scene).size(), 1);
        QCOMPARE(box->attributeCount(), rowsLeft);
        // The row left is a, so the focused row b was the one removed.
        if (rowsLeft == 1)
            QCOMPARE(box->attributeName(0), u"a"_s);
        if (prompt == "ask"_L1)
            QCOMPARE(m_prompts.promptsOf(u"ask"_s).first().text, u"Remove column \"b\"?"_s);
    }

    // Names chosen by the user are shown as typed, never as markup.
    void questionBoxIsPlainText()
    {
        UiPrompts::Question question;
        question.title = u"Remove column"_s;
        // Both texts hold markup that rich or automatically detected text would render.
        question.text = u"Remove column \"<b>x</b>\"?"_s;
        question.informativeText = u"<img src=x>"_s;
        question.buttons = {{u"Remove from diagram"_s, QMessageBox::AcceptRole}, {u"Cancel"_s, QMessageBox::RejectRole}};
        // An index into the buttons above: 1 is Cancel, so the default button is the harmless
        // choice.
        question.defaultButton = 1;
        QMessageBox box;
        const QList<QAbstractButton *> buttons = UiPrompts::buildQuestionBox(box, question);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(box.textFormat(), Qt::PlainText);
        // Qt's own object name for the label with the informative text, which has a text format
        // separate from the box's.
        auto *informative = box.findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        QVERIFY(informative);
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QCOMPARE(box.defaultButton(), buttons.at(1));
    }

    // A column of a table with no box on the scene: only the model and stored documents.
    void columnOfTableOffScene()
    {
        MainWindow w;
        MainWindowProbe probe(w);
        const auto [a, b] = placeTwo(w);
        QVERIFY(a && b);
        TableItem *table = probe.currentModel()->table(b->id());
        QVERIFY(table);
        // Stores the diagram while B is still on it, so its document holds the column to be
        // removed.
        probe.captureCurrentDiagram();
        // Destroying the item takes it off the scene, but the table stays in the model, which is
        // the state under test.
        delete b;
        // Copied before the removal, since the column object does not outlast it in the table.
        const QString keyId = table->columns().first()->id();
        m_prompts.answerAsk(u"Remove from model"_s);
        emit probe.tableDetails()->columnRemovalRequested(keyId);
        QVERIFY(!table->column(keyId));
        // A is unrelated to B and keeps its single row.
        QCOMPARE(a->attributeCount(), 1);
        // A column no table holds changes nothing and asks nothing.
        emit probe.tableDetails()->columnRemovalRequested(u"nowhere"_s);
    }
};

QTEST_MAIN(TestDiagramTools)
#include "tst_diagramtools.moc"

