/*
 * Tests ClockTickSchedule::entries, an endless run of tick times from a start moment. Normal mode
 * gives whole seconds and low frequency gives whole minutes, each beginning at the start rounded
 * down. In normal mode, from 06:00 and 18:00 in the given calendar's zone, thirty extra entries
 * follow at sixtieths of a second. take converts entries to raw seconds so results compare as
 * plain vectors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FaceFixture.h"
#include "faces/ClockTickSchedule.h"

using namespace tindrel;
using tindrel::testing::at;
using Mode = ClockTickSchedule::Mode;

namespace {

// Entries is taken by value, so each call walks its own copy from the first entry.
std::vector<double> take(ClockTickSchedule::Entries entries, int count) {
    std::vector<double> result;
    for (int i = 0; i < count; ++i) result.push_back(entries.next().secondsSince1970);
    return result;
}

double seconds(kit::Date date) {
    return date.secondsSince1970;
}

}  // namespace

TEST(ClockTickSchedule, WholeSecondsOrWholeMinutesFromTheStart) {
    const struct {
        kit::Date start;
        Mode mode;
        std::vector<kit::Date> expected;
    } cases[] = {
        {at(12, 34, 56, 700'000'000), Mode::normal, {at(12, 34, 56), at(12, 34, 57), at(12, 34, 58)}},
        {at(12, 34, 56, 700'000'000), Mode::lowFrequency, {at(12, 34, 0), at(12, 35, 0), at(12, 36, 0)}},
        {at(12, 34, 56), Mode::normal, {at(12, 34, 56), at(12, 34, 57), at(12, 34, 58)}},
        // Low frequency never adds the fade's entries.
        {at(5, 59, 30), Mode::lowFrequency, {at(5, 59, 0), at(6, 0, 0), at(6, 1, 0)}},
        {at(17, 59, 1), Mode::lowFrequency, {at(17, 59, 0), at(18, 0, 0), at(18, 1, 0)}},
    };
    for (const auto& c : cases) {
        std::vector<double> expected;
        for (const kit::Date d : c.expected) expected.push_back(seconds(d));
        EXPECT_EQ(take(ClockTickSchedule::entries(c.start, c.mode, tindrel::testing::utc()), 3), expected)
            << seconds(c.start) << " " << static_cast<int>(c.mode);
    }
}

TEST(ClockTickSchedule, AFadeAddsThirtyEntriesAtSixtiethsOfASecond) {
    // Starting at 05:59:59, e[1] is 06:00:00, then e[2] to e[31] lie at 1/60 to 30/60 of a second
    // past it, and e[32] is 06:00:01. The fade therefore fills the first half second of the hour.
    for (const int hour : {6, 18}) {
        const std::vector<double> e =
            take(ClockTickSchedule::entries(at(hour - 1, 59, 59), Mode::normal, tindrel::testing::utc()), 33);
        const double start = seconds(at(hour, 0, 0));
        EXPECT_EQ(e[0], seconds(at(hour - 1, 59, 59)));
        EXPECT_EQ(e[1], start);
        for (int k = 1; k <= 30; ++k) EXPECT_DOUBLE_EQ(e[1 + k], start + k / 60.0) << k;
        // Checked with a small tolerance, since the thirtieth step is compared against 0.5 reached
        // by a different sum.
        EXPECT_NEAR(e[31], start + 0.5, 1e-6);
        EXPECT_EQ(e[32], start + 1) << "then whole seconds again";
    }
    // No fade at noon or midnight.
    const std::vector<double> noon =
        take(ClockTickSchedule::entries(at(11, 59, 59), Mode::normal, tindrel::testing::utc()), 3);
    // Noon's second entry after 11:59:59 is already 12:00:01, so no fade entries follow 12:00:00.
    EXPECT_EQ(noon[2], seconds(at(12, 0, 1)));
}

TEST(ClockTickSchedule, TheFadeFollowsTheCalendarsZone) {
    // 06:00 in Kolkata (UTC+5:30) is 00:30 UTC; whole minutes stay whole.
    const kit::Calendar kolkata = *kit::Calendar::inTimeZone("Asia/Kolkata");
    // 06:00 is built in the Kolkata calendar, so the fade starts with the first entry itself.
    const kit::Date six = kolkata.date({.year = 2026, .month = 12, .day = 16, .hour = 6});
    const std::vector<double> e = take(ClockTickSchedule::entries(six, Mode::normal, kolkata), 32);
    EXPECT_EQ(e[0], seconds(six));
    EXPECT_DOUBLE_EQ(e[1], seconds(six) + 1 / 60.0);
    EXPECT_EQ(e[31], seconds(six) + 1);
    const std::vector<double> utcSix =
        take(ClockTickSchedule::entries(six, Mode::normal, tindrel::testing::utc()), 2);
    // In UTC the same moment is 00:30, and the next entry is one whole second later.
    EXPECT_EQ(utcSix[1], seconds(six) + 1) << "not a fade in UTC";
}
