/*
 * Builds Path values element by element, tracking the current point, subpath start and closed
 * state so that every subpath begins with its own moveTo, and answers geometric queries over the
 * stored elements. The shape helpers (arc, rect, ellipse, rounded rect) are built from moveTo,
 * lineTo, curveTo and closeSubpath, so they share the same finiteness checks and implicit moveTo
 * rules. Containment, flattening and length all go through one template, flatten, which turns the
 * elements into polylines through three callbacks; the two bounding boxes walk the elements
 * directly instead.
 */
#include "kit/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

namespace {

using Type = PathElement::Type;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;
// More segments than this per curve buys nothing visible and bounds the work
// for absurd inputs.
constexpr int kMaxSegments = 1024;

// Used to drop non-finite input at every entry point, which keeps stored coordinates finite.
bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Segment count for uniform subdivision, n = ceil(sqrt(dd * factor / tolerance)), clamped to [1,
// kMaxSegments]. Example: a quad with second difference 8 at tolerance 0.1 gives ceil(sqrt(8 *
// 0.25 / 0.1)) = ceil(4.47) = 5 segments.
int segmentsFor(double secondDifference, double factor, double tolerance) {
    const double n = std::ceil(std::sqrt(secondDifference * factor / tolerance));
    // The negated comparison also sends NaN to a single segment.
    if (!(n >= 1)) return 1;
    return n > kMaxSegments ? kMaxSegments : static_cast<int>(n);
}

// Walks the outline as polylines: begin(p) opens a subpath, line(p) extends
// it, end(closed) finishes it. Uniform subdivision keeps the deviation under
// `tolerance` (bounded by the second differences of the control polygon).
template <typename Begin, typename Line, typename End>
void flatten(const std::vector<PathElement>& elements, double tolerance, Begin begin, Line line, End end) {
    // A non-positive or NaN tolerance falls back to 0.1, keeping the division in segmentsFor
    // positive.
    if (!(tolerance > 0)) tolerance = 0.1;
    Point current, start;
    bool open = false;
    for (const PathElement& e : elements) {
        switch (e.type) {
            case Type::moveTo:
                // A moveTo while a subpath is open ends the previous one as open, so callers get
                // end(false) for it.
                if (open) end(false);
                current = start = e.points[0];
                begin(current);
                open = true;
                break;
            case Type::lineTo:
                current = e.points[0];
                line(current);
                break;
            case Type::quadTo: {
                const Point p0 = current, p1 = e.points[0], p2 = e.points[1];
                const double dd = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
                const int n = segmentsFor(dd, 0.25, tolerance);
                // Only interior samples, i = 1 to n - 1; the exact end point is emitted after the
                // loop so the polyline ends precisely at p2.
                for (int i = 1; i < n; ++i) {
                    const double t = double(i) / n, u = 1 - t;
                    line(Point{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                               u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
                }
                current = p2;
                line(current);
                break;
            }
            case Type::curveTo: {
                const Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
                // The larger of the cubic's two second differences bounds its bending; cubics use
                // factor 0.75 where quads use 0.25.
                const double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                           std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
                const int n = segmentsFor(dd, 0.75, tolerance);
                for (int i = 1; i < n; ++i) {
                    const double t = double(i) / n, u = 1 - t;
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    line(Point{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                               b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
                }
                current = p3;
                line(current);
                break;
            }
            case Type::close:
                // A close with no open subpath only resets the current point. Otherwise the
                // segment back to start is emitted as a line before end(true), so closed polylines
                // repeat their first point.
                if (open) {
                    line(start);
                    end(true);
                    open = false;
                }
                current = start;
                break;
        }
    }
    // The last subpath, if it was never closed, is reported as open.
    if (open) end(false);
}

// Values of t in (0, 1) where a quadratic in Bernstein form a, b, c (the
// derivative of a cubic, per axis) is zero.
int derivativeRoots(double a, double b, double c, double roots[2]) {
    // a(1-t)^2 + 2b(1-t)t + c t^2 = (a - 2b + c) t^2 + 2(b - a) t + a
    const double A = a - 2 * b + c, B = 2 * (b - a), C = a;
    // Two equal roots can be returned when the discriminant is zero; callers then add the same
    // extreme twice.
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) roots[n++] = t;
    };
    // A near-zero leading coefficient is treated as the linear equation 2(b - a) t + a = 0.
    if (std::fabs(A) < 1e-12) {
        if (B != 0) keep(-C / B);
        return n;
    }
    const double disc = B * B - 4 * A * C;
    if (disc < 0) return 0;
    const double s = std::sqrt(disc);
    keep((-B + s) / (2 * A));
    keep((-B - s) / (2 * A));
    return n;
}

// Running min/max box that starts inverted (min at +inf, max at -inf), so the first added point
// sets all four edges and rect() reports null if nothing was added.
struct Bounds {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Rect rect() const { return x0 > x1 ? Rect::null() : Rect(x0, y0, x1 - x0, y1 - y0); }
};

}  // namespace

// Every loop over points uses this count, so unused slots are never read into bounds, transformed
// or compared.
int PathElement::pointCount() const {
    switch (type) {
        case Type::moveTo:
        case Type::lineTo:
            return 1;
        case Type::quadTo:
            return 2;
        case Type::curveTo:
            return 3;
        case Type::close:
            return 0;
    }
    return 0;
}

// --- building ----------------------------------------------------------------

void Path::push(Type type, Point p0, Point p1, Point p2) {
    PathElement e;
    e.type = type;
    e.points[0] = p0;
    e.points[1] = p1;
    e.points[2] = p2;
    elements_.push_back(e);
}

// After closeSubpath the current point is still set, so a new segment opens a fresh subpath at the
// old subpath start; with no current point at all, the given fallback becomes the start.
void Path::ensureSubpath(Point fallback) {
    if (!hasCurrent_) {
        moveTo(fallback);
    } else if (closed_) {
        moveTo(subpathStart_);
    }
}

void Path::moveTo(Point p) {
    if (!finite(p)) return;
    push(Type::moveTo, p);
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
    closed_ = false;
}

// Without a current point, the point itself opens a subpath and no lineTo element is stored.
void Path::lineTo(Point p) {
    if (!finite(p)) return;
    if (!hasCurrent_) {
        moveTo(p);
        return;
    }
    // Only the closed case can act here, inserting moveTo(subpathStart_) before the line.
    ensureSubpath(p);
    push(Type::lineTo, p);
    current_ = p;
}

void Path::quadTo(Point control, Point end) {
    if (!finite(control) || !finite(end)) return;
    // With no current point the control point opens the subpath.
    ensureSubpath(control);
    push(Type::quadTo, control, end);
    current_ = end;
}

void Path::curveTo(Point c1, Point c2, Point end) {
    if (!finite(c1) || !finite(c2) || !finite(end)) return;
    ensureSubpath(c1);
    push(Type::curveTo, c1, c2, end);
    current_ = end;
}

void Path::closeSubpath() {
    // Closes on an empty path and repeated closes store nothing.
    if (!hasCurrent_ || closed_) return;
    push(Type::close, {});
    current_ = subpathStart_;
    closed_ = true;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    if (!finite(center) || !std::isfinite(radius) || radius < 0 || !std::isfinite(startAngle) ||
        !std::isfinite(endAngle))
        return;

    // Sweep is measured in the direction of travel: end minus start counter-clockwise, start minus
    // end clockwise.
    double sweep = clockwise ? startAngle - endAngle : endAngle - startAngle;
    // Example: counter-clockwise from 0 to 3 pi is clamped to a full turn, but clockwise from 0 to
    // 2 pi gives -2 pi, which fmod turns into 0, so only the first point is added.
    if (sweep >= kTwoPi) {
        sweep = kTwoPi;
    } else {
        sweep = std::fmod(sweep, kTwoPi);
        if (sweep < 0) sweep += kTwoPi;
    }
    // The sign now carries the direction, so step and k below are negative for clockwise arcs and
    // the same formulas still hold.
    if (clockwise) sweep = -sweep;

    const Point first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    if (hasCurrent_)
        lineTo(first);
    else
        moveTo(first);
    // A zero sweep or radius still leaves the start point added above.
    if (sweep == 0 || radius == 0) return;

    // At most a quarter turn per cubic keeps the radial error near 0.03%.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Handle length for a circular arc of angle step is (4/3) tan(step/4) r; for a quarter turn
    // this is r times kKappa.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    double a0 = startAngle;
    for (int i = 0; i < pieces; ++i) {
        // The last piece ends exactly at startAngle + sweep, so rounding in the accumulated steps
        // does not shift the end point.
        const double a1 = (i == pieces - 1) ? startAngle + sweep : a0 + step;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // Each handle lies on the tangent at its end: the start handle along (-sin, cos) and the
        // end handle back along (sin, -cos), both scaled by k.
        curveTo({center.x + radius * c0 - k * s0, center.y + radius * s0 + k * c0},
                {center.x + radius * c1 + k * s1, center.y + radius * s1 - k * c1},
                {center.x + radius * c1, center.y + radius * s1});
        a0 = a1;
    }
}

void Path::addRect(const Rect& r) {
    if (r.isNull() || !finite(r)) return;
    // Standardized so a rect with negative width or height gives the same corners in the same
    // order.
    const Rect s = r.standardized();
    moveTo({s.minX(), s.minY()});
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    closeSubpath();
}

void Path::addEllipse(const Rect& r) {
    if (r.isNull() || !finite(r)) return;
    const Rect s = r.standardized();
    const double cx = s.midX(), cy = s.midY();
    const double rx = s.width() / 2, ry = s.height() / 2;
    // Kappa scaled per axis turns the quarter-circle handles into quarter-ellipse handles.
    const double kx = rx * kKappa, ky = ry * kKappa;
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy - ky}, {cx + kx, cy - ry}, {cx, cy - ry});
    curveTo({cx - kx, cy - ry}, {cx - rx, cy - ky}, {cx - rx, cy});
    curveTo({cx - rx, cy + ky}, {cx - kx, cy + ry}, {cx, cy + ry});
    curveTo({cx + kx, cy + ry}, {cx + rx, cy + ky}, {cx + rx, cy});
    closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight) {
    if (r.isNull() || !finite(r)) return;
    // The negated comparisons also send NaN radii to the plain rect.
    if (!(cornerWidth > 0) || !(cornerHeight > 0)) {
        addRect(r);
        return;
    }
    const Rect s = r.standardized();
    // Clamped to half of each side; example: a 10x4 rect with 3x3 corners uses rw = 3 and rh = 2.
    const double rw = std::min(cornerWidth, s.width() / 2);
    const double rh = std::min(cornerHeight, s.height() / 2);
    // A zero-width or zero-height rect clamps a radius to zero and falls back to the plain rect.
    if (!(rw > 0) || !(rh > 0)) {
        addRect(r);
        return;
    }
    const double kw = rw * kKappa, kh = rh * kKappa;
    const double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // Starts just past the minX, minY corner on the minY edge and turns the corners in the same
    // order as addRect.
    moveTo({x0 + rw, y0});
    lineTo({x1 - rw, y0});
    curveTo({x1 - rw + kw, y0}, {x1, y0 + rh - kh}, {x1, y0 + rh});
    lineTo({x1, y1 - rh});
    curveTo({x1, y1 - rh + kh}, {x1 - rw + kw, y1}, {x1 - rw, y1});
    lineTo({x0 + rw, y1});
    curveTo({x0 + rw - kw, y1}, {x0, y1 - rh + kh}, {x0, y1 - rh});
    lineTo({x0, y0 + rh});
    curveTo({x0, y0 + rh - kh}, {x0 + rw - kw, y0}, {x0 + rw, y0});
    closeSubpath();
}

void Path::addLines(const std::vector<Point>& points) {
    // first only flips on a finite point, so leading non-finite points are skipped and the first
    // finite one opens the subpath.
    bool first = true;
    for (const Point& p : points) {
        if (!finite(p)) continue;
        if (first)
            moveTo(p);
        else
            lineTo(p);
        first = false;
    }
}

// An empty other leaves this path, state included, untouched; otherwise this path takes over
// other's current point, start and closed flag, as if its elements had been added here.
void Path::addPath(const Path& other) {
    if (other.elements_.empty()) return;
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    current_ = other.current_;
    subpathStart_ = other.subpathStart_;
    hasCurrent_ = other.hasCurrent_;
    closed_ = other.closed_;
}

void Path::addPath(const Path& other, const AffineTransform& t) {
    addPath(other.transformed(t));
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double cornerWidth, double cornerHeight) {
    Path p;
    p.addRoundedRect(r, cornerWidth, cornerHeight);
    return p;
}

// --- queries -------------------------------------------------------------------

Rect Path::boundingBox() const {
    // Control points are included, and they can lie well outside the curve.
    Bounds b;
    for (const PathElement& e : elements_)
        for (int i = 0; i < e.pointCount(); ++i) b.add(e.points[i]);
    return b.rect();
}

Rect Path::pathBoundingBox() const {
    Bounds b;
    Point current, start;
    for (const PathElement& e : elements_) {
        switch (e.type) {
            case Type::moveTo:
                current = start = e.points[0];
                b.add(current);
                break;
            case Type::lineTo:
                current = e.points[0];
                b.add(current);
                break;
            case Type::quadTo: {
                const Point p0 = current, p1 = e.points[0], p2 = e.points[1];
                b.add(p2);
                // Per axis, the quadratic's derivative is zero at t = (p0 - p1) / (p0 - 2 p1 +
                // p2); a zero denominator means the coordinate is linear in t with no interior
                // extreme. Example: 0, 10, 0 gives t = 0.5 and an extreme of 5.
                for (int axis = 0; axis < 2; ++axis) {
                    const double a = axis ? p0.y : p0.x, c = axis ? p1.y : p1.x, d = axis ? p2.y : p2.x;
                    const double den = a - 2 * c + d;
                    if (den == 0) continue;
                    const double t = (a - c) / den;
                    if (t > 0 && t < 1) {
                        const Point q = lerp(lerp(p0, p1, t), lerp(p1, p2, t), t);
                        b.add(q);
                    }
                }
                current = p2;
                break;
            }
            case Type::curveTo: {
                const Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
                b.add(p3);
                for (int axis = 0; axis < 2; ++axis) {
                    auto v = [axis](Point p) { return axis ? p.y : p.x; };
                    double roots[2];
                    // The cubic's derivative is three times a quadratic in Bernstein form over the
                    // control-point differences; its roots in (0, 1) are where this axis peaks.
                    const int n = derivativeRoots(v(p1) - v(p0), v(p2) - v(p1), v(p3) - v(p2), roots);
                    for (int i = 0; i < n; ++i) {
                        const double t = roots[i];
                        // De Casteljau evaluation at t.
                        const Point a = lerp(p0, p1, t), m = lerp(p1, p2, t), c = lerp(p2, p3, t);
                        b.add(lerp(lerp(a, m, t), lerp(m, c, t), t));
                    }
                }
                current = p3;
                break;
            }
            case Type::close:
                // Close adds no point: its end is the subpath start, which is already in the box.
                current = start;
                break;
        }
    }
    return b.rect();
}

Path Path::transformed(const AffineTransform& t) const {
    // The building state is copied too, so segments added to the result continue from the
    // transformed current point.
    Path out = *this;
    for (PathElement& e : out.elements_)
        for (int i = 0; i < e.pointCount(); ++i) e.points[i] = t.apply(e.points[i]);
    out.current_ = t.apply(current_);
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

bool Path::contains(Point p, FillRule rule) const {
    if (!finite(p) || elements_.empty()) return false;
    int winding = 0;
    Point prev, first;
    // Signed crossings of a ray towards +x; half-open in y so a vertex on the
    // ray counts once.
    auto edge = [&](Point a, Point b) {
        // An upward crossing with p left of the edge (positive cross product) adds one; a downward
        // crossing with p to its right subtracts one.
        if (a.y <= p.y) {
            if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
        } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
            --winding;
        }
    };
    // Uses a fixed fine tolerance of 0.01 for the test, independent of any drawing tolerance.
    flatten(
        elements_, 0.01, [&](Point q) { prev = first = q; },
        [&](Point q) {
            edge(prev, q);
            prev = q;
        },
        [&](bool closed) {
            // Open subpaths get their implicit closing edge here; closed ones already got it from
            // flatten's line(start).
            if (!closed) edge(prev, first);
        });
    // Even-odd reads only the low bit, which also holds for negative winding counts.
    return rule == FillRule::evenOdd ? (winding & 1) != 0 : winding != 0;
}

std::vector<std::vector<Point>> Path::flattened(double tolerance) const {
    std::vector<std::vector<Point>> out;
    std::vector<Point> current;
    flatten(
        elements_, tolerance, [&](Point q) { current.assign(1, q); }, [&](Point q) { current.push_back(q); },
        [&](bool) {
            // A lone moveTo gives a one-point polyline, which is dropped.
            if (current.size() >= 2) out.push_back(std::move(current));
            current.clear();
        });
    return out;
}

double Path::length(double tolerance) const {
    double total = 0;
    Point prev;
    flatten(
        elements_, tolerance, [&](Point q) { prev = q; },
        [&](Point q) {
            // Closed subpaths include their closing segment in the total; open ones do not.
            total += distance(prev, q);
            prev = q;
        },
        [](bool) {});
    return total;
}

// Only the used points of each element are compared; the current point and closed flag are not.
bool operator==(const Path& a, const Path& b) {
    if (a.elements_.size() != b.elements_.size()) return false;
    for (size_t i = 0; i < a.elements_.size(); ++i) {
        const PathElement& x = a.elements_[i];
        const PathElement& y = b.elements_[i];
        if (x.type != y.type) return false;
        for (int k = 0; k < x.pointCount(); ++k)
            if (!(x.points[k] == y.points[k])) return false;
    }
    return true;
}

}  // namespace kit
