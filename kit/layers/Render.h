// Drawing a layer tree into a context: on screen with the values animations
// present at a media time, for snapshots with the model values.
#pragma once

namespace kit {

class Context;
class Layer;

struct RenderMode {
    enum class Values { presented, model };
    Values values = Values::model;
    double time = 0;  // media time; only read for presented values

    static RenderMode presented(double mediaTime) { return {Values::presented, mediaTime}; }
    static RenderMode model() { return {Values::model, 0}; }
    bool isPresented() const { return values == Values::presented; }
};

// Draws `layer` and its sublayers with the context's user space as the
// layer's own coordinate space (its position and transform are not applied;
// its opacity and hidden flag are). Hidden layers, layers of no opacity and
// layers whose transform cannot be inverted are skipped with their sublayers.
void render(const Layer& layer, Context& context, const RenderMode& mode);

}  // namespace kit
