// The Pallowin clock as a face: the station dial with ink hour and minute
// hands that turn clockwise and a red second hand, with its tail, that turns
// counter-clockwise. Dimmed frames drop the second hand and step the minutes.
#pragma once

#include <string_view>

#include "faces/FaceContext.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Color.h"

namespace tindrel {

class PallowinFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "pallowin";
    static constexpr std::string_view displayName = "Pallowin";
    static constexpr FaceCadence cadence = FaceCadence::continuous;

    // The accent red of the second hand and the hub disc.
    static kit::Color red();

    // Everything in points of a drawing of a given size.
    struct Geometry {
        kit::Point centre;
        double diameter = 0;  // D: the marks' outer ends lie at 0.8 of the short side
        double unit = 0;      // 0.8 of the short side / 640, or 1 under fixed points
        double hourWidth = 0, hourLength = 0;
        double minuteWidth = 0, minuteLength = 0;
        double secondWidth = 0, secondLength = 0, tailLength = 0;
        double hubDiameter = 0, innerHubDiameter = 0;
    };
    static Geometry geometry(kit::Size size, const FaceContext& faceContext);

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
