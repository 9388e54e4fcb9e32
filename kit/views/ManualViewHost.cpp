/*
 * Runs a ViewHost by hand. Each setter stores its value and calls the base class's notification
 * only when the value actually changes. fire() runs the due display links for one frame and then
 * retires finished animations. The snapshots draw the content fresh into a new bitmap or vector
 * context at the current size and scale.
 */
#include "kit/views/ManualViewHost.h"

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/VectorContext.h"
#include "kit/layers/LayerTree.h"

namespace kit {

std::shared_ptr<ManualViewHost> ManualViewHost::make(Size contentSize, double backingScale) {
    return std::make_shared<ManualViewHost>(contentSize, backingScale);
}

ManualViewHost::ManualViewHost(Size contentSize, double backingScale)
    : size_(contentSize), scale_(backingScale) {}

void ManualViewHost::setContentSize(Size size) {
    if (size_ == size) return;
    size_ = size;
    contentSizeDidChange();
}

void ManualViewHost::setBackingScaleFactor(double scale) {
    if (scale_ == scale) return;
    scale_ = scale;
    backingScaleFactorDidChange();
}

void ManualViewHost::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    visibilityDidChange();
}

void ManualViewHost::fire(double targetTime) {
    // A hidden host runs no links and retires no animations.
    if (!visible_) return;
    fireDisplayLinks(targetTime - frameInterval, targetTime);
    LayerTree::advance(targetTime);
}

Image ManualViewHost::snapshot(const RenderMode& mode) {
    BitmapContext context(size_, scale_);
    drawContent(context, mode);
    return context.makeImage();
}

std::string ManualViewHost::vectorSnapshot(const RenderMode& mode) {
    VectorContext context(size_, scale_);
    drawContent(context, mode);
    return context.finish();
}

}  // namespace kit
