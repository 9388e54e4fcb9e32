/*
 * Lays out a square clock layer that holds AnalogDial's minute marks and a set of dial hands whose
 * second hand runs backwards, and turns those hands on every tick. The marks are added before the
 * hands, so the hands lie over them. Layout and ticks change the layers without implicit
 * animation. A theme change colours the marks and the hands together inside one theme fade.
 */
#include "rendering/renderers/PallowinRenderer.h"

#include <cmath>
#include <numbers>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// The station dial's hands, but the second hand runs the other way.
constexpr DialHands::Spec kHands = [] {
    DialHands::Spec spec = AnalogDial::stationHands;
    spec.secondRunsBack = true;
    return spec;
}();

}  // namespace

PallowinRenderer::PallowinRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)), clockLayer_(kit::Layer::make()), hands_(kHands) {
    layer()->addSublayer(clockLayer_);
    markerLayers_.reserve(AnalogDial::minuteMarkCount);
    for (int i = 0; i < AnalogDial::minuteMarkCount; ++i) {
        markerLayers_.push_back(kit::Layer::make());
        clockLayer_->addSublayer(markerLayers_.back());
    }
    hands_.addTo(*clockLayer_);

    applyTheme(currentTheme());
}

void PallowinRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        const double fp = ClockLayout::footprint(b, AnalogDial::stationInset);
        // The footprint is a square centred in the view.
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));

        for (int i = 0; i < AnalogDial::minuteMarkCount; ++i) {
            const AnalogDial::MinuteMark m = AnalogDial::minuteMark(i, fp);
            kit::Layer& mark = *markerLayers_[i];
            mark.setBounds(kit::Rect(0, 0, m.length, m.thickness));
            // Centred half its length inside the rim, so its outer end touches it.
            mark.setAnchorPoint({0.5, 0.5});
            // The point is set back from the rim by half the length along the mark's angle. At
            // angle 0 only y moves, by half the length.
            mark.setPosition({m.outerEnd.x - m.length / 2 * std::sin(m.angle),
                              m.outerEnd.y - m.length / 2 * std::cos(m.angle)});
            mark.setCornerRadius(0);
            // A mark's bounds lie along x; turning it by a quarter less its angle lays its length
            // along its radius.
            mark.setTransform(kit::AffineTransform::rotation(kPi / 2 - m.angle));
        }

        hands_.layout(fp);
    });
}

void PallowinRenderer::tick(kit::Date date) {
    const AnalogClockMath::Hands hands = AnalogClockMath::handDegrees(date, kit::Calendar::current());
    // Without actions each frame sets the hands' angles outright rather than easing toward them.
    kit::Transaction::withoutActions([&] { hands_.turn(hands); });
}

void PallowinRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void PallowinRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (const auto& mark : markerLayers_) mark->setBackgroundColor(ink);
        hands_.applyTheme(theme);
    });
}

}  // namespace tindrel
