/*
 * Checks handDegrees against hand-worked angles on a twelve-hour dial, using UTC so that
 * components map to dates unchanged.
 */
#include <gtest/gtest.h>

#include "rendering/AnalogClockMath.h"

using tindrel::AnalogClockMath;

// From the cases: 15:30:45.5 gives hour 3×30 + 30×0.5 = 105, minute 30×6 + 45×0.1 = 184.5 and
// second 45.5×6 = 273; at 12:59:59.999 the hour ignores seconds (29.5) and the minute ignores the
// fraction (359.9).
TEST(AnalogClockMath, HandAngles) {
    const kit::Calendar utc = *kit::Calendar::inTimeZone("UTC");
    const struct {
        int hour, minute, second, nanosecond;
        double h, m, s;
    } cases[] = {
        {15, 30, 45, 500'000'000, 105, 184.5, 273},
        {0, 0, 0, 0, 0, 0, 0},
        {12, 59, 59, 999'000'000, 29.5, 359.9, 359.994},
        {23, 0, 0, 0, 330, 0, 0},
    };
    for (const auto& c : cases) {
        const kit::Date date = utc.date({.year = 2026,
                                         .month = 6,
                                         .day = 1,
                                         .hour = c.hour,
                                         .minute = c.minute,
                                         .second = c.second,
                                         .nanosecond = c.nanosecond});
        const auto hands = AnalogClockMath::handDegrees(date, utc);
        EXPECT_NEAR(hands.hour, c.h, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(hands.minute, c.m, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(hands.second, c.s, 1e-6) << c.hour << ":" << c.minute;
    }
}
