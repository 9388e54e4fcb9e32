// One frame of the Quorlet application as its GTK host makes it, at 1080p
// and at 4K (1920 x 1080 points at two pixels a point). "Composite": the
// display link ticks and the layer tree is drawn into the frame's picture.
// "Tiled": the same, then the picture is compared with the last one and the
// changed tiles become new render nodes, which is all the host does per
// frame before GTK paints the damaged tiles.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "faces/BundledFonts.h"
#include "kit/foundation/MediaTime.h"
#include "kit/graphics/CairoContext.h"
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

    void draw(cairo_surface_t* target) {
        time_ += 1.0 / 60;
        host_->fire(time_);
        cairo_t* cr = cairo_create(target);
        {
            const auto context =
                kit::makeCairoContext(cr, kit::Size(kWidth, kHeight), host_->backingScaleFactor());
            host_->drawContent(*context, kit::RenderMode::presented(time_));
        }
        cairo_destroy(cr);
    }

private:
    std::shared_ptr<kit::ManualViewHost> host_;
    double time_;
};

void composite(benchmark::State& state, double scale) {
    QuorletFrame frame(scale);
    cairo_surface_t* target = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
    for (auto _ : state) {
        frame.draw(target);
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(target);
}

void tiled(benchmark::State& state, double scale) {
    QuorletFrame frame(scale);
    kit::TiledFrame tiles;
    long renewed = 0;
    for (auto _ : state) {
        frame.draw(tiles.begin(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale), scale));
        tiles.end();
        renewed += tiles.renewedTiles();
    }
    state.counters["renewed tiles"] =
        benchmark::Counter(static_cast<double>(renewed), benchmark::Counter::kAvgIterations);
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
