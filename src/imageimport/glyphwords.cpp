// Lines in proportional sans-serif faces read word by word at their own size.
#include "glyphwords.h"

#include "bitcounting.h"
#include "glyphtemplatecache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>

Q_LOGGING_CATEGORY(lcWords, "velmora.imageimport.text.words", QtWarningMsg)

namespace {

constexpr QLatin1StringView WordCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,()");
constexpr double PointSize = 10.0;
constexpr int Phases = 4;
constexpr int DrawOrigin = 12;
constexpr int DrawWidth = 120;
constexpr QRgb White = 0xffffffff;
// The faces a picture of boxes is most often drawn in besides the application's own
// monospace: the two common on Linux desktops (standing in for Verdana and Arial) and the
// application's interface face; last the application's own monospace, whose lines the cell
// reader could not place on their grid (small text).
constexpr std::array<const char *, 4> Families = {"DejaVu Sans", "Liberation Sans", "Inter", "JetBrains Mono"};
constexpr int EntityFontFamily = 3;
constexpr std::array<WordStyle, 4> Styles = {WordStyle::Regular, WordStyle::Bold, WordStyle::Italic,
                                             WordStyle::BoldItalic};
// How well a line must fit a face for the face to be taken for the picture, and later lines
// at its size.
constexpr double AcceptedMisfit = 0.15;
constexpr double AcceptedAtKnownFace = 0.25;
// A word fitting this loosely is tried a row or two off the line's baseline too, and taken
// there where it fits clearly better.
constexpr double LooseWordFit = 0.3;
constexpr double ShiftedWordMargin = 0.7;
// A line fitting the picture's face this loosely may show the face was taken for a like one.
constexpr double LooseKnownFit = 0.2;
constexpr double RecheckMargin = 0.75;
constexpr double PlainlyRegular = 0.08;
// How far a line's size may lie from what the height of its small letters tells.
constexpr double SizeLatitude = 0.12;
constexpr int SearchStep = 4;
constexpr int LinesRefining = 4;
constexpr double RefinedMargin = 0.9;
constexpr int InkLevels[] = {80, 112, 128, 144, 176};
constexpr size_t RefinedFamilies = 2;
// How much lighter than the stem and the dot above it the row between them must be for a
// stem read as l or I to be an i whose dot ran into it when thresholded.
constexpr double DottedGap = 0.12;
// A stem read as i that shows no lighter row at all there is an l.
constexpr double UnbrokenStem = 0.04;
// Drawn smaller than its face's own size, an underscore falls across two rows and comes out
// lighter than the letters: on one row or the two together, a quarter as dark as the ink.
constexpr double FaintInk = 0.25;
// It lies within this many rows below the baseline, under nearly all of the gap it fills.
constexpr int UnderscoreDepth = 3;
constexpr double UnderscoreCover = 0.8;
// How much lighter and heavier than a line's level its characters are also tried.
constexpr int InkSpread = 16;
constexpr int MiddleInk = 128;

QFont wordFont(const QString &family, WordStyle style)
{
    QFont font(family);
    font.setPointSizeF(PointSize);
    font.setWeight(style == WordStyle::Bold || style == WordStyle::BoldItalic ? QFont::Bold : QFont::Normal);
    font.setItalic(style == WordStyle::Italic || style == WordStyle::BoldItalic);
    return font;
}

// Ink rows of a drawn character (first, last), -1 when blank.
std::pair<int, int> inkRowsOf(const QImage &image, int inkBelow)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < inkBelow) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

// A place in the dynamic reading of a word: the best way to have read up to a column.
struct Step
{
    int cost = std::numeric_limits<int>::max();
    int inked = 0;
    int from = -1;
    int glyph = -1;
    int count = 0;
};

struct WordFit
{
    QString text;
    std::vector<QPair<int, int>> spans;  // as FaceReading::spans
    int differing = 0;
    int inked = 0;
};

class WordMatcher
{
public:
    // unknown: the pixels of the line whose ink an erased underline took, where no character
    // is held to what it drew (none where null).
    WordMatcher(const LineBits &bits, const LineBits *unknown, int baseline, const WordFace &face)
        : m_bits(bits), m_unknown(unknown), m_face(face), m_shift(baseline - face.baseline)
        , m_penalty(std::max(2, face.smallHeight / 2))
        , m_overlap(face.slanted ? std::max(2, face.smallHeight / 2) : 1)
        , m_spaceGap(face.slanted ? std::max(2, int(std::lround(0.7 * face.space)))
                                  : std::max(3, int(std::lround(face.space))))
    {
    }

    // The characters whose inked parts, laid side by side (touching, a column or two apart
    // or overlapping by a column, slanted ones by more), best cover columns left..right.
    // Where two lie a space apart, a space is read between them (slanted words stand closer
    // than the columns between them tell).
    VELMORA_COUNTS_BITS
    WordFit read(int left, int right, const std::vector<bool> &inked, bool withoutCapitalI = false) const
    {
        const int span = right - left + 1;
        std::vector<Step> steps(size_t(span) + 1);
        steps[0].cost = 0;
        Step end;
        int endColumn = -1;
        const size_t rows = size_t(m_face.lastRow - m_face.firstRow + 1);
        std::vector<quint64> window(rows);
        std::vector<quint64> known(rows, ~quint64(0));
        for (int x = left; x <= right; ++x) {
            const Step &here = steps[size_t(x - left)];
            if (here.cost == std::numeric_limits<int>::max() || !inked[size_t(x)])
                continue;
            for (size_t r = 0; r < rows; ++r) {
                window[r] = m_bits.window(m_face.firstRow + int(r) + m_shift, x);
                if (m_unknown)
                    known[r] = ~m_unknown->window(m_face.firstRow + int(r) + m_shift, x);
            }
            for (size_t g = 0; g < m_face.glyphs.size(); ++g) {
                const WordFace::Glyph &glyph = m_face.glyphs[g];
                const int last = x + glyph.width - 1;
                if (last > right || (withoutCapitalI && glyph.character == u'I'))
                    continue;
                // Stops, commas and hyphens stand apart from the letters around them.
                if (glyph.punctuation && ((x > left && inked[size_t(x - 1)]) || (last < right && inked[size_t(last + 1)])))
                    continue;
                // The word ends with this character, or goes on where the ink does.
                int next = last + 1;
                while (next <= right && !inked[size_t(next)])
                    ++next;
                // Each character costs a little more than its misfit: a letter is otherwise
                // as cheaply read as two narrow ones (r and a full stop) covering it.
                // A lighter or heavier shape than the face's own costs a character more: it is
                // for strokes drawn unlike, not for two narrow characters in one (rn for m).
                const int least = here.cost + (glyph.spread ? 2 : 1) * m_penalty;
                // A misfit that reaches what every place the character leads to already costs
                // can improve none of them: the comparison stops there.
                const int bound = next > right ? end.cost : costToBeat(steps, left, right, x, last, next, inked);
                if (least >= bound)
                    continue;
                const quint64 mask = glyph.width >= 64 ? ~quint64(0) : (quint64(1) << glyph.width) - 1;
                // A pixel that differs next to ink of the other counts once, one farther off
                // twice: strokes thresholded a pixel heavier or lighter than drawn still fit.
                int differing = 0;
                int either = 0;
                for (size_t r = 0; r < rows && least + differing < bound; ++r) {
                    const quint64 seen = window[r] & mask;
                    const quint64 drawn = glyph.rows[r] & known[r];
                    const quint64 nearSeen = seen | (seen << 1) | (seen >> 1);
                    const quint64 nearDrawn = drawn | (drawn << 1) | (drawn >> 1);
                    differing += qPopulationCount(seen ^ drawn)
                        + qPopulationCount((drawn & ~nearSeen) | (seen & ~nearDrawn));
                    either += 2 * qPopulationCount(seen | drawn);
                }
                const int cost = least + differing;
                if (cost >= bound)
                    continue;
                const int union_ = here.inked + either;
                if (next > right) {
                    if (cost < end.cost) {
                        end = {cost, union_, x, int(g), here.count + 1};
                        endColumn = x;
                    }
                    continue;
                }
                forEachFollowing(x, last, next, right, inked, [&](int to) {
                    Step &there = steps[size_t(to - left)];
                    if (cost < there.cost)
                        there = {cost, union_, x, int(g), here.count + 1};
                });
                if (const int beyond = columnOver(last, next, right, inked); beyond >= 0) {
                    int over = 0;
                    for (size_t r = 0; r < rows; ++r)
                        over += 2 * qPopulationCount(window[r] >> glyph.width & 1);
                    Step &there = steps[size_t(beyond - left)];
                    if (cost + over < there.cost)
                        there = {cost + over, union_ + over, x, int(g), here.count + 1};
                }
            }
        }
        WordFit fit;
        if (endColumn < 0)
            return fit;
        // The cost of each character is kept: of two readings that fit about as well, the one
        // in fewer characters is the likelier.
        fit.differing = end.cost;
        fit.inked = end.inked;
        std::vector<std::pair<int, int>> placed;  // first column and glyph, last first
        for (Step step = end; step.glyph >= 0;) {
            placed.emplace_back(step.from, step.glyph);
            if (step.from <= left)
                break;
            step = steps[size_t(step.from - left)];
        }
        std::reverse(placed.begin(), placed.end());
        QString text;
        for (size_t i = 0; i < placed.size(); ++i) {
            const WordFace::Glyph &glyph = m_face.glyphs[size_t(placed[i].second)];
            if (i > 0) {
                const int previousEnd = placed[i - 1].first + m_face.glyphs[size_t(placed[i - 1].second)].width;
                // Upright characters a space apart show it in blank columns too: a character
                // read in a lighter shape than drawn is narrower and seems to stand apart.
                int blank = 0;
                while (!m_face.slanted && blank < m_spaceGap && placed[i].first - blank - 1 >= left
                       && !inked[size_t(placed[i].first - blank - 1)])
                    ++blank;
                // An underscore joins the words of a name: a slanted one may stand a space
                // from the letter beside it.
                const bool joined = glyph.character == u'_'
                    || m_face.glyphs[size_t(placed[i - 1].second)].character == u'_';
                if (!joined && placed[i].first - previousEnd >= m_spaceGap && (m_face.slanted || blank >= m_spaceGap)) {
                    text.append(u' ');
                    fit.spans.emplace_back(-1, 0);
                }
            }
            text.append(glyph.character);
            fit.spans.emplace_back(placed[i].first, glyph.width);
        }
        // No name begins with a stop or a comma: such a mark is what is left of a rule.
        while (!text.isEmpty() && (text.front() == u'.' || text.front() == u',')) {
            text.remove(0, 1);
            fit.spans.erase(fit.spans.begin());
        }
        fit.text = text;
        return fit;
    }

private:
    // Each inked column a word may go on from after a character over columns x to last:
    // touching it, a column or two apart or overlapping it, or where the ink goes on (next).
    template<typename Visit>
    void forEachFollowing(int x, int last, int next, int right, const std::vector<bool> &inked, Visit visit) const
    {
        for (int to = last - m_overlap; to <= next; to = to < last ? to + 1 : next) {
            if (to > x && to <= right && inked[size_t(to)])
                visit(to);
            if (to == next)
                break;
        }
    }

    // The dearest of the places a character from column x to last leads to (next being where
    // the ink goes on): a dearer reading of it improves none.
    int costToBeat(const std::vector<Step> &steps, int left, int right, int x, int last, int next,
                   const std::vector<bool> &inked) const
    {
        int dearest = 0;
        forEachFollowing(x, last, next, right, inked,
                         [&](int to) { dearest = std::max(dearest, steps[size_t(to - left)].cost); });
        if (const int beyond = columnOver(last, next, right, inked); beyond >= 0)
            dearest = std::max(dearest, steps[size_t(beyond - left)].cost);
        return dearest;
    }

    // A letter drawn a column wider than its template leaves that column over: the inked
    // column after it, where the word may go on too; -1 where there is none.
    static int columnOver(int last, int next, int right, const std::vector<bool> &inked)
    {
        return next == last + 1 && next + 1 <= right && inked[size_t(next + 1)] ? next + 1 : -1;
    }

    const LineBits &m_bits;
    const LineBits *m_unknown;
    const WordFace &m_face;
    int m_shift;
    int m_penalty;
    int m_overlap;
    int m_spaceGap;
};

bool mostlySmallLetters(const QString &text)
{
    int small = 0;
    int capitals = 0;
    for (QChar c : text) {
        small += c.isLower();
        capitals += c.isUpper();
    }
    return small > capitals;
}

// Whether a face at a size shows small letters as high as a line's.
bool smallHeightAgrees(int faceHeight, int smallHeight)
{
    return std::abs(faceHeight - smallHeight) <= std::max(1, smallHeight / 8);
}

FaceReading readInStyles(const QImage &line, int baseline, QPair<int, int> core, const std::vector<bool> &underlined,
                         GlyphTemplateCache &cache, int family, int scaleKey, int ink, int spread = 0,
                         bool wordsOffBaseline = false)
{
    FaceReading best;
    for (WordStyle style : Styles) {
        FaceReading reading = readWordLine(line, baseline, core, underlined,
                                           cache.wordFace(family, style, scaleKey, ink, spread), wordsOffBaseline);
        if (best.text.isEmpty() || (!reading.text.isEmpty() && reading.differing < best.differing))
            best = std::move(reading);
        if (style == WordStyle::Regular && best.misfit <= PlainlyRegular)
            break;
    }
    return best;
}

// The scale of the monospaced face that the pitch of the lines read so far tells, this one
// added (read near the scale found); 0 while none has shown its pitch.
int scaleOfPitch(GlyphTemplateCache &cache, const QImage &line, QPair<int, int> core, int scaleKey)
{
    const double advance = QFontMetricsF(wordFont(wordFamilyName(int(EntityFontFamily)), WordStyle::Regular))
                               .horizontalAdvance(QLatin1Char('x'));
    const double pitch = monospacedPitch(line, core, advance * scaleKey / CellScaleSteps);
    if (pitch > 0) {
        cache.wordPitchSum += pitch;
        ++cache.wordPitches;
    }
    if (cache.wordPitches == 0 || advance <= 0)
        return 0;
    return int(std::lround(cache.wordPitchSum / cache.wordPitches / advance * CellScaleSteps));
}

} // namespace

QString wordFamilyName(int family)
{
    return family >= 0 && size_t(family) < Families.size() ? QString::fromLatin1(Families[size_t(family)]) : QString();
}

bool isEntityFontFamily(int family)
{
    return family == EntityFontFamily;
}

WordFace::WordFace(const QString &family, WordStyle style, int scaleKey, int inkBelow, int spread, bool lightOnDark)
{
    const double scale = scaleKey / double(CellScaleSteps);
    const QFont font = wordFont(family, style);
    const QFontMetricsF metrics(font);
    slanted = font.italic();
    space = metrics.horizontalAdvance(QLatin1Char(' ')) * scale;
    const int drawnBaseline = int(std::ceil(metrics.ascent() * scale)) + 2;
    const int height = drawnBaseline + int(std::ceil(metrics.descent() * scale)) + 3;
    struct Drawn
    {
        QChar character;
        int left;
        int right;
        std::vector<quint64> rows;
        bool spread;
    };
    std::vector<Drawn> drawn;
    // Strokes of one line come out of thresholding unlike (thin ones lighter than bars): with
    // a spread, each character is also inked a level lighter and heavier.
    std::vector<int> levels{inkBelow};
    if (spread > 0)
        levels.insert(levels.end(), {inkBelow - spread, inkBelow + spread});
    for (int phase = 0; phase < Phases; ++phase) {
        for (QChar character : WordCharacters) {
            const QImage image = drawnScaledCharacter(character, font, scale, QSize(DrawWidth, height),
                                                      DrawOrigin + double(phase) / Phases, drawnBaseline,
                                                      lightOnDark);
            // Pixels the drawing left white are ink at no level: only the rest is looked at.
            QRect drawnArea;
            for (int y = 0; y < height; ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                const auto first = std::find_if(row, row + DrawWidth, [](QRgb pixel) { return pixel != White; });
                if (first == row + DrawWidth)
                    continue;
                const auto last = std::find_if(std::make_reverse_iterator(row + DrawWidth),
                                               std::make_reverse_iterator(first),
                                               [](QRgb pixel) { return pixel != White; });
                drawnArea |= QRect(QPoint(int(first - row), y), QPoint(int(last.base() - row) - 1, y));
            }
            for (int level : levels) {
                int left = DrawWidth;
                int right = -1;
                for (int y = drawnArea.top(); y <= drawnArea.bottom(); ++y) {
                    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                    for (int x = drawnArea.left(); x <= drawnArea.right(); ++x) {
                        if (qGray(row[x]) < level) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                    }
                }
                if (right < 0 || right - left + 1 > 64)
                    continue;
                std::vector<quint64> rows(size_t(height), 0);
                for (int y = drawnArea.top(); y <= drawnArea.bottom(); ++y) {
                    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                    for (int x = left; x <= right; ++x) {
                        if (qGray(row[x]) < level)
                            rows[size_t(y)] |= quint64(1) << (x - left);
                    }
                }
                if (phase == 0 && level == inkBelow && (character == u'x' || character == u'd')) {
                    const auto [top, bottom] = inkRowsOf(image, level);
                    if (character == u'x') {
                        baseline = bottom;
                        smallHeight = bottom - top + 1;
                    } else {
                        tallHeight = top;  // finished below, once the baseline is known
                    }
                }
                drawn.push_back({character, left, right, std::move(rows), level != inkBelow});
            }
        }
    }
    tallHeight = baseline - tallHeight + 1;
    firstRow = height;
    for (const Drawn &d : drawn) {
        for (int y = 0; y < height; ++y) {
            if (d.rows[size_t(y)]) {
                firstRow = std::min(firstRow, y);
                lastRow = std::max(lastRow, y);
            }
        }
    }
    // The lighter and heavier shapes come after those at the face's own level, and only where
    // no other character takes the same shape: a heavier i, its dot run into the stem, is l.
    std::stable_partition(drawn.begin(), drawn.end(), [](const Drawn &d) { return !d.spread; });
    for (const Drawn &d : drawn) {
        Glyph glyph{d.character, d.right - d.left + 1, 0, false, d.spread,
                    {d.rows.begin() + firstRow, d.rows.begin() + lastRow + 1}};
        glyph.punctuation = QStringView(u".,-").contains(d.character);
        for (quint64 row : glyph.rows)
            glyph.inked += qPopulationCount(row);
        // The same shape at another fraction of a pixel only repeats the comparison.
        const bool repeated = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph &other) {
            return other.character == glyph.character && other.width == glyph.width && other.rows == glyph.rows;
        });
        const bool ambiguous = d.spread && std::any_of(drawn.begin(), drawn.end(), [&](const Drawn &other) {
            return other.character != d.character && other.right - other.left == d.right - d.left
                && other.rows == d.rows;
        });
        if (!repeated && !ambiguous)
            glyphs.push_back(std::move(glyph));
    }
}

FaceReading readWordLine(const QImage &line, int baseline, QPair<int, int> core, const std::vector<bool> &underlined,
                         const WordFace &face, bool wordsOffBaseline)
{
    FaceReading reading;
    if (line.isNull() || face.glyphs.empty() || face.smallHeight <= 0)
        return reading;
    // Columns count as inked by any row the face reaches: an underscore may lie below the
    // rows the line was found in.
    const int top = std::max(0, std::min(core.first, face.firstRow + baseline - face.baseline));
    const int bottom = std::min(line.height() - 1, std::max(core.second, face.lastRow + baseline - face.baseline));
    const std::vector<bool> inked = inkedColumns(line, top, bottom);
    const auto isUnderlined = [&](int from, int to) {
        if (underlined.empty() || from < 0 || to >= int(underlined.size()))
            return false;
        return std::all_of(underlined.begin() + from, underlined.begin() + to + 1, [](bool u) { return u; });
    };
    // Words lie apart by about a space; letters of a word by a column or two.
    const int wordGap = std::max(3, int(std::lround(face.space)));
    const LineBits bits(line);
    std::optional<LineBits> unknown;
    if (!underlined.empty())
        unknown.emplace(line, ErasedInk);
    const LineBits *erased = unknown ? &*unknown : nullptr;
    const WordMatcher matcher(bits, erased, baseline, face);
    int differing = 0;
    int union_ = 0;
    int previousRight = -1;
    // A word may stand a row or two off the line's baseline: another tool draws the cells of a
    // row apart, an underlined one raised over its underline. A word fitting poorly is also
    // tried there.
    std::vector<WordMatcher> shifted;
    const auto readWord = [&](int x, int right, bool withoutCapitalI = false) {
        WordFit word = matcher.read(x, right, inked, withoutCapitalI);
        if (!wordsOffBaseline || word.text.isEmpty() || word.differing <= LooseWordFit * word.inked)
            return word;
        if (shifted.empty()) {
            for (int shift : {-1, 1, -2, 2})
                shifted.emplace_back(bits, erased, baseline + shift, face);
        }
        for (const WordMatcher &other : shifted) {
            WordFit fit = other.read(x, right, inked, withoutCapitalI);
            if (!fit.text.isEmpty() && fit.differing * word.inked < word.differing * fit.inked * ShiftedWordMargin)
                word = std::move(fit);
        }
        return word;
    };
    for (const auto &[x, right] : columnRuns(inked, wordGap)) {
        WordFit word = readWord(x, right);
        if (word.text.contains(u'I') && mostlySmallLetters(word.text)) {
            // In many sans-serif faces I is the stem of l, and of i where the dot has run into
            // it; among small letters it is one of those.
            WordFit small = readWord(x, right, true);
            if (!small.text.isEmpty())
                word = std::move(small);
        }
        if (!reading.text.isEmpty()) {
            // Under an underline the underscores between the words of a name are lost in it;
            // a gap no wider than two characters there is one.
            const bool hidden = x - previousRight <= 3 * face.space + 2 && isUnderlined(previousRight, x);
            reading.text.append(hidden ? u'_' : u' ');
            reading.spans.emplace_back(-1, 0);
        }
        reading.text.append(word.text);
        reading.spans.insert(reading.spans.end(), word.spans.begin(), word.spans.end());
        if (word.text.isEmpty()) {
            // Nothing covers the word: it counts as wholly misread.
            int ink = 0;
            for (int c = x; c <= right; ++c) {
                for (int y = top; y <= bottom; ++y)
                    ink += line.constScanLine(y)[c] == 0;
            }
            differing += ink;
            union_ += ink;
        }
        differing += word.differing;
        union_ += word.inked;
        previousRight = right;
    }
    // Blanks left by words nothing covered collapse as simplified() would, their spans with them.
    QString text;
    std::vector<QPair<int, int>> spans;
    for (qsizetype i = 0; i < reading.text.size(); ++i) {
        const bool blank = reading.text.at(i) == u' ';
        if (blank && (text.isEmpty() || text.back() == u' '))
            continue;
        text.append(reading.text.at(i));
        spans.push_back(reading.spans[size_t(i)]);
    }
    if (!text.isEmpty() && text.back() == u' ') {
        text.chop(1);
        spans.pop_back();
    }
    reading.text = text;
    reading.spans = std::move(spans);
    reading.misfit = union_ == 0 ? 1.0 : double(differing) / union_;
    reading.differing = differing;
    return reading;
}

namespace {

// Every face tried on a line at the sizes its small letters tell; the one fitting best is
// taken for the picture where it fits as a searched face must.
FaceReading searchFaces(const QImage &line, int baseline, QPair<int, int> core, int smallHeight,
                        const std::vector<bool> &underlined, GlyphTemplateCache &cache,
                        double accepted = AcceptedMisfit)
{
    // The best reading of each face at the middle ink level, with its scale.
    std::array<std::pair<FaceReading, int>, Families.size()> ofFamily;
    for (size_t family = 0; family < Families.size(); ++family) {
        const QString name = QString::fromLatin1(Families[family]);
        const double xHeight = QFontMetricsF(wordFont(name, WordStyle::Regular)).xHeight();
        if (xHeight <= 0)
            continue;
        const double expected = smallHeight / xHeight * CellScaleSteps;
        // Sizes on one grid for every line, so that the size a picture was drawn at (its own
        // 100 % above all) is among them.
        const int first = SearchStep * int(std::floor(expected * (1 - SizeLatitude) / SearchStep));
        const int last = SearchStep * int(std::ceil(expected * (1 + SizeLatitude) / SearchStep));
        for (int scaleKey = std::max(first, CellScaleSteps / 3); scaleKey <= std::min(last, CellScaleSteps * 4);
             scaleKey += SearchStep) {
            for (WordStyle style : {WordStyle::Regular, WordStyle::Bold}) {
                const WordFace &face = cache.wordFace(int(family), style, scaleKey, MiddleInk);
                if (!smallHeightAgrees(face.smallHeight, smallHeight))
                    continue;
                FaceReading reading = readWordLine(line, baseline, core, underlined, face);
                if (!reading.text.isEmpty() && reading.misfit < ofFamily[family].first.misfit)
                    ofFamily[family] = {std::move(reading), scaleKey};
            }
        }
    }
    // The two faces that fit best at the middle level are tried at the other levels (the
    // second only where it fits about as well as a face may): a face drawn heavier may fit a
    // heavy line best there and another face at its own level.
    std::array<size_t, Families.size()> order;
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ofFamily[a].first.misfit < ofFamily[b].first.misfit; });
    FaceReading best;
    int bestFamily = -1;
    int bestScale = 0;
    int bestInk = MiddleInk;
    for (size_t rank = 0; rank < RefinedFamilies; ++rank) {
        const size_t family = order[rank];
        if (ofFamily[family].first.text.isEmpty() || (rank > 0 && ofFamily[family].first.misfit > 2 * AcceptedMisfit))
            continue;
        const int scaleKey = ofFamily[family].second;
        if (ofFamily[family].first.misfit < best.misfit) {
            best = ofFamily[family].first;
            bestFamily = int(family);
            bestScale = scaleKey;
            bestInk = MiddleInk;
        }
        for (int ink : InkLevels) {
            if (ink == MiddleInk)
                continue;
            FaceReading reading = readInStyles(line, baseline, core, underlined, cache, int(family), scaleKey, ink);
            if (!reading.text.isEmpty() && reading.misfit < best.misfit) {
                best = std::move(reading);
                bestFamily = int(family);
                bestScale = scaleKey;
                bestInk = ink;
            }
        }
    }
    if (bestFamily >= 0) {
        // The size between the steps of the grid that fits best.
        const int found = bestScale;
        for (int scaleKey = found - SearchStep + 1; scaleKey < found + SearchStep; ++scaleKey) {
            if (scaleKey == found)
                continue;
            FaceReading reading = readInStyles(line, baseline, core, underlined, cache, bestFamily, scaleKey, bestInk);
            if (!reading.text.isEmpty() && reading.misfit < best.misfit) {
                best = std::move(reading);
                bestScale = scaleKey;
            }
        }
    }
    qCDebug(lcWords) << "searched faces: best" << (bestFamily >= 0 ? Families[size_t(bestFamily)] : "none")
                     << bestScale << "ink" << bestInk << "misfit" << best.misfit << best.text;
    // A line whose words stand off its baseline (an underlined name raised over its underline,
    // cells drawn apart) fits the face poorly there and well a row or two off.
    if (bestFamily >= 0 && best.misfit > accepted) {
        FaceReading offBaseline =
            readInStyles(line, baseline, core, underlined, cache, bestFamily, bestScale, bestInk, InkSpread, true);
        if (!offBaseline.text.isEmpty() && offBaseline.misfit < best.misfit)
            best = std::move(offBaseline);
    }
    if (bestFamily < 0 || best.misfit > accepted) {
        --cache.wordSearchesLeft;
        return FaceReading{QString(), best.misfit, best.differing, {}};
    }
    // In a monospaced face the pitch tells the size closer than how well one short line fits.
    if (size_t(bestFamily) == EntityFontFamily) {
        cache.wordPitches = 0;
        cache.wordPitchSum = 0;
        const int pitchScale = scaleOfPitch(cache, line, core, bestScale);
        qCDebug(lcWords) << "pitch scale" << pitchScale << "found" << bestScale;
        if (pitchScale > 0 && pitchScale != bestScale && std::abs(pitchScale - bestScale) <= 2 * SearchStep) {
            FaceReading reading = readInStyles(line, baseline, core, underlined, cache, bestFamily, pitchScale, bestInk);
            if (!reading.text.isEmpty()) {
                best = std::move(reading);
                bestScale = pitchScale;
            }
        }
    }
    cache.wordFamily = bestFamily;
    cache.wordScale = bestScale;
    cache.wordInk = bestInk;
    cache.wordRefinesLeft = LinesRefining;
    // The line the face was found on is read as later lines are, its characters also lighter
    // and heavier than its level.
    FaceReading spread = readInStyles(line, baseline, core, underlined, cache, bestFamily, bestScale, bestInk, InkSpread);
    if (!spread.text.isEmpty() && spread.misfit < best.misfit)
        best = std::move(spread);
    return best;
}

} // namespace

FaceReading readProportionalLine(const QImage &line, int baseline, QPair<int, int> core, int smallHeight,
                                 const std::vector<bool> &underlined, GlyphTemplateCache &cache)
{
    if (smallHeight <= 0)
        return FaceReading();
    // A line of a picture in the entity font that its grid could not place is read in that
    // font at the size the picture has shown.
    if (cache.wordFamily < 0 && cache.lastCellSize > 0) {
        cache.wordFamily = EntityFontFamily;
        cache.wordScale = cache.lastCellSize;
        cache.wordInk = cache.lastCellInk;
    }
    // Once a picture has shown its face and size, lines of that height are read in it, at the
    // picture's ink level and a level either side, each character also a little lighter and
    // heavier (thin strokes come out of thresholding lighter than bars).
    if (cache.wordFamily >= 0) {
        const WordFace &known = cache.wordFace(cache.wordFamily, WordStyle::Regular, cache.wordScale, cache.wordInk);
        if (smallHeightAgrees(known.smallHeight, smallHeight)) {
            FaceReading reading;
            int readInk = cache.wordInk;
            // The ink level of the line the face was found on, a level either side, and the
            // middle one.
            std::vector<int> inks{cache.wordInk, cache.wordInk - 2 * InkSpread, cache.wordInk + 2 * InkSpread};
            if (std::find(inks.begin(), inks.end(), MiddleInk) == inks.end())
                inks.push_back(MiddleInk);
            for (int ink : inks) {
                FaceReading other = readInStyles(line, baseline, core, underlined, cache, cache.wordFamily,
                                                 cache.wordScale, ink, InkSpread);
                if (reading.text.isEmpty() || (!other.text.isEmpty() && other.misfit < reading.misfit)) {
                    reading = std::move(other);
                    readInk = ink;
                }
                if (reading.misfit <= PlainlyRegular)
                    break;
            }
            // Words a row or two off the baseline are looked for on a line fitting loosely; they
            // keep a line the face would give up only where they fit as a searched face must.
            if (reading.misfit > AcceptedMisfit) {
                FaceReading offBaseline = readInStyles(line, baseline, core, underlined, cache, cache.wordFamily,
                                                       cache.wordScale, readInk, InkSpread, true);
                if (!offBaseline.text.isEmpty() && offBaseline.misfit < reading.misfit
                    && (reading.misfit <= AcceptedAtKnownFace || offBaseline.misfit <= AcceptedMisfit))
                    reading = std::move(offBaseline);
            }
            // The size found on one short line may be a little off: the next few lines may
            // move it where they fit clearly better or, in a monospaced face, to the pitch they
            // show together.
            const bool monospaced = size_t(cache.wordFamily) == EntityFontFamily;
            if (cache.wordRefinesLeft > 0 && monospaced) {
                --cache.wordRefinesLeft;
                // The pitch is measured to about a step: a step off is no reason to move.
                const int pitchScale = scaleOfPitch(cache, line, core, cache.wordScale);
                const int moved = std::abs(pitchScale - cache.wordScale);
                if (pitchScale > 0 && moved >= 2 && moved <= 2 * SearchStep) {
                    FaceReading other = readInStyles(line, baseline, core, underlined, cache, cache.wordFamily,
                                                     pitchScale, readInk, InkSpread);
                    qCDebug(lcWords) << "pitch moves the size from" << cache.wordScale << "to" << pitchScale;
                    cache.wordScale = pitchScale;
                    if (!other.text.isEmpty())
                        reading = std::move(other);
                }
            } else if (cache.wordRefinesLeft > 0) {
                --cache.wordRefinesLeft;
                int bestScale = cache.wordScale;
                FaceReading better;
                for (int step : {-6, -4, -2, 2, 4, 6}) {
                    FaceReading other = readInStyles(line, baseline, core, underlined, cache, cache.wordFamily,
                                                     cache.wordScale + step, readInk, InkSpread);
                    if (!other.text.isEmpty() && other.misfit < reading.misfit * RefinedMargin
                        && (better.text.isEmpty() || other.misfit < better.misfit)) {
                        better = std::move(other);
                        bestScale = cache.wordScale + step;
                    }
                }
                if (!better.text.isEmpty()) {
                    reading = std::move(better);
                    cache.wordScale = bestScale;
                }
            }
            qCDebug(lcWords) << "known face" << Families[size_t(cache.wordFamily)] << cache.wordScale << "misfit"
                             << reading.misfit << reading.text;
            // A face found on a title, bold and short, may be a face like the picture's own:
            // a line fitting it loosely searches the faces again, a few times a picture.
            if (reading.misfit > LooseKnownFit && cache.wordRechecksLeft > 0) {
                --cache.wordRechecksLeft;
                const int searchesLeft = cache.wordSearchesLeft;
                // A face fitting clearly better than the one taken is taken instead, though it
                // fits this line no better than a known face may.
                const double accepted = std::clamp(reading.misfit * RecheckMargin, AcceptedMisfit, AcceptedAtKnownFace);
                FaceReading searched = searchFaces(line, baseline, core, smallHeight, underlined, cache, accepted);
                cache.wordSearchesLeft = searchesLeft;
                if (!searched.text.isEmpty())
                    return searched;
            }
            if (reading.misfit <= AcceptedAtKnownFace)
                return reading;
            return FaceReading{QString(), reading.misfit, reading.differing, {}};
        }
        // Letters measured otherwise (a bold title whose tails the line cut, a rule touching
        // it) are most often still in the picture's face and size: taken there when they fit
        // as well as a searched face must, before searching every face again.
        const FaceReading same = readInStyles(line, baseline, core, underlined, cache, cache.wordFamily,
                                              cache.wordScale, cache.wordInk, InkSpread);
        qCDebug(lcWords) << "known face at other heights" << smallHeight << "misfit" << same.misfit << same.text;
        if (!same.text.isEmpty() && same.misfit <= AcceptedMisfit)
            return same;
    }
    if (cache.wordSearchesLeft <= 0)
        return FaceReading();
    return searchFaces(line, baseline, core, smallHeight, underlined, cache);
}

namespace {

// The grey levels of the line a reading is checked against, its background its commonest
// grey and its ink the darkest: none where the reading has no span for each character or the
// line holds too little contrast to measure.
std::optional<GreyLevels> greyLevels(const FaceReading &reading, const QImage &grey)
{
    if (grey.isNull() || reading.spans.size() != size_t(reading.text.size()))
        return std::nullopt;
    const GreyLevels levels = commonestAndDarkest(grey, grey.rect());
    if (!levels.hasContrast())
        return std::nullopt;
    return levels;
}

} // namespace

GreyLevels commonestAndDarkest(const QImage &grey, const QRect &area)
{
    std::array<int, 256> counts{};
    GreyLevels levels;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[row[x]];
            levels.ink = std::min(levels.ink, int(row[x]));
        }
    }
    levels.background = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return levels;
}

void restoreDottedStems(FaceReading &reading, const QImage &grey, int baseline, int smallHeight)
{
    const std::optional<GreyLevels> levels = greyLevels(reading, grey);
    if (!levels || smallHeight < 4)
        return;
    const auto [background, ink] = *levels;
    const int contrast = levels->contrast();
    const int topOfSmall = baseline - smallHeight + 1;
    for (qsizetype i = 0; i < reading.text.size(); ++i) {
        const QChar c = reading.text.at(i);
        const auto [left, width] = reading.spans[size_t(i)];
        if ((c != u'l' && c != u'I' && c != u'i') || left < 0 || left + width > grey.width())
            continue;
        // The darkest grey of the stem's columns on each row.
        const auto darkest = [&](int y) {
            if (y < 0 || y >= grey.height())
                return 255;
            const uchar *row = grey.constScanLine(y);
            return int(*std::min_element(row + left, row + left + width));
        };
        int stem = 0;
        for (int y = topOfSmall + 1; y < baseline; ++y)
            stem = std::max(stem, darkest(y));
        // The lightest row where a dot would meet the stem, against the darker of dot and stem.
        double lightest = -1;
        for (int gap = topOfSmall - 2; gap <= topOfSmall; ++gap) {
            int dot = 255;
            for (int y = std::max(0, gap - smallHeight / 2); y < gap; ++y)
                dot = std::min(dot, darkest(y));
            const int dark = std::max(dot, stem);
            if (dark - ink <= contrast / 2)
                lightest = std::max(lightest, double(darkest(gap) - dark) / contrast);
        }
        if (lightest < 0)
            continue;
        if (c != u'i' && lightest >= DottedGap)
            reading.text[i] = u'i';
        else if (c == u'i' && lightest < UnbrokenStem)
            reading.text[i] = u'l';
    }
}

void restorePlainStems(FaceReading &reading, const QImage &grey, int baseline, int smallHeight)
{
    const std::optional<GreyLevels> levels = greyLevels(reading, grey);
    if (!levels || smallHeight < 4)
        return;
    const int background = levels->background;
    const int contrast = levels->contrast();
    const int dark = background - contrast / 2;
    const int touched = background - contrast / 3;
    const int topOfSmall = baseline - smallHeight + 1;
    const auto inked = [&](int x, int y, int level) {
        return x >= 0 && y >= 0 && x < grey.width() && y < grey.height() && grey.constScanLine(y)[x] <= level;
    };
    for (qsizetype i = 0; i < reading.text.size(); ++i) {
        const auto [left, width] = reading.spans[size_t(i)];
        if (reading.text.at(i) != u'f' || left < 0 || left + width > grey.width())
            continue;
        // The stem: the span's column dark down the most rows of the small letters.
        int stem = -1;
        int most = 0;
        for (int x = left; x < left + width; ++x) {
            int rows = 0;
            for (int y = topOfSmall; y <= baseline; ++y)
                rows += inked(x, y, dark);
            if (rows > most) {
                most = rows;
                stem = x;
            }
        }
        if (stem < 0 || most < smallHeight - 1)
            continue;
        int stemLeft = stem;
        while (stemLeft > left && inked(stemLeft - 1, baseline - 1, dark))
            --stemLeft;
        int stemRight = stem;
        while (stemRight + 1 < left + width && inked(stemRight + 1, baseline - 1, dark))
            ++stemRight;
        int top = topOfSmall;
        while (inked(stem, top - 1, touched))
            --top;
        // An f's hook leaves its stem's top to the right, its crossbar the stem's left at the
        // small letters' top; a stem with neither is an l whose neighbours' ink the f fitted.
        const bool hook = inked(stemRight + 1, top, touched) || inked(stemRight + 1, top + 1, touched);
        bool crossbar = false;
        for (int y = topOfSmall - 1; y <= topOfSmall + 1 && !crossbar; ++y)
            crossbar = inked(stemLeft - 1, y, touched);
        if (top < topOfSmall - 1 && !hook && !crossbar)
            reading.text[i] = u'l';
    }
}

void restoreFaintUnderscores(FaceReading &reading, const QImage &grey, int baseline)
{
    const std::optional<GreyLevels> levels = greyLevels(reading, grey);
    if (!levels)
        return;
    const int background = levels->background;
    const int faint = int(std::lround(FaintInk * levels->contrast()));
    for (qsizetype i = 1; i + 1 < reading.text.size(); ++i) {
        if (reading.text.at(i) != u' ')
            continue;
        const auto [before, beforeWidth] = reading.spans[size_t(i - 1)];
        // The gap's columns but the outer two, which the letters' grey fringes may take.
        const int from = before + beforeWidth + 1;
        const int to = reading.spans[size_t(i + 1)].first - 1;
        if (before < 0 || to <= from || to > grey.width())
            continue;
        // Those columns inked on some row just below the baseline, or on two rows the mark
        // straddles, where no rule runs under the whole line.
        for (int y = baseline + 1; y <= baseline + UnderscoreDepth && y < grey.height(); ++y) {
            const uchar *row = grey.constScanLine(y);
            const uchar *next = y + 1 <= baseline + UnderscoreDepth && y + 1 < grey.height() ? grey.constScanLine(y + 1)
                                                                                            : nullptr;
            const auto inked = [&](int x) {
                const int darker = std::max(0, background - row[x]) + (next ? std::max(0, background - next[x]) : 0);
                return darker >= faint;
            };
            int covered = 0;
            for (int x = from; x < to; ++x)
                covered += inked(x);
            const bool ruled = inked(0) && inked(grey.width() - 1);
            if (covered >= UnderscoreCover * (to - from) && !ruled) {
                reading.text[i] = u'_';
                break;
            }
        }
    }
}
