/*
 * Styles each watched window chrome-free whenever it becomes active, and also styles the first
 * window at launch, because it may already be active before its watch exists.
 */
#include "shell/ClockAppDelegate.h"

#include "kit/gtk/WindowHelpers.h"

namespace tindrel {

void ClockAppDelegate::applicationDidFinishLaunching(Gtk::Application& app) {
    for (Gtk::Window* window : app.get_windows()) watch(*window);
    // Windows added after launch get the same watch.
    app.signal_window_added().connect([this](Gtk::Window* window) { watch(*window); });
    const std::vector<Gtk::Window*> windows = app.get_windows();
    if (!windows.empty()) style(*windows.front());
}

void ClockAppDelegate::style(Gtk::Window& window) {
    kit::styleChromeFree(window);
}

void ClockAppDelegate::watch(Gtk::Window& window) {
    // The connection belongs to the window and goes with it.
    Gtk::Window* w = &window;
    window.property_is_active().signal_changed().connect([w] {
        if (w->is_active()) style(*w);
    });
}

}  // namespace tindrel
