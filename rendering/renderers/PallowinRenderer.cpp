#include "rendering/renderers/PallowinRenderer.h"

#include <cmath>
#include <numbers>

#include "faces/Accent.h"
#include "faces/FaceContext.h"
#include "faces/StationDial.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

PallowinRenderer::PallowinRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      clockLayer_(kit::Layer::make()),
      hourHand_(kit::Layer::make()),
      minuteHand_(kit::Layer::make()),
      secondHand_(kit::Layer::make()),
      secondTail_(kit::Layer::make()),
      centerCap_(kit::Layer::make()),
      centerCapInner_(kit::Layer::make()) {
    layer()->addSublayer(clockLayer_);
    markerLayers_.reserve(AnalogDial::minuteMarkCount);
    for (int i = 0; i < AnalogDial::minuteMarkCount; ++i) {
        markerLayers_.push_back(kit::Layer::make());
        clockLayer_->addSublayer(markerLayers_.back());
    }
    clockLayer_->addSublayer(hourHand_);
    clockLayer_->addSublayer(minuteHand_);
    clockLayer_->addSublayer(secondHand_);
    secondHand_->addSublayer(secondTail_);
    // Last, so the cap covers the roots of the hands.
    clockLayer_->addSublayer(centerCap_);
    centerCap_->addSublayer(centerCapInner_);

    applyTheme(currentTheme());
}

void PallowinRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        const double fp = ClockLayout::footprint(b, AnalogDial::stationInset);
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));
        const double c = fp / 2;

        for (int i = 0; i < AnalogDial::minuteMarkCount; ++i) {
            const AnalogDial::MinuteMark m = AnalogDial::minuteMark(i, fp);
            kit::Layer& mark = *markerLayers_[i];
            mark.setBounds(kit::Rect(0, 0, m.length, m.thickness));
            // Centred half its length inside the rim, so its outer end touches it.
            mark.setAnchorPoint({0.5, 0.5});
            mark.setPosition({m.outerEnd.x - m.length / 2 * std::sin(m.angle),
                              m.outerEnd.y - m.length / 2 * std::cos(m.angle)});
            mark.setCornerRadius(0);
            mark.setTransform(kit::AffineTransform::rotation(kPi / 2 - m.angle));
        }

        const double hub = clockLayer_->bounds().width() / 2;
        AnalogDial::standOnCentre(*hourHand_, StationDial::hourWidth, StationDial::hourLength * fp, hub);
        AnalogDial::standOnCentre(*minuteHand_, StationDial::minuteWidth, StationDial::minuteLength * fp,
                                  hub);
        AnalogDial::standOnCentre(*secondHand_, StationDial::secondWidth, StationDial::secondLength * fp,
                                  hub);
        AnalogDial::hangTail(*secondTail_, StationDial::secondWidth, StationDial::tailLength * fp);
        AnalogDial::placeDisc(*centerCap_, c, StationDial::hubDiameter);
        AnalogDial::placeDisc(*centerCapInner_, StationDial::hubDiameter / 2, StationDial::innerHubDiameter);
    });
}

void PallowinRenderer::tick(kit::Date date) {
    const AnalogClockMath::Hands hands = AnalogClockMath::handDegrees(date, kit::Calendar::current());
    kit::Transaction::withoutActions([&] {
        // The second hand alone runs the other way.
        hourHand_->setTransform(AnalogDial::clockwise(hands.hour));
        minuteHand_->setTransform(AnalogDial::clockwise(hands.minute));
        secondHand_->setTransform(AnalogDial::clockwise(-hands.second));
    });
}

void PallowinRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void PallowinRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (const auto& mark : markerLayers_) mark->setBackgroundColor(ink);
        for (const auto& layer : {hourHand_, minuteHand_, centerCapInner_}) layer->setBackgroundColor(ink);
        for (const auto& layer : {centerCap_, secondHand_, secondTail_})
            layer->setBackgroundColor(Accent::red());
    });
}

}  // namespace tindrel
