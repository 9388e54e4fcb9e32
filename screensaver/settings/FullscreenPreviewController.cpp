/*
 * Builds and tears down a full-screen clock preview across a display's monitors, and swallows the
 * input that ends it. present makes one window per monitor in monitorOrder, each hosting a fresh
 * renderer, then watchEvents puts a capture-phase controller on every toplevel so handleEvent sees
 * each key and button first. A press while shown records that key or button and calls dismiss; the
 * watch stays until every recorded one is released, and then a task on the main queue removes it.
 * Callbacks hold weak handles to self_, so any that fire after destruction do nothing.
 */
#include "screensaver/settings/FullscreenPreviewController.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>

#include <algorithm>

#include "kit/foundation/MainQueue.h"
#include "kit/gtk/ViewHostWidget.h"
#include "kit/gtk/WindowHelpers.h"
#include "screensaver/settings/SheetStyle.h"

namespace tindrel {

namespace {

constexpr const char* kTitle = "tindrel";

// Collects the display's monitors as typed handles and skips any list item that is not a
// Gdk::Monitor; a null display gives an empty vector, and present then shows nothing.
std::vector<Glib::RefPtr<Gdk::Monitor>> monitorsOf(const Glib::RefPtr<Gdk::Display>& display) {
    std::vector<Glib::RefPtr<Gdk::Monitor>> monitors;
    if (!display) return monitors;
    const auto list = display->get_monitors();
    for (guint i = 0; i < list->get_n_items(); ++i)
        if (auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(list->get_object(i)))
            monitors.push_back(monitor);
    return monitors;
}

}  // namespace

FullscreenPreviewController::FullscreenPreviewController(MakeRenderer makeRenderer)
    : makeRenderer_(std::move(makeRenderer)), self_(std::make_shared<FullscreenPreviewController*>(this)) {}

FullscreenPreviewController::~FullscreenPreviewController() {
    // dismiss alone would only queue the watch's removal, and that queued task finds self_ gone;
    // stopWatchingEvents removes the controllers here and now.
    dismiss();
    stopWatchingEvents();
}

std::vector<std::size_t> FullscreenPreviewController::monitorOrder(std::size_t count,
                                                                   std::optional<std::size_t> sheetMonitor) {
    std::vector<std::size_t> order;
    // Example: count 3 with sheet monitor 1 gives 1, 0, 2. A sheet index at or past count is
    // ignored, so 5 with count 3 gives 0, 1, 2, the same as no sheet monitor.
    if (sheetMonitor && *sheetMonitor < count) order.push_back(*sheetMonitor);
    for (std::size_t i = 0; i < count; ++i)
        if (!sheetMonitor || i != *sheetMonitor) order.push_back(i);
    return order;
}

std::vector<Gtk::Window*> FullscreenPreviewController::windows() const {
    std::vector<Gtk::Window*> result;
    // Raw pointers into windows_, valid only until the next dismiss or present.
    for (const auto& window : windows_) result.push_back(window.get());
    return result;
}

void FullscreenPreviewController::present(const std::string& clockID, Gtk::Window* over) {
    // Any earlier preview ends first, so windows_ holds only this call's windows.
    dismiss();
    const Glib::RefPtr<Gdk::Display> display = over ? over->get_display() : Gdk::Display::get_default();
    const std::vector<Glib::RefPtr<Gdk::Monitor>> monitors = monitorsOf(display);
    if (monitors.empty()) return;
    // The new preview starts with no recorded presses; only presses made while it is shown keep
    // its watch alive after it ends.
    heldKeys_.clear();
    heldButtons_.clear();

    std::optional<std::size_t> sheetMonitor;
    // Finds the index of the monitor showing the sheet's window; it stays empty when over is null,
    // has no surface yet, or is on no listed monitor.
    if (over && over->get_surface())
        if (const auto monitor = display->get_monitor_at_surface(over->get_surface()))
            for (std::size_t i = 0; i < monitors.size(); ++i)
                if (monitors[i] == monitor) sheetMonitor = i;

    for (const std::size_t index : monitorOrder(monitors.size(), sheetMonitor)) {
        // Each monitor gets its own renderer; a null factory or a null result skips that monitor
        // instead of leaving a black window there.
        std::shared_ptr<kit::View> renderer = makeRenderer_ ? makeRenderer_(clockID) : nullptr;
        if (!renderer) continue;
        auto window = std::make_unique<Gtk::Window>();
        window->set_title(kTitle);
        window->set_decorated(false);
        window->add_css_class(SheetStyle::blackWindow);
        SheetStyle::install(*window);
        auto* host = Gtk::make_managed<kit::ViewHostWidget>();
        host->setBackground(kit::Color::black());
        // The renderer follows the host's size in both directions, so it fills the full-screen
        // window.
        renderer->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
        host->setContentView(renderer);
        window->set_child(*host);
        // Closed by other means than a key or a click (a window manager's
        // command), it ends the preview all the same.
        std::weak_ptr<FullscreenPreviewController*> weak = self_;
        window->signal_close_request().connect(
            [weak] {
                if (const auto self = weak.lock()) (*self)->dismiss();
                // Returning true stops the default close; dismiss hands the window to
                // releaseWindowLater instead.
                return true;
            },
            false);
        // Kept above other windows, made full-screen on the chosen monitor, then shown and focused
        // so keys arrive here.
        kit::keepAbove(*window);
        window->fullscreen_on_monitor(monitors[index]);
        window->present();
        host->grab_focus();
        windows_.push_back(std::move(window));
    }
    if (windows_.empty()) {
        // Nothing could be built: no watch is left behind.
        dismiss();
        return;
    }
    // Called only once windows exist, so the preview's own toplevels are among those watched.
    watchEvents();
}

void FullscreenPreviewController::dismiss() {
    // Moving out first leaves windows_ empty, so isShown is already false while the windows are
    // released and for any handler that runs meanwhile.
    std::vector<std::unique_ptr<Gtk::Window>> closing = std::move(windows_);
    windows_.clear();
    for (auto& window : closing) kit::releaseWindowLater(std::move(window));
    // The watch stays while a press that ended the preview is still held.
    stopWatchingEventsWhenReleased();
}

// --- the program-wide event watch ---------------------------------------------------------

void FullscreenPreviewController::watchEvents() {
    std::weak_ptr<FullscreenPreviewController*> weak = self_;
    // Covers every toplevel of the program, the sheet as well as the preview windows; a window
    // already in watches_ is skipped so it never gets a second controller.
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        const bool watched = std::any_of(watches_.begin(), watches_.end(),
                                         [window](const Watch& w) { return w.window == window; });
        if (watched) continue;
        auto controller = Gtk::EventControllerLegacy::create();
        // The capture phase lets the controller see each event before any widget in that window
        // does.
        controller->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        controller->signal_event().connect(
            [weak](const Glib::RefPtr<const Gdk::Event>& event) {
                const auto self = weak.lock();
                // Returning true consumes the event; once the controller object is gone every
                // event passes on.
                return self && (*self)->handleEvent(event);
            },
            false);
        window->add_controller(controller);
        // A window that goes takes its controller with it.
        sigc::connection destroyed = window->signal_destroy().connect([weak, window] {
            if (const auto self = weak.lock())
                std::erase_if((*self)->watches_, [window](const Watch& w) { return w.window == window; });
        });
        watches_.push_back({window, controller, destroyed});
    }
}

bool FullscreenPreviewController::handleEvent(const Glib::RefPtr<const Gdk::Event>& event) {
    switch (event->get_event_type()) {
        case Gdk::Event::Type::KEY_PRESS:
        case Gdk::Event::Type::BUTTON_PRESS:
            // With nothing shown, presses pass through to the program.
            if (!isShown()) return false;
            if (event->get_event_type() == Gdk::Event::Type::KEY_PRESS)
                heldKeys_.insert(event->get_keycode());
            else
                heldButtons_.insert(event->get_button());
            // The press is recorded and then consumed, so its release can be matched and swallowed
            // too.
            dismiss();
            return true;
        case Gdk::Event::Type::KEY_RELEASE:
        case Gdk::Event::Type::BUTTON_RELEASE: {
            const bool key = event->get_event_type() == Gdk::Event::Type::KEY_RELEASE;
            const bool held =
                key ? heldKeys_.erase(event->get_keycode()) > 0 : heldButtons_.erase(event->get_button()) > 0;
            if (held) stopWatchingEventsWhenReleased();
            // A recorded release is always consumed; any other release is consumed only while a
            // preview is shown.
            return held || isShown();
        }
        default:
            return false;
    }
}

void FullscreenPreviewController::stopWatchingEventsWhenReleased() {
    // Example: Escape ends the preview; dismiss comes here with Escape recorded and returns, and
    // the release, erased in handleEvent, comes here again with both sets empty.
    if (isShown() || !heldKeys_.empty() || !heldButtons_.empty()) return;
    // Not from inside the controller's own handler.
    std::weak_ptr<FullscreenPreviewController*> weak = self_;
    // The task checks again, since a new preview or a new press may come before it runs.
    kit::MainQueue::async([weak] {
        const auto self = weak.lock();
        if (!self) return;
        FullscreenPreviewController& controller = **self;
        if (controller.isShown() || !controller.heldKeys_.empty() || !controller.heldButtons_.empty()) return;
        controller.stopWatchingEvents();
    });
}

void FullscreenPreviewController::stopWatchingEvents() {
    // Disconnecting the destroy handler first keeps it from firing for a watch that is already
    // gone.
    for (Watch& watch : watches_) {
        watch.destroyed.disconnect();
        watch.window->remove_controller(watch.controller);
    }
    watches_.clear();
}

}  // namespace tindrel
