// Small lines of the application's entity font read cell by cell in grey.
#include "glyphgreycells.h"

#include "glyphtemplatecache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

Q_LOGGING_CATEGORY(lcGreyCells, "velmora.imageimport.text.grey", QtWarningMsg)

namespace {

constexpr QLatin1StringView SmallLetters("acemnorsuvwxz");
// How well a line must fit for the font and size to be taken for the picture, and later lines
// at that size (slanted rows of foreign keys fit less well).
constexpr double AcceptedMisfit = 0.2;
constexpr double AcceptedAtKnownScale = 0.3;
// Scales tried either side of the one the line's pitch tells; without a pitch, the share of
// the scale the letters' height leaves open, tried in coarse steps first.
constexpr int ScaleReach = 3;
constexpr double PitchlessLatitude = 0.2;
constexpr int CoarseStep = 4;
// Lines after the first that may still move the scale, and how much better they must fit.
constexpr int LinesRefining = 4;
constexpr double RefinedMargin = 0.8;
// A glyph's error summed in another order may come out a rounding off: only a share this far
// past the best so far gives it up.
constexpr double ClearlyWorse = 1e-9;
// A line fitting worse than this at whole rows is tried half a row aside: a resampled picture
// draws its lines at any fraction of a row, the application at whole rows.
constexpr double HalfRowMisfit = 0.15;
// A band behind a line's letters lies at least this share of the line's contrast from its
// commonest grey, and is at least this share of the pixels of the columns they stand in.
constexpr int BandApart = 6;
constexpr int BandShare = 3;

// The background of a line's core rows: the commonest grey where its letters stand.
int backgroundOf(const QImage &grey, QPair<int, int> core)
{
    const QRect rows = QRect(0, core.first, grey.width(), core.second - core.first + 1).intersected(grey.rect());
    const GreyLevels levels = commonestAndDarkest(grey, rows);
    return letteredBackground(grey, rows, levels.background, levels.ink);
}

// The ink of one line as a share of the darkest its text reaches, row by row.
class GreyLine
{
public:
    GreyLine(const QImage &grey, QPair<int, int> core, const QImage &unknown)
        : m_width(grey.width())
        , m_height(grey.height())
        , m_ink(size_t(m_width) * size_t(m_height), 0.f)
    {
        if (unknown.size() == grey.size()) {
            m_known.assign(size_t(m_width) * size_t(m_height), 1.f);
            for (int y = 0; y < m_height; ++y) {
                const uchar *row = unknown.constScanLine(y);
                for (int x = 0; x < m_width; ++x)
                    m_known[size_t(y) * m_width + x] = row[x] != 0 ? 0.f : 1.f;
            }
        }
        const int background = backgroundOf(grey, core);
        for (int y = 0; y < m_height; ++y) {
            const uchar *row = grey.constScanLine(y);
            for (int x = 0; x < m_width; ++x)
                m_ink[size_t(y) * m_width + x] = float(std::max(0, background - int(row[x])));
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    float at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= m_width || y >= m_height ? 0.f : m_ink[size_t(y) * m_width + x];
    }
    // 0 where what the picture drew is not known (an underline erased over a letter's tail),
    // which no character's fit counts; 1 elsewhere.
    float known(int x, int y) const
    {
        return m_known.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height ? 1.f
                                                                                   : m_known[size_t(y) * m_width + x];
    }
    bool anyUnknown() const { return !m_known.empty(); }
    float darkest() const { return m_ink.empty() ? 0.f : *std::max_element(m_ink.begin(), m_ink.end()); }

private:
    int m_width;
    int m_height;
    std::vector<float> m_ink;
    std::vector<float> m_known;  // empty where all is known
};

struct WordFit
{
    QString text;
    double error = 0;
    std::vector<int> glyphs;  // per cell read, the index of its glyph in the face's lists
};

// Reads the cells of one line, each character chosen against what its left neighbours leave.
class GreyReader
{
public:
    GreyReader(const GreyLine &line, const GreyCellFace &face, int shift, float gain)
        : m_line(line), m_face(face), m_shift(shift), m_gain(gain)
    {
    }

    // The word whose ink spans columns left..right: its first cell placed to a quarter pixel by
    // the first few cells, then the whole word to a sixteenth.
    WordFit readWord(int left, int right) const
    {
        constexpr int DecidingCells = 3;
        // Each reading is first compared with the characters the one a little aside read:
        // mostly the same, they bound the others' comparisons early.
        double coarseFirst = left;
        double fewest = -1;
        std::vector<int> aside;
        for (double first = std::floor(left - m_face.pitch); first <= left + 1; first += 0.25) {
            WordFit fit = readCells(first, left, right, DecidingCells, aside);
            if (fewest < 0 || fit.error < fewest) {
                fewest = fit.error;
                coarseFirst = first;
            }
            aside = std::move(fit.glyphs);
        }
        WordFit best;
        bool any = false;
        for (double first = coarseFirst - 0.5; first <= coarseFirst + 0.5; first += 1.0 / 16) {
            WordFit fit = readCells(first, left, right, 1 << 20, aside);
            aside = fit.glyphs;
            if (!any || fit.error < best.error) {
                best = std::move(fit);
                any = true;
            }
        }
        return best;
    }

    // The ink of columns left..right, as the error of reading nothing there.
    double inkOf(int left, int right) const
    {
        double sum = 0;
        for (int r = 0; r < m_face.rows; ++r) {
            for (int x = left; x <= right; ++x) {
                const double v = m_line.at(x, r + m_shift) / m_gain;
                sum += v * v * m_line.known(x, r + m_shift);
            }
        }
        return sum;
    }

private:
    // hint: per cell, the glyph to compare first (an index of the face's lists, or none); the
    // reading is the same whatever it holds.
    WordFit readCells(double first, int left, int right, int limit, const std::vector<int> &hint) const
    {
        const int rows = m_face.rows;
        const int start = int(std::floor(first)) - GreyCellFace::Origin - 2;
        const int end = right + int(std::ceil(m_face.pitch)) + m_face.width;
        const int span = end - start + 1;
        std::vector<float> rest(size_t(rows) * size_t(span));
        std::vector<float> known(m_line.anyUnknown() ? size_t(rows) * size_t(span) : 0);
        for (int r = 0; r < rows; ++r) {
            for (int x = start; x <= end; ++x) {
                // Only the word's own columns: a neighbouring word's ink is none of its cells'.
                // Slanted letters lean a column or two past the ink of the line's own rows.
                const bool inside = x >= left - 2 && x <= right + 2;
                rest[size_t(r) * span + (x - start)] = inside ? m_line.at(x, r + m_shift) / m_gain : 0.f;
                if (!known.empty())
                    known[size_t(r) * span + (x - start)] = m_line.known(x, r + m_shift);
            }
        }
        WordFit fit;
        for (int k = 0; k < limit; ++k) {
            const double origin = first + k * m_face.pitch;
            if (origin > right)
                break;
            const int column = int(std::floor(origin));
            const int phase = std::clamp(int((origin - column) * GreyCellFace::Phases), 0, GreyCellFace::Phases - 1);
            // The columns whose centres lie in the cell, and the one before: the character's
            // left edge greys it after its neighbour's ink is taken away.
            const int from = int(std::ceil(origin - 0.5)) - 1;
            // The word's last character is compared up to its ink's end: a slanted one leans
            // past its cell, and no neighbour answers for those columns.
            int to = int(std::ceil(origin + m_face.pitch - 0.5)) - 1;
            if (origin + m_face.pitch > right)
                to = std::max(to, right + 2);
            const int offset = column - GreyCellFace::Origin;  // line column of the drawing's column 0
            const std::vector<GreyCellFace::Glyph> &glyphs = m_face.glyphs[phase];
            // The glyph fitting best, the first of those fitting equally well.
            int best = -1;
            double bestError = 0;
            // The glyph's drawing covers columns inside..outside - 1 of from..to.
            const int inside = std::clamp(offset, from, to + 1);
            const int outside = std::clamp(offset + m_face.width, inside, to + 1);
            const auto addRow = [&](const GreyCellFace::Glyph &glyph, int r, double &error) {
                const float *seen = &rest[size_t(r) * span];
                const float *drawn = &glyph.cover[size_t(r) * m_face.width];
                if (known.empty()) {
                    for (int x = from; x < inside; ++x)
                        error += seen[x - start] * seen[x - start];
                    for (int x = inside; x < outside; ++x) {
                        const float d = seen[x - start] - drawn[x - offset];
                        error += d * d;
                    }
                    for (int x = outside; x <= to; ++x)
                        error += seen[x - start] * seen[x - start];
                    return;
                }
                const float *sure = &known[size_t(r) * span];
                for (int x = from; x <= to; ++x) {
                    const float d = seen[x - start] - (x >= inside && x < outside ? drawn[x - offset] : 0.f);
                    error += d * d * sure[x - start];
                }
            };
            // A glyph is given up as soon as its rows, its most inked first, fit clearly worse
            // than the best so far; one that is not is summed again row by row from the top,
            // so that the errors compared are always summed alike.
            const auto compare = [&](int i) {
                const GreyCellFace::Glyph &glyph = glyphs[size_t(i)];
                if (best >= 0) {
                    const double bound = bestError * (1 + ClearlyWorse);
                    double partial = 0;
                    for (int r : m_face.rowOrder) {
                        addRow(glyph, r, partial);
                        if (partial > bound)
                            return;
                    }
                }
                double error = 0;
                for (int r = 0; r < rows; ++r)
                    addRow(glyph, r, error);
                if (best < 0 || error < bestError || (error == bestError && i < best)) {
                    best = i;
                    bestError = error;
                }
            };
            const int hinted = size_t(k) < hint.size() && hint[size_t(k)] < int(glyphs.size()) ? hint[size_t(k)] : -1;
            if (hinted >= 0)
                compare(hinted);
            for (int i = 0; i < int(glyphs.size()); ++i) {
                if (i != hinted)
                    compare(i);
            }
            fit.glyphs.push_back(best);
            fit.text.append(glyphs[size_t(best)].character);
            fit.error += bestError;
            for (int r = 0; r < rows; ++r) {
                float *seen = &rest[size_t(r) * span];
                const float *drawn = &glyphs[size_t(best)].cover[size_t(r) * m_face.width];
                for (int c = 0; c < m_face.width; ++c) {
                    const int x = offset + c;
                    if (x >= start && x <= end)
                        seen[x - start] -= drawn[c];
                }
            }
        }
        return fit;
    }

    const GreyLine &m_line;
    const GreyCellFace &m_face;
    int m_shift;
    float m_gain;
};

struct LineFit
{
    CellReading reading;
    double error = 0;
    double ink = 0;
};

LineFit readWords(const GreyReader &reader, const std::vector<std::pair<int, int>> &words)
{
    LineFit fit;
    for (const auto &[left, right] : words) {
        const WordFit word = reader.readWord(left, right);
        if (!fit.reading.text.isEmpty())
            fit.reading.text.append(u' ');
        fit.reading.text.append(word.text);
        fit.error += word.error;
        fit.ink += reader.inkOf(left, right);
    }
    fit.reading.text = fit.reading.text.simplified();
    fit.reading.misfit = fit.ink <= 0 ? 1.0 : std::min(1.0, fit.error / fit.ink);
    fit.reading.differing = int(std::lround(fit.error * 16));
    return fit;
}

} // namespace

int letteredBackground(const QImage &grey, const QRect &area, int commonest, int ink)
{
    const int middle = (commonest + ink) / 2;
    std::array<int, 256> counts{};
    int pixels = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool inked = false;
        for (int y = area.top(); y <= area.bottom() && !inked; ++y)
            inked = grey.constScanLine(y)[x] < middle;
        for (int y = area.top(); y <= area.bottom() && inked; ++y, ++pixels)
            ++counts[grey.constScanLine(y)[x]];
    }
    // A band is one flat grey, a good share of the line's contrast from its commonest: where
    // small letters fill most of their columns, or a picture's noise spreads the paper's grey,
    // the commonest grey of those columns is neither.
    const int lettered = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    const bool band = lettered > middle && counts[size_t(lettered)] * BandShare >= pixels
        && std::abs(commonest - lettered) * BandApart >= commonest - ink;
    return band ? lettered : commonest;
}

GreyCellFace::GreyCellFace(int scaleKey, CellStyle style, bool lightOnDark)
{
    const double scale = scaleKey / double(CellScaleSteps);
    const QFont font = entityCellFont(style);
    const QFontMetricsF metrics(font);
    pitch = metrics.horizontalAdvance(QLatin1Char('0')) * scale;
    const int drawnBaseline = int(std::ceil(metrics.ascent() * scale)) + 2;
    rows = drawnBaseline + int(std::ceil(metrics.descent() * scale)) + 3;
    width = Origin + int(std::ceil(pitch)) + Origin;
    std::map<int, int> bottoms;
    for (int phase = 0; phase < Phases; ++phase) {
        for (QChar character : EntityCellCharacters) {
            const QImage image = drawnScaledCharacter(character, font, scale, QSize(width, rows),
                                                      Origin + double(phase) / Phases, drawnBaseline, lightOnDark);
            Glyph glyph{character, std::vector<float>(size_t(width) * size_t(rows), 0.f)};
            int bottom = -1;
            for (int y = 0; y < rows; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    const float cover = (255 - qGray(line[x])) / 255.f;
                    glyph.cover[size_t(y) * width + x] = cover;
                    if (cover >= 0.5f)
                        bottom = y;
                }
            }
            if (phase == 0 && bottom >= 0 && SmallLetters.contains(character))
                ++bottoms[bottom];
            glyphs[phase].push_back(std::move(glyph));
        }
        glyphs[phase].push_back({QLatin1Char(' '), std::vector<float>(size_t(width) * size_t(rows), 0.f)});
    }
    std::vector<double> inked(size_t(rows), 0.0);
    for (const Glyph &glyph : glyphs[0]) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < width; ++c)
                inked[size_t(r)] += glyph.cover[size_t(r) * width + c];
        }
    }
    rowOrder.resize(size_t(rows));
    std::iota(rowOrder.begin(), rowOrder.end(), 0);
    std::stable_sort(rowOrder.begin(), rowOrder.end(), [&](int a, int b) { return inked[size_t(a)] > inked[size_t(b)]; });
    // The row the line's baseline is measured on: where most small letters end when thresholded.
    int most = 0;
    for (const auto &[bottom, count] : bottoms) {
        if (count > most) {
            most = count;
            baseline = bottom;
        }
    }
}

GreyCellFace GreyCellFace::halfRowLower() const
{
    GreyCellFace lower = *this;
    for (int phase = 0; phase < Phases; ++phase) {
        for (Glyph &glyph : lower.glyphs[phase]) {
            for (int y = rows - 1; y > 0; --y) {
                for (int x = 0; x < width; ++x) {
                    float &cover = glyph.cover[size_t(y) * width + x];
                    cover = 0.5f * (cover + glyph.cover[size_t(y - 1) * width + x]);
                }
            }
            for (int x = 0; x < width; ++x)
                glyph.cover[size_t(x)] *= 0.5f;
        }
    }
    return lower;
}

CellReading readGreyCellLine(const QImage &grey, int baseline, QPair<int, int> core, const GreyCellFace &face,
                             const QImage &unknown, const GreyCellFace *lower, HalfRowTrial *halfRows)
{
    if (grey.isNull() || face.glyphs[0].empty() || face.pitch < 2)
        return CellReading();
    const GreyLine line(grey, core, unknown);
    const float darkest = line.darkest();
    if (darkest < 32)
        return CellReading();
    // Words: columns inked in the line's rows, lying less than a cell and a half apart.
    std::vector<bool> inked(size_t(line.width()), false);
    for (int x = 0; x < line.width(); ++x) {
        for (int y = core.first; y <= core.second && !inked[size_t(x)]; ++y)
            inked[size_t(x)] = line.at(x, y) >= 0.3f * darkest;
    }
    const std::vector<std::pair<int, int>> words = columnRuns(inked, int(std::ceil(1.5 * face.pitch)));
    if (words.empty())
        return CellReading();
    // The darkest ink of a stroke this thin is about the darkest any character draws.
    float deepest = 0;
    for (const GreyCellFace::Glyph &glyph : face.glyphs[0])
        deepest = std::max(deepest, *std::max_element(glyph.cover.begin(), glyph.cover.end()));
    const float gain = darkest / std::max(deepest, 0.25f);
    LineFit best;
    bool any = false;
    const auto tryShift = [&](const GreyCellFace &drawn, int shift) {
        const GreyReader reader(line, drawn, baseline - face.baseline + shift, gain);
        LineFit fit = readWords(reader, words);
        const bool better = !any || fit.error < best.error;
        if (better) {
            best = std::move(fit);
            any = true;
        }
        return better;
    };
    for (int shift : {0, -1, 1})
        tryShift(face, shift);
    // Half a row either way of the face's rows.
    if (lower && best.reading.misfit > HalfRowMisfit) {
        bool better = false;
        for (int shift : {0, -1})
            better = tryShift(*lower, shift) || better;
        if (halfRows)
            *halfRows = better ? HalfRowTrial::Better : HalfRowTrial::NoBetter;
    }
    return best.reading;
}

CellReading readSmallEntityFontLine(const QImage &grey, int baseline, QPair<int, int> core, const QImage &binary,
                                    GlyphTemplateCache &cache, const QImage &unknown)
{
    // halfRows: half a row aside is tried too, only at the scale found: searching, or refining
    // it, the other scales fit loosely anyway. A picture drawn at whole rows shows it on its
    // first few loose lines, and is not tried again.
    HalfRowTrial trial = HalfRowTrial::None;
    const auto readWith = [&](int scaleKey, CellStyle style, bool halfRows = false) {
        const GreyCellFace *lower = halfRows ? &cache.greyCellFace(scaleKey, style, true) : nullptr;
        HalfRowTrial styleTrial = HalfRowTrial::None;
        CellReading reading = readGreyCellLine(grey, baseline, core, cache.greyCellFace(scaleKey, style), unknown,
                                               lower, &styleTrial);
        trial = std::max(trial, styleTrial);
        return reading;
    };
    const auto readAt = [&](int scaleKey, bool halfRows = false) {
        CellReading upright = readWith(scaleKey, CellStyle::Upright, halfRows);
        CellReading slanted = readWith(scaleKey, CellStyle::Slanted, halfRows);
        qCDebug(lcGreyCells) << "scale" << scaleKey << "upright" << upright.misfit << upright.text << "slanted"
                             << slanted.misfit << slanted.text;
        return slanted.misfit < upright.misfit ? slanted : upright;
    };
    if (cache.greyCellScale > 0) {
        CellReading reading = readAt(cache.greyCellScale, cache.greyHalfRowsSeen || cache.greyHalfRowTrialsLeft > 0);
        if (trial == HalfRowTrial::Better)
            cache.greyHalfRowsSeen = true;
        else if (trial == HalfRowTrial::NoBetter)
            --cache.greyHalfRowTrialsLeft;
        // The scale found on one short line may be a step off, which a long line shows: the
        // next few lines may move it where they fit clearly better.
        if (cache.greyCellRefinesLeft > 0) {
            --cache.greyCellRefinesLeft;
            const int found = cache.greyCellScale;
            for (int step : {-2, -1, 1, 2}) {
                CellReading other = readAt(found + step);
                if (!other.text.isEmpty() && other.misfit < reading.misfit * RefinedMargin) {
                    reading = std::move(other);
                    cache.greyCellScale = found + step;
                }
            }
        }
        return reading.misfit <= AcceptedAtKnownScale ? reading : CellReading{QString(), reading.misfit, 0};
    }
    if (cache.greyCellSearchesLeft <= 0)
        return CellReading();
    const int smallAtActual = cache.cellHeights(CellScaleSteps).first;
    int smallHeight = 0;
    {
        // The small letters' height as thresholded: the rows above the baseline the line inks most.
        std::vector<int> tops;
        for (int x = 0; x < binary.width(); ++x) {
            for (int y = core.first; y <= baseline; ++y) {
                if (binary.constScanLine(y)[x] == 0) {
                    tops.push_back(baseline - y + 1);
                    break;
                }
            }
        }
        if (!tops.empty()) {
            std::nth_element(tops.begin(), tops.begin() + std::ptrdiff_t(tops.size() / 2), tops.end());
            smallHeight = tops[tops.size() / 2];
        }
    }
    if (smallHeight <= 0 || smallAtActual <= 0)
        return CellReading();
    const double expected = cellPitch(CellScaleSteps) * smallHeight / smallAtActual;
    const double pitch = monospacedPitch(binary, core, expected);
    qCDebug(lcGreyCells) << "small height" << smallHeight << "expected pitch" << expected << "found" << pitch;
    CellReading best;
    int bestScale = 0;
    const auto search = [&](int from, int to, int step) {
        for (int scaleKey = from; scaleKey <= to; scaleKey += step) {
            if (scaleKey == bestScale)
                continue;
            CellReading reading = readWith(scaleKey, CellStyle::Upright);
            qCDebug(lcGreyCells) << "search" << scaleKey << reading.misfit << reading.text;
            if (bestScale == 0 || reading.misfit < best.misfit) {
                best = std::move(reading);
                bestScale = scaleKey;
            }
        }
    };
    if (pitch > 0) {
        const int estimate = int(std::lround(CellScaleSteps * pitch / cellPitch(CellScaleSteps)));
        search(estimate - ScaleReach, estimate + ScaleReach, 1);
    } else {
        // Too few letters stand apart to show the pitch (a short title, letters run together):
        // the sizes the letters' height allows, coarsely, then about the best.
        const int estimate = int(std::lround(CellScaleSteps * expected / cellPitch(CellScaleSteps)));
        const int reach = int(std::ceil(estimate * PitchlessLatitude));
        search(estimate - reach, estimate + reach, CoarseStep);
        const int coarse = bestScale;
        search(coarse - CoarseStep + 1, coarse + CoarseStep - 1, 1);
    }
    CellReading slanted = readWith(bestScale, CellStyle::Slanted);
    if (slanted.misfit < best.misfit)
        best = std::move(slanted);
    if (best.text.isEmpty() || best.misfit > AcceptedMisfit) {
        --cache.greyCellSearchesLeft;
        return CellReading{QString(), best.misfit, 0};
    }
    cache.greyCellScale = bestScale;
    cache.greyCellRefinesLeft = LinesRefining;
    return best;
}
