#include "rendering/renderers/SkellanRenderer.h"

#include <optional>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/TimingFunction.h"

namespace tindrel {

namespace {

// Control points of the drawn greys' fade: a gentler landing than the
// (0.25, 0.1, 0.25, 1.0) of the layer background beneath.
constexpr kit::TimingFunction kGreyFade(0.25, 0.1, 0.25, 0.65);

}  // namespace

SkellanRenderer::SkellanRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void SkellanRenderer::layout() {
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

void SkellanRenderer::tick(kit::Date date) {
    currentDate_ = date;
    const SkellanFace::HandValues q = SkellanFace::quantised(date, movement_, kit::Calendar::current());
    // A value that is not a number compares unequal, so it counts as a change.
    const bool changed = !(q == lastQuantised_);
    lastQuantised_ = q;
    if (changed || theme_.isRunning(mediaNow())) setNeedsDisplay(bounds());
}

void SkellanRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void SkellanRenderer::draw(kit::Context& context, const kit::Rect&) {
    const Greys greys = blendedTheme();
    SkellanFace::draw(context, bounds().size, backingScaleFactor(), currentDate_, greys.background.cgColor(),
                      greys.foreground.cgColor(), SkellanFace::red(), movement_,
                      SkellanFace::fullRadiusFraction);
}

SkellanRenderer::Greys SkellanRenderer::blendedTheme() const {
    const FaceContext fade(theme_.from, theme_.to, ease(theme_.progress(mediaNow())), false,
                           FaceContext::Sizing::proportional, 0, std::nullopt);
    return {fade.blend([](Theme t) { return t.background(); }),
            fade.blend([](Theme t) { return t.foreground(); })};
}

double SkellanRenderer::ease(double x) {
    return kGreyFade.valueAt(x);
}

}  // namespace tindrel
