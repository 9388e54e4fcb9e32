// Every single-clock application as it first appears: its window is mapped
// full screen from the start, and the first frame on screen already shows the
// background of the hour (nothing black, no fade in from nothing).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "tests/apps/FirstMapWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

namespace tindrel {
namespace {

using testing::ChildProcess;
using testing::FirstMapWatch;
using testing::waitUntil;
using testing::XDisplay;
using Clock = std::chrono::steady_clock;

struct App {
    const char* program;
    const char* clockID;
};

const App kApps[] = {
    {AMBERTOLL_PROGRAM, "ambertoll"}, {PALLOWIN_PROGRAM, "pallowin"}, {QUORLET_PROGRAM, "quorlet"},
    {TARROWBY_PROGRAM, "tarrowby"},   {SKELLAN_PROGRAM, "skellan"},
};

void PrintTo(const App& app, std::ostream* os) {
    *os << app.clockID;
}

unsigned long backgroundPixel(Theme theme) {
    const auto grey = static_cast<unsigned long>(std::lround(theme.background().red * 255));
    return (grey << 16) | (grey << 8) | grey;
}

bool near(unsigned long pixel, unsigned long wanted) {
    for (const int shift : {0, 8, 16}) {
        const long a = static_cast<long>((pixel >> shift) & 0xff),
                   b = static_cast<long>((wanted >> shift) & 0xff);
        if (std::abs(a - b) > 2) return false;
    }
    return true;
}

std::string hex(unsigned long pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", pixel);
    return text;
}

Theme themeNow() {
    return ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now()));
}

class FirstFrame : public ::testing::TestWithParam<App> {
protected:
    void SetUp() override {
        if (!x_.isOpen() || !watch_.isOpen()) GTEST_SKIP() << "no display to open";
    }
    // The program's settings stay in scratch folders.
    testing::ScratchHome home_;
    XDisplay x_;
    FirstMapWatch watch_;
};

TEST_P(FirstFrame, MapsFullScreenAndItsFirstFrameAlreadyHasTheBackgroundOfTheHour) {
    const App& app = GetParam();
    const Theme theme = themeNow();
    const unsigned long background = backgroundPixel(theme);
    ChildProcess program({app.program});

    // The four corners of the screen, sampled from the start: each shows the
    // untouched root until the clock's first frame, then the background. A
    // hand that reaches the edge (Skellan's do) may cover one corner, never
    // more; a fade in from black would show in all of them at once.
    const int w = x_.screenWidth(), h = x_.screenHeight();
    const int corners[][2] = {{3, 3}, {w - 4, 3}, {3, h - 4}, {w - 4, h - 4}};
    int drawnSamples = 0;
    std::string wrong;
    const auto start = Clock::now();
    while (drawnSamples < 400 && wrong.empty() && Clock::now() - start < std::chrono::seconds(30)) {
        std::string others;
        int otherCount = 0;
        for (const auto& p : corners) {
            const unsigned long pixel = watch_.pixel(p[0], p[1]);
            if (pixel == FirstMapWatch::undrawn) continue;
            if (near(pixel, background)) {
                ++drawnSamples;
            } else {
                ++otherCount;
                others += " " + hex(pixel) + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]);
            }
        }
        if (otherCount > 1) wrong = others;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // At six or eighteen o'clock the fade between themes is the clock's to show.
    if (themeNow() != theme) GTEST_SKIP() << "the theme turned while the test looked";
    EXPECT_EQ(wrong, "") << "the background is " << hex(background) << "; " << program.output();
    EXPECT_GE(drawnSamples, 400) << program.output();

    std::vector<Window> windows;
    ASSERT_TRUE(waitUntil([&] { return (windows = x_.windowsOf(program.pid())).size() == 1; }));
    const auto mapped = watch_.firstMapped(windows.front());
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->x, 0);
    EXPECT_EQ(mapped->y, 0);
    EXPECT_EQ(mapped->width, w);
    EXPECT_EQ(mapped->height, h);

    x_.requestClose(windows.front());
    EXPECT_EQ(program.waitForExit(30), std::optional<int>(0)) << program.output();
}

INSTANTIATE_TEST_SUITE_P(Each, FirstFrame, ::testing::ValuesIn(kApps),
                         [](const ::testing::TestParamInfo<App>& info) {
                             return std::string(info.param.clockID);
                         });

}  // namespace
}  // namespace tindrel
