// A node of the layer tree that renderers build their clocks from: geometry in
// its superlayer's y-up space, a background, border and contents image, and
// sublayers drawn in insertion order. Always held by std::shared_ptr; a layer
// knows its superlayer weakly.
//
// Colours, opacity and contents animate implicitly inside an explicit
// Transaction with a duration; geometry, transforms and paths never animate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/geometry/PixelRegion.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/layers/Render.h"

namespace kit {

namespace detail {
struct LayerAnimation;
struct LayerAnimations;
}  // namespace detail

// The properties that animate implicitly.
enum class LayerProperty {
    backgroundColor,
    borderColor,
    opacity,
    contents,
    fillColor,
    strokeColor,
    foregroundColor
};

// How a contents image is fitted into the bounds.
enum class ContentsGravity {
    resize,        // stretched over the bounds
    resizeAspect,  // as large as fits, centred, keeping the image's aspect
};

// parent-from-layer = T(position) * transform * T(-(bounds.origin + anchorPoint * bounds.size))
AffineTransform parentFromLayerTransform(const Rect& bounds, Point position, Point anchorPoint,
                                         const AffineTransform& transform);

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- geometry (never animated) ---------------------------------------------
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    // In unit coordinates of the bounds; (0.5, 0.5) by default.
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchorPoint);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);
    // The bounds as they land in the superlayer. Setting it keeps bounds.origin
    // and the anchor point, and is meant for untransformed layers.
    Rect frame() const;
    void setFrame(const Rect& frame);
    AffineTransform parentFromLayer() const;

    // --- appearance ------------------------------------------------------------
    double opacity() const { return opacity_; }  // 1 by default
    void setOpacity(double opacity);
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }  // none by default
    void setBackgroundColor(const std::optional<Color>& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // The border lies inside the bounds and is drawn above the sublayers.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    const std::optional<Color>& borderColor() const { return borderColor_; }  // opaque black by default
    void setBorderColor(const std::optional<Color>& color);
    // Clips contents, own drawing and sublayers to the bounds rounded by the corner radius.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    // Drawn with its top row at the top of the bounds. A change inside an
    // animating transaction cross-fades from the old image to the new.
    const std::optional<Image>& contents() const { return contents_; }
    void setContents(const std::optional<Image>& image);
    // A picture redrawn in part: `image` equals the current contents outside
    // `changed` (layer coordinates), so a host that draws only what changed
    // redraws just that part. Never animates.
    void updateContents(const Image& image, const Rect& changed);
    void updateContents(const Image& image, const std::vector<Rect>& changed);
    ContentsGravity contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(ContentsGravity gravity);
    // Pixels per point of the contents image; 1 by default.
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double scale);
    // The contents image covers every pixel of the bounds opaquely (as a
    // draw-style view that paints all it is asked to does): whatever lies
    // beneath it in the layer cannot show and is not drawn, and the image is
    // copied rather than blended. False by default.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    const std::string& name() const { return name_; }
    void setName(std::string name);

    // --- the tree --------------------------------------------------------------
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // Each takes the layer out of its old superlayer first. Adding a layer to
    // itself or to one of its own sublayers is ignored.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer& sibling);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer& sibling);
    void removeFromSuperlayer();
    bool isDescendantOf(const Layer& ancestor) const;

    // --- presentation ----------------------------------------------------------
    // What a frame at media time `time` shows: the running animation's value,
    // or the model value when none runs.
    double presentedOpacity(double time) const;
    std::optional<Color> presentedColor(LayerProperty property, double time) const;
    // Whether an animation of the property is still running at `time`.
    bool isAnimating(LayerProperty property, double time) const;
    bool hasAnimations() const;
    void removeAllAnimations();
    // The whole device pixels (rows from the top of a surface `pixelHeight`
    // rows high) that opaque contents in this tree copy over outright when it
    // is rendered with `ctm` as in render(): nothing drawn beneath them there,
    // the surface's old pixels included, can show. The largest such rect;
    // empty when there is none.
    PixelRect opaqueCover(const AffineTransform& ctm, const RenderMode& mode, int pixelHeight) const;

protected:
    Layer();

    // A subclass's own drawing in layer coordinates, after the contents image
    // and before the sublayers.
    virtual void drawContent(Context& context, const RenderMode& mode) const;
    // How many separately composited parts drawContent paints; more than one
    // part (counting background, contents and border) makes a translucent
    // layer draw as a group.
    virtual int contentPartCount(const RenderMode& mode) const;
    // The model value of an animatable colour property of this class.
    virtual std::optional<Color> modelColor(LayerProperty property) const;
    // Where drawContent paints, in layer coordinates, stroke widths, joins and
    // caps included; null when it paints nothing. Hosts redraw what lies there
    // when the layer changes.
    virtual Rect contentExtent(const RenderMode& mode) const;

    // Stores a colour model value, animating the change when the open
    // transaction asks for it.
    void changeColor(LayerProperty property, std::optional<Color>& stored, const std::optional<Color>& value);
    std::optional<Color> colorFor(LayerProperty property, const std::optional<Color>& model,
                                  const RenderMode& mode) const;
    // Marks the layer, and so the tree, as changed for hosts that draw only
    // what changed.
    void didChange();

private:
    friend void render(const Layer&, Context&, const RenderMode&);
    friend class LayerTree;
    friend class LayerDamage;

    const detail::LayerAnimation* activeAnimation(LayerProperty property, double time) const;
    void addAnimation(detail::LayerAnimation&& animation);
    void removeAnimation(LayerProperty property);
    // Removes animations ended at `time`; true when any were removed.
    bool pruneAnimations(double time);
    // The part of the surface a render must get right (RenderMode::within),
    // seen from one layer under `ctm`, inside a clip of an ancestor's or not.
    class Part {
    public:
        Part(const RenderMode& mode, const AffineTransform& ctm, bool clipped);
        // Whether an extent in layer space may touch the part.
        bool reaches(const Rect& extent) const;
        // The pieces of `rect` inside the part, which do not overlap: the
        // rect itself unless the part is set and the layer stands upright.
        std::vector<Rect> pieces(const Rect& rect) const;
        // Fills the pieces of `rect` with the fill colour, in one go, leaving
        // out `except` (on whole pixels) where the layer stands upright.
        void fill(Context& context, const Rect& rect, const Rect& except = Rect::null()) const;
        // Draws a path that is not an upright rect: within the part's rows
        // when it has them (and no ancestor clips), whole otherwise.
        template <class Draw>
        void shape(Context& context, Draw&& draw) const;
        // Whether the layer stands upright on the surface.
        bool isUpright() const { return upright_; }

    private:
        AffineTransform ctm_;
        const std::vector<Rect>* within_ = nullptr;
        const std::vector<Rect>* rows_ = nullptr;
        bool upright_ = false;
    };

    // `clipped`: an ancestor clips to its bounds.
    void renderTree(Context& context, const RenderMode& mode, const AffineTransform& parentCTM,
                    bool applyGeometry, bool clipped) const;
    void drawContents(Context& context, const RenderMode& mode, const Part& part) const;
    // Where the layer draws in layer space: its own content and, when it
    // fills them or clips to them, its bounds.
    Rect extentOf(const RenderMode& mode, bool fillsBounds, const Rect& content) const;
    bool hasVisibleContents(const RenderMode& mode) const;
    // Whether opaque contents alone make every pixel of the bounds under the
    // context as it stands: upright on whole pixels, drawn at full alpha.
    bool contentsCoverBounds(const Context& context, const RenderMode& mode) const;
    // The same for a layer drawn at full alpha and normal blending with `ctm`.
    bool contentsCoverBoundsAt(const AffineTransform& ctm, const RenderMode& mode) const;
    // Where, in layer space, opaque contents of this layer or its sublayers
    // are copied over whole pixels, so that its background need not be
    // drawn there first; null when nowhere.
    Rect sublayerCover(const Context& context, const RenderMode& mode, bool clipped) const;
    // opaqueCover() of the subtree, within `clip` (device pixels, rows from
    // the top) when an ancestor clips to its bounds.
    void findOpaqueCover(const AffineTransform& parentCTM, const RenderMode& mode, int pixelHeight,
                         bool applyGeometry, const std::optional<PixelRect>& clip, PixelRect& best) const;
    Rect contentsRect(const Image& image) const;
    const Path& roundedBoundsPath() const;
    void attach(const std::shared_ptr<Layer>& layer, std::size_t index);
    void sublayersDidChange();

    Rect bounds_;
    Point position_;
    Point anchorPoint_{0.5, 0.5};
    AffineTransform transform_;
    double opacity_ = 1;
    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    std::optional<Color> borderColor_ = Color::black();
    bool masksToBounds_ = false;
    std::optional<Image> contents_;
    ContentsGravity contentsGravity_ = ContentsGravity::resize;
    double contentsScale_ = 1;
    bool opaque_ = false;
    bool hidden_ = false;
    std::string name_;

    std::weak_ptr<Layer> superlayer_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::unique_ptr<detail::LayerAnimations> animations_;

    // When this layer's drawing, and the order of its sublayers, last
    // changed: stamps of the tree's change counter, never shared by two
    // changes. A partial contents update is kept apart, with the part it
    // changed since a host last took it.
    std::uint64_t revision_;
    std::uint64_t sublayersRevision_;
    std::uint64_t contentsUpdate_ = 0;
    mutable std::uint64_t contentsDamageSince_ = 0;
    mutable std::vector<Rect> contentsDamage_;

    mutable Path roundedPath_;
    mutable Rect roundedPathBounds_;
    mutable double roundedPathRadius_ = -1;
};

}  // namespace kit
