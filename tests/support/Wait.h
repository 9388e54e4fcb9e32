// Waiting in tests for what happens elsewhere: polling a condition, or turning
// the default main loop until a condition holds.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tindrel::testing {

// Asks `done` every few milliseconds until it holds or `seconds` pass;
// whether it held.
template <class Done>
bool waitUntil(Done done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs the default main loop, sleeping in it while nothing is due, until
// `done` holds or `seconds` pass; whether it held. `done` is asked after
// whatever the loop dispatches and every few milliseconds besides, so that
// what the loop never hears of (a child process ending, a window of another
// program) is seen as soon.
inline bool runLoopUntil(const std::function<bool()>& done, double seconds = 10) {
    bool timedOut = false;
    const guint deadline = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    const guint wake = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(wake);
    if (!timedOut) g_source_remove(deadline);
    return done();
}

// Runs the default main loop for `seconds`.
inline void runLoopFor(double seconds) {
    runLoopUntil([] { return false; }, seconds);
}

}  // namespace tindrel::testing
