// Where the view lands: an opened project or diagram, and a diagram switched to, show every
// box once the window has painted and the scene has grown its rectangle.
#include "entityitem.h"
#include "erscene.h"
#include "erview.h"
#include "explorerkinds.h"

#include "projecttestsupport.h"
#include "windowtestcase.h"

#include <QTreeView>

using namespace projecttest;

namespace {

QList<EntityItem *> boxesOf(ERScene *scene)
{
    QList<EntityItem *> boxes;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *entity = qgraphicsitem_cast<EntityItem *>(item))
            boxes.append(entity);
    }
    return boxes;
}

// The part of the scene the viewport shows.
QRectF shownRect(ERView *view)
{
    return view->mapToScene(view->viewport()->rect()).boundingRect();
}

// Lets the window paint and the scene's deferred reactions (its rectangle's growth) run.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QTest::qWait(20);
}

} // namespace

class TestViewPlacement : public WindowTestCase
{
    Q_OBJECT

private:
    ERView *view() { return window().findChild<ERView *>(QStringLiteral("view")); }

    bool showLarge()
    {
        window().resize(1400, 900);
        return showWindow();
    }

    // Every box inside the shown part and the boxes' middle in the viewport's middle.
    void verifyWholeDiagramCentred(const QString &picture)
    {
        QVERIFY(window().grab().save(testsupport::outputDir(QStringLiteral("tst_viewplacement"))
                                     + QLatin1Char('/') + picture));
        ERScene *scene = probe().scene();
        const QList<EntityItem *> boxes = boxesOf(scene);
        QVERIFY(!boxes.isEmpty());
        const QRectF shown = shownRect(view());
        for (EntityItem *box : boxes) {
            QVERIFY2(shown.contains(box->sceneBoundingRect()),
                     qPrintable(QStringLiteral("%1 outside the view").arg(box->title())));
        }
        const QPointF middle = scene->itemsBoundingRect().center();
        QVERIFY2(QLineF(shown.center(), middle).length() < 2.0,
                 qPrintable(QStringLiteral("middle of the diagram %1,%2, of the view %3,%4")
                                .arg(middle.x()).arg(middle.y()).arg(shown.center().x()).arg(shown.center().y())));
    }

private Q_SLOTS:
    void openedFileShowsWholeDiagramCentredAtZoomOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("project") << "sample-project.json";
        QTest::newRow("project of three diagrams") << "three-diagrams.json";
        QTest::newRow("diagram") << "adoption-diagram.json";
        QTest::newRow("diagram with dialect") << "diagram-with-dialect.json";
        QTest::newRow("diagram without dialect") << "diagram-without-dialect.json";
        QTest::newRow("wrong model id") << "project-diagram-wrong-model-id.json";
    }

    void openedFileShowsWholeDiagramCentredAtZoomOne()
    {
        QFETCH(QString, file);
        QVERIFY(showLarge());
        // Where the pointer rests after the file dialog: over the view, near a corner.
        QTest::mouseMove(view()->viewport(), QPoint(40, 40));
        QTRY_VERIFY(view()->viewport()->underMouse());

        QVERIFY(open(window(), m_prompts, fixture(file)));
        settle();

        QCOMPARE(view()->transform().m11(), 1.0);
        verifyWholeDiagramCentred(QStringLiteral("open-") + QFileInfo(file).completeBaseName()
                                  + QStringLiteral(".png"));
    }

    void switchedDiagramShowsWholeDiagramCentred()
    {
        QVERIFY(showLarge());
        QVERIFY(open(window(), m_prompts, fixture(QStringLiteral("sample-project.json"))));
        settle();
        // Scrolled away first, as a user who worked on the first diagram would leave it.
        view()->centerOn(5000, 5000);
        DiagramItem *orders = diagramNamed(probe().currentModel(), QStringLiteral("Orders"));
        QVERIFY(orders);

        probe().selectExplorerItem(ExplorerKind::Diagram, orders->id());
        settle();

        QCOMPARE(probe().currentDiagram(), orders);
        verifyWholeDiagramCentred(QStringLiteral("switch-orders.png"));
    }
};

QTEST_MAIN(TestViewPlacement)
#include "tst_viewplacement.moc"
