#include "rendering/renderers/AmbertollRenderer.h"

#include <algorithm>
#include <cmath>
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
    return FaceContext(theme_.from, theme_.to, fadeProgress(mediaNow() - theme_.start), false,
                       FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

double AmbertollRenderer::fadeProgress(double elapsed) {
    // A media time that is not a number counts as a finished fade.
    if (std::isnan(elapsed)) return 1;
    const double p = std::clamp(elapsed / themeFadeDuration, 0.0, 1.0);
    return p * p * (3 - 2 * p);
}

}  // namespace tindrel
