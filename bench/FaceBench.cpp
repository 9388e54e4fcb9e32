// The cost of one frame of each face of the registry, drawn as the face host
// draws it (a new moment each frame, the automatic theme, a hairline of two
// device pixels) into a bitmap of the screen's size, at 1080p scale 1 and at
// 4K scale 2 (the same 1920x1080 points).
#include <benchmark/benchmark.h>

#include "faces/ClockFaceView.h"
#include "faces/FaceRegistry.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"

namespace {

void frame(benchmark::State& state, const tindrel::FaceType& type, double scale) {
    tindrel::ClockFaceView view(type, std::nullopt, std::nullopt);
    view.displayScale = scale;
    const kit::Size size{1920, 1080};
    kit::BitmapContext target(size, scale);
    kit::Date date = kit::Calendar::current().date(
        {.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 42});
    for (auto _ : state) {
        date = date.adding(1.0 / 60);
        view.draw(target, size, date);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const tindrel::FaceType& type : tindrel::FaceRegistry::all()) {
        const std::string id(type.clockID);
        benchmark::RegisterBenchmark(("Face/" + id + "/1080p").c_str(), frame, type, 1.0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Face/" + id + "/4K").c_str(), frame, type, 2.0)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
