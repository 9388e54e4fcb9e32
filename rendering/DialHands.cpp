/*
 * Builds the layers of an analog dial's hands from a Spec, stacks them into the dial, sizes them
 * for a square side, turns them to given angles and colours them from a theme. Widths and hub
 * diameters come from the Spec in points, and lengths are the Spec's shares multiplied by the
 * side. The inner hub layer exists only when innerHubDiameter is above zero, and each method that
 * touches it checks for null first.
 */
#include "rendering/DialHands.h"

#include <numbers>

#include "faces/Accent.h"

namespace tindrel {

namespace {

// A turn of `degrees` clockwise from twelve o'clock (negative in y-up space).
kit::AffineTransform clockwise(double degrees) {
    // Degrees are converted to radians and negated, so 90 becomes rotation(-π/2), which turns an
    // upright hand to three o'clock.
    return kit::AffineTransform::rotation(-degrees * std::numbers::pi / 180.0);
}

// A hand of the given size standing on (centre, centre), pointing up.
void standOnCentre(kit::Layer& hand, double width, double length, double centre) {
    hand.setBounds(kit::Rect(0, 0, width, length));
    // The anchor sits at the middle of the hand's foot, so the position puts that foot on the
    // centre and every rotation pivots around it.
    hand.setAnchorPoint({0.5, 0});
    hand.setPosition({centre, centre});
}

// A disc of `diameter` centred on (centre, centre).
void placeDisc(kit::Layer& disc, double centre, double diameter) {
    disc.setFrame(kit::Rect(centre - diameter / 2, centre - diameter / 2, diameter, diameter));
    // A corner radius of half the side rounds the square frame into a disc.
    disc.setCornerRadius(diameter / 2);
}

}  // namespace

DialHands::DialHands(const Spec& spec)
    : spec_(spec),
      hourHand_(kit::Layer::make()),
      minuteHand_(kit::Layer::make()),
      secondHand_(kit::Layer::make()),
      secondTail_(kit::Layer::make()),
      centerCap_(kit::Layer::make()),
      centerCapInner_(spec.innerHubDiameter > 0 ? kit::Layer::make() : nullptr) {}

void DialHands::addTo(kit::Layer& dial) {
    dial.addSublayer(hourHand_);
    dial.addSublayer(minuteHand_);
    dial.addSublayer(secondHand_);
    // As a child of the second hand, the tail turns with it and needs no transform of its own.
    secondHand_->addSublayer(secondTail_);
    dial.addSublayer(centerCap_);
    if (centerCapInner_) centerCap_->addSublayer(centerCapInner_);
}

void DialHands::layout(double side) {
    const double c = side / 2;
    standOnCentre(*hourHand_, spec_.hourWidth, spec_.hourLength * side, c);
    standOnCentre(*minuteHand_, spec_.minuteWidth, spec_.minuteLength * side, c);
    standOnCentre(*secondHand_, spec_.secondWidth, spec_.secondLength * side, c);
    // The tail hangs from the second hand's foot to the far side of the hub.
    secondTail_->setBounds(kit::Rect(0, 0, spec_.secondWidth, spec_.tailLength * side));
    // The tail hangs from its top edge, placed at the second hand's foot in that hand's own
    // coordinates, so it reaches past the hub; with tailLength 0.1 and side 300 it is 30 points
    // long.
    secondTail_->setAnchorPoint({0.5, 1.0});
    secondTail_->setPosition({spec_.secondWidth / 2, 0});
    placeDisc(*centerCap_, c, spec_.hubDiameter);
    // The inner disc lives in the hub's own coordinates, so its centre is half the hub's diameter
    // rather than c.
    if (centerCapInner_) placeDisc(*centerCapInner_, spec_.hubDiameter / 2, spec_.innerHubDiameter);
}

void DialHands::turn(const AnalogClockMath::Hands& degrees) {
    hourHand_->setTransform(clockwise(degrees.hour));
    minuteHand_->setTransform(clockwise(degrees.minute));
    // Only the second hand is mirrored: at 15 seconds, 90 degrees becomes -90 and the hand points
    // to nine.
    secondHand_->setTransform(clockwise(spec_.secondRunsBack ? -degrees.second : degrees.second));
}

void DialHands::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    // With redSecond, the tail and the outer hub take the accent too, while the inner disc stays
    // in ink.
    const kit::Color second = spec_.redSecond ? Accent::red() : ink;
    hourHand_->setBackgroundColor(ink);
    minuteHand_->setBackgroundColor(ink);
    secondHand_->setBackgroundColor(second);
    secondTail_->setBackgroundColor(second);
    centerCap_->setBackgroundColor(second);
    if (centerCapInner_) centerCapInner_->setBackgroundColor(ink);
}

}  // namespace tindrel
