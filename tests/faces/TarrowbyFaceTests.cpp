/*
 * Checks TarrowbyFace step by step. Geometry derives sizes from the canvas, and Reading turns a
 * date into a day key, minute of day and hand angles. Cut places a minute against the block, Arc
 * names the marks the block covers, and markers turns these into 60 opacities. markers keeps
 * animation state between calls, so tests feed it dates in order; the Setting state clears chosen
 * marks and sends the pen away over frames. Rendered Pictures then check the pen, the hidden
 * marks, the fade after the block, still frames, theme colours and degenerate canvases.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "FaceFixture.h"
#include "faces/Accent.h"
#include "faces/TarrowbyFace.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// Expected since when there is no moment to count from: a still frame, or a block with equal ends.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The minute of the day, with its fraction, of a fixture time.
double minuteOf(int hour, int minute, double second = 0) {
    // 9:00:30 gives 540.5.
    return hour * 60.0 + minute + second / 60;
}

// Where the pen point of parameter `u` (the first main-line point at or after
// it) lies in a y-up drawing of `size` points.
kit::Point penPoint(TarrowbyFace& face, const std::string& dayKey, kit::Size size, double u) {
    const TarrowbyFace::Pen& pen = face.pen(dayKey);
    // Dial diameter as in Geometry, 0.8 of the smaller side over 0.9867, about 648.6 for 800
    // points. Pen points are fractions of it about the centre, and the scan relies on some param
    // being at or above u.
    const double d = std::min(size.width, size.height) * 0.8 / 0.9867;
    std::size_t j = 0;
    while (pen.params[j] < u) ++j;
    return {size.width / 2 + pen.points[j].x * d, size.height / 2 - pen.points[j].y * d};
}

}  // namespace

TEST(TarrowbyFace, GeometryForTheFixtureSizes) {
    const double d800 = 640 / 0.9867;
    const double d400 = 320 / 0.9867;
    const struct {
        kit::Size size;
        FaceContext context;
        double diameter, majorWidth, minorWidth, hourWidth, minuteWidth, secondWidth, hub, inner, pen;
    } cases[] = {
        {{800, 800}, settled(Theme::day), d800, 0.005 * d800, 0.002 * d800, 9, 7, 2, 24, 12, 0.0025 * d800},
        // Fixed points: the floors of 2, 1 and 1.5 points hold on a small dial.
        {{400, 400}, settled(Theme::day, kFixed), d400, 2, 1, 9, 7, 2, 24, 12, 1.5},
        // A 1-point hairline (2 pixels at scale 2) is the floor of every thin line.
        {{400, 400}, settled(Theme::day, kProportional, 1), d400, 0.005 * d400, 1, 4.5, 3.5, 1, 12, 6, 1},
    };
    for (const auto& c : cases) {
        const TarrowbyFace::Geometry g = TarrowbyFace::geometry(c.size, c.context);
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(g.centre, (kit::Point{c.size.width / 2, c.size.height / 2}));
        EXPECT_DOUBLE_EQ(g.diameter, c.diameter);
        EXPECT_DOUBLE_EQ(g.markOuterRadius, c.diameter / 2 - 0.00665 * c.diameter);
        EXPECT_DOUBLE_EQ(g.majorLength, 0.03 * c.diameter);
        EXPECT_DOUBLE_EQ(g.minorLength, 0.01335 * c.diameter);
        EXPECT_DOUBLE_EQ(g.majorWidth, c.majorWidth);
        EXPECT_DOUBLE_EQ(g.minorWidth, c.minorWidth);
        EXPECT_DOUBLE_EQ(g.hourLength, 0.275 * c.diameter);
        EXPECT_DOUBLE_EQ(g.hourWidth, c.hourWidth);
        EXPECT_DOUBLE_EQ(g.minuteLength, 0.325 * c.diameter);
        EXPECT_DOUBLE_EQ(g.minuteWidth, c.minuteWidth);
        EXPECT_DOUBLE_EQ(g.secondLength, 0.43335 * c.diameter);
        EXPECT_DOUBLE_EQ(g.secondWidth, c.secondWidth);
        EXPECT_DOUBLE_EQ(g.secondTail, 0.07 * c.diameter);
        EXPECT_DOUBLE_EQ(g.hubDiameter, c.hub);
        EXPECT_DOUBLE_EQ(g.innerDiameter, c.inner);
        EXPECT_DOUBLE_EQ(g.penWidth, c.pen);
    }
}

TEST(TarrowbyFace, ReadingOfAMoment) {
    const struct {
        kit::Date date;
        bool wholeMinute;
        std::string dayKey;
        double minuteOfDay, hour, minute, second;
    } cases[] = {
        {at(12, 0, 0), false, "2026-12-16", 720, 0, 0, 0},
        {at(9, 5, 30, 250'000'000), false, "2026-12-16", 545.5 + 0.25 / 60, 272.5, 33, 181.5},
        {at(9, 5, 30, 250'000'000), true, "2026-12-16", 545, 272.5, 30, 0},
        {at(23, 59, 0, 0, 5), false, "2026-12-5", 1439, 359.5, 354, 0},
    };
    for (const auto& c : cases) {
        const TarrowbyFace::Reading r = TarrowbyFace::reading(c.date, c.wholeMinute, utc());
        EXPECT_EQ(r.dayKey, c.dayKey);
        EXPECT_NEAR(r.minuteOfDay, c.minuteOfDay, 1e-9);
        EXPECT_NEAR(r.hour, c.hour, 1e-9);
        EXPECT_NEAR(r.minute, c.minute, 1e-9);
        EXPECT_NEAR(r.second, c.second, 1e-9);
    }
}

// Inside the block, since counts seconds from its start and progress is the elapsed fraction:
// 12:00 is 180 of 480 minutes, so 10800 s and 0.375. Outside, since counts from the last end and
// progress is 1, so 5:00 is 43200 s after 17:00. A still frame makes since infinite but keeps
// progress.
TEST(TarrowbyFace, CutAgainstTheBlock) {
    const struct {
        TarrowbyBlock block;
        double minute;
        bool still;
        bool inside;
        double since, progress;
    } cases[] = {
        {{540, 1020}, minuteOf(12, 0), false, true, 10800, 0.375},
        {{540, 1020}, minuteOf(12, 0), true, true, kInfinity, 0.375},
        {{540, 1020}, minuteOf(9, 0, 30), false, true, 30, 0.5 / 480},
        {{540, 1020}, minuteOf(18, 0), false, false, 3600, 1},
        {{540, 1020}, minuteOf(5, 0), false, false, 43200, 1},
        // Across midnight: 22:00 to 02:00.
        {{1320, 120}, minuteOf(1, 0), false, true, 10800, 0.75},
        {{1320, 120}, minuteOf(21, 0), false, false, 68400, 1},
        // Equal ends are the whole day, and never begin.
        {{600, 600}, minuteOf(12, 0), false, true, kInfinity, 1.0 / 12},
        // Ends outside the day are taken into it.
        {{540 + 1440, 1020 - 1440}, minuteOf(12, 0), false, true, 10800, 0.375},
    };
    for (const auto& c : cases) {
        TarrowbyFace face;
        face.block = c.block;
        const TarrowbyFace::Cut cut = face.cut(c.minute, c.still);
        SCOPED_TRACE(::testing::Message() << c.block.stored() << " at " << c.minute);
        EXPECT_EQ(cut.inside, c.inside);
        if (std::isinf(c.since)) {
            EXPECT_EQ(cut.since, c.since);
        } else {
            EXPECT_NEAR(cut.since, c.since, 1e-6);
        }
        EXPECT_NEAR(cut.progress, c.progress, 1e-12);
    }
}

// first rounds start/12 to a mark and wraps it into 0 to 59, so 1320 gives 110 and then 50. count
// follows the duration at 12 minutes a mark, 480/12 = 40, and equal ends take all 60.
TEST(TarrowbyFace, TheBlocksArcOfMarks) {
    const struct {
        TarrowbyBlock block;
        int first, count;
    } cases[] = {
        {{540, 1020}, 45, 40}, {{546, 1020}, 46, 40},  // 45.5 rounds away from zero
        {{545, 1020}, 45, 40},                         // 45.4
        {{0, 720}, 0, 60},     {{600, 600}, 50, 60},   // the whole day: every mark
        {{600, 605}, 50, 0},                           // under six minutes: no mark
        {{1320, 120}, 50, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TarrowbyFace::arc(c.block), (TarrowbyFace::Arc{c.first, c.count})) << c.block.stored();
    }
}

// Opacities run from 0, hidden, to 1, shown. At the block's start its marks fade out one after
// another from the first, and at its end they return in the same order.
TEST(TarrowbyFace, MarksOfTheBlockVanishOneByOneAndReturnInTheSameOrder) {
    TarrowbyFace face;
    const auto markersAt = [&](kit::Date date) {
        const TarrowbyFace::Reading r = TarrowbyFace::reading(date, false, utc());
        return face.markers(date, face.cut(r.minuteOfDay, false), false);
    };

    // Well into the block: 45 to 59 and 0 to 24 are gone.
    const auto noon = markersAt(at(12, 0, 0));
    for (int i = 0; i < 60; ++i) EXPECT_EQ(noon[i], i >= 25 && i < 45 ? 1 : 0) << i;

    // 0.4 s into the block the first 25 marks of the arc are fading. (A date
    // holds its fraction of a second to about 1e-7 s.)
    const auto starting = markersAt(at(9, 0, 0, 400'000'000));
    // For the first mark, 0.4 s enters the ease as 0.5; each later mark starts later, so opacity
    // rises along the arc.
    EXPECT_NEAR(starting[45], 1 - TarrowbyFace::Ease::value(0.5), 1e-6);
    EXPECT_NEAR(starting[45], 0.04, 0.005);
    for (int k = 1; k < 25; ++k) {
        const int i = (45 + k) % 60;
        EXPECT_GT(starting[i], starting[(45 + k - 1) % 60]) << i;
        EXPECT_LT(starting[i], 1) << i;
    }
    EXPECT_NEAR(starting[10], 1, 1e-5) << "the 26th mark has not begun";
    EXPECT_EQ(starting[30], 1) << "off the arc";

    // At the block's end they return in the same order.
    const auto ending = markersAt(at(17, 0, 0, 400'000'000));
    // The return mirrors the fade: the first mark is back to Ease(0.5) while the 26th is still
    // hidden.
    EXPECT_NEAR(ending[45], TarrowbyFace::Ease::value(0.5), 1e-6);
    EXPECT_NEAR(ending[10], 0, 1e-5);
    EXPECT_EQ(ending[30], 1);

    // A block with equal ends hides every mark all day, with no fade.
    face.block = {600, 600};
    for (const kit::Date date : {at(10, 0, 0, 100'000'000), at(3, 0, 0)}) {
        for (const double o : markersAt(date)) EXPECT_EQ(o, 0);
    }
}

TEST(TarrowbyFace, TheSettingStateClearsMarksOverFramesAndReturns) {
    TarrowbyFace face;
    const kit::Date start = at(20, 0, 0);  // outside the block: every mark shown
    int frame = -1;
    // Opacities from the latest frame run.
    std::array<double, 60> o{};
    // Frames at 60 Hz up to frame `last`.
    const auto runTo = [&](int last) {
        while (frame < last) {
            // Frame n falls n/60 s after start.
            const kit::Date date = start.adding(++frame / 60.0);
            const TarrowbyFace::Reading r = TarrowbyFace::reading(date, false, utc());
            o = face.markers(date, face.cut(r.minuteOfDay, false), false);
        }
    };
    face.setting = TarrowbyFace::Setting{{0, 30}};
    runTo(0);
    for (const double v : o) EXPECT_EQ(v, 1) << "the first frame only starts the clock";

    runTo(6);
    EXPECT_GT(o[0], 0);
    EXPECT_LT(o[0], 1);
    EXPECT_EQ(o[35], 1) << "neither on the arc nor cleared";
    EXPECT_NEAR(face.penAway(), 0.1 / 0.3, 1e-6);

    runTo(19);
    EXPECT_EQ(face.penAway(), 1) << "the pen is gone within 0.3 s";
    runTo(60);
    for (int i = 0; i < 60; ++i) {
        // The setting's marks 0 and 30, or the arc from 45 round to 24.
        const bool cleared = i == 0 || i == 30 || i >= 45 || i < 25;
        EXPECT_EQ(o[i], cleared ? 0 : 1) << i;
    }

    // Leaving the setting state brings everything back, then the face is idle.
    face.setting.reset();
    // One frame after reset the return is still running; by frame 130 it has finished, and takenAt
    // is cleared with it.
    runTo(61);
    EXPECT_TRUE(face.taken());
    EXPECT_LT(face.penAway(), 1);
    runTo(130);
    for (const double v : o) EXPECT_EQ(v, 1);
    EXPECT_FALSE(face.taken());
    EXPECT_FALSE(face.takenAt());
    EXPECT_EQ(face.penAway(), 0);
}

TEST(TarrowbyFace, ALongGapBetweenFramesMovesTheMarksOneStepOnly) {
    TarrowbyFace face;
    face.setting = TarrowbyFace::Setting{{30}};
    const TarrowbyFace::Cut outside = face.cut(minuteOf(20, 0), false);
    face.markers(at(20, 0, 0), outside, false);
    const auto o = face.markers(at(20, 0, 10), outside, false);
    // The 10 s gap advances mark 30 by only 0.05 s of its 0.8 s clearing, and its opacity is one
    // minus the eased value of that fraction.
    EXPECT_NEAR((*face.taken())[30], 0.05 / 0.8, 1e-12);
    EXPECT_NEAR(o[30], 1 - TarrowbyFace::Ease::value(0.05 / 0.8), 1e-12);
    // A date set back moves nothing.
    face.markers(at(19, 0, 0), outside, false);
    EXPECT_NEAR((*face.taken())[30], 0.05 / 0.8, 1e-12);

    // A still frame drops the animation at once.
    const auto still = face.markers(at(20, 0, 11), face.cut(minuteOf(20, 0), true), true);
    EXPECT_EQ(still[30], 1);
    EXPECT_FALSE(face.taken());
    EXPECT_EQ(face.penAway(), 0);
}

TEST(TarrowbyFace, PenRunsFromNineToTheProgressWhileTheBlockRuns) {
    TarrowbyFace face;
    const kit::Size size{800, 800};
    // A wide hairline makes the pen a solid 6 points to probe.
    const Picture noon(face, size, at(12, 0, 0), settled(Theme::day, kProportional, 6));
    const kit::Color red = Accent::red();
    for (const double u : {0.0, 0.1, 0.2, 0.3}) {
        const kit::Point p = penPoint(face, "2026-12-16", size, u);
        EXPECT_TRUE(near(noon.at(p.x, p.y), red, 3.0 / 255)) << u;
    }
    EXPECT_LT(penPoint(face, "2026-12-16", size, 0).x, 400 - 300) << "the line starts at nine o'clock";
    for (const double u : {0.45, 0.7}) {
        const kit::Point p = penPoint(face, "2026-12-16", size, u);
        EXPECT_TRUE(near(noon.at(p.x, p.y), background(Theme::day))) << u << " is beyond the progress";
    }
    // The marks of the arc are gone, those beyond it are there.
    const double d = 640 / 0.9867;
    // Halfway along a long mark: 0.00665 d in from the rim, then half of the 0.03 d length.
    const double markMiddle = d / 2 - 0.00665 * d - 0.015 * d;
    EXPECT_TRUE(near(noon.toward(90, markMiddle), background(Theme::day))) << "mark 15";
    EXPECT_TRUE(near(noon.toward(180, markMiddle), ink(Theme::day))) << "mark 30";
}

// 0.4 s after the block ends the pen is drawn at half alpha; by one second after, nothing of it is
// left.
TEST(TarrowbyFace, PenFadesOutAfterTheBlockEnds) {
    TarrowbyFace face;
    const kit::Size size{800, 800};
    const Picture ending(face, size, at(17, 0, 0, 400'000'000), settled(Theme::day, kProportional, 6));
    const kit::Point p = penPoint(face, "2026-12-16", size, 0.8);
    // The whole line at half alpha over the background, in one group.
    const kit::Color half = Accent::red().mix(background(Theme::day), 0.5);
    EXPECT_TRUE(near(ending.at(p.x, p.y), half, 3.0 / 255));

    const Picture later(face, size, at(17, 0, 1), settled(Theme::day, kProportional, 6));
    EXPECT_TRUE(near(later.at(p.x, p.y), background(Theme::day)));
}

// dimmed gives the still frame. At 0:20 the second hand points at 120 degrees only in the moving
// frame, while the hidden arc and the pen still show in the still one.
TEST(TarrowbyFace, AStillFrameHasNoSecondHandAndShowsTheSameBlock) {
    TarrowbyFace face;
    const kit::Size size{800, 800};
    const Picture moving(face, size, at(12, 0, 20), settled(Theme::day));
    const Picture still(face, size, at(12, 0, 20), dimmed(Theme::day));
    EXPECT_TRUE(near(moving.toward(120, 150), Accent::red(), 3.0 / 255));
    EXPECT_TRUE(near(still.toward(120, 150), background(Theme::day)));
    const double d = 640 / 0.9867;
    const double markMiddle = d / 2 - 0.00665 * d - 0.015 * d;
    EXPECT_TRUE(near(still.toward(90, markMiddle), background(Theme::day)));
    EXPECT_TRUE(near(still.toward(180, markMiddle), ink(Theme::day)));
    const kit::Point p = penPoint(face, "2026-12-16", size, 0.2);
    EXPECT_LT(still.at(p.x, p.y).green, 0.5) << "the pen";
}

TEST(TarrowbyFace, ColoursByThemeAndInTheFade) {
    TarrowbyFace face;
    // 6:00 lies outside the default block, long after its end, so these colour checks see no pen.
    expectDialColoursByThemeAndInTheFade(face, at(6, 0, 0));
    for (const Theme theme : {Theme::day, Theme::night}) {
        const Picture drawn(face, {400, 400}, at(6, 0, 0), settled(theme));
        EXPECT_TRUE(near(drawn.toward(45, 4.5), Accent::red(), 3.0 / 255)) << "the red disc";
    }
}

// Zero, NaN and 1e9 sizes may fill with background but draw nothing else.
TEST(TarrowbyFace, EmptyAndHugeCanvasesDrawNoMoreThanTheBackground) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    TarrowbyFace face;
    for (const kit::Size size :
         {kit::Size{0, 0}, kit::Size{0, 400}, kit::Size{1e9, 1e9}, kit::Size{nan, 10}}) {
        kit::BitmapContext bitmap({8, 8}, 1);
        face.draw(bitmap, size, 1, at(12, 0, 0), settled(Theme::day));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const kit::Color p = bitmap.pixel(x, y);
                EXPECT_TRUE(p.alpha == 0 || near(p, background(Theme::day)))
                    << size.width << " x " << size.height;
            }
    }
}

// A new face holds the default 540 to 1020 block and no Setting.
TEST(TarrowbyFace, StartsOnTheDefaultBlockAndNotBeingSet) {
    const TarrowbyFace face;
    EXPECT_EQ(face.block, (TarrowbyBlock{540, 1020}));
    EXPECT_FALSE(face.setting);
}
