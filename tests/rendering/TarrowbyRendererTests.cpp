#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "RendererFixture.h"
#include "faces/Accent.h"
#include "faces/TarrowbyFace.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "rendering/renderers/TarrowbyRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

constexpr double kPi = std::numbers::pi;

// A renderer in a 400-point window whose wall clock reads `at` at media time 0.
struct Shown {
    FixedClocks clocks;
    std::shared_ptr<TarrowbyRenderer> renderer;
    std::shared_ptr<kit::ManualViewHost> host;

    Shown(kit::Date at, TarrowbyBlock block, bool setup = false, std::set<int> clear = {}) {
        renderer = std::make_shared<TarrowbyRenderer>(clocks.provider(at), block);
        renderer->setupMode = setup;
        renderer->setupClearTicks = std::move(clear);
        host = kit::ManualViewHost::make({400, 400}, 1.0);
        host->setContentView(renderer);
        renderer->layoutIfNeeded();
    }

    // One frame `t` seconds after `at`; the animation clock reads the same time.
    void frame(double t) {
        clocks.media = t;
        host->fire(t);
    }

    const kit::Layer& mark(int i) const { return *renderer->testing().markerLayers[i]; }
};

// The mark's width after its transform: 1 for a whole bar, 0 for a gone one.
double markScale(const kit::Layer& mark) {
    const kit::Point p = mark.transform().apply({1, 0});
    return std::hypot(p.x, p.y);
}

bool onArc(int mark, int start, int count) {
    return (mark - start + 60) % 60 < count;
}

// How far the line turns about the dial centre (radians, clockwise positive
// on screen since pen y points down). Loops do not circle the centre, so they
// add nothing.
double winding(const std::vector<kit::Point>& points) {
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        double d = std::atan2(points[i].y, points[i].x) - std::atan2(points[i - 1].y, points[i - 1].x);
        if (d > kPi) d -= 2 * kPi;
        if (d < -kPi) d += 2 * kPi;
        total += d;
    }
    return total;
}

// Pen-space direction as a clock position in hours (0 at twelve, clockwise).
double clockHour(kit::Point p) {
    double hours = std::atan2(p.x, -p.y) * 6 / kPi;
    return hours < 0 ? hours + 12 : hours;
}

// Clock positions compared round the dial (11.99 is next to 0).
double hourGap(double a, double b) {
    return std::fabs(std::remainder(a - b, 12.0));
}

bool isAccent(const kit::Color& c) {
    const kit::Color red = Accent::red();
    return std::fabs(c.red - red.red) < 0.08 && std::fabs(c.green - red.green) < 0.08 &&
           std::fabs(c.blue - red.blue) < 0.08 && c.alpha > 0.9;
}

// Whether red pen ink lies near the rim at a clock position (hours), in a
// 400-point view whose dial centre is (200, 200).
bool redNearRim(const kit::Image& image, double hour) {
    const double fp = 0.8 * 400 / 0.9867;
    const double a = hour * kPi / 6;
    for (double r = 0.38 * fp; r <= 0.56 * fp; r += 0.5) {
        for (double da = -0.02; da <= 0.02; da += 0.005) {
            const int x = static_cast<int>(std::lround(200 + r * std::sin(a + da)));
            const int y = static_cast<int>(std::lround(200 - r * std::cos(a + da)));  // rows from the top
            if (isAccent(image.pixel(x, y))) return true;
        }
    }
    return false;
}

}  // namespace

TEST(TarrowbyRenderer, BlockArcRoundsToWholeMarks) {
    const struct {
        int start, end;
        int gapStart, gapCount;
    } cases[] = {
        {540, 1020, 45, 40},  // 09:00 to 17:00
        {545, 1020, 45, 40},  // 09:05: 45.4 marks in
        {546, 1020, 46, 40},  // 09:06: 45.5 rounds away from zero; 39.5 marks long likewise
        {540, 545, 45, 0},    // under six minutes clears nothing
        {540, 546, 45, 1},    // six minutes is half a mark, rounded up
        {1320, 120, 50, 20},  // over midnight
        {540, 540, 45, 60},   // equal ends: the whole day, every mark
        {0, 719, 0, 60},      // 59.9 marks: all of them
        {1435, 1439, 0, 0},   // 59.58 marks in wraps round to twelve o'clock
    };
    FixedClocks clocks;
    for (const auto& c : cases) {
        TarrowbyRenderer renderer(clocks.provider(FixedClocks::utc(12, 0, 0)), {c.start, c.end});
        EXPECT_EQ(renderer.testing().gapStartTick, c.gapStart) << c.start << "-" << c.end;
        EXPECT_EQ(renderer.testing().gapTickCount, c.gapCount) << c.start << "-" << c.end;
    }
}

TEST(TarrowbyRenderer, FirstFrameInsideTheWorkingDayShowsTheEndStateAtOnce) {
    Shown shown(FixedClocks::utc(12, 0, 0), TarrowbyBlock::defaultBlock);
    shown.frame(0);
    const auto& r = *shown.renderer;
    EXPECT_EQ(r.testing().blockActive, std::optional<bool>(true));
    EXPECT_TRUE(r.testing().transitionSettled);
    // Marks 45 to 59 and 0 to 24 are gone; the rest stand as bars toward the centre.
    for (int i = 0; i < 60; ++i) {
        const bool gone = i >= 45 || i <= 24;
        EXPECT_EQ(shown.mark(i).opacity(), gone ? 0.0 : 1.0) << i;
        EXPECT_NEAR(markScale(shown.mark(i)), gone ? 0.0 : 1.0, 1e-12) << i;
    }
    // The major mark at six o'clock points from the rim up to the centre.
    const kit::Point inward = shown.mark(30).transform().apply({-1, 0});
    EXPECT_NEAR(inward.x, 0, 1e-12);
    EXPECT_NEAR(inward.y, 1, 1e-12);

    // The day's line, cut after the last point reached by 3/8 of the block.
    EXPECT_EQ(r.testing().penPathDayKey, "2026-12-16");
    EXPECT_EQ(r.testing().penLayer.opacity(), 1.0);
    const auto pen = TarrowbyFace::generatePenWithLengths("2026-12-16", 540, 480);
    EXPECT_EQ(r.testing().penLayer.strokeEnd(), pen.lengths[*TarrowbyFace::lastPoint(0.375, pen.pen.params)]);
    EXPECT_NEAR(hourGap(clockHour(r.testing().penPoints.front()), 9), 0, 1e-9);

    // On screen: red along the rim from nine o'clock to just before twelve, none after.
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    EXPECT_TRUE(redNearRim(image, 9.3));
    EXPECT_TRUE(redNearRim(image, 10.5));
    EXPECT_TRUE(redNearRim(image, 11.7));
    EXPECT_FALSE(redNearRim(image, 0.5));
    EXPECT_FALSE(redNearRim(image, 3));
    EXPECT_FALSE(redNearRim(image, 8.7));
}

TEST(TarrowbyRenderer, MarksPointAtTheCentreFromTheFirstLayoutWhetherOrNotATickCameFirst) {
    // A host may tick a renderer before it first lays it out (a frame's
    // update before its layout), or lay out before any tick.
    for (const bool tickFirst : {false, true}) {
        FixedClocks clocks;
        auto renderer = std::make_shared<TarrowbyRenderer>(clocks.provider(FixedClocks::utc(12, 0, 0)),
                                                           TarrowbyBlock::defaultBlock);
        if (tickFirst) {
            clocks.media = 1;
            renderer->primeTheme(Theme::day);
            renderer->tickIfStale(0);
            ASSERT_EQ(renderer->testing().blockActive, std::optional<bool>(true));
        }
        auto host = kit::ManualViewHost::make({400, 400}, 1.0);
        host->setContentView(renderer);
        renderer->layoutIfNeeded();

        const double centre = renderer->testing().clockLayer.bounds().width() / 2;
        for (int i = 0; i < 60; ++i) {
            const kit::Layer& mark = *renderer->testing().markerLayers[i];
            // 09:00 to 17:00 at noon: marks 45 to 24 are gone once a tick has said so.
            const bool gone = tickFirst && (i >= 45 || i <= 24);
            EXPECT_NEAR(markScale(mark), gone ? 0.0 : 1.0, 1e-12) << i << (tickFirst ? " tick first" : "");
            if (gone) continue;
            const kit::Rect b = mark.bounds();
            const kit::Point outer = mark.parentFromLayer().apply({b.width(), b.height() / 2});
            const kit::Point inner = mark.parentFromLayer().apply({0, b.height() / 2});
            const double outward = std::atan2(outer.x - inner.x, outer.y - inner.y) * 180 / kPi;
            EXPECT_NEAR(std::remainder(outward - i * 6.0, 360.0), 0, 1e-6)
                << i << (tickFirst ? " tick first" : "");
            EXPECT_GT(std::hypot(outer.x - centre, outer.y - centre),
                      std::hypot(inner.x - centre, inner.y - centre))
                << i;
        }
    }
}

TEST(TarrowbyRenderer, InsideAndProgressFollowTheBlock) {
    const struct {
        int start, end;
        int hour, minute, second;
        bool inside;
        double progress;
    } cases[] = {
        {1320, 120, 21, 59, 59, false, 0},  // over midnight
        {1320, 120, 22, 0, 0, true, 0},
        {1320, 120, 23, 59, 30, true, 119.5 / 240},
        {1320, 120, 1, 59, 0, true, 239.0 / 240},
        {1320, 120, 2, 0, 0, false, 0},
        {540, 1020, 17, 0, 0, false, 0},           // the end minute is outside
        {540, 540, 12, 0, 0, true, 180.0 / 1440},  // equal ends: all day
        {540, 540, 8, 59, 0, true, 1439.0 / 1440},
    };
    for (const auto& c : cases) {
        const TarrowbyBlock block{c.start, c.end};
        Shown shown(FixedClocks::utc(c.hour, c.minute, c.second), block);
        shown.frame(0);
        const auto& r = *shown.renderer;
        SCOPED_TRACE(block.stored() + " at " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        EXPECT_EQ(r.testing().blockActive, std::optional<bool>(c.inside));
        EXPECT_EQ(r.testing().penLayer.opacity(), c.inside ? 1.0 : 0.0);
        for (int i = 0; i < 60; ++i) {
            const bool gone = c.inside && onArc(i, r.testing().gapStartTick, r.testing().gapTickCount);
            EXPECT_EQ(shown.mark(i).opacity(), gone ? 0.0 : 1.0) << i;
        }
        if (c.inside) {
            const auto pen = TarrowbyFace::generatePenWithLengths("2026-12-16", c.start, block.duration());
            const auto last = TarrowbyFace::lastPoint(c.progress, pen.pen.params);
            EXPECT_EQ(r.testing().penLayer.strokeEnd(), last ? pen.lengths[*last] : 0.0);
        }
    }
}

TEST(TarrowbyRenderer, LineSweepsTheBlockOnATwelveHourDial) {
    const struct {
        int start, end;
        double turns;
        double startHour;
    } cases[] = {
        {540, 1020, 2.0 / 3, 9},  // two thirds of a turn from nine o'clock
        {1320, 120, 1.0 / 3, 10},
        {0, 0, 2, 0},  // equal ends: two turns from twelve o'clock
    };
    FixedClocks clocks;
    for (const auto& c : cases) {
        auto renderer = std::make_shared<TarrowbyRenderer>(clocks.provider(FixedClocks::utc(12, 0, 0)),
                                                           TarrowbyBlock{c.start, c.end});
        renderer->setFrame({0, 0, 400, 400});
        renderer->layoutIfNeeded();
        renderer->tick(FixedClocks::utc(12, 0, 0));
        EXPECT_NEAR(winding(renderer->testing().penPoints) / (2 * kPi), c.turns, 0.01) << c.start;
        EXPECT_NEAR(hourGap(clockHour(renderer->testing().penPoints.front()), c.startHour), 0, 1e-9)
            << c.start;
    }
}

TEST(TarrowbyRenderer, PenWaitsForLayoutAndIsRelaidForANewBlockOrDay) {
    FixedClocks clocks;
    auto renderer = std::make_shared<TarrowbyRenderer>(clocks.provider(FixedClocks::utc(12, 0, 0)),
                                                       TarrowbyBlock::defaultBlock);
    renderer->tick(FixedClocks::utc(12, 0, 0));
    EXPECT_EQ(renderer->testing().penDayKey, "2026-12-16");
    EXPECT_TRUE(renderer->testing().penPoints.empty()) << "no size yet, so no line";

    renderer->setFrame({0, 0, 400, 400});
    renderer->layoutIfNeeded();
    ASSERT_FALSE(renderer->testing().penPoints.empty());
    const std::vector<kit::Point> workingDay = renderer->testing().penPoints;
    const kit::Path workingDayPath = renderer->testing().penLayer.path();

    // The editor moves the block: the same day's strokes on the new arc.
    renderer->block = {600, 1080};
    renderer->recomputeBlockGeometry();
    EXPECT_EQ(renderer->testing().gapStartTick, 50);
    EXPECT_NEAR(hourGap(clockHour(renderer->testing().penPoints.front()), 10), 0, 1e-9);
    EXPECT_EQ(renderer->testing().penPoints.size(), workingDay.size());
    EXPECT_NE(renderer->testing().penLayer.path(), workingDayPath);

    // Another day, another line for the same block.
    const std::vector<kit::Point> moved = renderer->testing().penPoints;
    renderer->tick(FixedClocks::utc(12, 0, 0).adding(86400));
    EXPECT_EQ(renderer->testing().penPathDayKey, "2026-12-17");
    EXPECT_NE(renderer->testing().penPoints, moved);
}

TEST(TarrowbyRenderer, MidnightInsideABlockSwapsTheLineAndKeepsTheProgress) {
    Shown shown(FixedClocks::utc(23, 59, 59, 500'000'000), {1320, 120});
    shown.frame(0);
    const std::vector<kit::Point> before = shown.renderer->testing().penPoints;
    EXPECT_EQ(shown.renderer->testing().penPathDayKey, "2026-12-16");

    shown.frame(1.0);  // 00:00:00.5 of the next day, halfway through the block
    EXPECT_EQ(shown.renderer->testing().penPathDayKey, "2026-12-17");
    EXPECT_NE(shown.renderer->testing().penPoints, before);
    EXPECT_TRUE(shown.renderer->testing().transitionSettled) << "still inside: no transition";
    EXPECT_EQ(shown.renderer->testing().penLayer.opacity(), 1.0);
    const auto pen = TarrowbyFace::generatePenWithLengths("2026-12-17", 1320, 240);
    const double progress = (120 + 0.5 / 60) / 240;
    EXPECT_EQ(shown.renderer->testing().penLayer.strokeEnd(),
              pen.lengths[*TarrowbyFace::lastPoint(progress, pen.pen.params)]);
}

TEST(TarrowbyRenderer, LeavingTheBlockBringsTheMarksBackOneByOne) {
    Shown shown(FixedClocks::utc(16, 59, 59), TarrowbyBlock::defaultBlock);
    shown.frame(0);
    const double lastLength = shown.renderer->testing().penLayer.strokeEnd();
    shown.frame(1.0);  // 17:00:00: the block ends, the transition starts now
    ASSERT_EQ(shown.renderer->testing().blockActive, std::optional<bool>(false));
    EXPECT_FALSE(shown.renderer->testing().transitionSettled);

    // Mark 45 is the block's first, mark 24 its last; mark 30 is off the arc.
    const struct {
        double elapsed;
        double first, second, last;  // opacities of marks 45, 46 and 24
        double pen;
        bool settled;
    } frames[] = {
        {0.0, 0, 0, 0, 1, false},
        {0.4, TarrowbyFace::Ease::value(0.5), TarrowbyFace::Ease::value(0.384 / 0.8), 0, 0.5, false},
        {0.8, 1, TarrowbyFace::Ease::value(0.784 / 0.8), TarrowbyFace::Ease::value(0.176 / 0.8), 0, false},
        {1.4, 1, 1, TarrowbyFace::Ease::value((1.4 - 0.016 * 39) / 0.8), 0, false},
        {1.43, 1, 1, 1, 0, true},  // the last mark's fade ends 16 ms x 39 after the first's
    };
    for (const auto& f : frames) {
        shown.frame(1.0 + f.elapsed);
        SCOPED_TRACE(f.elapsed);
        EXPECT_NEAR(shown.mark(45).opacity(), f.first, 1e-9);
        EXPECT_NEAR(shown.mark(46).opacity(), f.second, 1e-9);
        EXPECT_NEAR(shown.mark(24).opacity(), f.last, 1e-9);
        EXPECT_NEAR(markScale(shown.mark(46)), f.second, 1e-9) << "the bar shrinks with its fade";
        EXPECT_EQ(shown.mark(30).opacity(), 1.0);
        EXPECT_NEAR(shown.renderer->testing().penLayer.opacity(), f.pen, 1e-9);
        EXPECT_EQ(shown.renderer->testing().penLayer.strokeEnd(), lastLength) << "the line keeps its length";
        EXPECT_EQ(shown.renderer->testing().transitionSettled, f.settled);
    }
}

TEST(TarrowbyRenderer, EnteringTheBlockClearsTheMarksAndFadesThePenIn) {
    Shown shown(FixedClocks::utc(8, 59, 59), TarrowbyBlock::defaultBlock);
    shown.frame(0);
    EXPECT_EQ(shown.renderer->testing().penLayer.opacity(), 0.0);
    EXPECT_EQ(shown.mark(45).opacity(), 1.0);

    const struct {
        double elapsed;
        double first;  // opacity of mark 45
        double pen;
    } frames[] = {{0, 1, 0}, {0.4, 1 - TarrowbyFace::Ease::value(0.5), 0.5}, {2, 0, 1}};
    for (const auto& f : frames) {
        shown.frame(1.0 + f.elapsed);
        SCOPED_TRACE(f.elapsed);
        EXPECT_NEAR(shown.mark(45).opacity(), f.first, 1e-9);
        EXPECT_NEAR(shown.renderer->testing().penLayer.opacity(), f.pen, 1e-9);
    }
    EXPECT_TRUE(shown.renderer->testing().transitionSettled);
}

// A block shorter than six minutes has no marks to wait for; its pen still
// fades in and out over 0.8 s instead of popping.
TEST(TarrowbyRenderer, ShortBlockPenFadesRatherThanPops) {
    const struct {
        int hour, minute, second;  // one second before the change
        double pen[4];             // at 0, 0.4, 0.79 and 0.81 s into the transition
    } cases[] = {
        {8, 59, 59, {0, 0.5, 0.79 / 0.8, 1}},  // entering 09:00
        {9, 2, 59, {1, 0.5, 0.01 / 0.8, 0}},   // leaving 09:03
    };
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(c.hour, c.minute, c.second), *TarrowbyBlock::parse("540-543"));
        ASSERT_EQ(shown.renderer->testing().gapTickCount, 0);
        shown.frame(0);
        const double elapsed[] = {0, 0.4, 0.79, 0.81};
        for (int i = 0; i < 4; ++i) {
            shown.frame(1.0 + elapsed[i]);
            EXPECT_NEAR(shown.renderer->testing().penLayer.opacity(), c.pen[i], 1e-9)
                << c.hour << " +" << elapsed[i];
            EXPECT_EQ(shown.renderer->testing().transitionSettled, i == 3) << c.hour << " +" << elapsed[i];
        }
    }
}

TEST(TarrowbyRenderer, SetupModeStepsMarksTowardTheirTargets) {
    // 20:00 is outside the block, but setup mode treats it as running.
    Shown shown(FixedClocks::utc(20, 0, 0), TarrowbyBlock::defaultBlock, true, {30});
    shown.frame(1.0);
    // The first setup tick puts every mark straight at its target.
    for (int i = 0; i < 60; ++i) {
        const bool cleared = onArc(i, 45, 40) || i == 30;
        EXPECT_EQ(shown.mark(i).opacity(), cleared ? 0.0 : 1.0) << i;
        EXPECT_NEAR(markScale(shown.mark(i)), cleared ? 0.0001 : 1.0, 1e-12) << "kept invertible " << i;
    }
    EXPECT_EQ(shown.renderer->testing().penLayer.opacity(), 0.0);

    // The editor drags the block to 10:00-11:00 (marks 50 to 54) and its handle to mark 35.
    shown.renderer->block = {600, 660};
    shown.renderer->recomputeBlockGeometry();
    shown.renderer->setupClearTicks = {35};

    // Progress moves 1/0.8 per second, but by at most 0.05 s a tick (the 2 s stall).
    const struct {
        double media;
        double progress;  // of marks leaving (45, 30) and arriving (35)
    } ticks[] = {{1.02, 0.025}, {3.02, 0.0875}, {3.07, 0.15}};
    for (const auto& t : ticks) {
        shown.frame(t.media);
        SCOPED_TRACE(t.media);
        EXPECT_NEAR(shown.mark(45).opacity(), 1 - TarrowbyFace::Ease::value(1 - t.progress), 1e-9);
        EXPECT_NEAR(shown.mark(30).opacity(), 1 - TarrowbyFace::Ease::value(1 - t.progress), 1e-9);
        EXPECT_NEAR(shown.mark(35).opacity(), 1 - TarrowbyFace::Ease::value(t.progress), 1e-9);
        EXPECT_EQ(shown.mark(50).opacity(), 0.0);
        EXPECT_EQ(shown.mark(40).opacity(), 1.0) << "never cleared";
        EXPECT_EQ(shown.renderer->testing().penLayer.opacity(), 0.0);
    }
    for (double media = 3.12; media < 4.0; media += 0.05) shown.frame(media);
    EXPECT_EQ(shown.mark(45).opacity(), 1.0);
    EXPECT_EQ(shown.mark(35).opacity(), 0.0);
    // The hands keep turning: 20:00:04 (the hour hand on eight o'clock).
    const kit::Point tip = shown.renderer->testing().hands.hourHand().transform().apply({0, 1});
    EXPECT_NEAR(std::atan2(tip.x, tip.y) * 180 / kPi, -120, 0.01);
}

TEST(TarrowbyRenderer, PaintsInkAndAccentForTheHour) {
    const struct {
        int hour;
        double background, ink;
    } cases[] = {{12, 241 / 255.0, 26 / 255.0}, {22, 10 / 255.0, 1.0}};
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(c.hour, 0, 0), {0, 1});  // a one-minute block: every mark stands
        shown.frame(0);
        const auto& r = *shown.renderer;
        EXPECT_EQ(shown.mark(0).backgroundColor(), std::optional<kit::Color>(kit::Color::grey(c.ink)));
        EXPECT_EQ(r.testing().hands.minuteHand().backgroundColor(),
                  std::optional<kit::Color>(kit::Color::grey(c.ink)));
        EXPECT_EQ(r.testing().hands.centerCapInner()->backgroundColor(),
                  std::optional<kit::Color>(kit::Color::grey(c.ink)));
        EXPECT_EQ(r.testing().hands.centerCap().backgroundColor(), std::optional<kit::Color>(Accent::red()));
        EXPECT_EQ(r.testing().hands.secondTail().backgroundColor(), std::optional<kit::Color>(Accent::red()));

        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        EXPECT_NEAR(image.pixel(2, 2).red, c.background, 1.0 / 255) << c.hour;
        EXPECT_TRUE(isAccent(image.pixel(200 - 9, 200))) << "the hub's red ring";
        EXPECT_NEAR(image.pixel(200, 200).red, c.ink, 1.0 / 255) << "the ink disc inside it";
        // The major mark at three o'clock, just inside the rim.
        EXPECT_NEAR(image.pixel(200 + 155, 200).red, c.ink, 2.0 / 255) << c.hour;
    }
}

TEST(TarrowbyBundle, BuildsARendererForTheStoredBlock) {
    const tindrel::testing::ScratchOptions options;
    auto backing = std::make_shared<tindrel::testing::MemoryBacking>();
    ClockOptions::backing = backing;

    FixedClocks clocks;
    const struct {
        std::optional<std::string> stored;
        TarrowbyBlock block;
    } cases[] = {
        {"600-660", {600, 660}},
        {"540-543", {540, 543}},
        {"9:00-17:00", TarrowbyBlock::defaultBlock},
        {std::nullopt, TarrowbyBlock::defaultBlock},
    };
    for (const auto& c : cases) {
        backing->values.erase("tarrowby.block");
        if (c.stored) backing->values["tarrowby.block"] = *c.stored;
        const auto view =
            ClockBundleRegistry::makeView("tarrowby", clocks.provider(FixedClocks::utc(12, 0, 0)));
        const auto renderer = std::dynamic_pointer_cast<TarrowbyRenderer>(view);
        ASSERT_TRUE(renderer) << c.stored.value_or("none");
        EXPECT_EQ(renderer->block, c.block) << c.stored.value_or("none");
        EXPECT_EQ(TarrowbyRenderer(clocks.provider(FixedClocks::utc(12, 0, 0))).block, c.block);
    }
    EXPECT_FALSE(ClockBundleRegistry::makeView("Tarrowby", clocks.provider(FixedClocks::utc(12, 0, 0))));
}
