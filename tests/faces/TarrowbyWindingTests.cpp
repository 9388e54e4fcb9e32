/*
 * Checks TarrowbyWinding, which maps minutes of the day onto a twelve-hour dial drawn with y
 * pointing down and lets a press grab a handle or the arc, then turns it. Each drag case builds a
 * winding from a block, calls turn with a grip and a signed minute count, and compares the result
 * with an expected winding. In that winding the block holds the snapped, stored times, while start
 * and end keep the unsnapped positions, which may run past 1440 or below 0. Pointer motion reaches
 * turn only through minutes(), which measures between two angles the shorter way round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "faces/TarrowbyWinding.h"

using tindrel::TarrowbyBlock;
using W = tindrel::TarrowbyWinding;
using Grip = W::Grip;

namespace tindrel {
// Lets gtest print a winding in failure messages as the block's stored() value followed by the raw
// start and end.
void PrintTo(const TarrowbyWinding& w, std::ostream* os) {
    *os << w.block.stored() << " from " << w.start << " to " << w.end;
}
}  // namespace tindrel

namespace {

constexpr double kPi = std::numbers::pi;
const kit::Point kCentre{200, 150};
constexpr double kRadius = 100;
// The handle reach passed to grip: a press 22.01 beyond the end handle's point misses, so the
// reach is 22 from the handle.
constexpr double kGrab = 22;

// The point of a minute of the day at `radius` from the centre (y down).
kit::Point onRing(double minute, double radius = kRadius) {
    // Goes from minute to angle to point, so each test point lies exactly where the winding itself
    // would draw that minute.
    return W::point(W::angle(minute), radius, kCentre);
}

// A winding with the given block and unsnapped ends.
W wound(TarrowbyBlock block, double start, double end) {
    // Overwrites the ends after construction, because a turn can leave the ends away from the
    // block's snapped times (for example end 1028 with block end 1035).
    W w(block);
    w.start = start;
    w.end = end;
    return w;
}

}  // namespace

TEST(TarrowbyWinding, StartsFromTheBlockItIsHanded) {
    // 1320 to 360 runs over midnight; the constructor copies both times into start and end as they
    // are, without reordering them.
    const W w(TarrowbyBlock{1320, 360});
    EXPECT_EQ(w.block, (TarrowbyBlock{1320, 360}));
    EXPECT_EQ(w.start, 1320);
    EXPECT_EQ(w.end, 360);
}

// Angle is minute / 720 of a full turn, taken modulo one turn, so 720 maps back to 0. A point at
// angle a lies at centre + r·(sin a, −cos a), which puts twelve above the centre because y grows
// downward.
TEST(TarrowbyWinding, AnglesRunClockwiseFromTwelveWithYDown) {
    const struct {
        double minute;
        double angle;
        kit::Point onUnitRing;  // around the origin
    } cases[] = {
        {0, 0, {0, -1}},            // twelve is above the centre
        {180, kPi / 2, {1, 0}},     // three to the right
        {360, kPi, {0, 1}},         // six below
        {540, 1.5 * kPi, {-1, 0}},  // nine to the left
        {720, 0, {0, -1}},          // noon: the dial shows twelve hours
        {1020, 5 * kPi / 6, {0.5, std::sqrt(3) / 2}},
        {1439, 719.0 / 720 * 2 * kPi, {std::sin(-2 * kPi / 720), -std::cos(2 * kPi / 720)}},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(W::angle(c.minute), c.angle, 1e-12) << c.minute;
        const kit::Point p = W::point(W::angle(c.minute), 1, {0, 0});
        EXPECT_NEAR(p.x, c.onUnitRing.x, 1e-12) << c.minute;
        EXPECT_NEAR(p.y, c.onUnitRing.y, 1e-12) << c.minute;
        // And back: a point's angle is the angle it was put at, within a half turn.
        EXPECT_NEAR(std::cos(W::angle(onRing(c.minute, 37), kCentre)), std::cos(c.angle), 1e-12) << c.minute;
        EXPECT_NEAR(std::sin(W::angle(onRing(c.minute, 37), kCentre)), std::sin(c.angle), 1e-12) << c.minute;
    }
    EXPECT_NEAR(W::angle(kit::Point{200, 50}, kCentre), 0, 1e-12);
    EXPECT_NEAR(W::angle(kit::Point{100, 150}, kCentre), -kPi / 2, 1e-12);
}

// minutes() wraps the angle difference into a half turn and scales it by 720 / 2π. From 11:50 to
// 00:10 the raw difference is −700 minutes, which wraps to +20. A gap of exactly π gives +360, and
// a gap of 6π gives 0.
TEST(TarrowbyWinding, MinutesBetweenAnglesGoTheShorterWayRound) {
    const struct {
        double from, to, minutes;
    } cases[] = {
        {W::angle(710), W::angle(10), 20},  // 11:50 to 00:10 is forward, not 700 back
        {W::angle(10), W::angle(710), -20},
        {0, kPi / 2, 180},
        {0, -kPi / 2, -180},
        {-3, 3, (6 - 2 * kPi) / (2 * kPi) * 720},  // across six o'clock, backward
        {0.25, 0.25 + 6 * kPi, 0},
        {1, 1 + kPi, 360},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(W::minutes(c.from, c.to), c.minutes, 1e-9) << c.from << " to " << c.to;
    }
}

TEST(TarrowbyWinding, APressTakesAHandleTheArcOrNothing) {
    // 1020 is at 5π/6, which is (50, 86.6) from the centre. Its mirror (250, 63.4) is at π/6,
    // minute 60 or 780, and that falls inside 09:00–17:00.
    const TarrowbyBlock block{540, 1020};  // 09:00 at the left, 17:00 at five o'clock, below the centre
    const struct {
        const char* name;
        TarrowbyBlock block;
        kit::Point p;
        std::optional<Grip> grip;
    } cases[] = {
        {"start handle", block, onRing(540), Grip::start},
        {"start handle, off the ring", block, onRing(540, kRadius - 21), Grip::start},
        {"end handle", block, onRing(1020), Grip::end},
        {"end handle in y-down numbers", block, {250, 150 + 50 * std::sqrt(3)}, Grip::end},
        {"the end handle's mirror image lies on the arc", block, {250, 150 - 50 * std::sqrt(3)}, Grip::block},
        {"just out of the end handle's reach", block, onRing(1020, kRadius + 22.01), std::nullopt},
        {"the arc", block, onRing(720), Grip::block},
        {"the arc, outer edge of the band", block, onRing(720, kRadius + 17.5), Grip::block},
        {"the arc, inner edge of the band", block, onRing(720, kRadius - 17.5), Grip::block},
        {"beyond the band", block, onRing(720, kRadius + 17.7), std::nullopt},
        {"the ring outside the block", block, onRing(360), std::nullopt},
        {"the face", block, kCentre, std::nullopt},
        // Within reach of both handles the end wins, even right on the start.
        {"between overlapping handles", {540, 545}, onRing(542), Grip::end},
        {"on the start, the end within reach", {540, 550}, onRing(540), Grip::end},
        {"both handles at twelve", {0, 0}, onRing(0), Grip::end},
        {"both handles at twelve, over midnight", {1435, 5}, onRing(0), Grip::end},
        {"twelve hours apart", {540, 1260}, onRing(540), Grip::end},
        // Longer than the dial's twelve hours: anywhere on the band takes the block.
        {"a long block at one o'clock", {0, 1000}, onRing(60), Grip::block},
        {"a long block at eleven", {0, 1000}, onRing(660), Grip::block},
    };
    // grip takes the point, the block, the dial centre, the ring radius and the handle reach, and
    // answers nullopt when the press misses everything.
    for (const auto& c : cases) EXPECT_EQ(W::grip(c.p, c.block, kCentre, kRadius, kGrab), c.grip) << c.name;
}

// Ends snap to the nearest 15 minutes using round-half-away-from-zero: 1027 goes back to 1020 and
// 1028 on to 1035. A turn that would leave the length outside 30..690 minutes is dropped whole,
// and the winding stays unchanged. Turning the block has no limit.
TEST(TarrowbyWinding, TurnsAHandleOrTheBlockInSnappedStepsWithinTheLimits) {
    const TarrowbyBlock day{540, 1020};
    const struct {
        const char* name;
        TarrowbyBlock block;
        Grip grip;
        double minutes;
        W after;
    } cases[] = {
        {"end to 780 minutes: refused", day, Grip::end, 300, W(day)},
        {"end +7 snaps back", day, Grip::end, 7, wound(day, 540, 1027)},
        {"end +8 snaps on", day, Grip::end, 8, wound({540, 1035}, 540, 1028)},
        {"end to exactly 30", day, Grip::end, -450, wound({540, 570}, 540, 570)},
        {"end below 30", day, Grip::end, -451, W(day)},
        {"end past the start", day, Grip::end, -500, W(day)},
        {"start to exactly 690", day, Grip::start, -210, wound({330, 1020}, 330, 1020)},
        {"start past 690", day, Grip::start, -211, W(day)},
        {"start to exactly 30", day, Grip::start, 450, wound({990, 1020}, 990, 1020)},
        {"start closer than 30", day, Grip::start, 470, W(day)},
        {"start -8 snaps on", day, Grip::start, -8, wound({525, 1020}, 532, 1020)},
        {"start halfway rounds away from zero", day, Grip::start, -7.5, wound(day, 532.5, 1020)},
        {"start halfway below zero", {0, 300}, Grip::start, -7.5, wound({1425, 300}, -7.5, 300)},
        {"start back over midnight", {60, 600}, Grip::start, -120, wound({1380, 600}, -60, 600)},
        {"end on over midnight", {1320, 1410}, Grip::end, 60, wound({1320, 30}, 1320, 1470)},
        {"block -600", day, Grip::block, -600, wound({1380, 420}, -60, 420)},
        {"block by a quarter turn", day, Grip::block, 180, wound({720, 1200}, 720, 1200)},
        {"block ends snap each by itself", {100, 200}, Grip::block, 7, wound({105, 210}, 107, 207)},
        {"block has no limit", {0, 0}, Grip::block, 100, wound({105, 105}, 100, 100)},
        // A block stored elsewhere outside the limits: a step back toward them is taken.
        {"whole day, end back", {0, 0}, Grip::end, -20, wound({0, 1425}, 0, -20)},
        {"whole day, end on", {0, 0}, Grip::end, 5, W({0, 0})},
        {"whole day, start back", {0, 0}, Grip::start, -5, W({0, 0})},
        {"long, end back", {0, 1000}, Grip::end, -10, wound({0, 990}, 0, 990)},
        {"short, start back", {540, 545}, Grip::start, -20, wound({525, 545}, 520, 545)},
        {"short, start on", {540, 545}, Grip::start, 2, W({540, 545})},
        {"not a number", day, Grip::block, NAN, W(day)},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh winding, so no case depends on the one before it.
        W w(c.block);
        w.turn(c.grip, c.minutes);
        EXPECT_EQ(w, c.after) << c.name;
    }
}

TEST(TarrowbyWinding, WindsRoundAndRoundPastMidnight) {
    W w(TarrowbyBlock{540, 1020});
    // A pointer going twice round the arc in small steps turns the block a whole day.
    double last = 0;
    // 72 steps of 2π/36 go twice round the dial, and each step is 20 minutes, so the block moves
    // 72 × 20 = 1440 minutes in total.
    for (int i = 1; i <= 72; ++i) {
        const double now = i * 2 * kPi / 36;
        w.turn(Grip::block, W::minutes(last, now));
        last = now;
    }
    EXPECT_NEAR(w.start, 540 + 1440, 1e-9);
    EXPECT_NEAR(w.end, 1020 + 1440, 1e-9);
    EXPECT_EQ(w.block, (TarrowbyBlock{540, 1020}));
    // The stored block comes back to 09:00–17:00, but the raw ends sit a day further on, so
    // equality still tells the two windings apart.
    EXPECT_NE(w, W(TarrowbyBlock{540, 1020})) << "the same block, wound a day further";

    // The handles still measure the length round the day.
    const W before = w;
    w.turn(Grip::end, 300);
    EXPECT_EQ(w, before) << "780 minutes long: refused";
    // The raw end goes from 2460 to 2020 (580 + 1440) and snaps to 585, so the length is measured
    // on the stored block and not on the raw ends.
    w.turn(Grip::end, -440);
    EXPECT_EQ(w.block, (TarrowbyBlock{540, 585}));
    EXPECT_NEAR(w.end, 580 + 1440, 1e-9);

    // Backward past midnight the ends go negative and still snap into the day.
    w.turn(Grip::block, -2000);
    EXPECT_NEAR(w.start, 1980 - 2000, 1e-9);
    EXPECT_EQ(w.block, (TarrowbyBlock{1425, 15}));
}

TEST(TarrowbyWinding, HandleDragsNeverLeaveTheLimits) {
    W w(TarrowbyBlock{540, 1020});
    const double steps[] = {37, 91, 120, 250, -3, -333, -260, -180, -59, -7, 11, 300, 359, -359, 44};
    for (int round = 0; round < 10; ++round)
        for (const double step : steps) {
            // Odd rounds drag the end and even rounds the start. Every third round, counting from
            // round 0, flips the sign of the steps, so the drags push against both limits.
            w.turn(round % 2 ? Grip::end : Grip::start, step * (round % 3 ? 1 : -1));
            EXPECT_GE(w.block.duration(), W::shortest) << round << " " << step;
            EXPECT_LE(w.block.duration(), W::longest) << round << " " << step;
        }
}

TEST(TarrowbyWinding, EqualOverItsThreeFields) {
    const W base(TarrowbyBlock{540, 1020});
    const struct {
        const char* name;
        W other;
        bool equal;
    } cases[] = {
        {"the same", W(TarrowbyBlock{540, 1020}), true},
        {"another block", wound({540, 1035}, 540, 1020), false},
        {"another start", wound({540, 1020}, 541, 1020), false},
        {"another end", wound({540, 1020}, 540, 1027), false},
    };
    for (const auto& c : cases) {
        // Each pair is compared both ways round, so equality is shown to be symmetric over block,
        // start and end.
        EXPECT_EQ(base == c.other, c.equal) << c.name;
        EXPECT_EQ(c.other == base, c.equal) << c.name;
    }
}

TEST(TarrowbyWinding, HandlesCoverTheMarkersBeneathThem) {
    const struct {
        const char* name;
        TarrowbyBlock block;
        double handle, radius;
        std::set<int> marks;
    } cases[] = {
        // 0.05 rad, under half a mark step: one mark per handle at most.
        {"large ring, on marks", {540, 1020}, 8, 240, {45, 25}},
        {"large ring, between marks", {546, 1026}, 8, 240, {}},
        // 0.2 rad: three or four marks each.
        {"small ring, on marks", {540, 1020}, 8, 60, {44, 45, 46, 24, 25, 26}},
        {"small ring, between marks", {543, 1023}, 8, 60, {44, 45, 46, 47, 24, 25, 26, 27}},
        {"either side of twelve", {0, 360}, 8, 60, {59, 0, 1, 29, 30, 31}},
        {"no ring", {540, 1020}, 8, 0, {}},
        {"a negative ring", {540, 1020}, 8, -60, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::markersUnderHandles(c.block, c.handle, c.radius), c.marks) << c.name;
}
