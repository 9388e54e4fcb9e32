/*
 * Checks that MediaTime::now and bootNow read CLOCK_MONOTONIC and CLOCK_BOOTTIME until a clock
 * function is injected. The two injections are independent, and passing nullptr restores the
 * system clock.
 */
#include <gtest/gtest.h>
#include <time.h>

#include "kit/foundation/MediaTime.h"

namespace kit {
namespace {

double systemSeconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    // Whole seconds plus nanoseconds scaled down, e.g. 5 s and 250000000 ns give 5.25.
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST(MediaTime, ReadsTheSystemClocksUntilReplaced) {
    const double before = systemSeconds(CLOCK_MONOTONIC);
    const double now = MediaTime::now();
    const double after = systemSeconds(CLOCK_MONOTONIC);
    // Bracketing the call between two reads of the same clock shows now() reads it.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    const double bootBefore = systemSeconds(CLOCK_BOOTTIME);
    const double boot = MediaTime::bootNow();
    EXPECT_LE(bootBefore, boot);
    EXPECT_LE(boot, systemSeconds(CLOCK_BOOTTIME));
}

TEST(MediaTime, InjectedClocksAreIndependentAndRestorable) {
    double fake = 100.0;
    MediaTime::setClock([&] { return fake; });
    EXPECT_EQ(MediaTime::now(), 100.0);
    fake = 100.5;
    EXPECT_EQ(MediaTime::now(), 100.5);
    EXPECT_NE(MediaTime::bootNow(), 100.5) << "the boot clock is separate";

    MediaTime::setBootClock([] { return 7.0; });
    EXPECT_EQ(MediaTime::bootNow(), 7.0);

    // nullptr drops each injected function; the one-second tolerance allows for the time between
    // the two reads.
    MediaTime::setClock(nullptr);
    MediaTime::setBootClock(nullptr);
    EXPECT_NEAR(MediaTime::now(), systemSeconds(CLOCK_MONOTONIC), 1.0);
    EXPECT_NEAR(MediaTime::bootNow(), systemSeconds(CLOCK_BOOTTIME), 1.0);
}

}  // namespace
}  // namespace kit
