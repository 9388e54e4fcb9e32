#include "rendering/renderers/AmbertollRenderer.h"

#include <optional>

namespace tindrel {

AmbertollRenderer::AmbertollRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void AmbertollRenderer::layout() {
    DisplayLinkView::layout();
    lastInk_ = kit::Rect::null();
    setNeedsDisplay(bounds());
}

void AmbertollRenderer::tick(kit::Date date) {
    // The letters move continuously: every frame they are somewhere new.
    currentDate_ = date;
    redrawInk();
}

void AmbertollRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void AmbertollRenderer::redrawInk() {
    const kit::Rect b = bounds();
    const kit::Rect ink = AmbertollFace::inkBounds(b.size, FaceContext::Sizing::fixedPoints, currentDate_);
    const kit::Rect changed = lastInk_.unionWith(ink);
    lastInk_ = ink;
    // The greys change everywhere until the frame that ends their fade.
    const double progress = theme_.progress(mediaNow());
    const bool fading = progress < 1 || lastProgress_ < 1;
    lastProgress_ = progress;
    if (fading || changed.isNull()) {
        setNeedsDisplay(b);
        return;
    }
    // On whole device pixels with one to spare for antialiasing: the letters
    // then lie wholly inside, and come out as a whole redraw draws them.
    const double scale = backingScaleFactor();
    const kit::Rect pixels = kit::Rect(changed.origin.x * scale, changed.origin.y * scale,
                                       changed.size.width * scale, changed.size.height * scale)
                                 .insetBy(-1, -1)
                                 .integral();
    setNeedsDisplay(kit::Rect(pixels.origin.x / scale + b.origin.x, pixels.origin.y / scale + b.origin.y,
                              pixels.size.width / scale, pixels.size.height / scale));
}

void AmbertollRenderer::draw(kit::Context& context, const kit::Rect&) {
    face_.draw(context, bounds().size, backingScaleFactor(), currentDate_, faceContext());
}

FaceContext AmbertollRenderer::faceContext() const {
    return FaceContext(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())), false,
                       FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace tindrel
