// The cost of gathering a frame's damage into a region: the rects of two
// clocks' frames at 1080p added one by one, then laid out as they come from
// the layers, and weighed as a host draws and sends them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kit/geometry/PixelRegion.h"

namespace {

// Sixty labels on a turning ring, each where it was and where it is.
std::vector<kit::PixelRect> ringOfLabels() {
    std::vector<kit::PixelRect> rects;
    for (int i = 0; i < 60; ++i) {
        const double a = i * std::numbers::pi / 30;
        const int x = 960 + static_cast<int>(std::lround(380 * std::sin(a)));
        const int y = 540 - static_cast<int>(std::lround(380 * std::cos(a)));
        rects.push_back({x - 30, y - 20, 60, 40});
        rects.push_back({x - 29, y - 20, 60, 40});
    }
    return rects;
}

// Thirteen cables fanned out from a corner over the whole view, as runs of
// 8-pixel tiles row by row.
std::vector<kit::PixelRect> fannedCables() {
    std::vector<kit::PixelRect> rects;
    for (int row = 0; row < 135; ++row)
        for (int cable = 0; cable < 13; ++cable) {
            const double slope = 0.1 + cable * 0.3;
            const int x = 80 + static_cast<int>(row * 8 * slope) / 8 * 8;
            const int width = 8 * (2 + static_cast<int>(slope));
            if (x + width <= 1920) rects.push_back({x, row * 8, width, 8});
        }
    return rects;
}

void gather(benchmark::State& state, const std::vector<kit::PixelRect>& rects, long long rectCost) {
    long long area = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        kit::PixelRegion region;
        region.setRectCost(rectCost);
        for (const kit::PixelRect& r : rects) region.add(r);
        area = region.area();
        kept = region.rects().size();
        benchmark::DoNotOptimize(area);
    }
    state.counters["rects"] = double(rects.size());
    state.counters["kept"] = double(kept);
    state.counters["share"] = double(area) / (1920 * 1080);
}

BENCHMARK_CAPTURE(gather, RingOfLabels, ringOfLabels(), 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gather, FannedCables, fannedCables(), 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gather, RingOfLabelsWeighed, ringOfLabels(), 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gather, FannedCablesWeighed, fannedCables(), 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
