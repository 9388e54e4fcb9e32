#include "rendering/renderers/NoverlyRenderer.h"

#include <cmath>
#include <optional>


namespace tindrel {

NoverlyRenderer::NoverlyRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
    // The face lives and dies with this view, and only calls back while it lives.
    face_.onNeedsDisplay = [this] { setNeedsDisplay(bounds()); };
}

void NoverlyRenderer::layout() {
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

void NoverlyRenderer::tick(kit::Date date) {
    currentDate_ = date;
    // The point creeps a device pixel in seconds, so most frames would paint
    // the last picture again, pixel for pixel: those are not drawn.
    const NoverlyFace::Picture now = pictureAt(date);
    if (now == drawn_) return;
    if (!drawn_ || !(now.glow == drawn_->glow)) return setNeedsDisplay(bounds());
    // Only the point moved: its old and new square, grown for the antialiased
    // edge and out to whole pixels so the clip blends nothing old in.
    const kit::Rect moved = drawnPoint_.unionWith(NoverlyFace::pointRect(bounds().size, date, faceContext()))
                                .offsetBy(bounds().minX(), bounds().minY());
    const kit::Rect b = bounds();
    const double s = backingScaleFactor(), margin = 2;
    const double x0 = std::floor((moved.minX() - b.minX()) * s - margin) / s + b.minX();
    const double x1 = std::ceil((moved.maxX() - b.minX()) * s + margin) / s + b.minX();
    // Rows count from the top.
    const double y0 = b.maxY() - std::ceil((b.maxY() - moved.minY()) * s + margin) / s;
    const double y1 = b.maxY() - std::floor((b.maxY() - moved.maxY()) * s - margin) / s;
    setNeedsDisplay(kit::Rect(x0, y0, x1 - x0, y1 - y0));
}

void NoverlyRenderer::themeDidChange(Theme theme) {
    // The layer background fades; the face switches its greys at once.
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

void NoverlyRenderer::draw(kit::Context& context, const kit::Rect& dirty) {
    drawn_ = pictureAt(currentDate_);
    drawnPoint_ = NoverlyFace::pointRect(bounds().size, currentDate_, faceContext());
    const kit::Rect b = bounds();
    if (dirty == b) return face_.draw(context, b.size, backingScaleFactor(), currentDate_, faceContext());
    drawPartApart(context, dirty, [&](kit::Context& part) {
        face_.draw(part, b.size, backingScaleFactor(), currentDate_, faceContext());
    });
}

NoverlyFace::Picture NoverlyRenderer::pictureAt(kit::Date date) const {
    return NoverlyFace::picture(bounds().size, backingScaleFactor(), date, faceContext());
}

FaceContext NoverlyRenderer::faceContext() const {
    return FaceContext(currentTheme(), false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace tindrel
