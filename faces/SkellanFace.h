// The Skellan clock: a ring of sixty marks and three hands that start just
// outside the ring and run off the canvas. Everything is laid out in whole
// device pixels so edges stay crisp at any backing scale; the renderer and the
// complication share the static helpers.
#pragma once

#include <optional>
#include <string_view>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"

namespace tindrel {

class SkellanFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "skellan";
    static constexpr std::string_view displayName = "Skellan";
    static constexpr FaceCadence cadence = FaceCadence::perSecond;
    static constexpr double fullRadiusFraction = 0.4;

    // How the hand values are quantised: digital hands jump on the hour, minute
    // and second; mechanical ones beat eight times a second; quartz once.
    enum class Movement { digital, mechanical, quartz };
    // Which marks `parts` draws: all sixty, or only the twelve hour marks.
    enum class Marks { all, hours };

    // The dial in device pixels; every field is a whole number.
    struct Geometry {
        double cx = 0;
        double cy = 0;
        double R = 0;      // inner radius of the ring of marks
        double L = 0;      // long mark length; short marks are L/2
        double T = 0;      // long mark thickness, a multiple of 4; short marks are T/2
        double tip = 0;    // where every hand begins, R + 1.5 L from the centre
        double reach = 0;  // hand length, at least the canvas diagonal
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };

    // The shapes for a y-down canvas of pixelWidth x pixelHeight units.
    struct Parts {
        kit::Path marks;
        kit::Path hourHand;
        kit::Path minuteHand;
        kit::Path secondHand;
    };

    // Hand positions in seconds of the local day. NaN compares unequal, so a
    // renderer comparing with stored values treats it as a change.
    struct HandValues {
        double h = 0;
        double m = 0;
        double s = 0;
        friend bool operator==(const HandValues&, const HandValues&) = default;
    };

    // Radians: -pi/2 points at twelve and angles grow clockwise on screen.
    struct HandAngles {
        double hour = 0;
        double minute = 0;
        double second = 0;
    };

    enum class Hand { hour, minute, second };

    // The accent red of the second hand.
    static kit::Color red();

    // Nothing when a side is below 8 pixels or a number is not finite.
    static std::optional<Geometry> geometry(double pixelWidth, double pixelHeight, double radiusFraction);
    static HandValues quantised(kit::Date date, Movement movement, const kit::Calendar& calendar);
    // The moment after `date` at which quantised() next changes.
    static kit::Date nextChange(kit::Date date, Movement movement, const kit::Calendar& calendar);
    static HandAngles angles(const HandValues& values);
    // The dial draw() lays out for a canvas of `size` points at `scale`.
    static std::optional<Geometry> geometry(kit::Size size, double scale, double radiusFraction);
    // The whole device pixels, y up as draw() lays them out, that `hand`
    // reaches at `angle`, with a pixel around for antialiasing: what a
    // redraw of a moved hand covers. Null for an angle that is not finite.
    static kit::Rect handPixels(const Geometry& g, Hand hand, double angle);

    // The whole picture, background included; no second hand when `second` is absent.
    static void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                     const kit::Color& background, const kit::Color& ink,
                     const std::optional<kit::Color>& second, Movement movement, double radiusFraction);
    static std::optional<Parts> parts(double pixelWidth, double pixelHeight, kit::Date date,
                                      Movement movement, double radiusFraction, Marks marks);

    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
