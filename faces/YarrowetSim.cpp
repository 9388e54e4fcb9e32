#include "faces/YarrowetSim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

constexpr double kRimInset = 0.035;
// (2 pi x 0.7) squared: the knot spring swings at 0.7 Hz.
constexpr double kSpring = 19.34442462613514;
// Per step the knot keeps 2^(-4 dt) of its velocity, a point 2^(-dt / 3.6).
constexpr double kKnotDampingRate = 4;
constexpr double kPointDampingTime = 3.6;
constexpr int kConstraintPasses = 18;
// Each pass pulls the knot by this share of a tensioned cable's stretch, over 72.
constexpr double kTensionedStiffness = 0.12;
constexpr double kKnotShareDivisor = 72;
constexpr double kTensionedSlack = 1.05;
constexpr double kStraightSlack = 1.004;
constexpr double kMinimumRest = 0.02;
constexpr double kStraightSmoothing = 0.25;
constexpr int kSettleSteps = 240;
constexpr double kTautnessRange = 0.3;
constexpr double kDegenerate = 1e-9;

// The target leans toward the rim direction of the time; halfway through the
// hour it wobbles most and sits furthest in.
constexpr double kWobbleMinutes = 0.3;
constexpr double kRadialNoise = 0.008;
constexpr double kHalfHourRadius = 0.975;
constexpr double kNoiseCellsPerMinute = 0.25;
constexpr int kAngleNoiseSeed = 3;
constexpr int kRadiusNoiseSeed = 7;

constexpr int kLastPoint = YarrowetSim::pointCount - 1;

// The low 32 bits of a whole number, which is all of a lattice index the hash
// uses; exact at any size, and 0 for a value that is not finite.
std::uint32_t latticeIndex(double whole) {
    constexpr double wrap = 4294967296.0;
    double low = std::fmod(whole, wrap);
    if (low < 0) low += wrap;
    return std::isfinite(low) ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(low)) : 0;
}

// A lattice value in [0, 1).
double latticeValue(std::uint32_t i, int seed) {
    std::uint32_t h = i * 374761393u + static_cast<std::uint32_t>(seed) * 668265263u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return h / 4294967296.0;
}

double length(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::optional<YarrowetSim::CableMode> YarrowetSim::cableMode(std::string_view text) {
    if (text == "tensioned") return CableMode::tensioned;
    if (text == "straight") return CableMode::straight;
    if (text == "cut") return CableMode::cut;
    return std::nullopt;
}

std::string_view YarrowetSim::rawValue(CableMode cable) {
    switch (cable) {
        case CableMode::straight:
            return "straight";
        case CableMode::cut:
            return "cut";
        case CableMode::tensioned:
            break;
    }
    return "tensioned";
}

std::optional<YarrowetSim::RimMode> YarrowetSim::rimMode(std::string_view text) {
    if (text == "frame") return RimMode::frame;
    if (text == "circle") return RimMode::circle;
    return std::nullopt;
}

YarrowetSim::YarrowetSim(CableMode cable, RimMode rim) : cable_(cable), rim_(rim) {}

// --- layout ------------------------------------------------------------------------

void YarrowetSim::layout(double width, double height, Time time) {
    const double oldCx = cx_, oldCy = cy_, oldHalfW = halfW_, oldHalfH = halfH_;

    width_ = width;
    height_ = height;
    cx_ = width * 0.5;
    cy_ = height * 0.5;
    const double inset = std::min(width, height) * kRimInset;
    halfW_ = cx_ - inset;
    halfH_ = cy_ - inset;

    for (int i = 0; i < cableCount; ++i) {
        const double a = double(i) / 12 * kPi * 2;
        double r;
        if (rim_ == RimMode::circle) {
            r = std::min(halfH_, halfW_);
        } else {
            r = std::fabs(std::sin(a)) > kDegenerate ? halfW_ / std::fabs(std::sin(a)) : kInfinity;
            if (std::fabs(std::cos(a)) > kDegenerate) r = std::min(halfH_ / std::fabs(std::cos(a)), r);
        }
        cables_[i].ax = cx_ + std::sin(a) * r;
        cables_[i].ay = cy_ - std::cos(a) * r;
    }

    if (rim_ == RimMode::frame) {
        // Each corner takes the nearest hour; on a tie (every corner of a
        // square) the lower hour keeps it, and where two corners want one hour
        // (very wide or tall areas) the later corner stays.
        constexpr int corners[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
        for (const auto& [sx, sy] : corners) {
            const double X = sx * halfW_, Y = sy * halfH_;
            const double c = std::atan2(X, -Y);
            int nearest = 0;
            double nearestDistance = kInfinity;
            for (int k = 0; k < cableCount; ++k) {
                double d = std::fabs(std::fmod(k * kPi / 6 - c + 3 * kPi, 2 * kPi) - kPi);
                if (!std::isfinite(d)) d = kInfinity;
                if (d < nearestDistance) {
                    nearestDistance = d;
                    nearest = k;
                }
            }
            cables_[nearest].ax = cx_ + X;
            cables_[nearest].ay = cy_ + Y;
        }
    }

    for (Cable& c : cables_) {
        const double dx = c.ax - cx_, dy = c.ay - cy_;
        c.ang = std::atan2(dx, -dy);
        c.dist = length(dx, dy);
    }
    restLengths();

    if (oldHalfW > 0 && oldHalfH > 0)
        rescale(oldCx, oldCy, halfW_ / oldHalfW, halfH_ / oldHalfH, time);
    else
        reseed(time);
}

void YarrowetSim::restLengths() {
    for (Cable& c : cables_) {
        c.lref = c.dist * kTensionedSlack;
        c.l0 = c.lref;
        c.seg = c.l0 / pointCount;
    }
}

void YarrowetSim::rescale(double oldCx, double oldCy, double sx, double sy, Time time) {
    // Both positions scale, so the motion carries on through a resize.
    for (Cable& c : cables_) {
        for (int p = 0; p < pointCount; ++p) {
            c.x[p] = cx_ + (c.x[p] - oldCx) * sx;
            c.y[p] = cy_ + (c.y[p] - oldCy) * sy;
            c.ox[p] = cx_ + (c.ox[p] - oldCx) * sx;
            c.oy[p] = cy_ + (c.oy[p] - oldCy) * sy;
        }
        c.x[0] = c.ox[0] = c.ax;
        c.y[0] = c.oy[0] = c.ay;
    }
    knotX_ = cx_ + (knotX_ - oldCx) * sx;
    knotY_ = cy_ + (knotY_ - oldCy) * sy;
    knotPX_ = cx_ + (knotPX_ - oldCx) * sx;
    knotPY_ = cy_ + (knotPY_ - oldCy) * sy;
    updateTarget(time);
}

// --- the rim -------------------------------------------------------------------------

double YarrowetSim::rimDistance(double dx, double dy) const {
    if (rim_ == RimMode::circle) return std::min(halfH_, halfW_);
    const double a = std::fabs(dx) > kDegenerate ? halfW_ / std::fabs(dx) : kInfinity;
    const double b = std::fabs(dy) > kDegenerate ? halfH_ / std::fabs(dy) : kInfinity;
    return std::min(b, a);
}

double YarrowetSim::rimAngleAt(double dial) const {
    const double f = std::floor(dial);
    double wrapped = std::fmod(f, 12.0);
    if (wrapped < 0) wrapped += 12;
    const int i = std::isfinite(wrapped) ? static_cast<int>(wrapped) : 0;
    const int n = i + 1 == 12 ? 0 : i + 1;
    const double a0 = cables_[i].ang;
    double a1 = cables_[n].ang;
    // Unwrapped upward, so eleven to twelve o'clock does not run backward.
    while (a1 < a0) a1 += 2 * kPi;
    return a0 + (a1 - a0) * (dial - f);
}

double YarrowetSim::vnoise1(double x, int seed) {
    const double fl = std::floor(x);
    const std::uint32_t i0 = latticeIndex(fl);
    const double t = x - fl;
    const double r0 = latticeValue(i0, seed);
    const double r1 = latticeValue(i0 + 1, seed);
    const double s = t * t * (3 - 2 * t);
    return 2 * (r0 + (r1 - r0) * s) - 1;
}

void YarrowetSim::updateTarget(Time time) {
    const int total = time.h * 60 + time.m;
    const double halfHour = std::sin(time.m / 60.0 * kPi);
    const double w = halfHour * halfHour;
    const double na = vnoise1(total * kNoiseCellsPerMinute, kAngleNoiseSeed);
    const double nb = vnoise1(total * kNoiseCellsPerMinute, kRadiusNoiseSeed);
    const double f = (na * kWobbleMinutes * w + time.m) / 60;
    int hour = time.h % 12;
    if (hour < 0) hour += 12;
    const double angle = rimAngleAt(hour + f);
    const double s = std::sin(angle), c = std::cos(angle);
    const double d = rimDistance(s, -c);
    const double inward = std::cos(f * kPi);
    const double scale = std::min(
        1.0, (1 + kRadialNoise * nb * w) * (kHalfHourRadius + (1 - kHalfHourRadius) * inward * inward));
    targetX_ = cx_ + d * scale * s;
    targetY_ = cy_ - d * scale * c;
}

// --- motion --------------------------------------------------------------------------

void YarrowetSim::step(double dt) {
    const double kd = std::pow(2.0, -kKnotDampingRate * dt);
    const double g = height_;
    // Aimed g/k above the target so that, with gravity, the knot rests on it.
    const double accX = (targetX_ - knotX_) * kSpring;
    const double accY = ((targetY_ - g / kSpring) - knotY_) * kSpring + g;
    const double newX = knotX_ + kd * (knotX_ - knotPX_) + accX * dt * dt;
    const double newY = knotY_ + kd * (knotY_ - knotPY_) + accY * dt * dt;
    knotPX_ = knotX_;
    knotPY_ = knotY_;
    knotX_ = newX;
    knotY_ = newY;

    retension();

    const double pd = std::pow(2.0, -dt / kPointDampingTime);
    const double fall = g * dt * dt;
    for (Cable& c : cables_) {
        c.x[0] = c.ox[0] = c.ax;
        c.y[0] = c.oy[0] = c.ay;
        for (int p = 1; p < pointCount; ++p) {
            const double vx = c.x[p] - c.ox[p], vy = c.y[p] - c.oy[p];
            c.ox[p] = c.x[p];
            c.oy[p] = c.y[p];
            c.x[p] = c.x[p] + vx * pd;
            c.y[p] = c.y[p] + vy * pd + fall;
        }
    }

    // Each pass sweeps every cable forward, pulls it at the knot twice, sweeps
    // it back and, for straight cables, smooths it. A sweep touches only its
    // own cable and reads no knot, so the sweeps of all twelve run side by
    // side, link by link: the same arithmetic on the same values as one cable
    // after another, with twelve independent chains for the processor to
    // overlap. Only the knot pulls chain the cables, and they stay in order.
    const double stiffness = cable_ == CableMode::tensioned ? kTensionedStiffness : 0;
    for (int pass = 0; pass < kConstraintPasses; ++pass) {
        for (int j = 0; j < kLastPoint; ++j)
            for (Cable& c : cables_) solvePair(c, j, c.seg);
        for (Cable& c : cables_) {
            solveKnot(c, c.seg, stiffness);
            solveKnot(c, c.seg, stiffness);
        }
        for (int j = kLastPoint - 1; j >= 0; --j)
            for (Cable& c : cables_) solvePair(c, j, c.seg);
        // Smoothing reads the knot, which straight cables never move.
        if (cable_ == CableMode::straight) smooth();
    }
}

void YarrowetSim::smooth() {
    // Each point moves toward the middle of its neighbours, the one before
    // already smoothed; the last one toward the middle of its neighbour and the knot.
    for (int j = 0; j < kLastPoint - 1; ++j) {
        for (Cable& c : cables_) {
            c.x[j + 1] += ((c.x[j] + c.x[j + 2]) * 0.5 - c.x[j + 1]) * kStraightSmoothing;
            c.y[j + 1] += ((c.y[j] + c.y[j + 2]) * 0.5 - c.y[j + 1]) * kStraightSmoothing;
        }
    }
    for (Cable& c : cables_) {
        c.x[kLastPoint] += ((c.x[kLastPoint - 1] + knotX_) * 0.5 - c.x[kLastPoint]) * kStraightSmoothing;
        c.y[kLastPoint] += ((c.y[kLastPoint - 1] + knotY_) * 0.5 - c.y[kLastPoint]) * kStraightSmoothing;
    }
}

void YarrowetSim::retension() {
    // Cut cables keep their layout length and hang or go taut as the knot moves.
    if (cable_ == CableMode::cut) return;
    const double factor = cable_ == CableMode::tensioned ? kTensionedSlack : kStraightSlack;
    for (Cable& c : cables_) {
        double l = length(knotX_ - c.ax, knotY_ - c.ay) * factor;
        if (l <= kMinimumRest * c.dist) l = kMinimumRest * c.dist;
        c.l0 = l;
        c.seg = l / pointCount;
    }
}

// Links only resist stretching; the anchor end never moves.
void YarrowetSim::solvePair(Cable& c, int j, double seg) {
    const double dx = c.x[j + 1] - c.x[j], dy = c.y[j + 1] - c.y[j];
    const double d = length(dx, dy);
    if (d <= seg || d < kDegenerate) return;
    const double e = (d - seg) / d;
    if (j != 0) {
        c.x[j] += 0.5 * e * dx;
        c.y[j] += 0.5 * e * dy;
    }
    const double w = j == 0 ? 1.0 : 0.5;
    c.x[j + 1] -= w * e * dx;
    c.y[j + 1] -= w * e * dy;
}

void YarrowetSim::solveKnot(Cable& c, double seg, double stiffness) {
    const double dx = knotX_ - c.x[kLastPoint], dy = knotY_ - c.y[kLastPoint];
    const double d = length(dx, dy);
    if (d <= seg || d < kDegenerate) return;
    const double e = (d - seg) / d;
    const double q = stiffness * (1 / kKnotShareDivisor);
    c.x[kLastPoint] += (1 - q) * e * dx;
    c.y[kLastPoint] += (1 - q) * e * dy;
    knotX_ -= q * e * dx;
    knotY_ -= q * e * dy;
}

void YarrowetSim::reseed(Time time) {
    updateTarget(time);
    knotX_ = knotPX_ = targetX_;
    knotY_ = knotPY_ = targetY_;
    for (Cable& c : cables_) {
        // The last point stops one link short of the knot.
        for (int p = 0; p < pointCount; ++p) {
            const double t = double(p) / pointCount;
            c.x[p] = c.ax + (knotX_ - c.ax) * t;
            c.y[p] = c.ay + (knotY_ - c.ay) * t;
        }
        c.ox = c.x;
        c.oy = c.y;
    }
    for (int i = 0; i < kSettleSteps; ++i) step(fixedStep);
}

double YarrowetSim::tautness(int i) const {
    const Cable& c = cables_.at(i);
    const double d = length(knotX_ - c.ax, knotY_ - c.ay);
    const double t = (c.lref - d) / c.lref;
    if (t >= 0) return 1 - std::min(t / kTautnessRange, 1.0);
    return 1;
}

}  // namespace tindrel
