#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "FaceFixture.h"
#include "faces/ClockTickTimer.h"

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

// The host: its timer fires when the wait is over, and the timer is woken.
kit::Date waitAndWake(Clocks& clocks, ClockTickTimer& timer) {
    clocks.pass(timer.wait());
    return timer.wake();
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
        EXPECT_NEAR(timer.wait(), seconds(c.shown[1]) - seconds(c.start), kEpsilon);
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

TEST(ClockTickTimer, AWallClockSetEitherWayIsRightAgainWithinOneTick) {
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
        // its own clock says.
        const double wait = timer.wait();
        clocks.pass(0.4 * wait);
        clocks.wall += c.setTo ? seconds(*c.setTo) - (clocks.wall + 0.6 * wait) : c.step;
        clocks.pass(0.6 * wait);
        const auto began = std::chrono::steady_clock::now();
        const kit::Date shown = timer.wake();
        const std::chrono::duration<double> cost = std::chrono::steady_clock::now() - began;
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
