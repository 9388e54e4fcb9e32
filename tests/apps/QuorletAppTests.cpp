// The Quorlet program as a user meets it on the test display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "rendering/AnalogClockMath.h"
#include "tests/apps/SessionMenus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FaketimeClock.h"
#include "tests/support/QuorletHourHand.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

namespace tindrel {
namespace {

using testing::ChildProcess;
using testing::waitUntil;
using testing::XDisplay;

// SetUp skips every test here when no display opens, including the one that runs its program
// without a display.
class QuorletApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.isOpen()) GTEST_SKIP() << "no display to open";
    }
    // The one full-screen window of `program`.
    Window fullScreenWindow(ChildProcess& program) {
        Window found = 0;
        // The result of waitUntil is dropped. On a timeout `found` stays 0, and every caller
        // asserts against that.
        waitUntil([&] {
            const auto windows = x_.windowsOf(program.pid());
            // A window is accepted only when it is the program's single window, reported full
            // screen, and exactly the size of the screen. A window that is still growing into full
            // screen is just tried again on the next poll.
            if (windows.size() == 1 && x_.isFullscreen(windows.front())) {
                int x, y, w, h;
                if (x_.geometry(windows.front(), x, y, w, h) && w == x_.screenWidth() &&
                    h == x_.screenHeight())
                    found = windows.front();
            }
            return found != 0;
        });
        return found;
    }

    XDisplay x_;
};

// True when each channel lies within `tolerance` of the grey level. For example, grey 0.5 gives g
// = 128 (lround of 127.5), so with tolerance 2 the values 126 to 130 match.
bool near(testing::Pixel p, double grey, int tolerance) {
    const int g = static_cast<int>(std::lround(grey * 255));
    return std::abs(p.red - g) <= tolerance && std::abs(p.green - g) <= tolerance &&
           std::abs(p.blue - g) <= tolerance;
}

TEST_F(QuorletApp, ShowsOneFullScreenDialInTheThemeOfTheHour) {
    ChildProcess app({QUORLET_PROGRAM});
    const Window window = fullScreenWindow(app);
    ASSERT_NE(window, 0u) << app.output();
    EXPECT_EQ(x_.windowsOf(app.pid()).size(), 1u);

    const int cx = x_.screenWidth() / 2, cy = x_.screenHeight() / 2;
    bool sawDial = false;
    std::string why;
    // The theme is decided when the window opens and fades in over half a
    // second; a grab at an hour's turn is taken again.
    for (int attempt = 0; attempt < 20 && !sawDial; ++attempt) {
        // Each attempt waits half a second first, so the 20 attempts give the fade and a late
        // first frame up to ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const kit::Date now = kit::Date::now();
        // The theme is worked out again on every attempt, so a grab taken after the hour turns is
        // judged by the new hour.
        const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(now));
        const XDisplay::Grab grab = x_.grabScreen();
        const double background = theme.background().red, ink = theme.foreground().red;

        // Background in every corner; the centre cap on the centre.
        const bool corners = near(grab.at(5, 5), background, 2) &&
                             near(grab.at(grab.width - 5, 5), background, 2) &&
                             near(grab.at(5, grab.height - 5), background, 2) &&
                             near(grab.at(grab.width - 5, grab.height - 5), background, 2);
        // Pixels on the cap and the hand may differ from the ink by 8 and 40, while the corners
        // must lie within 2 of the background.
        const bool cap = near(grab.at(cx, cy), ink, 8);
        // Ink along the hour hand, clear of the cap and short of the digits.
        const double hour =
            AnalogClockMath::handDegrees(now, kit::Calendar::current()).hour * std::numbers::pi / 180;
        bool hand = false;
        // Samples at radii 40, 60, 80, 100 and 120; one inked sample is enough.
        for (int r = 40; r <= 120 && !hand; r += 20) {
            const int hx = cx + static_cast<int>(std::lround(r * std::sin(hour)));
            const int hy = cy - static_cast<int>(std::lround(r * std::cos(hour)));
            hand = near(grab.at(hx, hy), ink, 40);
        }
        sawDial = corners && cap && hand;
        if (!sawDial) {
            why = std::string("corners ") + (corners ? "ok" : "wrong") + ", cap " + (cap ? "ok" : "wrong") +
                  ", hour hand " + (hand ? "ok" : "missing");
            // Only the last failing attempt saves its grab, so the file shows the final state of
            // the screen.
            if (attempt == 19) grab.save(::testing::TempDir() + "quorlet-dial.png");
        }
    }
    EXPECT_TRUE(sawDial) << why << " (screen saved as quorlet-dial.png in the test temp folder)";

    // Out of full screen, the window can be made as small as 400 x 400
    // points of clock and no smaller (GTK's own frame adds a few pixels).
    x_.requestLeaveFullscreen(window);
    ASSERT_TRUE(waitUntil([&] { return !x_.isFullscreen(window); }));
    int minWidth = 0, minHeight = 0;
    // Polled until the minimum width reaches 400, so a size read before the window settles outside
    // full screen is not taken as the answer.
    ASSERT_TRUE(waitUntil([&] { return x_.minimumSize(window, minWidth, minHeight) && minWidth >= 400; }));
    // Both sides must lie between 400 and 420, which leaves up to 20 pixels for the frame.
    for (const int minimum : {minWidth, minHeight}) {
        EXPECT_GE(minimum, 400);
        EXPECT_LE(minimum, 420);
    }
}

// A clock set an hour either way shows within two seconds, as in the saver.
// The clock starts at 10:20, where the hour hand stands far from the others.
TEST_F(QuorletApp, AClockSetAnHourEitherWayShowsWithinTwoSeconds) {
    if (!testing::FaketimeClock::available())
        GTEST_SKIP() << "no libfaketime at " << testing::FaketimeClock::library;
    constexpr double kBound = 2;
    testing::FaketimeClock clock;
    clock.setTo(10, 20, 5);
    ChildProcess app({QUORLET_PROGRAM}, {.environment = clock.environment()});
    ASSERT_NE(fullScreenWindow(app), 0u) << app.output();
    // Ink comes from the day theme, not from the theme of the real hour as in the first test.
    const double ink = Theme(Theme::day).foreground().red;
    XDisplay::Grab grab;
    // The hour hand stands where it does at `at`, and not an hour away.
    const auto showsHourOf = [&](kit::Date at, double away) {
        grab = x_.grabScreen();
        const auto isInk = [&](int x, int y) { return near(grab.at(x, y), ink, 40); };
        // The score for `at` must reach 0.9 and the score for `at` shifted by `away` must stay at
        // or below 0.2. A hand showing the wrong one of these two hours fails.
        return testing::quorletHourHandInk(isInk, grab.width, grab.height, at) >= 0.9 &&
               testing::quorletHourHandInk(isInk, grab.width, grab.height, at.adding(away)) <= 0.2;
    };
    // Before any step, the hand must show the starting hour and not the hour after it.
    ASSERT_TRUE(waitUntil([&] { return showsHourOf(clock.now(), 3600); })) << app.output();

    const struct {
        const char* what;
        double by;
    } steps[] = {{"forward an hour", 3600}, {"back an hour", -3600}};
    for (const auto& step : steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The new offset is the current one plus step.by. The two-second bound is timed from just
        // after this call.
        clock.set(clock.offset() + step.by);
        const auto setAt = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - setAt).count();
        };
        bool shows = false;
        // Grabs are retried every 50 ms until two seconds have passed since the set. The last grab
        // stays in `grab` so it can be saved.
        while (!shows && since() < kBound) {
            // Passing -step.by checks the hour the clock just left: after going forward an hour,
            // the hand must no longer stand at the earlier hour.
            shows = showsHourOf(clock.now(), -step.by);
            if (!shows) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!shows) grab.save(::testing::TempDir() + "quorlet-set-clock.png");
        EXPECT_TRUE(shows) << step.what << ": not shown " << kBound
                           << " s after (the screen saved as quorlet-set-clock.png in the test temp folder)";
    }
}

TEST_F(QuorletApp, ClosingTheWindowEndsTheProgramWithStatusZero) {
    ChildProcess app({QUORLET_PROGRAM});
    const Window window = fullScreenWindow(app);
    ASSERT_NE(window, 0u) << app.output();
    x_.requestClose(window);
    const std::optional<int> status = app.waitForExit(30);
    ASSERT_TRUE(status.has_value()) << "still running after its window was closed";
    // Only status 0 passes, so an error exit after the close fails the test.
    EXPECT_EQ(*status, 0) << app.output();
}

TEST_F(QuorletApp, ItsMenuHasAboutQuorletAndNoNewUndoOrRedo) {
    if (!testing::hasSessionBus()) GTEST_SKIP() << "no D-Bus session bus";
    ChildProcess app({QUORLET_PROGRAM});
    ASSERT_NE(fullScreenWindow(app), 0u) << app.output();
    std::vector<std::string> labels;
    // Polled until any label arrives, because an empty list cannot be told apart from menus that
    // are not exported yet.
    ASSERT_TRUE(waitUntil([&] {
        labels = testing::exportedMenuLabels("quorlet");
        return !labels.empty();
    }));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "About Quorlet"), labels.end());
    for (const std::string& label : labels) {
        // These are substring searches, so a label such as "Undo Typing" fails just as "Undo"
        // would.
        EXPECT_EQ(label.find("New"), std::string::npos) << label;
        EXPECT_EQ(label.find("Undo"), std::string::npos) << label;
        EXPECT_EQ(label.find("Redo"), std::string::npos) << label;
    }
}

TEST_F(QuorletApp, ASecondLaunchOpensNoSecondWindow) {
    if (!testing::hasSessionBus()) GTEST_SKIP() << "no D-Bus session bus";
    ChildProcess first({QUORLET_PROGRAM});
    const Window window = fullScreenWindow(first);
    ASSERT_NE(window, 0u) << first.output();

    ChildProcess second({QUORLET_PROGRAM});
    // The second launch must end on its own with status 0 and without a window, while the first
    // keeps its one window.
    const std::optional<int> status = second.waitForExit(30);
    ASSERT_TRUE(status.has_value()) << "the second launch kept running";
    EXPECT_EQ(*status, 0) << second.output();
    EXPECT_TRUE(x_.windowsOf(second.pid()).empty());
    EXPECT_EQ(x_.windowsOf(first.pid()).size(), 1u);
    // No status after 0.2 seconds means the first program is still running.
    EXPECT_FALSE(first.waitForExit(0.2).has_value());
}

TEST_F(QuorletApp, WithoutADisplayItSaysSoOnOneLineAndFails) {
    ChildProcess app({QUORLET_PROGRAM},
                     {.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
    const std::optional<int> status = app.waitForExit(30);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    // The status must be nonzero and below 128, which the message here counts as a normal exit
    // rather than an end by a signal.
    EXPECT_LT(*status, 128) << "ended by a signal";
    const std::string error = app.output();
    EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
    // Exactly one newline in all the output means the message is a single line.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
}  // namespace tindrel
