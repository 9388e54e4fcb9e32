// Points, sizes, rectangles and affine transforms in the y-up point space that
// every drawing surface of the kit uses. Rect keeps a null/empty distinction
// that the layout code relies on: a null rect is "no rectangle at all" (the result of a disjoint
// intersection), an empty rect has a position but no area.
#pragma once

#include <cmath>
#include <limits>

namespace kit {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    // The rectangle that stands for "none": infinite origin, zero size.
    static Rect null();

    double minX() const { return std::fmin(origin.x, origin.x + size.width); }
    double minY() const { return std::fmin(origin.y, origin.y + size.height); }
    double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
    double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null rects are empty too; so is any rect without area.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // Non-negative width and height, same area.
    Rect standardized() const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // Null when the two do not overlap; rects that only share an edge give an
    // empty (zero-area) rect, not null.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    bool contains(Point p) const;
    bool intersects(const Rect& other) const;
    // Smallest rect with whole-number edges that contains this one.
    Rect integral() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty; the same layout and composition
// order the clocks' geometry is written in: a.concat(b) applies a, then b.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn counter-clockwise in y-up space.
    static AffineTransform rotation(double radians);

    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // Operations applied before this transform, as translating, scaling
    // or rotating a transform means everywhere in the clocks.
    AffineTransform translated(double tx, double ty) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double radians) const;

    double determinant() const { return a * d - b * c; }
    // Non-invertible also when any entry is not finite.
    bool isInvertible() const;
    // The inverse, or the transform itself when it has none, so that a
    // degenerate transform never poisons what follows.
    AffineTransform inverted() const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Bounding box of the transformed corners.
    Rect applyToRect(const Rect& r) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace kit
