// Work handed to the main thread and timers on it, over GLib's default main
// context. Safe to call `async` from any thread.
#pragma once

#include <functional>
#include <memory>

namespace kit {

class MainQueue {
public:
    // Runs `work` on the main loop soon.
    static void async(std::function<void()> work);
    // Runs everything queued so far (tests and hosts without a running loop).
    static void drain();
};

// A repeating timer on the main loop; stops when destroyed or invalidated.
class Timer {
public:
    Timer(double intervalSeconds, std::function<void()> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }

private:
    double interval_;
    unsigned source_ = 0;
    std::shared_ptr<std::function<void()>> fire_;
};

}  // namespace kit
