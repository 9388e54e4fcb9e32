// Whole device pixels of a surface, counted from its top-left corner with rows
// going down, as window and image memory is laid out: one rectangle, and the
// handful of them a host redraws and sends instead of a whole frame.
#pragma once

#include <cstddef>
#include <limits>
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

// A set of pixels kept as a few rectangles: a rect that costs no more pixels
// merged with a neighbour than beside it is merged, and past maxRects the pair
// that wastes least is merged, so a frame clips to few rects and sends few.
// Rects may overlap a little.
class PixelRegion {
public:
    static constexpr std::size_t maxRects = 16;

    PixelRegion() = default;
    explicit PixelRegion(const PixelRect& rect) { add(rect); }

    void add(const PixelRect& rect);
    void add(const PixelRegion& region);
    // Keeps only what lies inside `bounds`.
    void clipTo(const PixelRect& bounds);
    void clear() {
        rects_.clear();
        partners_.clear();
    }

    bool isEmpty() const { return rects_.empty(); }
    const std::vector<PixelRect>& rects() const { return rects_; }
    // The same pixels as rects that do not overlap, for work that must touch
    // each pixel once.
    std::vector<PixelRect> disjointRects() const;
    // The pixels of all rects, overlaps counted twice: at least the region's area.
    long long area() const;
    PixelRect bounds() const;
    bool intersects(const PixelRect& rect) const;

private:
    // The rect that merges with a given one at the least waste.
    struct Partner {
        static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
        std::size_t index = none;
        long long waste = std::numeric_limits<long long>::max();
    };

    // Adds a rect that some rect holds or merges with at no cost, after a
    // walk that told the others of it as if it were to stand at `index`.
    void addTouching(const PixelRect& rect, std::size_t index);
    // Appends a rect, whatever it touches.
    void insert(const PixelRect& r);
    // Takes out one rect, or two.
    void remove(std::size_t index, std::size_t other = Partner::none);
    Partner cheapestPartner(std::size_t index) const;
    void mergeCheapestPair();

    std::vector<PixelRect> rects_;
    // Each rect's cheapest partner, kept as rects come and go, so that
    // finding the pair to merge costs a walk rather than a search of all pairs.
    std::vector<Partner> partners_;
};

}  // namespace kit
