// The station dial that the Pallowin and Tarrowby clocks share, as layers: its
// hands and hub, and its sixty minute marks.
#pragma once

#include <cmath>

#include "faces/StationDial.h"
#include "kit/geometry/Geometry.h"
#include "rendering/DialHands.h"

namespace tindrel {

struct AnalogDial {
    // The station dial's hands: ink hour and minute hands, a red second hand
    // and tail, and a red hub with an ink disc inside.
    static constexpr DialHands::Spec stationHands{.hourWidth = StationDial::hourWidth,
                                                  .hourLength = StationDial::hourLength,
                                                  .minuteWidth = StationDial::minuteWidth,
                                                  .minuteLength = StationDial::minuteLength,
                                                  .secondWidth = StationDial::secondWidth,
                                                  .secondLength = StationDial::secondLength,
                                                  .tailLength = StationDial::tailLength,
                                                  .hubDiameter = StationDial::hubDiameter,
                                                  .innerHubDiameter = StationDial::innerHubDiameter,
                                                  .redSecond = true};

    // The station dial: its ink covers this share of the footprint's diameter.
    static constexpr double stationInset = StationDial::inset;
    static constexpr int minuteMarkCount = StationDial::markCount;

    struct MinuteMark {
        double length;
        double thickness;
        double angle;  // radians clockwise from twelve o'clock
        kit::Point outerEnd;
    };

    // Mark `index` (0 at twelve o'clock) of a dial of footprint `fp`, in the
    // dial's coordinates: long marks every five, thin marks never thinner than
    // a visible line, every outer end on one circle just inside the rim.
    static MinuteMark minuteMark(int index, double fp) {
        const StationDial::Mark m = StationDial::mark(index, fp, 1, 0);
        const double c = fp / 2;
        return {m.length,
                m.width,
                m.angle,
                {c + m.outerRadius * std::sin(m.angle), c + m.outerRadius * std::cos(m.angle)}};
    }
};

}  // namespace tindrel
