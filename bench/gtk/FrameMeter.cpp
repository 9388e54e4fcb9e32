// Measures a GTK program on an X display as a user sees it: it starts the
// program, waits for its window to fill the screen, then for a given time
// counts the frames that reach the screen (X damage reports on the window)
// and the CPU time the program and the X server spend, and prints one line.
// With --fullscreen it asks the window manager to make the program's first
// window full screen, for programs that do not go full screen themselves.
//
//   gtk_frame_meter [--seconds S] [--warmup S] [--server-pid PID] [--fullscreen] -- program args...
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XDisplay.h"

namespace {

double ticksSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && (fields >> field); ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time of all the process's threads, to the nanosecond where the
// kernel keeps scheduler statistics: clock ticks (10 ms) would make a
// program that wakes once a second look free or twice as dear by chance.
double cpuSeconds(int pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return ticksSeconds(pid);
    unsigned long long nanoseconds = 0;
    bool known = false;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long onCpu = 0;
        if (in >> onCpu) {
            nanoseconds += onCpu;
            known = true;
        }
    }
    closedir(folder);
    return known ? static_cast<double>(nanoseconds) / 1e9 : ticksSeconds(pid);
}

// What a user's "full screen" asks of the window manager.
void requestFullscreen(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10, warmup = 3;
    int serverPid = 0;
    bool fullscreen = false;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            warmup = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--server-pid") == 0 && i + 1 < argc)
            serverPid = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--fullscreen") == 0)
            fullscreen = true;
        else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(
            stderr,
            "usage: gtk_frame_meter [--seconds S] [--warmup S] [--server-pid PID] [--fullscreen] -- program "
            "args...\n");
        return 2;
    }
    tindrel::testing::XDisplay x;
    if (!x.isOpen()) {
        std::fprintf(stderr, "gtk_frame_meter: cannot open the display\n");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[i], argv + i);
        _exit(127);
    }

    Window window = None;
    bool asked = false;
    for (int tries = 0; tries < 200 && window == None; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto windows = x.windowsOf(child);
        if (windows.empty()) continue;
        if (fullscreen && !asked) {
            Display* display = XOpenDisplay(nullptr);
            if (display) {
                requestFullscreen(display, windows.front());
                XCloseDisplay(display);
            }
            asked = true;
        }
        if (x.isFullscreen(windows.front())) window = windows.front();
    }
    if (window == None) {
        std::fprintf(stderr, "gtk_frame_meter: %s showed no full-screen window\n", argv[i]);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));

    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(display, &damageEvent, &damageError);
    // One report each time the window goes from undamaged to damaged; taking
    // the damage away after each report makes that one report per frame.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    long frames = 0;
    const double cpu0 = cpuSeconds(child), server0 = serverPid ? cpuSeconds(serverPid) : 0;
    const double start = now();
    while (now() - start < seconds) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                ++frames;
                XDamageSubtract(display, damage, None, None);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double elapsed = now() - start;
    const double cpu = cpuSeconds(child) - cpu0;
    const double server = serverPid ? cpuSeconds(serverPid) - server0 : 0;
    XDamageDestroy(display, damage);
    XCloseDisplay(display);

    const double fps = static_cast<double>(frames) / elapsed;
    const double perFrame = frames > 0 ? 1000.0 * cpu / static_cast<double>(frames) : 0;
    const double serverPerFrame = frames > 0 ? 1000.0 * server / static_cast<double>(frames) : 0;
    const char* slash = std::strrchr(argv[i], '/');
    std::string label = slash ? slash + 1 : argv[i];
    for (int a = i + 1; a < argc; ++a) label += std::string(" ") + argv[a];
    // Last, the CPU seconds a second of the program and of the server.
    std::printf(
        "%-32s %6.1f fps  %7.2f ms CPU/frame (program)  %7.2f ms CPU/frame (X server)  %5.0f%% CPU | %.4f "
        "%.4f\n",
        label.c_str(), fps, perFrame, serverPerFrame, 100.0 * cpu / elapsed, cpu / elapsed, server / elapsed);

    x.requestClose(window);
    for (int tries = 0; tries < 100; ++tries) {
        if (waitpid(child, nullptr, WNOHANG) == child) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
}
