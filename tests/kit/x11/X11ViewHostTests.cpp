// The host in windows the test makes on the display the test script provides.
#include "kit/x11/X11ViewHost.h"

// Before Xlib, whose None and Bool macros would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/MainQueue.h"
#include "kit/foundation/MediaTime.h"
#include "kit/graphics/Context.h"
#include "kit/layers/Transaction.h"
#include "kit/views/View.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/XDisplay.h"

using namespace kit;

namespace {

// A view that records the window hooks and the links it was driven by.
class ProbeView : public View {
public:
    void viewDidMoveToWindow() override {
        if (window()) link = displayLink([this](DisplayLink&) { ++frames; });
    }
    void windowVisibilityDidChange() override { ++visibilityChanges; }
    std::shared_ptr<DisplayLink> link;
    int frames = 0;
    int visibilityChanges = 0;
};

class X11ViewHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !x.isOpen()) GTEST_SKIP() << "no X display";
        display = x.get();
    }

    // Without a background, so that what is drawn into the window stays until
    // the host draws over it.
    Window makeWindow(unsigned width, unsigned height) {
        return x.makeWindow(0, 0, width, height, tindrel::testing::XDisplay::noBackground);
    }

    unsigned long pixel(Window window, int px, int py) {
        return x.pixel(window, px, py).value_or(0xdeadbeef);
    }

    // Runs the host for `frames` frames (or until it ends by itself).
    X11ViewHost::EndReason runFrames(X11ViewHost& host, int frames, std::function<void(int)> each = {}) {
        int count = 0;
        host.setFrameCallback([&] {
            if (each) each(count);
            if (++count >= frames) host.quit();
        });
        // A backstop so that a host that never shows a frame cannot hang the test.
        Timer backstop(20.0, [&] { host.quit(); });
        const auto reason = host.run();
        host.setFrameCallback(nullptr);
        return reason;
    }

    tindrel::testing::XDisplay x;
    Display* display = nullptr;
};

}  // namespace

TEST_F(X11ViewHostTest, ShowsItsViewDrivesItsLinksAndFollowsAResize) {
    const Window window = makeWindow(320, 200);
    std::string error;
    auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    ASSERT_NE(host, nullptr) << error;
    EXPECT_EQ(host->contentSize(), (Size{320, 200}));
    EXPECT_TRUE(host->isVisible());

    auto view = std::make_shared<ProbeView>();
    view->layer()->setBackgroundColor(Color::sRGB(1, 0, 0));
    // A small green square at the bottom-left: y is up in the view tree.
    auto corner = View::make(Rect(0, 0, 20, 20));
    corner->layer()->setBackgroundColor(Color::sRGB(0, 1, 0));
    view->addSubview(corner);
    host->setContentView(view);
    ASSERT_NE(view->link, nullptr);

    EXPECT_EQ(runFrames(*host, 5), X11ViewHost::EndReason::quit);
    EXPECT_GE(view->frames, 5);
    EXPECT_EQ(pixel(window, 160, 100), 0xff0000u);
    EXPECT_EQ(pixel(window, 5, 195), 0x00ff00u);
    EXPECT_EQ(pixel(window, 5, 5), 0xff0000u);

    // The content follows the window, still y-up from the new bottom edge.
    XResizeWindow(display, window, 500, 300);
    XSync(display, False);
    runFrames(*host, 5);
    EXPECT_EQ(host->contentSize(), (Size{500, 300}));
    EXPECT_EQ(view->frame(), Rect(0, 0, 500, 300));
    EXPECT_EQ(pixel(window, 490, 290), 0xff0000u);
    EXPECT_EQ(pixel(window, 5, 295), 0x00ff00u);
    XDestroyWindow(display, window);
    XSync(display, False);
}

// A grey view whose black marker steps right by a pixel a frame while it moves.
class MarkerView : public View {
public:
    MarkerView() {
        layer()->setBackgroundColor(Color::sRGB(0.5, 0.5, 0.5));
        marker->setBounds(Rect(0, 0, 4, 4));
        marker->setAnchorPoint({0, 0});
        marker->setPosition({10, 10});
        marker->setBackgroundColor(Color::black());
        layer()->addSublayer(marker);
    }
    void viewDidMoveToWindow() override {
        if (!window()) return;
        link = displayLink([this](DisplayLink&) {
            if (!moving) return;
            Transaction::withoutActions([&] { marker->setPosition({marker->position().x + 1, 10}); });
        });
    }
    std::shared_ptr<Layer> marker = Layer::make();
    std::shared_ptr<DisplayLink> link;
    bool moving = true;
};

TEST_F(X11ViewHostTest, SendsOnlyWhatChangedWithSharedMemoryOrWithout) {
    for (const bool plain : {false, true}) {
        if (plain)
            setenv("TINDREL_NO_SHM", "1", 1);
        else
            unsetenv("TINDREL_NO_SHM");
        const Window window = makeWindow(400, 300);
        std::string error;
        auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
        unsetenv("TINDREL_NO_SHM");
        ASSERT_NE(host, nullptr) << error;
        auto view = std::make_shared<MarkerView>();
        host->setContentView(view);

        runFrames(*host, 3);
        EXPECT_EQ(host->sendsSharedMemory(), !plain) << "Xvfb offers MIT-SHM";
        const std::uint64_t frames = host->framesSent(), pixels = host->pixelsSent();
        runFrames(*host, 30);
        const double moved = view->marker->position().x;
        // The marker's old and new place, a few pixels each, every frame.
        EXPECT_GE(host->framesSent() - frames, 20u) << plain;
        EXPECT_LT(double(host->pixelsSent() - pixels) / double(host->framesSent() - frames), 200) << plain;
        EXPECT_EQ(pixel(window, int(moved) + 1, 300 - 12), 0x000000u) << plain;
        EXPECT_EQ(pixel(window, int(moved) - 3, 300 - 12), 0x808080u) << plain << ": where it was";

        // A still picture sends nothing.
        view->moving = false;
        runFrames(*host, 2);
        const std::uint64_t still = host->framesSent();
        runFrames(*host, 10);
        EXPECT_EQ(host->framesSent(), still) << plain;

        // What the window loses is sent again from the kept picture.
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, 0xff0000);
        XFillRectangle(display, window, gc, 0, 0, 400, 300);
        XFreeGC(display, gc);
        XClearArea(display, window, 0, 0, 0, 0, True);
        XSync(display, False);
        runFrames(*host, 5);
        EXPECT_EQ(pixel(window, 200, 150), 0x808080u) << plain;
        EXPECT_EQ(pixel(window, int(moved) + 1, 300 - 12), 0x000000u) << plain;
        host.reset();
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

TEST_F(X11ViewHostTest, AnUnmappedWindowSleepsUntilItIsShownAgain) {
    const Window window = makeWindow(200, 100);
    std::string error;
    auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    ASSERT_NE(host, nullptr) << error;
    auto view = std::make_shared<ProbeView>();
    view->layer()->setBackgroundColor(Color::sRGB(0, 0, 1));
    host->setContentView(view);
    runFrames(*host, 3);

    XUnmapWindow(display, window);
    XSync(display, False);
    const std::uint64_t before = host->wakeups();
    {
        Timer stop(0.5, [&] { host->quit(); });
        host->run();
    }
    EXPECT_FALSE(host->isVisible());
    // Half a second at 60 frames a second would be 30.
    EXPECT_LE(host->wakeups() - before, 3u);

    // Mapped again, it draws again at once.
    XMapRaised(display, window);
    XSync(display, False);
    const int frames = view->frames;
    EXPECT_EQ(runFrames(*host, 5), X11ViewHost::EndReason::quit);
    EXPECT_GE(view->frames - frames, 5);
    EXPECT_EQ(pixel(window, 100, 50), 0x0000ffu);
    host.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
}

TEST_F(X11ViewHostTest, SleepsWhileItsLinksSleepAndWakesNoEarlierThanTheyAsk) {
    const Window window = makeWindow(200, 100);
    std::string error;
    auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    ASSERT_NE(host, nullptr) << error;
    auto view = View::make();
    view->layer()->setBackgroundColor(Color::sRGB(0, 0, 1));
    host->setContentView(view);
    // Nothing to do for a quarter of a second after each frame.
    std::vector<double> targets, asked;
    auto link = view->displayLink([&](DisplayLink& l) {
        targets.push_back(l.targetTimestamp());
        asked.push_back(l.targetTimestamp() + 0.25);
        l.setNextFireTime(asked.back());
    });
    const std::uint64_t before = host->wakeups();
    {
        Timer stop(1.0, [&] { host->quit(); });
        host->run();
    }
    // A second at 60 frames a second would be 60.
    EXPECT_LE(host->wakeups() - before, 12u);
    ASSERT_GE(targets.size(), 2u);
    for (std::size_t i = 1; i < targets.size(); ++i) EXPECT_GE(targets[i], asked[i - 1]) << i;
    EXPECT_EQ(pixel(window, 100, 50), 0x0000ffu);

    // Layers changed between frames by something else on the loop are shown
    // without waiting for the links.
    link->setNextFireTime(MediaTime::now() + 30);
    {
        Timer change(0.2, [&] { view->layer()->setBackgroundColor(Color::sRGB(1, 0, 0)); });
        Timer stop(0.6, [&] { host->quit(); });
        host->run();
    }
    EXPECT_EQ(pixel(window, 100, 50), 0xff0000u);
    host.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
}

TEST_F(X11ViewHostTest, EndsWhenItsWindowIsDestroyed) {
    const Window window = makeWindow(200, 100);
    std::string error;
    auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    ASSERT_NE(host, nullptr) << error;
    host->setContentView(std::make_shared<ProbeView>());
    const auto reason = runFrames(*host, 1000, [&](int frame) {
        if (frame == 3) {
            XDestroyWindow(display, window);
            XSync(display, False);
        }
    });
    EXPECT_EQ(reason, X11ViewHost::EndReason::windowGone);
}

namespace {

// A display of its own that drops the first connection made to it before
// answering, as a server starting afresh after its last client left drops
// those made meanwhile, and passes the next one through to the test's
// display (":N" there, reached through its socket file).
class DroppingDisplay {
public:
    explicit DroppingDisplay(int testDisplay) {
        for (int number = 600; number < 700 && listener_ < 0; ++number) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // In the abstract namespace, where Xlib looks first: no file is left behind.
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address = socketAddress(path, true);
            // An abstract name is as long as it is, without a terminating zero.
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) {
                listener_ = fd;
                name_ = ":" + std::to_string(number);
            } else {
                close(fd);
            }
        }
        if (listener_ < 0 || pipe(stop_) != 0) return;
        target_ = "/tmp/.X11-unix/X" + std::to_string(testDisplay);
        thread_ = std::thread([this] { serve(); });
    }
    ~DroppingDisplay() {
        if (thread_.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = write(stop_[1], &byte, 1);
            thread_.join();
        }
        for (const int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
    }

    const std::string& name() const { return name_; }
    int dropped() const { return dropped_.load(); }

private:
    static sockaddr_un socketAddress(const std::string& path, bool abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        return address;
    }

    // Waits for `fd` to be readable; false once the test asks it to stop.
    bool await(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
    }

    void serve() {
        if (!await(listener_)) return;
        close(accept(listener_, nullptr, nullptr));
        ++dropped_;
        if (!await(listener_)) return;
        const int client = accept(listener_, nullptr, nullptr);
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = socketAddress(target_, false);
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char buffer[1 << 16];
            for (bool open = true; open;) {
                pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
                if (poll(fds, 3, -1) <= 0 || (fds[2].revents & POLLIN)) break;
                for (int i = 0; i < 2 && open; ++i) {
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    open = n > 0 && write(fds[1 - i].fd, buffer, static_cast<std::size_t>(n)) == n;
                }
            }
        }
        close(server);
        close(client);
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::string name_;
    std::string target_;
    std::atomic<int> dropped_{0};
    std::thread thread_;
};

}  // namespace

// A connection dropped before it was answered is tried again: the host opens
// on the next one, which reaches the server.
TEST_F(X11ViewHostTest, ADisplayThatDropsTheFirstConnectionIsConnectedToAgain) {
    const char* name = std::getenv("DISPLAY");
    int number = -1;
    if (std::sscanf(name, ":%d", &number) != 1) GTEST_SKIP() << "the test display is not a local one";
    DroppingDisplay dropping(number);
    ASSERT_FALSE(dropping.name().empty());
    const Window window = makeWindow(64, 48);
    XSync(display, False);
    std::string error;
    std::shared_ptr<X11ViewHost> host;
    {
        tindrel::testing::ScopedEnv env("DISPLAY", dropping.name());
        host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    }
    ASSERT_NE(host, nullptr) << error;
    EXPECT_EQ(dropping.dropped(), 1);
    EXPECT_EQ(host->windowID(), window);
    EXPECT_EQ(host->pixelWidth(), 64);
    host.reset();
    XDestroyWindow(display, window);
}

TEST_F(X11ViewHostTest, AWindowThatDoesNotExistIsRefused) {
    const Window window = makeWindow(10, 10);
    XDestroyWindow(display, window);
    XSync(display, False);
    std::string error;
    EXPECT_EQ(X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error), nullptr);
    EXPECT_NE(error.find("no window"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// A window larger than any screen of the server: the picture keeps to the
// largest screen's pixels, drawn at a smaller scale and stretched over the
// whole window.
TEST_F(X11ViewHostTest, AWindowBeyondTheLargestScreenIsDrawnSmallerAndStretchedToFillIt) {
    const int screenWidth = x.screenWidth(), screenHeight = x.screenHeight();
    // Four screens' worth of pixels: half the scale on each side.
    const Window window =
        makeWindow(static_cast<unsigned>(2 * screenWidth), static_cast<unsigned>(2 * screenHeight));
    std::string error;
    auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
    ASSERT_NE(host, nullptr) << error;
    EXPECT_EQ(host->pixelBudget(), std::int64_t{screenWidth} * screenHeight);
    EXPECT_EQ(host->contentSize(), (Size{2.0 * screenWidth, 2.0 * screenHeight}));
    EXPECT_NEAR(host->backingScaleFactor(), 0.5, 1e-9);

    // Red, with a green square of 40 points at the top left: the part of the
    // window on the screen.
    auto view = std::make_shared<ProbeView>();
    view->layer()->setBackgroundColor(Color::sRGB(1, 0, 0));
    auto corner = View::make(Rect(0, 2.0 * screenHeight - 40, 40, 40));
    corner->layer()->setBackgroundColor(Color::sRGB(0, 1, 0));
    view->addSubview(corner);
    host->setContentView(view);
    runFrames(*host, 3);

    const ViewHost::FramePixels picture = host->framePixels();
    EXPECT_EQ(picture.width, screenWidth);
    EXPECT_EQ(picture.height, screenHeight);
    EXPECT_EQ(pixel(window, 10, 10), 0x00ff00u);
    EXPECT_EQ(pixel(window, 30, 30), 0x00ff00u);
    EXPECT_EQ(pixel(window, 60, 60), 0xff0000u);
    EXPECT_EQ(pixel(window, screenWidth - 1, screenHeight - 1), 0xff0000u) << "the window is filled";

    // Back within the budget, the picture is the window's again.
    XResizeWindow(display, window, 300, 200);
    XSync(display, False);
    runFrames(*host, 3);
    EXPECT_EQ(host->backingScaleFactor(), 1);
    EXPECT_EQ(host->framePixels().width, 300);
    EXPECT_EQ(pixel(window, 150, 100), 0xff0000u);
    EXPECT_EQ(pixel(window, 299, 199), 0xff0000u);
    host.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
}

// A view that draws itself and notes it; the first of them may raise a signal
// while it draws.
class DrawingView : public View {
public:
    explicit DrawingView(int signal = 0) : signal_(signal) {}
    bool wantsDraw() const override { return true; }
    void draw(Context& context, const Rect& dirty) override {
        ++draws;
        context.setFillColor(Color::sRGB(0, 0, 1));
        context.fillRect(dirty);
        if (signal_ != 0) raise(signal_);
    }
    int draws = 0;

private:
    int signal_;
};

// A stop signal that comes while a frame is drawn ends the run before the
// rest of the frame: the views not drawn yet stay so and nothing is sent.
TEST_F(X11ViewHostTest, AStopSignalInTheMiddleOfAFrameEndsItThere) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Window window = makeWindow(200, 100);
        std::string error;
        auto host = X11ViewHost::open({X11WindowRequest::Kind::handedWindow, window}, error);
        ASSERT_NE(host, nullptr) << error;
        auto root = View::make();
        auto first = std::make_shared<DrawingView>(signal);
        auto second = std::make_shared<DrawingView>();
        first->setFrame(Rect(0, 0, 100, 100));
        second->setFrame(Rect(100, 0, 100, 100));
        root->addSubview(first);
        root->addSubview(second);
        host->setContentView(root);

        EXPECT_EQ(runFrames(*host, 100), X11ViewHost::EndReason::signal) << strsignal(signal);
        EXPECT_EQ(host->endSignal(), signal);
        EXPECT_EQ(first->draws, 1);
        EXPECT_EQ(second->draws, 0) << strsignal(signal);
        EXPECT_EQ(host->framesSent(), 0u) << strsignal(signal);
        // Ended by a signal, it does not run again.
        EXPECT_EQ(host->run(), X11ViewHost::EndReason::signal);
        host.reset();
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}
