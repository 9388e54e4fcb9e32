#include "rendering/renderers/QuorletRenderer.h"

#include "faces/FaceContext.h"
#include "faces/QuorletFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

// There is no screen before the view is in a window; layers start at 2x.
constexpr double kInitialContentsScale = 2.0;

// The face's digits, at one point per design point.
std::shared_ptr<kit::ShapeLayer> makeDigit(int index) {
    auto digit = kit::ShapeLayer::make();
    digit->setPath(QuorletFace::digitPath(index, 1));
    digit->setFillRule(QuorletFace::digitFillRule(index));
    digit->setBounds(kit::Rect(0, 0, QuorletFace::digitBox, QuorletFace::digitBox));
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

        AnalogDial::standOnCentre(*hourHand_, QuorletFace::hourWidth, QuorletFace::hourLength * w, c);
        AnalogDial::standOnCentre(*minuteHand_, QuorletFace::minuteWidth, QuorletFace::minuteLength * w, c);
        AnalogDial::standOnCentre(*secondHand_, QuorletFace::secondWidth, QuorletFace::secondLength * w, c);
        AnalogDial::hangTail(*secondTail_, QuorletFace::secondWidth, QuorletFace::tailLength * fp);
        AnalogDial::placeDisc(*centerCap_, c, QuorletFace::hubDiameter);

        for (int i = 0; i < 12; ++i) digitLayers_[i]->setPosition(QuorletFace::digitCentre(i, {c, c}, fp, 1));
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
