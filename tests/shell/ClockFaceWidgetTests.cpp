// The face host widget in a real window on the test display: which moments
// it draws, by which schedule, and with which context.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/ClockFaceWidget.h"
#include "tests/faces/RecordingFace.h"
#include "tests/support/GtkTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Wait.h"

namespace tindrel {
namespace {

using testing::Drawing;
using testing::FrameFace;
using testing::runLoopFor;
using testing::runLoopUntil;
using testing::SecondFace;

double fraction(kit::Date date) {
    return date.secondsSince1970 - std::floor(date.secondsSince1970);
}

class ClockFaceWidgetTest : public tindrel::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        if (IsSkipped()) return;
        window_.emplace();
        window_->set_default_size(240, 200);
    }
    void TearDown() override {
        if (!available_) return;
        window_->set_visible(false);
        runLoopFor(0.1);
    }

    template <class Face>
    std::shared_ptr<Face> show(std::optional<Theme> theme = std::nullopt,
                               ClockTickTimer::WallClock wallClock = ClockTickTimer::systemWallClock()) {
        auto face = std::make_shared<Face>();
        widget_.emplace(ClockFaceView(face, std::nullopt, theme), std::move(wallClock));
        window_->set_child(*widget_);
        window_->present();
        EXPECT_TRUE(runLoopUntil([&] { return widget_->get_mapped() && !face->drawings.empty(); }, 20));
        return face;
    }

    std::optional<Gtk::Window> window_;
    std::optional<ClockFaceWidget> widget_;
};

TEST_F(ClockFaceWidgetTest, APerSecondFaceIsDrawnOnWholeSeconds) {
    auto face = show<SecondFace>();
    runLoopFor(2.6);
    const std::vector<Drawing>& d = face->drawings;
    ASSERT_GE(d.size(), 3u);
    EXPECT_LE(d.size(), 6u) << "no more than one frame per moment, and a few for the window itself";
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_NEAR(fraction(d[i].date), 0, 1e-6) << i;
        if (i > 0) {
            EXPECT_GE(d[i].date, d[i - 1].date);
        }
    }
    EXPECT_GE(d.back().date.secondsSince1970 - d.front().date.secondsSince1970, 2);
    // The hairline is two device pixels.
    EXPECT_DOUBLE_EQ(d.back().context.hairline, 2 / d.back().scale);
    EXPECT_EQ(d.back().size, (kit::Size{double(widget_->get_width()), double(widget_->get_height())}));
}

TEST_F(ClockFaceWidgetTest, AContinuousFaceIsDrawnEveryFrame) {
    auto face = show<FrameFace>();
    const std::size_t before = face->drawings.size();
    runLoopFor(1.0);
    const std::vector<Drawing>& d = face->drawings;
    EXPECT_GE(d.size() - before, 20u);
    for (std::size_t i = before + 1; i < d.size(); ++i) {
        EXPECT_GT(d[i].date, d[i - 1].date);
        EXPECT_LT(d[i].date.secondsSince1970 - d[i - 1].date.secondsSince1970, 0.25);
    }
}

TEST_F(ClockFaceWidgetTest, AFixedThemeChangeCrossFadesAtFrameRateAndReturnsToTheSeconds) {
    auto face = show<SecondFace>(Theme::day);
    runLoopFor(0.3);
    const std::size_t before = face->drawings.size();
    widget_->setTheme(Theme::night);
    EXPECT_EQ(widget_->view().schedule(), ClockFaceView::Schedule::everyFrame);
    runLoopFor(0.45);
    const std::vector<Drawing>& d = face->drawings;
    ASSERT_GE(d.size() - before, 8u) << "drawn per frame during the turn";
    double progress = -1;
    for (std::size_t i = before; i < d.size(); ++i) {
        const FaceContext& c = d[i].context;
        if (c.themeFrom == c.themeTo) continue;
        EXPECT_EQ(c.themeFrom, Theme::day);
        EXPECT_EQ(c.themeTo, Theme::night);
        EXPECT_GE(c.themeProgress, progress);
        progress = c.themeProgress;
    }
    EXPECT_GT(progress, 0);

    ASSERT_TRUE(runLoopUntil([&] { return !widget_->view().turn(); }, 5));
    EXPECT_EQ(widget_->view().schedule(), ClockFaceView::Schedule::ticks);
    const std::size_t settled = face->drawings.size();
    runLoopFor(0.5);
    EXPECT_LE(face->drawings.size() - settled, 2u) << "back on whole seconds";
    const FaceContext& last = face->drawings.back().context;
    EXPECT_EQ(last.themeFrom, Theme::night);
    EXPECT_EQ(last.themeTo, Theme::night);
    EXPECT_EQ(last.themeProgress, 1);
}

TEST_F(ClockFaceWidgetTest, ADimmedDisplayDrawsOnWholeMinutes) {
    auto face = show<FrameFace>();
    widget_->setLuminanceReduced(true);
    const std::size_t before = face->drawings.size();
    runLoopFor(1.5);
    const std::vector<Drawing>& d = face->drawings;
    EXPECT_LE(d.size() - before, 2u);
    ASSERT_GT(d.size(), before) << "the schedule's first entry is drawn at once";
    EXPECT_EQ(std::fmod(d.back().date.secondsSince1970, 60), 0);
    EXPECT_TRUE(d.back().context.isLuminanceReduced);
}

TEST_F(ClockFaceWidgetTest, AWallClockSetEitherWayIsFollowedAtOnce) {
    // The system's clock, set by the test.
    double offset = 0;
    const auto wall = [&offset] { return kit::Date::now().adding(offset); };
    auto face = show<SecondFace>(std::nullopt, wall);
    const auto behind = [&] { return wall().secondsSince1970 - widget_->shownDate().secondsSince1970; };
    const struct {
        const char* what;
        double step;
    } steps[] = {{"back an hour", -3600}, {"forward an hour", 3600}, {"forward a year", 365 * 86400.0}};
    for (const auto& step : steps) {
        runLoopFor(0.3);
        offset += step.step;
        // Right within a tick; the margin is for a loaded machine, and far
        // short of the hour a face set back once stood still for.
        EXPECT_TRUE(runLoopUntil([&] { return behind() >= 0 && behind() < 1; }, 5)) << step.what;
        const kit::Date settled = widget_->shownDate();
        runLoopFor(1.5);
        EXPECT_GE(widget_->shownDate().secondsSince1970 - settled.secondsSince1970, 1) << step.what;
        EXPECT_LT(std::abs(behind()), 2) << step.what;
    }
    EXPECT_NEAR(face->drawings.back().date.secondsSince1970, wall().secondsSince1970, 2);
}

// The dimmed face draws once a minute, yet shows a clock that was set, or a
// new time zone, within the bound of two seconds: between its minutes the
// widget looks at the clocks each second, and a look that finds nothing new
// draws nothing.
TEST_F(ClockFaceWidgetTest, ADimmedFaceFollowsASetClockOrANewZoneWithinTwoSeconds) {
    constexpr double kBound = 2;
    tindrel::testing::ScopedEnv tz("TZ", "UTC");
    // The system's clock, set by the test, and always some 20 s into a
    // minute after a step, so that no minute's own entry draws meanwhile.
    double offset = 0;
    const auto wall = [&offset] { return kit::Date::now().adding(offset); };
    const auto minuteOf = [](kit::Date date) { return std::floor(date.secondsSince1970 / 60) * 60; };
    const auto setBy = [&](double seconds) {
        const double landsAt = wall().secondsSince1970 + seconds;
        offset += seconds + 20 - (landsAt - minuteOf(kit::Date{landsAt}));
    };
    setBy(0);
    auto face = show<FrameFace>(std::nullopt, wall);
    widget_->setLuminanceReduced(true);
    ASSERT_TRUE(runLoopUntil([&] { return widget_->shownDate().secondsSince1970 == minuteOf(wall()); }, 5));
    // The window manager may still move or size the window.
    runLoopFor(1);
    std::size_t drawn = face->drawings.size();
    runLoopFor(2.5);
    EXPECT_EQ(face->drawings.size(), drawn) << "the looks between minutes drew";

    const struct {
        const char* what;
        double by;
    } steps[] = {{"forward an hour", 3600}, {"back an hour", -3600}, {"back a year", -365 * 86400.0}};
    for (const auto& step : steps) {
        const kit::Date old = widget_->shownDate();
        setBy(step.by);
        EXPECT_TRUE(runLoopUntil(
            [&] {
                return widget_->shownDate().secondsSince1970 == minuteOf(wall()) &&
                       face->drawings.back().date == widget_->shownDate();
            },
            kBound))
            << step.what << ": shows " << widget_->shownDate().secondsSince1970 - old.secondsSince1970
            << " s on from before the step";
        runLoopFor(0.5);
    }

    // Half an hour on, for the same moment.
    drawn = face->drawings.size();
    const kit::Date shown = widget_->shownDate();
    tz.set("Asia/Kolkata");
    EXPECT_TRUE(runLoopUntil([&] { return face->drawings.size() > drawn; }, kBound)) << "a new zone";
    EXPECT_EQ(face->drawings.back().date, shown);
}

}  // namespace
}  // namespace tindrel
