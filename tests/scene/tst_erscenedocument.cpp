/*
 * Feeds literal, fixture and generated JSON documents to ERScene::loadFromJson, writes scenes back
 * with toJson, and checks the outcome through the scene's item list, its signals and the written
 * arrays. The helpers in the unnamed namespaces parse input, collect items by type and pull out
 * ids; input that cannot be parsed or opened ends the whole run there. A slot whose name ends in
 * _data fills a table, and QtTest then runs the slot of the same name once per row. The logging
 * filter, the message handler and the route thread count belong to the whole process, so tests
 * that change them midway put them back through scope guards.
 */
#include "scenetestutil.h"

#include "diagramgenerator.h"
#include "sceneindexprobe.h"
#include "edgeitem.h"
#include "erscene.h"
#include "groupitem.h"
#include "routebatch.h"
#include "slotitem.h"
#include "testsupport.h"
#include "textitem.h"

#include <QFile>
#include <QGraphicsRectItem>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

using scenetest::addBox;

// The diagram exchange document: what the scene writes, what it makes of what it reads
// (bad input included), and that a document survives write, read and write unchanged.
class tst_ERSceneDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loadsWhatDocumentHolds_data();
    void loadsWhatDocumentHolds();
    void emptySceneWritesEmptyArrays();
    void viewLinkWrittenWithKindAndReadBack();
    void storedRouteKeptWhileRouteLessEdgeRouted();
    void routeLessEdgesGetTheRoutesTheyWereWrittenWith();
    void loadRoutesSameOnAnyNumberOfThreads_data();
    void loadRoutesSameOnAnyNumberOfThreads();

    void entityWithoutUsableIdGetsUuid_data();
    void entityWithoutUsableIdGetsUuid();
    void repeatedEntityIdKeptByLaterBox();
    void repeatedEdgeIdGetsFreshId();
    void nestedLoadAndClearRefusedDuringLoad_data();
    void nestedLoadAndClearRefusedDuringLoad();

    void fixtureSurvivesWriteReadWrite();
    void documentFromItemsTakenEarlierIsTheSame();
    void stackedItemsAsTheSceneStacksThem();
    void loadedStackingFollowsDocument();
    void hugeSpreadLoadsIntoBoundedSceneRect();
    void loadedSceneFindsWhatAWalkOverItsItemsFinds_data();
    void loadedSceneFindsWhatAWalkOverItsItemsFinds();
    void loadedSceneLooksOnlyNearTheAreaAskedAbout();
    void loadSaveAndClearLogNothing();
};

namespace {

// Malformed text stops the run through qFatal, because then the test itself is wrong and no check
// on the scene would mean anything. Well-formed text whose top level is not an object comes back
// as an empty object.
QJsonObject parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("test document does not parse: %s", qPrintable(error.errorString()));
    return document.object();
}

// The name is taken relative to scene/data/ in the test data. A fixture that cannot be opened is
// fatal, so callers need no check of their own.
QJsonObject readFixture(const QString &name)
{
    QFile file(testsupport::dataPath(QStringLiteral("scene/data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return parse(file.readAll());
}

// Gives the items topmost first, so index 0 is the one stacked highest, which is not the order
// they were added in. The cast relies on type() alone: Item must declare a Type value that no
// other item class in the scene uses.
template<typename Item>
QList<Item *> itemsOf(const QGraphicsScene &scene)
{
    QList<Item *> found;
    const QList<QGraphicsItem *> all = scene.items(Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->type() == Item::Type)
            found.append(static_cast<Item *>(item));
    }
    return found;
}

// Notes and frames are counted together because the document keeps both in one "annotations" array
// and tells them apart by "kind".
int annotationCount(const QGraphicsScene &scene)
{
    return int(itemsOf<TextItem>(scene).size() + itemsOf<GroupItem>(scene).size());
}

// QUuid parses text with or without braces, so the brace test is what demands the bare form. Text
// that does not parse gives a null QUuid and is refused, the empty string included.
bool isUuid(const QString &text)
{
    return !QUuid::fromString(text).isNull() && !text.startsWith(QLatin1Char('{'));
}

// Gives one entry per element, in array order. An element that is no object, or whose id is
// missing or not a string, adds an empty string, so sizes and positions still match the array.
QStringList ids(const QJsonArray &array)
{
    QStringList result;
    for (const QJsonValue &value : array)
        result.append(value.toObject().value(QStringLiteral("id")).toString());
    return result;
}

} // namespace

// QtTest calls this once before the first test. The pointer types are registered so that
// QSignalSpy can keep signal arguments as QVariants, which the tests read back with
// value<EntityItem *>() and value<EdgeItem *>(). Debug lines stay off except in
// loadSaveAndClearLogNothing, which turns them on for itself.
void tst_ERSceneDocument::initTestCase()
{
    testsupport::registerBundledMonoFont();
    qRegisterMetaType<EntityItem *>();
    qRegisterMetaType<EdgeItem *>();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void tst_ERSceneDocument::loadsWhatDocumentHolds_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("titles");   // entity titles, document order
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("annotations");
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QStringList>("warnings"); // patterns, in order

    // Has no outer braces, so that a row can add members of its own: "{" + two + the rest + "}"
    // makes the document.
    const QByteArray two = R"("entities": [{"id": "a", "title": "A", "x": 0, "y": 0},
                                           {"id": "b", "title": "B", "x": 400, "y": 0}])";
    // Anchored at both ends, so the whole message has to match. A row fills in the two ids with
    // arg(); an end that has no id appears as a pair of empty quotes.
    const QString unknown = QStringLiteral("^Edge references unknown entity: \"%1\" -> \"%2\"$");

    QTest::newRow("empty object") << QByteArray("{}") << QStringList() << 0 << 0 << QString()
                                  << QStringList();
    QTest::newRow("entities only") << "{" + two + R"(, "dialect": "SQLite"})"
                                   << QStringList({"A", "B"}) << 0 << 0 << "SQLite" << QStringList();
    QTest::newRow("other version, no type")
        << "{" + two + R"(, "version": "7.5", "edges": [{"from": "a", "to": "b"}]})"
        << QStringList({"A", "B"}) << 1 << 0 << QString() << QStringList();
    // Without boxes neither end can be found, so both edges are dropped, with one warning each and
    // in document order. The load as a whole still succeeds.
    QTest::newRow("no entities member")
        << QByteArray(R"({"edges": [{"from": "a", "to": "b"}, {"from": "b", "to": "a"}]})")
        << QStringList() << 0 << 0 << QString()
        << QStringList({unknown.arg("a", "b"), unknown.arg("b", "a")});
    // A member of the wrong type counts as absent and gives no warning: the number, the string and
    // the object yield no elements, and the dialect 3 reads as an empty string.
    QTest::newRow("members of the wrong type")
        << QByteArray(R"({"entities": 5, "edges": "x", "annotations": {"kind": "text-item"}, "dialect": 3})")
        << QStringList() << 0 << 0 << QString() << QStringList();
    // The edge to "zz" is dropped alone; the good edge after it and the note are still loaded.
    QTest::newRow("unknown edge end")
        << "{" + two + R"(, "edges": [{"from": "a", "to": "zz"}, {"from": "a", "to": "b"}],
                           "annotations": [{"kind": "text-item", "text": "note"}]})"
        << QStringList({"A", "B"}) << 1 << 1 << QString() << QStringList({unknown.arg("a", "zz")});
    QTest::newRow("self relationship")
        << "{" + two + R"(, "edges": [{"from": "a", "to": "a"}, {"from": "a", "to": "a"}]})"
        << QStringList({"A", "B"}) << 2 << 0 << QString() << QStringList();
    // Five elements make five boxes. The string and the number become boxes too, with the default
    // title "Entity", because an element of "entities" is not skipped for being no object.
    QTest::newRow("title defaults")
        << QByteArray(R"({"entities": [{"id": "a"}, {"id": "b", "x": 5}, "text", 7, {"title": "named"}]})")
        << QStringList({"Entity", "Entity", "Entity", "Entity", "named"}) << 0 << 0 << QString()
        << QStringList();
    // Edge elements that are no objects have empty ids at both ends, hence two warnings with empty
    // quotes and no edge. Of the five annotations just {"kind": "group-item"} makes an item: the
    // number and the string have no kind, "arrow" is not known, and text without a kind is not
    // enough.
    QTest::newRow("elements that are not objects")
        << "{" + two + R"(, "edges": [3, "a"], "annotations": [1, "text-item", {"kind": "arrow"},
                           {"kind": "group-item"}, {"text": "no kind"}]})"
        << QStringList({"A", "B"}) << 0 << 1 << QString()
        << QStringList({unknown.arg("", ""), unknown.arg("", "")});
    QTest::newRow("unknown members ignored")
        << "{" + two + R"(, "_linkCount": 2, "_links": [[0, 1]], "edges": [{"from": "a", "to": "b", "label": "x"}]})"
        << QStringList({"A", "B"}) << 1 << 0 << QString() << QStringList();
}

void tst_ERSceneDocument::loadsWhatDocumentHolds()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, titles);
    QFETCH(int, edges);
    QFETCH(int, annotations);
    QFETCH(QString, dialect);
    QFETCH(QStringList, warnings);

    ERScene scene;
    // Start with a dialect and a box that no row mentions. The row "empty object" then shows that
    // a load replaces what was there: it expects no boxes and an empty dialect, not "Oracle".
    scene.dialect = QStringLiteral("Oracle");
    addBox(&scene, QStringLiteral("left over"), {});
    QSignalSpy entitiesAdded(&scene, &ERScene::entityAdded);
    QSignalSpy edgesAdded(&scene, &ERScene::edgeAdded);
    // Has to come before the load. QtTest fails the test when an announced message does not
    // arrive, so these lines check that the warnings are given and do not merely hide them.
    for (const QString &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    QVERIFY(scene.loadFromJson(parse(document)));
    // The titles are taken from the signals because those arrive in document order, while itemsOf
    // follows the stacking. The signal count is compared with the item count below, so a box
    // announced twice or not at all shows up.
    QStringList loadedTitles;
    for (const QList<QVariant> &arguments : std::as_const(entitiesAdded))
        loadedTitles.append(arguments.at(0).value<EntityItem *>()->title());
    QCOMPARE(loadedTitles, titles);
    QCOMPARE(int(itemsOf<EntityItem>(scene).size()), int(titles.size()));
    QCOMPARE(int(itemsOf<EdgeItem>(scene).size()), edges);
    QCOMPARE(int(edgesAdded.size()), edges);
    QCOMPARE(annotationCount(scene), annotations);
    QCOMPARE(scene.dialect, dialect);
    // Suppression is a static state of EdgeItem and not of one scene, so a load that left it on
    // would also stop the routing in scenes made later.
    QVERIFY(!EdgeItem::isRoutingSuppressed());
    QVERIFY(!scene.isStructuralChangeInProgress());
    for (EdgeItem *edge : itemsOf<EdgeItem>(scene))
        QVERIFY(edge->points.size() >= 2);
}

void tst_ERSceneDocument::emptySceneWritesEmptyArrays()
{
    ERScene scene;
    scene.dialect = QStringLiteral("DuckDB");
    // keys() returns the names sorted, which is why the expected list is alphabetical. The three
    // arrays must be written even when empty, not left out.
    const QJsonObject document = scene.toJson();
    QCOMPARE(document.keys(), QStringList({"annotations", "dialect", "edges", "entities", "type",
                                           "version"}));
    QCOMPARE(document.value("version").toString(), QStringLiteral("1.0"));
    QCOMPARE(document.value("type").toString(), QStringLiteral("er-diagram"));
    QCOMPARE(document.value("dialect").toString(), QStringLiteral("DuckDB"));
    for (const char *key : {"entities", "edges", "annotations"}) {
        QVERIFY(document.value(QLatin1String(key)).isArray());
        QVERIFY(document.value(QLatin1String(key)).toArray().isEmpty());
    }
}

void tst_ERSceneDocument::viewLinkWrittenWithKindAndReadBack()
{
    ERScene scene;
    EntityItem *table = addBox(&scene, QStringLiteral("customer"),
                               {{"customer_id", "int", true}, {"name", "text"}});
    EntityItem *view = addBox(&scene, QStringLiteral("summary"), {}, QPointF(0, 300), true);
    EntityItem *other = addBox(&scene, QStringLiteral("order"), {{"order_id", "int", true}},
                               QPointF(400, 0));
    EdgeItem *link = scene.createEdge(table, view, true);
    QVERIFY(link && link->isEntityViewEdge());
    QCOMPARE(view->attributeCount(), 2); // the view inherits the table's rows
    // The view was made without rows, so both of its rows came over the link: each inherited row
    // names in fkEdgeId the edge that brought it. The table keeps its own two rows.
    QVERIFY(view->attributes.at(0).inherited);
    QCOMPARE(view->attributes.at(0).fkEdgeId, link->id);
    QCOMPARE(table->attributeCount(), 2);
    scene.createEdge(table, other, false);

    const QJsonObject document = scene.toJson();
    const QJsonArray edges = document.value("edges").toArray();
    QCOMPARE(edges.size(), 2);
    int linkObjects = 0;
    for (const QJsonValue &value : edges) {
        const QJsonObject edge = value.toObject();
        // Only the link to the view carries "kind"; the plain relationship must leave the member
        // out. The counter proves that the link was met once, since a loop that never matched the
        // id would otherwise pass.
        if (edge.value("id").toString() == link->id) {
            QCOMPARE(edge.value("kind").toString(), QStringLiteral("entity-view-edge"));
            ++linkObjects;
        } else {
            QVERIFY(!edge.contains("kind"));
        }
    }
    QCOMPARE(linkObjects, 1);

    // The reader picks the class from the boxes, not from "kind".
    QJsonObject withoutKind = document;
    // Values taken from a QJsonArray are copies, so the edges are changed one by one and collected
    // in a new array that replaces the old one.
    QJsonArray stripped;
    for (const QJsonValue &value : edges) {
        QJsonObject edge = value.toObject();
        edge.remove("kind");
        stripped.append(edge);
    }
    withoutKind.insert("edges", stripped);
    for (const QJsonObject &input : {document, withoutKind}) {
        ERScene loaded;
        QVERIFY(loaded.loadFromJson(input));
        int views = 0;
        // Edge ids survive the load, so link->id still tells which loaded edge has to be the view
        // link. The sum guards against a scene in which neither edge is one.
        for (EdgeItem *edge : itemsOf<EdgeItem>(loaded)) {
            QCOMPARE(edge->isEntityViewEdge(), edge->id == link->id);
            views += edge->isEntityViewEdge() ? 1 : 0;
        }
        QCOMPARE(views, 1);
    }
}

void tst_ERSceneDocument::storedRouteKeptWhileRouteLessEdgeRouted()
{
    const QJsonObject document = parse(R"({
        "entities": [{"id": "a", "title": "A", "x": 0, "y": 0},
                     {"id": "b", "title": "B", "x": 500, "y": 300}],
        "edges": [{"id": "stored", "from": "a", "to": "b",
                   "fromSlot": {"side": 1, "x": 150, "y": 35},
                   "toSlot": {"side": 0, "x": 0, "y": 35},
                   "points": [{"x": 150, "y": 35}, {"x": 320, "y": 35}, {"x": 500, "y": 335}]},
                  {"id": "fresh", "from": "a", "to": "b"}]})");
    ERScene scene;
    QVERIFY(scene.loadFromJson(document));
    EdgeItem *stored = nullptr;
    EdgeItem *fresh = nullptr;
    // The conditional yields one of the two pointers as the target of the assignment. An edge with
    // any id but "stored" lands in fresh, and the check below fails if either was not found.
    for (EdgeItem *edge : itemsOf<EdgeItem>(scene))
        (edge->id == QLatin1String("stored") ? stored : fresh) = edge;
    QVERIFY(stored && fresh);
    // Three points stay three: the corner follows the stored first segment (horizontal).
    QCOMPARE(stored->points.size(), 3);
    QCOMPARE(stored->points.first(), stored->fromSlot->center());
    QCOMPARE(stored->points.last(), stored->toSlot->center());
    // The document puts the corner at x 320 and ends at (500, 335), which makes the second leg
    // slanted. After the load the corner has the y of the first slot and the x of the second, so
    // both legs run along an axis. Using the slot centres keeps the check independent of where the
    // slots come to rest.
    QCOMPARE(stored->points.at(1), QPointF(stored->toSlot->center().x(), stored->fromSlot->center().y()));
    QVERIFY(fresh->points.size() >= 2);
    QCOMPARE(fresh->points.first(), fresh->fromSlot->center());
    QCOMPARE(fresh->points.last(), fresh->toSlot->center());
}

void tst_ERSceneDocument::routeLessEdgesGetTheRoutesTheyWereWrittenWith()
{
    // The load routes over an index of the loaded boxes instead of asking the scene; the
    // routes must be the ones the scene's own look-ups gave before writing.
    ERScene written;
    diagramgenerator::DiagramPlan plan;
    plan.columns = 12;
    plan.rows = 8;
    plan.views = 6;
    plan.edges = 160;
    plan.selfRelationships = 4;
    plan.viewLinks = 6;
    plan.seed = 11;
    const diagramgenerator::Diagram diagram = diagramgenerator::buildDiagram(&written, plan);
    QCoreApplication::processEvents(); // the scene rectangle grows around the boxes
    QHash<QString, QList<QPointF>> routes;
    for (EdgeItem *edge : diagram.edges) {
        // Routes are worked out once more after the events have run, so the table holds what the
        // finished scene gives and not what held while boxes were still being added. Keys are edge
        // ids, as the loaded edges may come in another order.
        edge->updatePath();
        routes.insert(edge->id, edge->points);
    }
    QJsonObject document = written.toJson();
    QJsonArray edges = document.value("edges").toArray();
    for (qsizetype i = 0; i < edges.size(); ++i) {
        QJsonObject edge = edges.at(i).toObject();
        // Without "points" the load has no route to keep and must find one; the slots stay in the
        // document. The object is a copy, so it has to be put back into the array.
        edge.remove("points");
        edges.replace(i, edge);
    }
    document.insert("edges", edges);

    ERScene loaded;
    QVERIFY(loaded.loadFromJson(document));
    const QList<EdgeItem *> loadedEdges = itemsOf<EdgeItem>(loaded);
    QCOMPARE(loadedEdges.size(), diagram.edges.size());
    int compared = 0;
    for (EdgeItem *edge : loadedEdges) {
        // Loops route without obstacles (and the generator leaves their slots off the sides
        // until a load puts them there).
        if (edge->from == edge->to)
            continue;
        QVERIFY2(edge->points == routes.value(edge->id), qPrintable(edge->id));
        ++compared;
    }
    // Guards against a loop that skips nearly everything. Of the 160 planned edges 4 are loops,
    // which leaves 156 to compare.
    QVERIFY(compared > 100);
}

namespace {

// A generated diagram written without any route, so that the load routes every edge; long
// lines among many boxes make it search around them.
QJsonObject routeLessGeneratedDocument()
{
    ERScene written;
    diagramgenerator::DiagramPlan plan;
    plan.columns = 16;
    plan.rows = 12;
    plan.views = 8;
    plan.edges = 300;
    plan.selfRelationships = 6;
    plan.viewLinks = 8;
    plan.seed = 29;
    diagramgenerator::buildDiagram(&written, plan);
    QJsonObject document = written.toJson();
    QJsonArray edges = document.value("edges").toArray();
    for (qsizetype i = 0; i < edges.size(); ++i) {
        QJsonObject edge = edges.at(i).toObject();
        edge.remove("points");
        edges.replace(i, edge);
    }
    document.insert("edges", edges);
    return document;
}

// Returns the routes by edge id, or an empty table when the load fails; the caller notices that by
// the size. The thread count applies to the whole process, so the guard sets it to 0 on both ways
// out and later tests do not inherit the count used here.
QHash<QString, QList<QPointF>> routesLoadedOn(int threads, const QJsonObject &document)
{
    RouteBatch::setThreadCount(threads);
    const auto restore = qScopeGuard([] { RouteBatch::setThreadCount(0); });
    ERScene scene;
    if (!scene.loadFromJson(document))
        return {};
    QHash<QString, QList<QPointF>> routes;
    for (EdgeItem *edge : itemsOf<EdgeItem>(scene))
        routes.insert(edge->id, edge->points);
    return routes;
}

} // namespace

void tst_ERSceneDocument::loadRoutesSameOnAnyNumberOfThreads_data()
{
    // One thread has no row because it is the reference, which the test works out anew for each
    // row.
    QTest::addColumn<int>("threads");
    QTest::newRow("2 threads") << 2;
    QTest::newRow("3 threads") << 3;
    QTest::newRow("8 threads") << 8;
}

void tst_ERSceneDocument::loadRoutesSameOnAnyNumberOfThreads()
{
    // Whichever thread works a route out, and in whatever order they finish, each edge
    // gets the route of a load on one thread.
    QFETCH(int, threads);
    const QJsonObject document = routeLessGeneratedDocument();
    const QHash<QString, QList<QPointF>> alone = routesLoadedOn(1, document);
    // As many as the plan has edges. Since the table is keyed by id, this also shows that no edge
    // was lost and that no two share an id.
    QCOMPARE(alone.size(), 300);
    const QHash<QString, QList<QPointF>> shared = routesLoadedOn(threads, document);
    QCOMPARE(shared.size(), alone.size());
    for (auto it = alone.cbegin(); it != alone.cend(); ++it) {
        QVERIFY2(it.value().size() >= 2, qPrintable(it.key()));
        // An id missing from the shared table gives an empty list, which cannot equal a route of
        // two or more points, so a lost edge fails here as well.
        QVERIFY2(shared.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

void tst_ERSceneDocument::entityWithoutUsableIdGetsUuid_data()
{
    QTest::addColumn<QByteArray>("entity");
    QTest::newRow("no id") << QByteArray(R"({"title": "T"})");
    QTest::newRow("empty id") << QByteArray(R"({"title": "T", "id": ""})");
    QTest::newRow("number id") << QByteArray(R"({"title": "T", "id": 42})");
    QTest::newRow("null id") << QByteArray(R"({"title": "T", "id": null})");
    // A bare JSON string in the place of the object. The test puts the row's text into the
    // "entities" array as it stands, in front of the box "other".
    QTest::newRow("not an object") << QByteArray(R"("T")");
}

void tst_ERSceneDocument::entityWithoutUsableIdGetsUuid()
{
    QFETCH(QByteArray, entity);
    ERScene scene;
    QVERIFY(scene.loadFromJson(parse(R"({"entities": [)" + entity
                                     + R"(, {"id": "other", "title": "O", "x": 400}]})")));
    QList<EntityItem *> boxes = itemsOf<EntityItem>(scene);
    QCOMPARE(boxes.size(), 2);
    // Boxes come in stacking order, so the one under test is found by ruling out the box "other".
    EntityItem *box = boxes.at(0)->storedId == QLatin1String("other") ? boxes.at(1) : boxes.at(0);
    // The edge starts at the box without a usable id, so the written document has to refer to that
    // box and the id it uses can be checked.
    EdgeItem *edge = scene.createEdge(box, boxes.at(0) == box ? boxes.at(1) : boxes.at(0), false);
    QVERIFY(edge);

    const QJsonObject first = scene.toJson();
    const QStringList written = ids(first.value("entities").toArray());
    QCOMPARE(written.size(), 2);
    QVERIFY(written.contains(QStringLiteral("other")));
    // Two ids are written and one is "other", so the position of that one tells which is the new
    // id.
    const QString fresh = written.at(written.indexOf(QStringLiteral("other")) == 0 ? 1 : 0);
    QVERIFY2(isUuid(fresh), qPrintable(fresh));
    const QJsonObject edgeObject = first.value("edges").toArray().at(0).toObject();
    QCOMPARE(edgeObject.value("from").toString(), fresh); // never an address
    QCOMPARE(scene.toJson(), first);                     // and it stays

    ERScene reloaded;
    QVERIFY(reloaded.loadFromJson(first));
    // An edge whose ends are not found is dropped on load, so one edge here means that the new id
    // joins edge and box in the written document.
    QCOMPARE(itemsOf<EdgeItem>(reloaded).size(), 1);
}

// When an id occurs twice the box read last keeps it and the earlier one gets a UUID, so that ids
// in the scene stay unique. An edge naming that id goes to the box that kept it.
void tst_ERSceneDocument::repeatedEntityIdKeptByLaterBox()
{
    ERScene scene;
    QSignalSpy added(&scene, &ERScene::entityAdded);
    QStringList announcedIds; // as the listeners saw them
    // Reads the id at the moment of the signal. The spy stores just the pointer, and asking it
    // after the load would show the final id even if listeners had been given another one.
    connect(&scene, &ERScene::entityAdded, this, [&](EntityItem *entity) { announcedIds.append(entity->id()); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Duplicate entity id: \"dup\"$"));
    QVERIFY(scene.loadFromJson(parse(R"({"entities": [
        {"id": "dup", "title": "first", "x": 0},
        {"id": "dup", "title": "second", "x": 300},
        {"id": "c", "title": "third", "x": 600}],
        "edges": [{"id": "e", "from": "dup", "to": "c"}]})")));
    QCOMPARE(added.size(), 3);
    auto *first = added.at(0).at(0).value<EntityItem *>();
    auto *second = added.at(1).at(0).value<EntityItem *>();
    QCOMPARE(second->id(), QStringLiteral("dup"));
    QVERIFY(isUuid(first->id()));
    // The first box was already announced under its new id, so a listener that notes ids never
    // sees "dup" for two boxes.
    QCOMPARE(announcedIds, (QStringList{first->id(), QStringLiteral("dup"), QStringLiteral("c")}));
    const QList<EdgeItem *> edges = itemsOf<EdgeItem>(scene);
    QCOMPARE(edges.size(), 1);
    QCOMPARE(edges.at(0)->from, second);
    QCOMPARE(ids(scene.toJson().value("entities").toArray()).count(QStringLiteral("dup")), 1);
}

// The opposite of the rule for boxes: here the first edge keeps the id and the later one gets a
// UUID.
void tst_ERSceneDocument::repeatedEdgeIdGetsFreshId()
{
    ERScene scene;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Duplicate edge id: \"e1\"$"));
    QVERIFY(scene.loadFromJson(parse(R"({"entities": [
        {"id": "a", "title": "A", "x": 0}, {"id": "b", "title": "B", "x": 300}],
        "edges": [{"id": "e1", "from": "a", "to": "b", "startCard": 0},
                  {"id": "e1", "from": "b", "to": "a", "startCard": 2},
                  {"id": "e2", "from": "a", "to": "a"}]})")));
    QStringList edgeIds;
    EdgeItem *second = nullptr;
    for (EdgeItem *edge : itemsOf<EdgeItem>(scene)) {
        edgeIds.append(edge->id);
        // The ids cannot tell the two edges apart, so the start cardinality does: the document
        // gives 0 to the first and 2 to the second.
        if (edge->startCard == 2)
            second = edge;
    }
    QCOMPARE(edgeIds.size(), 3);
    QCOMPARE(edgeIds.count(QStringLiteral("e1")), 1);
    QVERIFY(edgeIds.contains(QStringLiteral("e2")));
    QVERIFY(second);
    // The id "e1" occurs once among the three, and the second edge has a UUID, so it is the first
    // one that kept it.
    QVERIFY(isUuid(second->id));
}

void tst_ERSceneDocument::nestedLoadAndClearRefusedDuringLoad_data()
{
    QTest::addColumn<bool>("fromTimer"); // else from a signal of the load itself
    QTest::newRow("from the event loop") << true;
    QTest::newRow("from entityAdded") << false;
}

void tst_ERSceneDocument::nestedLoadAndClearRefusedDuringLoad()
{
    QFETCH(bool, fromTimer);
    QJsonArray entities;
    for (int i = 0; i < 20; ++i)
        entities.append(QJsonObject{{"id", QStringLiteral("e%1").arg(i)},
                                    {"title", QStringLiteral("t%1").arg(i)},
                                    {"x", 200 * i}});
    QJsonArray edges;
    // A chain from e0 to e19: i runs from 0 to 18, which makes the 19 edges expected below.
    for (int i = 0; i + 1 < 20; ++i)
        edges.append(QJsonObject{{"from", QStringLiteral("e%1").arg(i)},
                                 {"to", QStringLiteral("e%1").arg(i + 1)}});
    const QJsonObject document{{"entities", entities}, {"edges", edges}, {"dialect", "MySQL"}};
    const QJsonObject other = parse(R"({"entities": [{"id": "x", "title": "X"}], "dialect": "CSV files"})");

    ERScene scene;
    int nestedCalls = 0;
    // Starts as true, so the check after the load passes only if the nested call really ran and
    // returned false.
    bool nestedResult = true;
    auto interfere = [&] {
        // entityAdded comes for each box, but only the first call interferes, which matches the
        // single warning announced below. The counter goes on rising.
        if (nestedCalls++ > 0)
            return;
        QTest::ignoreMessage(QtWarningMsg, "loadFromJson: refused, the scene is being rebuilt");
        nestedResult = scene.loadFromJson(other);
        // clearScene is not checked for a result here. That it did nothing shows after the load,
        // when all 20 boxes and 19 edges are still there.
        scene.clearScene();
    };
    // A zero timer fires when events are processed. It is set before the load and checked right
    // after it, so the call can only have come while loadFromJson itself let events run.
    if (fromTimer)
        QTimer::singleShot(0, &scene, interfere);
    else
        connect(&scene, &ERScene::entityAdded, &scene, interfere);

    QVERIFY(scene.loadFromJson(document));
    QCOMPARE(nestedCalls > 0, true);
    QVERIFY(!nestedResult);
    QCOMPARE(itemsOf<EntityItem>(scene).size(), 20);
    QCOMPARE(itemsOf<EdgeItem>(scene).size(), 19);
    QCOMPARE(scene.dialect, QStringLiteral("MySQL"));
    QVERIFY(!scene.isStructuralChangeInProgress());
    QVERIFY(!EdgeItem::isRoutingSuppressed());

    // Afterwards both work again.
    scene.clearScene();
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.loadFromJson(other));
    QCOMPARE(itemsOf<EntityItem>(scene).size(), 1);
}

// The document written from items taken once, with a call after each item, equals the
// one written at once; an item deleted during a call is left out.
void tst_ERSceneDocument::documentFromItemsTakenEarlierIsTheSame()
{
    ERScene scene;
    QVERIFY(scene.loadFromJson(readFixture(QStringLiteral("mixed_diagram.json"))));
    const QJsonObject atOnce = scene.toJson();
    // Plain pointers to the scene's items, sorted by kind. Both calls of toJson below use this one
    // list, the second after one of its items has been deleted.
    const ERScene::StackedItems stacked = ERScene::stackedItems(scene.items());
    QCOMPARE(stacked.entities.size(), 7);
    QCOMPARE(stacked.edges.size(), 8);
    QCOMPARE(stacked.annotations.size(), 2);
    int calls = 0;
    QCOMPARE(scene.toJson(stacked, [&calls] { ++calls; }), atOnce);
    // One call per item: 7 boxes, 8 edges and 2 annotations, 17 in all.
    QCOMPARE(calls, 7 + 8 + 2);

    // A QPointer turns null when the note is deleted, which the check after the write relies on.
    // With no note in the scene value(0) gives null and the test stops at the next line.
    QPointer<TextItem> note = itemsOf<TextItem>(scene).value(0);
    QVERIFY(note);
    calls = 0;
    const QJsonObject withoutNote = scene.toJson(stacked, [&] {
        // The delete happens during the write, while the list still holds the address of the note.
        // The writer has to notice that the item is gone before it reads it, and must go on with
        // the others.
        if (++calls == 1)
            delete note.data();
    });
    QVERIFY(!note);
    // Leaving the item out has to give the same document as a write begun after the deletion. One
    // of the two annotations remains.
    QCOMPARE(withoutNote, scene.toJson());
    QCOMPARE(withoutNote.value("annotations").toArray().size(), 1);
}

// The boxes, lines and notes taken without sorting the whole scene stand in the order the
// scene's own sort gives, after changes of z and items taken out and put back.
void tst_ERSceneDocument::stackedItemsAsTheSceneStacksThem()
{
    ERScene scene;
    QVERIFY(scene.loadFromJson(readFixture(QStringLiteral("mixed_diagram.json"))));
    const QList<EntityItem *> boxes = itemsOf<EntityItem>(scene);
    const QList<EdgeItem *> lines = itemsOf<EdgeItem>(scene);
    const QList<TextItem *> notes = itemsOf<TextItem>(scene);
    // The steps below use boxes 0 to 2, edges 0 and 2 and the first note, so the fixture must hold
    // at least that many.
    QVERIFY(boxes.size() > 3 && lines.size() > 3 && !notes.isEmpty());
    // One box goes up, one goes down and one edge goes up, so that z values differ and the order
    // no longer follows from insertion alone.
    boxes.at(1)->setZValue(boxes.at(1)->zValue() + 1);
    boxes.at(2)->setZValue(boxes.at(2)->zValue() - 1);
    lines.at(0)->setZValue(lines.at(0)->zValue() + 1);
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(boxes.at(0)), static_cast<QGraphicsItem *>(lines.at(2)),
                                static_cast<QGraphicsItem *>(notes.at(0))}) {
        // Among siblings of equal z the one added last lies on top, so taking an item out and
        // adding it again changes its place without touching its z value. The scene gives up
        // ownership on removal and takes it back when the item is added.
        scene.removeItem(item);
        scene.addItem(item);
    }
    // The reference: the scene sorts all items and the static function merely splits them by kind.
    // The member without arguments has to reach the same three lists by its own way.
    const ERScene::StackedItems sorted = ERScene::stackedItems(scene.items(Qt::DescendingOrder));
    const ERScene::StackedItems taken = scene.stackedItems();
    QCOMPARE(taken.entities, sorted.entities);
    QCOMPARE(taken.edges, sorted.edges);
    QCOMPARE(taken.annotations, sorted.annotations);
}

void tst_ERSceneDocument::fixtureSurvivesWriteReadWrite()
{
    const QJsonObject fixture = readFixture(QStringLiteral("mixed_diagram.json"));
    ERScene first;
    QVERIFY(first.loadFromJson(fixture));
    const QJsonObject written = first.toJson();
    // The fixture is compared by ids, edge count and dialect only. The exact comparison begins
    // with the document the scene wrote itself, as a first load may fill in or adjust values.
    QCOMPARE(ids(written.value("entities").toArray()), ids(fixture.value("entities").toArray()));
    QCOMPARE(written.value("edges").toArray().size(), fixture.value("edges").toArray().size());
    QCOMPARE(written.value("dialect").toString(), QStringLiteral("PostgreSQL"));

    ERScene second;
    QVERIFY(second.loadFromJson(written));
    const QJsonObject rewritten = second.toJson();
    // Kept for a person to compare when the two differ.
    const QString dir = testsupport::outputDir(QStringLiteral("tst_erscenedocument"));
    // Written before the comparisons, because a failing check leaves the function at once and the
    // files would then be missing just when they are needed.
    for (const auto &[name, document] : {std::pair{"written", written}, std::pair{"rewritten", rewritten}}) {
        QFile out(dir + QStringLiteral("/mixed_diagram_%1.json").arg(QLatin1String(name)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(document).toJson());
    }
    ERScene third;
    QVERIFY(third.loadFromJson(rewritten));
    const QJsonObject again = third.toJson();
    // Comparing array by array lets the failure message name the member that differs. The third
    // round shows that the document stays the same and does not drift a little with each load.
    for (const char *key : {"entities", "edges", "annotations"}) {
        const QByteArray a = QJsonDocument(written.value(QLatin1String(key)).toArray()).toJson();
        const QByteArray b = QJsonDocument(rewritten.value(QLatin1String(key)).toArray()).toJson();
        const QByteArray c = QJsonDocument(again.value(QLatin1String(key)).toArray()).toJson();
        QVERIFY2(a == b, key);
        QVERIFY2(b == c, key);
    }
    // Covers what the loop leaves out, such as "dialect", "version" and "type".
    QCOMPARE(rewritten, written);

}

void tst_ERSceneDocument::loadedStackingFollowsDocument()
{
    // Three boxes on one spot, three edges along one line, two notes and two frames on
    // another spot.
    const QByteArray along = R"("fromSlot": {"side": 1, "x": 150, "y": 50}, "toSlot": {"side": 0, "x": 0, "y": 50},
                                "points": [{"x": 150, "y": 50}, {"x": 400, "y": 50}])";
    ERScene scene;
    QSignalSpy edgesAdded(&scene, &ERScene::edgeAdded);
    QVERIFY(scene.loadFromJson(parse(R"({
        "entities": [{"id": "top", "title": "top", "x": 0, "y": 0},
                     {"id": "middle", "title": "middle", "x": 20, "y": 10},
                     {"id": "bottom", "title": "bottom", "x": 40, "y": 20},
                     {"id": "far", "title": "far", "x": 400, "y": 0},
                     {"id": "near", "title": "near", "x": -400, "y": 0}],
        "edges": [{"id": "e1", "from": "near", "to": "far", )" + along + R"(},
                  {"id": "e2", "from": "near", "to": "far", )" + along + R"(},
                  {"id": "e3", "from": "near", "to": "far", )" + along + R"(}],
        "annotations": [{"kind": "text-item", "id": "n1", "x": 0, "y": 300, "text": "first"},
                        {"kind": "group-item", "id": "g1", "x": 0, "y": 500},
                        {"kind": "text-item", "id": "n2", "x": 5, "y": 302, "text": "second"},
                        {"kind": "group-item", "id": "g2", "x": 10, "y": 510}]})")));
    QStringList stacked;
    // The point lies inside all three boxes: 60, 40 and 20 to the right of their left sides and
    // 30, 20 and 10 below their tops. With the topmost first, the result shows that the first box
    // of the document lies on top.
    for (QGraphicsItem *item : scene.items(QPointF(60, 30), Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (item->type() == EntityItem::Type)
            stacked.append(static_cast<EntityItem *>(item)->id());
    }
    QCOMPARE(stacked, QStringList({"top", "middle", "bottom"}));
    QStringList edgesStacked;
    // On the line the edges share, at slot height 50 and left of the box "far", which starts at x
    // 400.
    for (QGraphicsItem *item : scene.items(QPointF(275, 50), Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (item->type() == EdgeItem::Type)
            edgesStacked.append(static_cast<EdgeItem *>(item)->id);
    }
    QCOMPARE(edgesStacked, QStringList({"e1", "e2", "e3"}));
    // The edges are announced in document order as well, so the first one announced is the topmost
    // and not the lowest.
    QStringList announced;
    for (const QList<QVariant> &arguments : std::as_const(edgesAdded))
        announced.append(arguments.at(0).value<EdgeItem *>()->id);
    QCOMPARE(announced, QStringList({"e1", "e2", "e3"}));

    const QJsonObject written = scene.toJson();
    QCOMPARE(ids(written.value("entities").toArray()), QStringList({"top", "middle", "bottom", "far", "near"}));
    QCOMPARE(ids(written.value("edges").toArray()), QStringList({"e1", "e2", "e3"}));
    // Notes and frames alternate in the input, n1, g1, n2, g2, but are written with the notes
    // first. Within each kind the order of the document is kept.
    QCOMPARE(ids(written.value("annotations").toArray()), QStringList({"n1", "n2", "g1", "g2"}));
}

// Boxes a and b are 2,000,000 apart on each axis and must fit in the scene rectangle. The position
// 1e300 of box c must not stretch it, or the rectangle would be useless for look-ups and drawing.
void tst_ERSceneDocument::hugeSpreadLoadsIntoBoundedSceneRect()
{
    ERScene scene;
    QVERIFY(scene.loadFromJson(parse(R"({
        "entities": [{"id": "a", "title": "A", "x": -1000000, "y": -1000000},
                     {"id": "b", "title": "B", "x": 1000000, "y": 1000000},
                     {"id": "c", "title": "C", "x": 1e300, "y": -1e300}],
        "edges": [{"from": "a", "to": "b"}, {"from": "b", "to": "c"}]})")));
    const QRectF rect = scene.sceneRect();
    QVERIFY(rect.contains(QPointF(-1000000, -1000000)));
    // A point 150 to the right of and 70 below the corner of b, so the rectangle has to take in
    // the box itself and not just its position.
    QVERIFY(rect.contains(QPointF(1000150, 1000070)));
    // Leaves less than 100,000 on each axis beyond the distance from a to b.
    QVERIFY(rect.width() < 2100000 && rect.height() < 2100000);
    QCOMPARE(itemsOf<EdgeItem>(scene).size(), 2);

    // No pixel is compared; the point is that drawing the whole rectangle, with an edge leading to
    // box c, comes to an end.
    QImage image(160, 160, QImage::Format_ARGB32);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 160, 160), rect);
}

void tst_ERSceneDocument::loadedSceneFindsWhatAWalkOverItsItemsFinds_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("edges");
    QTest::newRow("a few boxes") << 3 << 2 << 4;
    QTest::newRow("a hundred boxes") << 10 << 10 << 60;
}

void tst_ERSceneDocument::loadedSceneFindsWhatAWalkOverItsItemsFinds()
{
    // The load puts the item index back sized to the items it made; every look-up must
    // still find what a walk over all items finds, in the same order.
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, edges);
    ERScene written;
    diagramgenerator::DiagramPlan plan;
    plan.columns = columns;
    plan.rows = rows;
    plan.views = 1;
    plan.edges = edges;
    plan.selfRelationships = 1;
    plan.viewLinks = 1;
    plan.seed = 5;
    diagramgenerator::buildDiagram(&written, plan);

    ERScene scene;
    QVERIFY(scene.loadFromJson(written.toJson()));
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    const QRectF bounds = scene.itemsBoundingRect();
    QList<QRectF> areas;
    QList<QPointF> points;
    // Thirteen steps each way give 169 points over the bounds. The half unit moves them off the
    // outline, and at i or j equal to 12 just beyond it, so empty places are asked about too. The
    // areas are a seventh by a ninth of the bounds, more than the twelfth between two points, so
    // neighbours overlap and leave no gap.
    for (int i = 0; i <= 12; ++i) {
        for (int j = 0; j <= 12; ++j) {
            const QPointF point(bounds.left() + bounds.width() * i / 12.0 + 0.5,
                                bounds.top() + bounds.height() * j / 12.0 + 0.5);
            points.append(point);
            areas.append(QRectF(point, QSizeF(bounds.width() / 7.0, bounds.height() / 9.0)));
        }
    }
    // The whole diagram comes last. The check that the last result is not empty depends on that
    // place and shows that the look-ups found anything at all.
    areas.append(bounds);
    // Holds the results for the points first and then those for the areas, so area i is found at
    // points.size() + i, for example area 0 at 169.
    QList<QList<QGraphicsItem *>> indexed;
    for (const QPointF &point : std::as_const(points))
        indexed.append(scene.items(point));
    for (const QRectF &area : std::as_const(areas))
        indexed.append(scene.items(area));
    QVERIFY(!indexed.constLast().isEmpty());

    // From here on the scene walks over all its items for each look-up. The results through the
    // index must therefore have been collected before this line. Comparing whole lists checks the
    // order as well as the items.
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    for (qsizetype i = 0; i < points.size(); ++i)
        QVERIFY2(scene.items(points.at(i)) == indexed.at(i), qPrintable(QString::number(i)));
    for (qsizetype i = 0; i < areas.size(); ++i)
        QVERIFY2(scene.items(areas.at(i)) == indexed.at(points.size() + i),
                 qPrintable(QString::number(i)));
}

void tst_ERSceneDocument::loadedSceneLooksOnlyNearTheAreaAskedAbout()
{
    // The index the load puts back spans the scene rectangle: a look-up in one corner of a
    // large diagram does not weigh an item in the far corner.
    ERScene written;
    diagramgenerator::DiagramPlan plan;
    plan.columns = 12;
    plan.rows = 10;
    plan.views = 1;
    plan.edges = 20;
    plan.selfRelationships = 1;
    plan.viewLinks = 1;
    plan.seed = 9;
    diagramgenerator::buildDiagram(&written, plan);

    ERScene scene;
    QVERIFY(scene.loadFromJson(written.toJson()));
    const QRectF bounds = scene.itemsBoundingRect();
    // Both places are taken from the bounds, so they stay in opposite corners whatever size the
    // boxes have: a 50 by 50 area at the top left, and a point 20 units in from the bottom right.
    QVERIFY(testsupport::lookUpPassesOver(&scene, QRectF(bounds.topLeft(), QSizeF(50, 50)),
                                          bounds.bottomRight() - QPointF(20, 20)));
}

void tst_ERSceneDocument::loadSaveAndClearLogNothing()
{
    // Debug lines of the default category on, as in a plain run of the application.
    QLoggingCategory::setFilterRules(QString());
    // Static because a message handler is a plain function pointer, and a lambda turned into one
    // cannot capture a local. The list outlives the function, so it is cleared first.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
    // A failing QVERIFY returns from the function, so only a guard puts the handler and the filter
    // back on each way out. It is declared before the scene and thus runs after the scene has been
    // destroyed.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    });

    ERScene scene;
    QVERIFY(scene.loadFromJson(readFixture(QStringLiteral("mixed_diagram.json"))));
    // Taken before the new edge and the clearing, so the last load rebuilds the diagram of the
    // fixture in a scene that has been used and emptied.
    const QJsonObject written = scene.toJson();
    const QList<EntityItem *> boxes = itemsOf<EntityItem>(scene);
    QVERIFY(boxes.size() >= 2);
    QVERIFY(scene.createEdge(boxes.at(0), boxes.at(1), false));
    scene.clearScene();
    QVERIFY(scene.loadFromJson(written));

    // Any message of any level counts. The first five are enough to tell in the failure text where
    // the output came from.
    QVERIFY2(logged.isEmpty(), qPrintable(logged.mid(0, 5).join(QLatin1Char('\n'))));
}

// Supplies main() and runs the test slots. The class with Q_OBJECT is declared in a .cpp, so the
// code moc generates for it has to be included below, or its meta-object would be missing at link
// time.
QTEST_MAIN(tst_ERSceneDocument)
#include "tst_erscenedocument.moc"
