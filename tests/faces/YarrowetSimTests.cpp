/*
 * Checks YarrowetSim, which hangs a cable from each hour's anchor on a frame or circle rim down to
 * a knot that a spring pulls toward a target set by the time of day. The helpers lay a simulation
 * out, step it at fixedStep, flatten its whole moving state into one vector for exact comparison,
 * and measure how far a cable sags off its chord. PlainStep recomputes a single step one cable at
 * a time from a copy of the state, so its constants and order of operations must match the
 * simulation's exactly for the bit-for-bit test to pass. The remaining tests cover mode parsing,
 * determinism, anchor and rim geometry, value noise, where the target sits, settling, the three
 * cable modes, tautness and resizing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "faces/YarrowetSim.h"

using namespace tindrel;

namespace {

constexpr double kPi = std::numbers::pi;
using Cable = YarrowetSim::CableMode;
using Rim = YarrowetSim::RimMode;
using Time = YarrowetSim::Time;

// Label used only in failure messages; the trailing "?" is reached only for a value outside the
// three enumerators.
const char* name(Cable mode) {
    switch (mode) {
        case Cable::tensioned:
            return "tensioned";
        case Cable::straight:
            return "straight";
        case Cable::cut:
            return "cut";
    }
    return "?";
}

// Builds and lays out in one call; the tests treat the result as already seeded and settled at
// `time`, as the settling test below relies on.
YarrowetSim laidOut(double width, double height, Time time, Cable cable = Cable::tensioned,
                    Rim rim = Rim::frame) {
    YarrowetSim sim(cable, rim);
    sim.layout(width, height, time);
    return sim;
}

// Always steps at fixedStep, the same quantum the face drives, so step counts here match step
// counts there.
void stepFor(YarrowetSim& sim, int steps) {
    for (int i = 0; i < steps; ++i) sim.step(YarrowetSim::fixedStep);
}

// Every number of the moving state, for exact comparisons.
std::vector<double> state(const YarrowetSim& sim) {
    // Order is knot, previous knot, target, then for each cable its scalars and its four point
    // arrays; EXPECT_EQ on two such vectors compares doubles exactly, so any difference in
    // rounding fails.
    std::vector<double> out = {sim.knotX(),  sim.knotY(),   sim.knotPX(),
                               sim.knotPY(), sim.targetX(), sim.targetY()};
    for (const YarrowetSim::Cable& c : sim.cables()) {
        out.insert(out.end(), {c.ax, c.ay, c.ang, c.dist, c.l0, c.lref, c.seg});
        for (const auto* a : {&c.x, &c.y, &c.ox, &c.oy}) out.insert(out.end(), a->begin(), a->end());
    }
    return out;
}

double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// Largest distance of a cable's points from the straight line anchor to knot.
double sag(const YarrowetSim& sim, int i) {
    // Perpendicular distance from the chord is the cross product divided by the chord length; when
    // the knot sits on the anchor the length is zero, which is why callers skip the cable at the
    // hour.
    const YarrowetSim::Cable& c = sim.cables()[i];
    const double dx = sim.knotX() - c.ax, dy = sim.knotY() - c.ay, len = std::hypot(dx, dy);
    double most = 0;
    for (int p = 0; p < YarrowetSim::pointCount; ++p)
        most = std::max(most, std::fabs((c.x[p] - c.ax) * dy - (c.y[p] - c.ay) * dx) / len);
    return most;
}

// One step done the plain way, one cable after another, on a copy of the
// state: what the interleaved sweeps must reproduce to the last bit.
struct PlainStep {
    // Working copies of the cables and the knot, advanced here independently of the simulation
    // they were copied from.
    std::array<YarrowetSim::Cable, YarrowetSim::cableCount> cables;
    double knotX, knotY, knotPX, knotPY;

    PlainStep(const YarrowetSim& sim, double dt) : cables(sim.cables()) {
        constexpr int last = YarrowetSim::pointCount - 1;
        // Gravity in points per second squared equals the canvas height, so a taller canvas falls
        // proportionally faster.
        const double g = sim.height(), k = 19.34442462613514;
        // Velocity is kept at 2^(-4 dt) per step; at dt = 1/120 that is about 0.977.
        const double kd = std::pow(2.0, -4 * dt);
        const double ax = (sim.targetX() - sim.knotX()) * k;
        // Subtracting g / k before multiplying by k and then adding g cancels algebraically, so
        // the knot rests on the target itself; the expression keeps this exact form because the
        // results are compared bit for bit.
        const double ay = ((sim.targetY() - g / k) - sim.knotY()) * k + g;
        knotX = sim.knotX() + kd * (sim.knotX() - sim.knotPX()) + ax * dt * dt;
        knotY = sim.knotY() + kd * (sim.knotY() - sim.knotPY()) + ay * dt * dt;
        knotPX = sim.knotX();
        knotPY = sim.knotY();
        // Tensioned and straight cables re-take their rest length every step from the new knot
        // span times 1.05 or 1.004, floored at 2 % of the anchor's distance; for example a
        // 300-point span in tensioned mode gives l0 315 and seg 11.25. Cut cables keep the length
        // they were laid out with.
        if (sim.cable() != Cable::cut) {
            const double factor = sim.cable() == Cable::tensioned ? 1.05 : 1.004;
            for (auto& c : cables) {
                double l =
                    std::sqrt((knotX - c.ax) * (knotX - c.ax) + (knotY - c.ay) * (knotY - c.ay)) * factor;
                if (l <= 0.02 * c.dist) l = 0.02 * c.dist;
                c.l0 = l;
                c.seg = l / 28;
            }
        }
        // Points lose far less speed than the knot: 2^(-dt / 3.6) is about 0.9984 at dt = 1/120.
        const double pd = std::pow(2.0, -dt / 3.6);
        for (auto& c : cables) {
            // Point 0 is pinned to the anchor with zero velocity before the others move, so the
            // pair constraints below can treat it as fixed.
            c.x[0] = c.ox[0] = c.ax;
            c.y[0] = c.oy[0] = c.ay;
            for (int p = 1; p <= last; ++p) {
                const double vx = c.x[p] - c.ox[p], vy = c.y[p] - c.oy[p];
                c.ox[p] = c.x[p];
                c.oy[p] = c.y[p];
                // Verlet step: the new position is the old one plus the damped last displacement,
                // with gravity added to y, which points down.
                c.x[p] = c.x[p] + vx * pd;
                c.y[p] = c.y[p] + vy * pd + g * dt * dt;
            }
        }
        // Only tensioned cables pull back on the knot; with stiffness 0 the knot's share q is
        // zero, which is why cut and straight knots move identically.
        const double stiffness = sim.cable() == Cable::tensioned ? 0.12 : 0;
        // Each of 18 passes runs, for every cable in turn, a sweep from anchor to end, two knot
        // constraints, and a sweep back; straight mode then moves each inner point a quarter of
        // the way toward its neighbours' midpoint, and the last point toward the knot.
        for (int pass = 0; pass < 18; ++pass) {
            for (auto& c : cables) {
                for (int j = 0; j < last; ++j) pair(c, j);
                knot(c, stiffness);
                knot(c, stiffness);
                for (int j = last - 1; j >= 0; --j) pair(c, j);
                if (sim.cable() != Cable::straight) continue;
                for (int j = 0; j < last - 1; ++j) {
                    c.x[j + 1] += ((c.x[j] + c.x[j + 2]) * 0.5 - c.x[j + 1]) * 0.25;
                    c.y[j + 1] += ((c.y[j] + c.y[j + 2]) * 0.5 - c.y[j + 1]) * 0.25;
                }
                c.x[last] += ((c.x[last - 1] + knotX) * 0.5 - c.x[last]) * 0.25;
                c.y[last] += ((c.y[last - 1] + knotY) * 0.5 - c.y[last]) * 0.25;
            }
        }
    }
    // A rope, not a rod: a link is corrected only when it is stretched beyond seg, never when it
    // is shorter. Example: seg 10 and d 12 give e = 1/6, and each end moves one point inward,
    // leaving 10. On the first link the anchor cannot move, so point 1 takes the whole correction.
    static void pair(YarrowetSim::Cable& c, int j) {
        const double dx = c.x[j + 1] - c.x[j], dy = c.y[j + 1] - c.y[j], d = std::sqrt(dx * dx + dy * dy);
        if (d <= c.seg || d < 1e-9) return;
        const double e = (d - c.seg) / d;
        if (j != 0) {
            c.x[j] += 0.5 * e * dx;
            c.y[j] += 0.5 * e * dy;
        }
        const double w = j == 0 ? 1.0 : 0.5;
        c.x[j + 1] -= w * e * dx;
        c.y[j + 1] -= w * e * dy;
    }
    // The last point takes (1 - q) of the excess and the knot takes q; with stiffness 0.12, q is
    // 0.12 / 72, about 0.0017, so the cables barely nudge the knot.
    void knot(YarrowetSim::Cable& c, double stiffness) {
        constexpr int last = YarrowetSim::pointCount - 1;
        const double dx = knotX - c.x[last], dy = knotY - c.y[last], d = std::sqrt(dx * dx + dy * dy);
        if (d <= c.seg || d < 1e-9) return;
        const double e = (d - c.seg) / d, q = stiffness * (1 / 72.0);
        c.x[last] += (1 - q) * e * dx;
        c.y[last] += (1 - q) * e * dy;
        knotX -= q * e * dx;
        knotY -= q * e * dy;
    }
};

}  // namespace

// Parsing is exact and case-sensitive with no trimming; any other text, including the empty one,
// yields a result that tests false.
TEST(YarrowetSim, ModesFromTheirTextsOnly) {
    EXPECT_EQ(YarrowetSim::cableMode("tensioned"), Cable::tensioned);
    EXPECT_EQ(YarrowetSim::cableMode("straight"), Cable::straight);
    EXPECT_EQ(YarrowetSim::cableMode("cut"), Cable::cut);
    EXPECT_EQ(YarrowetSim::rimMode("frame"), Rim::frame);
    EXPECT_EQ(YarrowetSim::rimMode("circle"), Rim::circle);
    for (const char* text : {"", "Straight", "Cut", "tensioned ", "1", "Frame", "circle\n"}) {
        EXPECT_FALSE(YarrowetSim::cableMode(text)) << text;
        EXPECT_FALSE(YarrowetSim::rimMode(text)) << text;
    }
    for (const Cable cable : {Cable::tensioned, Cable::straight, Cable::cut})
        EXPECT_EQ(YarrowetSim::cableMode(YarrowetSim::rawValue(cable)), cable) << "each mode's text names it";
}

// Before the first layout the size and every number of the moving state are zero.
TEST(YarrowetSim, EmptyUntilTheFirstLayout) {
    const YarrowetSim sim(Cable::straight, Rim::circle);
    EXPECT_EQ(sim.cable(), Cable::straight);
    EXPECT_EQ(sim.rim(), Rim::circle);
    EXPECT_EQ(sim.width(), 0);
    EXPECT_EQ(sim.height(), 0);
    for (double v : state(sim)) EXPECT_EQ(v, 0);
}

// Runs every combination of cable and rim mode, so a difference in any of them shows up.
TEST(YarrowetSim, DeterministicForAFixedStartAndStepCount) {
    for (Cable mode : {Cable::tensioned, Cable::straight, Cable::cut}) {
        for (Rim rim : {Rim::frame, Rim::circle}) {
            YarrowetSim a = laidOut(1000, 700, {10, 8}, mode, rim);
            YarrowetSim b = laidOut(1000, 700, {10, 8}, mode, rim);
            EXPECT_EQ(state(a), state(b)) << name(mode);
            // A new minute sets the bundle swinging; both swing alike.
            a.updateTarget({10, 9});
            b.updateTarget({10, 9});
            stepFor(a, 150);
            stepFor(b, 150);
            EXPECT_EQ(state(a), state(b)) << name(mode);

            // The comparison is not vacuous: another start or another step count differs.
            YarrowetSim other = laidOut(1000, 700, {10, 7}, mode, rim);
            other.updateTarget({10, 9});
            stepFor(other, 150);
            EXPECT_NE(state(a), state(other)) << name(mode);
            stepFor(b, 1);
            EXPECT_NE(state(a), state(b)) << name(mode);
        }
    }
}

// A target far across the dial keeps every constraint active, so a reordering of the sweeps that
// changes rounding anywhere fails within the 40 steps.
TEST(YarrowetSim, InterleavedSweepsComputeExactlyWhatOneCableAtATimeWould) {
    for (Cable mode : {Cable::tensioned, Cable::straight, Cable::cut}) {
        YarrowetSim sim = laidOut(900, 700, {7, 41}, mode);
        sim.updateTarget({2, 3});  // far off, so every constraint is busy
        for (int step = 0; step < 40; ++step) {
            const PlainStep plain(sim, YarrowetSim::fixedStep);
            sim.step(YarrowetSim::fixedStep);
            ASSERT_EQ(sim.knotX(), plain.knotX) << name(mode) << " step " << step;
            ASSERT_EQ(sim.knotY(), plain.knotY) << name(mode) << " step " << step;
            ASSERT_EQ(sim.knotPX(), plain.knotPX) << name(mode) << " step " << step;
            for (int i = 0; i < YarrowetSim::cableCount; ++i) {
                const YarrowetSim::Cable& c = sim.cables()[i];
                ASSERT_EQ(c.x, plain.cables[i].x) << name(mode) << " step " << step << " cable " << i;
                ASSERT_EQ(c.y, plain.cables[i].y) << name(mode) << " step " << step << " cable " << i;
                ASSERT_EQ(c.ox, plain.cables[i].ox) << name(mode) << " step " << step << " cable " << i;
                ASSERT_EQ(c.seg, plain.cables[i].seg) << name(mode) << " step " << step << " cable " << i;
            }
        }
    }
}

// On a frame rim each corner takes the hour whose anchor lies nearest it, and the later corners in
// the order top-right, bottom-right, bottom-left, top-left overwrite the earlier ones.
TEST(YarrowetSim, FrameAnchorsSitAtTheHoursWithTheCornersTakenByTheNearest) {
    const struct {
        double width, height;
        // Hours whose anchors moved to the top-right, bottom-right, bottom-left
        // and top-left corners; -1 where a later corner took the hour away.
        int corners[4];
    } cases[] = {
        // Every corner of a square is as far from two hours: the lower one wins.
        {800, 800, {1, 4, 7, 10}},
        {800, 600, {2, 4, 8, 10}},
        {1920, 1080, {2, 4, 8, 10}},
        // Both right corners want three o'clock: the bottom one comes later and stays.
        {1000, 100, {-1, 3, -1, 9}},
    };
    // Corner signs in the same order as `corners`; y grows downward, so top-right is (+1, -1).
    const int signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const auto& k : cases) {
        const YarrowetSim sim = laidOut(k.width, k.height, {10, 8});
        const std::string what = std::to_string(int(k.width)) + " x " + std::to_string(int(k.height));
        // The inset is 3.5 % of the shorter side: an 800 by 600 canvas gives 21, so halfW is 379
        // and halfH is 279.
        const double inset = std::min(k.width, k.height) * 0.035;
        EXPECT_EQ(sim.cx(), k.width / 2) << what;
        EXPECT_EQ(sim.halfW(), k.width / 2 - inset) << what;
        EXPECT_EQ(sim.halfH(), k.height / 2 - inset) << what;
        for (int i = 0; i < YarrowetSim::cableCount; ++i) {
            const YarrowetSim::Cable& c = sim.cables()[i];
            const int* corner = std::find(std::begin(k.corners), std::end(k.corners), i);
            if (corner != std::end(k.corners)) {
                const int* s = signs[corner - k.corners];
                EXPECT_DOUBLE_EQ(c.ax, sim.cx() + s[0] * sim.halfW()) << what << " hour " << i;
                EXPECT_DOUBLE_EQ(c.ay, sim.cy() + s[1] * sim.halfH()) << what << " hour " << i;
            } else {
                // On an edge of the inset frame, in the hour's own direction.
                const double dx = c.ax - sim.cx(), dy = c.ay - sim.cy();
                // Edge anchors are checked to lie on a side or on the top or bottom of the inset
                // frame within 1e-9, and their angle must equal the hour's.
                const bool onSide = std::fabs(std::fabs(dx) - sim.halfW()) < 1e-9;
                const bool onTopOrBottom = std::fabs(std::fabs(dy) - sim.halfH()) < 1e-9;
                EXPECT_TRUE(onSide || onTopOrBottom) << what << " hour " << i;
                EXPECT_LE(std::fabs(dx), sim.halfW() + 1e-9) << what << " hour " << i;
                EXPECT_LE(std::fabs(dy), sim.halfH() + 1e-9) << what << " hour " << i;
                const double a = i * kPi / 6;
                // std::remainder wraps the difference into (-pi, pi], so a stored angle of -pi/2
                // still matches nine o'clock at 3 pi / 2.
                EXPECT_NEAR(std::remainder(c.ang - a, 2 * kPi), 0, 1e-12) << what << " hour " << i;
            }
            EXPECT_DOUBLE_EQ(c.dist, std::hypot(c.ax - sim.cx(), c.ay - sim.cy())) << what << " hour " << i;
            EXPECT_GT(c.ang, -kPi) << what << " hour " << i;
            EXPECT_LE(c.ang, kPi) << what << " hour " << i;
            // On every layout the reference length is 1.05 times the anchor's distance from the
            // centre, whatever the rim.
            EXPECT_DOUBLE_EQ(c.lref, 1.05 * c.dist) << what << " hour " << i;
        }
    }
}

TEST(YarrowetSim, CircleAnchorsAtEvenHoursOnTheInsetCircle) {
    for (const auto& [w, h] : {std::pair{800.0, 800.0}, {800.0, 600.0}, {1920.0, 1080.0}, {300.0, 900.0}}) {
        const YarrowetSim sim = laidOut(w, h, {3, 0}, Cable::tensioned, Rim::circle);
        // On a circle rim every anchor lies on the radius min(halfW, halfH), and rimDistance
        // returns that radius for any direction, normalised or not.
        const double radius = std::min(sim.halfW(), sim.halfH());
        for (int i = 0; i < YarrowetSim::cableCount; ++i) {
            const YarrowetSim::Cable& c = sim.cables()[i];
            EXPECT_NEAR(c.dist, radius, 1e-9) << w << " x " << h << " hour " << i;
            EXPECT_NEAR(std::remainder(c.ang - i * kPi / 6, 2 * kPi), 0, 1e-12)
                << w << " x " << h << " hour " << i;
        }
        EXPECT_EQ(sim.rimDistance(1, 0), radius);
        EXPECT_EQ(sim.rimDistance(0.3, -2), radius);
    }
}

TEST(YarrowetSim, RimDistanceAlongADirection) {
    // rimDistance scales the given direction until it meets the inset frame, so it is not
    // normalised: (0.5, 0) needs 958 to reach halfW 479, and for (1, -1) the top edge at 279 is
    // met before the side at 479.
    const YarrowetSim sim = laidOut(1000, 600, {0, 0});  // halfW 479, halfH 279
    const struct {
        double dx, dy, expected;
    } cases[] = {
        {0, -1, 279},  {0, 1, 279},      {1, 0, 479},
        {-1, 0, 479},  {1, -1, 279},  // the top edge comes first
        {0.5, 0, 958}, {1e-10, -1, 279}, {1, 1e-10, 479},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sim.rimDistance(c.dx, c.dy), c.expected) << c.dx << ", " << c.dy;
    // A zero direction never meets the rim, and the result is infinite.
    EXPECT_TRUE(std::isinf(sim.rimDistance(0, 0)));
}

// rimAngleAt takes a fractional hour, reduced modulo 12, and interpolates linearly between
// adjacent anchor angles.
TEST(YarrowetSim, RimAngleMovesForwardFromEachAnchorToTheNext) {
    for (Rim rim : {Rim::frame, Rim::circle}) {
        const YarrowetSim sim = laidOut(1920, 1080, {0, 0}, Cable::tensioned, rim);
        const auto& c = sim.cables();
        for (int i = 0; i < YarrowetSim::cableCount; ++i) {
            // On the hour: the anchor's own angle, whichever turn the dial is on.
            EXPECT_EQ(sim.rimAngleAt(i), c[i].ang) << i;
            EXPECT_EQ(sim.rimAngleAt(i + 12), c[i].ang) << i;
            EXPECT_EQ(sim.rimAngleAt(i - 12), c[i].ang) << i;
            // Between hours: linearly along the shorter way forward to the next
            // anchor, never back across the dial. Anchor angles run in (-pi, pi],
            // so from six to seven (pi to -5 pi / 6) the next one is taken a turn up.
            const int n = (i + 1) % 12;
            double next = c[n].ang;
            // Adding a full turn when the next angle is smaller keeps the interpolation going
            // forward; without it the halfway point from six to seven would be found by going back
            // across the dial.
            if (next < c[i].ang) next += 2 * kPi;
            EXPECT_GT(next - c[i].ang, 0) << i;
            EXPECT_LT(next - c[i].ang, kPi / 2) << i;
            EXPECT_NEAR(sim.rimAngleAt(i + 0.25), c[i].ang + 0.25 * (next - c[i].ang), 1e-12) << i;
            EXPECT_NEAR(sim.rimAngleAt(i + 0.5 - 12), sim.rimAngleAt(i + 0.5), 1e-12) << i;
        }
        EXPECT_GT(sim.rimAngleAt(6.5), kPi);
        EXPECT_NEAR(sim.rimAngleAt(11.5), (c[11].ang + c[0].ang) / 2, 1e-12);
    }
}

// Lattice values come from a hash of the integer coordinate and the seed, mapped to [-1, 1);
// between lattice points the value is interpolated, and the loop checks that range over 450 units
// for four seeds.
TEST(YarrowetSim, ValueNoise) {
    // Whole numbers hit the lattice: 2 x hash / 2^32 - 1.
    const struct {
        double x;
        int seed;
        double expected;
    } cases[] = {
        {0, 3, 2 * (2355642867.0 / 4294967296.0) - 1},
        {1, 3, 2 * (1508487390.0 / 4294967296.0) - 1},
        {-1, 3, 2 * (3879291623.0 / 4294967296.0) - 1},
        {150, 7, 2 * (1993159275.0 / 4294967296.0) - 1},
        {359, 7, 2 * (62001180.0 / 4294967296.0) - 1},
        {2.5, 3, 0.03965712245553732},
        {-3.25, 7, -0.8573261307756184},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YarrowetSim::vnoise1(c.x, c.seed), c.expected) << c.x << " seed " << c.seed;
    for (double x = -50; x < 400; x += 0.37) {
        for (int seed : {0, 3, 7, -5}) {
            const double v = YarrowetSim::vnoise1(x, seed);
            EXPECT_GE(v, -1) << x;
            EXPECT_LT(v, 1) << x;
        }
    }
    // A lattice index far beyond 32 bits wraps instead of overflowing.
    EXPECT_EQ(YarrowetSim::vnoise1(4294967296.0 * 3, 3), YarrowetSim::vnoise1(0, 3));
}

// On the hour the target is exactly the hour's anchor; at half past it lies between this hour's
// and the next anchor's angles, at about 97.5 % of the rim distance in its direction, within 0.8 %
// of that.
TEST(YarrowetSim, TargetOnTheRimOnTheHourAndDrawnInAtHalfPast) {
    for (Rim rim : {Rim::frame, Rim::circle}) {
        YarrowetSim sim = laidOut(1920, 1080, {0, 0}, Cable::tensioned, rim);
        for (int h = 0; h < 24; ++h) {
            // On the hour: exactly at the anchor of the hour.
            sim.updateTarget({h, 0});
            const YarrowetSim::Cable& anchor = sim.cables()[h % 12];
            EXPECT_NEAR(sim.targetX(), anchor.ax, 1e-9) << h;
            EXPECT_NEAR(sim.targetY(), anchor.ay, 1e-9) << h;

            // Half past: between this hour and the next, about 97.5 % of the way out.
            sim.updateTarget({h, 30});
            const double dx = sim.targetX() - sim.cx(), dy = sim.targetY() - sim.cy();
            // atan2(dx, -dy) measures the angle clockwise from straight up, matching the dial,
            // because y grows downward.
            const double angle = std::atan2(dx, -dy);
            const double along = std::hypot(dx, dy) / sim.rimDistance(std::sin(angle), -std::cos(angle));
            EXPECT_NEAR(along, 0.975, 0.975 * 0.008 + 1e-4) << h;
            const double from = sim.rimAngleAt(h % 12), to = sim.rimAngleAt(h % 12 + 1 - 1e-12);
            EXPECT_GT(std::remainder(angle - from, 2 * kPi), 0) << h;
            EXPECT_LT(std::remainder(angle - from, 2 * kPi), std::remainder(to - from, 2 * kPi)) << h;
        }
    }
    // Never outside the rim, whatever the minute.
    YarrowetSim sim = laidOut(800, 600, {0, 0});
    for (int minute = 0; minute < 1440; ++minute) {
        sim.updateTarget({minute / 60, minute % 60});
        const double dx = sim.targetX() - sim.cx(), dy = sim.targetY() - sim.cy();
        const double len = std::hypot(dx, dy);
        EXPECT_LE(len, sim.rimDistance(dx / len, dy / len) + 1e-9) << minute;
    }
}

// After layout at h o'clock the knot lies within 5 % of the height of the hour's anchor and is
// nearer to it than to any other anchor.
TEST(YarrowetSim, TheKnotSettlesOnTheHourAndThePulledCablesLeanThere) {
    for (Rim rim : {Rim::frame, Rim::circle}) {
        for (int h : {0, 2, 3, 7, 10}) {
            const YarrowetSim sim = laidOut(1000, 800, {h, 0}, Cable::tensioned, rim);
            // Two settling seconds bring the knot close to the hour's anchor.
            const YarrowetSim::Cable& near = sim.cables()[h];
            EXPECT_LT(distance(sim.knotX(), sim.knotY(), near.ax, near.ay), 0.05 * 800) << h;
            for (const YarrowetSim::Cable& other : sim.cables())
                EXPECT_LE(distance(sim.knotX(), sim.knotY(), near.ax, near.ay),
                          distance(sim.knotX(), sim.knotY(), other.ax, other.ay) + 1e-9)
                    << h;
            // Tensioned cables follow the knot: each is 5 % longer than its
            // span (taken before the cables' own pull moved the knot a little).
            for (const YarrowetSim::Cable& c : sim.cables()) {
                const double span = distance(sim.knotX(), sim.knotY(), c.ax, c.ay);
                // Tensioned rest lengths follow the knot at 1.05 times its span with the 2 %
                // floor; the tolerance allows for the knot having moved a little after the length
                // was taken.
                EXPECT_NEAR(c.l0, std::max(span * 1.05, 0.02 * c.dist), 0.005 * c.dist) << h;
                EXPECT_DOUBLE_EQ(c.seg, c.l0 / 28) << h;
            }
        }
    }
}

TEST(YarrowetSim, ATargetMovedAwayPullsTheKnotAfterIt) {
    YarrowetSim sim = laidOut(1000, 800, {3, 0});
    const double before = distance(sim.knotX(), sim.knotY(), sim.targetX(), sim.targetY());
    sim.updateTarget({3, 20});
    const double away = distance(sim.knotX(), sim.knotY(), sim.targetX(), sim.targetY());
    EXPECT_GT(away, before + 50);
    stepFor(sim, 600);
    EXPECT_LT(distance(sim.knotX(), sim.knotY(), sim.targetX(), sim.targetY()), away / 5);
}

// After 120 steps the straight cables' rest length is exactly 1.004 times the span, and their
// worst sag stays below 3 % of the span, less than half of the tensioned bundle's.
TEST(YarrowetSim, StraightCablesLieNearlyStraight) {
    YarrowetSim straight = laidOut(1000, 800, {4, 0}, Cable::straight);
    YarrowetSim tensioned = laidOut(1000, 800, {4, 0}, Cable::tensioned);
    stepFor(straight, 120);
    stepFor(tensioned, 120);
    double straightSag = 0, tensionedSag = 0;
    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& c = straight.cables()[i];
        const double span = distance(straight.knotX(), straight.knotY(), c.ax, c.ay);
        EXPECT_NEAR(c.l0, std::max(span * 1.004, 0.02 * c.dist), 1e-9) << i;
        if (i == 4) continue;  // the cable at the hour has no span to sag across
        straightSag = std::max(straightSag, sag(straight, i) / span);
        tensionedSag = std::max(tensionedSag, sag(tensioned, i) / span);
    }
    EXPECT_LT(straightSag, 0.03);
    EXPECT_GT(tensionedSag, 2 * straightSag);
}

// Cut cables keep l0 at 1.05 times the anchor distance through any amount of stepping, while the
// other modes recompute it every step.
TEST(YarrowetSim, CutCablesKeepTheirLengthAndNeverPullTheKnot) {
    YarrowetSim cut = laidOut(1000, 800, {4, 0}, Cable::cut);
    // Straight cables do not pull the knot either, so both knots move alike;
    // tensioned ones do, and theirs moves differently.
    YarrowetSim straight = laidOut(1000, 800, {4, 0}, Cable::straight);
    YarrowetSim tensioned = laidOut(1000, 800, {4, 0}, Cable::tensioned);
    for (YarrowetSim* sim : {&cut, &straight, &tensioned}) {
        sim->updateTarget({9, 0});
        stepFor(*sim, 90);
    }
    EXPECT_EQ(cut.knotX(), straight.knotX());
    EXPECT_EQ(cut.knotY(), straight.knotY());
    EXPECT_NE(cut.knotX(), tensioned.knotX());

    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& c = cut.cables()[i];
        EXPECT_EQ(c.l0, 1.05 * c.dist) << i;
        EXPECT_EQ(c.seg, c.l0 / 28) << i;
    }

    // Settled at four o'clock, the cable from four hangs loose below its
    // anchor and the knot; the one from ten, across the dial, is stretched
    // taut toward the knot.
    const YarrowetSim settled = laidOut(1000, 800, {4, 0}, Cable::cut);
    const YarrowetSim::Cable& loose = settled.cables()[4];
    EXPECT_EQ(settled.tautness(4), 0);
    EXPECT_EQ(settled.tautness(10), 1);
    const double lowest = *std::max_element(loose.y.begin(), loose.y.end());
    // The loose cable's lowest point must hang at least 0.2 anchor distances below both its anchor
    // and the knot.
    EXPECT_GT(lowest, std::max(loose.ay, settled.knotY()) + 0.2 * loose.dist);
}

TEST(YarrowetSim, TautnessFromTheKnotsDistance) {
    // Settled at twelve on a circle, the knot sits at the top anchor.
    const YarrowetSim sim = laidOut(800, 800, {0, 0}, Cable::cut, Rim::circle);
    EXPECT_NEAR(sim.knotX(), sim.cables()[0].ax, 1e-6);
    EXPECT_NEAR(sim.knotY(), sim.cables()[0].ay, 1e-6);
    const struct {
        int cable;
        double expected, tolerance;
    } cases[] = {
        {0, 0, 0},  // no span at all: fully slack
        {1, 0, 0},  // 0.52 radii, well inside 0.7 x 1.05 radii
        // One radius, 0.05 radii short of the reference: 1 - (0.05 / 1.05) / 0.3.
        {2, 1 - (0.05 / 1.05) / 0.3, 1e-6},
        {3, 1, 0},  // sqrt(2) radii, beyond the reference
        {6, 1, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(sim.tautness(c.cable), c.expected, c.tolerance) << c.cable;
}

// A new size keeps the swing going and maps every point about the old centre into the new frame,
// instead of seeding the bundle afresh.
TEST(YarrowetSim, ResizingScalesTheBundleAboutTheCentreWithoutReseeding) {
    YarrowetSim sim = laidOut(800, 600, {10, 8});
    sim.updateTarget({10, 9});
    stepFor(sim, 30);  // swinging, so a reseed would show
    const YarrowetSim before = sim;

    sim.layout(400, 300, {10, 9});
    EXPECT_EQ(sim.width(), 400);
    // Halving both sides halves both the inset and the half-extents, so both scale factors are
    // exactly 0.5.
    const double sx = sim.halfW() / before.halfW(), sy = sim.halfH() / before.halfH();
    EXPECT_DOUBLE_EQ(sx, 0.5);
    EXPECT_DOUBLE_EQ(sy, 0.5);
    auto mapX = [&](double x) { return sim.cx() + (x - before.cx()) * sx; };
    auto mapY = [&](double y) { return sim.cy() + (y - before.cy()) * sy; };
    EXPECT_DOUBLE_EQ(sim.knotX(), mapX(before.knotX()));
    EXPECT_DOUBLE_EQ(sim.knotY(), mapY(before.knotY()));
    EXPECT_DOUBLE_EQ(sim.knotPX(), mapX(before.knotPX()));
    EXPECT_DOUBLE_EQ(sim.knotPY(), mapY(before.knotPY()));
    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& now = sim.cables()[i];
        const YarrowetSim::Cable& then = before.cables()[i];
        // Anchors are set from the new rim rather than scaled, and point 0 and its previous
        // position follow them.
        EXPECT_EQ(now.x[0], now.ax);
        EXPECT_EQ(now.oy[0], now.ay);
        for (int p = 1; p < YarrowetSim::pointCount; ++p) {
            EXPECT_DOUBLE_EQ(now.x[p], mapX(then.x[p])) << i << "/" << p;
            EXPECT_DOUBLE_EQ(now.y[p], mapY(then.y[p])) << i << "/" << p;
            EXPECT_DOUBLE_EQ(now.ox[p], mapX(then.ox[p])) << i << "/" << p;
            EXPECT_DOUBLE_EQ(now.oy[p], mapY(then.oy[p])) << i << "/" << p;
        }
        // Reference lengths scale with the geometry, here to half.
        EXPECT_DOUBLE_EQ(now.lref, then.lref * 0.5) << i;
    }
    // The target follows the new rim.
    YarrowetSim fresh = laidOut(400, 300, {10, 9});
    EXPECT_DOUBLE_EQ(sim.targetX(), fresh.targetX());
    EXPECT_DOUBLE_EQ(sim.targetY(), fresh.targetY());
}
