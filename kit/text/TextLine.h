// One line of text shaped with HarfBuzz (kerning and ligatures as the font
// gives them) and measured with typographic bounds. Drawn at a baseline point
// in a y-up context with its glyphs upright.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"

namespace kit {

struct TextLineOptions {
    // Same-width digits (the OpenType "tnum" feature where the font has it).
    bool tabularFigures = false;
    // Extra space after every glyph, in points.
    double tracking = 0;
};

class TextLine {
public:
    struct Glyph {
        std::uint32_t id = 0;
        Point position;  // pen position relative to the line's origin
        double advance = 0;
    };

    TextLine(const std::string& utf8, const Font& font, const Color& color,
             const TextLineOptions& options = {});

    double width() const { return width_; }
    double ascent() const { return font_.ascent(); }
    double descent() const { return font_.descent(); }
    double leading() const { return font_.leading(); }
    // (0, -descent, width, ascent + descent): the typographic box around the
    // baseline origin.
    Rect typographicBounds() const;
    // Tight box of the glyph outlines, relative to the baseline origin.
    Rect imageBounds() const;

    const Font& font() const { return font_; }
    const Color& color() const { return color_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    // The whole line's outlines relative to the baseline origin.
    Path path() const;

    // Fills the glyphs in the line's colour with the baseline origin at `baseline`.
    void draw(Context& context, Point baseline) const;

private:
    Font font_;
    Color color_;
    std::vector<Glyph> glyphs_;
    double width_ = 0;
};

}  // namespace kit
