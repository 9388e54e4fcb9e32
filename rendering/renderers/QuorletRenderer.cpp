#include "rendering/renderers/QuorletRenderer.h"

#include <cmath>
#include <numbers>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

// Digits are drawn in a 28-point box, strokes 7 points thick.
constexpr double kDigitBox = 28;
constexpr double kStroke = 7;
// There is no screen before the view is in a window; layers start at 2x.
constexpr double kInitialContentsScale = 2.0;

constexpr double kHourWidth = 9, kHourLength = 0.275;
constexpr double kMinuteWidth = 7, kMinuteLength = 0.39;
constexpr double kSecondWidth = 2, kSecondLength = 0.42;
constexpr double kTailLength = 0.1;
constexpr double kCapDiameter = 24;

std::shared_ptr<kit::ShapeLayer> makeDigit(int index) {
    auto digit = kit::ShapeLayer::make();
    kit::Path path;
    if (index % 2 == 1) {
        // "1": the stem and its flag at the top left.
        path.addRect(kit::Rect(2 * kStroke, 0, kStroke, kDigitBox));
        path.addRect(kit::Rect(kStroke, 3 * kStroke, kStroke, kStroke));
    } else {
        // "0": a square ring, its hole left open by the even-odd rule.
        path.addRect(kit::Rect(0, 0, kDigitBox, kDigitBox));
        path.addRect(kit::Rect(kStroke, kStroke, 2 * kStroke, 2 * kStroke));
        digit->setFillRule(kit::FillRule::evenOdd);
    }
    digit->setPath(path);
    digit->setBounds(kit::Rect(0, 0, kDigitBox, kDigitBox));
    digit->setAnchorPoint({0.5, 0.5});
    digit->setContentsScale(kInitialContentsScale);
    return digit;
}

}  // namespace

QuorletRenderer::QuorletRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      clockLayer_(kit::Layer::make()),
      hourHand_(kit::Layer::make()),
      minuteHand_(kit::Layer::make()),
      secondHand_(kit::Layer::make()),
      secondTail_(kit::Layer::make()),
      centerCap_(kit::Layer::make()) {
    for (int i = 0; i < 12; ++i) digitLayers_[i] = makeDigit(i);

    layer()->addSublayer(clockLayer_);
    clockLayer_->addSublayer(hourHand_);
    clockLayer_->addSublayer(minuteHand_);
    clockLayer_->addSublayer(secondHand_);
    secondHand_->addSublayer(secondTail_);
    clockLayer_->addSublayer(centerCap_);
    // Digits lie above the hands and the cap.
    for (const auto& digit : digitLayers_) clockLayer_->addSublayer(digit);

    applyTheme(currentTheme());
}

void QuorletRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        const double fp = ClockLayout::footprint(b, 1.0);
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));
        const double c = fp / 2;
        const double w = clockLayer_->bounds().width();

        AnalogDial::standOnCentre(*hourHand_, kHourWidth, kHourLength * w, c);
        AnalogDial::standOnCentre(*minuteHand_, kMinuteWidth, kMinuteLength * w, c);
        AnalogDial::standOnCentre(*secondHand_, kSecondWidth, kSecondLength * w, c);
        AnalogDial::hangTail(*secondTail_, kSecondWidth, kTailLength * fp);
        AnalogDial::placeDisc(*centerCap_, c, kCapDiameter);

        const double radius = c - kDigitBox / 2;
        for (int i = 0; i < 12; ++i) {
            const double a = (30.0 * i - 90.0) * std::numbers::pi / 180.0;
            digitLayers_[i]->setPosition({c + radius * std::cos(a), c - radius * std::sin(a)});
        }
    });
}

void QuorletRenderer::tick(kit::Date date) {
    const AnalogClockMath::Hands hands = AnalogClockMath::handDegrees(date, kit::Calendar::current());
    kit::Transaction::withoutActions([&] {
        secondHand_->setTransform(AnalogDial::clockwise(hands.second));
        minuteHand_->setTransform(AnalogDial::clockwise(hands.minute));
        hourHand_->setTransform(AnalogDial::clockwise(hands.hour));
    });
}

void QuorletRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void QuorletRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (const auto& layer : {hourHand_, minuteHand_, secondHand_, secondTail_, centerCap_})
            layer->setBackgroundColor(ink);
        for (const auto& digit : digitLayers_) digit->setFillColor(ink);
    });
}

}  // namespace tindrel
