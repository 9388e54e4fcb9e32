// A font face at a size in points, with unhinted fractional metrics measured
// the way the clocks lay out text (ascent and descent from the font's
// typographic metrics, positive numbers). Cheap to copy: the face is shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Path.h"

namespace kit {

enum class FontWeight { regular, medium, semibold, bold };

// A size that is zero, negative or not finite gives a 12-point font: a
// size of zero asks for the default size.
class Font {
public:
    // The registered or installed font whose PostScript name, full name or
    // family name is exactly `name`; nothing when there is none.
    static std::optional<Font> named(const std::string& name, double size);
    // As `named`, but when the name is unknown falls back to fontconfig's best
    // match for it, and finally to the default sans font. Never fails. A family
    // that Linux lacks but has metric twins of (Helvetica Neue: Helvetica,
    // Nimbus Sans, TeX Gyre Heros, Liberation Sans, Arimo) takes the first
    // twin installed before the default sans.
    static Font lenient(const std::string& name, double size);
    // The platform's sans and monospaced user-interface fonts.
    static Font system(double size, FontWeight weight = FontWeight::regular);
    static Font monospacedSystem(double size, FontWeight weight = FontWeight::regular);
    // The sans user-interface font when its ten digits are of one width, else
    // the monospaced one: figures that do not shift as they change.
    static Font monospacedDigitSystem(double size, FontWeight weight = FontWeight::regular);

    Font withSize(double size) const;

    double size() const;
    std::string postScriptName() const;
    std::string familyName() const;
    std::string fullName() const;
    double ascent() const;
    double descent() const;
    double leading() const;
    double capHeight() const;
    double xHeight() const;
    double unitsPerEm() const;

    // Whether 0 to 9 all have glyphs, of one advance.
    bool hasEqualWidthDigits() const;

    // 0 when the font has no glyph for the character.
    std::uint32_t glyph(char32_t character) const;
    // Unhinted horizontal advance in points.
    double advance(std::uint32_t glyph) const;
    // The glyph's outline in points, y-up, origin on the baseline at the pen
    // position. Cached per face.
    Path glyphPath(std::uint32_t glyph) const;

    // The shared face; its definition is private to kit/text.
    struct Face;
    const std::shared_ptr<Face>& face() const { return face_; }
    // A null face gives an inert font that has no glyphs and zero metrics.
    Font(std::shared_ptr<Face> face, double size);

    friend bool operator==(const Font& a, const Font& b) { return a.face_ == b.face_ && a.size_ == b.size_; }

private:
    std::shared_ptr<Face> face_;
    double size_ = 0;
};

}  // namespace kit
