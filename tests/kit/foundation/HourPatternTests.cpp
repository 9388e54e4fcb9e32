/*
 * Tests that HourPattern picks a 12- or 24-hour pattern per locale, turns POSIX locale names into
 * ICU locale IDs, and caches the pattern for the current locale. That cache is dropped only by
 * invalidate() or by a locale-change notification. Each check reads the hour cycle from whether a
 * day-period field is present.
 */
#include <gtest/gtest.h>

#include "kit/foundation/HourPattern.h"
#include "kit/foundation/NotificationCenter.h"
#include "tests/support/ScopedEnv.h"

namespace kit {
namespace {

using tindrel::testing::ScopedEnv;

// A pattern counts as twelve-hour when it contains the letter 'a', the day-period field of date
// patterns.
bool hasDayPeriod(const std::string& pattern) {
    return pattern.find('a') != std::string::npos;
}

TEST(HourPattern, ForLocaleGivesTheLocalesHourCycle) {
    struct Case {
        const char* locale;
        bool twelveHour;
    };
    // The first three locales expect a 24-hour clock and the last three a 12-hour one.
    const Case cases[] = {{"de_DE", false}, {"fr_FR", false}, {"en_GB", false},
                          {"en_US", true},  {"en_AU", true},  {"en_US_POSIX", true}};
    for (const auto& c : cases) {
        const std::string pattern = HourPattern::forLocale(c.locale);
        EXPECT_FALSE(pattern.empty()) << c.locale;
        EXPECT_EQ(hasDayPeriod(pattern), c.twelveHour) << c.locale << ": " << pattern;
    }
    // Nonsense still gets an answer or nothing, never a crash.
    (void)HourPattern::forLocale("");
    (void)HourPattern::forLocale("@@@.x_y-z");
}

TEST(HourPattern, PosixLocaleNamesBecomeIcuIds) {
    struct Case {
        const char* posix;
        const char* icu;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "de_DE"},   {"de_DE.UTF-8@euro", "de_DE"}, {"sr_RS@latin", "sr_RS"},
        {"en_US", "en_US"},         {"C", "en_US_POSIX"},          {"POSIX", "en_US_POSIX"},
        {"C.UTF-8", "en_US_POSIX"}, {"", "en_US_POSIX"},
    };
    for (const auto& c : cases) EXPECT_EQ(HourPattern::icuLocaleID(c.posix), c.icu) << c.posix;
}

TEST(HourPattern, CurrentFollowsTheEnvironmentOnlyAfterInvalidation) {
    // The test program never calls setlocale, so its LC_TIME locale is "C"
    // and the environment decides, LC_ALL first.
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv time("LC_TIME", "de_DE.UTF-8");
    ScopedEnv lang("LANG", "en_US.UTF-8");
    // Invalidating first drops any pattern cached earlier, so LC_TIME (de_DE) decides here and the
    // pattern is 24-hour; LANG is outranked by LC_TIME.
    HourPattern::invalidate();
    EXPECT_FALSE(hasDayPeriod(HourPattern::current()));

    all.set("en_US.UTF-8");
    EXPECT_FALSE(hasDayPeriod(HourPattern::current())) << "cached until invalidated";
    HourPattern::invalidate();
    EXPECT_TRUE(hasDayPeriod(HourPattern::current()));

    // With LC_ALL cleared, LC_TIME decides again; the notification on the shared center must drop
    // the cached 12-hour pattern.
    all.set(std::nullopt);
    NotificationCenter::shared().post(kLocaleDidChange);
    EXPECT_FALSE(hasDayPeriod(HourPattern::current())) << "a locale change notification invalidates";

    time.set(std::nullopt);
    // With LC_ALL and LC_TIME both unset only LANG (en_US) remains, so the pattern turns 12-hour.
    HourPattern::invalidate();
    EXPECT_TRUE(hasDayPeriod(HourPattern::current())) << "LANG is the last resort";
    // Keeps this test's cached pattern from carrying into later tests.
    HourPattern::invalidate();
}

}  // namespace
}  // namespace kit
