#include "kit/graphics/RoundStrokeCoverage.h"

#include <algorithm>
#include <cmath>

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
    // edge, the pixel's centre `distance` from that line.
    double band(double distance, double halfWidth) const {
        return inside(halfWidth - distance) - inside(-halfWidth - distance);
    }
};

// Half a pixel's diagonal: a pixel whose centre is further than the half
// width and this from the line holds none of it.
constexpr double kPixelReach = 0.7072;

inline void raise(std::uint8_t& coverage, double share) {
    const auto level = std::uint8_t(std::clamp(share, 0.0, 1.0) * 255 + 0.5);
    coverage = std::max(coverage, level);
}

// Where two segments meet at a turn no sharper than this (its cosine), the
// wedge between their bands, which the round join fills, is covered well
// enough by running each band a little way past the corner: measured
// across the band, a pixel there is off by less than a hundredth of a pixel.
constexpr double kSmoothTurn = 0.9945;

// The band across the segment p-q, run from `before` to `after` of its length
// past each end (0 each: exactly the segment's stretch).
void addBand(Point p, Point q, double before, double after, double halfWidth,
             const RoundStrokeCoverage::Window& w) {
    const double dx = q.x - p.x, dy = q.y - p.y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) return;
    const double length = std::sqrt(length2);
    const double nx = -dy / length, ny = dx / length;
    const Facing across(nx, ny);
    const double reach = halfWidth + kPixelReach;
    // Along the segment: t(x, y) = ((x - p.x) dx + (y - p.y) dy) / length²;
    // across: n(x, y) = (x - p.x) nx + (y - p.y) ny. Both at pixel centres.
    const double tx = dx / length2, ty = dy / length2;
    const double tLow = -before, tHigh = 1 + after;
    const Point a{p.x - dx * before, p.y - dy * before}, b{q.x + dx * after, q.y + dy * after};
    const double top = std::min(a.y, b.y) - reach, bottom = std::max(a.y, b.y) + reach;
    const int r0 = std::max(0, int(std::ceil(top - 0.5)) - w.y);
    const int r1 = std::min(w.height - 1, int(std::floor(bottom - 0.5)) - w.y);
    for (int r = r0; r <= r1; ++r) {
        const double py = w.y + r + 0.5 - p.y;
        // Each of the two conditions holds over one stretch of the row.
        double xLow = -INFINITY, xHigh = INFINITY;
        const auto within = [&](double at0, double slope, double lo, double hi) {
            // at0 + slope * x in (lo, hi), x measured from p.x.
            if (slope == 0) {
                if (!(at0 > lo && at0 < hi)) xLow = INFINITY;
                return;
            }
            const double u = (lo - at0) / slope, v = (hi - at0) / slope;
            xLow = std::max(xLow, std::min(u, v));
            xHigh = std::min(xHigh, std::max(u, v));
        };
        within(py * ty, tx, tLow, tHigh);
        within(py * ny, nx, -reach, reach);
        if (!(xLow < xHigh)) continue;
        const int c0 = std::max(0, int(std::ceil(p.x + xLow - 0.5)) - w.x);
        const int c1 = std::min(w.width - 1, int(std::floor(p.x + xHigh - 0.5)) - w.x);
        std::uint8_t* row = w.coverage + std::ptrdiff_t(r) * w.stride;
        const double n0 = py * ny + (w.x + 0.5 - p.x) * nx;
        for (int c = c0; c <= c1; ++c) {
            const double distance = std::abs(n0 + c * nx);
            if (distance < reach) raise(row[c], across.band(distance, halfWidth));
        }
    }
}

// The round end or join at `centre`: a disc of the half width.
void addDisc(Point centre, double halfWidth, const RoundStrokeCoverage::Window& w) {
    const double reach = halfWidth + kPixelReach, reach2 = reach * reach;
    const int r0 = std::max(0, int(std::ceil(centre.y - reach - 0.5)) - w.y);
    const int r1 = std::min(w.height - 1, int(std::floor(centre.y + reach - 0.5)) - w.y);
    const int c0 = std::max(0, int(std::ceil(centre.x - reach - 0.5)) - w.x);
    const int c1 = std::min(w.width - 1, int(std::floor(centre.x + reach - 0.5)) - w.x);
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
    }
}

// How far past its end, as a share of its length, the band of a segment
// `length` long is run so as to cover the wedge of a smooth turn whose
// cosine is `cosine`.
double pastTurn(double cosine, double length, double reach) {
    const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
    return (reach * sine / std::max(cosine, 0.5) + 0.01) / length;
}

}  // namespace

void RoundStrokeCoverage::add(const std::vector<Point>& line, double halfWidth, const Window& window) {
    if (line.size() < 2 || !(halfWidth > 0) || !std::isfinite(halfWidth) || window.width <= 0 ||
        window.height <= 0)
        return;
    for (const Point& p : line)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const double reach = halfWidth + kPixelReach;
    // Steps of no length say nothing about the way the line goes.
    std::vector<Point> points;
    points.reserve(line.size());
    for (const Point& p : line)
        if (points.empty() || !(p == points.back())) points.push_back(p);
    const auto cosineAt = [&](std::size_t i) {
        const Point a = points[i - 1], b = points[i], c = points[i + 1];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        return (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    };
    addDisc(points.front(), halfWidth, window);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point p = points[i - 1], q = points[i];
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        double before = 0, after = 0;
        if (i >= 2) {
            const double cosine = cosineAt(i - 1);
            if (cosine >= kSmoothTurn) before = pastTurn(cosine, length, reach);
        }
        if (i + 1 < points.size()) {
            const double cosine = cosineAt(i);
            if (cosine >= kSmoothTurn)
                after = pastTurn(cosine, length, reach);
            else
                addDisc(q, halfWidth, window);
        }
        addBand(p, q, before, after, halfWidth, window);
    }
    addDisc(points.back(), halfWidth, window);
}

}  // namespace kit
