#include "kit/geometry/PixelRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

PixelRect PixelRect::intersection(const PixelRect& other) const {
    const int x0 = std::max(x, other.x);
    const int y0 = std::max(y, other.y);
    const int x1 = std::min(maxX(), other.maxX());
    const int y1 = std::min(maxY(), other.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::unionWith(const PixelRect& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    const int x0 = std::min(x, other.x);
    const int y0 = std::min(y, other.y);
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

bool PixelRect::contains(const PixelRect& other) const {
    if (other.isEmpty()) return true;
    return other.x >= x && other.y >= y && other.maxX() <= maxX() && other.maxY() <= maxY();
}

PixelRect PixelRect::covering(const Rect& deviceRect, int pixelHeight, int margin) {
    if (deviceRect.isEmpty()) return {};
    const Rect r = deviceRect.standardized();
    // Far outside any surface, yet safe to turn into int.
    constexpr double limit = 1 << 28;
    const double x0 = std::floor(r.minX()) - margin;
    const double x1 = std::ceil(r.maxX()) + margin;
    // Rows count down from the top: the rect's top edge (maxY) gives the first row.
    const double y0 = pixelHeight - std::ceil(r.maxY()) - margin;
    const double y1 = pixelHeight - std::floor(r.minY()) + margin;
    if (!(x0 > -limit && x1 < limit && y0 > -limit && y1 < limit)) {
        if (!std::isfinite(x0 + x1 + y0 + y1)) return {};
        // Huge but finite: everything the surface could have.
        const int big = static_cast<int>(limit);
        return {-big, -big, 2 * big, 2 * big};
    }
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

namespace {

// The pixels the bounding rect of two rects of a region (never empty) has
// beyond theirs; zero or less when merging them costs nothing.
inline long long mergeWaste(const PixelRect& a, const PixelRect& b) {
    const long long width = std::max(a.maxX(), b.maxX()) - std::min(a.x, b.x);
    const long long height = std::max(a.maxY(), b.maxY()) - std::min(a.y, b.y);
    return width * height - static_cast<long long>(a.width) * a.height -
           static_cast<long long>(b.width) * b.height;
}

}  // namespace

void PixelRegion::add(const PixelRect& rect) {
    if (rect.isEmpty()) return;
    // Most rects lie apart from every other: one walk finds that out and
    // tells each other rect whether it would now rather merge with this one.
    const std::size_t index = rects_.size();
    Partner own;
    for (std::size_t i = 0; i < index; ++i) {
        const long long waste = mergeWaste(rects_[i], rect);
        if (waste <= 0) {
            addTouching(rect, index);
            return;
        }
        if (waste < own.waste) own = {i, waste};
        // Ties go to the earlier rect, as a search from the front finds them.
        if (waste < partners_[i].waste) partners_[i] = {index, waste};
    }
    rects_.push_back(rect);
    partners_.push_back(own);
    while (rects_.size() > maxRects) mergeCheapestPair();
}

void PixelRegion::addTouching(const PixelRect& rect, std::size_t index) {
    // The walk may have told some rects of one that will not be there.
    for (std::size_t i = 0; i < rects_.size(); ++i)
        if (partners_[i].index == index) partners_[i] = cheapestPartner(i);
    for (const PixelRect& existing : rects_)
        if (existing.contains(rect)) return;
    // Merging never costs more pixels than keeping both: the bounding rect is
    // no larger than the two together. A merge may make more merges possible.
    PixelRect r = rect;
    for (std::size_t i = 0; i < rects_.size();) {
        if (mergeWaste(r, rects_[i]) <= 0) {
            r = r.unionWith(rects_[i]);
            remove(i);
            i = 0;
        } else {
            ++i;
        }
    }
    insert(r);
    while (rects_.size() > maxRects) mergeCheapestPair();
}

void PixelRegion::add(const PixelRegion& region) {
    for (const PixelRect& r : region.rects_) add(r);
}

void PixelRegion::insert(const PixelRect& r) {
    const std::size_t index = rects_.size();
    Partner own;
    for (std::size_t i = 0; i < index; ++i) {
        const long long waste = mergeWaste(rects_[i], r);
        if (waste < own.waste) own = {i, waste};
        if (waste < partners_[i].waste) partners_[i] = {index, waste};
    }
    rects_.push_back(r);
    partners_.push_back(own);
}

void PixelRegion::remove(std::size_t index, std::size_t other) {
    // Erased from the back first, so that the front index still holds.
    const std::size_t low = std::min(index, other), high = std::max(index, other);
    if (high != Partner::none) {
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(high));
        partners_.erase(partners_.begin() + static_cast<std::ptrdiff_t>(high));
    }
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(low));
    partners_.erase(partners_.begin() + static_cast<std::ptrdiff_t>(low));
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        Partner& p = partners_[i];
        if (p.index == low || p.index == high)
            p = cheapestPartner(i);
        else if (p.index != Partner::none)
            p.index -= std::size_t(p.index > low) + std::size_t(p.index > high);
    }
}

PixelRegion::Partner PixelRegion::cheapestPartner(std::size_t index) const {
    Partner best;
    for (std::size_t i = 0; i < rects_.size(); ++i)
        if (i != index)
            if (const long long waste = mergeWaste(rects_[index], rects_[i]); waste < best.waste)
                best = {i, waste};
    return best;
}

void PixelRegion::mergeCheapestPair() {
    std::size_t a = 0;
    for (std::size_t i = 1; i < rects_.size(); ++i)
        if (partners_[i].waste < partners_[a].waste) a = i;
    const std::size_t b = partners_[a].index;
    const PixelRect merged = rects_[a].unionWith(rects_[b]);
    remove(a, b);
    add(merged);
}

void PixelRegion::clipTo(const PixelRect& bounds) {
    const std::vector<PixelRect> all = std::move(rects_);
    clear();
    // Clipped rects waste other pixels when merged than they did whole.
    for (const PixelRect& r : all)
        if (const PixelRect c = r.intersection(bounds); !c.isEmpty()) insert(c);
}

namespace {

// The parts of `a` outside `b`: at most a band above, one below, and the
// pieces left and right between them.
void subtract(const PixelRect& a, const PixelRect& b, std::vector<PixelRect>& out) {
    const PixelRect overlap = a.intersection(b);
    if (overlap.isEmpty()) {
        out.push_back(a);
        return;
    }
    const PixelRect pieces[] = {
        {a.x, a.y, a.width, overlap.y - a.y},
        {a.x, overlap.maxY(), a.width, a.maxY() - overlap.maxY()},
        {a.x, overlap.y, overlap.x - a.x, overlap.height},
        {overlap.maxX(), overlap.y, a.maxX() - overlap.maxX(), overlap.height},
    };
    for (const PixelRect& p : pieces)
        if (!p.isEmpty()) out.push_back(p);
}

}  // namespace

std::vector<PixelRect> PixelRegion::disjointRects() const {
    std::vector<PixelRect> result;
    for (const PixelRect& r : rects_) {
        std::vector<PixelRect> rest{r};
        for (const PixelRect& taken : result) {
            std::vector<PixelRect> next;
            for (const PixelRect& piece : rest) subtract(piece, taken, next);
            rest = std::move(next);
        }
        result.insert(result.end(), rest.begin(), rest.end());
    }
    return result;
}

long long PixelRegion::area() const {
    long long total = 0;
    for (const PixelRect& r : rects_) total += r.area();
    return total;
}

PixelRect PixelRegion::bounds() const {
    PixelRect b;
    for (const PixelRect& r : rects_) b = b.unionWith(r);
    return b;
}

bool PixelRegion::intersects(const PixelRect& rect) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const PixelRect& r) { return r.intersects(rect); });
}

}  // namespace kit
