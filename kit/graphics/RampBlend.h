// A linear colour ramp laid through an antialiased coverage mask onto
// premultiplied pixels, row by row: what a gradient stroke leaves once its
// coverage has been made, with the rounding of Cairo's compositor.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/graphics/DrawnPixels.h"

namespace kit {

struct RampBlend {
    // Premultiplied colours from the ramp's start (t = 0) to its end (t = 1),
    // evenly spaced, at least two.
    const std::uint32_t* colors = nullptr;
    int entries = 0;
    // The ramp's parameter at a device point (x, y): t0 + tx x + ty y.
    double t0 = 0, tx = 0, ty = 0;
    // Whether the end colours go on past each end of the ramp; where they do
    // not, the pixels there are left alone.
    bool extendBefore = false;
    bool extendAfter = false;

    // The rows of a box of device pixels and of the coverage laid over it.
    struct Block {
        // The box's top-left pixel (32-bit words) and its top-left coverage byte.
        std::uint8_t* pixels = nullptr;
        int pixelStride = 0;
        std::uint8_t* coverage = nullptr;
        int coverageStride = 0;
        // The box's top-left corner in device pixels, where the ramp's
        // parameter is counted from.
        int x = 0, y = 0;
        int rows = 0;
        // The columns of each row, from the box's left edge, outside which
        // nothing is covered: first to last inclusive, none when first > last.
        const int* first = nullptr;
        const int* last = nullptr;
        // When given, the box's width: past a row's last column, up to it,
        // pixels may be read with their coverage, nothing, and written back
        // as they were, so that a row's last few go four at a time too.
        int columns = 0;
        // When given, the stretches of each row that have coverage are added
        // to it, row after row, rows counted from the box's top and columns
        // from its left edge: all the blend may have changed. Covered pixels
        // of a row no more than `runGap` columns apart share a stretch.
        std::vector<DrawnPixels::Run>* covered = nullptr;
    };
    // Filling a few pixels that need not be is cheaper than a stretch more.
    static constexpr int runGap = 16;

    // Blends the ramp over every covered pixel of the block, at the pixel's
    // centre, and clears the coverage it used: a mask that was clear outside
    // the rows' columns is all clear again afterwards.
    void blend(const Block& block) const;
};

}  // namespace kit
