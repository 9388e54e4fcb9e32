// The `tindrel` program in X windows made by the test, as a screen-saver
// daemon would hand them over. Needs a display (the test script starts Xvfb);
// the command-line checks run without one.

// Before Xlib, whose None and Bool macros would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Date.h"
#include "kit/graphics/Image.h"
#include "rendering/ClockBundleRegistry.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FaketimeClock.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/QuorletHourHand.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"
#include "tools/snapshot/ClockSnapshot.h"

using tindrel::testing::ChildProcess;
using tindrel::testing::FaketimeClock;
using tindrel::testing::PrivateDisplay;
using tindrel::testing::TemporaryFolder;
using tindrel::testing::waitUntil;
using tindrel::testing::XDisplay;
using Clock = std::chrono::steady_clock;

namespace {

// Generous for a slow, busy machine: the first frame waits for the catalogue
// and fonts, and nothing here measures speed.
constexpr double kFirstFrameTimeout = 20;
constexpr double kExitTimeout = 10;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Holds the configuration folder of a `tindrel` process, made before it
// starts, with the files the test gives, by path within it. An options file
// is always there, so that the program never falls back to the copy under
// the account's real home, which no environment can move.
struct OwnConfiguration {
    explicit OwnConfiguration(const std::vector<std::pair<std::string, std::string>>& files) {
        config.write("tindrel/options.json", "{}");
        for (const auto& [name, text] : files) config.write(name, text);
    }
    TemporaryFolder config;
};

// A `tindrel` process with its own configuration folder, as a daemon starts
// it (no window handed over unless the test says so).
class Saver : private OwnConfiguration, public ChildProcess {
public:
    // `files` go into its configuration folder first.
    explicit Saver(const std::vector<std::string>& args, const Environment& env = {},
                   const std::vector<std::pair<std::string, std::string>>& files = {})
        : OwnConfiguration(files),
          ChildProcess(command(args), {.environment = environment(config.path(), env)}) {}

private:
    static std::vector<std::string> command(const std::vector<std::string>& args) {
        std::vector<std::string> command{TINDREL_PROGRAM};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    static Environment environment(const std::string& config, const Environment& env) {
        Environment environment{{"XDG_CONFIG_HOME", config}, {"XSCREENSAVER_WINDOW", std::nullopt}};
        environment.insert(environment.end(), env.begin(), env.end());
        return environment;
    }
};

int localHour() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
}

// The palette of record: background and ink greys by day and by night.
unsigned backgroundGrey(int hour) {
    return hour >= 6 && hour < 18 ? 241 : 10;
}
unsigned inkGrey(int hour) {
    return hour >= 6 && hour < 18 ? 26 : 255;
}

// Ended by `signal` itself within the exit timeout, as a program that cleans
// up and then re-raises it.
bool endsBy(Saver& saver, int signal) {
    saver.waitForExit(kExitTimeout);
    return saver.endingSignal() == signal;
}

unsigned long grey(unsigned value) {
    return (value << 16) | (value << 8) | value;
}

bool near(unsigned long pixel, unsigned value, unsigned tolerance) {
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((pixel >> shift) & 0xff);
        if (std::abs(channel - static_cast<int>(value)) > static_cast<int>(tolerance)) return false;
    }
    return true;
}

class TindrelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !display.get()) GTEST_SKIP() << "no X display";
    }

    // Waits until the corners of the window show the background grey of the
    // hour, then checks the dial's ink is there too.
    void expectClockDrawn(Window window, Saver& saver, size_t minimumInk = 2000) {
        const int hour = localHour();
        std::vector<std::uint32_t> pixels;
        const bool painted = waitUntil(
            [&] {
                if (!saver.running()) return true;
                pixels = display.grab(window).xrgb;
                return !pixels.empty() && pixels.front() == grey(backgroundGrey(hour)) &&
                       pixels.back() == grey(backgroundGrey(hour));
            },
            kFirstFrameTimeout);
        ASSERT_TRUE(saver.running()) << saver.output();
        ASSERT_TRUE(painted) << "corner pixel " << std::hex << (pixels.empty() ? 0 : pixels.front());
        // The hands and the twelve digits: a good few thousand ink pixels at
        // full size. Another frame may be needed for the hands after the theme.
        size_t ink = 0;
        const bool inked = waitUntil(
            [&] {
                pixels = display.grab(window).xrgb;
                ink = 0;
                for (const std::uint32_t p : pixels) ink += near(p, inkGrey(hour), 2);
                return ink >= minimumInk;
            },
            kFirstFrameTimeout);
        EXPECT_TRUE(inked) << ink << " ink pixels";
    }

    XDisplay display;
};

}  // namespace

TEST_F(TindrelProgram, DrawsTheDialOnTheGreyOfTheHourAndStopsOnSigterm) {
    const Window window = display.makeWindow(0, 0, 640, 480);
    Saver saver({"-window-id", std::to_string(window)});
    expectClockDrawn(window, saver);

    const auto start = Clock::now();
    ASSERT_EQ(kill(saver.pid(), SIGTERM), 0);
    const std::optional<int> status = saver.waitForExit(kExitTimeout);
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(saver.endingSignal(), SIGTERM) << (status ? *status : -1);
    XDestroyWindow(display.get(), window);
}

TEST_F(TindrelProgram, FollowsAResizeOfItsWindow) {
    const Window window = display.makeWindow(0, 0, 400, 300);
    Saver saver({"-window-id", std::to_string(window)});
    expectClockDrawn(window, saver);
    XResizeWindow(display.get(), window, 900, 560);
    XSync(display.get(), False);
    expectClockDrawn(window, saver);
    kill(saver.pid(), SIGTERM);
    EXPECT_TRUE(endsBy(saver, SIGTERM));
    XDestroyWindow(display.get(), window);
}

TEST_F(TindrelProgram, EndsCleanlyWhenItsWindowIsDestroyed) {
    const Window window = display.makeWindow(0, 0, 640, 480);
    Saver saver({"-window-id", std::to_string(window)});
    expectClockDrawn(window, saver);
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    const std::optional<int> status = saver.waitForExit(kExitTimeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    const std::string said = saver.output();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "why it ended, on one line: " << said;
}

TEST_F(TindrelProgram, TakesTheWindowFromXscreensaverWindowInHex) {
    const Window window = display.makeWindow(100, 50, 640, 480);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    // -root defers to the daemon's window, as under XScreenSaver.
    Saver saver({"-root"}, {{"XSCREENSAVER_WINDOW", hex}});
    expectClockDrawn(window, saver);
    const auto start = Clock::now();
    kill(saver.pid(), SIGINT);
    EXPECT_TRUE(endsBy(saver, SIGINT));
    EXPECT_LT(secondsSince(start), 1.0);
    XDestroyWindow(display.get(), window);
}

TEST_F(TindrelProgram, ASmallWindowGetsThePreview) {
    const Window window = display.makeWindow(0, 0, 200, 150);
    Saver saver({"-window-id", std::to_string(window)});
    // The snapshot is shrunk five times over: the digits are a few pixels each.
    expectClockDrawn(window, saver, 1);
    kill(saver.pid(), SIGTERM);
    EXPECT_TRUE(endsBy(saver, SIGTERM));
    XDestroyWindow(display.get(), window);
}

TEST_F(TindrelProgram, AWindowThatDoesNotExistIsOneLineAndNoDrawing) {
    const Window window = display.makeWindow(0, 0, 64, 64);
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    Saver saver({"-window-id", std::to_string(window)});
    const std::optional<int> status = saver.waitForExit(kExitTimeout);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    const std::string error = saver.output();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST_F(TindrelProgram, ItsOwnWindowFillsTheScreenAndEscapeOrClosingQuits) {
    for (const bool close : {false, true}) {
        Saver saver({});
        Window window = 0;
        ASSERT_TRUE(
            waitUntil([&] { return (window = display.findByClass("tindrel")) != 0; }, kFirstFrameTimeout));
        expectClockDrawn(window, saver);
        const XDisplay::Grab grab = display.grab(window);
        EXPECT_EQ(grab.width, display.screenWidth());
        EXPECT_EQ(grab.height, display.screenHeight());
        if (close)
            display.requestClose(window);
        else
            display.sendEscape(window);
        EXPECT_EQ(saver.waitForExit(kExitTimeout), 0) << (close ? "close" : "Escape");
        const std::string said = saver.output();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "why it ended, on one line: " << said;
        EXPECT_TRUE(waitUntil([&] { return display.findByClass("tindrel") == 0; }, kExitTimeout))
            << "the window goes with the program";
    }
}

TEST_F(TindrelProgram, AStopSignalEndsItByThatSignalWithinAFrameAndTakesItsWindowAlong) {
    const struct {
        int signal;
        bool ownWindow;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGINT, true}};
    for (const auto& c : cases) {
        const std::string label = std::string(strsignal(c.signal)) + (c.ownWindow ? ", own window" : "");
        const Window handed = c.ownWindow ? 0 : display.makeWindow(0, 0, 640, 480);
        Saver saver(c.ownWindow ? std::vector<std::string>{}
                                : std::vector<std::string>{"-window-id", std::to_string(handed)});
        Window window = handed;
        if (c.ownWindow) {
            ASSERT_TRUE(waitUntil([&] { return (window = display.findByClass("tindrel")) != 0; },
                                  kFirstFrameTimeout));
        }
        expectClockDrawn(window, saver);

        const auto start = Clock::now();
        ASSERT_EQ(kill(saver.pid(), c.signal), 0);
        std::optional<int> status;
        while (!(status = saver.waitForExit(0)) && secondsSince(start) < kExitTimeout)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double seconds = secondsSince(start);
        EXPECT_EQ(saver.endingSignal(), c.signal) << label << ": " << (status ? *status : -1);
        // A frame is 1/60 s; the allowance is for a machine busy with other
        // work, while a program that waited on anything would take seconds.
        EXPECT_LT(seconds, 0.5) << label;
        if (c.ownWindow) {
            EXPECT_EQ(display.findByClass("tindrel"), 0u) << label << ": its window goes with it";
        } else {
            XDestroyWindow(display.get(), handed);
        }
    }
}

// The largest window X allows, handed over: the picture stays within the
// screen's pixels (stretched to fill the window) rather than growing to
// gigabytes, and a stop signal is not held up by an enormous frame.
TEST_F(TindrelProgram, AWindowOfTheLargestSizeKeepsItsMemoryNearTheScreensAndStopsPromptly) {
    constexpr unsigned kLargest = 32767;
    // Far above what a screen's worth of pictures takes, far below a picture
    // of the whole window (4 GB).
    constexpr long kResidentBoundKiB = 512 * 1024;
    const Window window = display.makeWindow(0, 0, kLargest, kLargest);
    Saver saver({"-window-id", std::to_string(window)});
    // The window's top left corner is on the screen, far from the dial.
    const unsigned background = backgroundGrey(localHour());
    ASSERT_TRUE(waitUntil(
        [&] {
            return !saver.running() ||
                   display.pixel(window, 10, 10) == std::optional<std::uint32_t>(grey(background));
        },
        kFirstFrameTimeout))
        << saver.output();
    ASSERT_TRUE(saver.running()) << saver.output();

    const auto residentKiB = [&] {
        std::ifstream status("/proc/" + std::to_string(saver.pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0L;
    };
    // Frames go on for a while: memory that grew with them would show.
    long most = 0;
    const auto watched = Clock::now();
    while (secondsSince(watched) < 2) {
        most = std::max(most, residentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(most, kResidentBoundKiB);

    const auto start = Clock::now();
    ASSERT_EQ(kill(saver.pid(), SIGTERM), 0);
    std::optional<int> status;
    while (!(status = saver.waitForExit(0)) && secondsSince(start) < kExitTimeout)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(saver.endingSignal(), SIGTERM) << (status ? *status : -1);
    // A generous allowance for a busy machine; a frame of the whole window
    // took longer than the exit timeout.
    EXPECT_LT(secondsSince(start), 1.0);
    XDestroyWindow(display.get(), window);
}

TEST_F(TindrelProgram, TheFirstFrameAlreadyHasTheBackgroundOfTheHour) {
    // A window no clock would paint in: until the first frame it shows this,
    // and from then on only the background of the hour, never black and
    // never a grey on its way there.
    constexpr unsigned long kUndrawn = 0xff00ff;
    const int hour = localHour();
    const Window window = display.makeWindow(0, 0, 640, 480, kUndrawn);
    Saver saver({"-window-id", std::to_string(window)});
    int drawn = 0;
    std::string wrong;
    const auto start = Clock::now();
    while (drawn < 200 && wrong.empty() && secondsSince(start) < kFirstFrameTimeout && saver.running()) {
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{637, 240}}) {
            const std::optional<std::uint32_t> read = display.pixel(window, x, y);
            if (!read) continue;
            const std::uint32_t pixel = *read;
            if (pixel == kUndrawn) continue;
            if (near(pixel, backgroundGrey(hour), 2))
                ++drawn;
            else
                wrong = std::to_string(pixel >> 16) + "," + std::to_string((pixel >> 8) & 0xff) + "," +
                        std::to_string(pixel & 0xff);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(saver.pid(), SIGTERM);
    saver.waitForExit(kExitTimeout);
    XDestroyWindow(display.get(), window);
    if (localHour() != hour && backgroundGrey(localHour()) != backgroundGrey(hour))
        GTEST_SKIP() << "the theme turned while the test looked";
    EXPECT_EQ(wrong, "") << "the background is grey " << backgroundGrey(hour);
    EXPECT_GE(drawn, 200) << saver.output();
}

TEST_F(TindrelProgram, WindowWinsOverTheDaemonsVariableAndDoubleDashRootDefersToIt) {
    const Window daemons = display.makeWindow(100, 50, 640, 480, 0xff00ff);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", daemons);
    const struct {
        std::vector<std::string> args;
        const char* variable;
        bool intoDaemonsWindow;
    } cases[] = {
        {{"-window"}, hex, false},
        {{"--window"}, hex, false},
        {{"-window"}, "garbage", false},  // not the program's business once -window is given
        {{"--root"}, hex, true},
    };
    for (const auto& c : cases) {
        const std::string label = c.args.front() + " with " + c.variable;
        Saver saver(c.args, {{"XSCREENSAVER_WINDOW", c.variable}});
        if (c.intoDaemonsWindow) {
            expectClockDrawn(daemons, saver);
        } else {
            Window own = 0;
            ASSERT_TRUE(
                waitUntil([&] { return (own = display.findByClass("tindrel")) != 0; }, kFirstFrameTimeout))
                << label;
            expectClockDrawn(own, saver);
            const std::vector<std::uint32_t> pixels = display.grab(daemons).xrgb;
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(pixels[pixels.size() / 2], 0xff00ffu) << label << ": the daemon's window is left alone";
        }
        kill(saver.pid(), SIGTERM);
        EXPECT_TRUE(endsBy(saver, SIGTERM)) << label;
        EXPECT_TRUE(waitUntil([&] { return display.findByClass("tindrel") == 0; }, kExitTimeout));
    }
    XDestroyWindow(display.get(), daemons);
}

TEST(TindrelProgramArguments, ErrorTextsArePrintableAndShort) {
    const struct {
        std::vector<std::string> args;
        Saver::Environment env;
        int status;
    } cases[] = {
        {{std::string(100'000, 'x')}, {}, 2},
        {{"-\x1b]0;owned\x07\x1b[2J"}, {}, 2},
        {{"-window-id",
          "\x9b"
          "31m" +
              std::string(500, '9')},
         {},
         2},
        {{"-window"}, {{"DISPLAY", "\x1b[2J" + std::string(10'000, ':')}}, 1},
        {{"-window"}, {{"DISPLAY", ":\n\r"}}, 1},
    };
    for (const auto& c : cases) {
        Saver saver(c.args, c.env);
        const std::optional<int> status = saver.waitForExit(kExitTimeout);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, c.status);
        const std::string error = saver.output();
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        for (const char ch : error.substr(0, error.size() - 1)) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7f)
                << "byte " << int(byte) << " in " << error.substr(0, 200);
        }
    }
}

// A clock set an hour either way shows in the window within two seconds: the
// saver compares the wall clock with the monotonic clock at every frame; and
// so does a time zone an hour east, the local time file changed under it. The
// clock starts at 10:20, where Quorlet's hour hand stands far from its other
// hands before and after each step.
TEST_F(TindrelProgram, AClockSetAnHourEitherWayOrANewZoneShowsWithinTwoSeconds) {
    if (!FaketimeClock::available()) GTEST_SKIP() << "no libfaketime at " << FaketimeClock::library;
    constexpr int width = 480, height = 360;
    constexpr double kBound = 2;
    // The saver's zone is read from a file the test changes; the test reads
    // the time in UTC, where the file starts.
    TemporaryFolder zones;
    const std::string localtime = zones / "localtime";
    const auto pointAt = [&](const std::string& zone) {
        const std::string next = zones / "localtime.next";
        ASSERT_EQ(symlink(("/usr/share/zoneinfo/" + zone).c_str(), next.c_str()), 0);
        ASSERT_EQ(rename(next.c_str(), localtime.c_str()), 0);
    };
    pointAt("Etc/UTC");
    tindrel::testing::ScopedEnv tz("TZ", "UTC");
    FaketimeClock clock;
    clock.setTo(10, 20, 5);
    ChildProcess::Environment env = clock.environment();
    env.emplace_back("TZ", ":" + localtime);
    // How far the saver's zone is east of the test's.
    double east = 0;
    const Window window = display.makeWindow(0, 0, width, height);
    Saver saver({"-window-id", std::to_string(window)}, env,
                {{"tindrel/screensaver.json", R"({"Mode": "single", "SelectedClockID": "quorlet"})"}});
    std::vector<std::uint32_t> shown;
    // The hour hand stands where it does at `at`, and not an hour away.
    const auto showsHourOf = [&](kit::Date at, double away) {
        shown = display.grab(window).xrgb;
        if (shown.size() != std::size_t(width) * height) return false;
        const auto isInk = [&](int x, int y) {
            return near(shown[std::size_t(y) * width + x], inkGrey(10), 40);
        };
        return tindrel::testing::quorletHourHandInk(isInk, width, height, at) >= 0.9 &&
               tindrel::testing::quorletHourHandInk(isInk, width, height, at.adding(away)) <= 0.2;
    };
    ASSERT_TRUE(
        waitUntil([&] { return !saver.running() || showsHourOf(clock.now(), 3600); }, kFirstFrameTimeout))
        << saver.output();
    ASSERT_TRUE(saver.running()) << saver.output();

    const struct {
        const char* what;
        double by;
        const char* zone;
    } steps[] = {{"forward an hour", 3600, nullptr},
                 {"back an hour", -3600, nullptr},
                 {"a zone an hour east", 3600, "Etc/GMT-1"}};
    for (const auto& step : steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (step.zone) {
            pointAt(step.zone);
            east += step.by;
        } else {
            clock.set(clock.offset() + step.by);
        }
        const auto setAt = Clock::now();
        bool shows = false;
        while (!shows && secondsSince(setAt) < kBound) {
            shows = showsHourOf(clock.now().adding(east), -step.by);
            if (!shows) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!shows) {
            XDisplay::Grab grab{width, height, shown};
            grab.save(::testing::TempDir() + "tindrel-set-clock.png");
        }
        EXPECT_TRUE(shows) << step.what << ": not shown " << kBound
                           << " s after (the window saved as tindrel-set-clock.png in the test temp folder)";
    }
    kill(saver.pid(), SIGTERM);
    EXPECT_TRUE(endsBy(saver, SIGTERM));
    XDestroyWindow(display.get(), window);
}

// No display needed: a malformed id is refused before any connection.
TEST(TindrelProgramArguments, AMalformedWindowIdExitsWithStatus2AndOneLine) {
    const struct {
        std::vector<std::string> args;
        const char* variable;
    } cases[] = {
        {{"-window-id", "12abc"}, nullptr},
        {{"-window-id", "0x"}, nullptr},
        {{"-window-id", "0xzz"}, nullptr},
        {{"-window-id", "-5"}, nullptr},
        {{"-window-id", " 12"}, nullptr},
        {{"-window-id", "0"}, nullptr},
        {{"-window-id", "99999999999"}, nullptr},
        {{"-window-id", "12\nsecond line"}, nullptr},
        {{"-window-id"}, nullptr},
        {{"-root"}, "junk"},
        {{}, "0x12 "},
        {{"-frobnicate"}, nullptr},
    };
    for (const auto& c : cases) {
        Saver::Environment env;
        if (c.variable) env.emplace_back("XSCREENSAVER_WINDOW", c.variable);
        Saver saver(c.args, env);
        const std::optional<int> status = saver.waitForExit(kExitTimeout);
        const std::string label =
            (c.args.empty() ? std::string() : c.args.back()) + (c.variable ? c.variable : "");
        ASSERT_TRUE(status.has_value()) << label;
        EXPECT_EQ(*status, 2) << label;
        const std::string error = saver.output();
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << label << ": " << error;
        EXPECT_EQ(error.rfind("tindrel: ", 0), 0u) << error;
    }
}

// The saver loads only what it draws with; GTK is the settings program's
// alone. The settings program is there to show that the check can fail, and
// the C library, which both load, that ldd listed what they load.
TEST(TindrelProgramLibraries, TheSaverLoadsNoGtkGioOrWaylandLibraryAndTheSettingsProgramLoadsGtk) {
    const struct {
        const char* program;
        bool loadsGtk;
    } cases[] = {{TINDREL_PROGRAM, false}, {TINDREL_SETTINGS_PROGRAM, true}};
    for (const auto& c : cases) {
        ChildProcess ldd({"ldd", c.program}, {.output = ChildProcess::Output::all});
        ASSERT_EQ(ldd.waitForExit(60), 0) << ldd.output();
        const std::string libraries = ldd.output();
        ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
        std::set<std::string> unwanted;
        std::istringstream lines(libraries);
        for (std::string line; std::getline(lines, line);)
            for (const char* name : {"libgtk", "libgdk", "libgio-", "libgiomm", "libwayland"})
                if (line.find(name) != std::string::npos) unwanted.insert(name);
        if (c.loadsGtk)
            EXPECT_TRUE(unwanted.count("libgtk")) << c.program << "\n" << libraries;
        else
            EXPECT_TRUE(unwanted.empty()) << c.program << "\n" << libraries;
    }
}

// `tindrel -settings` starts the settings program found beside it or in the
// prefix's libexec folder; a saver without it says so.
TEST(TindrelProgramArguments, SettingsWithoutTheSettingsProgramIsOneLineAndStatus1) {
    TemporaryFolder folder;
    const std::string lonely = folder / "tindrel";
    std::filesystem::copy_file(TINDREL_PROGRAM, lonely);
    for (const char* flag : {"-settings", "--settings"}) {
        ChildProcess program({lonely, flag}, {.environment = {{"XDG_CONFIG_HOME", folder / "config"}}});
        const std::optional<int> status = program.waitForExit(kExitTimeout);
        ASSERT_TRUE(status.has_value()) << flag;
        EXPECT_EQ(*status, 1) << flag;
        const std::string error = program.output();
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_NE(error.find("tindrel-settings"), std::string::npos) << error;
    }
}

// Where `tindrel -settings` looked, as the user's install has it: the
// prefix's libexec folder, then beside the saver. The saver is a copy, put
// where each case says; the settings program there is absent, cannot be
// run, or is a script standing in for it.
TEST(TindrelProgramArguments, SettingsNamesTheFoldersItLookedInOrTheProgramThatWouldNotStart) {
    constexpr const char* kStandIn = "#!/bin/sh\necho \"started with $*\" >&2\nexit 7\n";
    const struct {
        const char* label;
        const char* saver;     // within the folder
        const char* settings;  // within the folder, or none
        const char* content;
        bool executable;
        int status;
        const char* said;  // with @ for the folder
    } cases[] = {
        {"installed, the settings program missing", "bin/tindrel", nullptr, nullptr, false, 1,
         "tindrel: cannot find the settings program tindrel-settings in \"@/" SETTINGS_INSTALL_DIR
         "\" or \"@/bin\""},
        {"installed, the settings program not executable", "bin/tindrel",
         SETTINGS_INSTALL_DIR "/tindrel-settings", kStandIn, false, 1,
         "tindrel: cannot start the settings program \"@/" SETTINGS_INSTALL_DIR
         "/tindrel-settings\": Permission denied"},
        {"installed", "bin/tindrel", SETTINGS_INSTALL_DIR "/tindrel-settings", kStandIn, true, 7,
         "started with -root"},
        {"the build tree, the settings program missing", "build/screensaver/tindrel", nullptr, nullptr, false,
         1,
         "tindrel: cannot find the settings program tindrel-settings in \"@/build/" SETTINGS_INSTALL_DIR
         "\" or \"@/build/screensaver\""},
        {"the build tree", "build/screensaver/tindrel", "build/screensaver/tindrel-settings", kStandIn, true,
         7, "started with -root"},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string saver = folder / c.saver;
        std::filesystem::create_directories(std::filesystem::path(saver).parent_path());
        std::filesystem::copy_file(TINDREL_PROGRAM, saver);
        if (c.settings) {
            folder.write(c.settings, c.content);
            using std::filesystem::perms;
            std::filesystem::permissions(folder / c.settings, c.executable
                                                                  ? perms::owner_all
                                                                  : perms::owner_read | perms::owner_write);
        }
        ChildProcess program({saver, "-root", "-settings"},
                             {.environment = {{"XDG_CONFIG_HOME", folder / "config"}}});
        const std::optional<int> status = program.waitForExit(kExitTimeout);
        ASSERT_TRUE(status.has_value()) << c.label;
        EXPECT_EQ(*status, c.status) << c.label;
        std::string expected = c.said;
        for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
            expected.replace(at, 1, folder.path());
        EXPECT_EQ(program.output(), expected + "\n") << c.label;
    }
}

// A saver whose X server goes away under it has failed: nobody asked it to
// stop. A daemon destroying the window it handed over is how it stops a
// saver, and that is a clean end.
TEST(TindrelProgramEnd, ALostServerIsStatus1AndADestroyedWindowStatus0) {
    const struct {
        bool loseServer;
        int status;
        const char* said;
    } cases[] = {
        {true, 1, "tindrel: lost the connection to the X display"},
        {false, 0, "tindrel: the window 0x@ was destroyed"},
    };
    for (const auto& c : cases) {
        const char* label = c.loseServer ? "server lost" : "window destroyed";
        PrivateDisplay screen("800x600x24");
        if (!screen.isOpen()) GTEST_SKIP() << "no private display (Xvfb and openbox)";
        auto x = std::make_unique<XDisplay>(screen.name());
        ASSERT_TRUE(x->isOpen()) << label;
        const Window window = x->makeWindow(0, 0, 640, 480);
        Saver saver({"-window-id", std::to_string(window)}, {{"DISPLAY", screen.name()}});
        // Connected and drawing: the window shows the background of the hour.
        const unsigned long background = grey(backgroundGrey(localHour()));
        EXPECT_TRUE(waitUntil([&] { return !saver.running() || x->pixel(window, 0, 0) == background; },
                              kFirstFrameTimeout))
            << label;
        ASSERT_TRUE(saver.running()) << label << ": " << saver.output();
        if (c.loseServer) {
            // Ours goes first, or the test would lose its connection too.
            x.reset();
            screen.endServer();
        } else {
            XDestroyWindow(x->get(), window);
            XSync(x->get(), False);
        }
        const std::optional<int> status = saver.waitForExit(kExitTimeout);
        ASSERT_TRUE(status.has_value()) << label << ": still running";
        EXPECT_EQ(*status, c.status) << label;
        char id[32];
        std::snprintf(id, sizeof id, "%lx", window);
        std::string expected = c.said;
        if (const std::size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, id);
        EXPECT_EQ(saver.output(), expected + "\n") << label;
    }
}

// Draw the frame at time `at` off screen, as the window should show it.
std::vector<std::uint32_t> reference(const std::string& clockID, kit::Date at, int width, int height) {
    tindrel::SnapshotRequest request;
    request.clockID = clockID;
    request.date = at;
    request.size = {double(width), double(height)};
    const std::optional<kit::Image> image = tindrel::snapshotClock(request);
    std::vector<std::uint32_t> out;
    if (!image) return out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const kit::Color c = image->pixel(x, y);
            auto level = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
            out.push_back((level(c.red) << 16) | (level(c.green) << 8) | level(c.blue));
        }
    return out;
}

// Pixels with a channel off by more than a slightly other moment explains.
long mismatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    long count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                         static_cast<int>((b[i] >> shift) & 0xff)) > 8) {
                ++count;
                break;
            }
    return count;
}

// The fewest pixels of `shown` unlike the clock drawn whole at any moment
// from `from` to `to` milliseconds after `start`.
long bestMismatches(const std::string& id, const std::vector<std::uint32_t>& shown, kit::Date start,
                    double from, double to, int width, int height) {
    long best = -1;
    double bestMs = from;
    const auto tryMoment = [&](double ms) {
        const kit::Date at = kit::Date::fromMilliseconds(start.milliseconds() + ms);
        const long off = mismatches(shown, reference(id, at, width, height));
        if (off >= 0 && (best < 0 || off < best)) {
            best = off;
            bestMs = ms;
        }
    };
    // Coarse steps first, then finer ones around the best, since a long
    // hand sweeping (Wolvane's) differs by dozens of edge pixels between
    // moments 2 ms apart.
    for (double ms = from; ms <= to; ms += 4) tryMoment(ms);
    const double coarse = bestMs;
    for (double ms = coarse - 4; ms <= coarse + 4; ms += 0.25) tryMoment(ms);
    return best;
}

// After a few hundred frames drawn by damage, each clock's window shows what
// the clock draws whole at that moment: no hand left behind, nothing missing.
// The window's moment is known only roughly: a frame shows its target, a
// frame or so after it is drawn, and on a busy machine the program may wait
// its turn, or the grab may. So the best of the frames drawn whole around
// the grab counts, and a grab that no moment explains is taken again: a hand
// left behind stays wrong in every grab, a late frame does not.
class EveryClockInItsWindow : public TindrelProgram, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryClockInItsWindow, ShowsTheRightPictureAfterManyFramesWithAndWithoutSharedMemory) {
    constexpr int width = 480, height = 360;
    // A second hand's tail left behind is some fifty pixels.
    constexpr long kFewestUnexplained = 24;
    const std::string& id = GetParam();
    for (const bool plain : {false, true}) {
        const std::string label = id + (plain ? " without" : " with") + " shared memory";
        const Window window = display.makeWindow(0, 0, width, height);
        ChildProcess::Environment env;
        if (plain) env.emplace_back("TINDREL_NO_SHM", "1");
        Saver saver(
            {"-window-id", std::to_string(window)}, env,
            {{"tindrel/screensaver.json", "{\"Mode\": \"single\", \"SelectedClockID\": \"" + id + "\"}"}});
        // A couple of hundred frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(saver.running()) << label << ": " << saver.output();
        if (id == "yarrowet") {
            // Its cables show how long they have been simulated, not only the
            // moment: no off-screen run can draw the same picture. Its damage
            // is checked against whole frames in process; here, that the
            // window shows the clock on the background of the hour.
            const std::vector<std::uint32_t> shown = display.grab(window).xrgb;
            const unsigned background = backgroundGrey(localHour());
            EXPECT_TRUE(near(shown.front(), background, 2) && near(shown.back(), background, 2)) << label;
            const auto ink = std::count_if(shown.begin(), shown.end(),
                                           [&](std::uint32_t p) { return !near(p, background, 24); });
            EXPECT_GT(ink, 200) << label;
        } else {
            long best = -1;
            for (int attempt = 0; attempt < 3 && (best < 0 || best > kFewestUnexplained); ++attempt) {
                if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const kit::Date before = kit::Date::now();
                const std::vector<std::uint32_t> shown = display.grab(window).xrgb;
                const double grabMs = kit::Date::now().milliseconds() - before.milliseconds();
                best = bestMismatches(id, shown, before, -160, grabMs + 40, width, height);
            }
            EXPECT_GE(best, 0) << label;
            EXPECT_LE(best, kFewestUnexplained) << label << ": pixels unlike any moment around the frame";
        }
        kill(saver.pid(), SIGTERM);
        EXPECT_TRUE(endsBy(saver, SIGTERM)) << label;
        XDestroyWindow(display.get(), window);
    }
}

std::vector<std::string> everyClock() {
    const std::set<std::string> ids = tindrel::ClockBundleRegistry::registeredClockIDs();
    return {ids.begin(), ids.end()};
}

INSTANTIATE_TEST_SUITE_P(Each, EveryClockInItsWindow, ::testing::ValuesIn(everyClock()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
