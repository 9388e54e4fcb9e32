// A GTK 4 widget that is the window of a kit view tree: the tree fills the
// widget, the widget's scale factor is its backing scale, the frame clock
// drives its display links while the widget is mapped, and pointer and key
// events reach the views in y-up points. While every display link sleeps
// until a later frame and nothing animates, the frame clock rests and a
// timeout fires the links when the first is due.
// On X11, while nothing of GTK's is drawn over the widget and the picture is
// opaque, a frame's changed pixels go straight to the window without a GTK
// frame; GTK's tiles catch up when GTK next paints the window.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <memory>
#include <set>

#include "kit/graphics/Color.h"
#include "kit/gtk/FrameTiming.h"
#include "kit/gtk/TiledFrame.h"
#include "kit/gtk/X11FrameSender.h"
#include "kit/views/View.h"
#include "kit/views/ViewHost.h"

namespace kit {

class GtkViewHost;

class ViewHostWidget : public Gtk::Widget {
public:
    ViewHostWidget();
    ~ViewHostWidget() override;

    // The view shown. It is in a window (and hears viewDidMoveToWindow) while
    // the widget is in a GTK window, and leaves it when the widget does.
    void setContentView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& contentView() const { return content_; }
    // The host the views see as their window.
    std::shared_ptr<ViewHost> host() const;
    // What lies beneath the widget, where it is one colour: the picture is
    // drawn over it. Transparent unless set, and then only GTK shows the
    // picture, blended with what lies beneath: pixels sent straight to the
    // window would replace it.
    void setBackground(const Color& color);
    const Color& background() const { return background_; }

    // Frames that drew something so far (a frame whose tree did not change
    // draws nothing).
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    // Tiles of the picture, and how many the last frame renewed.
    int tileCount() const { return frame_.tileCount(); }
    int renewedTiles() const { return frame_.renewedTiles(); }
    // Frame-clock ticks and timeouts that fired the display links.
    std::uint64_t linkFrames() const { return linkFrames_; }
    // Frames whose pixels went straight to the window.
    std::uint64_t framesSent() const { return framesSent_; }
    // Times GTK's tiles caught up with the picture.
    std::uint64_t tileUpdates() const { return tileUpdates_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void root_vfunc() override;
    void unroot_vfunc() override;
    void on_map() override;
    void on_unmap() override;

private:
    friend class GtkViewHost;

    void updateTicking();
    void requestFrame();
    bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    // Fires the links and advances the layers for a frame shown at `target`.
    void step(double timestamp, double target);
    // Whether the links sleep past the frame after one shown at `target`;
    // if so, the timeout is set to wake a frame ahead of the first due.
    bool sleepsAfter(double target);
    void wake();
    void noteTreeMayHaveChanged();
    // Draws the picture at `time`; what changed waits for GTK's tiles.
    const PixelRegion& drawPicture(double time);
    // The time a frame drawn now shows.
    double pictureTime() const;
    // Draws a frame and sends what changed straight to the window, when it
    // can be: false, and nothing drawn, when GTK must show it.
    bool sendFrame();
    // Whether GTK shows the picture at its size and nothing of GTK's lies
    // over the widget; if so, where its top-left pixel is in the window.
    bool canSendToWindow(int& x, int& y);
    bool coveredByOtherWidgets() const;
    void dropSender();
    void watchRendering(bool watch);
    static gboolean renderingSurface(GSignalInvocationHint* hint, guint count, const GValue* values,
                                     gpointer self);
    void updateVisibility();
    void watchToplevel(bool watch);
    static void toplevelStateChanged(void* object, void* spec, void* self);

    bool handleEvent(const Glib::RefPtr<const Gdk::Event>& event);
    bool handlePointer(GdkEvent* event);
    bool handleKey(GdkEvent* event);
    Point widgetPoint(GdkEvent* event) const;

    std::shared_ptr<GtkViewHost> host_;
    TiledFrame frame_;
    // Pixels drawn since GTK's tiles were last renewed.
    PixelRegion unshown_;
    std::unique_ptr<X11FrameSender> sender_;
    GdkSurface* triedSurface_ = nullptr;  // only compared: the surface a sender was tried for
    // The sender's memory the picture is drawn in, while it is.
    std::uint8_t* lent_ = nullptr;
    int lentWidth_ = 0, lentHeight_ = 0;
    // GTK's surfaces about to paint are heard through a hook on their signal.
    unsigned renderSignal_ = 0;
    unsigned long renderHook_ = 0;
    bool stepping_ = false;
    std::shared_ptr<View> content_;
    Color background_ = Color::clear();
    guint tickId_ = 0;
    // Ready while the links sleep, and when the layers change meanwhile.
    GSource* wakeSource_ = nullptr;
    void* toplevel_ = nullptr;  // the watched GdkSurface, referenced while watched
    unsigned long stateHandler_ = 0;
    double lastTarget_ = 0;
    bool haveTarget_ = false;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t linkFrames_ = 0;
    std::uint64_t framesSent_ = 0;
    std::uint64_t tileUpdates_ = 0;

    ClickCounter clicks_;
    int buttonsDown_ = 0;
    std::set<unsigned> keysDown_;
};

}  // namespace kit
