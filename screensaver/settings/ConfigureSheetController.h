// The screen saver's settings sheet: a window titled "tindrel" holding the
// configuration root view, sized to it, and the saving of the sheet's three
// choices (clock, mode, interval) into the screen saver's defaults when the
// user presses Done. Cancel, Escape and the window manager's close leave the
// saved choices as they were (options changed meanwhile stay stored). A Done
// that cannot save says why in the window and leaves it open.
#pragma once

#include <gdkmm/monitor.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "screensaver/ScreenSaverDefaults.h"
#include "screensaver/settings/ConfigureRootView.h"

namespace tindrel {

class ConfigureSheetController {
public:
    // Installs the defaults-backed option store unless one is installed.
    explicit ConfigureSheetController(
        std::shared_ptr<ScreenSaverDefaults> defaults,
        ConfigureRootView::Environment environment = ConfigureRootView::Environment::production());
    ~ConfigureSheetController();
    ConfigureSheetController(const ConfigureSheetController&) = delete;
    ConfigureSheetController& operator=(const ConfigureSheetController&) = delete;

    static constexpr int width = 660;

    Gtk::Window* window() const { return window_.get(); }
    ConfigureRootView* root() const { return root_.get(); }

    // Builds the content again, keeping the choices the user made and has
    // not saved.
    void reload();
    // Called after the sheet has closed, once the closing is over.
    std::function<void()> onClosed;

private:
    void save();
    void close();
    // Keeps the window within the monitor's work area.
    void fitMonitor(const Glib::RefPtr<Gdk::Monitor>& monitor);

    std::shared_ptr<ScreenSaverDefaults> defaults_;
    ConfigureRootView::Environment environment_;
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<ConfigureRootView> root_;
    std::shared_ptr<ConfigureSheetController*> self_;
    Glib::RefPtr<Gdk::Monitor> monitor_;
    int monitorHeight_ = -1;
};

}  // namespace tindrel
