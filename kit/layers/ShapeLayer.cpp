/*
 * Holds a path with fill and stroke styles, draws them into a Context, and reports how many parts
 * it draws and their extent for damage tracking. The stroke can be trimmed to the fractions
 * strokeStart...strokeEnd of the path's length. To do this, the path is flattened into polylines
 * with running distances, cached in flattened_, and then cut into trimmed_. setPath clears both
 * caches, while the stroke start and end setters clear only trimmed_. Every setter returns early
 * on an equal value and otherwise calls didChange. Fill and stroke colours go through changeColor
 * and colorFor, so they may be animated.
 */
#include "kit/layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>

#include "kit/layers/LayerAnimation.h"

namespace kit {

namespace {

bool isFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Cairo refuses (and then stops drawing) dash patterns with negative or
// non-finite lengths, or none that is positive.
bool isUsableDash(const std::vector<double>& lengths) {
    double sum = 0;
    for (double v : lengths) {
        // Written as !(v >= 0) so that NaN is rejected as well as negative values.
        if (!(v >= 0) || !std::isfinite(v)) return false;
        sum += v;
    }
    // The sum is checked for finiteness because lengths that are each finite can still overflow to
    // infinity when added.
    return sum > 0 && std::isfinite(sum);
}

// The tolerance handed to Path::flattened when the path is cut for trimming.
constexpr double kFlatteningTolerance = 0.02;

}  // namespace

std::shared_ptr<ShapeLayer> ShapeLayer::make() {
    return std::shared_ptr<ShapeLayer>(new ShapeLayer());
}

ShapeLayer::ShapeLayer() = default;

void ShapeLayer::setPath(const Path& path) {
    if (path_ == path) return;
    path_ = path;
    // Finiteness is computed once per path here, so that drawsFill and drawsStroke do not rescan
    // the points.
    pathIsFinite_ = true;
    for (const auto& element : path_.elements())
        for (const Point& p : element.points)
            if (!isFinite(p)) pathIsFinite_ = false;
    // A new path makes both the flattened form and the cut stroke stale.
    flattened_.reset();
    trimmed_.reset();
    didChange();
}

void ShapeLayer::setFillColor(const std::optional<Color>& color) {
    changeColor(LayerProperty::fillColor, fillColor_, color);
}

void ShapeLayer::setStrokeColor(const std::optional<Color>& color) {
    changeColor(LayerProperty::strokeColor, strokeColor_, color);
}

void ShapeLayer::setLineWidth(double width) {
    // NaN never compares equal, so setting NaN always counts as a change.
    if (lineWidth_ == width) return;
    lineWidth_ = width;
    didChange();
}

void ShapeLayer::setLineCap(LineCap cap) {
    if (lineCap_ == cap) return;
    lineCap_ = cap;
    didChange();
}

void ShapeLayer::setLineJoin(LineJoin join) {
    if (lineJoin_ == join) return;
    lineJoin_ = join;
    didChange();
}

void ShapeLayer::setMiterLimit(double limit) {
    if (miterLimit_ == limit) return;
    miterLimit_ = limit;
    didChange();
}

void ShapeLayer::setLineDashPattern(const std::optional<std::vector<double>>& pattern) {
    if (lineDashPattern_ == pattern) return;
    lineDashPattern_ = pattern;
    didChange();
}

void ShapeLayer::setLineDashPhase(double phase) {
    if (lineDashPhase_ == phase) return;
    lineDashPhase_ = phase;
    didChange();
}

void ShapeLayer::setFillRule(FillRule rule) {
    if (fillRule_ == rule) return;
    fillRule_ = rule;
    didChange();
}

void ShapeLayer::setStrokeStart(double fraction) {
    if (strokeStart_ == fraction) return;
    strokeStart_ = fraction;
    // Only the cut depends on the fractions; the flattened path stays valid.
    trimmed_.reset();
    didChange();
}

void ShapeLayer::setStrokeEnd(double fraction) {
    if (strokeEnd_ == fraction) return;
    strokeEnd_ = fraction;
    trimmed_.reset();
    didChange();
}

std::optional<Color> ShapeLayer::modelColor(LayerProperty property) const {
    switch (property) {
        case LayerProperty::fillColor:
            return fillColor_;
        case LayerProperty::strokeColor:
            return strokeColor_;
        default:
            return Layer::modelColor(property);
    }
}

// --- cutting the stroke ------------------------------------------------------

ShapeLayer::Flattened ShapeLayer::flatten(const Path& path) {
    Flattened flat;
    flat.polylines = path.flattened(kFlatteningTolerance);
    flat.distances.reserve(flat.polylines.size());
    // Distances run on across polylines, so one fraction covers the whole path. For example,
    // polylines of length 3 and 5 give the second one distances 3...8, and a total length of 8.
    double running = 0;
    for (const auto& line : flat.polylines) {
        std::vector<double> d;
        d.reserve(line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) running += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
            d.push_back(running);
        }
        flat.distances.push_back(std::move(d));
    }
    flat.length = running;
    return flat;
}

Path ShapeLayer::cut(const Flattened& flat, double start, double end) {
    Path out;
    start = detail::unitInterval(start);
    end = detail::unitInterval(end);
    // Returns an empty path when end is not after start, or when the length is zero, NaN or
    // infinite.
    if (!(end > start) || !(flat.length > 0) || !std::isfinite(flat.length)) return out;
    // With a length of 8, start 0.25 and end 0.75 give a = 2 and b = 6. That cuts (0,0)-(3,0) to
    // (2,0)-(3,0) and cuts (0,1)-(5,1) to (0,1)-(3,1).
    const double a = start * flat.length;
    const double b = end * flat.length;
    for (std::size_t i = 0; i < flat.polylines.size(); ++i) {
        const auto& p = flat.polylines[i];
        const auto& d = flat.distances[i];
        bool open = false;
        for (std::size_t j = 0; j + 1 < p.size(); ++j) {
            // Segments that only touch the cut would leave zero-length
            // pieces, which round caps turn into dots.
            if (d[j + 1] <= a) continue;
            // Distances only grow, so no later segment of this polyline can reach back below b.
            if (d[j] >= b) break;
            const double length = d[j + 1] - d[j];
            auto at = [&](double x) {
                // A zero-length segment maps every distance to its first point.
                const double t = length > 0 ? (x - d[j]) / length : 0;
                return Point{p[j].x + (p[j + 1].x - p[j].x) * t, p[j].y + (p[j + 1].y - p[j].y) * t};
            };
            // Each polyline opens its own subpath, so no line is drawn across the gap between
            // subpaths.
            if (!open) {
                out.moveTo(at(std::max(a, d[j])));
                open = true;
            }
            out.lineTo(at(std::min(b, d[j + 1])));
        }
    }
    return out;
}

Path ShapeLayer::strokedPart(const Path& path, double start, double end) {
    return cut(flatten(path), start, end);
}

bool ShapeLayer::strokesWholePath() const {
    // A NaN start counts as 0, but a NaN end is not whole. cut then clamps that NaN to 0 and
    // yields an empty path.
    return !(strokeStart_ > 0) && strokeEnd_ >= 1;
}

const Path& ShapeLayer::trimmedPath() const {
    if (!trimmed_) {
        // Both results are built lazily on first use and kept until a setter clears them.
        if (!flattened_) flattened_ = flatten(path_);
        trimmed_ = cut(*flattened_, strokeStart_, strokeEnd_);
    }
    return *trimmed_;
}

// --- drawing -----------------------------------------------------------------

bool ShapeLayer::drawsFill(const std::optional<Color>& color) const {
    return color && color->alpha > 0 && pathIsFinite_ && !path_.isEmpty();
}

bool ShapeLayer::drawsStroke(const std::optional<Color>& color) const {
    if (!color || !(color->alpha > 0) || !pathIsFinite_ || path_.isEmpty()) return false;
    if (!(lineWidth_ > 0) || !std::isfinite(lineWidth_)) return false;
    // A trim that leaves nothing draws no stroke and adds no part.
    return strokesWholePath() || !trimmedPath().isEmpty();
}

int ShapeLayer::contentPartCount(const RenderMode& mode) const {
    return int(drawsFill(colorFor(LayerProperty::fillColor, fillColor_, mode))) +
           int(drawsStroke(colorFor(LayerProperty::strokeColor, strokeColor_, mode)));
}

Rect ShapeLayer::contentExtent(const RenderMode& mode) const {
    Rect extent = Rect::null();
    if (drawsFill(colorFor(LayerProperty::fillColor, fillColor_, mode))) extent = path_.boundingBox();
    if (drawsStroke(colorFor(LayerProperty::strokeColor, strokeColor_, mode))) {
        // A miter reaches out at most the limit times half the width from its
        // corner; a square cap half the width's diagonal past its end.
        const double limit = std::isfinite(miterLimit_) && miterLimit_ > 0 ? miterLimit_ : 10;
        const double reach = std::max(lineJoin_ == LineJoin::miter ? std::max(limit, 1.0) : 1.0,
                                      lineCap_ == LineCap::square ? std::sqrt(2.0) : 1.0);
        const double grow = lineWidth_ / 2 * reach;
        // The trimmed path's box can be much smaller than the whole path's.
        const Rect line = (strokesWholePath() ? path_ : trimmedPath()).boundingBox();
        if (!line.isNull()) extent = extent.unionWith(line.insetBy(-grow, -grow));
    }
    return extent;
}

void ShapeLayer::drawContent(Context& context, const RenderMode& mode) const {
    const std::optional<Color> fill = colorFor(LayerProperty::fillColor, fillColor_, mode);
    if (drawsFill(fill)) {
        context.setFillColor(*fill);
        context.fill(path_, fillRule_);
    }
    const std::optional<Color> stroke = colorFor(LayerProperty::strokeColor, strokeColor_, mode);
    if (drawsStroke(stroke)) {
        context.setStrokeColor(*stroke);
        context.setLineWidth(lineWidth_);
        context.setLineCap(lineCap_);
        context.setLineJoin(lineJoin_);
        context.setMiterLimit(std::isfinite(miterLimit_) && miterLimit_ > 0 ? miterLimit_ : 10);
        // An unusable pattern strokes solid. Passing an empty dash clears any dash the context
        // still holds from an earlier draw.
        if (lineDashPattern_ && isUsableDash(*lineDashPattern_))
            context.setLineDash(std::isfinite(lineDashPhase_) ? lineDashPhase_ : 0, *lineDashPattern_);
        else
            context.setLineDash(0, {});
        context.stroke(strokesWholePath() ? path_ : trimmedPath());
    }
}

}  // namespace kit
