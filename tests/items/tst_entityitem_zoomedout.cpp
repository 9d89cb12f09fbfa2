// Entity boxes in a view zoomed out until their rows are too small to read: they are drawn
// plainly, and still show as the boxes they are, in their colours.
#include "entityitem.h"
#include "entitytestutil.h"
#include "erscene.h"
#include "erview.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <algorithm>

class tst_EntityItemZoomedOut : public QObject
{
    Q_OBJECT

private slots:
    void plainBoxLooksAsTheFullOne_data();
    void plainBoxLooksAsTheFullOne();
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

QTEST_MAIN(tst_EntityItemZoomedOut)
#include "tst_entityitem_zoomedout.moc"
