/*
 * Draws, edits and stores a one-line note whose box size is kept apart from its text. The text and
 * font setters measure the text again and only let the box grow, while setGeometry() takes a size
 * as given. A double-click puts a child editor on the note; when that ends, finishEditing() closes
 * it and passes the typed text to setText(). The setters report through ERScene::noteEdit(), which
 * stays silent outside a scene and during a load or clear.
 */
#include "textitem.h"

#include "annotationdrawing.h"
#include "annotationjson.h"
#include "erscene.h"
#include "singlelinetextitem.h"
#include "thememanager.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QJsonValue>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal NoteZ = 1000;
constexpr qreal MaxFontPointSize = 1000;
// Equals the left and top inset of textRect(), so the editor starts where the painted text area
// does; change both together.
const QPointF EditorOffset(4, 2);

} // namespace

TextItem::TextItem(const QString &text, QGraphicsItem *parent)
    : AnnotationItem(NoteZ, parent)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_text(text)
    , m_font(QStringLiteral("JetBrains Mono"))
    , m_colorLight(ThemeManager::lightColors().text)
    , m_colorDark(ThemeManager::darkColors().text)
{
    m_font.setPointSizeF(12);
    const QSizeF size = measure();
    m_width = size.width();
    m_height = size.height();
    // Passing this as context ends the connection together with the note, as the manager lives
    // until process exit.
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            [this] { onThemeChanged(); });
}

TextItem::~TextItem()
{
    // Takes the editor out of the child items before the base destructor would delete them, so
    // that it goes by deleteLater().
    closeEditor();
}

QRectF TextItem::boundingRect() const
{
    // The margin is there whether the note is selected or not, so a change of selection needs no
    // prepareGeometryChange().
    return rect().adjusted(-AnnotationMargin, -AnnotationMargin, AnnotationMargin,
                           AnnotationMargin);
}

QPainterPath TextItem::shape() const
{
    QPainterPath path;
    // The margin takes the mouse only while the note is selected; otherwise clicks there reach
    // what lies below.
    path.addRect(isSelected() ? boundingRect() : rect());
    return path;
}

QColor TextItem::textColor() const
{
    return ThemeManager::instance()->kind() == ThemeKind::Dark ? m_colorDark : m_colorLight;
}

QSizeF TextItem::measure() const
{
    const QFontMetricsF fm(m_font);
    // An empty note is measured as if it held the placeholder, so it keeps a box that can be seen
    // and clicked.
    const QString measured = m_text.isEmpty() ? QStringLiteral("Text") : m_text;
    // The 8 makes up for the 4 that textRect() takes off on either side. An advance of 50 and a
    // height of 16 give 58 by 22, which leaves 50 by 18 for the text; an advance of 10 gives 18,
    // raised to 24.
    return QSizeF(std::max<qreal>(fm.horizontalAdvance(measured) + 8, 24),
                  std::max<qreal>(fm.height() + 6, 16));
}

QRectF TextItem::textRect() const
{
    return rect().adjusted(4, 2, -4, -2);
}

// Changes the box without announcing it: callers run prepareGeometryChange() first.
void TextItem::growToFit()
{
    const QSizeF size = measure();
    m_width = std::max(size.width(), m_width);
    m_height = std::max(size.height(), m_height);
}

void TextItem::onThemeChanged()
{
    // Painting asks textColor() each time, but an open editor was handed its colour and must be
    // given the new one.
    if (m_editor)
        m_editor->setDefaultTextColor(textColor());
    update();
}

void TextItem::setText(const QString &text)
{
    // Ending an edit without a change stops here and so reports no edit.
    if (text == m_text)
        return;
    m_text = text;
    const QSizeF size = measure();
    // Each side grows on its own. In a box 100 wide, a text needing 60 leaves the width alone and
    // one needing 130 widens it to 130.
    if (size.width() > m_width || size.height() > m_height) {
        prepareGeometryChange();
        growToFit();
    }
    ERScene::noteEdit(this);
    update();
}

void TextItem::setFont(const QFont &font)
{
    m_font = font;
    // Must come before the size changes, and whether the box will grow is not known yet. The font
    // is already stored, as growToFit() measures with it.
    prepareGeometryChange();
    growToFit();
    if (m_editor)
        m_editor->setFont(m_font);
    ERScene::noteEdit(this);
    update();
}

void TextItem::setColors(const QColor &colorLight, const QColor &colorDark)
{
    if (colorLight.isValid())
        m_colorLight = colorLight;
    if (colorDark.isValid())
        m_colorDark = colorDark;
    if (m_editor)
        m_editor->setDefaultTextColor(textColor());
    ERScene::noteEdit(this);
    update();
}

void TextItem::setColor(const QColor &color)
{
    if (!color.isValid())
        return;
    if (ThemeManager::instance()->kind() == ThemeKind::Dark)
        m_colorDark = color;
    else
        m_colorLight = color;
    if (m_editor)
        m_editor->setDefaultTextColor(textColor());
    ERScene::noteEdit(this);
    update();
}

void TextItem::setSize(const QSizeF &size)
{
    prepareGeometryChange();
    // With a text needing 58 by 22, asking for 40 by 30 gives 58 by 30.
    const QSizeF measured = measure();
    m_width = std::max(measured.width(), size.width());
    m_height = std::max(measured.height(), size.height());
    ERScene::noteEdit(this);
    update();
}

void TextItem::setGeometry(const QRectF &rect)
{
    // The text is not measured here, so a box too small for it is kept and paint() clips the text
    // on screen.
    prepareGeometryChange();
    setPos(rect.topLeft());
    m_width = rect.width();
    m_height = rect.height();
    ERScene::noteEdit(this);
    update();
}

void TextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                     QWidget *widget)
{
    const ThemePalette palette = ThemeManager::instance()->colors();
    // Without a widget the scene is being exported: no selection, text as outlines.
    const bool showSelected = widget && option && (option->state & QStyle::State_Selected);

    if (showSelected) {
        painter->save();
        painter->setPen(QPen(QBrush(palette.selection), 1.2, Qt::DashLine, Qt::SquareCap,
                             Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect());
        painter->restore();
    }

    // While the editor is open it shows the text itself; painting it here too would show it twice.
    if (!m_editor && !m_text.isEmpty()) {
        if (widget) {
            painter->save();
            // Intersecting keeps a clip already set on the painter instead of replacing it.
            painter->setClipRect(rect(), Qt::IntersectClip);
            painter->setFont(m_font);
            painter->setPen(textColor());
            painter->drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
            painter->restore();
        } else {
            drawTextAsPath(painter, textRect(), m_font, m_text, textColor());
        }
    }

    if (showSelected)
        drawSelectionHandles(painter, rect(), palette.selection);
}

void TextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    startEditing();
    event->accept();
}

QSizeF TextItem::minimumResizeSize() const
{
    // Never smaller than the text needs.
    const QSizeF measured = measure();
    return QSizeF(std::max<qreal>(measured.width(), 16), std::max<qreal>(measured.height(), 12));
}

void TextItem::requestStyleDialog(ERScene *scene) const
{
    emit scene->textStyleDialogRequested();
}

SingleLineTextItem *TextItem::editor() const
{
    return m_editor;
}

void TextItem::startEditing()
{
    // A second call must not replace an open editor and lose what was typed in it.
    if (m_editor || !scene())
        return;
    auto *editor = new SingleLineTextItem(this);
    editor->setRowDragEnabled(false);
    editor->setFlag(ItemIsSelectable, false);
    editor->setPlainText(m_text);
    editor->setFont(m_font);
    editor->setDefaultTextColor(textColor());
    editor->setPos(EditorOffset);
    // Set before beginEditing(), so that anything run from there finds the note in editing and a
    // nested call returns at once.
    m_editor = editor;
    editor->beginEditing();
    update();
    // Every way of ending the edit commits; how it ended does not matter here.
    connect(editor, &SingleLineTextItem::editingFinished, this, [this] { finishEditing(); });
}

void TextItem::finishEditing()
{
    // The edit may already be over, closed by closeEditor() or by an earlier call.
    if (!m_editor)
        return;
    // Read before closeEditor(), which lets go of the editor. Trimming is only for the test below:
    // spaces around a real text are stored.
    QString typed = m_editor->toPlainText();
    if (typed.trimmed().isEmpty())
        typed = QStringLiteral("Text");
    // Closed before the text is set, so that receivers of the edit signal find a note no longer
    // being edited.
    closeEditor();
    setText(typed);
    update();
}

// Drops the editor without storing its text; finishEditing() is the way that stores it.
void TextItem::closeEditor()
{
    if (!m_editor)
        return;
    SingleLineTextItem *editor = m_editor;
    // Cleared and disconnected before hide(), which can take the focus away and so end the edit: a
    // finishEditing() arriving then finds nothing to do.
    m_editor = nullptr;
    disconnect(editor, nullptr, this, nullptr);
    editor->hide();
    editor->setParentItem(nullptr);
    // Deleted later because this may run inside the editor's own editingFinished signal, where
    // deleting it at once would pull it from under its caller.
    editor->deleteLater();
    update();
}

QJsonObject TextItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), QStringLiteral("text-item"));
    o.insert(QStringLiteral("id"), m_id);
    o.insert(QStringLiteral("x"), pos().x());
    o.insert(QStringLiteral("y"), pos().y());
    o.insert(QStringLiteral("width"), m_width);
    o.insert(QStringLiteral("height"), m_height);
    o.insert(QStringLiteral("text"), m_text);
    o.insert(QStringLiteral("fontFamily"), m_font.family());
    // A font sized in pixels gives -1 here, which fromJson() turns down.
    o.insert(QStringLiteral("fontSize"), m_font.pointSizeF());
    // The weight is reduced to a flag, so a demi-bold font comes back as bold and a medium one as
    // normal. Oblique likewise comes back as italic.
    o.insert(QStringLiteral("bold"), m_font.weight() > 500);
    o.insert(QStringLiteral("italic"), m_font.style() != QFont::StyleNormal);
    o.insert(QStringLiteral("underline"), m_font.underline());
    o.insert(QStringLiteral("colorLight"), annotationjson::writeColor(m_colorLight));
    o.insert(QStringLiteral("colorDark"), annotationjson::writeColor(m_colorDark));
    return o;
}

void TextItem::fromJson(const QJsonObject &o)
{
    using annotationjson::readColor;
    using annotationjson::readCoordinate;
    static const char who[] = "TextItem::fromJson()";

    const QJsonValue id = o.value(QStringLiteral("id"));
    if (id.isString())
        m_id = id.toString();

    setPos(readCoordinate(o, QStringLiteral("x"), pos().x(), who),
           readCoordinate(o, QStringLiteral("y"), pos().y(), who));

    // Stored directly, not through setText(): the font is not read yet, and the size is worked out
    // once at the end.
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (text.isString())
        m_text = text.toString();

    // A size that is no finite number in (0, 1000] keeps the current one: huge values
    // overflow the rounding and blow up the glyph caches, zero or less would silently
    // give the toolkit's default.
    qreal pointSize = m_font.pointSizeF();
    const QJsonValue fontSize = o.value(QStringLiteral("fontSize"));
    if (fontSize.isDouble()) {
        const double size = fontSize.toDouble();
        if (std::isfinite(size) && size > 0 && size <= MaxFontPointSize)
            pointSize = size;
    }
    const QJsonValue family = o.value(QStringLiteral("fontFamily"));
    QFont font(family.isString() ? family.toString() : m_font.family());
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    // A missing or mistyped flag gives false, so these three, unlike family and size, do not keep
    // the current style.
    font.setWeight(o.value(QStringLiteral("bold")).toBool(false) ? QFont::Bold : QFont::Normal);
    font.setStyle(o.value(QStringLiteral("italic")).toBool(false) ? QFont::StyleItalic
                                                                   : QFont::StyleNormal);
    font.setUnderline(o.value(QStringLiteral("underline")).toBool(false));
    m_font = font;

    // The single older key is read only when both theme keys are absent, and then serves both
    // themes.
    if (o.contains(QStringLiteral("colorLight")) || o.contains(QStringLiteral("colorDark"))) {
        m_colorLight = readColor(o, QStringLiteral("colorLight"), m_colorLight);
        m_colorDark = readColor(o, QStringLiteral("colorDark"), m_colorDark);
    } else {
        const QColor legacy = readColor(o, QStringLiteral("color"), QColor());
        if (legacy.isValid()) {
            m_colorLight = legacy;
            m_colorDark = legacy;
        }
    }

    const double width = readCoordinate(o, QStringLiteral("width"), 0, who);
    const double height = readCoordinate(o, QStringLiteral("height"), 0, who);
    prepareGeometryChange();
    // Both sides must be stored and positive: a width of 200 without a height is dropped, and the
    // measured size is used for both. Measuring relies on the text and font set above.
    if (width > 0 && height > 0) {
        // Never narrower than the text: a stored size made with other font metrics (or by
        // hand) would cut the text off at the note's edge.
        const QSizeF measured = measure();
        m_width = std::max(measured.width(), width);
        m_height = std::max(measured.height(), height);
    } else {
        const QSizeF size = measure();
        m_width = size.width();
        m_height = size.height();
    }

    setZValue(NoteZ);
    update();
}
