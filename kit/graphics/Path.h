// A resolution-independent outline: subpaths of lines and Bezier curves, in
// the y-up point space of whoever draws it. Values; copying is cheap enough for
// layer paths and glyph outlines.
#pragma once

#include <vector>

#include "kit/geometry/Geometry.h"

namespace kit {

enum class FillRule { winding, evenOdd };

struct PathElement {
    enum class Type { moveTo, lineTo, quadTo, curveTo, close };
    Type type = Type::moveTo;
    // moveTo/lineTo: points[0]; quadTo: control, end; curveTo: c1, c2, end.
    // Unused points stay at zero.
    Point points[3];

    // How many of `points` the type uses.
    int pointCount() const;
};

// Every subpath of a Path starts with an explicit moveTo: a segment added
// without a current point, or after a close, gets one first. Points that are
// not finite are dropped, so a Path only ever holds finite coordinates (a
// transform with infinite entries can still produce some; drawing code
// refuses those).
class Path {
public:
    Path() = default;

    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    static Path roundedRect(const Rect& r, double cornerWidth, double cornerHeight);

    void moveTo(Point p);
    // Without a current point, lineTo starts a subpath at p and the curves at
    // their first control point.
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void curveTo(Point c1, Point c2, Point end);
    void closeSubpath();

    // Arc of a circle from startAngle to endAngle (radians, counter-clockwise
    // from +x in y-up space). clockwise picks the direction of travel
    // (in y-up space, as the clocks' angles read). Joins the current point with a line when there is one.
    // A sweep of a whole turn or more in the direction of travel gives a full
    // circle; otherwise the sweep is taken modulo a turn (so clockwise from 0
    // to 2 pi is empty). Negative radii add nothing.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // Counter-clockwise from the bottom-left corner, as a closed subpath.
    void addRect(const Rect& r);
    // Four cubic Beziers from the right-hand extreme, clockwise, closed.
    void addEllipse(const Rect& r);
    // Corner radii are clamped to half the rect's sides; a zero or negative
    // radius gives a plain rect.
    void addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight);
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other);
    void addPath(const Path& other, const AffineTransform& t);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<PathElement>& elements() const { return elements_; }
    // The end point of the last element (the start of the subpath after close).
    Point currentPoint() const { return current_; }
    bool hasCurrentPoint() const { return hasCurrent_; }

    // Smallest rect holding every point, control points included; null when
    // the path is empty.
    Rect boundingBox() const;
    // Smallest rect holding the outline itself (curves solved at extremes).
    Rect pathBoundingBox() const;
    Path transformed(const AffineTransform& t) const;
    // Whether the point lies inside the filled outline (open subpaths count as
    // closed, as when filling).
    bool contains(Point p, FillRule rule = FillRule::winding) const;
    // The outline flattened to polylines (one per subpath with at least one
    // segment; closed ones repeat their first point) with at most `tolerance`
    // points of deviation.
    std::vector<std::vector<Point>> flattened(double tolerance = 0.1) const;
    double length(double tolerance = 0.1) const;
    // The filled region grown by `distance` on every side, corners rounded:
    // what filling the path and stroking it `2 * distance` wide with round
    // joins cover together, as one outline to fill (winding rule). Traced
    // once, it spares a shape drawn every frame its stroke. Subpaths count as
    // closed. Empty when the outline cannot be traced (nothing to fill, a
    // distance that is not positive and finite).
    Path grownBy(double distance) const;

    friend bool operator==(const Path&, const Path&);

private:
    void ensureSubpath(Point fallback);
    void push(PathElement::Type type, Point p0, Point p1 = {}, Point p2 = {});

    std::vector<PathElement> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
    // After a close the current point is the subpath start, but a new segment
    // needs its own moveTo.
    bool closed_ = false;
};

}  // namespace kit
