/*
 * Exercises ClockFaceView. It picks how often to redraw from the face's cadence, a fixed-theme
 * turn and dimming. From the date it builds the FaceContext, whose theme fade runs at six and
 * eighteen for the automatic theme, or over half a second after a fixed theme changes. Faces from
 * RecordingFace.h keep each Drawing they receive, so the tests read the size, scale and context
 * the view passed, or see that the face was never asked. Sizes and scales that cannot be drawn
 * never reach the face; at most the theme's background is filled.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "FaceFixture.h"
#include "RecordingFace.h"
#include "faces/ClockFaceView.h"

using namespace tindrel;
using tindrel::testing::at;
using tindrel::testing::Drawing;
using tindrel::testing::FrameFace;
using tindrel::testing::SecondFace;

namespace {

// Not-a-number and infinite values build the sizes and scales that the view must refuse to hand to
// a face.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

TEST(ClockFaceView, ScheduleByCadenceTurnAndDimming) {
    const kit::Date t = at(12, 0, 0);
    // A continuous face or a running turn asks for every frame; otherwise the view ticks. Dimming
    // overrides both, giving ticks in low-frequency mode.
    const struct {
        bool continuous;
        bool turning;
        bool dimmed;
        ClockFaceView::Schedule expected;
        ClockTickSchedule::Mode mode;
    } cases[] = {
        {false, false, false, ClockFaceView::Schedule::ticks, ClockTickSchedule::Mode::normal},
        {false, true, false, ClockFaceView::Schedule::everyFrame, ClockTickSchedule::Mode::normal},
        {true, false, false, ClockFaceView::Schedule::everyFrame, ClockTickSchedule::Mode::normal},
        {true, true, false, ClockFaceView::Schedule::everyFrame, ClockTickSchedule::Mode::normal},
        // Dimmed, every face is drawn on whole minutes and shows no fade.
        {true, false, true, ClockFaceView::Schedule::ticks, ClockTickSchedule::Mode::lowFrequency},
        {false, true, true, ClockFaceView::Schedule::ticks, ClockTickSchedule::Mode::lowFrequency},
    };
    for (const auto& c : cases) {
        ClockFaceView view = c.continuous
                                 ? ClockFaceView(std::make_shared<FrameFace>(), std::nullopt, Theme::day)
                                 : ClockFaceView(std::make_shared<SecondFace>(), std::nullopt, Theme::day);
        // setTheme returns true only when it starts a turn, here day to night, which keeps the
        // view drawing every frame until the turn ends.
        if (c.turning) {
            EXPECT_TRUE(view.setTheme(Theme::night, t));
        }
        view.isLuminanceReduced = c.dimmed;
        EXPECT_EQ(view.schedule(), c.expected) << c.continuous << c.turning << c.dimmed;
        EXPECT_EQ(view.tickMode(), c.mode) << c.continuous << c.turning << c.dimmed;
    }
}

TEST(ClockFaceView, TheAutomaticThemeFadesAtSixAndEighteen) {
    ClockFaceView view(std::make_shared<SecondFace>(), std::nullopt, std::nullopt);
    // The automatic fade lasts half a second from six and eighteen o'clock: 0.2 s in is 0.4 of the
    // way, eased, and from 0.5 s the new theme stands alone.
    const struct {
        kit::Date date;
        bool dimmed;
        Theme from, to;
        double progress;
    } cases[] = {
        {at(6, 0, 0, 200'000'000), false, Theme::night, Theme::day, ThemeFade::ease(0.4)},
        {at(18, 0, 0, 200'000'000), false, Theme::day, Theme::night, ThemeFade::ease(0.4)},
        {at(6, 0, 0, 500'000'000), false, Theme::day, Theme::day, 1},
        {at(6, 0, 0, 200'000'000), true, Theme::day, Theme::day, 1},
        {at(22, 8, 42), false, Theme::night, Theme::night, 1},
    };
    for (const auto& c : cases) {
        view.isLuminanceReduced = c.dimmed;
        const FaceContext context = view.themed(c.date);
        EXPECT_EQ(context.themeFrom, c.from);
        EXPECT_EQ(context.themeTo, c.to);
        EXPECT_NEAR(context.themeProgress, c.progress, 1e-6);
        EXPECT_EQ(context.isLuminanceReduced, c.dimmed);
    }
}

TEST(ClockFaceView, AFixedThemeChangeTurnsOverHalfASecond) {
    const kit::Date t = at(12, 0, 0);
    ClockFaceView view(std::make_shared<SecondFace>(), std::nullopt, Theme::day);
    EXPECT_TRUE(view.setTheme(Theme::night, t));
    // Progress is the eased share of the half second since the change: 0.1 s gives ease(0.2) and
    // 0.25 s gives ease(0.5). From 0.5 s the old theme is dropped and themeFrom turns to night.
    const struct {
        double after;
        Theme from;
        double progress;
    } cases[] = {
        {-0.1, Theme::day, 0},  // a frame dated before the change shows the old theme
        {0, Theme::day, 0},
        {0.1, Theme::day, ThemeFade::ease(0.2)},
        {0.25, Theme::day, ThemeFade::ease(0.5)},
        {0.5, Theme::night, 1},
        {3, Theme::night, 1},
    };
    for (const auto& c : cases) {
        const FaceContext context = view.themed(t.adding(c.after));
        EXPECT_EQ(context.themeFrom, c.from) << c.after;
        EXPECT_EQ(context.themeTo, Theme::night) << c.after;
        EXPECT_NEAR(context.themeProgress, c.progress, 1e-6) << c.after;
        EXPECT_EQ(context.sizing, FaceContext::Sizing::proportional);
    }
    // Dimmed, the turn is not shown.
    view.isLuminanceReduced = true;
    EXPECT_EQ(view.themed(t.adding(0.1)).themeFrom, Theme::night);
}

TEST(ClockFaceView, TurnsStartOnlyBetweenFixedThemesAndEndWhenTheirTimerDoes) {
    const kit::Date t = at(12, 0, 0);
    ClockFaceView view(std::make_shared<SecondFace>(), std::nullopt, std::nullopt);
    // To and from the automatic theme: at once.
    EXPECT_FALSE(view.setTheme(Theme::day, t));
    EXPECT_FALSE(view.turn());
    EXPECT_FALSE(view.setTheme(Theme::day, t));
    EXPECT_FALSE(view.turn()) << "no change, no turn";

    // Only a change between two fixed themes starts a turn.
    EXPECT_TRUE(view.setTheme(Theme::night, t));
    ASSERT_TRUE(view.turn());
    // A second change within the turn starts from the theme it leaves.
    const kit::Date t2 = t.adding(0.2);
    EXPECT_TRUE(view.setTheme(Theme::day, t2));
    EXPECT_EQ(view.turn()->from, Theme::night);
    // endTurn is given the date its turn began and ends only a turn with that date, so the first
    // timer leaves the turn started at t2 running.
    view.endTurn(t);
    EXPECT_TRUE(view.turn()) << "the first timer finds a newer turn";
    view.endTurn(t2);
    EXPECT_FALSE(view.turn());

    EXPECT_TRUE(view.setTheme(Theme::night, t));
    // Going back to the automatic theme starts no turn; the 22:00 context then comes from the
    // clock's hour.
    EXPECT_FALSE(view.setTheme(std::nullopt, t.adding(0.1)));
    EXPECT_EQ(view.themed(at(22, 0, 0)).themeTo, Theme::night) << "automatic again";
    view.endTurn(t);
    EXPECT_FALSE(view.turn());
    view.endTurn(t);  // a timer with no turn left to end
}

TEST(ClockFaceView, DrawsWithAHairlineOfTwoDevicePixels) {
    auto face = std::make_shared<FrameFace>();
    ClockFaceView view(face, ClockFaceView::Screen{{47, 34, 0, 0}, 55}, Theme::night);
    kit::BitmapContext bitmap({100, 100}, 2);
    // The hairline stays two device pixels: 1 point at scale 2, 2 points at scale 1, two thirds of
    // a point at scale 3. The face is drawn at displayScale whatever scale the bitmap has.
    for (const double scale : {2.0, 1.0, 3.0}) {
        view.displayScale = scale;
        view.draw(bitmap, {100, 80}, at(12, 0, 0));
        ASSERT_FALSE(face->drawings.empty());
        const Drawing& d = face->drawings.back();
        EXPECT_DOUBLE_EQ(d.context.hairline, 2 / scale);
        EXPECT_EQ(d.scale, scale);
        EXPECT_EQ(d.size, (kit::Size{100, 80}));
        EXPECT_FALSE(d.context.uncovered) << "the screen is kept, not drawn by";
        EXPECT_EQ(d.context.themeTo, Theme::night);
    }
    // The screen given at construction is handed back unchanged after drawing.
    EXPECT_EQ(view.screen(), (ClockFaceView::Screen{{47, 34, 0, 0}, 55}));
}

TEST(ClockFaceView, SizesAndScalesThatCannotBeDrawnAreNotAskedOfTheFace) {
    auto face = std::make_shared<FrameFace>();
    ClockFaceView view(face, std::nullopt, std::nullopt);
    kit::BitmapContext bitmap({10, 10}, 1);
    const struct {
        kit::Size size;
        double scale;
    } cases[] = {
        {{kNaN, 100}, 1}, {{100, kInfinity}, 1}, {{100, 100}, kNaN}, {{100, 100}, 0},
        {{100, 100}, -1}, {{1e7, 100}, 1},       {{9000, 100}, 2},   {{-5, 100}, 1},
    };
    // Each case goes through all three entry points: draw, prepare and warmUpPixels. 1e7 at scale
    // 1, and 9000 at scale 2 (18000 device pixels), are too large, while 8192 at scale 2 (16384)
    // passes the warm-up check below.
    for (const auto& c : cases) {
        view.displayScale = c.scale;
        view.draw(bitmap, c.size, at(12, 0, 0));
        ClockFaceView::prepare(*face, c.size, c.scale, std::nullopt, std::nullopt, at(12, 0, 0));
        EXPECT_FALSE(ClockFaceView::warmUpPixels(c.size, c.scale));
    }
    EXPECT_TRUE(face->drawings.empty());
}

TEST(ClockFaceView, SizesThatCannotBeDrawnStillShowTheBackground) {
    auto face = std::make_shared<SecondFace>();
    ClockFaceView view(face, std::nullopt, std::nullopt);
    const struct {
        kit::Size size;
        double scale;
    } cases[] = {
        {{kNaN, kNaN}, 1},           {{kNaN, 64}, 1},  {{1e6, 64}, 1},     {{64, 1e6}, 2}, {{1e6, 1e6}, 1},
        {{kInfinity, kInfinity}, 2}, {{9000, 100}, 2}, {{100, 100}, kNaN},
    };
    const struct {
        kit::Date date;
        Theme theme;
    } moments[] = {{at(12, 0, 0), Theme::day}, {at(22, 0, 0), Theme::night}};
    for (const auto& c : cases) {
        for (const auto& m : moments) {
            // The 40 x 30 context at scale 2 has 80 x 60 device pixels, so (0, 0), (79, 59) and
            // (40, 30) are two corners and the middle. The automatic theme's background is day at
            // noon and night at 22:00.
            kit::BitmapContext bitmap({40, 30}, 2);
            view.displayScale = c.scale;
            view.draw(bitmap, c.size, m.date);
            const kit::Color expected = m.theme.background().cgColor();
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{79, 59}, std::pair{40, 30}}) {
                const kit::Color pixel = bitmap.pixel(x, y);
                EXPECT_NEAR(pixel.red, expected.red, 0.5 / 255) << c.size.width << " x " << c.size.height;
                EXPECT_NEAR(pixel.blue, expected.blue, 0.5 / 255);
                EXPECT_EQ(pixel.alpha, 1)
                    << c.size.width << " x " << c.size.height << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_TRUE(face->drawings.empty()) << "the face itself is not asked";

    // A canvas smaller than the context is filled only as far as it reaches;
    // one of negative size not at all.
    kit::BitmapContext bitmap({40, 30}, 1);
    view.displayScale = 1;
    // With a NaN width and a height of 10, only the bottom ten of the 30 rows are filled, and the
    // fill still reaches column 39.
    view.draw(bitmap, {kNaN, 10}, at(12, 0, 0));
    EXPECT_EQ(bitmap.pixel(39, 29).alpha, 1) << "the bottom row, y up";
    EXPECT_EQ(bitmap.pixel(39, 19).alpha, 0);
    kit::BitmapContext untouched({40, 30}, 1);
    view.draw(untouched, {-5, kNaN}, at(12, 0, 0));
    EXPECT_EQ(untouched.pixel(20, 15).alpha, 0);
}

TEST(ClockFaceView, TheWarmUpDrawsOnceIntoABitmapRoundedUpToWholePixels) {
    const struct {
        kit::Size size;
        double scale;
        std::optional<kit::Size> pixels;
    } cases[] = {
        {{0.3, 100}, 2, kit::Size{1, 200}},
        {{0, 100}, 2, std::nullopt},
        {{100.2, 50}, 1, kit::Size{101, 50}},
        {{0.4, 0.4}, 2, kit::Size{1, 1}},
        {{0, 0}, 1, std::nullopt},
        {{8192, 8192}, 2, kit::Size{16384, 16384}},
    };
    // Pixels are the size times the scale, rounded up: 0.3 x 2 = 0.6 gives 1 and 100.2 gives 101.
    // A zero dimension gives no bitmap.
    for (const auto& c : cases) {
        EXPECT_EQ(ClockFaceView::warmUpPixels(c.size, c.scale), c.pixels) << c.size.width << " @ " << c.scale;
    }

    auto face = std::make_shared<SecondFace>();
    // prepare draws the face once with the context the view would use: hairline 2 / 2 = 1 here and
    // 2 at scale 1. The automatic theme at 6:00:00.2 is still fading from night.
    ClockFaceView::prepare(*face, {0.3, 100}, 2, std::nullopt, std::nullopt, at(6, 0, 0, 200'000'000));
    ClockFaceView::prepare(*face, {200, 100}, 1, std::nullopt, Theme::night, at(12, 0, 0));
    ASSERT_EQ(face->drawings.size(), 2u);
    const Drawing& automatic = face->drawings[0];
    EXPECT_EQ(automatic.size, (kit::Size{0.3, 100}));
    EXPECT_EQ(automatic.context.hairline, 1);
    EXPECT_EQ(automatic.context.themeFrom, Theme::night) << "the automatic theme, fading";
    EXPECT_EQ(automatic.context.themeTo, Theme::day);
    EXPECT_FALSE(automatic.context.isLuminanceReduced);
    const Drawing& fixed = face->drawings[1];
    EXPECT_EQ(fixed.context.hairline, 2);
    EXPECT_EQ(fixed.context.themeFrom, Theme::night);
    EXPECT_EQ(fixed.context.themeProgress, 1);
    EXPECT_EQ(fixed.context.sizing, FaceContext::Sizing::proportional);
}

TEST(ClockFaceView, MadeFromARegistryTypeItKeepsOneFace) {
    // A view made from a registry type builds its face once and returns the same object after
    // drawing. At 22:00 the automatic theme paints the night background.
    const std::optional<FaceType> type = FaceRegistry::face("quorlet");
    ASSERT_TRUE(type);
    ClockFaceView view(*type, std::nullopt, std::nullopt);
    EXPECT_EQ(view.cadence(), FaceCadence::continuous);
    ClockFace* const face = &view.face();
    kit::BitmapContext bitmap({50, 50}, 1);
    view.draw(bitmap, {50, 50}, at(22, 0, 0));
    EXPECT_EQ(&view.face(), face);
    EXPECT_TRUE(tindrel::testing::near(bitmap.pixel(0, 0), Theme(Theme::night).background().cgColor()));
}
