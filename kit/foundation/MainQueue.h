// Work handed to the main thread and timers on it, over GLib's default main
// context. Safe to call `async` from any thread.
#pragma once

#include <functional>
#include <memory>

struct _GSource;

namespace kit {

class MainQueue {
public:
    // Runs `work` on the main loop soon, never before `async` returns, in the
    // order the calls were made.
    static void async(std::function<void()> work);
    // Runs everything queued so far, and what that queues in turn, without
    // waiting (tests and hosts without a running loop).
    static void drain();
};

// A repeating timer on the main loop (main thread only); it first fires one
// interval after it is made and stops when destroyed or invalidated. The
// callback may invalidate or destroy its own timer.
class Timer {
public:
    Timer(double intervalSeconds, std::function<void()> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    void invalidate();
    bool isValid() const;
    // The interval the loop actually uses, see `clampedMilliseconds`.
    double interval() const { return interval_; }

    // GLib counts timeouts in whole milliseconds in a guint: an interval is
    // rounded to the nearest millisecond, at least 1 (also for zero, negative
    // or NaN intervals) and at most the largest count GLib can hold.
    static unsigned clampedMilliseconds(double intervalSeconds);

    // What the timer shares with its loop source; defined with the source.
    struct Control;

private:
    double interval_;
    _GSource* source_ = nullptr;
    std::shared_ptr<Control> control_;
};

}  // namespace kit
