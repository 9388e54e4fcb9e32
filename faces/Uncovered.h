// What of a screen a face can use: the largest axis-aligned rectangle inside
// both the safe-area insets and the display's rounded corners, and estimates
// of a display's corner radius for when the system does not report one.
#pragma once

#include <optional>

#include "kit/geometry/Geometry.h"

namespace tindrel {

struct Uncovered {
    // In points.
    struct Insets {
        double top = 0;
        double bottom = 0;
        double leading = 0;
        double trailing = 0;

        static constexpr Insets none() { return {}; }
        friend bool operator==(const Insets&, const Insets&) = default;
    };

    // In y-up coordinates, origin at the screen's bottom-left. When the insets
    // and corners leave no room, the whole screen.
    static kit::Rect rect(kit::Size size, const Insets& insets, double displayCornerRadius);

    static double estimatedDisplayCornerRadius(const Insets& insets, bool isPad);
    static double estimatedWatchCornerRadius(double screenWidth);

    // The corner radius the system reports for the current display. Linux
    // displays report none, so callers fall back to the estimates.
    static std::optional<double> displayCornerRadius();
};

}  // namespace tindrel
