#include "kit/graphics/Context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "kit/graphics/CairoContext.h"
#include "kit/graphics/ContextImpl.h"
#include "kit/graphics/ImageImpl.h"
#include "kit/graphics/RampBlend.h"
#include "kit/graphics/RoundStrokeCoverage.h"

namespace kit {

namespace {

bool finite(double v) {
    return std::isfinite(v);
}
bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool finite(const Rect& r) {
    return finite(r.origin) && finite(r.size.width) && finite(r.size.height);
}

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

AffineTransform fromCairo(const cairo_matrix_t& m) {
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

double unit(double v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}
Color sanitized(const Color& c) {
    return {unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

cairo_operator_t operatorFor(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMode::multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::plusLighter:
            return CAIRO_OPERATOR_ADD;
        case BlendMode::copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::clear:
            return CAIRO_OPERATOR_CLEAR;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_fill_rule_t fillRuleFor(FillRule rule) {
    return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

cairo_filter_t filterFor(InterpolationQuality q) {
    switch (q) {
        case InterpolationQuality::none:
            return CAIRO_FILTER_NEAREST;
        case InterpolationQuality::low:
            return CAIRO_FILTER_BILINEAR;
        case InterpolationQuality::medium:
        case InterpolationQuality::high:
            return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

// Appends `path` to Cairo's current path. Stops and reports false at the first
// point that is not finite (Cairo would turn it into garbage geometry).
bool emitPath(cairo_t* cr, const Path& path) {
    Point current, start;
    for (const PathElement& e : path.elements()) {
        for (int i = 0; i < e.pointCount(); ++i)
            if (!finite(e.points[i])) return false;
        switch (e.type) {
            case PathElement::Type::moveTo:
                current = start = e.points[0];
                cairo_move_to(cr, current.x, current.y);
                break;
            case PathElement::Type::lineTo:
                current = e.points[0];
                cairo_line_to(cr, current.x, current.y);
                break;
            case PathElement::Type::quadTo: {
                // The same curve as a cubic: control points two thirds of the way
                // from each end to the quadratic's control point.
                const Point c = e.points[0], end = e.points[1];
                cairo_curve_to(cr, current.x + 2.0 / 3.0 * (c.x - current.x),
                               current.y + 2.0 / 3.0 * (c.y - current.y), end.x + 2.0 / 3.0 * (c.x - end.x),
                               end.y + 2.0 / 3.0 * (c.y - end.y), end.x, end.y);
                current = end;
                break;
            }
            case PathElement::Type::curveTo:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                current = e.points[2];
                break;
            case PathElement::Type::close:
                cairo_close_path(cr);
                current = start;
                break;
        }
    }
    return true;
}

// Clip, image and clear operations build throwaway Cairo paths; the context's
// current path survives them, so a non-empty one is set aside and put back.
class CurrentPathKeeper {
public:
    explicit CurrentPathKeeper(cairo_t* cr) : cr_(cr) {
        if (cairo_has_current_point(cr_)) saved_ = cairo_copy_path(cr_);
        cairo_new_path(cr_);
    }
    ~CurrentPathKeeper() {
        cairo_new_path(cr_);
        if (saved_) {
            cairo_append_path(cr_, saved_);
            cairo_path_destroy(saved_);
        }
    }
    CurrentPathKeeper(const CurrentPathKeeper&) = delete;
    CurrentPathKeeper& operator=(const CurrentPathKeeper&) = delete;

private:
    cairo_t* cr_;
    cairo_path_t* saved_ = nullptr;
};

// How far along a gradient's parameter the ramp has to run, from the circle
// (c, r) moving by (dc, dr) per unit, before it covers or leaves `box`.
// Linear gradients are the special case handled by projection instead.
double radialReach(Point c, double r, Point dc, double dr, const Rect& box) {
    if (dr < 0) return r / -dr;  // the circle shrinks to nothing there
    double far = 0;
    for (Point p : {Point{box.minX(), box.minY()}, Point{box.maxX(), box.minY()},
                    Point{box.minX(), box.maxY()}, Point{box.maxX(), box.maxY()}})
        far = std::max(far, std::hypot(p.x - c.x, p.y - c.y));
    const double move = std::hypot(dc.x, dc.y);
    const double growth = dr - move;
    // Enough to swallow the box when the circles grow faster than they move;
    // otherwise far enough that the cone has left the box behind.
    const double speed = std::max(move, dr);
    if (!(speed > 0)) return 0;
    double t = growth > 1e-9 * speed ? (far - r) / growth : 2 * (far + r) / speed;
    // A ramp thousands of times longer than needed only costs precision.
    const double limit = 1e4;
    return std::clamp(t, 0.0, limit);
}

}  // namespace

// --- Impl --------------------------------------------------------------------

Context::Impl::Impl(cairo_t* c, cairo_surface_t* s, Size sz, double sc, double pixelHeight)
    : cr(cairo_reference(c)), surface(s), size(sz), scale(sc) {
    cairo_save(cr);
    cairo_matrix_t initial;
    cairo_get_matrix(cr, &initial);
    deviceToCairo = AffineTransform{1, 0, 0, -1, 0, pixelHeight}.concat(fromCairo(initial));

    cairo_new_path(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    state.ctm = AffineTransform::scaling(scale, scale);
    applyCTM();
}

Context::Impl::~Impl() {
    // Hand the Cairo context back as it came (the Context has already closed
    // any open transparency layers).
    for (size_t i = 0; i < stack.size(); ++i) cairo_restore(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
    cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (strokeMask) cairo_surface_destroy(strokeMask);
}

void Context::Impl::applyCTM() {
    const AffineTransform m = state.ctm.concat(deviceToCairo);
    // Cairo accepts exactly what has a finite, non-zero determinant computed
    // this way; anything else would put the context in an error state.
    if (!state.ctm.isInvertible() || !m.isInvertible()) {
        state.singular = true;
        return;
    }
    state.singular = false;
    const cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(cr, &cm);
}

// --- Context -----------------------------------------------------------------

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Context::~Context() {
    while (!impl_->layers.empty()) endTransparencyLayer();
}

Size Context::size() const {
    return impl_->size;
}
double Context::scale() const {
    return impl_->scale;
}

void Context::save() {
    impl_->stack.push_back(impl_->state);
    cairo_save(impl_->cr);
}

void Context::restore() {
    Impl& d = *impl_;
    const size_t floor = d.layers.empty() ? 0 : d.layers.back().depth;
    if (d.stack.size() <= floor) return;
    d.state = d.stack.back();
    d.stack.pop_back();
    cairo_restore(d.cr);
}

void Context::translate(double tx, double ty) {
    impl_->state.ctm = impl_->state.ctm.translated(tx, ty);
    impl_->applyCTM();
}

void Context::scaleBy(double sx, double sy) {
    impl_->state.ctm = impl_->state.ctm.scaled(sx, sy);
    impl_->applyCTM();
}

void Context::rotate(double radians) {
    impl_->state.ctm = impl_->state.ctm.rotated(radians);
    impl_->applyCTM();
}

void Context::concat(const AffineTransform& t) {
    impl_->state.ctm = t.concat(impl_->state.ctm);
    impl_->applyCTM();
}

AffineTransform Context::ctm() const {
    return impl_->state.ctm;
}
bool Context::isCTMSingular() const {
    return impl_->state.singular;
}

void Context::setFillColor(const Color& c) {
    impl_->state.fill = sanitized(c);
}
void Context::setStrokeColor(const Color& c) {
    impl_->state.stroke = sanitized(c);
}
Color Context::fillColor() const {
    return impl_->state.fill;
}
Color Context::strokeColor() const {
    return impl_->state.stroke;
}

void Context::setLineWidth(double w) {
    if (!finite(w)) return;
    w = std::max(w, 0.0);
    impl_->state.lineWidth = w;
    cairo_set_line_width(impl_->cr, w);
}

double Context::lineWidth() const {
    return impl_->state.lineWidth;
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(impl_->cr, cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                                  : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(impl_->cr, join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                   : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
}

void Context::setMiterLimit(double limit) {
    if (!finite(limit)) return;
    cairo_set_miter_limit(impl_->cr, limit);
}

void Context::setLineDash(double phase, const std::vector<double>& lengths) {
    // Cairo rejects negative or all-zero patterns by failing the whole
    // context, so those turn dashing off instead.
    bool usable = !lengths.empty() && finite(phase);
    bool anyLength = false;
    for (double v : lengths) {
        if (!finite(v) || v < 0) usable = false;
        if (v > 0) anyLength = true;
    }
    if (!usable || !anyLength) {
        cairo_set_dash(impl_->cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(impl_->cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    if (std::isnan(alpha)) return;
    impl_->state.alpha = std::clamp(alpha, 0.0, 1.0);
}

double Context::alpha() const {
    return impl_->state.alpha;
}

void Context::setShouldAntialias(bool on) {
    impl_->state.antialias = on;
    cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::setInterpolationQuality(InterpolationQuality q) {
    impl_->state.interpolation = q;
}
InterpolationQuality Context::interpolationQuality() const {
    return impl_->state.interpolation;
}

void Context::setBlendMode(BlendMode mode) {
    impl_->state.blend = mode;
    cairo_set_operator(impl_->cr, operatorFor(mode));
}

BlendMode Context::blendMode() const {
    return impl_->state.blend;
}

// --- drawing helpers -----------------------------------------------------------

namespace {

// Whether anything drawn now could change a pixel: not under a singular CTM,
// and not at zero alpha unless the operator writes even a clear source.
bool drawable(const GraphicsState& s) {
    if (s.singular) return false;
    return s.alpha > 0 || s.blend == BlendMode::copy || s.blend == BlendMode::clear;
}

void setSource(cairo_t* cr, const Color& c, double alpha) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

void fillCurrent(Context::Impl& d, FillRule rule, bool preserve) {
    cairo_set_fill_rule(d.cr, fillRuleFor(rule));
    setSource(d.cr, d.state.fill, d.state.alpha);
    if (preserve)
        cairo_fill_preserve(d.cr);
    else
        cairo_fill(d.cr);
}

void strokeCurrent(Context::Impl& d) {
    setSource(d.cr, d.state.stroke, d.state.alpha);
    cairo_stroke(d.cr);
}

// Leaves Cairo's current path holding just `path` and reports whether it can
// be drawn.
bool loadPath(Context::Impl& d, const Path& path) {
    cairo_new_path(d.cr);
    d.pathUnusable = false;
    if (!drawable(d.state) || path.isEmpty()) return false;
    if (!emitPath(d.cr, path)) {
        cairo_new_path(d.cr);
        return false;
    }
    return true;
}

bool loadRect(Context::Impl& d, const Rect& r) {
    cairo_new_path(d.cr);
    d.pathUnusable = false;
    if (!drawable(d.state) || r.isEmpty() || !finite(r)) return false;
    const Rect s = r.standardized();
    cairo_rectangle(d.cr, s.minX(), s.minY(), s.width(), s.height());
    return true;
}

// Intersects the clip with nothing: what a clip to a collapsed path does.
void clipToNothing(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

// While noting drawn pixels, a drawing they are not taken from spoils the note.
void spoilNote(Context::Impl& d) {
    if (d.drawn) d.drawnComplete = false;
}

// The image the context draws into, with its device offset, when it is one
// whose pixels a note can name: the bitmap noting began on, at whole pixels.
cairo_surface_t* notedTarget(Context::Impl& d, int& offsetX, int& offsetY) {
    cairo_surface_t* target = cairo_get_group_target(d.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_width(target) != d.drawn->width ||
        cairo_image_surface_get_height(target) != d.drawn->height)
        return nullptr;
    double x = 0, y = 0;
    cairo_surface_get_device_offset(target, &x, &y);
    if (x != std::round(x) || y != std::round(y)) return nullptr;
    offsetX = int(x);
    offsetY = int(y);
    return target;
}

// Notes every pixel a fill of `path` may touch: the box of its points, which
// holds its curves, out to whole pixels and one more on each side for
// antialiasing.
void noteFill(Context::Impl& d, const Path& path) {
    if (!d.drawn || !d.drawnComplete) return;
    int offsetX = 0, offsetY = 0;
    if (!notedTarget(d, offsetX, offsetY)) {
        d.drawnComplete = false;
        return;
    }
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const PathElement& e : path.elements())
        for (int i = 0; i < e.pointCount(); ++i) {
            double x = e.points[i].x, y = e.points[i].y;
            cairo_user_to_device(d.cr, &x, &y);
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (!(left <= right && top <= bottom)) return;
    if (!finite(left) || !finite(top) || !finite(right) || !finite(bottom)) {
        d.drawnComplete = false;
        return;
    }
    const int from = std::max(0, int(std::floor(left)) + offsetX - 1);
    const int to = std::min(d.drawn->width, int(std::ceil(right)) + offsetX + 1);
    const int first = std::max(0, int(std::floor(top)) + offsetY - 1);
    const int last = std::min(d.drawn->height, int(std::ceil(bottom)) + offsetY + 1);
    if (from >= to) return;
    for (int row = first; row < last; ++row) d.drawn->runs.push_back({row, from, to});
}

}  // namespace

// --- the current path -------------------------------------------------------

void Context::beginPath() {
    cairo_new_path(impl_->cr);
    impl_->pathUnusable = false;
}

void Context::addPath(const Path& path) {
    Impl& d = *impl_;
    if (path.isEmpty() || d.pathUnusable) return;
    if (d.state.singular || !emitPath(d.cr, path)) d.pathUnusable = true;
}

void Context::moveTo(Point p) {
    Impl& d = *impl_;
    if (d.state.singular || !finite(p)) d.pathUnusable = true;
    if (d.pathUnusable) return;
    cairo_move_to(d.cr, p.x, p.y);
}

void Context::lineTo(Point p) {
    Impl& d = *impl_;
    if (d.state.singular || !finite(p)) d.pathUnusable = true;
    if (d.pathUnusable) return;
    cairo_line_to(d.cr, p.x, p.y);
}

void Context::addRect(const Rect& r) {
    Impl& d = *impl_;
    if (r.isNull()) return;
    if (d.state.singular || !finite(r)) d.pathUnusable = true;
    if (d.pathUnusable) return;
    const Rect s = r.standardized();
    cairo_rectangle(d.cr, s.minX(), s.minY(), s.width(), s.height());
}

void Context::addEllipse(const Rect& r) {
    if (r.isNull()) return;
    if (!finite(r)) {
        impl_->pathUnusable = true;
        return;
    }
    addPath(Path::ellipse(r));
}

void Context::closePath() {
    if (!impl_->pathUnusable) cairo_close_path(impl_->cr);
}

void Context::drawPath(PathDrawingMode mode) {
    Impl& d = *impl_;
    spoilNote(d);
    if (d.pathUnusable || !drawable(d.state)) {
        beginPath();
        return;
    }
    switch (mode) {
        case PathDrawingMode::fill:
            fillCurrent(d, FillRule::winding, false);
            break;
        case PathDrawingMode::evenOddFill:
            fillCurrent(d, FillRule::evenOdd, false);
            break;
        case PathDrawingMode::stroke:
            strokeCurrent(d);
            break;
        case PathDrawingMode::fillStroke:
            fillCurrent(d, FillRule::winding, true);
            strokeCurrent(d);
            break;
        case PathDrawingMode::evenOddFillStroke:
            fillCurrent(d, FillRule::evenOdd, true);
            strokeCurrent(d);
            break;
    }
    beginPath();
}

void Context::fillPath(FillRule rule) {
    drawPath(rule == FillRule::evenOdd ? PathDrawingMode::evenOddFill : PathDrawingMode::fill);
}

void Context::strokePath() {
    drawPath(PathDrawingMode::stroke);
}

void Context::clip(FillRule rule) {
    Impl& d = *impl_;
    if (d.pathUnusable || d.state.singular) {
        clipToNothing(d.cr);
    } else {
        cairo_set_fill_rule(d.cr, fillRuleFor(rule));
        cairo_clip(d.cr);
    }
    beginPath();
}

void Context::clipToRect(const Rect& r) {
    Impl& d = *impl_;
    CurrentPathKeeper keep(d.cr);
    if (d.state.singular || r.isEmpty() || !finite(r)) {
        clipToNothing(d.cr);
        return;
    }
    const Rect s = r.standardized();
    cairo_rectangle(d.cr, s.minX(), s.minY(), s.width(), s.height());
    cairo_clip(d.cr);
}

void Context::clipToDeviceRects(const std::vector<Rect>& rects) {
    Impl& d = *impl_;
    CurrentPathKeeper keep(d.cr);
    cairo_matrix_t user;
    cairo_get_matrix(d.cr, &user);
    const cairo_matrix_t device = toCairo(d.deviceToCairo);
    cairo_set_matrix(d.cr, &device);
    for (const Rect& r : rects) {
        if (r.isNull() || !finite(r)) continue;
        const Rect s = r.standardized();
        cairo_rectangle(d.cr, s.minX(), s.minY(), s.width(), s.height());
    }
    cairo_clip(d.cr);
    cairo_set_matrix(d.cr, &user);
}

// --- conveniences ------------------------------------------------------------

void Context::fill(const Path& path, FillRule rule) {
    if (loadPath(*impl_, path)) {
        noteFill(*impl_, path);
        fillCurrent(*impl_, rule, false);
    }
    cairo_new_path(impl_->cr);
}

namespace {

// A long open polyline stroked into a small clip: the segments far from the
// clip cannot change a pixel inside it, so Cairo's stroker gets only the runs
// near it, each with one more segment at either end so that the caps a run
// gets instead of joins lie out of reach. False when that would not help (or
// could change a pixel: dashes, curves, a clip that is not rectangles).
bool nearClip(cairo_t* cr, const Path& path, double lineWidth, Path& near) {
    constexpr std::size_t worthIt = 64;
    const std::vector<PathElement>& elements = path.elements();
    if (elements.size() < worthIt || cairo_get_dash_count(cr) > 0) return false;
    for (const PathElement& e : elements)
        if (e.type != PathElement::Type::moveTo && e.type != PathElement::Type::lineTo) return false;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (list->status != CAIRO_STATUS_SUCCESS || list->num_rectangles == 0) {
        cairo_rectangle_list_destroy(list);
        return false;
    }
    // How far the stroke reaches past its line, and two device pixels more.
    double factor = 1;
    if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER)
        factor = std::max(factor, cairo_get_miter_limit(cr));
    if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE) factor = std::max(factor, std::sqrt(2.0));
    double dx = 2, dy = 2;
    cairo_device_to_user_distance(cr, &dx, &dy);
    const double reach = lineWidth / 2 * factor + std::max(std::fabs(dx), std::fabs(dy));
    std::vector<Rect> clip;
    for (int i = 0; i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        clip.push_back(Rect(r.x, r.y, r.width, r.height).insetBy(-reach, -reach));
    }
    cairo_rectangle_list_destroy(list);
    if (!std::all_of(clip.begin(), clip.end(), [](const Rect& r) { return finite(r); })) return false;

    std::size_t kept = 0, segments = 0;
    std::size_t i = 0;
    while (i < elements.size()) {
        // One subpath: a moveTo and the lineTos after it.
        std::size_t end = i + 1;
        while (end < elements.size() && elements[end].type == PathElement::Type::lineTo) ++end;
        const std::size_t count = end - i - 1;
        std::vector<bool> close(count);
        for (std::size_t k = 0; k < count; ++k) {
            const Point a = elements[i + k].points[0], b = elements[i + k + 1].points[0];
            const Rect box(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                           std::fabs(b.y - a.y));
            close[k] = std::any_of(clip.begin(), clip.end(), [&](const Rect& r) {
                return box.minX() <= r.maxX() && box.maxX() >= r.minX() && box.minY() <= r.maxY() &&
                       box.maxY() >= r.minY();
            });
        }
        bool open = false;
        for (std::size_t k = 0; k < count; ++k) {
            const bool keep = close[k] || (k > 0 && close[k - 1]) || (k + 1 < count && close[k + 1]);
            if (!keep) {
                open = false;
                continue;
            }
            if (!open) near.moveTo(elements[i + k].points[0]);
            near.lineTo(elements[i + k + 1].points[0]);
            open = true;
            ++kept;
        }
        segments += count;
        i = end;
    }
    return kept * 4 < segments * 3;
}

}  // namespace

void Context::stroke(const Path& path) {
    Impl& d = *impl_;
    spoilNote(d);
    Path near;
    if (drawable(d.state) && !d.state.singular && nearClip(d.cr, path, d.state.lineWidth, near)) {
        if (!near.isEmpty() && loadPath(d, near)) strokeCurrent(d);
    } else if (loadPath(d, path)) {
        strokeCurrent(d);
    }
    cairo_new_path(d.cr);
}

void Context::fillRect(const Rect& r) {
    spoilNote(*impl_);
    if (loadRect(*impl_, r)) fillCurrent(*impl_, FillRule::winding, false);
    cairo_new_path(impl_->cr);
}

void Context::strokeRect(const Rect& r) {
    spoilNote(*impl_);
    if (loadRect(*impl_, r)) strokeCurrent(*impl_);
    cairo_new_path(impl_->cr);
}

void Context::fillEllipse(const Rect& r) {
    if (r.isEmpty() || !finite(r)) {
        beginPath();
        return;
    }
    fill(Path::ellipse(r));
}

void Context::strokeEllipse(const Rect& r) {
    if (r.isNull() || !finite(r)) {
        beginPath();
        return;
    }
    stroke(Path::ellipse(r));
}

void Context::clearRect(const Rect& r) {
    Impl& d = *impl_;
    spoilNote(d);
    if (d.state.singular || r.isEmpty() || !finite(r)) return;
    CurrentPathKeeper keep(d.cr);
    const Rect s = r.standardized();
    cairo_save(d.cr);
    cairo_set_operator(d.cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(d.cr, s.minX(), s.minY(), s.width(), s.height());
    cairo_fill(d.cr);
    cairo_restore(d.cr);
}

// --- gradients and images ------------------------------------------------------

namespace {

// Adds the gradient's stops to `pattern` for a ramp stretched so that the
// original 0...1 runs over [t0, t1] of the new one (t0 <= 0, t1 >= 1), the end
// colours held over the added stretch. Returns false when there are no usable
// stops.
bool addStops(cairo_pattern_t* pattern, const Gradient& g, double alpha, double t0, double t1) {
    const double span = t1 - t0;
    double firstLocation = INFINITY, lastLocation = -INFINITY;
    const Gradient::Stop* first = nullptr;
    const Gradient::Stop* last = nullptr;
    for (const Gradient::Stop& s : g.stops) {
        if (std::isnan(s.location)) continue;
        const double at = std::clamp(s.location, 0.0, 1.0);
        const Color c = sanitized(s.color);
        cairo_pattern_add_color_stop_rgba(pattern, (at - t0) / span, c.red, c.green, c.blue, c.alpha * alpha);
        if (at < firstLocation) firstLocation = at, first = &s;
        if (at >= lastLocation) lastLocation = at, last = &s;
    }
    if (!first) return false;
    if (t0 < 0) {
        const Color c = sanitized(first->color);
        cairo_pattern_add_color_stop_rgba(pattern, 0, c.red, c.green, c.blue, c.alpha * alpha);
    }
    if (t1 > 1) {
        const Color c = sanitized(last->color);
        cairo_pattern_add_color_stop_rgba(pattern, 1, c.red, c.green, c.blue, c.alpha * alpha);
    }
    return true;
}

// Cairo extends a gradient on both sides or on neither. For one side only the
// ramp is lengthened over the clip on that side and drawn unextended.
cairo_extend_t extendFor(GradientExtend extend) {
    return extend == GradientExtend::both ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE;
}
bool extendsBefore(GradientExtend e) {
    return e == GradientExtend::beforeStart;
}
bool extendsAfter(GradientExtend e) {
    return e == GradientExtend::afterEnd;
}

Rect clipExtents(cairo_t* cr) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void paintPattern(cairo_t* cr, cairo_pattern_t* pattern) {
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

// A linear gradient's pattern. A one-sided extension lengthens the ramp over
// `box`, the user-space extent of what will be painted; null when nothing
// would show.
cairo_pattern_t* linearPattern(const Gradient& g, Point start, Point end, GradientExtend extend, double alpha,
                               const Rect& box) {
    double t0 = 0, t1 = 1;
    if (extendsBefore(extend) || extendsAfter(extend)) {
        if (box.isEmpty()) return nullptr;
        const double dx = end.x - start.x, dy = end.y - start.y, len2 = dx * dx + dy * dy;
        double lo = INFINITY, hi = -INFINITY;
        for (Point p : {Point{box.minX(), box.minY()}, Point{box.maxX(), box.minY()},
                        Point{box.minX(), box.maxY()}, Point{box.maxX(), box.maxY()}}) {
            const double t = ((p.x - start.x) * dx + (p.y - start.y) * dy) / len2;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        if (extendsBefore(extend)) t0 = std::min(0.0, lo);
        if (extendsAfter(extend)) t1 = std::max(1.0, hi);
        if (!finite(t0) || !finite(t1)) return nullptr;
    }
    const Point s{start.x + (end.x - start.x) * t0, start.y + (end.y - start.y) * t0};
    const Point e{start.x + (end.x - start.x) * t1, start.y + (end.y - start.y) * t1};
    cairo_pattern_t* pattern = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
    cairo_pattern_set_extend(pattern, extendFor(extend));
    if (!addStops(pattern, g, alpha, t0, t1)) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return pattern;
}

bool extendsOneSide(GradientExtend e) {
    return extendsBefore(e) || extendsAfter(e);
}

// --- gradient strokes through a coverage mask ----------------------------------

// Entries of the premultiplied ramp across 0...1: finer than one step of an
// 8-bit colour anywhere along a ramp.
constexpr int kRampEntries = 1024;
// How far a flattened centre line may stray from the curve, in device pixels,
// where a stroke's coverage is measured from it.
constexpr double kDistanceTolerance = 0.05;
// Rows of device pixels whose coverage is measured and then blended together:
// the band's mask stays in the processor's nearest cache between the two.
constexpr int kCoverageBandRows = 16;

std::uint32_t premultipliedWord(const Color& c) {
    // Components are in range: adding a half and truncating rounds them.
    const auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255 + 0.5); };
    return byte(c.alpha) << 24 | byte(c.red * c.alpha) << 16 | byte(c.green * c.alpha) << 8 |
           byte(c.blue * c.alpha);
}

// The ramp as addStops() hands it to Cairo (locations clamped to 0...1, ties
// in their order, colours in range, alpha scaled), its straight components
// interpolated and then premultiplied, as Cairo's gradients are. Empty when
// no stop is usable.
std::vector<std::uint32_t> rampTable(const Gradient& g, double alpha) {
    std::vector<std::pair<double, Color>> stops;
    for (const Gradient::Stop& s : g.stops) {
        if (std::isnan(s.location)) continue;
        Color c = sanitized(s.color);
        c.alpha *= alpha;
        stops.emplace_back(std::clamp(s.location, 0.0, 1.0), c);
    }
    if (stops.empty()) return {};
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> table(kRampEntries);
    std::size_t next = 0;  // the first stop beyond t
    for (int i = 0; i < kRampEntries; ++i) {
        const double t = double(i) / (kRampEntries - 1);
        while (next < stops.size() && stops[next].first <= t) ++next;
        Color c;
        if (next == 0) {
            c = stops.front().second;
        } else if (next == stops.size()) {
            c = stops.back().second;
        } else {
            const auto& [from, fromColor] = stops[next - 1];
            const auto& [to, toColor] = stops[next];
            c = fromColor.mix(toColor, (t - from) / (to - from));
        }
        table[i] = premultipliedWord(c);
    }
    return table;
}

// How many ramp tables a context keeps: enough for a frame whose strokes
// take turns between a shared ramp and ramps of their own.
constexpr std::size_t kKeptRampTables = 4;

// rampTable() of the gradient and alpha, made again only when the context
// keeps none made from the very same stops and alpha.
const std::vector<std::uint32_t>& keptRampTable(Context::Impl& d, const Gradient& g, double alpha) {
    const auto same = [&](const Context::Impl::RampTable& t) {
        if (t.alpha != alpha || t.stops.size() != g.stops.size()) return false;
        for (std::size_t i = 0; i < t.stops.size(); ++i) {
            const Gradient::Stop &a = t.stops[i], &b = g.stops[i];
            if (!(a.location == b.location && a.color.red == b.color.red && a.color.green == b.color.green &&
                  a.color.blue == b.color.blue && a.color.alpha == b.color.alpha))
                return false;
        }
        return true;
    };
    std::vector<Context::Impl::RampTable>& kept = d.rampTables;
    auto found = std::find_if(kept.begin(), kept.end(), same);
    if (found == kept.end()) {
        if (kept.size() < kKeptRampTables) {
            found = kept.emplace(kept.end());
        } else {
            found = std::min_element(kept.begin(), kept.end(),
                                     [](const auto& a, const auto& b) { return a.used < b.used; });
        }
        found->stops = g.stops;
        found->alpha = alpha;
        found->entries = rampTable(g, alpha);
    }
    found->used = ++d.rampUses;
    return found->entries;
}

// Whole device pixels, y down as in Cairo's device space.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    PixelBox intersection(const PixelBox& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    // Every pixel a rect with these corners touches.
    static PixelBox around(double x0, double y0, double x1, double y1) {
        const double limit = 1 << 28;  // far beyond any surface, and no overflow in a width
        const auto lo = [&](double v) { return int(std::clamp(std::floor(v), -limit, limit)); };
        const auto hi = [&](double v) { return int(std::clamp(std::ceil(v), -limit, limit)); };
        return {lo(x0), lo(y0), hi(x1) - lo(x0), hi(y1) - lo(y0)};
    }
};

// The device pixels of a box that a stroke may touch, row by row: its
// flattened outline widened by `reach` on every side.
struct RowSpans {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<int> first, last;  // inclusive columns from x; first > last: nothing

    explicit RowSpans(const PixelBox& box)
        : x(box.x),
          y(box.y),
          width(box.width),
          height(box.height),
          first(box.height, box.width),
          last(box.height, -1) {}

    void addSegment(Point p, Point q, double reach) {
        const double top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
        const int r0 = std::max(0, int(std::floor(top - reach)) - y);
        const int r1 = std::min(height - 1, int(std::floor(bottom + reach)) - y);
        for (int r = r0; r <= r1; ++r) {
            // The stretch of the segment within reach of this row of pixels.
            const double ya = std::max(top, y + r - reach), yb = std::min(bottom, y + r + 1 + reach);
            double xa = std::min(p.x, q.x), xb = std::max(p.x, q.x);
            if (bottom - top > 1e-9) {
                const double slope = (q.x - p.x) / (q.y - p.y);
                const double at = p.x + (ya - p.y) * slope, bt = p.x + (yb - p.y) * slope;
                xa = std::min(at, bt);
                xb = std::max(at, bt);
            }
            first[r] = std::min(first[r], std::max(0, int(std::floor(xa - reach)) - x));
            last[r] = std::max(last[r], std::min(width - 1, int(std::ceil(xb + reach)) - x));
        }
    }
};

}  // namespace

void Context::drawLinearGradient(const Gradient& g, Point start, Point end, GradientExtend extend) {
    Impl& d = *impl_;
    spoilNote(d);
    if (!drawable(d.state) || g.stops.empty() || !finite(start) || !finite(end) || start == end) return;
    const Rect box = extendsOneSide(extend) ? clipExtents(d.cr) : Rect::null();
    if (cairo_pattern_t* pattern = linearPattern(g, start, end, extend, d.state.alpha, box))
        paintPattern(d.cr, pattern);
}

namespace {

// Cairo composites a gradient through a stroke one row of pixels at a time and
// sets the gradient up afresh for every row, which makes long thin strokes
// slow. On a plain image target (normal blend mode, no clip but whole pixels)
// Cairo rasterises the stroke into a coverage mask instead and the ramp is
// blended through it here, over the stretch of each row the stroke can reach.
// False when the target needs Cairo's own way; the current path is the
// stroke's.
// With `byDistance`, a round stroke's coverage comes from RoundStrokeCoverage
// instead, where the transform keeps the line's width the same all round.
bool strokeGradientThroughMask(Context::Impl& d, const Path& path, const Gradient& g, Point start, Point end,
                               GradientExtend extend, bool byDistance = false) {
    if (d.state.blend != BlendMode::normal) return false;
    cairo_surface_t* target = cairo_get_group_target(d.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (offsetX != std::round(offsetX) || offsetY != std::round(offsetY)) return false;

    // The clip, as whole device pixels; anything finer is Cairo's to honour.
    // Listed in device space, where a clip to whole pixels is whole pixels
    // whatever the transform.
    std::vector<PixelBox> clips;
    cairo_save(d.cr);
    cairo_identity_matrix(d.cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(d.cr);
    cairo_restore(d.cr);
    const bool representable = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; representable && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        clips.push_back(PixelBox::around(r.x, r.y, r.x + r.width, r.y + r.height));
    }
    cairo_rectangle_list_destroy(list);
    if (!representable) return false;

    const std::vector<std::uint32_t>& ramp = keptRampTable(d, g, d.state.alpha);
    if (ramp.empty()) return true;

    cairo_matrix_t m;
    cairo_get_matrix(d.cr, &m);
    // A turn and an even scale, mirrored or not, and a plain round line.
    const double tiny = 1e-9 * (std::abs(m.xx) + std::abs(m.xy));
    const bool even = (std::abs(m.xx - m.yy) <= tiny && std::abs(m.xy + m.yx) <= tiny) ||
                      (std::abs(m.xx + m.yy) <= tiny && std::abs(m.xy - m.yx) <= tiny);
    const bool ownCoverage = byDistance && even && cairo_get_line_cap(d.cr) == CAIRO_LINE_CAP_ROUND &&
                             cairo_get_line_join(d.cr) == CAIRO_LINE_JOIN_ROUND &&
                             cairo_get_dash_count(d.cr) == 0 &&
                             cairo_get_antialias(d.cr) != CAIRO_ANTIALIAS_NONE;
    // Coverage measured from the centre line follows its flattening, so that
    // is finer than Cairo's own; the spans need no more than a rough one.
    const std::vector<std::vector<Point>> outline =
        path.transformed(fromCairo(m)).flattened(ownCoverage ? kDistanceTolerance : 0.2);
    // How far from its centre line the stroke reaches in device pixels: half
    // the width at the transform's largest stretch, by sqrt(2) at square
    // caps and up to the limit at miters; then a pixel's half diagonal for
    // antialiasing and a little for the difference of two flattenings.
    const double sum = m.xx * m.xx + m.yx * m.yx + m.xy * m.xy + m.yy * m.yy;
    const double det = m.xx * m.yy - m.yx * m.xy;
    const double stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    double factor = cairo_get_line_cap(d.cr) == CAIRO_LINE_CAP_SQUARE ? std::numbers::sqrt2 : 1.0;
    if (cairo_get_line_join(d.cr) == CAIRO_LINE_JOIN_MITER)
        factor = std::max(factor, cairo_get_miter_limit(d.cr));
    const double reach = cairo_get_line_width(d.cr) / 2 * stretch * factor + 1.5;
    if (!finite(reach)) return false;

    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& line : outline)
        for (Point p : line) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    if (!(x0 <= x1)) return true;
    PixelBox clipBounds{0, 0, 0, 0};
    for (const PixelBox& c : clips) {
        if (clipBounds.isEmpty()) {
            clipBounds = c;
            continue;
        }
        const int cx0 = std::min(clipBounds.x, c.x), cy0 = std::min(clipBounds.y, c.y);
        const int cx1 = std::max(clipBounds.x + clipBounds.width, c.x + c.width);
        const int cy1 = std::max(clipBounds.y + clipBounds.height, c.y + c.height);
        clipBounds = {cx0, cy0, cx1 - cx0, cy1 - cy0};
    }
    const PixelBox surface{-int(offsetX), -int(offsetY), cairo_image_surface_get_width(target),
                           cairo_image_surface_get_height(target)};
    const PixelBox box = PixelBox::around(x0 - reach, y0 - reach, x1 + reach, y1 + reach)
                             .intersection(clipBounds)
                             .intersection(surface);
    if (box.isEmpty()) return true;

    // The ramp's parameter at device pixel centres, stepped along each row.
    cairo_matrix_t toUser = m;
    cairo_matrix_invert(&toUser);
    const double vx = end.x - start.x, vy = end.y - start.y, len2 = vx * vx + vy * vy;
    RampBlend blend;
    blend.colors = ramp.data();
    blend.entries = kRampEntries;
    blend.tx = (toUser.xx * vx + toUser.yx * vy) / len2;
    blend.ty = (toUser.xy * vx + toUser.yy * vy) / len2;
    blend.t0 = ((toUser.x0 - start.x) * vx + (toUser.y0 - start.y) * vy) / len2;
    blend.extendBefore = extend == GradientExtend::beforeStart || extend == GradientExtend::both;
    blend.extendAfter = extend == GradientExtend::afterEnd || extend == GradientExtend::both;

    // The mask is all zero between strokes: whatever a stroke sets inside its
    // spans is cleared again as it is blended. Measured from the centre line,
    // a stroke's coverage is made and blended a band of rows at a time.
    const int maskRows = ownCoverage ? std::min(box.height, kCoverageBandRows) : box.height;
    if (!d.strokeMask || cairo_image_surface_get_width(d.strokeMask) < box.width ||
        cairo_image_surface_get_height(d.strokeMask) < maskRows) {
        const int w = std::max(box.width, d.strokeMask ? cairo_image_surface_get_width(d.strokeMask) : 0);
        const int h = std::max(maskRows, d.strokeMask ? cairo_image_surface_get_height(d.strokeMask) : 0);
        if (d.strokeMask) cairo_surface_destroy(d.strokeMask);
        d.strokeMask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        if (cairo_surface_status(d.strokeMask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(d.strokeMask);
            d.strokeMask = nullptr;
            return false;
        }
    }
    cairo_surface_flush(d.strokeMask);
    cairo_surface_flush(target);
    std::uint8_t* const mask = cairo_image_surface_get_data(d.strokeMask);
    const int maskStride = cairo_image_surface_get_stride(d.strokeMask);

    RampBlend::Block block;
    block.pixelStride = cairo_image_surface_get_stride(target);
    block.coverage = mask;
    block.coverageStride = maskStride;
    block.x = box.x;
    block.columns = box.width;
    int notedX = 0, notedY = 0;
    const bool noting = d.drawn && d.drawnComplete;
    if (noting && notedTarget(d, notedX, notedY) != target) d.drawnComplete = false;
    // Blends the mask's rows over the target's from `top`, the mask's first
    // row being that one, each row's coverage lying within first...last.
    const auto blendRows = [&](int top, int rows, const int* first, const int* last) {
        block.pixels = cairo_image_surface_get_data(target) + (top + int(offsetY)) * block.pixelStride +
                       (box.x + int(offsetX)) * 4;
        block.y = top;
        block.rows = rows;
        block.first = first;
        block.last = last;
        // The blend changed nothing that the stroke did not cover.
        block.covered = d.drawn && d.drawnComplete ? &d.drawn->runs : nullptr;
        const std::size_t noted = block.covered ? block.covered->size() : 0;
        blend.blend(block);
        if (block.covered)
            for (std::size_t i = noted; i < block.covered->size(); ++i) {
                DrawnPixels::Run& run = (*block.covered)[i];
                run = {top + notedY + run.row, box.x + notedX + run.from, box.x + notedX + run.to};
            }
    };

    if (ownCoverage) {
        RoundStrokeCoverage& stroke = d.roundStroke;
        stroke.reset(cairo_get_line_width(d.cr) / 2 * std::hypot(m.xx, m.yx));
        for (const auto& line : outline) stroke.addLine(line);
        stroke.groupInBands(box.y, kCoverageBandRows);
        std::vector<int>& first = d.bandFirst;
        std::vector<int>& last = d.bandLast;
        const int bottom = std::min(box.y + box.height - 1, stroke.lastRow());
        for (int top = box.y + std::max(0, stroke.firstRow() - box.y) / kCoverageBandRows * kCoverageBandRows;
             top <= bottom; top += kCoverageBandRows) {
            const int rows = std::min(kCoverageBandRows, box.y + box.height - top);
            first.assign(std::size_t(rows), INT_MAX);
            last.assign(std::size_t(rows), INT_MIN);
            const PixelBox band{box.x, top, box.width, rows};
            for (const PixelBox& c : clips) {
                const PixelBox part = c.intersection(band);
                if (part.isEmpty()) continue;
                RoundStrokeCoverage::Window window;
                window.stride = maskStride;
                window.coverage = mask + (part.y - top) * maskStride + (part.x - box.x);
                window.x = part.x;
                window.y = part.y;
                window.width = part.width;
                window.height = part.height;
                stroke.cover(window, first.data() + (part.y - top), last.data() + (part.y - top));
            }
            // Columns from the box's left edge, as the blend counts them.
            for (int r = 0; r < rows; ++r) {
                if (first[std::size_t(r)] > last[std::size_t(r)]) continue;
                first[std::size_t(r)] -= box.x;
                last[std::size_t(r)] -= box.x;
            }
            blendRows(top, rows, first.data(), last.data());
        }
    } else {
        RowSpans spans(box);
        for (const auto& line : outline)
            for (std::size_t i = 1; i < line.size(); ++i) spans.addSegment(line[i - 1], line[i], reach);
        cairo_t* mc = cairo_create(d.strokeMask);
        cairo_rectangle(mc, 0, 0, box.width, box.height);
        cairo_clip(mc);
        if (!(clips.size() == 1 && clips[0].intersection(box).width == box.width &&
              clips[0].intersection(box).height == box.height)) {
            for (const PixelBox& c : clips) cairo_rectangle(mc, c.x - box.x, c.y - box.y, c.width, c.height);
            cairo_clip(mc);
        }
        cairo_matrix_t maskMatrix = m;
        maskMatrix.x0 -= box.x;
        maskMatrix.y0 -= box.y;
        cairo_set_matrix(mc, &maskMatrix);
        cairo_set_line_width(mc, cairo_get_line_width(d.cr));
        cairo_set_line_cap(mc, cairo_get_line_cap(d.cr));
        cairo_set_line_join(mc, cairo_get_line_join(d.cr));
        cairo_set_miter_limit(mc, cairo_get_miter_limit(d.cr));
        cairo_set_tolerance(mc, cairo_get_tolerance(d.cr));
        cairo_set_antialias(mc, cairo_get_antialias(d.cr));
        if (const int dashes = cairo_get_dash_count(d.cr); dashes > 0) {
            std::vector<double> lengths(dashes);
            double phase = 0;
            cairo_get_dash(d.cr, lengths.data(), &phase);
            cairo_set_dash(mc, lengths.data(), dashes, phase);
        }
        emitPath(mc, path);
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_stroke(mc);
        cairo_destroy(mc);
        cairo_surface_flush(d.strokeMask);
        blendRows(box.y, box.height, spans.first.data(), spans.last.data());
    }
    cairo_surface_mark_dirty_rectangle(target, box.x + int(offsetX), box.y + int(offsetY), box.width,
                                       box.height);
    return true;
}

}  // namespace

void Context::strokeLinearGradient(const Path& path, const Gradient& g, Point start, Point end,
                                   GradientExtend extend) {
    Impl& d = *impl_;
    if (!g.stops.empty() && finite(start) && finite(end) && !(start == end) && loadPath(d, path) &&
        !strokeGradientThroughMask(d, path, g, start, end, extend)) {
        spoilNote(d);
        // Cairo computes stroke extents by stroking, so only a one-sided ramp pays for them.
        Rect box = Rect::null();
        if (extendsOneSide(extend)) {
            double x0, y0, x1, y1;
            cairo_stroke_extents(d.cr, &x0, &y0, &x1, &y1);
            box = Rect(x0, y0, x1 - x0, y1 - y0);
        }
        if (cairo_pattern_t* pattern = linearPattern(g, start, end, extend, d.state.alpha, box)) {
            cairo_set_source(d.cr, pattern);
            cairo_stroke(d.cr);
            cairo_pattern_destroy(pattern);
        }
    }
    cairo_new_path(d.cr);
}

void Context::strokeRoundLinearGradient(const Path& path, const Gradient& g, Point start, Point end,
                                        GradientExtend extend) {
    Impl& d = *impl_;
    if (!g.stops.empty() && finite(start) && finite(end) && !(start == end) && loadPath(d, path) &&
        strokeGradientThroughMask(d, path, g, start, end, extend, true)) {
        cairo_new_path(d.cr);
        return;
    }
    cairo_new_path(d.cr);
    strokeLinearGradient(path, g, start, end, extend);
}

void Context::drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                                 double endRadius, GradientExtend extend) {
    Impl& d = *impl_;
    spoilNote(d);
    if (!drawable(d.state) || g.stops.empty() || !finite(startCenter) || !finite(endCenter) ||
        !finite(startRadius) || !finite(endRadius))
        return;
    startRadius = std::max(startRadius, 0.0);
    endRadius = std::max(endRadius, 0.0);
    if (startCenter == endCenter && startRadius == endRadius) return;

    const Point dc{endCenter.x - startCenter.x, endCenter.y - startCenter.y};
    const double dr = endRadius - startRadius;
    double t0 = 0, t1 = 1;
    if (extendsBefore(extend) || extendsAfter(extend)) {
        const Rect box = clipExtents(d.cr);
        if (box.isEmpty()) return;
        if (extendsBefore(extend)) t0 = -radialReach(startCenter, startRadius, {-dc.x, -dc.y}, -dr, box);
        if (extendsAfter(extend)) t1 = 1 + radialReach(endCenter, endRadius, dc, dr, box);
    }
    auto center = [&](double t) { return Point{startCenter.x + dc.x * t, startCenter.y + dc.y * t}; };
    auto radius = [&](double t) { return std::max(0.0, startRadius + dr * t); };
    const Point c0 = center(t0), c1 = center(t1);
    cairo_pattern_t* pattern = cairo_pattern_create_radial(c0.x, c0.y, radius(t0), c1.x, c1.y, radius(t1));
    cairo_pattern_set_extend(pattern, extendFor(extend));
    if (t1 - t0 <= 0 || !addStops(pattern, g, d.state.alpha, t0, t1)) {
        cairo_pattern_destroy(pattern);
        return;
    }
    paintPattern(d.cr, pattern);
}

void Context::drawImage(const Image& image, const Rect& r) {
    drawImage(image, r, std::vector<Rect>{r});
}

void Context::drawImage(const Image& image, const Rect& r, const std::vector<Rect>& within) {
    Impl& d = *impl_;
    spoilNote(d);
    if (!drawable(d.state) || image.isEmpty() || r.isEmpty() || !finite(r)) return;
    const Rect s = r.standardized();
    std::vector<Rect> parts;
    for (const Rect& w : within)
        if (const Rect part = s.intersection(w); !part.isEmpty()) parts.push_back(part);
    if (parts.empty()) return;
    const double w = image.width(), h = image.height();

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cairoSurfaceOf(image));
    // User space to image pixels: the image's top row at the rect's top.
    cairo_matrix_t m;
    cairo_matrix_init(&m, w / s.width(), 0, 0, -h / s.height(), -s.minX() * w / s.width(),
                      s.maxY() * h / s.height());
    cairo_pattern_set_matrix(pattern, &m);
    // Padding keeps the filter from fading the edges into transparency; the
    // rect itself gives the crisp border.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filterFor(d.state.interpolation));

    CurrentPathKeeper keep(d.cr);
    cairo_set_source(d.cr, pattern);
    for (const Rect& part : parts)
        cairo_rectangle(d.cr, part.minX(), part.minY(), part.width(), part.height());
    if (d.state.alpha >= 1) {
        cairo_fill(d.cr);
    } else {
        cairo_save(d.cr);
        cairo_clip(d.cr);
        cairo_paint_with_alpha(d.cr, d.state.alpha);
        cairo_restore(d.cr);
    }
    cairo_pattern_destroy(pattern);
}

// --- transparency layers -------------------------------------------------------

void Context::beginTransparencyLayer(const Rect& bounds) {
    Impl& d = *impl_;
    spoilNote(d);
    const double alpha = d.state.alpha;
    const BlendMode blend = d.state.blend;
    save();
    if (!bounds.isNull()) clipToRect(bounds);
    cairo_push_group(d.cr);
    d.layers.push_back({d.stack.size(), alpha, blend});
    d.state.alpha = 1;
    d.state.blend = BlendMode::normal;
    cairo_set_operator(d.cr, CAIRO_OPERATOR_OVER);
}

void Context::beginTransparencyLayer() {
    beginTransparencyLayer(Rect::null());
}

void Context::endTransparencyLayer() {
    Impl& d = *impl_;
    if (d.layers.empty()) return;
    const Impl::Layer layer = d.layers.back();
    while (d.stack.size() > layer.depth) {
        d.state = d.stack.back();
        d.stack.pop_back();
        cairo_restore(d.cr);
    }
    d.layers.pop_back();
    cairo_pattern_t* group = cairo_pop_group(d.cr);
    // Back in the state saved at begin: its operator is the layer's blend mode.
    const bool visible = !d.stack.back().singular && (layer.alpha > 0 || layer.blend == BlendMode::copy ||
                                                      layer.blend == BlendMode::clear);
    if (visible) {
        cairo_set_source(d.cr, group);
        cairo_paint_with_alpha(d.cr, layer.alpha);
    }
    cairo_pattern_destroy(group);
    restore();
}

// --- what drawing changes -------------------------------------------------------

void Context::beginNotingDrawnPixels() {
    Impl& d = *impl_;
    d.drawn.emplace();
    d.drawnComplete = true;
    cairo_surface_t* target = cairo_get_group_target(d.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        d.drawnComplete = false;
        return;
    }
    d.drawn->width = cairo_image_surface_get_width(target);
    d.drawn->height = cairo_image_surface_get_height(target);
}

std::optional<DrawnPixels> Context::endNotingDrawnPixels() {
    Impl& d = *impl_;
    std::optional<DrawnPixels> drawn;
    if (d.drawnComplete) drawn = std::move(d.drawn);
    d.drawn.reset();
    d.drawnComplete = true;
    return drawn;
}

// --- conversions -------------------------------------------------------------

Point Context::convertToDeviceSpace(Point p) const {
    return impl_->state.ctm.apply(p);
}
Point Context::convertToUserSpace(Point p) const {
    return impl_->state.ctm.inverted().apply(p);
}
Rect Context::convertToDeviceSpace(const Rect& r) const {
    return impl_->state.ctm.applyToRect(r);
}
Rect Context::convertToUserSpace(const Rect& r) const {
    return impl_->state.ctm.inverted().applyToRect(r);
}

// --- hosts ---------------------------------------------------------------------

std::unique_ptr<Context> makeCairoContext(cairo_t* cr, Size points, double scale) {
    // Not a number: the flip follows the points.
    return makeCairoContext(cr, points, scale, std::nan(""));
}

std::unique_ptr<Context> makeCairoContext(cairo_t* cr, Size points, double scale, double pixelHeight) {
    if (!finite(scale) || scale <= 0) scale = 1;
    if (!(points.width > 0) || !finite(points.width)) points.width = 0;
    if (!(points.height > 0) || !finite(points.height)) points.height = 0;
    if (!finite(pixelHeight)) pixelHeight = points.height * scale;
    cairo_surface_t* placeholder = nullptr;
    if (!cr) {
        // Nothing to draw into: a context over an empty bitmap keeps every
        // call harmless.
        placeholder = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
        cr = cairo_create(placeholder);
        auto context = std::make_unique<Context>(
            std::make_unique<Context::Impl>(cr, placeholder, points, scale, pixelHeight));
        cairo_destroy(cr);
        return context;
    }
    return std::make_unique<Context>(
        std::make_unique<Context::Impl>(cr, nullptr, points, scale, pixelHeight));
}

cairo_t* cairoOf(Context& context) {
    return context.impl().cr;
}

}  // namespace kit
