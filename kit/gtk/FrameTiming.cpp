/*
 * Small pure helpers: converting frame-clock times to media time, choosing when a frame will show,
 * and a click counter that keeps the last press to compare with the next.
 */
#include "kit/gtk/FrameTiming.h"

#include <cmath>

#include "kit/views/ViewHost.h"

namespace kit {

namespace {
// The hosts' frame interval in whole microseconds, rounded: 1/60 s would give 16667.
constexpr auto kFallbackIntervalUs = static_cast<std::int64_t>(ViewHost::frameInterval * 1e6 + 0.5);
}

double FrameTiming::mediaTime(std::int64_t frameClockUs, std::int64_t monotonicNowUs, double mediaNow) {
    // A frame at 1,000,000 µs, read when now is 1,016,000 µs and media time is 5.0, maps to 4.984.
    return mediaNow + static_cast<double>(frameClockUs - monotonicNowUs) / 1e6;
}

std::int64_t FrameTiming::targetTime(std::int64_t frameTimeUs, std::int64_t predictedPresentationUs,
                                     std::int64_t refreshIntervalUs) {
    // GDK predicts 0 before it has timings; a prediction behind the frame
    // would animate backwards.
    if (predictedPresentationUs > frameTimeUs) return predictedPresentationUs;
    return frameTimeUs + (refreshIntervalUs > 0 ? refreshIntervalUs : kFallbackIntervalUs);
}

int ClickCounter::press(MouseButton button, Point location, std::int64_t timeMs, int doubleClickTimeMs,
                        double doubleClickDistance) {
    // Distance is checked on each axis, a square rather than a circle, and a press timed before
    // the last one ends the run.
    const bool continues = havePress_ && button == button_ && timeMs >= timeMs_ &&
                           timeMs - timeMs_ <= doubleClickTimeMs &&
                           std::abs(location.x - location_.x) <= doubleClickDistance &&
                           std::abs(location.y - location_.y) <= doubleClickDistance;
    count_ = continues ? count_ + 1 : 1;
    havePress_ = true;
    button_ = button;
    location_ = location;
    timeMs_ = timeMs;
    return count_;
}

}  // namespace kit
