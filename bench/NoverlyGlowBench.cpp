// Wall time of one Noverly glow build, as a background build runs it (rows
// shared out over the pool), for the disc of a 1920 x 1080 point screen at
// scale 1 and at scale 2; and the main thread's one-off cost of the dither
// bytes for such a disc.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "faces/NoverlyFace.h"

namespace {

using tindrel::NoverlyFace;

// 0.8 of the short side, in device pixels; the point at ten past ten.
NoverlyFace::GradientKey screenKey(double scale) {
    const int px = int(0.8 * 1080 * scale + 0.5);
    return {255, 220, 150, px / 5, px / 3, px, int(100 * scale), false};
}

void build(benchmark::State& state, double scale) {
    const NoverlyFace::GradientKey key = screenKey(scale);
    std::vector<std::uint8_t> noise(std::size_t(key.px) * std::size_t(key.px));
    NoverlyFace::randomNoiseFill(noise);
    for (auto _ : state) benchmark::DoNotOptimize(NoverlyFace::makeGradientImage(key, noise));
    state.counters["pixels"] = double(key.px) * key.px;
}

void dither(benchmark::State& state, double scale) {
    const NoverlyFace::GradientKey key = screenKey(scale);
    std::vector<std::uint8_t> noise(std::size_t(key.px) * std::size_t(key.px));
    for (auto _ : state) {
        NoverlyFace::randomNoiseFill(noise);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(build, 1080p, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(build, 4K, 2.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(dither, 4K, 2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
