// The Caddrel clock: a row of twelve outlined circles, one per hour of the
// twelve-hour cycle. Circles of past hours are filled, the current hour's
// holds a pie growing clockwise from twelve o'clock, later ones are empty.
// The renderer lays out the same row from layers with the shared helpers.
#pragma once

#include <string_view>

#include "faces/FaceContext.h"
#include "faces/TwelveHourProgress.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"

namespace tindrel {

class CaddrelFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "caddrel";
    static constexpr std::string_view displayName = "Caddrel";
    static constexpr FaceCadence cadence = FaceCadence::perSecond;

    static constexpr int circleCount = 12;

    // In points. Diameter and gap follow the width only; the row is centred
    // and overflows both sides alike when the canvas is narrower.
    struct Geometry {
        double diameter = 0;
        double pitch = 0;  // diameter + gap
        double x0 = 0;     // left edge of the row
        double y0 = 0;     // bottom edge of the row
        double lineWidth = 0;
    };

    // The renderer passes fixed-point sizing: a unit of one point, a line of one point.
    static Geometry geometry(const kit::Rect& rect, const FaceContext& context);
    // The current hour's pie in a circle of `diameter` at the origin: nothing
    // at 0, the whole disc from 1 on, else a wedge clockwise from twelve o'clock.
    static kit::Path pie(double diameter, double fraction);
    static TwelveHourProgress progress(kit::Date date, bool wholeMinutes);

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
