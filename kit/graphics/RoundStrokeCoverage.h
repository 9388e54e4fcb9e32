// The antialiased coverage of a line with round caps and joins, taken from
// each pixel's distance to the line's flattened centre rather than from a
// stroked outline: far cheaper than scan converting a long thin stroke.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/geometry/Geometry.h"

namespace kit {

struct RoundStrokeCoverage {
    // A window of an 8-bit coverage mask: its top-left byte, its stride, and
    // the device pixels it covers, y down (byte (i, j) is the pixel whose
    // corner is (x + i, y + j)).
    struct Window {
        std::uint8_t* coverage = nullptr;
        int stride = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Raises each pixel of the window to the share of it that lies within
    // `halfWidth` of the polyline (device pixels, y down), the share measured
    // across the edge nearest its centre as a box filter would. Coverage
    // already there stays where it is higher, so lines add up to their union.
    // A polyline of fewer than two points covers nothing; one of two equal
    // points covers a round dot, as a round cap of a line of no length does.
    static void add(const std::vector<Point>& line, double halfWidth, const Window& window);
};

}  // namespace kit
