// Whether a face has a canvas to draw its clock on. Sides that are not
// finite, not positive or larger than any display leave only the background:
// the rasteriser's fixed-point coordinates wrap far beyond a screen's size and
// would scatter ink over the canvas.
#pragma once

#include <cmath>

#include "kit/geometry/Geometry.h"

namespace tindrel {

struct FaceCanvas {
    static constexpr double largestSide = 1e6;  // points

    static bool isDrawable(kit::Size size) {
        auto usable = [](double side) { return side > 0 && side <= largestSide; };
        return usable(size.width) && usable(size.height);
    }
};

}  // namespace tindrel
