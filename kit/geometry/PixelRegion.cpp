#include "kit/geometry/PixelRegion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The most tiles a layout walks: a 4K surface in the finest tiles.
constexpr long long kMostTiles = 1 << 18;

// The most rects a region holds as they came.
constexpr std::size_t kMostAdded = 8 * PixelRegion::maxRects;

// The runs of tiles 2^`log2Side` pixels a side that `added` (not empty)
// touches, each trimmed to the pixels added within it; none when there would
// be more than `most`. Where a gap between two runs of a row costs fewer
// pixels than a rect (`rectCost`), they are one run.
std::vector<PixelRect> runsOfTiles(const std::vector<PixelRect>& added, const PixelRect& around, int log2Side,
                                   long long rectCost, std::size_t most) {
    const int side = 1 << log2Side;
    // Shifting floors negative pixels too.
    const auto tileOf = [&](long long pixel) { return pixel >> log2Side; };
    const long long column = tileOf(around.x), row = tileOf(around.y);
    const long long columns = tileOf(static_cast<long long>(around.maxX()) - 1) + 1 - column;
    const long long rows = tileOf(static_cast<long long>(around.maxY()) - 1) + 1 - row;
    // Each tile: 0 when nothing touches it, else 1 + the run it lies in,
    // `unassigned` until the runs are found.
    constexpr std::uint16_t unassigned = 0xffff;
    static_assert(PixelRegion::maxRects < unassigned - 1);
    thread_local std::vector<std::uint16_t> tiles;
    tiles.assign(static_cast<std::size_t>(columns * rows), 0);
    const auto at = [&](long long x, long long y) { return static_cast<std::size_t>(y * columns + x); };
    struct Span {
        long long c0, c1, r0, r1;
    };
    const auto span = [&](const PixelRect& r) {
        return Span{tileOf(r.x) - column, tileOf(static_cast<long long>(r.maxX()) - 1) + 1 - column,
                    tileOf(r.y) - row, tileOf(static_cast<long long>(r.maxY()) - 1) + 1 - row};
    };
    for (const PixelRect& r : added) {
        const Span s = span(r);
        for (long long y = s.r0; y < s.r1; ++y) std::fill_n(&tiles[at(s.c0, y)], s.c1 - s.c0, unassigned);
    }

    const long long gap = rectCost / (static_cast<long long>(side) * side);
    std::vector<PixelRect> runs;
    struct Open {
        long long from, to;
        std::size_t run;
    };
    std::vector<Open> above, here;
    for (long long y = 0; y < rows; ++y) {
        here.clear();
        std::uint16_t* line = &tiles[at(0, y)];
        std::size_t next = 0;
        for (long long x = 0; x < columns;) {
            if (std::uint64_t four; x + 4 <= columns) {
                std::memcpy(&four, line + x, sizeof four);
                if (!four) {
                    x += 4;
                    continue;
                }
            }
            if (!line[x]) {
                ++x;
                continue;
            }
            // A run goes on over a gap that costs fewer pixels than a rect.
            const long long from = x;
            x = from + 1;
            for (long long look = x; look < columns && look - x <= gap; ++look)
                if (line[look]) x = look + 1;
            while (next < above.size() && above[next].from < from) ++next;
            std::size_t run;
            if (next < above.size() && above[next].from == from && above[next].to == x) {
                run = above[next].run;
            } else {
                if (runs.size() == most) return {};
                run = runs.size();
                runs.push_back({});
            }
            here.push_back({from, x, run});
            std::fill(line + from, line + x, static_cast<std::uint16_t>(run + 1));
        }
        std::swap(above, here);
    }
    // Each run takes what was added within its tiles.
    struct Box {
        long long x0 = std::numeric_limits<long long>::max(), y0 = x0;
        long long x1 = std::numeric_limits<long long>::min(), y1 = x1;
    };
    std::vector<Box> boxes(runs.size());
    for (const PixelRect& r : added) {
        const Span s = span(r);
        for (long long y = s.r0; y < s.r1; ++y) {
            const std::uint16_t* line = &tiles[at(0, y)];
            const long long top = std::max<long long>(r.y, (row + y) * side);
            const long long bottom = std::min<long long>(r.maxY(), (row + y + 1) * side);
            for (long long x = s.c0; x < s.c1;) {
                const std::uint16_t id = line[x];
                const long long from = x;
                while (x < s.c1 && line[x] == id) ++x;
                Box& b = boxes[id - 1u];
                b.x0 = std::min(b.x0, std::max<long long>(r.x, (column + from) * side));
                b.x1 = std::max(b.x1, std::min<long long>(r.maxX(), (column + x) * side));
                b.y0 = std::min(b.y0, top);
                b.y1 = std::max(b.y1, bottom);
            }
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i] = {static_cast<int>(boxes[i].x0), static_cast<int>(boxes[i].y0),
                   static_cast<int>(boxes[i].x1 - boxes[i].x0), static_cast<int>(boxes[i].y1 - boxes[i].y0)};
    return runs;
}

}  // namespace

void PixelRegion::add(const PixelRect& rect) {
    if (rect.isEmpty()) return;
    // Kept as it came too: merged rects may hold pixels neither had, which
    // tiles would take for added.
    added_.push_back(rect);
    if (tiled_) {
        laidOut_ = false;
        // A region gathered over many frames stands for what it has so far.
        if (added_.size() > kMostAdded) added_ = rects();
        return;
    }
    for (const PixelRect& existing : rects_)
        if (existing.contains(rect)) return;
    // Merging never costs more pixels than keeping both: the bounding rect is
    // no larger than the two together. A merge may make more merges possible.
    PixelRect r = rect;
    for (std::size_t i = 0; i < rects_.size();) {
        if (mergeWaste(r, rects_[i]) <= 0) {
            r = r.unionWith(rects_[i]);
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rects_.push_back(r);
    if (rects_.size() > keptApart) {
        tiled_ = true;
        laidOut_ = false;
    }
}

void PixelRegion::add(const PixelRegion& region) {
    for (const PixelRect& r : region.rects()) add(r);
}

void PixelRegion::clear() {
    // The vectors keep their memory for the next frame.
    rects_.clear();
    added_.clear();
    tiled_ = false;
    laidOut_ = true;
    side_ = 0;
}

void PixelRegion::clipTo(const PixelRect& bounds) {
    for (std::vector<PixelRect>* all : {&added_, &rects_})
        std::erase_if(*all, [&](PixelRect& r) {
            r = r.intersection(bounds);
            return r.isEmpty();
        });
    if (tiled_) laidOut_ = false;
}

void PixelRegion::setRectCost(long long pixels) {
    if (pixels == rectCost_) return;
    rectCost_ = pixels;
    if (tiled_) laidOut_ = false;
}

const std::vector<PixelRect>& PixelRegion::rects() const {
    if (!laidOut_) layOnTiles();
    return rects_;
}

int PixelRegion::tiledBy() const {
    if (!laidOut_) layOnTiles();
    return side_;
}

void PixelRegion::layOnTiles() const {
    laidOut_ = true;
    rects_.clear();
    side_ = 0;
    if (added_.empty()) return;
    PixelRect around;
    for (const PixelRect& r : added_) around = around.unionWith(r);
    int log2Side = std::countr_zero(static_cast<unsigned>(tileSize));
    const auto tileCount = [&](int log2) {
        return ((static_cast<long long>(around.width) >> log2) + 2) *
               ((static_cast<long long>(around.height) >> log2) + 2);
    };
    while (tileCount(log2Side) > kMostTiles) ++log2Side;
    // The tiles that cost least, counting a rect as `rectCost_` pixels: the
    // cost falls as tiles grow until they waste more than they spare, so two
    // sizes in a row that cost more end the search. Each size has a quarter
    // of the tiles of the one before.
    long long best = std::numeric_limits<long long>::max();
    for (int worse = 0; worse < 2; ++log2Side) {
        std::vector<PixelRect> runs = runsOfTiles(added_, around, log2Side, rectCost_, maxRects);
        if (runs.empty()) continue;
        long long cost = static_cast<long long>(runs.size()) * rectCost_;
        for (const PixelRect& r : runs) cost += r.area();
        if (cost < best) {
            best = cost;
            rects_ = std::move(runs);
            side_ = 1 << log2Side;
            worse = 0;
        } else {
            ++worse;
        }
        // Unweighed, the finest tiles waste least.
        if (rectCost_ == 0) break;
        const int side = 1 << log2Side;
        if (side >= around.width && side >= around.height) break;
    }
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
    // Runs of tiles never overlap.
    if (tiled_) return rects();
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
    for (const PixelRect& r : rects()) total += r.area();
    return total;
}

PixelRect PixelRegion::bounds() const {
    PixelRect b;
    for (const PixelRect& r : rects()) b = b.unionWith(r);
    return b;
}

bool PixelRegion::intersects(const PixelRect& rect) const {
    const std::vector<PixelRect>& all = rects();
    return std::any_of(all.begin(), all.end(), [&](const PixelRect& r) { return r.intersects(rect); });
}

}  // namespace kit
