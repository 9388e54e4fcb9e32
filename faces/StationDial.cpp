/*
 * Lays out one of sixty marks: every fifth from index 0 is major, width never falls below the
 * hairline or its minimum in units, and all share one outer radius.
 */
#include "faces/StationDial.h"

#include <algorithm>
#include <numbers>

namespace tindrel {

StationDial::Mark StationDial::mark(int index, double diameter, double unit, double hairline) {
    const bool major = index % 5 == 0;
    const double length = (major ? majorLength : minorLength) * diameter;
    const double width = major ? std::max(hairline, std::max(majorMinimum * unit, majorShare * diameter))
                               : std::max(hairline, std::max(minorMinimum * unit, minorShare * diameter));
    // Six degrees a mark: index 15 gives pi/2, three o'clock.
    const double angle = index * 6.0 * std::numbers::pi / 180.0;
    return {major, length, width, angle, diameter / 2 - rimInset * diameter};
}

}  // namespace tindrel
