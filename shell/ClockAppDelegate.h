// The application-level behaviour of a single-clock application: every window
// that becomes the active one is styled chrome-free (the first also at
// launch), and the application ends with its last window.
#pragma once

#include <gtkmm/application.h>
#include <gtkmm/window.h>

namespace tindrel {

class ClockAppDelegate {
public:
    // Watches every window of `app`, present and future, for becoming active;
    // the watch lasts as long as each window. Then styles the first window.
    void applicationDidFinishLaunching(Gtk::Application& app);
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    // Hidden title, clear background, dragged by its background. Idempotent.
    static void style(Gtk::Window& window);

private:
    void watch(Gtk::Window& window);
};

}  // namespace tindrel
