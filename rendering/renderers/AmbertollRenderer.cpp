#include "rendering/renderers/AmbertollRenderer.h"

#include <optional>

namespace tindrel {

AmbertollRenderer::AmbertollRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void AmbertollRenderer::layout() {
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

void AmbertollRenderer::tick(kit::Date date) {
    // The letters move continuously: every frame is a new picture.
    currentDate_ = date;
    setNeedsDisplay(bounds());
}

void AmbertollRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void AmbertollRenderer::draw(kit::Context& context, const kit::Rect&) {
    face_.draw(context, bounds().size, backingScaleFactor(), currentDate_, faceContext());
}

FaceContext AmbertollRenderer::faceContext() const {
    return FaceContext(theme_.from, theme_.to, smoothstep(theme_.progress(mediaNow())), false,
                       FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

double AmbertollRenderer::smoothstep(double p) {
    return p * p * (3 - 2 * p);
}

}  // namespace tindrel
