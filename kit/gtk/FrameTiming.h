// The pure arithmetic of the GTK host: frame-clock times as media time, the
// flip from GTK's y-down widget points to y-up view points, and click counting
// (GTK 4 reports presses one by one).
#pragma once

#include <cstdint>

#include "kit/geometry/Geometry.h"
#include "kit/views/Events.h"

namespace kit {

struct FrameTiming {
    // A frame-clock time (g_get_monotonic_time microseconds) as media time,
    // by its distance from `monotonicNowUs`, read at the same moment as
    // `mediaNow`. Both clocks are CLOCK_MONOTONIC, so this is the plain
    // conversion unless a test has replaced the media clock.
    static double mediaTime(std::int64_t frameClockUs, std::int64_t monotonicNowUs, double mediaNow);

    // When the frame being prepared will show, in frame-clock microseconds:
    // the predicted presentation time when GDK has one, else one refresh
    // interval after the frame time (the hosts' frame interval when that is
    // unknown).
    static std::int64_t targetTime(std::int64_t frameTimeUs, std::int64_t predictedPresentationUs,
                                   std::int64_t refreshIntervalUs);

    // A y-down point of a widget `height` points tall, in y-up points.
    static Point yUp(double x, double y, double height) { return {x, height - y}; }
};

// Counts consecutive presses of one button, as the double-click settings say.
class ClickCounter {
public:
    // The click count of a press at `location` (points) and `timeMs`.
    int press(MouseButton button, Point location, std::int64_t timeMs, int doubleClickTimeMs,
              double doubleClickDistance);

private:
    bool havePress_ = false;
    MouseButton button_ = MouseButton::left;
    Point location_;
    std::int64_t timeMs_ = 0;
    int count_ = 0;
};

}  // namespace kit
