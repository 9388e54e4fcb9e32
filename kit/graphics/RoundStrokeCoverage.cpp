#include "kit/graphics/RoundStrokeCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit {

namespace {

// An edge's normal (a, b) folded so that a >= b >= 0, with what a box
// filter's share of a pixel across it needs.
struct Facing {
    double a, h, w, twoAB;

    Facing(double nx, double ny) {
        a = std::max(std::abs(nx), std::abs(ny));
        const double b = std::min(std::abs(nx), std::abs(ny));
        h = (a + b) / 2;
        w = (a - b) / 2;
        twoAB = 2 * a * b;
    }
    Facing(double a, double h, double w, double twoAB) : a(a), h(h), w(w), twoAB(twoAB) {}

    // The share of a unit pixel lying on the inner side of the edge, `s` from
    // its centre (positive inside): the corners come in as triangles, the
    // middle as a straight ramp.
    double inside(double s) const {
        if (s >= h) return 1;
        if (s <= -h) return 0;
        if (s < -w) return (s + h) * (s + h) / twoAB;
        if (s > w) return 1 - (h - s) * (h - s) / twoAB;
        return 0.5 + s / a;
    }

    // The share inside a band `halfWidth` either side of a line along the
    // edge, the pixel's centre `distance` from that line. A band at least as
    // wide as a pixel's reach across its edge has nothing beyond its far
    // side: the second share is exactly 0 there.
    double band(double distance, double halfWidth) const {
        const double near = inside(halfWidth - distance);
        return halfWidth >= h ? near : near - inside(-halfWidth - distance);
    }
};

// Half a pixel's diagonal: a pixel whose centre is further than the half
// width and this from the line holds none of it.
constexpr double kPixelReach = 0.7072;
// Beyond the half width and a pixel's reach across a band's edge a pixel
// holds none of the band; within the half width less that reach it holds
// all of it. Pixels are only sorted so this far clear of either bound, well
// beyond any rounding of the sums that sort them.
constexpr double kSortingMargin = 1e-6;
// How far either side of its centre line a band must be solid, in device
// pixels, for its solid pixels to be found and filled; a thin band's few
// come out solid all the same when measured.
constexpr double kSolidWorthFinding = 1.5;
// Rows and columns are counted in ints: coordinates are held this far from
// overflowing one.
constexpr double kFarthest = 1 << 29;

std::uint8_t level(double share) {
    return std::uint8_t(std::clamp(share, 0.0, 1.0) * 255 + 0.5);
}

inline void raise(std::uint8_t& coverage, double share) {
    coverage = std::max(coverage, level(share));
}

int ceiling(double v) {
    return int(std::ceil(std::clamp(v, -kFarthest, kFarthest)));
}
int flooring(double v) {
    return int(std::floor(std::clamp(v, -kFarthest, kFarthest)));
}

// Where two segments meet at a turn no sharper than this (its cosine), the
// wedge between their bands, which the round join fills, is covered well
// enough by running each band a little way past the corner: measured
// across the band, a pixel there is off by less than a hundredth of a pixel.
constexpr double kSmoothTurn = 0.9945;

// How far past its end, as a share of its length, the band of a segment
// `length` long is run so as to cover the wedge of a smooth turn whose
// cosine is `cosine`.
double pastTurn(double cosine, double length, double reach) {
    const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
    return (reach * sine / std::max(cosine, 0.5) + 0.01) / length;
}

// Narrows xLow...xHigh to where at0 + slope * x lies in (lo, hi), x measured
// from the piece's start: each such condition holds over one stretch of a row.
inline void within(double at0, double slope, double lo, double hi, double& xLow, double& xHigh) {
    if (slope == 0) {
        if (!(at0 > lo && at0 < hi)) xLow = INFINITY;
        return;
    }
    const double u = (lo - at0) / slope, v = (hi - at0) / slope;
    xLow = std::max(xLow, std::min(u, v));
    xHigh = std::min(xHigh, std::max(u, v));
}

#if defined(__SSE2__)

// The edge pixels of a band, queued and then raised as Facing::band() and
// raise() would, with the very same sums but several pixels at a time and no
// branch: a row holds only a few, and their shares come in every order, which
// no branch predictor follows. Four at a time where the processor has AVX2,
// two otherwise; each gives the same bytes.
class EdgeQueue {
public:
    EdgeQueue(const Facing& f, double halfWidth, double reach, double nx)
        : a_(f.a),
          h_(f.h),
          w_(f.w),
          twoAB_(f.twoAB),
          halfWidth_(halfWidth),
          reach_(reach),
          nx_(nx),
          thin_(!(halfWidth >= f.h)) {}
    EdgeQueue(const EdgeQueue&) = delete;
    EdgeQueue& operator=(const EdgeQueue&) = delete;
    ~EdgeQueue() { flush(); }

    // The pixel at `at`, in column `c` of a row whose distance across is
    // n0 + c nx.
    void push(std::uint8_t* at, double n0, int c) {
        at_[count_] = at;
        n0_[count_] = n0;
        column_[count_] = c;
        if (++count_ == kCapacity) flush();
    }

    void flush() {
        if (!count_) return;
        // Padded to whole steps with pixels too far away to be raised.
        while (count_ % 4) {
            at_[count_] = &spare_;
            n0_[count_] = INFINITY;
            column_[count_] = 0;
            ++count_;
        }
        if (wide()) {
            raiseFours();
        } else {
            for (int i = 0; i < count_; i += 2) raiseTwo(i);
        }
        count_ = 0;
    }

private:
    static constexpr int kCapacity = 64;

    static bool wide() {
        static const bool supported = __builtin_cpu_supports("avx2");
        return supported;
    }

    static __m128d select(__m128d mask, __m128d yes, __m128d no) {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    }
    // Facing::inside(), its cases taken in the same order.
    __m128d inside(__m128d s) const {
        const __m128d one = _mm_set1_pd(1), h = _mm_set1_pd(h_);
        const __m128d below = _mm_cmplt_pd(s, _mm_set1_pd(-w_));
        const __m128d q = select(below, _mm_add_pd(s, h), _mm_sub_pd(h, s));
        const __m128d corner = _mm_div_pd(_mm_mul_pd(q, q), _mm_set1_pd(twoAB_));
        __m128d share = _mm_add_pd(_mm_set1_pd(0.5), _mm_div_pd(s, _mm_set1_pd(a_)));
        share = select(_mm_cmpgt_pd(s, _mm_set1_pd(w_)), _mm_sub_pd(one, corner), share);
        share = select(below, corner, share);
        share = _mm_andnot_pd(_mm_cmple_pd(s, _mm_set1_pd(-h_)), share);
        return select(_mm_cmpge_pd(s, h), one, share);
    }
    void raiseTwo(int i) {
        const __m128d n =
            _mm_add_pd(_mm_load_pd(n0_ + i), _mm_mul_pd(_mm_load_pd(column_ + i), _mm_set1_pd(nx_)));
        const __m128d distance = _mm_andnot_pd(_mm_set1_pd(-0.0), n);
        __m128d share = inside(_mm_sub_pd(_mm_set1_pd(halfWidth_), distance));
        if (thin_) share = _mm_sub_pd(share, inside(_mm_sub_pd(_mm_set1_pd(-halfWidth_), distance)));
        share = _mm_min_pd(_mm_max_pd(share, _mm_setzero_pd()), _mm_set1_pd(1));
        share = _mm_and_pd(share, _mm_cmplt_pd(distance, _mm_set1_pd(reach_)));
        const __m128i levels =
            _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(share, _mm_set1_pd(255)), _mm_set1_pd(0.5)));
        alignas(16) std::int32_t level[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(level), levels);
        for (int k = 0; k < 2; ++k) *at_[i + k] = std::max(*at_[i + k], std::uint8_t(level[k]));
    }

    static __attribute__((target("avx2"))) __m256d select4(__m256d mask, __m256d yes, __m256d no) {
        return _mm256_blendv_pd(no, yes, mask);
    }
    __attribute__((target("avx2"))) __m256d inside4(__m256d s) const {
        const __m256d one = _mm256_set1_pd(1), h = _mm256_set1_pd(h_);
        const __m256d below = _mm256_cmp_pd(s, _mm256_set1_pd(-w_), _CMP_LT_OS);
        const __m256d q = select4(below, _mm256_add_pd(s, h), _mm256_sub_pd(h, s));
        const __m256d corner = _mm256_div_pd(_mm256_mul_pd(q, q), _mm256_set1_pd(twoAB_));
        __m256d share = _mm256_add_pd(_mm256_set1_pd(0.5), _mm256_div_pd(s, _mm256_set1_pd(a_)));
        share = select4(_mm256_cmp_pd(s, _mm256_set1_pd(w_), _CMP_GT_OS), _mm256_sub_pd(one, corner), share);
        share = select4(below, corner, share);
        share = _mm256_andnot_pd(_mm256_cmp_pd(s, _mm256_set1_pd(-h_), _CMP_LE_OS), share);
        return select4(_mm256_cmp_pd(s, h, _CMP_GE_OS), one, share);
    }
    __attribute__((target("avx2"))) void raiseFours() {
        for (int i = 0; i < count_; i += 4) {
            const __m256d n = _mm256_add_pd(_mm256_load_pd(n0_ + i),
                                            _mm256_mul_pd(_mm256_load_pd(column_ + i), _mm256_set1_pd(nx_)));
            const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), n);
            __m256d share = inside4(_mm256_sub_pd(_mm256_set1_pd(halfWidth_), distance));
            if (thin_)
                share = _mm256_sub_pd(share, inside4(_mm256_sub_pd(_mm256_set1_pd(-halfWidth_), distance)));
            share = _mm256_min_pd(_mm256_max_pd(share, _mm256_setzero_pd()), _mm256_set1_pd(1));
            share = _mm256_and_pd(share, _mm256_cmp_pd(distance, _mm256_set1_pd(reach_), _CMP_LT_OS));
            const __m128i levels = _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_mul_pd(share, _mm256_set1_pd(255)), _mm256_set1_pd(0.5)));
            alignas(16) std::int32_t level[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(level), levels);
            for (int k = 0; k < 4; ++k) *at_[i + k] = std::max(*at_[i + k], std::uint8_t(level[k]));
        }
    }

    double a_, h_, w_, twoAB_, halfWidth_, reach_, nx_;
    bool thin_;
    alignas(32) double n0_[kCapacity];
    alignas(32) double column_[kCapacity];
    std::uint8_t* at_[kCapacity];
    int count_ = 0;
    // Where padding is raised, to no effect.
    std::uint8_t spare_ = 0;
};

#endif

}  // namespace

RoundStrokeCoverage::RoundStrokeCoverage(double halfWidth) : halfWidth_(halfWidth) {}

void RoundStrokeCoverage::reset(double halfWidth) {
    halfWidth_ = halfWidth;
    pieces_.clear();
    banded_.clear();
    bandStarts_.clear();
    bandRows_ = 0;
    firstRow_ = 0;
    lastRow_ = -1;
}

// The band across the segment p-q, run from `before` to `after` of its length
// past each end (0 each: exactly the segment's stretch).
void RoundStrokeCoverage::addBand(Point p, Point q, double before, double after) {
    const double dx = q.x - p.x, dy = q.y - p.y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) return;
    const double length = std::sqrt(length2);
    Piece piece;
    piece.nx = -dy / length;
    piece.ny = dx / length;
    const Facing across(piece.nx, piece.ny);
    piece.a = across.a;
    piece.h = across.h;
    piece.w = across.w;
    piece.twoAB = across.twoAB;
    const double reach = halfWidth_ + kPixelReach;
    // Along the segment: t(x, y) = ((x - p.x) dx + (y - p.y) dy) / length²;
    // across: n(x, y) = (x - p.x) nx + (y - p.y) ny. Both at pixel centres.
    piece.tx = dx / length2;
    piece.ty = dy / length2;
    piece.tLow = -before;
    piece.tHigh = 1 + after;
    piece.px = p.x;
    piece.py = p.y;
    const Point a{p.x - dx * before, p.y - dy * before}, b{q.x + dx * after, q.y + dy * after};
    const double top = std::min(a.y, b.y) - reach, bottom = std::max(a.y, b.y) + reach;
    piece.top = ceiling(top - 0.5);
    piece.bottom = flooring(bottom - 0.5);
    if (piece.top > piece.bottom) return;
    pieces_.push_back(piece);
}

// The round end or join at `centre`: a disc of the half width.
void RoundStrokeCoverage::addDisc(Point centre) {
    const double reach = halfWidth_ + kPixelReach;
    Piece piece;
    piece.isDisc = true;
    piece.px = centre.x;
    piece.py = centre.y;
    piece.top = ceiling(centre.y - reach - 0.5);
    piece.bottom = flooring(centre.y + reach - 0.5);
    if (piece.top > piece.bottom) return;
    pieces_.push_back(piece);
}

void RoundStrokeCoverage::addLine(const std::vector<Point>& line) {
    if (line.size() < 2 || !(halfWidth_ > 0) || !std::isfinite(halfWidth_)) return;
    for (const Point& p : line)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const double reach = halfWidth_ + kPixelReach;
    // Steps of no length say nothing about the way the line goes.
    std::vector<Point>& points = points_;
    points.clear();
    for (const Point& p : line)
        if (points.empty() || !(p == points.back())) points.push_back(p);
    const auto cosineAt = [&](std::size_t i) {
        const Point a = points[i - 1], b = points[i], c = points[i + 1];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        return (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    };
    const std::size_t from = pieces_.size();
    addDisc(points.front());
    // The turn at a segment's start is the one at the last segment's end.
    double startCosine = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point p = points[i - 1], q = points[i];
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        double before = 0, after = 0;
        if (i >= 2 && startCosine >= kSmoothTurn) before = pastTurn(startCosine, length, reach);
        if (i + 1 < points.size()) {
            startCosine = cosineAt(i);
            if (startCosine >= kSmoothTurn)
                after = pastTurn(startCosine, length, reach);
            else
                addDisc(q);
        }
        addBand(p, q, before, after);
    }
    addDisc(points.back());
    for (std::size_t i = from; i < pieces_.size(); ++i) {
        if (firstRow_ > lastRow_) {
            firstRow_ = pieces_[i].top;
            lastRow_ = pieces_[i].bottom;
        }
        firstRow_ = std::min(firstRow_, pieces_[i].top);
        lastRow_ = std::max(lastRow_, pieces_[i].bottom);
    }
}

void RoundStrokeCoverage::groupInBands(int top, int rows) {
    bandTop_ = top;
    bandRows_ = std::max(rows, 1);
    banded_.clear();
    bandStarts_.clear();
    if (firstRow_ > lastRow_) return;
    // Bands from `top` down to the last row any piece reaches.
    const auto bandOf = [&](int row) { return (std::max(row, top) - top) / bandRows_; };
    if (lastRow_ < top) return;
    const int bands = bandOf(lastRow_) + 1;
    bandStarts_.assign(std::size_t(bands) + 1, 0);
    for (const Piece& p : pieces_) {
        if (p.bottom < top) continue;
        for (int b = bandOf(p.top), last = bandOf(p.bottom); b <= last; ++b)
            ++bandStarts_[std::size_t(b) + 1];
    }
    for (std::size_t b = 1; b < bandStarts_.size(); ++b) bandStarts_[b] += bandStarts_[b - 1];
    banded_.resize(bandStarts_.back());
    std::vector<std::uint32_t> next(bandStarts_.begin(), bandStarts_.end() - 1);
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (p.bottom < top) continue;
        for (int b = bandOf(p.top), last = bandOf(p.bottom); b <= last; ++b)
            banded_[next[std::size_t(b)]++] = std::uint32_t(i);
    }
}

void RoundStrokeCoverage::cover(const Window& window, int* first, int* last) const {
    if (window.width <= 0 || window.height <= 0 || bandRows_ <= 0 || window.y < bandTop_) return;
    const std::size_t band = std::size_t((window.y - bandTop_) / bandRows_);
    if (band + 1 >= bandStarts_.size()) return;
    for (std::uint32_t i = bandStarts_[band]; i < bandStarts_[band + 1]; ++i) {
        const Piece& piece = pieces_[banded_[i]];
        if (piece.bottom < window.y || piece.top >= window.y + window.height) continue;
        if (piece.isDisc)
            coverDisc(piece, window, first, last);
        else
            coverBand(piece, window, first, last);
    }
}

void RoundStrokeCoverage::coverBand(const Piece& piece, const Window& w, int* first, int* last) const {
    const Facing across(piece.a, piece.h, piece.w, piece.twoAB);
    const double halfWidth = halfWidth_, reach = halfWidth + kPixelReach;
    // Pixels further across than this hold none of the band, and those
    // nearer than `solid` all of it; the stretches of a row that do are
    // found with a product in place of a quotient, well within the margin.
    const double holds = halfWidth + piece.h + kSortingMargin;
    const double solid = halfWidth - piece.h - kSortingMargin;
    const double nx = piece.nx, ny = piece.ny;
    const double perColumn = nx != 0 ? 1 / nx : 0;
    const double alongPerColumn = piece.tx != 0 ? 1 / piece.tx : 0;
    const auto stretch = [&](double at0, double bound, double& low, double& high) {
        if (nx == 0) {
            if (!(std::abs(at0) < bound)) low = INFINITY;
            return;
        }
        const double u = (-bound - at0) * perColumn, v = (bound - at0) * perColumn;
        low = std::max(low, std::min(u, v));
        high = std::min(high, std::max(u, v));
    };
#if defined(__SSE2__)
    EdgeQueue edges(across, halfWidth, reach, nx);
#endif
    const int r0 = std::max(0, piece.top - w.y);
    const int r1 = std::min(w.height - 1, piece.bottom - w.y);
    for (int r = r0; r <= r1; ++r) {
        const double py = w.y + r + 0.5 - piece.py;
        double xLow = -INFINITY, xHigh = INFINITY;
        stretch(py * ny, holds, xLow, xHigh);
        if (!(xLow < xHigh)) continue;
        // Along the segment the stretch is the one it always was, to the bit,
        // where it bounds the row at all: only near the segment's ends.
        const double along = py * piece.ty;
        bool bounds = piece.tx == 0;
        if (!bounds) {
            const double u = (piece.tLow - along) * alongPerColumn,
                         v = (piece.tHigh - along) * alongPerColumn;
            bounds = !(std::min(u, v) < xLow - kSortingMargin * (1 + std::abs(xLow)) &&
                       std::max(u, v) > xHigh + kSortingMargin * (1 + std::abs(xHigh)));
        }
        if (bounds) within(along, piece.tx, piece.tLow, piece.tHigh, xLow, xHigh);
        if (!(xLow < xHigh)) continue;
        const int c0 = std::max(0, ceiling(piece.px + xLow - 0.5) - w.x);
        const int c1 = std::min(w.width - 1, flooring(piece.px + xHigh - 0.5) - w.x);
        if (c0 > c1) continue;
        int s0 = c1 + 1, s1 = c1;
        if (solid > kSolidWorthFinding) {
            double sLow = xLow, sHigh = xHigh;
            stretch(py * ny, solid, sLow, sHigh);
            if (sLow < sHigh) {
                s0 = std::max(c0, ceiling(piece.px + sLow - 0.5) - w.x);
                s1 = std::min(c1, flooring(piece.px + sHigh - 0.5) - w.x);
                if (s0 > s1) s0 = c1 + 1, s1 = c1;
            }
        }
        std::uint8_t* row = w.coverage + std::ptrdiff_t(r) * w.stride;
        const double n0 = py * ny + (w.x + 0.5 - piece.px) * nx;
        const auto edge = [&](int from, int to) {
#if defined(__SSE2__)
            for (int c = from; c <= to; ++c) edges.push(row + c, n0, c);
#else
            for (int c = from; c <= to; ++c) {
                const double distance = std::abs(n0 + c * nx);
                if (distance < reach) raise(row[c], across.band(distance, halfWidth));
            }
#endif
        };
        edge(c0, std::min(c1, s0 - 1));
        if (s0 <= s1) {
            std::memset(row + s0, 255, std::size_t(s1 - s0 + 1));
            edge(s1 + 1, c1);
        }
        if (first) {
            first[r] = std::min(first[r], w.x + c0);
            last[r] = std::max(last[r], w.x + c1);
        }
    }
}

void RoundStrokeCoverage::coverDisc(const Piece& piece, const Window& w, int* first, int* last) const {
    const double halfWidth = halfWidth_, reach = halfWidth + kPixelReach, reach2 = reach * reach;
    const Point centre{piece.px, piece.py};
    const int r0 = std::max(0, piece.top - w.y);
    const int r1 = std::min(w.height - 1, piece.bottom - w.y);
    const int c0 = std::max(0, ceiling(centre.x - reach - 0.5) - w.x);
    const int c1 = std::min(w.width - 1, flooring(centre.x + reach - 0.5) - w.x);
    if (c0 > c1) return;
    for (int r = r0; r <= r1; ++r) {
        std::uint8_t* row = w.coverage + std::ptrdiff_t(r) * w.stride;
        const double ey = w.y + r + 0.5 - centre.y;
        for (int c = c0; c <= c1; ++c) {
            const double ex = w.x + c + 0.5 - centre.x, d2 = ex * ex + ey * ey;
            if (d2 >= reach2 || row[c] == 255) continue;
            // The disc's edge faces the centre.
            const double d = std::sqrt(d2);
            raise(row[c],
                  d > 0 ? Facing(ex / d, ey / d).band(d, halfWidth) : Facing(1, 0).band(0, halfWidth));
        }
        if (first) {
            first[r] = std::min(first[r], w.x + c0);
            last[r] = std::max(last[r], w.x + c1);
        }
    }
}

}  // namespace kit
