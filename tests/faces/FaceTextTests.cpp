/*
 * Tests the writing of hours, the snapping of a text line's top, the registration of bundled
 * fonts, and the measuring and drawing of one line. HourFormat::string writes a minute of the day
 * in 24- or 12-hour form; uses24Hour keeps its answer until a locale-change notification is
 * posted.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "faces/BundledFonts.h"
#include "faces/FaceText.h"
#include "faces/HourFormat.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/BitmapContext.h"
#include "tests/support/ScopedEnv.h"

using namespace tindrel;

// Minutes wrap round the day: 1440 reads as 00:00 and −1 as 23:59. The 12-hour form has no leading
// zero, with midnight as 12 AM and noon as 12 PM.
TEST(HourFormat, WritesMinutesOfTheDay) {
    const struct {
        int minute;
        const char* h24;
        const char* h12;
    } cases[] = {
        {540, "09:00", "9:00 AM"},   {0, "00:00", "12:00 AM"},    {720, "12:00", "12:00 PM"},
        {1439, "23:59", "11:59 PM"}, {1440, "00:00", "12:00 AM"}, {-1, "23:59", "11:59 PM"},
        {30, "00:30", "12:30 AM"},   {1025, "17:05", "5:05 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HourFormat::string(c.minute, true), c.h24) << c.minute;
        EXPECT_EQ(HourFormat::string(c.minute, false), c.h12) << c.minute;
    }
}

TEST(HourFormat, FollowsTheLocaleAfterAChange) {
    {
        tindrel::testing::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
        kit::NotificationCenter::shared().post(kit::kLocaleDidChange);
        EXPECT_TRUE(HourFormat::uses24Hour());
        locale.set("en_US.UTF-8");
        // Changing the variable alone does not reach HourFormat; only the posted notification
        // makes it read the locale again.
        EXPECT_TRUE(HourFormat::uses24Hour()) << "cached until the locale changes";
        kit::NotificationCenter::shared().post(kit::kLocaleDidChange);
        EXPECT_FALSE(HourFormat::uses24Hour());
    }
    // Posted after the scoped variable is gone, so later tests do not keep the cached answer for
    // the German locale.
    kit::NotificationCenter::shared().post(kit::kLocaleDidChange);
}

// The baseline is the snapped top less 8: 20.0 − 8 = 12; a bottom of 10.0 puts the top exactly on
// device 40, which stays, giving 12 too.
TEST(FaceText, LineTopSnapsDownToADevicePixel) {
    kit::BitmapContext context({50, 50}, 2.0);
    // Box bottom at 10.3, height 10: top at device 40.6, snapped to 40 (user 20.0).
    EXPECT_DOUBLE_EQ(FaceText::snappedBaseline(context, {3, 10.3}, 10, 8), 12.0);
    EXPECT_DOUBLE_EQ(FaceText::snappedBaseline(context, {3, 10.0}, 10, 8), 12.0);
}

// Calling registerAll twice must not break lookup. Every bundled font is found by exactly its
// PostScript name; an unknown name finds nothing through kit::Font::named, yet bundledFont still
// returns a font at the requested size, under some other, non-empty name.
TEST(BundledFonts, RegisterOnceAndFindEveryFileStrictly) {
    BundledFonts::registerAll();
    BundledFonts::registerAll();
    for (const char* name :
         {BundledFonts::PostScriptName::commitMono500, BundledFonts::PostScriptName::instrumentCond75Bold,
          BundledFonts::PostScriptName::schibstedRegular, BundledFonts::PostScriptName::schibstedMedium,
          BundledFonts::PostScriptName::schibstedSemiBold}) {
        const auto font = kit::Font::named(name, 12);
        ASSERT_TRUE(font) << name;
        EXPECT_EQ(font->postScriptName(), name);
    }
    EXPECT_FALSE(kit::Font::named("NoSuchFont-Bold", 12));
    const kit::Font substitute = FaceText::bundledFont("NoSuchFont-Bold", 12);
    EXPECT_EQ(substitute.size(), 12);
    EXPECT_FALSE(substitute.postScriptName().empty());
    EXPECT_NE(substitute.postScriptName(), "NoSuchFont-Bold");
}

TEST(FaceText, LineMeasuresAndDraws) {
    const kit::Font font = FaceText::bundledFont(BundledFonts::PostScriptName::schibstedRegular, 20);
    const FaceText::Line line("10:08", font, kit::Color::black());
    EXPECT_GT(line.width, 0);
    // A line's height is the sum of its ascent, descent and leading.
    EXPECT_DOUBLE_EQ(line.height(), line.ascent + line.descent + line.leading);
    kit::BitmapContext context({100, 40}, 1.0);
    line.draw(context, {5, 5});
    // The scan stops at the first pixel more than half opaque; drawing black at (5, 5) must leave
    // at least one.
    bool ink = false;
    for (int y = 0; y < context.pixelHeight() && !ink; ++y)
        for (int x = 0; x < context.pixelWidth() && !ink; ++x) ink = context.pixel(x, y).alpha > 0.5;
    EXPECT_TRUE(ink);
}
