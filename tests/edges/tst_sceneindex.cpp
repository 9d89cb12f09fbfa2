#include "sceneindex.h"
#include "sceneindexprobe.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTest>

#include <optional>

class tst_SceneIndex : public QObject
{
    Q_OBJECT

private slots:
    void heldTreeFindsItemsWhereTheyNowLie_data();
    void heldTreeFindsItemsWhereTheyNowLie();
    void heldTreeIsNotBuiltByItsTimer();
};

namespace {

// A grid of boxes, each with a cell it keeps in its shape, as a diagram's boxes do.
QList<QGraphicsRectItem *> addBoxes(QGraphicsScene *scene, int columns, int rows)
{
    QList<QGraphicsRectItem *> boxes;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto *box = scene->addRect(0, 0, 80, 40);
            box->setPos(column * 200, row * 150);
            box->setFlag(QGraphicsItem::ItemContainsChildrenInShape);
            new QGraphicsRectItem(4, 4, 70, 14, box);
            boxes.append(box);
        }
    }
    return boxes;
}

// What the scene finds at a grid of points and in a grid of areas over rect.
QList<QList<QGraphicsItem *>> lookUps(QGraphicsScene *scene, const QRectF &rect)
{
    QList<QList<QGraphicsItem *>> found;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            const QPointF point(rect.left() + rect.width() * i / 10.0 + 5, rect.top() + rect.height() * j / 10.0 + 5);
            found.append(scene->items(point));
            found.append(scene->items(QRectF(point, QSizeF(rect.width() / 6.0, rect.height() / 8.0))));
        }
    }
    found.append(scene->items(rect));
    return found;
}

} // namespace

void tst_SceneIndex::heldTreeFindsItemsWhereTheyNowLie_data()
{
    QTest::addColumn<bool>("lookUpDuringHold");
    QTest::addColumn<bool>("nested");
    QTest::newRow("look-up after the hold") << false << false;
    QTest::newRow("look-up during the hold") << true << false;
    QTest::newRow("hold within a hold") << false << true;
}

void tst_SceneIndex::heldTreeFindsItemsWhereTheyNowLie()
{
    // Items moved, added and deleted while the tree holds none are found where they lie
    // once it is built again, in stacking order, as a walk over every item finds them.
    QFETCH(bool, lookUpDuringHold);
    QFETCH(bool, nested);
    QGraphicsScene scene;
    QList<QGraphicsRectItem *> boxes = addBoxes(&scene, 12, 10);
    scene.setSceneRect(-200, -200, 3000, 2000);
    QVERIFY(!scene.items(QPointF(10, 10)).isEmpty());
    {
        std::optional<TreeIndexHold> outer;
        if (nested)
            outer.emplace(&scene);
        const TreeIndexHold hold(&scene);
        QVERIFY(TreeIndexHold::holds(&scene));
        for (qsizetype i = 0; i < boxes.size(); i += 3)
            boxes.at(i)->moveBy(137, 61 + i);
        if (lookUpDuringHold)
            QVERIFY(scene.items(boxes.at(3)->sceneBoundingRect()).contains(boxes.at(3)));
        boxes.at(7)->setZValue(2);
        delete boxes.takeAt(20);
        addBoxes(&scene, 2, 2).constFirst()->setPos(1500, 1200);
        QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    }
    QVERIFY(!TreeIndexHold::holds(&scene));
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    const QRectF bounds = scene.itemsBoundingRect();
    const QList<QList<QGraphicsItem *>> indexed = lookUps(&scene, bounds);
    // and the tree spans the scene: a look-up in one corner weighs no item in the other.
    QVERIFY(testsupport::lookUpPassesOver(&scene, QRectF(bounds.topLeft(), QSizeF(40, 40)),
                                          bounds.bottomRight() - QPointF(20, 20)));
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    QCOMPARE(lookUps(&scene, bounds), indexed);
}

void tst_SceneIndex::heldTreeIsNotBuiltByItsTimer()
{
    // The tree builds itself two seconds after a change; built midway through a hold, every
    // later move would take the item out of the leaves it lay in, asking for its bounds.
    QGraphicsScene scene;
    addBoxes(&scene, 4, 4);
    scene.setSceneRect(-200, -200, 2000, 2000);
    testsupport::BoundsProbe probe(0, 0, 10, 10);
    scene.addItem(&probe);
    const auto askedByMoveOfBuilt = [&] {
        scene.items(QPointF(-100, -100));
        probe.asked = 0;
        probe.moveBy(30, 0);
        return probe.asked;
    };
    const int askedWhenBuilt = askedByMoveOfBuilt();
    {
        const TreeIndexHold hold(&scene);
        QTest::qWait(2500);
        probe.asked = 0;
        probe.moveBy(30, 0);
        QCOMPARE_LT(probe.asked, askedWhenBuilt);
    }
    QVERIFY(scene.items(QPointF(65, 5)).contains(&probe));
    QCOMPARE(askedByMoveOfBuilt(), askedWhenBuilt);
    scene.removeItem(&probe);
}

QTEST_MAIN(tst_SceneIndex)
#include "tst_sceneindex.moc"
