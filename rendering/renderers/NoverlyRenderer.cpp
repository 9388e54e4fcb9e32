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
    // The point moves continuously: every frame is a new picture.
    currentDate_ = date;
    setNeedsDisplay(bounds());
}

void NoverlyRenderer::themeDidChange(Theme theme) {
    // The layer background fades; the face switches its greys at once.
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

void NoverlyRenderer::draw(kit::Context& context, const kit::Rect&) {
    face_.draw(context, bounds().size, backingScaleFactor(), currentDate_, faceContext());
}

FaceContext NoverlyRenderer::faceContext() const {
    return FaceContext(currentTheme(), false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace tindrel
