// tindrel: the screen saver program. Draws the clocks into the X window a
// screen-saver daemon hands over (-window-id ID, XSCREENSAVER_WINDOW, -root),
// or into a full-screen window of its own, and runs until it is told to stop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/foundation/MediaTime.h"
#include "kit/x11/X11ViewHost.h"
#include "screensaver/TindrelView.h"

namespace {

// Smaller host windows are a daemon's settings thumbnail.
constexpr double kPreviewMaxWidth = 320;
constexpr double kPreviewMaxHeight = 240;

constexpr int kUsageStatus = 2;
constexpr int kCannotStartStatus = 1;

constexpr const char* kUsage =
    "usage: tindrel [-window-id ID | -root | -window] [-preview]\n"
    "  -window-id ID  draw into the X window ID (decimal or 0x hex)\n"
    "  -root          draw into XSCREENSAVER_WINDOW if set, else the root window\n"
    "  -window        open a full-screen window (the default)\n"
    "  -preview       draw the small settings thumbnail\n"
    "Escape or closing the window quits. TINDREL_NO_SHM=1 sends frames to the X\n"
    "server as plain images instead of through shared memory (MIT-SHM).\n";

// Whatever the caller typed, the complaint stays one printable line.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tindrel: %s\n", message.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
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
            return fail(kUsageStatus, "unknown option \"" + printable(arg) + "\" (try --help)");
        }
    }

    std::string error;
    const std::shared_ptr<kit::X11ViewHost> host = kit::X11ViewHost::open(parsed.request, error);
    if (!host) return fail(kCannotStartStatus, error);

    const kit::Size size = host->contentSize();
    const bool isPreview = previewAsked || size.width < kPreviewMaxWidth || size.height < kPreviewMaxHeight;
    const std::shared_ptr<tindrel::TindrelView> view =
        tindrel::TindrelView::make(kit::Rect(0, 0, size.width, size.height), isPreview);
    view->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
    host->setContentView(view);
    view->startAnimation();

    // The animation step rides on the host's frames, at the view's own interval.
    std::weak_ptr<tindrel::TindrelView> weakView = view;
    host->setFrameCallback([weakView, lastStep = -1.0]() mutable {
        const auto saver = weakView.lock();
        if (!saver) return;
        const double now = kit::MediaTime::now();
        // Half a frame of slack so that a 60 Hz view steps on every 60 Hz frame.
        if (lastStep >= 0 &&
            now - lastStep < saver->animationTimeInterval() - kit::X11ViewHost::frameInterval / 2)
            return;
        lastStep = now;
        saver->animateOneFrame();
    });

    host->run();

    host->setFrameCallback(nullptr);
    view->stopAnimation();
    host->setContentView(nullptr);
    return 0;
}
