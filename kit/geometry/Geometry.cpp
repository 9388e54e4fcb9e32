/*
 * Rect and AffineTransform operations. The Rect methods read edges through minX and maxX, so
 * negative sizes behave. They pass a null rect through and return null for disjoint or over-inset
 * results. Transforms are row-vector matrices, so concat applies this transform and then the
 * argument. translated, scaled and rotated put the new step before the existing transform.
 */
#include "kit/geometry/Geometry.h"

#include <algorithm>

namespace kit {

Rect Rect::null() {
    const double inf = std::numeric_limits<double>::infinity();
    // The infinite origin makes isNull true, and the zero size keeps isEmpty true.
    return Rect(inf, inf, 0, 0);
}

Rect Rect::standardized() const {
    if (isNull()) return *this;
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Insetting by more than half the size gives null rather than a flipped rect: a width of 10
    // with dx 6 leaves -2.
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Equal edges pass this test, so [0,5] and [5,9] give x0 = x1 = 5, an empty rect rather than
    // null.
    if (x1 < x0 || y1 < y0) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const {
    // A null side contributes nothing, so the other rect comes back in standardized form.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::contains(Point p) const {
    if (isEmpty()) return false;
    // Half-open: a point on the max-x or max-y edge lies outside.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::intersects(const Rect& other) const {
    const Rect r = intersection(other);
    return !r.isEmpty();
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    // minX 0.5 and maxX 2.2 give x0 0 and a width of 3.
    return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

AffineTransform AffineTransform::rotation(double radians) {
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    // Row-vector product of this [a b; c d; tx ty] with t, so points go through this transform
    // first.
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const {
    // Translation first, then this transform.
    return translation(x, y).concat(*this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const {
    return scaling(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotated(double radians) const {
    return rotation(radians).concat(*this);
}

bool AffineTransform::isInvertible() const {
    // A non-finite entry, or a determinant that is zero or overflows, means there is no inverse.
    for (double v : {a, b, c, d, tx, ty})
        if (!std::isfinite(v)) return false;
    const double det = determinant();
    return std::isfinite(det) && det != 0;
}

AffineTransform AffineTransform::inverted() const {
    if (!isInvertible()) return *this;
    const double det = determinant();
    // The 2×2 inverse, with the translation mapped back through the inverted linear part.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    if (r.isNull()) return r;
    // All four corners are transformed, since after a rotation any corner can be the extreme one.
    const Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                        apply({r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace kit
