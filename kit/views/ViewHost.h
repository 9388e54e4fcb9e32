// What a view tree is put into: a window of some host (GTK, X11, or a manual
// one in tests). The concrete host says how big the content is, its backing
// scale and whether it is on screen; it drives display links while on screen
// and feeds mouse and key events in y-up window points. Every host draws its
// frames the same way: drawFrame() keeps the window's picture between frames
// and redraws only the pixels that changed, which the host then shows. Held
// by std::shared_ptr. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/geometry/PixelRegion.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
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
    // The most pixels a picture of the content may have: a host with a
    // budget lowers the backing scale of a window larger than it and
    // stretches the picture over the window. None (the largest count) unless
    // the host says.
    virtual std::int64_t pixelBudget() const;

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
    // Calls every valid link that is due at `targetTimestamp` once. Hosts do
    // this once per display frame while the window is on screen.
    void fireDisplayLinks(double timestamp, double targetTimestamp);
    // The earliest media time a frame must show at for the window to stay
    // current: minus infinity while an animation runs or a link wants every
    // frame, the first time a link asked for while all of them sleep, plus
    // infinity with neither links nor animations. Drawing what already
    // changed is not counted (needsFrame() says that).
    double nextFrameTime() const;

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

    // --- frames: the one path of every host ---------------------------------------
    // Hosts show 60 frames a second.
    static constexpr double frameInterval = 1.0 / 60;

    // Whether a frame drawn now could look different from the last one: the
    // tree asked for layout or display, a layer changed or is animating, or
    // the kept picture is missing or of another size.
    bool needsFrame() const;
    // Brings the kept picture up to date with the content at media time
    // `time` (presented values): lays out, redraws stale backing stores, then
    // draws only where the picture changed since the last frame. Returns
    // those pixels; when it is empty nothing was drawn. A new size, scale or
    // content view, or a picture that was lost, damages all of it.
    const PixelRegion& drawFrame(double time);
    // Draws only the given pixels of the kept picture (rows from the top), as
    // a frame at media time `time` makes them, after layout and backing
    // stores, and returns them in that order as premultiplied ARGB32 words:
    // a look at the next frame for a fraction of its cost. The next frame
    // draws the whole picture. Empty when there is no picture, a pixel lies
    // outside it, or a stop is pending.
    struct PixelPosition {
        int x = 0;
        int y = 0;
        friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
    };
    std::vector<std::uint32_t> drawFramePixels(double time, const std::vector<PixelPosition>& pixels);

    // The kept picture: contentSize() x backingScaleFactor() pixels, rounded;
    // premultiplied ARGB32 in rows from the top (Cairo's layout, which on
    // little-endian machines is also a 24-bit TrueColor X image's).
    struct FramePixels {
        const std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
    };
    FramePixels framePixels() const;
    // A copy of the kept picture.
    Image frameImage() const;
    // The size of the picture the next frame draws: contentSize() x
    // backingScaleFactor(), rounded; 0 x 0 when no picture can be made.
    PixelRect framePixelBounds() const;

    // A stop is pending (see setStopFlag()): the frame being drawn is given up.
    bool stopRequested() const { return stopFlag_ && stopFlag_->load(std::memory_order_relaxed); }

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
    // A frame is about to change pixels of the kept picture: a host whose
    // display server may still be reading them waits for it here, and a
    // frame that changes none waits for nothing.
    virtual void willChangeFramePixels();

    // Memory the host keeps alive for the kept picture (shared with a display
    // server), `width` x `height` pixels with `stride` bytes a row; the
    // picture uses it while it has that size, and its own memory otherwise.
    // Null returns to its own memory. Either way the next frame draws all.
    void setFrameMemory(std::uint8_t* data, int width, int height, int stride);
    // What shows where the content draws nothing: transparent unless set.
    void setFrameBackground(const Color& color);
    // A flag, set from a signal handler say, that stops a frame between its
    // parts (views drawn, layers rendered): drawFrame() then returns nothing,
    // and the next frame draws the whole picture. Null for none.
    void setStopFlag(const std::atomic<bool>* flag) { stopFlag_ = flag; }

private:
    friend class DisplayLink;
    friend class View;

    void forEachView(void (View::*hook)());
    // Notes that the next frame must be drawn, then tells the concrete host.
    void contentChanged();
    // Ends a frame stopped halfway: nothing changed, all to draw next time.
    const PixelRegion& giveUpFrame();
    struct Frame;
    std::unique_ptr<Frame> frame_;

    std::shared_ptr<View> contentView_;
    std::weak_ptr<View> firstResponder_;
    std::weak_ptr<View> mouseTarget_;
    std::vector<std::weak_ptr<DisplayLink>> links_;
    const std::atomic<bool>* stopFlag_ = nullptr;
};

}  // namespace kit
