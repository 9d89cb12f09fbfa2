/*
 * Checks, as Qt Test tables, the rules that clean, repair and match words read from a picture of
 * entity boxes. A slot whose name ends in _data fills a table of named rows, and the slot of the
 * same name without that ending runs once for each row, fetching its columns and comparing one
 * result. The simpler rules take a string and return a value; the picture-wide repairs change a
 * list of RecognizedEntity in place, so their tests build the list, run the repair and flatten the
 * outcome into strings. Nothing is carried over from one test to the next. The last test has no
 * table and feeds strings of megabytes to the same rules.
 */
#include "recognitionsteps.h"

#include <QtTest>

namespace {

// Held as a QString, so that + joins it with plain literals in the rows.
const QString NoBreak(QChar(0x00A0));

} // namespace

// Qt Test finds the tests through the meta-object: private slots run in the order declared, and a
// slot ending in _data is called to fill the table of its partner, not run as a test. The two
// names must stay in step, or QFETCH finds no data.
class TestWordRules : public QObject
{
    Q_OBJECT

private slots:
    void cleaning_data();
    void cleaning();
    void idColumnNames_data();
    void idColumnNames();
    void misreadWords_data();
    void misreadWords();
    void lettersLikeSmallL_data();
    void lettersLikeSmallL();
    void ownIdNames_data();
    void ownIdNames();
    void titlesFromRepeatedIds_data();
    void titlesFromRepeatedIds();
    void typeWords_data();
    void typeWords();
    void letterNoise_data();
    void letterNoise();
    void compactNamesAndStems_data();
    void compactNamesAndStems();
    void foreignKeyScores_data();
    void foreignKeyScores();
    void namedPairs_data();
    void namedPairs();
    // Has no _data partner, so it runs once.
    void megabyteStringsStayLinear();
};

void TestWordRules::cleaning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    // The no-break space and the three spaces before b form one run of four, which becomes one
    // plain space; the leading no-break space goes altogether.
    QTest::newRow("no-break spaces and a run") << NoBreak + "a" + NoBreak + "   b" << "a b";
    QTest::newRow("runs of spaces") << "  a     b  c " << "a b c";
    // Tells the rule apart from QString::simplified(), which would turn the two tabs into one
    // space.
    QTest::newRow("tabs stay") << "a\t\tb" << "a\t\tb";
    QTest::newRow("only spaces") << "    " << "";
    QTest::newRow("only no-break spaces") << NoBreak + NoBreak << "";
    QTest::newRow("empty") << "" << "";
}

void TestWordRules::cleaning()
{
    // QFETCH looks a column up by the variable's name and checks its type, so both must match the
    // addColumn call of the table.
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanRecognizedText(text), cleaned);
}

// An id has to be the whole name or a part set off by an underscore: "paid" and "orderid" end in
// the letters and "idx" begins with them, yet none of the three counts. Case and surrounding
// spaces make no difference.
void TestWordRules::idColumnNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("id");
    QTest::newRow("ID") << "ID" << true;
    QTest::newRow("Id with spaces") << "  Id  " << true;
    QTest::newRow("order_id") << "order_id" << true;
    QTest::newRow("id_order") << "id_order" << true;
    QTest::newRow("idx") << "idx" << false;
    QTest::newRow("paid") << "paid" << false;
    QTest::newRow("orderid") << "orderid" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWordRules::idColumnNames()
{
    QFETCH(QString, name);
    QFETCH(bool, id);
    QCOMPARE(isIdColumnName(name), id);
}

void TestWordRules::misreadWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("ld at the end") << "userld" << "userId";
    QTest::newRow("ld before a capital") << "userldName" << "userIdName";
    // The same "ld" as in "userld", but behind a capital L, so it is not taken for an "Id".
    QTest::newRow("ld after a capital stays") << "userLld" << "userLld";
    QTest::newRow("lnfo") << "lnfo" << "Info";
    // Only the 1 next to the d turns into I; the 2 before it is a real digit and stays.
    QTest::newRow("1d after a digit") << "team21d" << "team2Id";
    QTest::newRow("l before Id after m") << "teamlId" << "team1Id";
    // Two changes in one word: the l becomes 1 and the capital S behind it becomes small.
    QTest::newRow("lScore after m") << "teamlScore" << "team1score";
    QTest::newRow("emaiI") << "emaiI" << "email";
    // The repaired word comes out in small letters even when read in capitals, while "EMAIL" in
    // the next row, needing no repair, keeps its capitals.
    QTest::newRow("EMAII") << "EMAII" << "email";
    QTest::newRow("EMAIL is read right") << "EMAIL" << "EMAIL";
    QTest::newRow("spaces removed") << "first name" << "firstname";
    QTest::newRow("no-break spaces removed") << "first" + NoBreak + "name" << "firstname";
    QTest::newRow("nothing to repair") << "order_line" << "order_line";
    // Behind the underscore stands a part that starts with a digit, so its letters are read as
    // digits: D as 0 and l as 1, making "0Dl" into "001".
    QTest::newRow("digits read as letters") << "table_0Dl" << "table_001";
    QTest::newRow("digits read as letters at the end") << "table_10l" << "table_101";
    QTest::newRow("B after digits") << "table_02B" << "table_028";
    // "2D" has two characters where the repaired parts above have three; so short a part may well
    // be a real word.
    QTest::newRow("short part stays") << "point_2D" << "point_2D";
    QTest::newRow("part starting with a letter stays") << "table_B2B" << "table_B2B";
}

void TestWordRules::misreadWords()
{
    QFETCH(QString, word);
    QFETCH(QString, fixed);
    QCOMPARE(fixMisreadWord(word), fixed);
}

// A row is a whole picture, because whether one name is repaired depends on how the others are
// written.
void TestWordRules::lettersLikeSmallL_data()
{
    // The names of one picture, as read and as they come out: the first is a title.
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("small letters")
        << QStringList{"Iine_item", "Iine1", "Iocation", "email"} << QStringList{"line_item", "line1", "location", "email"};
    QTest::newRow("camel case ids") << QStringList{"address", "customerId", "Iine2"}
                                    << QStringList{"address", "customerId", "line2"};
    // "Id", "Index", "Is_open" and "Item" keep their I, since it begins real words; "Iabel" beside
    // them is still repaired.
    QTest::newRow("words an I starts")
        << QStringList{"orders", "Id", "Index", "Is_open", "Item", "Iabel"}
        << QStringList{"orders", "Id", "Index", "Is_open", "Item", "label"};
    QTest::newRow("another capital") << QStringList{"Orders", "Iine1"} << QStringList{"Orders", "Iine1"};
    QTest::newRow("an I ending a word") << QStringList{"orders", "emaiI", "Iine1"}
                                        << QStringList{"orders", "emaiI", "Iine1"};
    QTest::newRow("a word read as marks") << QStringList{"address", "I-- -.2)", "Iine1"}
                                          << QStringList{"address", "I-- -.2)", "line1"};
    // An L between small letters, or a 1 starting a name before them, is an l as well; a name
    // going on after the 1 with a digit or a word it may start is left.
    QTest::newRow("an L inside a word, a 1 starting one")
        << QStringList{"employee_skilLs", "1ocations", "Iocation_id", "1st_line", "address_1a"}
        << QStringList{"employee_skills", "locations", "location_id", "1st_line", "address_1a"};
    // The L that starts "Location" is a capital in use, so even the L inside "skilLs", repaired in
    // the row before, is left.
    QTest::newRow("a capital L elsewhere") << QStringList{"Location", "skilLs", "Iine1"}
                                           << QStringList{"Location", "skilLs", "Iine1"};
}

// A capital I starting a word of small letters, an L between them or a 1 starting a name is an
// l drawn alike, where the picture names everything in small letters.
void TestWordRules::lettersLikeSmallL()
{
    QFETCH(QStringList, read);
    QFETCH(QStringList, names);
    RecognizedEntity entity;
    entity.title = read.first();
    // Starts at 1 because the word at 0 has become the title. The type is the same for every
    // attribute, so only the names differ between rows.
    for (qsizetype i = 1; i < read.size(); ++i)
        entity.attributes.append({read.at(i), QStringLiteral("uuid")});
    QList<RecognizedEntity> entities{entity};
    readLettersLikeSmallL(entities);
    QStringList out{entities.first().title};
    for (const RecognizedAttribute &attribute : entities.first().attributes)
        out.append(attribute.name);
    // Comparing whole lists also catches an attribute lost, added or moved.
    QCOMPARE(out, names);
}

namespace {

// Entities as read: each a title and its names.
QList<RecognizedEntity> entitiesRead(const QList<QStringList> &read)
{
    QList<RecognizedEntity> entities;
    for (const QStringList &words : read) {
        RecognizedEntity entity;
        // first() needs a list that is not empty, so a row must give each entity at least its
        // title; a title alone makes an entity without attributes.
        entity.title = words.first();
        for (qsizetype i = 1; i < words.size(); ++i)
            entity.attributes.append({words.at(i), QStringLiteral("uuid")});
        entities.append(entity);
    }
    return entities;
}

} // namespace

void TestWordRules::ownIdNames_data()
{
    // Two entities of one picture, each a title and its names; and the names that come out.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("names");
    // "order_ltne_id" is one letter off "order_line_id", and "onders_id" one off "orders_id", so
    // the title is used as it stands, plural included. "order_id" is too far from "order_line_id"
    // to change.
    QTest::newRow("a letter misread")
        << QStringList{"order_line", "order_ltne_id", "order_id"} << QStringList{"orders", "onders_id"}
        << QStringList{"order_line_id", "order_id", "orders_id"};
    // "user_id" differs from "users_id" by a missing letter, not by a different one, and is kept.
    QTest::newRow("a letter more") << QStringList{"users", "user_id"} << QStringList{"orders", "order_id"}
                                   << QStringList{"user_id", "order_id"};
    // "cart_id" is one letter off "card_id", but a box titled "cart" exists, so the name is a
    // reference to it.
    QTest::newRow("another entity's id") << QStringList{"card", "cart_id"} << QStringList{"cart", "cart_id"}
                                         << QStringList{"cart_id", "cart_id"};
    // 007 and 001 differ in a digit, which tells numbered tables apart, so it is not taken for a
    // misread letter.
    QTest::newRow("a digit") << QStringList{"table_001", "table_007_id"} << QStringList{"table_002", "id"}
                             << QStringList{"table_007_id", "id"};
    // Here the name is right and the title wrong: "customer_id" is one letter off "custoner_id"
    // but is read in the second box as well, and must not be bent to the title.
    QTest::newRow("a title misread") << QStringList{"custoner", "customer_id"}
                                     << QStringList{"orders", "order_id", "customer_id"}
                                     << QStringList{"customer_id", "order_id", "customer_id"};
    // "order_io" and "order_ld" both become "order_id", the id of "orders" in its singular,
    // whichever box they stand in.
    QTest::newRow("another entity's id, its ending misread")
        << QStringList{"order_line", "order_line_id", "order_io"} << QStringList{"orders", "order_ld", "total"}
        << QStringList{"order_line_id", "order_id", "order_id", "total"};
    QTest::newRow("another entity's id, its i read as a one")
        << QStringList{"product", "product_id"} << QStringList{"order_item", "order_item_id", "product_1d"}
        << QStringList{"product_id", "order_item_id", "product_id"};
    // No box is called "port", so "port_io" keeps its ending, and the "io" in the middle of
    // "cable_io_id" is no ending at all.
    QTest::newRow("an ending off no entity's id") << QStringList{"device", "device_id", "port_io"}
                                                  << QStringList{"cables", "cable_io_id"}
                                                  << QStringList{"device_id", "port_io", "cable_io_id"};
    // As with "cart" above, but the other title is a plural: "carts" protects "cart_id" too.
    QTest::newRow("another entity's plural id") << QStringList{"card", "cart_id"} << QStringList{"carts", "id"}
                                                << QStringList{"cart_id", "id"};
    QTest::newRow("another entity's id, a letter misread")
        << QStringList{"invoice", "invoice_id"} << QStringList{"payment", "payment_id", "lnvoice_id"}
        << QStringList{"invoice_id", "payment_id", "invoice_id"};
    // Without its space "wai ehouse_id" is "waiehouse_id", one letter off "warehouse_id". "first
    // name" matches no entity's id and so keeps its space.
    QTest::newRow("another entity's id, spaces read in it")
        << QStringList{"warehouse", "id", "pr o duct_id"} << QStringList{"product", "wai ehouse_id", "first name"}
        << QStringList{"id", "product_id", "warehouse_id", "first name"};
    // Two faults at once: "ld" for "id", and an i for the l in "supplier".
    QTest::newRow("another entity's id, its ending and a letter misread")
        << QStringList{"supplier", "id"} << QStringList{"product", "suppiier_ld", "port_io"}
        << QStringList{"id", "supplier_id", "port_io"};
    QTest::newRow("another entity's id, a digit misread")
        << QStringList{"table_001", "id"} << QStringList{"table_002", "table_007_id"}
        << QStringList{"id", "table_007_id"};
    // A key's underline run into its id's underscore and i reads as the tails of j's and y's.
    QTest::newRow("an underline run into the own id")
        << QStringList{"address", "addressyjd", "street"} << QStringList{"supplier", "supplieirjjid", "company"}
        << QStringList{"address_id", "street", "supplier_id", "company"};
    // The id is built on the singular, "order" from "orders"; "producLjid" also has an L read for
    // the t of "product".
    QTest::newRow("an underline run into a plural's own id")
        << QStringList{"orders", "orderjjd"} << QStringList{"product", "producLjid"}
        << QStringList{"order_id", "product_id"};
    // "employeeid" has no j or y in place of the underscore, and "employeeyjxd" has an x among
    // them. The y in "policy_id" belongs to the word, and "regyjd" fits neither title.
    QTest::newRow("no tail below the line, other letters, or an id's own ending")
        << QStringList{"employee", "employeeid", "employeeyjxd"} << QStringList{"policies", "policy_id", "regyjd"}
        << QStringList{"employeeid", "employeeyjxd", "policy_id", "regyjd"};
}

// A name one letter away from its entity's own id (its title and "_id") is that id: the
// title, on a band of its own, is read more surely than a key's underlined name.
void TestWordRules::ownIdNames()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, names);
    QList<RecognizedEntity> entities = entitiesRead({first, second});
    readOwnIdNames(entities);
    // The names of both boxes run into one list in box order, which is the order the expected
    // lists follow.
    QStringList out;
    for (const RecognizedEntity &entity : std::as_const(entities)) {
        for (const RecognizedAttribute &attribute : entity.attributes)
            out.append(attribute.name);
    }
    QCOMPARE(out, names);
}

using Entities = QList<QStringList>;

void TestWordRules::titlesFromRepeatedIds_data()
{
    // The entities of one picture, each a title and its names; and the titles that come out.
    QTest::addColumn<Entities>("entities");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("a letter misread")
        << Entities{{"sales_crder", "id"}, {"order_item", "sales_order_id"}, {"invoice", "sales_order_id"}}
        << QStringList{"sales_order", "order_item", "invoice"};
    // "ordcrs" is compared with the plural of the stem "order", and the repaired title stays a
    // plural.
    QTest::newRow("its plural") << Entities{{"ordcrs", "id"}, {"line", "order_id"}, {"payment", "order_id"}}
                                << QStringList{"orders", "line", "payment"};
    // The entity's own box counts as one of the two boxes that must agree, so a single other box
    // is enough here.
    QTest::newRow("its own box is one of two")
        << Entities{{"custoner", "customer_id"}, {"orders", "customer_id"}}
        << QStringList{"customer", "orders"};
    QTest::newRow("read in one box only") << Entities{{"custoner", "id"}, {"orders", "customer_id"}}
                                          << QStringList{"custoner", "orders"};
    // "card_id" bears out the title "card", so two readings of "cart_id" do not outweigh it.
    QTest::newRow("a name refers to the title") << Entities{{"card", "card_id"}, {"a", "cart_id"}, {"b", "cart_id"}}
                                                << QStringList{"card", "a", "b"};
    // "cart_id" already has its box, so "card" is not needed to explain it.
    QTest::newRow("another title is the stem")
        << Entities{{"card", "id"}, {"cart", "id"}, {"a", "cart_id"}, {"b", "cart_id"}}
        << QStringList{"card", "cart", "a", "b"};
    // "bag" and "bar" are each one letter off "bat" and each read in two boxes; with nothing to
    // choose between them the title stays.
    QTest::newRow("two stems as near") << Entities{{"bat", "id"}, {"a", "bag_id", "bar_id"}, {"b", "bag_id", "bar_id"}}
                                       << QStringList{"bat", "a", "b"};
    QTest::newRow("a digit is no letter")
        << Entities{{"table_001", "id"}, {"a", "table_007_id"}, {"b", "table_007_id"}}
        << QStringList{"table_001", "a", "b"};
    // "employee" is repeated in three boxes and mends just the one word "emoloyee" of the longer
    // title.
    QTest::newRow("a word of a title joining two")
        << Entities{{"emoloyee_skills", "skill_id"}, {"employees", "employee_id"}, {"reviews", "employee_id"},
                    {"payslips", "employee_id"}}
        << QStringList{"employee_skills", "employees", "reviews", "payslips"};
    // "uset" is one letter off "user", but a word of four letters is too short to be mended as
    // part of a title.
    QTest::newRow("a short word of a title joining two")
        << Entities{{"uset_roles", "id"}, {"a", "user_id"}, {"b", "user_id"}} << QStringList{"uset_roles", "a", "b"};
}

// Two names read alike in two boxes outweigh one title read a letter off them.
void TestWordRules::titlesFromRepeatedIds()
{
    QFETCH(Entities, entities);
    QFETCH(QStringList, titles);
    QList<RecognizedEntity> recognized = entitiesRead(entities);
    readTitlesFromRepeatedIds(recognized);
    QStringList out;
    for (const RecognizedEntity &entity : std::as_const(recognized))
        out.append(entity.title);
    QCOMPARE(out, titles);
}

void TestWordRules::typeWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("type");
    const QStringList words{"int", "integer", "bigint", "smallint", "tinyint", "uuid", "guid", "serial",
                            "bigserial", "text", "varchar", "nvarchar", "char", "string", "bool",
                            "boolean", "bit", "date", "time", "datetime", "timestamp", "timestamptz",
                            "numeric", "decimal", "float", "double", "real", "money", "json", "jsonb",
                            "xml", "blob", "bytea", "unknown_type", "unknown", "undefined"};
    // One row per word, with a capital first letter and a space on either side: "int" is tested as
    // " Int ", which covers case and surrounding spaces at once.
    for (const QString &word : words) {
        QString mixed = word;
        mixed[0] = mixed.at(0).toUpper();
        QTest::addRow("%s", qPrintable(mixed)) << QStringLiteral(" %1 ").arg(mixed) << true;
    }
    QTest::newRow("VARCHAR(255)") << "VARCHAR(255)" << true;
    // A word only has to start with a type word: "character" starts with "char", and "integer4"
    // with "integer". The reverse is not enough, as "in" below shows.
    QTest::newRow("character") << "character" << true;
    QTest::newRow("integer4") << "integer4" << true;
    QTest::newRow("name") << "name" << false;
    QTest::newRow("in") << "in" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWordRules::typeWords()
{
    QFETCH(QString, word);
    QFETCH(bool, type);
    QCOMPARE(startsWithTypeWord(word), type);
}

// Noise is one letter, in either case, at least four times over and no other letter. Digits,
// spaces and marks are passed over: "iIiI1" counts as four i's, while "1111" has no letter at all.
void TestWordRules::letterNoise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noise");
    QTest::newRow("IIII") << "IIII" << true;
    QTest::newRow("llll") << "llll" << true;
    QTest::newRow("iIiI1") << "iIiI1" << true;
    QTest::newRow("III") << "III" << false;
    QTest::newRow("IlIl") << "IlIl" << false;
    QTest::newRow("1111") << "1111" << false;
    QTest::newRow("spaced") << "l - l - l - l" << true;
    QTest::newRow("accented letters") << QStringLiteral("ÉéÉé") << true;
    QTest::newRow("Greek letters") << QStringLiteral("ΣσΣσ") << true;
    // Here each accent is a character of its own behind a plain e, unlike the single accented
    // letters two rows up.
    QTest::newRow("combining marks are ignored") << QStringLiteral("e\u0301e\u0301E\u0301e\u0301") << true;
    // Half of a surrogate pair stands for no character, so four equal halves must not pass as four
    // equal letters.
    QTest::newRow("lone surrogates are no letters") << QString(4, QChar(0xD800)) << false;
    QTest::newRow("empty") << "" << false;
}

void TestWordRules::letterNoise()
{
    QFETCH(QString, text);
    QFETCH(bool, noise);
    QCOMPARE(isRepeatedLetterNoise(text), noise);
}

// The compact form keeps letters and digits, in small letters; the stem then takes off one ending,
// an "id" or a plural s.
void TestWordRules::compactNamesAndStems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("stem");
    QTest::newRow("Customer_ID") << "Customer_ID" << "customerid" << "customer";
    QTest::newRow("customers") << "customers" << "customers" << "customer";
    // In so short a word the s belongs to the word and is not taken for a plural.
    QTest::newRow("bus") << "bus" << "bus" << "bus";
    // Taking the ending off would leave nothing, so the name is its own stem.
    QTest::newRow("id") << "id" << "id" << "id";
    // Only the s goes: the "id" that then ends "orderid" is not taken off as well.
    QTest::newRow("order ids") << "order ids" << "orderids" << "orderid";
    QTest::newRow("letters above 127") << QStringLiteral("Straße-Nr.") << QStringLiteral("straßenr")
                                       << QStringLiteral("straßenr");
    QTest::newRow("digits kept") << "Line 2 Items" << "line2items" << "line2item";
}

void TestWordRules::compactNamesAndStems()
{
    QFETCH(QString, name);
    QFETCH(QString, compact);
    QFETCH(QString, stem);
    // A failed QCOMPARE leaves the slot at once, so the stem is compared only when the compact
    // form is right.
    QCOMPARE(compactLowerName(name), compact);
    QCOMPARE(nameStem(name), stem);
}

// The scores add up: equal stems give 12, as "customer" shows, and an id ending adds 2, so
// "customer_id" gets 14. A stem that merely begins the title gives 4, making 6 for "cust_id".
void TestWordRules::foreignKeyScores_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<KeyRow>>("keys");
    QTest::addColumn<double>("score");
    QTest::newRow("equal stems and id") << "customer_id" << "Customers" << QList<KeyRow>{} << 14.0;
    QTest::newRow("plural in -ies") << "policy_id" << "policies" << QList<KeyRow>{} << 14.0;
    // An -ies may come from -y or from -ie, so both "policy" and "movie" have to match their
    // plurals fully.
    QTest::newRow("plural in -ies of -ie") << "movie_id" << "movies" << QList<KeyRow>{} << 14.0;
    QTest::newRow("stem begins the title") << "cust_id" << "Customer" << QList<KeyRow>{} << 6.0;
    // A bare "id" names no entity and does not even get the 2 for its ending.
    QTest::newRow("id alone") << "id" << "Orders" << QList<KeyRow>{} << 0.0;
    QTest::newRow("no id ending") << "customer" << "Customers" << QList<KeyRow>{} << 12.0;
    // "buyer_ref" has nothing in common with "Customers"; the 12 comes from the key row of the
    // same name.
    QTest::newRow("key row beats the title")
        << "buyer_ref" << "Customers" << QList<KeyRow>{{"buyer_ref", "uuid"}} << 12.0;
    // The stems are equal, but two letters are too few to go by, so only the 2 for the ending is
    // left.
    QTest::newRow("short stems never match") << "ab_id" << "ab" << QList<KeyRow>{} << 2.0;
}

void TestWordRules::foreignKeyScores()
{
    QFETCH(QString, attribute);
    QFETCH(QString, title);
    QFETCH(QList<KeyRow>, keys);
    QFETCH(double, score);
    // QCOMPARE allows doubles a tiny relative difference; against 0.0 this leaves no room, so that
    // score has to be exactly zero.
    QCOMPARE(foreignKeyMatchScore(attribute, title, keys), score);
}

using Pairs = QList<QPair<int, int>>;

void TestWordRules::namedPairs_data()
{
    QTest::addColumn<Entities>("entities");
    QTest::addColumn<Pairs>("pairs");
    // Pairs are positions in the list, the smaller first: "policy_holder_id" in box 0 names box 1,
    // and "policy_id" in box 2 names box 0, written {0, 2}. The "policy_id" of box 0 itself makes
    // no pair.
    QTest::newRow("a foreign key each")
        << Entities{{"policies", "policy_id", "policy_holder_id"}, {"policy_holders", "id"}, {"claims", "policy_id"}}
        << Pairs{{0, 1}, {0, 2}};
    // "policy_holder_id" begins with policies' stem too; a box's own id names no other box.
    QTest::newRow("the best match only")
        << Entities{{"policies", "id"}, {"policy_holders", "policy_holder_id"}, {"quotes", "policy_holder_id"}}
        << Pairs{{1, 2}};
    // "order_id" fits both boxes equally well, so it names neither.
    QTest::newRow("two titles alike") << Entities{{"orders", "id"}, {"orders", "id"}, {"line", "order_id"}}
                                      << Pairs{};
    // "cust" only begins "customers", the kind of match scored 6 against 14 for equal stems in the
    // table above; that is too little for a pair.
    QTest::newRow("a weak match") << Entities{{"customers", "id"}, {"orders", "cust_id"}} << Pairs{};
}

// The boxes a row names: where pairing lines cannot tell which boxes they join, these can.
void TestWordRules::namedPairs()
{
    QFETCH(Entities, entities);
    // The alias is needed here: the comma in QList<QPair<int, int>> would split the macro's
    // argument in two.
    QFETCH(Pairs, pairs);
    // The expected list is copied into the function's own result type, so that QCOMPARE gets two
    // values of one type.
    QCOMPARE(namedBoxPairs(entitiesRead(entities)), NamedBoxPairs(pairs.cbegin(), pairs.cend()));
}

// Strings of megabytes: a rule that rescanned for every character would not finish.
void TestWordRules::megabyteStringsStayLinear()
{
    const QString spaces(4 * 1024 * 1024, u' ');
    // 64 characters, an a and 63 spaces, repeated 65536 times: as long as the other strings,
    // 4194304 characters, but with many runs instead of one.
    const QString runs = QString(QStringLiteral("a") + QString(63, u' ')).repeated(64 * 1024);
    const QString letters(4 * 1024 * 1024, u'l');
    QCOMPARE(cleanRecognizedText(spaces), QString());
    // Each a keeps one space behind it except the last, whose spaces end the text: 2 * 65536 - 1 =
    // 131071.
    QCOMPARE(cleanRecognizedText(runs).size(), 2 * 64 * 1024 - 1);
    // fixMisreadWord drops spaces altogether, so just the 65536 a's are left.
    QCOMPARE(fixMisreadWord(runs).size(), 64 * 1024);
    QVERIFY(isRepeatedLetterNoise(letters));
    // Only "_ID" goes; the rest ends in l, so no plural s is taken off.
    QCOMPARE(nameStem(letters + QStringLiteral("_ID")).size(), letters.size());
    QVERIFY(!startsWithTypeWord(spaces));
    // No type word can be made out of a run of n's, and the answer for that is an empty string.
    QVERIFY(repairedTypeWord(QString(4 * 1024 * 1024, u'n')).isEmpty());
    QVERIFY(!isIdColumnName(spaces));
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because a class with Q_OBJECT is defined in a source file instead of a
// header.
QTEST_GUILESS_MAIN(TestWordRules)
#include "tst_wordrules.moc"
