// Window chores of GTK applications that show one view full screen: opening
// the display, a chrome-free look, full screen on and off, and the standard
// About dialog. Main thread only.
#pragma once

#include <gdkmm/monitor.h>
#include <gtkmm/aboutdialog.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace kit {

// Opens the default display for GTK; false when there is none or it cannot
// be opened (then no GTK call may follow).
bool openDisplay();

// On an X11 display, asks GTK for its Cairo renderer unless the user chose
// one in GSK_RENDERER. Call it after openDisplay and before the first window
// is shown: GTK reads the choice once.
void preferCairoRendererOnX11();

// No visible title (an empty client-side title bar, so the window manager
// draws none either), a clear background, and a window that is dragged by
// its background (its child is wrapped in a Gtk::WindowHandle). Styling the
// same window again changes nothing.
void styleChromeFree(Gtk::Window& window);

// Lets GTK find the program's own icons, whether installed (the hicolor theme
// beside its resources, in a prefix the desktop may not search) or run from
// the build tree (the source tree's resources), and names `iconName` the
// default icon of every window the program opens.
void useOwnIcon(const std::string& iconName);

// Full screen unless the window already is.
void enterFullscreen(Gtk::Window& window);
// Leaves full screen and asks for a `width` x `height` window. (GTK 4 leaves
// the placement to the window manager, which centres new windows.)
void presentWindowed(Gtk::Window& window, int width, int height);

// Asks the window manager to keep the window above others once it is shown
// (X11's _NET_WM_STATE_ABOVE); where there is no such request, or the manager
// refuses it, nothing happens.
void keepAbove(Gtk::Window& window);

// The part of a monitor that windows may use, without the desktop's panels,
// in the same coordinates as the monitor's geometry; the whole monitor where
// the display cannot tell.
Gdk::Rectangle monitorWorkarea(const Glib::RefPtr<Gdk::Monitor>& monitor);
// Moves a shown window, with the window manager's frame, back inside `area`
// when it reaches past it (a window that grew past the bottom of the screen);
// its top-left corner when it is larger. Where windows cannot be moved by
// their programs (Wayland), the compositor keeps them on screen itself.
void keepWithin(Gtk::Window& window, const Gdk::Rectangle& area);

// Hides the window at once and destroys it once the event being handled
// (which may be the window's own) is over. Before it goes, the window is cut
// off from its surface's signals: GTK 4.8 leaves a size handler connected that
// a late configure event (a window manager's answer to full screen, say)
// would otherwise call on the destroyed window.
void releaseWindowLater(std::unique_ptr<Gtk::Window> window);
// The cutting-off alone, for a window its owner is about to destroy.
void detachFromSurface(Gtk::Window& window);

struct AboutInfo {
    std::string name;
    std::string version;
    // Shown under the version, one line each.
    std::vector<std::string> credits;
    std::string website;
    // The icon shown as the dialog's logo, by its name in the icon theme.
    std::string logoIconName;
};

// The standard About dialog, one at a time: showing it again brings the open
// one forward with the new details.
class AboutPanel {
public:
    AboutPanel();
    ~AboutPanel();
    AboutPanel(const AboutPanel&) = delete;
    AboutPanel& operator=(const AboutPanel&) = delete;

    void show(Gtk::Window* parent, const AboutInfo& info);
    Gtk::AboutDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<Gtk::AboutDialog> dialog_;
};

}  // namespace kit
