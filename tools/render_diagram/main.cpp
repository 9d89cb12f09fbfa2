// render_diagram: loads a diagram exchange document into the diagram scene and renders
// it to a picture chosen by the output's suffix (PNG, JPEG, BMP, or SVG through the Export
// to SVG routine), printing the counts and the parse, load and render times; optionally it
// writes what the picture shows as a truth file for measuring image import.
#include "applicationsetup.h"
#include "diagramitemtypes.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "sceneexport.h"
#include "scenelayout.h"
#include "thememanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGraphicsItem>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
// Used when --max-size is not given; LargestMaxSize below bounds what the option accepts.
constexpr int DefaultMaxSize = 8192;
constexpr int LargestMaxSize = 16384;
// Scene units added on each side of the items in a raster picture. They are scaled with the
// diagram, so at scale 0.5 the border is 20 pixels wide.
constexpr qreal Margin = 40.0;
// Side of the square, centred on the scene origin, that a raster picture shows when the diagram
// holds no items.
constexpr int EmptySide = 200;
// Used here for the origin of the truth rectangles and the printed size, while
// exportSceneToSvgFile writes the picture itself. The two agree only as long as that routine
// leaves the same margin.
constexpr qreal SvgMargin = 80.0;
constexpr double SmallestScale = 0.1;
constexpr double LargestScale = 4.0;

// The stream buffers, so text reaches the terminal or a pipe at a flush; callers flush after each
// group of figures.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The family the diagram items draw their text in.
const QString EntityFontFamily = QStringLiteral("JetBrains Mono");

// The application's fonts, registered as start-up does; the first family at 10 points
// becomes the default font, so the pictures measure text as the application does. With an
// entity font given, the items' own family is left unregistered and stands for that one,
// so the same diagram can be drawn in another face.
void registerApplicationFonts(const QString &entityFont)
{
    const QStringList paths = defaultApplicationFontPaths();
    QString family;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A file has to be registered before its families can be asked for, which is why a face
        // that is not wanted is added first and removed again below. A failed load gives -1 and
        // counts as no families.
        const int id = QFontDatabase::addApplicationFont(paths.at(i));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // A substitution takes effect only while the requested family is missing, so a file that
        // provides the items' own family must not stay registered when another face is to stand
        // for it.
        if (!entityFont.isEmpty() && families.contains(EntityFontFamily)) {
            QFontDatabase::removeApplicationFont(id);
            continue;
        }
        // Only the first path can supply the default font. If that file fails to load or was
        // removed above, family stays empty and the default font is left as it was.
        if (i == 0 && !families.isEmpty())
            family = families.first();
    }
    if (!entityFont.isEmpty())
        QFont::insertSubstitution(EntityFontFamily, entityFont);
    if (!family.isEmpty()) {
        QFont font(family, 10);
        font.setWeight(QFont::Normal);
        font.setItalic(false);
        QApplication::setFont(font);
    }
}

bool isDiagramItem(const QGraphicsItem *item)
{
    // Scene items of other types are neither selected nor counted; main's switch lists the same
    // four types, so a new diagram type has to be added in both places.
    const int type = item->type();
    return type == DiagramItemType::EntityItem || type == DiagramItemType::EdgeItem
        || type == DiagramItemType::TextItem || type == DiagramItemType::GroupItem;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

int usageError(const QCommandLineParser &parser, const QString &message)
{
    err() << "render_diagram: " << message << "\n" << parser.helpText();
    err().flush();
    return ExitUsage;
}

int failure(const QString &sentence)
{
    err() << "render_diagram: " << sentence << "\n";
    err().flush();
    return ExitFailure;
}

// Selects every diagram item and turns the event loop until the scene has given the
// selection its look (a glow while the selection is small enough for it).
void selectAll(ERScene &scene)
{
    // The list is a snapshot taken before anything is selected, so items the scene adds in
    // response to the selection do not disturb the loop.
    const QList<QGraphicsItem *> all = scene.items();
    bool any = false;
    for (QGraphicsItem *item : all) {
        if (isDiagramItem(item)) {
            item->setSelected(true);
            any = true;
        }
    }
    // The running pulseTimer is the sign that the scene has reacted. The two-second limit ends the
    // wait when the timer never starts, and with nothing selected the loop is skipped altogether.
    QElapsedTimer waited;
    waited.start();
    while (any && !scene.pulseTimer->isActive() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The image format of a picture output by its suffix; SVG is written apart, and anything
// else is a PNG.
const char *rasterFormat(const QString &path)
{
    // Only the part after the last dot counts, in any case: "plan.v2.JPG" gives "jpg" and so JPEG,
    // while a name without a suffix falls through to PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "JPEG";
    if (suffix == QLatin1String("bmp"))
        return "BMP";
    return "PNG";
}

bool isSvgOutput(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("svg");
}

QJsonArray rectArray(const QRectF &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// What the picture shows: every entity box with its title, its rectangle in the output's
// coordinates (scene point p lies at (p - origin) x scale) and its rows with their key flags,
// and every relationship by the positions of its two boxes in that list, marked where its
// line runs under another box.
QJsonObject truthOf(const ERScene &scene, const QPointF &origin, double scale)
{
    // The boxes are collected in a pass of their own, so that the index is complete before the
    // first relationship looks up its ends, whatever the stacking order of lines and boxes.
    QList<EntityItem *> boxes;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() == DiagramItemType::EntityItem)
            boxes.append(static_cast<EntityItem *>(item));
    }
    QHash<const EntityItem *, int> index;
    QJsonArray entities;
    for (EntityItem *box : std::as_const(boxes)) {
        // The index is read before the append, so it equals the position the box is about to take:
        // 0 for the first, 1 for the second.
        index.insert(box, int(entities.size()));
        // The box's own rectangle is used, not its bounding rectangle. With origin (-40, -40) and
        // scale 0.5, a box at scene (100, 60) sized 200x80 becomes (70, 50) sized 100x40.
        const QRectF inScene = box->mapRectToScene(box->rect);
        const QRectF inOutput((inScene.topLeft() - origin) * scale, inScene.size() * scale);
        QJsonArray rows;
        for (const EntityItem::Attribute &attribute : std::as_const(box->attributes)) {
            rows.append(QJsonObject{{QStringLiteral("name"), attribute.name},
                                    {QStringLiteral("primaryKey"), attribute.isPrimaryKey},
                                    {QStringLiteral("foreignKey"), attribute.isForeignKey}});
        }
        entities.append(QJsonObject{{QStringLiteral("title"), box->title()},
                                    {QStringLiteral("rect"), rectArray(inOutput)},
                                    {QStringLiteral("rows"), rows}});
    }
    QJsonArray relationships;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() != DiagramItemType::EdgeItem)
            continue;
        const auto *edge = static_cast<const EdgeItem *>(item);
        // A lookup of an unknown box would return 0 and silently name the first entity, so lines
        // with an end outside the list are dropped before value() is called. Edges for which
        // isEntityViewEdge() holds are left out as well.
        if (!index.contains(edge->from) || !index.contains(edge->to) || edge->isEntityViewEdge())
            continue;
        QJsonObject relationship{{QStringLiteral("from"), index.value(edge->from)},
                                 {QStringLiteral("to"), index.value(edge->to)},
                                 {QStringLiteral("startCard"), edge->startCard},
                                 {QStringLiteral("endCard"), edge->endCard}};
        // A line drawn under another box shows only in pieces: no reader can follow it whole.
        if (edge->crossesEntity())
            relationship.insert(QStringLiteral("underBox"), true);
        relationships.append(relationship);
    }
    return QJsonObject{{QStringLiteral("entities"), entities}, {QStringLiteral("relationships"), relationships}};
}

bool writeThrough(const QString &path, const QByteArray &bytes, QString *reason)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed or short
    // write leaves an earlier file intact. The reason is filled in on failure only.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is picked while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("render_diagram"));
    // The scene and the items narrate a load in debug lines; only the figures matter here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders a diagram exchange document to a PNG, JPEG, BMP or SVG file, by the "
                       "output's suffix, without a display."));
    // The option is kept because parse(), unlike process(), does not act on --help by itself; main
    // tests it below.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"),
                                         QStringLiteral("Theme of the picture: light or dark."),
                                         QStringLiteral("light|dark"), QStringLiteral("light"));
    const QCommandLineOption noGridOption(QStringLiteral("no-grid"),
                                          QStringLiteral("Leave the background grid out."));
    const QCommandLineOption selectAllOption(
        QStringLiteral("select-all"),
        QStringLiteral("Select every item, so selection colours and shadows show."));
    const QCommandLineOption maxSizeOption(
        QStringLiteral("max-size"),
        QStringLiteral("Longest side of the image in pixels (1 to %1).").arg(LargestMaxSize),
        QStringLiteral("PX"), QString::number(DefaultMaxSize));
    parser.addOption(themeOption);
    parser.addOption(noGridOption);
    parser.addOption(selectAllOption);
    parser.addOption(maxSizeOption);
    // A factor from SmallestScale to LargestScale, 1 unless given; what states the range.
    const auto factorOption = [](const QString &name, const QString &what) {
        // The text passed in must hold %1 and %2, which become the ends of the range, so the help
        // follows the constants.
        return QCommandLineOption(name, what.arg(SmallestScale).arg(LargestScale), QStringLiteral("FACTOR"),
                                  QStringLiteral("1"));
    };
    const QCommandLineOption scaleOption = factorOption(
        QStringLiteral("scale"),
        QStringLiteral("Draw the diagram at this factor of its size (%1 to %2), within --max-size."));
    parser.addOption(scaleOption);
    const QCommandLineOption resampleOption = factorOption(
        QStringLiteral("resample"),
        QStringLiteral("Then resize the picture by this factor (%1 to %2), smoothly, as an image viewer does."));
    parser.addOption(resampleOption);
    const QCommandLineOption entityFontOption(
        QStringLiteral("entity-font"),
        QStringLiteral("Draw the boxes' text in this installed font family instead of the application's."),
        QStringLiteral("FAMILY"));
    parser.addOption(entityFontOption);
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QStringLiteral("Lay the diagram out automatically before rendering; prints the layout time "
                       "and its quality figures."));
    parser.addOption(layoutOption);
    const QCommandLineOption truthOption(
        QStringLiteral("truth"),
        QStringLiteral("Also write what the picture shows (entity rectangles in its coordinates, rows "
                       "with key flags, relationships) as JSON."),
        QStringLiteral("file.json"));
    parser.addOption(truthOption);
    parser.addPositionalArgument(QStringLiteral("diagram.json"),
                                 QStringLiteral("Diagram exchange document to render."));
    parser.addPositionalArgument(QStringLiteral("out.png"),
                                 QStringLiteral("Picture to write: .svg, .jpg, .jpeg, .bmp, else PNG."));

    // parse() returns instead of ending the process, which lets a bad command line leave through
    // usageError with ExitUsage. An unknown option is reported even when --help is given too.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    // Handled before the positional arguments are counted, so --help works without any files.
    if (parser.isSet(helpOption)) {
        out() << parser.helpText();
        return ExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(parser, QStringLiteral("expected a diagram file and an output file."));
    const QString theme = parser.value(themeOption);
    if (theme != QLatin1String("light") && theme != QLatin1String("dark"))
        return usageError(parser, QStringLiteral("--theme takes light or dark."));
    bool sizeOk = false;
    // toInt also refuses fractions and trailing text, so "1.5" and "800px" are usage errors, not
    // rounded values.
    const int maxSize = parser.value(maxSizeOption).toInt(&sizeOk);
    if (!sizeOk || maxSize < 1 || maxSize > LargestMaxSize)
        return usageError(parser, QStringLiteral("--max-size takes a whole number from 1 to %1.")
                                      .arg(LargestMaxSize));
    // A factor option's value; 0 where it is no number in the range.
    const auto factorOf = [&parser](const QCommandLineOption &option) {
        // Zero can serve as the error value because it lies below SmallestScale. A NaN is turned
        // into 0 too, since both comparisons are false for it.
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        return ok && value >= SmallestScale && value <= LargestScale ? value : 0.0;
    };
    const double drawingScale = factorOf(scaleOption);
    const double resample = factorOf(resampleOption);
    for (const auto &[value, name] : {std::pair{drawingScale, "--scale"}, std::pair{resample, "--resample"}}) {
        if (value == 0.0)
            return usageError(parser, QStringLiteral("%1 takes a number from %2 to %3.")
                                          .arg(QLatin1String(name)).arg(SmallestScale).arg(LargestScale));
    }
    const QString entityFont = parser.value(entityFontOption);
    const QString inputPath = positional.at(0);
    const QString outputPath = positional.at(1);
    // An SVG is drawn as vectors: there is nothing to resample, and it would be left unscaled.
    if (resample != 1.0 && isSvgOutput(outputPath))
        return usageError(parser, QStringLiteral("--resample applies to PNG, JPEG and BMP pictures only."));

    // Comes before the fonts, so that font paths pointing into the resources can be found.
    Q_INIT_RESOURCE(velmora);
    registerApplicationFonts(entityFont);
    // The bundled faces count too, so the check follows their registration.
    if (!entityFont.isEmpty() && !QFontDatabase::families().contains(entityFont))
        return usageError(parser, QStringLiteral("--entity-font names no installed font family."));
    // Set before the scene exists, so loading, layout and drawing all happen under the chosen
    // theme.
    ThemeManager::instance()->setTheme(theme == QLatin1String("dark") ? ThemeKind::Dark
                                                                       : ThemeKind::Light);

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1: %2.").arg(inputPath, input.errorString()));
    // The file is read completely before the timer starts, which keeps disk time out of parse_ms.
    const QByteArray bytes = input.readAll();
    input.close();

    QElapsedTimer timer;
    timer.start();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Nanoseconds to milliseconds with the fraction kept: 2,540,000 ns is 2.54, which ms() prints
    // with one decimal.
    const double parseMs = timer.nsecsElapsed() / 1e6;
    // Checked before isObject(), because a failed parse also yields a document that is no object,
    // and the offset would be lost from the message.
    if (parseError.error != QJsonParseError::NoError)
        return failure(QStringLiteral("%1 is not valid JSON: %2 at offset %3.")
                           .arg(inputPath, parseError.errorString())
                           .arg(parseError.offset));
    if (!document.isObject())
        return failure(QStringLiteral("%1 does not hold a JSON object at its top level.").arg(inputPath));

    ERScene scene;
    scene.gridVisible = !parser.isSet(noGridOption);
    timer.restart();
    if (!scene.loadFromJson(document.object()))
        return failure(QStringLiteral("the scene refused to load %1.").arg(inputPath));
    const double loadMs = timer.nsecsElapsed() / 1e6;

    int entities = 0;
    int edges = 0;
    int annotations = 0;
    // The counts are taken before layout and selection, and "empty" below is derived from them.
    // Texts and groups are counted together as annotations.
    const QList<QGraphicsItem *> all = scene.items();
    for (QGraphicsItem *item : all) {
        switch (item->type()) {
        case DiagramItemType::EntityItem: ++entities; break;
        case DiagramItemType::EdgeItem: ++edges; break;
        case DiagramItemType::TextItem:
        case DiagramItemType::GroupItem: ++annotations; break;
        default: break;
        }
    }
    out() << "entities " << entities << " edges " << edges << " annotations " << annotations << "\n";
    out() << "parse_ms " << ms(parseMs) << "\n";
    out() << "load_ms " << ms(loadMs) << "\n";
    // Flushed now, so the figures so far are visible even if a later stage takes long or fails.
    out().flush();

    // The layout has to come before the bounds are measured and the truth is written, as both read
    // the positions of the items.
    if (parser.isSet(layoutOption)) {
        timer.restart();
        scene.autoLayout();
        out() << "layout_ms " << ms(timer.nsecsElapsed() / 1e6) << "\n";
        // The colon is removed so these lines have the "name value" form of the other figures:
        // "length: 12" would print as "length 12". The copy is needed because replace() changes
        // the string in place.
        for (const QString &line : layout::describeQuality(scenelayout::measureScene(&scene)))
            out() << QString(line).replace(QStringLiteral(": "), QStringLiteral(" ")) << "\n";
        out().flush();
    }

    // Comes before the bounds are taken, so that they and the picture both see the selected state.
    if (parser.isSet(selectAllOption))
        selectAll(scene);

    const bool empty = entities + edges + annotations == 0;
    const QString truthPath = parser.value(truthOption);
    if (isSvgOutput(outputPath)) {
        // This branch ends the run itself: size limit, resampling and flattening concern pixels
        // and do not apply. The drawing factor is not used either, which is why the truth is
        // written at scale 1.0.
        const QRectF bounds = scene.itemsBoundingRect();
        // Bounds without width or height fall back to an 800x600 area at the origin. For items
        // spanning (0, 0) to (300, 200) the source is 460x360 and starts at (-80, -80).
        const QRectF source = bounds.width() > 0 && bounds.height() > 0
                                  ? bounds.adjusted(-SvgMargin, -SvgMargin, SvgMargin, SvgMargin)
                                  : QRectF(0, 0, 800, 600);
        timer.restart();
        if (!exportSceneToSvgFile(&scene, outputPath))
            return failure(QStringLiteral("cannot write %1.").arg(outputPath));
        out() << "render_ms " << ms(timer.nsecsElapsed() / 1e6) << "\n";
        QString reason;
        if (!truthPath.isEmpty()
            && !writeThrough(truthPath, QJsonDocument(truthOf(scene, source.topLeft(), 1.0)).toJson(), &reason))
            return failure(QStringLiteral("cannot write %1: %2.").arg(truthPath, reason));
        out() << "svg " << qRound(source.width()) << "x" << qRound(source.height()) << "\n";
        out().flush();
        return ExitOk;
    }

    // Adding the margins makes even an empty rectangle 80x80, so the size test below could not
    // notice an empty diagram by itself; the counts decide that.
    QRectF source = scene.itemsBoundingRect().adjusted(-Margin, -Margin, Margin, Margin);
    if (empty || !(source.width() > 0 && source.height() > 0))
        source = QRectF(-EmptySide / 2.0, -EmptySide / 2.0, EmptySide, EmptySide);
    const double longest = std::max(source.width(), source.height());
    // The size limit can only lower the requested factor. A source of 20000x5000 with a limit of
    // 8192 gets min(1, 0.4096) and becomes 8192x2048; a source of 1000x500 keeps factor 1.
    const double scale = std::min(drawingScale, maxSize / longest);
    // Rounding up keeps a partly covered last pixel. The clamp catches a ceil that floating-point
    // error pushes one past the limit, and keeps a very thin diagram at least one pixel wide.
    const QSize size(std::clamp(int(std::ceil(source.width() * scale)), 1, maxSize),
                     std::clamp(int(std::ceil(source.height() * scale)), 1, maxSize));

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by being null, and painting on it would draw nothing.
    if (image.isNull())
        return failure(QStringLiteral("cannot allocate an image of %1x%2.").arg(size.width()).arg(size.height()));
    image.fill(Qt::transparent);
    timer.restart();
    {
        // The painter lives in its own block because it must be finished before the image is
        // scaled, copied or saved.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        // Width and height were rounded separately, so their ratio can differ slightly from the
        // source's. Ignoring the ratio fills the whole image, where keeping it would shift the
        // drawing and the truth rectangles would no longer fit.
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), source, Qt::IgnoreAspectRatio);
    }
    const double renderMs = timer.nsecsElapsed() / 1e6;
    out() << "render_ms " << ms(renderMs) << "\n";
    if (resample != 1.0) {
        // Rounded to the nearest pixel and never below one: 333 pixels at factor 0.5 give 167.
        const QSize resampled(std::max(1, int(std::lround(size.width() * resample))),
                              std::max(1, int(std::lround(size.height() * resample))));
        // The limit holds for the final picture as well: 8192 pixels resampled by 1.5 would be
        // 12288 and is refused unless --max-size allows it.
        if (std::max(resampled.width(), resampled.height()) > maxSize)
            return failure(QStringLiteral("the resampled picture, %1x%2, is larger than --max-size.")
                               .arg(resampled.width()).arg(resampled.height()));
        image = image.scaled(resampled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return failure(QStringLiteral("cannot resample the picture to %1x%2.")
                               .arg(resampled.width()).arg(resampled.height()));
    }

    const char *format = rasterFormat(outputPath);
    // Formats without transparency get the picture flattened over white.
    if (qstrcmp(format, "PNG") != 0) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The unnamed painter is destroyed at the end of this statement, so flat is finished
        // before it replaces the image.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1: %2.").arg(outputPath, output.errorString()));
    if (!image.save(&output, format)) {
        // Drops the temporary file, so a picture already stored under this name survives a failed
        // encoding.
        output.cancelWriting();
        return failure(QStringLiteral("cannot encode the %1 for %2.").arg(QLatin1String(format), outputPath));
    }
    if (!output.commit())
        return failure(QStringLiteral("cannot write %1: %2.").arg(outputPath, output.errorString()));
    QString reason;
    // Both factors apply, as the rectangles must fit the final pixels: drawn at 0.5 and resampled
    // by 2, a box keeps its scene size. The picture is committed by now and stays even if this
    // write fails.
    if (!truthPath.isEmpty()
        && !writeThrough(truthPath, QJsonDocument(truthOf(scene, source.topLeft(), scale * resample)).toJson(),
                         &reason))
        return failure(QStringLiteral("cannot write %1: %2.").arg(truthPath, reason));

    if (empty)
        out() << "empty diagram: 200x200 background\n";
    // The size is that of the stored picture after resampling, while the scale is the drawing
    // factor alone.
    out() << "image " << image.width() << "x" << image.height() << " scale " << QString::number(scale, 'f', 2)
          << "\n";
    out().flush();
    return ExitOk;
}
