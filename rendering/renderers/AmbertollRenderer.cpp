#include "rendering/renderers/AmbertollRenderer.h"

#include <optional>
#include <utility>
#include <vector>

#include "kit/geometry/PixelRegion.h"

namespace tindrel {

AmbertollRenderer::AmbertollRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void AmbertollRenderer::layout() {
    DisplayLinkView::layout();
    lastInkParts_.clear();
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
    std::vector<kit::Rect> ink =
        AmbertollFace::inkParts(b.size, FaceContext::Sizing::fixedPoints, currentDate_);
    const bool paired = !ink.empty() && ink.size() == lastInkParts_.size();
    const bool fading = theme_.greysChanged(mediaNow());
    if (fading || !paired) {
        lastInkParts_ = std::move(ink);
        setNeedsDisplay(b);
        return;
    }
    // Each part where it was and is, on whole device pixels with one to
    // spare for antialiasing, gathered into a few rects: what lies between
    // the letters is not drawn again.
    const double scale = backingScaleFactor();
    kit::PixelRegion region;
    for (std::size_t i = 0; i < ink.size(); ++i) {
        const kit::Rect changed = lastInkParts_[i].unionWith(ink[i]);
        const kit::Rect pixels = kit::Rect(changed.origin.x * scale, changed.origin.y * scale,
                                           changed.size.width * scale, changed.size.height * scale)
                                     .insetBy(-1, -1)
                                     .integral();
        region.add({static_cast<int>(pixels.origin.x), static_cast<int>(pixels.origin.y),
                    static_cast<int>(pixels.size.width), static_cast<int>(pixels.size.height)});
    }
    lastInkParts_ = std::move(ink);
    std::vector<kit::Rect> parts;
    for (const kit::PixelRect& r : region.rects())
        parts.emplace_back(r.x / scale + b.origin.x, r.y / scale + b.origin.y, r.width / scale,
                           r.height / scale);
    setNeedsDisplay(parts);
}

void AmbertollRenderer::draw(kit::Context& context, const kit::Rect&) {
    const FaceContext drawing = faceContext();
    const std::vector<kit::Rect>& parts = partsBeingDrawn();
    if (parts.empty()) {
        face_.draw(context, bounds().size, backingScaleFactor(), currentDate_, drawing);
        return;
    }
    // Where no letter was or is, the picture stays: the background only
    // under the parts, then the ink, which lies inside them.
    const kit::Point origin = bounds().origin;
    context.setFillColor(AmbertollFace::backgroundColor(drawing));
    for (const kit::Rect& part : parts) context.fillRect(part.offsetBy(-origin.x, -origin.y));
    face_.drawInk(context, bounds().size, currentDate_, drawing);
}

FaceContext AmbertollRenderer::faceContext() const {
    return FaceContext(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())),
                       false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace tindrel
