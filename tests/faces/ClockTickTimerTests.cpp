#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "FaceFixture.h"
#include "faces/ClockTickTimer.h"
#include "tests/support/ScopedEnv.h"

using namespace tindrel;
using tindrel::testing::at;
using Mode = ClockTickSchedule::Mode;

namespace {

constexpr double kYear = 365 * 86400.0;
constexpr double kEpsilon = 1e-6;

// The wall clock and the monotonic clock the host's timers run on, moved by
// hand; time passes on both alike unless the wall clock is set.
struct Clocks {
    double wall;
    double monotonic = 1000;

    explicit Clocks(kit::Date start) : wall(start.secondsSince1970) {}
    void pass(double seconds) {
        wall += seconds;
        monotonic += seconds;
    }
    ClockTickTimer timer(Mode mode) {
        return ClockTickTimer(
            mode, tindrel::testing::utc(), [this] { return kit::Date{wall}; }, [this] { return monotonic; });
    }
};

// The host: its timer fires when each wait is over and wakes the timer, until
// an entry comes.
kit::Date waitAndWake(Clocks& clocks, ClockTickTimer& timer) {
    for (int looks = 0; looks < 200; ++looks) {
        clocks.pass(timer.wait());
        if (const std::optional<kit::Date> shown = timer.wake()) return *shown;
    }
    ADD_FAILURE() << "no entry in 200 wakes";
    return kit::Date{};
}

double seconds(kit::Date date) {
    return date.secondsSince1970;
}

}  // namespace

TEST(ClockTickTimer, ShowsEachEntryOfTheScheduleWhenItComes) {
    const struct {
        Mode mode;
        kit::Date start;
        std::vector<kit::Date> shown;
    } cases[] = {
        {Mode::normal, at(12, 34, 56, 700'000'000), {at(12, 34, 56), at(12, 34, 57), at(12, 34, 58)}},
        {Mode::lowFrequency, at(12, 34, 56, 700'000'000), {at(12, 34, 0), at(12, 35, 0), at(12, 36, 0)}},
    };
    for (const auto& c : cases) {
        Clocks clocks(c.start);
        ClockTickTimer timer = clocks.timer(c.mode);
        EXPECT_EQ(timer.shown(), c.shown[0]);
        // Or sooner, to look at the clocks.
        EXPECT_NEAR(timer.wait(),
                    std::min(seconds(c.shown[1]) - seconds(c.start), ClockTickTimer::lookInterval), kEpsilon);
        for (std::size_t i = 1; i < c.shown.size(); ++i)
            EXPECT_EQ(waitAndWake(clocks, timer), c.shown[i]) << i;
    }
}

TEST(ClockTickTimer, AWakeLateOrALittleEarlyShowsTheEntryDue) {
    Clocks clocks(at(12, 0, 0, 300'000'000));
    ClockTickTimer timer = clocks.timer(Mode::normal);
    // A busy loop held the timer back for ten seconds and more.
    clocks.pass(timer.wait() + 10.4);
    EXPECT_EQ(timer.wake(), at(12, 0, 11));
    EXPECT_NEAR(timer.wait(), 0.6, kEpsilon);
    // The wall clock runs a hair slow against the timer's clock.
    clocks.pass(timer.wait());
    clocks.wall -= 0.002;
    EXPECT_EQ(timer.wake(), at(12, 0, 12));
}

TEST(ClockTickTimer, AWallClockSetEitherWayIsRightAgainAtTheNextWake) {
    const struct {
        const char* what;
        Mode mode;
        // Where the wall clock is set to, relative to where it would be at the next wake.
        double step;
        std::optional<kit::Date> setTo;
        double period;
    } cases[] = {
        {"back an hour", Mode::normal, -3600, {}, 1},
        {"forward an hour", Mode::normal, 3600, {}, 1},
        {"forward a year", Mode::normal, kYear, {}, 1},
        {"back half a second", Mode::normal, -0.5, {}, 1},
        {"back a year", Mode::normal, -kYear, {}, 1},
        {"dimmed, back an hour", Mode::lowFrequency, -3600, {}, 60},
        {"dimmed, forward an hour", Mode::lowFrequency, 3600, {}, 60},
        {"dimmed, forward a year", Mode::lowFrequency, kYear, {}, 60},
        {"into the first half second of a fade", Mode::normal, 0, at(6, 0, 0, 250'000'000), 1 / 60.0},
    };
    for (const auto& c : cases) {
        Clocks clocks(at(12, 34, 56, 700'000'000));
        ClockTickTimer timer = clocks.timer(c.mode);
        for (int i = 0; i < 3; ++i) waitAndWake(clocks, timer);

        // The clock is set while the host waits; the host's timer fires as
        // its own clock says, within a second whatever the schedule's step.
        const double wait = timer.wait();
        EXPECT_LE(wait, ClockTickTimer::lookInterval) << c.what;
        clocks.pass(0.4 * wait);
        clocks.wall += c.setTo ? seconds(*c.setTo) - (clocks.wall + 0.6 * wait) : c.step;
        clocks.pass(0.6 * wait);
        const auto began = std::chrono::steady_clock::now();
        const std::optional<kit::Date> woken = timer.wake();
        const std::chrono::duration<double> cost = std::chrono::steady_clock::now() - began;
        ASSERT_TRUE(woken.has_value()) << c.what;
        const kit::Date shown = *woken;
        EXPECT_LE(seconds(shown), clocks.wall + kEpsilon) << c.what;
        EXPECT_LT(clocks.wall - seconds(shown), c.period) << c.what;
        // A generous bound: walking every second skipped took 12 s for a year.
        EXPECT_LT(cost.count(), 1.0) << c.what;

        // And on from there, one tick at a time.
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(timer.wait(), c.period + kEpsilon) << c.what;
            const kit::Date next = waitAndWake(clocks, timer);
            EXPECT_NEAR(seconds(next), clocks.wall, kEpsilon) << c.what << " " << i;
        }
    }
}

// Between the dimmed schedule's minutes the host wakes the timer each second
// to look at the clocks; a look with nothing to show asks for no drawing, and
// drift within the tolerance starts nothing afresh.
TEST(ClockTickTimer, BetweenEntriesItLooksEachSecondAndShowsNothingNew) {
    const struct {
        const char* what;
        Mode mode;
        double driftPerLook;
    } cases[] = {
        {"dimmed", Mode::lowFrequency, 0},
        {"dimmed, the wall clock a little fast", Mode::lowFrequency, 0.05},
        {"dimmed, the wall clock a little slow", Mode::lowFrequency, -0.05},
        {"every second", Mode::normal, 0},
    };
    for (const auto& c : cases) {
        Clocks clocks(at(12, 34, 56, 700'000'000));
        ClockTickTimer timer = clocks.timer(c.mode);
        const kit::Date first = timer.shown();
        const kit::Date entry = c.mode == Mode::normal ? at(12, 34, 57) : at(12, 35, 0);
        int looks = 0;
        std::optional<kit::Date> woken;
        while (!woken && looks < 100) {
            const double wait = timer.wait();
            EXPECT_GT(wait, 0) << c.what;
            EXPECT_LE(wait, ClockTickTimer::lookInterval) << c.what;
            clocks.pass(wait);
            clocks.wall += c.driftPerLook;
            woken = timer.wake();
            EXPECT_EQ(timer.shown(), woken ? entry : first) << c.what;
            ++looks;
        }
        EXPECT_EQ(woken, entry) << c.what;
        EXPECT_NEAR(clocks.wall, seconds(entry), std::abs(c.driftPerLook) + kEpsilon) << c.what;
        EXPECT_EQ(looks, c.mode == Mode::normal ? 1 : 4) << c.what << ": 3.3 s, looked at 1, 2 and 2.65 s";
    }
}

// The face shows local time: a new time zone shows at the next wake though
// the entry is the same moment, and the schedule follows the new zone's
// 06:00 and 18:00 fades. A zone of the same offset asks for no drawing.
TEST(ClockTickTimer, AChangeOfTimeZoneIsShownAtTheNextWake) {
    const struct {
        const char* what;
        Mode mode;
        kit::Date start;
        const char* zone;
        bool shows;
    } cases[] = {
        {"dimmed, half an hour off", Mode::lowFrequency, at(1, 59, 30, 600'000'000), "Asia/Kolkata", true},
        {"dimmed, an hour off", Mode::lowFrequency, at(1, 59, 30, 600'000'000), "Europe/Paris", true},
        {"dimmed, the same offset", Mode::lowFrequency, at(1, 59, 30, 600'000'000), "Africa/Abidjan", false},
        // 02:00 UTC is 06:00 in Dubai.
        {"every second, into a fade", Mode::normal, at(1, 59, 59, 600'000'000), "Asia/Dubai", true},
    };
    for (const auto& c : cases) {
        tindrel::testing::ScopedEnv tz("TZ", "UTC");
        Clocks clocks(c.start);
        ClockTickTimer timer(
            c.mode, kit::Calendar::current(), [&clocks] { return kit::Date{clocks.wall}; },
            [&clocks] { return clocks.monotonic; });
        const kit::Date before = timer.shown();
        clocks.pass(0.3);
        tz.set(c.zone);
        clocks.pass(timer.wait());
        const std::optional<kit::Date> woken = timer.wake();
        EXPECT_EQ(woken.has_value(), c.shows) << c.what;
        if (c.mode == Mode::lowFrequency) {
            EXPECT_EQ(timer.shown(), before) << c.what << ": the same minute";
        } else {
            EXPECT_EQ(timer.shown(), at(2, 0, 0)) << c.what;
            EXPECT_NEAR(timer.wait(), 1 / 60.0, kEpsilon) << c.what << ": the fade's entries follow";
        }
    }
}
