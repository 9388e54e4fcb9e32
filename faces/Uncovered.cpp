#include "faces/Uncovered.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tindrel {

namespace {

struct Correction {
    double x = 0;
    double y = 0;
};

// The extra inset that brings a corner of the rectangle onto or inside the
// arc of a display corner of radius r, whose centre lies r from both screen
// edges; dx is the side inset and dy the top or bottom inset there.
Correction corner(double r, double dx, double dy) {
    const double a = r - dx;
    const double b = r - dy;
    if (!(r > 0) || !(a > 0) || !(b > 0)) return {};
    // From the arc's point at 45 degrees, held within the room a.
    double x = std::min(a, r / std::numbers::sqrt2);
    double y = std::sqrt(r * r - x * x);
    if (y > b) {
        y = b;
        x = std::min(std::sqrt(r * r - b * b), a);
    }
    return {a - x, b - y};
}

}  // namespace

kit::Rect Uncovered::rect(kit::Size size, const Insets& insets, double r) {
    const Correction topLeading = corner(r, insets.leading, insets.top);
    const Correction topTrailing = corner(r, insets.trailing, insets.top);
    const Correction bottomLeading = corner(r, insets.leading, insets.bottom);
    const Correction bottomTrailing = corner(r, insets.trailing, insets.bottom);

    const double left = insets.leading + std::max(topLeading.x, bottomLeading.x);
    const double right = insets.trailing + std::max(topTrailing.x, bottomTrailing.x);
    const double top = insets.top + std::max(topLeading.y, topTrailing.y);
    const double bottom = insets.bottom + std::max(bottomLeading.y, bottomTrailing.y);

    const double width = size.width - left - right;
    const double height = size.height - top - bottom;
    if (width > 0 && height > 0) return {left, bottom, width, height};
    return {0, 0, size.width, size.height};
}

double Uncovered::estimatedDisplayCornerRadius(const Insets& insets, bool isPad) {
    if (isPad) return 32;
    return std::max({insets.top, insets.leading, insets.trailing}) >= 44 ? 62 : 0;
}

double Uncovered::estimatedWatchCornerRadius(double screenWidth) {
    const struct {
        double width;
        double radius;
    } known[] = {{162, 28}, {184, 34}, {187, 44}, {208, 50}, {211, 57}};
    const double w = std::round(screenWidth);
    for (const auto& k : known) {
        if (w == k.width) return k.radius;
    }
    return std::round(screenWidth * 0.27);
}

std::optional<double> Uncovered::displayCornerRadius() {
    return std::nullopt;
}

}  // namespace tindrel
