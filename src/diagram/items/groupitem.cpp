/*
 * Draws, edits and stores a titled frame that lies behind the diagram. Light and dark colours are
 * kept side by side: painting and the single-colour setters choose a set by the current theme,
 * while saving writes both. A double click on the title opens a separate editor item in the scene,
 * whose finish signal leads through closeTitleEditor() to setTitle(). While m_titleEditor is set,
 * an edit is in progress and paint() leaves the title out. Changes of title or size must announce
 * the new geometry before the members change.
 */
#include "groupitem.h"

#include "annotationdrawing.h"
#include "annotationjson.h"
#include "erscene.h"
#include "singlelinetextitem.h"
#include "thememanager.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QJsonValue>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QUuid>

#include <algorithm>

namespace {

constexpr qreal FrameZ = -1000;
// The editor is no child of the frame, so it would not inherit a place in the stacking order and
// needs a high value of its own.
constexpr qreal EditorZ = 1000;
constexpr qreal CornerRadius = 2.0;
// Shared by the painted title and the editor, so the text starts from the same origin when editing
// begins.
const QPointF TitleOrigin(8, 4);

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

GroupItem::GroupItem(const QString &title, const QSizeF &size, QGraphicsItem *parent)
    : AnnotationItem(FrameZ, parent)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_title(title)
    , m_titleFont(QStringLiteral("JetBrains Mono"))
    , m_size(size)
{
    m_titleFont.setPointSizeF(10);
    m_titleFont.setWeight(QFont::Bold);
    // Both palettes are copied once, so a theme switch only selects the other set and colours set
    // by the user survive it.
    const ThemePalette light = ThemeManager::lightColors();
    const ThemePalette dark = ThemeManager::darkColors();
    // An alpha of 90 out of 255 is about 35 % opacity, so the grid or canvas behind the frame
    // shows through.
    m_fillLight = withAlpha(light.surface, 90);
    m_borderLight = light.border;
    m_textColorLight = light.text;
    m_fillDark = withAlpha(dark.surface, 90);
    m_borderDark = dark.border;
    m_textColorDark = dark.text;
    // Measured only after the font has its size and weight, since both change the text's width.
    m_titleRect = measureTitleRect();

    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            [this] { onThemeChanged(); });
}

GroupItem::~GroupItem()
{
    // The editor belongs to the scene, not to the frame, so it would outlive the frame if it were
    // not closed here.
    closeTitleEditor();
}

QRectF GroupItem::boundingRect() const
{
    // The title may be wider than the frame; it is neither elided nor clipped, so the
    // bounding rectangle covers it too and a moved frame leaves no trace of it.
    return rect().united(m_titleRect).adjusted(-AnnotationMargin, -AnnotationMargin,
                                                AnnotationMargin, AnnotationMargin);
}

QPainterPath GroupItem::shape() const
{
    // A selected frame can also be hit just outside its edge. boundingRect() includes this margin
    // at all times, so a change of selection needs no geometry announcement.
    const QRectF r = isSelected() ? rect().adjusted(-AnnotationMargin, -AnnotationMargin,
                                                    AnnotationMargin, AnnotationMargin)
                                  : rect();
    QPainterPath path;
    path.addRoundedRect(r, CornerRadius, CornerRadius);
    return path;
}

bool GroupItem::isDark() const
{
    return ThemeManager::instance()->kind() == ThemeKind::Dark;
}

QColor GroupItem::fillColor() const
{
    return isDark() ? m_fillDark : m_fillLight;
}

QColor GroupItem::borderColor() const
{
    return isDark() ? m_borderDark : m_borderLight;
}

QColor GroupItem::textColor() const
{
    return isDark() ? m_textColorDark : m_textColorLight;
}

QRectF GroupItem::measureTitleRect() const
{
    const QFontMetricsF fm(m_titleFont);
    const QString measured = m_title.isEmpty() ? QStringLiteral("Group") : m_title;
    // Text 100 wide gives 108, while text 20 wide gives 28 and is raised to 40, so a short title
    // keeps a usable target.
    return QRectF(TitleOrigin.x(), TitleOrigin.y(),
                  std::max<qreal>(fm.horizontalAdvance(measured) + 8, 40),
                  std::max<qreal>(fm.height() + 2, 16));
}

QRectF GroupItem::titleClickArea() const
{
    // For the smallest title, 40 x 16 at (8, 4), the clickable area runs from (4, 0) to (56, 24).
    return m_titleRect.adjusted(-4, -4, 8, 4);
}

void GroupItem::onThemeChanged()
{
    // The editor holds its own copy of the colour; the painted title looks it up on every paint.
    if (m_titleEditor)
        m_titleEditor->setDefaultTextColor(textColor());
    update();
}

void GroupItem::setTitle(const QString &title)
{
    // The bounding rectangle follows the title's width.
    prepareGeometryChange();
    m_title = title;
    // boundingRect() reads this cached rectangle, so it has to follow each change of title.
    m_titleRect = measureTitleRect();
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setFillColor(const QColor &color)
{
    if (!color.isValid())
        return;
    (isDark() ? m_fillDark : m_fillLight) = color;
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setBorderColor(const QColor &color)
{
    if (!color.isValid())
        return;
    (isDark() ? m_borderDark : m_borderLight) = color;
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setTextColor(const QColor &color)
{
    if (!color.isValid())
        return;
    (isDark() ? m_textColorDark : m_textColorLight) = color;
    if (m_titleEditor)
        m_titleEditor->setDefaultTextColor(textColor());
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setColors(const QColor &fillLight, const QColor &borderLight,
                          const QColor &textColorLight, const QColor &fillDark,
                          const QColor &borderDark, const QColor &textColorDark)
{
    // Each colour is checked on its own: one valid colour among five invalid ones changes just its
    // own member.
    auto take = [](QColor &member, const QColor &color) {
        if (color.isValid())
            member = color;
    };
    take(m_fillLight, fillLight);
    take(m_borderLight, borderLight);
    take(m_textColorLight, textColorLight);
    take(m_fillDark, fillDark);
    take(m_borderDark, borderDark);
    take(m_textColorDark, textColorDark);
    if (m_titleEditor)
        m_titleEditor->setDefaultTextColor(textColor());
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setSize(const QSizeF &size)
{
    prepareGeometryChange();
    // Width and height are raised separately: 50 x 200 becomes 80 x 200.
    m_size = QSizeF(std::max(MinimumWidth, size.width()), std::max(MinimumHeight, size.height()));
    ERScene::noteEdit(this);
    update();
}

void GroupItem::setGeometry(const QRectF &rect)
{
    prepareGeometryChange();
    // The position is in the parent's coordinates. A 20 x 20 rectangle at (100, 50) keeps that
    // corner and grows right and down to 80 x 40.
    setPos(rect.topLeft());
    m_size = QSizeF(std::max(MinimumWidth, rect.width()), std::max(MinimumHeight, rect.height()));
    ERScene::noteEdit(this);
    update();
}

void GroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                      QWidget *widget)
{
    const ThemePalette palette = ThemeManager::instance()->colors();
    // Without a widget the scene is being exported: no selection, title as outlines.
    const bool showSelected = widget && option && (option->state & QStyle::State_Selected);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QBrush(showSelected ? palette.selection : borderColor()),
                         showSelected ? 2.0 : 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(fillColor()));
    painter->drawRoundedRect(rect(), CornerRadius, CornerRadius);

    // Painting the title under an open editor would show the text twice.
    if (!m_titleEditor && !m_title.isEmpty()) {
        if (widget) {
            painter->setFont(m_titleFont);
            painter->setPen(textColor());
            painter->drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
        } else {
            drawTextAsPath(painter, m_titleRect, m_titleFont, m_title, textColor());
        }
    }
    // Restored first, so the handles do not inherit the frame's pen, brush or font.
    painter->restore();

    if (showSelected)
        drawSelectionHandles(painter, rect(), palette.selection);
}

void GroupItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (titleClickArea().contains(event->pos()))
        startTitleEditing();
    // Accepted even when the title was missed, so the double click does not go on to items beneath
    // the frame.
    event->accept();
}

QSizeF GroupItem::minimumResizeSize() const
{
    return QSizeF(MinimumWidth, MinimumHeight);
}

void GroupItem::requestStyleDialog(ERScene *scene) const
{
    emit scene->groupStyleDialogRequested();
}

SingleLineTextItem *GroupItem::titleEditor() const
{
    return m_titleEditor;
}

void GroupItem::startTitleEditing()
{
    if (m_titleEditor || !scene())
        return;
    auto *editor = new SingleLineTextItem(nullptr);
    editor->setRowDragEnabled(false);
    editor->setFlag(ItemIsSelectable, false);
    editor->setZValue(EditorZ);
    editor->setPlainText(m_title);
    editor->setFont(m_titleFont);
    editor->setDefaultTextColor(textColor());
    // Without a parent the editor's position is in scene coordinates, hence the mapping.
    editor->setPos(mapToScene(TitleOrigin));
    scene()->addItem(editor);
    // Set before the repaint is requested, because paint() uses it to decide whether to draw the
    // title.
    m_titleEditor = editor;
    editor->beginEditing();
    update();
    // Every way of ending the edit commits; how it ended does not matter here.
    connect(editor, &SingleLineTextItem::editingFinished, this,
            [this] { finishTitleEditing(); });
}

void GroupItem::finishTitleEditing()
{
    if (!m_titleEditor)
        return;
    QString typed = m_titleEditor->toPlainText();
    // Blank input falls back to "Group"; other text keeps its surrounding spaces, as only the
    // check is trimmed.
    if (typed.trimmed().isEmpty())
        typed = QStringLiteral("Group");
    // Closed before the title is set, but after the text was read, since closing clears the
    // pointer the text came from.
    closeTitleEditor();
    setTitle(typed);
}

void GroupItem::closeTitleEditor()
{
    // Already gone (for example deleted by a scene clear): nothing to close.
    if (!m_titleEditor)
        return;
    SingleLineTextItem *editor = m_titleEditor;
    // Hiding an item can take its focus and so end the edit again; with the pointer cleared and
    // the signals cut, finishTitleEditing() cannot run a second time.
    m_titleEditor = nullptr;
    disconnect(editor, nullptr, this, nullptr);
    editor->hide();
    // This may run inside the editor's own signal, so deletion waits for the event loop.
    editor->deleteLater();
    update();
}

QJsonObject GroupItem::toJson() const
{
    using annotationjson::writeColor;
    // Text still being typed in an open editor is not saved; only the committed title is.
    QJsonObject o;
    o.insert(QStringLiteral("kind"), QStringLiteral("group-item"));
    o.insert(QStringLiteral("id"), m_id);
    o.insert(QStringLiteral("x"), pos().x());
    o.insert(QStringLiteral("y"), pos().y());
    o.insert(QStringLiteral("width"), m_size.width());
    o.insert(QStringLiteral("height"), m_size.height());
    o.insert(QStringLiteral("title"), m_title);
    o.insert(QStringLiteral("fillLight"), writeColor(m_fillLight));
    o.insert(QStringLiteral("borderLight"), writeColor(m_borderLight));
    o.insert(QStringLiteral("textColorLight"), writeColor(m_textColorLight));
    o.insert(QStringLiteral("fillDark"), writeColor(m_fillDark));
    o.insert(QStringLiteral("borderDark"), writeColor(m_borderDark));
    o.insert(QStringLiteral("textColorDark"), writeColor(m_textColorDark));
    return o;
}

void GroupItem::fromJson(const QJsonObject &o)
{
    using annotationjson::readColor;
    using annotationjson::readCoordinate;
    static const char who[] = "GroupItem::fromJson()";

    const QJsonValue id = o.value(QStringLiteral("id"));
    if (id.isString())
        m_id = id.toString();

    setPos(readCoordinate(o, QStringLiteral("x"), pos().x(), who),
           readCoordinate(o, QStringLiteral("y"), pos().y(), who));

    const QJsonValue title = o.value(QStringLiteral("title"));
    // An empty title is accepted here, unlike one typed in the editor, and the setter measures it
    // anew.
    if (title.isString())
        setTitle(title.toString());

    // One of these keys is enough to select the per-theme form; otherwise one colour per role
    // serves both themes.
    const bool perTheme = o.contains(QStringLiteral("fillLight"))
        || o.contains(QStringLiteral("fillDark")) || o.contains(QStringLiteral("borderLight"))
        || o.contains(QStringLiteral("textColorLight"));
    if (perTheme) {
        m_fillLight = readColor(o, QStringLiteral("fillLight"), m_fillLight);
        m_fillDark = readColor(o, QStringLiteral("fillDark"), m_fillDark);
        m_borderLight = readColor(o, QStringLiteral("borderLight"), m_borderLight);
        m_borderDark = readColor(o, QStringLiteral("borderDark"), m_borderDark);
        m_textColorLight = readColor(o, QStringLiteral("textColorLight"), m_textColorLight);
        m_textColorDark = readColor(o, QStringLiteral("textColorDark"), m_textColorDark);
    } else {
        auto readLegacy = [&o](const QString &key, QColor &light, QColor &dark) {
            // The invalid default marks a missing key, so neither theme's colour is overwritten.
            const QColor color = readColor(o, key, QColor());
            if (color.isValid()) {
                light = color;
                dark = color;
            }
        };
        readLegacy(QStringLiteral("fill"), m_fillLight, m_fillDark);
        readLegacy(QStringLiteral("border"), m_borderLight, m_borderDark);
        readLegacy(QStringLiteral("textColor"), m_textColorLight, m_textColorDark);
    }

    const double width = readCoordinate(o, QStringLiteral("width"), m_size.width(), who);
    const double height = readCoordinate(o, QStringLiteral("height"), m_size.height(), who);
    // Going through the setter applies the minimum to stored sizes too: 50 x 30 loads as 80 x 40.
    setSize(QSizeF(width, height));

    setZValue(FrameZ);
    update();
}
