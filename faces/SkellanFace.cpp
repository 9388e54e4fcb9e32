#include "faces/SkellanFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/Accent.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinimumPixels = 8;
constexpr int kMarkCount = 60;
// Below this a sine or cosine counts as zero, so the axis-aligned marks and
// hands keep whole-pixel edges instead of picking up 1e-16 slants.
constexpr double kAxisSnap = 1e-9;

// Halves away from zero. Adding the largest double below one half, not 0.5,
// keeps 0.49999999999999994 itself from rounding up.
double roundHalfAway(double x) {
    return std::trunc(x + std::copysign(0.49999999999999994, x));
}

double snapped(double v) {
    return std::fabs(v) < kAxisSnap ? 0.0 : v;
}

// The frame of a mark or hand in the y-up drawing: local +x points from the
// centre along the angle, clockwise on screen as the angle grows.
kit::AffineTransform drawingFrame(const SkellanFace::Geometry& g, double theta) {
    const double sn = snapped(std::sin(theta));
    const double cs = snapped(std::cos(theta));
    return {cs, -sn, sn, cs, g.cx, g.cy};
}

// The same turn for a y-down canvas.
kit::AffineTransform pathFrame(const SkellanFace::Geometry& g, double theta) {
    const double sn = snapped(std::sin(theta));
    const double cs = snapped(std::cos(theta));
    return {cs, sn, -sn, cs, g.cx, g.cy};
}

bool isHourMark(int i) {
    return i % 5 == 0;
}

kit::Rect markRect(const SkellanFace::Geometry& g, int i) {
    const double length = isHourMark(i) ? g.L : g.L / 2;
    const double thickness = isHourMark(i) ? g.T : g.T / 2;
    return {g.R, -thickness / 2, length, thickness};
}

double markAngle(int i) {
    return i * kPi / 30;
}

// Hands are rectangles from the tip outward: the hour hand 2T across, the
// minute hand T, the second hand T/2.
kit::Rect handRect(const SkellanFace::Geometry& g, SkellanFace::Hand hand) {
    const double width = hand == SkellanFace::Hand::hour     ? 2 * g.T
                         : hand == SkellanFace::Hand::minute ? g.T
                                                             : g.T / 2;
    return {g.tip, -width / 2, g.reach, width};
}

void fillInFrame(kit::Context& context, const kit::AffineTransform& frame, const kit::Rect& rect,
                 const kit::Color& color) {
    context.save();
    context.concat(frame);
    context.setFillColor(color);
    context.fillRect(rect);
    context.restore();
}

kit::Path pathInFrame(const kit::AffineTransform& frame, const kit::Rect& rect) {
    kit::Path path;
    path.addPath(kit::Path::rect(rect), frame);
    return path;
}

// Seconds of the local day.
double secondsOfDay(kit::Date date, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    return c.hour * 3600.0 + c.minute * 60.0 + c.second + c.nanosecond / 1e9;
}

}  // namespace

kit::Color SkellanFace::red() {
    return Accent::red();
}

std::optional<SkellanFace::Geometry> SkellanFace::geometry(double w, double h, double f) {
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(f)) return std::nullopt;
    if (w < kMinimumPixels || h < kMinimumPixels) return std::nullopt;
    const double m = std::min(w, h);
    const double r = f * m;
    Geometry g;
    g.T = std::max(4 * roundHalfAway(r * 0.0125 * 0.25), 4.0);
    g.L = 2 * roundHalfAway(r * 0.06 * 0.5);
    if (2 * g.T > g.L) g.L = 2 * g.T;
    // The ring keeps the hands' start within 0.45 of the short side.
    g.R = std::max(std::min(std::floor(0.45 * m) - 1.5 * g.L, roundHalfAway(r)), 1.0);
    g.cx = roundHalfAway(w * 0.5);
    g.cy = roundHalfAway(h * 0.5);
    g.tip = g.R + 1.5 * g.L;
    g.reach = std::ceil(std::hypot(w, h));
    return g;
}

SkellanFace::HandValues SkellanFace::quantised(kit::Date date, Movement movement,
                                               const kit::Calendar& calendar) {
    const double t = secondsOfDay(date, calendar);
    switch (movement) {
        case Movement::digital:
            return {std::floor(t / 3600) * 3600, std::floor(t / 60) * 60, std::floor(t)};
        case Movement::mechanical: {
            const double v = std::floor(8 * t) * 0.125;
            return {v, v, v};
        }
        case Movement::quartz: {
            const double v = std::floor(t);
            return {v, v, v};
        }
    }
    return {};
}

kit::Date SkellanFace::nextChange(kit::Date date, Movement movement, const kit::Calendar& calendar) {
    // Every hand moves on a whole step of the fastest one.
    const double step = movement == Movement::mechanical ? 0.125 : 1;
    const double t = secondsOfDay(date, calendar);
    return date.adding((std::floor(t / step) + 1) * step - t);
}

SkellanFace::HandAngles SkellanFace::angles(const HandValues& v) {
    constexpr double turn = 2 * kPi;
    return {std::fmod(v.h, 43200) / 43200 * turn - kPi / 2, std::fmod(v.m, 3600) / 3600 * turn - kPi / 2,
            std::fmod(v.s, 60) / 60 * turn - kPi / 2};
}

std::optional<SkellanFace::Geometry> SkellanFace::geometry(kit::Size size, double scale,
                                                           double radiusFraction) {
    if (!ClockLayout::isDrawable(size)) return std::nullopt;
    return geometry(roundHalfAway(size.width * scale), roundHalfAway(size.height * scale), radiusFraction);
}

kit::Rect SkellanFace::handPixels(const Geometry& g, Hand hand, double angle) {
    if (!std::isfinite(angle)) return kit::Rect::null();
    return drawingFrame(g, angle).applyToRect(handRect(g, hand)).integral().insetBy(-1, -1);
}

void SkellanFace::draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                       const kit::Color& background, const kit::Color& ink,
                       const std::optional<kit::Color>& second, Movement movement, double radiusFraction) {
    context.setFillColor(background);
    context.fillRect({0, 0, size.width, size.height});

    const std::optional<Geometry> found = geometry(size, scale, radiusFraction);
    if (!found) return;
    const Geometry& g = *found;

    context.setShouldAntialias(true);
    context.save();
    // One unit per device pixel, so the whole-number geometry lands on pixel edges.
    context.scaleBy(1 / scale, 1 / scale);

    for (int i = 0; i < kMarkCount; ++i)
        fillInFrame(context, drawingFrame(g, markAngle(i)), markRect(g, i), ink);

    const HandAngles a = angles(quantised(date, movement, kit::Calendar::current()));
    fillInFrame(context, drawingFrame(g, a.hour), handRect(g, Hand::hour), ink);
    fillInFrame(context, drawingFrame(g, a.minute), handRect(g, Hand::minute), ink);
    if (second) fillInFrame(context, drawingFrame(g, a.second), handRect(g, Hand::second), *second);

    context.restore();
}

std::optional<SkellanFace::Parts> SkellanFace::parts(double pixelWidth, double pixelHeight, kit::Date date,
                                                     Movement movement, double radiusFraction, Marks marks) {
    const std::optional<Geometry> found = geometry(pixelWidth, pixelHeight, radiusFraction);
    if (!found) return std::nullopt;
    const Geometry& g = *found;

    Parts result;
    for (int i = 0; i < kMarkCount; ++i) {
        if (marks == Marks::hours && !isHourMark(i)) continue;
        result.marks.addPath(kit::Path::rect(markRect(g, i)), pathFrame(g, markAngle(i)));
    }
    const HandAngles a = angles(quantised(date, movement, kit::Calendar::current()));
    result.hourHand = pathInFrame(pathFrame(g, a.hour), handRect(g, Hand::hour));
    result.minuteHand = pathInFrame(pathFrame(g, a.minute), handRect(g, Hand::minute));
    result.secondHand = pathInFrame(pathFrame(g, a.second), handRect(g, Hand::second));
    return result;
}

void SkellanFace::draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                       const FaceContext& faceContext) {
    const kit::Color background = faceContext.blend([](Theme t) { return t.background(); }).cgColor();
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    const std::optional<kit::Color> second =
        faceContext.isLuminanceReduced ? std::nullopt : std::optional<kit::Color>(red());
    // Sizing and hairline do not apply: the face sizes itself from the pixel canvas.
    draw(context, size, scale, date, background, ink, second, Movement::digital, fullRadiusFraction);
}

}  // namespace tindrel
