/*
 * Drives SingleLineTextItem, a one-line text cell with type completion, through key and mouse
 * events and by comparing its measures and pixels with Qt's own. EditorFixture builds a scene, a
 * view and a host box with one editor; a test may alter these before show(), which must succeed
 * before keys are typed, since they reach the editor through the active view and the scene's focus
 * item. Several tests pin that a cell is measured and painted without a QTextDocument until
 * something needs one. The theme and the font styles function are global, so init() and cleanup()
 * reset them around a test.
 */
#include "annotationdrawing.h"
#include "dialectcatalog.h"
#include "erscene.h"
#include "erview.h"
#include "singlelinetextitem.h"
#include "testentityhost.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// Counts its own paints, to see whether idle painting schedules more painting.
class CountingEditor : public SingleLineTextItem
{
public:
    using SingleLineTextItem::SingleLineTextItem;
    // Counts and passes on, so the drawing is unchanged. A paint() called directly by a test
    // counts too.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        ++paints;
        SingleLineTextItem::paint(painter, option, widget);
    }
    int paints = 0;
};

// A scene with the PostgreSQL dialect, a shown view and one host box holding an editor.
struct EditorFixture
{
    EditorFixture()
    {
        scene = std::make_unique<ERScene>();
        scene->dialect = QStringLiteral("PostgreSQL");
        // Smaller than the view and aligned to its top left corner, with the scroll bars off, so
        // the scene does not scroll when an item takes the focus or the popup opens.
        scene->setSceneRect(0, 0, 580, 380);
        view = std::make_unique<ERView>();
        view->setScene(scene.get());
        view->resize(600, 400);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Owned by the scene once added; the editor belongs to the host as its child. The fixture
        // deletes neither.
        host = new TestEntityHost(QRectF(0, 0, 200, 60));
        host->setPos(40, 40);
        scene->addItem(host);
        editor = new CountingEditor(host);
        editor->setFont(QFont(testsupport::registerBundledMonoFont(), 10));
        editor->setPos(10, 20);
        editor->setCompletionEnabled(true);
    }

    // Returns false if the window does not become active in time. Callers must check it, as
    // without an active window the editor gets no focus and typed keys are lost.
    bool show()
    {
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            return false;
        view->setFocus();
        return true;
    }

    // The text is replaced before editing starts, so a call without an argument starts on an empty
    // cell.
    void startEditing(const QString &text = QString())
    {
        editor->setPlainText(text);
        editor->beginEditing();
    }

    // Keys go to the view, as a user's would. The view hands them to the scene and the scene to
    // its focus item, so this works on whichever cell is being edited.
    void type(const QString &text) { QTest::keyClicks(view.get(), text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), key, modifiers);
    }

    bool popupVisible() const
    {
        // The popup pointer is null while there is no list, so it is tested before its visibility.
        return editor->completionPopup() && editor->completionPopup()->isVisible();
    }

    // Declared before the view and therefore destroyed after it: the view and the popup inside it
    // go first, then the scene with the host and the editor.
    std::unique_ptr<ERScene> scene;
    std::unique_ptr<ERView> view;
    // Both pointers dangle once the scene is cleared or the item deleted; tests that do so must
    // not use them afterwards.
    TestEntityHost *host = nullptr;
    CountingEditor *editor = nullptr;
};

// The smallest rectangle holding the pixels that differ from the background, or a null one if none
// does. Ink at (3, 2) and (7, 5) gives 5 x 4 pixels from (3, 2). The comparison is exact, so pale
// antialiased edges count.
QRect inkBounds(const QImage &image, QRgb background)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Uses the same exact comparison as inkBounds(), so a thicker stroke raises the count both by its
// core and by its edges.
int inkCount(const QImage &image, QRgb background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background ? 1 : 0;
    return count;
}

} // namespace

class tst_SingleLineTextItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyTable_data();
    void keyTable();
    void pastedTabsAndLineBreaksBecomeOneLine_data();
    void pastedTabsAndLineBreaksBecomeOneLine();
    void caseAdaptation_data();
    void caseAdaptation();
    void completionFollowsTypedCase();
    void singleExactMatchHidesPopup();
    void popupGeometry_data();
    void popupGeometry();
    void popupFlipsAboveNearBottom();
    void noPopupWithoutDialectOrView_data();
    void noPopupWithoutDialectOrView();
    void rowDragThreshold_data();
    void rowDragThreshold();
    void rightPressGoesToHostAndKeepsCaret();
    void underlineStopsBeforeTrailingBlanks();
    void shownCellPaintsAsItsDocument_data();
    void shownCellPaintsAsItsDocument();
    void documentOnlyWhenNeeded_data();
    void documentOnlyWhenNeeded();
    void cellsSharingATextMeasureInTheirOwnFont_data();
    void cellsSharingATextMeasureInTheirOwnFont();
    void measuresFollowTheApplicationFont();
    void metricsAdvanceFollowsTextAndFont_data();
    void metricsAdvanceFollowsTextAndFont();
    void indexFollowsChangesMadeUnmeasured();
    void idlePaintingStaysIdle();
    void destroyedWhilePopupShown();
    void popupsDoNotPileUp();
    void cellIsNoPlainTextItem();
    void viewDestroyedBeforeScene();
    void sceneClearedWhileEditing();
    void directPaintingSynthesisesBoldAndAlignsRight();
    void popupPictures();
    void unreadablySmallTextOnlyInViews_data();
    void unreadablySmallTextOnlyInViews();
};

void tst_SingleLineTextItem::initTestCase()
{
    testsupport::registerBundledMonoFont();
}

void tst_SingleLineTextItem::init()
{
    ThemeManager::instance()->setTheme(ThemeKind::Light);
}

// Runs even when a test stops at a failed check, so the styles function set in
// directPaintingSynthesisesBoldAndAlignsRight() does not reach the next test.
void tst_SingleLineTextItem::cleanup()
{
    setFontStylesFunction({});
}

// In these rows "va" opens a popup with varbit and varchar, while "id" and "xyz" open none.
// Together they fix what a key does first, accept a word or end the editing, and which signal
// follows.
void tst_SingleLineTextItem::keyTable_data()
{
    QTest::addColumn<QString>("typed");       // typed first, opens the popup when it matches
    QTest::addColumn<bool>("lastRow");
    QTest::addColumn<bool>("clearCurrentRow"); // the popup then has no current row
    QTest::addColumn<QList<int>>("keys");      // Qt::Key values; Backtab sent as Tab + Shift
    QTest::addColumn<int>("finished");
    QTest::addColumn<bool>("viaTab");
    QTest::addColumn<bool>("viaBacktab");
    QTest::addColumn<int>("newAttributes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stillEditing");

    QTest::newRow("Return") << "id" << false << false << QList<int>{ Qt::Key_Return }
                            << 1 << false << false << 0 << "id" << false;
    // On the last row Enter asks for another attribute instead of finishing, and the editor keeps
    // the focus.
    QTest::newRow("Enter, last row") << "id" << true << false << QList<int>{ Qt::Key_Enter }
                                     << 0 << false << false << 1 << "id" << true;
    // Shift gives the same request on a row that is not the last. toCombined() packs key and
    // modifiers into one int, which keyTable() takes apart again.
    QTest::newRow("Shift+Return") << "id" << false << false << QList<int>{ (Qt::SHIFT | Qt::Key_Return).toCombined() }
                                  << 0 << false << false << 1 << "id" << true;
    // Two presses, one finish: the first closes the list, the second ends the editing, and the
    // text stays as typed.
    QTest::newRow("Escape twice with popup") << "va" << false << false
                                             << QList<int>{ Qt::Key_Escape, Qt::Key_Escape }
                                             << 1 << false << false << 0 << "va" << false;
    // Without a current row Tab takes the first word, varbit, and still leaves the cell.
    QTest::newRow("Tab, popup without current row") << "va" << false << true << QList<int>{ Qt::Key_Tab }
                                                    << 1 << true << false << 0 << "varbit" << false;
    // The list opens on its first row, so one Down reaches varchar.
    QTest::newRow("Tab, popup on second row") << "va" << false << false
                                              << QList<int>{ Qt::Key_Down, Qt::Key_Tab }
                                              << 1 << true << false << 0 << "varchar" << false;
    // Going backwards accepts no word, although the list is open and has a current row.
    QTest::newRow("Backtab with popup") << "va" << false << false << QList<int>{ (Qt::SHIFT | Qt::Key_Tab).toCombined() }
                                        << 1 << false << true << 0 << "va" << false;
    // One key does two things here: it takes varbit from the list and then acts as Return on the
    // last row.
    QTest::newRow("Return with popup, last row") << "va" << true << false << QList<int>{ Qt::Key_Return }
                                                 << 0 << false << false << 1 << "varbit" << true;
    QTest::newRow("Tab without popup") << "xyz" << false << false << QList<int>{ Qt::Key_Tab }
                                       << 1 << true << false << 0 << "xyz" << false;
}

void tst_SingleLineTextItem::keyTable()
{
    QFETCH(QString, typed);
    QFETCH(bool, lastRow);
    QFETCH(bool, clearCurrentRow);
    QFETCH(QList<int>, keys);
    QFETCH(int, finished);
    QFETCH(bool, viaTab);
    QFETCH(bool, viaBacktab);
    QFETCH(int, newAttributes);
    QFETCH(QString, text);
    QFETCH(bool, stillEditing);

    EditorFixture f;
    QVERIFY(f.show());
    f.editor->setLastRow(lastRow);
    f.startEditing();
    f.type(typed);
    const bool expectPopup = typed == QLatin1String("va");
    QCOMPARE(f.popupVisible(), expectPopup);
    // Clearing the selection model drops the current index as well as the selection, which leaves
    // an open list with no current row.
    if (clearCurrentRow)
        f.editor->completionPopup()->selectionModel()->clear();

    // The spies start after the typing, so they count what the tested keys cause.
    QSignalSpy finishedSpy(f.editor, &SingleLineTextItem::editingFinished);
    QSignalSpy newSpy(f.editor, &SingleLineTextItem::newAttributeRequested);
    for (int combined : keys) {
        const auto key = Qt::Key(combined & ~Qt::KeyboardModifierMask);
        const auto modifiers = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask);
        f.key(key, modifiers);
        // Holds after the first Escape only. After the second one the finish has been counted and
        // the editor is no longer editing.
        if (key == Qt::Key_Escape && expectPopup && finishedSpy.isEmpty() && f.editor->isEditing())
            QVERIFY(!f.popupVisible()); // the first Escape only closes the list
    }

    QCOMPARE(finishedSpy.size(), finished);
    if (finished) {
        // The signal carries the item, then whether Tab ended the editing, then whether Backtab
        // did.
        QCOMPARE(finishedSpy.at(0).at(0).value<SingleLineTextItem *>(), f.editor);
        QCOMPARE(finishedSpy.at(0).at(1).toBool(), viaTab);
        QCOMPARE(finishedSpy.at(0).at(2).toBool(), viaBacktab);
    }
    QCOMPARE(newSpy.size(), newAttributes);
    QCOMPARE(f.editor->toPlainText(), text);
    QCOMPARE(f.editor->isEditing(), stillEditing);
    // The item loses the scene's focus when editing ends, while the view widget keeps the
    // keyboard.
    QCOMPARE(f.editor->hasFocus(), stillEditing);
    QVERIFY(!f.popupVisible());
    // Focus stays with the view either way; Tab does not walk the widget chain.
    QVERIFY(f.view->hasFocus());
}

// A tab is removed, and a line break of whatever kind becomes one blank. The cursor stays where
// the paste left it unless the cleaned text is shorter than that.
void tst_SingleLineTextItem::pastedTabsAndLineBreaksBecomeOneLine_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    // The raw paste leaves "abc", a tab and "d" with the cursor at 5. Without the tab the text has
    // 4 characters, so the cursor is clamped to 4.
    QTest::newRow("tab removed, cursor clamped") << "ab" << 2 << "c\td" << "abcd" << 4;
    // The cursor is 1 + 2 = 3 after the paste and stays there, although both tabs before it are
    // removed: 3 still fits in "abcdef".
    QTest::newRow("tab removed mid text") << "abcdef" << 1 << "\t\t" << "abcdef" << 3;
    QTest::newRow("line feed to blank") << "ab" << 0 << "x\ny" << "x yab" << 3;
    // The pair counts as one break and gives one blank, not two.
    QTest::newRow("CR LF once") << "ab" << 1 << "1\r\n2" << "a1 2b" << 4;
    QTest::newRow("lone CR") << "" << 0 << "1\r2" << "1 2" << 3;
    QTest::newRow("line and paragraph separators")
        << "" << 0 << QStringLiteral("a\u2028b\u2029c") << "a b c" << 5;
    QTest::newRow("tabs and breaks") << "" << 0 << "a\t\nb" << "a b" << 3;
    QTest::newRow("only breaks") << "x" << 1 << "\n\n" << "x  " << 3;
    // 2500 times four characters go in, and 2500 times three remain, so the cursor is clamped from
    // 10,000 to 7500.
    QTest::newRow("10,000 characters") << "" << 0 << QStringLiteral("ab\t\n").repeated(2500)
                                       << QStringLiteral("ab ").repeated(2500) << 7500;
}

void tst_SingleLineTextItem::pastedTabsAndLineBreaksBecomeOneLine()
{
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    EditorFixture f;
    // Keeps the completion list out of a test about pasting.
    f.editor->setCompletionEnabled(false);
    QVERIFY(f.show());
    f.startEditing(initial);
    QTextCursor c = f.editor->textCursor();
    c.setPosition(cursor);
    f.editor->setTextCursor(c);

    QGuiApplication::clipboard()->setText(pasted);
    f.key(Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(f.editor->toPlainText(), expected);
    // A break that was merely shown as a blank would still leave a second block in the document.
    QCOMPARE(f.editor->document()->blockCount(), 1);
    QCOMPARE(f.editor->textCursor().position(), expectedCursor);
    QVERIFY(f.editor->isEditing());
}

// A letter of the word takes the case of the letter typed at its position. Beyond the typed text
// the last case goes on, and with no typed letter at all the word stays as it is.
void tst_SingleLineTextItem::caseAdaptation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower") << "va" << "VARCHAR" << "varchar";
    QTest::newRow("upper") << "VA" << "VARCHAR" << "VARCHAR";
    QTest::newRow("capital first") << "Va" << "VARCHAR" << "Varchar";
    QTest::newRow("lower then capital") << "vA" << "VARCHAR" << "vARCHAR";
    QTest::newRow("no letter") << "1" << "VARCHAR" << "VARCHAR";
    QTest::newRow("empty") << "" << "Varchar" << "Varchar";
    // T is upper and i lower. The digit has no case, so lower carries on from the third letter to
    // the end.
    QTest::newRow("digit carries last case") << "Ti1" << "TIMESTAMP" << "Timestamp";
    // The x stands against the word's 2, which has no case to change, so it is not taken up. The
    // upper case of D carries on to the X.
    QTest::newRow("typed letter over a word digit is skipped") << "Dx" << "D2X" << "D2X";
    QTest::newRow("typed longer than word") << "IntEGER" << "INT" << "Int";
    // Position by position: d lower, OUBLE upper, the blank without effect, p lower, and lower for
    // the rest of the second word.
    QTest::newRow("mixed with blank") << "dOUBLE p" << "DOUBLE PRECISION" << "dOUBLE precision";
}

void tst_SingleLineTextItem::caseAdaptation()
{
    QFETCH(QString, typed);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    // The word comes first and the typed text second, the reverse of the columns.
    QCOMPARE(adaptCompletionCase(word, typed), expected);
}

// The list holds the words already adapted, so what is shown is what accepting a row would insert.
void tst_SingleLineTextItem::completionFollowsTypedCase()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("Va"));
    QVERIFY(f.popupVisible());
    const QAbstractItemModel *model = f.editor->completionPopup()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Varbit"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Varchar"));
    // The first row is current from the start, which is why Return accepts a word without any
    // arrow key.
    QCOMPARE(f.editor->completionPopup()->currentIndex().row(), 0);
}

void tst_SingleLineTextItem::singleExactMatchHidesPopup()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("uui"));
    QVERIFY(f.popupVisible());
    // Now the text equals the one remaining word apart from case. There is nothing left to
    // complete, so the list closes and the odd capital stays.
    f.type(QStringLiteral("D"));
    QVERIFY(!f.popupVisible());
    QCOMPARE(f.editor->toPlainText(), QStringLiteral("uuiD"));
}

// The rows pin the arithmetic: a height of 20 per row plus 2, for ten rows at most; a width of at
// least 220, or the item's if wider; and a gap of 2 to the item.
void tst_SingleLineTextItem::popupGeometry_data()
{
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("bottomRight");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QRect>("expected");

    const QSize viewport(600, 400);
    // The item ends at 60, so the list starts at 62. The item is 70 wide, which the minimum raises
    // to 220.
    QTest::newRow("below, minimum width") << QPoint(50, 40) << QPoint(120, 60) << 3 << viewport
                                          << QRect(50, 62, 220, 3 * 20 + 2);
    QTest::newRow("below, item wider") << QPoint(50, 40) << QPoint(350, 60) << 3 << viewport
                                       << QRect(50, 62, 300, 62);
    QTest::newRow("at most ten rows") << QPoint(50, 40) << QPoint(120, 60) << 40 << viewport
                                      << QRect(50, 62, 220, 202);
    // Below, the list would run from 352 to 414 in a viewport 400 high. It goes above instead: 330
    // - 62 - 2 = 268 - 2 = 266.
    QTest::newRow("flips above near bottom") << QPoint(50, 330) << QPoint(120, 350) << 3 << viewport
                                             << QRect(50, 330 - 62 - 2, 220, 62);
    // 500 + 220 passes the right edge at 600, so the left side moves back to 380.
    QTest::newRow("shifted left near right edge") << QPoint(500, 40) << QPoint(560, 60) << 3 << viewport
                                                  << QRect(380, 62, 220, 62);
    // Fitting the right edge would give 150 - 220 = -70. The start of the words matters more than
    // their end, so x stops at 0.
    QTest::newRow("never negative x") << QPoint(10, 40) << QPoint(60, 60) << 3 << QSize(150, 400)
                                      << QRect(0, 62, 220, 62);
    // Neither side has room for 202: below it would end at 244 of 100, above it would start at 20
    // - 202 - 2 = -184, so y stops at 0.
    QTest::newRow("never negative y") << QPoint(10, 20) << QPoint(60, 40) << 10 << QSize(600, 100)
                                      << QRect(10, 0, 220, 202);
}

void tst_SingleLineTextItem::popupGeometry()
{
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, bottomRight);
    QFETCH(int, count);
    QFETCH(QSize, viewport);
    QFETCH(QRect, expected);

    const QPoint bottomLeft(topLeft.x(), bottomRight.y());
    // The 20 is the height of a row and the 1 is counted at both the top and the bottom edge,
    // hence the + 2 in the expected heights.
    QCOMPARE(completionPopupGeometry(topLeft, bottomLeft, bottomRight, count, 20, 1, viewport), expected);
}

void tst_SingleLineTextItem::popupFlipsAboveNearBottom()
{
    EditorFixture f;
    f.host->setPos(500, 350); // near the bottom right corner of a 600 x 400 viewport
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("t"));
    QVERIFY(f.popupVisible());
    QListView *popup = f.editor->completionPopup();
    // A child of the viewport rather than a window of its own, so that opening it does not take
    // the activation from the view.
    QCOMPARE(popup->parentWidget(), f.view->viewport());
    QVERIFY(!popup->isWindow());
    const QPoint itemTop = f.view->mapFromScene(f.editor->mapToScene(f.editor->boundingRect().topLeft()));
    QVERIFY(popup->geometry().bottom() < itemTop.y());
    // QRect::right() is the last pixel inside, hence width - 1 for a list that touches the edge.
    QCOMPARE(popup->geometry().right(), f.view->viewport()->width() - 1);
    QVERIFY(popup->x() >= 0);
    // Were the list to take the focus, the next typed letter would no longer reach the editor.
    QCOMPARE(popup->focusPolicy(), Qt::NoFocus);
    QVERIFY(f.editor->hasFocus());
}

// Completion needs a scene that names a known dialect with types, and a view to show the list in.
// Each row takes one of these away.
void tst_SingleLineTextItem::noPopupWithoutDialectOrView_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("empty dialect") << "empty";
    QTest::newRow("unknown dialect") << "unknown";
    QTest::newRow("conceptual") << "conceptual";
    QTest::newRow("plain scene") << "plain";
    QTest::newRow("no view") << "noview";
}

void tst_SingleLineTextItem::noPopupWithoutDialectOrView()
{
    QFETCH(QString, setup);

    EditorFixture f;
    QGraphicsScene plain;
    if (setup == QLatin1String("empty"))
        f.scene->dialect.clear();
    else if (setup == QLatin1String("unknown"))
        f.scene->dialect = QStringLiteral("Klingon SQL");
    else if (setup == QLatin1String("conceptual"))
        f.scene->dialect = QStringLiteral("Conceptual ER");
    else if (setup == QLatin1String("plain"))
        f.view->setScene(&plain), f.scene->removeItem(f.host), plain.addItem(f.host);
    else if (setup == QLatin1String("noview"))
        f.view->setScene(nullptr);

    // Has to hold even where the view has lost its scene: show() is about the window alone.
    QVERIFY(f.show());
    if (setup == QLatin1String("noview")) {
        // Without a view the editor gets focus only through an active scene.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f.scene.get(), &activate);
    }
    f.startEditing();
    // Keys would not reach the editor where no view shows its scene, so the text goes in through
    // the cursor, which changes the document just as typing does.
    QTextCursor cursor = f.editor->textCursor();
    cursor.insertText(QStringLiteral("va"));
    QCOMPARE(f.editor->toPlainText(), QStringLiteral("va"));
    QVERIFY(!f.editor->completionPopup());
    // plain is declared after the fixture and so destroyed before it, along with the items it
    // holds. Handing the host back returns it to the scene that owned it.
    if (setup == QLatin1String("plain")) {
        plain.removeItem(f.host);
        f.scene->addItem(f.host);
    }
}

// The limit itself does not count: the distance has to exceed 5.
void tst_SingleLineTextItem::rowDragThreshold_data()
{
    QTest::addColumn<qreal>("distance");
    QTest::addColumn<int>("drags");
    QTest::newRow("5.0 starts nothing") << 5.0 << 0;
    QTest::newRow("5.01 starts one drag") << 5.01 << 1;
}

// The events are sent straight to the scene, so no view has to be shown and the distances are
// exact scene units, not rounded to pixels.
void tst_SingleLineTextItem::rowDragThreshold()
{
    QFETCH(qreal, distance);
    QFETCH(int, drags);

    EditorFixture f;
    f.editor->setPlainText(QStringLiteral("customer_id"));
    f.editor->setRowDragEnabled(true);
    QSignalSpy dragSpy(f.editor, &SingleLineTextItem::dragStarted);

    const QPointF press = f.editor->mapToScene(QPointF(10, 5));
    sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMousePress, press, Qt::LeftButton, Qt::LeftButton);
    // Accepting the press makes the editor the mouse grabber; otherwise the moves that follow
    // would not come to it.
    QCOMPARE(f.scene->mouseGrabberItem(), f.editor);
    sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMouseMove, press + QPointF(distance, 0), Qt::NoButton,
                   Qt::LeftButton);
    QCOMPARE(dragSpy.size(), drags);
    QCOMPARE(f.editor->isRowDragActive(), drags == 1);
    sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMouseMove, press + QPointF(0, 30), Qt::NoButton,
                   Qt::LeftButton);
    QCOMPARE(dragSpy.size(), 1); // the longer move starts it; a drag starts only once
    if (drags) {
        // The signal gives the point of the move that passed the limit, not the point of the
        // press.
        QCOMPARE(dragSpy.at(0).at(1).toPointF(), press + QPointF(distance, 0));
        // The move that starts the drag is not reported to the host as a drag move; the one after
        // it is, in the host's own coordinates.
        QCOMPARE(f.host->dragMoves.size(), 1);
        QCOMPARE(f.host->dragMoves.at(0), f.editor->mapToParent(f.editor->mapFromScene(press + QPointF(0, 30))));
    }
    sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMouseRelease, press + QPointF(0, 30), Qt::LeftButton,
                   Qt::NoButton);
    // Holds in both rows, since in the first one the 30 unit move has started the drag by now.
    QCOMPARE(f.host->dragFinishes, 1);
    QVERIFY(!f.editor->isRowDragActive());
}

void tst_SingleLineTextItem::rightPressGoesToHostAndKeepsCaret()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing(QStringLiteral("customer_id"));
    QTextCursor cursor = f.editor->textCursor();
    cursor.setPosition(3);
    f.editor->setTextCursor(cursor);

    // mouseClick() takes viewport pixels, so the point goes from item to scene to view.
    const QPoint at = f.view->mapFromScene(f.editor->mapToScene(QPointF(60, 6)));
    QTest::mouseClick(f.view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(f.host->contextMenus, 1);
    // A right press handled as ordinary text input would have moved the caret to the click at x =
    // 60.
    QCOMPARE(f.editor->textCursor().position(), 3);
    QVERIFY(!f.editor->textCursor().hasSelection());
    // The host is asked for its menu and gets no press, which it could mistake for the start of a
    // selection or a move.
    QVERIFY(f.host->presses.isEmpty());
}

void tst_SingleLineTextItem::underlineStopsBeforeTrailingBlanks()
{
    EditorFixture f;
    // 11 characters: eight of "order id", then a blank, a no-break blank and a blank, which all
    // count as trailing.
    f.editor->setPlainText(QStringLiteral("order id \u00a0 "));
    f.editor->setUnderlined(true);

    const QString text = f.editor->toPlainText();
    for (int i = 0; i < text.size(); ++i) {
        QTextCursor cursor(f.editor->document());
        cursor.setPosition(i + 1);
        // charFormat() describes the character before the cursor, so character i is read at
        // position i + 1.
        const bool underlined = cursor.charFormat().fontUnderline();
        // The blank inside the name, at index 5, is underlined; only those after the last letter
        // are left out.
        QCOMPARE(underlined, i < 8);
    }
    // The line is set on the characters and not in the font, because a font's underline would run
    // on under the trailing blanks.
    QVERIFY(!f.editor->font().underline());

    f.editor->setUnderlined(false);
    QTextCursor cursor(f.editor->document());
    cursor.setPosition(3);
    QVERIFY(!cursor.charFormat().fontUnderline());

    // Typing keeps the rule: the new text is underlined up to its last letter.
    f.editor->setUnderlined(true);
    f.editor->setPlainText(QStringLiteral("a b  "));
    // Position 3 reads the b, and position 4 the first blank behind it.
    cursor.setPosition(3);
    QVERIFY(cursor.charFormat().fontUnderline());
    cursor.setPosition(4);
    QVERIFY(!cursor.charFormat().fontUnderline());
}

namespace {

// The scene around the item rendered at scale 1, the way a view paints it.
QImage renderAround(QGraphicsScene *scene, SingleLineTextItem *item)
{
    // Begins 10 units outside the item on the left and top, so ink that leaves its bounds, such as
    // an italic overhang, is in the picture too.
    const QRectF area = item->mapRectToScene(QRectF(-10, -10, 260, 40));
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target have the same size, so nothing is scaled and the glyphs come out as at 100
    // %.
    scene->render(&painter, QRectF(QPointF(), area.size()), area);
    return image;
}

} // namespace

void tst_SingleLineTextItem::shownCellPaintsAsItsDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<bool>("alignRight");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<bool>("selected");
    QTest::newRow("left") << QStringLiteral("customer_id") << false << false << false << false;
    QTest::newRow("right type") << QStringLiteral("VARCHAR(120)") << true << true << false << false;
    QTest::newRow("underlined key, trailing blanks") << QStringLiteral("order id \u00a0 ") << true << false
                                                    << true << false;
    // Georgian, Hebrew and an umlaut in one text: it may need glyphs from several fonts, and part
    // of it runs from right to left.
    QTest::newRow("fallback scripts") << QStringLiteral("\u10e5\u10d0 \u05d0\u05d1 \u00fc") << true
                                      << false << true << false;
    QTest::newRow("selected") << QStringLiteral("name") << false << true << false << true;
    // The test makes the font italic when the row's name begins with "italic", so renaming such a
    // row changes what it tests.
    QTest::newRow("italic overhang") << QStringLiteral("account_manager_if") << true << false << true << false;
    QTest::newRow("italic overhang, right") << QStringLiteral("integer") << false << true << false << false;
    QTest::newRow("empty, placeholder") << QString() << true << false << false << false;
}

// A cell without a document draws the same pixels, and has the same geometry, as once it
// has made one.
void tst_SingleLineTextItem::shownCellPaintsAsItsDocument()
{
    QFETCH(QString, text);
    QFETCH(bool, proportional);
    QFETCH(bool, alignRight);
    QFETCH(bool, underlined);
    QFETCH(bool, selected);

    QGraphicsScene scene;
    auto *cell = new SingleLineTextItem;
    scene.addItem(cell);
    // Fractions of a pixel, so that both ways of painting must also agree on how they round a
    // position.
    cell->setPos(12.5, 7.25);
    QFont font = proportional ? QFont(QStringLiteral("Sans Serif"), 11)
                              : QFont(testsupport::registerBundledMonoFont(), 10);
    font.setItalic(QByteArray(QTest::currentDataTag()).startsWith("italic"));
    cell->setFont(font);
    cell->setDefaultTextColor(QColor(30, 60, 90));
    cell->setPlaceholderText(QStringLiteral("column_name"));
    if (alignRight)
        cell->setAlignment(Qt::AlignRight);
    cell->setPlainText(text);
    cell->setUnderlined(underlined);
    if (selected) {
        // Must come first: setSelected() has no effect on an item that is not selectable.
        cell->setFlag(QGraphicsItem::ItemIsSelectable);
        cell->setSelected(true);
    }

    const QImage shown = renderAround(&scene, cell);
    const QRectF bounds = cell->boundingRect();
    const qreal width = cell->naturalWidth();
    const QRectF shape = cell->shape().boundingRect();
    const QString plain = cell->toPlainText();
    // Stands after the painting and the measuring, and so shows that none of them made a document.
    QVERIFY(!cell->hasDocument());

    // Asking for the document creates it. From here on the same calls are answered by the other
    // route.
    QVERIFY(cell->document());
    QVERIFY(cell->hasDocument());
    QCOMPARE(cell->toPlainText(), plain);
    QCOMPARE(cell->boundingRect(), bounds);
    QCOMPARE(cell->naturalWidth(), width);
    QCOMPARE(cell->shape().boundingRect(), shape);
    const QImage edited = renderAround(&scene, cell);
    // The pictures are saved before the comparison, which leaves the function when it fails.
    if (edited != shown) {
        shown.save(testsupport::outputDir(QStringLiteral("tst_singlelinetextitem")) + QStringLiteral("/cell_without_document.png"));
        edited.save(testsupport::outputDir(QStringLiteral("tst_singlelinetextitem")) + QStringLiteral("/cell_with_document.png"));
    }
    QCOMPARE(edited, shown);
}

namespace {

// The reference for a cell's width: Qt's own layout of the text as a single line. NoWrap and a
// width of a million keep even a long text from breaking.
qreal laidOutAdvance(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.horizontalAdvance();
}

} // namespace

// Each font differs from the base in one respect: weight, size, letter spacing or family. A kept
// measure that ignored that respect would give one cell the other's width.
void tst_SingleLineTextItem::cellsSharingATextMeasureInTheirOwnFont_data()
{
    QTest::addColumn<QFont>("other");
    const QFont base(QStringLiteral("Sans Serif"), 10);
    QFont bold = base;
    bold.setWeight(QFont::Bold);
    QFont larger = base;
    larger.setPointSize(14);
    QFont spaced = base;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QTest::newRow("bold") << bold;
    QTest::newRow("larger") << larger;
    QTest::newRow("letter spacing") << spaced;
    QTest::newRow("monospace") << QFont(testsupport::registerBundledMonoFont(), 10);
}

// Cells of one text in two fonts, made in turn, each measure as a layout in their font.
void tst_SingleLineTextItem::cellsSharingATextMeasureInTheirOwnFont()
{
    QFETCH(QFont, other);
    const QFont base(QStringLiteral("Sans Serif"), 10);
    const QString text = QStringLiteral("customer_id");
    // If both fonts gave the same width, a mix-up between them could not be seen.
    QVERIFY(laidOutAdvance(text, base) != laidOutAdvance(text, other));
    QGraphicsScene scene;
    // The second round repeats both fonts, so widths kept from the first round have to be found
    // again under the right one.
    for (const QFont &font : {base, other, base, other}) {
        auto *cell = new SingleLineTextItem;
        scene.addItem(cell);
        cell->setFont(font);
        cell->setPlainText(text);
        QCOMPARE(cell->naturalWidth(), laidOutAdvance(text, font));
    }
}

// A font left to the application's resolves anew once the application font changes.
void tst_SingleLineTextItem::metricsAdvanceFollowsTextAndFont_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("text") << 0;
    QTest::newRow("font") << 1;
    QTest::newRow("text typed into the document") << 2;
}

// The kept advance is the font metrics' own after a change of text or font, also one made
// in the cell's document.
void tst_SingleLineTextItem::metricsAdvanceFollowsTextAndFont()
{
    QFETCH(int, change);
    QGraphicsScene scene;
    auto *cell = new SingleLineTextItem;
    scene.addItem(cell);
    cell->setFont(QFont(testsupport::registerBundledMonoFont(), 10));
    cell->setPlainText(QStringLiteral("orders"));
    // Measures anew at each call from the cell's current font and text, so it also serves after
    // the change.
    const auto measured = [cell] {
        return QFontMetricsF(cell->font()).horizontalAdvance(cell->toPlainText());
    };
    QCOMPARE(cell->metricsAdvance(), measured());
    const qreal before = cell->metricsAdvance();

    QFont larger = cell->font();
    larger.setPointSize(16);
    switch (change) {
    case 0:
        cell->setPlainText(QStringLiteral("order_lines"));
        break;
    case 1:
        cell->setFont(larger);
        break;
    default:
        // Goes past the cell's own setter, so the cell has to learn of the new text from its
        // document.
        cell->document()->setPlainText(QStringLiteral("order_lines"));
        break;
    }
    // Shows that the change really alters the width; otherwise a stale value would pass the next
    // check.
    QVERIFY(cell->metricsAdvance() != before);
    QCOMPARE(cell->metricsAdvance(), measured());
}

void tst_SingleLineTextItem::measuresFollowTheApplicationFont()
{
    const QFont before = QGuiApplication::font();
    const QString text = QStringLiteral("created_at");
    QGraphicsScene scene;
    auto *first = new SingleLineTextItem;
    scene.addItem(first);
    first->setFont(QFont());
    first->setPlainText(text);
    // Measures the text in the default font while the old application font is set, so a width kept
    // for this pair is there to be wrongly reused.
    const qreal width = first->naturalWidth();

    // Nine points more, so the text must come out wider and the two widths cannot be confused.
    QGuiApplication::setFont(QFont(testsupport::registerBundledMonoFont(), before.pointSize() + 9));
    auto *second = new SingleLineTextItem;
    scene.addItem(second);
    second->setFont(QFont());
    second->setPlainText(text);
    const qreal expected = laidOutAdvance(text, QFont());
    const qreal measured = second->naturalWidth();
    // Put back before the checks, since a failing one leaves the function and later tests would
    // run with the large font.
    QGuiApplication::setFont(before);
    QVERIFY(expected > width);
    QCOMPARE(measured, expected);
}

// Text and font changed one after the other, with no one reading the bounds between them,
// still move the cell's place in the scene's index to its new extent.
void tst_SingleLineTextItem::indexFollowsChangesMadeUnmeasured()
{
    QGraphicsScene scene;
    // This index files items by their extent and finds them there. A cell that changed size
    // without announcing it would stay filed under its old place.
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene.setSceneRect(0, 0, 2000, 200);
    auto *cell = new SingleLineTextItem;
    scene.addItem(cell);
    cell->setFont(QFont(testsupport::registerBundledMonoFont(), 10));
    cell->setPlainText(QStringLiteral("id"));
    const QPointF beyond(cell->boundingRect().right() + 200, cell->boundingRect().center().y());
    // This lookup also makes the scene file the cell with its short extent, which the changes
    // below have to correct.
    QVERIFY(!scene.items(beyond).contains(cell));

    // Two changes in a row without boundingRect() in between: the second must not rely on the
    // first having been measured.
    cell->setPlainText(QStringLiteral("a column name long enough to reach far to the right"));
    cell->setFont(QFont(testsupport::registerBundledMonoFont(), 12));
    QVERIFY(scene.items(beyond).contains(cell));
}

void tst_SingleLineTextItem::documentOnlyWhenNeeded_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("mouse press") << QStringLiteral("press");
    QTest::newRow("focus") << QStringLiteral("focus");
    QTest::newRow("editing") << QStringLiteral("edit");
    QTest::newRow("text cursor") << QStringLiteral("cursor");
}

// Setting up, measuring and painting a cell leave it without a document; what works on
// the text (a click, focus, editing, the cursor) makes one holding the cell's state.
void tst_SingleLineTextItem::documentOnlyWhenNeeded()
{
    QFETCH(QString, trigger);
    EditorFixture f;
    f.editor->setPlainText(QStringLiteral("line one\nline two\tend"));
    f.editor->setDefaultTextColor(QColor(200, 10, 10));
    f.editor->setAlignment(Qt::AlignRight);
    f.editor->setUnderlined(true);
    f.editor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The break became a blank and the tab was removed, by the same rule as for pasted text but
    // without a document.
    QCOMPARE(f.editor->toPlainText(), QStringLiteral("line one line twoend"));
    QVERIFY(f.editor->naturalWidth() > 0);
    // The interaction flags are kept by the cell itself and still make it focusable, as they would
    // in a text item with a document.
    QVERIFY(f.editor->flags() & QGraphicsItem::ItemIsFocusable);
    QImage image(300, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    f.scene->render(&painter);
    QVERIFY(!f.editor->hasDocument());

    if (trigger == QLatin1String("press")) {
        const QPointF at = f.editor->mapToScene(QPointF(10, 5));
        sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMousePress, at, Qt::LeftButton, Qt::LeftButton);
        sendSceneMouse(f.scene.get(), QEvent::GraphicsSceneMouseRelease, at, Qt::LeftButton, Qt::NoButton);
    } else if (trigger == QLatin1String("focus")) {
        // A scene that no view has activated gives no item the focus, so it is activated by hand.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f.scene.get(), &activate);
        f.editor->setFocus();
    } else if (trigger == QLatin1String("edit")) {
        f.editor->beginEditing();
    } else {
        f.editor->textCursor();
    }
    QVERIFY(f.editor->hasDocument());
    // What was set before the document existed has to be in it now: text, colour, alignment,
    // wrapping, interaction flags and underline.
    QCOMPARE(f.editor->document()->toPlainText(), QStringLiteral("line one line twoend"));
    QCOMPARE(f.editor->defaultTextColor(), QColor(200, 10, 10));
    QCOMPARE(f.editor->document()->defaultTextOption().alignment(), Qt::AlignRight);
    QCOMPARE(f.editor->document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    QVERIFY(f.editor->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTextCursor cursor(f.editor->document());
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().fontUnderline());
}

void tst_SingleLineTextItem::idlePaintingStaysIdle()
{
    EditorFixture f;
    f.editor->setPlainText(QStringLiteral("customer_id"));
    f.editor->setUnderlined(true);
    f.editor->setFocusFrameVisible(true);
    QVERIFY(f.show());
    QTRY_VERIFY(f.editor->paints > 0);
    // Gives paints already on their way time to happen, so that the count taken next is a settled
    // one.
    QTest::qWait(50);
    const int settled = f.editor->paints;
    QTest::qWait(200);
    // A paint() that changed something or called update() would schedule the next paint, and the
    // count would keep rising.
    QCOMPARE(f.editor->paints, settled);

    // A font set through the base class is caught at the next paint, once.
    f.editor->QGraphicsTextItem::setFont(QFont(testsupport::registerBundledMonoFont(), 12));
    // QGraphicsTextItem::setFont() is not virtual, so the cell hears nothing of the call and has
    // to compare fonts when it paints. That may cost one more paint, which the 50 ms below allow
    // for.
    f.editor->update();
    QTRY_VERIFY(f.editor->paints > settled);
    QTest::qWait(50);
    const int afterFont = f.editor->paints;
    QTest::qWait(200);
    QCOMPARE(f.editor->paints, afterFont);
}

void tst_SingleLineTextItem::destroyedWhilePopupShown()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("va"));
    QVERIFY(f.popupVisible());
    QPointer<QListView> popup = f.editor->completionPopup();
    // The popup is a child of the viewport, not of the editor, so it does not go by itself. The
    // editor has to dispose of it.
    delete f.editor;
    // Either already deleted or at least hidden: a list left on screen would belong to no editor.
    QVERIFY(!popup || !popup->isVisible());
    QTRY_VERIFY(!popup);
    QVERIFY(f.view->hasFocus());
}

void tst_SingleLineTextItem::popupsDoNotPileUp()
{
    EditorFixture f;
    QVERIFY(f.show());
    QList<SingleLineTextItem *> cells{f.editor};
    for (int i = 1; i < 5; ++i) {
        auto *cell = new SingleLineTextItem(f.host);
        cell->setPos(10, 20 + 14 * i);
        cell->setCompletionEnabled(true);
        cells.append(cell);
    }
    for (SingleLineTextItem *cell : std::as_const(cells)) {
        cell->setPlainText(QString());
        cell->beginEditing();
        f.type(QStringLiteral("va"));
        QVERIFY(cell->completionPopup() && cell->completionPopup()->isVisible());
        // Losing the focus ends the use of the list, and the cell lets go of its pointer at once
        // rather than keeping a hidden list.
        cell->clearFocus();
        QVERIFY(!cell->completionPopup());
    }
    // Delivers the pending deletions, after which none of the five lists may be left in the
    // viewport they shared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.view->viewport()->findChildren<QListView *>().isEmpty());
}

void tst_SingleLineTextItem::cellIsNoPlainTextItem()
{
    // Code that walks the scene must not take a cell for a plain text item: the text and
    // font it would read from the base are not what the cell shows.
    SingleLineTextItem cell;
    cell.setFont(QFont(testsupport::registerBundledMonoFont(), 10));
    cell.setPlainText(QStringLiteral("id"));
    QGraphicsItem *item = &cell;
    // qgraphicsitem_cast compares type() and not the C++ class, so it fails here because the cell
    // has a type number of its own, although it derives from QGraphicsTextItem.
    QCOMPARE(qgraphicsitem_cast<QGraphicsTextItem *>(item), nullptr);
    QCOMPARE(qgraphicsitem_cast<SingleLineTextItem *>(item), &cell);
    QCOMPARE(qgraphicsitem_cast<SingleLineTextItem *>(item)->toPlainText(), QStringLiteral("id"));
}

void tst_SingleLineTextItem::viewDestroyedBeforeScene()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("va"));
    QVERIFY(f.popupVisible());
    // Takes the viewport and the popup in it along. The editor lives on in the scene and must not
    // keep a pointer to the list.
    f.view.reset();
    QVERIFY(!f.editor->completionPopup());
    // Typing on without any view: no popup, no crash; destruction skips the popup.
    QTextCursor cursor = f.editor->textCursor();
    cursor.insertText(QStringLiteral("r"));
    QVERIFY(!f.editor->completionPopup());
    f.scene.reset();
}

void tst_SingleLineTextItem::sceneClearedWhileEditing()
{
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing();
    f.type(QStringLiteral("va"));
    QVERIFY(f.popupVisible());
    // Deletes the host and the editor in the middle of editing; the fixture's pointers to them are
    // not used after this.
    f.scene->clear();
    QVERIFY(!f.scene->focusItem());
    // The scene has no focus item now, so these keys must end nowhere and not in the deleted
    // editor.
    f.type(QStringLiteral("x"));
    f.key(Qt::Key_Tab);
    QTRY_VERIFY(f.view->viewport()->findChildren<QListView *>().isEmpty());
}

void tst_SingleLineTextItem::directPaintingSynthesisesBoldAndAlignsRight()
{
    const QString family = testsupport::registerBundledMonoFont();
    // Claims that the family has a regular style alone, so a bold font has no face of its own and
    // the cell must thicken the glyphs itself.
    setFontStylesFunction([](const QString &) { return QStringList{ QStringLiteral("Regular") }; });

    // Paints an item that is in no scene, with neither option nor widget, and returns the picture
    // with the advance of its text.
    auto render = [&](bool bold, Qt::Alignment alignment, bool underlined) {
        SingleLineTextItem item;
        QFont font(family, 20);
        font.setBold(bold);
        item.setFont(font);
        item.setPlainText(QStringLiteral("Wide"));
        item.setAlignment(alignment);
        item.setUnderlined(underlined);
        item.setDefaultTextColor(Qt::black);
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The item's origin comes to (20, 10), which leaves room for ink on its left and is where
        // the 20 in the alignment check comes from.
        painter.translate(20, 10);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        return std::make_pair(image, QFontMetricsF(font).horizontalAdvance(QStringLiteral("Wide")));
    };

    const QRgb white = QColor(Qt::white).rgb();
    const auto [regular, regularAdvance] = render(false, Qt::AlignLeft, false);
    const auto [bold, boldAdvance] = render(true, Qt::AlignLeft, false);
    const int regularInk = inkCount(regular, white);
    QVERIFY(regularInk > 0);
    // Thickened outlines must cover at least 15 % more pixels; a slight difference in antialiasing
    // would not reach that.
    QVERIFY2(inkCount(bold, white) > regularInk * 1.15, "a bold font strokes the outline");

    const auto [right, rightAdvance] = render(false, Qt::AlignRight, false);
    // The text must end where its advance ends. right() is the last inked pixel, so 1 is added to
    // get the edge, and 1.5 pixels allow for the space beside the last glyph.
    QVERIFY(qAbs(20 + rightAdvance - (inkBounds(right, white).right() + 1)) <= 1.5);
    QVERIFY(inkBounds(right, white).left() > inkBounds(regular, white).left());

    const auto [underlinedImage, underlineAdvance] = render(false, Qt::AlignLeft, true);
    // "Wide" has no letter reaching below the baseline, so lower ink can come from the underline
    // alone.
    QVERIFY(inkBounds(underlinedImage, white).bottom() > inkBounds(regular, white).bottom());
    Q_UNUSED(regularAdvance);
    Q_UNUSED(boldAdvance);
    Q_UNUSED(underlineAdvance);

    // An editor that is editing paints through the text item even without an option.
    EditorFixture f;
    QVERIFY(f.show());
    f.startEditing(QStringLiteral("Wide"));
    QImage editing(200, 60, QImage::Format_ARGB32_Premultiplied);
    editing.fill(Qt::white);
    {
        // The block ends the painter before the image's pixels are read.
        QPainter painter(&editing);
        f.editor->paint(&painter, nullptr, nullptr);
    }
    QVERIFY(inkCount(editing, white) > 0);

    const QString dir = testsupport::outputDir(QStringLiteral("tst_singlelinetextitem"));
    QVERIFY(bold.save(dir + "/direct_synthetic_bold.png"));
    QVERIFY(right.save(dir + "/direct_right_aligned.png"));
}

void tst_SingleLineTextItem::popupPictures()
{
    for (const ThemeKind kind : { ThemeKind::Light, ThemeKind::Dark }) {
        ThemeManager::instance()->setTheme(kind);
        const ThemePalette palette = ThemeManager::instance()->colors();
        // A new fixture for each theme, made after the switch, so nothing set up for the first
        // picture is carried into the second.
        EditorFixture f;
        f.scene->setBackgroundBrush(palette.background);
        f.host->setBrush(palette.surface);
        f.host->setPen(QPen(palette.border, 1.0));
        f.editor->setDefaultTextColor(palette.text);
        f.editor->setFocusFrameVisible(true);
        QPalette popupPalette = f.view->palette();
        popupPalette.setColor(QPalette::Base, palette.surface);
        popupPalette.setColor(QPalette::Text, palette.text);
        // The popup is a child widget inside the view and inherits these colours from it.
        f.view->setPalette(popupPalette);
        QVERIFY(f.show());
        f.startEditing();
        f.type(QStringLiteral("Ti"));
        QVERIFY(f.popupVisible());
        // grab() renders child widgets as well, so the open list is in the picture. The pictures
        // are for looking at; what is checked is that the list opened and the file was saved.
        const QImage shot = f.view->grab().toImage();
        const QString name = kind == ThemeKind::Light ? QStringLiteral("popup_light.png")
                                                      : QStringLiteral("popup_dark.png");
        QVERIFY(shot.save(testsupport::outputDir(QStringLiteral("tst_singlelinetextitem")) + "/" + name));
    }
}

QTEST_MAIN(tst_SingleLineTextItem)
#include "tst_singlelinetextitem.moc"

void tst_SingleLineTextItem::unreadablySmallTextOnlyInViews_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("drawn");
    // The same small scale appears with and without a view: the limit of 3 px applies on screen,
    // and an export draws the text regardless.
    QTest::newRow("view, readable") << 1.0 << true << true;
    QTest::newRow("view, a line of 6 px") << 0.4 << true << true;
    QTest::newRow("view, a line under 3 px") << 0.1 << true << false;
    QTest::newRow("export, a line under 3 px") << 0.1 << false << true;
}

// A cell too small to read on screen is not drawn in a view: thousands of them made every
// paint of a large diagram zoomed out take seconds. An export keeps it, to be enlarged.
void tst_SingleLineTextItem::unreadablySmallTextOnlyInViews()
{
    QFETCH(qreal, scale);
    QFETCH(bool, inView);
    QFETCH(bool, drawn);
    QGraphicsScene scene;
    auto *cell = new SingleLineTextItem;
    scene.addItem(cell);
    cell->setFont(QFont(testsupport::registerBundledMonoFont(), 10));
    cell->setDefaultTextColor(Qt::black);
    cell->setPlainText(QString(40, QLatin1Char('W')));
    // Makes sure that the rows at scale 0.1 really are under the limit, whatever height the font
    // gives a line.
    QVERIFY(cell->boundingRect().height() * 0.1 < 3.0);

    QImage image(QSize(400, 60), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    // An option made by hand has an empty exposed rectangle. The whole cell is named here, as a
    // full repaint would do.
    option.exposedRect = cell->boundingRect();
    QWidget viewport;
    // The widget argument is what tells a view from an export: a view passes its viewport, an
    // export passes null.
    cell->paint(&painter, &option, inView ? &viewport : nullptr);
    painter.end();

    // At a tenth of the size the strokes blend into a pale bar, so a pixel counts as inked once it
    // is clearly darker than white, under 200 of 255. The search stops at the first one.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y) {
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qGray(image.pixel(x, y)) < 200;
    }
    QCOMPARE(inked, drawn);
}
