// A GTK 4 widget that shows one face and keeps it current: at the moments of
// the face's tick schedule (GLib timers, following the wall clock and the time
// zone within a second when either is changed) or at every display frame (the
// frame clock), as its ClockFaceView decides from moment to moment, with the
// turn between two fixed themes ended by a timer of its own.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "faces/ClockFaceView.h"
#include "faces/ClockTickTimer.h"
#include "kit/foundation/Date.h"
#include "kit/gtk/TiledFrame.h"

namespace tindrel {

class ClockFaceWidget : public Gtk::Widget {
public:
    // `wallClock` tells the moments the face shows; the timers run on the
    // system's monotonic clock.
    explicit ClockFaceWidget(ClockFaceView view,
                             ClockTickTimer::WallClock wallClock = ClockTickTimer::systemWallClock());
    ~ClockFaceWidget() override;

    const ClockFaceView& view() const { return view_; }
    // A fixed theme, or the automatic one when absent; between two fixed
    // themes the face cross-fades.
    void setTheme(std::optional<Theme> theme);
    // The dimmed always-on state: no second hands, no fades, and redrawn
    // once a minute.
    void setLuminanceReduced(bool reduced);

    // Frames the face drew, and the moment the last one showed.
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    kit::Date shownDate() const { return shownDate_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;
    void on_unmap() override;

private:
    // Stops what runs and starts what the view's schedule now asks for.
    void reschedule();
    void stopSchedule();
    void startTicks();
    void waitForNextEntry();
    bool entryDue();
    bool frame(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void show(kit::Date date);
    void endTurn();

    ClockFaceView view_;
    ClockTickTimer::WallClock wallClock_;
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    // The face's picture at the widget's pixel size, cut into tiles for GTK.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> canvas_;
    kit::TiledFrame frame_;
    kit::Date shownDate_;
    bool needsFrame_ = true;
    std::uint64_t framesDrawn_ = 0;

    std::optional<ClockTickTimer> ticks_;
    sigc::connection entryTimer_;
    guint frameTick_ = 0;
    // The moment of the running turn, while its timer waits.
    std::optional<kit::Date> turnStartedAt_;
    sigc::connection turnTimer_;
};

}  // namespace tindrel
