/*
 * Draws an analogue face on the shared station-dial proportions. geometry turns those shares into
 * points: lengths scale with the footprint diameter and widths with the face unit. draw paints the
 * background, the marks, the hour and minute hands, and the red second hand unless luminance is
 * reduced. It ends with a red hub and a smaller ink hub on top. Each later step covers the earlier
 * ones, so the hubs hide the roots of the hands.
 */
#include "faces/PallowinFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/Accent.h"
#include "faces/HandDegrees.h"
#include "faces/StationDial.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/Path.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

kit::Rect disc(kit::Point centre, double diameter) {
    return {centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter};
}

}  // namespace

kit::Color PallowinFace::red() {
    return Accent::red();
}

PallowinFace::Geometry PallowinFace::geometry(kit::Size size, const FaceContext& faceContext) {
    const kit::Rect rect(0, 0, size.width, size.height);
    Geometry g;
    g.centre = {size.width / 2, size.height / 2};
    g.diameter = ClockLayout::footprint(rect, StationDial::inset);
    g.unit = faceContext.unit(ClockLayout::visibleDiameter(rect));
    g.hourWidth = StationDial::hourWidth * g.unit;
    g.hourLength = StationDial::hourLength * g.diameter;
    g.minuteWidth = StationDial::minuteWidth * g.unit;
    g.minuteLength = StationDial::minuteLength * g.diameter;
    // Never thinner than a hairline, so the second hand stays visible on a small dial.
    g.secondWidth = std::max(StationDial::secondWidth * g.unit, faceContext.hairline);
    g.secondLength = StationDial::secondLength * g.diameter;
    g.tailLength = StationDial::tailLength * g.diameter;
    g.hubDiameter = StationDial::hubDiameter * g.unit;
    g.innerHubDiameter = StationDial::innerHubDiameter * g.unit;
    return g;
}

void PallowinFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    context.setShouldAntialias(true);
    const kit::Color background = faceContext.blend([](Theme t) { return t.background(); }).cgColor();
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    context.setFillColor(background);
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const Geometry g = geometry(size, faceContext);

    // The marks, one path: each centred half its length inside the rim, so
    // that its outer end touches it.
    kit::Path marks;
    for (int i = 0; i < StationDial::markCount; ++i) {
        const StationDial::Mark m = StationDial::mark(i, g.diameter, g.unit, faceContext.hairline);
        const double rho = m.outerRadius - m.length / 2;
        // The rect is built along x around the origin. Turning it by pi/2 minus its angle lays its
        // length along the radius. The translation then carries its centre to distance rho along
        // (sin, cos) of the angle, so angle 0 lies on the positive y side of the centre.
        const kit::AffineTransform place =
            kit::AffineTransform::rotation(kPi / 2 - m.angle)
                .concat(kit::AffineTransform::translation(g.centre.x + rho * std::sin(m.angle),
                                                          g.centre.y + rho * std::cos(m.angle)));
        marks.addPath(kit::Path::rect({-m.length / 2, -m.width / 2, m.length, m.width}), place);
    }
    context.setFillColor(ink);
    context.fill(marks);

    const HandDegrees hands = HandDegrees::at(date, kit::Calendar::current(), faceContext.isLuminanceReduced);
    // Each hand is a rect reaching from the centre along positive y, turned about the centre. Save
    // and restore keep one hand's translation and rotation from reaching the next.
    const auto fillHand = [&](double radians, const kit::Rect& rect, const kit::Color& color) {
        context.save();
        context.translate(g.centre.x, g.centre.y);
        context.rotate(radians);
        context.setFillColor(color);
        context.fillRect(rect);
        context.restore();
    };
    // Degrees are negated and turned into radians. Since a positive angle is counter-clockwise,
    // the hour and minute hands turn clockwise.
    fillHand(-hands.hour * kPi / 180, {-g.hourWidth / 2, 0, g.hourWidth, g.hourLength}, ink);
    fillHand(-hands.minute * kPi / 180, {-g.minuteWidth / 2, 0, g.minuteWidth, g.minuteLength}, ink);
    // With luminance reduced the second hand is left out entirely. Otherwise its rect starts
    // tailLength behind the centre, so a tail shows opposite the tip.
    if (!faceContext.isLuminanceReduced) {
        // The one hand that turns the other way: a positive angle is counter-clockwise.
        fillHand(hands.second * kPi / 180,
                 {-g.secondWidth / 2, -g.tailLength, g.secondWidth, g.secondLength + g.tailLength}, red());
    }

    // Drawn after the hands, the red hub covers their roots, and the ink hub inside it leaves a
    // red ring.
    context.setFillColor(red());
    context.fillEllipse(disc(g.centre, g.hubDiameter));
    context.setFillColor(ink);
    context.fillEllipse(disc(g.centre, g.innerHubDiameter));
}

}  // namespace tindrel
