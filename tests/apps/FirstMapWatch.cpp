/*
 * Opens its own connection to the X server and watches the root window for create, configure,
 * reparent and map events of its children. It keeps each window's latest geometry in one map and
 * copies that geometry into a second map when the window is first mapped. Events are read only
 * inside update, so the record is only as fresh as the last call. firstMapped calls update, then
 * climbs from a client window to its top-level ancestor before looking it up. pixel reads one
 * pixel of the root straight from the server.
 */
#include "tests/apps/FirstMapWatch.h"

#include <X11/Xutil.h>

namespace tindrel::testing {

FirstMapWatch::FirstMapWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    const Window root = DefaultRootWindow(display_);
    // SubstructureNotifyMask on the root reports changes to the root's direct children, which are
    // the top-level windows.
    XSelectInput(display_, root, SubstructureNotifyMask);
    XSetWindowBackground(display_, root, undrawn);
    // Clearing repaints the root with the new background at once. XSync then waits until the
    // server has done it, so samples taken afterwards already see it.
    XClearWindow(display_, root);
    XSync(display_, False);
}

FirstMapWatch::~FirstMapWatch() {
    if (display_ == nullptr) return;
    // None on the root window brings back the server's own background.
    const Window root = DefaultRootWindow(display_);
    XSetWindowBackgroundPixmap(display_, root, None);
    XClearWindow(display_, root);
    XCloseDisplay(display_);
}

void FirstMapWatch::update() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case CreateNotify: {
                const XCreateWindowEvent& e = event.xcreatewindow;
                current_[e.window] = {e.x, e.y, e.width, e.height};
                break;
            }
            case ConfigureNotify: {
                const XConfigureEvent& e = event.xconfigure;
                current_[e.window] = {e.x, e.y, e.width, e.height};
                break;
            }
            case ReparentNotify: {
                const XReparentEvent& e = event.xreparent;
                // Back on the root (a window manager letting go): a top level again.
                if (e.parent == DefaultRootWindow(display_)) current_.erase(e.window);
                break;
            }
            case MapNotify: {
                const Window window = event.xmap.window;
                const auto geometry = current_.find(window);
                // emplace leaves an existing entry in place, so a later unmap and remap keeps the
                // first geometry. A window with no recorded geometry is never added.
                if (geometry != current_.end()) firstMapped_.emplace(window, geometry->second);
                break;
            }
            default:
                break;
        }
    }
}

Window FirstMapWatch::topLevel(Window window) {
    const Window root = DefaultRootWindow(display_);
    for (;;) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return 0;
        if (children != nullptr) XFree(children);
        // A parent of 0 also stops the climb. A failed query returns 0 instead of a window.
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

std::optional<FirstMapWatch::Geometry> FirstMapWatch::firstMapped(Window client) {
    update();
    const auto found = firstMapped_.find(topLevel(client));
    if (found == firstMapped_.end()) return std::nullopt;
    return found->second;
}

unsigned long FirstMapWatch::pixel(int x, int y) {
    // Reads a 1x1 ZPixmap image so that XGetPixel gives the packed pixel value. The mask keeps the
    // low 24 bits, and a failed read gives 0.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
}

}  // namespace tindrel::testing
