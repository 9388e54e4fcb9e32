#include "kit/foundation/MainQueue.h"

#include <glib.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

namespace kit {

namespace {

// Work waiting for the main loop. The hand-over from other threads goes
// through a standard mutex, which thread checkers see (GLib's own locks they
// cannot); each idle source only says that one more piece is waiting.
struct Pending {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
};

Pending& pending() {
    // Never destroyed: work may still be queued from a thread at exit.
    static Pending* shared = new Pending;
    return *shared;
}

// Sources of one priority run in the order they were added and each takes
// one piece, so the pieces run in the order they were queued. noexcept so an
// escaping exception stops the program here rather than unwinding through
// GLib's C frames.
gboolean runOnce(gpointer) noexcept {
    std::function<void()> work;
    {
        Pending& p = pending();
        std::lock_guard lock(p.mutex);
        if (p.work.empty()) return G_SOURCE_REMOVE;
        work = std::move(p.work.front());
        p.work.pop_front();
    }
    if (work) work();
    return G_SOURCE_REMOVE;
}

// Self-requeueing work would otherwise keep drain() from ever returning.
constexpr int kMaxDrainIterations = 100000;

}  // namespace

void MainQueue::async(std::function<void()> work) {
    {
        Pending& p = pending();
        std::lock_guard lock(p.mutex);
        p.work.push_back(std::move(work));
    }
    // An idle source rather than g_main_context_invoke, which would run the
    // work inline when called on the thread that owns the context.
    g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, nullptr, nullptr);
}

void MainQueue::drain() {
    for (int i = 0; i < kMaxDrainIterations; ++i) {
        if (!g_main_context_iteration(nullptr, FALSE)) break;
    }
}

// Shared by the timer and the GLib source so that whichever goes first, the
// other never sees a dangling callback.
struct Timer::Control {
    std::function<void()> fire;
    bool valid = true;
};

namespace {

gboolean fireTimer(gpointer data) noexcept {
    // Keep the control alive even if the callback destroys the Timer.
    std::shared_ptr<Timer::Control> control = *static_cast<std::shared_ptr<Timer::Control>*>(data);
    if (!control->valid) return G_SOURCE_REMOVE;
    if (control->fire) control->fire();
    return control->valid ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void deleteControl(gpointer data) noexcept {
    delete static_cast<std::shared_ptr<Timer::Control>*>(data);
}

}  // namespace

unsigned Timer::clampedMilliseconds(double intervalSeconds) {
    const double ms = std::round(intervalSeconds * 1000.0);
    if (!(ms >= 1.0)) return 1;  // also NaN
    if (ms >= static_cast<double>(G_MAXUINT)) return G_MAXUINT;
    return static_cast<unsigned>(ms);
}

Timer::Timer(double intervalSeconds, std::function<void()> fire)
    : interval_(clampedMilliseconds(intervalSeconds) / 1000.0), control_(std::make_shared<Control>()) {
    control_->fire = std::move(fire);
    source_ = g_timeout_source_new(clampedMilliseconds(intervalSeconds));
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    g_source_set_callback(source_, fireTimer, new std::shared_ptr<Control>(control_), deleteControl);
    g_source_attach(source_, nullptr);
}

Timer::~Timer() {
    invalidate();
}

void Timer::invalidate() {
    control_->valid = false;
    if (source_ != nullptr) {
        // Destroying a source that is being dispatched is allowed; GLib keeps
        // the callback data until the dispatch returns.
        g_source_destroy(source_);
        g_source_unref(source_);
        source_ = nullptr;
    }
}

bool Timer::isValid() const {
    return control_->valid;
}

}  // namespace kit
