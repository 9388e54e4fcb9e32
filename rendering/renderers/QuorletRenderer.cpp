/*
 * Draws an analog dial whose hour marks are twelve shape layers built from QuorletFace's digit
 * paths, over a set of dial hands sized from the face's constants. The constructor makes the
 * digits, then adds the hands and then the digits to the clock layer, so the digits lie on top.
 * Layout centres a square footprint in the view and places the hands and the digits from it. Each
 * tick only turns the hands, without implicit animation, and a theme change fills the digits and
 * recolours the hands in one fade.
 */
#include "rendering/renderers/QuorletRenderer.h"

#include "faces/FaceContext.h"
#include "faces/QuorletFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"

namespace tindrel {

namespace {

// Each hand measure comes from the face, so the live dial matches the face's drawing.
constexpr DialHands::Spec kHands{.hourWidth = QuorletFace::hourWidth,
                                 .hourLength = QuorletFace::hourLength,
                                 .minuteWidth = QuorletFace::minuteWidth,
                                 .minuteLength = QuorletFace::minuteLength,
                                 .secondWidth = QuorletFace::secondWidth,
                                 .secondLength = QuorletFace::secondLength,
                                 .tailLength = QuorletFace::tailLength,
                                 .hubDiameter = QuorletFace::hubDiameter};

// There is no screen before the view is in a window; layers start at 2x.
constexpr double kInitialContentsScale = 2.0;

// The face's digits, at one point per design point.
std::shared_ptr<kit::ShapeLayer> makeDigit(int index) {
    auto digit = kit::ShapeLayer::make();
    // The path is built at scale 1 in a box of digitBox points.
    digit->setPath(QuorletFace::digitPath(index, 1));
    digit->setFillRule(QuorletFace::digitFillRule(index));
    digit->setBounds(kit::Rect(0, 0, QuorletFace::digitBox, QuorletFace::digitBox));
    // With the anchor at the centre, setPosition in layout places the digit's centre.
    digit->setAnchorPoint({0.5, 0.5});
    digit->setContentsScale(kInitialContentsScale);
    return digit;
}

}  // namespace

QuorletRenderer::QuorletRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)), clockLayer_(kit::Layer::make()), hands_(kHands) {
    // The digits exist before they are added, so index i stays the i-th hour mark.
    for (int i = 0; i < 12; ++i) digitLayers_[i] = makeDigit(i);

    layer()->addSublayer(clockLayer_);
    hands_.addTo(*clockLayer_);
    // Digits lie above the hands and the cap.
    for (const auto& digit : digitLayers_) clockLayer_->addSublayer(digit);

    applyTheme(currentTheme());
}

void QuorletRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        // An inset of 1.0 is passed here, where the Pallowin dial passes AnalogDial::stationInset.
        const double fp = ClockLayout::footprint(b, 1.0);
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));
        const double c = fp / 2;
        hands_.layout(fp);

        // Each digit centre is worked out around the footprint's centre (c, c), in the clock
        // layer's coordinates.
        for (int i = 0; i < 12; ++i) digitLayers_[i]->setPosition(QuorletFace::digitCentre(i, {c, c}, fp, 1));
    });
}

void QuorletRenderer::tick(kit::Date date) {
    const AnalogClockMath::Hands hands = AnalogClockMath::handDegrees(date, kit::Calendar::current());
    kit::Transaction::withoutActions([&] { hands_.turn(hands); });
}

void QuorletRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void QuorletRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        hands_.applyTheme(theme);
        // The digits are filled with the theme's foreground ink inside the same fade as the hands.
        for (const auto& digit : digitLayers_) digit->setFillColor(ink);
    });
}

}  // namespace tindrel
