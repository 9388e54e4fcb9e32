// The cost of a frame's date in a drawing clock, 60 times a second: the
// display link's timestamp turned into the wall clock's date, with the
// system's clocks read to tell whether they moved apart.
#include <benchmark/benchmark.h>

#include "kit/foundation/MediaTime.h"
#include "rendering/TimeProvider.h"

namespace {

void frameDate(benchmark::State& state) {
    tindrel::TimeProvider provider;
    double t = kit::MediaTime::now();
    for (auto _ : state) {
        t += 1e-6;
        benchmark::DoNotOptimize(provider.wallTime(t));
    }
}

BENCHMARK(frameDate);

}  // namespace
