#include "kit/gtk/ViewHostWidget.h"

#include <gdkmm/frameclock.h>
#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

#include "kit/foundation/MediaTime.h"
#include "kit/layers/LayerTree.h"

namespace kit {

// The ViewHost side of the widget. The widget owns it; views may keep it
// alive longer (they hold their window), so the widget clears `widget_` when
// it goes and the host then behaves as a window that is gone.
class GtkViewHost final : public ViewHost {
public:
    explicit GtkViewHost(ViewHostWidget* widget) : widget_(widget) {}

    Size contentSize() const override { return size_; }
    double backingScaleFactor() const override { return scale_; }
    bool isVisible() const override { return visible_; }

    void setSize(Size size) {
        if (size == size_) return;
        size_ = size;
        contentSizeDidChange();
    }
    void setScale(double scale) {
        if (scale == scale_) return;
        scale_ = scale;
        backingScaleFactorDidChange();
    }
    void setVisible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        visibilityDidChange();
    }
    void detach() { widget_ = nullptr; }
    void setBackground(const Color& color) { setFrameBackground(color); }
    // Memory shared with the display server for the picture, or null to
    // return to the host's own.
    void lendFrameMemory(std::uint8_t* data, int width, int height, int stride) {
        setFrameMemory(data, width, height, stride);
    }

protected:
    void displayLinksDidChange() override {
        if (widget_) widget_->updateTicking();
    }
    void contentNeedsDisplay() override {
        if (widget_) widget_->requestFrame();
    }
    void willChangeFramePixels() override {
        // The picture may be the memory the server reads the last one from.
        if (widget_ && widget_->sender_) widget_->sender_->awaitServer();
    }

private:
    ViewHostWidget* widget_;  // cleared by the widget's destructor
    Size size_;
    double scale_ = 1;
    bool visible_ = false;
};

namespace {

unsigned modifiersOf(GdkModifierType state) {
    unsigned modifiers = 0;
    if (state & GDK_SHIFT_MASK) modifiers |= Modifiers::shift;
    if (state & GDK_CONTROL_MASK) modifiers |= Modifiers::control;
    if (state & GDK_ALT_MASK) modifiers |= Modifiers::option;
    if (state & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= Modifiers::command;
    return modifiers;
}

// The timeout the widget sleeps on while its links sleep: ready at its ready
// time, and at once when layers change meanwhile (a timer or a notification
// changed them), so that what they start is shown at the display's pace.
struct WakeSource {
    GSource source;
    std::uint64_t generation;  // of the layers when last drawn or put to sleep
};

WakeSource& wakeSourceOf(GSource* source) {
    return *reinterpret_cast<WakeSource*>(source);
}

gboolean prepareWake(GSource* source, gint* timeout) noexcept {
    *timeout = -1;
    return g_source_get_ready_time(source) >= 0 && LayerTree::generation() != wakeSourceOf(source).generation;
}

gboolean dispatchWake(GSource*, GSourceFunc callback, gpointer data) noexcept {
    return callback ? callback(data) : G_SOURCE_REMOVE;
}

GSourceFuncs wakeSourceFuncs = {prepareWake, nullptr, dispatchWake, nullptr, nullptr, nullptr};

// The longest the widget sleeps (seconds), whatever its links ask: one that
// asks for no frame at all still has the tree looked at now and then.
constexpr double kLongestSleep = 60;

MouseButton buttonOf(guint button) {
    switch (button) {
        case GDK_BUTTON_SECONDARY:
            return MouseButton::right;
        case GDK_BUTTON_MIDDLE:
            return MouseButton::middle;
        default:
            return MouseButton::left;
    }
}

}  // namespace

ViewHostWidget::ViewHostWidget() : Glib::ObjectBase("KitViewHostWidget") {
    host_ = std::make_shared<GtkViewHost>(this);
    set_focusable(true);
    set_overflow(Gtk::Overflow::HIDDEN);
    auto events = Gtk::EventControllerLegacy::create();
    events->signal_event().connect(sigc::mem_fun(*this, &ViewHostWidget::handleEvent), false);
    add_controller(events);
    property_scale_factor().signal_changed().connect([this] { host_->setScale(get_scale_factor()); });
    // Destroyed with the widget, so the callback's widget outlives it.
    wakeSource_ = g_source_new(&wakeSourceFuncs, sizeof(WakeSource));
    wakeSourceOf(wakeSource_).generation = 0;
    g_source_set_callback(
        wakeSource_,
        [](gpointer self) noexcept -> gboolean {
            static_cast<ViewHostWidget*>(self)->wake();
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(wakeSource_, nullptr);
}

ViewHostWidget::~ViewHostWidget() {
    // GTK drops the tick callback with the widget; unmapping removed it anyway.
    watchRendering(false);
    dropSender();
    g_source_destroy(wakeSource_);
    g_source_unref(wakeSource_);
    watchToplevel(false);
    // Detached first: the views leaving the window must not reach back into
    // a widget that is being destroyed.
    host_->detach();
    host_->setContentView(nullptr);
}

std::shared_ptr<ViewHost> ViewHostWidget::host() const {
    return host_;
}

void ViewHostWidget::setContentView(std::shared_ptr<View> view) {
    content_ = std::move(view);
    if (get_root() != nullptr) host_->setContentView(content_);
    requestFrame();
}

void ViewHostWidget::setBackground(const Color& color) {
    if (color == background_) return;
    background_ = color;
    host_->setBackground(color);
    requestFrame();
}

// --- size, scale and placement ------------------------------------------------------

Gtk::SizeRequestMode ViewHostWidget::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ViewHostWidget::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
    // The view tree takes whatever it is given; owners set a size request.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
}

void ViewHostWidget::size_allocate_vfunc(int width, int height, int) {
    host_->setSize(Size(width, height));
    // A picture of a new size is shown by GTK first.
    queue_draw();
    requestFrame();
}

void ViewHostWidget::root_vfunc() {
    Gtk::Widget::root_vfunc();
    host_->setScale(get_scale_factor());
    host_->setSize(Size(get_width(), get_height()));
    host_->setContentView(content_);
}

void ViewHostWidget::unroot_vfunc() {
    host_->setContentView(nullptr);
    Gtk::Widget::unroot_vfunc();
}

void ViewHostWidget::on_map() {
    Gtk::Widget::on_map();
    watchToplevel(true);
    watchRendering(true);
    updateVisibility();
    queue_draw();
    updateTicking();
}

void ViewHostWidget::on_unmap() {
    if (tickId_ != 0) remove_tick_callback(tickId_);
    tickId_ = 0;
    g_source_set_ready_time(wakeSource_, -1);
    watchToplevel(false);
    watchRendering(false);
    dropSender();
    triedSurface_ = nullptr;
    Gtk::Widget::on_unmap();
    host_->setVisible(false);
}

// --- visibility ------------------------------------------------------------------------

void ViewHostWidget::watchToplevel(bool watch) {
    if (toplevel_ != nullptr) {
        g_signal_handler_disconnect(toplevel_, stateHandler_);
        g_object_unref(toplevel_);
        toplevel_ = nullptr;
        stateHandler_ = 0;
    }
    if (!watch) return;
    GtkNative* native = gtk_widget_get_native(gobj());
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
    toplevel_ = g_object_ref(surface);
    stateHandler_ =
        g_signal_connect(surface, "notify::state", G_CALLBACK(&ViewHostWidget::toplevelStateChanged), this);
}

void ViewHostWidget::toplevelStateChanged(void*, void*, void* self) {
    static_cast<ViewHostWidget*>(self)->updateVisibility();
}

void ViewHostWidget::updateVisibility() {
    bool visible = get_mapped();
    // X11 has no occlusion reports; a minimized window is the covered case
    // GDK can tell.
    if (visible && toplevel_ != nullptr)
        visible = (gdk_toplevel_get_state(GDK_TOPLEVEL(toplevel_)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
    host_->setVisible(visible);
    if (visible) requestFrame();
}

// --- frames ----------------------------------------------------------------------------

void ViewHostWidget::requestFrame() {
    // A frame about to be stepped, or the next tick's when the picture goes
    // straight to the window, draws it; GTK is asked only if it must show it.
    if (!stepping_ && !(tickId_ != 0 && sender_)) queue_draw();
    updateTicking();
}

void ViewHostWidget::updateTicking() {
    if (!get_mapped() || tickId_ != 0) return;
    if (!host_->hasDisplayLinks() && !LayerTree::isAnimating()) {
        g_source_set_ready_time(wakeSource_, -1);
        return;
    }
    if (sleepsAfter(MediaTime::now())) return;
    g_source_set_ready_time(wakeSource_, -1);
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &ViewHostWidget::tick));
}

bool ViewHostWidget::sleepsAfter(double target) {
    if (!host_->hasDisplayLinks()) return false;
    const double next = host_->nextFrameTime();
    // The next frame shows about a frame after this one.
    if (!(next > target + ViewHost::frameInterval)) return false;
    // Woken a frame ahead, as the frame clock would have ticked for it.
    const double lead = std::min(next - ViewHost::frameInterval - MediaTime::now(), kLongestSleep);
    wakeSourceOf(wakeSource_).generation = LayerTree::generation();
    g_source_set_ready_time(wakeSource_,
                            g_get_monotonic_time() + static_cast<std::int64_t>(std::ceil(lead * 1e6)));
    return true;
}

void ViewHostWidget::wake() {
    g_source_set_ready_time(wakeSource_, -1);
    if (!get_mapped()) return;
    // A frame of the widget's own; the frame clock paints only what changed.
    const double now = MediaTime::now();
    step(now, now + ViewHost::frameInterval);
    noteTreeMayHaveChanged();
}

void ViewHostWidget::step(double timestamp, double target) {
    stepping_ = true;
    if (host_->isVisible()) {
        ++linkFrames_;
        host_->fireDisplayLinks(timestamp, target);
    }
    LayerTree::advance(target);
    stepping_ = false;
    lastTarget_ = target;
    haveTarget_ = true;
}

bool ViewHostWidget::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    GdkFrameClock* frameClock = clock->gobj();
    const std::int64_t frameTime = gdk_frame_clock_get_frame_time(frameClock);
    std::int64_t refreshInterval = 0;
    std::int64_t predicted = 0;
    gdk_frame_clock_get_refresh_info(frameClock, frameTime, &refreshInterval, nullptr);
    if (GdkFrameTimings* timings = gdk_frame_clock_get_current_timings(frameClock))
        predicted = gdk_frame_timings_get_predicted_presentation_time(timings);
    const std::int64_t monotonicNow = g_get_monotonic_time();
    const double mediaNow = MediaTime::now();
    const double timestamp = FrameTiming::mediaTime(frameTime, monotonicNow, mediaNow);
    const double target = FrameTiming::mediaTime(
        FrameTiming::targetTime(frameTime, predicted, refreshInterval), monotonicNow, mediaNow);

    step(timestamp, target);
    noteTreeMayHaveChanged();

    const bool keep = (host_->hasDisplayLinks() || LayerTree::isAnimating()) && !sleepsAfter(target);
    if (!keep) tickId_ = 0;
    return keep;
}

void ViewHostWidget::noteTreeMayHaveChanged() {
    // A tree that did not change would give GTK the same tiles again.
    if (host_->needsFrame() && !sendFrame()) queue_draw();
    updateTicking();
}

double ViewHostWidget::pictureTime() const {
    return haveTarget_ && tickId_ != 0 ? lastTarget_ : MediaTime::now();
}

const PixelRegion& ViewHostWidget::drawPicture(double time) {
    const PixelRegion& damage = host_->drawFrame(time);
    // What is drawn now does not wake a sleeping widget.
    wakeSourceOf(wakeSource_).generation = LayerTree::generation();
    unshown_.add(damage);
    if (!damage.isEmpty()) ++framesDrawn_;
    return damage;
}

bool ViewHostWidget::sendFrame() {
    int x = 0, y = 0;
    if (!canSendToWindow(x, y)) return false;
    const PixelRegion& damage = drawPicture(pictureTime());
    if (damage.isEmpty()) return true;
    const ViewHost::FramePixels pixels = host_->framePixels();
    sender_->send(pixels.data, pixels.width, pixels.height, pixels.stride, damage.rects(), x, y);
    ++framesSent_;
    return true;
}

bool ViewHostWidget::canSendToWindow(int& x, int& y) {
    if (!get_mapped() || !host_->isVisible() || !host_->contentView() || renderHook_ == 0) return false;
    // Only an opaque picture shows on its own what GTK shows.
    if (background_.alpha < 1) return false;
    GtkNative* native = gtk_widget_get_native(gobj());
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr) return false;
    if (!sender_ || sender_->surface() != surface) {
        dropSender();
        // A window that cannot take the picture as it is is not asked again.
        if (triedSurface_ == surface) return false;
        triedSurface_ = surface;
        sender_ = X11FrameSender::open(surface);
        if (!sender_) return false;
    }
    // GTK must have shown the picture at this size: its tiles stand in for
    // whatever GTK paints over later.
    const int scale = std::max(1, get_scale_factor());
    const int width = get_width(), height = get_height();
    const PixelRect bounds = host_->framePixelBounds();
    if (frame_.isEmpty() || bounds.width != width * scale || bounds.height != height * scale ||
        frame_.width() != bounds.width || frame_.height() != bounds.height)
        return false;
    if (coveredByOtherWidgets()) return false;
    // Placed on whole pixels, unscaled and unturned, as GTK would draw it.
    graphene_rect_t placed;
    if (!gtk_widget_compute_bounds(gobj(), GTK_WIDGET(native), &placed)) return false;
    if (placed.size.width != static_cast<float>(width) || placed.size.height != static_cast<float>(height))
        return false;
    double nx = 0, ny = 0;
    gtk_native_get_surface_transform(native, &nx, &ny);
    const double left = placed.origin.x + nx, top = placed.origin.y + ny;
    if (left != std::floor(left) || top != std::floor(top)) return false;
    x = static_cast<int>(left) * scale;
    y = static_cast<int>(top) * scale;
    // Drawn where the server reads it, the picture is sent without a copy.
    int stride = 0;
    std::uint8_t* shared = sender_->sharedPicture(bounds.width, bounds.height, stride);
    if (shared != lent_ ||
        (shared != nullptr && (bounds.width != lentWidth_ || bounds.height != lentHeight_))) {
        // Null, where memory could not be shared, returns it to its own.
        host_->lendFrameMemory(shared, bounds.width, bounds.height, stride);
        lent_ = shared;
        lentWidth_ = bounds.width;
        lentHeight_ = bounds.height;
    }
    return true;
}

void ViewHostWidget::dropSender() {
    // The picture leaves the shared memory before it goes.
    if (lent_ != nullptr) host_->lendFrameMemory(nullptr, 0, 0, 0);
    lent_ = nullptr;
    lentWidth_ = lentHeight_ = 0;
    sender_.reset();
}

bool ViewHostWidget::coveredByOtherWidgets() const {
    GtkWidget* self = const_cast<GtkWidget*>(gobj());
    const float width = static_cast<float>(get_width()), height = static_cast<float>(get_height());
    // Widgets drawn after the widget or one of its ancestors are drawn over
    // it; translucent ancestors blend it with what lies beneath.
    for (GtkWidget* child = self; child != nullptr && !GTK_IS_NATIVE(child);) {
        if (gtk_widget_get_opacity(child) < 1) return true;
        GtkWidget* parent = gtk_widget_get_parent(child);
        if (parent == nullptr) break;
        for (GtkWidget* later = gtk_widget_get_next_sibling(child); later != nullptr;
             later = gtk_widget_get_next_sibling(later)) {
            // Popovers and the like have surfaces of their own.
            if (GTK_IS_NATIVE(later) || !gtk_widget_get_mapped(later)) continue;
            graphene_rect_t b;
            if (!gtk_widget_compute_bounds(later, self, &b)) return true;
            if (b.size.width > 0 && b.size.height > 0 && b.origin.x < width && b.origin.y < height &&
                b.origin.x + b.size.width > 0 && b.origin.y + b.size.height > 0)
                return true;
        }
        child = parent;
    }
    return false;
}

void ViewHostWidget::watchRendering(bool watch) {
    if (renderHook_ != 0) g_signal_remove_emission_hook(renderSignal_, renderHook_);
    renderHook_ = 0;
    if (!watch) return;
    if (renderSignal_ == 0) {
        // A signal is found only once its class exists.
        g_type_class_unref(g_type_class_ref(GDK_TYPE_SURFACE));
        renderSignal_ = g_signal_lookup("render", GDK_TYPE_SURFACE);
    }
    if (renderSignal_ != 0)
        renderHook_ =
            g_signal_add_emission_hook(renderSignal_, 0, &ViewHostWidget::renderingSurface, this, nullptr);
}

gboolean ViewHostWidget::renderingSurface(GSignalInvocationHint*, guint count, const GValue* values,
                                          gpointer data) {
    // Before GTK snapshots the window: where the server lost pixels of the
    // widget, GTK must paint the picture on screen, not tiles older than
    // what was sent. Otherwise only under other widgets: what GTK paints of
    // its own accord is what changed in its widgets, and the widget's tiles
    // change only through GTK; and asking for a snapshot asks for another
    // paint, which would find newer pixels sent by then.
    auto* self = static_cast<ViewHostWidget*>(data);
    if (count < 2 || !self->sender_ || self->unshown_.isEmpty() ||
        g_value_get_object(&values[0]) != static_cast<gpointer>(self->sender_->surface()))
        return TRUE;
    // A widget now drawn over the view is drawn over its tiles; no frames go
    // straight meanwhile, so the tiles stay current once they caught up.
    if (self->coveredByOtherWidgets()) {
        self->queue_draw();
        return TRUE;
    }
    const auto* region = static_cast<const cairo_region_t*>(g_value_get_boxed(&values[1]));
    if (region == nullptr || cairo_region_is_empty(region)) return TRUE;
    GtkNative* native = gtk_widget_get_native(self->gobj());
    graphene_rect_t placed;
    if (native == nullptr || !gtk_widget_compute_bounds(self->gobj(), GTK_WIDGET(native), &placed)) {
        self->queue_draw();
        return TRUE;
    }
    double nx = 0, ny = 0;
    gtk_native_get_surface_transform(native, &nx, &ny);
    const cairo_rectangle_int_t area = {static_cast<int>(std::floor(placed.origin.x + nx)),
                                        static_cast<int>(std::floor(placed.origin.y + ny)),
                                        static_cast<int>(std::ceil(placed.size.width)) + 1,
                                        static_cast<int>(std::ceil(placed.size.height)) + 1};
    if (cairo_region_contains_rectangle(region, &area) != CAIRO_REGION_OVERLAP_OUT) self->queue_draw();
    return TRUE;
}

void ViewHostWidget::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int width = get_width();
    const int height = get_height();
    if (!host_->contentView() || width <= 0 || height <= 0) return;
    const int scale = std::max(1, get_scale_factor());
    // GTK asks for a snapshot for reasons of its own too; a tree that did
    // not change keeps its tiles.
    const bool resized =
        frame_.isEmpty() || frame_.width() != width * scale || frame_.height() != height * scale;
    if (resized || host_->needsFrame()) drawPicture(pictureTime());
    if (resized || !unshown_.isEmpty()) {
        const ViewHost::FramePixels pixels = host_->framePixels();
        frame_.update(pixels.data, pixels.width, pixels.height, pixels.stride, scale, unshown_);
        unshown_.clear();
        ++tileUpdates_;
    }
    frame_.append(snapshot->gobj());
}

// --- events ----------------------------------------------------------------------------

bool ViewHostWidget::handleEvent(const Glib::RefPtr<const Gdk::Event>& event) {
    GdkEvent* raw = const_cast<GdkEvent*>(event->gobj());
    const bool handled =
        gdk_event_get_event_type(raw) == GDK_KEY_PRESS || gdk_event_get_event_type(raw) == GDK_KEY_RELEASE
            ? handleKey(raw)
            : handlePointer(raw);
    noteTreeMayHaveChanged();
    return handled;
}

Point ViewHostWidget::widgetPoint(GdkEvent* event) const {
    double x = 0, y = 0;
    gdk_event_get_position(event, &x, &y);
    // Raw events come in surface coordinates.
    GtkNative* native = gtk_widget_get_native(const_cast<GtkWidget*>(gobj()));
    if (native != nullptr) {
        double nx = 0, ny = 0;
        gtk_native_get_surface_transform(native, &nx, &ny);
        double wx = x - nx, wy = y - ny;
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(wx), static_cast<float>(wy));
        graphene_point_t out;
        if (gtk_widget_compute_point(GTK_WIDGET(native), const_cast<GtkWidget*>(gobj()), &in, &out)) {
            x = out.x;
            y = out.y;
        }
    }
    return FrameTiming::yUp(x, y, get_height());
}

bool ViewHostWidget::handlePointer(GdkEvent* event) {
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY) return false;
    MouseEvent mouse;
    mouse.locationInWindow = widgetPoint(event);
    mouse.modifiers = modifiersOf(gdk_event_get_modifier_state(event));
    mouse.timestamp = MediaTime::now();
    if (type == GDK_MOTION_NOTIFY) {
        host_->sendMouseEvent(buttonsDown_ > 0 ? MouseEventType::dragged : MouseEventType::moved, mouse);
        return false;
    }
    mouse.button = buttonOf(gdk_button_event_get_button(event));
    if (type == GDK_BUTTON_PRESS) {
        int doubleClickTime = 400;
        int distance = 5;
        if (GtkSettings* settings = gtk_widget_get_settings(gobj()))
            g_object_get(settings, "gtk-double-click-time", &doubleClickTime, "gtk-double-click-distance",
                         &distance, nullptr);
        mouse.clickCount = clicks_.press(mouse.button, mouse.locationInWindow, gdk_event_get_time(event),
                                         doubleClickTime, distance);
        ++buttonsDown_;
        if (!has_focus()) grab_focus();
        host_->sendMouseEvent(MouseEventType::down, mouse);
    } else {
        buttonsDown_ = std::max(0, buttonsDown_ - 1);
        host_->sendMouseEvent(MouseEventType::up, mouse);
    }
    // Unclaimed, so a window handle around the widget still drags the window.
    return false;
}

bool ViewHostWidget::handleKey(GdkEvent* event) {
    const guint keyval = gdk_key_event_get_keyval(event);
    KeyEvent key;
    key.keyCode = gdk_key_event_get_keycode(event);
    if (const char* name = gdk_keyval_name(keyval)) key.key = name;
    if (const gunichar c = gdk_keyval_to_unicode(keyval); c != 0) {
        char utf8[8] = {};
        key.characters.assign(utf8, static_cast<size_t>(g_unichar_to_utf8(c, utf8)));
    }
    key.modifiers = modifiersOf(gdk_event_get_modifier_state(event));
    key.timestamp = MediaTime::now();
    if (gdk_event_get_event_type(event) == GDK_KEY_PRESS) {
        // X repeats a held key as presses without releases.
        key.isRepeat = !keysDown_.insert(key.keyCode).second;
        host_->sendKeyEvent(KeyEventType::down, key);
    } else {
        keysDown_.erase(key.keyCode);
        host_->sendKeyEvent(KeyEventType::up, key);
    }
    // Application shortcuts still see the key.
    return false;
}

}  // namespace kit
