/*
 * Checks the geometry behind dragging a block round a twelve-hour ring. It covers turning minutes
 * of the day into angles and points and back, and snapping turned minutes to a step inside the
 * day. It covers G::Drag, which applies a grip's turn to a block and refuses steps that push its
 * span out of limits. It also covers G::grip, which decides whether a pressed point takes a
 * handle, the arc or nothing, and marksUnderHandles, which reports the dial marks a handle covers.
 * Tests name places by minute through onRing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "faces/TarrowbyBlockGeometry.h"

using tindrel::TarrowbyBlock;
using G = tindrel::TarrowbyBlockGeometry;

namespace {

// kRadius and kReach are the ring radius and the reach passed to every G::grip call below; onRing
// defaults to kRadius.
constexpr double kPi = std::numbers::pi;
const kit::Point kCentre{200, 150};
constexpr double kRadius = 100;
constexpr double kReach = 22;

// The point of a minute of the day on the ring (y up).
kit::Point onRing(double minute, double radius = kRadius) {
    // Minute 540 gives angle 3π/2, which at kRadius lands at (100, 150), straight left of kCentre.
    return G::point(G::angle(minute), radius, kCentre);
}

// The span of a block as its handles see it.
int span(const TarrowbyBlock& b) {
    // Duration of the snapped block, used to read the span after each drag step.
    return b.duration();
}

}  // namespace

// The dial turns once per 720 minutes, so a minute is 2π/720 rad and these angles wrap to
// non-negative values below 2π: 900 gives π/2 like 180, and -60 gives 11π/6.
TEST(TarrowbyBlockGeometry, MinutesSitOnATwelveHourDial) {
    const struct {
        double minute;
        double angle;
    } cases[] = {
        {0, 0}, {180, kPi / 2}, {360, kPi}, {540, 1.5 * kPi}, {720, 0}, {900, kPi / 2}, {-60, 11 * kPi / 6},
    };
    for (const auto& c : cases) EXPECT_NEAR(G::angle(c.minute), c.angle, 1e-12) << c.minute;

    // Three o'clock lies to the right of the centre whichever way y points.
    const kit::Point up = G::point(kPi / 2, 10, {0, 0}, G::YAxis::up);
    EXPECT_NEAR(up.x, 10, 1e-12);
    EXPECT_NEAR(up.y, 0, 1e-12);
    // Angle 0 points at twelve, so the sign of its y follows the axis.
    EXPECT_NEAR(G::point(0, 10, {0, 0}, G::YAxis::up).y, 10, 1e-12);
    EXPECT_NEAR(G::point(0, 10, {0, 0}, G::YAxis::down).y, -10, 1e-12);
    // G::angle of a point inverts G::point in both axis modes; -2.5 comes back negative, so this
    // form is not wrapped into [0, 2π) the way the minute form is.
    for (const auto axis : {G::YAxis::up, G::YAxis::down})
        for (const double a : {0.0, 0.7, 2.0, -2.5}) {
            const kit::Point p = G::point(a, 50, kCentre, axis);
            EXPECT_NEAR(G::angle(p, kCentre, axis), a, 1e-12) << a;
        }
}

// minutesTurned brings the angle difference within half a turn and converts it at 720/(2π) minutes
// per radian. So 11:50 to 00:10 is 20 minutes forward, not 700 back, and a 4π difference counts as
// no turn.
TEST(TarrowbyBlockGeometry, APointerTurnsTheShorterWayRound) {
    const struct {
        double from, to, minutes;
    } cases[] = {
        {G::angle(710), G::angle(10), 20},  // 11:50 to 00:10 goes forward
        {G::angle(10), G::angle(710), -20},
        {0, kPi / 2, 180},  // a quarter turn
        {0, -kPi / 2, -180},
        {0.1, 0.1 + 4 * kPi, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(G::minutesTurned(c.from, c.to), c.minutes, 1e-9);
}

// snap rounds to the nearest multiple of step, halves away from zero, then wraps into 0 to 1439.
// 1027/15 = 68.47 gives 1020; 7.5 gives 15; -7.5 gives -15, so 1425; 2890 gives 2895, which wraps
// to 15. A step of 0 or below acts as 1, and NaN gives 0.
TEST(TarrowbyBlockGeometry, SnapsToTheStepAndIntoTheDay) {
    const struct {
        double minutes;
        int step;
        int snapped;
    } cases[] = {
        {1027, 15, 1020}, {1028, 15, 1035}, {7.5, 15, 15}, {-7.5, 15, 1425}, {-60, 15, 1380}, {1440, 15, 0},
        {1447, 15, 0},    {2890, 15, 15},   {7.4, 0, 7},   {7.6, -3, 8},     {20, 1, 20},     {NAN, 15, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::snap(c.minutes, c.step), c.snapped) << c.minutes << "/" << c.step;
}

// The limits are 30 and 690 minutes. Drag keeps unsnapped ends in start and end and snaps them
// into block. A step is taken when the span stays inside the limits or, for a block already
// outside them, moves nearer them. So {0, 0}, lasting 1440, may move its start forward and its end
// back. A taken step can still leave the block as it was: +7 on 1020 snaps back to 1020.
TEST(TarrowbyBlockGeometry, HandleStepsKeepTheSpanWithinLimits) {
    const struct {
        const char* name;
        TarrowbyBlock block;
        G::Grip grip;
        double minutes;
        bool taken;
        TarrowbyBlock after;
    } cases[] = {
        {"end past 690", {540, 1020}, G::Grip::end, 300, false, {540, 1020}},
        {"end +7 snaps back", {540, 1020}, G::Grip::end, 7, true, {540, 1020}},
        {"end +8 snaps on", {540, 1020}, G::Grip::end, 8, true, {540, 1035}},
        {"end below 30", {540, 1020}, G::Grip::end, -460, false, {540, 1020}},
        {"end to exactly 30", {540, 1020}, G::Grip::end, -450, true, {540, 570}},
        {"start to exactly 690", {540, 1020}, G::Grip::start, -210, true, {330, 1020}},
        {"start past 690", {540, 1020}, G::Grip::start, -211, false, {540, 1020}},
        {"start past the end", {540, 1020}, G::Grip::start, 470, false, {540, 1020}},
        {"start over midnight", {60, 600}, G::Grip::start, -120, true, {1380, 600}},
        // Blocks stored elsewhere, outside the limits: steps toward them are taken.
        {"whole day, start forward", {0, 0}, G::Grip::start, 5, true, {0, 0}},
        {"whole day, start back", {0, 0}, G::Grip::start, -5, false, {0, 0}},
        {"whole day, end back", {0, 0}, G::Grip::end, -20, true, {0, 1425}},
        {"whole day, end forward", {0, 0}, G::Grip::end, 5, false, {0, 0}},
        {"long, end back", {0, 1000}, G::Grip::end, -10, true, {0, 990}},
        {"long, end forward", {0, 1000}, G::Grip::end, 10, false, {0, 1000}},
        {"short, end forward", {540, 545}, G::Grip::end, 3, true, {540, 555}},
        {"short, start forward", {540, 545}, G::Grip::start, 3, false, {540, 545}},
    };
    for (const auto& c : cases) {
        G::Drag drag(c.block);
        EXPECT_EQ(drag.turn(c.grip, c.minutes), c.taken) << c.name;
        EXPECT_EQ(drag.block, c.after) << c.name;
        if (!c.taken) {
            EXPECT_EQ(drag.start, c.block.startMin) << c.name << ": a refused step changes nothing";
            EXPECT_EQ(drag.end, c.block.endMin) << c.name;
        }
    }
}

// Each 5-minute step snaps to nothing alone, but the unsnapped start adds up: 150 × 5 = 750, and
// {750, 0} spans 690, the upper limit. A step back would make 695, so it is refused.
TEST(TarrowbyBlockGeometry, AWholeDayBlockCanBeWoundBackIntoTheLimits) {
    G::Drag drag(TarrowbyBlock{0, 0});
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(drag.turn(G::Grip::start, 5)) << i;
    EXPECT_EQ(span(drag.block), 690);
    EXPECT_FALSE(drag.turn(G::Grip::start, -5)) << "once inside, it stays inside";
    EXPECT_TRUE(drag.turn(G::Grip::start, 5));
}

// Steps flip direction each round and are not multiples of 15, so snapping and refusals mix; after
// every step the span must still lie between the limits.
TEST(TarrowbyBlockGeometry, AnEndDragOnTheGridNeverLeavesTheLimits) {
    G::Drag drag(TarrowbyBlock{540, 1020});
    const double steps[] = {37, 91, 120, 250, -3, -333, -260, -180, -59, -7, 11, 300, 359, -359, 44};
    for (int round = 0; round < 10; ++round)
        for (const double step : steps) {
            drag.turn(G::Grip::end, step * (round % 2 ? 1 : -1));
            EXPECT_GE(span(drag.block), G::shortestSpan);
            EXPECT_LE(span(drag.block), G::longestSpan);
        }
}

// Grip::block is taken in every case here. It moves both unsnapped ends by the same minutes and
// snaps each alone, so {100, 200} plus 7 gives 107 → 105 and 207 → 210, which changes the span.
// Results wrap the day: 1320 + 120 = 1440 → 0.
TEST(TarrowbyBlockGeometry, TheWholeBlockMovesWithoutLimitAndWrapsTheDay) {
    const struct {
        TarrowbyBlock block;
        double minutes;
        TarrowbyBlock after;
    } cases[] = {
        {{540, 1020}, 180, {720, 1200}},                                    // a quarter turn
        {{540, 1020}, -180, {360, 840}},  {{1320, 1410}, 120, {0, 90}},     // 22:00-23:30 plus two hours
        {{540, 1020}, -600, {1380, 420}}, {{540, 1020}, 720, {1260, 300}},  // one full turn of the pointer
        {{100, 200}, 7, {105, 210}},                                        // each end snaps by itself
    };
    for (const auto& c : cases) {
        G::Drag drag(c.block);
        EXPECT_TRUE(drag.turn(G::Grip::block, c.minutes));
        EXPECT_EQ(drag.block, c.after) << c.block.stored() << " by " << c.minutes;
    }

    // A pointer that goes once round the centre in small steps moves the block
    // by twelve hours.
    G::Drag drag(TarrowbyBlock{540, 1020});
    double last = 0;
    for (int i = 1; i <= 36; ++i) {
        const double now = i * 2 * kPi / 36;
        drag.turn(G::Grip::block, G::minutesTurned(last, now));
        last = now;
    }
    EXPECT_EQ(drag.block, (TarrowbyBlock{1260, 300}));
}

// Against 540 to 1020 the arc runs clockwise from 9 through twelve to 5 o'clock, so minute 360 (6
// o'clock) is off it. With these arguments the band takes a press 17 points outside the ring but
// not 18, and a handle takes one 15 points out.
TEST(TarrowbyBlockGeometry, APressTakesAHandleTheArcOrNothing) {
    const TarrowbyBlock block{540, 1020};  // 9:00 at the left, 17:00 at 5 o'clock
    const struct {
        const char* name;
        kit::Point p;
        std::optional<G::Grip> grip;
    } cases[] = {
        {"start handle", onRing(540), G::Grip::start},
        {"near the start handle", onRing(540, kRadius + 15), G::Grip::start},
        {"end handle", onRing(1020), G::Grip::end},
        {"the arc", onRing(720), G::Grip::block},
        {"the arc at the band's edge", onRing(720, kRadius + 17), G::Grip::block},
        {"beyond the band", onRing(720, kRadius + 18), std::nullopt},
        {"the ring outside the block", onRing(360), std::nullopt},
        {"the face", kCentre, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::grip(c.p, block, kCentre, kRadius, kReach, G::Tie::start), c.grip) << c.name;

    // A block so short that its handles overlap: the tie decides.
    const TarrowbyBlock shortBlock{540, 545};
    // Minute 542 is 2 minutes from the start handle and 3 from the end, within reach of both, so
    // the Tie argument picks the handle even when the start is nearer.
    const kit::Point between = onRing(542);
    EXPECT_EQ(G::grip(between, shortBlock, kCentre, kRadius, kReach, G::Tie::start), G::Grip::start);
    EXPECT_EQ(G::grip(between, shortBlock, kCentre, kRadius, kReach, G::Tie::end), G::Grip::end);

    // Longer than the dial's twelve hours: anywhere on the band takes the block.
    const TarrowbyBlock longBlock{0, 1000};
    // At 1000 minutes, more than the dial's 720, the arc covers every angle, and these minutes
    // stay clear of both handles at 0 and 280.
    for (const double minute : {100.0, 400.0, 500.0, 650.0})
        EXPECT_EQ(G::grip(onRing(minute), longBlock, kCentre, kRadius, kReach, G::Tie::start), G::Grip::block)
            << minute;

    // The same answers in a y-down space.
    const kit::Point flipped{onRing(1020).x, 2 * kCentre.y - onRing(1020).y};
    EXPECT_EQ(G::grip(flipped, block, kCentre, kRadius, kReach, G::Tie::start, G::YAxis::down), G::Grip::end);
}

TEST(TarrowbyBlockGeometry, HandlesCoverTheMarksBeneathThem) {
    // A half-width under half a mark step hides at most one mark per handle.
    const auto narrow = G::marksUnderHandles({540, 1020}, 8, 240);
    EXPECT_EQ(narrow, (std::set<int>{45, 25}));
    const auto offGrid = G::marksUnderHandles({546, 1026}, 8, 240);
    EXPECT_TRUE(offGrid.empty()) << "no mark within 0.05 rad of 09:06 or 17:06";

    // A small ring: 0.2 rad hides three or four marks each.
    const auto wide = G::marksUnderHandles({540, 1020}, 8, 60);
    EXPECT_EQ(wide, (std::set<int>{44, 45, 46, 24, 25, 26}));
    // Three minutes off the grid, each handle sits between marks and covers four, eight in all.
    const auto between = G::marksUnderHandles({543, 1023}, 8, 60);
    EXPECT_EQ(between.size(), 8u);

    // Midnight's neighbours on both sides of twelve.
    EXPECT_EQ(G::marksUnderHandles({0, 360}, 8, 60), (std::set<int>{59, 0, 1, 29, 30, 31}));
    // A zero ring radius yields an empty set.
    EXPECT_TRUE(G::marksUnderHandles({540, 1020}, 8, 0).empty());
}
