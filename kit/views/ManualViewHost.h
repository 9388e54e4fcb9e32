// A host without a screen, for tests and off-screen tools: its size, backing
// scale and visibility are set by hand, its display links fire when asked, and
// it renders its view tree into a bitmap, whole (snapshot) or frame by frame
// as the screen hosts do (drawFrame), or whole as shapes (vectorSnapshot).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/views/ViewHost.h"

namespace kit {

class ManualViewHost : public ViewHost {
public:
    static std::shared_ptr<ManualViewHost> make(Size contentSize, double backingScale = 2.0);

    Size contentSize() const override { return size_; }
    double backingScaleFactor() const override { return scale_; }
    bool isVisible() const override { return visible_; }
    std::int64_t pixelBudget() const override { return pixelBudget_; }
    void setContentSize(Size size);
    // Tells the views (viewDidChangeBackingProperties) when the scale changes.
    void setBackingScaleFactor(double scale);
    // Visible by default; while hidden, fire() does nothing.
    void setVisible(bool visible);
    // None by default. A budget alone changes no scale: a test that plays a
    // host fitting a large window sets the scale that host would.
    void setPixelBudget(std::int64_t pixels) { pixelBudget_ = pixels; }

    // One display frame: every valid link that is due is called with
    // `targetTime` as its target timestamp (and one frame interval earlier as
    // its timestamp), then animations ended by `targetTime` are retired.
    void fire(double targetTime);
    // The window's content drawn into a transparent bitmap of contentSize at
    // the backing scale.
    Image snapshot(const RenderMode& mode);
    // The same drawing kept as shapes: an SVG document (see VectorContext).
    std::string vectorSnapshot(const RenderMode& mode);

    ManualViewHost(Size contentSize, double backingScale);

private:
    Size size_;
    double scale_;
    bool visible_ = true;
    std::int64_t pixelBudget_ = std::numeric_limits<std::int64_t>::max();
};

}  // namespace kit
