// A per-frame callback that a window's host drives at the display's rate while
// the window is shown, unless the callback says it has nothing to do before
// a later frame. Made by a ViewHost; its owner keeps it and invalidates it
// when done. Main thread only.
#pragma once

#include <functional>
#include <limits>
#include <memory>

namespace kit {

class ViewHost;

class DisplayLink {
public:
    using Callback = std::function<void(DisplayLink&)>;

    // Media time of the frame being prepared, and of the moment it will show.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return targetTimestamp_; }

    // The callback has nothing to do for frames that show before media time
    // `time`: hosts skip the link in those frames, and may sleep until the
    // first frame that shows at or after it. Each call of the callback starts
    // again from every frame, so a callback that says nothing is called
    // every frame. Asking for an earlier time than before tells the host.
    void setNextFireTime(double time);
    double nextFireTime() const { return nextFireTime_; }
    // Whether a frame that shows at `targetTimestamp` calls the callback.
    bool isDue(double targetTimestamp) const { return nextFireTime_ <= targetTimestamp; }

    // Stops the callbacks for good; the callback is released at once.
    void invalidate();
    bool isValid() const { return valid_; }

    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

private:
    friend class ViewHost;
    DisplayLink(Callback callback, std::weak_ptr<ViewHost> host);
    static std::shared_ptr<DisplayLink> make(Callback callback, std::weak_ptr<ViewHost> host);
    void fire(double timestamp, double targetTimestamp);

    Callback callback_;
    std::weak_ptr<ViewHost> host_;
    bool valid_ = true;
    bool firing_ = false;
    double timestamp_ = 0;
    double targetTimestamp_ = 0;
    double nextFireTime_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kit
