#include <glib.h>
#include <gtest/gtest.h>

#include "kit/foundation/MediaTime.h"
#include "kit/gtk/FrameTiming.h"

namespace kit {
namespace {

TEST(FrameTiming, FrameClockTimeBecomesMediaTimeByItsDistanceFromNow) {
    struct Case {
        std::int64_t frameUs, nowUs;
        double mediaNow, expected;
    } cases[] = {
        {5'000'000, 5'000'000, 5.0, 5.0},       // same clock, same moment
        {5'016'667, 5'000'000, 5.0, 5.016667},  // a frame ahead
        {4'990'000, 5'000'000, 100.0, 99.99},   // media clock replaced by a test
        {0, 0, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FrameTiming::mediaTime(c.frameUs, c.nowUs, c.mediaNow), c.expected, 1e-9) << c.frameUs;
}

TEST(FrameTiming, GdkAndMediaTimeReadTheSameMonotonicClock) {
    // Frame-clock times are g_get_monotonic_time(); display-link targets
    // converted from them must land on the media clock.
    const double media = MediaTime::now();
    const double gdk = static_cast<double>(g_get_monotonic_time()) / 1e6;
    EXPECT_NEAR(gdk, media, 0.05);
}

TEST(FrameTiming, TargetIsThePredictionOrOneIntervalAfterTheFrame) {
    struct Case {
        std::int64_t frame, predicted, interval, expected;
    } cases[] = {
        {1000, 17667, 16667, 17667},  // GDK's prediction
        {1000, 0, 16667, 17667},      // no prediction yet
        {1000, 0, 0, 17667},          // no refresh rate either: 60 Hz
        {1000, 500, 8333, 9333},      // a prediction in the past is ignored
        {1000, 1000, 8333, 9333},     // as is one at the frame itself
        {1000, 0, -5, 17667},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTiming::targetTime(c.frame, c.predicted, c.interval), c.expected)
            << c.frame << " " << c.predicted << " " << c.interval;
}

TEST(FrameTiming, YDownWidgetPointsFlipOnceToYUp) {
    EXPECT_EQ(FrameTiming::yUp(10, 0, 200), (Point{10, 200}));
    EXPECT_EQ(FrameTiming::yUp(10, 200, 200), (Point{10, 0}));
    EXPECT_EQ(FrameTiming::yUp(0, 50.5, 100), (Point{0, 49.5}));
}

TEST(ClickCounter, CountsPressesCloseInTimePlaceAndButton) {
    struct Press {
        MouseButton button;
        Point at;
        std::int64_t timeMs;
        int expected;
    } presses[] = {
        {MouseButton::left, {10, 10}, 1000, 1},
        {MouseButton::left, {12, 9}, 1200, 2},  // within time and distance
        {MouseButton::left, {12, 9}, 1500, 3},
        {MouseButton::left, {12, 9}, 2000, 1},   // too late
        {MouseButton::left, {30, 9}, 2100, 1},   // too far
        {MouseButton::right, {30, 9}, 2200, 1},  // another button
        {MouseButton::right, {30, 9}, 2600, 2},  // exactly at the limit
        {MouseButton::right, {30, 9}, 100, 1},   // the clock went back
    };
    ClickCounter counter;
    for (const Press& p : presses)
        EXPECT_EQ(counter.press(p.button, p.at, p.timeMs, 400, 5), p.expected) << p.timeMs;
}

}  // namespace
}  // namespace kit
