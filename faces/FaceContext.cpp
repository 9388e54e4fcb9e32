/*
 * Implements the frame context's helpers: scaling from the design diameter, a per-channel
 * cross-fade between the two themes, clipping to the uncovered area, and the clock-size arithmetic
 * the renderers share.
 */
#include "faces/FaceContext.h"

#include <algorithm>

namespace tindrel {

bool OfflineRendering::synchronous = false;

double FaceContext::unit(double clockDiameter) const {
    if (sizing == Sizing::fixedPoints) return 1;
    // A 320-point clock gives 0.5.
    return clockDiameter / ClockLayout::canonicalDiameter;
}

Theme::Color FaceContext::blend(const std::function<Theme::Color(Theme)>& pick) const {
    const Theme::Color from = pick(themeFrom);
    const Theme::Color to = pick(themeTo);
    const double p = themeProgress;
    // Each channel moves linearly with progress: 0.2 toward 0.6 at progress 0.25 gives 0.3.
    return {from.red + (to.red - from.red) * p, from.green + (to.green - from.green) * p,
            from.blue + (to.blue - from.blue) * p};
}

kit::Rect FaceContext::uncoveredRect(const kit::Rect& rect) const {
    if (!uncovered) return rect;
    const kit::Rect overlap = uncovered->intersection(rect);
    // A rect wholly outside the uncovered area keeps itself rather than shrinking to nothing.
    if (overlap.isNull() || overlap.isEmpty()) return rect;
    return overlap;
}

bool ClockLayout::isDrawable(kit::Size size) {
    return size.width > 0 && size.height > 0 && size.width <= largestSide && size.height <= largestSide;
}

double ClockLayout::visibleDiameter(const kit::Rect& rect) {
    return std::min(rect.width(), rect.height()) * visibleFraction;
}

double ClockLayout::footprint(const kit::Rect& rect, double inset) {
    // A 500 by 400 rect with inset 0.8 gives 400 × 0.8 / 0.8 = 400.
    return std::min(rect.width(), rect.height()) * visibleFraction / inset;
}

}  // namespace tindrel
