#include "rendering/renderers/PallowinRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/Accent.h"
#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// The share of its box that the dial's ink covers.
constexpr double kInset = 0.9867;
constexpr int kMarkCount = 60;
constexpr double kMarkMargin = 0.00665;  // between the marks' outer ends and the box
constexpr double kLongMarkLength = 0.03, kShortMarkLength = 0.01335;
constexpr double kLongMarkThickness = 0.005, kShortMarkThickness = 0.002;
// Thin marks never fall below a visible width on small dials.
constexpr double kMinLongMarkThickness = 2, kMinShortMarkThickness = 1;

constexpr double kHourWidth = 9, kHourLength = 0.275;
constexpr double kMinuteWidth = 7, kMinuteLength = 0.325;
constexpr double kSecondWidth = 2, kSecondLength = 0.43335;
constexpr double kTailLength = 0.07;
constexpr double kCapDiameter = 24, kInnerCapDiameter = 12;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

void standOnCentre(kit::Layer& hand, double width, double length, double c) {
    hand.setBounds(kit::Rect(0, 0, width, length));
    hand.setAnchorPoint({0.5, 0});
    hand.setPosition({c, c});
}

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
    markerLayers_.reserve(kMarkCount);
    for (int i = 0; i < kMarkCount; ++i) {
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
        const double fp = ClockLayout::footprint(b, kInset);
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));
        const double c = fp / 2;

        const double outer = c - kMarkMargin * fp;
        for (int i = 0; i < kMarkCount; ++i) {
            const bool isLong = i % 5 == 0;
            const double length = (isLong ? kLongMarkLength : kShortMarkLength) * fp;
            const double thickness = isLong ? std::max(kLongMarkThickness * fp, kMinLongMarkThickness)
                                            : std::max(kShortMarkThickness * fp, kMinShortMarkThickness);
            const double v = radians(i * 6.0);
            const double rho = outer - length / 2;  // the mark's outer end lies on `outer`
            kit::Layer& mark = *markerLayers_[i];
            mark.setBounds(kit::Rect(0, 0, length, thickness));
            mark.setAnchorPoint({0.5, 0.5});
            mark.setPosition({c + rho * std::sin(v), c + rho * std::cos(v)});
            mark.setCornerRadius(0);
            mark.setTransform(kit::AffineTransform::rotation(kPi / 2 - v));
        }

        const double hub = clockLayer_->bounds().width() / 2;
        standOnCentre(*hourHand_, kHourWidth, kHourLength * fp, hub);
        standOnCentre(*minuteHand_, kMinuteWidth, kMinuteLength * fp, hub);
        standOnCentre(*secondHand_, kSecondWidth, kSecondLength * fp, hub);
        // The tail hangs from the second hand's foot, on the far side of the hub.
        secondTail_->setBounds(kit::Rect(0, 0, kSecondWidth, kTailLength * fp));
        secondTail_->setAnchorPoint({0.5, 1.0});
        secondTail_->setPosition({kSecondWidth / 2, 0});

        centerCap_->setFrame(
            kit::Rect(c - kCapDiameter / 2, c - kCapDiameter / 2, kCapDiameter, kCapDiameter));
        centerCap_->setCornerRadius(kCapDiameter / 2);
        const double inset = (kCapDiameter - kInnerCapDiameter) / 2;
        centerCapInner_->setFrame(kit::Rect(inset, inset, kInnerCapDiameter, kInnerCapDiameter));
        centerCapInner_->setCornerRadius(kInnerCapDiameter / 2);
    });
}

void PallowinRenderer::tick(kit::Date date) {
    const AnalogClockMath::Hands hands = AnalogClockMath::handDegrees(date, kit::Calendar::current());
    kit::Transaction::withoutActions([&] {
        // A negative turn is clockwise in y-up layer space; the second hand
        // alone runs the other way.
        hourHand_->setTransform(kit::AffineTransform::rotation(-radians(hands.hour)));
        minuteHand_->setTransform(kit::AffineTransform::rotation(-radians(hands.minute)));
        secondHand_->setTransform(kit::AffineTransform::rotation(radians(hands.second)));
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
