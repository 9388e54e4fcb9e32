#include "shell/ClockApplication.h"

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/foundation/MainQueue.h"
#include "kit/gtk/ApplicationActivity.h"
#include "shell/ClockAbout.h"
#include "shell/ClockCommandLine.h"

namespace tindrel {

namespace {

// The window controls and the menu button, above the clock while the window
// is not full screen (as a hidden title bar still shows its buttons).
Gtk::Widget& makeControls(Gtk::Window& window, const Glib::RefPtr<Gio::Menu>& menu) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    bar->set_valign(Gtk::Align::START);
    bar->set_margin(6);
    bar->append(*Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::START));
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    bar->append(*spacer);
    auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
    menuButton->set_icon_name("open-menu-symbolic");
    menuButton->set_menu_model(menu);
    menuButton->add_css_class("flat");
    bar->append(*menuButton);
    bar->append(*Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::END));
    Gtk::Window* w = &window;
    bar->set_visible(!window.is_fullscreen());
    window.property_fullscreened().signal_changed().connect(
        [w, bar] { bar->set_visible(!w->is_fullscreen()); });
    return *bar;
}

}  // namespace

ClockApplication::ClockApplication(ClockScene scene)
    : Gtk::Application(applicationID(scene.clockID)), scene_(std::move(scene)) {}

Glib::RefPtr<ClockApplication> ClockApplication::create(ClockScene scene) {
    return Glib::make_refptr_for_instance<ClockApplication>(new ClockApplication(std::move(scene)));
}

std::string ClockApplication::applicationID(const std::string& clockID) {
    std::string element;
    for (const char c : clockID) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        element += ok ? c : '_';
    }
    if (element.empty() || (element[0] >= '0' && element[0] <= '9')) element = "_" + element;
    return "example.tindrel." + element;
}

int ClockApplication::main(const ClockScene& scene, int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "clock";
    if (const char* slash = std::strrchr(program, '/')) program = slash + 1;
    // Before the display: --help needs none, and a refusal is about the
    // arguments, whatever the display.
    const ClockCommandLine line = ClockCommandLine::parse(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    switch (line.action) {
        case ClockCommandLine::Action::help:
            std::fputs(ClockCommandLine::usage(program, ClockAbout::name(scene.clockID)).c_str(), stdout);
            return 0;
        case ClockCommandLine::Action::version:
            std::fputs(ClockCommandLine::versionText(program, ClockAbout::version(TINDREL_VERSION)).c_str(),
                       stdout);
            return 0;
        case ClockCommandLine::Action::refuse:
            std::fprintf(stderr, "%s\n", ClockCommandLine::refusal(program, line.refused).c_str());
            return ClockCommandLine::refusedStatus;
        case ClockCommandLine::Action::run:
            break;
    }
    if (!kit::openDisplay()) {
        std::fprintf(
            stderr,
            "%s: cannot open a display; set DISPLAY or WAYLAND_DISPLAY to a running X or Wayland server\n",
            program);
        return 1;
    }
    kit::preferCairoRendererOnX11();
    // None are left for GTK, which would read them as files to open.
    char* arguments[] = {argc > 0 ? argv[0] : const_cast<char*>(program), nullptr};
    return create(scene)->run(1, arguments);
}

void ClockApplication::on_startup() {
    Gtk::Application::on_startup();
    // Clocks that re-read their options when the program comes to the front
    // hear it from here.
    kit::ApplicationActivity::start();
    kit::useOwnIcon(applicationID(scene_.clockID));
    add_action("about", sigc::mem_fun(*this, &ClockApplication::showAboutPanel));
    add_action("quit", [this] { quit(); });
    add_action("fullscreen", sigc::mem_fun(*this, &ClockApplication::toggleFullscreen));
    set_accels_for_action("app.quit", {"<Control>q"});
    set_accels_for_action("app.fullscreen", {"F11"});

    // Built once, like the scene's commands: About, then Quit. There is no
    // New Window item and no Edit menu.
    const std::string name = ClockAbout::name(scene_.clockID);
    aboutItemTitle_ = ClockAbout::itemTitle(scene_.clockID);
    appMenu_ = Gio::Menu::create();
    auto aboutSection = Gio::Menu::create();
    aboutSection->append(aboutItemTitle_, "app.about");
    appMenu_->append_section(aboutSection);
    auto quitSection = Gio::Menu::create();
    quitSection->append("Quit " + name, "app.quit");
    appMenu_->append_section(quitSection);
    // Exported for desktops that show an application's menus themselves.
    auto menubar = Gio::Menu::create();
    menubar->append_submenu(name, appMenu_);
    set_menubar(menubar);
}

void ClockApplication::on_activate() {
    // Only one window: a second launch lands here and brings it forward.
    if (Gtk::Window* window = clockWindow()) {
        window->present();
        return;
    }
    Gtk::Window& window = makeWindow();
    if (!launched_) {
        launched_ = true;
        delegate_.applicationDidFinishLaunching(*this);
    }
    window.present();
}

Gtk::Window& ClockApplication::makeWindow() {
    auto window = std::make_unique<Gtk::ApplicationWindow>();
    window->set_title(ClockAbout::name(scene_.clockID));
    // The size it returns to when it leaves full screen.
    window->set_default_size(defaultWidth, defaultHeight);
    // Asked before the window is mapped, so the window manager maps it full
    // screen at once rather than showing it at its default size first.
    window->fullscreen();
    window->set_hide_on_close(true);
    window->set_show_menubar(false);

    auto* root = Gtk::make_managed<ClockRootView>(scene_.makeView);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_child(*root);
    overlay->add_overlay(makeControls(*window, appMenu_));

    // The menu is also a right click away, for when the window is full screen.
    auto* popover = Gtk::make_managed<Gtk::PopoverMenu>(appMenu_);
    popover->set_has_arrow(false);
    popover->set_parent(*overlay);
    auto secondary = Gtk::GestureClick::create();
    secondary->set_button(GDK_BUTTON_SECONDARY);
    secondary->signal_pressed().connect([popover](int, double x, double y) {
        const Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
        popover->set_pointing_to(at);
        popover->popup();
    });
    overlay->add_controller(secondary);

    auto* handle = Gtk::make_managed<Gtk::WindowHandle>();
    handle->set_child(*overlay);
    window->set_child(*handle);

    add_window(*window);
    Gtk::Window* w = window.get();
    window->signal_hide().connect([this, w] { forget(w); });
    windows_.push_back(std::move(window));
    return *w;
}

void ClockApplication::forget(Gtk::Window* window) {
    // Not from inside the window's own signal.
    kit::MainQueue::async(
        [this, window] { std::erase_if(windows_, [window](const auto& w) { return w.get() == window; }); });
}

void ClockApplication::showAboutPanel() {
    about_.show(clockWindow(), ClockAbout::info(scene_.clockID));
}

void ClockApplication::toggleFullscreen() {
    Gtk::Window* window = clockWindow();
    if (window == nullptr) return;
    if (window->is_fullscreen())
        window->unfullscreen();
    else
        window->fullscreen();
}

}  // namespace tindrel
