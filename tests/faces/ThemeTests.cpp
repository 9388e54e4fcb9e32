/*
 * Checks the day and night palettes, the hour at which each theme applies, the easing curve of the
 * fade, the second at which a fade begins, and the FaceContext that ThemeFade::context builds
 * during a fade, after it and when dimmed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "tests/support/UtcTime.h"

using namespace tindrel;
using tindrel::testing::at;
using tindrel::testing::utc;

TEST(Theme, PaletteOfRecord) {
    EXPECT_EQ(Theme(Theme::day).background(), (Theme::Color{241 / 255.0, 241 / 255.0, 241 / 255.0}));
    EXPECT_EQ(Theme(Theme::night).background(), (Theme::Color{10 / 255.0, 10 / 255.0, 10 / 255.0}));
    EXPECT_EQ(Theme(Theme::day).foreground(), (Theme::Color{26 / 255.0, 26 / 255.0, 26 / 255.0}));
    EXPECT_EQ(Theme(Theme::night).foreground(), (Theme::Color{1, 1, 1}));
    const Theme::Color c{0.5, 0.5, 0.5};
    EXPECT_NE(c, (Theme::Color{0.5, 0.5, std::nextafter(0.5, 1.0)}));
    EXPECT_EQ(c.cgColor().alpha, 1.0);
}

// Day covers hours 6 through 17. Every other hour, including −1, is night.
TEST(Theme, HourRule) {
    const struct {
        int hour;
        Theme::Value theme;
    } cases[] = {{5, Theme::night}, {6, Theme::day},    {17, Theme::day},  {18, Theme::night},
                 {0, Theme::night}, {23, Theme::night}, {-1, Theme::night}};
    for (const auto& c : cases) EXPECT_EQ(ThemeProvider::theme(c.hour), c.theme) << c.hour;
}

TEST(ThemeFade, EaseCurve) {
    EXPECT_EQ(ThemeFade::ease(0), 0.0);
    EXPECT_EQ(ThemeFade::ease(1), 1.0);
    // The curve rises fast and then flattens: a quarter of the way in it is already at about 0.41.
    EXPECT_NEAR(ThemeFade::ease(0.25), 0.408511, 1e-6);
    EXPECT_NEAR(ThemeFade::ease(0.5), 0.802403, 1e-6);
    EXPECT_NEAR(ThemeFade::ease(0.75), 0.960459, 1e-6);
}

// Only the first second of 06:00 or 18:00 starts a fade, whatever the nanoseconds within that
// second.
TEST(ThemeFade, StartsOnlyOnTheTurningSecond) {
    const struct {
        kit::Date date;
        bool starts;
    } cases[] = {
        {at(6, 0, 0), true},  {at(18, 0, 0), true}, {at(6, 0, 0, 700'000'000), true},
        {at(6, 0, 1), false}, {at(6, 1, 0), false}, {at(12, 0, 0), false},
        {at(0, 0, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ThemeFade::startsFade(c.date, utc()), c.starts);
}

TEST(ThemeFade, ContextDuringAndAfterTheFade) {
    const FaceContext morning = ThemeFade::context(at(6, 0, 0, 200'000'000), false, utc());
    EXPECT_EQ(morning.themeFrom, Theme::night);
    EXPECT_EQ(morning.themeTo, Theme::day);
    // Dates are doubles of seconds since 1970: sub-microsecond steps.
    EXPECT_NEAR(morning.themeProgress, ThemeFade::ease(0.4), 1e-6);
    EXPECT_EQ(morning.sizing, FaceContext::Sizing::proportional);
    EXPECT_EQ(morning.hairline, 0);
    EXPECT_FALSE(morning.uncovered.has_value());

    const FaceContext evening = ThemeFade::context(at(18, 0, 0, 200'000'000), false, utc());
    EXPECT_EQ(evening.themeFrom, Theme::day);
    EXPECT_EQ(evening.themeTo, Theme::night);

    const FaceContext settled = ThemeFade::context(at(6, 0, 0, 500'000'000), false, utc());
    EXPECT_EQ(settled.themeFrom, Theme::day);
    EXPECT_EQ(settled.themeTo, Theme::day);
    EXPECT_EQ(settled.themeProgress, 1.0);

    // When luminance is reduced there is no fade: the context shows the new theme at full
    // progress.
    const FaceContext dimmed = ThemeFade::context(at(6, 0, 0, 200'000'000), true, utc());
    EXPECT_EQ(dimmed.themeFrom, Theme::day);
    EXPECT_EQ(dimmed.themeTo, Theme::day);
    EXPECT_EQ(dimmed.themeProgress, 1.0);
    EXPECT_TRUE(dimmed.isLuminanceReduced);
}
