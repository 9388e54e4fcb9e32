// The cost of one frame of each clock at 1080p scale 1 and at 4K scale 2 (the
// same 1920x1080 points), a second after the clock starts: the tick at a new
// media time, then the frame drawn as every host draws it, only where the
// picture changed ("Frame"), or drawn whole into a cleared bitmap with
// presented values ("WholeFrame"). "Glide" times the frames of a clock's
// glide at a new minute, each as a host draws it: from the minute on, as long
// as the glide lasts (Lumbrook's minute ring, some 1.3 s).
#include <benchmark/benchmark.h>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/LayerTree.h"
#include "rendering/ClockBundleRegistry.h"
#include "tools/snapshot/ClockSnapshot.h"

namespace {

constexpr int kWarmUpFrames = 60;
// The frames of Lumbrook's glide to a new minute: it closes 8 % of the way
// each frame and stops within a hundredth of a degree of a 6-degree step.
constexpr int kGlideFrames = 78;

const kit::DateComponents kStart{.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 41};
// Half a frame short of a second before 10:09: the last frame of the warm-up
// comes just before the minute, the first one timed just after it.
const kit::DateComponents kBeforeMinute{
    .year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 58, .nanosecond = 991'666'667};

void frame(benchmark::State& state, const std::string& clockID, double scale, bool whole,
           const kit::DateComponents& start) {
    tindrel::SnapshotRequest request;
    request.clockID = clockID;
    request.date = kit::Calendar::current().date(start);
    request.size = {1920, 1080};
    request.scale = scale;
    const auto clock = tindrel::OffscreenClock::make(request);
    if (!clock) {
        state.SkipWithError("no such clock");
        return;
    }
    kit::BitmapContext target(request.size, scale);
    // One frame at the next media time; the pixels drawn.
    auto drawFrame = [&]() -> long long {
        clock->step();
        kit::LayerTree::advance(clock->mediaTime());
        if (whole) {
            target.clearRect(kit::Rect(0, 0, request.size.width, request.size.height));
            clock->host().drawContent(target, kit::RenderMode::presented(clock->mediaTime()));
            return 0;
        }
        return clock->host().drawFrame(clock->mediaTime()).area();
    };
    // A second of frames drawn as a host on screen draws them, before any is
    // timed: past the first theme's half-second fade and into the next
    // second, so that the host's picture and the views' buffers are in use
    // as on a screen, not made for the first time.
    for (int i = 0; i < kWarmUpFrames; ++i) drawFrame();
    long long pixels = 0;
    for (auto _ : state) pixels += drawFrame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (!whole)
        state.counters["drawn"] =
            benchmark::Counter(double(pixels) / (request.size.width * request.size.height * scale * scale),
                               benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    for (const std::string& id : tindrel::ClockBundleRegistry::registeredClockIDs())
        for (const bool whole : {false, true}) {
            const std::string name = std::string(whole ? "WholeFrame/" : "Frame/") + id;
            benchmark::RegisterBenchmark((name + "/1080p").c_str(), frame, id, 1.0, whole, kStart)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/4K").c_str(), frame, id, 2.0, whole, kStart)
                ->Unit(benchmark::kMillisecond);
        }
    for (const auto& [name, scale] : {std::pair{"Glide/lumbrook/1080p", 1.0}, {"Glide/lumbrook/4K", 2.0}})
        benchmark::RegisterBenchmark(name, frame, "lumbrook", scale, false, kBeforeMinute)
            ->Iterations(kGlideFrames)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
