/*
 * Scores image recognition by counting how much of a known diagram survives recognition and
 * import. The truth is read first and gives the totals; then the picture is recognised, loaded
 * into a private scene and its links joined. Boxes are paired by the overlap of their scaled
 * rectangles, and that pairing carries the rest: titles, rows, keys and links are compared just
 * through paired boxes. The results are plain counts in Figures, which can be summed over pictures
 * before percentages are taken.
 */
#include "imageaccuracy.h"

#include "diagramitemtypes.h"
#include "edgeitem.h"
#include "entityitem.h"
#include "erscene.h"
#include "recognitionsteps.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <tuple>

// The warning threshold keeps the debug lines of both categories silent until a logging rule
// enables them; they explain individual misses behind the counts.
Q_LOGGING_CATEGORY(lcAccuracyLinks, "velmora.accuracy.links", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccuracyText, "velmora.accuracy.text", QtWarningMsg)

namespace imageaccuracy {

namespace {

// With nothing to find the share is 100, which also avoids dividing by zero; 3 of 8 gives 37.5.
double share(int part, int whole)
{
    return whole == 0 ? 100.0 : 100.0 * part / whole;
}

// The rectangles mapped into the unit square by their own bounding box, so that pixels, user
// units and scaling do not matter.
QList<QRectF> normalised(const QList<QRectF> &rects)
{
    // A null rectangle marks that no bounds exist yet, so the first one is taken as it is instead
    // of being united with the origin.
    QRectF bounds;
    for (const QRectF &r : rects)
        bounds = bounds.isNull() ? r : bounds.united(r);
    QList<QRectF> result;
    for (const QRectF &r : rects) {
        // Without an area there is no scale to divide by. An empty rectangle is appended instead
        // of skipping the entry, so that result indices still equal input indices.
        if (bounds.width() <= 0 || bounds.height() <= 0) {
            result.append(QRectF());
            continue;
        }
        // With bounds at (100, 50) sized 400 x 200, a box at (300, 150) sized 100 x 50 becomes
        // (0.5, 0.5) sized 0.25 x 0.25.
        result.append(QRectF((r.x() - bounds.x()) / bounds.width(), (r.y() - bounds.y()) / bounds.height(),
                             r.width() / bounds.width(), r.height() / bounds.height()));
    }
    return result;
}

// Shared area divided by the area covered by either. Two 0.2 x 0.1 boxes shifted 0.05 sideways
// share 0.015 of 0.025, which gives 0.6. Returning early on an empty intersection also keeps the
// divisor above zero.
double intersectionOverUnion(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    if (both.isEmpty())
        return 0.0;
    const double common = both.width() * both.height();
    return common / (a.width() * a.height() + b.width() * b.height() - common);
}

// truth index -> recognised index, pairing the highest overlap first, each at least 0.5.
QHash<int, int> matchBoxes(const QList<QRectF> &truth, const QList<QRectF> &recognised)
{
    const QList<QRectF> t = normalised(truth);
    const QList<QRectF> r = normalised(recognised);
    QList<std::tuple<double, int, int>> pairs;
    for (int i = 0; i < t.size(); ++i) {
        for (int j = 0; j < r.size(); ++j) {
            const double overlap = intersectionOverUnion(t.at(i), r.at(j));
            if (overlap >= 0.5)
                pairs.append({overlap, i, j});
        }
    }
    // Equal overlaps keep the order in which they were appended, by truth index and then
    // recognised index, so ties resolve the same way on each run.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
    QHash<int, int> match;
    QSet<int> taken;
    // Greedy pairing: once a better pair has used a truth box or a recognised box, later pairs
    // with either are passed over, so the match is one to one.
    for (const auto &[overlap, i, j] : pairs) {
        if (match.contains(i) || taken.contains(j))
            continue;
        match.insert(i, j);
        taken.insert(j);
    }
    return match;
}

// Exact, case-sensitive comparison; the first of several rows with the same name wins, and -1
// means there is none.
int rowNamed(const EntityItem *box, const QString &name)
{
    for (int row = 0; row < box->attributeCount(); ++row) {
        if (box->attributeName(row) == name)
            return row;
    }
    return -1;
}

// Cardinality codes 0 and 2 count as a "one" end here, and 1 and 3 as a "many" end below. Any
// other code is neither, which keeps its link out of the orientation figures.
bool isOne(int card)
{
    return card == 0 || card == 2;
}

bool isMany(int card)
{
    return card == 1 || card == 3;
}

} // namespace

// Entries are appended without clearing the lists, so callers should pass empty ones. Missing
// fields do not fail the read; they take the defaults of the JSON conversions.
bool readTruth(const QString &path, QList<TruthEntity> &entities, QList<TruthLink> &links)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    for (const QJsonValue &value : document.object().value(QLatin1String("entities")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonArray r = object.value(QLatin1String("rect")).toArray();
        TruthEntity entity;
        entity.title = object.value(QLatin1String("title")).toString();
        // The array holds x, y, width and height; reading past the end of a short array yields 0
        // for the missing numbers.
        entity.rect = QRectF(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble());
        for (const QJsonValue &row : object.value(QLatin1String("rows")).toArray()) {
            const QJsonObject o = row.toObject();
            entity.rows.append({o.value(QLatin1String("name")).toString(), o.value(QLatin1String("primaryKey")).toBool(),
                                o.value(QLatin1String("foreignKey")).toBool()});
        }
        entities.append(entity);
    }
    for (const QJsonValue &value : document.object().value(QLatin1String("relationships")).toArray()) {
        const QJsonObject o = value.toObject();
        // A missing end becomes -1, an index no box has, so that scorePicture leaves the link out
        // of its totals instead of taking it for box 0.
        links.append({o.value(QLatin1String("from")).toInt(-1), o.value(QLatin1String("to")).toInt(-1),
                      o.value(QLatin1String("startCard")).toInt(), o.value(QLatin1String("endCard")).toInt(),
                      o.value(QLatin1String("underBox")).toBool()});
    }
    return true;
}

// Counts are summed rather than percentages averaged, so larger pictures weigh more: 1 of 2 and 8
// of 8 give 9 of 10, or 90%, not 75%. A new counter must be added here too, or it is lost from the
// sums.
void Figures::add(const Figures &o)
{
    truthEntities += o.truthEntities;
    matchedEntities += o.matchedEntities;
    spuriousBoxes += o.spuriousBoxes;
    titles += o.titles;
    truthRows += o.truthRows;
    rowsFound += o.rowsFound;
    truthKeys += o.truthKeys;
    keysFound += o.keysFound;
    truthLinks += o.truthLinks;
    linksFound += o.linksFound;
    truthLinksInSight += o.truthLinksInSight;
    linksInSightFound += o.linksInSightFound;
    orientable += o.orientable;
    oriented += o.oriented;
    linksMade += o.linksMade;
    wrongLinks += o.wrongLinks;
    wrongBetweenFound += o.wrongBetweenFound;
    endsRead += o.endsRead;
    wrongKeys += o.wrongKeys;
}

double Figures::entities() const { return share(matchedEntities, truthEntities); }
double Figures::titleShare() const { return share(titles, truthEntities); }
double Figures::attributeNames() const { return share(rowsFound, truthRows); }
double Figures::keys() const { return share(keysFound, truthKeys); }
double Figures::links() const { return share(linksFound, truthLinks); }
double Figures::linksInSight() const { return share(linksInSightFound, truthLinksInSight); }
double Figures::orientedShare() const { return share(oriented, orientable); }
double Figures::endsShare() const { return share(endsRead, linksFound); }

// Box indices tie the steps together: match maps a truth index to a recognised index, and that
// second index selects from both result.entities and boxes. On failure figures is left untouched.
bool scorePicture(const QString &picturePath, const QString &truthPath, Figures *figures, QString *failure)
{
    QList<TruthEntity> truth;
    QList<TruthLink> truthLinks;
    if (!readTruth(truthPath, truth, truthLinks)) {
        *failure = QStringLiteral("cannot read the truth file %1").arg(truthPath);
        return false;
    }
    // The totals are filled in before recognition, so an import that fails still reports what
    // there was to find.
    Figures f;
    f.truthEntities = int(truth.size());
    for (const TruthEntity &entity : truth) {
        f.truthRows += int(entity.rows.size());
        // A row that is both a primary and a foreign key counts as two keys.
        for (const TruthRow &row : entity.rows)
            f.truthKeys += int(row.primaryKey) + int(row.foreignKey);
    }
    for (const TruthLink &link : truthLinks) {
        // Links that point outside the entity list could not be found by any import, so they do
        // not enter the totals.
        if (link.from >= 0 && link.to >= 0 && link.from < truth.size() && link.to < truth.size()) {
            ++f.truthLinks;
            f.truthLinksInSight += link.underBox ? 0 : 1;
        }
    }

    const RecognizedDiagram result = recognizeImageFile(picturePath);
    ERScene scene;
    QList<EntityItem *> boxes;
    if (!result.entities.isEmpty()) {
        const QJsonObject document = buildRecognizedDiagramJson(result);
        if (scene.loadFromJson(document))
            boxes = joinRecognizedLinks(&scene, result, document);
    }
    // The two lists must run in parallel for the indexing below. When loading fails boxes stays
    // empty, and the picture scores the truth totals with nothing found; that is a result, not an
    // error, hence true.
    if (boxes.size() != result.entities.size()) {
        *figures = f;
        return true;
    }

    QList<QRectF> truthRects;
    for (const TruthEntity &entity : truth)
        truthRects.append(entity.rect);
    QList<QRectF> recognisedRects;
    for (const RecognizedEntity &entity : result.entities)
        recognisedRects.append(entity.rect);
    const QHash<int, int> match = matchBoxes(truthRects, recognisedRects);
    f.matchedEntities = int(match.size());
    f.spuriousBoxes = int(result.entities.size() - match.size());
    // Testing the category first avoids building the list of matched indices when nothing will be
    // logged.
    if (lcAccuracyText().isDebugEnabled()) {
        const QList<int> matched = match.values();
        for (qsizetype i = 0; i < result.entities.size(); ++i) {
            if (!matched.contains(int(i)))
                qCDebug(lcAccuracyText) << "spurious box" << result.entities.at(i).rect << result.entities.at(i).title;
        }
    }

    for (auto it = match.cbegin(); it != match.cend(); ++it) {
        const TruthEntity &expected = truth.at(it.key());
        const RecognizedEntity &recognised = result.entities.at(it.value());
        const EntityItem *box = boxes.at(it.value());
        // The title is taken from the imported box, so it covers import as well as recognition,
        // whereas the row names below come straight from the recognition result.
        if (box && box->title() == expected.title)
            ++f.titles;
        else
            qCDebug(lcAccuracyText) << "title" << expected.title << "read" << (box ? box->title() : QString());
        // Each recognised attribute can satisfy one truth row. If the truth has two rows of the
        // same name and one was read, rowsFound grows by one.
        QList<bool> used(recognised.attributes.size(), false);
        for (const TruthRow &row : expected.rows) {
            for (qsizetype i = 0; i < recognised.attributes.size(); ++i) {
                if (!used.at(i) && recognised.attributes.at(i).name == row.name) {
                    used[i] = true;
                    ++f.rowsFound;
                    break;
                }
            }
            // Logs names that were not read at all; a repeated name whose reading is already used
            // up is not reported here.
            if (!std::any_of(recognised.attributes.cbegin(), recognised.attributes.cend(),
                             [&](const RecognizedAttribute &a) { return a.name == row.name; })) {
                QStringList read;
                for (const RecognizedAttribute &a : recognised.attributes)
                    read.append(a.name);
                qCDebug(lcAccuracyText) << "name" << expected.title << row.name << "missed; read" << read;
            }
            // Key flags are checked on the imported box. A row absent there adds no found or wrong
            // key, but its keys remain in truthKeys and so lower the share.
            const int inBox = box ? rowNamed(box, row.name) : -1;
            if (inBox < 0)
                continue;
            // The two flags score separately: a row that is both, but flagged just as primary,
            // earns one of its two keys.
            if (row.primaryKey && box->isAttributePrimaryKey(inBox))
                ++f.keysFound;
            if (row.foreignKey && box->isAttributeForeignKey(inBox))
                ++f.keysFound;
            if ((row.primaryKey && !box->isAttributePrimaryKey(inBox)) || (row.foreignKey && !box->isAttributeForeignKey(inBox)))
                qCDebug(lcAccuracyText) << "key" << expected.title << row.name << "missed:"
                                        << (row.primaryKey ? "primary" : "foreign");
            // Counts rows, not flags: a plain row flagged as both primary and foreign adds one.
            if ((!row.primaryKey && box->isAttributePrimaryKey(inBox))
                || (!row.foreignKey && box->isAttributeForeignKey(inBox))) {
                ++f.wrongKeys;
                const bool primary = box->isAttributePrimaryKey(inBox);
                const bool foreign = box->isAttributeForeignKey(inBox);
                qCDebug(lcAccuracyText) << "key" << expected.title << row.name << "read as"
                                        << (primary && foreign ? "primary and foreign" : primary ? "primary" : "foreign");
            }
        }
    }

    // The reverse of match, from scene box to truth index. Spurious boxes are not in it and come
    // back as -1 in the lookups below.
    QHash<const EntityItem *, int> truthOfBox;
    for (auto it = match.cbegin(); it != match.cend(); ++it)
        truthOfBox.insert(boxes.at(it.value()), it.key());
    QSet<QPair<int, int>> related;
    // The smaller index goes first, so a link from 4 to 2 is stored as (2, 4) and found whichever
    // way the imported edge runs.
    for (const TruthLink &link : truthLinks)
        related.insert({std::min(link.from, link.to), std::max(link.from, link.to)});
    // (from, to) of every edge, with its start and end cardinality
    QHash<QPair<const EntityItem *, const EntityItem *>, QPair<int, int>> edges;
    for (QGraphicsItem *item : scene.items()) {
        // The scene returns items of other kinds as well, and the type check is what makes the
        // static_cast below valid.
        if (item->type() != DiagramItemType::EdgeItem)
            continue;
        const auto *edge = static_cast<const EdgeItem *>(item);
        // The key keeps the direction, which the orientation check needs. A second edge with the
        // same ends in the same order replaces the first one's cardinalities, though linksMade
        // still counts both.
        edges.insert({edge->from, edge->to}, {edge->startCard, edge->endCard});
        if (!edge->from || !edge->to)
            continue;
        ++f.linksMade;
        const int from = truthOfBox.value(edge->from, -1);
        const int to = truthOfBox.value(edge->to, -1);
        if (from < 0 || to < 0 || !related.contains({std::min(from, to), std::max(from, to)})) {
            ++f.wrongLinks;
            // Named by the truth's titles where the boxes matched, so a misread title does not hide which.
            const auto name = [&](int index, const EntityItem *box) {
                return index >= 0 ? truth.at(index).title : QStringLiteral("(unmatched %1)").arg(box->title());
            };
            qCDebug(lcAccuracyLinks) << "wrong" << name(from, edge->from) << name(to, edge->to);
        }
        // The narrower case, in which both boxes are in the truth but unrelated; edges that touch
        // a spurious box count in wrongLinks alone.
        if (from >= 0 && to >= 0 && !related.contains({std::min(from, to), std::max(from, to)}))
            ++f.wrongBetweenFound;
    }
    for (const TruthLink &link : truthLinks) {
        // A link whose box was not matched is not found, yet it stays in truthLinks, so a lost box
        // also costs its links.
        if (!match.contains(link.from) || !match.contains(link.to))
            continue;
        const EntityItem *from = boxes.at(match.value(link.from));
        const EntityItem *to = boxes.at(match.value(link.to));
        // Either direction counts as found; which one it was matters for the cardinalities and the
        // orientation below.
        const bool forward = edges.contains({from, to});
        const bool backward = edges.contains({to, from});
        if (!forward && !backward) {
            qCDebug(lcAccuracyLinks) << "missed" << truth.at(link.from).title << truth.at(link.to).title
                                     << (link.underBox ? "under a box" : "");
            continue;
        }
        ++f.linksFound;
        f.linksInSightFound += link.underBox ? 0 : 1;
        const QPair<int, int> cards = forward ? edges.value({from, to}) : edges.value({to, from});
        // The truth's ends are swapped to follow a reversed edge. For a link from 2 to 5 with
        // codes 0 and 1, an edge from 5 to 2 should carry (1, 0).
        const QPair<int, int> drawn = forward ? QPair<int, int>(link.startCard, link.endCard)
                                              : QPair<int, int>(link.endCard, link.startCard);
        // A box's relationship with itself may be read either way round.
        if (cards == drawn || (link.from == link.to && cards == QPair<int, int>(drawn.second, drawn.first)))
            ++f.endsRead;
        else
            qCDebug(lcAccuracyLinks) << "ends" << truth.at(link.from).title << truth.at(link.to).title << "read"
                                     << cards << "drawn" << drawn;
        // Both lookups succeed for a box linked to itself, so it has no direction to judge.
        if (link.from == link.to)
            continue;
        // An edge counts as oriented when it runs from the "one" box to the "many" box. For a
        // truth link from 3 to 7 with codes 1 and 0, that is an edge from 7 to 3. Links with two
        // "one" or two "many" ends are left out.
        if (isOne(link.startCard) && isMany(link.endCard)) {
            ++f.orientable;
            f.oriented += forward ? 1 : 0;
        } else if (isMany(link.startCard) && isOne(link.endCard)) {
            ++f.orientable;
            f.oriented += backward ? 1 : 0;
        }
    }
    *figures = f;
    return true;
}

QString describe(const Figures &f)
{
    // Formats one figure with one decimal, for example "titles 90.0% (9/10)".
    const auto figure = [](const char *name, double value, int part, int whole) {
        return QStringLiteral("%1 %2% (%3/%4)").arg(QLatin1String(name)).arg(value, 0, 'f', 1).arg(part).arg(whole);
    };
    // The bracketed remarks on links appear just when their counts differ from the main ones, so
    // they are absent when they would add nothing.
    return QStringList{figure("entities", f.entities(), f.matchedEntities, f.truthEntities)
                           + QStringLiteral(" +%1 spurious").arg(f.spuriousBoxes),
                       figure("titles", f.titleShare(), f.titles, f.truthEntities),
                       figure("attribute names", f.attributeNames(), f.rowsFound, f.truthRows),
                       figure("keys", f.keys(), f.keysFound, f.truthKeys),
                       figure("links", f.links(), f.linksFound, f.truthLinks)
                           + (f.truthLinksInSight == f.truthLinks
                                  ? QString()
                                  : QStringLiteral(" (of the lines drawn whole %1% (%2/%3))")
                                        .arg(f.linksInSight(), 0, 'f', 1)
                                        .arg(f.linksInSightFound)
                                        .arg(f.truthLinksInSight)),
                       figure("oriented", f.orientedShare(), f.oriented, f.orientable),
                       figure("ends", f.endsShare(), f.endsRead, f.linksFound),
                       QStringLiteral("wrong links %1 of %2").arg(f.wrongLinks).arg(f.linksMade)
                           + (f.wrongBetweenFound == f.wrongLinks
                                  ? QString()
                                  : QStringLiteral(" (%1 between boxes found)").arg(f.wrongBetweenFound)),
                       QStringLiteral("wrong keys %1").arg(f.wrongKeys)}
        .join(QLatin1String(", "));
}

} // namespace imageaccuracy
