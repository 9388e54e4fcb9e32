// Reads where a Quorlet dial's hour hand stands in a picture of the clock: the
// share of points along the hand's middle, clear of the hub and short of where
// the minute hand reaches alone, that show the ink.
#pragma once

#include <cmath>
#include <numbers>
#include <optional>

#include "faces/FaceContext.h"
#include "faces/HandDegrees.h"
#include "faces/QuorletFace.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"

namespace tindrel::testing {

// `isInk(x, y)` tells a pixel of the picture, `width` x `height` pixels with
// the dial in the middle, from the top left.
template <class IsInk>
double quorletHourHandInk(const IsInk& isInk, int width, int height, kit::Date at) {
    // Lengths are shares of the dial, whatever the context.
    const FaceContext context(Theme::day, false, FaceContext::Sizing::proportional, 0, std::nullopt);
    const QuorletFace::Geometry g = QuorletFace::geometry({double(width), double(height)}, context);
    const double degrees = HandDegrees::at(at, kit::Calendar::current()).hour * std::numbers::pi / 180;
    constexpr int kPoints = 20;
    int inked = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double r = g.hourLength * (0.3 + 0.6 * i / (kPoints - 1));
        const int x = static_cast<int>(std::lround(g.centre.x + r * std::sin(degrees)));
        const int y = static_cast<int>(std::lround(g.centre.y - r * std::cos(degrees)));
        inked += isInk(x, y) ? 1 : 0;
    }
    return double(inked) / kPoints;
}

}  // namespace tindrel::testing
