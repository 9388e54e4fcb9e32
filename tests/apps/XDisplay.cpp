#include "tests/apps/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace tindrel::testing {

namespace {

std::vector<unsigned long> cardinalList(Display* display, Window window, const char* property, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, property, False);
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
    // Windows of the programs under test come and go while they are read: a
    // window gone between listing it and reading it is not a reason for Xlib
    // to end the whole test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XDisplay::~XDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

int XDisplay::screenWidth() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}
int XDisplay::screenHeight() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

std::vector<Window> XDisplay::windowsOf(int pid) {
    std::vector<Window> result;
    const Window root = DefaultRootWindow(display_);
    for (const unsigned long window : cardinalList(display_, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto pids = cardinalList(display_, window, "_NET_WM_PID", XA_CARDINAL);
        if (pids.empty() || static_cast<int>(pids.front()) != pid) continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
            result.push_back(window);
    }
    return result;
}

bool XDisplay::isFullscreen(Window window) {
    const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    for (const unsigned long atom : cardinalList(display_, window, "_NET_WM_STATE", XA_ATOM))
        if (atom == fullscreen) return true;
    return false;
}

bool XDisplay::geometry(Window window, int& x, int& y, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    Window child = None;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

void XDisplay::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XDisplay::requestLeaveFullscreen(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;  // remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
}

bool XDisplay::minimumSize(Window window, int& width, int& height) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return false;
    width = hints.min_width;
    height = hints.min_height;
    return true;
}

XDisplay::Grab XDisplay::grabScreen() {
    Grab grab;
    const Window root = DefaultRootWindow(display_);
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(screenWidth()),
                              static_cast<unsigned>(screenHeight()), AllPlanes, ZPixmap);
    if (image == nullptr) return grab;
    grab.width = image->width;
    grab.height = image->height;
    grab.xrgb.resize(static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height));
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            grab.xrgb[static_cast<size_t>(y) * static_cast<size_t>(grab.width) + static_cast<size_t>(x)] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return grab;
}

Pixel XDisplay::Grab::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::uint32_t p =
        xrgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

void XDisplay::Grab::save(const std::string& path) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                xrgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

}  // namespace tindrel::testing
