// The parts the analog renderers build their dials from: hands standing on the
// centre and turned clockwise, the second hand's tail, the hub disc, and the
// sixty minute marks of the station dial that the Pallowin and Tarrowby clocks
// share.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/StationDial.h"
#include "kit/geometry/Geometry.h"
#include "kit/layers/Layer.h"

namespace tindrel {

struct AnalogDial {
    // A turn of `degrees` clockwise from twelve o'clock (negative in y-up space).
    static kit::AffineTransform clockwise(double degrees) {
        return kit::AffineTransform::rotation(-degrees * std::numbers::pi / 180.0);
    }

    // A hand of the given size standing on (centre, centre), pointing up.
    static void standOnCentre(kit::Layer& hand, double width, double length, double centre) {
        hand.setBounds(kit::Rect(0, 0, width, length));
        hand.setAnchorPoint({0.5, 0});
        hand.setPosition({centre, centre});
    }

    // The second hand's tail, a sublayer of the hand hanging from its foot to
    // the far side of the hub.
    static void hangTail(kit::Layer& tail, double handWidth, double length) {
        tail.setBounds(kit::Rect(0, 0, handWidth, length));
        tail.setAnchorPoint({0.5, 1.0});
        tail.setPosition({handWidth / 2, 0});
    }

    // A disc of `diameter` centred on (centre, centre).
    static void placeDisc(kit::Layer& disc, double centre, double diameter) {
        disc.setFrame(kit::Rect(centre - diameter / 2, centre - diameter / 2, diameter, diameter));
        disc.setCornerRadius(diameter / 2);
    }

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
