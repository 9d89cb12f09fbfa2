/*
 * Checks SlotItem with Qt Test, going from the geometry that puts a slot on a side of its parent's
 * rectangle, through whole mouse drags sent into a QGraphicsScene, to highlighting and painting. A
 * slot whose name ends in _data fills a table, and the slot of the same name then runs once per
 * row and fetches the columns by name. TestEntityHost serves as the parent rectangle and records
 * the mouse buttons pressed on it. The theme manager is shared by the whole process, so init()
 * sets the light theme again before each run.
 */
#include "edgeitem.h"
#include "slotitem.h"
#include "testentityhost.h"
#include "testsupport.h"
#include "thememanager.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>

Q_DECLARE_METATYPE(EntitySide)

namespace {

const QRectF Box(0.0, 0.0, 100.0, 60.0);

} // namespace

class tst_SlotItem : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void constrainToSide_data();
    void constrainToSide();
    void clampIntoRect_data();
    void clampIntoRect();
    void smallMovesAreNotApplied_data();
    void smallMovesAreNotApplied();
    void parentRectComesFromHostOrBounds();

    void dragPastCornersChoosesNearestSide_data();
    void dragPastCornersChoosesNearestSide();
    void rightPressReachesHost();
    void hiddenAgainAfterRelease();
    void brokenSetupsDoNotMove();
    void highlightTakesAccentOfTheMoment();
    void dragShowsDashedAccentPreview();
    void tinySquareOnlyLeftOutInViews_data();
    void tinySquareOnlyLeftOutInViews();
};

// Qt Test calls this before each test and each table row. highlightTakesAccentOfTheMoment() ends
// in the dark theme, and without this the tests after it would start there.
void tst_SlotItem::init()
{
    ThemeManager::instance()->setTheme(ThemeKind::Light);
}

void tst_SlotItem::constrainToSide_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<EntitySide>("side");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("left, inside") << Box << EntitySide::Left << QPointF(40, 30) << QPointF(0, 30);
    // The side fixes one coordinate and the other is clamped to the rectangle: for the left side x
    // becomes 0, and y = -20 rises to 0.
    QTest::newRow("left, above top") << Box << EntitySide::Left << QPointF(40, -20) << QPointF(0, 0);
    QTest::newRow("right, below bottom") << Box << EntitySide::Right << QPointF(40, 90) << QPointF(100, 60);
    QTest::newRow("top, right of box") << Box << EntitySide::Top << QPointF(150, 30) << QPointF(100, 0);
    QTest::newRow("bottom, left of box") << Box << EntitySide::Bottom << QPointF(-8, 30) << QPointF(0, 60);
    QTest::newRow("offset rect") << QRectF(10, 20, 30, 40) << EntitySide::Bottom << QPointF(25, 0)
                                 << QPointF(25, 60);
    QTest::newRow("unknown side keeps") << Box << EntitySide(7) << QPointF(40, 30) << QPointF(40, 30);
    // A rectangle without any extent counts as no rectangle, so the point is not pulled to (5, 5).
    QTest::newRow("0 x 0 rect keeps") << QRectF(5, 5, 0, 0) << EntitySide::Left << QPointF(40, 30)
                                      << QPointF(40, 30);
    // One missing dimension is not enough to skip the work: x can only be 5, and the top edge
    // gives y = 0.
    QTest::newRow("zero width still constrains") << QRectF(5, 0, 0, 60) << EntitySide::Top
                                                 << QPointF(40, 30) << QPointF(5, 0);
}

// Runs each row twice, through the static function and through an item, so constrainToParent()
// cannot drift from constrainedPoint().
void tst_SlotItem::constrainToSide()
{
    QFETCH(QRectF, rect);
    QFETCH(EntitySide, side);
    QFETCH(QPointF, start);
    QFETCH(QPointF, expected);

    QCOMPARE(SlotItem::constrainedPoint(rect, side, start), expected);

    TestEntityHost host(rect);
    // Declared after its parent, so it is destroyed first and leaves the host before the host
    // deletes its children; in the other order a stack object would be deleted.
    SlotItem slot(&host);
    slot.setPos(start);
    slot.setSide(side);
    slot.constrainToParent();
    QCOMPARE(slot.pos(), expected);
}

void tst_SlotItem::clampIntoRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("inside stays") << Box << QPointF(40, 30) << QPointF(40, 30);
    // Both axes are clamped on their own: -5 rises to 0 and 70 falls to 60. A point already inside
    // stays, whereas constrainToParent() would push it to an edge.
    QTest::newRow("outside corner") << Box << QPointF(-5, 70) << QPointF(0, 60);
    QTest::newRow("far right") << Box << QPointF(500, 10) << QPointF(100, 10);
    QTest::newRow("0 x 0 rect keeps") << QRectF() << QPointF(500, 10) << QPointF(500, 10);
}

void tst_SlotItem::clampIntoRect()
{
    QFETCH(QRectF, rect);
    QFETCH(QPointF, start);
    QFETCH(QPointF, expected);

    TestEntityHost host(rect);
    SlotItem slot(&host);
    slot.setSide(EntitySide::Top); // the clamp ignores the side
    slot.setPos(start);
    slot.clampToParentRect();
    QCOMPARE(slot.pos(), expected);
}

void tst_SlotItem::smallMovesAreNotApplied_data()
{
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<bool>("moves");

    QTest::newRow("0.005") << 0.005 << false;
    // The threshold itself still counts as too small: a slot 0.01 away from its edge stays, one
    // 0.011 away moves.
    QTest::newRow("0.01") << 0.01 << false;
    QTest::newRow("0.011") << 0.011 << true;
}

void tst_SlotItem::smallMovesAreNotApplied()
{
    QFETCH(qreal, offset);
    QFETCH(bool, moves);

    TestEntityHost host(Box);
    SlotItem slot(&host);
    slot.setSide(EntitySide::Left);
    // Left of the box by offset, with y already in range, so the distance to the constrained point
    // (0, 30) is exactly offset.
    const QPointF start(-offset, 30.0);
    slot.setPos(start);
    slot.constrainToParent();
    QCOMPARE(slot.pos() == QPointF(0.0, 30.0), moves);
    QCOMPARE(slot.pos() == start, !moves);
}

void tst_SlotItem::parentRectComesFromHostOrBounds()
{
    TestEntityHost host(QRectF(0, 0, 120, 50));
    host.setPen(QPen(Qt::black, 10.0)); // widens the bounds, not the host rectangle
    QCOMPARE(SlotItem(&host).parentRect(), QRectF(0, 0, 120, 50));

    QGraphicsRectItem plain(QRectF(0, 0, 120, 50));
    // A plain rectangle item falls back to its bounding box, where the pen of width 10 adds 5 on
    // each side: (-5, -5) with 130 x 60.
    plain.setPen(QPen(Qt::black, 10.0));
    QCOMPARE(SlotItem(&plain).parentRect(), plain.boundingRect());

    QCOMPARE(SlotItem().parentRect(), QRectF(0, 0, 0, 0));
}

// The expected sides match a target clamped into the box before distances are compared. (110, -5)
// becomes the corner (100, 0), where right and top are equally near, and the tie goes to the
// right; measured from the raw point the top line would be closer, 5 against 10. At all four
// corners left or right wins over top or bottom.
void tst_SlotItem::dragPastCornersChoosesNearestSide_data()
{
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<EntitySide>("side");
    QTest::addColumn<QPointF>("expected");

    // The slot starts on the right side; the grab point is its centre.
    QTest::newRow("past top-left: left beats top") << QPointF(-10, -20) << EntitySide::Left << QPointF(0, 0);
    QTest::newRow("on top-left corner") << QPointF(0, 0) << EntitySide::Left << QPointF(0, 0);
    QTest::newRow("past top-right: right beats top") << QPointF(110, -5) << EntitySide::Right << QPointF(100, 0);
    QTest::newRow("past bottom-right: right beats bottom") << QPointF(130, 80) << EntitySide::Right << QPointF(100, 60);
    QTest::newRow("past bottom-left: left beats bottom") << QPointF(-5, 100) << EntitySide::Left << QPointF(0, 60);
    QTest::newRow("far above") << QPointF(50, -300) << EntitySide::Top << QPointF(50, 0);
    QTest::newRow("far below") << QPointF(30, 400) << EntitySide::Bottom << QPointF(30, 60);
    QTest::newRow("inside near left") << QPointF(10, 30) << EntitySide::Left << QPointF(0, 30);
    QTest::newRow("inside near top") << QPointF(50, 5) << EntitySide::Top << QPointF(50, 0);
}

void tst_SlotItem::dragPastCornersChoosesNearestSide()
{
    QFETCH(QPointF, target);
    QFETCH(EntitySide, side);
    QFETCH(QPointF, expected);

    QGraphicsScene scene;
    auto *host = new TestEntityHost(Box);
    // Moves the host off the origin so that scene and parent coordinates differ; the slot at (100,
    // 30) then sits at (300, 130) in the scene.
    host->setPos(200, 100);
    scene.addItem(host);
    auto *slot = new SlotItem(host);
    slot->setPos(100, 30);

    const QPointF start = slot->scenePos();
    QVERIFY(sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, start, Qt::LeftButton, Qt::LeftButton));
    QCOMPARE(scene.mouseGrabberItem(), slot);
    // A move event carries no button of its own; the held left button goes in the last argument.
    // Side and position must already be right here, before the release.
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, host->mapToScene(target), Qt::NoButton,
                   Qt::LeftButton);
    QCOMPARE(slot->side(), side);
    QCOMPARE(slot->pos(), expected);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, host->mapToScene(target), Qt::LeftButton,
                   Qt::NoButton);
    QCOMPARE(slot->pos(), expected);
    // The movable flag must not outlast the drag, and an empty press list shows that the host did
    // not get the press as well.
    QVERIFY(!(slot->flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(host->presses.isEmpty());
}

void tst_SlotItem::rightPressReachesHost()
{
    QGraphicsScene scene;
    auto *host = new TestEntityHost(Box);
    scene.addItem(host);
    auto *slot = new SlotItem(host);
    slot->setPos(100, 30);

    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, slot->scenePos(), Qt::RightButton,
                   Qt::RightButton);
    // The slot lets a right press through, so the scene offers it to the host beneath, which takes
    // it and becomes the mouse grabber.
    QCOMPARE(host->presses, QList<Qt::MouseButton>{ Qt::RightButton });
    QCOMPARE(scene.mouseGrabberItem(), host);
    QCOMPARE(slot->pos(), QPointF(100, 30));
    QVERIFY(!(slot->flags() & QGraphicsItem::ItemIsMovable));
}

void tst_SlotItem::hiddenAgainAfterRelease()
{
    QGraphicsScene scene;
    auto *host = new TestEntityHost(Box);
    scene.addItem(host);
    auto *slot = new SlotItem(host);
    slot->setPos(100, 30);
    // Hidden means nearly transparent, not opacity 0: Qt leaves fully transparent items out of
    // mouse lookup, and the press below could then not reach the slot.
    QCOMPARE(slot->opacity(), 0.01);

    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, slot->scenePos(), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(slot->opacity(), 1.0);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(100, 50), Qt::NoButton, Qt::LeftButton);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(100, 50), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(slot->opacity(), 0.01);

    slot->setRevealed(true);
    QCOMPARE(slot->opacity(), 1.0);
    slot->setRevealed(false);
    QCOMPARE(slot->opacity(), 0.01);
}

void tst_SlotItem::brokenSetupsDoNotMove()
{
    // A 0 x 0 host, no parent at all, and no edge: the drag moves nothing and ends cleanly.
    QGraphicsScene scene;
    auto *emptyHost = new TestEntityHost(QRectF(0, 0, 0, 0));
    emptyHost->setPos(300, 300);
    scene.addItem(emptyHost);
    auto *onEmpty = new SlotItem(emptyHost);
    // Away from (0, 0), so that a clamp to the empty host rectangle would show as a move.
    onEmpty->setPos(5, 5);
    auto *orphan = new SlotItem;
    orphan->setPos(50, 400);
    scene.addItem(orphan);

    for (SlotItem *slot : { onEmpty, orphan }) {
        const QPointF before = slot->pos();
        const QPointF start = slot->scenePos();
        sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, start, Qt::LeftButton, Qt::LeftButton);
        sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, start + QPointF(40, 40), Qt::NoButton,
                       Qt::LeftButton);
        sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, start + QPointF(40, 40), Qt::LeftButton,
                       Qt::NoButton);
        QCOMPARE(slot->pos(), before);
        QCOMPARE(slot->edge(), nullptr);
    }
}

void tst_SlotItem::highlightTakesAccentOfTheMoment()
{
    SlotItem slot;
    const QColor darkAccent = ThemeManager::darkColors().accent;

    ThemePalette custom = ThemeManager::lightColors();
    custom.accent = QColor(10, 200, 30);
    ThemeManager::instance()->setColors(custom, ThemeKind::Light);
    slot.setHighlighted(true);
    QCOMPARE(slot.brush().color(), QColor(10, 200, 30));
    QCOMPARE(slot.pen().color(), QColor(10, 200, 30));
    QCOMPARE(slot.pen().widthF(), 1.5);
    QCOMPARE(slot.opacity(), 1.0);

    ThemeManager::instance()->setTheme(ThemeKind::Dark);
    // The accent is copied when the highlight is set, so a theme change alone leaves the old
    // colour in place.
    QCOMPARE(slot.brush().color(), QColor(10, 200, 30));
    // Setting the same state again has to read the theme anew; a shortcut for an unchanged value
    // would keep the old accent.
    slot.setHighlighted(true);
    QCOMPARE(slot.brush().color(), darkAccent);

    slot.setHighlighted(false);
    QCOMPARE(slot.brush().color(), QColor(Qt::lightGray));
    QCOMPARE(slot.pen().color(), QColor(Qt::black));
    QCOMPARE(slot.pen().widthF(), 1.0);
    QCOMPARE(slot.opacity(), 0.01);
}

void tst_SlotItem::dragShowsDashedAccentPreview()
{
    QGraphicsScene scene(0, 0, 420, 220);
    auto *left = new TestEntityHost(QRectF(0, 0, 120, 80));
    left->setPos(30, 40);
    auto *right = new TestEntityHost(QRectF(0, 0, 120, 80));
    right->setPos(270, 100);
    scene.addItem(left);
    scene.addItem(right);
    auto *fromSlot = new SlotItem(left);
    fromSlot->setPos(120, 40);
    auto *toSlot = new SlotItem(right);
    toSlot->setSide(EntitySide::Left);
    toSlot->setPos(0, 40);

    // Built without ends and wired by hand in both directions: the edge needs its slots to draw
    // the line, and a slot needs the edge for its drag to reach it.
    auto *edge = new EdgeItem(nullptr, nullptr, false);
    edge->fromSlot = fromSlot;
    edge->toSlot = toSlot;
    fromSlot->setEdge(edge);
    toSlot->setEdge(edge);
    scene.addItem(edge);

    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, toSlot->scenePos(), Qt::LeftButton, Qt::LeftButton);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, right->mapToScene(QPointF(60, -30)), Qt::NoButton,
                   Qt::LeftButton);
    QCOMPARE(toSlot->side(), EntitySide::Top);
    QCOMPARE(toSlot->pos(), QPointF(60, 0));

    const QPainterPath path = edge->path();
    // One move and one line element: during the drag the edge is a straight line between the slot
    // centres.
    QCOMPARE(path.elementCount(), 2);
    QCOMPARE(QPointF(path.elementAt(0)), fromSlot->center());
    QCOMPARE(QPointF(path.elementAt(1)), toSlot->center());
    QVERIFY(edge->highlighted);
    QCOMPARE(edge->pen().style(), Qt::DashLine);
    QCOMPARE(edge->pen().color(), ThemeManager::instance()->colors().accent);
    for (SlotItem *slot : { fromSlot, toSlot }) {
        QVERIFY(slot->isRevealed());
        QVERIFY(slot->isHighlighted());
        QCOMPARE(slot->opacity(), 1.0);
    }

    QImage image(420, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter);
    }
    QVERIFY(image.save(testsupport::outputDir(QStringLiteral("tst_slotitem")) + "/slot_drag_preview.png"));
    // The preview line passes through the middle between the two slot centres.
    const QPointF middle = (fromSlot->center() + toSlot->center()) / 2.0;
    // Scene and image are both 420 x 220, so scene points serve as pixels; the centres (150, 80)
    // and (330, 100) give (240, 90). The line is dashed and that spot may fall in a gap, hence the
    // search over 5 x 5 pixels.
    bool inked = false;
    for (int dx = -2; dx <= 2 && !inked; ++dx)
        for (int dy = -2; dy <= 2 && !inked; ++dy)
            inked = image.pixelColor(middle.toPoint() + QPoint(dx, dy)) != QColor(Qt::white);
    QVERIFY(inked);

    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, toSlot->scenePos(), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(toSlot->pos(), QPointF(60, 0));
    delete edge;
}

void tst_SlotItem::tinySquareOnlyLeftOutInViews_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("view, a square of 10 px") << 1.0 << true << true;
    // The square is 10 wide at scale 1, so 0.16 gives 1.6 pixels and 0.1 gives 1. The limit for
    // leaving it out lies between these two rows.
    QTest::newRow("view, a square of 1.6 px") << 0.16 << true << true;
    QTest::newRow("view, a square of 1 px") << 0.1 << true << false;
    QTest::newRow("export, a square of 1 px") << 0.1 << false << true;
}

// A revealed slot zoomed out to a pixel is not drawn in a view: thousands of them made the
// paint of a fitted diagram with every line selected slower. Pictures keep it.
void tst_SlotItem::tinySquareOnlyLeftOutInViews()
{
    QFETCH(double, scale);
    QFETCH(bool, inView);
    QFETCH(bool, drawn);
    SlotItem slot;
    slot.setRevealed(true);
    QImage image(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(20, 20);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    option.exposedRect = slot.boundingRect();
    // A view passes its viewport to paint(), while rendering a scene to a picture passes no
    // widget. An unshown widget is enough to play the view.
    QWidget viewport;
    slot.paint(&painter, &option, inView ? &viewport : nullptr);
    painter.end();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked = inked || image.pixel(x, y) != qRgb(255, 255, 255);
    }
    QCOMPARE(inked, drawn);
}

QTEST_MAIN(tst_SlotItem)
#include "tst_slotitem.moc"
