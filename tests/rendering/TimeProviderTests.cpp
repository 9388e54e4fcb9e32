#include <gtest/gtest.h>

#include "rendering/TimeProvider.h"

using tindrel::TimeProvider;

namespace {

// Clocks the test moves by hand.
struct Clocks {
    double wallMs = 1'000'000'000'000.0;
    double boot = 5000;
    int wallReads = 0;

    TimeProvider make(double monotonicAtAnchor, bool reducedMotion = false) {
        return TimeProvider(
            [this] {
                ++wallReads;
                return wallMs;
            },
            [=] { return monotonicAtAnchor; }, reducedMotion, [this] { return boot; });
    }
};

}  // namespace

TEST(TimeProvider, AdvancesWithTheMonotonicClockAndReanchorsAfterAMinute) {
    Clocks clocks;
    const double w = clocks.wallMs;
    TimeProvider provider = clocks.make(100);
    ASSERT_EQ(clocks.wallReads, 1);

    clocks.wallMs = w + 99'000;  // the system clock moved; not seen until a re-anchor
    clocks.boot += 30;
    EXPECT_DOUBLE_EQ(provider.wallTime(130).milliseconds(), w + 30'000);
    clocks.boot += 30;
    EXPECT_DOUBLE_EQ(provider.wallTime(160).milliseconds(), w + 60'000);  // 60 is not above 60
    EXPECT_EQ(clocks.wallReads, 1);
    EXPECT_DOUBLE_EQ(provider.wallTime(160.001).milliseconds(), w + 99'000);
    EXPECT_EQ(clocks.wallReads, 2);
    // Earlier than the anchor: no re-anchor, a date before it.
    EXPECT_DOUBLE_EQ(provider.wallTime(150.001).milliseconds(), w + 89'000);
}

TEST(TimeProvider, ReanchorsAfterTheMachineSlept) {
    Clocks clocks;
    const double w = clocks.wallMs;
    TimeProvider provider = clocks.make(100);
    // 20 s of monotonic time, but the machine also slept for an hour in between.
    clocks.boot += 20 + 3600;
    clocks.wallMs = w + (20 + 3600) * 1000.0;
    EXPECT_DOUBLE_EQ(provider.wallTime(120).milliseconds(), w + 3'620'000);
    // Once re-anchored, frames advance normally again.
    clocks.boot += 1;
    EXPECT_DOUBLE_EQ(provider.wallTime(121).milliseconds(), w + 3'621'000);
    EXPECT_EQ(clocks.wallReads, 2);
}

TEST(TimeProvider, ReducedMotionFloorsToWholeSeconds) {
    Clocks clocks;
    clocks.wallMs = 43'200'000;  // 12:00:00.000 UTC on the first day
    TimeProvider provider = clocks.make(0, true);
    EXPECT_DOUBLE_EQ(provider.wallTime(0.999).milliseconds(), 43'200'000);
    provider.reducedMotion = false;
    EXPECT_DOUBLE_EQ(provider.wallTime(0.999).milliseconds(), 43'200'999);
}
