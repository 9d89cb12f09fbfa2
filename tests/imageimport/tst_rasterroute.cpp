#include "applicationsetup.h"
#include "diagramitemtypes.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "recognitionsteps.h"
#include "scenepicture.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

namespace {

double overlapShare(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    const QRectF either = a.united(b);
    return both.isEmpty() ? 0.0 : (both.width() * both.height()) / (either.width() * either.height());
}

QSet<QPair<int, int>> linkedPairs(const QList<RecognizedLink> &links)
{
    QSet<QPair<int, int>> pairs;
    for (const RecognizedLink &link : links)
        pairs.insert({std::min(link.oneIndex, link.manyIndex), std::max(link.oneIndex, link.manyIndex)});
    return pairs;
}

QString titlesOf(const RecognizedDiagram &diagram)
{
    QStringList titles;
    for (const RecognizedEntity &entity : diagram.entities) {
        QStringList rows;
        for (const RecognizedAttribute &attribute : entity.attributes)
            rows.append(attribute.name);
        titles.append(entity.title + QLatin1String(" [") + rows.join(QLatin1String(", ")) + QLatin1Char(']'));
    }
    return titles.join(QLatin1String("; "));
}

// Three boxes with a title band over their rows, in the bold sans the templates resolve to,
// joined by two lines.
QImage threeBoxes(QList<QRect> *boxes)
{
    QImage picture(760, 360, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QList<QPair<QString, QStringList>> tables = {
        {QStringLiteral("Customers"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("email")}},
        {QStringLiteral("Orders"), {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("total")}},
        {QStringLiteral("Products"), {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("price")}}};
    *boxes = {QRect(30, 40, 190, 150), QRect(300, 150, 190, 150), QRect(560, 30, 170, 150)};
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QRect box = boxes->at(i);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(box);
        painter.drawLine(box.left(), box.top() + 34, box.right(), box.top() + 34);
        painter.drawText(box.left() + 14, box.top() + 24, tables.at(i).first);
        for (qsizetype row = 0; row < tables.at(i).second.size(); ++row)
            painter.drawText(box.left() + 14, box.top() + 64 + int(row) * 28, tables.at(i).second.at(row));
    }
    // Both lines meet the borders of the middle box; each links its own two boxes only.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(220, 110, 300, 200);
    painter.drawLine(490, 210, 560, 110);
    painter.end();
    return picture;
}

// The scene tests' mixed diagram without its note and group frame (a frame around boxes is
// itself a box, and the boxes inside it are nested ones), with the one box that overlaps
// another moved clear of it.
QJsonObject diagramWithoutFrames()
{
    QJsonObject document = QJsonDocument::fromJson(testsupport::readFileBytes(
        testsupport::dataPath(QStringLiteral("scene/data/mixed_diagram.json")))).object();
    document.remove(QStringLiteral("annotations"));
    QJsonArray entities = document.value(QStringLiteral("entities")).toArray();
    for (qsizetype i = 0; i < entities.size(); ++i) {
        QJsonObject entity = entities.at(i).toObject();
        if (entity.value(QStringLiteral("title")).toString() == QLatin1String("category")) {
            entity.insert(QStringLiteral("y"), entity.value(QStringLiteral("y")).toDouble() + 160);
            entities.replace(i, entity);
        }
    }
    document.insert(QStringLiteral("entities"), entities);
    return document;
}

} // namespace

class TestRasterRoute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeDrawnBoxesAndTwoLines();
    void applicationDiagramPictures_data();
    void applicationDiagramPictures();
    void boxesDrawnCloseTogether_data();
    void boxesDrawnCloseTogether();
};

void TestRasterRoute::initTestCase()
{
    configureApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestRasterRoute::threeDrawnBoxesAndTwoLines()
{
    QList<QRect> drawn;
    const QImage picture = threeBoxes(&drawn);
    picture.save(QDir(testsupport::outputDir(QStringLiteral("tst_rasterroute"))).filePath(QStringLiteral("three-boxes.png")));
    RecognizedDiagram diagram;
    QVERIFY(detectRasterBoxes(picture, diagram));
    QCOMPARE(diagram.entities.size(), 3);
    const QStringList titles{QStringLiteral("Customers"), QStringLiteral("Orders"), QStringLiteral("Products")};
    const QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("email")},
                                  {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("total")},
                                  {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("price")}};
    int exactNames = 0;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const RecognizedEntity &entity = diagram.entities.at(i);
        QVERIFY2(overlapShare(entity.rect, QRectF(drawn.at(i))) > 0.9, qPrintable(QStringLiteral("box %1").arg(i)));
        QCOMPARE(entity.title, titles.at(i));
        QCOMPARE(entity.attributes.size(), rows.at(i).size());
        for (qsizetype row = 0; row < entity.attributes.size(); ++row)
            exactNames += entity.attributes.at(row).name == rows.at(i).at(row);
    }
    QVERIFY2(exactNames * 2 > 9, qPrintable(titlesOf(diagram)));
    QCOMPARE(linkedPairs(diagram.links), (QSet<QPair<int, int>>{{0, 1}, {1, 2}}));
    qInfo("read: %s", qPrintable(titlesOf(diagram)));
}

void TestRasterRoute::applicationDiagramPictures_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << int(ThemeKind::Light);
    QTest::newRow("dark") << int(ThemeKind::Dark);
}

// The application's own picture of a diagram (keys of every kind, all four cardinalities,
// self relationships, a view): every box is found once and nothing else is taken for one,
// every edge gives a link (a view's dashed one and a box's loop to itself too), and no two
// unrelated boxes are linked.
void TestRasterRoute::applicationDiagramPictures()
{
    QFETCH(int, theme);
    ThemeManager::instance()->setTheme(ThemeKind(theme));
    ERScene scene;
    QVERIFY(scene.loadFromJson(diagramWithoutFrames()));
    QRectF shown;
    const QImage picture = scenepicture::renderDiagram(scene, 8192, &shown);
    const double scale = picture.width() / shown.width();
    const QString name = QLatin1String(QTest::currentDataTag());
    const QString folder = testsupport::outputDir(QStringLiteral("tst_rasterroute"));
    picture.save(QDir(folder).filePath(name + QLatin1String(".png")));
    binarizeImage(picture).save(QDir(folder).filePath(name + QLatin1String("-binarised.png")));

    RecognizedDiagram diagram;
    QVERIFY(detectRasterBoxes(picture, diagram));
    QList<EntityItem *> boxes;
    QHash<EntityItem *, int> found;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() != DiagramItemType::EntityItem)
            continue;
        auto *box = static_cast<EntityItem *>(item);
        const QRectF inPicture((box->sceneBoundingRect().topLeft() - shown.topLeft()) * scale,
                               box->sceneBoundingRect().size() * scale);
        int match = -1;
        for (qsizetype i = 0; i < diagram.entities.size(); ++i) {
            if (overlapShare(diagram.entities.at(i).rect, inPicture) > 0.8) {
                QVERIFY2(match < 0, qPrintable(box->title() + QLatin1String(" found twice")));
                match = int(i);
            }
        }
        QVERIFY2(match >= 0, qPrintable(box->title() + QLatin1String(" not found")));
        found.insert(box, match);
    }
    // The background that self relationships' loops close off beside a box is no box.
    QCOMPARE(diagram.entities.size(), found.size());

    QSet<QPair<int, int>> expected;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() != DiagramItemType::EdgeItem)
            continue;
        const auto *edge = static_cast<EdgeItem *>(item);
        const int from = found.value(edge->from, -1);
        const int to = found.value(edge->to, -1);
        if (from >= 0 && to >= 0)
            expected.insert({std::min(from, to), std::max(from, to)});
    }
    const QSet<QPair<int, int>> linked = linkedPairs(diagram.links);
    QStringList missing;
    for (const QPair<int, int> &pair : std::as_const(expected)) {
        if (!linked.contains(pair))
            missing.append(QStringLiteral("%1-%2").arg(found.key(pair.first)->title(), found.key(pair.second)->title()));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
    // Traced through the borders, every line meeting a box joined every other there.
    QStringList unrelated;
    for (const QPair<int, int> &pair : linked) {
        EntityItem *one = found.key(pair.first);
        EntityItem *other = found.key(pair.second);
        if (one && other && !expected.contains(pair))
            unrelated.append(QStringLiteral("%1-%2").arg(one->title(), other->title()));
    }
    QVERIFY2(unrelated.isEmpty(), qPrintable(unrelated.join(QLatin1String(", "))));
    qInfo("%lld entities for %lld boxes, %lld links for %lld edges between boxes; read: %s",
          qlonglong(diagram.entities.size()), qlonglong(found.size()), qlonglong(linked.size()),
          qlonglong(expected.size()), qPrintable(titlesOf(diagram)));
}

void TestRasterRoute::boxesDrawnCloseTogether_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("shift");
    QTest::newRow("a few pixels apart") << 5.0 << 0.0;
    QTest::newRow("touching") << 2.0 << 0.0;
    QTest::newRow("touching, shifted") << 0.0 << 14.0;
    QTest::newRow("over the bottom, shifted") << -7.0 << 3.0;
}

// Three boxes of nine rows in a column, each drawn gap units below the one above and shift
// units to the right of it, in the application's own picture: each is found once, neither
// joined to its neighbour (a body over the next box's title band looks like the parts of
// one box) nor lost to its text, which leaves its region a bare two thirds of its rectangle,
// and no box reads the title of another as a row.
void TestRasterRoute::boxesDrawnCloseTogether()
{
    QFETCH(double, gap);
    QFETCH(double, shift);
    ThemeManager::instance()->setTheme(ThemeKind::Light);
    QJsonArray entities;
    for (int i = 0; i < 3; ++i) {
        QJsonArray attributes;
        for (int row = 0; row < 9; ++row) {
            attributes.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("column_%1").arg(row)},
                                          {QStringLiteral("type"), QStringLiteral("VARCHAR(%1)").arg(40 + 10 * row)}});
        }
        entities.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("table_%1").arg(i)},
                                    {QStringLiteral("x"), 0},
                                    {QStringLiteral("y"), 1000 * i},
                                    {QStringLiteral("attributes"), attributes}});
    }
    ERScene scene;
    QVERIFY(scene.loadFromJson(QJsonObject{{QStringLiteral("entities"), entities}}));
    QList<EntityItem *> column;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() == DiagramItemType::EntityItem)
            column.append(static_cast<EntityItem *>(item));
    }
    QCOMPARE(column.size(), 3);
    std::sort(column.begin(), column.end(), [](EntityItem *a, EntityItem *b) { return a->y() < b->y(); });
    const auto drawnRect = [](EntityItem *box) { return box->mapRectToScene(box->rect); };
    for (int i = 1; i < 3; ++i) {
        const QRectF above = drawnRect(column.at(i - 1));
        const QRectF own = drawnRect(column.at(i));
        column.at(i)->moveBy(above.left() + shift - own.left(), above.bottom() + gap - own.top());
    }
    QRectF shown;
    const QImage picture = scenepicture::renderDiagram(scene, 8192, &shown);
    const double scale = picture.width() / shown.width();
    picture.save(QDir(testsupport::outputDir(QStringLiteral("tst_rasterroute")))
                     .filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',')
                               + QLatin1String(".png")));
    RecognizedDiagram diagram;
    QVERIFY(detectRasterBoxes(picture, diagram));
    QStringList found;
    for (const RecognizedEntity &entity : std::as_const(diagram.entities))
        found.append(QStringLiteral("%1,%2 %3x%4").arg(entity.rect.x()).arg(entity.rect.y()).arg(entity.rect.width()).arg(entity.rect.height()));
    QVERIFY2(diagram.entities.size() == 3, qPrintable(found.join(QLatin1String("; "))));
    for (EntityItem *box : std::as_const(column)) {
        const QRectF inPicture((drawnRect(box).topLeft() - shown.topLeft()) * scale, drawnRect(box).size() * scale);
        QVERIFY2(std::any_of(diagram.entities.cbegin(), diagram.entities.cend(),
                             [&](const RecognizedEntity &entity) { return overlapShare(entity.rect, inPicture) > 0.8; }),
                 qPrintable(box->title() + QLatin1String(" not found in ") + found.join(QLatin1String("; "))));
    }
    // A box drawn over another's bottom shows its title there, which is no row of the other.
    for (const RecognizedEntity &entity : std::as_const(diagram.entities)) {
        for (const RecognizedAttribute &attribute : entity.attributes)
            QVERIFY2(!attribute.name.startsWith(QLatin1String("tab")), qPrintable(titlesOf(diagram)));
    }
}

QTEST_MAIN(TestRasterRoute)
#include "tst_rasterroute.moc"
