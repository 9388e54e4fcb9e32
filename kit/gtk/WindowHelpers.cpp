#include "kit/gtk/WindowHelpers.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <array>
#include <memory>

#include "kit/foundation/Files.h"
#include "kit/foundation/MainQueue.h"
#include "kit/foundation/Paths.h"
// Last: Xlib's macros would break the C++ headers.
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace kit {

namespace {

constexpr const char* kClearClass = "kit-clear-background";
// Set while the window fills the screen: the frame GTK draws around its own
// decorations (for resizing, where nothing composites) is then useless.
constexpr const char* kFillsScreenClass = "kit-fills-screen";

void updateFillsScreen(GtkWindow* window) {
    const bool fills = gtk_window_is_fullscreen(window) || gtk_window_is_maximized(window);
    if (fills)
        gtk_widget_add_css_class(GTK_WIDGET(window), kFillsScreenClass);
    else
        gtk_widget_remove_css_class(GTK_WIDGET(window), kFillsScreenClass);
}

void windowStateChanged(GtkWindow* window, GParamSpec*, gpointer) {
    updateFillsScreen(window);
}

void installClearStyle(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (display == nullptr || g_object_get_data(G_OBJECT(display), kClearClass) != nullptr) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "window.kit-clear-background { background-color: transparent; }"
                                    "window.kit-clear-background.kit-fills-screen { margin: 0; padding: 0; "
                                    "border-width: 0; box-shadow: none; }",
                                    -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(display), kClearClass, provider, g_object_unref);
}

}  // namespace

bool openDisplay() {
    return gtk_init_check();
}

void preferCairoRendererOnX11() {
#ifdef GDK_WINDOWING_X11
    // GTK's GL renderers redraw through OpenGL, which X servers without a
    // GPU (remote, virtual, headless) run in software at many times the cost;
    // a picture that changes a few tiles a frame is cheapest drawn by Cairo.
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || g_getenv("GSK_RENDERER") != nullptr) return;
    g_setenv("GSK_RENDERER", "cairo", FALSE);
#endif
}

void styleChromeFree(Gtk::Window& window) {
    GtkWindow* w = window.gobj();
    // An empty title bar of our own makes GTK draw the decorations itself
    // and tells the window manager to draw none; changing it on a window on
    // screen would make GTK rebuild the window, so one is only ever added.
    if (gtk_window_get_titlebar(w) == nullptr) {
        GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_visible(bar, FALSE);
        gtk_window_set_titlebar(w, bar);
    }
    installClearStyle(GTK_WIDGET(w));
    if (!gtk_widget_has_css_class(GTK_WIDGET(w), kClearClass)) {
        gtk_widget_add_css_class(GTK_WIDGET(w), kClearClass);
        g_signal_connect(w, "notify::fullscreened", G_CALLBACK(windowStateChanged), nullptr);
        g_signal_connect(w, "notify::maximized", G_CALLBACK(windowStateChanged), nullptr);
        updateFillsScreen(w);
    }

    GtkWidget* child = gtk_window_get_child(w);
    if (child == nullptr || !GTK_IS_WINDOW_HANDLE(child)) {
        GtkWidget* handle = gtk_window_handle_new();
        if (child != nullptr) {
            g_object_ref(child);
            gtk_window_set_child(w, nullptr);
            gtk_window_handle_set_child(GTK_WINDOW_HANDLE(handle), child);
            g_object_unref(child);
        }
        gtk_window_set_child(w, handle);
    }
    // Any GTK window may go full screen; there is no separate flag to add.
}

void enterFullscreen(Gtk::Window& window) {
    if (!window.is_fullscreen()) window.fullscreen();
}

void presentWindowed(Gtk::Window& window, int width, int height) {
    if (window.is_fullscreen()) window.unfullscreen();
    window.set_default_size(width, height);
    window.present();
}

namespace {

#ifdef GDK_WINDOWING_X11
void askToStayAbove(GtkWindow* window) {
    GtkNative* native = GTK_NATIVE(window);
    GdkSurface* surface = gtk_native_get_surface(native);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (surface == nullptr || !GDK_IS_X11_DISPLAY(display) || !GDK_IS_X11_SURFACE(surface)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_surface_get_xid(surface);
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

// The window manager's frame around a client window: left, right, top, bottom.
std::array<long, 4> frameExtents(Display* x, Window client) {
    std::array<long, 4> extents{};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, client, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (std::size_t i = 0; i < 4; ++i) extents[i] = values[i];
    }
    if (data) XFree(data);
    return extents;
}

// Where a span of `length` starting at `start` goes to lie within [low, low + room).
int within(int start, int length, int low, int room) {
    if (length >= room || start < low) return low;
    return std::min(start, low + room - length);
}
#endif

}  // namespace

void keepWithin(Gtk::Window& window, const Gdk::Rectangle& area) {
#ifdef GDK_WINDOWING_X11
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.gobj()));
    if (surface == nullptr || !GDK_IS_X11_DISPLAY(display) || !GDK_IS_X11_SURFACE(surface)) return;
    if (area.get_width() <= 0 || area.get_height() <= 0) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    const Window client = gdk_x11_surface_get_xid(surface);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, client, &attributes)) return;
    int clientX = 0, clientY = 0;
    Window child = 0;
    XTranslateCoordinates(x, client, DefaultRootWindow(x), 0, 0, &clientX, &clientY, &child);
    const auto [left, right, top, bottom] = frameExtents(x, client);
    const int outerX = clientX - static_cast<int>(left), outerY = clientY - static_cast<int>(top);
    const int outerWidth = attributes.width + static_cast<int>(left + right);
    const int outerHeight = attributes.height + static_cast<int>(top + bottom);
    const int newX = within(outerX, outerWidth, area.get_x(), area.get_width());
    const int newY = within(outerY, outerHeight, area.get_y(), area.get_height());
    if (newX == outerX && newY == outerY) return;
    // A move the client asks for places the frame's corner (north-west gravity).
    XMoveWindow(x, client, newX, newY);
    XFlush(x);
#else
    (void)window;
    (void)area;
#endif
}

void keepAbove(Gtk::Window& window) {
#ifdef GDK_WINDOWING_X11
    GtkWindow* w = window.gobj();
    if (gtk_widget_get_mapped(GTK_WIDGET(w))) askToStayAbove(w);
    // Asked again at every showing: a window manager forgets it with the window.
    window.signal_map().connect([w] { askToStayAbove(w); });
#else
    (void)window;
#endif
}

Gdk::Rectangle monitorWorkarea(const Glib::RefPtr<Gdk::Monitor>& monitor) {
    if (!monitor) return {};
    Gdk::Rectangle area;
    monitor->get_geometry(area);
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_MONITOR(monitor->gobj())) {
        GdkRectangle workarea{};
        gdk_x11_monitor_get_workarea(monitor->gobj(), &workarea);
        if (workarea.width > 0 && workarea.height > 0) area = Gdk::Rectangle(&workarea);
    }
#endif
    return area;
}

void detachFromSurface(Gtk::Window& window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
    // Only the handler GTK forgets; the others it takes off itself.
    const guint computeSize = g_signal_lookup("compute-size", GDK_TYPE_TOPLEVEL);
    g_signal_handlers_disconnect_matched(
        surface, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), computeSize, 0,
        nullptr, nullptr, window.gobj());
}

void releaseWindowLater(std::unique_ptr<Gtk::Window> window) {
    if (!window) return;
    window->set_visible(false);
    std::shared_ptr<Gtk::Window> held(std::move(window));
    MainQueue::async([held] { detachFromSurface(*held); });
}

void useOwnIcon(const std::string& iconName) {
    const std::string resources = resourceDirectory();
    // Installed, the theme folder sits beside the resources (share/icons by
    // share/tindrel); in the source tree, inside them.
    const auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    for (const std::string& folder : {resources + "/../icons", resources + "/icons"})
        if (fileExists(folder + "/hicolor")) theme->add_search_path(folder);
    Gtk::Window::set_default_icon_name(iconName);
}

AboutPanel::AboutPanel() = default;
AboutPanel::~AboutPanel() = default;

void AboutPanel::show(Gtk::Window* parent, const AboutInfo& info) {
    if (!dialog_) {
        dialog_ = std::make_unique<Gtk::AboutDialog>();
        dialog_->set_hide_on_close(true);
        dialog_->set_modal(false);
    }
    dialog_->set_program_name(info.name);
    dialog_->set_version(info.version);
    std::string comments;
    for (const std::string& line : info.credits) {
        if (!comments.empty()) comments += '\n';
        comments += line;
    }
    dialog_->set_comments(comments);
    dialog_->set_website(info.website);
    dialog_->set_website_label(info.website);
    dialog_->set_logo_icon_name(info.logoIconName);
    if (parent != nullptr) dialog_->set_transient_for(*parent);
    dialog_->present();
}

}  // namespace kit
