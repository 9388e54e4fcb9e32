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
    const SkellanFace::HandValues last = lastQuantised_;
    lastQuantised_ = q;
    if (theme_.isRunning(mediaNow())) {
        setNeedsDisplay(bounds());
        greysInBetween_ = true;
    } else if (!(q == last)) {  // a value that is not a number compares unequal: a change
        // The last frame of a fade drew greys short of the new theme's; the
        // next redraw brings all of the picture to them.
        setNeedsDisplay(greysInBetween_ ? bounds() : movedHands(last, q));
        greysInBetween_ = false;
    }
}

std::optional<kit::Date> SkellanRenderer::nextChangeTime(kit::Date date) const {
    if (theme_.isRunning(mediaNow())) return std::nullopt;
    return SkellanFace::nextChange(date, movement_, kit::Calendar::current());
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

kit::Rect SkellanRenderer::movedHands(const SkellanFace::HandValues& from,
                                      const SkellanFace::HandValues& to) const {
    using Hand = SkellanFace::Hand;
    const kit::Rect b = bounds();
    const double scale = backingScaleFactor();
    const std::optional<SkellanFace::Geometry> g =
        SkellanFace::geometry(b.size, scale, SkellanFace::fullRadiusFraction);
    if (!g) return b;
    const SkellanFace::HandAngles was = SkellanFace::angles(from), is = SkellanFace::angles(to);
    const struct {
        Hand hand;
        double from, to, was, is;
    } hands[] = {{Hand::hour, from.h, to.h, was.hour, is.hour},
                 {Hand::minute, from.m, to.m, was.minute, is.minute},
                 {Hand::second, from.s, to.s, was.second, is.second}};
    kit::Rect pixels = kit::Rect::null();
    for (const auto& h : hands) {
        if (h.from == h.to) continue;
        const kit::Rect before = SkellanFace::handPixels(*g, h.hand, h.was);
        const kit::Rect after = SkellanFace::handPixels(*g, h.hand, h.is);
        // A hand that was never drawn where `from` says, or cannot be placed.
        if (before.isNull() || after.isNull() || h.from < 0) return b;
        pixels = pixels.unionWith(before).unionWith(after);
    }
    if (pixels.isNull()) return b;
    // Device pixels of the face, which draws from the bounds' corner.
    return kit::Rect(b.origin.x + pixels.origin.x / scale, b.origin.y + pixels.origin.y / scale,
                     pixels.size.width / scale, pixels.size.height / scale)
        .intersection(b);
}

}  // namespace tindrel
