// The face host widget in a real window on the test display: which moments
// it draws, by which schedule, and with which context.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/ClockFaceWidget.h"

namespace tindrel {
namespace {

struct Drawing {
    kit::Date date;
    FaceContext context;
    kit::Size size;
    double scale;
};

// A face that notes what it is asked to draw.
template <FaceCadence Cadence>
class RecordingFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "recording";
    static constexpr std::string_view displayName = "Recording";
    static constexpr FaceCadence cadence = Cadence;

    std::vector<Drawing> drawings;

    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override {
        drawings.push_back({date, faceContext, size, scale});
        context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
        context.fillRect({0, 0, size.width, size.height});
    }
};

using SecondFace = RecordingFace<FaceCadence::perSecond>;
using FrameFace = RecordingFace<FaceCadence::continuous>;

double fraction(kit::Date date) {
    return date.secondsSince1970 - std::floor(date.secondsSince1970);
}

class ClockFaceWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // GTK keeps settings and caches under these: a scratch folder, not the user's.
        std::string pattern = (std::filesystem::temp_directory_path() / "tindrel-faces-XXXXXX").string();
        if (mkdtemp(pattern.data())) home_ = pattern;
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(variable, home_.c_str(), 1);
        available_ = gtk_init_check();
        if (available_) Gtk::init_gtkmm_internals();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }
    void SetUp() override {
        if (!available_) GTEST_SKIP() << "no display to open";
        window_.emplace();
        window_->set_default_size(240, 200);
    }
    void TearDown() override {
        if (!available_) return;
        window_->set_visible(false);
        pump(0.1);
    }

    template <class Face>
    std::shared_ptr<Face> show(std::optional<Theme> theme = std::nullopt) {
        auto face = std::make_shared<Face>();
        widget_.emplace(ClockFaceView(face, std::nullopt, theme));
        window_->set_child(*widget_);
        window_->present();
        EXPECT_TRUE(waitUntil([&] { return widget_->get_mapped() && !face->drawings.empty(); }));
        return face;
    }

    static bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void pump(double seconds) {
        waitUntil([] { return false; }, seconds);
    }

    static inline bool available_ = false;
    static inline std::string home_;
    std::optional<Gtk::Window> window_;
    std::optional<ClockFaceWidget> widget_;
};

TEST_F(ClockFaceWidgetTest, APerSecondFaceIsDrawnOnWholeSeconds) {
    auto face = show<SecondFace>();
    pump(2.6);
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
    pump(1.0);
    const std::vector<Drawing>& d = face->drawings;
    EXPECT_GE(d.size() - before, 20u);
    for (std::size_t i = before + 1; i < d.size(); ++i) {
        EXPECT_GT(d[i].date, d[i - 1].date);
        EXPECT_LT(d[i].date.secondsSince1970 - d[i - 1].date.secondsSince1970, 0.25);
    }
}

TEST_F(ClockFaceWidgetTest, AFixedThemeChangeCrossFadesAtFrameRateAndReturnsToTheSeconds) {
    auto face = show<SecondFace>(Theme::day);
    pump(0.3);
    const std::size_t before = face->drawings.size();
    widget_->setTheme(Theme::night);
    EXPECT_EQ(widget_->view().schedule(), ClockFaceView::Schedule::everyFrame);
    pump(0.45);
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

    ASSERT_TRUE(waitUntil([&] { return !widget_->view().turn(); }, 5));
    EXPECT_EQ(widget_->view().schedule(), ClockFaceView::Schedule::ticks);
    const std::size_t settled = face->drawings.size();
    pump(0.5);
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
    pump(1.5);
    const std::vector<Drawing>& d = face->drawings;
    EXPECT_LE(d.size() - before, 2u);
    ASSERT_GT(d.size(), before) << "the schedule's first entry is drawn at once";
    EXPECT_EQ(std::fmod(d.back().date.secondsSince1970, 60), 0);
    EXPECT_TRUE(d.back().context.isLuminanceReduced);
}

}  // namespace
}  // namespace tindrel
