#include "kit/x11/X11ViewHost.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/foundation/MediaTime.h"
#include "kit/graphics/CairoContext.h"
#include "kit/layers/LayerTree.h"

namespace kit {

namespace {

constexpr double kReferenceDpi = 96;
constexpr double kLargestScale = 4;

// What the error handler learns, kept outside any host: Xlib calls the handler
// with no user data, and it must not call back into Xlib.
struct ErrorState {
    unsigned long window = 0;
    int sharedMemoryOpcode = 0;
    bool windowGone = false;
    bool sharedMemoryFailed = false;
};

ErrorState& errorState() {
    static ErrorState state;
    return state;
}

int onXError(Display*, XErrorEvent* error) {
    ErrorState& state = errorState();
    const bool aboutWindow = error->resourceid == state.window && state.window != 0;
    if (aboutWindow && (error->error_code == BadWindow || error->error_code == BadDrawable))
        state.windowGone = true;
    else if (state.sharedMemoryOpcode != 0 && error->request_code == state.sharedMemoryOpcode)
        state.sharedMemoryFailed = true;
    // Anything else (a request that raced a resize, say) is harmless to skip.
    return 0;
}

void (*connectionLostHandler)() = nullptr;

// The connection is gone with the server: there is nothing left to draw into
// and nothing to save, but nobody asked the program to end, so it ends as a
// failure.
int onXIOError(Display*) {
    if (connectionLostHandler) connectionLostHandler();
    std::_Exit(1);
}

// What a stop signal leaves for the host. The handler may run on any thread
// in the middle of anything (a frame, Xlib), so it only stores and writes:
// the frame being drawn sees `pending` between its parts, and the main loop
// wakes on the pipe.
struct StopSignals {
    std::atomic<bool> pending{false};
    std::atomic<int> signal{0};
    std::atomic<bool> endProgram{false};
    int wakeRead = -1;
    int wakeWrite = -1;
};
StopSignals stopSignals;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    if (stopSignals.endProgram.load()) {
        // Blocked while the handler runs, the signal raised again waits until
        // it returns, and then ends the program by its default action.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        raise(signal);
        errno = saved;
        return;
    }
    int none = 0;
    stopSignals.signal.compare_exchange_strong(none, signal);
    stopSignals.pending.store(true);
    if (stopSignals.wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(stopSignals.wakeWrite, &byte, 1);
    }
    errno = saved;
}

void catchStopSignals() {
    stopSignals.pending.store(false);
    stopSignals.signal.store(0);
    if (stopSignals.wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            stopSignals.wakeRead = fds[0];
            stopSignals.wakeWrite = fds[1];
        }
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &previousActions[i]);
}

void releaseStopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    // The pipe stays for the next host: a late signal's write goes nowhere harmful.
    char drain[64];
    while (stopSignals.wakeRead >= 0 && read(stopSignals.wakeRead, drain, sizeof drain) > 0) {
    }
}

// The most pixels of any screen of the server, where the desktop of all its
// monitors lies; a window beyond it is never wholly seen.
std::int64_t largestScreenArea(Display* display) {
    std::int64_t largest = 0;
    for (int screen = 0; screen < ScreenCount(display); ++screen)
        largest = std::max(largest, static_cast<std::int64_t>(DisplayWidth(display, screen)) *
                                        DisplayHeight(display, screen));
    return std::max<std::int64_t>(largest, 1);
}

std::string hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// Pixels per point from the Xft.dpi resource: whole steps of 96 dpi, so
// ordinary screens keep 1 and only clearly dense ones get 2 or more.
double scaleFromResources(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 1;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db) return 1;
    double scale = 1;
    char* type = nullptr;
    XrmValue value;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        const double dpi = std::strtod(value.addr, nullptr);
        if (std::isfinite(dpi) && dpi > 0)
            scale = std::clamp(std::floor(dpi / kReferenceDpi), 1.0, kLargestScale);
    }
    XrmDestroyDatabase(db);
    return scale;
}

bool littleEndian() {
    const std::uint16_t probe = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Whether an image holds pixels exactly as the kept picture does (32-bit
// xRGB words in this machine's byte order), so the picture can be sent as is.
bool holdsPicturePixels(const XImage& image) {
    return image.bits_per_pixel == 32 && image.red_mask == 0xff0000 && image.green_mask == 0xff00 &&
           image.blue_mask == 0xff && image.byte_order == (littleEndian() ? LSBFirst : MSBFirst);
}

// Set to anything but "" or "0", frames go as plain images.
bool sharedMemoryDisabled() {
    const char* value = std::getenv("TINDREL_NO_SHM");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Makes the pages of fresh memory that a frame is about to fill all at once,
// in one call, rather than one fault at a time as the frame first touches
// them: on some machines (virtual ones above all) a fault costs several
// microseconds, and a full-screen picture has thousands of pages. Kernels
// without the call leave the faults to the frame.
void prefault(void* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    [[maybe_unused]] const int result = madvise(memory, bytes, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}

// How long a display that refuses the connection is tried again, and how
// often (seconds).
constexpr double kConnectPatience = 1;
constexpr double kConnectRetryPause = 0.05;

// Standard error sent nowhere while it lives: a server that refuses a
// connection has its reason written there by the X library at every try,
// and one line of it is enough.
class QuietStandardError {
public:
    QuietStandardError() : saved_(dup(STDERR_FILENO)) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

// $DISPLAY's connection. A server that starts afresh when its last client
// leaves (as Xvfb without -noreset does) drops a connection made while it
// does so, and takes one made a moment later: a refusal is tried again for
// a short while before the display counts as missing.
Display* openDisplayPatiently() {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(kConnectPatience);
    const QuietStandardError quiet;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::duration<double>(kConnectRetryPause));
        if (Display* display = XOpenDisplay(nullptr)) return display;
    }
    return nullptr;
}

// A damage that covers most of the window goes as one whole frame.
constexpr double kWholeFrameShare = 0.5;

// The longest the host sleeps (seconds), whatever its links ask: one that
// asks for no frame at all still has the window looked at now and then.
constexpr double kLongestSleep = 60;

}  // namespace

struct X11ViewHost::Private {};

struct X11ViewHost::X11 {
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    Atom wmProtocols = None;
    Atom wmDeleteWindow = None;
    Cursor blankCursor = None;
    GC gc = nullptr;
    // The image frames are sent from: over shared memory that is also the
    // kept picture's, or a plain one that borrows the picture's memory.
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool segmentAttached = false;
    // A shared-memory frame sent whose completion has not been seen, and
    // the type of the event that reports it.
    bool completionPending = false;
    int completionEvent = 0;
    bool sharedMemoryUsable = false;
    // Whether the server was asked about MIT-SHM yet, or TINDREL_NO_SHM (read
    // when the host opens) said not to: not before the first picture needs
    // memory, so that those round trips come after the backdrop.
    bool sharedMemoryAsked = false;
    // The picture's pixels are the window's as they are; otherwise Cairo
    // converts them on the way.
    bool direct = false;
    cairo_surface_t* converter = nullptr;
    // Pixels the window lost (exposed) that the kept picture still has.
    PixelRegion unsent;
    GMainLoop* loop = nullptr;
    GSource* frameSource = nullptr;
    std::vector<guint> sources;
};

X11ViewHost::X11ViewHost(const Private&) : x_(std::make_unique<X11>()) {}

std::shared_ptr<X11ViewHost> X11ViewHost::open(const X11WindowRequest& request, std::string& error) {
    auto host = std::make_shared<X11ViewHost>(Private{});
    if (!host->connect(request, error)) return nullptr;
    host->installLoopSources();
    return host;
}

X11ViewHost::~X11ViewHost() {
    for (const guint id : x_->sources) g_source_remove(id);
    if (x_->frameSource) {
        g_source_destroy(x_->frameSource);
        g_source_unref(x_->frameSource);
        releaseStopSignals();
    }
    if (x_->loop) g_main_loop_unref(x_->loop);
    if (!x_->display) return;
    // The picture lets go of the memory before it goes.
    setFrameMemory(nullptr, 0, 0, 0);
    if (x_->converter) cairo_surface_destroy(x_->converter);
    // The GC's server side would go with the connection, but Xlib keeps a
    // record of it on ours that only XFreeGC releases; the request is
    // queued, and costs no round trip.
    if (x_->gc) XFreeGC(x_->display, x_->gc);
    // Closing the connection frees all the server holds for us (our window,
    // the cursor, the segment's attachment) with one round trip, rather than
    // one for each.
    XCloseDisplay(x_->display);
    // The server is done with the segment now.
    if (x_->segmentAttached) shmdt(x_->segment.shmaddr);
    if (x_->image) {
        x_->image->data = nullptr;
        XDestroyImage(x_->image);
    }
    errorState() = {};
}

void X11ViewHost::setConnectionLostHandler(void (*handler)()) {
    connectionLostHandler = handler;
}

void X11ViewHost::setStopSignalsEndProgram(bool end) {
    stopSignals.endProgram.store(end);
}

Size X11ViewHost::contentSize() const {
    return {pixelWidth_ / scale_, pixelHeight_ / scale_};
}

// --- connecting ------------------------------------------------------------------

bool X11ViewHost::connect(const X11WindowRequest& request, std::string& error) {
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    // A connection the server closes under the X library (a server starting
    // afresh drops those made meanwhile) would end the program by SIGPIPE at
    // its next write, without a word. Ignored, the write fails instead, and
    // the connection is tried again or its loss is said.
    struct sigaction pipeAction {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        pipeAction.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &pipeAction, nullptr);
    }
    // The keyboard extension costs two round trips at every connection, and
    // the only key the host reads (Escape) is the same in the core mapping.
    XkbIgnoreExtension(True);
    Display* display = openDisplayPatiently();
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        error = "cannot open the X display " + quotedForMessage(name ? name : "");
        return false;
    }
    x_->display = display;
    scale_ = scaleFromResources(display);
    pixelBudget_ = largestScreenArea(display);

    if (request.kind == X11WindowRequest::Kind::ownWindow) {
        createOwnWindow();
    } else {
        window_ = request.kind == X11WindowRequest::Kind::rootWindow ? DefaultRootWindow(display)
                                                                     : request.windowID;
        errorState().window = window_;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window_, &attributes) || errorState().windowGone) {
            error = "there is no window " + hex(window_);
            return false;
        }
        x_->visual = attributes.visual;
        x_->depth = attributes.depth;
        pixelWidth_ = attributes.width;
        pixelHeight_ = attributes.height;
        mapped_ = attributes.map_state != IsUnmapped;
        // Our own selection on someone else's window; theirs stays as it is.
        XSelectInput(display, window_, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    }
    x_->gc = XCreateGC(display, window_, 0, nullptr);
    x_->sharedMemoryAsked = sharedMemoryDisabled();
    fitToBudget();
    // Black behind the content, as the window of a screen saver is.
    setFrameBackground(Color::black());
    // Sent, and not waited for: the window's attributes came back, and a
    // window destroyed since then is noticed by the error it brings.
    XFlush(display);
    return true;
}

void X11ViewHost::askForSharedMemory() {
    if (x_->sharedMemoryAsked) return;
    x_->sharedMemoryAsked = true;
    Display* display = x_->display;
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (XQueryExtension(display, "MIT-SHM", &opcode, &firstEvent, &firstError) &&
        XShmQueryExtension(display)) {
        x_->sharedMemoryUsable = true;
        x_->completionEvent = XShmGetEventBase(display) + ShmCompletion;
        errorState().sharedMemoryOpcode = opcode;
    }
}

void X11ViewHost::createOwnWindow() {
    Display* display = x_->display;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    pixelWidth_ = DisplayWidth(display, screen);
    pixelHeight_ = DisplayHeight(display, screen);
    x_->visual = DefaultVisual(display, screen);
    x_->depth = DefaultDepth(display, screen);

    XSetWindowAttributes attributes{};
    // No background: the server never clears the window on an expose, so
    // nothing flashes before the next frame covers it.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask | ExposureMask | VisibilityChangeMask | KeyPressMask;
    window_ = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(pixelWidth_),
                            static_cast<unsigned>(pixelHeight_), 0, x_->depth, InputOutput, x_->visual,
                            CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    ownsWindow_ = true;
    errorState().window = window_;

    XStoreName(display, window_, "tindrel");
    XClassHint classHint{const_cast<char*>("tindrel"), const_cast<char*>("Tindrel")};
    XSetClassHint(display, window_, &classHint);

    // Asked before mapping, so the window manager maps it full screen at once.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window_, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    x_->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x_->wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &x_->wmDeleteWindow, 1);

    // A screen saver shows no pointer.
    static const char emptyBits[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, window_, emptyBits, 1, 1);
    XColor black{};
    x_->blankCursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    XDefineCursor(display, window_, x_->blankCursor);

    XMapRaised(display, window_);
    // Shown once MapNotify arrives.
    mapped_ = false;
}

// --- the loop ----------------------------------------------------------------------

namespace {

using WeakHost = std::weak_ptr<X11ViewHost>;

void deleteWeakHost(gpointer data) noexcept {
    delete static_cast<WeakHost*>(data);
}

// The frame source: ready at its ready time, and, while the host sleeps, as
// soon as layers change (a timer or a notification changed them between
// frames), so that what they start is shown at the frame pace.
struct FrameSource {
    GSource source;
    bool asleep;
    std::uint64_t generation;  // of the layers when the host fell asleep
};

gboolean prepareFrameSource(GSource* source, gint* timeout) noexcept {
    *timeout = -1;
    const auto* frame = reinterpret_cast<const FrameSource*>(source);
    return frame->asleep && LayerTree::generation() != frame->generation;
}

gboolean dispatchReadySource(GSource*, GSourceFunc callback, gpointer data) noexcept {
    return callback ? callback(data) : G_SOURCE_REMOVE;
}

GSourceFuncs frameSourceFuncs = {prepareFrameSource, nullptr, dispatchReadySource, nullptr, nullptr, nullptr};

FrameSource& frameSourceOf(GSource* source) {
    return *reinterpret_cast<FrameSource*>(source);
}

}  // namespace

void X11ViewHost::installLoopSources() {
    const auto self = std::static_pointer_cast<X11ViewHost>(shared_from_this());
    const auto weak = [&] { return new WeakHost(self); };

    // Frames: a source with an explicit ready time, so the 60 Hz pace does not
    // drift by a rounded millisecond every frame.
    x_->frameSource = g_source_new(&frameSourceFuncs, sizeof(FrameSource));
    frameSourceOf(x_->frameSource).asleep = false;
    g_source_set_priority(x_->frameSource, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        x_->frameSource,
        [](gpointer data) noexcept -> gboolean {
            if (const auto host = static_cast<WeakHost*>(data)->lock()) host->frame();
            return G_SOURCE_CONTINUE;
        },
        weak(), deleteWeakHost);
    nextFrameMicroseconds_ = g_get_monotonic_time();
    g_source_set_ready_time(x_->frameSource, nextFrameMicroseconds_);
    g_source_attach(x_->frameSource, nullptr);

    // Events as soon as they arrive (a destroyed window ends the run at once).
    x_->sources.push_back(g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, ConnectionNumber(x_->display), G_IO_IN,
        [](gint, GIOCondition, gpointer data) noexcept -> gboolean {
            if (const auto host = static_cast<WeakHost*>(data)->lock()) host->processEvents(true);
            return G_SOURCE_CONTINUE;
        },
        weak(), deleteWeakHost));

    // Stop signals: seen by a frame between its parts, and waking the loop.
    catchStopSignals();
    setStopFlag(&stopSignals.pending);
    if (stopSignals.wakeRead >= 0)
        x_->sources.push_back(g_unix_fd_add_full(
            G_PRIORITY_HIGH, stopSignals.wakeRead, G_IO_IN,
            [](gint fd, GIOCondition, gpointer data) noexcept -> gboolean {
                char drain[64];
                while (read(fd, drain, sizeof drain) > 0) {
                }
                if (const auto host = static_cast<WeakHost*>(data)->lock()) host->stopIfSignalled();
                return G_SOURCE_CONTINUE;
            },
            weak(), deleteWeakHost));
}

bool X11ViewHost::stopIfSignalled() {
    if (!stopRequested()) return false;
    if (!ended_) endSignal_ = stopSignals.signal.load();
    end(EndReason::signal);
    return true;
}

X11ViewHost::EndReason X11ViewHost::run() {
    // quit() ends one run; a signal or the window's end ends them all.
    if (ended_ && endReason_ == EndReason::quit) ended_ = false;
    if (!ended_) {
        if (!x_->loop) x_->loop = g_main_loop_new(nullptr, FALSE);
        processEvents(true);
        if (!ended_) g_main_loop_run(x_->loop);
    }
    return endReason_;
}

void X11ViewHost::quit() {
    end(EndReason::quit);
}

void X11ViewHost::end(EndReason reason) {
    if (ended_) return;
    ended_ = true;
    endReason_ = reason;
    if (x_->loop) g_main_loop_quit(x_->loop);
}

void X11ViewHost::setFramePeriod(double seconds) {
    framePeriod_ = std::isfinite(seconds) ? std::clamp(seconds, frameInterval, 1.0) : frameInterval;
}

void X11ViewHost::frame() {
    ++wakeups_;
    frameSourceOf(x_->frameSource).asleep = false;
    if (stopIfSignalled()) return;
    const std::int64_t period = static_cast<std::int64_t>(std::llround(framePeriod_ * 1e6));
    const std::int64_t now = g_get_monotonic_time();
    nextFrameMicroseconds_ += period;
    // After a stall, start the beat again rather than rush to catch up.
    if (nextFrameMicroseconds_ <= now) nextFrameMicroseconds_ = now + period;
    g_source_set_ready_time(x_->frameSource, nextFrameMicroseconds_);

    processEvents();
    if (ended_) return;
    if (!isVisible() || pixelWidth_ <= 0 || pixelHeight_ <= 0) {
        // Nothing can be seen: no frames until an event shows the window again.
        g_source_set_ready_time(x_->frameSource, -1);
        return;
    }

    const double time = MediaTime::now();
    const double target = time + frameInterval;
    fireDisplayLinks(time, target);
    if (frameCallback_) frameCallback_();
    LayerTree::advance(target);
    if (stopIfSignalled() || ended_) return;
    if (needsFrame() || !x_->unsent.isEmpty()) draw(target);
    processEvents();
    sleepUntilNeeded();
}

void X11ViewHost::sleepUntilNeeded() {
    // The frame callback of a tree without links (a screen saver's
    // thumbnail) keeps the pace, and so do pixels still to send.
    if (ended_ || !hasDisplayLinks() || !x_->unsent.isEmpty() || g_source_get_ready_time(x_->frameSource) < 0)
        return;
    // The frame that shows at the time the links asked for is drawn a
    // frame before it; GLib wakes no earlier than asked, so that frame's
    // target is not short of it.
    const double lead = std::min(nextFrameTime() - frameInterval - MediaTime::now(), kLongestSleep);
    const std::int64_t now = g_get_monotonic_time();
    if (!(lead * 1e6 > static_cast<double>(nextFrameMicroseconds_ - now))) return;
    FrameSource& source = frameSourceOf(x_->frameSource);
    source.asleep = true;
    source.generation = LayerTree::generation();
    g_source_set_ready_time(x_->frameSource, now + static_cast<std::int64_t>(std::ceil(lead * 1e6)));
}

void X11ViewHost::displayLinksDidChange() {
    wakeIfAsleep();
}

void X11ViewHost::contentNeedsDisplay() {
    wakeIfAsleep();
}

void X11ViewHost::wakeIfAsleep() {
    if (x_->frameSource && frameSourceOf(x_->frameSource).asleep) resumeFrames();
}

// --- events --------------------------------------------------------------------------

void X11ViewHost::processEvents(bool read) {
    Display* display = x_->display;
    // Reading only when the connection has something: an empty read is a
    // system call for nothing, and a frame's round trip queues what came.
    while (!ended_ && XEventsQueued(display, read ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(&event);
    }
    if (errorState().windowGone) end(EndReason::windowGone);
}

void X11ViewHost::handleEvent(void* raw) {
    XEvent& event = *static_cast<XEvent*>(raw);
    if (event.xany.window != window_) return;
    if (x_->completionEvent != 0 && event.type == x_->completionEvent) {
        x_->completionPending = false;
        return;
    }
    switch (event.type) {
        case Expose:
            x_->unsent.add({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
            wakeIfAsleep();
            break;
        case ConfigureNotify:
            resizeTo(event.xconfigure.width, event.xconfigure.height);
            break;
        case DestroyNotify:
            errorState().windowGone = true;
            end(EndReason::windowGone);
            break;
        case MapNotify:
            setVisibility(true, obscured_);
            break;
        case UnmapNotify:
            setVisibility(false, obscured_);
            break;
        case VisibilityNotify:
            setVisibility(mapped_, event.xvisibility.state == VisibilityFullyObscured);
            break;
        case KeyPress:
            if (ownsWindow_ && XLookupKeysym(&event.xkey, 0) == XK_Escape) end(EndReason::windowClosed);
            break;
        case ClientMessage:
            if (ownsWindow_ && event.xclient.message_type == x_->wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == x_->wmDeleteWindow)
                end(EndReason::windowClosed);
            break;
        default:
            break;
    }
}

void X11ViewHost::resizeTo(int width, int height) {
    if (width == pixelWidth_ && height == pixelHeight_) return;
    pixelWidth_ = width;
    pixelHeight_ = height;
    if (fitToBudget()) backingScaleFactorDidChange();
    contentSizeDidChange();
    resumeFrames();
}

bool X11ViewHost::fitToBudget() {
    const double area = static_cast<double>(std::max(pixelWidth_, 0)) * std::max(pixelHeight_, 0);
    const double budget = static_cast<double>(pixelBudget_);
    const double fit = area > budget ? std::sqrt(budget / area) : 1;
    if (fit == fit_) return false;
    fit_ = fit;
    return true;
}

void X11ViewHost::setVisibility(bool mapped, bool obscured) {
    const bool was = isVisible();
    mapped_ = mapped;
    obscured_ = obscured;
    if (isVisible() == was) return;
    // Whatever was shown before may be gone; the kept picture is not.
    if (isVisible()) x_->unsent.add({0, 0, pixelWidth_, pixelHeight_});
    visibilityDidChange();
    resumeFrames();
}

void X11ViewHost::resumeFrames() {
    if (!x_->frameSource) return;
    FrameSource& source = frameSourceOf(x_->frameSource);
    const bool stopped = g_source_get_ready_time(x_->frameSource) < 0;
    if (!stopped && !source.asleep) return;
    source.asleep = false;
    // A sleeping host keeps the beat it had: no sooner than a frame after the last.
    const std::int64_t now = g_get_monotonic_time();
    nextFrameMicroseconds_ = stopped ? now : std::max(now, nextFrameMicroseconds_);
    g_source_set_ready_time(x_->frameSource, nextFrameMicroseconds_);
}

// --- drawing ---------------------------------------------------------------------------

bool X11ViewHost::sendsSharedMemory() const {
    return x_->segmentAttached;
}

void X11ViewHost::ensureImage(int width, int height) {
    XImage* image = x_->image;
    if (image && image->width == width && image->height == height) return;
    releaseImage();
    if (width <= 0 || height <= 0) return;
    Display* display = x_->display;
    askForSharedMemory();
    if (x_->sharedMemoryUsable) {
        XShmSegmentInfo& segment = x_->segment;
        segment = {};
        image = XShmCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, nullptr,
                                &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image && holdsPicturePixels(*image)) {
            segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                                   IPC_CREAT | 0600);
            if (segment.shmid >= 0) {
                segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
                if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
                    prefault(segment.shmaddr, static_cast<std::size_t>(image->bytes_per_line) * height);
                    segment.readOnly = False;
                    errorState().sharedMemoryFailed = false;
                    XShmAttach(display, &segment);
                    XSync(display, False);
                    if (errorState().sharedMemoryFailed) {
                        // A server on another machine cannot see our memory:
                        // plain images from now on.
                        x_->sharedMemoryUsable = false;
                        shmdt(segment.shmaddr);
                    } else {
                        image->data = segment.shmaddr;
                        x_->segmentAttached = true;
                    }
                }
                // Gone once both sides let go of it.
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
        }
        if (image && !x_->segmentAttached) {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        image = XCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image) {
            // Ours are words in this machine's order; Xlib swaps them for a
            // server that wants the other.
            image->byte_order = littleEndian() ? LSBFirst : MSBFirst;
            image->bytes_per_line = width * 4;
            if (!XInitImage(image)) {
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    x_->image = image;
    x_->direct = image && holdsPicturePixels(*image);
    if (x_->segmentAttached)
        setFrameMemory(reinterpret_cast<std::uint8_t*>(image->data), width, height, image->bytes_per_line);
}

void X11ViewHost::releaseImage() {
    // The picture lets go of the memory before it goes.
    setFrameMemory(nullptr, 0, 0, 0);
    if (x_->converter) cairo_surface_destroy(x_->converter);
    x_->converter = nullptr;
    if (!x_->image) return;
    if (x_->segmentAttached) {
        x_->completionPending = false;
        XShmDetach(x_->display, &x_->segment);
        XSync(x_->display, False);
        shmdt(x_->segment.shmaddr);
        x_->segmentAttached = false;
    }
    x_->image->data = nullptr;
    XDestroyImage(x_->image);
    x_->image = nullptr;
}

void X11ViewHost::awaitServer() {
    if (!x_->completionPending) return;
    x_->completionPending = false;
    // The server reports having read the shared picture; it has long done
    // so by the next frame, and then no round trip is needed. Otherwise one
    // round trip makes sure, and brings back an error if the window is gone.
    XEvent event;
    if (XCheckTypedWindowEvent(x_->display, window_, x_->completionEvent, &event)) return;
    XSync(x_->display, False);
    while (XCheckTypedWindowEvent(x_->display, window_, x_->completionEvent, &event)) {
    }
}

void X11ViewHost::willChangeFramePixels() {
    awaitServer();
}

void X11ViewHost::draw(double targetTime) {
    if (errorState().windowGone) return;
    const PixelRect picture = framePixelBounds();
    if (framesSent_ == 0) showBackdrop(targetTime);
    ensureImage(picture.width, picture.height);
    PixelRegion changed = drawFrame(targetTime);
    // The wait for the server before drawing over the picture may have
    // found the window gone.
    if (stopIfSignalled() || errorState().windowGone) return;
    if (!x_->unsent.isEmpty()) {
        // Lost pixels of a stretched picture come from all over it.
        if (fit_ < 1)
            changed = PixelRegion(picture);
        else
            changed.add(x_->unsent);
    }
    x_->unsent.clear();
    if (changed.isEmpty()) return;
    send(changed);
}

void X11ViewHost::showBackdrop(double targetTime) {
    // Only where a colour of the picture is a pixel value of the window's
    // as it is, and a pixel of the picture one of the window's.
    const Visual* visual = x_->visual;
    const PixelRect picture = framePixelBounds();
    if (!visual || visual->c_class != TrueColor || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff || picture.width != pixelWidth_ ||
        picture.height != pixelHeight_ || picture.isEmpty())
        return;
    const int right = picture.width - 1, bottom = picture.height - 1;
    const std::vector<std::uint32_t> edge = drawFramePixels(targetTime, {{0, 0},
                                                                         {right / 2, 0},
                                                                         {right, 0},
                                                                         {0, bottom / 2},
                                                                         {right, bottom / 2},
                                                                         {0, bottom},
                                                                         {right / 2, bottom},
                                                                         {right, bottom}});
    // The edge all of one opaque colour: the picture's background, most likely.
    if (edge.empty() || edge.front() >> 24 != 0xff ||
        std::any_of(edge.begin(), edge.end(), [&](std::uint32_t word) { return word != edge.front(); }))
        return;
    // The word as it is a pixel of a depth-32 window; a depth-24 one has no alpha.
    XSetForeground(x_->display, x_->gc, x_->depth == 32 ? edge.front() : edge.front() & 0xffffff);
    XFillRectangle(x_->display, window_, x_->gc, 0, 0, static_cast<unsigned>(pixelWidth_),
                   static_cast<unsigned>(pixelHeight_));
    XFlush(x_->display);
}

void X11ViewHost::send(const PixelRegion& region) {
    const FramePixels pixels = framePixels();
    XImage* image = x_->image;
    if (!pixels.data || !image || image->width != pixels.width || image->height != pixels.height) return;
    const PixelRect whole{0, 0, pixels.width, pixels.height};
    std::vector<PixelRect> rects;
    if (static_cast<double>(region.area()) > kWholeFrameShare * static_cast<double>(whole.area()))
        rects.push_back(whole);
    else
        rects = PixelRegion(region).disjointRects();

    Display* display = x_->display;
    const bool stretched = pixels.width != pixelWidth_ || pixels.height != pixelHeight_;
    const bool fromSegment =
        x_->segmentAttached && reinterpret_cast<const std::uint8_t*>(image->data) == pixels.data;
    if (stretched) {
        sendStretched(pixels, rects);
    } else if (x_->direct && (fromSegment || pixels.stride == image->bytes_per_line)) {
        if (!fromSegment) image->data = reinterpret_cast<char*>(const_cast<std::uint8_t*>(pixels.data));
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const PixelRect& r = rects[i];
            const auto w = static_cast<unsigned>(r.width), h = static_cast<unsigned>(r.height);
            // The last put reports when the server has read the picture.
            if (fromSegment)
                XShmPutImage(display, window_, x_->gc, image, r.x, r.y, r.x, r.y, w, h,
                             i + 1 == rects.size() ? True : False);
            else
                XPutImage(display, window_, x_->gc, image, r.x, r.y, r.x, r.y, w, h);
        }
        if (!fromSegment) image->data = nullptr;
        if (fromSegment) {
            // The next frame waits for the report before it draws.
            x_->completionPending = true;
            XFlush(display);
        } else {
            // One round trip a frame keeps us from running ahead of the
            // server and brings a vanished window's error back.
            XSync(display, False);
        }
    } else {
        // A visual of another layout: Cairo converts the pixels it sends.
        if (!x_->converter)
            x_->converter =
                cairo_xlib_surface_create(display, window_, x_->visual, pixels.width, pixels.height);
        cairo_surface_t* source =
            cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pixels.data), CAIRO_FORMAT_ARGB32,
                                                pixels.width, pixels.height, pixels.stride);
        cairo_t* cr = cairo_create(x_->converter);
        for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(x_->converter);
        cairo_surface_destroy(source);
        XSync(display, False);
    }
    ++framesSent_;
    for (const PixelRect& r : rects) pixelsSent_ += static_cast<std::uint64_t>(r.area());
}

void X11ViewHost::sendStretched(const FramePixels& pixels, const std::vector<PixelRect>& rects) {
    // The server scales (RENDER, through Cairo) and draws only what the
    // screen shows of the window.
    if (!x_->converter)
        x_->converter =
            cairo_xlib_surface_create(x_->display, window_, x_->visual, pixelWidth_, pixelHeight_);
    else
        cairo_xlib_surface_set_size(x_->converter, pixelWidth_, pixelHeight_);
    const double sx = static_cast<double>(pixelWidth_) / pixels.width;
    const double sy = static_cast<double>(pixelHeight_) / pixels.height;
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pixels.data), CAIRO_FORMAT_ARGB32,
                                            pixels.width, pixels.height, pixels.stride);
    cairo_t* cr = cairo_create(x_->converter);
    // A window pixel blends the picture's pixels around it: each part grows
    // by one picture pixel before it is stretched.
    for (const PixelRect& r : rects) {
        const double x0 = std::floor((r.x - 1) * sx), y0 = std::floor((r.y - 1) * sy);
        cairo_rectangle(cr, x0, y0, std::ceil((r.maxX() + 1) * sx) - x0, std::ceil((r.maxY() + 1) * sy) - y0);
    }
    cairo_clip(cr);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(x_->converter);
    cairo_surface_destroy(source);
    XSync(x_->display, False);
}

}  // namespace kit
