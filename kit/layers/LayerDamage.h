// What changed on screen between two frames of a layer tree. Each frame it
// walks the tree as render() draws it and compares every drawn layer with the
// last frame: where the layer's own drawing, its place on the surface, its
// inherited opacity and clip, or its order among its siblings changed, or an
// animation of it runs, the pixels it covered and covers now are damaged; a
// partial contents update damages only its part. A layer no longer drawn
// damages where it was. One per host surface; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/geometry/PixelRegion.h"
#include "kit/layers/Render.h"

namespace kit {

class Layer;

class LayerDamage {
public:
    LayerDamage();
    ~LayerDamage();
    LayerDamage(const LayerDamage&) = delete;
    LayerDamage& operator=(const LayerDamage&) = delete;

    // The pixels of a surface `pixelWidth` x `pixelHeight` (rows from the top)
    // whose picture differs from the one of the last collect: `root` drawn as
    // render() draws it, with `deviceFromRoot` taking the root layer's space
    // to the surface's y-up device pixels.
    PixelRegion collect(const Layer& root, const AffineTransform& deviceFromRoot, const RenderMode& mode,
                        int pixelWidth, int pixelHeight);
    // Forgets the last frame: the next collect damages everything it draws.
    void reset();
    // The pixels of the layers the last collect found drawing anything but
    // upright rectangles and images. Cairo rasterises such a path in a clip
    // differently where the path crosses the clip's edge, so a part of the
    // frame whose edge one of them crosses must be drawn without a clip.
    const std::vector<PixelRect>& shapes() const;

    // Layers whose pixels are taken apart along their length when turned: a
    // thin turned hand covers a fraction of its bounding box.
    static constexpr int maxPieces = 4;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kit
