/*
 * Keeps a renderer view inside a manually driven host and copies its layers into a bitmap that
 * becomes a preview layer's contents. The static rules work out the layout size (canonical height
 * in the preview's aspect), the bitmap's pixel size and a refresh interval. fit() applies the
 * layout size and backing scale to the host. show() calls fit(), finishes pending drawing
 * synchronously, then renders model values into one of two alternating bitmaps. A layer-tree
 * generation, read after each picture, lets a later show() skip drawing when nothing changed at
 * the same pixel size.
 */
#include "rendering/OffscreenPreview.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "faces/FaceContext.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/LayerTree.h"
#include "kit/layers/Render.h"
#include "kit/layers/Transaction.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

namespace {

// The refresh interval's bounds: one 60 Hz frame and one second.
constexpr double kFastest = 1.0 / 60;
constexpr double kSlowest = 1;
// A seconds hand makes one full turn in 60 seconds.
constexpr double kSecondsPerTurn = 60;

// The comparison fails for NaN as well as for zero and negative sides.
bool usable(double side) {
    return side > 0 && std::isfinite(side);
}

// Halves away from zero, at least one pixel.
double pixels(double points, double scale) {
    // For example, 10.3 points at scale 2 gives 20.6 and rounds to 21; 0.2 points at scale 2
    // rounds to 0 and is raised to 1.
    const double n = std::round(points * scale);
    return n >= 1 ? n : 1;
}

}  // namespace

kit::Size OffscreenPreview::layoutSize(kit::Size previewSize) {
    // The default is ceil(800 × 16 / 9) = 1423; a 300×200 preview instead gives ceil(800 × 1.5) =
    // 1200, and no aspect goes past 6400.
    double width = std::ceil(canonicalHeight * 16 / 9);
    if (usable(previewSize.width) && usable(previewSize.height))
        width = std::min(std::ceil(canonicalHeight * previewSize.width / previewSize.height), maxLayoutWidth);
    return {std::max(width, 1.0), canonicalHeight};
}

bool OffscreenPreview::needsReframe(kit::Size current, kit::Size target) {
    // Written as negated <= so that a NaN difference also asks for a reframe; 1200 against 1200.4
    // stays within the 0.5 tolerance.
    return !(std::abs(current.width - target.width) <= reframeTolerance) ||
           !(std::abs(current.height - target.height) <= reframeTolerance);
}

kit::Size OffscreenPreview::pixelSize(kit::Size previewSize, double scale) {
    // An unusable scale counts as 1, and an unusable side counts as 0, which pixels() then raises
    // to one pixel.
    if (!usable(scale)) scale = 1;
    const double w = usable(previewSize.width) ? previewSize.width : 0;
    const double h = usable(previewSize.height) ? previewSize.height : 0;
    return {pixels(w, scale), pixels(h, scale)};
}

double OffscreenPreview::refreshInterval(kit::Size previewSize, double scale) {
    const kit::Size size = pixelSize(previewSize, scale);
    // The rim's radius in pixels: half the shorter side, times the share of it the dial shows.
    const double rim = std::min(size.width, size.height) * ClockLayout::visibleFraction / 2;
    const double pixelsPerSecond = 2 * std::numbers::pi * rim / kSecondsPerTurn;
    // A 100-pixel rim moves 2π·100/60 ≈ 10.5 pixels a second, so it needs a new picture about
    // every 0.095 s; a tiny preview is held to one second at most.
    return std::clamp(1 / pixelsPerSecond, kFastest, kSlowest);
}

OffscreenPreview::OffscreenPreview(std::shared_ptr<kit::View> renderer) : renderer_(std::move(renderer)) {
    if (!renderer_) return;
    // Starts at the 16:9 default size and scale 1 until fit() supplies the preview's real size.
    const kit::Size size = layoutSize({});
    host_ = kit::ManualViewHost::make(size, 1.0);
    host_->setContentView(renderer_);
}

OffscreenPreview::~OffscreenPreview() {
    if (host_) host_->setContentView(nullptr);
}

void OffscreenPreview::fit(kit::Size previewSize, double scale) {
    if (!host_) return;
    const kit::Size target = layoutSize(previewSize);
    // The backing scale that maps the canonical height onto the preview's pixels.
    host_->setBackingScaleFactor(pixelSize(previewSize, scale).height / canonicalHeight);
    if (!needsReframe(host_->contentSize(), target)) return;
    host_->setContentSize(target);
    // Laying out now means show() reads bounds that already match the new size.
    renderer_->setNeedsLayout();
    renderer_->layoutIfNeeded();
}

void OffscreenPreview::primeTheme(Theme theme) {
    // Renderers that are not DisplayLinkView are left alone.
    if (auto* clock = dynamic_cast<DisplayLinkView*>(renderer_.get())) clock->primeTheme(theme);
}

void OffscreenPreview::tick() {
    // A zero threshold performs a frame whenever any media time has passed since the renderer's
    // last link frame, or since one frame before its next due fire.
    if (auto* clock = dynamic_cast<DisplayLinkView*>(renderer_.get())) clock->tickIfStale(0);
}

bool OffscreenPreview::show(kit::Layer& target, kit::Size previewSize, double scale) {
    if (!renderer_) return false;
    fit(previewSize, scale);
    const kit::Rect b = renderer_->bounds();
    // A degenerate size is rejected here because the scaling below divides by these sides.
    if (!usable(b.size.width) || !usable(b.size.height)) return false;
    // Draw-style renderers paint their backing stores here, which counts as a
    // change. Nothing shows a preview's later frames in time to fill in what a
    // face would finish in the background, so it is finished now.
    const bool wasSynchronous = std::exchange(OfflineRendering::synchronous, true);
    renderer_->displayIfNeeded();
    OfflineRendering::synchronous = wasSynchronous;

    const kit::Size size = pixelSize(previewSize, scale);
    // Nothing changed anywhere, and the size is the same, so the target already shows this
    // picture.
    if (shown_ && shownGeneration_ == kit::LayerTree::generation() && shownPixels_ == size) return false;

    kit::BitmapContext& bitmap = canvas(size);
    // A bitmap with no pixels cannot be drawn into.
    if (bitmap.pixelWidth() == 0 || bitmap.pixelHeight() == 0) return false;
    bitmap.save();
    // Clearing keeps the previous picture from showing through any transparent areas.
    bitmap.clearRect(kit::Rect(0, 0, size.width, size.height));
    // The whole layout squeezed onto the preview's pixels.
    bitmap.scaleBy(size.width / b.size.width, size.height / b.size.height);
    bitmap.translate(-b.origin.x, -b.origin.y);
    // Model values: a theme just primed shows its target colours at once.
    kit::render(*renderer_->layer(), bitmap, kit::RenderMode::model());
    bitmap.restore();
    // The image shares the bitmap's pixels, so canvas() passes over a bitmap while its image is
    // still in use.
    const kit::Image picture = bitmap.makeSharedImage();
    // Without actions, the new contents replace the old ones at once instead of animating.
    kit::Transaction::withoutActions([&] {
        target.setContents(picture);
        target.setContentsScale(usable(scale) ? scale : 1);
    });
    shown_ = true;
    shownPixels_ = size;
    // Read after setting the picture, which is a change of its own.
    shownGeneration_ = kit::LayerTree::generation();
    return true;
}

// Returns canvas_ when it has exactly these pixels and its image is not in use. Otherwise it swaps
// in spare_, making a new spare first if that one does not fit either. After each show() the
// target holds canvas_'s image, so the next call usually draws into the other bitmap.
kit::BitmapContext& OffscreenPreview::canvas(kit::Size pixels) {
    const auto fits = [&](const std::unique_ptr<kit::BitmapContext>& c) {
        return c && c->pixelWidth() == pixels.width && c->pixelHeight() == pixels.height &&
               !c->sharedImageInUse();
    };
    if (!fits(canvas_)) {
        if (!fits(spare_)) spare_ = std::make_unique<kit::BitmapContext>(pixels, 1.0);
        std::swap(canvas_, spare_);
    }
    return *canvas_;
}

}  // namespace tindrel
