// A private X display for window tests: Xvfb on a free display number with
// openbox managing its windows, so that a test owns its screen, pointer and
// keyboard. Both are ended by their process ids when the display goes.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tindrel::testing {

class PrivateDisplay {
public:
    // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
    explicit PrivateDisplay(const std::string& screen = "1920x1080x24") {
        for (int n = 150; n < 200 && !isOpen(); ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            const std::string name = ":" + std::to_string(n);
            xvfb_ = spawn({"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"}, "");
            // Ours only when the display's lock names our server: another test
            // may have taken the number a moment earlier.
            if (xvfb_ > 0 && waitFor([&] { return locks(n, xvfb_) && answers(name); }, xvfb_)) {
                name_ = name;
            } else {
                end(xvfb_);
            }
        }
        if (!isOpen()) return;
        wm_ = spawn({"openbox"}, name_);
        if (wm_ <= 0 || !waitFor([&] { return hasWindowManager(); }, wm_)) {
            end(wm_);
            end(xvfb_);
            name_.clear();
        }
    }
    ~PrivateDisplay() {
        end(wm_);
        end(xvfb_);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool isOpen() const { return !name_.empty(); }
    // ":150" and so on.
    const std::string& name() const { return name_; }

private:
    static pid_t spawn(const std::vector<std::string>& args, const std::string& display) {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // Ends with the test even when the test cannot end it (a crash).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(0);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }
    // Until `ready`, or the process ends (its id is then forgotten), or twenty
    // seconds pass (a busy machine starts servers slowly).
    template <class Ready>
    static bool waitFor(Ready ready, pid_t& process) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready()) return true;
            int status = 0;
            if (waitpid(process, &status, WNOHANG) == process) {
                process = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static bool locks(int number, pid_t server) {
        FILE* lock = std::fopen(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), "r");
        if (lock == nullptr) return false;
        long owner = 0;
        const bool read = std::fscanf(lock, "%ld", &owner) == 1;
        std::fclose(lock);
        return read && owner == server;
    }
    static bool answers(const std::string& name) {
        Display* display = XOpenDisplay(name.c_str());
        if (display == nullptr) return false;
        XCloseDisplay(display);
        return true;
    }
    bool hasWindowManager() const {
        Display* display = XOpenDisplay(name_.c_str());
        if (display == nullptr) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const bool found =
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) == Success &&
            count > 0;
        if (data != nullptr) XFree(data);
        XCloseDisplay(display);
        return found;
    }
    static void end(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    std::string name_;
};

}  // namespace tindrel::testing
