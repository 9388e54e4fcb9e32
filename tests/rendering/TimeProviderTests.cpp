#include <gtest/gtest.h>

#include "rendering/TimeProvider.h"

using tindrel::TimeProvider;

namespace {

// The system's clock and the media clock, moved by hand: time passes on both
// alike unless the wall clock is set or the machine sleeps.
struct Clocks {
    double wallMs = 1'000'000'000'000.0;
    double monotonic = 100;

    void pass(double seconds) {
        wallMs += seconds * 1000;
        monotonic += seconds;
    }
    TimeProvider make(bool reducedMotion = false) {
        return TimeProvider([this] { return wallMs; }, [this] { return monotonic; }, reducedMotion);
    }
};

}  // namespace

TEST(TimeProvider, FramesAdvanceWithTheirTimestampsBetweenAnchorings) {
    Clocks clocks;
    const double w = clocks.wallMs;
    TimeProvider provider = clocks.make();
    // A frame's date is that of its target timestamp, ahead of the clocks.
    clocks.pass(30);
    EXPECT_DOUBLE_EQ(provider.wallTime(130.016).milliseconds(), w + 30'016);
    // The wall clock is read with jitter; the dates of frames are not.
    clocks.wallMs += 40;
    EXPECT_DOUBLE_EQ(provider.wallTime(130.032).milliseconds(), w + 30'032);
    // Earlier than the anchor: a date before it.
    EXPECT_DOUBLE_EQ(provider.wallTime(99).milliseconds(), w - 1'000);
}

// Whatever moved the clocks apart, the first frame after it shows the wall
// clock as it now is; drift within the tolerance moves no frame.
TEST(TimeProvider, ReanchorsAtTheFirstFrameOnceTheClocksMovedApart) {
    const struct {
        const char* what;
        double setBy;  // seconds the wall clock was set by
        double slept;  // seconds the machine slept (the media clock stood still)
        double after;  // seconds of media time since the anchor
        bool reanchors;
    } cases[] = {
        {"nothing happened", 0, 0, 5, false},
        {"drift a little ahead", 0.09, 0, 5, false},
        {"drift a little behind", -0.09, 0, 5, false},
        {"set forward just past the tolerance", 0.11, 0, 5, true},
        {"set back just past the tolerance", -0.11, 0, 5, true},
        {"set forward an hour", 3600, 0, 5, true},
        {"set back an hour", -3600, 0, 5, true},
        {"set back a year", -365 * 86400.0, 0, 5, true},
        {"slept a little", 0, 0.05, 5, false},
        {"slept an hour", 0, 3600, 5, true},
        // Renewed after a minute all the same.
        {"a minute on, drift a little ahead", 0.05, 0, 60.5, true},
    };
    for (const auto& c : cases) {
        Clocks clocks;
        TimeProvider provider = clocks.make();
        const double anchoredMs = clocks.wallMs;
        clocks.pass(c.after);
        clocks.wallMs += (c.setBy + c.slept) * 1000;
        const double t = clocks.monotonic + 0.016;
        const double shown = provider.wallTime(t).milliseconds();
        const double expected = c.reanchors ? clocks.wallMs + 16 : anchoredMs + (c.after + 0.016) * 1000;
        EXPECT_NEAR(shown, expected, 1e-3) << c.what;
        // And on from there with the timestamps.
        clocks.pass(1);
        EXPECT_NEAR(provider.wallTime(t + 1).milliseconds(), expected + 1000, 1e-3) << c.what;
    }
}

TEST(TimeProvider, ReducedMotionFloorsToWholeSeconds) {
    Clocks clocks;
    clocks.wallMs = 43'200'000;  // 12:00:00.000 UTC on the first day
    clocks.monotonic = 0;
    TimeProvider provider = clocks.make(true);
    EXPECT_DOUBLE_EQ(provider.wallTime(0.999).milliseconds(), 43'200'000);
    provider.reducedMotion = false;
    EXPECT_DOUBLE_EQ(provider.wallTime(0.999).milliseconds(), 43'200'999);
}
