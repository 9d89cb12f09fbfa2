/*
 * Checks how candidate rectangles become table boxes and how one line of text becomes an
 * attribute. mergeRectangles is driven by a table of small cases, by a veto that keeps stacked
 * parts separate and by a list longer than its bound. joinStackedBoxes is compared on random
 * stacks with a slow version that follows the joining rule word for word. The rest feeds single
 * lines to parseAttributeLine and scores foreign keys between two entities.
 */
#include "recognitionsteps.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

using Rects = QList<QRectF>;

// The joining of stacked parts as plainly stated: join the first stacked pair in the order
// (i, j), i < j, then start again from the first pair, until a whole pass joins nothing.
void joinStackedBoxesByRestarting(QList<QRectF> &boxes)
{
    bool joined = true;
    // Ends for any input, since each further pass needs a join and each join shortens the list by
    // one.
    while (joined) {
        joined = false;
        // Both loops test joined, so a join leaves them together and the next pass starts at the
        // first pair. Going on instead would visit pairs in another order and could give other
        // boxes.
        for (qsizetype i = 0; i < boxes.size() && !joined; ++i) {
            for (qsizetype j = i + 1; j < boxes.size() && !joined; ++j) {
                if (areStackedParts(boxes.at(i), boxes.at(j))) {
                    // The union takes the place of the earlier box, and removing j, which is
                    // larger than i, leaves that place unchanged. The order of the result is
                    // therefore part of the rule.
                    boxes[i] = boxes.at(i).united(boxes.at(j));
                    boxes.removeAt(j);
                    joined = true;
                }
            }
        }
    }
}

// Boxes in a few columns, cut into stacked parts of random heights with gaps that mostly
// join, drawn in random order, so joins cascade through earlier and later pairs.
Rects stackedParts(QRandomGenerator &random)
{
    Rects parts;
    const int columns = 1 + random.bounded(4);
    for (int column = 0; column < columns; ++column) {
        // Columns never touch. A part reaches at most 7 + 6 + 219 + 6 = 238 past its column's
        // start, while the next column begins no earlier than 254, so joins happen within a
        // column.
        const double x = column * 260.0 + random.bounded(8);
        const double width = 120 + random.bounded(100);
        double y = random.bounded(30);
        const int pieces = 1 + random.bounded(8);
        for (int piece = 0; piece < pieces; ++piece) {
            const double height = 20 + random.bounded(60);
            const double jitter = random.bounded(13) - 6;
            parts.append(QRectF(x + jitter, y, width + random.bounded(13) - 6, height));
            // The upper bound is exclusive, so the next part starts from 6 above to 19 below the
            // end of this one. As gaps up to 14 join and 15 does not, some neighbours stay apart.
            y += height + random.bounded(-6, 20);
        }
    }
    // Shuffling with the same seeded generator keeps a failing set repeatable.
    std::shuffle(parts.begin(), parts.end(), random);
    return parts;
}

} // namespace

// Lets a table column hold a list of rectangles, which QFETCH reads back by type.
Q_DECLARE_METATYPE(Rects)

class TestBoxMerging : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by name, so the slot with the _data ending must be
    // renamed together with its test.
    void mergedBoxes_data();
    void mergedBoxes();
    void joiningMatchesTheRestartingRule();
    void partsSeenApartStayBoxes();
    void candidatesBeyondTheBoundAreDropped();
    void attributeLines_data();
    void attributeLines();
    void foreignKeyScoreOfEntities();
};

// The expected lists also fix the order, largest area first.
void TestBoxMerging::mergedBoxes_data()
{
    QTest::addColumn<Rects>("candidates");
    QTest::addColumn<Rects>("boxes");
    QTest::newRow("none") << Rects{} << Rects{};
    // Width is the bound at work: 35 is too narrow even at 100 high, while 36 x 22 passes.
    QTest::newRow("35 wide dropped, 36 x 22 kept") << Rects{{0, 0, 35, 100}, {100, 0, 36, 22}}
                                                  << Rects{{100, 0, 36, 22}};
    // Shape is width over height: 220 / 22 is 10 and stays, 230 / 22 is about 10.5 and goes.
    QTest::newRow("shape 10 kept, above dropped") << Rects{{0, 0, 220, 22}, {0, 100, 230, 22}}
                                                  << Rects{{0, 0, 220, 22}};
    // 36 / 200 is 0.18, the narrow end of the shapes that pass.
    QTest::newRow("shape 0.18 kept") << Rects{{0, 0, 36, 200}} << Rects{{0, 0, 36, 200}};
    // The result is the union, from 0 to 102 and 0 to 52, not the better of the two copies.
    QTest::newRow("near-copies united") << Rects{{0, 0, 100, 50}, {2, 2, 100, 50}} << Rects{{0, 0, 102, 52}};
    QTest::newRow("nested dropped") << Rects{{10, 10, 50, 30}, {0, 0, 200, 100}} << Rects{{0, 0, 200, 100}};
    QTest::newRow("title band over body") << Rects{{0, 0, 200, 30}, {0, 32, 200, 100}} << Rects{{0, 0, 200, 132}};
    QTest::newRow("gap of 14 joins") << Rects{{0, 0, 200, 30}, {0, 44, 200, 100}} << Rects{{0, 0, 200, 144}};
    // The body has an area of 20000 and the band 6000, so the body comes first although it was
    // given second.
    QTest::newRow("gap of 15 stays apart") << Rects{{0, 0, 200, 30}, {0, 45, 200, 100}}
                                           << Rects{{0, 45, 200, 100}, {0, 0, 200, 30}};
    // Stacked parts may also overlap a little: the band ends at 30 and the body starts at 26.
    QTest::newRow("overlap of 4 joins") << Rects{{0, 0, 200, 30}, {0, 26, 200, 100}} << Rects{{0, 0, 200, 126}};
    QTest::newRow("side by side stay apart") << Rects{{0, 0, 200, 100}, {210, 0, 200, 100}}
                                             << Rects{{0, 0, 200, 100}, {210, 0, 200, 100}};
    // Both areas are 5000, so a sort that reorders equal elements would break this row.
    QTest::newRow("equal areas keep their order") << Rects{{300, 0, 100, 50}, {0, 0, 50, 100}}
                                                  << Rects{{300, 0, 100, 50}, {0, 0, 50, 100}};
    // The parts span 0 to 25, 28 to 58 and 60 to 100. They are given out of order, and the two
    // joins must still end in one box.
    QTest::newRow("three stacked parts") << Rects{{0, 60, 200, 40}, {0, 0, 200, 25}, {0, 28, 200, 30}}
                                         << Rects{{0, 0, 200, 100}};
    // One bad number in any field drops the candidate; the finite box at the end shows that the
    // others are not dragged along.
    QTest::newRow("not-a-number and infinite candidates dropped")
        << Rects{{NaN, 0, 100, 50}, {0, 0, NaN, 50}, {0, 0, Inf, 50}, {-Inf, 0, 100, 50}, {0, 0, 100, 50}}
        << Rects{{0, 0, 100, 50}};
}

void TestBoxMerging::mergedBoxes()
{
    QFETCH(Rects, candidates);
    QFETCH(Rects, boxes);
    QCOMPARE(mergeRectangles(candidates), boxes);
}

void TestBoxMerging::joiningMatchesTheRestartingRule()
{
    QRandomGenerator random(121);
    int joins = 0;
    for (int set = 0; set < 400; ++set) {
        const Rects parts = stackedParts(random);
        // Both functions work in place, so each gets its own copy of the parts.
        Rects fast = parts;
        Rects plain = parts;
        joinStackedBoxes(fast);
        joinStackedBoxesByRestarting(plain);
        QCOMPARE(fast, plain);
        // Each join removes one box, so the loss in length is the number of joins.
        joins += int(parts.size() - plain.size());
    }
    // Without enough joins, the comparison would mostly be between untouched lists.
    QVERIFY2(joins > 1000, "the sets should cascade many joins");
}

// Two boxes drawn one above the other look like a title band and body to the rectangles
// alone; where the picture shows them apart they stay two, and the rest still join.
void TestBoxMerging::partsSeenApartStayBoxes()
{
    // The spans are 0 to 25, 28 to 128, 134 to 159 and 162 to 262. The gaps of 3, 6 and 3 would
    // all join, giving one box 262 high.
    const Rects candidates{{0, 0, 200, 25}, {0, 28, 200, 100}, {0, 134, 200, 25}, {0, 162, 200, 100}};
    // Keeps apart a pair with y 130 between them. This still holds after the outer pairs have
    // joined, as the upper union ends at 128 and the lower starts at 134, so the outcome does not
    // hang on which pair joins first.
    const StackedApart apartAt130 = [](const QRectF &upper, const QRectF &lower) {
        return upper.bottom() < 130 && lower.top() > 130;
    };
    QCOMPARE(mergeRectangles(candidates), (Rects{{0, 0, 200, 262}}));
    QCOMPARE(mergeRectangles(candidates, apartAt130), (Rects{{0, 0, 200, 128}, {0, 134, 200, 128}}));
    Rects joined = candidates;
    // The joining step alone must honour the same veto, without the filtering and sorting around
    // it.
    joinStackedBoxes(joined, apartAt130);
    QCOMPARE(joined, (Rects{{0, 0, 200, 128}, {0, 134, 200, 128}}));
}

void TestBoxMerging::candidatesBeyondTheBoundAreDropped()
{
    // A grid of separate boxes, each larger than the next, all passing the filter, plus
    // small ones the filter drops before they count.
    Rects candidates;
    // Boxes stand 300 apart and are at most 200 x 100, so none touch or join. The width shrinks by
    // 0.001 a step, which makes the order by area the order of the list.
    for (int i = 0; i < MaxMergeCandidates + 5; ++i)
        candidates.append(QRectF((i % 200) * 300.0, (i / 200) * 300.0, 200 - i * 0.001, 100));
    // Each is put in front, so the first box of the grid moves to index 10.
    for (int i = 0; i < 10; ++i)
        candidates.prepend(QRectF(i * 10.0, -1000, 5, 5));
    // Must be set before the call. The text has to match exactly, and the test fails if the
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "mergeRectangles: too many candidate boxes, keeping the 20000 largest");
    const Rects boxes = mergeRectangles(candidates);
    QCOMPARE(boxes.size(), qsizetype(MaxMergeCandidates));
    QCOMPARE(boxes.first(), candidates.at(10));
    // The five smallest grid boxes are the ones lost. Had the ten small boxes counted towards the
    // bound, the warning would still come, but the filter dropping them later would leave fewer
    // boxes.
    QCOMPARE(boxes.last(), candidates.at(10 + MaxMergeCandidates - 1));
}

void TestBoxMerging::attributeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("key and colon") << "PK id: uuid" << "id" << "uuid";
    QTest::newRow("key in lower case and bar") << "fk customer_id | int" << "customer_id" << "int";
    // Key prefixes are taken off in any letter case, and a line may carry several.
    QTest::newRow("every key prefix once") << "pk Fk uK code : text" << "code" << "text";
    QTest::newRow("type word last") << "created at timestamp" << "created at" << "timestamp";
    QTest::newRow("no type word") << "first name" << "first name" << "";
    QTest::newRow("type with parameters") << "title VARCHAR(255)" << "title" << "VARCHAR(255)";
    // A colon wins over a bar, so the bar stays inside the type.
    QTest::newRow("colon splits first") << "a: b | c" << "a" << "b | c";
    // With more than two parts, the first is the name and the rest are joined by a blank.
    QTest::newRow("more parts joined") << "price:numeric:10" << "price" << "numeric 10";
    QTest::newRow("tab run separates") << "amount\t\tdecimal" << "amount" << "decimal";
    QTest::newRow("blank runs are cleaned first") << "amount    money" << "amount" << "money";
    // Types read from a picture with a letter wrong, m read as r and n, or r and i as n.
    QTest::newRow("type a letter off") << "measurement_id uuld" << "measurement_id" << "uuid";
    QTest::newRow("type a letter off, parameters kept") << "reading_01 numerlc(10L2)" << "reading_01"
                                                         << "numeric(10L2)";
    QTest::newRow("m read as r and n") << "amount nurneric(10,2)" << "amount" << "numeric(10,2)";
    QTest::newRow("r and i read as n") << "amount numenc(10,2)" << "amount" << "numeric(10,2)";
    QTest::newRow("upper case type a letter off") << "code VARCHAF(8)" << "code" << "VARCHAR(8)";
    QTest::newRow("i and n read as m") << "quantity mteger" << "quantity" << "integer";
    QTest::newRow("a long type two letters off") << "qty ihtoger" << "qty" << "integer";
    QTest::newRow("a letter grown into a long type") << "loan_id fniteger" << "loan_id" << "integer";
    // Two letters are wrong here, 1 for i and h for n, which a word as long as integer still
    // allows.
    QTest::newRow("an i read as a one") << "order_line_id 1hteger" << "order_line_id" << "integer";
    QTest::newRow("an i inside read as a one") << "ordered_at t1mestamp" << "ordered_at" << "timestamp";
    // One letter from nvarchar but two from varchar, so the nearer type must win over the first
    // that fits.
    QTest::newRow("the nearest long type") << "code nvarchai(8)" << "code" << "nvarchar(8)";
    QTest::newRow("a type read apart") << "customer_id in teger" << "customer_id" << "integer";
    // Counterpart of the rows above: with three letters wrong, the word stays part of the name and
    // the type is left empty.
    QTest::newRow("three letters off is a name") << "due on lnitegers" << "due on lnitegers" << "";
    QTest::newRow("parameters read apart") << "name varchar (255)" << "name" << "varchar(255)";
    QTest::newRow("digits read apart") << "price numeric(1 0,2)" << "price" << "numeric(10,2)";
    // No known type is near enough, but the size in brackets marks the word as a type, so it is
    // kept as read.
    QTest::newRow("a sized type misread") << "amount humehc(10.2)" << "amount" << "humehc(10.2)";
    QTest::newRow("a number alone is no type") << "reading 12" << "reading 12" << "";
    QTest::newRow("two letters off is a name") << "user role" << "user role" << "";
    // inx is one letter from int, yet correcting such short words would turn ordinary names into
    // types.
    QTest::newRow("short types are not guessed") << "a_b inx" << "a_b inx" << "";
    QTest::newRow("only separators") << " : " << ":" << "";
    QTest::newRow("bars") << "|||" << "|||" << "";
    QTest::newRow("tabs") << "\t\t" << "" << "";
    // With nothing after it, the prefix is itself the name, so a line is not emptied by taking it
    // off.
    QTest::newRow("key prefix alone") << "PK " << "PK" << "";
    QTest::newRow("key prefix and blanks") << "PK  " << "PK" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestBoxMerging::attributeLines()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, type);
    const RecognizedAttribute attribute = parseAttributeLine(line);
    QCOMPARE(attribute.name, name);
    QCOMPARE(attribute.type, type);
}

void TestBoxMerging::foreignKeyScoreOfEntities()
{
    RecognizedEntity orders;
    orders.title = QStringLiteral("Orders");
    RecognizedEntity customers;
    customers.title = QStringLiteral("Customers");
    // An entity without rows has nothing that could refer to another table.
    QCOMPARE(entityForeignKeyScore(orders, customers), 0.0);

    orders.attributes = {{QStringLiteral("id"), QStringLiteral("uuid")},
                         {QStringLiteral("cust_id"), QStringLiteral("uuid")},
                         {QStringLiteral("customer_id"), QStringLiteral("uuid")}};
    QCOMPARE(entityForeignKeyScore(orders, customers), 14.0);
    // The score has a direction: it weighs the first entity's rows against the second, and the
    // customers have no rows.
    QCOMPARE(entityForeignKeyScore(customers, orders), 0.0);
}

QTEST_GUILESS_MAIN(TestBoxMerging)
#include "tst_boxmerging.moc"
