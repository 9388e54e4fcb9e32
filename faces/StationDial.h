// The station dial that the Pallowin and Tarrowby clocks share, as faces and
// as renderers: sixty minute marks just inside the rim, ink hour and minute
// hands, a thin second hand with a tail, and a hub of two discs. Lengths are
// shares of the dial diameter D; widths are design points times the unit g
// (1 for the renderers and under fixed-point sizing).
#pragma once

namespace tindrel {

struct StationDial {
    // The marks' ink covers this share of D.
    static constexpr double inset = 0.9867;
    static constexpr int markCount = 60;

    static constexpr double rimInset = 0.00665;
    static constexpr double majorLength = 0.03, majorShare = 0.005, majorMinimum = 2;
    static constexpr double minorLength = 0.01335, minorShare = 0.002, minorMinimum = 1;

    static constexpr double hourLength = 0.275, hourWidth = 9;
    static constexpr double minuteLength = 0.325, minuteWidth = 7;
    static constexpr double secondLength = 0.43335, secondWidth = 2;
    static constexpr double tailLength = 0.07;
    static constexpr double hubDiameter = 24, innerHubDiameter = 12;

    struct Mark {
        bool major;  // every fifth, from twelve o'clock
        double length;
        double width;        // never below the hairline, nor below 2g (major) or g
        double angle;        // radians clockwise from twelve o'clock
        double outerRadius;  // where every mark's outer end lies
    };
    static Mark mark(int index, double diameter, double unit, double hairline);
};

}  // namespace tindrel
