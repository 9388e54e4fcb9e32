// Every single-clock application as a user meets it on the test display: one
// full-screen window in the theme of the hour, an About item naming its own
// clock, and a clean exit when the window closes. (The Quorlet application's
// own tests go further into the shell.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "tests/apps/SessionMenus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

namespace tindrel {
namespace {

using testing::ChildProcess;
using testing::waitUntil;
using testing::XDisplay;

struct App {
    const char* program;
    const char* clockID;
    const char* about;
};

const App kApps[] = {
    {AMBERTOLL_PROGRAM, "ambertoll", "About Ambertoll"},
    {PALLOWIN_PROGRAM, "pallowin", "About Pallowin"},
    {TARROWBY_PROGRAM, "tarrowby", "About Tarrowby"},
    {SKELLAN_PROGRAM, "skellan", "About Skellan"},
};

void PrintTo(const App& app, std::ostream* os) {
    *os << app.clockID;
}

class ClockApps : public ::testing::TestWithParam<App> {
protected:
    void SetUp() override {
        if (!x_.isOpen()) GTEST_SKIP() << "no display to open";
    }
    XDisplay x_;
};

bool isGrey(testing::Pixel p, double grey) {
    const int g = static_cast<int>(std::lround(grey * 255));
    return std::abs(p.red - g) <= 2 && std::abs(p.green - g) <= 2 && std::abs(p.blue - g) <= 2;
}

TEST_P(ClockApps, StartsFullScreenOnItsClockAndQuitsWhenItsWindowCloses) {
    const App& app = GetParam();
    ChildProcess program({app.program});
    Window window = 0;
    ASSERT_TRUE(waitUntil([&] {
        const auto windows = x_.windowsOf(program.pid());
        int x, y, w, h;
        if (windows.size() == 1 && x_.isFullscreen(windows.front()) &&
            x_.geometry(windows.front(), x, y, w, h) && w == x_.screenWidth() && h == x_.screenHeight())
            window = windows.front();
        return window != 0;
    })) << program.output();

    // The background of the hour in the corners and the clock drawn in its
    // ink, once the first frame is up and the theme has faded in (a grab at
    // an hour's turn is taken again).
    EXPECT_TRUE(waitUntil(
        [&] {
            const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now()));
            const XDisplay::Grab grab = x_.grabScreen();
            const double grey = theme.background().red;
            if (!isGrey(grab.at(3, 3), grey) || !isGrey(grab.at(grab.width - 3, grab.height - 3), grey))
                return false;
            int ink = 0;
            for (int y = 0; y < grab.height; y += 2)
                for (int x = 0; x < grab.width; x += 2) ink += isGrey(grab.at(x, y), theme.foreground().red);
            return ink >= 100;
        },
        20));

    // Exported on the session bus, which the test command provides.
    if (testing::hasSessionBus()) {
        const auto labels = testing::exportedMenuLabels(app.clockID);
        EXPECT_NE(std::find(labels.begin(), labels.end(), app.about), labels.end());
    }

    x_.requestClose(window);
    const std::optional<int> status = program.waitForExit(30);
    ASSERT_TRUE(status.has_value()) << "still running after its window was closed";
    EXPECT_EQ(*status, 0) << program.output();
}

INSTANTIATE_TEST_SUITE_P(Each, ClockApps, ::testing::ValuesIn(kApps),
                         [](const ::testing::TestParamInfo<App>& info) {
                             return std::string(info.param.clockID);
                         });

}  // namespace
}  // namespace tindrel
