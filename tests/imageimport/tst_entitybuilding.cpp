/*
 * Checks the last steps of reading a picture: assembleEntities hands text fragments to boxes and
 * parses them, and buildRecognizedDiagramJson turns the entities into a document with positions,
 * key flags and links. The helpers reduce results to short strings, so that a table row can state
 * a whole outcome. Further tests cover diagrams that are empty or hold numbers that are not
 * finite. The closing test takes the full path, from fragments through the document into an
 * ERScene, and reads the boxes back from the scene.
 */
#include "diagramitemtypes.h"
#include "entityitem.h"
#include "erscene.h"
#include "recognitionsteps.h"
#include "recognitiontestutil.h"

#include <QApplication>
#include <QJsonArray>
#include <QUuid>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

using Rects = QList<QRectF>;
using Fragments = QList<TextFragment>;

// Here x and y are the top left corner. The width follows the text at 8 a letter, so Orders at x
// 10 is 48 wide and centred at 34; the centre is what the edge cases below depend on.
TextFragment text(double x, double y, const QString &words, double height = 12)
{
    return TextFragment{QRectF(x, y, 8.0 * words.size(), height), words};
}

QStringList assemble(const Rects &boxes, const Fragments &fragments)
{
    QList<RecognizedEntity> entities;
    // One entity per box in the same order, so the strings returned line up with the boxes,
    // including boxes that receive no text.
    for (const QRectF &box : boxes) {
        RecognizedEntity entity;
        entity.rect = box;
        entities.append(entity);
    }
    assembleEntities(entities, fragments);
    QStringList described;
    for (const RecognizedEntity &entity : std::as_const(entities))
        described.append(recognitiontest::describe(entity));
    return described;
}

RecognizedEntity entityAt(const QRectF &rect, const QString &title,
                          const QList<RecognizedAttribute> &attributes = {})
{
    RecognizedEntity entity;
    entity.rect = rect;
    entity.title = title;
    entity.attributes = attributes;
    return entity;
}

// A table's title and its rows' names.
struct Titled
{
    QString title;
    QStringList rows;
};

// Each entity of a document as its title and a flag per row: P primary, F foreign, - neither.
QStringList keyFlags(const QJsonObject &document)
{
    QStringList keys;
    for (const QJsonValue &value : document.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject entity = value.toObject();
        QString flags;
        for (const QJsonValue &row : entity.value(QStringLiteral("attributes")).toArray()) {
            const QJsonObject object = row.toObject();
            // Primary is asked first, so a row with both flags set shows as P.
            flags += object.value(QStringLiteral("isPrimaryKey")).toBool()   ? QLatin1Char('P')
                     : object.value(QStringLiteral("isForeignKey")).toBool() ? QLatin1Char('F')
                                                                             : QLatin1Char('-');
        }
        // A table without rows still gives its title and the blank.
        keys.append(entity.value(QStringLiteral("title")).toString() + QLatin1Char(' ') + flags);
    }
    return keys;
}

// The scene keeps ownership of the items, so the pointers are good only while it lives and keeps
// them.
QList<EntityItem *> entityBoxes(const QGraphicsScene &scene)
{
    QList<EntityItem *> boxes;
    const QList<QGraphicsItem *> items = scene.items();
    for (QGraphicsItem *item : items) {
        // The cast is unchecked and relies on this test of the item's type.
        if (item->type() == DiagramItemType::EntityItem)
            boxes.append(static_cast<EntityItem *>(item));
    }
    // The scene lists items by stacking, not by the order of loading. Sorting by title gives the
    // test fixed indices.
    std::sort(boxes.begin(), boxes.end(), [](EntityItem *a, EntityItem *b) { return a->title() < b->title(); });
    return boxes;
}

} // namespace

// Needed for the types to serve as columns of the data tables.
Q_DECLARE_METATYPE(Fragments)
Q_DECLARE_METATYPE(Titled)

class TestEntityBuilding : public QObject
{
    Q_OBJECT

private slots:
    void assembling_data();
    void assembling();
    void canvasScaleAndOrigin_data();
    void canvasScaleAndOrigin();
    void documentRowsAndLinks();
    void ownIdsBesideOtherTitles_data();
    void ownIdsBesideOtherTitles();
    void underlinedKeysDecide();
    void emptyDiagramGivesAnEmptyDocument();
    void numbersThatAreNotFiniteNeverReachTheDocument();
    void documentLoadsIntoTheScene();
};

// Each case lists boxes, fragments and one string per box. With no title band to go by, the first
// line in a box is its title and the later lines are rows.
void TestEntityBuilding::assembling_data()
{
    QTest::addColumn<Rects>("boxes");
    QTest::addColumn<Fragments>("fragments");
    QTest::addColumn<QStringList>("entities");
    const Rects box{{0, 0, 200, 100}};
    QTest::newRow("nothing") << box << Fragments{} << QStringList{" [] missing"};
    // Text without any box is dropped; no entity is made up for it.
    QTest::newRow("no boxes") << Rects{} << Fragments{text(10, 10, "Orders")} << QStringList{};
    QTest::newRow("one line is the title") << box << Fragments{text(10, 10, "Orders")}
                                           << QStringList{"Orders [] missing"};
    // The fragments are given out of order, and uuid sits 1 lower than its name, so lines must be
    // grouped by height before words are ordered from left to right.
    QTest::newRow("rows in reading order")
        << box << Fragments{text(10, 50, "customer_id"), text(10, 30, "id"), text(120, 31, "uuid"),
                            text(10, 10, "Orders"), text(120, 50, "int")}
        << QStringList{"Orders [id:uuid; customer_id:int]"};
    QTest::newRow("id rows get uuid, others undefined")
        << box << Fragments{text(10, 10, "Orders"), text(10, 30, "order_id"), text(10, 50, "note")}
        << QStringList{"Orders [order_id:uuid; note:undefined]"};
    QTest::newRow("type word after the name")
        << box << Fragments{text(10, 10, "Orders"), text(10, 30, "PK id: uuid"), text(10, 50, "created_at timestamp")}
        << QStringList{"Orders [id:uuid; created_at:timestamp]"};
    QTest::newRow("7 apart stays one line at any height")
        << box << Fragments{text(10, 10, "Orders", 4), text(10, 17, "Items", 4)}
        << QStringList{"Orders Items [] missing"};
    // Both fragments are equally high, so their centres are as far apart as their tops. At 4 high
    // the limit lies between 7 and 7.5, which keeps tiny text from breaking at the least slant.
    QTest::newRow("7.5 apart at height 4 breaks")
        << box << Fragments{text(10, 10, "Orders", 4), text(10, 17.5, "note", 4)}
        << QStringList{"Orders [note:undefined]"};
    QTest::newRow("11 apart at height 20 stays one line")
        << box << Fragments{text(10, 10, "Orders", 20), text(10, 21, "Items", 20)}
        << QStringList{"Orders Items [] missing"};
    // At 20 high the limit lies between 11 and 11.5, so it grows with the text once that is large
    // enough.
    QTest::newRow("11.5 apart at height 20 breaks")
        << box << Fragments{text(10, 10, "Orders", 20), text(10, 21.5, "note", 20)}
        << QStringList{"Orders [note:undefined]"};
    // Centres at x 202, 210 and 230 for a box ending at 200.
    QTest::newRow("within 4 of the edge")
        << box << Fragments{TextFragment{QRectF(198, 40, 8, 10), "A"}} << QStringList{"A [] missing"};
    // The centre at 210 is 10 from the first box and 30 from the second.
    QTest::newRow("between 4 and 18: the nearest box")
        << Rects{{0, 0, 200, 100}, {240, 0, 200, 100}} << Fragments{TextFragment{QRectF(206, 40, 8, 10), "A"}}
        << QStringList{"A [] missing", " [] missing"};
    // The centre at 230 is 30 past the edge, so stray text in the drawing does not end up in a
    // table.
    QTest::newRow("beyond 18 dropped")
        << box << Fragments{TextFragment{QRectF(226, 40, 8, 10), "A"}} << QStringList{" [] missing"};
    // The centre of Inner, (80, 66), lies in both boxes. Choosing the first box that contains it
    // would give it to the outer table.
    QTest::newRow("nested boxes: the smaller")
        << Rects{{0, 0, 400, 300}, {50, 50, 100, 80}}
        << Fragments{text(10, 10, "Outer"), text(60, 60, "Inner")}
        << QStringList{"Outer [] missing", "Inner [] missing"};
    // The bad fragments stand between two good ones, which shows that skipping them neither ends
    // the reading nor leaves an empty row.
    QTest::newRow("blank, not-a-number and infinite fragments skipped")
        << box << Fragments{text(10, 10, "Orders"), TextFragment{QRectF(10, 30, 40, 12), "  "},
                            TextFragment{QRectF(NaN, 30, 40, 12), "nan"},
                            TextFragment{QRectF(10, 40, Inf, 12), "inf"}, text(10, 60, "note")}
        << QStringList{"Orders [note:undefined]"};
    // The bad boxes stay in the result, so the entities keep their indices. The second would
    // contain the text if its endless width were accepted.
    QTest::newRow("boxes that are not numbers receive nothing")
        << Rects{{NaN, 0, 200, 100}, {0, 0, Inf, 100}, {0, 0, 200, 100}} << Fragments{text(10, 10, "Orders")}
        << QStringList{" [] missing", " [] missing", "Orders [] missing"};
    QTest::newRow("blank lines dropped, a lone separator is a name")
        << box << Fragments{text(10, 10, "Orders"), text(10, 30, "\t"), text(10, 50, "|")}
        << QStringList{"Orders [|:undefined]"};
}

void TestEntityBuilding::assembling()
{
    QFETCH(Rects, boxes);
    QFETCH(Fragments, fragments);
    QFETCH(QStringList, entities);
    QCOMPARE(assemble(boxes, fragments), entities);
}

// The scale brings the median width to 180 and is held between 0.35 and 2.8. The smallest x and y
// of the boxes then land at 40. In the first case, 180 / 200 is 0.9, so x 110 becomes (110 - 10) *
// 0.9 + 40 = 130 and y 220 becomes (220 - 20) * 0.9 + 40 = 220.
void TestEntityBuilding::canvasScaleAndOrigin_data()
{
    QTest::addColumn<Rects>("rects");
    QTest::addColumn<QList<QPointF>>("positions");
    QTest::newRow("median 200: scale 0.9")
        << Rects{{10, 20, 100, 50}, {110, 220, 200, 50}, {500, 20, 300, 50}}
        << QList<QPointF>{{40, 40}, {130, 220}, {481, 40}};
    // Of the widths 100 and 300 the larger counts: 180 / 300 is 0.6, so 100 becomes 100 * 0.6 + 40
    // = 100. The smaller would give 1.8 and a position of 220.
    QTest::newRow("upper median of two")
        << Rects{{0, 0, 100, 50}, {100, 100, 300, 50}} << QList<QPointF>{{40, 40}, {100, 100}};
    QTest::newRow("50 wide: 2.8") << Rects{{60, 70, 50, 30}} << QList<QPointF>{{40, 40}};
    // 180 / 40 would be 4.5 and is held at 2.8, so an offset of 10 becomes 28.
    QTest::newRow("40 wide: 2.8") << Rects{{0, 0, 40, 30}, {10, 10, 40, 30}} << QList<QPointF>{{40, 40}, {68, 68}};
    // 180 / 1000 would be 0.18 and is raised to 0.35, so the offsets 100 and 200 become 35 and 70.
    QTest::newRow("1000 wide: 0.35") << Rects{{0, 0, 1000, 300}, {100, 200, 1000, 300}}
                                     << QList<QPointF>{{40, 40}, {75, 110}};
}

void TestEntityBuilding::canvasScaleAndOrigin()
{
    QFETCH(Rects, rects);
    QFETCH(QList<QPointF>, positions);
    RecognizedDiagram diagram;
    for (const QRectF &rect : rects)
        diagram.entities.append(entityAt(rect, QStringLiteral("T")));
    const QJsonArray entities = buildRecognizedDiagramJson(diagram).value(QStringLiteral("entities")).toArray();
    // Compared first, so that a wrong count is reported as such and not as a wrong position.
    QCOMPARE(entities.size(), positions.size());
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QJsonObject entity = entities.at(i).toObject();
        QCOMPARE(entity.value(QStringLiteral("x")).toDouble(), positions.at(i).x());
        QCOMPARE(entity.value(QStringLiteral("y")).toDouble(), positions.at(i).y());
    }
}

void TestEntityBuilding::documentRowsAndLinks()
{
    RecognizedDiagram diagram;
    diagram.entities.append(entityAt({0, 0, 200, 100}, QStringLiteral("Customers"),
                                     {{"name", "text"}, {"customer_id", "uuid"}, {"note", "undefined"}}));
    diagram.entities.append(entityAt({300, 0, 200, 100}, QStringLiteral("Orders"),
                                     {{"id", "uuid"}, {"customer_id", "uuid"}}));
    // One link joins two tables. The others have an index below the list, one past its end, and a
    // table linked to itself.
    for (const auto &[one, many] : QList<QPair<int, int>>{{0, 1}, {-1, 0}, {1, 2}, {1, 1}}) {
        RecognizedLink link;
        link.oneIndex = one;
        link.manyIndex = many;
        diagram.links.append(link);
    }
    const QJsonObject document = buildRecognizedDiagramJson(diagram);

    QCOMPARE(document.value(QStringLiteral("version")).toString(), QStringLiteral("1.0"));
    QCOMPARE(document.value(QStringLiteral("type")).toString(), QStringLiteral("er-diagram"));
    QVERIFY(!document.contains(QStringLiteral("dialect")));
    QVERIFY(!document.contains(QStringLiteral("annotations")));
    // Links are not written as edges; the usable one goes into _links by the titles of its tables.
    QCOMPARE(document.value(QStringLiteral("edges")).toArray(), QJsonArray());
    // Counts all four links, including the three that _links leaves out.
    QCOMPARE(document.value(QStringLiteral("_linkCount")).toInt(), 4);
    const QJsonArray links = document.value(QStringLiteral("_links")).toArray();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).toObject(), (QJsonObject{{"one", "Customers"}, {"many", "Orders"}}));

    const QJsonArray entities = document.value(QStringLiteral("entities")).toArray();
    QCOMPARE(entities.size(), 2);
    QSet<QString> ids;
    for (const QJsonValue &value : entities) {
        const QJsonObject entity = value.toObject();
        const QString id = entity.value(QStringLiteral("id")).toString();
        // fromString gives a null id for text that is no UUID. It accepts braces too, which is why
        // the next check is separate.
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(!id.startsWith(QLatin1Char('{')));
        ids.insert(id);
        // The default of true makes an absent flag fail, so each row must state false itself.
        for (const QJsonValue &row : entity.value(QStringLiteral("attributes")).toArray())
            QVERIFY(!row.toObject().value(QStringLiteral("isUniqueKey")).toBool(true));
    }
    // A set drops repeats, so a size of 2 means the two ids differ.
    QCOMPARE(ids.size(), 2);
    // The own id is the key wherever it stands; an id naming another table refers to it.
    QCOMPARE(keyFlags(document), (QStringList{"Customers -P-", "Orders PF"}));
}

// Each string gives the title and then P, F or - per row. The cases turn on telling a table's own
// id from an id that names another table.
void TestEntityBuilding::ownIdsBesideOtherTitles_data()
{
    QTest::addColumn<QList<Titled>>("entities");
    QTest::addColumn<QStringList>("keys");
    // policy_id must be matched to policies despite the changed ending, and it is the key although
    // it comes second.
    QTest::newRow("plural in -ies")
        << QList<Titled>{{"policies", {"holder_id", "policy_id"}}, {"holders", {"holder_id"}}}
        << QStringList{"policies FP", "holders P"};
    // policy_id shares its beginning with policy_coverages, but policies fits it better, so it is
    // foreign there and policy_coverage_id is the key.
    QTest::newRow("an id another title fits better")
        << QList<Titled>{{"policies", {"policy_id", "premium"}},
                         {"policy_coverages", {"policy_coverage_id", "policy_id", "deductible"}}}
        << QStringList{"policies P-", "policy_coverages PF-"};
    // One own id: a name a few letters past it is another row.
    QTest::newRow("a name near the own id")
        << QList<Titled>{{"reviews", {"review_id", "employee_id", "reviewer_id"}}, {"employees", {"employee_id"}}}
        << QStringList{"reviews PF-", "employees P"};
}

void TestEntityBuilding::ownIdsBesideOtherTitles()
{
    QFETCH(QList<Titled>, entities);
    QFETCH(QStringList, keys);
    RecognizedDiagram diagram;
    for (const auto &[title, rows] : entities) {
        QList<RecognizedAttribute> attributes;
        for (const QString &row : rows)
            attributes.append({row, QStringLiteral("uuid")});
        // size() is read before the append, so the boxes start at 0, 300 and so on. Being 200
        // wide, they do not overlap.
        diagram.entities.append(entityAt({diagram.entities.size() * 300.0, 0, 200, 100}, title, attributes));
    }
    QCOMPARE(keyFlags(buildRecognizedDiagramJson(diagram)), keys);
}

// Where a table's key names are underlined, those rows are its key, two of them or one that is
// no id; a picture that slants no row leaves foreign keys to the names.
void TestEntityBuilding::underlinedKeysDecide()
{
    // Sets the first mark alone. Rows written without marks below keep the default ones.
    const KeyMarks key{true, false, false};
    RecognizedDiagram diagram;
    diagram.entities.append(entityAt({0, 0, 200, 100}, QStringLiteral("employees"),
                                     {{"employee_id", "integer", key}, {"email", "text"}}));
    diagram.entities.append(entityAt({300, 0, 200, 100}, QStringLiteral("skills"), {{"skill_id", "integer", key}}));
    // Both ids name other tables and would look foreign by name, but the marks come first and make
    // a key of two rows.
    diagram.entities.append(
        entityAt({600, 0, 200, 100}, QStringLiteral("employee_skills"),
                 {{"employee_id", "integer", key}, {"skill_id", "integer", key}, {"level", "text"}}));
    // start_date is no id and is the key by its mark alone, while the unmarked employee_id is
    // still judged by its name.
    diagram.entities.append(entityAt({900, 0, 200, 100}, QStringLiteral("job_history"),
                                     {{"start_date", "date", key}, {"employee_id", "integer"}}));
    QCOMPARE(keyFlags(buildRecognizedDiagramJson(diagram)),
             (QStringList{"employees P-", "skills P", "employee_skills PP-", "job_history PF"}));
}

void TestEntityBuilding::emptyDiagramGivesAnEmptyDocument()
{
    const QJsonObject document = buildRecognizedDiagramJson(RecognizedDiagram());
    QCOMPARE(document.value(QStringLiteral("entities")).toArray(), QJsonArray());
    QCOMPARE(document.value(QStringLiteral("edges")).toArray(), QJsonArray());
    QCOMPARE(document.value(QStringLiteral("_links")).toArray(), QJsonArray());
    // With -1 as the default, an absent count cannot pass for 0.
    QCOMPARE(document.value(QStringLiteral("_linkCount")).toInt(-1), 0);
}

// Boxes that are not numbers are placed at 0 and left out of the scale and the origin;
// finite boxes too far apart to subtract are placed at 0 as well.
void TestEntityBuilding::numbersThatAreNotFiniteNeverReachTheDocument()
{
    RecognizedDiagram diagram;
    // Only x is bad here, but the box as a whole is left out: its y of 5 must neither be written
    // nor move the origin.
    diagram.entities.append(entityAt({NaN, 5, 100, 50}, QStringLiteral("nan")));
    diagram.entities.append(entityAt({100, 100, 200, 50}, QStringLiteral("finite")));
    diagram.entities.append(entityAt({-Inf, 0, 10, 10}, QStringLiteral("inf")));
    QJsonArray entities = buildRecognizedDiagramJson(diagram).value(QStringLiteral("entities")).toArray();
    // The default of -1 tells a real 0 from a value that is absent or no number.
    QCOMPARE(entities.at(0).toObject().value(QStringLiteral("x")).toDouble(-1), 0.0);
    QCOMPARE(entities.at(0).toObject().value(QStringLiteral("y")).toDouble(-1), 0.0);
    // As the one finite box, it sets the origin by itself and lands at 40, 40.
    QCOMPARE(entities.at(1).toObject().value(QStringLiteral("x")).toDouble(), 40.0);
    QCOMPARE(entities.at(1).toObject().value(QStringLiteral("y")).toDouble(), 40.0);
    QCOMPARE(entities.at(2).toObject().value(QStringLiteral("x")).toDouble(-1), 0.0);

    diagram.entities = {entityAt({-1e300, -1e300, 100, 50}, QStringLiteral("far left")),
                        entityAt({1e300, 1e300, 100, 50}, QStringLiteral("far right"))};
    entities = buildRecognizedDiagramJson(diagram).value(QStringLiteral("entities")).toArray();
    for (const QJsonValue &value : std::as_const(entities)) {
        // The default is NaN, so an absent position fails this check as well.
        QVERIFY(std::isfinite(value.toObject().value(QStringLiteral("x")).toDouble(NaN)));
        QVERIFY(std::isfinite(value.toObject().value(QStringLiteral("y")).toDouble(NaN)));
    }
}

void TestEntityBuilding::documentLoadsIntoTheScene()
{
    // The boxes start without titles, so any title found in the scene must have come from the
    // fragments.
    QList<RecognizedEntity> entities{entityAt({20, 20, 200, 120}, QString()),
                                     entityAt({320, 40, 180, 100}, QString())};
    assembleEntities(entities, {text(30, 25, "Customers"), text(30, 50, "name: text"), text(30, 70, "email"),
                                text(330, 45, "Orders"), text(330, 70, "id"), text(330, 90, "customer_id int")});
    RecognizedDiagram diagram;
    diagram.entities = entities;
    ERScene scene;
    // Loading has to succeed before the boxes are looked up, and a refusal ends the test here.
    QVERIFY(scene.loadFromJson(buildRecognizedDiagramJson(diagram)));

    const QList<EntityItem *> boxes = entityBoxes(scene);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->title(), QStringLiteral("Customers"));
    // This box is the leftmost and the topmost, so it defines the origin.
    QCOMPARE(boxes.at(0)->pos(), QPointF(40, 40));
    QCOMPARE(boxes.at(0)->attributeCount(), 2);
    QCOMPARE(boxes.at(0)->attributeName(0), QStringLiteral("name"));
    QCOMPARE(boxes.at(0)->attributeType(0), QStringLiteral("text"));
    // Neither row is an id, so neither is taken for the key.
    QVERIFY(!boxes.at(0)->isAttributePrimaryKey(0));
    QCOMPARE(boxes.at(0)->attributeName(1), QStringLiteral("email"));
    QVERIFY(!boxes.at(0)->isAttributePrimaryKey(1));
    QCOMPARE(boxes.at(1)->title(), QStringLiteral("Orders"));
    QCOMPARE(boxes.at(1)->attributeCount(), 2);
    // The row was read as a bare id, so its type comes from the rule for id names and not from the
    // picture.
    QCOMPARE(boxes.at(1)->attributeType(0), QStringLiteral("uuid"));
    QCOMPARE(boxes.at(1)->attributeName(1), QStringLiteral("customer_id"));
    QCOMPARE(boxes.at(1)->attributeType(1), QStringLiteral("int"));
    QVERIFY(boxes.at(1)->isAttributePrimaryKey(0));
    // The customers' id in the orders is a foreign key, not a key of the orders.
    QVERIFY(!boxes.at(1)->isAttributePrimaryKey(1));
    QVERIFY(boxes.at(1)->isAttributeForeignKey(1));
}

// ERScene is a graphics scene and needs a running QApplication, which this macro sets up.
QTEST_MAIN(TestEntityBuilding)
#include "tst_entitybuilding.moc"
