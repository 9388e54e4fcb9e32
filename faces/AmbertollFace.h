// The Ambertoll clock: the clock's name set in letter outlines around two
// rings that turn with the hour, the letters running with the seconds; each
// letter's fill passes from one ring to the other where the rings meet.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"
#include "kit/text/Font.h"

namespace tindrel {

class AmbertollFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "ambertoll";
    static constexpr std::string_view displayName = "Ambertoll";
    static constexpr FaceCadence cadence = FaceCadence::continuous;
    // Share of the short side the dial spans under proportional sizing.
    static constexpr double presentedFraction = 0.9;

    // One glyph of the ring text, in face units (y down, baseline below the ring line).
    struct Glyph {
        std::optional<kit::Path> path;  // none for the period, which is drawn as a dot
        // The outline grown by half the outline's width: where the letter is
        // filled, its outline and its fill cover just this. None where it
        // could not be traced.
        std::optional<kit::Path> filledPath;
        double tau = 0;                 // degrees around the ring, measured from the period
        double order = 0;               // 360 - tau: the sweep at which its fill changes ring
        bool isPeriod = false;
    };

    // A placement in the face frame (y down): position and rotation in radians.
    struct Pose {
        double x = 0;
        double y = 0;
        double angle = 0;
    };

    // The hands of the face at a moment, in degrees of the y-down frame (-90 is
    // twelve o'clock, clockwise grows).
    struct Dial {
        double hour = 0;    // continuous hour direction H
        double second = 0;  // continuous second direction S
        double sweep = 0;   // second direction relative to the one opposite the hour, 0 ..< 360
        long revolution = 0;
        bool isOddRevolution() const { return revolution % 2 != 0; }
    };

    // Builds the shared glyph list on first use.
    AmbertollFace();

    // The glyphs of "AMBERTOLL . " in the shipped font, built once per process.
    static const std::vector<Glyph>& glyphs();
    // The ring layout of any text in any font, in text order; spaces take room
    // but make no glyph, and characters the font lacks are left out.
    static std::vector<Glyph> buildLayout(std::u32string_view text, const kit::Font& font);

    // Face units per point for a canvas: 1/940 of the dial diameter.
    static double unit(kit::Size size, FaceContext::Sizing sizing);
    static Dial dial(double secondsOfDay);
    static kit::Point ringCentreA(const Dial& dial);
    static kit::Point ringCentreB(const Dial& dial);
    static Pose poseOnRingA(const Dial& dial, double tau);
    // Turned half round, so the mirrored letters face ring B's centre.
    static Pose poseOnRingB(const Dial& dial, double tau);
    static bool fillsOnRingA(const Dial& dial, double order);
    // Eases a dot from its rest radius to the meeting radius around sweep 0.
    static double periodRadius(double sweep, double rest, double meet);
    static kit::Point periodDotA(const Dial& dial);
    static kit::Point periodDotB(const Dial& dial);

    // Where the face draws anything but its background, in the canvas's y-up
    // points (antialiasing not included): the letters on both rings, the
    // dots and the centre marks. Null when it draws nothing else.
    static kit::Rect inkBounds(kit::Size size, FaceContext::Sizing sizing, kit::Date date);
    // The same ink part by part: every letter on each ring, the two dots and
    // the two centre marks, always as many and in the same order, so that
    // the parts of two moments pair up.
    static std::vector<kit::Rect> inkParts(kit::Size size, FaceContext::Sizing sizing, kit::Date date);

    // From this many device pixels a unit, a filled letter is drawn as one
    // fill of its grown outline, the shape that its outline, its fill and the
    // fill's thin stroke cover together: most of a frame's cost goes with
    // their strokes. Along its edges it stays within a few levels of the
    // three antialiased layers; at smaller sizes, where a pixel spans more
    // than a unit, the layers darken edges visibly more, and are kept.
    static constexpr double fillsOnceFrom = 0.9;
    // Off, every letter is drawn as it is described, as the reference the
    // lean drawing is held to.
    bool fillsLettersOnce = true;

    // `scale` is not used: the outlines are drawn at full resolution.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
    // What draw() fills the canvas with first.
    static kit::Color backgroundColor(const FaceContext& faceContext);
    // All that draw() draws after the background: for a host that fills the
    // background itself, only where the ink was and is.
    void drawInk(kit::Context& context, kit::Size size, kit::Date date, const FaceContext& faceContext);
};

}  // namespace tindrel
