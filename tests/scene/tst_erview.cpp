#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "singlelinetextitem.h"
#include "textitem.h"

#include <QFile>
#include <QJsonDocument>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// Tab and Backtab reach an in-place editor that is editing, instead of moving focus
// from the view to the next widget.
class tst_ERView : public QObject
{
    Q_OBJECT

private slots:
    void newSceneDialect();
    void tabReachesEditingEditor_data();
    void tabReachesEditingEditor();
    void tabMovesFocusWithoutEditor();
    void paintsAsIfItSavedThePainterAroundEachItem_data();
    void paintsAsIfItSavedThePainterAroundEachItem();
};

namespace {

struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        view = new ERView;
        view->setScene(&scene);
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        top.resize(400, 300);
        editor = new SingleLineTextItem;
        editor->setPlainText(QStringLiteral("name"));
        scene.addItem(editor);
    }

    bool show()
    {
        top.show();
        top.activateWindow();
        if (!QTest::qWaitForWindowActive(&top))
            return false;
        view->setFocus();
        return view->hasFocus();
    }

    ERScene scene;
    QWidget top;
    ERView *view = nullptr;
    QLineEdit *other = nullptr;
    SingleLineTextItem *editor = nullptr;
};

} // namespace

void tst_ERView::newSceneDialect()
{
    ERScene scene;
    QCOMPARE(scene.dialect, QStringLiteral("Conceptual ER"));
    QVERIFY(qobject_cast<ERScene *>(static_cast<QObject *>(&scene)));
}

void tst_ERView::tabReachesEditingEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("viaTab");
    QTest::addColumn<bool>("viaBacktab");

    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << false << true;
}

void tst_ERView::tabReachesEditingEditor()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, viaTab);
    QFETCH(bool, viaBacktab);

    Window w;
    QVERIFY(w.show());
    w.editor->beginEditing();
    QCOMPARE(w.scene.focusItem(), w.editor);
    QSignalSpy finished(w.editor, &SingleLineTextItem::editingFinished);

    QTest::keyClick(w.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), viaTab);
    QCOMPARE(finished.at(0).at(2).toBool(), viaBacktab);
    QVERIFY(w.view->hasFocus());
    QVERIFY(!w.other->hasFocus());
}

void tst_ERView::tabMovesFocusWithoutEditor()
{
    Window w;
    QVERIFY(w.show());
    QVERIFY(!w.scene.focusItem());
    QSignalSpy finished(w.editor, &SingleLineTextItem::editingFinished);
    QTest::keyClick(w.view, Qt::Key_Tab);
    QTRY_VERIFY(w.other->hasFocus());
    QCOMPARE(finished.size(), 0);
}

void tst_ERView::paintsAsIfItSavedThePainterAroundEachItem_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("as is") << 1.0;
    QTest::newRow("zoomed in") << 1.7;
    QTest::newRow("zoomed out") << 0.4;
}

// The view leaves the painter's state to the items; each sets what it draws with and
// undoes what it changes, so the pixels are those of a view that saves and restores the
// painter around every item: boxes, lines, notes, selected ones and a cell being edited.
void tst_ERView::paintsAsIfItSavedThePainterAroundEachItem()
{
    QFETCH(qreal, zoom);
    QFile file(QFINDTESTDATA("data/mixed_diagram.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ERScene scene;
    QVERIFY(scene.loadFromJson(QJsonDocument::fromJson(file.readAll()).object()));
    ERScene::StackedItems parts = scene.stackedItems();
    QVERIFY(parts.entities.size() > 2 && parts.edges.size() > 1 && !parts.annotations.isEmpty());
    parts.entities.at(0)->setSelected(true);
    parts.edges.at(0)->setSelected(true);
    parts.annotations.at(0)->setSelected(true);
    SingleLineTextItem *cell = parts.entities.at(1)->nameItems.value(0);
    QVERIFY(cell);
    cell->beginEditing();
    QVERIFY(cell->isEditing());

    ERView view;
    view.setScene(&scene);
    view.resize(900, 700);
    view.setTransform(QTransform::fromScale(zoom, zoom));
    view.centerOn(scene.itemsBoundingRect().center());
    QVERIFY(view.optimizationFlags() & QGraphicsView::DontSavePainterState);
    const QImage leftToItems = view.viewport()->grab().toImage();
    view.setOptimizationFlag(QGraphicsView::DontSavePainterState, false);
    const QImage saved = view.viewport()->grab().toImage();
    QCOMPARE(leftToItems, saved);
}

QTEST_MAIN(tst_ERView)
#include "tst_erview.moc"
