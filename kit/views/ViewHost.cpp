#include "kit/views/ViewHost.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kit/graphics/CairoContext.h"
#include "kit/graphics/Context.h"
#include "kit/layers/Layer.h"
#include "kit/layers/LayerDamage.h"
#include "kit/layers/LayerTree.h"
#include "kit/views/View.h"

namespace kit {

namespace {

// Cairo's limit on image sides, as for bitmaps.
constexpr int kLargestSide = 32767;

int pixelsFor(double points, double scale) {
    const double n = std::round(points * scale);
    return n >= 1 && n <= kLargestSide ? static_cast<int>(n) : 0;
}

// What one more rect of a frame's changed pixels costs to copy into the
// picture and to send, in the pixels that cost as much: a request to the
// display server, and the setting up of each row's copy on both sides.
constexpr long long kRectCost = 1024;

// The most rects a part drawn in place is clipped to one by one: Cairo meets
// every drawing with each rect of a clip, at a cost that grows with their
// number.
constexpr std::size_t kMostClipRects = 16;

double usableScale(double scale) {
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

}  // namespace

// The kept picture and what it was last drawn from.
struct ViewHost::Frame {
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    int width = 0;
    int height = 0;
    double scale = 0;
    // The host's memory, when it lends some, and its layout.
    std::uint8_t* lentData = nullptr;
    int lentWidth = 0, lentHeight = 0, lentStride = 0;
    Color background = Color::clear();

    LayerDamage damage;
    PixelRegion changed;
    std::weak_ptr<Layer> drawnRoot;
    bool lost = true;
    bool needsDisplay = true;
    std::uint64_t drawnGeneration = 0;

    // Most parts of a frame are drawn here and copied into the picture: a
    // path that crosses the side of a part is drawn across the whole width
    // of its rows, where Cairo rasterises it as in a whole frame, and what it
    // leaves beside the part must not reach the picture.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> scratch;

    // Fills `rects` (rows from the top) with the background, then draws the
    // tree over them, each of their pixels as a whole frame makes it unless
    // they are the whole picture. With `clipped` nothing changes outside
    // them (for a part that no path crosses the side of); without, paths
    // may draw across the rows of the part.
    void paint(cairo_surface_t* target, const std::vector<PixelRect>& rects, const Layer* layer,
               const AffineTransform& placement, Size size, RenderMode mode, bool clipped) {
        // Opaque contents copied over a part make what it held beneath them
        // irrelevant: the background goes only where they do not reach.
        const PixelRect cover =
            layer ? layer->opaqueCover(placement.concat(AffineTransform::scaling(scale, scale)), mode, height)
                  : PixelRect{};
        fillPixels(target, rects, cover);
        cairo_t* cr = cairo_create(target);
        if (clipped) {
            // Upright rects and images are drawn in the rects alone, and a
            // path drawn in place lies inside one of them, so past a few
            // rects the rect around them all is clip enough.
            if (rects.size() <= kMostClipRects) {
                for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            } else {
                PixelRect around;
                for (const PixelRect& r : rects) around = around.unionWith(r);
                cairo_rectangle(cr, around.x, around.y, around.width, around.height);
            }
            cairo_clip(cr);
        }
        std::vector<Rect> within, rows;
        const bool whole = rects.size() == 1 && rects[0] == PixelRect{0, 0, width, height};
        if (!whole) {
            for (const PixelRect& r : rects) within.emplace_back(r.x, height - r.maxY(), r.width, r.height);
            mode.within = &within;
            if (!clipped) {
                // Paths are drawn in the rows of the part, across the whole
                // width: a long one costs only what crosses those rows.
                PixelRegion bands;
                for (const PixelRect& r : rects) bands.add({0, r.y, width, r.height});
                for (const PixelRect& r : bands.rects())
                    rows.emplace_back(0, height - r.maxY(), width, r.height);
                mode.rows = &rows;
            }
        }
        if (layer) {
            const std::unique_ptr<Context> context = makeCairoContext(cr, size, scale, height);
            context->concat(placement);
            render(*layer, *context, mode);
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
    }

    // The background in whole pixels of `rects` outside `cover`, written
    // straight into the memory.
    void fillPixels(cairo_surface_t* target, const std::vector<PixelRect>& rects,
                    const PixelRect& cover = {}) const {
        cairo_surface_flush(target);
        std::uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        if (!data) return;
        const auto channel = [&](double v) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * background.alpha * 255));
        };
        const std::uint32_t pixel =
            static_cast<std::uint32_t>(std::lround(std::clamp(background.alpha, 0.0, 1.0) * 255)) << 24 |
            channel(background.red) << 16 | channel(background.green) << 8 | channel(background.blue);
        std::vector<PixelRect> bare;
        for (const PixelRect& r : rects) {
            const PixelRect hidden = r.intersection(cover);
            if (hidden.isEmpty()) {
                bare.push_back(r);
                continue;
            }
            // What lies above, below, left and right of the covered part.
            bare.push_back({r.x, r.y, r.width, hidden.y - r.y});
            bare.push_back({r.x, hidden.maxY(), r.width, r.maxY() - hidden.maxY()});
            bare.push_back({r.x, hidden.y, hidden.x - r.x, hidden.height});
            bare.push_back({hidden.maxX(), hidden.y, r.maxX() - hidden.maxX(), hidden.height});
        }
        for (const PixelRect& r : bare) {
            if (r.isEmpty()) continue;
            const auto rowAt = [&](int y) { return data + static_cast<std::size_t>(y) * stride + r.x * 4; };
            const std::size_t bytes = static_cast<std::size_t>(r.width) * 4;
            // A pixel at a time for the first row only: the others copy it.
            auto* first = reinterpret_cast<std::uint32_t*>(rowAt(r.y));
            if (pixel == 0)
                std::memset(first, 0, bytes);
            else
                std::fill(first, first + r.width, pixel);
            for (int y = r.y + 1; y < r.maxY(); ++y) std::memcpy(rowAt(y), first, bytes);
        }
        cairo_surface_mark_dirty(target);
    }

    // Parts that no path crosses the edge of are drawn in place, clipped:
    // the rects do not overlap, so a path inside one lies in no other.
    bool drawsInPlace(const std::vector<PixelRect>& rects) const {
        for (const PixelRect& shape : damage.shapes())
            for (const PixelRect& r : rects)
                if (shape.intersects(r) && !r.contains(shape)) return false;
        return true;
    }

    void paintPart(const Layer* layer, const AffineTransform& placement, Size size, const RenderMode& mode) {
        const std::vector<PixelRect> rects = changed.disjointRects();
        if (drawsInPlace(rects)) {
            paint(surface.get(), rects, layer, placement, size, mode, true);
            return;
        }
        if (!scratch || cairo_image_surface_get_width(scratch.get()) != width ||
            cairo_image_surface_get_height(scratch.get()) != height) {
            // Left as it comes: a part fills its own pixels before it is drawn
            // and only those are copied, so only the rows drawn in are ever
            // touched (a full-screen picture's worth of fresh pages costs a
            // frame or two on some machines).
            scratch.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        }
        paint(scratch.get(), rects, layer, placement, size, mode, false);
        if (mode.isStopped()) return;
        const std::uint8_t* from = cairo_image_surface_get_data(scratch.get());
        const int fromStride = cairo_image_surface_get_stride(scratch.get());
        cairo_surface_flush(surface.get());
        std::uint8_t* to = cairo_image_surface_get_data(surface.get());
        const int toStride = cairo_image_surface_get_stride(surface.get());
        if (!from || !to) return;
        for (const PixelRect& r : rects)
            for (int y = r.y; y < r.maxY(); ++y)
                std::memcpy(
                    to + static_cast<std::size_t>(y) * toStride + static_cast<std::size_t>(r.x) * 4,
                    from + static_cast<std::size_t>(y) * fromStride + static_cast<std::size_t>(r.x) * 4,
                    static_cast<std::size_t>(r.width) * 4);
        cairo_surface_mark_dirty(surface.get());
    }

    void allocate(int w, int h, double s) {
        width = w;
        height = h;
        scale = s;
        if (lentData && lentWidth == w && lentHeight == h)
            surface.reset(
                cairo_image_surface_create_for_data(lentData, CAIRO_FORMAT_ARGB32, w, h, lentStride));
        else
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            // Out of memory: an empty picture rather than a failed one.
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
            width = height = 0;
        }
    }
};

ViewHost::ViewHost() : frame_(std::make_unique<Frame>()) {}

std::int64_t ViewHost::pixelBudget() const {
    return std::numeric_limits<std::int64_t>::max();
}

ViewHost::~ViewHost() {
    // The views hear that they left the window; window() is already null.
    if (contentView_) contentView_->moveToWindow({});
}

void ViewHost::setContentView(const std::shared_ptr<View>& view) {
    if (view == contentView_) return;
    if (const std::shared_ptr<View> old = std::move(contentView_)) {
        contentView_.reset();
        old->moveToWindow({});
    }
    if (!view) return;
    view->removeFromSuperview();
    contentView_ = view;
    const Size size = contentSize();
    view->setFrame(Rect(0, 0, size.width, size.height));
    view->moveToWindow(weak_from_this());
    contentChanged();
}

std::shared_ptr<View> ViewHost::firstResponder() const {
    auto view = firstResponder_.lock();
    if (view && view->window().get() == this) return view;
    return nullptr;
}

bool ViewHost::makeFirstResponder(const std::shared_ptr<View>& view) {
    if (!view || view->window().get() != this || !view->acceptsFirstResponder()) return false;
    firstResponder_ = view;
    return true;
}

void ViewHost::contentSizeDidChange() {
    if (contentView_) {
        const Size size = contentSize();
        contentView_->setFrame(Rect(0, 0, size.width, size.height));
    }
    contentChanged();
}

void ViewHost::forEachView(void (View::*hook)()) {
    if (!contentView_) return;
    std::vector<std::shared_ptr<View>> views;
    contentView_->collectSubtree(views);
    for (const auto& view : views)
        if (view->window().get() == this) ((*view).*hook)();
}

void ViewHost::backingScaleFactorDidChange() {
    forEachView(&View::viewDidChangeBackingProperties);
    contentChanged();
}

void ViewHost::visibilityDidChange() {
    forEachView(&View::windowVisibilityDidChange);
}

void ViewHost::displayLinksDidChange() {}

void ViewHost::contentNeedsDisplay() {}

void ViewHost::willChangeFramePixels() {}

void ViewHost::contentChanged() {
    frame_->needsDisplay = true;
    contentNeedsDisplay();
}

// --- display links -------------------------------------------------------------

std::shared_ptr<DisplayLink> ViewHost::makeDisplayLink(DisplayLink::Callback callback) {
    auto link = DisplayLink::make(std::move(callback), weak_from_this());
    links_.erase(std::remove_if(links_.begin(), links_.end(), [](const auto& l) { return l.expired(); }),
                 links_.end());
    links_.push_back(link);
    displayLinksDidChange();
    return link;
}

bool ViewHost::hasDisplayLinks() const {
    return std::any_of(links_.begin(), links_.end(), [](const auto& weak) {
        const auto link = weak.lock();
        return link && link->isValid();
    });
}

void ViewHost::fireDisplayLinks(double timestamp, double targetTimestamp) {
    // Callbacks may make or drop links; fire the ones present now.
    std::vector<std::shared_ptr<DisplayLink>> live;
    live.reserve(links_.size());
    for (const auto& weak : links_)
        if (auto link = weak.lock(); link && link->isValid()) live.push_back(std::move(link));
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [](const auto& weak) {
                                    const auto link = weak.lock();
                                    return !link || !link->isValid();
                                }),
                 links_.end());
    for (const auto& link : live)
        if (link->isDue(targetTimestamp)) link->fire(timestamp, targetTimestamp);
}

double ViewHost::nextFrameTime() const {
    if (LayerTree::isAnimating()) return -std::numeric_limits<double>::infinity();
    double next = std::numeric_limits<double>::infinity();
    for (const auto& weak : links_)
        if (const auto link = weak.lock(); link && link->isValid())
            next = std::min(next, link->nextFireTime());
    return next;
}

// --- events --------------------------------------------------------------------

void ViewHost::sendMouseEvent(MouseEventType type, MouseEvent event) {
    if (!contentView_) return;
    std::shared_ptr<View> target;
    if (type == MouseEventType::dragged || type == MouseEventType::up) {
        target = mouseTarget_.lock();
        if (target && target->window().get() != this) target.reset();
    }
    if (!target && type != MouseEventType::up && type != MouseEventType::dragged)
        target = contentView_->hitTest(event.locationInWindow);
    if (type == MouseEventType::down) {
        mouseTarget_ = target;
        if (target) makeFirstResponder(target);
    }
    if (type == MouseEventType::up) mouseTarget_.reset();
    if (!target) return;

    event.location = target->convertFrom(event.locationInWindow, nullptr);
    switch (type) {
        case MouseEventType::down:
            target->mouseDown(event);
            break;
        case MouseEventType::dragged:
            target->mouseDragged(event);
            break;
        case MouseEventType::up:
            target->mouseUp(event);
            break;
        case MouseEventType::moved:
            target->mouseMoved(event);
            break;
    }
}

void ViewHost::sendKeyEvent(KeyEventType type, const KeyEvent& event) {
    std::shared_ptr<View> target = firstResponder();
    if (!target) target = contentView_;
    if (!target) return;
    if (type == KeyEventType::down)
        target->keyDown(event);
    else
        target->keyUp(event);
}

// --- drawing -------------------------------------------------------------------

void ViewHost::drawContent(Context& context, const RenderMode& mode) {
    if (!contentView_) return;
    const std::shared_ptr<View> root = contentView_;
    root->displayIfNeeded();
    const Layer& layer = *root->layer();
    const AffineTransform placement = layer.parentFromLayer();
    if (!placement.isInvertible()) return;
    context.save();
    context.concat(placement);
    render(layer, context, mode);
    context.restore();
}

// --- frames ----------------------------------------------------------------------

bool ViewHost::needsFrame() const {
    const Frame& f = *frame_;
    if (f.needsDisplay || f.lost || !f.surface) return true;
    const double scale = usableScale(backingScaleFactor());
    const Size size = contentSize();
    if (pixelsFor(size.width, scale) != f.width || pixelsFor(size.height, scale) != f.height ||
        scale != f.scale)
        return true;
    return LayerTree::generation() != f.drawnGeneration || LayerTree::isAnimating();
}

const PixelRegion& ViewHost::drawFrame(double time) {
    Frame& f = *frame_;
    f.changed.clear();
    const double scale = usableScale(backingScaleFactor());
    const Size size = contentSize();
    const int width = pixelsFor(size.width, scale);
    const int height = pixelsFor(size.height, scale);
    bool whole = f.lost;
    if (!f.surface || width != f.width || height != f.height || scale != f.scale) {
        f.allocate(width, height, scale);
        whole = true;
    }

    // Layout and backing stores first: they are part of what changed.
    const std::shared_ptr<View> root = contentView_;
    if (root) root->displayIfNeeded();
    if (stopRequested()) return giveUpFrame();
    std::shared_ptr<Layer> layer = root ? root->layer() : nullptr;
    if (layer != f.drawnRoot.lock()) whole = true;
    const AffineTransform placement = layer ? layer->parentFromLayer() : AffineTransform();
    if (!placement.isInvertible()) layer.reset();
    RenderMode mode = RenderMode::presented(time);
    mode.stop = stopFlag_;
    const PixelRect surface{0, 0, f.width, f.height};
    if (layer) {
        const PixelRegion changed = f.damage.collect(
            *layer, placement.concat(AffineTransform::scaling(scale, scale)), mode, f.width, f.height);
        if (!whole) f.changed = changed;
    } else {
        f.damage.reset();
    }
    if (whole) f.changed = PixelRegion(surface);
    f.changed.setRectCost(kRectCost);
    f.drawnRoot = layer;
    f.lost = false;
    f.needsDisplay = false;
    f.drawnGeneration = LayerTree::generation();
    if (f.changed.isEmpty()) return f.changed;
    willChangeFramePixels();

    // Most of the picture changed: drawing all of it costs little more than
    // drawing the parts and copying them.
    if (whole || f.changed.area() * 2 > surface.area())
        f.paint(f.surface.get(), {surface}, layer.get(), placement, size, mode, false);
    else
        f.paintPart(layer.get(), placement, size, mode);
    if (stopRequested()) return giveUpFrame();
    return f.changed;
}

std::vector<std::uint32_t> ViewHost::drawFramePixels(double time, const std::vector<PixelPosition>& pixels) {
    Frame& f = *frame_;
    const double scale = usableScale(backingScaleFactor());
    const Size size = contentSize();
    const int width = pixelsFor(size.width, scale);
    const int height = pixelsFor(size.height, scale);
    if (!f.surface || width != f.width || height != f.height || scale != f.scale)
        f.allocate(width, height, scale);
    // What is drawn here is no frame: the next one starts afresh.
    f.lost = true;
    std::vector<PixelRect> rects;
    for (const PixelPosition& p : pixels) {
        if (p.x < 0 || p.y < 0 || p.x >= f.width || p.y >= f.height) return {};
        const PixelRect rect{p.x, p.y, 1, 1};
        if (std::find(rects.begin(), rects.end(), rect) == rects.end()) rects.push_back(rect);
    }
    if (rects.empty()) return {};

    const std::shared_ptr<View> root = contentView_;
    if (root) root->displayIfNeeded();
    if (stopRequested()) return {};
    std::shared_ptr<Layer> layer = root ? root->layer() : nullptr;
    const AffineTransform placement = layer ? layer->parentFromLayer() : AffineTransform();
    if (!placement.isInvertible()) layer.reset();
    RenderMode mode = RenderMode::presented(time);
    mode.stop = stopFlag_;
    willChangeFramePixels();
    // Clipped to the pixels: a path that crosses one may come out a shade
    // off there, which a caller looking for the background does not mind.
    f.paint(f.surface.get(), rects, layer.get(), placement, size, mode, true);
    if (stopRequested()) return {};
    const FramePixels picture = framePixels();
    if (!picture.data) return {};
    std::vector<std::uint32_t> words;
    words.reserve(pixels.size());
    for (const PixelPosition& p : pixels) {
        std::uint32_t word = 0;
        std::memcpy(&word, picture.data + static_cast<std::size_t>(p.y) * picture.stride + p.x * 4, 4);
        words.push_back(word);
    }
    return words;
}

const PixelRegion& ViewHost::giveUpFrame() {
    // Half drawn: nothing is shown of it, and the next frame starts afresh.
    frame_->changed.clear();
    frame_->lost = true;
    return frame_->changed;
}

PixelRect ViewHost::framePixelBounds() const {
    const double scale = usableScale(backingScaleFactor());
    const Size size = contentSize();
    const int width = pixelsFor(size.width, scale), height = pixelsFor(size.height, scale);
    if (width == 0 || height == 0) return {};
    return {0, 0, width, height};
}

ViewHost::FramePixels ViewHost::framePixels() const {
    const Frame& f = *frame_;
    if (!f.surface || f.width == 0 || f.height == 0) return {};
    return {cairo_image_surface_get_data(f.surface.get()), f.width, f.height,
            cairo_image_surface_get_stride(f.surface.get())};
}

Image ViewHost::frameImage() const {
    const FramePixels p = framePixels();
    return Image::fromPremultipliedBGRA(p.width, p.height, p.data, p.stride);
}

void ViewHost::setFrameMemory(std::uint8_t* data, int width, int height, int stride) {
    Frame& f = *frame_;
    f.surface.reset();
    f.lentData = data;
    f.lentWidth = data ? width : 0;
    f.lentHeight = data ? height : 0;
    f.lentStride = data ? stride : 0;
    f.lost = true;
}

void ViewHost::setFrameBackground(const Color& color) {
    frame_->background = color;
    frame_->lost = true;
}

}  // namespace kit
