#include "tests/support/PrivateDisplay.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace tindrel::testing {

namespace {

// Until `ready`, or the process ends, or twenty seconds pass (a busy machine
// starts servers slowly).
template <class Ready>
bool waitFor(Ready ready, ChildProcess& process) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        if (!process.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool locks(int number, pid_t server) {
    FILE* lock = std::fopen(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), "r");
    if (lock == nullptr) return false;
    long owner = 0;
    const bool read = std::fscanf(lock, "%ld", &owner) == 1;
    std::fclose(lock);
    return read && owner == server;
}

bool answers(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

bool hasWindowManager(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        count > 0;
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return found;
}

}  // namespace

PrivateDisplay::PrivateDisplay(const std::string& screen) {
    const ChildProcess::Options quiet{.output = ChildProcess::Output::none};
    for (int n = 150; n < 200 && !isOpen(); ++n) {
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            continue;
        const std::string name = ":" + std::to_string(n);
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"}, quiet);
        // Ours only when the display's lock names our server: another test
        // may have taken the number a moment earlier.
        if (!waitFor([&] { return locks(n, server_->pid()) && answers(name); }, *server_)) {
            server_.reset();
            continue;
        }
        windowManager_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"openbox"},
            ChildProcess::Options{.environment = {{"DISPLAY", name}}, .output = ChildProcess::Output::none});
        // A window manager that did not come up (a server lost to a race, a
        // machine too busy) costs this number, not the display: try the next.
        if (waitFor([&] { return hasWindowManager(name); }, *windowManager_)) {
            name_ = name;
        } else {
            windowManager_.reset();
            server_.reset();
        }
    }
}

void PrivateDisplay::endServer() {
    if (server_) server_->end();
}

PrivateDisplay::~PrivateDisplay() {
    // The window manager first, while its display is still there.
    windowManager_.reset();
    server_.reset();
}

}  // namespace tindrel::testing
