// Two window helpers for single-clock windows, kept for programs that place
// a clock window themselves.
#pragma once

#include <gtkmm/window.h>

namespace tindrel {

struct ClockWindow {
    // Full screen unless the window already is.
    static void enterFullscreen(Gtk::Window& window);
    // Out of full screen, at `width` x `height` points of content.
    static void present(Gtk::Window& window, int width, int height);
};

}  // namespace tindrel
