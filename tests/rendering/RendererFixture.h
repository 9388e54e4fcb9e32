// Shared scaffolding for renderer tests: a UTC calendar, a time provider that
// answers a chosen wall-clock moment at media time 0, and an injected media
// clock the test moves by hand.
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/MediaTime.h"
#include "rendering/TimeProvider.h"

namespace tindrel::testing {

class FixedClocks {
public:
    FixedClocks() {
        setenv("TZ", "UTC", 1);
        tzset();
        kit::MediaTime::setClock([this] { return media; });
        kit::MediaTime::setBootClock([this] { return media; });
    }
    ~FixedClocks() {
        kit::MediaTime::setClock(nullptr);
        kit::MediaTime::setBootClock(nullptr);
    }
    FixedClocks(const FixedClocks&) = delete;
    FixedClocks& operator=(const FixedClocks&) = delete;

    static kit::Date utc(int hour, int minute, int second, int nanosecond = 0) {
        return kit::Calendar::inTimeZone("UTC")->date({.year = 2026,
                                                       .month = 12,
                                                       .day = 16,
                                                       .hour = hour,
                                                       .minute = minute,
                                                       .second = second,
                                                       .nanosecond = nanosecond});
    }

    // Wall time `at` corresponds to media time 0.
    std::shared_ptr<TimeProvider> provider(kit::Date at) {
        const double ms = at.milliseconds();
        return std::make_shared<TimeProvider>([ms] { return ms; }, [] { return 0.0; }, false,
                                              [this] { return media; });
    }

    double media = 0;
};

}  // namespace tindrel::testing
