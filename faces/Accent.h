// The one accent red of the system: the second hands, hub discs, pen line and
// editor overlay that stand out from the greys of the themes.
#pragma once

#include "kit/graphics/Color.h"

namespace tindrel {

struct Accent {
    // sRGB (238, 49, 36) / 255, opaque. A compile-time constant, so it is the
    // same value for every caller for the life of the process.
    static constexpr kit::Color red() {
        return kit::Color::sRGB(238.0 / 255.0, 49.0 / 255.0, 36.0 / 255.0, 1.0);
    }
};

}  // namespace tindrel
