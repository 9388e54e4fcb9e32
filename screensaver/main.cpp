// tindrel: the screen saver program. Draws the clocks into the X window a
// screen-saver daemon hands over (-window-id ID, XSCREENSAVER_WINDOW, -root),
// or into a full-screen window of its own, and runs until it is told to stop.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/foundation/MediaTime.h"
#include "kit/foundation/Messages.h"
#include "kit/x11/X11ViewHost.h"
#include "screensaver/SettingsLauncher.h"
#include "screensaver/TindrelView.h"

namespace {

// Smaller host windows are a daemon's settings thumbnail.
constexpr double kPreviewMaxWidth = 320;
constexpr double kPreviewMaxHeight = 240;

constexpr int kUsageStatus = 2;
constexpr int kCannotStartStatus = 1;
constexpr int kLostDisplayStatus = 1;

constexpr const char* kUsage =
    "usage: tindrel [-window-id ID | -root | -window] [-preview]\n"
    "       tindrel -settings\n"
    "  -window-id ID  draw into the X window ID (decimal or 0x hex)\n"
    "  -root          draw into XSCREENSAVER_WINDOW if set, else the root window\n"
    "  -window        open a full-screen window, even with XSCREENSAVER_WINDOW set\n"
    "  -preview       draw the small settings thumbnail\n"
    "  -settings      open the screen saver's settings\n"
    "With none of these: XSCREENSAVER_WINDOW if set, else a full-screen window.\n"
    "Options may also start with two dashes. Escape or closing the window quits.\n"
    "TINDREL_NO_SHM=1 sends frames to the X server as plain images instead of\n"
    "through shared memory (MIT-SHM).\n";

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tindrel: %s\n", message.c_str());
    return status;
}

// `tindrel -settings`: the settings program in this process's place.
int startSettings(const std::vector<std::string>& args) {
    return fail(kCannotStartStatus,
                tindrel::SettingsLauncher::describe(tindrel::SettingsLauncher::exec(args)));
}

// The server went away or closed the connection under the saver: nothing is
// left to draw into, and nobody asked it to stop, so it is an error (unlike
// a handed window destroyed, which is how daemons stop a saver).
[[noreturn]] void connectionLost() {
    std::fputs("tindrel: lost the connection to the X display\n", stderr);
    std::_Exit(kLostDisplayStatus);
}

// Ends the program by `signal` with its default action, as Unix programs do
// once they have cleaned up: the daemon that sent it then sees the end it
// asked for rather than an exit of its own.
[[noreturn]] void endBySignal(int signal) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // A signal whose default is to carry on (none of those a host stops for).
    std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    if (tindrel::SettingsLauncher::asksForSettings(args)) return startSettings(args);
    const kit::X11HostArguments parsed = kit::parseX11HostArguments(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (!parsed.error.empty()) return fail(kUsageStatus, parsed.error);

    bool previewAsked = false;
    for (const std::string& arg : parsed.rest) {
        if (arg == "-preview" || arg == "--preview") {
            previewAsked = true;
        } else if (arg == "-h" || arg == "-help" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return fail(kUsageStatus, "unknown option " + kit::quotedForMessage(arg) + " (try --help)");
        }
    }

    kit::X11ViewHost::setConnectionLostHandler(connectionLost);
    // Asked to stop, there is nothing to save or undo: the server frees what
    // it holds for us (the window, the shared picture's attachment) when the
    // connection closes. So a stop signal ends the program the moment it
    // comes, not after the frame being drawn, with no word to the server.
    kit::X11ViewHost::setStopSignalsEndProgram(true);
    std::string error;
    std::shared_ptr<kit::X11ViewHost> host = kit::X11ViewHost::open(parsed.request, error);
    if (!host) return fail(kCannotStartStatus, error);

    const kit::Size size = host->contentSize();
    const bool isPreview = previewAsked || size.width < kPreviewMaxWidth || size.height < kPreviewMaxHeight;
    std::shared_ptr<tindrel::TindrelView> view =
        tindrel::TindrelView::make(kit::Rect(0, 0, size.width, size.height), isPreview);
    view->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
    host->setContentView(view);
    view->startAnimation();

    // The animation step rides on the host's frames, at the view's own interval.
    std::weak_ptr<tindrel::TindrelView> weakView = view;
    std::weak_ptr<kit::X11ViewHost> weakHost = host;
    host->setFrameCallback([weakView, weakHost, lastStep = -1.0]() mutable {
        const auto saver = weakView.lock();
        if (!saver) return;
        // A thumbnail asks for fewer frames than the display has.
        if (const auto h = weakHost.lock()) h->setFramePeriod(saver->animationTimeInterval());
        const double now = kit::MediaTime::now();
        // Half a frame of slack so that a 60 Hz view steps on every 60 Hz frame.
        if (lastStep >= 0 &&
            now - lastStep < saver->animationTimeInterval() - kit::X11ViewHost::frameInterval / 2)
            return;
        lastStep = now;
        saver->animateOneFrame();
    });

    const kit::X11ViewHost::EndReason reason = host->run();
    // A stop the handler did not end (none should reach here) ends the same way.
    if (reason == kit::X11ViewHost::EndReason::signal) endBySignal(host->endSignal());

    host->setFrameCallback(nullptr);
    view->stopAnimation();
    host->setContentView(nullptr);
    view.reset();
    const unsigned long window = host->windowID();
    // Closes the display, and the window if it was ours, before anything ends.
    host.reset();
    switch (reason) {
        case kit::X11ViewHost::EndReason::windowClosed:
            std::fputs("tindrel: the window was closed\n", stderr);
            break;
        case kit::X11ViewHost::EndReason::windowGone:
            std::fprintf(stderr, "tindrel: the window 0x%lx was destroyed\n", window);
            break;
        case kit::X11ViewHost::EndReason::quit:
        case kit::X11ViewHost::EndReason::signal:
            break;
    }
    return 0;
}
