// The antialiased coverage of a filled path, taken once and laid down again
// at whole device pixels elsewhere: for a shape drawn many times over at the
// same sub-pixel phase, stamping skips the scan conversion and leaves the
// pixels a fill of the moved path would leave.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/DrawnPixels.h"

namespace kit {

class CoverageMask {
public:
    // The coverage of `path` filled with the non-zero winding rule, the path
    // given in y-up device pixels, exactly as a context's fill computes it.
    // A path that is empty or not finite covers nothing.
    static CoverageMask ofDevicePath(const Path& path);

    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // Bytes held, for callers that bound a cache of masks.
    std::size_t byteCount() const { return coverage_.size() + rows_.size() * sizeof(Row); }

private:
    friend class MaskFill;
    friend class PackedMasks;
    friend class FlatMaskFill;
    // The mask's left and top edges in y-up device pixels, its size, and its
    // rows from the top.
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    // Each row keeps only the stretch from its first to its last covered
    // pixel: a thin turned shape covers a fraction of its box, and a stamp
    // then visits no pixel it leaves alone.
    struct Row {
        std::uint16_t from;   // first covered column from the left edge
        std::uint16_t count;  // pixels kept, 0 for a row with none
    };
    std::vector<Row> rows_;
    // The rows' stretches one after another.
    std::vector<std::uint8_t> coverage_;
};

// Stamps masks into one context in its fill colour, as fillPath would fill
// their paths moved by whole device pixels, and fills rects that lie on
// whole device pixels as fillRect would. It takes the context's target,
// clip and colour when made: while it lives the context's clip, transform,
// fill colour, alpha and blend mode must stay as they are (fills in between,
// such as those of shapes it refused, are fine). It refuses (fill() returns
// false, drawing nothing) where it could not promise a fill's pixels: a
// target that is not a bitmap, a colour or alpha that is not opaque, a blend
// mode other than normal, antialiasing off, a clip that is not made of
// whole-pixel rectangles, or a stamp that crosses the clip's edge.
class MaskFill {
public:
    explicit MaskFill(Context& context);
    ~MaskFill();
    MaskFill(const MaskFill&) = delete;
    MaskFill& operator=(const MaskFill&) = delete;

    // Whether this context takes stamps at all.
    bool isUsable() const { return data_ != nullptr; }
    // Lays `mask` down moved by (dx, dy) device pixels, y up.
    bool fill(const CoverageMask& mask, int dx, int dy);
    // Fills `rect` (user space) as fillRect would where the transform takes
    // it onto whole device pixels: straight into the bitmap, inside the
    // clip, with no path to rasterise. False (drawing nothing) where it does
    // not land on whole pixels.
    bool fillRect(const Rect& rect);
    // Fills the runs that this context noted on its bitmap, inside the clip,
    // as fillRect would fill them one pixel high. False (filling nothing)
    // for runs noted on a bitmap of another size.
    bool fill(const DrawnPixels& pixels);

private:
    friend class FlatMaskFill;
    Context& context_;
    std::uint8_t* data_ = nullptr;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    // Target rows are counted from the top: row = flip - y.
    int originX_ = 0;
    int flip_ = 0;
    std::uint32_t pixel_ = 0;
    // The clip in the target's pixels: [x0, y0, x1, y1) each.
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> clip_;
    bool wrote_ = false;
};

// Fills `rects` in the context's fill colour: those on whole pixels written
// straight into the bitmap, as a fill would leave them, and the rest, which
// the context does not take so, as one path.
void fillRectsOnPixels(Context& context, const std::vector<Rect>& rects);
// Fills the pixels the context noted, in its fill colour, where MaskFill
// takes the context; false (filling nothing) where it does not.
bool fillDrawnPixels(Context& context, const DrawnPixels& pixels);

}  // namespace kit
