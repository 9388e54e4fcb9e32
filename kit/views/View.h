// A rectangle of a window's content in a y-up view tree, backed by a Layer.
// Layer style: a subclass builds sublayers under layer() and places them in
// layout(). Draw style: a subclass returns true from wantsDraw() and paints in
// draw(); the picture is kept as the layer's contents (at the backing scale)
// until setNeedsDisplay(), a resize or a backing-scale change.
//
// Subview layers are sublayers of this view's layer, ordered among themselves
// as the subviews are; layers a view adds itself go where it puts them
// (addSublayer puts them above the subview layers present at that moment).
// Held by std::shared_ptr; a view knows its superview and window weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/layers/Layer.h"
#include "kit/views/DisplayLink.h"
#include "kit/views/Events.h"

namespace kit {

class BitmapContext;
class Context;
class ViewHost;

// Which parts of a subview's frame take up a change of its superview's size
// (y up: minY is the bottom margin). A change along an axis is shared evenly
// among the flexible parts of that axis.
struct Autoresizing {
    static constexpr unsigned none = 0;
    static constexpr unsigned flexibleMinX = 1;  // left margin
    static constexpr unsigned flexibleWidth = 2;
    static constexpr unsigned flexibleMaxX = 4;  // right margin
    static constexpr unsigned flexibleMinY = 8;  // bottom margin
    static constexpr unsigned flexibleHeight = 16;
    static constexpr unsigned flexibleMaxY = 32;  // top margin
};

// The frame a subview with `mask` gets when its superview goes from oldSize
// to newSize. Sizes never drop below zero.
Rect autoresizedFrame(const Rect& frame, unsigned mask, Size oldSize, Size newSize);

class View : public std::enable_shared_from_this<View> {
public:
    // A view with a plain layer, or with the given one (its anchor point is set
    // to the bottom-left corner, as the view tree places layers by their frames).
    View();
    explicit View(std::shared_ptr<Layer> layer);
    static std::shared_ptr<View> make(const Rect& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- geometry --------------------------------------------------------------
    // In the superview's coordinates. A size change lays the subviews out by
    // their autoresizing masks and marks this view as needing layout.
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin);
    void setFrameSize(Size size);
    // Own coordinates: the frame's size at boundsOrigin (no scaling).
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    void setBoundsOrigin(Point origin);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    // --- the tree --------------------------------------------------------------
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Puts the view on top of the subviews (or at `index`), taking it out of
    // its old superview first. A view cannot become its own descendant.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeFromSuperview();
    bool isDescendantOf(const View& ancestor) const;

    const std::shared_ptr<Layer>& layer() const { return layer_; }
    // The host window this view is shown in, if any.
    std::shared_ptr<ViewHost> window() const { return window_.lock(); }
    // Pixels per point for bitmaps and layer contents: the window's, else 2.
    double backingScaleFactor() const;

    // --- layout ----------------------------------------------------------------
    // Places subviews and sublayers for the current bounds. Runs from
    // layoutIfNeeded() after setNeedsLayout() (or a size change).
    virtual void layout();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the pending layouts of this view and then of its subviews.
    void layoutIfNeeded();

    // --- drawing ---------------------------------------------------------------
    // True for draw-style views.
    virtual bool wantsDraw() const;
    // True for a draw-style view that paints every pixel of what it is asked
    // to redraw: its backing store is then not cleared first.
    virtual bool isOpaque() const;
    // Paints in bounds coordinates; `dirty` is the part asked to be redrawn
    // (drawing elsewhere is clipped away).
    virtual void draw(Context& context, const Rect& dirty);
    void setNeedsDisplay();
    void setNeedsDisplay(const Rect& dirty);
    // Asks for several parts (in bounds coordinates) to be redrawn: draw()
    // gets their union, and while partsBeingDrawn() names them it must leave
    // the pixels between them as they are (paint its background part by
    // part, its ink only inside them); the layer then reports only the parts
    // as changed, and hosts composite and send only those. A plain request
    // in the same frame, or a redraw of all of the view, redraws the union.
    void setNeedsDisplay(const std::vector<Rect>& parts);
    // `rect` (bounds coordinates) grown to whole backing pixels with
    // `sparePixels` more on every side: a redraw of it draws everything
    // inside with its antialiasing, as a whole redraw draws it.
    Rect onWholePixels(const Rect& rect, int sparePixels = 1) const;
    // During draw(): `paint` draws the whole view into a bitmap of its own
    // covering `part` and a few device pixels around it, on the same pixel
    // grid, and only `part` is copied into `context`. Cairo rounds an
    // antialiased edge a level apart where it meets the edge of a clip or of
    // the target; painted so, the part comes out as a whole redraw draws it.
    void drawPartApart(Context& context, const Rect& part, const std::function<void(Context&)>& paint) const;
    // During draw(): the parts it redraws when it redraws parts alone, else empty.
    const std::vector<Rect>& partsBeingDrawn() const { return partsBeingDrawn_; }
    // During draw() of less than all of the view: where it changed pixels
    // (bounds coordinates), when it knows that to be less than it was asked
    // to redraw. The layer then reports only these parts of what was asked
    // as changed; none, when nothing changed.
    void setPartsChanged(std::vector<Rect> parts) { partsChanged_ = std::move(parts); }
    bool needsDisplay() const { return needsDisplay_; }
    // Layout of this subtree, then a redraw of every stale backing store in it.
    void displayIfNeeded();

    // --- hooks -----------------------------------------------------------------
    // After this view (with its subtree) entered or left a window; window()
    // already gives the new one. Parents hear before their subviews.
    virtual void viewDidMoveToWindow();
    // After entering a window and whenever the window's backing scale changes.
    virtual void viewDidChangeBackingProperties();
    // After the window was shown, hidden, covered or uncovered.
    virtual void windowVisibilityDidChange();

    // --- events ----------------------------------------------------------------
    // The deepest visible view under a point given in the superview's
    // coordinates, later subviews first; null when the point is outside.
    virtual std::shared_ptr<View> hitTest(Point pointInSuperview);
    // Key events go to the first responder; a click makes a view that accepts
    // it the first responder.
    virtual bool acceptsFirstResponder() const;
    // Whether a click that activates the window also acts on the view.
    virtual bool acceptsFirstMouse() const;
    // Unhandled events pass up to the superview (with the location converted).
    virtual void mouseDown(const MouseEvent& event);
    virtual void mouseDragged(const MouseEvent& event);
    virtual void mouseUp(const MouseEvent& event);
    virtual void mouseMoved(const MouseEvent& event);
    virtual void keyDown(const KeyEvent& event);
    virtual void keyUp(const KeyEvent& event);

    // Points and rects between this view's coordinates and another view's of
    // the same tree; null stands for the window (the root's superview space).
    Point convertFrom(Point point, const View* view) const;
    Point convertTo(Point point, const View* view) const;
    Rect convertFrom(const Rect& rect, const View* view) const;
    Rect convertTo(const Rect& rect, const View* view) const;

    // A display link of this view's window calling `callback` every frame;
    // null when the view has no window.
    std::shared_ptr<DisplayLink> displayLink(DisplayLink::Callback callback);

private:
    friend class ViewHost;

    void syncLayerGeometry();
    void resizeSubviews(Size oldSize);
    void detachFromSuperview();
    void moveToWindow(const std::weak_ptr<ViewHost>& window);
    void collectSubtree(std::vector<std::shared_ptr<View>>& out);
    void displaySubtree();
    void updateBackingStore();
    Point toWindow(Point p) const;
    Point fromWindow(Point p) const;
    void notifyHostNeedsDisplay() const;
    void clearDirty();

    std::shared_ptr<Layer> layer_;
    Rect frame_;
    Point boundsOrigin_;
    unsigned autoresizingMask_ = Autoresizing::none;
    bool autoresizesSubviews_ = true;
    bool hidden_ = false;
    bool needsLayout_ = false;
    bool needsDisplay_ = true;
    Rect dirty_ = Rect::null();
    // The parts asked for since the last redraw while only parts were asked.
    std::vector<Rect> dirtyParts_;
    bool dirtyAsParts_ = false;
    std::vector<Rect> partsBeingDrawn_;
    std::optional<std::vector<Rect>> partsChanged_;

    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewHost> window_;

    // The draw-style backing store, reused while size and scale stay. The
    // layer shows it without a copy; a redraw draws over it in place when
    // only the layer holds the picture, and into a second buffer when anyone
    // else may still look at it.
    std::unique_ptr<BitmapContext> backing_;
    std::unique_ptr<BitmapContext> spare_;
    Size backingSize_;
    double backingScale_ = 0;
    // Which redraw each buffer holds the picture of, and what the last redraw
    // changed (in bounds coordinates).
    std::uint64_t pictures_ = 0;
    std::uint64_t backingPicture_ = 0;
    std::uint64_t sparePicture_ = 0;
    Rect lastDirty_ = Rect::null();
};

}  // namespace kit
