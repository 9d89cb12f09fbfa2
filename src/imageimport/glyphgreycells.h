#pragma once

#include "glyphcells.h"

#include <QImage>
#include <QString>

#include <vector>

// The background of the line in area, given its commonest grey and its ink: the commonest grey
// of the columns its letters stand in where that is a flat band well apart from commonest (a
// highlighted row's name and type stand on bands of their own, narrower than the line between
// them); else commonest.
int letteredBackground(const QImage &grey, const QRect &area, int commonest, int ink);

// The entity font at half its size and below draws strokes about half a pixel wide: whatever
// grey a line is thresholded at, r and n, i and 1 come out alike, and a letter's top or bottom
// row comes and goes. Such lines are read in grey: each cell is compared with the characters
// drawn at the same size and fraction of a pixel, as much ink as the picture shows in each pixel.
class GreyCellFace
{
public:
    static constexpr int Phases = 8;
    // Column of the drawing origin within a character's columns.
    static constexpr int Origin = 6;

    GreyCellFace() = default;
    // The font at scaleKey / CellScaleSteps of its size in the boxes; lightOnDark: drawn light on
    // dark and inverted, as a dark picture's text is read.
    GreyCellFace(int scaleKey, CellStyle style, bool lightOnDark);
    // The face half a row lower, as a picture resampled between rows draws it: each row shares
    // its ink with the next.
    GreyCellFace halfRowLower() const;

    struct Glyph
    {
        QChar character;
        std::vector<float> cover;  // rows x width, 0 blank to 1 wholly inked
    };

    double pitch = 0;
    int width = 0;     // columns of every character's drawing
    int rows = 0;      // rows of every character's drawing
    int baseline = 0;  // row of the lowest ink most small letters share
    std::vector<Glyph> glyphs[Phases];
    // The rows, those the glyphs ink most first: there they differ most, and a comparison
    // bounded by the best fit so far stops soonest.
    std::vector<int> rowOrder;
};

// Whether a line was read half a row aside, and fit better so.
enum class HalfRowTrial { None, NoBetter, Better };

// Reads one line in grey (Grayscale8, ink dark) whose small letters end on row baseline, as
// thresholded; rows core.first..core.second are the line itself. misfit: the share of the
// line's ink the characters leave unexplained (0 a perfect fit). unknown, when given (Grayscale8,
// the line's size): pixels not 0 are ones whose drawing is not known, which no fit counts.
// lower, when given, is the face drawn half a row lower, tried where face fits loosely; halfRows,
// when given, is set to how that went.
CellReading readGreyCellLine(const QImage &grey, int baseline, QPair<int, int> core, const GreyCellFace &face,
                             const QImage &unknown = QImage(), const GreyCellFace *lower = nullptr,
                             HalfRowTrial *halfRows = nullptr);

class GlyphTemplateCache;

// Reads a line of small letters in the entity font at the scale its pitch shows, or the one the
// picture's first such line was found at, in the slant that fits it better. Empty when the font
// does not fit.
CellReading readSmallEntityFontLine(const QImage &grey, int baseline, QPair<int, int> core, const QImage &binary,
                                    GlyphTemplateCache &cache, const QImage &unknown = QImage());
