/*
 * Draws the Quorlet face and gives the renderer the same digit shapes and positions. geometry()
 * turns design-point widths into points through the unit and hand lengths into shares of the
 * diameter. draw() clears the background, then stops if the size is not drawable; otherwise it
 * fills the hands, the hub and the twelve digits in the foreground colour. Each rotated hand and
 * each placed digit is drawn between save() and restore(), so no transform carries over to the
 * next shape.
 */
#include "faces/QuorletFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// A hand standing on the centre, turned clockwise by `degrees`; the rect
// covers (-width/2, from) to (width/2, to) along the hand.
void fillHand(kit::Context& context, kit::Point centre, double degrees, double width, double from,
              double to) {
    context.save();
    context.translate(centre.x, centre.y);
    context.rotate(-degrees * kPi / 180);
    context.fillRect({-width / 2, from, width, to - from});
    context.restore();
}

}  // namespace

QuorletFace::Geometry QuorletFace::geometry(kit::Size size, const FaceContext& faceContext) {
    Geometry g;
    g.centre = {size.width / 2, size.height / 2};
    g.diameter = ClockLayout::visibleDiameter(kit::Rect(0, 0, size.width, size.height));
    g.unit = faceContext.unit(g.diameter);
    g.hourWidth = hourWidth * g.unit;
    g.hourLength = hourLength * g.diameter;
    g.minuteWidth = minuteWidth * g.unit;
    g.minuteLength = minuteLength * g.diameter;
    // The second hand is never thinner than the hairline, so it stays visible on a very small
    // dial.
    g.secondWidth = std::max(secondWidth * g.unit, faceContext.hairline);
    g.secondLength = secondLength * g.diameter;
    g.tailLength = tailLength * g.diameter;
    g.hubDiameter = hubDiameter * g.unit;
    g.digitBox = digitBox * g.unit;
    // Keeps each digit box inside the dial. For example, with a diameter of 512 and a unit of 0.8,
    // the box is 22.4 and the radius is 256 - 11.2 = 244.8. digitCentre() works out the same
    // radius.
    g.digitRadius = g.diameter / 2 - g.digitBox / 2;
    return g;
}

HandDegrees QuorletFace::handDegrees(kit::Date date, bool wristDown, const kit::Calendar& calendar) {
    return HandDegrees::at(date, calendar, wristDown);
}

kit::Path QuorletFace::digitPath(int index, double unit) {
    const double stroke = digitStroke * unit;
    const double box = digitBox * unit;
    kit::Path path;
    if (index % 2 == 1) {
        // The stem and its flag.
        path.addRect(kit::Rect(2 * stroke, 0, stroke, box));
        // The box is four strokes wide. At unit 1 the stem spans x 14..21 over the full height.
        // The flag spans x 7..14 and y 21..28, which is the top left in y-up.
        path.addRect(kit::Rect(stroke, 3 * stroke, stroke, stroke));
    } else {
        // A square ring: its hole is left open by the even-odd rule.
        path.addRect(kit::Rect(0, 0, box, box));
        // The inner square spans 7..21 inside 0..28, which leaves walls one stroke thick.
        path.addRect(kit::Rect(stroke, stroke, 2 * stroke, 2 * stroke));
    }
    return path;
}

kit::FillRule QuorletFace::digitFillRule(int index) {
    return index % 2 == 1 ? kit::FillRule::winding : kit::FillRule::evenOdd;
}

kit::Point QuorletFace::digitCentre(int index, kit::Point centre, double diameter, double unit) {
    const double radius = diameter / 2 - digitBox * unit / 2;
    // Index 0 gives -90°, so y is centre.y + radius: the top, in y-up. Index 3 gives 0°, which is
    // three o'clock, so the digits run clockwise.
    const double a = (30.0 * index - 90.0) * kPi / 180.0;
    return {centre.x + radius * std::cos(a), centre.y - radius * std::sin(a)};
}

void QuorletFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                       const FaceContext& faceContext) {
    context.setShouldAntialias(true);
    // The background is cleared before the drawability check, so even an undrawable size gets a
    // clean frame.
    context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const Geometry g = geometry(size, faceContext);
    context.setFillColor(faceContext.blend([](Theme t) { return t.foreground(); }).cgColor());

    const bool wristDown = faceContext.isLuminanceReduced;
    const HandDegrees hands = handDegrees(date, wristDown, kit::Calendar::current());
    fillHand(context, g.centre, hands.hour, g.hourWidth, 0, g.hourLength);
    fillHand(context, g.centre, hands.minute, g.minuteWidth, 0, g.minuteLength);
    // The second hand starts at -tailLength, so its tail reaches past the centre on the opposite
    // side.
    if (!wristDown) fillHand(context, g.centre, hands.second, g.secondWidth, -g.tailLength, g.secondLength);

    // The hub is filled after the hands, so it covers the point where they meet.
    context.fillEllipse(
        {g.centre.x - g.hubDiameter / 2, g.centre.y - g.hubDiameter / 2, g.hubDiameter, g.hubDiameter});

    for (int i = 0; i < 12; ++i) {
        const kit::Point c = digitCentre(i, g.centre, g.diameter, g.unit);
        context.save();
        // digitPath() has its origin at the box's lower left, so the box is moved from its centre
        // to that corner.
        context.translate(c.x - g.digitBox / 2, c.y - g.digitBox / 2);
        context.fill(digitPath(i, g.unit), digitFillRule(i));
        context.restore();
    }
}

}  // namespace tindrel
