// One line of text shaped with HarfBuzz (kerning and ligatures as the font
// gives them) and measured with typographic bounds. Drawn at a baseline point
// in a y-up context with its glyphs upright.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"

namespace kit {

struct TextLineOptions {
    // Same-width digits (the OpenType "tnum" feature where the font has it).
    bool tabularFigures = false;
    // Extra space after every character, in points.
    double tracking = 0;
    // Draw in the context's current fill colour instead of the line's colour,
    // for lines made once and drawn in colours that change.
    bool colorFromContext = false;
};

class TextLine {
public:
    struct Glyph {
        std::uint32_t id = 0;
        Point position;  // glyph origin relative to the line's origin
        // Distance from this glyph's pen position to the next one (tracking
        // included); the advances add up to the line's width.
        double advance = 0;
        // Index into fonts(): characters the line's font lacks are drawn with
        // a fallback font, so no character is lost.
        std::uint16_t font = 0;
    };

    // Invalid UTF-8 shows as U+FFFD.
    TextLine(const std::string& utf8, const Font& font, const Color& color,
             const TextLineOptions& options = {});

    double width() const { return width_; }
    // The largest ascent, descent and leading of the fonts the line uses.
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    double leading() const { return leading_; }
    // (0, -descent, width, ascent + descent): the typographic box around the
    // baseline origin.
    Rect typographicBounds() const;
    // Tight box of the glyph outlines, relative to the baseline origin; an
    // empty rect at the origin when nothing has ink.
    Rect imageBounds() const;

    const Font& font() const { return fonts_.front(); }
    // The line's font first, then any fallback fonts.
    const std::vector<Font>& fonts() const { return fonts_; }
    const Color& color() const { return color_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    // The whole line's outlines relative to the baseline origin. Composed on
    // first use and shared by copies of the line.
    const Path& path() const;

    // Fills the glyphs in the line's colour with the baseline origin at `baseline`.
    void draw(Context& context, Point baseline) const;

private:
    struct Outline;

    std::vector<Font> fonts_;
    Color color_;
    bool colorFromContext_ = false;
    std::vector<Glyph> glyphs_;
    double width_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
    double leading_ = 0;
    std::shared_ptr<Outline> outline_;
};

}  // namespace kit
