#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/WolvaneRenderer.h"
#include "tests/support/ScopedEnv.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

constexpr double kPi = std::numbers::pi;

using Shown = tindrel::testing::Shown<WolvaneRenderer>;
using Branch = std::vector<WolvaneRenderer::BranchSegment>;

struct Branches {
    Branch hour, minute, second;
};

Branches branchesOf(const WolvaneRenderer& r) {
    return {r.testing().hourBranches, r.testing().minuteBranches, r.testing().secondBranches};
}

// What a renderer of `size` grows at `at` when it starts there.
Branches fresh(kit::Date at, kit::Size size) {
    Shown shown(at, size);
    return branchesOf(*shown.renderer);
}

bool near(const kit::Color& a, const kit::Color& b) {
    return std::fabs(a.red - b.red) < 1.5 / 255 && std::fabs(a.green - b.green) < 1.5 / 255 &&
           std::fabs(a.blue - b.blue) < 1.5 / 255;
}

}  // namespace

TEST(WolvaneRenderer, BranchStartsWithOneStraightStrokeAndNarrowsAsItGoes) {
    for (const double seed : {1.0, 3000010.0, 107330.0, 1129402.0}) {
        for (const int complexity : {1, 5, 7}) {
            const Branch branch = WolvaneRenderer::generateBranch(seed, 200, complexity);
            ASSERT_FALSE(branch.empty());
            EXPECT_LE(int(branch.size()), complexity);
            const auto& first = branch.front();
            EXPECT_EQ(first.x1, 0);
            EXPECT_EQ(first.y1, 0);
            EXPECT_NEAR(first.x2, 0, 1e-12);
            EXPECT_DOUBLE_EQ(first.y2, -200) << "points along -y";
            EXPECT_EQ(first.thickness, 1);
            EXPECT_DOUBLE_EQ(first.endDistance, 200);
            for (std::size_t i = 1; i < branch.size(); ++i) {
                const auto& s = branch[i];
                const auto& before = branch[i - 1];
                EXPECT_EQ(s.x1, before.x2) << "pieces join";
                EXPECT_EQ(s.y1, before.y2);
                EXPECT_LT(s.thickness, before.thickness);
                const double length = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
                const double previous = std::hypot(before.x2 - before.x1, before.y2 - before.y1);
                EXPECT_GE(length, 1);
                EXPECT_LT(length, 0.93 * previous);
                EXPECT_GT(length, 0.59 * previous);
                EXPECT_DOUBLE_EQ(s.startDistance, std::hypot(s.x1, s.y1));
                EXPECT_DOUBLE_EQ(s.endDistance, std::hypot(s.x2, s.y2));
                EXPECT_EQ(s.depth, before.depth - 1);
                // No turn of more than half a radian.
                const double turn = std::atan2(s.y2 - s.y1, s.x2 - s.x1) -
                                    std::atan2(before.y2 - before.y1, before.x2 - before.x1);
                EXPECT_LE(std::fabs(std::remainder(turn, 2 * kPi)), 0.5 + 1e-12);
            }
            EXPECT_EQ(first.depth, complexity);
        }
    }
    // Nothing to grow.
    EXPECT_TRUE(WolvaneRenderer::generateBranch(1, 0.99, 5).empty());
    EXPECT_TRUE(WolvaneRenderer::generateBranch(1, 200, 0).empty());
    EXPECT_TRUE(WolvaneRenderer::generateBranch(1, 200, -3).empty());
    EXPECT_TRUE(WolvaneRenderer::generateBranch(1, NAN, 5).empty());
    // A branch stops once its next piece would be shorter than a point.
    EXPECT_EQ(WolvaneRenderer::generateBranch(1, 1.02, 6).size(), 1u);
}

TEST(WolvaneRenderer, SeedsTakeInEveryCoarserUnit) {
    EXPECT_EQ(WolvaneRenderer::hourSeed(0), 1);
    EXPECT_EQ(WolvaneRenderer::hourSeed(15), 15 * 1000003 + 1);
    EXPECT_EQ(WolvaneRenderer::minuteSeed(10, 30), (10 * 60 + 30) * 10007 + 2);
    EXPECT_EQ(WolvaneRenderer::secondSeed(23, 59, 59), ((23 * 60 + 59) * 60 + 59) * 31 + 3);
    EXPECT_NE(WolvaneRenderer::minuteSeed(10, 30), WolvaneRenderer::minuteSeed(11, 30));
    EXPECT_NE(WolvaneRenderer::secondSeed(10, 30, 15), WolvaneRenderer::secondSeed(11, 30, 15));
    EXPECT_NE(WolvaneRenderer::secondSeed(10, 30, 15), WolvaneRenderer::secondSeed(10, 31, 15));
}

TEST(WolvaneRenderer, FirstTickGrowsAllThreeBranchesAtTheirLengths) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
    const WolvaneRenderer& r = *shown.renderer;
    const double base = 800 * 0.4;
    EXPECT_EQ(r.testing().lastBaseLength, base);
    EXPECT_EQ(r.testing().hourBranches,
              WolvaneRenderer::generateBranch(WolvaneRenderer::hourSeed(10), 0.65 * base, 5));
    EXPECT_EQ(r.testing().minuteBranches,
              WolvaneRenderer::generateBranch(WolvaneRenderer::minuteSeed(10, 8), 0.85 * base, 6));
    EXPECT_EQ(r.testing().secondBranches,
              WolvaneRenderer::generateBranch(WolvaneRenderer::secondSeed(10, 8, 42), base, 7));
}

// The branch of a moment is the same every time that moment comes back, here
// after other seconds, minutes and hours and on another day.
TEST(WolvaneRenderer, SameMomentGrowsTheSameBranchesWheneverItComesBack) {
    Shown shown(FixedClocks::utc(10, 8, 42), {800, 800});
    WolvaneRenderer& r = *shown.renderer;
    const Branches first = branchesOf(r);
    const kit::Date later[] = {FixedClocks::utc(10, 8, 43), FixedClocks::utc(10, 9, 42),
                               FixedClocks::utc(11, 8, 42), FixedClocks::utc(22, 8, 42)};
    for (const kit::Date date : later) {
        r.tick(date);
        EXPECT_NE(r.testing().secondBranches, first.second);
    }
    r.tick(FixedClocks::utc(10, 8, 42).adding(86400));  // the next day
    EXPECT_EQ(r.testing().hourBranches, first.hour);
    EXPECT_EQ(r.testing().minuteBranches, first.minute);
    EXPECT_EQ(r.testing().secondBranches, first.second);
}

TEST(WolvaneRenderer, OnlyTheBranchWhoseValueChangedIsRegrown) {
    Shown shown(FixedClocks::utc(10, 8, 59, 500'000'000), {800, 800});
    WolvaneRenderer& r = *shown.renderer;
    const Branches before = branchesOf(r);
    // Within the second: the shape stays while the angle moves on.
    r.tick(FixedClocks::utc(10, 8, 59, 900'000'000));
    EXPECT_EQ(r.testing().secondBranches, before.second);
    // The next second is a new minute too.
    r.tick(FixedClocks::utc(10, 9, 0));
    EXPECT_EQ(r.testing().hourBranches, before.hour);
    EXPECT_NE(r.testing().minuteBranches, before.minute);
    EXPECT_NE(r.testing().secondBranches, before.second);
    const Branches expected = fresh(FixedClocks::utc(10, 9, 0), {800, 800});
    EXPECT_EQ(r.testing().minuteBranches, expected.minute);
    EXPECT_EQ(r.testing().secondBranches, expected.second);
    // A second later: only the second branch.
    r.tick(FixedClocks::utc(10, 9, 1));
    EXPECT_EQ(r.testing().hourBranches, before.hour);
    EXPECT_EQ(r.testing().minuteBranches, expected.minute);
    EXPECT_NE(r.testing().secondBranches, expected.second);
}

// A jump that keeps the minute and second (a clock change, a preview resumed
// after whole hours, a new time zone) still regrows the minute and second
// branches: they are the new hour's, never the previous hour's.
TEST(WolvaneRenderer, JumpThatKeepsTheMinuteRegrowsFromTheWholeSeed) {
    const struct {
        kit::Date from, to;
    } jumps[] = {
        {FixedClocks::utc(10, 30, 15), FixedClocks::utc(11, 30, 15)},
        {FixedClocks::utc(10, 30, 15), FixedClocks::utc(3, 30, 15)},
        {FixedClocks::utc(22, 0, 0), FixedClocks::utc(10, 0, 0)},
    };
    for (const auto& jump : jumps) {
        Shown shown(jump.from, {800, 800});
        WolvaneRenderer& r = *shown.renderer;
        const Branches before = branchesOf(r);
        r.tick(jump.to);
        const Branches expected = fresh(jump.to, {800, 800});
        EXPECT_NE(expected.minute, before.minute);
        EXPECT_EQ(r.testing().hourBranches, expected.hour);
        EXPECT_EQ(r.testing().minuteBranches, expected.minute);
        EXPECT_EQ(r.testing().secondBranches, expected.second);
    }

    // The same jump through a change of time zone.
    Shown shown(FixedClocks::utc(10, 30, 15), {800, 800});
    Branches berlin;
    {
        const tindrel::testing::ScopedEnv zone("TZ", "Europe/Berlin");  // UTC+1 in December
        shown.renderer->tick(FixedClocks::utc(10, 30, 15));
        berlin = branchesOf(*shown.renderer);
    }
    EXPECT_EQ(berlin.minute, fresh(FixedClocks::utc(11, 30, 15), {800, 800}).minute);
    EXPECT_EQ(berlin.second, fresh(FixedClocks::utc(11, 30, 15), {800, 800}).second);
}

TEST(WolvaneRenderer, ResizeRegrowsEveryBranchAtItsNewLength) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
    shown.host->setContentSize({500, 500});
    shown.renderer->layoutIfNeeded();
    shown.renderer->tick(FixedClocks::utc(10, 8, 42));
    const WolvaneRenderer& r = *shown.renderer;
    EXPECT_EQ(r.testing().lastBaseLength, 200);
    EXPECT_DOUBLE_EQ(r.testing().hourBranches.front().endDistance, 0.65 * 200);
    EXPECT_DOUBLE_EQ(r.testing().minuteBranches.front().endDistance, 0.85 * 200);
    EXPECT_DOUBLE_EQ(r.testing().secondBranches.front().endDistance, 200);
}

TEST(WolvaneRenderer, TinyAndEmptyViews) {
    // Short side 3: the hour branch would be 0.78 long and is not grown; the
    // minute branch, 1.02, is one piece.
    Shown tiny(FixedClocks::utc(3, 0, 0), {3, 10});
    EXPECT_TRUE(tiny.renderer->testing().hourBranches.empty());
    EXPECT_EQ(tiny.renderer->testing().minuteBranches.size(), 1u);
    EXPECT_FALSE(tiny.renderer->testing().secondBranches.empty());
    tiny.frameAfter(1.0 / 60);

    Shown empty(FixedClocks::utc(3, 0, 0), {0, 0});
    empty.frameAfter(1.0 / 60);
    EXPECT_TRUE(empty.renderer->testing().hourBranches.empty());
    EXPECT_TRUE(empty.renderer->testing().secondBranches.empty());
    EXPECT_FALSE(empty.renderer->layer()->contents());
}

TEST(WolvaneRenderer, HandsMoveContinuously) {
    const struct {
        kit::Date at;
        double hour, minute, second;  // degrees clockwise from twelve o'clock
    } cases[] = {
        {FixedClocks::utc(3, 0, 0), 90, 0, 0},
        {FixedClocks::utc(15, 0, 0), 90, 0, 0},
        {FixedClocks::utc(0, 0, 0), 0, 0, 0},
        {FixedClocks::utc(15, 30, 45, 500'000'000), 105.37916666666667, 184.55, 273},
        {FixedClocks::utc(10, 8, 42, 16'000'000), 304.35013333333333, 52.2016, 252.096},
    };
    for (const auto& c : cases) {
        const WolvaneRenderer::HandAngles a = WolvaneRenderer::handAngles(c.at);
        // Dates carry nanoseconds to about a tenth of a microsecond.
        EXPECT_NEAR(a.hour * 180 / kPi, c.hour, 1e-6);
        EXPECT_NEAR(a.minute * 180 / kPi, c.minute, 1e-6);
        EXPECT_NEAR(a.second * 180 / kPi, c.second, 1e-6);
    }
    // Three in the afternoon points where three at night does, with another branch.
    EXPECT_NE(fresh(FixedClocks::utc(15, 0, 0), {800, 800}).hour,
              fresh(FixedClocks::utc(3, 0, 0), {800, 800}).hour);
}

TEST(WolvaneRenderer, DrawsBranchesInTheInkOfTheTheme) {
    const struct {
        int hour;
        Theme theme;
    } cases[] = {{15, Theme::day}, {3, Theme::night}};
    for (const auto& c : cases) {
        // Hour branch to the right, minute and second straight up.
        Shown shown(FixedClocks::utc(c.hour, 0, 0), {400, 400});
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        const kit::Color ink = c.theme.foreground().cgColor();
        const kit::Color background = c.theme.background().cgColor();
        EXPECT_TRUE(near(image.pixel(2, 2), background)) << c.hour;
        EXPECT_TRUE(near(image.pixel(200 + 40, 200), ink)) << c.hour << " hour, right";
        EXPECT_TRUE(near(image.pixel(200, 200 - 40), ink)) << c.hour << " minute and second, up";
        EXPECT_TRUE(near(image.pixel(200 - 40, 200), background)) << c.hour;
        EXPECT_TRUE(near(image.pixel(200, 200 + 40), background)) << c.hour;
    }
}

// The drawing reads the theme as it is: the greys switch with the frame that
// turns it; only the layer behind fades.
TEST(WolvaneRenderer, ThemeFlipSwitchesTheDrawnGreysAtOnce) {
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {200, 200}, 1.0, 100);
    EXPECT_TRUE(near(shown.host->snapshot(kit::RenderMode::model()).pixel(2, 2),
                     Theme(Theme::day).background().cgColor()));
    shown.frameAfter(0.25);
    EXPECT_TRUE(near(shown.host->snapshot(kit::RenderMode::model()).pixel(2, 2),
                     Theme(Theme::night).background().cgColor()));
    EXPECT_TRUE(shown.renderer->layer()->isAnimating(kit::LayerProperty::backgroundColor, 100.25 + 0.49));
    EXPECT_FALSE(shown.renderer->layer()->isAnimating(kit::LayerProperty::backgroundColor, 100.25 + 0.5));
}

// A frame redraws only where the branches were and are: a good part of the
// view is not drawn again, and after seconds of frames that regrow the second
// branch the picture is exactly a whole redraw of the moment.
TEST(WolvaneRenderer, FramesRedrawOnlyAroundTheBranchesAndEqualAWholeRedraw) {
    for (const double scale : {1.0, 2.0}) {
        Shown shown(FixedClocks::utc(10, 8, 42, 900'000'000), {600, 300}, scale);
        shown.host->drawFrame(shown.clocks.media);
        constexpr int frames = 150;
        long long drawn = 0;
        for (int i = 1; i <= frames; ++i) {
            shown.frameAfter(i / 60.0);
            drawn += shown.host->drawFrame(shown.clocks.media).area();
        }
        const long long whole = static_cast<long long>(600 * scale) * static_cast<long long>(300 * scale);
        EXPECT_LT(drawn, whole * frames * 3 / 4) << scale;
        const kit::Image kept = shown.picture();
        EXPECT_EQ(tindrel::testing::firstDifferingPixel(kept, shown.redrawnWhole()), "") << scale;
    }
}

// The hour and minute branches come from a picture kept between frames and
// repainted only where they were and are: every frame, through the regrowth
// of the minute and hour branches and through seconds of slow drift, must
// equal the same moment redrawn whole, which paints all three itself.
TEST(WolvaneRenderer, EveryFrameEqualsAWholeRedrawOfItsMoment) {
    const struct {
        kit::Date start;
        int frames;
        double scale;
    } runs[] = {
        {FixedClocks::utc(10, 59, 59, 500'000'000), 60, 1.0},  // a new hour at frame 30
        {FixedClocks::utc(10, 59, 59, 500'000'000), 60, 2.0},
        {FixedClocks::utc(10, 8, 42), 240, 1.0},
    };
    for (const auto& run : runs) {
        Shown shown(run.start, {360, 240}, run.scale);
        for (int i = 1; i <= run.frames; ++i) {
            shown.frameAfter(i / 60.0);
            const kit::Image kept = shown.picture();
            ASSERT_EQ(tindrel::testing::firstDifferingPixel(kept, shown.redrawnWhole()), "")
                << "scale " << run.scale << ", frame " << i;
        }
    }
}

// On a full screen the branches run on past its edges, often on every side:
// that the pieces reach all over the view must not make a frame redraw it
// whole, when they cover a small part of it.
TEST(WolvaneRenderer, FullScreenFramesRedrawOnlyAroundTheBranchesWhereverTheyReach) {
    const kit::Size screen{1920, 1080};
    for (int minutes = 0; minutes < 12 * 60; minutes += 17) {
        Shown shown(FixedClocks::utc(minutes / 60, minutes % 60, 20), screen);
        shown.host->drawFrame(shown.clocks.media);
        shown.frameAfter(1.0 / 60);
        const long long drawn = shown.host->drawFrame(shown.clocks.media).area();
        EXPECT_LT(drawn, static_cast<long long>(screen.width * screen.height) / 2)
            << minutes / 60 << ":" << minutes % 60 << ":20";
    }
}
