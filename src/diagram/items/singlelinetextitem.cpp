/*
 * Draws, measures and edits diagram cells that hold one line of text, with completion from a word
 * list and dragging of rows. A cell keeps its text, font, colour and interaction flags in plain
 * members until something needs a QTextDocument; createDocument() then moves them into the base
 * item, and accessors such as font() read the base from there on. Sizes come from a per-thread
 * store shared by text and font, which measureLines() bypasses for big batches by measuring on
 * several threads. An edit starts in beginEditing(), its changes pass through onContentsChanged(),
 * and finish() or a loss of focus ends it. A change of text or font has to drop both the cached
 * line size and the cached bounds, as the bounds are computed from the size.
 */
#include "singlelinetextitem.h"

#include "annotationdrawing.h"
#include "dialectcatalog.h"
#include "entityhost.h"
#include "erscene.h"
#include "thememanager.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCompleter>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QKeyEvent>
#include <QLineF>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringListModel>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>
#include <climits>
#include <cmath>

namespace {

// Compared with a distance in item coordinates, so in a view zoomed to 2 the pointer has to travel
// more than 10 pixels before a row drag starts.
constexpr qreal RowDragThreshold = 5.0;
// Caps the height of the popup; a longer list scrolls inside it.
constexpr int MaxVisibleCompletions = 10;
// In viewport pixels. A cell narrower than this still gets a popup of this width.
constexpr int MinPopupWidth = 220;
// Line width that never wraps and never aligns: what measuring an unwrapped line needs.
constexpr qreal UnboundedLineWidth = INT_MAX / 256;

// What one unwrapped line of a text measures in a font. The natural width takes in the
// overhang of a slanted last glyph; the advance, what the row layout goes by, does not.
struct LineMeasure
{
    // Natural width and line height.
    QSizeF size;
    qreal advance = 0.0;
};

// Measures are shared by text and font: the cells of a large diagram repeat a few texts
// ("id", "int") thousands of times, and shaping each again is most of building a box.
// Bounded, per thread, and dropped when the fonts on offer or the application font change,
// since either can change what a font resolves to.
class LineMeasures
{
public:
    LineMeasure measure(const QString &text, const QFont &font);
    // The font's metrics height: finding the font's engine for it took a lock per cell.
    qreal fontHeight(const QFont &font);

private:
    struct OfFont
    {
        QFont font;
        QHash<QString, LineMeasure> byText;
        // Negative until fontHeight() first asks, so a font that is only used for measuring texts
        // never pays for its metrics.
        qreal height = -1.0;
    };
    // The reference holds only until the next call, which may empty the vector or make it grow.
    OfFont &entryOf(const QFont &font);
    static constexpr qsizetype MaxTexts = 20000;
    static constexpr qsizetype MaxFonts = 32;
    std::vector<OfFont> m_fonts;
    qsizetype m_texts = 0;
    // Starts one behind s_fontGeneration, so the first lookup of a thread clears the empty store
    // and takes over the current generation.
    quint64 m_generation = 0;
};

// Atomic because it is raised on the application's thread while measuring threads read it. Raising
// it clears nothing by itself: a store notices at its next lookup.
std::atomic<quint64> s_fontGeneration{1};

// Sees the application font change, which the application receives as an event.
class ApplicationFontWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qGuiApp && event->type() == QEvent::ApplicationFontChange)
            ++s_fontGeneration;
        // The event is only observed; returning true would keep it from the application.
        return false;
    }
};

void followFontChanges()
{
    // Set up once, on the application's thread, where fonts change.
    static bool following = false;
    if (following || !qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return;
    // Set only on the path that really installs the watch. A call from another thread, or before
    // the application exists, returns earlier and leaves the set-up to a later call.
    following = true;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++s_fontGeneration; });
    // The application is the parent of the watch and deletes it.
    qGuiApp->installEventFilter(new ApplicationFontWatch(qGuiApp));
}

LineMeasure layOutAndMeasure(const QString &text, const QFont &font);

// Finds or adds the entry of a font, after dropping a store that is outdated or full. The limits
// are tested before the search, so once a 32nd font has been added the next call starts over with
// an empty store, whichever font it asks for.
LineMeasures::OfFont &LineMeasures::entryOf(const QFont &font)
{
    followFontChanges();
    const quint64 generation = s_fontGeneration.load();
    if (generation != m_generation || m_texts >= MaxTexts || m_fonts.size() >= MaxFonts) {
        m_fonts.clear();
        m_texts = 0;
        m_generation = generation;
    }
    // A linear search is enough for so few fonts, and it needs nothing but font equality, with no
    // hash that has to agree with it.
    auto of = std::find_if(m_fonts.begin(), m_fonts.end(),
                           [&font](const OfFont &entry) { return entry.font == font; });
    if (of == m_fonts.end()) {
        m_fonts.push_back({font, {}});
        of = std::prev(m_fonts.end());
    }
    return *of;
}

LineMeasure LineMeasures::measure(const QString &text, const QFont &font)
{
    // The reference stays good across the measuring below, since layOutAndMeasure() does not touch
    // the store.
    OfFont &of = entryOf(font);
    const auto found = of.byText.constFind(text);
    if (found != of.byText.cend())
        return found.value();
    const LineMeasure measured = layOutAndMeasure(text, font);
    of.byText.insert(text, measured);
    // Counts the texts of all fonts together, so MaxTexts limits the sum and not the texts of one
    // font.
    ++m_texts;
    return measured;
}

qreal LineMeasures::fontHeight(const QFont &font)
{
    OfFont &of = entryOf(font);
    if (of.height < 0.0)
        of.height = QFontMetricsF(font).height();
    return of.height;
}

LineMeasures &lineMeasures()
{
    // One store per thread needs no lock. A helper thread's store ends with the thread, so its
    // measures reach the cells only through the results of the batch.
    thread_local LineMeasures measures;
    return measures;
}

LineMeasure measureLine(const QString &text, const QFont &font)
{
    return lineMeasures().measure(text, font);
}

// Fewer cells than this are measured where they are asked for: starting threads would
// cost more than it saves.
constexpr qsizetype ParallelMeasureMinimum = 2000;
// Large enough that the shared counter is touched once per 256 lines, small enough that threads
// finishing early find more to do.
constexpr qsizetype MeasureChunk = 256;
// The calling thread works as well, so at most four threads measure at a time.
constexpr qsizetype MaxMeasureHelpers = 3;

// One batch of lines, measured by the calling thread and a few threads of its own that
// take chunks of it in turn.
struct MeasureBatch
{
    // texts, fontOf and results run in parallel: line i has the font fonts[fontOf[i]] and its
    // measure goes to results[i].
    QList<QString> texts;
    QList<int> fontOf;
    QList<QFont> fonts;
    // Has to have its full size before a thread starts, because threads write to it by index and a
    // resize would move the elements under them.
    std::vector<LineMeasure> results;
    std::atomic<qsizetype> nextChunk{0};

    // Rounds up, so a last partial chunk counts: 2000 texts give (2000 + 255) / 256 = 8 chunks.
    qsizetype chunks() const { return (texts.size() + MeasureChunk - 1) / MeasureChunk; }

    // Run by several threads at once on the same batch. They share the texts and fonts read-only
    // and write to separate elements of results; nextChunk is the one value they compete for.
    void work()
    {
        // Fonts of this thread's own: a font keeps the engines of the last thread that
        // used it, and threads sharing one would keep throwing out each other's.
        QList<QFont> own;
        own.reserve(fonts.size());
        for (const QFont &font : std::as_const(fonts)) {
            QFont copy = font;
            // A plain copy still shares its data with the original. Switching kerning to the
            // opposite value and back forces the copy to detach while leaving it with the same
            // setting.
            copy.setKerning(!font.kerning());
            copy.setKerning(font.kerning());
            // If the round trip left the copy unequal to the font asked for, the original is used,
            // so that a batch measures the same font as measureLine() would for a single cell.
            own.append(copy == font ? copy : font);
        }
        for (;;) {
            // Each number is handed out once, so no two threads work on the same chunk. The
            // counter runs past the end: every thread leaves when it draws a number beyond the
            // last chunk.
            const qsizetype chunk = nextChunk.fetch_add(1);
            const qsizetype begin = chunk * MeasureChunk;
            if (begin >= texts.size())
                return;
            // With 2000 texts chunk 7 covers 1792 up to 2000 instead of 2048, and whoever draws
            // chunk 8 starts at 2048 and returns.
            const qsizetype end = std::min(begin + MeasureChunk, texts.size());
            for (qsizetype i = begin; i < end; ++i)
                results[i] = measureLine(texts.at(i), own.at(fontOf.at(i)));
        }
    }
};

// Sets a flag for the lifetime of the scope and restores what it was.
class FlagScope
{
public:
    // Going back to the old value instead of to false lets scopes nest: an inner one does not lift
    // the guard of an outer one.
    explicit FlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    // A copy would restore the flag a second time, at the end of another scope.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator, also what a new block of the document reads as
        return true;
    default:
        return false;
    }
}

// One line of text: tabs removed, every line break (a CR LF pair once) one blank.
// Returns false when the text was already one line without tabs.
bool toSingleLine(const QString &text, QString *result)
{
    // Works into a string of its own and assigns at the end, so result may be the very string that
    // text refers to. "a\tb\r\nc" becomes "ab c".
    bool changed = false;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            changed = true;
        } else if (isLineBreak(c)) {
            changed = true;
            // Skips the LF of a CR LF pair; otherwise the pair would leave two blanks.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out.append(u' ');
        } else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
            // Frame markers of a pasted rich fragment carry no text.
            changed = true;
        } else {
            out.append(c);
        }
    }
    // On false, result is left as it was, and the caller has to take text itself.
    if (changed)
        *result = out;
    return changed;
}

} // namespace

QString singleLineText(const QString &text)
{
    QString result;
    return toSingleLine(text, &result) ? result : text;
}

namespace {

// Index one past the last character that is not white space; 0 for blank text.
qsizetype underlineEnd(const QString &text)
{
    // Keeps the underline from running on under trailing blanks: "id  " gives 2.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return end;
}

bool isBackwardTab(const QKeyEvent *event)
{
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both count.
    return event->key() == Qt::Key_Backtab
        || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
}

bool isForwardTab(const QKeyEvent *event)
{
    if (isBackwardTab(event))
        return false;
    // The text is tested too, for a key event that carries a tab character under another key code.
    // The backward form is ruled out first, since its event may match here as well.
    return event->key() == Qt::Key_Tab || event->text() == QLatin1String("\t");
}

// Events the base hands to its text control, which works on the document.
bool needsDocument(QEvent::Type type)
{
    // A type missing from this list, such as a hover or a mouse move, passes through sceneEvent()
    // without making a document, so sweeping the pointer over a diagram leaves its cells light.
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDrop:
        return true;
    default:
        return false;
    }
}

// Lays out the text of layout as one unwrapped line, width wide, at the origin: what the
// cell's document does with its single block.
QTextLine layOutOneLine(QTextLayout &layout, Qt::Alignment alignment, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(alignment);
    // The option has to be in place before the layout begins, because wrapping and alignment are
    // applied while the line is built.
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Width and position may be set only between beginLayout() and endLayout(). The line handed
    // back refers to the layout and is usable only as long as that exists.
    line.setLineWidth(width);
    line.setPosition(QPointF(0.0, 0.0));
    layout.endLayout();
    return line;
}

LineMeasure layOutAndMeasure(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    const QTextLine line = layOutOneLine(layout, Qt::Alignment(), UnboundedLineWidth);
    // An empty text still produces a line, with no width but with the height of the font, so an
    // empty cell keeps its row height.
    return {QSizeF(line.naturalTextWidth(), line.height()), line.horizontalAdvance()};
}

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

// Fits the case of a suggestion to what was typed: "va" turns VARCHAR into varchar, "VA" leaves it
// in capitals, and the mixed "vA" gives vARCHAR.
QString adaptCompletionCase(const QString &word, const QString &typed)
{
    bool anyLetter = false;
    bool allUpper = true;
    bool allLower = true;
    for (const QChar c : typed) {
        if (!c.isLetter())
            continue;
        anyLetter = true;
        allUpper = allUpper && c.isUpper();
        allLower = allLower && c.isLower();
    }
    // Digits, brackets or no input at all say nothing about case, so the word keeps its own.
    if (!anyLetter)
        return word;
    if (allUpper)
        return word.toUpper();
    if (allLower)
        return word.toLower();

    // Letter by letter; where the typed character is no letter, and past its end, the
    // case of the last typed letter carries on.
    QString out = word;
    bool upper = true;
    const qsizetype common = std::min(typed.size(), word.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar w = out.at(i);
        if (!w.isLetter())
            continue;
        if (i < common && typed.at(i).isLetter())
            upper = typed.at(i).isUpper();
        // Converts character by character, so the length stays the same and index i keeps matching
        // the typed text.
        out[i] = upper ? w.toUpper() : w.toLower();
    }
    return out;
}

// Works in viewport coordinates and prefers the place below the cell. For a cell from (100, 80) to
// (180, 100), three rows of 18, a frame of 1 and a viewport of 300 by 150, the width is 220 and
// the height 3 * 18 + 2 = 56. Starting at y = 102 it would end at 158, so it moves above to 80 -
// 56 - 2 = 22; x = 100 would end at 320, so it moves to 80.
QRect completionPopupGeometry(const QPoint &topLeft, const QPoint &bottomLeft,
                              const QPoint &bottomRight, int completionCount, int rowHeight,
                              int frameWidth, const QSize &viewportSize)
{
    const int width = std::max(bottomRight.x() - topLeft.x(), MinPopupWidth);
    const int height = std::min(completionCount, MaxVisibleCompletions) * rowHeight + 2 * frameWidth;
    int x = bottomLeft.x();
    int y = bottomLeft.y() + 2;
    if (y + height > viewportSize.height())
        y = topLeft.y() - height - 2;
    if (x + width > viewportSize.width())
        x = viewportSize.width() - width;
    // When the popup fits neither above nor below, or is wider than the viewport, its top left
    // corner stays in view and the rest is cut off.
    return QRect(std::max(x, 0), std::max(y, 0), width, height);
}

SingleLineTextItem::SingleLineTextItem(QGraphicsItem *parent)
    : QGraphicsTextItem(parent), m_textColor(QPalette().color(QPalette::Text))
{
    // Resolves to this class's setter, which just records the flags as long as there is no
    // document.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFlag(ItemIsFocusable, true);
}

SingleLineTextItem::~SingleLineTextItem()
{
    // Cleared first, so that a content change during the teardown cannot open a popup again.
    m_editing = false;
    m_completionEnabled = false;
    releasePopup();
    if (m_completer)
        m_completer->setWidget(nullptr);
    if (m_hasDocument)
        QGraphicsTextItem::setTextInteractionFlags(Qt::NoTextInteraction);
    // The base deletes its document after this destructor has run. A contentsChanged sent then
    // would reach a slot whose members no longer exist.
    if (m_contentsConnection)
        disconnect(m_contentsConnection);
}

// ---- the document, made on first need ----

void SingleLineTextItem::createDocument()
{
    // Set before anything else: document() and setTextWidth(), both used below, would otherwise
    // call this method again without end.
    m_hasDocument = true;
    m_paintLayout.reset();
    {
        FlagScope guard(m_formatGuard);
        QGraphicsTextItem::setFont(m_font);
        QGraphicsTextItem::setDefaultTextColor(m_textColor);
        QGraphicsTextItem::setTextInteractionFlags(m_interactionFlags);
        applySingleLineLayout();
        // Read afresh, because applySingleLineLayout() has just stored an option of its own;
        // writing back an older copy would lose its NoWrap mode.
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(m_alignment);
        document()->setDefaultTextOption(option);
        QGraphicsTextItem::setPlainText(m_text);
    }
    // From here on the document is the only holder of the text, and rawText() reads it there.
    m_text.clear();
    // Connected after the text is filled in, so the move into the document does not count as an
    // edit. The direct connection makes each later change get flattened before the call that
    // caused it returns.
    m_contentsConnection = connect(document(), &QTextDocument::contentsChanged, this,
                                   &SingleLineTextItem::onContentsChanged, Qt::DirectConnection);
    m_formatDirty = true;
    applyTextFormat();
    // The bounds now take in the rectangle of the document instead of the measured line.
    invalidateBounds();
}

QTextDocument *SingleLineTextItem::document() const
{
    // Readers that are const may be the first to need the document. Creating it moves the state of
    // the cell from its members to the base, which is why constness is cast away here.
    if (!m_hasDocument)
        const_cast<SingleLineTextItem *>(this)->createDocument();
    return QGraphicsTextItem::document();
}

QString SingleLineTextItem::toPlainText() const
{
    if (m_hasDocument)
        return QGraphicsTextItem::toPlainText();
    // As the document reads out its text: no-break spaces as plain ones.
    QString text = m_text;
    text.replace(QChar::Nbsp, u' ');
    return text;
}

QString SingleLineTextItem::rawText() const
{
    // Keeps the no-break spaces that toPlainText() turns into plain ones, so measuring and
    // painting shape the characters the cell really holds.
    return m_hasDocument ? QGraphicsTextItem::document()->toRawText() : m_text;
}

void SingleLineTextItem::setPlainText(const QString &text)
{
    if (m_hasDocument) {
        // Line breaks and caches are dealt with in onContentsChanged(), which this call sets off.
        QGraphicsTextItem::setPlainText(text);
        return;
    }
    // toSingleLine() fills m_text only if it had something to change, hence the separate
    // assignment for the usual text.
    if (!toSingleLine(text, &m_text))
        m_text = text;
    invalidateLineSize();
    invalidateBounds();
    update();
}

QString SingleLineTextItem::toHtml() const
{
    document();
    return QGraphicsTextItem::toHtml();
}

void SingleLineTextItem::setHtml(const QString &html)
{
    // Formatted text has no counterpart among the plain members, so it needs the document at once.
    // Line breaks in the markup are flattened by onContentsChanged().
    document();
    QGraphicsTextItem::setHtml(html);
}

QFont SingleLineTextItem::font() const
{
    // Once a document exists m_font, like m_textColor and m_interactionFlags, keeps the value it
    // had at that moment and must not be read any more.
    return m_hasDocument ? QGraphicsTextItem::font() : m_font;
}

QColor SingleLineTextItem::defaultTextColor() const
{
    return m_hasDocument ? QGraphicsTextItem::defaultTextColor() : m_textColor;
}

void SingleLineTextItem::setDefaultTextColor(const QColor &color)
{
    if (m_hasDocument) {
        QGraphicsTextItem::setDefaultTextColor(color);
        return;
    }
    m_textColor = color;
    update();
}

Qt::TextInteractionFlags SingleLineTextItem::textInteractionFlags() const
{
    return m_hasDocument ? QGraphicsTextItem::textInteractionFlags() : m_interactionFlags;
}

void SingleLineTextItem::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    if (m_hasDocument) {
        QGraphicsTextItem::setTextInteractionFlags(flags);
        return;
    }
    m_interactionFlags = flags;
    // What the base does to the item flags, so that a cell without a document still
    // takes focus.
    const GraphicsItemFlags textFlags = ItemIsFocusable | ItemAcceptsInputMethod;
    // NoTextInteraction takes both item flags away, any other value sets both; the remaining item
    // flags are kept.
    setFlags(flags == Qt::NoTextInteraction ? this->flags() & ~textFlags : this->flags() | textFlags);
}

QTextCursor SingleLineTextItem::textCursor() const
{
    document();
    return QGraphicsTextItem::textCursor();
}

void SingleLineTextItem::setTextCursor(const QTextCursor &cursor)
{
    document();
    QGraphicsTextItem::setTextCursor(cursor);
}

qreal SingleLineTextItem::textWidth() const
{
    // -1 stands for a text without a fixed width, which is what applySingleLineLayout() gives the
    // document as well.
    return m_hasDocument ? QGraphicsTextItem::textWidth() : -1.0;
}

void SingleLineTextItem::setTextWidth(qreal width)
{
    document();
    QGraphicsTextItem::setTextWidth(width);
}

QSizeF SingleLineTextItem::lineSize() const
{
    // Filled on demand, or ahead of time by measureLines(). One flag covers both the size and the
    // advance, so the two have to be stored together.
    if (!m_lineSizeValid) {
        const LineMeasure measure = measureLine(rawText(), font());
        m_lineSize = measure.size;
        m_lineAdvance = measure.advance;
        m_lineSizeValid = true;
    }
    return m_lineSize;
}

EntityHost *SingleLineTextItem::host() const
{
    return EntityHost::of(parentItem());
}

void SingleLineTextItem::applySingleLineLayout()
{
    QTextDocument *doc = QGraphicsTextItem::document();
    doc->setDocumentMargin(0.0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    // This is the class's own setter, which creates the document if the cell has none yet.
    // createDocument() then comes through here a second time, and its flag, already set, ends the
    // recursion.
    setTextWidth(-1.0);
}

void SingleLineTextItem::beginEditing()
{
    applySingleLineLayout();
    // TextEditable is also the mark by which focusOutEvent() recognises an edit: without it,
    // leaving the cell emits no editingFinished.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                            | Qt::TextEditable);
    setFocus(Qt::MouseFocusReason);
    m_editing = true;
    QTextCursor cursor = textCursor();
    // With everything selected, the first character typed replaces the old text.
    cursor.select(QTextCursor::Document);
    setTextCursor(cursor);
    // Loads the words only. The popup waits for the first content change.
    prepareCompleter();
    update();
}

void SingleLineTextItem::setAlignment(Qt::Alignment alignment)
{
    // Kept up to date with and without a document, since paintWithoutDocument() and
    // paintDirectly() read it in both states.
    m_alignment = alignment;
    if (m_hasDocument) {
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(alignment);
        document()->setDefaultTextOption(option);
    }
    invalidateBounds();
    update();
}

qreal SingleLineTextItem::naturalWidth() const
{
    // Called for its side effect of filling m_lineAdvance.
    lineSize();
    return m_lineAdvance;
}

// Fills the line sizes of many cells ahead of their first use. It is optional: where it returns
// early, or a cell was not in the list, lineSize() measures on demand with the same result.
void SingleLineTextItem::measureLines(const QList<SingleLineTextItem *> &cells)
{
    QList<SingleLineTextItem *> pending;
    for (SingleLineTextItem *cell : cells) {
        if (cell && !cell->m_lineSizeValid)
            pending.append(cell);
    }
    if (pending.size() < ParallelMeasureMinimum || !qApp || QThread::currentThread() != qApp->thread())
        return;
    MeasureBatch batch;
    batch.texts.reserve(pending.size());
    batch.fontOf.reserve(pending.size());
    for (const SingleLineTextItem *cell : std::as_const(pending)) {
        // Fonts and texts are gathered here, on the application's thread, so the helpers work on
        // plain values and never touch an item.
        const QFont font = cell->font();
        // Cells share a few fonts, so each distinct one is stored once and referred to by its
        // index.
        qsizetype index = batch.fonts.indexOf(font);
        if (index < 0) {
            index = batch.fonts.size();
            batch.fonts.append(font);
        }
        batch.texts.append(cell->rawText());
        batch.fontOf.append(int(index));
    }
    batch.results.resize(batch.texts.size());
    // Sets up the watch before a helper exists; the helpers also come through this function while
    // measuring, and then merely find it done or return.
    followFontChanges();
    // Threads that end with the batch: what they keep of fonts goes with them while the
    // application is still there.
    const qsizetype helpers = std::min<qsizetype>(MaxMeasureHelpers, batch.chunks() - 1);
    std::vector<std::unique_ptr<QThread>> threads;
    // One chunk is left for the calling thread. The smallest batch of 2000 cells has 8 chunks, so
    // it already uses all three helpers.
    for (qsizetype i = 0; i < helpers; ++i) {
        threads.emplace_back(QThread::create([&batch] { batch.work(); }));
        threads.back()->start();
    }
    batch.work();
    // The helpers hold a reference to batch, so they have to end before the results are read and
    // before batch goes out of scope.
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    // results follows the order of pending, so the index alone leads back to the cell.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        SingleLineTextItem *cell = pending.at(i);
        cell->m_lineSize = batch.results.at(i).size;
        cell->m_lineAdvance = batch.results.at(i).advance;
        cell->m_lineSizeValid = true;
    }
}

qreal SingleLineTextItem::metricsAdvance() const
{
    const QString text = toPlainText();
    const QFont itemFont = font();
    // Compares text and font themselves, so no setter has to invalidate this value. It measures
    // the plain text with font metrics, apart from the shaped line behind naturalWidth().
    if (m_metricsAdvance < 0.0 || text != m_metricsText || itemFont != m_metricsFont) {
        m_metricsAdvance = QFontMetricsF(itemFont).horizontalAdvance(text);
        m_metricsText = text;
        m_metricsFont = itemFont;
    }
    return m_metricsAdvance;
}

void SingleLineTextItem::setUnderlined(bool on)
{
    m_underlined = on;
    m_formatDirty = true;
    // Does nothing without a document; paintWithoutDocument() then notices that m_underlined
    // differs from the state of its layout and rebuilds it.
    applyTextFormat();
    update();
}

void SingleLineTextItem::setFont(const QFont &font)
{
    invalidateLineSize();
    if (!m_hasDocument) {
        // The underline is the cell's own flag, never the font's.
        m_font = font;
        m_font.setUnderline(false);
        invalidateBounds();
        update();
        return;
    }
    // An underline in this font is not removed here but by applyTextFormat() below.
    QGraphicsTextItem::setFont(font);
    invalidateBounds();
    m_formatDirty = true;
    applyTextFormat();
}

void SingleLineTextItem::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

void SingleLineTextItem::setHighlighted(bool on)
{
    m_highlighted = on;
    update();
}

void SingleLineTextItem::setFocusFrameVisible(bool on)
{
    m_focusFrameVisible = on;
    update();
}

void SingleLineTextItem::setRestingLook(bool on)
{
    m_restingLook = on;
    update();
}

void SingleLineTextItem::invalidateBounds()
{
    // Bounds no one has read since the last change were announced then, and whatever
    // keeps them (index, views, parent) reads them afresh; announcing again would only
    // shape the text to report a rectangle nothing has seen. A cell being built is set up
    // in several steps and is measured once.
    if (!m_boundsValid)
        return;
    // Has to run while m_boundsValid is still true: the scene may ask for the old rectangle here,
    // and must get the one it knows rather than a newly measured one.
    prepareGeometryChange();
    m_boundsValid = false;
}

void SingleLineTextItem::onContentsChanged()
{
    // The changes made below and in applyTextFormat() come back as the same signal; the guard
    // keeps them from starting another round.
    if (m_formatGuard)
        return;

    QString singleLine;
    if (toSingleLine(document()->toRawText(), &singleLine)) {
        // Taken before the text is replaced, which moves the cursor.
        const int oldPosition = textCursor().position();
        {
            FlagScope guard(m_formatGuard);
            setPlainText(singleLine);
        }
        applySingleLineLayout();
        QTextCursor cursor = textCursor();
        // Flattening can shorten the text. After pasting "a\tb" the cursor is at 3, but "ab" has
        // only 2 characters, so it goes to 2.
        cursor.setPosition(std::clamp(oldPosition, 0, int(singleLine.size())));
        setTextCursor(cursor);
    }

    m_formatDirty = true;
    applyTextFormat();
    invalidateLineSize();
    invalidateBounds();
    update();

    // A completion put in by insertCompletion() changes the text too and must not reopen the popup
    // it came from.
    if (m_editing && m_completionEnabled && !m_insertingCompletion)
        updateCompletionPopup();
}

void SingleLineTextItem::applyTextFormat()
{
    // Without a document the cell paints its underline itself.
    if (m_formatGuard || !m_hasDocument)
        return;
    QTextDocument *doc = document();
    // Each merge of a format below makes the document report a change.
    FlagScope guard(m_formatGuard);

    QFont itemFont = font();
    // A font underline would also run under trailing blanks and would ignore m_underlined. It is
    // removed from the font, and the character format below takes its place.
    if (itemFont.underline()) {
        itemFont.setUnderline(false);
        QGraphicsTextItem::setFont(itemFont);
    }
    // paint() compares against this to notice a font that was changed on the base without passing
    // through setFont().
    m_formattedFont = font();

    const QString text = toPlainText();
    if (!text.isEmpty()) {
        QTextCursor cursor(doc);
        cursor.select(QTextCursor::Document);
        // The whole text is cleared first, because an earlier underline may reach further than the
        // new one. Merging touches the underline style alone and leaves other formatting in place.
        QTextCharFormat plain;
        plain.setUnderlineStyle(QTextCharFormat::NoUnderline);
        cursor.mergeCharFormat(plain);
        const qsizetype end = underlineEnd(text);
        if (m_underlined && end > 0) {
            cursor.setPosition(0);
            // For "id  " this selects 0 to 2, so the two blanks stay bare.
            cursor.setPosition(int(end), QTextCursor::KeepAnchor);
            QTextCharFormat underlined;
            underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            cursor.mergeCharFormat(underlined);
        }
    }
    m_formatDirty = false;
}

// ---- completion ----

bool SingleLineTextItem::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void SingleLineTextItem::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

void SingleLineTextItem::releasePopup()
{
    if (!m_popup)
        return;
    // The popup stays with its viewport until the event loop deletes it.
    QListView *popup = m_popup.data();
    // Forgotten before it is hidden, so that code run by the hiding already finds the cell without
    // a popup.
    m_popup.clear();
    popup->hide();
    popup->disconnect(this);
    // The model belongs to the completer, which may be gone before the event loop gets to delete
    // the view.
    popup->setModel(nullptr);
    popup->deleteLater();
}

void SingleLineTextItem::prepareCompleter()
{
    if (!m_completionEnabled)
        return;
    const ERScene *erScene = qobject_cast<const ERScene *>(scene());
    // Looked up again for each call, so a dialect changed on the scene takes effect at the next
    // edit or keystroke.
    const QStringList words = dataTypesForDialect(erScene ? erScene->dialect : QString());
    if (words.isEmpty()) {
        m_words.clear();
        if (m_wordModel)
            m_wordModel->setStringList({});
        hidePopup();
        return;
    }
    // Created once per cell and then kept. It serves as the filter behind the list, while the list
    // itself is the cell's own view from attachPopup(), placed inside the viewport.
    if (!m_completer) {
        m_completer = new QCompleter(this);
        m_completer->setCompletionMode(QCompleter::PopupCompletion);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchStartsWith);
        m_completer->setMaxVisibleItems(MaxVisibleCompletions);
        m_completer->setWrapAround(true);
        m_wordModel = new QStringListModel(m_completer);
        m_completer->setModel(m_wordModel);
        connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
                &SingleLineTextItem::insertCompletion);
    }
    // Keeps the words in their own spelling, because updateCompletionPopup() overwrites those in
    // the model with versions adapted to the typed case.
    m_words = words;
    m_wordModel->setStringList(words);
    if (m_popup)
        m_popup->setFont(font());
}

void SingleLineTextItem::updateCompletionPopup()
{
    if (!m_completionEnabled || !m_editing)
        return;
    prepareCompleter();
    if (!m_completer || !m_wordModel || m_words.isEmpty()) {
        hidePopup();
        return;
    }

    const QString typed = toPlainText().trimmed();
    QStringList adapted;
    adapted.reserve(m_words.size());
    // Starts from m_words each time, so the case always follows the present input and not an
    // earlier adaptation.
    for (const QString &word : std::as_const(m_words))
        adapted.append(adaptCompletionCase(word, typed));
    m_wordModel->setStringList(adapted);

    m_completer->setCompletionPrefix(typed);
    const int count = m_completer->completionCount();
    QAbstractItemModel *matches = m_completer->completionModel();
    if (count == 0) {
        hidePopup();
        return;
    }
    // A single match that equals the input offers nothing more. With int and integer as words,
    // "int" still has two matches and keeps the popup open.
    if (!typed.isEmpty() && count == 1
        && matches->index(0, 0).data().toString().compare(typed, Qt::CaseInsensitive) == 0) {
        hidePopup();
        return;
    }

    QGraphicsScene *itemScene = scene();
    QGraphicsView *view = itemScene && !itemScene->views().isEmpty() ? itemScene->views().constFirst()
                                                                     : nullptr;
    QWidget *viewport = view ? view->viewport() : nullptr;
    if (!viewport || !attachPopup(viewport)) {
        hidePopup();
        return;
    }
    // Comes after attachPopup(), as the height depends on the popup's font and frame, and before
    // show(), so the popup does not appear in its old place.
    placePopup(viewport);
    m_popup->raise();
    m_popup->show();
    // Makes the first match current, so Return or Tab takes it without any arrow key.
    if (matches->rowCount() > 0 && !m_popup->currentIndex().isValid())
        m_popup->setCurrentIndex(matches->index(0, 0));
}

bool SingleLineTextItem::attachPopup(QWidget *viewport)
{
    if (!m_popup) {
        m_popup = new QListView(viewport);
        m_popup->setModel(m_completer->completionModel());
        connect(m_popup.data(), &QAbstractItemView::clicked, this,
                [this](const QModelIndex &index) { insertCompletion(index.data().toString()); });
    } else if (m_popup->parentWidget() != viewport || m_popup->isWindow()) {
        // The scene's first view can change between edits; the existing popup then moves to the
        // new viewport instead of being rebuilt.
        m_popup->hide();
        m_popup->setParent(viewport, Qt::Widget);
    }
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The keyboard has to stay with the cell: a popup taking the focus would end the edit through
    // focusOutEvent().
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setFont(font());
    return true;
}

void SingleLineTextItem::placePopup(QWidget *viewport)
{
    const QGraphicsView *view = scene()->views().constFirst();
    const QRectF bounds = boundingRect();
    // From item to scene to view coordinates. The popup is a child of the viewport, so these are
    // the coordinates its geometry is given in.
    const QPoint topLeft = view->mapFromScene(mapToScene(bounds.topLeft()));
    const QPoint bottomLeft = view->mapFromScene(mapToScene(bounds.bottomLeft()));
    const QPoint bottomRight = view->mapFromScene(mapToScene(bounds.bottomRight()));
    int rowHeight = m_popup->sizeHintForRow(0);
    // The view has no usable hint for a row when it has none to measure; the line spacing plus a
    // small margin stands in.
    if (rowHeight <= 0)
        rowHeight = QFontMetrics(m_popup->font()).lineSpacing() + 4;
    m_popup->setGeometry(completionPopupGeometry(topLeft, bottomLeft, bottomRight,
                                                 m_completer->completionCount(), rowHeight,
                                                 m_popup->frameWidth(), viewport->size()));
}

bool SingleLineTextItem::cursorOverPopup() const
{
    // Asked by focusOutEvent(): when the focus goes because the user clicks an entry, the edit has
    // to last until the click has been handled.
    if (!isPopupVisible())
        return false;
    const QPoint globalPos = QCursor::pos();
    if (m_popup->rect().contains(m_popup->mapFromGlobal(globalPos)))
        return true;
    // Also finds child widgets of the popup, such as its scroll bar.
    QWidget *under = QApplication::widgetAt(globalPos);
    return under && (under == m_popup || m_popup->isAncestorOf(under));
}

void SingleLineTextItem::navigatePopup(QKeyEvent *event)
{
    const QAbstractItemModel *model = m_popup->model();
    const int rows = model ? model->rowCount() : 0;
    const QModelIndex current = m_popup->currentIndex();
    auto makeCurrent = [this](const QModelIndex &index) {
        if (index.isValid()) {
            m_popup->setCurrentIndex(index);
        } else {
            // Clears the current entry together with the selection, which is the "no entry" state
            // of the list.
            m_popup->selectionModel()->clear();
        }
    };
    // Up and Down wrap through "no entry" at either end of the list.
    if (rows > 0 && event->key() == Qt::Key_Up) {
        // With three rows, Up from row 0 leads to no entry and the next Up to row 2; Down goes the
        // same way round in reverse.
        if (!current.isValid()) {
            makeCurrent(model->index(rows - 1, 0));
            return;
        }
        if (current.row() == 0) {
            makeCurrent(QModelIndex());
            return;
        }
    } else if (rows > 0 && event->key() == Qt::Key_Down) {
        if (!current.isValid()) {
            makeCurrent(model->index(0, 0));
            return;
        }
        if (current.row() == rows - 1) {
            makeCurrent(QModelIndex());
            return;
        }
    }
    // The list gets a copy, so its accepting or ignoring does not change the original event, which
    // keyPressEvent() accepts itself. Page keys and moves between inner rows are left to the list.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat(), ushort(event->count()));
    QCoreApplication::sendEvent(m_popup.data(), &copy);
}

void SingleLineTextItem::insertPopupChoice()
{
    if (!isPopupVisible())
        return;
    QModelIndex index = m_popup->currentIndex();
    const QAbstractItemModel *model = m_popup->model();
    // Without a current entry the first match is taken, also after the arrow keys have moved to
    // "no entry".
    if (!index.isValid() && model && model->rowCount() > 0)
        index = model->index(0, 0);
    if (index.isValid())
        insertCompletion(index.data().toString());
    else
        hidePopup();
}

void SingleLineTextItem::insertCompletion(const QString &text)
{
    if (text.isEmpty())
        return;
    {
        // Holds for the replacement only, so the next character typed brings suggestions again.
        FlagScope guard(m_insertingCompletion);
        setPlainText(text);
    }
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    hidePopup();
    invalidateBounds();
    update();
    // Brings the focus back after an entry was chosen with the mouse, so typing can go on.
    setFocus(Qt::OtherFocusReason);
}

// ---- keys ----

void SingleLineTextItem::finish(Finish how)
{
    // Losing the focus and editingFinished both run foreign code that may delete the cell. After
    // either one, members, including the one flag refers to, may be touched only if self is still
    // set.
    QPointer<SingleLineTextItem> self(this);
    // With the pointer over a visible popup, focusOutEvent() would take the focus loss for a click
    // on it and leave the edit running.
    if (how != Finish::Plain)
        hidePopup();
    // Plain borrows the Tab flag. It only has to be some flag that focusOutEvent() sees; the
    // signal below still reports false for both directions.
    bool &flag = how == Finish::Backtab ? m_finishingBacktab : m_finishingTab;
    // Raised before the focus goes, so that focusOutEvent() leaves the signal to this method and
    // listeners hear of the end once.
    flag = true;
    clearFocus();
    if (!self)
        return;
    emit editingFinished(this, how == Finish::Tab, how == Finish::Backtab);
    if (self)
        flag = false;
}

bool SingleLineTextItem::sceneEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Has to happen before the base sees the event, as its text control would otherwise work on a
    // document that lacks the cell's text.
    if (!m_hasDocument && needsDocument(type))
        createDocument();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const bool backward = isBackwardTab(keyEvent);
        if (backward || isForwardTab(keyEvent)) {
            // Tab is caught ahead of the base, where it could move the focus or be typed as a
            // character. Accepting the ShortcutOverride makes the key come back as a KeyPress
            // instead of setting off a shortcut.
            event->accept();
            if (type == QEvent::KeyPress) {
                if (backward) {
                    finish(Finish::Backtab);
                } else {
                    // The choice goes in first, so listeners of editingFinished read the completed
                    // text.
                    insertPopupChoice();
                    finish(Finish::Tab);
                }
            }
            // finish() may have deleted the cell, so nothing of it is used after this point.
            return true;
        }
    }
    return QGraphicsTextItem::sceneEvent(event);
}

bool SingleLineTextItem::handlePopupKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hidePopup();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Going backward keeps the text as typed and takes no suggestion.
        if (isBackwardTab(event)) {
            finish(Finish::Backtab);
            return true;
        }
        insertPopupChoice();
        // The three ways out after a choice: Tab moves forward, Return with Shift or in the last
        // row asks for a new attribute, and any other Return just ends the edit.
        if (event->key() == Qt::Key_Tab)
            finish(Finish::Tab);
        else if ((event->modifiers() & Qt::ShiftModifier) || m_lastRow)
            emit newAttributeRequested();
        else
            finish(Finish::Plain);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        navigatePopup(event);
        return true;
    default:
        // Other keys go on to handleKey() and edit the text while the popup stays open.
        return false;
    }
}

void SingleLineTextItem::handleKey(QKeyEvent *event)
{
    if (isBackwardTab(event)) {
        finish(Finish::Backtab);
    } else if (event->key() == Qt::Key_Tab) {
        finish(Finish::Tab);
    } else if (isReturn(event)) {
        hidePopup();
        if ((event->modifiers() & Qt::ShiftModifier) || m_lastRow)
            emit newAttributeRequested();
        else
            finish(Finish::Plain);
    } else if (event->key() == Qt::Key_Escape) {
        hidePopup();
        // Ends the edit by way of focusOutEvent(), with the text as it stands at that moment.
        clearFocus();
    } else {
        QGraphicsTextItem::keyPressEvent(event);
        invalidateBounds();
        return;
    }
    event->accept();
}

void SingleLineTextItem::keyPressEvent(QKeyEvent *event)
{
    if (isPopupVisible() && handlePopupKey(event)) {
        event->accept();
        return;
    }
    handleKey(event);
}

// ---- focus ----

void SingleLineTextItem::focusInEvent(QFocusEvent *event)
{
    // The host is told before the base handles the focus and may delete the cell in response.
    QPointer<SingleLineTextItem> self(this);
    if (EntityHost *entity = host())
        entity->onCellFocusChanged(this, true);
    if (self)
        QGraphicsTextItem::focusInEvent(event);
}

void SingleLineTextItem::focusOutEvent(QFocusEvent *event)
{
    // Leaves the cell in its editing state, with the popup open, while the pointer is on the list.
    if (cursorOverPopup()) {
        event->accept();
        return;
    }
    QPointer<SingleLineTextItem> self(this);
    // Cleared before anything below can change the text, so no suggestions come up for a cell
    // being left.
    m_editing = false;
    // One popup per cell edited would pile up in the viewport.
    releasePopup();
    if (textInteractionFlags() & Qt::TextEditable) {
        // Taken back before the signal goes out, so that listeners find the cell no longer
        // editable and a second loss of focus does not report the same edit again.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // When finish() is at work it emits the signal itself, with the direction.
        if (!m_finishingTab && !m_finishingBacktab)
            emit editingFinished(this, false, false);
        if (!self)
            return;
    }
    m_finishingTab = false;
    m_finishingBacktab = false;

    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    invalidateBounds();
    QGraphicsTextItem::focusOutEvent(event);
    // Told last, when the cell has dropped its selection and the base has dealt with the event.
    if (EntityHost *entity = host())
        entity->onCellFocusChanged(this, false);
}

// ---- mouse ----

void SingleLineTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (EntityHost *entity = host()) {
            event->accept();
            // Nothing of the cell is used after the menu, since an action chosen there may remove
            // it.
            entity->showContextMenu(event->screenPos(), event->modifiers());
            return;
        }
    }
    if (event->button() == Qt::LeftButton && host()) {
        // Changing the selection notifies other code, which may delete this cell before the press
        // is handled.
        QPointer<SingleLineTextItem> self(this);
        selectBoxOfCell(event->modifiers());
        if (!self)
            return;
    }
    if (m_rowDragEnabled && event->button() == Qt::LeftButton) {
        // A press only arms the drag. The base still gets it, so a click without movement places
        // the cursor as usual.
        m_rowDragActive = false;
        m_pressPos = event->pos();
    }
    QGraphicsTextItem::mousePressEvent(event);
}

// The cell takes the press, so the box would keep its old selection state; the box whose
// cell is clicked becomes the selection (with Ctrl, joins it), as a click on its margin does.
void SingleLineTextItem::selectBoxOfCell(Qt::KeyboardModifiers modifiers)
{
    QGraphicsItem *box = parentItem();
    // Cells may sit in a layer between themselves and the box; the box is then one parent further
    // up.
    if (box && box->type() == DiagramItemType::EntityCellLayer)
        box = box->parentItem();
    QGraphicsScene *owner = scene();
    if (!box || !owner || !(box->flags() & QGraphicsItem::ItemIsSelectable))
        return;
    if (modifiers & Qt::ControlModifier) {
        // Ctrl only adds: a box that is already selected stays selected.
        box->setSelected(true);
        return;
    }
    const QList<QGraphicsItem *> selected = owner->selectedItems();
    // Clearing and selecting again would send two needless selection changes for the same box.
    if (selected.size() == 1 && selected.first() == box)
        return;
    owner->clearSelection();
    box->setSelected(true);
}

void SingleLineTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_rowDragEnabled && (event->buttons() & Qt::LeftButton)) {
        if (m_rowDragActive) {
            if (EntityHost *entity = host())
                entity->onAttributeDragMoved(mapToParent(event->pos()));
            event->accept();
            return;
        }
        // The distance has to exceed the threshold: moving from (10, 4) to (14, 7) is exactly 5
        // and starts nothing yet. Until then the base receives the moves and may select text.
        if (QLineF(m_pressPos, event->pos()).length() > RowDragThreshold) {
            m_rowDragActive = true;
            setCursor(Qt::ClosedHandCursor);
            emit dragStarted(this, mapToScene(event->pos()));
            event->accept();
            return;
        }
    }
    QGraphicsTextItem::mouseMoveEvent(event);
}

void SingleLineTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_rowDragEnabled && m_rowDragActive) {
        // Reset before the host finishes the drag, so the cell is back in its normal state if that
        // call leads to it again.
        m_rowDragActive = false;
        unsetCursor();
        if (EntityHost *entity = host())
            entity->finishAttributeDrag();
        event->accept();
        return;
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}

void SingleLineTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Comes first, so the base handles the double click on a text that is already editable.
    beginEditing();
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

QVariant SingleLineTextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is sent after the selection has switched, so value holds the new state.
    if (change == ItemSelectedHasChanged) {
        if (EntityHost *entity = host()) {
            if (value.toBool())
                entity->selectEdgesOfRow(this);
            else
                entity->deselectEdgesOfRow(this);
        }
    }
    return QGraphicsTextItem::itemChange(change, value);
}

// ---- geometry and painting ----

QRectF SingleLineTextItem::boundingRect() const
{
    if (!m_boundsValid) {
        const QRectF own(-2.0, -2.0, naturalWidth() + 4.0, lineMeasures().fontHeight(font()) + 4.0);
        const QRectF text = m_hasDocument ? QGraphicsTextItem::boundingRect()
                                          : QRectF(QPointF(0.0, 0.0), lineSize());
        m_bounds = own.united(text.adjusted(-2.0, -2.0, 2.0, 2.0));
        m_boundsValid = true;
    }
    return m_bounds;
}

QPainterPath SingleLineTextItem::shape() const
{
    if (m_hasDocument)
        return QGraphicsTextItem::shape();
    QPainterPath path;
    // The line itself without the padding of the bounds; contains() tests the same rectangle, so
    // the two agree on what counts as a hit.
    path.addRect(QRectF(QPointF(0.0, 0.0), lineSize()));
    return path;
}

bool SingleLineTextItem::contains(const QPointF &point) const
{
    if (m_hasDocument)
        return QGraphicsTextItem::contains(point);
    return QRectF(QPointF(0.0, 0.0), lineSize()).contains(point);
}

// On screen, a line less than a few pixels high is a smudge nobody reads, and shaping and
// drawing it for every cell of thousands of boxes zoomed out made each paint take seconds.
// Exports and other renderings without a widget keep their text: they may be enlarged.
bool SingleLineTextItem::tooSmallToRead(QPainter *painter, const QWidget *widget) const
{
    if (!widget || m_editing)
        return false;
    const qreal scale = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    return scale * lineSize().height() < MinReadableLinePixels;
}

void SingleLineTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                               QWidget *widget)
{
    if (tooSmallToRead(painter, widget))
        return;
    // Catches a format left dirty and a font changed behind setFont(), right before the result is
    // seen.
    if (m_hasDocument && (m_formatDirty || font() != m_formattedFont))
        applyTextFormat();

    // The resting look is the text alone: highlight, placeholder, selection and focus frame all
    // come further down.
    if (m_restingLook) {
        paintWithoutDocument(painter);
        return;
    }

    const QRectF bounds = boundingRect();
    if (m_highlighted)
        painter->fillRect(bounds, QColor(0, 120, 215, 100));

    // No option means the cell is painted by a direct call and not by a scene. It is then drawn as
    // glyph paths, unless it is being edited.
    if (!option && !m_editing) {
        paintDirectly(painter);
        return;
    }

    if (toPlainText().isEmpty() && !m_editing && !m_placeholder.isEmpty()) {
        painter->save();
        painter->setPen(Qt::gray);
        painter->setFont(font());
        painter->drawText(bounds, Qt::AlignLeft | Qt::AlignVCenter, m_placeholder);
        painter->restore();
    }

    // The base painting needs an option; an editor painted directly gets a plain one.
    QStyleOptionGraphicsItem fallback;
    if (!option) {
        fallback.exposedRect = bounds;
        fallback.rect = bounds.toAlignedRect();
    }
    if (!m_hasDocument)
        paintWithoutDocument(painter);
    // Without a document the base only draws the selection and focus outline.
    QGraphicsTextItem::paint(painter, option ? option : &fallback, widget);

    // Inset by 1 on each side, so the pen of 1.5, reaching 0.75 outwards from its path, stays
    // within the bounds and leaves no traces when the cell is redrawn.
    if (m_focusFrameVisible && option) {
        painter->save();
        QPen pen(ThemeManager::instance()->colors().accent, 1.5);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(bounds.adjusted(1.0, 1.0, -1.0, -1.0), 2.0, 2.0);
        painter->restore();
    }
}

void SingleLineTextItem::paintWithoutDocument(QPainter *painter) const
{
    // The cell's text as it stands; a cell with a document is painted so for an export.
    const QString text = rawText();
    const QFont textFont = font();
    if (text.isEmpty())
        return;
    // The document's frame is as wide as the natural line, which shifts a right-aligned
    // slanted text by its overhang.
    const qreal width = lineSize().width();
    // These five inputs decide the layout, so a change in one of them rebuilds it. The colour is
    // not among them, as it comes from the painter's pen at drawing time.
    if (!m_paintLayout || m_paintLayout->text() != text || m_paintLayout->font() != textFont
        || m_paintLayoutUnderlined != m_underlined || m_paintLayoutAlignment != m_alignment
        || m_paintLayoutWidth != width) {
        m_paintLayout = std::make_unique<QTextLayout>(text, textFont);
        // Keeps the shaped glyphs: without, every paint shapes the text again, which was
        // half of repainting a large diagram.
        m_paintLayout->setCacheEnabled(true);
        const qsizetype end = underlineEnd(text);
        if (m_underlined && end > 0) {
            // Covers the text up to its trailing blanks, as applyTextFormat() does for a document.
            QTextLayout::FormatRange range;
            range.start = 0;
            range.length = int(end);
            range.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            m_paintLayout->setFormats({range});
        }
        layOutOneLine(*m_paintLayout, m_alignment, width);
        m_paintLayoutUnderlined = m_underlined;
        m_paintLayoutAlignment = m_alignment;
        m_paintLayoutWidth = width;
    }
    painter->save();
    painter->setPen(defaultTextColor());
    m_paintLayout->draw(painter, QPointF(0.0, 0.0));
    painter->restore();
}

void SingleLineTextItem::paintDirectly(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QString text = toPlainText();
    const QColor color = defaultTextColor();
    if (!text.isEmpty()) {
        bool syntheticBold = false;
        bool syntheticItalic = false;
        // The two flags tell which styles have to be imitated: italic by shearing the path below,
        // bold by handing the flag on to drawGlyphPath().
        const QFont drawingFont = resolvedFont(font(), &syntheticBold, &syntheticItalic);
        const QFontMetricsF metrics(drawingFont);
        const qreal ascent = metrics.ascent();
        QPainterPath path;
        // addText() takes the position of the baseline, so going down by the ascent puts the top
        // of the line at 0.
        path.addText(QPointF(0.0, ascent), drawingFont, text);
        if (syntheticItalic) {
            // The calls take effect on a point from last to first: baseline to 0, shear, and back.
            // With an ascent of 12, a point at y = 2 moves right by 0.3 * 10 = 3, while points on
            // the baseline stay put.
            QTransform shear;
            shear.translate(0.0, ascent);
            shear.shear(-0.3, 0.0);
            shear.translate(0.0, -ascent);
            path = shear.map(path);
        }
        qreal offset = 0.0;
        if (m_alignment & Qt::AlignRight) {
            // Puts the right edge of the glyphs on the advance of the text: with an advance of 40
            // and glyphs reaching to 43 the shift is -3.
            const qreal shift = QFontMetricsF(font()).horizontalAdvance(text)
                - path.boundingRect().right();
            if (std::abs(shift) > 1e-12) {
                // Kept for the underline, which is drawn separately and has to move with the
                // glyphs.
                offset = shift;
                path.translate(shift, 0.0);
            }
        }
        drawGlyphPath(painter, path, drawingFont, color, syntheticBold);

        const QString underlined = text.left(underlineEnd(text));
        if (m_underlined && !underlined.isEmpty()) {
            const qreal y = ascent + metrics.underlinePos();
            // At least 1 wide, so a font with a very thin underline still shows one.
            painter->setPen(QPen(color, std::max(metrics.lineWidth(), 1.0)));
            painter->drawLine(QPointF(offset, y),
                              QPointF(offset + metrics.horizontalAdvance(underlined), y));
        }
    } else if (!m_placeholder.isEmpty()) {
        QFont placeholderFont = font();
        // The placeholder stays upright even in a cell with an italic font.
        placeholderFont.setItalic(false);
        painter->setFont(placeholderFont);
        painter->setPen(Qt::gray);
        painter->drawText(QPointF(0.0, QFontMetricsF(placeholderFont).ascent()), m_placeholder);
    }
    painter->restore();
}
