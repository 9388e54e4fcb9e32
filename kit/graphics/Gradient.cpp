/*
 * Builds a gradient from evenly spaced stops, colour i of n at location i/(n-1), so three colours
 * sit at 0, 0.5 and 1.
 */
#include "kit/graphics/Gradient.h"

#include <cstddef>

namespace kit {

Gradient Gradient::evenly(const std::vector<Color>& colors) {
    Gradient g;
    // No colours give no stops, and a single colour is set at both ends.
    if (colors.empty()) return g;
    if (colors.size() == 1) {
        g.stops = {{0, colors[0]}, {1, colors[0]}};
        return g;
    }
    const double last = double(colors.size() - 1);
    g.stops.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) g.stops.push_back({double(i) / last, colors[i]});
    return g;
}

}  // namespace kit
