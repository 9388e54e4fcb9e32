#include "rendering/renderers/VelmarchRenderer.h"

#include <cmath>

#include "faces/FaceContext.h"

namespace tindrel {

namespace {

// The renderer draws in points: one unit is one point.
constexpr double kUnit = 1;

}  // namespace

VelmarchRenderer::VelmarchRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void VelmarchRenderer::layout() {
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

void VelmarchRenderer::tick(kit::Date date) {
    currentDate_ = date;
    trail_.push_back(VelmarchFace::position(date, plot()));
    // At 60 frames a second, the last two seconds.
    if (trail_.size() > trailLength) trail_.erase(trail_.begin(), trail_.end() - trailLength);

    const bool fading = theme_.greysChanged(mediaNow());
    const kit::Rect ink = inkBounds();
    const kit::Rect changed = lastInk_.unionWith(ink);
    lastInk_ = ink;
    // The axis labels lie left of and below the plot: where a change reaches
    // them, all is redrawn rather than a label cut by the rect.
    const kit::Rect square = plot().square;
    if (fading || changed.isNull() || changed.minX() < square.minX() || changed.minY() < square.minY()) {
        setNeedsDisplay(bounds());
        return;
    }
    setNeedsDisplay(changed);
}

void VelmarchRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void VelmarchRenderer::draw(kit::Context& context, const kit::Rect&) {
    const Greys greys = blendedTheme();
    const kit::Color background = greys.background.cgColor();
    const kit::Color ink = greys.foreground.cgColor();
    context.setShouldAntialias(true);
    context.setFillColor(background);
    context.fillRect(bounds());

    const VelmarchFace::Plot p = plot();
    const kit::Point point = VelmarchFace::position(currentDate_, p);
    VelmarchFace::drawGrid(context, p, ink);
    VelmarchFace::drawAxes(context, p, ink);
    VelmarchFace::drawAxisLabels(context, p, axisLabels(ink));

    // The oldest stored point is unseen, the newest nearly at full size.
    const double n = double(trail_.size());
    for (std::size_t i = 0; i < trail_.size(); ++i)
        VelmarchFace::fillTrailDot(context, trail_[i], double(i) / n, kUnit, ink);
    VelmarchFace::fillDot(context, point, VelmarchFace::pointRadius * kUnit, ink);
    VelmarchFace::drawReadout(context, p, point, readoutLine(VelmarchFace::readout(currentDate_, true), ink));
}

kit::Rect VelmarchRenderer::inkBounds() {
    const kit::Rect b = bounds();
    if (trail_.empty() || !(b.width() > 0) || !(b.height() > 0)) return kit::Rect::null();
    const kit::Point point = VelmarchFace::position(currentDate_, plot());
    kit::Rect dots = kit::Rect::null();
    for (const kit::Point& at : trail_) dots = dots.unionWith(kit::Rect(at.x, at.y, 0, 0));
    dots = dots.unionWith(kit::Rect(point.x, point.y, 0, 0));
    const double reach = VelmarchFace::pointRadius * kUnit;
    dots = dots.insetBy(-reach, -reach);
    // The readout is set right of the point and centred on it: the band to
    // the view's right edge, as tall as its line with room for the snap of
    // its box to a device pixel.
    const double half =
        readoutLine(VelmarchFace::readout(currentDate_, true), blendedTheme().foreground.cgColor()).height() /
            2 +
        2;
    const kit::Rect band(point.x, point.y - half, b.maxX() - point.x, 2 * half);
    const kit::Rect ink = dots.unionWith(band).intersection(b);
    if (ink.isNull() || !std::isfinite(ink.width()) || !std::isfinite(ink.height())) return kit::Rect::null();
    // On whole device pixels with one to spare for antialiasing.
    return onWholePixels(ink);
}

VelmarchFace::Plot VelmarchRenderer::plot() const {
    return VelmarchFace::plot(bounds().size, kUnit);
}

VelmarchRenderer::Greys VelmarchRenderer::blendedTheme() const {
    const FaceContext fade(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())),
                           false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
    return {fade.blend([](Theme t) { return t.background(); }),
            fade.blend([](Theme t) { return t.foreground(); })};
}

const kit::Font& VelmarchRenderer::axisLabelFont() {
    if (!axisLabelFont_) axisLabelFont_ = FaceText::monospacedFont(VelmarchFace::labelFontSize);
    return *axisLabelFont_;
}

const kit::Font& VelmarchRenderer::readoutFont() {
    if (!readoutFont_) readoutFont_ = FaceText::monospacedFont(VelmarchFace::readoutFontSize);
    return *readoutFont_;
}

const std::vector<FaceText::Line>& VelmarchRenderer::axisLabels(const kit::Color& ink) {
    if (labels_.empty() || !(labelsInk_ == ink)) {
        labels_ = VelmarchFace::axisLabels(axisLabelFont(), ink);
        labelsInk_ = ink;
    }
    return labels_;
}

const FaceText::Line& VelmarchRenderer::readoutLine(const std::string& text, const kit::Color& ink) {
    if (!readout_ || text != readoutText_ || !(readoutInk_ == ink)) {
        readout_.emplace(text, readoutFont(), ink);
        readoutText_ = text;
        readoutInk_ = ink;
    }
    return *readout_;
}

}  // namespace tindrel
