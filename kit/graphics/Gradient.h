// A colour ramp for linear and radial fills: stops at locations 0...1.
#pragma once

#include <vector>

#include "kit/graphics/Color.h"

namespace kit {

struct Gradient {
    struct Stop {
        double location = 0;
        Color color;
    };
    std::vector<Stop> stops;

    // Evenly spaced stops (a single colour gives a flat ramp).
    static Gradient evenly(const std::vector<Color>& colors);
};

// Whether the end colours continue past the ends of the gradient's axis.
enum class GradientExtend { none = 0, beforeStart = 1, afterEnd = 2, both = 3 };

}  // namespace kit
