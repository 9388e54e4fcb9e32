/*
 * Reads CLOCK_REALTIME, joining whole seconds and nanoseconds into one double.
 */
#include "kit/foundation/Date.h"

#include <time.h>

namespace kit {

Date Date::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return Date{static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9};
}

}  // namespace kit
