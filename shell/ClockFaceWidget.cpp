#include "shell/ClockFaceWidget.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/CairoContext.h"
#include "kit/gtk/FrameTiming.h"

namespace tindrel {

ClockFaceWidget::ClockFaceWidget(ClockFaceView view, ClockTickTimer::WallClock wallClock)
    : Glib::ObjectBase("TindrelClockFaceWidget"),
      view_(std::move(view)),
      wallClock_(std::move(wallClock)),
      shownDate_(wallClock_()) {
    set_overflow(Gtk::Overflow::HIDDEN);
    property_scale_factor().signal_changed().connect([this] {
        view_.displayScale = get_scale_factor();
        needsFrame_ = true;
        queue_draw();
    });
}

ClockFaceWidget::~ClockFaceWidget() {
    // The timers' slots die with the widget (it is trackable); only the
    // frame clock's callback is GTK's to drop.
    entryTimer_.disconnect();
    turnTimer_.disconnect();
}

void ClockFaceWidget::setTheme(std::optional<Theme> theme) {
    const kit::Date now = wallClock_();
    if (view_.setTheme(theme, now)) {
        // A later change replaces the turn; its own timer ends it.
        turnTimer_.disconnect();
        turnStartedAt_ = now;
        turnTimer_ = Glib::signal_timeout().connect(
            [this] {
                endTurn();
                return false;
            },
            static_cast<unsigned>(std::lround(ClockFaceView::turnHold * 1000)));
    }
    reschedule();
}

void ClockFaceWidget::endTurn() {
    turnTimer_.disconnect();
    if (!turnStartedAt_) return;
    const kit::Date at = *turnStartedAt_;
    turnStartedAt_.reset();
    view_.endTurn(at);
    reschedule();
}

void ClockFaceWidget::setLuminanceReduced(bool reduced) {
    if (view_.isLuminanceReduced == reduced) return;
    view_.isLuminanceReduced = reduced;
    reschedule();
}

// --- size ------------------------------------------------------------------------------

Gtk::SizeRequestMode ClockFaceWidget::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ClockFaceWidget::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                    int& naturalBaseline) const {
    // The face takes whatever it is given; owners set a size request.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
}

void ClockFaceWidget::size_allocate_vfunc(int, int, int) {
    needsFrame_ = true;
    queue_draw();
}

// --- schedules -------------------------------------------------------------------------

void ClockFaceWidget::on_map() {
    Gtk::Widget::on_map();
    view_.displayScale = get_scale_factor();
    reschedule();
}

void ClockFaceWidget::on_unmap() {
    Gtk::Widget::on_unmap();
    stopSchedule();
    // A turn no longer waited for ends at once.
    endTurn();
}

void ClockFaceWidget::stopSchedule() {
    entryTimer_.disconnect();
    ticks_.reset();
    if (frameTick_ != 0) remove_tick_callback(frameTick_);
    frameTick_ = 0;
}

void ClockFaceWidget::reschedule() {
    stopSchedule();
    if (!get_mapped()) return;
    if (view_.schedule() == ClockFaceView::Schedule::everyFrame) {
        frameTick_ = add_tick_callback(sigc::mem_fun(*this, &ClockFaceWidget::frame));
    } else {
        startTicks();
    }
}

void ClockFaceWidget::startTicks() {
    // On the clock GLib's timers run on.
    ticks_.emplace(view_.tickMode(), kit::Calendar::current(), wallClock_,
                   [] { return static_cast<double>(g_get_monotonic_time()) / 1e6; });
    show(ticks_->shown());
    waitForNextEntry();
}

void ClockFaceWidget::waitForNextEntry() {
    const auto ms = static_cast<unsigned>(std::ceil(ticks_->wait() * 1000));
    entryTimer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &ClockFaceWidget::entryDue), ms);
}

bool ClockFaceWidget::entryDue() {
    // A look at the clocks between entries draws only when it found the
    // clock set or a new time zone.
    if (const std::optional<kit::Date> entry = ticks_->wake()) show(*entry);
    waitForNextEntry();
    return false;
}

bool ClockFaceWidget::frame(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    GdkFrameClock* frameClock = clock->gobj();
    const std::int64_t frameTime = gdk_frame_clock_get_frame_time(frameClock);
    std::int64_t refreshInterval = 0;
    std::int64_t predicted = 0;
    gdk_frame_clock_get_refresh_info(frameClock, frameTime, &refreshInterval, nullptr);
    if (GdkFrameTimings* timings = gdk_frame_clock_get_current_timings(frameClock))
        predicted = gdk_frame_timings_get_predicted_presentation_time(timings);
    // The wall-clock moment at which this frame will be seen.
    const std::int64_t target = kit::FrameTiming::targetTime(frameTime, predicted, refreshInterval);
    show(wallClock_().adding(static_cast<double>(target - g_get_monotonic_time()) / 1e6));
    return true;
}

void ClockFaceWidget::show(kit::Date date) {
    shownDate_ = date;
    needsFrame_ = true;
    queue_draw();
}

// --- drawing ---------------------------------------------------------------------------

void ClockFaceWidget::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int width = get_width();
    const int height = get_height();
    const int scale = std::max(1, get_scale_factor());
    const kit::Size size(width, height);
    if (width <= 0 || height <= 0) return;
    if (!ClockFaceView::isDrawable(size, scale)) {
        // Too large for a picture: the moment's background alone.
        const Theme::Color c = view_.background(shownDate_);
        const GdkRGBA rgba{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                           1};
        const graphene_rect_t bounds =
            GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        gtk_snapshot_append_color(snapshot->gobj(), &rgba, &bounds);
        return;
    }
    // GTK asks for snapshots for reasons of its own too; the face draws only
    // for a new moment or a new size.
    if (needsFrame_ || frame_.isEmpty() || frame_.width() != width * scale ||
        frame_.height() != height * scale) {
        const int pixelWidth = width * scale, pixelHeight = height * scale;
        if (!canvas_ || cairo_image_surface_get_width(canvas_.get()) != pixelWidth ||
            cairo_image_surface_get_height(canvas_.get()) != pixelHeight)
            canvas_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
        cairo_t* cr = cairo_create(canvas_.get());
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        {
            const std::unique_ptr<kit::Context> context = kit::makeCairoContext(cr, size, scale);
            view_.displayScale = scale;
            view_.draw(*context, size, shownDate_);
        }
        cairo_destroy(cr);
        cairo_surface_flush(canvas_.get());
        // A face draws its whole picture each time: every tile may be new,
        // and those whose pixels did not change keep their nodes.
        frame_.update(cairo_image_surface_get_data(canvas_.get()), pixelWidth, pixelHeight,
                      cairo_image_surface_get_stride(canvas_.get()), scale,
                      kit::PixelRegion(kit::PixelRect{0, 0, pixelWidth, pixelHeight}));
        needsFrame_ = false;
        ++framesDrawn_;
    }
    frame_.append(snapshot->gobj());
}

}  // namespace tindrel
