// Times one run of a screen saver as a daemon runs it: makes a window on the
// display, hands it over (XSCREENSAVER_WINDOW, and the arguments given, such
// as -root), and prints three figures in milliseconds: from the exec to the
// first drawing the server reports in the window (X damage), from the exec
// to the first drawing after which the window holds more than one colour
// along three rows across it (the clock on its background, where a program
// may show the background alone first; -1 when that never happened before
// the stop), and from SIGTERM, sent once the program has run for a while,
// to its exit.
//
//   x11_saver_timing [--size WxH] [--settle S] -- program args...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kFirstPixelsTimeout = 30;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int usage() {
    std::fputs("usage: x11_saver_timing [--size WxH] [--settle S] -- program args...\n", stderr);
    return 2;
}

// Whether the window holds more than one colour along three rows across the
// part of it on the screen, a quarter, a half and three quarters down.
bool showsMoreThanOneColour(Display* display, Window window, unsigned width, unsigned height) {
    const int screen = DefaultScreen(display);
    const unsigned seenWidth = std::min(width, static_cast<unsigned>(DisplayWidth(display, screen)));
    const unsigned seenHeight = std::min(height, static_cast<unsigned>(DisplayHeight(display, screen)));
    bool seen = false;
    unsigned long first = 0;
    for (const unsigned row : {seenHeight / 4, seenHeight / 2, seenHeight * 3 / 4}) {
        XImage* image =
            XGetImage(display, window, 0, static_cast<int>(row), seenWidth, 1, AllPlanes, ZPixmap);
        if (!image) continue;
        bool more = false;
        for (unsigned x = 0; x < seenWidth && !more; ++x) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(x), 0);
            more = seen && pixel != first;
            first = seen ? first : pixel;
            seen = true;
        }
        XDestroyImage(image);
        if (more) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    double settle = 1;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || width == 0 || height == 0)
                return usage();
        } else if (!std::strcmp(argv[i], "--settle") && i + 1 < argc) {
            settle = std::atof(argv[++i]);
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc) return usage();
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("x11_saver_timing: cannot open the display\n", stderr);
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fputs("x11_saver_timing: the server has no DAMAGE extension\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    if (width == 0) width = static_cast<unsigned>(DisplayWidth(display, screen));
    if (height == 0) height = static_cast<unsigned>(DisplayHeight(display, screen));

    // Black and left alone by any window manager, as a daemon's window is.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window) break;
    }
    // A report at every drawing, so that the picture is looked for after each.
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    // Whatever mapping painted is not the program's.
    XDamageSubtract(display, damage, None, None);
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }

    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    const double started = now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XSCREENSAVER_WINDOW", id, 1);
        execvp(command[0], command.data());
        _exit(127);
    }

    double firstPixels = -1;
    double firstPicture = -1;
    // Reads the damage reports queued, noting the first, then looks once for
    // all of them whether the picture has come.
    const auto readDamage = [&] {
        bool damaged = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify) continue;
            damaged = true;
            if (firstPixels < 0) firstPixels = now() - started;
        }
        if (damaged && firstPicture < 0 && showsMoreThanOneColour(display, window, width, height))
            firstPicture = now() - started;
    };
    const int fd = ConnectionNumber(display);
    while (firstPixels < 0 && now() - started < kFirstPixelsTimeout) {
        readDamage();
        if (firstPixels >= 0) break;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 100);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "x11_saver_timing: %s ended before it drew\n", command[0]);
            return 1;
        }
    }
    if (firstPixels < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "x11_saver_timing: %s drew nothing\n", command[0]);
        return 1;
    }

    // Reports keep coming while the program settles.
    for (const double until = now() + settle; now() < until;) {
        readDamage();
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, std::max(1, static_cast<int>((until - now()) * 1000)));
    }
    readDamage();
    const double asked = now();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const double ended = now() - asked;

    XDamageDestroy(display, damage);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    const auto milliseconds = [](double seconds) { return seconds < 0 ? -1 : seconds * 1000; };
    std::printf("%.2f %.2f %.2f\n", milliseconds(firstPixels), milliseconds(firstPicture),
                milliseconds(ended));
    return 0;
}
