#pragma once

#include "glyphcells.h"
#include "glyphgreycells.h"
#include "glyphtemplateset.h"
#include "glyphwords.h"

#include <map>
#include <tuple>

// The template sets of one recognition run by pixel size (10 to 28), each built once, and
// the faces of the entity font by size and style.
class GlyphTemplateCache
{
public:
    // The set for a line of the given height, clamped to 10..28 pixels.
    const GlyphTemplateSet &templatesFor(int pixelSize);

    // How many sets this cache has built.
    int setsBuilt() const { return int(m_sets.size()); }

    // The entity font at a scale (in CellScaleSteps), inked at a grey level.
    const CellFace &cellFace(int scaleKey, CellStyle style, int inkBelow, bool unhinted = false);

    // The heights of small and tall letters in the entity font at a scale.
    QPair<int, int> cellHeights(int scaleKey);

    // The scale and ink level of the last line read in the entity font, 0 before any.
    int lastCellSize = 0;
    int lastCellInk = 0;
    bool lastCellUnhinted = false;  // drawn as a scaled painter draws it (see entityCellFont)
    // Searches for the size of lines that may be left to fail before the font is given up.
    int cellSearchesLeft = 3;
    // Lines after the one the size was found on that may still move it to a neighbour.
    int cellRefinesLeft = 0;
    // The size found has been checked on a long line (found on one, or read at its neighbours).
    bool cellSizeChecked = false;
    // A line has fit the entity font well, or one fitting it loosely has been weighed against
    // the proportional faces: the picture's face is settled.
    bool cellFaceSettled = false;
    // The size a first line found before the picture was weighed into another face; its ink
    // level stays in lastCellInk, as no search follows to move it.
    int cellSizeSetAside = 0;

    // The entity font at a scale as read in grey, and the scale the picture's small lines were
    // found at (0 before).
    const GreyCellFace &greyCellFace(int scaleKey, CellStyle style, bool halfRowLower = false);
    int greyCellScale = 0;
    int greyCellSearchesLeft = 2;
    int greyCellRefinesLeft = 0;  // lines that may still move the scale found
    // Lines read half a row aside fit better: the picture was resampled. Until then, loose lines
    // that may still be tried so.
    bool greyHalfRowsSeen = false;
    int greyHalfRowTrialsLeft = 4;

    // A proportional face (by its place in the reader's list) at a scale, inked at a grey level.
    const WordFace &wordFace(int family, WordStyle style, int scaleKey, int inkBelow, int spread = 0);

    // The proportional face, scale and ink level the picture's lines were found in; -1 before.
    int wordFamily = -1;
    int wordScale = 0;
    int wordInk = 0;
    int wordSearchesLeft = 3;
    int wordRefinesLeft = 0;  // lines that may still move the size found
    int wordRechecksLeft = 2;  // lines fitting the face loosely that may search the faces again
    double wordPitchSum = 0;  // the pitches the lines read so far show of a monospaced face
    int wordPitches = 0;
    // The picture draws light text on a dark ground: the proportional faces are drawn so too,
    // as text drawn light comes out heavier than the same text drawn dark.
    bool lightOnDark = false;

private:
    std::map<int, GlyphTemplateSet> m_sets;
    std::map<std::tuple<int, int, int, bool>, CellFace> m_faces;
    std::map<int, QPair<int, int>> m_heights;
    std::map<std::tuple<int, int, int, int, int, bool>, WordFace> m_wordFaces;
    std::map<std::tuple<int, int, bool, bool>, GreyCellFace> m_greyFaces;
};
