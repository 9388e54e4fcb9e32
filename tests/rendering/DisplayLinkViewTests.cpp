#include <gtest/gtest.h>

#include <vector>

#include "RendererFixture.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/DisplayLinkView.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

class RecordingView : public DisplayLinkView {
public:
    using DisplayLinkView::DisplayLinkView;
    std::vector<Theme> themes;
    std::vector<kit::Date> ticks;
    void themeDidChange(Theme theme) override {
        DisplayLinkView::themeDidChange(theme);
        themes.push_back(theme);
    }
    void tick(kit::Date date) override { ticks.push_back(date); }
};

}  // namespace

TEST(DisplayLinkView, FlipsTheThemeOnceOnTheFirstFrameAfterSix) {
    FixedClocks clocks;
    auto view = std::make_shared<RecordingView>(clocks.provider(FixedClocks::utc(17, 59, 59, 990'000'000)));
    auto host = kit::ManualViewHost::make({400, 400});
    host->setContentView(view);
    ASSERT_EQ(view->themes, std::vector<Theme>{Theme::day});  // first styling on entering the window
    EXPECT_TRUE(view->ticks.empty());

    host->fire(0.0);
    host->fire(0.016);  // 18:00:00.006
    host->fire(0.033);
    EXPECT_EQ(view->themes, (std::vector<Theme>{Theme::day, Theme::night}));
    ASSERT_EQ(view->ticks.size(), 3u);
    EXPECT_EQ(view->currentTheme(), Theme::night);
    EXPECT_NEAR(view->ticks[1].secondsSince1970 - FixedClocks::utc(18, 0, 0).secondsSince1970, 0.006, 1e-6);
}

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
    host->fire(10.3);
    EXPECT_EQ(view->ticks.size(), 3u);
    view->tickIfStale(0);
    EXPECT_EQ(view->ticks.size(), 4u);
}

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
