// Whole device pixels of a surface, counted from its top-left corner with rows
// going down, as window and image memory is laid out: one rectangle, and the
// set of them a host redraws and sends instead of a whole frame.
#pragma once

#include <cstddef>
#include <vector>

#include "kit/geometry/Geometry.h"

namespace kit {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    long long area() const { return isEmpty() ? 0 : static_cast<long long>(width) * height; }
    // Empty (zero size) when the two do not overlap.
    PixelRect intersection(const PixelRect& other) const;
    // The smallest rect holding both; an empty rect adds nothing.
    PixelRect unionWith(const PixelRect& other) const;
    bool intersects(const PixelRect& other) const { return !intersection(other).isEmpty(); }
    bool contains(const PixelRect& other) const;

    // The whole pixels that `deviceRect` touches, grown by `margin` on every
    // side, in a surface `pixelHeight` rows high whose device space is y-up
    // (the kit's). Empty for a null, empty or unbounded rect.
    static PixelRect covering(const Rect& deviceRect, int pixelHeight, int margin);

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A set of pixels kept as rectangles, few enough to clip a frame to and send
// one by one. Up to `keptApart` rects are kept as they come, merged only where
// a rect costs no more pixels merged with a neighbour than beside it (they may
// overlap a little). Past that the rects are laid on square tiles: runs of
// tiles along each row, a run stacked on the same run of the row above
// growing into one rect, each trimmed to the pixels added within it, so that
// the runs never overlap. The tiles are the smallest that keep to `maxRects`
// runs, or, where each rect is weighed as some pixels more (setRectCost()),
// the size that costs least, with runs going on over gaps that cost less
// than a rect. Adding costs the same however many rects come. Main thread
// only: the runs are laid out when first asked for.
class PixelRegion {
public:
    static constexpr std::size_t keptApart = 16;
    static constexpr std::size_t maxRects = 512;
    // The finest tile, in pixels a side.
    static constexpr int tileSize = 8;

    PixelRegion() = default;
    explicit PixelRegion(const PixelRect& rect) { add(rect); }

    void add(const PixelRect& rect);
    void add(const PixelRegion& region);
    // Keeps only what lies inside `bounds`.
    void clipTo(const PixelRect& bounds);
    void clear();

    bool isEmpty() const { return tiled_ ? added_.empty() : rects_.empty(); }
    const std::vector<PixelRect>& rects() const;
    // The same pixels as rects that do not overlap, for work that must touch
    // each pixel once.
    std::vector<PixelRect> disjointRects() const;
    // From now on, each rect past `keptApart` counts as `pixels` pixels more:
    // fewer, larger rects, for work that pays for each rect as much (a
    // request to a display server, a copy set up). 0 at first.
    void setRectCost(long long pixels);
    // The pixels of all rects, overlaps counted twice: at least the region's area.
    long long area() const;
    PixelRect bounds() const;
    bool intersects(const PixelRect& rect) const;
    // The side of the tiles the rects were laid on, 0 while they are kept as
    // they came.
    int tiledBy() const;

private:
    void layOnTiles() const;

    // Kept apart, or else the runs of tiles.
    mutable std::vector<PixelRect> rects_;
    // Everything added.
    std::vector<PixelRect> added_;
    bool tiled_ = false;
    long long rectCost_ = 0;
    mutable bool laidOut_ = true;
    mutable int side_ = 0;
};

}  // namespace kit
