#include "screensaver/settings/SettingsProgram.h"

#include <glib.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <memory>

#include "kit/gtk/WindowHelpers.h"
#include "screensaver/TindrelView.h"

namespace tindrel {

int SettingsProgram::main(int argc, char** argv) {
    // Before GTK names anything after it.
    g_set_prgname(windowClass);
    if (!kit::openDisplay()) {
        std::fputs(
            "tindrel: cannot open a display; set DISPLAY or WAYLAND_DISPLAY to a running X or Wayland "
            "server\n",
            stderr);
        return 1;
    }
    kit::preferCairoRendererOnX11();
    const auto application = Gtk::Application::create(applicationID);
    // Once the application has set up the C++ wrappers the theme is reached through.
    kit::useOwnIcon(applicationID);
    // The host of the sheet, as a screen-saver host would make it: it
    // registers the saver's defaults and installs its option store.
    std::shared_ptr<TindrelView> host;
    application->signal_activate().connect([&] {
        if (!host) host = TindrelView::make(kit::Rect(), false);
        Gtk::Window* sheet = host->configureSheet();
        if (sheet == nullptr) return;
        // The application ends with its last window: the sheet's, released when it closes.
        if (sheet->get_application() == nullptr) application->add_window(*sheet);
        sheet->present();
    });
    // The arguments are ours; GTK would read any as a file to open.
    char* arguments[] = {argc > 0 ? argv[0] : const_cast<char*>("tindrel"), nullptr};
    const int status = application->run(1, arguments);
    TindrelView::sharedConfigController.reset();
    return status;
}

}  // namespace tindrel
