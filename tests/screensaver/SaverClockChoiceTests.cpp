/*
 * Tests the pure choice rules of the screensaver: which clock to start with for a mode, which
 * index to move to when the timer fires, which modes have a timer, how a period in minutes becomes
 * seconds, and the size and reframe rule of the preview snapshot. Randomness is injected through
 * ScriptedRandom, which replays set draws and records the bound of each request. Because the
 * bounds are recorded, the tests check both the choice and whether a draw was asked for, and over
 * what range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <limits>

#include "screensaver/SaverClockChoice.h"

using namespace tindrel;
using Start = SaverClockChoice::Start;

namespace {

// Hands out the scripted draws in turn and records each bound it was asked for.
struct ScriptedRandom {
    // Served from the front, one per request; once they run out every request returns 0.
    std::deque<std::size_t> draws;
    // One entry per request, so its size is the number of draws made.
    std::vector<std::size_t> bounds;
    // The returned function captures this, so the ScriptedRandom must outlive every call to it.
    SaverClockChoice::RandomIndex source() {
        return [this](std::size_t upperBound) {
            bounds.push_back(upperBound);
            const std::size_t r = draws.empty() ? 0 : draws.front();
            if (!draws.empty()) draws.pop_front();
            return r;
        };
    }
};

const std::vector<std::string> kNone;
const std::vector<std::string> kOne{"quorlet"};
const std::vector<std::string> kTwo{"quorlet", "velmarch"};
const std::vector<std::string> kThree{"quorlet", "velmarch", "dunmere"};

}  // namespace

// Single, and any mode it does not know (including the empty one), takes the saved clock if it is
// in the pool, else the first, and gives no index. Cycle gives the saved clock's index, or 0 if it
// is unknown. Random takes the draw over the whole pool, so it may repeat the saved clock, and a
// draw of 9 over two clocks still lands in the pool at index 1. An empty pool gives an empty Start
// and draws nothing.
TEST(SaverClockChoice, StartPicksTheClockForTheMode) {
    const struct {
        const char* name;
        std::vector<std::string> pool;
        std::string mode;
        std::optional<std::string> saved;
        std::size_t draw;
        Start expected;
    } cases[] = {
        {"single, saved clock in the pool", kThree, "single", "dunmere", 0, {"dunmere", std::nullopt}},
        {"single, unknown saved clock", kThree, "single", "nosuch", 0, {"quorlet", std::nullopt}},
        {"single, nothing saved", kTwo, "single", std::nullopt, 0, {"quorlet", std::nullopt}},
        {"unknown mode is single", kThree, "sideways", "velmarch", 2, {"velmarch", std::nullopt}},
        {"empty mode is single", kTwo, "", "velmarch", 0, {"velmarch", std::nullopt}},
        {"cycle starts at the saved clock", kThree, "cycle", "dunmere", 0, {"dunmere", 2}},
        {"cycle, unknown saved clock starts at 0", kThree, "cycle", "nosuch", 0, {"quorlet", 0}},
        {"cycle, one clock", kOne, "cycle", "quorlet", 0, {"quorlet", 0}},
        {"random takes the draw", kThree, "random", "quorlet", 1, {"velmarch", 1}},
        {"random may repeat the saved clock", kTwo, "random", "quorlet", 0, {"quorlet", 0}},
        {"random, one clock", kOne, "random", std::nullopt, 0, {"quorlet", 0}},
        {"random, a draw out of range stays in the pool", kTwo, "random", std::nullopt, 9, {"velmarch", 1}},
        {"empty pool, single", kNone, "single", "quorlet", 0, {}},
        {"empty pool, cycle", kNone, "cycle", "quorlet", 0, {}},
        {"empty pool, random draws nothing", kNone, "random", std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        // One scripted draw per case; an empty bounds list afterwards proves none was asked for.
        ScriptedRandom random{{c.draw}, {}};
        EXPECT_EQ(SaverClockChoice::start(c.pool, c.mode, c.saved, random.source()), c.expected) << c.name;
        // Random over a non-empty pool makes exactly one request, bounded by the pool's size;
        // every other case makes none.
        if (c.mode == "random" && !c.pool.empty())
            EXPECT_EQ(random.bounds, std::vector<std::size_t>{c.pool.size()}) << c.name;
        else
            EXPECT_TRUE(random.bounds.empty()) << c.name;
    }
}

// Cycle, and single when its timer fires, step to (current + 1) modulo the count: from 2 of 3 to
// 0. Random draws below count - 1 and steps over the current index: with 3 clocks and a draw of 1,
// current 2 gives 1, current 1 gives 2 and current 0 gives 2. One clock stays at 0 without
// drawing, and an empty pool gives no index.
TEST(SaverClockChoice, NextMovesOnAndRandomNeverRepeats) {
    const struct {
        const char* name;
        std::size_t count;
        std::size_t current;
        std::string mode;
        std::size_t draw;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"cycle steps on", 3, 0, "cycle", 0, 1},
        {"cycle wraps from the last", 3, 2, "cycle", 0, 0},
        {"cycle, one clock stays", 1, 0, "cycle", 0, 0},
        {"single steps like cycle on a fire", 2, 1, "single", 0, 0},
        {"random below the current", 3, 2, "random", 1, 1},
        {"random at the current skips it", 3, 1, "random", 1, 2},
        {"random above the current", 3, 0, "random", 1, 2},
        {"random, one clock is always 0", 1, 0, "random", 7, 0},
        {"random, two clocks from 0", 2, 0, "random", 0, 1},
        {"random, two clocks from 1", 2, 1, "random", 0, 0},
        {"empty pool", 0, 0, "cycle", 0, std::nullopt},
        {"empty pool, random", 0, 0, "random", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedRandom random{{c.draw}, {}};
        EXPECT_EQ(SaverClockChoice::next(c.count, c.current, c.mode, random.source()), c.expected) << c.name;
        // The bound is count - 1 because the current clock is left out; under two clocks there is
        // nothing to draw from.
        if (c.mode == "random" && c.count >= 2)
            EXPECT_EQ(random.bounds, std::vector<std::size_t>{c.count - 1}) << c.name;
        else
            EXPECT_TRUE(random.bounds.empty()) << c.name;
    }
}

// With two clocks the bound is 1, so every draw is 0, and stepping over the current clock makes
// the shown index alternate.
TEST(SaverClockChoice, RandomFiresOverTwoClocksAlternate) {
    ScriptedRandom random{{0, 0, 0, 0}, {}};
    std::size_t index = 0;
    std::vector<std::size_t> shown;
    for (int fire = 0; fire < 4; ++fire) {
        // Dereferenced without a check, since a pool of two always yields an index.
        index = *SaverClockChoice::next(2, index, "random", random.source());
        shown.push_back(index);
    }
    EXPECT_EQ(shown, (std::vector<std::size_t>{1, 0, 1, 0}));
}

// An exact, case-sensitive match: "Cycle" has no timer.
TEST(SaverClockChoice, OnlyCycleAndRandomHaveATimer) {
    EXPECT_TRUE(SaverClockChoice::hasTimer("cycle"));
    EXPECT_TRUE(SaverClockChoice::hasTimer("random"));
    for (const char* mode : {"single", "", "Cycle", "sideways"})
        EXPECT_FALSE(SaverClockChoice::hasTimer(mode)) << mode;
}

TEST(SaverClockChoice, TimerPeriodIsWholeMinutesAndFitsTheTimer) {
    // 2^32 - 1 milliseconds is 4294967.295 seconds.
    const double longest = SaverClockChoice::longestTimerPeriod();
    // GLib counts a timeout in milliseconds in 32 bits: just under 50 days.
    EXPECT_NEAR(longest, 4294967.295, 1e-6);
    // Zero and negative minutes become one minute (60 seconds). 71582 minutes is 4294920 seconds,
    // under the limit, while 71583 is 4294980, over it, so that and anything larger, up to
    // LLONG_MAX, is held at the longest period rather than overflowing.
    const struct {
        long long minutes;
        double seconds;
    } cases[] = {
        {0, 60},
        {-3, 60},
        {LLONG_MIN, 60},
        {1, 60},
        {5, 300},
        {45, 2700},
        {30, 1800},
        {71582, 71582 * 60.0},  // the longest whole-minute period a timer holds, as written
        {71583, longest},
        {10'000'000'000LL, longest},
        {LLONG_MAX, longest},
    };
    for (const auto& c : cases) EXPECT_EQ(SaverClockChoice::timerPeriod(c.minutes), c.seconds) << c.minutes;
}

// The width is 800 times the bounds' width over their height, rounded up: 300 x 200 gives 1200,
// 100 x 300 gives 266.7, so 267, and 160 x 120 gives 1067. Zero, negative, NaN or infinite sizes
// fall back to 16:9, which is 1422.2, so 1423. A positive sliver keeps at least one pixel, and a
// very wide one is held at previewMaxWidth.
TEST(SaverClockChoice, PreviewIsLaidOut800HighAtTheViewsAspect) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        kit::Rect bounds;
        kit::Size expected;
    } cases[] = {
        {"300 x 200", {0, 0, 300, 200}, {1200, 800}},
        {"zero size is 16:9 rounded up", {0, 0, 0, 0}, {1423, 800}},
        {"zero width", {0, 0, 0, 200}, {1423, 800}},
        {"negative size", {0, 0, -300, 200}, {1423, 800}},
        {"not a number", {0, 0, nan, 200}, {1423, 800}},
        {"infinite", {0, 0, inf, 200}, {1423, 800}},
        {"fraction rounds up", {0, 0, 100, 300}, {267, 800}},
        {"tall sliver keeps a pixel", {0, 0, 1e-9, 500}, {1, 800}},
        {"wide sliver is held", {0, 0, 32767, 1}, {SaverClockChoice::previewMaxWidth, 800}},
        {"origin does not matter", {40, -7, 160, 120}, {1067, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaverClockChoice::previewSnapshotSize(c.bounds), c.expected) << c.name;
}

// A reframe is needed only when either side differs by more than half a point; a change of exactly
// 0.5 is not enough.
TEST(SaverClockChoice, PreviewReframesOnlyBeyondHalfAPoint) {
    EXPECT_FALSE(SaverClockChoice::previewNeedsReframe({1200, 800}, {1200.5, 800}));
    EXPECT_FALSE(SaverClockChoice::previewNeedsReframe({1200, 799.5}, {1200, 800}));
    EXPECT_TRUE(SaverClockChoice::previewNeedsReframe({1200, 800}, {1200.6, 800}));
    EXPECT_TRUE(SaverClockChoice::previewNeedsReframe({1200, 800}, {1200, 801}));
    EXPECT_TRUE(SaverClockChoice::previewNeedsReframe({0, 0}, {1423, 800}));
}
