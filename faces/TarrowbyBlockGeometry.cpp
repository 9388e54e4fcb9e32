#include "faces/TarrowbyBlockGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tindrel {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kPi = std::numbers::pi;
// A point this much beyond a handle's drawn disc still takes it away from its mark.
constexpr double kMarkClearance = 4;
// The arc is gripped a little closer to the ring than a handle is.
constexpr double kBandShare = 0.8;

// A remainder in [0, modulus).
double positiveRemainder(double value, double modulus) {
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}

bool withinLimits(double span) {
    return span >= TarrowbyBlockGeometry::shortestSpan && span <= TarrowbyBlockGeometry::longestSpan;
}

// How far a span lies outside the limits; 0 inside them.
double distanceFromLimits(double span) {
    if (span < TarrowbyBlockGeometry::shortestSpan) return TarrowbyBlockGeometry::shortestSpan - span;
    if (span > TarrowbyBlockGeometry::longestSpan) return span - TarrowbyBlockGeometry::longestSpan;
    return 0;
}

// A handle step from a span of `now` to `next` minutes (unwrapped).
bool handleStepAllowed(double now, double next) {
    // Within the limits the span is read round the day.
    if (withinLimits(now)) return withinLimits(positiveRemainder(next, TarrowbyBlockGeometry::dayMinutes));
    // A block stored elsewhere may be longer or shorter than the limits; any
    // step toward them is taken so that it can be brought back.
    return withinLimits(next) || distanceFromLimits(next) < distanceFromLimits(now);
}

}  // namespace

double TarrowbyBlockGeometry::angle(double minuteOfDay) {
    return positiveRemainder(minuteOfDay, dialMinutes) / dialMinutes * kTurn;
}

double TarrowbyBlockGeometry::angle(kit::Point p, kit::Point centre, YAxis axis) {
    const double up = axis == YAxis::up ? p.y - centre.y : centre.y - p.y;
    return std::atan2(p.x - centre.x, up);
}

kit::Point TarrowbyBlockGeometry::point(double angle, double radius, kit::Point centre, YAxis axis) {
    const double up = radius * std::cos(angle);
    return {centre.x + radius * std::sin(angle), axis == YAxis::up ? centre.y + up : centre.y - up};
}

double TarrowbyBlockGeometry::sweep(const TarrowbyBlock& block) {
    return static_cast<double>(block.duration()) / dialMinutes * kTurn;
}

double TarrowbyBlockGeometry::wrapHalfTurn(double radians) {
    if (!std::isfinite(radians)) return 0;
    double r = std::fmod(radians, kTurn);
    if (r > kPi) r -= kTurn;
    if (r < -kPi) r += kTurn;
    return r;
}

double TarrowbyBlockGeometry::minutesTurned(double fromAngle, double toAngle) {
    return wrapHalfTurn(toAngle - fromAngle) / kTurn * dialMinutes;
}

int TarrowbyBlockGeometry::snap(double minutes, int step) {
    if (!std::isfinite(minutes)) return 0;
    const double s = std::max(step, 1);
    return static_cast<int>(positiveRemainder(std::round(minutes / s) * s, dayMinutes));
}

double TarrowbyBlockGeometry::span(double start, double end) {
    const double d = positiveRemainder(end - start, dayMinutes);
    return d == 0 ? dayMinutes : d;
}

std::optional<TarrowbyBlockGeometry::Grip> TarrowbyBlockGeometry::grip(kit::Point p,
                                                                       const TarrowbyBlock& block,
                                                                       kit::Point centre, double radius,
                                                                       double reach, Tie tie, YAxis axis) {
    const double a0 = angle(block.startMin);
    const double a1 = a0 + sweep(block);
    const auto near = [&](double handleAngle) {
        const kit::Point h = point(handleAngle, radius, centre, axis);
        return std::hypot(p.x - h.x, p.y - h.y) < reach;
    };
    const bool nearStart = near(a0);
    const bool nearEnd = near(a1);
    if (nearStart && nearEnd) return tie == Tie::start ? Grip::start : Grip::end;
    if (nearStart) return Grip::start;
    if (nearEnd) return Grip::end;

    const double distance = std::hypot(p.x - centre.x, p.y - centre.y);
    if (!(std::abs(distance - radius) < kBandShare * reach)) return std::nullopt;
    const double along = positiveRemainder(angle(p, centre, axis) - a0, kTurn);
    if (along <= a1 - a0) return Grip::block;
    return std::nullopt;
}

std::set<int> TarrowbyBlockGeometry::marksUnderHandles(const TarrowbyBlock& block, double handleRadius,
                                                       double ringRadius) {
    std::set<int> marks;
    if (!(ringRadius > 0)) return marks;
    const double halfWidth = (handleRadius + kMarkClearance) / ringRadius;
    for (const double end : {angle(block.startMin), angle(block.endMin)})
        for (int i = 0; i < markCount; ++i) {
            // The remainder keeps the dividend's sign; a half turn either way
            // is then enough to bring it into [-pi, pi].
            double delta = std::fmod(static_cast<double>(i) / markCount * kTurn - end, kTurn);
            if (delta > kPi) delta -= kTurn;
            if (delta < -kPi) delta += kTurn;
            if (std::abs(delta) < halfWidth) marks.insert(i);
        }
    return marks;
}

TarrowbyBlockGeometry::Drag::Drag(const TarrowbyBlock& block)
    : block(block), start(block.startMin), end(block.endMin) {}

bool TarrowbyBlockGeometry::Drag::turn(Grip grip, double minutes, int step) {
    if (!std::isfinite(minutes)) return false;
    switch (grip) {
        case Grip::block:
            start += minutes;
            end += minutes;
            block = {snap(start, step), snap(end, step)};
            return true;
        case Grip::start: {
            const double now = span(start, end);
            if (!handleStepAllowed(now, now - minutes)) return false;
            start += minutes;
            block.startMin = snap(start, step);
            return true;
        }
        case Grip::end: {
            const double now = span(start, end);
            if (!handleStepAllowed(now, now + minutes)) return false;
            end += minutes;
            block.endMin = snap(end, step);
            return true;
        }
    }
    return false;
}

}  // namespace tindrel
