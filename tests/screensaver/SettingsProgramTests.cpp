// `tindrel -settings` as a user meets it, on a private display with a window
// manager: one window titled "tindrel"; Return saves the sheet's choices,
// Escape and the window manager's close save nothing, and each ends the
// program with status 0.

// GoogleTest before Xlib, whose macros would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "rendering/ClockRegistry.h"
#include "tests/apps/XDisplay.h"
#include "tests/screensaver/PrivateDisplay.h"
#include "tests/screensaver/TemporaryFolder.h"

namespace {

using tindrel::testing::PrivateDisplay;
using tindrel::testing::TemporaryFolder;
using tindrel::testing::XDisplay;

template <class Done>
bool waitUntil(Done done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// `tindrel -settings` with a scratch home and its standard error in a pipe;
// killed by its id if a test leaves it running.
class Settings {
public:
    Settings(const std::string& home, const std::optional<std::string>& display) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDERR_FILENO);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GTK_A11Y", "none", 1);
            setenv("GSK_RENDERER", "cairo", 1);
            unsetenv("WAYLAND_DISPLAY");
            // Without a session bus the program must not start one of its own.
            if (!getenv("DBUS_SESSION_BUS_ADDRESS"))
                setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/no-bus").c_str(), 1);
            if (display)
                setenv("DISPLAY", display->c_str(), 1);
            else
                unsetenv("DISPLAY");
            execl(TINDREL_PROGRAM, TINDREL_PROGRAM, "-settings", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        stderr_ = fds[0];
        fcntl(stderr_, F_SETFL, O_NONBLOCK);
    }
    ~Settings() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stderr_ >= 0) close(stderr_);
    }
    int pid() const { return pid_; }
    std::optional<int> waitForExit(double seconds) {
        waitUntil(
            [&] {
                int status = 0;
                if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_.has_value();
            },
            seconds);
        return status_;
    }
    std::string errorOutput() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(stderr_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    int pid_ = -1;
    int stderr_ = -1;
    std::optional<int> status_;
};

// Runs xdotool on the private display; its exit status, 127 without xdotool.
int xdotool(const std::string& display, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>("xdotool")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!screen_.isOpen()) GTEST_SKIP() << "no private display (Xvfb and openbox)";
        setenv("DISPLAY", screen_.name().c_str(), 1);
        x_ = std::make_unique<XDisplay>();
        ASSERT_TRUE(x_->isOpen());
    }

    // The program's one window, once it is up.
    Window windowOf(Settings& program) {
        Window found = 0;
        waitUntil([&] {
            const auto windows = x_->windowsOf(program.pid());
            if (windows.size() == 1) found = windows.front();
            return found != 0;
        });
        return found;
    }
    std::string titleOf(Window window) {
        Display* display = XOpenDisplay(screen_.name().c_str());
        std::string title;
        XTextProperty property{};
        if (XGetTextProperty(display, window, &property, XInternAtom(display, "_NET_WM_NAME", False)) &&
            property.value != nullptr) {
            title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
        XCloseDisplay(display);
        return title;
    }
    // Gives the window the keyboard, then types `key` into it.
    int type(Window window, const std::string& key) {
        xdotool(screen_.name(), {"windowactivate", "--sync", std::to_string(window)});
        return xdotool(screen_.name(), {"key", key});
    }
    std::string defaultsFile() const { return home_.path + "/config/tindrel/screensaver.json"; }

    PrivateDisplay screen_;
    TemporaryFolder home_;
    std::unique_ptr<XDisplay> x_;
};

}  // namespace

TEST_F(SettingsProgram, OpensOneWindowTitledTindrelTheSheetsWidthAndNotResizable) {
    Settings program(home_.path, screen_.name());
    const Window window = windowOf(program);
    ASSERT_NE(window, 0u) << program.errorOutput();
    EXPECT_EQ(titleOf(window), "tindrel");
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_->geometry(window, x, y, width, height));
    EXPECT_EQ(width, 660);
    int minWidth = 0, minHeight = 0;
    ASSERT_TRUE(waitUntil([&] { return x_->minimumSize(window, minWidth, minHeight); }));
    EXPECT_EQ(minWidth, 660);
    EXPECT_EQ(minHeight, height) << "as high as its content, and no smaller";
    // Still one window a moment later: nothing else opens by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(x_->windowsOf(program.pid()).size(), 1u);
}

TEST_F(SettingsProgram, ReturnSavesTheChoicesASheetStartsWith) {
    if (xdotool(screen_.name(), {"version"}) != 0) GTEST_SKIP() << "no xdotool";
    Settings program(home_.path, screen_.name());
    const Window window = windowOf(program);
    ASSERT_NE(window, 0u) << program.errorOutput();
    EXPECT_EQ(type(window, "Return"), 0);
    const std::optional<int> status = program.waitForExit(20);
    ASSERT_TRUE(status.has_value()) << "still running after Return";
    EXPECT_EQ(*status, 0) << program.errorOutput();

    // The registered defaults, and the catalogue's first screen-saver clock.
    const auto saved = kit::parseJson(kit::readFile(defaultsFile()).value_or(""));
    ASSERT_TRUE(saved.has_value());
    const auto clocks = tindrel::ClockRegistry::shared().launchScreensaverClockIDs();
    ASSERT_FALSE(clocks.empty());
    EXPECT_EQ(*saved,
              kit::Json({{"Mode", "single"}, {"CycleInterval", 5}, {"SelectedClockID", clocks.front()}}));
}

TEST_F(SettingsProgram, EscapeAndTheWindowManagersCloseSaveNothingAndEndWithZero) {
    const bool canType = xdotool(screen_.name(), {"version"}) == 0;
    for (const bool close : {false, true}) {
        if (!close && !canType) continue;
        Settings program(home_.path, screen_.name());
        const Window window = windowOf(program);
        ASSERT_NE(window, 0u) << program.errorOutput();
        if (close)
            x_->requestClose(window);
        else
            EXPECT_EQ(type(window, "Escape"), 0);
        const std::optional<int> status = program.waitForExit(20);
        ASSERT_TRUE(status.has_value()) << (close ? "close" : "Escape") << ": still running";
        EXPECT_EQ(*status, 0) << program.errorOutput();
        EXPECT_FALSE(kit::fileExists(defaultsFile())) << (close ? "close" : "Escape");
        EXPECT_TRUE(waitUntil([&] { return x_->windowsOf(program.pid()).empty(); }, 5));
    }
}

TEST(SettingsProgramWithoutADisplay, SaysSoOnOneLineAndFails) {
    TemporaryFolder home;
    Settings program(home.path, std::nullopt);
    const std::optional<int> status = program.waitForExit(20);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    const std::string error = program.errorOutput();
    EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}
