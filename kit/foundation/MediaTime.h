// The one monotonic clock of the process (media time): display-link
// timestamps, animation clocks and time anchors all read it. Tests replace it.
#pragma once

#include <functional>

namespace kit {

class MediaTime {
public:
    // Seconds on CLOCK_MONOTONIC, or the injected clock.
    static double now();
    // Seconds on CLOCK_BOOTTIME (keeps counting while the machine sleeps),
    // or its injected stand-in.
    static double bootNow();
    // Replace the clocks (nullptr restores the system's).
    static void setClock(std::function<double()> monotonic);
    static void setBootClock(std::function<double()> boot);
};

}  // namespace kit
