// The cost of one wake of a face host's tick timer: a whole second on, and
// after the wall clock was set by an hour or a year (forward and back by
// turns), which starts the schedule afresh at the present; and, for the dimmed
// face, a wake each second of which all but one a minute only look at the
// clocks and the time zone.
#include <benchmark/benchmark.h>

#include "faces/ClockTickTimer.h"
#include "kit/foundation/Calendar.h"

namespace {

void wake(benchmark::State& state, double step) {
    double wall = kit::Calendar::current()
                      .date({.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 42})
                      .secondsSince1970;
    double monotonic = 1000;
    tindrel::ClockTickTimer timer(
        tindrel::ClockTickSchedule::Mode::normal, kit::Calendar::current(),
        [&wall] { return kit::Date{wall}; }, [&monotonic] { return monotonic; });
    double sign = 1;
    for (auto _ : state) {
        wall += 1 + sign * step;
        monotonic += 1;
        sign = -sign;
        benchmark::DoNotOptimize(timer.wake());
    }
}

void dimmedWake(benchmark::State& state) {
    double wall = kit::Calendar::current()
                      .date({.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 42})
                      .secondsSince1970;
    double monotonic = 1000;
    tindrel::ClockTickTimer timer(
        tindrel::ClockTickSchedule::Mode::lowFrequency, kit::Calendar::current(),
        [&wall] { return kit::Date{wall}; }, [&monotonic] { return monotonic; });
    for (auto _ : state) {
        const double wait = timer.wait();
        wall += wait;
        monotonic += wait;
        benchmark::DoNotOptimize(timer.wake());
    }
}

BENCHMARK_CAPTURE(wake, next second, 0.0);
BENCHMARK(dimmedWake);
BENCHMARK_CAPTURE(wake, clock set by an hour, 3600.0);
BENCHMARK_CAPTURE(wake, clock set by a year, 365 * 86400.0);

}  // namespace
