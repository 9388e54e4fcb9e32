/*
 * Keeps a tree of views and their layers in step. Frame and bounds changes move the layer and
 * autoresize subviews. insertSubview and removeFromSuperview keep the subview list and the
 * sublayer order together, and carry the window down the moved subtree. A host's frame calls
 * displayIfNeeded, which lays out the whole subtree before redrawing each draw-style view's
 * backing store, whole or in parts, into a second buffer while the shown picture may still be
 * read. Unhandled events climb the superview chain, and coordinates convert through window space.
 */
#include "kit/views/View.h"

#include <algorithm>
#include <cmath>

#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Transaction.h"
#include "kit/views/ViewHost.h"

namespace kit {

namespace {

// Compares control blocks without locking, so a destroyed window still matches itself and two
// empty pointers match each other, but an empty pointer does not match an expired one.
bool sameOwner(const std::weak_ptr<ViewHost>& a, const std::weak_ptr<ViewHost>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// One axis of autoresizing: the margin before, the size, the margin after.
void resizeAxis(double& origin, double& size, double oldSuper, double newSuper, bool flexMin, bool flexSize,
                bool flexMax) {
    // Only flexible parts share the change, and the margin after is implicit, so it needs no
    // write. Example: width 100 to 140 with flexibleMinX and flexibleWidth gives a share of 20, so
    // origin +20 and size +20. With nothing flexible the frame stays.
    const int flexible = int(flexMin) + int(flexSize) + int(flexMax);
    if (flexible == 0) return;
    const double share = (newSuper - oldSuper) / flexible;
    if (flexMin) origin += share;
    // Clamped: with only the width flexible, a superview going from 100 to 0 takes a width of 30
    // to 0, not -70.
    if (flexSize) size = std::max(0.0, size + share);
}

// `dirty` (in bounds `b`) grown to the bitmap's edges where it reaches the
// bounds' right or top edge: a bounds side that is no whole number of pixels
// leaves a pixel there partly outside, which a redraw only covers in part, so
// it is cleared and redrawn whole, as a whole redraw draws it, rather than
// blended over what it held.
Rect reachingBitmapEdges(const Rect& dirty, const Rect& b, const BitmapContext& bitmap, double scale) {
    Rect r = dirty;
    // The bitmap can hold more pixels than the bounds span: 21 pixels for a width of 10.25 at
    // scale 2 puts right at 10.5, past maxX.
    const double right = b.origin.x + bitmap.pixelWidth() / scale;
    const double top = b.origin.y + bitmap.pixelHeight() / scale;
    // Grown only where dirty already reaches the bounds edge and the bitmap edge lies beyond it;
    // the origin never moves.
    if (r.maxX() >= b.maxX() && right > r.maxX()) r.size.width = right - r.origin.x;
    if (r.maxY() >= b.maxY() && top > r.maxY()) r.size.height = top - r.origin.y;
    return r;
}

}  // namespace

Rect autoresizedFrame(const Rect& frame, unsigned mask, Size oldSize, Size newSize) {
    Rect r = frame;
    resizeAxis(r.origin.x, r.size.width, oldSize.width, newSize.width, mask & Autoresizing::flexibleMinX,
               mask & Autoresizing::flexibleWidth, mask & Autoresizing::flexibleMaxX);
    resizeAxis(r.origin.y, r.size.height, oldSize.height, newSize.height, mask & Autoresizing::flexibleMinY,
               mask & Autoresizing::flexibleHeight, mask & Autoresizing::flexibleMaxY);
    return r;
}

View::View() : View(Layer::make()) {}

// A null layer is replaced by a plain one. Anchoring at (0, 0) makes the layer's position equal
// the frame origin, which syncLayerGeometry relies on.
View::View(std::shared_ptr<Layer> layer) : layer_(layer ? std::move(layer) : Layer::make()) {
    layer_->setAnchorPoint({0, 0});
    syncLayerGeometry();
}

std::shared_ptr<View> View::make(const Rect& frame) {
    auto view = std::make_shared<View>();
    view->setFrame(frame);
    return view;
}

View::~View() = default;

// --- geometry ----------------------------------------------------------------

void View::syncLayerGeometry() {
    layer_->setBounds(bounds());
    layer_->setPosition(frame_.origin);
}

void View::setFrame(const Rect& frame) {
    if (frame_ == frame) return;
    // The old size is needed after the assignment, because autoresizing works from the difference
    // between old and new sizes.
    const Size oldSize = frame_.size;
    frame_ = frame;
    syncLayerGeometry();
    // A pure move only shifts the layer. Only a size change autoresizes subviews, asks for layout
    // and redraws.
    if (!(oldSize == frame.size)) {
        resizeSubviews(oldSize);
        setNeedsLayout();
        if (wantsDraw()) setNeedsDisplay();
    }
}

void View::setFrameOrigin(Point origin) {
    setFrame(Rect(origin, frame_.size));
}

void View::setFrameSize(Size size) {
    setFrame(Rect(frame_.origin, size));
}

void View::setBoundsOrigin(Point origin) {
    if (boundsOrigin_ == origin) return;
    boundsOrigin_ = origin;
    syncLayerGeometry();
    if (wantsDraw()) setNeedsDisplay();
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    layer_->setHidden(hidden);
}

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    // Iterates a copy, so that a subview's setFrame that changes this view's subviews cannot break
    // the loop. Each subview's setFrame recurses into its own subviews.
    const auto subviews = subviews_;
    for (const auto& view : subviews)
        if (view->autoresizingMask_ != Autoresizing::none)
            view->setFrame(autoresizedFrame(view->frame_, view->autoresizingMask_, oldSize, frame_.size));
}

// --- the tree ----------------------------------------------------------------

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // Null, this view itself and any ancestor (which would make a cycle) are ignored.
    if (!view || view.get() == this || isDescendantOf(*view)) return;
    // `view` may refer to an entry of the old superview's subviews_, which detaching erases; the
    // copy keeps the view alive.
    const std::shared_ptr<View> keep = view;
    // A move within one window is not a change of window.
    keep->detachFromSuperview();
    // After detaching, an index past the end appends. For a view already under this one, the index
    // counts the list without it.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = weak_from_this();
    // Above the layer of the subview below it, or first if it is the lowest;
    // layers the view added itself stay where they are.
    if (index + 1 < subviews_.size())
        layer_->insertSublayerBelow(keep->layer_, *subviews_[index + 1]->layer_);
    else
        layer_->addSublayer(keep->layer_);
    // Only a change of window runs moveToWindow and its hooks.
    if (!sameOwner(keep->window_, window_)) keep->moveToWindow(window_);
}

void View::detachFromSuperview() {
    // Unlinks the list entry and the layer but leaves window_ alone and calls no hooks; callers
    // decide whether the window changed.
    const std::shared_ptr<View> parent = superview();
    superview_.reset();
    if (!parent) return;
    auto& siblings = parent->subviews_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (it != siblings.end()) siblings.erase(it);
    layer_->removeFromSuperlayer();
}

void View::removeFromSuperview() {
    if (!superview()) return;
    // The superview may hold the last reference to this view.
    const std::shared_ptr<View> keep = shared_from_this();
    detachFromSuperview();
    // An empty window_ needs no move, but an expired one is still cleared.
    if (!sameOwner(window_, {})) moveToWindow({});
}

bool View::isDescendantOf(const View& ancestor) const {
    for (auto v = superview(); v; v = v->superview())
        if (v.get() == &ancestor) return true;
    return false;
}

void View::collectSubtree(std::vector<std::shared_ptr<View>>& out) {
    out.push_back(shared_from_this());
    for (const auto& view : subviews_) view->collectSubtree(out);
}

void View::moveToWindow(const std::weak_ptr<ViewHost>& window) {
    std::vector<std::shared_ptr<View>> subtree;
    collectSubtree(subtree);
    // Every view gets the new window before any hook runs, so each hook sees the whole subtree
    // already moved.
    for (const auto& view : subtree) view->window_ = window;
    // Hooks may rearrange the tree; a view that has meanwhile moved on hears
    // about its later move instead.
    for (const auto& view : subtree)
        if (sameOwner(view->window_, window)) view->viewDidMoveToWindow();
    // Announced only on entering a live window, not on leaving one.
    if (window.lock())
        for (const auto& view : subtree)
            if (sameOwner(view->window_, window)) view->viewDidChangeBackingProperties();
}

double View::backingScaleFactor() const {
    if (const auto w = window()) {
        const double scale = w->backingScaleFactor();
        // A zero, negative, infinite or NaN scale falls back to 2, as a view without a window
        // does.
        if (scale > 0 && std::isfinite(scale)) return scale;
    }
    return 2.0;
}

Rect View::onWholePixels(const Rect& rect, int sparePixels) const {
    // Relative to the bounds origin, which the backing store puts at pixel (0, 0). Example at
    // scale 2: x 0.3 and width 1 is pixels 0.6 to 2.6; with one spare pixel it is -0.4 to 3.6; as
    // whole pixels -1 to 4; back in points, x -0.5 and width 2.5.
    const Rect b = bounds();
    const double scale = backingScaleFactor();
    const Rect local = rect.offsetBy(-b.origin.x, -b.origin.y);
    const Rect pixels = Rect(local.origin.x * scale, local.origin.y * scale, local.size.width * scale,
                             local.size.height * scale)
                            .insetBy(-sparePixels, -sparePixels)
                            .integral();
    return Rect(pixels.origin.x / scale + b.origin.x, pixels.origin.y / scale + b.origin.y,
                pixels.size.width / scale, pixels.size.height / scale);
}

void View::drawPartApart(Context& context, const Rect& part,
                         const std::function<void(Context&)>& paint) const {
    // Device pixels painted around the part and not copied.
    constexpr double apronPixels = 4;
    // The apron is a whole number of device pixels (2 points at scale 2), so the bitmap's grid is
    // offset from the part's by whole pixels and the bitmap's own edges lie outside the part.
    const double scale = backingScaleFactor(), apron = apronPixels / scale;
    const Rect wider = part.insetBy(-apron, -apron);
    BitmapContext bitmap(wider.size, scale);
    bitmap.translate(-wider.minX(), -wider.minY());
    paint(bitmap);
    context.drawImage(bitmap.makeImage(), wider);
}

// --- layout and display ------------------------------------------------------

void View::layout() {}

void View::setNeedsLayout() {
    // Tells the window, so the host schedules a frame that runs the layout.
    needsLayout_ = true;
    notifyHostNeedsDisplay();
}

void View::layoutIfNeeded() {
    // Keeps this view alive if layout() removes it from a superview holding the last reference.
    // weak_from_this yields null rather than throwing when no shared_ptr owns the view.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // Cleared before layout(), so a setNeedsLayout made during it stays pending for the next pass.
    if (needsLayout_) {
        needsLayout_ = false;
        layout();
    }
    const auto subviews = subviews_;
    for (const auto& view : subviews) view->layoutIfNeeded();
}

bool View::wantsDraw() const {
    return false;
}

bool View::isOpaque() const {
    return false;
}

void View::draw(Context&, const Rect&) {}

void View::setNeedsDisplay() {
    setNeedsDisplay(bounds());
}

void View::setNeedsDisplay(const Rect& dirty) {
    // A plain request turns any pending parts into one union redraw.
    needsDisplay_ = true;
    dirty_ = dirty_.unionWith(dirty);
    dirtyAsParts_ = false;
    dirtyParts_.clear();
    notifyHostNeedsDisplay();
}

void View::setNeedsDisplay(const std::vector<Rect>& parts) {
    // Parts stay separate only while every request since the last redraw was parts. Parts followed
    // by parts keeps both lists; a plain rect before or after gives the union. Since needsDisplay_
    // starts true, a first request for parts also gives the union.
    const bool onlyParts = !needsDisplay_ || dirtyAsParts_;
    needsDisplay_ = true;
    for (const Rect& part : parts) dirty_ = dirty_.unionWith(part);
    dirtyAsParts_ = onlyParts;
    if (onlyParts)
        dirtyParts_.insert(dirtyParts_.end(), parts.begin(), parts.end());
    else
        dirtyParts_.clear();
    notifyHostNeedsDisplay();
}

void View::clearDirty() {
    dirty_ = Rect::null();
    dirtyParts_.clear();
    dirtyAsParts_ = false;
}

void View::notifyHostNeedsDisplay() const {
    if (const auto w = window()) w->contentChanged();
}

void View::displayIfNeeded() {
    const std::shared_ptr<View> keep = weak_from_this().lock();
    // The whole subtree is laid out before anything draws, so draw() sees final geometry.
    layoutIfNeeded();
    displaySubtree();
}

void View::displaySubtree() {
    // A hidden view keeps its own and its subtree's pending redraws until it is shown.
    if (hidden_) return;
    // A stop in the middle of a frame leaves the views not drawn yet as they
    // are: still to be drawn.
    if (const std::shared_ptr<ViewHost> host = window(); host && host->stopRequested()) return;
    if (wantsDraw()) {
        updateBackingStore();
    } else {
        needsDisplay_ = false;
        clearDirty();
    }
    const auto subviews = subviews_;
    for (const auto& view : subviews) view->displaySubtree();
}

void View::updateBackingStore() {
    const Rect b = bounds().standardized();
    const double scale = backingScaleFactor();
    const bool drawable = b.size.width > 0 && b.size.height > 0 && std::isfinite(b.size.width) &&
                          std::isfinite(b.size.height) && std::isfinite(b.origin.x) &&
                          std::isfinite(b.origin.y);
    if (!drawable) {
        // Empty or non-finite bounds drop both buffers, the requests and the layer's contents, the
        // last without animation.
        backing_.reset();
        spare_.reset();
        needsDisplay_ = false;
        clearDirty();
        Transaction::withoutActions([this] { layer_->setContents(std::nullopt); });
        return;
    }
    // A missing buffer, or one made for another size or scale, forces a whole redraw into a new
    // buffer, whatever was asked.
    const bool stale = !backing_ || !(backingSize_ == b.size) || backingScale_ != scale;
    if (!stale && !needsDisplay_) return;

    Rect dirty = b;
    // Parts redrawn on their own, when only parts were asked for.
    std::vector<Rect> parts;
    if (stale) {
        backing_ = std::make_unique<BitmapContext>(b.size, scale);
        spare_.reset();
        backingSize_ = b.size;
        backingScale_ = scale;
    } else {
        // The asked region is clipped to the bounds. When it misses them, is null (as with the
        // initial needsDisplay_) or covers them, the whole bounds are redrawn.
        const Rect asked = dirty_.intersection(b);
        if (!asked.isNull() && !(asked == b)) dirty = asked;
        // Separate parts only from two up, since a single part is its own union; parts outside the
        // bounds are dropped.
        if (dirtyAsParts_ && dirtyParts_.size() > 1)
            for (const Rect& part : dirtyParts_)
                if (const Rect inside = part.intersection(b); !inside.isNull() && !inside.isEmpty())
                    parts.push_back(inside);
        if (backing_->sharedImageHeldOnlyBy(layer_->contents())) {
            // Only the layer shows this picture, and it takes the new one at
            // once: draw over it in place.
            backing_->forgetSharedImage();
        } else if (backing_->sharedImageInUse()) {
            // Someone else may look at the picture the layer shows: draw into
            // the other buffer.
            if (!spare_ || spare_->sharedImageInUse()) {
                // A new spare holds no picture. 0 matches no redraw, since pictures_ is
                // incremented before each number is taken.
                spare_ = std::make_unique<BitmapContext>(b.size, scale);
                sparePicture_ = 0;
            }
            if (!(dirty == b)) {
                // A partial redraw keeps the rest of the last picture. A spare
                // one picture behind lacks only what the last redraw changed.
                const Rect whole(0, 0, b.size.width, b.size.height);
                Rect behind = whole;
                // Example: the spare holds picture 3 and the backing holds picture 4, so only
                // picture 4's lastDirty_ is copied. An older spare, or a new one, gets the whole
                // picture.
                if (sparePicture_ + 1 == backingPicture_ && !lastDirty_.isNull()) {
                    // In whole pixels: a copy clipped across a pixel would blend.
                    const Rect last = lastDirty_.offsetBy(-b.origin.x, -b.origin.y);
                    // Rounded to whole pixels, in bounds-relative points that match the
                    // untranslated spare.
                    const Rect pixels = Rect(last.minX() * scale, last.minY() * scale, last.width() * scale,
                                             last.height() * scale)
                                            .integral();
                    behind = Rect(pixels.origin.x / scale, pixels.origin.y / scale, pixels.size.width / scale,
                                  pixels.size.height / scale);
                }
                // Inside `behind`, clears and copies the backing's picture, bringing the spare up
                // to the last picture.
                spare_->save();
                spare_->clipToRect(behind);
                spare_->clearRect(whole);
                spare_->drawImage(backing_->makeSharedImage(), whole);
                spare_->restore();
            }
            // backing_ now names the buffer to draw into; the old one, still shown, becomes the
            // spare along with its picture number.
            std::swap(backing_, spare_);
            std::swap(backingPicture_, sparePicture_);
        }
    }
    // Cleared before draw(), so a request made during draw() stays pending for the next frame.
    needsDisplay_ = false;
    clearDirty();
    lastDirty_ = dirty;
    backingPicture_ = ++pictures_;

    BitmapContext& context = *backing_;
    context.save();
    context.translate(-b.origin.x, -b.origin.y);
    // The cleared rect may reach past dirty at the right or top; parts grow the same way.
    const Rect cleared = reachingBitmapEdges(dirty, b, context, scale);
    for (Rect& part : parts) part = reachingBitmapEdges(part, b, context, scale);
    // Even an opaque view is cleared where the rect grew beyond what draw() is asked to cover.
    const bool clearedFirst = !isOpaque() || !(cleared == dirty);
    if (clearedFirst) {
        // With parts, only the parts are cleared, so the pixels between them stay untouched.
        if (parts.empty()) context.clearRect(cleared);
        for (const Rect& part : parts) context.clearRect(part);
    }
    if (!(dirty == b)) context.clipToRect(cleared);
    // Clipped to the union, so that paths inside it come out as in a whole
    // redraw; the view keeps to the parts itself.
    partsBeingDrawn_ = std::move(parts);
    // Reset so that only a report made in this draw() counts; partsBeingDrawn_ is visible to
    // draw() and taken back afterwards.
    partsChanged_.reset();
    draw(context, dirty);
    parts = std::move(partsBeingDrawn_);
    partsBeingDrawn_.clear();
    std::optional<std::vector<Rect>> changed = std::move(partsChanged_);
    partsChanged_.reset();
    context.restore();
    // Pixels cleared before the draw changed wherever the draw left them.
    if (clearedFirst) changed.reset();
    if (changed) {
        // Nothing outside what was asked for changed: the clip kept it so.
        std::erase_if(*changed, [&](Rect& part) {
            part = part.intersection(cleared);
            return part.isNull() || part.isEmpty();
        });
    }

    const Image picture = context.makeSharedImage();
    Transaction::withoutActions([&] {
        // A new buffer replaces the contents. A partial redraw with a report updates only the
        // reported parts; otherwise the separate parts, else the redrawn rect.
        if (stale)
            layer_->setContents(picture);
        else if (changed && !(dirty == b))
            layer_->updateContents(picture, *changed);
        else if (!parts.empty())
            layer_->updateContents(picture, parts);
        else
            layer_->updateContents(picture, dirty);
        // Set with every redraw, so a scale change reaches the layer together with its new
        // picture.
        layer_->setContentsScale(scale);
        layer_->setOpaque(isOpaque());
    });
}

// --- hooks -------------------------------------------------------------------

void View::viewDidMoveToWindow() {}

void View::viewDidChangeBackingProperties() {}

void View::windowVisibilityDidChange() {}

// --- events ------------------------------------------------------------------

std::shared_ptr<View> View::hitTest(Point pointInSuperview) {
    if (hidden_) return nullptr;
    // Moves the point into bounds coordinates, which are the superview coordinates each subview
    // expects.
    const Point p{pointInSuperview.x - frame_.origin.x + boundsOrigin_.x,
                  pointInSuperview.y - frame_.origin.y + boundsOrigin_.y};
    if (!bounds().contains(p)) return nullptr;
    // Last to first, since later subviews' layers lie above; with no subview hit, this view
    // answers.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (auto hit = (*it)->hitTest(p)) return hit;
    return shared_from_this();
}

bool View::acceptsFirstResponder() const {
    return false;
}

bool View::acceptsFirstMouse() const {
    return false;
}

namespace {

template <class Event>
Event relocated(const Event& event, const View& to) {
    Event e = event;
    // Recomputed from the window location, so the location is in the receiving view's coordinates.
    e.location = to.convertFrom(event.locationInWindow, nullptr);
    return e;
}

}  // namespace

void View::mouseDown(const MouseEvent& event) {
    if (auto s = superview()) s->mouseDown(relocated(event, *s));
}

void View::mouseDragged(const MouseEvent& event) {
    if (auto s = superview()) s->mouseDragged(relocated(event, *s));
}

void View::mouseUp(const MouseEvent& event) {
    if (auto s = superview()) s->mouseUp(relocated(event, *s));
}

void View::mouseMoved(const MouseEvent& event) {
    if (auto s = superview()) s->mouseMoved(relocated(event, *s));
}

void View::keyDown(const KeyEvent& event) {
    if (auto s = superview()) s->keyDown(event);
}

void View::keyUp(const KeyEvent& event) {
    if (auto s = superview()) s->keyUp(event);
}

Point View::toWindow(Point p) const {
    // Removes the bounds origin and adds the frame origin, repeating up to the root, whose
    // superview space is the window.
    p = {p.x - boundsOrigin_.x + frame_.origin.x, p.y - boundsOrigin_.y + frame_.origin.y};
    if (const auto parent = superview()) return parent->toWindow(p);
    return p;
}

Point View::fromWindow(Point p) const {
    if (const auto parent = superview()) p = parent->fromWindow(p);
    // The inverse: ancestors convert first, from the root down, then this view.
    return {p.x - frame_.origin.x + boundsOrigin_.x, p.y - frame_.origin.y + boundsOrigin_.y};
}

Point View::convertFrom(Point point, const View* view) const {
    return fromWindow(view ? view->toWindow(point) : point);
}

Point View::convertTo(Point point, const View* view) const {
    const Point w = toWindow(point);
    return view ? view->fromWindow(w) : w;
}

Rect View::convertFrom(const Rect& rect, const View* view) const {
    // Only the origin moves; with no scaling in the tree, the size carries over. A null rect
    // passes through.
    if (rect.isNull()) return rect;
    return Rect(convertFrom(rect.origin, view), rect.size);
}

Rect View::convertTo(const Rect& rect, const View* view) const {
    if (rect.isNull()) return rect;
    return Rect(convertTo(rect.origin, view), rect.size);
}

std::shared_ptr<DisplayLink> View::displayLink(DisplayLink::Callback callback) {
    const auto w = window();
    return w ? w->makeDisplayLink(std::move(callback)) : nullptr;
}

}  // namespace kit
