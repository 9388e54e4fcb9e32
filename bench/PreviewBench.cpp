// The cost of one refresh of an off-screen preview, for every clock: the
// settings sheet's live tile (320 x 180 points, refreshed 30 times a second)
// and the saver's thumbnail in a 200 x 150 window. "Preview": a forced frame
// and the picture drawn at the preview's own pixels through OffscreenPreview,
// as both do now. "Canonical": the same frame drawn at the pixels of the
// 800-point layout (1423 x 800 for the tile) by a renderer outside any
// window, as the tile did before, its picture then left to be scaled down.
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/foundation/Date.h"
#include "kit/foundation/MediaTime.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/LayerTree.h"
#include "kit/layers/Render.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/OffscreenPreview.h"

namespace {

constexpr double kTileRate = 30;

// An injected media clock that each refresh moves on by one tile period.
class Clock {
public:
    Clock() {
        kit::MediaTime::setClock([this] { return media_; });
        kit::MediaTime::setBootClock([this] { return media_; });
    }
    ~Clock() {
        kit::MediaTime::setClock(nullptr);
        kit::MediaTime::setBootClock(nullptr);
    }
    void step() {
        media_ += 1 / kTileRate;
        kit::LayerTree::advance(media_);
    }
    // A wall clock from the present on, running with the media clock.
    std::shared_ptr<tindrel::TimeProvider> provider() {
        const double startMs = kit::Date::now().milliseconds() - media_ * 1000;
        return std::make_shared<tindrel::TimeProvider>([this, startMs] { return startMs + media_ * 1000; },
                                                       [this] { return media_; });
    }

private:
    double media_ = 1000;
};

void preview(benchmark::State& state, const std::string& clockID, kit::Size size) {
    Clock clock;
    const auto renderer = tindrel::ClockBundleRegistry::makeView(clockID, clock.provider());
    if (!renderer) {
        state.SkipWithError("no such clock");
        return;
    }
    tindrel::OffscreenPreview offscreen(renderer);
    offscreen.fit(size, 1.0);
    offscreen.primeTheme(tindrel::Theme::day);
    const auto target = kit::Layer::make();
    int drawn = 0;
    for (auto _ : state) {
        clock.step();
        offscreen.tick();
        drawn += offscreen.show(*target, size, 1.0);
    }
    state.counters["drawn"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["refreshes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void canonical(benchmark::State& state, const std::string& clockID, kit::Size size) {
    Clock clock;
    const auto renderer = tindrel::ClockBundleRegistry::makeView(clockID, clock.provider());
    if (!renderer) {
        state.SkipWithError("no such clock");
        return;
    }
    const kit::Size layout = tindrel::OffscreenPreview::layoutSize(size);
    renderer->setFrame(kit::Rect(0, 0, layout.width, layout.height));
    renderer->layoutIfNeeded();
    renderer->primeTheme(tindrel::Theme::day);
    for (auto _ : state) {
        clock.step();
        renderer->tickIfStale(0);
        renderer->displayIfNeeded();
        kit::BitmapContext bitmap(layout, 1.0);
        kit::render(*renderer->layer(), bitmap, kit::RenderMode::model());
        benchmark::DoNotOptimize(bitmap.makeSharedImage());
    }
    state.counters["refreshes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const bool registered = [] {
    const struct {
        const char* name;
        kit::Size size;
    } previews[] = {{"tile-320x180", {320, 180}}, {"thumbnail-200x150", {200, 150}}};
    for (const std::string& id : tindrel::ClockBundleRegistry::registeredClockIDs())
        for (const auto& p : previews) {
            benchmark::RegisterBenchmark(("Preview/" + id + "/" + p.name).c_str(), preview, id, p.size)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Canonical/" + id + "/" + p.name).c_str(), canonical, id, p.size)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

}  // namespace
