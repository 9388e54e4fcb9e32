/*
 * Builds the full-screen editor window on one monitor and tears it down again. present sizes the
 * card with cardFrame, nests the editor host and the Done button in it over a dimmed ground, and
 * wires the ground click, the closing keys, the window's close request, the editor's dismiss
 * request and Done to dismiss. dismiss keeps the editor's save failure, drops every pointer into
 * the window and then calls onClosed. Callbacks reach the controller through weak handles to
 * self_, so they do nothing once it is destroyed.
 */
#include "screensaver/settings/TarrowbySetupWindowController.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include <algorithm>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/MainQueue.h"
#include "kit/gtk/WindowHelpers.h"
#include "rendering/TimeProvider.h"
#include "screensaver/settings/SheetStyle.h"

namespace tindrel {

namespace {

constexpr const char* kTitle = "tindrel";

// Prefers the monitor under over's surface; without over, a surface or a match it falls back to
// the display's first monitor, and gives null with no display or no monitor, so present shows
// nothing.
Glib::RefPtr<Gdk::Monitor> monitorFor(Gtk::Window* over) {
    const Glib::RefPtr<Gdk::Display> display = over ? over->get_display() : Gdk::Display::get_default();
    if (!display) return {};
    if (over && over->get_surface())
        if (auto monitor = display->get_monitor_at_surface(over->get_surface())) return monitor;
    const auto monitors = display->get_monitors();
    if (monitors->get_n_items() == 0) return {};
    return std::dynamic_pointer_cast<Gdk::Monitor>(monitors->get_object(0));
}

bool closesTheEditor(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_Escape || keyval == GDK_KEY_KP_Enter;
}

}  // namespace

kit::Rect TarrowbySetupWindowController::cardFrame(kit::Size screen, kit::Size visible) {
    // Example: visible 1920 by 1040 gives min(1382.4, 894.4) = 894.4, under the cap 1040 - 64 =
    // 976, so the card is 894.4 by 958.4; on a 1920 by 1080 screen it starts at 512.8, 60.8.
    double width = std::min(cardWidthShare * visible.width, cardHeightShare * visible.height);
    // A screen too short for the card gets one that fits.
    width = std::max(0.0, std::min(width, visible.height - cardExtraHeight));
    const double height = width + cardExtraHeight;
    // Centred on the whole monitor, not on its visible part.
    return {(screen.width - width) / 2, (screen.height - height) / 2, width, height};
}

TarrowbySetupWindowController::TarrowbySetupWindowController()
    : self_(std::make_shared<TarrowbySetupWindowController*>(this)) {}

TarrowbySetupWindowController::~TarrowbySetupWindowController() {
    onClosed = nullptr;
    dismiss();
}

void TarrowbySetupWindowController::present(Gtk::Window* over) {
    dismiss();
    const Glib::RefPtr<Gdk::Monitor> monitor = monitorFor(over);
    if (!monitor) return;

    // Day or night is read from the current hour once here; the card keeps its background while it
    // is shown.
    const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now()));
    Gdk::Rectangle screen;
    monitor->get_geometry(screen);
    const Gdk::Rectangle visible = kit::monitorWorkarea(monitor);
    const kit::Rect card = cardFrame(kit::Size(screen.get_width(), screen.get_height()),
                                     kit::Size(visible.get_width(), visible.get_height()));
    std::weak_ptr<TarrowbySetupWindowController*> weak = self_;
    const auto dismissLater = [weak] {
        if (const auto self = weak.lock()) (*self)->dismiss();
    };

    auto window = std::make_unique<Gtk::Window>();
    window->set_title(kTitle);
    window->set_decorated(false);
    window->add_css_class(SheetStyle::clearWindow);
    SheetStyle::install(*window);

    auto* ground = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    ground->add_css_class(SheetStyle::dimGround);
    auto* cardBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    cardBox->add_css_class(theme == Theme::day ? SheetStyle::dayCard : SheetStyle::nightCard);
    // Hidden overflow clips the editor to the card.
    cardBox->set_overflow(Gtk::Overflow::HIDDEN);
    // The size request truncates fractions, so 894.4 becomes 894.
    cardBox->set_size_request(static_cast<int>(card.size.width), static_cast<int>(card.size.height));
    cardBox->set_halign(Gtk::Align::CENTER);
    cardBox->set_valign(Gtk::Align::CENTER);
    cardBox->set_vexpand(true);
    ground->append(*cardBox);

    editor_ = TarrowbySetupView::make(std::make_shared<TimeProvider>());
    // The editor's own dismiss request and the Done button close through the weak handle and do
    // nothing once the controller is gone.
    editor_->onDismissRequest = dismissLater;
    auto* editorHost = Gtk::make_managed<kit::ViewHostWidget>();
    editorHost->setContentView(editor_);
    editorHost->set_vexpand(true);
    editorHost->set_margin_top(static_cast<int>(editorTopInset));
    editorHost->set_margin_bottom(static_cast<int>(editorButtonGap));
    cardBox->append(*editorHost);

    doneButton_ = Gtk::make_managed<Gtk::Button>("Done");
    doneButton_->set_halign(Gtk::Align::CENTER);
    doneButton_->set_margin_bottom(static_cast<int>(buttonBottomInset));
    doneButton_->signal_clicked().connect(dismissLater);
    cardBox->append(*doneButton_);
    editorHost_ = editorHost;
    card_ = cardBox;

    // A click on the ground beside the card closes; clicks on the card never reach the ground.
    auto groundClick = Gtk::GestureClick::create();
    groundClick->signal_pressed().connect([weak, ground, cardBox](int, double x, double y) {
        graphene_rect_t bounds;
        // The card's bounds in the ground's coordinates, the space x and y are given in; when they
        // cannot be computed the click is ignored.
        if (!gtk_widget_compute_bounds(GTK_WIDGET(cardBox->gobj()), GTK_WIDGET(ground->gobj()), &bounds))
            return;
        const graphene_point_t p = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
        if (graphene_rect_contains_point(&bounds, &p)) return;
        if (const auto self = weak.lock()) (*self)->dismiss();
    });
    ground->add_controller(groundClick);

    // Return, Escape and keypad Enter close, by key value wherever the keys are.
    auto keys = Gtk::EventControllerKey::create();
    // The capture phase lets these keys close the editor before the focused editor host sees them;
    // any other key returns false and goes on.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [weak](guint keyval, guint, Gdk::ModifierType) {
            if (!closesTheEditor(keyval)) return false;
            if (const auto self = weak.lock()) (*self)->dismiss();
            return true;
        },
        false);
    window->add_controller(keys);

    window->signal_close_request().connect(
        [weak] {
            if (const auto self = weak.lock()) (*self)->dismiss();
            // Returning true keeps GTK from closing the window; dismiss releases it instead.
            return true;
        },
        false);
    window->set_child(*ground);
    kit::keepAbove(*window);
    window->fullscreen_on_monitor(monitor);
    window->present();
    // Focus goes to the editor host so keys reach the editor.
    editorHost->grab_focus();
    window_ = std::move(window);
}

void TarrowbySetupWindowController::dismiss() {
    if (!window_) return;
    // Released once the event that closed it, which may be its own, is over.
    kit::releaseWindowLater(std::move(window_));
    // Read before editor_ is reset; with no editor it becomes empty.
    saveFailure_ = editor_ ? editor_->saveFailure() : std::string();
    editor_.reset();
    editorHost_ = nullptr;
    card_ = nullptr;
    doneButton_ = nullptr;
    // Called last, when isShown is false and every accessor returns null.
    if (onClosed) onClosed();
}

}  // namespace tindrel
