/*
 * Builds glyph templates and drawn faces the first time they are asked for and keeps them for
 * later calls. Each lookup forms a key from what shapes the result, searches its map and builds
 * only on a miss. Entries are not removed, and std::map leaves its elements in place on insertion,
 * so references already handed out survive later lookups.
 */
#include "glyphtemplatecache.h"

#include "recognitionsteps.h"

#include <algorithm>

const GlyphTemplateSet &GlyphTemplateCache::templatesFor(int pixelSize)
{
    // Clamping before the lookup lets heights beyond the range share an entry: 30 and 40 both use
    // the set for 28.
    const int size = std::clamp(pixelSize, MinGlyphPixelSize, MaxGlyphPixelSize);
    auto found = m_sets.find(size);
    if (found == m_sets.end())
        found = m_sets.emplace(size, GlyphTemplateSet(buildGlyphTemplates(size))).first;
    return found->second;
}

const CellFace &GlyphTemplateCache::cellFace(int scaleKey, CellStyle style, int inkBelow, bool unhinted)
{
    const std::tuple<int, int, int, bool> key(scaleKey, int(style), inkBelow, unhinted);
    auto found = m_faces.find(key);
    if (found == m_faces.end())
        found = m_faces.emplace(key, CellFace(scaleKey, style, inkBelow, unhinted)).first;
    return found->second;
}

QPair<int, int> GlyphTemplateCache::cellHeights(int scaleKey)
{
    auto found = m_heights.find(scaleKey);
    if (found == m_heights.end())
        found = m_heights.emplace(scaleKey, cellFaceHeights(scaleKey)).first;
    return found->second;
}

const WordFace &GlyphTemplateCache::wordFace(int family, WordStyle style, int scaleKey, int inkBelow, int spread)
{
    // lightOnDark is read at the time of the call, so changing it leads to other entries, not to
    // faces drawn for the other ground.
    const std::tuple<int, int, int, int, int, bool> key(family, int(style), scaleKey, inkBelow, spread, lightOnDark);
    auto found = m_wordFaces.find(key);
    if (found == m_wordFaces.end()) {
        found = m_wordFaces.emplace(key, WordFace(wordFamilyName(family), style, scaleKey, inkBelow, spread, lightOnDark))
                    .first;
    }
    return found->second;
}

const GreyCellFace &GlyphTemplateCache::greyCellFace(int scaleKey, CellStyle style, bool halfRowLower)
{
    const std::tuple<int, int, bool, bool> key(scaleKey, int(style), lightOnDark, halfRowLower);
    auto found = m_greyFaces.find(key);
    // A lowered face is derived from the plain one, which the inner call finds or builds under its
    // own key; halfRowLower defaults to false there, so the recursion ends after one level.
    if (found == m_greyFaces.end()) {
        found = m_greyFaces
                    .emplace(key, halfRowLower ? greyCellFace(scaleKey, style).halfRowLower()
                                               : GreyCellFace(scaleKey, style, lightOnDark))
                    .first;
    }
    return found->second;
}
