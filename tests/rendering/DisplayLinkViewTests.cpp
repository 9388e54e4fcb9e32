/*
 * Tests DisplayLinkView, the base view that ticks a renderer from its window's display link and
 * switches between day and night themes. ManualViewHost fires frames by hand at given media times,
 * and FixedClocks fixes the wall-clock date and media time the view reads. Small subclasses record
 * the themes and ticks they receive, style an ink layer through the shared theme fade, or report
 * when their picture next changes. Together they check when the theme flips, when `tickIfStale`
 * forces a frame, which window drives the ticks, how scale reaches sublayers, that only later
 * theme changes fade, and how long the link sleeps.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "RendererFixture.h"
#include "kit/layers/Layer.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/renderers/PallowinRenderer.h"
#include "rendering/renderers/QuorletRenderer.h"
#include "rendering/renderers/TarrowbyRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

// Calls the base `themeDidChange` before recording, so the base view's own theme handling still
// runs; `tick` only records and does not call the base.
class RecordingView : public DisplayLinkView {
public:
    using DisplayLinkView::DisplayLinkView;
    std::vector<Theme> themes;
    std::vector<kit::Date> ticks;
    void themeDidChange(Theme theme) override {
        DisplayLinkView::themeDidChange(theme);
        themes.push_back(theme);
    }
    // Records the wall-clock date of each tick, both link frames and forced ones.
    void tick(kit::Date date) override { ticks.push_back(date); }
};

// Styles one ink layer the way the layer-style renderers do: in its
// initializer and on every theme change, through the shared fade.
class InkView : public DisplayLinkView {
public:
    // Styles the ink once at construction with `currentTheme()`, which is day before any window or
    // priming, so a night start must replace this ink without a fade.
    explicit InkView(std::shared_ptr<TimeProvider> timeProvider)
        : DisplayLinkView(std::move(timeProvider)), ink(kit::Layer::make()) {
        layer()->addSublayer(ink);
        applyTheme(currentTheme());
    }
    void themeDidChange(Theme theme) override {
        DisplayLinkView::themeDidChange(theme);
        applyTheme(theme);
    }
    std::shared_ptr<kit::Layer> ink;

private:
    void applyTheme(Theme theme) {
        // The same fade helper runs at construction and on every change; the theme test below
        // expects it to animate only for changes after the first theme.
        withThemeFade([&] { ink->setBackgroundColor(theme.foreground().cgColor()); });
    }
};

// Depth-first search over the layer tree, stopping at the first layer with any animation.
bool anyAnimation(const kit::Layer& layer) {
    if (layer.hasAnimations()) return true;
    for (const auto& sublayer : layer.sublayers())
        if (anyAnimation(*sublayer)) return true;
    return false;
}

// Wrapped in an optional so it compares directly with `presentedColor`, which returns one.
std::optional<kit::Color> background(Theme theme) {
    return theme.background().cgColor();
}

}  // namespace

// The view starts 10 ms before 18:00. The second frame lands 6 ms past it and flips the theme to
// night once, with no further flip on the third frame.
TEST(DisplayLinkView, FlipsTheThemeOnceOnTheFirstFrameAfterSix) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(17, 59, 59, 990'000'000)));
    auto host = kit::ManualViewHost::make({400, 400});
    host->setContentView(view);
    // Entering the window styles the view at once, before any frame; 17:59:59.99 is still day.
    ASSERT_EQ(view->themes, std::vector<Theme>{Theme::day});  // first styling on entering the window
    EXPECT_TRUE(view->ticks.empty());

    host->fire(0.0);
    host->fire(0.016);  // 18:00:00.006
    host->fire(0.033);
    EXPECT_EQ(view->themes, (std::vector<Theme>{Theme::day, Theme::night}));
    ASSERT_EQ(view->ticks.size(), 3u);
    EXPECT_EQ(view->currentTheme(), Theme::night);
    // Tick dates follow the frames' media times: the second frame at media 0.016 carries a date
    // 0.006 s past 18:00.
    EXPECT_NEAR(view->ticks[1].secondsSince1970 - FixedClocks::utc(18, 0, 0).secondsSince1970, 0.006, 1e-6);
}

// Each case only enters a window and fires no frame, so the single recorded theme comes from
// entering the window.
TEST(DisplayLinkView, EnteringAWindowStylesForTheHour) {
    FixedClocks clocks;
    const struct {
        int hour;
        Theme theme;
    } cases[] = {{23, Theme::night}, {12, Theme::day}};
    for (const auto& c : cases) {
        auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(c.hour, 0, 0)));
        kit::ManualViewHost::make({100, 100})->setContentView(view);
        EXPECT_EQ(view->themes, std::vector<Theme>{c.theme}) << c.hour;
        EXPECT_EQ(view->currentTheme(), c.theme);
    }
}

// After a link frame at 10.016, `tickIfStale(0.1)` at 10.05 does nothing. At 10.2 two calls both
// tick, so a forced tick does not restart the staleness, which counts from the last link frame.
TEST(DisplayLinkView, ForcedFramesFillInOnlyWhenTheLinkIsSilent) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    auto host = kit::ManualViewHost::make({100, 100});
    host->setContentView(view);
    clocks.media = 10;
    host->fire(10.016);
    ASSERT_EQ(view->ticks.size(), 1u);

    clocks.media = 10.05;
    view->tickIfStale(0.1);
    EXPECT_EQ(view->ticks.size(), 1u);
    clocks.media = 10.2;
    view->tickIfStale(0.1);
    view->tickIfStale(0.1);
    EXPECT_EQ(view->ticks.size(), 3u);

    // Out of the window: no more link frames, but forced ones still come.
    host->setContentView(nullptr);
    // Once the view leaves its window, the host's frames no longer reach it; `tickIfStale(0)`
    // still forces a tick.
    host->fire(10.3);
    EXPECT_EQ(view->ticks.size(), 3u);
    view->tickIfStale(0);
    EXPECT_EQ(view->ticks.size(), 4u);
}

// Reparenting straight into the second window hands the ticks over: the first window's frames stop
// counting and the second's drive the view.
TEST(DisplayLinkView, MovingStraightIntoAnotherWindowTicksWithThatWindow) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    auto first = kit::ManualViewHost::make({100, 100});
    auto second = kit::ManualViewHost::make({100, 100});
    auto firstRoot = std::make_shared<kit::View>();
    auto secondRoot = std::make_shared<kit::View>();
    first->setContentView(firstRoot);
    second->setContentView(secondRoot);
    firstRoot->addSubview(view);
    first->fire(0.016);
    ASSERT_EQ(view->ticks.size(), 1u);

    secondRoot->addSubview(view);  // no stop outside a window in between
    first->fire(0.033);
    EXPECT_EQ(view->ticks.size(), 1u);
    second->fire(0.05);
    EXPECT_EQ(view->ticks.size(), 2u);
}

// `primeTheme` sets the theme with no window, and only night is recorded, with no day first. With
// a threshold of 0 each forced call ticks.
TEST(DisplayLinkView, OffScreenViewsTickOnEveryForcedFrame) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(20, 0, 0)));
    clocks.media = 5;
    view->primeTheme(Theme::night);
    view->tickIfStale(0);
    view->tickIfStale(0);
    EXPECT_EQ(view->ticks.size(), 2u);
    EXPECT_EQ(view->themes, std::vector<Theme>{Theme::night});
}

// A scale change is pushed to every descendant layer, nested ones included, while the view's own
// layer keeps its scale of 1.
TEST(DisplayLinkView, BackingScaleReachesSublayersButNotTheViewsOwnLayer) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    auto a = kit::Layer::make(), a1 = kit::Layer::make(), b = kit::Layer::make();
    view->layer()->addSublayer(a);
    a->addSublayer(a1);
    view->layer()->addSublayer(b);
    view->backingScaleDidChange(2.0);
    EXPECT_EQ(a->contentsScale(), 2.0);
    EXPECT_EQ(a1->contentsScale(), 2.0);
    EXPECT_EQ(b->contentsScale(), 2.0);
    EXPECT_EQ(view->layer()->contentsScale(), 1.0);
}

// Each case starts 0.1 s before six or eighteen o'clock. Media time 100 is tied to that moment, so
// a frame at 100.2 crosses the hour and changes the theme.
TEST(DisplayLinkView, TheFirstThemeShowsAtOnceAndOnlyLaterChangesFade) {
    // In a window, or primed off screen; by night, when the initializer's
    // day ink is not the one shown, and by day. A frame a moment later
    // crosses six or eighteen o'clock.
    const struct {
        const char* label;
        int hour;
        bool primed;
    } cases[] = {{"window, night", 5, false}, {"window, day", 17, false}, {"primed, night", 5, true}};
    for (const auto& c : cases) {
        FixedClocks clocks;
        clocks.media = 100;
        const kit::Date at = FixedClocks::utc(c.hour, 59, 59, 900'000'000);
        auto view = std::make_shared<InkView>(clocks.provider(at, 100));
        const Theme theme = ThemeProvider::theme(c.hour);
        auto host = kit::ManualViewHost::make({100, 100});
        if (c.primed)
            view->primeTheme(theme);
        else
            host->setContentView(view);

        // The first styling, whether from entering a window or from priming, must not animate: the
        // right colours are presented at media 100.
        EXPECT_FALSE(anyAnimation(*view->layer())) << c.label;
        EXPECT_EQ(view->layer()->presentedColor(kit::LayerProperty::backgroundColor, 100), background(theme))
            << c.label;
        EXPECT_EQ(view->ink->presentedColor(kit::LayerProperty::backgroundColor, 100),
                  std::optional<kit::Color>(theme.foreground().cgColor()))
            << c.label;

        // The next change, a moment later, fades over the usual half second.
        clocks.media = 100.2;
        if (c.primed)
            view->tickIfStale(0);
        else
            host->fire(100.2);
        // The theme for the hour after the crossing, e.g. day after hour 5 and night after hour
        // 17.
        const Theme next = ThemeProvider::theme(c.hour + 1);
        ASSERT_NE(next, theme);
        // A tenth of a second after the change, both the view's background and the ink are
        // mid-fade.
        EXPECT_TRUE(view->layer()->isAnimating(kit::LayerProperty::backgroundColor, 100.3)) << c.label;
        EXPECT_TRUE(view->ink->isAnimating(kit::LayerProperty::backgroundColor, 100.3)) << c.label;
        // At 100.8, 0.6 s after the change, the half-second fade is over and the new background is
        // presented.
        EXPECT_EQ(view->layer()->presentedColor(kit::LayerProperty::backgroundColor, 100.8),
                  background(next));
    }
}

// Runs three real renderers at a night hour and a day hour. The first frame must show the theme's
// opaque background with no animation on any layer.
TEST(DisplayLinkView, LayerStyleClocksShowTheirThemeFromTheFirstFrame) {
    using Make = std::shared_ptr<DisplayLinkView> (*)(std::shared_ptr<TimeProvider>);
    const struct {
        const char* clock;
        Make make;
    } clocks[] = {
        {"quorlet",
         [](auto p) -> std::shared_ptr<DisplayLinkView> { return std::make_shared<QuorletRenderer>(p); }},
        {"pallowin",
         [](auto p) -> std::shared_ptr<DisplayLinkView> { return std::make_shared<PallowinRenderer>(p); }},
        {"tarrowby",
         [](auto p) -> std::shared_ptr<DisplayLinkView> {
             // This renderer also takes a block; the default one is used.
             return std::make_shared<TarrowbyRenderer>(p, TarrowbyBlock::defaultBlock);
         }},
    };
    for (const auto& c : clocks) {
        for (const int hour : {3, 12}) {
            FixedClocks fixed;
            auto view = c.make(fixed.provider(FixedClocks::utc(hour, 0, 0)));
            auto host = kit::ManualViewHost::make({400, 400});
            host->setContentView(view);
            host->fire(0);
            // Forces any pending draw so the snapshot shows the first frame's drawing.
            view->displayIfNeeded();
            const std::string label = std::string(c.clock) + " at " + std::to_string(hour);
            EXPECT_FALSE(anyAnimation(*view->layer())) << label;
            // What the screen shows in its first frame, animations and all.
            const kit::Image image = host->snapshot(kit::RenderMode::presented(0));
            const kit::Color shown = image.pixel(2, 2);
            const kit::Color wanted = ThemeProvider::theme(hour).background().cgColor();
            EXPECT_NEAR(shown.red, wanted.red, 1.0 / 255) << label;
            EXPECT_NEAR(shown.alpha, 1, 1.0 / 255) << label;
        }
    }
}

namespace {

// A renderer whose picture next changes `gap` seconds after each tick, or on
// any frame when `gap` is not set.
class GappedView : public RecordingView {
public:
    using RecordingView::RecordingView;
    // Unset means the picture may change on any frame; otherwise the next change comes this many
    // seconds after each tick.
    std::optional<double> gap;
    std::optional<kit::Date> nextChangeTime(kit::Date date) const override {
        if (!gap) return std::nullopt;
        return date.adding(*gap);
    }
    using DisplayLinkView::setNeedsTick;
};

}  // namespace

// The sleep is the shortest of the gap to the next change, `longestSleep`, and the time to the
// next theme flip. For example, at 05:59:59.875 with a gap of 0.5, day breaks after 0.125 s, so
// the link sleeps 0.125.
TEST(DisplayLinkView, TheLinkSleepsUntilTheNextChangeAtMostASecondAndNotPastTheTheme) {
    const struct {
        const char* label;
        kit::Date at;
        std::optional<double> gap;
        double sleep;  // from the frame's target to the next one the link needs
    } cases[] = {
        {"a quarter second", FixedClocks::utc(12, 0, 0), 0.25, 0.25},
        {"a change long off", FixedClocks::utc(12, 0, 0), 3600, DisplayLinkView::longestSleep},
        {"no change", FixedClocks::utc(12, 0, 0), 0, 0},
        {"night falls first", FixedClocks::utc(17, 59, 59, 750'000'000), 3600, 0.25},
        {"day breaks first", FixedClocks::utc(5, 59, 59, 875'000'000), 0.5, 0.125},
    };
    for (const auto& c : cases) {
        FixedClocks clocks;
        // Media time 10 is tied to the case's date, so the frame at 10 ticks at exactly that date.
        auto view = std::make_shared<GappedView>(clocks.provider(c.at, 10));
        view->gap = c.gap;
        auto host = kit::ManualViewHost::make({100, 100});
        host->setContentView(view);
        clocks.media = 10;
        host->fire(10);
        // The next frame the host must fire is the frame's media time plus the sleep.
        EXPECT_NEAR(host->nextFrameTime(), 10 + c.sleep, 1e-5) << c.label;
    }

    // A renderer that may change on any frame keeps its link at every frame.
    FixedClocks clocks;
    auto view = std::make_shared<GappedView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    auto host = kit::ManualViewHost::make({100, 100});
    host->setContentView(view);
    host->fire(0);
    // With no gap, the next frame time is minus infinity, so the host fires on every frame.
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());
}

// The link sleeps until 10.5, and `tickIfStale(0.1)` forces a tick only once it is the full 0.1 s
// past that time. At 10.55 it is only 0.05 late and nothing happens; at 10.6 it ticks.
TEST(DisplayLinkView, ASleepingLinkIsNotForcedUntilItIsLatePastItsTime) {
    FixedClocks clocks;
    auto view = std::make_shared<GappedView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    view->gap = 0.5;
    auto host = kit::ManualViewHost::make({100, 100});
    host->setContentView(view);
    clocks.media = 10;
    host->fire(10);
    ASSERT_EQ(view->ticks.size(), 1u);

    // Due at 10.5: its host wakes for it a frame before.
    for (const double t : {10.2, 10.45, 10.55}) {
        clocks.media = t;
        view->tickIfStale(0.1);
    }
    EXPECT_EQ(view->ticks.size(), 1u);
    clocks.media = 10.6;
    view->tickIfStale(0.1);
    EXPECT_EQ(view->ticks.size(), 2u);
}

// `setNeedsTick` cancels the sleep, so the host fires on its next frame. That tick then sets a new
// sleep of the gap from its own time.
TEST(DisplayLinkView, AChangeFromOutsideTheClockWakesTheLinkForTheNextFrame) {
    FixedClocks clocks;
    auto view = std::make_shared<GappedView>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    view->gap = 0.5;
    auto host = kit::ManualViewHost::make({100, 100});
    host->setContentView(view);
    host->fire(0);
    ASSERT_NEAR(host->nextFrameTime(), 0.5, 1e-5);
    view->setNeedsTick();
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());
    host->fire(kFrame);
    EXPECT_EQ(view->ticks.size(), 2u);
    EXPECT_NEAR(host->nextFrameTime(), kFrame + 0.5, 1e-5);
}
