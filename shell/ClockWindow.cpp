/*
 * Thin forwarders from ClockWindow to the kit helpers for full-screen and windowed presentation.
 */
#include "shell/ClockWindow.h"

#include "kit/gtk/WindowHelpers.h"

namespace tindrel {

void ClockWindow::enterFullscreen(Gtk::Window& window) {
    kit::enterFullscreen(window);
}

void ClockWindow::present(Gtk::Window& window, int width, int height) {
    kit::presentWindowed(window, width, height);
}

}  // namespace tindrel
