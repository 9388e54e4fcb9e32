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
    Point points[3];
};

class Path {
public:
    Path() = default;

    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    static Path roundedRect(const Rect& r, double cornerWidth, double cornerHeight);

    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void curveTo(Point c1, Point c2, Point end);
    void closeSubpath();

    // Arc of a circle from startAngle to endAngle (radians, counter-clockwise
    // from +x in y-up space). clockwise picks the direction of travel, as the
    // design's arcs do. Joins the current point with a line when there is one.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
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

    // Smallest rect holding every point, control points included.
    Rect boundingBox() const;
    // Smallest rect holding the outline itself (curves sampled at extremes).
    Rect pathBoundingBox() const;
    Path transformed(const AffineTransform& t) const;
    // Whether the point lies inside the filled outline.
    bool contains(Point p, FillRule rule = FillRule::winding) const;
    // The outline flattened to polylines (one per subpath, closed ones repeat
    // their first point) with at most `tolerance` points of deviation.
    std::vector<std::vector<Point>> flattened(double tolerance = 0.1) const;
    double length(double tolerance = 0.1) const;

    friend bool operator==(const Path&, const Path&);

private:
    std::vector<PathElement> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

}  // namespace kit
