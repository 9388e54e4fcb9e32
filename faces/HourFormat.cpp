#include "faces/HourFormat.h"

#include <cstdio>
#include <optional>

#include "kit/foundation/HourPattern.h"
#include "kit/foundation/NotificationCenter.h"

namespace tindrel {

namespace {
std::optional<bool> cached;
}

bool HourFormat::uses24Hour() {
    // Installed once and kept for the process, like the cache it clears.
    static const kit::NotificationCenter::Token observer =
        kit::NotificationCenter::shared().observe(kit::kLocaleDidChange, [] { cached.reset(); });
    (void)observer;
    if (cached) return *cached;
    // The day-period field "a" marks a 12-hour pattern.
    cached = kit::HourPattern::current().find('a') == std::string::npos;
    return *cached;
}

std::string HourFormat::string(int minuteOfDay, bool uses24) {
    int m = minuteOfDay % 1440;
    if (m < 0) m += 1440;
    const int hour = m / 60;
    const int minute = m % 60;
    char text[16];
    if (uses24) {
        std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d %s", (hour + 11) % 12 + 1, minute, m < 720 ? "AM" : "PM");
    }
    return text;
}

}  // namespace tindrel
