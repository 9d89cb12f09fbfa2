#pragma once

#include <QChar>
#include <QImage>
#include <QPair>
#include <QString>

#include <utility>
#include <vector>

// Ink erased from a line under an underline: what the letters drew there is not known.
constexpr uchar ErasedInk = 254;

// The ink of a line as bit rows, read 64 columns at a time from any column; or, given a grey,
// the pixels of that grey.
class LineBits
{
public:
    explicit LineBits(const QImage &line, uchar grey = 0)
        : m_height(line.height())
        , m_words((line.width() + 63) / 64)
        , m_bits(size_t(m_height) * size_t(m_words), 0)
    {
        for (int y = 0; y < m_height; ++y) {
            const uchar *row = line.constScanLine(y);
            quint64 *out = &m_bits[size_t(y) * size_t(m_words)];
            for (int x = 0; x < line.width(); ++x) {
                if (row[x] == grey)
                    out[x / 64] |= quint64(1) << (x % 64);
            }
        }
    }

    // Bit j is the pixel at column left + j; nothing outside the line.
    quint64 window(int y, int left) const
    {
        if (y < 0 || y >= m_height)
            return 0;
        const quint64 *row = &m_bits[size_t(y) * size_t(m_words)];
        const auto word = [&](int i) { return i < 0 || i >= m_words ? quint64(0) : row[i]; };
        const int index = left >= 0 ? left / 64 : -((63 - left) / 64);
        const int shift = left - index * 64;
        const quint64 low = word(index) >> shift;
        const quint64 high = shift == 0 ? 0 : word(index + 1) << (64 - shift);
        return low | high;
    }

private:
    int m_height;
    int m_words;
    std::vector<quint64> m_bits;
};

class QFont;

// One character drawn black on white as the scene draws text: at 10 points under a painter
// scale, its origin at (originX, baseline) in pixels of the picture. lightOnDark: drawn white
// on black and inverted, which inks it more heavily.
QImage drawnScaledCharacter(QChar character, const QFont &font, double scale, QSize size, double originX, int baseline,
                            bool lightOnDark = false);

// The pitch of a monospaced line (Grayscale8, ink 0, rows core.first..core.second) within 18 %
// of an expected one; 0 when too few characters stand apart to tell.
double monospacedPitch(const QImage &line, QPair<int, int> core, double expected);

// Whether each column of a line (Grayscale8, ink 0) holds ink in rows first..last.
std::vector<bool> inkedColumns(const QImage &line, int first, int last);

// The runs of inked columns lying at most gap blank columns apart, as first and last column:
// the words of a line.
std::vector<std::pair<int, int>> columnRuns(const std::vector<bool> &inked, int gap);

// The application draws entity boxes in one monospaced font that has no bold face of its
// own: titles and key rows come out as plain rows do, foreign-key rows slanted. A line in
// that font is read cell by cell against the characters drawn at the size, in the slant and
// at the quarter-pixel position the line shows, which tells apart letters that scaling
// every glyph to one cell blurs together (r and n, l and t, e and o).
enum class CellStyle { Upright, Slanted };

// The characters a cell of the entity font may hold, and that font as the boxes draw it; other
// sizes are this one scaled, as a zoomed view or a scaled rendering draws it.
inline constexpr QLatin1StringView EntityCellCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,()");
inline constexpr double EntityPointSize = 10.0;
// unhinted: drawn as a scaled painter draws it. A painter that does not scale hints its
// text: a view at its own size draws so, while a picture of the scene drawn into an image a
// shade off that size (as exports are) draws its text unhinted, and at the boxes' own size
// either may be met.
QFont entityCellFont(CellStyle style, bool unhinted = false);

// Scales of the entity font are counted in steps of 1 / CellScaleSteps of its own size: fine
// enough that the pitch of a long name stays within a quarter pixel of the picture's.
constexpr int CellScaleSteps = 200;

// The characters of the font at one size and style, each as a mask of rows around its
// drawing origin, once for each quarter-pixel offset of the origin (text is drawn at such
// offsets, so a letter's pixels depend on where in a pixel it begins).
class CellFace
{
public:
    // Column of the drawing origin within a mask row.
    static constexpr int Origin = 16;

    CellFace() = default;
    static constexpr int Phases = 4;

    // The font drawn at scaleKey / CellScaleSteps of its size in the boxes; inkBelow: the grey
    // under which a pixel of a character drawn black on white is ink.
    CellFace(int scaleKey, CellStyle style, int inkBelow, bool unhinted = false);

    // First column of a cell's comparison span within a mask row.
    static constexpr int SpanStart = Origin - 1;

    struct Glyph
    {
        QChar character;
        std::vector<quint64> rows;
        std::vector<quint32> cell;  // rows firstRow..lastRow of the comparison span
        int inked = 0;              // pixels inked in cell
    };

    // The font's zero is dotted. A line drawn heavier than the characters fits an O or a D
    // about as well as a 0 but for the dot: for each offset, the cell rows of the dot (a pixel
    // around it, away from the letter's outline) beside each of those letters.
    struct DotBeside
    {
        QChar letter;
        std::vector<quint32> dot;
    };
    std::vector<DotBeside> zeroDots[Phases];

    double pitch = 0;    // advance of every character, in pixels
    int baseline = 0;    // mask row of the lowest ink of small letters (x)
    int firstRow = 0;    // the mask rows any character inks
    int lastRow = -1;
    quint32 spanMask = 0;  // the span's columns, from SpanStart
    std::vector<Glyph> glyphs[Phases];
};

// A monospaced line read cell by cell: its text and how badly the characters fit it (the
// share of differing pixels among inked ones, 0 for a perfect fit, 1 for nothing read).
struct CellReading
{
    QString text;
    double misfit = 1.0;
    int differing = 0;  // pixels that differ, which compares readings of one line
};

// Reads one line with one face. line is Grayscale8 (ink 0); baseline is the row of the lowest
// ink of its small letters; rows core.first..core.second are the line itself, the others
// only lend the tops and tails of letters.
CellReading readCellLine(const QImage &line, int baseline, QPair<int, int> core, const CellFace &face);

class GlyphTemplateCache;

// The ink rows of x and of d (down to the baseline) in the upright face at a scale.
QPair<int, int> cellFaceHeights(int scaleKey);

// The advance of every character of the face at a scale, in pixels.
double cellPitch(int scaleKey);

// Reads a line in the entity font at the scale its small and tall letters (rows of x and of
// d) and its pitch show, in the slant that fits it best; the scale found is remembered in
// the cache and tried first for the next line. The text is empty when no size and slant fit well.
CellReading readEntityFontLine(const QImage &line, int baseline, QPair<int, int> core, int smallHeight,
                               int tallHeight, GlyphTemplateCache &cache);
