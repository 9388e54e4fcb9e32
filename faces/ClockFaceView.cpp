/*
 * Holds one face with its cadence, screen and optional fixed theme, and builds the FaceContext of
 * each moment. With no fixed theme, the context comes from ThemeFade. A fixed theme replaced by
 * another starts a Turn, which themed() cross-fades until ThemeFade::duration has passed and which
 * schedule() keeps on every frame until endTurn clears it. draw() and the static prepare() both
 * set the hairline from lineFloorPixels and the scale before handing the context to the face.
 */
#include "faces/ClockFaceView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"

namespace tindrel {

namespace {

// One theme with no fade, proportional sizing.
FaceContext fixed(Theme theme, bool isLuminanceReduced) {
    return FaceContext(theme, isLuminanceReduced, FaceContext::Sizing::proportional, 0, std::nullopt);
}

}  // namespace

ClockFaceView::ClockFaceView(const FaceType& type, std::optional<Screen> screen, std::optional<Theme> theme)
    : ClockFaceView(std::shared_ptr<ClockFace>(type.make()), type.cadence, std::move(screen), theme) {}

ClockFaceView::ClockFaceView(std::shared_ptr<ClockFace> face, FaceCadence cadence,
                             std::optional<Screen> screen, std::optional<Theme> theme)
    : face_(std::move(face)), cadence_(cadence), screen_(std::move(screen)), theme_(theme) {}

bool ClockFaceView::setTheme(std::optional<Theme> theme, kit::Date now) {
    const std::optional<Theme> old = theme_;
    theme_ = theme;
    // Changes to or from the automatic theme switch at once.
    if (!old || !theme || *old == *theme) return false;
    // From the theme left, not from a half-faded picture of an earlier turn.
    turn_ = Turn{*old, now};
    return true;
}

void ClockFaceView::endTurn(kit::Date startedAt) {
    // The start time is compared so that a late endTurn for a replaced turn leaves the newer one
    // running.
    if (!turn_ || turn_->at == startedAt) turn_.reset();
}

ClockFaceView::Schedule ClockFaceView::schedule() const {
    // Ticks suit a dimmed display or a per-second face at rest; a turn in progress, or any other
    // cadence, asks for every frame.
    if (isLuminanceReduced || (cadence_ == FaceCadence::perSecond && !turn_)) return Schedule::ticks;
    return Schedule::everyFrame;
}

ClockTickSchedule::Mode ClockFaceView::tickMode() const {
    return isLuminanceReduced ? ClockTickSchedule::Mode::lowFrequency : ClockTickSchedule::Mode::normal;
}

FaceContext ClockFaceView::themed(kit::Date date) const {
    if (!theme_) return ThemeFade::context(date, isLuminanceReduced, kit::Calendar::current());
    // A dimmed display skips the cross-fade and shows the new theme at once.
    if (!turn_ || isLuminanceReduced) return fixed(*theme_, isLuminanceReduced);
    const double elapsed = date.secondsSince1970 - turn_->at.secondsSince1970;
    // Past the duration only the new theme shows. Before it, the ease is fed twice the elapsed
    // seconds: 0.1 s in gives ease(0.2).
    if (elapsed >= ThemeFade::duration) return fixed(*theme_, isLuminanceReduced);
    // A frame dated before the change shows the old theme entirely.
    return FaceContext(turn_->from, *theme_, ThemeFade::ease(std::max(0.0, elapsed) * 2), isLuminanceReduced,
                       FaceContext::Sizing::proportional, 0, std::nullopt);
}

void ClockFaceView::draw(kit::Context& context, kit::Size size, kit::Date date) {
    // An undrawable size or scale still gets the moment's background, clamped to the context by
    // fillBackground.
    if (!isDrawable(size, displayScale)) {
        fillBackground(context, size, date);
        return;
    }
    FaceContext faceContext = themed(date);
    // The hairline is kept in points: 2 pixels at scale 2 is 1 point.
    faceContext.hairline = lineFloorPixels / displayScale;
    // The view passes the face no uncovered area.
    faceContext.uncovered.reset();
    face_->draw(context, size, displayScale, date, faceContext);
}

Theme::Color ClockFaceView::background(kit::Date date) const {
    return themed(date).blend([](Theme t) { return t.background(); });
}

void ClockFaceView::fillBackground(kit::Context& context, kit::Size size, kit::Date date) const {
    // A side without a usable length takes the context's; none is drawn
    // beyond the context, where coordinates that large would not stay true.
    const auto side = [](double given, double surface) {
        // A NaN side takes the surface's; clamp turns −5 into 0 and an infinite side into the
        // surface's length.
        if (std::isnan(given)) return surface;
        return std::clamp(given, 0.0, surface);
    };
    const kit::Size surface = context.size();
    const kit::Rect canvas{0, 0, side(size.width, surface.width), side(size.height, surface.height)};
    if (canvas.isEmpty()) return;
    // save/restore keeps the caller's fill colour.
    context.save();
    context.setFillColor(background(date).cgColor());
    context.fillRect(canvas);
    context.restore();
}

bool ClockFaceView::isDrawable(kit::Size size, double scale) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || !std::isfinite(scale)) return false;
    if (!(scale > 0) || size.width < 0 || size.height < 0) return false;
    // At scale 2, a side of 10000 points is 20000 pixels, above 16384, so it is refused.
    return size.width * scale <= maximumPixels && size.height * scale <= maximumPixels;
}

std::optional<kit::Size> ClockFaceView::warmUpPixels(kit::Size size, double scale) {
    if (!isDrawable(size, scale)) return std::nullopt;
    // 10.3 points at scale 2 is 20.6 pixels, rounded up to 21.
    const double width = std::ceil(size.width * scale);
    const double height = std::ceil(size.height * scale);
    // Only a zero side fails here, since any positive length rounds up to at least one pixel.
    if (width < 1 || height < 1) return std::nullopt;
    return kit::Size{width, height};
}

void ClockFaceView::prepare(ClockFace& face, kit::Size size, double scale, const std::optional<Screen>&,
                            std::optional<Theme> theme, kit::Date date) {
    const std::optional<kit::Size> pixels = warmUpPixels(size, scale);
    if (!pixels) return;
    // The bitmap is sized in points from the whole pixel count: 21 pixels at scale 2 is 10.5
    // points.
    kit::BitmapContext bitmap({pixels->width / scale, pixels->height / scale}, scale);
    if (bitmap.pixelWidth() < 1 || bitmap.pixelHeight() < 1) return;
    // Prepared as on an undimmed display.
    FaceContext faceContext =
        theme ? fixed(*theme, false) : ThemeFade::context(date, false, kit::Calendar::current());
    faceContext.hairline = lineFloorPixels / scale;
    faceContext.uncovered.reset();
    // The face gets the size asked for, not the bitmap's rounded one.
    face.draw(bitmap, size, scale, date, faceContext);
}

}  // namespace tindrel
