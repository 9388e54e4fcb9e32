// A clock renderer kept off screen for a preview (the screen saver's
// thumbnail, the settings sheet's live tile): laid out at the canonical
// 800-point height in the preview's aspect, driven by forced frames, and drawn
// at the preview's own pixel size, so a small preview costs a small bitmap.
//
// The renderer sits in a window of its own that nothing drives: its display
// link never fires, and the window's backing scale makes draw-style renderers
// paint at the preview's resolution rather than the canonical one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "faces/Theme.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Layer.h"
#include "kit/views/ManualViewHost.h"
#include "kit/views/View.h"

namespace tindrel {

class OffscreenPreview {
public:
    static constexpr double canonicalHeight = 800;
    // Beyond this width a preview is stretched rather than laid out wider, so
    // that a sliver of a window cannot ask for an enormous layout.
    static constexpr double maxLayoutWidth = 8 * canonicalHeight;
    static constexpr double reframeTolerance = 0.5;

    // --- the rules ---------------------------------------------------------------------
    // 800 high and as wide as the preview's aspect asks, rounded up; 16:9
    // for an empty preview.
    static kit::Size layoutSize(kit::Size previewSize);
    // Whether a layout of `current` size must be redone for `target`.
    static bool needsReframe(kit::Size current, kit::Size target);
    // The preview's points at `scale` pixels a point, rounded, at least one
    // pixel a side.
    static kit::Size pixelSize(kit::Size previewSize, double scale);
    // How often a preview of this size can show anything new: the time the
    // tip of a seconds hand reaching the dial's rim takes to move one pixel
    // there, between one display frame (1/60 s) and one second.
    static double refreshInterval(kit::Size previewSize, double scale);

    explicit OffscreenPreview(std::shared_ptr<kit::View> renderer);
    ~OffscreenPreview();
    OffscreenPreview(const OffscreenPreview&) = delete;
    OffscreenPreview& operator=(const OffscreenPreview&) = delete;

    const std::shared_ptr<kit::View>& renderer() const { return renderer_; }

    // Lays the renderer out for a preview of this size (again only when the
    // aspect changed) and sets its backing scale for the preview's pixels.
    void fit(kit::Size previewSize, double scale);
    // Sets the day or night theme at once (renderers that are not clocks
    // have none).
    void primeTheme(Theme theme);
    // A forced frame at the current media time.
    void tick();
    // Draws the renderer's model values into `target`'s contents at the
    // preview's pixel size. When no layer anywhere changed since the last
    // drawing for the same size, the picture cannot have changed and nothing
    // is drawn. True when a new picture was set.
    bool show(kit::Layer& target, kit::Size previewSize, double scale);

private:
    kit::BitmapContext& canvas(kit::Size pixels);

    std::shared_ptr<kit::View> renderer_;
    std::shared_ptr<kit::ManualViewHost> host_;
    bool shown_ = false;
    std::uint64_t shownGeneration_ = 0;
    kit::Size shownPixels_;
    // Two bitmaps: the target shows one without a copy while the next
    // picture is drawn into the other.
    std::unique_ptr<kit::BitmapContext> canvas_;
    std::unique_ptr<kit::BitmapContext> spare_;
};

}  // namespace tindrel
