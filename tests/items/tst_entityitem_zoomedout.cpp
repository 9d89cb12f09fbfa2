// Entity boxes in a view zoomed out until their rows are too small to read: they are drawn
// plainly, and still show as the boxes they are, in their colours; their cells are passed
// by, which changes no pixel, and pictures made meanwhile still show every cell.
#include "entityitem.h"
#include "entitytestutil.h"
#include "erscene.h"
#include "edgeitem.h"
#include "erview.h"
#include "sceneexport.h"
#include "singlelinetextitem.h"
#include "slotitem.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <algorithm>

class tst_EntityItemZoomedOut : public QObject
{
    Q_OBJECT

private slots:
    void plainBoxLooksAsTheFullOne_data();
    void plainBoxLooksAsTheFullOne();
    void cellsPassedByOnlyWhereNoneCanBeRead_data();
    void cellsPassedByOnlyWhereNoneCanBeRead();
};

namespace {

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

void tst_EntityItemZoomedOut::plainBoxLooksAsTheFullOne_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dark");
    QTest::newRow("rows of 1.8 px") << 0.1 << false << false << false;
    QTest::newRow("rows just under 3 px, dark") << 0.16 << false << false << true;
    QTest::newRow("view box, selected") << 0.12 << true << true << false;
    QTest::newRow("small, selected, dark") << 0.07 << false << true << true;
}

// The view's pixels against the box's full drawing (rounded corners, clipped title band)
// at the same zoom: alike off the outline, whose corners round by less than a pixel. The
// title band, the body and the outline each show in their colour.
void tst_EntityItemZoomedOut::plainBoxLooksAsTheFullOne()
{
    QFETCH(qreal, zoom);
    QFETCH(bool, view);
    QFETCH(bool, selected);
    QFETCH(bool, dark);
    ThemeManager *themes = ThemeManager::instance();
    const ThemePalette colors = themes->colors();
    const ThemeKind theme = themes->kind();
    themes->setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);

    ERScene scene;
    scene.gridVisible = false;
    QList<entitytest::Row> rows;
    for (int i = 0; i < 30; ++i)
        rows.append({QStringLiteral("column_%1").arg(i), QStringLiteral("INTEGER")});
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("orders"), rows, QPointF(0, 0), view);
    const EntityColorScheme scheme{QColor(0xf4, 0xe8, 0xb0), QColor(0x30, 0x60, 0xc0), QColor(0xa0, 0x20, 0x20),
                                   QColor(Qt::black)};
    box->setColorScheme({scheme, scheme});
    box->setSelected(selected);
    QVERIFY2(box->rect.height() * zoom > 25, "the box should cover enough pixels to compare");

    ERView erView;
    erView.setScene(&scene);
    erView.resize(300, 300);
    erView.setTransform(QTransform::fromScale(zoom, zoom));
    erView.centerOn(box);
    const QImage shown = erView.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The same box, fully drawn, under the same transform on the same ground.
    QImage full(shown.size(), QImage::Format_RGB32);
    full.fill(themes->colors().background);
    {
        QPainter painter(&full);
        painter.setTransform(box->sceneTransform() * erView.viewportTransform());
        QStyleOptionGraphicsItem option;
        if (selected)
            option.state |= QStyle::State_Selected;
        box->paint(&painter, &option, nullptr);
    }
    const QColor selection = themes->colors().selection;
    themes->setColors(colors, theme);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));

    const QRectF onScreen = (box->sceneTransform() * erView.viewportTransform()).mapRect(box->rect);
    {
        // Both drawings of the box side by side, enlarged, to look at.
        const QRect area = onScreen.toAlignedRect().adjusted(-4, -4, 4, 4);
        QImage pair(area.width() * 2 + 4, area.height(), QImage::Format_RGB32);
        pair.fill(Qt::magenta);
        QPainter painter(&pair);
        painter.drawImage(0, 0, shown.copy(area));
        painter.drawImage(area.width() + 4, 0, full.copy(area));
        painter.end();
        pair.scaled(pair.size() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(testsupport::outputDir("tst_entityitem_zoomedout") + QStringLiteral("/pair_%1.png").arg(name));
    }
    // Off the outline the two agree; on it, a hairline of a fraction of a pixel is drawn a
    // little differently as a fill than as a stroke, which shows only in its shade.
    const auto onOutline = [&](int x, int y) {
        const QRectF pixel(x, y, 1, 1);
        return pixel.intersects(onScreen.adjusted(-1.5, -1.5, 1.5, 1.5))
            && !onScreen.adjusted(1.5, 1.5, -1.5, -1.5).contains(pixel);
    };
    int farthest = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!onOutline(x, y))
                farthest = std::max(farthest, distance(shown.pixel(x, y), full.pixel(x, y)));
        }
    }
    QVERIFY2(farthest <= 16, qPrintable(QString::number(farthest)));

    const QPoint band = QPointF(onScreen.center().x(), onScreen.top() + 14 * zoom).toPoint();
    const QPoint body = onScreen.center().toPoint();
    const QPoint side = QPointF(onScreen.left(), onScreen.center().y()).toPoint();
    QVERIFY(distance(shown.pixel(band), scheme.header.rgb()) <= 24);
    QVERIFY(distance(shown.pixel(body), scheme.background.rgb()) <= 8);
    // The outline is a fraction of a pixel wide: it only tints the box's edge towards its colour.
    const QColor outline = selected ? selection : scheme.border;
    int closest = 255;
    for (int dx = -1; dx <= 1; ++dx)
        closest = std::min(closest, distance(shown.pixel(side + QPoint(dx, 0)), outline.rgb()));
    QVERIFY2(closest < distance(scheme.background.rgb(), outline.rgb()) - 8, qPrintable(QString::number(closest)));
}

void tst_EntityItemZoomedOut::cellsPassedByOnlyWhereNoneCanBeRead_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("squares");
    QTest::newRow("rows of 1.8 px, squares of 1 px") << 0.1 << false << false;
    QTest::newRow("rows just under 3 px") << 0.166 << false << true;
    QTest::newRow("rows of 3 px") << 0.167 << true << true;
    QTest::newRow("rows of 18 px") << 1.0 << true << true;
}

// Whether the cells and the connection squares are visited follows the view's zoom. The
// view's pixels are those of a view that visits every one; a look-up at a cell finds it
// only where it can be read, unless it has the keyboard focus; an export made meanwhile
// holds every name.
void tst_EntityItemZoomedOut::cellsPassedByOnlyWhereNoneCanBeRead()
{
    QFETCH(qreal, zoom);
    QFETCH(bool, readable);
    QFETCH(bool, squares);
    ERScene scene;
    scene.gridVisible = false;
    QList<entitytest::Row> rows;
    for (int i = 0; i < 30; ++i)
        rows.append({QStringLiteral("column_%1").arg(i), QStringLiteral("INTEGER")});
    EntityItem *box = entitytest::addBox(&scene, QStringLiteral("orders"), rows, QPointF(0, 0));
    EntityItem *lines = entitytest::addBox(&scene, QStringLiteral("lines"), rows, QPointF(400, 100));
    EdgeItem *edge = scene.createEdge(lines, box, false);
    QVERIFY(edge && edge->fromSlot && edge->toSlot);
    for (SlotItem *slot : {edge->fromSlot, edge->toSlot})
        slot->setRevealed(true);
    SingleLineTextItem *cell = box->nameItems.at(12);
    const QPointF onCell = cell->mapToScene(cell->boundingRect().center());

    // Both views show the box centred, without scroll bars.
    const auto showBox = [&](QGraphicsView *view) {
        view->setScene(&scene);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->resize(700, 700);
        view->setSceneRect(box->sceneBoundingRect().adjusted(-20, -20, 20, 20));
        view->setTransform(QTransform::fromScale(zoom, zoom));
    };
    ERView erView;
    showBox(&erView);
    const QImage shown = erView.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(scene.cellsDrawn(), readable);
    QCOMPARE(scene.items(onCell).contains(cell), readable);
    QCOMPARE(bool(edge->fromSlot->flags() & QGraphicsItem::ItemHasNoContents), !squares);

    // Another view with the same transform that never passes cells by.
    scene.setDrawnScale(qInf());
    QGraphicsView every;
    every.setRenderHints(erView.renderHints());
    showBox(&every);
    QCOMPARE(every.viewportTransform(), erView.viewportTransform());
    const QImage visited = every.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, visited);
    every.setScene(nullptr);

    erView.viewport()->grab();
    QCOMPARE(scene.cellsDrawn(), readable);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&scene, &activate);
    cell->setFocus();
    QCOMPARE(scene.focusItem(), cell);
    QVERIFY(scene.items(onCell).contains(cell));
    cell->clearFocus();
    QCOMPARE(scene.items(onCell).contains(cell), readable);

    // A box added meanwhile is like the others, and all come back at a readable zoom.
    EntityItem *later = entitytest::addBox(&scene, QStringLiteral("later"), rows, QPointF(0, 800));
    SingleLineTextItem *laterCell = later->typeItems.at(3);
    const QPointF onLaterCell = laterCell->mapToScene(laterCell->boundingRect().center());
    QCOMPARE(scene.items(onLaterCell).contains(laterCell), readable);
    if (!readable) {
        erView.setTransform(QTransform());
        erView.viewport()->grab();
        QVERIFY(scene.cellsDrawn());
        QVERIFY(scene.items(onCell).contains(cell));
        QVERIFY(scene.items(onLaterCell).contains(laterCell));
        erView.setTransform(QTransform::fromScale(zoom, zoom));
        erView.viewport()->grab();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zoomed.svg"));
    QVERIFY(exportSceneToSvgFile(&scene, path));
    QFile svg(path);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    for (int i = 0; i < 30; ++i)
        QVERIFY2(drawing.contains(QStringLiteral(">column_%1<").arg(i).toUtf8()), qPrintable(QString::number(i)));
    QCOMPARE(scene.cellsDrawn(), readable);
}

QTEST_MAIN(tst_EntityItemZoomedOut)
#include "tst_entityitem_zoomedout.moc"
