// The cost of Yarrowet's own drawing in one frame at 1080p scale 1 and at 4K
// scale 2 (the same 1920x1080 points), as its renderer draws a frame: the
// cables stepped to the next display frame, the pixels the last ink changed
// filled with the background again, and the ink drawn anew while the context
// notes what it changes. Nothing is composited or sent anywhere.
#include <benchmark/benchmark.h>

#include "faces/Theme.h"
#include "faces/YarrowetFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/CoverageMask.h"

namespace {

constexpr double kFrame = 1.0 / 60;
// Frames before any is timed: the cables swing out of their first layout.
constexpr int kWarmUpFrames = 60;

void ink(benchmark::State& state, double scale) {
    const kit::Size size{1920, 1080};
    const kit::Rect bounds(0, 0, size.width, size.height);
    const kit::Date start = kit::Calendar::current().date(
        {.year = 2026, .month = 12, .day = 16, .hour = 10, .minute = 8, .second = 42});
    const tindrel::Theme theme = tindrel::ThemeProvider::theme(10);
    const tindrel::Theme::Color background = theme.background(), foreground = theme.foreground();
    tindrel::YarrowetFace face;
    face.layout(size, start);
    kit::BitmapContext target(size, scale);
    face.paint(target, bounds, std::nullopt, background, foreground);
    std::optional<kit::DrawnPixels> drawn;
    double now = 1;
    const auto frame = [&] {
        now += kFrame;
        face.advance(start.adding(now), now);
        target.setFillColor(background.cgColor());
        if (drawn) kit::fillDrawnPixels(target, *drawn);
        target.beginNotingDrawnPixels();
        face.paintInk(target, bounds, std::nullopt, background, foreground);
        drawn = target.endNotingDrawnPixels();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(ink, 1080p, 1.0)->Name("YarrowetInk/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ink, 4K, 2.0)->Name("YarrowetInk/4K")->Unit(benchmark::kMillisecond);

}  // namespace
