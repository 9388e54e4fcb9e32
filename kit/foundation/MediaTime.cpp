#include "kit/foundation/MediaTime.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace kit {

namespace {

// Each clock keeps a flag beside its replacement so the common case (no
// replacement) is one relaxed load and a clock_gettime, with no lock.
struct Injected {
    std::atomic<bool> active{false};
    std::mutex mutex;
    std::function<double()> clock;
};

Injected& monotonicSlot() {
    static Injected* slot = new Injected;  // outlives every static destructor
    return *slot;
}

Injected& bootSlot() {
    static Injected* slot = new Injected;
    return *slot;
}

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double read(Injected& slot, clockid_t id) {
    if (slot.active.load(std::memory_order_acquire)) {
        std::function<double()> clock;
        {
            std::lock_guard lock(slot.mutex);
            clock = slot.clock;
        }
        if (clock) return clock();
    }
    return readClock(id);
}

void install(Injected& slot, std::function<double()> clock) {
    std::lock_guard lock(slot.mutex);
    const bool active = static_cast<bool>(clock);
    slot.clock = std::move(clock);
    slot.active.store(active, std::memory_order_release);
}

}  // namespace

double MediaTime::now() {
    return read(monotonicSlot(), CLOCK_MONOTONIC);
}

double MediaTime::bootNow() {
    return read(bootSlot(), CLOCK_BOOTTIME);
}

void MediaTime::setClock(std::function<double()> monotonic) {
    install(monotonicSlot(), std::move(monotonic));
}

void MediaTime::setBootClock(std::function<double()> boot) {
    install(bootSlot(), std::move(boot));
}

}  // namespace kit
