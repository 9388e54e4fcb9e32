// The GTK application every single-clock program runs: one window showing
// the clock full screen with a chrome-free look, an application menu whose
// About item names the clock, no New Window, Undo or Redo, and an end with the
// last window. A second launch presents the running window instead.
#pragma once

#include <giomm/menu.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/gtk/WindowHelpers.h"
#include "shell/ClockAppDelegate.h"
#include "shell/ClockRootView.h"

namespace tindrel {

// The clock a program shows, as its bundle names and builds it.
struct ClockScene {
    std::string clockID;
    MakeClockView makeView;
};

class ClockApplication : public Gtk::Application {
public:
    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 800;

    static Glib::RefPtr<ClockApplication> create(ClockScene scene);
    // The program: --help and --version print and end it with status 0, any
    // other argument with a one-line refusal and status 2; status 1 with a
    // one-line message when no display can be opened; else the application's
    // status (0 once the last window closed).
    static int main(const ClockScene& scene, int argc, char** argv);
    // The D-Bus name the instances of one clock's program share.
    static std::string applicationID(const std::string& clockID);

    const std::string& aboutItemTitle() const { return aboutItemTitle_; }
    // The menu under the application's name: About, then Quit.
    const Glib::RefPtr<Gio::Menu>& applicationMenu() const { return appMenu_; }
    // The clock window, once made.
    Gtk::Window* clockWindow() const { return windows_.empty() ? nullptr : windows_.front().get(); }

protected:
    explicit ClockApplication(ClockScene scene);
    void on_startup() override;
    void on_activate() override;

private:
    Gtk::Window& makeWindow();
    void showAboutPanel();
    void toggleFullscreen();
    void forget(Gtk::Window* window);

    ClockScene scene_;
    ClockAppDelegate delegate_;
    bool launched_ = false;
    std::string aboutItemTitle_;
    Glib::RefPtr<Gio::Menu> appMenu_;
    kit::AboutPanel about_;
    std::vector<std::unique_ptr<Gtk::Window>> windows_;
};

}  // namespace tindrel
