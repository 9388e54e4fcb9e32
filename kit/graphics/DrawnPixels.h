// Where a context's drawing may have changed the pixels of its bitmap, row by
// row: never short of what changed, kept so that an owner can paint exactly
// those pixels over again when the drawing moves.
#pragma once

#include <vector>

namespace kit {

struct DrawnPixels {
    // A stretch of one row of the bitmap: the row counted from the top, the
    // columns from `from` up to, not including, `to`.
    struct Run {
        int row;
        int from;
        int to;
    };
    // The bitmap's size in pixels: runs mean nothing on a bitmap of another.
    int width = 0;
    int height = 0;
    // In no order; they may overlap.
    std::vector<Run> runs;
};

}  // namespace kit
