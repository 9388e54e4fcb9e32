// One frame of the Quorlet application as its GTK host makes it, at 1080p
// and at 4K (1920 x 1080 points at two pixels a point). "Composite": the
// display link ticks and what changed in the layer tree is drawn into the
// kept picture. "Tiled": the same, then the tiles the damage touches become
// new render nodes, which is all the host does per frame before GTK paints
// them.
#include <benchmark/benchmark.h>

#include "faces/BundledFonts.h"
#include "kit/foundation/MediaTime.h"
#include "kit/gtk/TiledFrame.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/QuorletRenderer.h"

namespace {

constexpr double kWidth = 1920, kHeight = 1080;

class QuorletFrame {
public:
    explicit QuorletFrame(double scale)
        : host_(kit::ManualViewHost::make(kit::Size(kWidth, kHeight), scale)) {
        tindrel::BundledFonts::registerAll();
        host_->setContentView(tindrel::QuorletBundle::makeView(std::make_shared<tindrel::TimeProvider>()));
        // Past the theme's fade-in, as on screen after the first half second.
        time_ = kit::MediaTime::now() + 1;
    }

    const kit::PixelRegion& draw() {
        time_ += kit::ViewHost::frameInterval;
        host_->fire(time_);
        return host_->drawFrame(time_);
    }
    kit::ViewHost::FramePixels pixels() const { return host_->framePixels(); }

private:
    std::shared_ptr<kit::ManualViewHost> host_;
    double time_;
};

void composite(benchmark::State& state, double scale) {
    QuorletFrame frame(scale);
    for (auto _ : state) {
        frame.draw();
        benchmark::ClobberMemory();
    }
}

void tiled(benchmark::State& state, double scale) {
    QuorletFrame frame(scale);
    kit::TiledFrame tiles;
    long renewed = 0;
    long long damaged = 0;
    for (auto _ : state) {
        const kit::PixelRegion& damage = frame.draw();
        const kit::ViewHost::FramePixels p = frame.pixels();
        tiles.update(p.data, p.width, p.height, p.stride, scale, damage);
        renewed += tiles.renewedTiles();
        damaged += damage.area();
    }
    state.counters["renewed tiles"] =
        benchmark::Counter(static_cast<double>(renewed), benchmark::Counter::kAvgIterations);
    // Against the renewed tiles' pixels: what the tiles' size costs.
    state.counters["damaged pixels"] =
        benchmark::Counter(static_cast<double>(damaged), benchmark::Counter::kAvgIterations);
    state.counters["tiles"] = tiles.tileCount();
}

void BM_QuorletComposite1080p(benchmark::State& state) {
    composite(state, 1);
}
void BM_QuorletComposite4K(benchmark::State& state) {
    composite(state, 2);
}
void BM_QuorletTiled1080p(benchmark::State& state) {
    tiled(state, 1);
}
void BM_QuorletTiled4K(benchmark::State& state) {
    tiled(state, 2);
}

}  // namespace

BENCHMARK(BM_QuorletComposite1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorletComposite4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorletTiled1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorletTiled4K)->Unit(benchmark::kMillisecond);
