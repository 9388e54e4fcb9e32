// Whether the user's locale reads time on a 24-hour clock, and a minute of the
// day written that way (09:05, or 9:05 AM).
#pragma once

#include <string>

namespace tindrel {

struct HourFormat {
    // Cached until the locale changes.
    static bool uses24Hour();
    // minuteOfDay is taken modulo 1440 into 0...1439.
    static std::string string(int minuteOfDay, bool uses24);
};

}  // namespace tindrel
