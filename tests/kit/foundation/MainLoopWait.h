// Runs the default main loop, sleeping in it while nothing is due, until a
// condition holds or a deadline passes; for tests of work the loop delivers.
#pragma once

#include <glib.h>

#include <functional>

namespace kit::test {

inline bool runLoopUntil(const std::function<bool()>& done, double seconds = 10) {
    bool timedOut = false;
    const guint deadline = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(deadline);
    return done();
}

}  // namespace kit::test
