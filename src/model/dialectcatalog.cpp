/*
 * Answers questions about a SQL dialect from constant tables, and turns column type texts into
 * parts and back. The functions that take a dialect first reduce it to a display name through
 * normalizeDialectName and then match that exact spelling, so a display name must be written alike
 * in the alias table, the comparisons and the data type table. On the type side, formatDataType
 * builds on parseDataType, which caches per thread what parseTypeText reads. Both reading and
 * formatting ask isNumericDataType whether a number is a precision or a length, so a change to its
 * set shifts both together.
 */
#include "dialectcatalog.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

// Matches the trimmed, lower-cased name against the aliases, so " MSSQL " gives "SQL Server". Each
// display name is itself an alias once lower-cased, which makes it harmless to normalise a name
// twice.
QString normalizeDialectName(const QString &name)
{
    // Keys must be in lower case, because the lookup lower-cases its argument; a key with a
    // capital would never be found.
    static const QHash<QString, QString> aliases = {
        {u"conceptual er"_s, u"Conceptual ER"_s},
        {u"conceptual"_s, u"Conceptual ER"_s},
        {u"csv files"_s, u"CSV files"_s},
        {u"csv"_s, u"CSV files"_s},
        {u"parquet"_s, u"Parquet"_s},
        {u"databricks"_s, u"Databricks"_s},
        {u"duckdb"_s, u"DuckDB"_s},
        {u"mysql"_s, u"MySQL"_s},
        {u"oracle"_s, u"Oracle"_s},
        {u"postgresql"_s, u"PostgreSQL"_s},
        {u"postgres"_s, u"PostgreSQL"_s},
        {u"sqlite"_s, u"SQLite"_s},
        {u"sql server"_s, u"SQL Server"_s},
        {u"sqlserver"_s, u"SQL Server"_s},
        {u"mssql"_s, u"SQL Server"_s},
    };
    const QString trimmed = name.trimmed();
    const auto it = aliases.constFind(trimmed.toLower());
    return it != aliases.constEnd() ? it.value() : trimmed;
}

// Reads count pairs through a bare pointer, so the caller must vouch that the array holds that
// many. A null pointer or a count of zero or less gives an empty list.
QList<TablePhysicalOption> makeOptionList(const std::pair<const char *, const char *> *pairs,
                                          qsizetype count)
{
    QList<TablePhysicalOption> options;
    if (!pairs || count <= 0)
        return options;
    options.reserve(count);
    // Latin-1 turns each byte into one character, so keys and labels should stay ASCII; a UTF-8
    // label with accents would come out garbled.
    for (qsizetype i = 0; i < count; ++i)
        options.append({QString::fromLatin1(pairs[i].first), QString::fromLatin1(pairs[i].second)});
    return options;
}

namespace {

using OptionPair = std::pair<const char *, const char *>;

// Takes the array by reference so that N is deduced from it: a row added to a table is counted
// without a second place to edit.
template<std::size_t N>
QList<TablePhysicalOption> optionList(const OptionPair (&pairs)[N])
{
    return makeOptionList(pairs, qsizetype(N));
}

} // namespace

// The tables hold pointers to literals, and only the matching one is turned into strings, anew on
// each call. The order of the rows is the order of the returned list.
QList<TablePhysicalOption> dialectPhysicalOptions(const QString &dialect)
{
    static constexpr OptionPair postgres[] = {
        {"tablespace", "Tablespace"}, {"fillfactor", "Fillfactor"}, {"unlogged", "Unlogged"},
        {"partition_by", "Partition By"}, {"inherits", "Inherits"}};
    static constexpr OptionPair mysql[] = {
        {"engine", "Engine"}, {"charset", "Character Set"}, {"collation", "Collation"},
        {"row_format", "Row Format"}, {"auto_increment", "Auto Increment"}};
    static constexpr OptionPair oracle[] = {
        {"tablespace", "Tablespace"}, {"pctfree", "Pctfree"}, {"logging", "Logging"},
        {"compression", "Compression"}};
    static constexpr OptionPair sqlServer[] = {
        {"filegroup", "Filegroup"}, {"data_compression", "Data Compression"},
        {"lock_escalation", "Lock Escalation"}};
    static constexpr OptionPair sqlite[] = {{"without_rowid", "Without Rowid"}, {"strict", "Strict"}};
    static constexpr OptionPair csv[] = {
        {"delimiter", "Delimiter"}, {"encoding", "Encoding"}, {"header", "Header"}, {"quote", "Quote"}};
    static constexpr OptionPair parquet[] = {
        {"compression", "Compression"}, {"row_group_size", "Row Group Size"}};
    static constexpr OptionPair databricks[] = {
        {"location", "Location"}, {"data_format", "Format"}, {"partitioned_by", "Partitioned By"},
        {"clustered_by", "Clustered By"}};

    const QString name = normalizeDialectName(dialect);
    if (name == "PostgreSQL"_L1)
        return optionList(postgres);
    if (name == "MySQL"_L1)
        return optionList(mysql);
    if (name == "Oracle"_L1)
        return optionList(oracle);
    if (name == "SQL Server"_L1)
        return optionList(sqlServer);
    if (name == "SQLite"_L1)
        return optionList(sqlite);
    if (name == "CSV files"_L1)
        return optionList(csv);
    if (name == "Parquet"_L1)
        return optionList(parquet);
    if (name == "Databricks"_L1)
        return optionList(databricks);
    // DuckDB and "Conceptual ER" end here as well as unknown names, so an empty result does not
    // tell whether the dialect is known.
    return {};
}

// Apart from "undefined", each type returned here also stands in that dialect's list in
// dialectDataTypeTable; keep the two in step when either changes.
QString defaultKeyTypeForDialect(const QString &dialect)
{
    const QString name = normalizeDialectName(dialect);
    if (name == "PostgreSQL"_L1 || name == "MySQL"_L1 || name == "SQL Server"_L1
        || name == "Databricks"_L1 || name == "DuckDB"_L1)
        return u"BIGINT"_s;
    if (name == "Oracle"_L1)
        return u"NUMBER"_s;
    // In SQLite a single-column primary key aliases the rowid only when its declared type is
    // exactly INTEGER, so BIGINT would not be equivalent. For CSV files, INTEGER is the only
    // whole-number type in the list.
    if (name == "SQLite"_L1 || name == "CSV files"_L1)
        return u"INTEGER"_s;
    if (name == "Parquet"_L1)
        return u"INT64"_s;
    return u"undefined"_s;
}

// The reference points to a function-local static, built once on the first call even when threads
// race for it, and valid until the program ends. "Conceptual ER" has an entry with an empty list,
// so contains() can tell it from an unknown dialect.
const QHash<QString, QStringList> &dialectDataTypeTable()
{
    static const QHash<QString, QStringList> table = {
        {u"Conceptual ER"_s, {}},
        {u"CSV files"_s, {u"INTEGER"_s, u"REAL"_s, u"TEXT"_s}},
        {u"Parquet"_s,
         {u"BOOLEAN"_s, u"BSON"_s, u"BYTE_ARRAY"_s, u"DATE"_s, u"DECIMAL"_s, u"DOUBLE"_s,
          u"ENUM"_s, u"FIXED_LEN_BYTE_ARRAY"_s, u"FLOAT"_s, u"FLOAT16"_s, u"GEOGRAPHY"_s,
          u"GEOMETRY"_s, u"INT32"_s, u"INT64"_s, u"INT96"_s, u"INT_8"_s, u"INT_16"_s,
          u"INT_32"_s, u"INT_64"_s, u"INTEGER"_s, u"INTERVAL"_s, u"JSON"_s, u"LIST"_s,
          u"MAP"_s, u"STRING"_s, u"TIME"_s, u"TIME_MICROS"_s, u"TIME_MILLIS"_s,
          u"TIME_NANOS"_s, u"TIMESTAMP"_s, u"TIMESTAMP_MICROS"_s, u"TIMESTAMP_MILLIS"_s,
          u"TIMESTAMP_NANOS"_s, u"UINT_8"_s, u"UINT_16"_s, u"UINT_32"_s, u"UINT_64"_s,
          u"UUID"_s, u"UTF8"_s, u"VARIANT"_s}},
        {u"Databricks"_s,
         {u"ARRAY"_s, u"BIGINT"_s, u"BINARY"_s, u"BOOLEAN"_s, u"BYTE"_s, u"CHAR"_s,
          u"DATE"_s, u"DEC"_s, u"DECIMAL"_s, u"DOUBLE"_s, u"FLOAT"_s, u"GEOGRAPHY"_s,
          u"GEOMETRY"_s, u"INT"_s, u"INTEGER"_s, u"INTERVAL"_s, u"LONG"_s, u"MAP"_s,
          u"NUMERIC"_s, u"OBJECT"_s, u"REAL"_s, u"SHORT"_s, u"SMALLINT"_s, u"STRING"_s,
          u"STRUCT"_s, u"TIME"_s, u"TIMESTAMP"_s, u"TIMESTAMP_LTZ"_s, u"TIMESTAMP_NTZ"_s,
          u"TINYINT"_s, u"VARCHAR"_s, u"VARIANT"_s, u"VOID"_s}},
        {u"DuckDB"_s,
         {u"ARRAY"_s, u"BIGINT"_s, u"BIGNUM"_s, u"BINARY"_s, u"BIT"_s, u"BITSTRING"_s,
          u"BLOB"_s, u"BOOL"_s, u"BOOLEAN"_s, u"BPCHAR"_s, u"BYTEA"_s, u"CHAR"_s, u"DATE"_s,
          u"DATETIME"_s, u"DECIMAL"_s, u"DOUBLE"_s, u"ENUM"_s, u"FLOAT"_s, u"FLOAT4"_s,
          u"FLOAT8"_s, u"GEOMETRY"_s, u"HUGEINT"_s, u"INT"_s, u"INT1"_s, u"INT2"_s,
          u"INT4"_s, u"INT8"_s, u"INT16"_s, u"INT32"_s, u"INT64"_s, u"INT128"_s,
          u"INTEGER"_s, u"INTERVAL"_s, u"JSON"_s, u"LIST"_s, u"LOGICAL"_s, u"LONG"_s,
          u"MAP"_s, u"NUMERIC"_s, u"REAL"_s, u"SHORT"_s, u"SIGNED"_s, u"SMALLINT"_s,
          u"STRING"_s, u"STRUCT"_s, u"TEXT"_s, u"TIME"_s, u"TIME WITH TIME ZONE"_s,
          u"TIMESTAMP"_s, u"TIMESTAMP WITH TIME ZONE"_s, u"TIMESTAMP_MS"_s,
          u"TIMESTAMP_NS"_s, u"TIMESTAMP_S"_s, u"TIMESTAMPTZ"_s, u"TIMETZ"_s, u"TINYINT"_s,
          u"UBIGINT"_s, u"UHUGEINT"_s, u"UINT8"_s, u"UINT16"_s, u"UINT32"_s, u"UINT64"_s,
          u"UINT128"_s, u"UINTEGER"_s, u"UNION"_s, u"USMALLINT"_s, u"UTINYINT"_s, u"UUID"_s,
          u"VARBINARY"_s, u"VARCHAR"_s, u"VARIANT"_s}},
        {u"MySQL"_s,
         {u"BIGINT"_s, u"BINARY"_s, u"BIT"_s, u"BLOB"_s, u"BOOL"_s, u"BOOLEAN"_s, u"CHAR"_s,
          u"DATE"_s, u"DATETIME"_s, u"DEC"_s, u"DECIMAL"_s, u"DOUBLE"_s,
          u"DOUBLE PRECISION"_s, u"ENUM"_s, u"FIXED"_s, u"FLOAT"_s, u"GEOMETRY"_s,
          u"GEOMETRYCOLLECTION"_s, u"INT"_s, u"INTEGER"_s, u"JSON"_s, u"LINESTRING"_s,
          u"LONGBLOB"_s, u"LONGTEXT"_s, u"MEDIUMBLOB"_s, u"MEDIUMINT"_s, u"MEDIUMTEXT"_s,
          u"MULTILINESTRING"_s, u"MULTIPOINT"_s, u"MULTIPOLYGON"_s, u"NUMERIC"_s, u"POINT"_s,
          u"POLYGON"_s, u"REAL"_s, u"SET"_s, u"SMALLINT"_s, u"TEXT"_s, u"TIME"_s,
          u"TIMESTAMP"_s, u"TINYBLOB"_s, u"TINYINT"_s, u"TINYTEXT"_s, u"VARBINARY"_s,
          u"VARCHAR"_s, u"VECTOR"_s, u"YEAR"_s}},
        {u"Oracle"_s,
         {u"BFILE"_s, u"BINARY_DOUBLE"_s, u"BINARY_FLOAT"_s, u"BLOB"_s, u"BOOLEAN"_s,
          u"CHAR"_s, u"CLOB"_s, u"DATE"_s, u"FLOAT"_s, u"INTERVAL DAY TO SECOND"_s,
          u"INTERVAL YEAR TO MONTH"_s, u"JSON"_s, u"LONG"_s, u"LONG RAW"_s, u"NCHAR"_s,
          u"NCLOB"_s, u"NUMBER"_s, u"NVARCHAR2"_s, u"RAW"_s, u"ROWID"_s, u"SDO_GEOMETRY"_s,
          u"TIMESTAMP"_s, u"TIMESTAMP WITH LOCAL TIME ZONE"_s, u"TIMESTAMP WITH TIME ZONE"_s,
          u"UROWID"_s, u"VARCHAR2"_s, u"VECTOR"_s, u"XMLTYPE"_s}},
        {u"PostgreSQL"_s,
         {u"ARRAY"_s, u"BIGINT"_s, u"BIGSERIAL"_s, u"BIT"_s, u"BIT VARYING"_s, u"BOOL"_s,
          u"BOOLEAN"_s, u"BOX"_s, u"BYTEA"_s, u"CHAR"_s, u"CHARACTER"_s,
          u"CHARACTER VARYING"_s, u"CIDR"_s, u"CIRCLE"_s, u"CITEXT"_s, u"DATE"_s,
          u"DATERANGE"_s, u"DATEMULTIRANGE"_s, u"DECIMAL"_s, u"DOUBLE PRECISION"_s,
          u"FLOAT"_s, u"FLOAT4"_s, u"FLOAT8"_s, u"GEOGRAPHY"_s, u"GEOMETRY"_s, u"HSTORE"_s,
          u"INET"_s, u"INT"_s, u"INT2"_s, u"INT4"_s, u"INT4RANGE"_s, u"INT4MULTIRANGE"_s,
          u"INT8"_s, u"INT8RANGE"_s, u"INT8MULTIRANGE"_s, u"INTEGER"_s, u"INTERVAL"_s,
          u"JSON"_s, u"JSONB"_s, u"JSONPATH"_s, u"LINE"_s, u"LSEG"_s, u"LTREE"_s,
          u"MACADDR"_s, u"MACADDR8"_s, u"MONEY"_s, u"NUMERIC"_s, u"NUMRANGE"_s,
          u"NUMMULTIRANGE"_s, u"PATH"_s, u"PG_LSN"_s, u"PG_SNAPSHOT"_s, u"POINT"_s,
          u"POLYGON"_s, u"REAL"_s, u"SERIAL"_s, u"SERIAL2"_s, u"SERIAL4"_s, u"SERIAL8"_s,
          u"SMALLSERIAL"_s, u"SMALLINT"_s, u"TEXT"_s, u"TIME"_s, u"TIME WITH TIME ZONE"_s,
          u"TIME WITHOUT TIME ZONE"_s, u"TIMESTAMP"_s, u"TIMESTAMP WITH TIME ZONE"_s,
          u"TIMESTAMP WITHOUT TIME ZONE"_s, u"TIMESTAMPTZ"_s, u"TIMETZ"_s, u"TSRANGE"_s,
          u"TSMULTIRANGE"_s, u"TSTZRANGE"_s, u"TSTZMULTIRANGE"_s, u"TSQUERY"_s,
          u"TSVECTOR"_s, u"TXID_SNAPSHOT"_s, u"UUID"_s, u"VARBIT"_s, u"VARCHAR"_s,
          u"XML"_s}},
        {u"SQLite"_s,
         {u"BIGINT"_s, u"BLOB"_s, u"BOOLEAN"_s, u"CHARACTER"_s, u"CLOB"_s, u"DATE"_s,
          u"DATETIME"_s, u"DECIMAL"_s, u"DOUBLE"_s, u"DOUBLE PRECISION"_s, u"FLOAT"_s,
          u"INT"_s, u"INT2"_s, u"INT8"_s, u"INTEGER"_s, u"MEDIUMINT"_s,
          u"NATIVE CHARACTER"_s, u"NCHAR"_s, u"NUMERIC"_s, u"NVARCHAR"_s, u"REAL"_s,
          u"SMALLINT"_s, u"TEXT"_s, u"TINYINT"_s, u"UNSIGNED BIG INT"_s, u"VARCHAR"_s,
          u"VARYING CHARACTER"_s}},
        {u"SQL Server"_s,
         {u"BIGINT"_s, u"BINARY"_s, u"BIT"_s, u"CHAR"_s, u"CURSOR"_s, u"DATE"_s,
          u"DATETIME"_s, u"DATETIME2"_s, u"DATETIMEOFFSET"_s, u"DECIMAL"_s, u"FLOAT"_s,
          u"GEOGRAPHY"_s, u"GEOMETRY"_s, u"HIERARCHYID"_s, u"IMAGE"_s, u"INT"_s, u"JSON"_s,
          u"MONEY"_s, u"NCHAR"_s, u"NTEXT"_s, u"NUMERIC"_s, u"NVARCHAR"_s, u"REAL"_s,
          u"ROWVERSION"_s, u"SMALLDATETIME"_s, u"SMALLINT"_s, u"SMALLMONEY"_s,
          u"SQL_VARIANT"_s, u"SYSNAME"_s, u"TABLE"_s, u"TEXT"_s, u"TIME"_s, u"TIMESTAMP"_s,
          u"TINYINT"_s, u"UNIQUEIDENTIFIER"_s, u"VARBINARY"_s, u"VARCHAR"_s, u"VECTOR"_s,
          u"XML"_s}},
    };
    return table;
}

QStringList dataTypesForDialect(const QString &dialect)
{
    // value() hands back an empty list for a missing key, which is how an unknown dialect avoids
    // being an error.
    return dialectDataTypeTable().value(normalizeDialectName(dialect));
}

// Compares the whole name, so parameters must be split off first: "DECIMAL" matches,
// "DECIMAL(10,2)" does not. Inner white space counts too, and "DOUBLE PRECISION" matches only with
// a single space.
bool isNumericDataType(const QString &type)
{
    // Entries must be in capitals, since the lookup brings other spellings to upper case.
    static const QSet<QString> numeric = {
        u"NUMBER"_s, u"NUMERIC"_s, u"DECIMAL"_s, u"DEC"_s, u"FLOAT"_s,
        u"DOUBLE"_s, u"REAL"_s, u"MONEY"_s, u"SMALLMONEY"_s, u"BINARY_FLOAT"_s,
        u"BINARY_DOUBLE"_s, u"DOUBLE PRECISION"_s, u"FIXED"_s, u"FLOAT4"_s, u"FLOAT8"_s,
    };
    // Most type texts come trimmed and in capitals: looked up as they are, without copies.
    const bool plain = !type.isEmpty() && !type.front().isSpace() && !type.back().isSpace()
        && std::none_of(type.cbegin(), type.cend(), [](QChar c) { return c.isLower(); });
    // An empty type takes the second path: the check above stops before front() and back(), which
    // need at least one character.
    return numeric.contains(plain ? type : type.trimmed().toUpper());
}

namespace {

// A parameter that does not fit an int makes the whole list unrecognised: reading it
// as 0 would silently turn VARCHAR(99999999999) into VARCHAR(0).
bool toParameter(const QString &digits, int *value)
{
    // On overflow toInt returns 0 and reports it only through ok, so *value is written on success
    // alone: 2147483647 is stored, 2147483648 leaves the target as it was. Base 10 is explicit, so
    // "010" reads as 10.
    bool ok = false;
    const int number = digits.toInt(&ok, 10);
    if (ok)
        *value = number;
    return ok;
}

} // namespace

namespace {

// Starts with the whole trimmed text as the type and replaces it only once the parameters are
// fully read, so each early return yields the unrecognised form. "DECIMAL(10, 2)" gives type
// DECIMAL, precision 10, scale 2; "VARCHAR(50)" gives length 50; "ENUM('a','b')" stays whole.
ParsedDataType parseTypeText(const QString &text)
{
    ParsedDataType result;
    const QString trimmed = text.trimmed();
    result.type = trimmed;

    // Only a list at the very end counts, so "TIMESTAMP(6) WITH TIME ZONE" is kept as one type
    // name.
    if (!trimmed.endsWith(u')'))
        return result;
    const qsizetype open = trimmed.lastIndexOf(u'(');
    // Covers both a missing bracket (-1) and a text that begins with it (0), such as "(10)", which
    // has no type name in front.
    if (open <= 0)
        return result;
    const QString base = trimmed.left(open).trimmed();
    // The 2 stands for the two brackets. In "DECIMAL(10,2)" the size is 13 and open is 7, so 13 -
    // 7 - 2 = 4 characters are taken from position 8: "10,2".
    const QString parameters = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
    if (base.isEmpty() || parameters.isEmpty())
        return result;

    // Both patterns are anchored to the whole list, so "MAX", "50 CHAR" or "-1" match neither.
    // Being static, they are built once and not for each text.
    static const QRegularExpression oneNumber(u"^(\\d+)$"_s);
    static const QRegularExpression twoNumbers(u"^(\\d+)\\s*,\\s*(\\d+)$"_s);

    const QRegularExpressionMatch pair = twoNumbers.match(parameters);
    if (pair.hasMatch()) {
        int precision = -1;
        int scale = -1;
        // Two numbers make sense only as precision and scale, so "VARCHAR(10,2)" stays whole. Both
        // are converted into locals before result is touched, so a scale that overflows cannot
        // leave a half-filled result.
        if (!isNumericDataType(base) || !toParameter(pair.captured(1), &precision)
            || !toParameter(pair.captured(2), &scale))
            return result;
        result.type = base;
        result.precision = precision;
        result.scale = scale;
        result.hasParameters = true;
        return result;
    }

    const QRegularExpressionMatch single = oneNumber.match(parameters);
    if (single.hasMatch()) {
        int number = -1;
        if (!toParameter(single.captured(1), &number))
            return result;
        result.type = base;
        result.hasParameters = true;
        // One number is a precision for "FLOAT(24)" but a length for "INT(11)", as integer types
        // are not in the numeric set. The scale stays -1 either way.
        if (isNumericDataType(base))
            result.precision = number;
        else
            result.length = number;
    }
    return result;
}

} // namespace

// The outcome depends on the text alone, so cached entries never go stale. The key is the text as
// given: "INT" and " INT" take two entries with equal results.
ParsedDataType parseDataType(const QString &text)
{
    // A table's columns repeat a handful of type texts; opening one of 100,000 columns
    // read each through two regular expressions twice. Per thread, bounded.
    constexpr qsizetype MaxTexts = 4096;
    // One cache per thread means that no lock is needed.
    thread_local QHash<QString, ParsedDataType> parsed;
    const auto found = parsed.constFind(text);
    if (found != parsed.cend())
        return found.value();
    // Empties the cache instead of evicting single entries: the 4097th distinct text clears it and
    // is then stored as the first one. The cost is only that earlier texts are parsed again.
    if (parsed.size() >= MaxTexts)
        parsed.clear();
    const ParsedDataType result = parseTypeText(text);
    parsed.insert(text, result);
    return result;
}

// Arguments of zero or more win over the parameters inside the type text, which only fill the
// gaps: "DECIMAL(10,2)" with precision 12 and scale -1 gives "DECIMAL(12,2)".
QString formatDataType(const QString &type, int length, int precision, int scale)
{
    const ParsedDataType parsed = parseDataType(type);
    // A bracket that was not recognised, as in "VARCHAR(MAX)", is returned trimmed and the numbers
    // are ignored; appending them would give a second list such as "VARCHAR(MAX)(50)".
    if (!parsed.hasParameters && !type.isEmpty() && type.contains(u'('))
        return type.trimmed();

    const QString base = parsed.type.trimmed();
    // A blank type gives an empty string even when numbers are passed, so "(10)" never appears
    // without a name.
    if (base.isEmpty())
        return QString();

    const bool numeric = isNumericDataType(base);
    if (parsed.hasParameters) {
        if (numeric) {
            // Precision and scale are filled separately, so a caller may override one and keep the
            // other from the text.
            if (precision < 0)
                precision = parsed.precision;
            if (scale < 0)
                scale = parsed.scale;
        } else if (length < 0) {
            length = parsed.length;
        }
    }

    // One-pass arg(): a "%" inside a typed name must not be taken for a placeholder.
    if (numeric) {
        // A scale without a precision has no written form and is dropped: "DECIMAL" with only
        // scale 2 gives "DECIMAL". The length is not looked at for a numeric type.
        if (precision >= 0 && scale >= 0)
            return u"%1(%2,%3)"_s.arg(base, QString::number(precision), QString::number(scale));
        if (precision >= 0)
            return u"%1(%2)"_s.arg(base, QString::number(precision));
        return base;
    }
    // Zero counts as given, so length 0 yields "VARCHAR(0)"; precision and scale are ignored for
    // these types.
    if (length >= 0)
        return u"%1(%2)"_s.arg(base, QString::number(length));
    return base;
}
