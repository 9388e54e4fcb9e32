#include "faces/YarrowetFace.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/Gradient.h"
#include "kit/graphics/Path.h"

namespace tindrel {

namespace {

// A new target further than this share of the rim's top distance from the
// knot is a jump of the clock, not a minute: the bundle is settled afresh.
constexpr double kReseedShare = 0.75;
// So is a face-host date that moved by more than this many seconds.
constexpr double kDateJump = 60;
// Face hosts pass seconds since 2001-01-01 00:00:00 UTC as the monotonic time.
constexpr double kReferenceDate = 978307200;

// Sizes are designed for a short side of 800 points.
constexpr double kDesignSide = 800;
constexpr double kLineWidth = 1.5, kMinLineWidth = 0.6;
constexpr double kMiterLimit = 10;
constexpr double kAnchorRadius = 2.2, kKnotRadius = 5;
// A taut cable starts 55 % of the way from background to ink, a slack one less.
constexpr double kTautShade = 0.55, kSlackDimming = 0.1575;
// The middle of a cable's ramp is this share of the rest of the way to the ink.
constexpr double kMidwayShare = 0.42;
// A cable whose anchor is this close to the knot has no room for a ramp.
constexpr double kMinimumRamp = 1;

kit::Color mixed(const Theme::Color& background, const Theme::Color& ink, double k) {
    return kit::Color::sRGB(background.red + (ink.red - background.red) * k,
                            background.green + (ink.green - background.green) * k,
                            background.blue + (ink.blue - background.blue) * k, 1);
}

// Through the anchor, the midpoints of the links and the knot: each point
// after the anchor is the control of a quadratic curve.
kit::Path cablePath(const YarrowetSim::Cable& c, kit::Point knot) {
    constexpr int last = YarrowetSim::pointCount - 1;
    kit::Path path;
    path.moveTo({c.x[0], c.y[0]});
    for (int j = 0; j < last - 1; ++j)
        path.quadTo({c.x[j + 1], c.y[j + 1]},
                    {(c.x[j + 1] + c.x[j + 2]) * 0.5, (c.y[j + 1] + c.y[j + 2]) * 0.5});
    path.quadTo({c.x[last], c.y[last]}, knot);
    return path;
}

// The painting unit and the cables' line width of a laid-out simulation.
double paintUnit(const YarrowetSim& sim) {
    return std::min(sim.height(), sim.width()) / kDesignSide;
}

double lineWidth(double u) {
    return std::max(kLineWidth * u, kMinLineWidth);
}

kit::Rect circle(kit::Point centre, double radius) {
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

}  // namespace

YarrowetFace::YarrowetFace() : YarrowetFace(YarrowetSim::CableMode::tensioned, YarrowetSim::RimMode::frame) {}

YarrowetFace::YarrowetFace(YarrowetSim::CableMode cable, YarrowetSim::RimMode rim) : sim_(cable, rim) {}

YarrowetSim::Time YarrowetFace::clockTime(kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    return {c.hour, c.minute};
}

double YarrowetFace::shade(double tautness) {
    return ((1 - tautness) * -kSlackDimming + 1) * kTautShade;
}

bool YarrowetFace::layout(kit::Size size, kit::Date date) {
    if (!(size.width > 0 && size.height > 0)) return false;
    if (size.width != sim_.width() || size.height != sim_.height())
        sim_.layout(size.width, size.height, clockTime(date));
    return true;
}

bool YarrowetFace::advance(kit::Date date, double now) {
    if (!(sim_.width() > 0)) return false;

    const YarrowetSim::Time time = clockTime(date);
    const int key = time.h * 60 + time.m;
    if (key != lastMinuteKey_) {
        lastMinuteKey_ = key;
        sim_.updateTarget(time);
        const double r = sim_.rimDistance(0, -1);
        const double away = std::hypot(sim_.targetX() - sim_.knotX(), sim_.targetY() - sim_.knotY());
        if (r > 0 && away / r > kReseedShare) sim_.reseed(time);
    }

    const double dt = lastStepAt_ == 0 ? YarrowetSim::fixedStep : now - lastStepAt_;
    lastStepAt_ = now;
    // A time that runs backward takes from the store and delays later steps.
    accumulator_ += std::min(maxElapsed, dt);
    if (accumulator_ < YarrowetSim::fixedStep) return true;

    int steps = 0;
    do {
        sim_.step(YarrowetSim::fixedStep);
        accumulator_ -= YarrowetSim::fixedStep;
        ++steps;
    } while (accumulator_ >= YarrowetSim::fixedStep && steps < maxStepsPerCall);
    // Time beyond the cap is dropped, not carried into the next frames.
    if (steps == maxStepsPerCall) accumulator_ = 0;
    return true;
}

void YarrowetFace::paint(kit::Context& context, const kit::Rect& bounds, const std::optional<kit::Rect>& web,
                         const Theme::Color& background, const Theme::Color& ink) const {
    if (!(sim_.width() > 0)) return;

    context.setShouldAntialias(true);
    context.setFillColor(background.cgColor());
    context.fillRect(bounds);
    paintInk(context, bounds, web, background, ink);
}

void YarrowetFace::paintInk(kit::Context& context, const kit::Rect& bounds,
                            const std::optional<kit::Rect>& web, const Theme::Color& background,
                            const Theme::Color& ink) const {
    if (!(sim_.width() > 0)) return;
    context.setShouldAntialias(true);

    // The simulation's y-down points, their origin at the area's top-left
    // corner; the owner keeps the two the same size.
    const kit::Rect area = web.value_or(bounds);
    context.save();
    context.translate(area.minX(), area.maxY());
    context.scaleBy(1, -1);

    const double u = paintUnit(sim_);
    context.setLineWidth(lineWidth(u));
    context.setLineCap(kit::LineCap::round);
    context.setLineJoin(kit::LineJoin::round);
    context.setMiterLimit(kMiterLimit);

    const kit::Point knot{sim_.knotX(), sim_.knotY()};
    const kit::Color full = mixed(background, ink, 1);
    // Later cables cover earlier ones.
    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& c = sim_.cables()[i];
        const kit::Point anchor{c.ax, c.ay};
        const kit::Path path = cablePath(c, knot);
        if (std::hypot(knot.x - anchor.x, knot.y - anchor.y) > kMinimumRamp) {
            const double k = shade(sim_.tautness(i));
            const kit::Gradient ramp{{{0, mixed(background, ink, k)},
                                      {0.5, mixed(background, ink, k + (1 - k) * kMidwayShare)},
                                      {1, full}}};
            context.strokeRoundLinearGradient(path, ramp, anchor, knot, kit::GradientExtend::both);
        } else {
            context.setStrokeColor(full);
            context.stroke(path);
        }
    }

    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& c = sim_.cables()[i];
        context.setFillColor(mixed(background, ink, shade(sim_.tautness(i))));
        context.fillEllipse(circle({c.ax, c.ay}, kAnchorRadius * u));
    }
    context.setFillColor(full);
    context.fillEllipse(circle(knot, kKnotRadius * u));

    context.restore();
}

std::vector<YarrowetFace::InkStroke> YarrowetFace::inkStrokes(const kit::Rect& bounds,
                                                              const std::optional<kit::Rect>& web) const {
    std::vector<InkStroke> strokes;
    if (!(sim_.width() > 0)) return strokes;
    const kit::Rect area = web.value_or(bounds);
    const double u = paintUnit(sim_);
    const double halfWidth = lineWidth(u) / 2;
    // A simulation point (y down), placed as paint() places it.
    const auto placed = [&](kit::Point p) { return kit::Point{area.minX() + p.x, area.maxY() - p.y}; };
    // A quadratic curve strays from its chord by at most half the distance
    // from the chord's midpoint to its control point.
    const auto link = [&](kit::Point a, kit::Point control, kit::Point b) {
        const double bow = std::hypot(control.x - (a.x + b.x) / 2, control.y - (a.y + b.y) / 2) / 2;
        strokes.push_back({placed(a), placed(b), bow + halfWidth});
    };
    constexpr int last = YarrowetSim::pointCount - 1;
    const kit::Point knot{sim_.knotX(), sim_.knotY()};
    strokes.reserve(YarrowetSim::cableCount * (YarrowetSim::pointCount + 1) + 1);
    for (const YarrowetSim::Cable& c : sim_.cables()) {
        kit::Point from{c.x[0], c.y[0]};
        for (int j = 0; j < last - 1; ++j) {
            const kit::Point to{(c.x[j + 1] + c.x[j + 2]) * 0.5, (c.y[j + 1] + c.y[j + 2]) * 0.5};
            link(from, {c.x[j + 1], c.y[j + 1]}, to);
            from = to;
        }
        link(from, {c.x[last], c.y[last]}, knot);
    }
    for (const YarrowetSim::Cable& c : sim_.cables())
        strokes.push_back({placed({c.ax, c.ay}), placed({c.ax, c.ay}), kAnchorRadius * u});
    strokes.push_back({placed(knot), placed(knot), kKnotRadius * u});
    return strokes;
}

void YarrowetFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    // Nothing at all, as before a first layout: the simulation keeps the
    // last canvas it could draw and must not show it on this one.
    if (!ClockLayout::isDrawable(size)) return;
    const kit::Rect full(0, 0, size.width, size.height);
    const kit::Rect area = faceContext.uncoveredRect(full);
    const YarrowetSim::Time time = clockTime(date);
    if (area.width() > 0 && area.height() > 0 &&
        (area.width() != sim_.width() || area.height() != sim_.height()))
        sim_.layout(area.width(), area.height(), time);

    if (faceContext.isLuminanceReduced) {
        // A settled still picture per minute.
        const int key = time.h * 60 + time.m;
        if (key != lastMinuteKey_) {
            lastMinuteKey_ = key;
            sim_.reseed(time);
        }
        lastStepAt_ = 0;
        lastDate_.reset();
    } else {
        if (lastDate_ && std::fabs(date.secondsSince1970 - lastDate_->secondsSince1970) > kDateJump) {
            sim_.reseed(time);
            lastStepAt_ = 0;
        }
        advance(date, date.secondsSince1970 - kReferenceDate);
        lastDate_ = date;
    }

    paint(context, full, area, faceContext.blend([](Theme t) { return t.background(); }),
          faceContext.blend([](Theme t) { return t.foreground(); }));
}

}  // namespace tindrel
