// A clock application launched by a test on the test display, and waiting for
// what it does there.
#pragma once

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tindrel::testing {

// A launched program, ended when the test is done with it.
class Program {
public:
    // Runs `path`; `unset` names environment variables it must not see.
    explicit Program(const char* path, const std::vector<std::string>& unset = {}) {
        int pipeFds[2] = {-1, -1};
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            for (const std::string& name : unset) unsetenv(name.c_str());
            execl(path, path, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        stderr_ = pipeFds[0];
        fcntl(stderr_, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stderr_ >= 0) close(stderr_);
    }
    int pid() const { return pid_; }

    // The exit status once the program has ended, within `seconds`.
    std::optional<int> waitForExit(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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

template <class Done>
bool waitUntil(Done done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Whether a D-Bus session bus is there (application uniqueness and exported
// menus need one).
inline bool hasSessionBus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    g_object_unref(bus);
    return true;
}

// The labels of the menus GTK exports on the session bus for the running
// application of the clock.
inline std::vector<std::string> exportedMenuLabels(const std::string& clockID) {
    std::vector<std::string> labels;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return labels;
    GVariantBuilder groups;
    g_variant_builder_init(&groups, G_VARIANT_TYPE("au"));
    for (guint32 group = 0; group < 16; ++group) g_variant_builder_add(&groups, "u", group);
    const std::string name = "example.tindrel." + clockID;
    const std::string path = "/example/tindrel/" + clockID + "/menus/menubar";
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name.c_str(), path.c_str(), "org.gtk.Menus", "Start", g_variant_new("(au)", &groups),
        G_VARIANT_TYPE("(a(uuaa{sv}))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (reply != nullptr) {
        GVariantIter* menus = nullptr;
        g_variant_get(reply, "(a(uuaa{sv}))", &menus);
        guint32 group = 0, menu = 0;
        GVariantIter* items = nullptr;
        while (g_variant_iter_next(menus, "(uuaa{sv})", &group, &menu, &items)) {
            GVariant* item = nullptr;
            while ((item = g_variant_iter_next_value(items)) != nullptr) {
                const char* label = nullptr;
                if (g_variant_lookup(item, "label", "&s", &label)) labels.emplace_back(label);
                g_variant_unref(item);
            }
            g_variant_iter_free(items);
        }
        g_variant_iter_free(menus);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return labels;
}

}  // namespace tindrel::testing
