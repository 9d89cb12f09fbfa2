#include "erscene.h"
#include "erview.h"
#include "scenerendering.h"
#include "singlelinetextitem.h"

#include <QGraphicsRectItem>
#include <QImage>
#include <QScreen>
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
    void bandedPaintEndsAsOnePaint();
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

QTEST_MAIN(tst_ERView)
#include "tst_erview.moc"

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A first paint of many items spread over bands: the first paint shows the background
// alone, each turn adds a band, and the last leaves the pixels one paint gives.
void tst_ERView::bandedPaintEndsAsOnePaint()
{
    ERScene scene;
    scene.gridVisible = false;
    // 13,000 squares: three bands.
    for (int i = 0; i < 13000; ++i) {
        auto *square = scene.addRect(0, 0, 30, 30, QPen(Qt::black), QBrush(Qt::darkCyan));
        square->setPos((i % 130) * 40, (i / 130) * 40);
    }
    ERView view;
    view.setScene(&scene);
    view.resize(520, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.fitRect(scene.itemsBoundingRect());
    QCoreApplication::processEvents();
    // What the window shows, not a fresh paint.
    const auto shownNow = [&view] {
        const QRect area(view.viewport()->mapTo(view.window(), QPoint(0, 0)), view.viewport()->size());
        return view.screen()
            ->grabWindow(view.window()->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    };
    const QImage whole = shownNow();

    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    view.paintNextInBands(13000);
    const QImage first = view.viewport()->grab().toImage();
    const QColor background = first.pixelColor(first.width() / 2, first.height() / 2);
    // Nothing of the squares yet: one colour from top to bottom.
    for (int y = 0; y < first.height(); y += 7)
        QCOMPARE(first.pixelColor(first.width() / 2, y), background);
    QVERIFY(whole.pixelColor(whole.width() / 2, whole.height() / 2) != background);

    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(counter.paints >= 4);
    const QImage shown = shownNow();
    QCOMPARE(shown.size(), whole.size());
    // Equal but for the faint fringe of a square beyond the bottom edge, which a paint of
    // the whole view touches and one of the last band not.
    const int largest = scenetest::largestChannelDifference(shown, whole);
    QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
    view.viewport()->removeEventFilter(&counter);
}
