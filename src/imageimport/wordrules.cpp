// Clean-up and repair of recognised words, and the name rules that tell id columns, data
// types, letter noise and references to other tables.
#include "recognitionsteps.h"

#include <QHash>
#include <QLatin1StringView>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr char16_t NoBreakSpace = 0x00A0;

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// ASCII letters, or letters of any script above 127.
bool isNoiseLetter(QChar c)
{
    return c.unicode() < 128 ? isAsciiLetter(c) : c.isLetter();
}

bool isNameCharacter(QChar c)
{
    return c.unicode() < 128 ? isAsciiLetter(c) || isAsciiDigit(c) : c.isLetterOrNumber();
}

// Score of one name stem against another; stems under 3 characters never match.
double stemScore(const QString &stem, const QString &other)
{
    if (stem.size() < 3 || other.size() < 3)
        return 0.0;
    if (stem == other)
        return 12.0;
    return nameMatchScore(stem, other);
}

bool hasIdEnding(const QString &compact)
{
    return compact.size() > 2 && compact.endsWith(QLatin1StringView("id"));
}

// Where two words of one length differ at one place only: its index; NoDifference where they
// are alike, ManyDifferences where they differ more or in length.
constexpr qsizetype NoDifference = -1;
constexpr qsizetype ManyDifferences = -2;
qsizetype onlyDifference(const QString &one, const QString &other)
{
    if (one.size() != other.size())
        return ManyDifferences;
    qsizetype at = NoDifference;
    for (qsizetype i = 0; i < one.size(); ++i) {
        if (one.at(i) == other.at(i))
            continue;
        if (at != NoDifference)
            return ManyDifferences;
        at = i;
    }
    return at;
}

const QLatin1StringView IdEnding("_id");

// A plural title without its s, whose rows are named after one of them: orders' id is
// order_id; address is no plural. Empty for any other title.
QString singularOf(const QString &title)
{
    return title.size() > 4 && title.endsWith(u's') && !title.endsWith(QLatin1StringView("ss")) ? title.chopped(1)
                                                                                               : QString();
}

// The one word among candidates that word is a letter away from, letter for letter; empty
// where there is none or more than one.
QString soleLetterAway(const QString &word, const QStringList &candidates)
{
    QString found;
    for (const QString &candidate : candidates) {
        const qsizetype at = onlyDifference(word, candidate);
        if (at < 0 || !isAsciiLetter(word.at(at)) || !isAsciiLetter(candidate.at(at)))
            continue;
        if (!found.isEmpty())
            return QString();
        found = candidate;
    }
    return found;
}

// A key's underline run into the underscore and the i of its id reads as strokes reaching
// below the line ("addressyjd", "employeejjjd", "supplieirjjid"): a name reading the start of
// an id, then only such strokes and letters the id has there, and its d, is that id.
const QLatin1StringView UnderlineStrokes("ijlyIL_");
constexpr qsizetype UnderlineStrokesGrown = 2;
bool isIdRunIntoUnderline(const QString &name, const QString &id)
{
    // A name read with its id's ending is read right there ("policy_id" in policies).
    if (name == id || !name.endsWith(u'd') || name.endsWith(IdEnding))
        return false;
    qsizetype start = 0;
    while (start < name.size() - 1 && start < id.size() - 1 && name.at(start) == id.at(start))
        ++start;
    // The title's letters are read up to its last two at least.
    if (start < std::max<qsizetype>(3, id.size() - IdEnding.size() - 2))
        return false;
    const QString strokes = name.mid(start, name.size() - 1 - start);
    const QString letters = id.mid(start, id.size() - 1 - start);
    // Below the line an underline shows as the tail of a j or a y.
    if (strokes.size() > letters.size() + UnderlineStrokesGrown || (!strokes.contains(u'j') && !strokes.contains(u'y')))
        return false;
    return std::all_of(strokes.cbegin(), strokes.cend(),
                       [&](QChar c) { return UnderlineStrokes.contains(c) || letters.contains(c); });
}

// How many letters two words of one length differ in.
qsizetype differences(const QString &one, const QString &other)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < one.size(); ++i)
        count += one.at(i) != other.at(i) ? 1 : 0;
    return count;
}

// The edits (a letter misread, grown in or lost, or two swapped) between two words, where
// there are no more than bound of them; bound + 1 where there are more.
qsizetype editsWithin(const QString &one, const QString &other, qsizetype bound)
{
    if (std::abs(one.size() - other.size()) > bound)
        return bound + 1;
    // Three rows of the table: the one before last, the last and this one.
    std::vector<qsizetype> before(static_cast<size_t>(other.size() + 1));
    std::vector<qsizetype> previous(before.size());
    std::vector<qsizetype> current(before.size());
    for (qsizetype j = 0; j <= other.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= one.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= other.size(); ++j) {
            const qsizetype changed = one.at(i - 1) == other.at(j - 1) ? 0 : 1;
            qsizetype edits = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                                        previous[size_t(j - 1)] + changed});
            if (i > 1 && j > 1 && one.at(i - 1) == other.at(j - 2) && one.at(i - 2) == other.at(j - 1))
                edits = std::min(edits, before[size_t(j - 2)] + 1);
            current[size_t(j)] = edits;
        }
        before.swap(previous);
        previous.swap(current);
    }
    return std::min(previous[size_t(other.size())], bound + 1);
}

} // namespace

QString cleanRecognizedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString cleaned;
    cleaned.reserve(trimmed.size());
    bool afterSpace = false;
    for (QChar c : trimmed) {
        if (c == QChar(NoBreakSpace))
            c = u' ';
        const bool space = c == u' ';
        if (space && afterSpace)
            continue;
        afterSpace = space;
        cleaned.append(c);
    }
    return cleaned;
}

bool isIdColumnName(const QString &name)
{
    const QString s = name.trimmed().toLower();
    return s == QLatin1StringView("id") || s.startsWith(QLatin1StringView("id_"))
        || s.endsWith(IdEnding);
}

// A part between underscores that starts with a digit and runs on in digits and letters shaped
// like them ("0Dl", "10l", "02B") is a number whose digits were read as letters: the faces
// draw 0 and D, 1 and l or I, 8 and B nearly alike. Short parts ("2D", "3D") are words.
QString withNumberPartsRead(QString s)
{
    constexpr qsizetype ShortestNumberPart = 3;
    const auto asDigit = [](QChar c) -> QChar {
        switch (c.unicode()) {
        case u'D':
        case u'O':
            return u'0';
        case u'I':
        case u'l':
            return u'1';
        case u'B':
            return u'8';
        default:
            return c;
        }
    };
    qsizetype start = 0;
    while (start <= s.size()) {
        qsizetype end = s.indexOf(u'_', start);
        if (end < 0)
            end = s.size();
        const qsizetype length = end - start;
        if (length >= ShortestNumberPart && isAsciiDigit(s.at(start))) {
            bool number = true;
            for (qsizetype k = start; k < end && number; ++k)
                number = isAsciiDigit(asDigit(s.at(k)));
            if (number) {
                for (qsizetype k = start; k < end; ++k)
                    s[k] = asDigit(s.at(k));
            }
        }
        start = end + 1;
    }
    return s;
}

void readLettersLikeSmallL(QList<RecognizedEntity> &entities)
{
    // A picture naming in small letters shows no capital but an I before small letters or an
    // L between them: an l read as one, or the I of a camel-cased "Id".
    static const QRegularExpression otherCapital(
        QStringLiteral("[A-HJ-KM-Z]|I(?![a-z])|L(?![a-z])|(?<![a-z])L"));
    // No word starts with an l before d, n, s or t: there the I is one ("Id", "Index", "Is").
    static const QRegularExpression startingI(QStringLiteral("(?<![A-Za-z])I(?=[a-ce-mo-ru-z])"));
    // A name starts with no digit: a 1 there before small letters is an l too ("1ocations").
    static const QRegularExpression startingOne(QStringLiteral("(?<![A-Za-z0-9_])1(?=[a-ce-mo-ru-z])"));
    static const QRegularExpression innerL(QStringLiteral("(?<=[a-z])L(?=[a-z])"));
    const auto names = [&](const auto &visit) {
        for (RecognizedEntity &entity : entities) {
            visit(entity.title);
            for (RecognizedAttribute &attribute : entity.attributes)
                visit(attribute.name);
        }
    };
    // Only names read as names tell: a word read as marks and dots ("I-- -.2)") shows no
    // capital the picture draws.
    static const QRegularExpression nameLike(QStringLiteral("^[A-Za-z0-9_]+$"));
    bool otherCapitals = false;
    names([&](QString &name) {
        otherCapitals = otherCapitals || (name.contains(otherCapital) && name.contains(nameLike));
    });
    if (!otherCapitals) {
        names([&](QString &name) {
            name.replace(startingI, QStringLiteral("l"));
            name.replace(startingOne, QStringLiteral("l"));
            name.replace(innerL, QStringLiteral("l"));
        });
    }
}

void readTitlesFromRepeatedIds(QList<RecognizedEntity> &entities)
{
    constexpr qsizetype ShortestMendedWord = 6;
    QSet<QString> titled;
    QHash<QString, QSet<qsizetype>> holders;
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const QString &title = entities.at(i).title;
        titled.insert(title);
        titled.insert(singularOf(title));
        for (const RecognizedAttribute &attribute : entities.at(i).attributes) {
            if (attribute.name.size() > IdEnding.size() && attribute.name.endsWith(IdEnding))
                holders[attribute.name.chopped(IdEnding.size())].insert(i);
        }
    }
    // The stems two boxes or more name ids by; those no title is, and their plurals, are what a
    // whole title may be read as.
    QStringList repeated;
    QStringList stems;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        stems << it.key();
        if (!titled.contains(it.key()))
            repeated << it.key() << it.key() + u's';
    }
    for (RecognizedEntity &entity : entities) {
        QString &title = entity.title;
        // A title some name refers to as it stands is read right.
        if (title.isEmpty() || holders.contains(title) || holders.contains(singularOf(title)))
            continue;
        const QString found = soleLetterAway(title, repeated);
        if (!found.isEmpty()) {
            title = found;
            continue;
        }
        // A word of a title joining two is taken for a stem alike ("emoloyee_skills"), where it
        // is long enough that a word a letter away from the stem is no other word.
        QStringList words = title.split(u'_');
        bool changed = false;
        for (QString &word : words) {
            if (word.size() < ShortestMendedWord || titled.contains(word) || stems.contains(word))
                continue;
            const QString mended = soleLetterAway(word, stems);
            if (!mended.isEmpty()) {
                word = mended;
                changed = true;
            }
        }
        if (changed)
            title = words.join(u'_');
    }
}

void readOwnIdNames(QList<RecognizedEntity> &entities)
{
    // A name that is another entity's id is that entity's, whatever it is a letter away from;
    // one that another entity's names repeat is read right there too, where the title may not be.
    QSet<QString> ids;
    QHash<QString, qsizetype> firstHolder;
    QSet<QString> shared;
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const QString &title = entities.at(i).title;
        ids.insert(title + IdEnding);
        if (const QString singular = singularOf(title); !singular.isEmpty())
            ids.insert(singular + IdEnding);
        for (const RecognizedAttribute &attribute : entities.at(i).attributes) {
            const auto holder = firstHolder.constFind(attribute.name);
            if (holder == firstHolder.cend())
                firstHolder.insert(attribute.name, i);
            else if (holder.value() != i)
                shared.insert(attribute.name);
        }
    }
    const auto inName = [](QChar c) { return c == u'_' || isNameCharacter(c); };
    for (RecognizedEntity &entity : entities) {
        const QString own = entity.title + IdEnding;
        if (entity.title.isEmpty() || !std::all_of(own.cbegin(), own.cend(), inName))
            continue;
        const QString singular = singularOf(entity.title);
        const QString ownSingular = singular.isEmpty() ? QString() : singular + IdEnding;
        for (RecognizedAttribute &attribute : entity.attributes) {
            if (ids.contains(attribute.name) || shared.contains(attribute.name))
                continue;
            if (!soleLetterAway(attribute.name, {own}).isEmpty())
                attribute.name = own;
            // A plural's rows are most often named after one of them.
            else if (!ownSingular.isEmpty() && isIdRunIntoUnderline(attribute.name, ownSingular))
                attribute.name = ownSingular;
            else if (isIdRunIntoUnderline(attribute.name, own))
                attribute.name = own;
        }
    }
    // A name a letter off another entity's id and no one's itself is that id, where it is
    // only one's: an l read for an i ("lnvoice_id"). An id is one word: spaces read in a name
    // that is one without them are gaps inside letters ("in voice_id", "wai ehouse_id").
    const QStringList idList(ids.cbegin(), ids.cend());
    for (RecognizedEntity &entity : entities) {
        for (RecognizedAttribute &attribute : entity.attributes) {
            QString &name = attribute.name;
            if (ids.contains(name) || shared.contains(name))
                continue;
            const QString compact = QString(name).remove(u' ');
            if (ids.contains(compact)) {
                name = compact;
                continue;
            }
            const QString found = soleLetterAway(compact, idList);
            if (!found.isEmpty())
                name = found;
        }
    }
    // A name a letter off any entity's id in its "_id" ending alone ("order_io" in order_line,
    // its d read as o; "product_1d", its i read as a one) is that id: the part naming the entity
    // was read right. With its ending read so, a name a letter off one entity's id besides is
    // that id ("suppiier_ld").
    for (RecognizedEntity &entity : entities) {
        for (RecognizedAttribute &attribute : entity.attributes) {
            QString &name = attribute.name;
            if (name.size() < IdEnding.size() || ids.contains(name))
                continue;
            const QString id = name.chopped(IdEnding.size()) + IdEnding;
            const qsizetype at = onlyDifference(name, id);
            if (at < id.size() - 2 || !(isAsciiLetter(name.at(at)) || name.at(at) == u'1'))
                continue;
            const QString found = ids.contains(id) ? id : soleLetterAway(id, idList);
            if (!found.isEmpty())
                name = found;
        }
    }
}

QString fixMisreadWord(const QString &word)
{
    static const QRegularExpression lowerLdBeforeCapitalOrEnd(QStringLiteral("(?<=[a-z])ld(?=[A-Z]|$)"));
    static const QRegularExpression digitOneDAtEnd(QStringLiteral("(?<=[0-9])1d$"));
    static const QRegularExpression mLIdAtEnd(QStringLiteral("(?<=m)lId$"));
    static const QRegularExpression mLScoreAtEnd(QStringLiteral("(?<=m)lscore$"),
                                                 QRegularExpression::CaseInsensitiveOption);

    QString s = cleanRecognizedText(word);
    s.remove(u' ');
    s.replace(lowerLdBeforeCapitalOrEnd, QStringLiteral("Id"));
    s.replace(QLatin1StringView("lnfo"), QLatin1StringView("Info"));
    s.replace(digitOneDAtEnd, QStringLiteral("Id"));
    s.replace(mLIdAtEnd, QStringLiteral("1Id"));
    s.replace(mLScoreAtEnd, QStringLiteral("1score"));
    if (s.compare(QLatin1StringView("emaiI"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("email");
    return withNumberPartsRead(s);
}

namespace {

// Type words this long or longer are still told with two letters misread.
constexpr qsizetype LongTypeWord = 7;

const std::array<QLatin1StringView, 36> TypeWords = {
    QLatin1StringView("int"), QLatin1StringView("integer"), QLatin1StringView("bigint"),
    QLatin1StringView("smallint"), QLatin1StringView("tinyint"), QLatin1StringView("uuid"),
    QLatin1StringView("guid"), QLatin1StringView("serial"), QLatin1StringView("bigserial"),
    QLatin1StringView("text"), QLatin1StringView("varchar"), QLatin1StringView("nvarchar"),
    QLatin1StringView("char"), QLatin1StringView("string"), QLatin1StringView("bool"),
    QLatin1StringView("boolean"), QLatin1StringView("bit"), QLatin1StringView("date"),
    QLatin1StringView("time"), QLatin1StringView("datetime"), QLatin1StringView("timestamp"),
    QLatin1StringView("timestamptz"), QLatin1StringView("numeric"), QLatin1StringView("decimal"),
    QLatin1StringView("float"), QLatin1StringView("double"), QLatin1StringView("real"),
    QLatin1StringView("money"), QLatin1StringView("json"), QLatin1StringView("jsonb"),
    QLatin1StringView("xml"), QLatin1StringView("blob"), QLatin1StringView("bytea"),
    QLatin1StringView("unknown_type"), QLatin1StringView("unknown"), QLatin1StringView("undefined"),
};

} // namespace

bool startsWithTypeWord(const QString &word)
{
    const QString t = word.trimmed().toLower();
    return std::any_of(TypeWords.cbegin(), TypeWords.cend(),
                       [&t](QLatin1StringView typeWord) { return t.startsWith(typeWord); });
}

QString repairedTypeWord(const QString &word)
{
    // An i may read as a one ("1hteger", "t1mestamp").
    qsizetype letters = 0;
    while (letters < word.size() && (word.at(letters).isLetter() || word.at(letters) == u'1'))
        ++letters;
    while (letters > 0 && word.at(letters - 1) == u'1')
        --letters;
    const QString head = word.left(letters);
    const QString rest = word.mid(letters);
    const bool upper = head == head.toUpper();
    QString lower = head.toLower().replace(u'1', u'i');
    // m is often read as r and n standing close, and r and i standing close as n.
    QStringList candidates{lower, QString(lower).replace(QLatin1StringView("rn"), QLatin1StringView("m"))};
    // Parted, a word grows by a letter: only one a letter shorter than the longest type word
    // can become one.
    static const qsizetype longest = std::max_element(TypeWords.cbegin(), TypeWords.cend(), [](auto a, auto b) {
                                         return a.size() < b.size();
                                     })->size();
    for (qsizetype i = lower.indexOf(u'n'); i >= 0 && lower.size() < longest; i = lower.indexOf(u'n', i + 1))
        candidates.append(QString(lower).replace(i, 1, QLatin1StringView("ri")));
    // Drawn small, i and n may run together into an m ("mteger").
    for (qsizetype i = lower.indexOf(u'm'); i >= 0 && lower.size() < longest; i = lower.indexOf(u'm', i + 1))
        candidates.append(QString(lower).replace(i, 1, QLatin1StringView("in")));
    // The type word fewest edits away. A short one is itself with a letter misread; a long one
    // with two ("ihtoger"), or a letter grown in or lost and one more edit ("fniteger").
    QLatin1StringView best;
    qsizetype bestEdits = std::numeric_limits<qsizetype>::max();
    for (QLatin1StringView typeWord : TypeWords) {
        if (typeWord.size() < 4)
            continue;
        const bool longWord = typeWord.size() >= LongTypeWord;
        const qsizetype allowed = longWord ? 2 : 1;
        for (const QString &candidate : std::as_const(candidates)) {
            qsizetype edits = allowed + 1;
            if (candidate.size() == typeWord.size())
                edits = differences(candidate, QString(typeWord));
            else if (longWord && std::abs(candidate.size() - typeWord.size()) == 1)
                edits = editsWithin(candidate, QString(typeWord), allowed);
            if (edits <= allowed && edits < bestEdits) {
                best = typeWord;
                bestEdits = edits;
            }
        }
    }
    if (best.isEmpty())
        return QString();
    const QString repaired = QString(best);
    return (upper ? repaired.toUpper() : repaired) + rest;
}

bool isRepeatedLetterNoise(const QString &text)
{
    qsizetype letters = 0;
    QChar first;
    for (QChar c : text) {
        if (!isNoiseLetter(c))
            continue;
        const QChar lower = c.toLower();
        if (letters == 0)
            first = lower;
        else if (lower != first)
            return false;
        ++letters;
    }
    return letters >= 4;
}

QString compactLowerName(const QString &name)
{
    QString compact = name.toLower();
    compact.removeIf([](QChar c) { return !isNameCharacter(c); });
    return compact;
}

QString nameStem(const QString &name)
{
    QString stem = compactLowerName(name);
    if (hasIdEnding(stem))
        stem.chop(2);
    if (stem.size() > 4 && stem.endsWith(u's'))
        stem.chop(1);
    return stem;
}

namespace {

// A name's stem against a title's stem: "policies" names what "policy_id" refers to, as
// "movies" does "movie_id".
double titleStemScore(const QString &stem, const QString &target)
{
    const double result = stemScore(stem, target);
    return target.endsWith(QLatin1StringView("ie")) ? std::max(result, stemScore(stem, target.chopped(2) + u'y'))
                                                    : result;
}

// What a name ending in id, as a foreign key's does, adds to its score against a title.
double idEndingScore(const QString &name)
{
    return hasIdEnding(compactLowerName(name)) ? 2.0 : 0.0;
}

} // namespace

double foreignKeyMatchScore(const QString &attributeName, const QString &targetTitle,
                            const QList<KeyRow> &keyRows)
{
    const QString stem = nameStem(attributeName);
    double result = titleStemScore(stem, nameStem(targetTitle));
    for (const KeyRow &row : keyRows)
        result = std::max(result, stemScore(stem, nameStem(row.first)));
    return result + idEndingScore(attributeName);
}

bool isIdLikeName(const QString &name)
{
    const QString compact = compactLowerName(name);
    return isIdColumnName(name) || (compact.size() > 2 && compact.endsWith(QLatin1String("id")));
}

bool refersToOtherEntity(const QString &name, qsizetype self, const QList<RecognizedEntity> &entities)
{
    if (!isIdLikeName(name))
        return false;
    for (qsizetype i = 0; i < entities.size(); ++i) {
        if (i != self && foreignKeyMatchScore(name, entities.at(i).title, {}) >= KeyNameScore)
            return true;
    }
    return false;
}

NamedBoxPairs namedBoxPairs(const QList<RecognizedEntity> &entities)
{
    // As foreignKeyMatchScore scores each name against each title, but with every stem taken
    // once: a picture of a thousand boxes holds millions of such pairs.
    QStringList targets;
    targets.reserve(entities.size());
    for (const RecognizedEntity &entity : entities)
        targets.append(nameStem(entity.title));
    NamedBoxPairs pairs;
    for (qsizetype self = 0; self < entities.size(); ++self) {
        for (const RecognizedAttribute &attribute : entities.at(self).attributes) {
            const QString stem = nameStem(attribute.name);
            // A stem too short to match any title, "id" alone, names none.
            if (stem.size() < 3 || !isIdLikeName(attribute.name))
                continue;
            const double idEnding = idEndingScore(attribute.name);
            // "policy_holder_id" matches "policies" in part, but "policy_holders" whole.
            double best = 0.0;
            qsizetype named = -1;
            bool alone = false;
            for (qsizetype i = 0; i < entities.size(); ++i) {
                const double score = titleStemScore(stem, targets.at(i)) + idEnding;
                if (score > best) {
                    best = score;
                    named = i;
                    alone = true;
                } else if (score == best) {
                    alone = false;
                }
            }
            if (best >= KeyNameScore && alone && named != self)
                pairs.insert(namedPairOf(int(self), int(named)));
        }
    }
    return pairs;
}
