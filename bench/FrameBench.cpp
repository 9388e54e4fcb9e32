// The cost of one frame of each clock: the tick at a new media time, then the
// whole layer tree drawn with presented values into a bitmap of the screen's
// size, at 1080p scale 1 and at 4K scale 2 (the same 1920x1080 points).
#include <benchmark/benchmark.h>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/LayerTree.h"
#include "rendering/ClockBundleRegistry.h"
#include "tools/snapshot/ClockSnapshot.h"

namespace {

void frame(benchmark::State& state, const std::string& clockID, double scale) {
    tindrel::SnapshotRequest request;
    request.clockID = clockID;
    request.date = kit::Calendar::current().date(
        {.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 42});
    request.size = {1920, 1080};
    request.scale = scale;
    const auto clock = tindrel::OffscreenClock::make(request);
    if (!clock) {
        state.SkipWithError("no such clock");
        return;
    }
    kit::BitmapContext target(request.size, scale);
    for (auto _ : state) {
        clock->step();
        kit::LayerTree::advance(clock->mediaTime());
        target.clearRect(kit::Rect(0, 0, request.size.width, request.size.height));
        clock->host().drawContent(target, kit::RenderMode::presented(clock->mediaTime()));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const std::string& id : tindrel::ClockBundleRegistry::registeredClockIDs()) {
        benchmark::RegisterBenchmark(("Frame/" + id + "/1080p").c_str(), frame, id, 1.0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Frame/" + id + "/4K").c_str(), frame, id, 2.0)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
