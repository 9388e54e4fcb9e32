// The screen saver over the whole shipped catalogue and bundle table: in cycle
// mode every clock it offers comes up in turn, built by its own bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/foundation/MediaTime.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "rendering/ClockRegistry.h"
#include "screensaver/TindrelView.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/TemporaryFolder.h"

using namespace tindrel;
using tindrel::testing::ScratchOptions;
using tindrel::testing::TemporaryFolder;

namespace {

class EveryClock : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        kit::MediaTime::setClock([this] { return media; });
    }
    void TearDown() override { kit::MediaTime::setClock(nullptr); }

    // The production pool and bundle table, with the timer in the test's hand
    // and every clock that is asked for recorded with whether it was built.
    TindrelView::Environment environment() {
        TindrelView::Environment env;
        env.defaults = std::make_shared<ScreenSaverDefaults>(config / "screensaver.json");
        env.pool = [] { return ClockRegistry::shared().launchScreensaverClockIDs(); };
        env.makeRenderer = [this](const std::string& id) -> std::shared_ptr<kit::View> {
            auto provider =
                std::make_shared<TimeProvider>([] { return 1.7815e12; }, [this] { return media; });
            std::shared_ptr<kit::View> view = ClockBundleRegistry::makeView(id, std::move(provider));
            asked.push_back({id, view != nullptr});
            return view;
        };
        env.randomIndex = [](std::size_t) { return std::size_t{0}; };
        env.currentHour = [] { return 12; };
        env.scheduleRepeating = [this](double, std::function<void()> fire) -> std::shared_ptr<void> {
            timer = std::move(fire);
            return std::make_shared<int>(0);
        };
        return env;
    }

    struct Asked {
        std::string id;
        bool built;
    };

    TemporaryFolder config;
    // Options are read while clocks are built: never the user's own file.
    ScratchOptions options;
    double media = 100;
    std::vector<Asked> asked;
    std::function<void()> timer;
};

}  // namespace

TEST_F(EveryClock, CycleModeShowsEachOfferedClockInTurnBuiltByItsOwnBundle) {
    const std::vector<std::string> pool = ClockRegistry::shared().launchScreensaverClockIDs();
    // The screen saver offers every clock there is.
    ASSERT_EQ(std::set<std::string>(pool.begin(), pool.end()), ClockBundleRegistry::registeredClockIDs());
    {
        ScreenSaverDefaults saved(config / "screensaver.json");
        saved.set("Mode", kit::Json("cycle"));
        saved.set("SelectedClockID", kit::Json(pool.front()));
        ASSERT_TRUE(saved.synchronize());
    }
    const auto view = TindrelView::make(kit::Rect(0, 0, 1920, 1080), false, environment());
    view->startAnimation();
    ASSERT_TRUE(timer);
    for (std::size_t fire = 1; fire < pool.size(); ++fire) timer();

    // One request per clock, in the pool's order: a clock without a renderer
    // would show up as a second request, for the fallback clock.
    ASSERT_EQ(asked.size(), pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(asked[i].id, pool[i]);
        EXPECT_TRUE(asked[i].built) << pool[i];
    }
    EXPECT_EQ(view->currentClockIndex(), pool.size() - 1);
    view->stopAnimation();
}
