// Drawing a layer tree into a context: on screen with the values animations
// present at a media time, for snapshots with the model values.
#pragma once

#include <atomic>
#include <vector>

#include "kit/geometry/Geometry.h"

namespace kit {

class Context;
class Layer;

struct RenderMode {
    enum class Values { presented, model };
    Values values = Values::model;
    double time = 0;  // media time; only read for presented values
    // When set, only these rects of the surface need to come out right, each
    // of its pixels exactly as a whole render makes it: whole device pixels,
    // in the y-up device space, not overlapping. Layers that lie elsewhere
    // are skipped, upright rects and images are filled only there, and other
    // paths only in the rows of `rows`; other pixels are left in any state.
    // (Cairo rasterises a path differently where it crosses the side of a
    // clip; a clip as wide as the surface leaves it alone.)
    const std::vector<Rect>* within = nullptr;
    // Bands as wide as the surface holding the rects of `within` (y-up device
    // space), or null to draw such paths whole.
    const std::vector<Rect>* rows = nullptr;
    // When set, a render that finds it true draws no further layers: the
    // picture is being given up (a stop signal came in the middle of a frame).
    const std::atomic<bool>* stop = nullptr;

    static RenderMode presented(double mediaTime) {
        return {Values::presented, mediaTime, nullptr, nullptr, nullptr};
    }
    static RenderMode model() { return {Values::model, 0, nullptr, nullptr, nullptr}; }
    bool isStopped() const { return stop && stop->load(std::memory_order_relaxed); }
    bool isPresented() const { return values == Values::presented; }
};

// Draws `layer` and its sublayers with the context's user space as the
// layer's own coordinate space (its position and transform are not applied;
// its opacity and hidden flag are). Hidden layers, layers of no opacity and
// layers whose transform cannot be inverted are skipped with their sublayers.
void render(const Layer& layer, Context& context, const RenderMode& mode);

}  // namespace kit
