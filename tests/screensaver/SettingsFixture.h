// What the settings windows' tests share: a private display with GTK on it for
// the whole test program, scratch settings and option stores, real pointer and
// key input through xdotool, and pictures of widgets as GTK draws them.
#pragma once

// GoogleTest and gtkmm before Xlib, whose macros would break their headers.
// clang-format off
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
// clang-format on
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/MainQueue.h"
#include "kit/graphics/Color.h"
#include "kit/gtk/WindowHelpers.h"
#include "rendering/ClockOptions.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Wait.h"
// clang-format off
#include <gdk/x11/gdkx.h>
#include <X11/Xatom.h>
#include "tests/support/PrivateDisplay.h"
// clang-format on

namespace tindrel::testing {

// The display of the whole test program, with GTK on it; its home is the
// program's scratch home and its option store a scratch one.
class SettingsScreen : public ::testing::Environment {
public:
    static inline bool ready = false;

    // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
    explicit SettingsScreen(std::string screen = "1920x1080x24") : screen_(std::move(screen)) {}

    void SetUp() override {
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GTK_A11Y", "none", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        unsetenv("WAYLAND_DISPLAY");
        display_ = std::make_unique<PrivateDisplay>(screen_);
        if (!display_->isOpen()) return;
        setenv("DISPLAY", display_->name().c_str(), 1);
        ready = kit::openDisplay();
        // The C++ wrappers, as a Gtk::Application would set them up.
        if (ready) Gtk::init_gtkmm_internals();
    }
    void TearDown() override {
        if (ready) {
            kit::MainQueue::drain();
            if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
        }
        ready = false;
        display_.reset();
    }

private:
    std::string screen_;
    std::unique_ptr<PrivateDisplay> display_;
};

// Runs xdotool with `args` while the main loop turns; its exit status (127
// when there is no xdotool).
inline int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ChildProcess tool(command);
    runLoopUntil([&] { return !tool.running(); }, 30);
    runLoopFor(0.1);
    return tool.waitForExit(0).value_or(128);
}

inline bool hasXdotool() {
    static const bool has = xdotool({"version"}) == 0;
    return has;
}

inline std::string whole(double value) {
    return std::to_string(static_cast<long>(std::lround(value)));
}

// A point of a widget (its own coordinates, y down) on the screen.
inline bool screenPoint(Gtk::Widget& widget, double x, double y, double& sx, double& sy) {
    GtkNative* native = gtk_widget_get_native(widget.gobj());
    if (native == nullptr) return false;
    graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
    if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &in, &out)) return false;
    double nx = 0, ny = 0;
    gtk_native_get_surface_transform(native, &nx, &ny);
    GdkSurface* surface = gtk_native_get_surface(native);
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return false;
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &rx,
                          &ry, &child);
    sx = rx + nx + out.x;
    sy = ry + ny + out.y;
    return true;
}

// Moves the pointer onto a point of a widget.
inline std::vector<std::string> pointerTo(Gtk::Widget& widget, double x, double y) {
    double sx = 0, sy = 0;
    if (!screenPoint(widget, x, y, sx, sy)) return {};
    return {"mousemove", whole(sx), whole(sy)};
}

// The window manager's state atoms of a window (_NET_WM_STATE), by name.
inline std::set<std::string> windowManagerState(Gtk::Window& window) {
    std::set<std::string> names;
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return names;
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, gdk_x11_surface_get_xid(surface),
                           XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) != Success)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; data != nullptr && type == XA_ATOM && i < count; ++i)
        if (char* name = XGetAtomName(display, atoms[i])) {
            names.insert(name);
            XFree(name);
        }
    if (data) XFree(data);
    return names;
}

// A widget as GTK draws it, row by row from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // premultiplied B, G, R, A
    kit::Color at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return kit::Color::clear();
        const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        const double a = p[3] / 255.0;
        if (a == 0) return kit::Color::clear();
        return {p[2] / 255.0 / a, p[1] / 255.0 / a, p[0] / 255.0 / a, a};
    }
};

inline Picture picture(Gtk::Widget& widget) {
    Picture result;
    const int w = widget.get_width(), h = widget.get_height();
    GtkNative* native = gtk_widget_get_native(widget.gobj());
    if (w <= 0 || h <= 0 || native == nullptr) return result;
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), w, h);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (node == nullptr) return result;
    const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(native), node, &viewport);
    gsk_render_node_unref(node);
    result.width = gdk_texture_get_width(texture);
    result.height = gdk_texture_get_height(texture);
    result.bytes.resize(static_cast<std::size_t>(result.width) * result.height * 4);
    gdk_texture_download(texture, result.bytes.data(), static_cast<gsize>(result.width) * 4);
    g_object_unref(texture);
    return result;
}

// A scratch settings store and options file for one test, with no option
// store installed.
class ScratchSettings {
public:
    ScratchSettings() : defaults(std::make_shared<ScreenSaverDefaults>(defaultsFile())) {}
    ~ScratchSettings() { runLoopFor(0.05); }
    const std::string& optionsFile() const { return options.file(); }
    std::string defaultsFile() const { return options.folder / "screensaver.json"; }

    ScratchOptions options;
    std::shared_ptr<ScreenSaverDefaults> defaults;
};

}  // namespace tindrel::testing
