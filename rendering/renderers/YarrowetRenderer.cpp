#include "rendering/renderers/YarrowetRenderer.h"

#include <optional>

#include "faces/FaceContext.h"

namespace tindrel {

namespace {

const char* const kRimKey = "rim";
const char* const kCableKey = "cable";

}  // namespace

const ClockOption& YarrowetOptions::rimOption() {
    static const ClockOption option{kRimKey, "Rim", {{"frame", "Frame"}, {"circle", "Circle"}}, "frame"};
    return option;
}

const ClockOption& YarrowetOptions::cableOption() {
    // Listed tensioned, cut, straight: not the simulation's own order of modes.
    static const ClockOption option{kCableKey,
                                    "Cable",
                                    {{"tensioned", "Tensioned"}, {"cut", "Cut"}, {"straight", "Straight"}},
                                    "tensioned"};
    return option;
}

YarrowetRenderer::YarrowetRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      face_(cableMode(ClockOptions::value(YarrowetBundle::cableOption(), YarrowetBundle::clockID)),
            rimMode(ClockOptions::value(YarrowetBundle::rimOption(), YarrowetBundle::clockID))) {}

YarrowetSim::CableMode YarrowetRenderer::cableMode(const std::string& text) {
    return YarrowetSim::cableMode(text).value_or(YarrowetSim::CableMode::tensioned);
}

YarrowetSim::RimMode YarrowetRenderer::rimMode(const std::string& text) {
    return YarrowetSim::rimMode(text).value_or(YarrowetSim::RimMode::frame);
}

void YarrowetRenderer::layout() {
    DisplayLinkView::layout();
    const kit::Date date = timeProvider()->wallTime(mediaNow());
    if (face_.layout(bounds().size, date)) setNeedsDisplay(bounds());
}

void YarrowetRenderer::tick(kit::Date date) {
    // The cables sway continuously: once laid out, every frame is a new picture.
    if (face_.advance(date, mediaNow())) setNeedsDisplay(bounds());
}

void YarrowetRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

void YarrowetRenderer::draw(kit::Context& context, const kit::Rect&) {
    const Greys greys = blendedTheme();
    face_.paint(context, bounds(), std::nullopt, greys.background, greys.foreground);
}

YarrowetRenderer::Greys YarrowetRenderer::blendedTheme() const {
    const FaceContext fade(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())), false,
                           FaceContext::Sizing::proportional, 0, std::nullopt);
    return {fade.blend([](Theme t) { return t.background(); }),
            fade.blend([](Theme t) { return t.foreground(); })};
}

}  // namespace tindrel
