// `tindrel -settings` as a user meets it, on a private display with a window
// manager: one window titled "tindrel"; Return saves the sheet's choices,
// Escape and the window manager's close save nothing, and each ends the
// program with status 0.

// GoogleTest before Xlib, whose macros would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "rendering/ClockRegistry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

namespace {

using tindrel::testing::ChildProcess;
using tindrel::testing::PrivateDisplay;
using tindrel::testing::TemporaryFolder;
using tindrel::testing::waitUntil;
using tindrel::testing::XDisplay;

// `tindrel -settings` with a scratch home, on `display` or on none.
ChildProcess settingsProgram(const std::string& home, const std::optional<std::string>& display) {
    // Every variable the program reads is pinned: HOME and both XDG folders point into the scratch
    // home, so the settings file lands under config/tindrel. Accessibility is switched off, the
    // renderer is fixed to cairo and WAYLAND_DISPLAY is given as nullopt. DISPLAY is the private
    // display or, as nullopt, none at all, which is how the no-display test is made.
    ChildProcess::Environment environment{
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/config"},
        {"XDG_DATA_HOME", home + "/data"},
        {"NO_AT_BRIDGE", "1"},
        {"GTK_A11Y", "none"},
        {"GSK_RENDERER", "cairo"},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DISPLAY", display},
    };
    // Without a session bus the program must not start one of its own.
    if (!getenv("DBUS_SESSION_BUS_ADDRESS"))
        environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
    // The saver binary is started with only -settings, the same command a user types.
    return ChildProcess({TINDREL_PROGRAM, "-settings"}, {.environment = environment});
}

// Runs xdotool on the private display; its exit status, 127 without xdotool.
int xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    // This xdotool gets only DISPLAY for the private display. It blocks without turning a main
    // loop, which the fixture's version does; here the program under test is another process and
    // needs no loop of ours.
    ChildProcess tool(command, {.environment = {{"DISPLAY", display}}});
    // It waits up to 60 seconds; a tool still running then counts as 128, apart from the 127 of a
    // missing xdotool.
    return tool.waitForExit(60).value_or(128);
}

class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The private display is a fixture member, so each test gets its own; when it cannot open,
        // every test of the fixture is skipped rather than failed.
        if (!screen_.isOpen()) GTEST_SKIP() << "no private display (Xvfb and openbox)";
        // A separate X connection of the test's own, used to look at the program's windows from
        // outside.
        x_ = std::make_unique<XDisplay>(screen_.name());
        ASSERT_TRUE(x_->isOpen());
    }

    // The program's one window, once it is up.
    Window windowOf(ChildProcess& program) {
        Window found = 0;
        // Polls for up to 20 seconds until the pid owns exactly one window; no window or several
        // keep it polling, and a timeout returns 0, which the callers' ASSERT_NE turns into a
        // failure with the program's output.
        waitUntil(
            [&] {
                const auto windows = x_->windowsOf(program.pid());
                if (windows.size() == 1) found = windows.front();
                return found != 0;
            },
            20);
        return found;
    }
    // Gives the window the keyboard, then types `key` into it.
    int type(Window window, const std::string& key) {
        // windowactivate --sync waits until the window has the focus, so the key that follows
        // reaches the program.
        xdotool(screen_.name(), {"windowactivate", "--sync", std::to_string(window)});
        return xdotool(screen_.name(), {"key", key});
    }
    // The file the program saves to, given XDG_CONFIG_HOME = home/config; tests check for it to
    // tell a save from none.
    std::string defaultsFile() const { return home_ / "config/tindrel/screensaver.json"; }

    PrivateDisplay screen_;
    TemporaryFolder home_;
    std::unique_ptr<XDisplay> x_;
};

}  // namespace

TEST_F(SettingsProgram, OpensOneWindowTitledTindrelTheSheetsWidthAndNotResizable) {
    ChildProcess program = settingsProgram(home_.path(), screen_.name());
    const Window window = windowOf(program);
    ASSERT_NE(window, 0u) << program.output();
    EXPECT_EQ(x_->title(window), "tindrel");
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_->geometry(window, x, y, width, height));
    // 660 is the sheet's fixed width, which the window takes on the screen.
    EXPECT_EQ(width, 660);
    int minWidth = 0, minHeight = 0;
    // The minimum size hint is polled for, as it may be read before the program has set it; a
    // minimum equal to the width and the height is how the test sees the window cannot be made
    // smaller.
    ASSERT_TRUE(waitUntil([&] { return x_->minimumSize(window, minWidth, minHeight); }, 20));
    EXPECT_EQ(minWidth, 660);
    EXPECT_EQ(minHeight, height) << "as high as its content, and no smaller";
    // Still one window a moment later: nothing else opens by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // After 300 ms the pid must still own exactly one window.
    EXPECT_EQ(x_->windowsOf(program.pid()).size(), 1u);
}

TEST_F(SettingsProgram, TheWindowsClassIsTheOneItsDesktopEntryNames) {
    // The desktop entry is read as plain text; a missing file reads as an empty string and fails
    // the assertion below.
    const std::string entry = kit::readFile(TINDREL_SETTINGS_ENTRY).value_or("");
    // The leading newline makes the search match the key only at the start of a line, not inside
    // another key or value.
    const std::string key = "\nStartupWMClass=";
    const std::size_t at = entry.find(key);
    ASSERT_NE(at, std::string::npos) << "a dock could not tie the window to its entry";
    const std::size_t start = at + key.size();
    // The value runs to the next newline; on a last line with no newline find returns npos, and
    // substr then takes the rest.
    const std::string named = entry.substr(start, entry.find('\n', start) - start);

    ChildProcess program = settingsProgram(home_.path(), screen_.name());
    const Window window = windowOf(program);
    ASSERT_NE(window, 0u) << program.output();
    XClassHint hint{};
    // WM_CLASS carries an instance name and a class; both must equal the entry's value.
    ASSERT_TRUE(XGetClassHint(x_->get(), window, &hint));
    const std::string name = hint.res_name ? hint.res_name : "",
                      windowClass = hint.res_class ? hint.res_class : "";
    // Xlib allocated both strings, so each is freed once it has been copied.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    EXPECT_EQ(windowClass, named);
    EXPECT_EQ(name, named);
}

TEST_F(SettingsProgram, ReturnSavesTheChoicesASheetStartsWith) {
    // Typing needs xdotool; without it the test is skipped.
    if (xdotool(screen_.name(), {"version"}) != 0) GTEST_SKIP() << "no xdotool";
    ChildProcess program = settingsProgram(home_.path(), screen_.name());
    const Window window = windowOf(program);
    ASSERT_NE(window, 0u) << program.output();
    EXPECT_EQ(type(window, "Return"), 0);
    // Return must end the program within 20 seconds, with status 0.
    const std::optional<int> status = program.waitForExit(20);
    ASSERT_TRUE(status.has_value()) << "still running after Return";
    EXPECT_EQ(*status, 0) << program.output();

    // The registered defaults, and the catalogue's first screen-saver clock.
    const auto saved = kit::parseJson(kit::readFile(defaultsFile()).value_or(""));
    ASSERT_TRUE(saved.has_value());
    // With nothing changed, Return saves the sheet's starting choices: single mode, a 5-minute
    // interval and the registry's first screen-saver clock. The JSON is compared whole, so any
    // extra key fails the check.
    const auto clocks = tindrel::ClockRegistry::shared().launchScreensaverClockIDs();
    ASSERT_FALSE(clocks.empty());
    EXPECT_EQ(*saved,
              kit::Json({{"Mode", "single"}, {"CycleInterval", 5}, {"SelectedClockID", clocks.front()}}));
}

TEST_F(SettingsProgram, EscapeAndTheWindowManagersCloseSaveNothingAndEndWithZero) {
    // xdotool is probed once, before the loop, not per round.
    const bool canType = xdotool(screen_.name(), {"version"}) == 0;
    // The same body runs twice, first with Escape typed, then with a close request from the window
    // manager's side; without xdotool only the close round runs.
    for (const bool close : {false, true}) {
        if (!close && !canType) continue;
        ChildProcess program = settingsProgram(home_.path(), screen_.name());
        const Window window = windowOf(program);
        ASSERT_NE(window, 0u) << program.output();
        if (close)
            x_->requestClose(window);
        else
            EXPECT_EQ(type(window, "Escape"), 0);
        const std::optional<int> status = program.waitForExit(20);
        ASSERT_TRUE(status.has_value()) << (close ? "close" : "Escape") << ": still running";
        EXPECT_EQ(*status, 0) << program.output();
        // Neither way out creates the settings file.
        EXPECT_FALSE(kit::fileExists(defaultsFile())) << (close ? "close" : "Escape");
        // The window must be gone too, within 5 seconds, not merely the process ended.
        EXPECT_TRUE(waitUntil([&] { return x_->windowsOf(program.pid()).empty(); }, 5));
    }
}

TEST(SettingsProgramWithoutADisplay, SaysSoOnOneLineAndFails) {
    TemporaryFolder home;
    // No display is given, so GTK has nothing to open.
    ChildProcess program = settingsProgram(home.path(), std::nullopt);
    const std::optional<int> status = program.waitForExit(20);
    ASSERT_TRUE(status.has_value());
    // The failure exits with 1 rather than crashing or hanging.
    EXPECT_EQ(*status, 1);
    const std::string error = program.output();
    EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
    // Exactly one newline in all of the output: the message fits on one line and nothing else is
    // printed.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}
