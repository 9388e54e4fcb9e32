/*
 * Checks kit::Calendar, which turns a Date (seconds since 1970, possibly fractional or negative)
 * into wall-clock DateComponents in a time zone, and turns components back into a Date. Fixed
 * calendars come from Calendar::inTimeZone. Calendar::current() instead follows the TZ environment
 * variable at each call, including a TZ that names a zoneinfo file whose contents change. The
 * cases cover daylight-saving gaps and overlaps, carrying of out-of-range fields, dates before
 * 1970, and NaN or extreme ints that must only not crash. As the cases show, weekday runs from 1
 * for Sunday to 7 for Saturday.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/foundation/Calendar.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace kit {
namespace {

using tindrel::testing::ScopedEnv;
using tindrel::testing::TemporaryFolder;
using tindrel::testing::waitUntil;

// Dereferences without a check; FixedZones asserts that inTimeZone("UTC") yields a calendar.
Calendar paris() {
    return *Calendar::inTimeZone("Europe/Paris");
}
Calendar utc() {
    return *Calendar::inTimeZone("UTC");
}

struct ComponentsCase {
    const char* label;
    double seconds;
    DateComponents expected;
};

// Each field is compared on its own, so a failure names the field; weekday and nanosecond are
// included.
void expectComponents(const DateComponents& got, const DateComponents& want) {
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.nanosecond, want.nanosecond);
    EXPECT_EQ(got.weekday, want.weekday);
}

TEST(Calendar, ComponentsAcrossParisDaylightSavingChanges) {
    // At 1774746000 Paris jumps from 01:59:59 to 03:00:00, so 02:xx never appears that day. In
    // October 02:00–02:59 occurs twice, and one second after 02:59:59 summer time the clock reads
    // 02:00:00 again. The Friday case adds a day to 2024-02-29 12:00 UTC, giving 13:00 winter
    // time, and keeps 0.25 s as 250,000,000 ns.
    const ComponentsCase cases[] = {
        {"last second of winter time", 1774745999, {2026, 3, 29, 1, 59, 59, 0, 1}},
        {"first second of summer time", 1774746000, {2026, 3, 29, 3, 0, 0, 0, 1}},
        {"last second of summer time", 1792889999, {2026, 10, 25, 2, 59, 59, 0, 1}},
        {"repeated hour, second pass", 1792890000, {2026, 10, 25, 2, 0, 0, 0, 1}},
        {"a Friday with a fraction", 1709208000.25 + 86400, {2024, 3, 1, 13, 0, 0, 250'000'000, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expectComponents(paris().components(Date{c.seconds}), c.expected);
    }
}

TEST(Calendar, NanosecondsOfDatesBefore1970CountUpFromTheSecondBelow) {
    // Time is floored to the second below. -0.25 lies in the second that starts at -1, which is
    // 23:59:59, and is 0.75 s into it, hence 750,000,000 ns. Likewise -1.5 gives 23:59:58 plus
    // 500,000,000 ns.
    const ComponentsCase cases[] = {
        {"a quarter second before the epoch", -0.25, {1969, 12, 31, 23, 59, 59, 750'000'000, 4}},
        {"one and a half seconds before", -1.5, {1969, 12, 31, 23, 59, 58, 500'000'000, 4}},
        {"a whole second before", -1.0, {1969, 12, 31, 23, 59, 59, 0, 4}},
        {"a day and a half second before", -86400.5, {1969, 12, 30, 23, 59, 59, 500'000'000, 3}},
        {"the epoch itself", 0.0, {1970, 1, 1, 0, 0, 0, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const DateComponents got = utc().components(Date{c.seconds});
        // Whatever the sign of the date, the nanosecond must stay within 0 to 999,999,999.
        EXPECT_GE(got.nanosecond, 0);
        EXPECT_LE(got.nanosecond, 999'999'999);
        expectComponents(got, c.expected);
    }
}

TEST(Calendar, DateOfComponentsRoundTrips) {
    const Calendar calendar = paris();
    // Covers both DST edges, a microsecond fraction, pre-1970 values, and dates far either side of
    // the epoch. The 1e-6 tolerance absorbs rounding of the fraction through the nanosecond field.
    for (double seconds :
         {1774745999.0, 1774746000.0, 1792889999.0, 1709208000.123456, -0.25, -86400.5, -1.0e10, 4.0e9}) {
        SCOPED_TRACE(seconds);
        EXPECT_NEAR(calendar.date(calendar.components(Date{seconds})).secondsSince1970, seconds, 1e-6);
    }
    // Components carry no offset, so the second pass of a repeated hour reads
    // back as the first.
    EXPECT_EQ(calendar.date(calendar.components(Date{1792890000})).secondsSince1970, 1792890000 - 3600);
}

// The final check traces an ambiguous time. 1792889999 is 02:59:59 summer time, so 1799 seconds
// earlier is 02:30:00 summer time, the first of the two 02:30s.
TEST(Calendar, DateOfComponentsNormalisesAndHonoursNanoseconds) {
    struct Case {
        const char* label;
        DateComponents input;
        DateComponents expected;  // weekday and nanosecond checked too
    };
    // Out-of-range fields carry into the next unit either way. 23:61 on 31 January becomes 00:01
    // on 1 February. Month 13 of 2024 is January 2025. Day 0 of March 2024 is 29 February, since
    // 2024 is leap. Second -1 borrows back into 2023, and 1.5e9 ns carries one second. The skipped
    // 02:30 is read at the +1 winter offset, i.e. 01:30 UTC, which shows as 03:30 summer time. The
    // input weekday is given as 0 and recomputed.
    const Case cases[] = {
        {"minute 61 rolls into the next day", {2024, 1, 31, 23, 61, 0, 0, 0}, {2024, 2, 1, 0, 1, 0, 0, 5}},
        {"month 13 is next January", {2024, 13, 1, 0, 0, 0, 0, 0}, {2025, 1, 1, 0, 0, 0, 0, 4}},
        {"day 0 is the last of the previous month",
         {2024, 3, 0, 12, 0, 0, 0, 0},
         {2024, 2, 29, 12, 0, 0, 0, 5}},
        {"negative seconds borrow", {2024, 1, 1, 0, 0, -1, 0, 0}, {2023, 12, 31, 23, 59, 59, 0, 1}},
        {"nanoseconds beyond a second carry",
         {2024, 1, 1, 0, 0, 0, 1'500'000'000, 0},
         {2024, 1, 1, 0, 0, 1, 500'000'000, 2}},
        {"skipped wall time reads with the winter offset",
         {2026, 3, 29, 2, 30, 0, 0, 0},
         {2026, 3, 29, 3, 30, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Calendar calendar = paris();
        expectComponents(calendar.components(calendar.date(c.input)), c.expected);
    }
    // A wall time that occurs twice means its first occurrence (summer time).
    EXPECT_DOUBLE_EQ(paris().date({2026, 10, 25, 2, 30, 0, 0, 0}).secondsSince1970, 1792889999 - 1799);
}

TEST(Calendar, StartOfDayAndSecondsOfDay) {
    // Paris on the day summer time starts: midnight is still winter time.
    const Date noon{1774778400};  // 2026-03-29 12:00 CEST
    // Midnight was at +1 and noon is at +2, so startOfDay lies 11 real hours (39,600 s) before
    // noon.
    EXPECT_DOUBLE_EQ(paris().startOfDay(noon).secondsSince1970, 1774738800);
    // secondsOfDay counts wall-clock time since midnight, 12 h plus the 184.5 s added, not the 11
    // h actually elapsed.
    EXPECT_DOUBLE_EQ(paris().secondsOfDay(noon.adding(3 * 60 + 4.5)), 12 * 3600 + 184.5);
    EXPECT_EQ(paris().hour(noon), 12);

    // Sao Paulo skipped its midnight in 2018: the day starts at 01:00.
    const Calendar saoPaulo = *Calendar::inTimeZone("America/Sao_Paulo");
    // 1541300400 is exactly 12 hours before 1541343600. With midnight skipped, the day's first
    // wall time is 01:00, and startOfDay returns that instead of failing.
    EXPECT_DOUBLE_EQ(saoPaulo.startOfDay(Date{1541343600}).secondsSince1970, 1541300400);
}

TEST(Calendar, DaysInMonthNormalisesTheMonth) {
    struct Case {
        int year, month, days;
    };
    // Months outside 1–12 move the year. For 2023 month 14 that is February 2024, and 2025 month
    // -10 steps back through December 2024 (month 0) to February 2024. 2100 is not leap and 2000
    // is, under the 400-year rule; year 0 is leap in the proleptic calendar. INT_MIN must
    // normalise to April without overflowing.
    const Case cases[] = {
        {2024, 2, 29},
        {2100, 2, 28},
        {2000, 2, 29},
        {2023, 2, 28},
        {2024, 4, 30},
        {2024, 12, 31},
        {2024, 13, 31},                               // January 2025
        {2024, 0, 31},                                // December 2023
        {2023, 14, 29},                               // February 2024
        {2025, -10, 29},                              // February 2024
        {0, 2, 29},                                   // 1 BC, proleptic
        {2024, std::numeric_limits<int>::min(), 30},  // April, far back
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utc().daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
}

TEST(Calendar, CurrentFollowsTheTimeZoneAtEachCall) {
    struct Case {
        const char* tz;
        int hourAtSummerNoonUTC;  // 2026-03-29 12:00 UTC
    };
    // At 2026-03-29 12:00 UTC, Paris has just moved to +2 and New York is at -4, giving 14 and 8.
    // EST5 is a fixed -5, and Kolkata's +5:30 gives hour 17. A leading colon, a POSIX rule string
    // and an absolute zoneinfo path are all accepted, and an empty TZ reads as UTC.
    const Case cases[] = {
        {"Europe/Paris", 14},
        {"Asia/Tokyo", 21},
        {":America/New_York", 8},
        {"", 12},                            // empty TZ is UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", 14},  // a POSIX rule, left to the C library
        {"EST5", 7},
        {"/usr/share/zoneinfo/Asia/Kolkata", 17},
    };
    const Date date{1774785600};
    // Made before TZ is touched; the checks still require it to follow every later TZ value, just
    // like a calendar fetched afresh.
    const Calendar calendar = Calendar::current();
    ScopedEnv tz("TZ", std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        tz.set(c.tz);
        EXPECT_EQ(calendar.hour(date), c.hourAtSummerNoonUTC);
        EXPECT_EQ(Calendar::current().components(date).hour, c.hourAtSummerNoonUTC);
    }
    tz.set("Europe/Paris");
    // timeZoneID reports the zone that TZ names.
    EXPECT_EQ(Calendar::current().timeZoneID(), "Europe/Paris");
}

// A TZ naming a file (":/etc/localtime" is a common setting) is followed as
// /etc/localtime is: a change of the file shows within a second.
TEST(Calendar, CurrentFollowsTheFileTZNamesWhenItChanges) {
    const TemporaryFolder folder;
    const std::string file = folder / "localtime";
    // The link is made under a side name and renamed over the file, so the file is replaced in one
    // step and is never missing while a read happens.
    const auto pointAt = [&](const std::string& zone) {
        const std::string next = folder / "localtime.next";
        ASSERT_EQ(symlink(("/usr/share/zoneinfo/" + zone).c_str(), next.c_str()), 0);
        ASSERT_EQ(rename(next.c_str(), file.c_str()), 0);
    };
    ScopedEnv tz("TZ", std::nullopt);
    // Runs once with TZ as the bare path and once with a leading colon; both forms must track the
    // file.
    for (const std::string prefix : {"", ":"}) {
        pointAt("Europe/Paris");
        tz.set(prefix + file);
        EXPECT_EQ(Calendar::current().timeZoneID(), "Europe/Paris") << prefix;
        pointAt("Asia/Tokyo");
        // waitUntil gives up after 2 seconds, and the new zone must show before then.
        EXPECT_TRUE(waitUntil([] { return Calendar::current().timeZoneID() == "Asia/Tokyo"; }, 2)) << prefix;
        // Tokyo's +9 turns 12:00 UTC into 21.
        EXPECT_EQ(Calendar::current().hour(Date{1774785600}), 21) << prefix;
    }
}

TEST(Calendar, FixedZones) {
    // An unknown name and an empty name both give no calendar. For current(), by contrast, an
    // empty TZ means UTC.
    EXPECT_FALSE(Calendar::inTimeZone("Mars/Olympus_Mons"));
    EXPECT_FALSE(Calendar::inTimeZone(""));
    ASSERT_TRUE(Calendar::inTimeZone("UTC"));
    EXPECT_EQ(utc().timeZoneID(), "UTC");
    ScopedEnv tz("TZ", "Asia/Tokyo");
    // A fixed calendar ignores TZ: Paris stays at +2, hour 14, while TZ says Tokyo.
    EXPECT_EQ(paris().hour(Date{1774785600}), 14);  // unaffected by TZ
}

TEST(Calendar, OutlandishInputDoesNotCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double seconds : {nan, inf, -inf}) {
        // NaN and both infinities map to default-constructed components.
        expectComponents(paris().components(Date{seconds}), DateComponents{});
    }
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    // Every field is set to INT_MAX or to INT_MIN. Only that date, components and startOfDay
    // return is checked; no values are expected.
    for (const DateComponents& c : {DateComponents{big, big, big, big, big, big, big, 0},
                                    DateComponents{small, small, small, small, small, small, small, 0}}) {
        const Date date = paris().date(c);
        (void)paris().components(date);
        (void)paris().startOfDay(date);
    }
    SUCCEED();
}

TEST(Calendar, ZoneIDFromZoneinfoPath) {
    struct Case {
        const char* path;
        const char* id;
    };
    // The ID is the part after the zoneinfo folder, with a posix/ or right/ subfolder dropped,
    // even when the path is relative. A path outside any zoneinfo folder, or an empty path, yields
    // an empty ID.
    const Case cases[] = {
        {"/usr/share/zoneinfo/Europe/Paris", "Europe/Paris"},
        {"../usr/share/zoneinfo/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
        {"/usr/share/zoneinfo/posix/Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/right/UTC", "UTC"},
        {"/etc/zones/Paris", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calendar::zoneIDFromZoneinfoPath(c.path), c.id) << c.path;
    }
}

}  // namespace
}  // namespace kit
