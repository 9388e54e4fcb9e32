// What a view tree is put into: a window of some host (GTK, X11, or a manual
// one in tests). The concrete host says how big the content is, its backing
// scale and whether it is on screen; it drives display links while on screen,
// feeds mouse and key events in y-up window points, and draws the content
// with drawContent(). Held by std::shared_ptr. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/layers/Render.h"
#include "kit/views/DisplayLink.h"
#include "kit/views/Events.h"

namespace kit {

class Context;
class View;

enum class MouseEventType { down, dragged, up, moved };
enum class KeyEventType { down, up };

class ViewHost : public std::enable_shared_from_this<ViewHost> {
public:
    virtual ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    // --- what the concrete host tells ------------------------------------------
    virtual Size contentSize() const = 0;
    virtual double backingScaleFactor() const = 0;
    // Shown and not fully covered.
    virtual bool isVisible() const = 0;

    // --- the view tree ---------------------------------------------------------
    // The root view, framed to (0, 0, contentSize()). The old root leaves the
    // window; the new one enters it (after leaving its old superview).
    void setContentView(const std::shared_ptr<View>& view);
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    std::shared_ptr<View> firstResponder() const;
    // False (and nothing changes) unless the view is in this window and accepts.
    bool makeFirstResponder(const std::shared_ptr<View>& view);

    // --- display links ---------------------------------------------------------
    std::shared_ptr<DisplayLink> makeDisplayLink(DisplayLink::Callback callback);
    // Whether any link is waiting for frames.
    bool hasDisplayLinks() const;
    // Calls every valid link once. Hosts do this once per display frame while
    // the window is on screen.
    void fireDisplayLinks(double timestamp, double targetTimestamp);

    // --- events (locations in window points, y up) ------------------------------
    // Down goes to the view hit; dragged and up go to the view that took the
    // down; moved goes to the view under the pointer.
    void sendMouseEvent(MouseEventType type, MouseEvent event);
    // To the first responder, else to the content view.
    void sendKeyEvent(KeyEventType type, const KeyEvent& event);

    // --- drawing ---------------------------------------------------------------
    // Lays out and redraws stale backing stores of the content, then renders
    // its layer tree into `context`, whose user space is the window's.
    void drawContent(Context& context, const RenderMode& mode);

protected:
    ViewHost();
    // For concrete hosts to call when the matching property changed.
    void contentSizeDidChange();
    void backingScaleFactorDidChange();
    void visibilityDidChange();
    // A link was made or invalidated: start or stop the frame source.
    virtual void displayLinksDidChange();
    // Something in the tree asked for layout or display: schedule a frame.
    virtual void contentNeedsDisplay();

private:
    friend class DisplayLink;
    friend class View;

    void forEachView(void (View::*hook)());

    std::shared_ptr<View> contentView_;
    std::weak_ptr<View> firstResponder_;
    std::weak_ptr<View> mouseTarget_;
    std::vector<std::weak_ptr<DisplayLink>> links_;
};

}  // namespace kit
