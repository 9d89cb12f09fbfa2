#pragma once

#include "glyphcells.h"

#include <QString>

#include <vector>

// Pictures of boxes drawn in a proportional sans-serif face (the desktop's DejaVu Sans or
// Liberation Sans, the application's own Inter) are read word by word against the face's
// characters drawn at the size the line shows, each compared at its own size and place on
// the baseline: scaling every glyph to one cell loses what tells r from n or l from I. Small
// lines of the application's own monospace that the cell reader cannot place on their grid
// are read this way too.
enum class WordStyle { Regular, Bold, Italic, BoldItalic };

// The characters of one face at one size and style, each inked part as rows of bits, drawn
// at a few fractions of a pixel (text is drawn at such offsets).
class WordFace
{
public:
    WordFace() = default;
    // The face drawn at scaleKey / CellScaleSteps of the boxes' 10 points; inkBelow as for CellFace.
    // With a spread, the characters inked at inkBelow - spread and inkBelow + spread are kept too.
    // lightOnDark: drawn light on dark and inverted, as a dark picture's text is read.
    WordFace(const QString &family, WordStyle style, int scaleKey, int inkBelow, int spread = 0,
             bool lightOnDark = false);

    struct Glyph
    {
        QChar character;
        int width = 0;               // inked columns
        int inked = 0;               // inked pixels
        bool punctuation = false;    // . , -
        bool spread = false;         // inked lighter or heavier than the face's level
        std::vector<quint64> rows;   // rows firstRow..lastRow, bit 0 the first inked column
    };

    int baseline = 0;     // drawing row of the lowest ink of small letters (x)
    int firstRow = 0;     // the drawing rows any character inks
    int lastRow = -1;
    int smallHeight = 0;  // ink rows of x and of d (down to the baseline)
    int tallHeight = 0;
    double space = 0;     // advance of a space, in pixels
    bool slanted = false;
    std::vector<Glyph> glyphs;
};

// A line read word by word with one face: its text, the share of differing pixels among inked
// ones (0 a perfect fit, 1 nothing read) and the differing pixels, which compare readings.
struct FaceReading
{
    QString text;
    double misfit = 1.0;
    int differing = 0;
    std::vector<QPair<int, int>> spans;  // per character of text its first column and width; -1 for a blank
};

// A line's grey levels: its background and its ink. Less than 48 greys apart, they hold no
// text to measure.
struct GreyLevels
{
    int background = 255;
    int ink = 255;

    int contrast() const { return background - ink; }
    bool hasContrast() const { return contrast() >= 48; }
};

// The commonest grey of area (its background) and the darkest it reaches (its ink).
GreyLevels commonestAndDarkest(const QImage &grey, const QRect &area);

// Stems read as l or I that the line's grey (the same rows and columns, ink dark) shows lighter
// where an i's dot meets its stem are read as i (the threshold may join dot and stem); an i
// whose stem shows no lighter row there is an l.
void restoreDottedStems(FaceReading &reading, const QImage &grey, int baseline, int smallHeight);

// Blanks between words that the line's grey shows a faint rule under, just below the baseline
// across the gap, are underscores: drawn smaller than its face's size, an underscore straddles
// two rows and thresholding drops it.
void restoreFaintUnderscores(FaceReading &reading, const QImage &grey, int baseline);

// An f whose stem the line's grey shows with neither a hook leaving its top to the right nor a
// crossbar leaving it to the left at the small letters' top is an l: drawn smaller than its
// face's size, the f fits a plain stem with its neighbours' ink nearly as well.
void restorePlainStems(FaceReading &reading, const QImage &grey, int baseline, int smallHeight);

// Reads one line (Grayscale8, ink 0) whose small letters end on row baseline; rows
// core.first..core.second are the line itself. underlined: the columns under which an
// underline was erased (empty when none), where a gap between words is the underscore the
// underline hid. wordsOffBaseline: a word fitting poorly is also tried a row or two off it.
FaceReading readWordLine(const QImage &line, int baseline, QPair<int, int> core, const std::vector<bool> &underlined,
                         const WordFace &face, bool wordsOffBaseline = false);

class GlyphTemplateCache;

// The name of the proportional face at a place in the reader's list of faces.
QString wordFamilyName(int family);

// Whether the face at a place in the list is the application's own monospace.
bool isEntityFontFamily(int family);

// Reads a line in whichever of the known proportional faces fits it, at the size its small
// letters show; the face and size found are kept in the cache for the picture's next lines.
// The text is empty when no face fits well.
FaceReading readProportionalLine(const QImage &line, int baseline, QPair<int, int> core, int smallHeight,
                                 const std::vector<bool> &underlined, GlyphTemplateCache &cache);
