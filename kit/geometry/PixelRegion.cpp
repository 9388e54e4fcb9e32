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

void PixelRegion::add(const PixelRect& rect) {
    if (rect.isEmpty()) return;
    PixelRect r = rect;
    for (const PixelRect& existing : rects_)
        if (existing.contains(r)) return;
    // Merging never costs more pixels than keeping both: the bounding rect is
    // no larger than the two together. A merge may make more merges possible.
    bool merged = true;
    while (merged) {
        merged = false;
        for (auto it = rects_.begin(); it != rects_.end(); ++it) {
            if (r.contains(*it) || r.unionWith(*it).area() <= r.area() + it->area()) {
                r = r.unionWith(*it);
                rects_.erase(it);
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(r);
    while (rects_.size() > maxRects) mergeCheapestPair();
}

void PixelRegion::add(const PixelRegion& region) {
    for (const PixelRect& r : region.rects_) add(r);
}

void PixelRegion::mergeCheapestPair() {
    std::size_t bestA = 0, bestB = 1;
    long long bestWaste = std::numeric_limits<long long>::max();
    for (std::size_t a = 0; a < rects_.size(); ++a)
        for (std::size_t b = a + 1; b < rects_.size(); ++b) {
            const long long waste =
                rects_[a].unionWith(rects_[b]).area() - rects_[a].area() - rects_[b].area();
            if (waste < bestWaste) {
                bestWaste = waste;
                bestA = a;
                bestB = b;
            }
        }
    const PixelRect merged = rects_[bestA].unionWith(rects_[bestB]);
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestB));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestA));
    add(merged);
}

void PixelRegion::clipTo(const PixelRect& bounds) {
    std::vector<PixelRect> inside;
    inside.reserve(rects_.size());
    for (const PixelRect& r : rects_)
        if (const PixelRect c = r.intersection(bounds); !c.isEmpty()) inside.push_back(c);
    rects_ = std::move(inside);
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
