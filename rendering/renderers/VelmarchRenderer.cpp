#include "rendering/renderers/VelmarchRenderer.h"

#include <cmath>

#include "faces/FaceContext.h"

namespace tindrel {

namespace {

// The renderer draws in points: one unit is one point.
constexpr double kUnit = 1;
// The largest trail dot's radius, and points painted around an area beyond
// the device pixels of antialiasing and of the snap of text to them.
constexpr double kTrailReach = 4;
constexpr double kPaintSpare = 8;
// Device pixels kept between a dot's reach and the edge of the point's wholly
// covered pixels: a pixel's diagonal, and the curves' flattening on each side.
constexpr double kHiddenSpare = 2;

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

    // Only the point, its trail and the readout move: each is redrawn where
    // it was and is, and the rest of the picture is kept, unless the greys
    // are on their way to another theme's.
    const bool fading = theme_.greysChanged(mediaNow());
    const Ink ink = inkNow();
    const Ink last = lastInk_;
    lastInk_ = ink;
    const kit::Rect trail = last.trail.unionWith(ink.trail), readout = last.readout.unionWith(ink.readout);
    // A readout too large for its room is left out: it has no rect.
    if (fading || trail.isNull() || trail.unionWith(readout).intersection(bounds()) == bounds()) {
        setNeedsDisplay(bounds());
        return;
    }
    setNeedsDisplay(readout.isNull() ? std::vector<kit::Rect>{trail}
                                     : std::vector<kit::Rect>{trail, readout});
}

void VelmarchRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void VelmarchRenderer::draw(kit::Context& context, const kit::Rect& dirty) {
    const kit::Rect b = bounds();
    if (dirty == b) return paint(context, b);
    const std::vector<kit::Rect>& parts = partsBeingDrawn();
    for (const kit::Rect& part : parts.empty() ? std::vector<kit::Rect>{dirty} : parts) {
        // The axis labels lie left of and below the plot, where a label cut
        // by the part's edge would come out a level apart from a whole
        // redraw: a part that reaches there is painted on its own.
        const kit::Rect square = plot().square;
        if (part.minX() < square.minX() || part.minY() < square.minY()) {
            drawPartApart(context, part, [&](kit::Context& apart) { paint(apart, part); });
            continue;
        }
        context.save();
        context.clipToRect(part);
        paint(context, part);
        context.restore();
    }
}

void VelmarchRenderer::paint(kit::Context& context, const kit::Rect& area) {
    const Greys greys = blendedTheme();
    const kit::Color background = greys.background.cgColor();
    const kit::Color ink = greys.foreground.cgColor();
    const kit::Rect b = bounds();
    context.setShouldAntialias(true);
    context.setFillColor(background);
    context.fillRect(b);

    // What lies wholly off `area` (and the few pixels a part is painted
    // with around it) would be clipped away: it is not drawn at all.
    const kit::Rect reach = area.insetBy(-kPaintSpare, -kPaintSpare);
    const auto within = [&](const kit::Rect& r) { return !r.intersection(reach).isNull(); };
    const VelmarchFace::Plot p = plot();
    const kit::Point point = VelmarchFace::position(currentDate_, p);
    VelmarchFace::drawGrid(context, p, ink);
    VelmarchFace::drawAxes(context, p, ink);
    // The labels lie left of and below the plot.
    if (reach.minX() < p.square.minX() || reach.minY() < p.square.minY())
        VelmarchFace::drawAxisLabels(context, p, axisLabels(ink), b);

    // The oldest stored point is unseen, the newest nearly at full size. The
    // point moves a fraction of a pixel a second, so most of the trail lies
    // under it: a dot it covers wholly is not drawn only to be painted over.
    const double n = double(trail_.size());
    const double pointRadius = VelmarchFace::pointRadius * kUnit;
    const bool opaqueInk = ink.alpha >= 1;
    const kit::AffineTransform ctm = context.ctm();
    for (std::size_t i = 0; i < trail_.size(); ++i) {
        const kit::Point at = trail_[i];
        const double share = double(i) / n;
        if (opaqueInk &&
            isHiddenByPoint(at, VelmarchFace::trailDotRadius(share) * kUnit, point, pointRadius, ctm))
            continue;
        if (within(kit::Rect(at.x, at.y, 0, 0).insetBy(-kTrailReach, -kTrailReach)))
            VelmarchFace::fillTrailDot(context, at, share, kUnit, ink);
    }
    VelmarchFace::fillDot(context, point, pointRadius, ink);
    const FaceText::Line& readout = readoutLine(VelmarchFace::readout(currentDate_, true), ink);
    if (within(VelmarchFace::readoutBox(p, point, readout.size(), b)))
        VelmarchFace::drawReadout(context, p, point, readout, b);
}

bool VelmarchRenderer::isHiddenByPoint(kit::Point dot, double dotRadius, kit::Point point, double pointRadius,
                                       const kit::AffineTransform& ctm) {
    // Distances keep their ratio only under a turn, a mirror and an even scale.
    const double scale = std::hypot(ctm.a, ctm.b);
    const bool even = (ctm.a == ctm.d && ctm.b == -ctm.c) || (ctm.a == -ctm.d && ctm.b == ctm.c);
    if (!(scale > 0) || !std::isfinite(scale) || !even) return false;
    const double d = std::hypot(dot.x - point.x, dot.y - point.y);
    return (d + dotRadius) * scale + kHiddenSpare <= pointRadius * scale;
}

VelmarchRenderer::Ink VelmarchRenderer::inkNow() {
    const kit::Rect b = bounds();
    if (trail_.empty() || !(b.width() > 0) || !(b.height() > 0)) return {};
    const VelmarchFace::Plot p = plot();
    const kit::Point point = VelmarchFace::position(currentDate_, p);
    kit::Rect dots = kit::Rect::null();
    for (const kit::Point& at : trail_) dots = dots.unionWith(kit::Rect(at.x, at.y, 0, 0));
    dots = dots.unionWith(kit::Rect(point.x, point.y, 0, 0));
    const double reach = VelmarchFace::pointRadius * kUnit;
    dots = dots.insetBy(-reach, -reach).intersection(b);
    const kit::Size text =
        readoutLine(VelmarchFace::readout(currentDate_, true), blendedTheme().foreground.cgColor()).size();
    const kit::Rect readout = VelmarchFace::readoutBox(p, point, text, b).intersection(b);
    // On whole device pixels with room for antialiasing, and for the snap of
    // the readout's box down to a device pixel.
    const auto onPixels = [this](const kit::Rect& r, int spare) {
        return r.isNull() || !std::isfinite(r.width()) || !std::isfinite(r.height())
                   ? kit::Rect::null()
                   : onWholePixels(r, spare);
    };
    return {onPixels(dots, 1), onPixels(readout, 2)};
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
