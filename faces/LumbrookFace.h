// The Lumbrook clock as a face: three rings of numerals (hours outside, then
// minutes, then seconds) turned so that the current values sit at the top,
// where they are set bold; the other numerals fade with their distance from
// the top. Keeps no time state: each ring's short settling motion after a new
// minute or hour is worked out from the moment alone. The ring table and the
// numerals' fade and weight rules are shared with the Lumbrook renderer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Context.h"
#include "kit/text/TextLine.h"

namespace tindrel {

class LumbrookFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "lumbrook";
    static constexpr std::string_view displayName = "Lumbrook";
    static constexpr FaceCadence cadence = FaceCadence::continuous;
    static constexpr bool fitsTheWrist = false;
    // Looked up leniently: where the family is missing the closest match stands in.
    static constexpr std::string_view regularFontName = "HelveticaNeue";
    static constexpr std::string_view boldFontName = "HelveticaNeue-Bold";

    // The footprint inset: the hour ring's numerals span the visible diameter.
    static constexpr double inset = 0.92;
    // The hour ring's radius as a share of the dial diameter.
    static constexpr double hourRadiusShare = 0.46;

    struct Ring {
        std::vector<std::string> labels;  // clockwise from the top
        double radius;                    // share of the hour radius
        double size;                      // font size as a share of the dial diameter
        double boldWithin;                // degrees from the top
    };
    static const Ring& hourRing();
    static const Ring& minuteRing();
    static const Ring& secondRing();

    // A ring's font size on a dial: its share of the diameter, but never more
    // than half the arc one numeral has on the ring.
    static double fontSize(const Ring& ring, double dial);
    // For a numeral at an angle from the top whose cosine is `k`: 1 at the
    // top, fading to 0.2 at the bottom.
    static double labelOpacity(double k);
    // Strictly closer to the top than the ring's bold angle.
    static bool isBold(const Ring& ring, double k);

    // Ring angles in degrees, added to each numeral's clockwise position: at
    // rest h12 x -30 and m x -6; no second ring when settled.
    struct Rotations {
        double hour = 0;
        double minute = 0;
        std::optional<double> second;
    };
    // Settled: exactly on the hour and minute (with luminance reduced).
    // Otherwise each ring still lags a little after its new value, closing the
    // gap as an 8 % approach per 60 Hz frame would.
    static Rotations rotations(kit::Date date, bool settled);

    LumbrookFace() = default;

    // `scale` is not used: the numerals are drawn as outlines.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;

private:
    struct Glyph {
        kit::TextLine line;
        double width;
        double drop;  // (ascent - descent) / 2: the baseline's offset below the centre
    };
    // A ring's numerals as text lines in the context's fill colour, for one font size.
    struct GlyphSet {
        double fontSize;
        std::vector<Glyph> regular;
        std::vector<Glyph> bold;
        GlyphSet(const Ring& ring, double fontSize);
    };

    std::optional<GlyphSet> hourGlyphs_;
    std::optional<GlyphSet> minuteGlyphs_;
    std::optional<GlyphSet> secondGlyphs_;
};

}  // namespace tindrel
