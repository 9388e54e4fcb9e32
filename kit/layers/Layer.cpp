/*
 * Keeps a tree of layers and draws it into a Context. Each layer holds geometry (bounds, position,
 * anchor point, transform), appearance (opacity, colours, border, corner radius, a contents image)
 * and its sublayers by shared_ptr, with a weak pointer back to its superlayer. A setter that
 * changes a value takes a new revision from detail::bumpGeneration; while
 * detail::implicitAnimation() is set, it first adds an animation that starts from the value
 * presented at that moment. renderTree walks the tree, drawing background, contents, custom
 * content, sublayers and then the border, and can limit itself to a Part of the surface.
 * findOpaqueCover makes the same walk to find the largest pixel rect that opaque contents fill, so
 * a background beneath it can be left unfilled.
 */
#include "kit/layers/Layer.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/MediaTime.h"
#include "kit/graphics/Context.h"
#include "kit/layers/LayerAnimation.h"
#include "kit/layers/Transaction.h"

namespace kit {

namespace {

// A NaN or infinite coordinate makes renderTree and findOpaqueCover skip the layer and everything
// under it.
bool isFinite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Two absent images count as the same, and an absent and a present one differ; otherwise the
// shared implementation decides, not the pixels, so setContents with the same Image object does
// nothing.
bool sameImage(const std::optional<Image>& a, const std::optional<Image>& b) {
    if (!a || !b) return !a && !b;
    return a->impl() == b->impl();
}

// The most images a contents fade starts from; drawContents sizes its fixed array as this plus one
// for the target.
constexpr std::size_t kMaxBlendedImages = 3;

}  // namespace

// Moves the anchor point of `bounds` to the origin, applies `transform`, then moves to `position`.
// For example, bounds (0,0,100,50), anchor (0.5,0.5), position (200,100) and the identity give
// ox=50 and oy=25, so layer point (0,0) lands at (150,75).
AffineTransform parentFromLayerTransform(const Rect& bounds, Point position, Point anchorPoint,
                                         const AffineTransform& transform) {
    const double ox = bounds.origin.x + anchorPoint.x * bounds.size.width;
    const double oy = bounds.origin.y + anchorPoint.y * bounds.size.height;
    // With no transform the chain reduces to one translation.
    if (transform.isIdentity()) return AffineTransform::translation(position.x - ox, position.y - oy);
    return AffineTransform::translation(-ox, -oy).concat(transform).concat(
        AffineTransform::translation(position.x, position.y));
}

std::shared_ptr<Layer> Layer::make() {
    return std::shared_ptr<Layer>(new Layer());
}

// Both revisions start at the same generation, so a new layer counts as changed in both respects.
Layer::Layer() : revision_(detail::bumpGeneration()), sublayersRevision_(revision_) {}
Layer::~Layer() = default;

// Property changes take a new generation here; changes to the sublayer list take one in
// sublayersRevision_ instead, so the two can be told apart.
void Layer::didChange() {
    revision_ = detail::bumpGeneration();
}

void Layer::sublayersDidChange() {
    sublayersRevision_ = detail::bumpGeneration();
}

// --- geometry ----------------------------------------------------------------

void Layer::setBounds(const Rect& bounds) {
    // Each setter returns early on an equal value, so setting a property to what it already holds
    // does not count as a change.
    if (bounds_ == bounds) return;
    bounds_ = bounds;
    didChange();
}

void Layer::setPosition(Point position) {
    if (position_ == position) return;
    position_ = position;
    didChange();
}

void Layer::setAnchorPoint(Point anchorPoint) {
    if (anchorPoint_ == anchorPoint) return;
    anchorPoint_ = anchorPoint;
    didChange();
}

void Layer::setTransform(const AffineTransform& transform) {
    if (transform_ == transform) return;
    transform_ = transform;
    didChange();
}

Rect Layer::frame() const {
    // Without a transform the frame is the standardized bounds' size, placed so that the anchor
    // point lands on `position`: size 100x50, anchor (0.5,0.5) and position (200,100) give
    // (150,75,100,50).
    if (transform_.isIdentity()) {
        const Rect b = bounds_.standardized();
        return Rect(position_.x - anchorPoint_.x * b.size.width, position_.y - anchorPoint_.y * b.size.height,
                    b.size.width, b.size.height);
    }
    // Otherwise the bounds are mapped through the full transform into the parent.
    return parentFromLayer().applyToRect(bounds_);
}

// Keeps the bounds' origin, takes the frame's size and puts the position where the anchor point
// falls inside the frame. Frame (10,20,100,50) with anchor (0.5,0.5) gives position (60,45). It
// undoes frame() only while the transform is the identity.
void Layer::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    setBounds(Rect(bounds_.origin, f.size));
    setPosition({f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height});
}

AffineTransform Layer::parentFromLayer() const {
    return parentFromLayerTransform(bounds_, position_, anchorPoint_, transform_);
}

// --- appearance --------------------------------------------------------------

void Layer::setOpacity(double opacity) {
    if (opacity_ == opacity) return;
    if (auto implicit = detail::implicitAnimation()) {
        // Starting from the opacity on screen now means that an interrupted fade carries on from
        // where it is, not from the old model value.
        const double from = presentedOpacity(MediaTime::now());
        if (from != opacity && std::isfinite(from) && std::isfinite(opacity)) {
            detail::LayerAnimation animation(LayerProperty::opacity);
            animation.begin = MediaTime::now();
            animation.duration = implicit->duration;
            animation.timing = implicit->timing;
            animation.fromValue = from;
            animation.toValue = opacity;
            animation.tokens = detail::completionTokensForNewAnimation();
            addAnimation(std::move(animation));
        } else {
            // With nothing to fade, or a value that is not finite, any running opacity animation
            // goes, so the new value shows at once.
            removeAnimation(LayerProperty::opacity);
        }
    }
    // The model value changes whether or not an animation was added.
    opacity_ = opacity;
    didChange();
}

void Layer::setBackgroundColor(const std::optional<Color>& color) {
    changeColor(LayerProperty::backgroundColor, backgroundColor_, color);
}

void Layer::setCornerRadius(double radius) {
    if (cornerRadius_ == radius) return;
    cornerRadius_ = radius;
    didChange();
}

void Layer::setBorderWidth(double width) {
    if (borderWidth_ == width) return;
    borderWidth_ = width;
    didChange();
}

void Layer::setBorderColor(const std::optional<Color>& color) {
    changeColor(LayerProperty::borderColor, borderColor_, color);
}

void Layer::setMasksToBounds(bool masks) {
    if (masksToBounds_ == masks) return;
    masksToBounds_ = masks;
    didChange();
}

void Layer::setContents(const std::optional<Image>& image) {
    if (sameImage(contents_, image)) return;
    if (auto implicit = detail::implicitAnimation()) {
        const double now = MediaTime::now();
        // Start from exactly what is on screen, merging repeats of one image
        // and keeping the strongest few, so a fade interrupted any number of
        // times still starts where it was.
        std::vector<detail::WeightedImage> from;
        // Skips weights that are zero, negative or NaN, and empty images. A repeat of an image
        // already listed adds to its weight rather than taking a slot.
        auto add = [&from](const Image& image, double weight) {
            if (!(weight > 0) || image.isEmpty()) return;
            for (auto& item : from)
                if (item.image.impl() == image.impl()) {
                    item.weight += weight;
                    return;
                }
            from.push_back({image, weight});
        };
        if (const auto* running = activeAnimation(LayerProperty::contents, now)) {
            // A fade from A to B interrupted at e=0.25 contributes A with weight 0.75 and B with
            // weight 0.25 as the starting mix.
            const double e = detail::unitInterval(running->progressAt(now));
            for (const auto& item : running->fromContents) add(item.image, item.weight * (1 - e));
            if (running->toContents) add(*running->toContents, e);
        } else if (contents_) {
            add(*contents_, 1);
        }
        // Heaviest first, so the cut to kMaxBlendedImages drops the images that show the least.
        std::sort(from.begin(), from.end(), [](const auto& a, const auto& b) { return a.weight > b.weight; });
        if (from.size() > kMaxBlendedImages) from.resize(kMaxBlendedImages);
        const bool toVisible = image && !image->isEmpty();
        // When there is nothing to fade from and the new image is absent or empty, no animation is
        // added.
        if (!from.empty() || toVisible) {
            detail::LayerAnimation animation(LayerProperty::contents);
            animation.begin = now;
            animation.duration = implicit->duration;
            animation.timing = implicit->timing;
            animation.fromContents = std::move(from);
            animation.toContents = image;
            animation.tokens = detail::completionTokensForNewAnimation();
            addAnimation(std::move(animation));
        }
    }
    contents_ = image;
    didChange();
}

void Layer::updateContents(const Image& image, const Rect& changed) {
    // A single changed rect goes through the list form.
    updateContents(image, std::vector<Rect>{changed});
}

void Layer::updateContents(const Image& image, const std::vector<Rect>& changed) {
    // The same image object again means no update at all.
    if (contents_ && contents_->impl() == image.impl()) return;
    // Without a previous picture, or when either side is empty, this is a whole new image: it is
    // set without an implicit fade.
    if (!contents_ || contents_->isEmpty() || image.isEmpty()) {
        Transaction::withoutActions([&] { setContents(image); });
        return;
    }
    // Otherwise the image is swapped in quietly: no didChange and no fade, just damage rects and a
    // new generation in contentsUpdate_, kept apart from revision_.
    contents_ = image;
    // The parts of a frame or two of a view that redraws in pieces are kept
    // apart, however many: the damage region lays them on tiles at a cost
    // that grows with their number alone. Past thousands, which only a layer
    // that nobody draws for a long while gathers, the rect around them all.
    constexpr std::size_t kept = 4096;
    for (const Rect& r : changed)
        if (!r.isNull()) contentsDamage_.push_back(r);
    // With 4097 rects gathered, the list becomes a single rect, the union of them all.
    if (contentsDamage_.size() > kept) {
        Rect all = Rect::null();
        for (const Rect& r : contentsDamage_) all = all.unionWith(r);
        contentsDamage_.assign(1, all);
    }
    contentsUpdate_ = detail::bumpGeneration();
}

void Layer::setContentsGravity(ContentsGravity gravity) {
    if (contentsGravity_ == gravity) return;
    contentsGravity_ = gravity;
    didChange();
}

void Layer::setContentsScale(double scale) {
    if (contentsScale_ == scale) return;
    contentsScale_ = scale;
    didChange();
}

void Layer::setOpaque(bool opaque) {
    if (opaque_ == opaque) return;
    opaque_ = opaque;
    didChange();
}

void Layer::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    didChange();
}

void Layer::setName(std::string name) {
    // Renaming leaves the revision alone, so a name never counts as a visible change.
    name_ = std::move(name);
}

// --- the tree ----------------------------------------------------------------

void Layer::attach(const std::shared_ptr<Layer>& layer, std::size_t index) {
    // Refuses null, the layer itself and any ancestor of this one, which would otherwise close a
    // loop in the tree.
    if (!layer || layer.get() == this || isDescendantOf(*layer)) return;
    // `layer` may refer to the old parent's own entry, which removeFromSuperlayer erases; the copy
    // keeps the layer alive through the move.
    const std::shared_ptr<Layer> keep = layer;
    layer->removeFromSuperlayer();
    // The index counts positions after the layer has left its old place, and anything past the end
    // appends.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = weak_from_this();
    sublayersDidChange();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    // A layer that is already a sublayer is taken out and appended at the end, which puts it on
    // top.
    if (layer && layer->superlayer_.lock().get() == this) {
        // Moving to the top among its siblings.
        const std::shared_ptr<Layer> keep = layer;
        keep->removeFromSuperlayer();
        attach(keep, sublayers_.size());
        return;
    }
    attach(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    attach(layer, index);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer& sibling) {
    if (!layer) return;
    const std::shared_ptr<Layer> keep = layer;
    // Taking the layer out before the search makes the sibling's index count without it. A sibling
    // that is not found gives the list's size, so the layer goes on top.
    if (keep->superlayer_.lock().get() == this) keep->removeFromSuperlayer();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const auto& l) { return l.get() == &sibling; });
    attach(keep, static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer& sibling) {
    if (!layer) return;
    const std::shared_ptr<Layer> keep = layer;
    if (keep->superlayer_.lock().get() == this) keep->removeFromSuperlayer();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const auto& l) { return l.get() == &sibling; });
    // Just above the sibling, or on top when the sibling is not among the sublayers.
    attach(keep, it == sublayers_.end() ? sublayers_.size()
                                        : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
    const std::shared_ptr<Layer> parent = superlayer_.lock();
    // The back pointer is cleared first, so the layer counts as detached even when its parent is
    // already gone.
    superlayer_.reset();
    if (!parent) return;
    // The superlayer may hold the last reference to this layer.
    const std::shared_ptr<Layer> keep = weak_from_this().lock();
    auto& siblings = parent->sublayers_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    if (it != siblings.end()) siblings.erase(it);
    parent->sublayersDidChange();
}

bool Layer::isDescendantOf(const Layer& ancestor) const {
    // Walks up the superlayer chain only; a layer is not its own descendant.
    for (auto p = superlayer(); p; p = p->superlayer())
        if (p.get() == &ancestor) return true;
    return false;
}

// --- animations --------------------------------------------------------------

const detail::LayerAnimation* Layer::activeAnimation(LayerProperty property, double time) const {
    if (!animations_) return nullptr;
    // Returns the first match; addAnimation keeps at most one animation a property.
    for (const auto& animation : animations_->list)
        if (animation.property == property && animation.isActiveAt(time)) return &animation;
    return nullptr;
}

void Layer::removeAnimation(LayerProperty property) {
    if (!animations_) return;
    auto& list = animations_->list;
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [property](const auto& a) { return a.property == property; }),
               list.end());
    // The revision moves only when an animation was actually removed.
    if (list.size() != before) didChange();
}

void Layer::addAnimation(detail::LayerAnimation&& animation) {
    if (!animations_) animations_ = std::make_unique<detail::LayerAnimations>();
    // A new animation replaces any animation of the same property.
    removeAnimation(animation.property);
    animations_->list.push_back(std::move(animation));
    if (!animations_->registered) {
        // Registered at most once a layer, through a weak pointer. A layer not owned by a
        // shared_ptr is not registered, and the next addAnimation tries again.
        auto self = weak_from_this();
        if (!self.expired()) {
            detail::registerAnimatedLayer(std::move(self));
            animations_->registered = true;
        }
    }
    didChange();
}

// Drops animations not active at `time` and reports whether any went; it leaves the revision
// alone.
bool Layer::pruneAnimations(double time) {
    if (!animations_) return false;
    auto& list = animations_->list;
    const auto before = list.size();
    list.erase(
        std::remove_if(list.begin(), list.end(), [time](const auto& a) { return !a.isActiveAt(time); }),
        list.end());
    return list.size() != before;
}

bool Layer::hasAnimations() const {
    return animations_ && !animations_->list.empty();
}

void Layer::removeAllAnimations() {
    if (!hasAnimations()) return;
    animations_->list.clear();
    didChange();
}

bool Layer::isAnimating(LayerProperty property, double time) const {
    return activeAnimation(property, time) != nullptr;
}

double Layer::presentedOpacity(double time) const {
    // Interpolates linearly by the animation's progress: from 0.2 to 1 at progress 0.5 gives 0.6.
    if (const auto* a = activeAnimation(LayerProperty::opacity, time))
        return a->fromValue + (a->toValue - a->fromValue) * a->progressAt(time);
    return opacity_;
}

std::optional<Color> Layer::presentedColor(LayerProperty property, double time) const {
    if (const auto* a = activeAnimation(property, time))
        return a->fromColor.mix(a->toColor, a->progressAt(time));
    return modelColor(property);
}

std::optional<Color> Layer::modelColor(LayerProperty property) const {
    // Only the two colour properties have model values; every other property gives none.
    switch (property) {
        case LayerProperty::backgroundColor:
            return backgroundColor_;
        case LayerProperty::borderColor:
            return borderColor_;
        default:
            return std::nullopt;
    }
}

void Layer::changeColor(LayerProperty property, std::optional<Color>& stored,
                        const std::optional<Color>& value) {
    if (stored == value) return;
    if (auto implicit = detail::implicitAnimation()) {
        const double now = MediaTime::now();
        // The colour on screen now, so an interrupted colour fade carries on from where it was.
        const std::optional<Color> from = presentedColor(property, now);
        if (from || value) {
            // "None" fades as the transparent version of the other colour.
            detail::LayerAnimation animation(property);
            animation.fromColor = from ? *from : value->withAlpha(0);
            animation.toColor = value ? *value : from->withAlpha(0);
            if (animation.fromColor != animation.toColor) {
                animation.begin = now;
                animation.duration = implicit->duration;
                animation.timing = implicit->timing;
                animation.tokens = detail::completionTokensForNewAnimation();
                addAnimation(std::move(animation));
            } else {
                // Already showing the new value: nothing left to animate.
                removeAnimation(property);
            }
        }
    }
    stored = value;
    didChange();
}

std::optional<Color> Layer::colorFor(LayerProperty property, const std::optional<Color>& model,
                                     const RenderMode& mode) const {
    // Only a presented render shows animations; other modes draw the model colour.
    if (mode.isPresented())
        if (const auto* a = activeAnimation(property, mode.time))
            return a->fromColor.mix(a->toColor, a->progressAt(mode.time));
    return model;
}

// --- drawing -----------------------------------------------------------------

void Layer::drawContent(Context&, const RenderMode&) const {}

// The base layer has no custom content: no parts and a null extent, so renderTree draws nothing
// through drawContent for it.
int Layer::contentPartCount(const RenderMode&) const {
    return 0;
}

Rect Layer::contentExtent(const RenderMode&) const {
    return Rect::null();
}

// The path is built again only when the bounds or the radius differ from the ones it was last
// built for.
const Path& Layer::roundedBoundsPath() const {
    if (!(roundedPathBounds_ == bounds_) || roundedPathRadius_ != cornerRadius_) {
        roundedPath_ = Path::roundedRect(bounds_.standardized(), cornerRadius_, cornerRadius_);
        roundedPathBounds_ = bounds_;
        roundedPathRadius_ = cornerRadius_;
    }
    return roundedPath_;
}

bool Layer::hasVisibleContents(const RenderMode& mode) const {
    if (mode.isPresented())
        if (activeAnimation(LayerProperty::contents, mode.time)) return true;
    return contents_ && !contents_->isEmpty();
}

bool Layer::contentsCoverBounds(const Context& context, const RenderMode& mode) const {
    // Contents drawn below full alpha or with another blend mode mix with what lies beneath, so
    // they cover nothing.
    if (context.alpha() < 1 || context.blendMode() != BlendMode::normal) return false;
    return contentsCoverBoundsAt(context.ctm(), mode);
}

bool Layer::contentsCoverBoundsAt(const AffineTransform& ctm, const RenderMode& mode) const {
    // Only opaque contents stretched to the whole bounds can replace what is beneath them, and not
    // while a fade mixes several images.
    if (!opaque_ || !contents_ || contents_->isEmpty() || contentsGravity_ != ContentsGravity::resize)
        return false;
    if (mode.isPresented() && activeAnimation(LayerProperty::contents, mode.time)) return false;
    // A rotated or sheared layer does not fill whole device pixels.
    if (ctm.b != 0 || ctm.c != 0) return false;
    // A pixel the bounds cover only in part would show what lies beneath.
    const Rect device = ctm.applyToRect(bounds_.standardized());
    // Bounds (0,0,10.5,10) at scale 1 end mid-pixel on the right, so they do not cover.
    return device.origin.x == std::floor(device.origin.x) && device.origin.y == std::floor(device.origin.y) &&
           device.size.width == std::floor(device.size.width) &&
           device.size.height == std::floor(device.size.height);
}

Rect Layer::contentsRect(const Image& image) const {
    const Rect b = bounds_.standardized();
    // Any gravity other than resize fits the image inside the bounds, keeping its aspect ratio,
    // and centres it.
    if (contentsGravity_ == ContentsGravity::resize || image.isEmpty()) return b;
    // Bounds 200x100 and an image 50x50 give s = min(4, 2) = 2, a 100x100 rect centred in the
    // bounds.
    const double s = std::min(b.size.width / image.width(), b.size.height / image.height());
    const double w = image.width() * s;
    const double h = image.height() * s;
    return Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
}

void Layer::drawContents(Context& context, const RenderMode& mode, const Part& part) const {
    const detail::LayerAnimation* fade =
        mode.isPresented() ? activeAnimation(LayerProperty::contents, mode.time) : nullptr;
    if (!fade) {
        if (contents_ && !contents_->isEmpty()) {
            const Rect r = contentsRect(*contents_);
            // Opaque pixels over whole pixels come out the same copied as blended.
            const bool copy = contentsCoverBounds(context, mode);
            if (copy) {
                context.save();
                context.setBlendMode(BlendMode::copy);
            }
            context.drawImage(*contents_, r, part.pieces(r));
            if (copy) context.restore();
        }
        return;
    }
    // Clamped, so a timing curve that overshoots does not give a negative weight.
    const double e = detail::unitInterval(fade->progressAt(mode.time));
    struct Item {
        const Image* image;
        double weight;
    } items[kMaxBlendedImages + 1];
    std::size_t n = 0;
    for (const auto& item : fade->fromContents)
        if (item.weight * (1 - e) > 0) items[n++] = {&item.image, item.weight * (1 - e)};
    if (fade->toContents && !fade->toContents->isEmpty() && e > 0) items[n++] = {&*fade->toContents, e};
    // At e=0, with nothing to fade from, nothing is drawn yet.
    if (n == 0) return;

    context.save();
    if (n == 1) {
        // A single image needs no group: its weight scales the alpha already in force.
        context.setAlpha(context.alpha() * items[0].weight);
        context.drawImage(*items[0].image, contentsRect(*items[0].image));
    } else {
        // Adding the weighted images in a group of their own gives the true
        // per-pixel mix, which drawing them over each other would not.
        context.beginTransparencyLayer();
        context.save();
        for (std::size_t i = 0; i < n; ++i) {
            // Inside the group the weights are set as they stand, and plusLighter adds each image
            // onto the first. Because the weights add up to at most one, each pixel becomes their
            // weighted sum.
            context.setAlpha(items[i].weight);
            context.setBlendMode(i == 0 ? BlendMode::normal : BlendMode::plusLighter);
            context.drawImage(*items[i].image, contentsRect(*items[i].image));
        }
        context.restore();
        context.endTransparencyLayer();
    }
    context.restore();
}

// A masking layer reaches no further than its bounds; otherwise the custom content's extent,
// widened to the bounds when the layer fills them.
Rect Layer::extentOf(const RenderMode&, bool fillsBounds, const Rect& content) const {
    const Rect bounds = bounds_.standardized();
    if (masksToBounds_) return bounds;
    return fillsBounds ? content.unionWith(bounds) : content;
}

Layer::Part::Part(const RenderMode& mode, const AffineTransform& ctm, bool clipped) : ctm_(ctm) {
    // Without `within` the whole surface is drawn, and the Part neither clips nor splits anything.
    if (!mode.within) return;
    within_ = mode.within;
    // Bands and a clip of an ancestor's would meet in a clip Cairo
    // rasterises on its own terms.
    if (!clipped) rows_ = mode.rows;
    // Only a transform without rotation or shear lets pieces() map device rects back to layer
    // rects.
    upright_ = ctm.b == 0 && ctm.c == 0;
}

template <class Draw>
void Layer::Part::shape(Context& context, Draw&& draw) const {
    // Without rows there is nothing to clip to, and the drawing goes ahead unclipped.
    if (!rows_) {
        draw();
        return;
    }
    context.save();
    context.clipToDeviceRects(*rows_);
    draw();
    context.restore();
}

namespace {

// Whether two rects of positive size share any area: as intersects(), with
// the comparisons alone, for the walks over every rect of a part.
bool overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rects that only touch do not overlap.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

bool Layer::Part::reaches(const Rect& extent) const {
    // A Part that is not limited reaches everything; an empty extent then reaches nothing.
    if (!within_) return true;
    if (extent.isEmpty()) return false;
    // A pixel of antialiasing around whatever the extent holds.
    const Rect device = ctm_.applyToRect(extent).insetBy(-1, -1);
    for (const Rect& r : *within_)
        if (overlap(device, r)) return true;
    return false;
}

std::vector<Rect> Layer::Part::pieces(const Rect& rect) const {
    // When the part is not limited, or the layer is turned, the whole rect is the only piece.
    if (!within_ || !upright_) return {rect};
    std::vector<Rect> result;
    // Rects of the part a pixel or more away on the surface hold no piece:
    // only the others are taken back into layer space.
    const Rect device = ctm_.applyToRect(rect.standardized()).insetBy(-1, -1);
    const AffineTransform toUser = ctm_.inverted();
    for (const Rect& r : *within_) {
        if (!overlap(device, r)) continue;
        // Each piece is the rect cut to one part rect taken back into layer space, so pieces of
        // separate part rects do not overlap. When no part rect is near, the result is empty.
        const Rect piece = rect.intersection(toUser.applyToRect(r));
        if (!piece.isEmpty()) result.push_back(piece);
    }
    return result;
}

namespace {

// What of `rect` lies outside `hole`, as at most four rects that do not overlap.
void addRectLess(Context& context, const Rect& rect, const Rect& hole) {
    // Rect (0,0,10,10) less hole (3,3,4,4) becomes full-width bands (0,0,10,3) and (0,7,10,3) and
    // side strips (0,3,3,4) and (7,3,3,4).
    const Rect i = rect.intersection(hole);
    if (i.isEmpty()) {
        context.addRect(rect);
        return;
    }
    const Rect r = rect.standardized();
    if (i.minY() > r.minY()) context.addRect({r.minX(), r.minY(), r.width(), i.minY() - r.minY()});
    if (r.maxY() > i.maxY()) context.addRect({r.minX(), i.maxY(), r.width(), r.maxY() - i.maxY()});
    if (i.minX() > r.minX()) context.addRect({r.minX(), i.minY(), i.minX() - r.minX(), i.height()});
    if (r.maxX() > i.maxX()) context.addRect({i.maxX(), i.minY(), r.maxX() - i.maxX(), i.height()});
}

}  // namespace

void Layer::Part::fill(Context& context, const Rect& rect, const Rect& except) const {
    // `except` matters only when it actually cuts into the rect.
    const bool whole = except.isEmpty() || !rect.intersects(except);
    if (!within_ && whole) {
        context.fillRect(rect);
        return;
    }
    // A turned layer cannot be split into pieces, so the rect is clipped to the part's rows
    // instead, and `except` is not used.
    if (within_ && !upright_) {
        shape(context, [&] { context.fillRect(rect); });
        return;
    }
    // The pieces do not overlap, so as one path each pixel is covered as
    // by the rect alone; `except` lies on whole pixels, so the pixels beside
    // it are covered as before too.
    context.beginPath();
    for (const Rect& piece : pieces(rect)) {
        if (whole)
            context.addRect(piece);
        else
            addRectLess(context, piece, except);
    }
    context.fillPath();
}

void Layer::renderTree(Context& context, const RenderMode& mode, const AffineTransform& parentCTM,
                       bool applyGeometry, bool clipped) const {
    if (hidden_ || mode.isStopped()) return;
    // A presented render draws the animated opacity; NaN and anything at or below zero draw
    // nothing, and values above 1 count as 1.
    double alpha = mode.isPresented() ? presentedOpacity(mode.time) : opacity_;
    if (!(alpha > 0)) return;
    if (alpha > 1) alpha = 1;
    if (!isFinite(bounds_)) return;

    // A singular matrix would poison the Cairo context for the rest of the
    // frame, so such a layer and everything under it are left out.
    AffineTransform local;
    AffineTransform ctm = parentCTM;
    if (applyGeometry) {
        // Both the layer's own transform and the combined one must be invertible.
        local = parentFromLayer();
        ctm = local.concat(parentCTM);
        if (!local.isInvertible() || !ctm.isInvertible()) return;
    }

    const std::optional<Color> background = colorFor(LayerProperty::backgroundColor, backgroundColor_, mode);
    const bool drawsBackground = background && background->alpha > 0;
    const bool drawsContents = hasVisibleContents(mode);
    const std::optional<Color> border = colorFor(LayerProperty::borderColor, borderColor_, mode);
    const bool drawsBorder = borderWidth_ > 0 && std::isfinite(borderWidth_) && border && border->alpha > 0;
    // How many things this layer draws itself, besides its sublayers.
    const int parts = int(drawsBackground) + int(drawsContents) + int(drawsBorder) + contentPartCount(mode);
    if (parts == 0 && sublayers_.empty()) return;
    // Several things, or sublayers, under partial alpha are drawn fully opaque into a group that
    // takes the alpha as a whole; otherwise overlaps inside the layer would show through one
    // another.
    const bool group = alpha < 1 && (parts > 1 || !sublayers_.empty());
    const bool rounded = cornerRadius_ > 0 && std::isfinite(cornerRadius_);

    context.save();
    if (applyGeometry && !local.isIdentity()) context.concat(local);
    if (alpha < 1) context.setAlpha(context.alpha() * alpha);
    if (group) {
        // A clipped layer needs no group larger than itself.
        if (masksToBounds_)
            context.beginTransparencyLayer(bounds_.standardized());
        else
            context.beginTransparencyLayer();
        context.save();
        context.setAlpha(1);
    }

    // Drawing only part of the surface: a layer that lies elsewhere draws
    // nothing there, and an upright rect or image is filled only there.
    const Part part(mode, context.ctm(), clipped);
    const bool drawsHere =
        !mode.within ||
        part.reaches(extentOf(mode, drawsBackground || drawsContents || drawsBorder, contentExtent(mode)));

    // Contents that cover the bounds hide the background completely, so the background is not
    // filled.
    const bool covered = drawsContents && contentsCoverBounds(context, mode);
    if (drawsBackground && drawsHere && !covered) {
        context.setFillColor(*background);
        if (rounded)
            part.shape(context, [&] { context.fill(roundedBoundsPath()); });
        else
            part.fill(context, bounds_.standardized(), sublayerCover(context, mode, clipped));
    }
    // The clip is set after the background, which already keeps to the bounds, and before contents
    // and sublayers.
    if (masksToBounds_) {
        if (rounded) {
            context.beginPath();
            context.addPath(roundedBoundsPath());
            context.clip();
        } else {
            context.clipToRect(bounds_.standardized());
        }
    }
    if (drawsContents && drawsHere) {
        // Upright and still, the image is filled in pieces; otherwise it is a path.
        if (part.isUpright() && !(mode.isPresented() && activeAnimation(LayerProperty::contents, mode.time)))
            drawContents(context, mode, part);
        else
            part.shape(context, [&] { drawContents(context, mode, part); });
    }
    if (drawsHere && contentPartCount(mode) > 0) part.shape(context, [&] { drawContent(context, mode); });
    for (const auto& sublayer : sublayers_)
        sublayer->renderTree(context, mode, ctm, true, clipped || masksToBounds_);

    // The border is drawn after the sublayers, so it lies on top of them.
    if (drawsBorder && drawsHere) {
        const Rect b = bounds_.standardized();
        const double w = borderWidth_;
        // The stroke is centred on a rect inset by half the width, so it stays inside the bounds.
        const Rect inner = b.insetBy(w / 2, w / 2);
        // Bounds 10x10 with a width of 12 inset by 6 on each side leave nothing, so the whole
        // shape is filled in the border colour.
        if (inner.isNull() || inner.isEmpty()) {
            // Thicker than half the layer: the border covers all of it.
            context.setFillColor(*border);
            if (rounded)
                part.shape(context, [&] { context.fill(roundedBoundsPath()); });
            else
                part.fill(context, b);
        } else {
            // The inner path's radius shrinks by half the width, so the stroke's outer edge
            // follows the corner radius: radius 8 and width 4 give 6.
            const double r = rounded ? std::max(0.0, cornerRadius_ - w / 2) : 0;
            context.setStrokeColor(*border);
            context.setLineWidth(w);
            context.setLineDash(0, {});
            context.setLineJoin(LineJoin::miter);
            part.shape(context,
                       [&] { context.stroke(r > 0 ? Path::roundedRect(inner, r, r) : Path::rect(inner)); });
        }
    }

    if (group) {
        context.restore();
        context.endTransparencyLayer();
    }
    context.restore();
}

Rect Layer::sublayerCover(const Context& context, const RenderMode& mode, bool clipped) const {
    // Under an ancestor's clip a copy blends with what lies beneath at the
    // clip's edge, and a blended or turned one does everywhere.
    if (clipped || sublayers_.empty() || context.alpha() < 1 || context.blendMode() != BlendMode::normal)
        return Rect::null();
    const AffineTransform ctm = context.ctm();
    // A rotated or sheared layer gets no cover.
    if (ctm.b != 0 || ctm.c != 0) return Rect::null();
    PixelRect cover;
    // Rows counted down from zero: the cover is wanted in the context's y-up space.
    findOpaqueCover(ctm, mode, 0, false, std::nullopt, cover);
    if (cover.isEmpty()) return Rect::null();
    // Maps the pixel rect back into the layer's own user space, for Part::fill's `except`.
    return ctm.inverted().applyToRect(Rect(cover.x, -cover.maxY(), cover.width, cover.height));
}

// With applyGeometry false the given matrix is taken as the layer's own, and `pixelHeight` turns
// device y into rows counted from the top.
PixelRect Layer::opaqueCover(const AffineTransform& ctm, const RenderMode& mode, int pixelHeight) const {
    PixelRect best;
    findOpaqueCover(ctm, mode, pixelHeight, false, std::nullopt, best);
    return best;
}

// Follows renderTree(): a layer it skips covers nothing, and one drawn below
// full alpha (alone or in a group) blends rather than copies.
void Layer::findOpaqueCover(const AffineTransform& parentCTM, const RenderMode& mode, int pixelHeight,
                            bool applyGeometry, const std::optional<PixelRect>& clip, PixelRect& best) const {
    // Keeps the single largest rect by area, not a union: one cover is enough to leave pixels
    // unfilled.
    if (hidden_ || !isFinite(bounds_)) return;
    const double alpha = mode.isPresented() ? presentedOpacity(mode.time) : opacity_;
    // Opacity below 1, or NaN, blends, so neither this layer nor anything under it covers
    // anything.
    if (!(alpha >= 1)) return;
    AffineTransform ctm = parentCTM;
    if (applyGeometry) {
        const AffineTransform local = parentFromLayer();
        ctm = local.concat(parentCTM);
        if (!local.isInvertible() || !ctm.isInvertible()) return;
    }
    if (contentsCoverBoundsAt(ctm, mode)) {
        PixelRect cover = PixelRect::covering(ctm.applyToRect(bounds_.standardized()), pixelHeight, 0);
        // The clips of masking ancestors cut the cover down to what is actually drawn.
        if (clip) cover = cover.intersection(*clip);
        if (cover.area() > best.area()) best = cover;
    }
    std::optional<PixelRect> inner = clip;
    if (masksToBounds_) {
        // Only the pixels wholly inside an upright, square-cornered clip are
        // drawn as if unclipped.
        if ((cornerRadius_ > 0 && std::isfinite(cornerRadius_)) || ctm.b != 0 || ctm.c != 0) return;
        const Rect device = ctm.applyToRect(bounds_.standardized());
        // Clamping keeps huge or infinite coordinates within int range before the conversion.
        const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
        const int x0 = whole(std::ceil(device.minX()));
        const int x1 = whole(std::floor(device.maxX()));
        const int y0 = whole(std::ceil(device.minY()));
        const int y1 = whole(std::floor(device.maxY()));
        if (x1 <= x0 || y1 <= y0) return;
        // Rows count down from the top: with pixelHeight 100, device y from 10 to 30 becomes row
        // 70, 20 rows high.
        const PixelRect within{x0, pixelHeight - y1, x1 - x0, y1 - y0};
        inner = clip ? clip->intersection(within) : within;
    }
    for (const auto& sublayer : sublayers_)
        sublayer->findOpaqueCover(ctm, mode, pixelHeight, true, inner, best);
}

void render(const Layer& layer, Context& context, const RenderMode& mode) {
    // The root is drawn in the context's current space; its own position, anchor point and
    // transform are not applied.
    layer.renderTree(context, mode, context.ctm(), false, false);
}

}  // namespace kit
