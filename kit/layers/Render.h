// Drawing a layer tree into a context: on screen with the values animations
// present at a media time, for snapshots with the model values.
#pragma once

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
    // are skipped and axis-aligned rects and images are filled only there;
    // other pixels are left in any state. (Cairo rasterises a path in a clip
    // differently where the path crosses the clip, so a clip cannot do this.)
    const std::vector<Rect>* within = nullptr;

    static RenderMode presented(double mediaTime) { return {Values::presented, mediaTime, nullptr}; }
    static RenderMode model() { return {Values::model, 0, nullptr}; }
    bool isPresented() const { return values == Values::presented; }
};

// Draws `layer` and its sublayers with the context's user space as the
// layer's own coordinate space (its position and transform are not applied;
// its opacity and hidden flag are). Hidden layers, layers of no opacity and
// layers whose transform cannot be inverted are skipped with their sublayers.
void render(const Layer& layer, Context& context, const RenderMode& mode);

}  // namespace kit
