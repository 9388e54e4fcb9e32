/*
 * Draws the Caddrel row of circles onto a y-up context. geometry() sizes the circles from the
 * width, each clamped between 20 and 40 units, and centres the row. progress() gives the current
 * hour (hour12) and the share of it passed (fraction). draw() fills the blended background, then
 * strokes each circle and fills it whole or with the pie() wedge, by where it stands against
 * hour12.
 */
#include "faces/CaddrelFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// Shares of the width, held between 20 and 40 units.
constexpr double kDiameterShare = 0.04;
constexpr double kGapShare = 0.03;
constexpr double kLeast = 20;
constexpr double kMost = 40;

}  // namespace

CaddrelFace::Geometry CaddrelFace::geometry(const kit::Rect& rect, const FaceContext& context) {
    const double W = rect.width(), H = rect.height();
    // The unit comes from the face context, fed the smaller side scaled by
    // ClockLayout::visibleFraction.
    const double u = context.unit(std::min(W, H) * ClockLayout::visibleFraction);
    Geometry g;
    // Diameter and gap are clamped separately: W=1000, u=1 gives min(max(40, 20), 40) = 40; W=300
    // gives 12, raised to 20.
    g.diameter = std::min(std::max(kDiameterShare * W, kLeast * u), kMost * u);
    const double gap = std::min(std::max(kGapShare * W, kLeast * u), kMost * u);
    g.pitch = g.diameter + gap;
    // Centres twelve diameters and eleven gaps: W=1000, u=1 gives 480 + 330 = 810, so x0 = 95. x0
    // goes negative when the row is wider than W.
    g.x0 = (W - (circleCount * g.diameter + (circleCount - 1) * gap)) / 2;
    g.y0 = (H - g.diameter) / 2;
    // The stroke is never thinner than the host's hairline.
    g.lineWidth = std::max(u, context.hairline);
    return g;
}

kit::Path CaddrelFace::pie(double d, double fraction) {
    kit::Path path;
    // Written as !(fraction > 0) so that a NaN fraction also gives the empty path.
    if (!(fraction > 0)) return path;
    if (fraction >= 1) return kit::Path::ellipse(kit::Rect(0, 0, d, d));
    const double r = d / 2;
    // From the centre straight up to the top edge, which is twelve o'clock in y-up space. The
    // arc's end angle then falls as the fraction grows: 0.25 gives π/2 − π/2 = 0, three o'clock.
    path.moveTo({r, r});
    path.lineTo({r, d});
    path.addArc({r, r}, r, kPi / 2, kPi / 2 - 2 * kPi * fraction, true);
    path.closeSubpath();
    return path;
}

TwelveHourProgress CaddrelFace::progress(kit::Date date, bool wholeMinutes) {
    return TwelveHourProgress::at(date, wholeMinutes, kit::Calendar::current());
}

void CaddrelFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                       const FaceContext& faceContext) {
    // Both colours are blended so that a running theme fade reaches the face as well.
    const kit::Color background = faceContext.blend([](Theme t) { return t.background(); }).cgColor();
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    context.setShouldAntialias(true);
    context.setFillColor(background);
    // The background is filled before the drawable check, so even a size that cannot hold the row
    // shows it.
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const Geometry g = geometry(kit::Rect(0, 0, size.width, size.height), faceContext);
    // The dimmed display redraws once a minute, so its progress is asked for in whole minutes.
    const TwelveHourProgress p = progress(date, faceContext.isLuminanceReduced);

    context.setStrokeColor(ink);
    context.setFillColor(ink);
    context.setLineWidth(g.lineWidth);
    const double d = g.diameter;
    for (int i = 0; i < circleCount; ++i) {
        // save/restore undoes each circle's translate, so every circle is placed from the row's
        // origin.
        context.save();
        context.translate(g.x0 + i * g.pitch, g.y0);
        // Every circle is outlined. With hour12 = 3 and fraction 0.5, circles 0–2 are filled,
        // circle 3 holds a half wedge and the rest stay empty.
        context.strokeEllipse(kit::Rect(0, 0, d, d));
        if (i < p.hour12) {
            context.fillEllipse(kit::Rect(0, 0, d, d));
        } else if (i == p.hour12) {
            context.fill(pie(d, p.fraction));
        }
        context.restore();
    }
}

}  // namespace tindrel
