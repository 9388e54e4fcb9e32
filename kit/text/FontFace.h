// The shared state behind every Font of one face: the FreeType face that
// gives outlines, the HarfBuzz font that maps characters, measures and shapes,
// and the outline cache. Private to kit/text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/graphics/Path.h"
#include "kit/text/Font.h"

namespace kit {

struct Font::Face {
    // Both null for the inert face a lenient lookup falls back to when the
    // machine has no usable font at all; every query then answers zero.
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;

    std::string file;
    int index = 0;
    std::string postScriptName;
    std::string fullName;
    std::string familyName;
    // Every family name the face answers to (typographic and legacy ones).
    std::vector<std::string> familyNames;
    int weightClass = 400;
    bool italic = false;

    // Font units.
    double unitsPerEm = 1000;
    double ascender = 0;
    double descender = 0;  // positive below the baseline
    double lineGap = 0;
    double capHeight = 0;
    double xHeight = 0;

    // FreeType faces are not safe to load glyphs from two threads at once.
    std::mutex mutex;
    // Outlines in font units, by glyph id.
    std::unordered_map<std::uint32_t, Path> outlines;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face();

    // Face `index` of a font file (fontconfig's index, named instance in the
    // high bits), opened once per process; nothing when it is not an
    // OpenType/TrueType face that FreeType and HarfBuzz can both read.
    static std::shared_ptr<Face> open(const std::string& file, int index);
    // Opens without the cache; the catalog lock must be held.
    static std::shared_ptr<Face> load(const std::string& file, int index);
    // How many faces the file holds; 0 when it holds none that can be read.
    static int faceCount(const std::string& file);

    bool hasGlyph(char32_t character) const;
    // Outline in font units, y-up, cached.
    Path outline(std::uint32_t glyph);
};

namespace text_detail {
// Guards FreeType's library, the open faces, the registry and every lookup
// cache. Recursive because registration opens faces.
std::recursive_mutex& catalogMutex();
// Faces of registered files, in registration order.
std::vector<std::shared_ptr<Font::Face>> registeredFaces();
// Changes whenever a file is registered, so lookup caches know to forget.
unsigned registryGeneration();
// The face that draws `character` when the line's own font has no glyph for
// it, or null when no installed font has one.
std::shared_ptr<Font::Face> fallbackFace(const Font::Face& base, char32_t character);
}  // namespace text_detail

}  // namespace kit
