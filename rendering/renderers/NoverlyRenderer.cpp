#include "rendering/renderers/NoverlyRenderer.h"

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
    if (pictureAt(date) != drawn_) setNeedsDisplay(bounds());
}

void NoverlyRenderer::themeDidChange(Theme theme) {
    // The layer background fades; the face switches its greys at once.
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

void NoverlyRenderer::draw(kit::Context& context, const kit::Rect&) {
    drawn_ = pictureAt(currentDate_);
    face_.draw(context, bounds().size, backingScaleFactor(), currentDate_, faceContext());
}

NoverlyFace::Picture NoverlyRenderer::pictureAt(kit::Date date) const {
    return NoverlyFace::picture(bounds().size, backingScaleFactor(), date, faceContext());
}

FaceContext NoverlyRenderer::faceContext() const {
    return FaceContext(currentTheme(), false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace tindrel
