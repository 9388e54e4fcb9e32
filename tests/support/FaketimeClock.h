// A wall clock a test sets while a program runs, as the user or a step of NTP
// sets the system's: libfaketime, preloaded, reads the program's offset from
// the real time out of a file at every reading of the wall clock, and leaves
// the monotonic clock alone.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace tindrel::testing {

class FaketimeClock {
public:
    static constexpr const char* library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    static bool available() { return access(library, R_OK) == 0; }

    // Whole seconds ahead of the real time (behind when negative).
    explicit FaketimeClock(double offset = 0) { set(offset); }

    // Moves the programs' clock; they read the new offset at their next
    // reading of the wall clock. The file is replaced whole, never seen half
    // written.
    void set(double offset) {
        offset_ = std::round(offset);
        const std::string next = folder_ / "offset.next";
        {
            std::ofstream out(next, std::ios::trunc);
            out << (offset_ < 0 ? "" : "+") << static_cast<long long>(offset_) << "\n";
        }
        ::rename(next.c_str(), path().c_str());
    }
    // Moves the programs' clock to that local time of the real day.
    void setTo(int hour, int minute, int second) {
        const kit::Calendar calendar = kit::Calendar::current();
        const kit::Date now = kit::Date::now();
        kit::DateComponents c = calendar.components(now);
        c.hour = hour;
        c.minute = minute;
        c.second = second;
        c.nanosecond = 0;
        set(calendar.date(c).secondsSince1970 - now.secondsSince1970);
    }
    double offset() const { return offset_; }
    // What the programs' clock reads now.
    kit::Date now() const { return kit::Date::now().adding(offset_); }

    // For the programs that follow this clock.
    ChildProcess::Environment environment() const {
        ChildProcess::Environment environment = {{"LD_PRELOAD", library},
                                                 {"FAKETIME_TIMESTAMP_FILE", path()},
                                                 {"FAKETIME_NO_CACHE", "1"},
                                                 {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
#if defined(__SANITIZE_ADDRESS__)
        // A preloaded library comes before AddressSanitizer's runtime, which
        // then refuses to start unless told that this order is meant.
        const char* options = getenv("ASAN_OPTIONS");
        environment.emplace_back("ASAN_OPTIONS", std::string(options ? options : "") +
                                                     (options && *options ? ":" : "") +
                                                     "verify_asan_link_order=0");
#endif
        return environment;
    }

private:
    std::string path() const { return folder_ / "offset"; }

    TemporaryFolder folder_;
    double offset_ = 0;
};

}  // namespace tindrel::testing
