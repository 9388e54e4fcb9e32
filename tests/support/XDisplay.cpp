/*
 * Wraps one Xlib connection for window tests: it reads the window manager's client list and window
 * properties, makes override-redirect windows, sends client messages and key presses, and reads
 * pixels back. cardinalList is the one reader of list properties that windowsOf and isFullscreen
 * share. Calls that must reach the server before a test looks again end in XSync. Grab keeps
 * pixels row by row as 0xRRGGBB; at() unpacks one of them, and save() copies them into a cairo
 * surface written as PNG.
 */
#include "tests/support/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

namespace tindrel::testing {

namespace {

// Asks for up to 4096 items (the length counts 32-bit units) of the given type. It returns an
// empty list when the read fails or brings no data.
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
        // Xlib hands format-32 items back as C longs in memory, so they are read as unsigned long
        // even where a long is 64 bits. Any other format yields nothing.
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

Display* open(const char* name) {
    // XOpenDisplay returns null when no server answers, and isOpen() reports that. The error
    // handler is set for the whole process, not just this connection.
    Display* display = XOpenDisplay(name);
    // Windows of the programs under test come and go while they are read: a
    // window gone between listing it and reading it is a test's failure to
    // report, not a reason for Xlib to end the whole test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return display;
}

}  // namespace

XDisplay::XDisplay() : display_(open(nullptr)) {}

XDisplay::XDisplay(const std::string& name) : display_(open(name.c_str())) {}

XDisplay::~XDisplay() {
    // display_ is null when the open failed, and then there is nothing to close.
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
    // Each managed window is matched on the first value of its _NET_WM_PID. A window without that
    // property is passed over.
    for (const unsigned long window : cardinalList(display_, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto pids = cardinalList(display_, window, "_NET_WM_PID", XA_CARDINAL);
        if (pids.empty() || static_cast<int>(pids.front()) != pid) continue;
        XWindowAttributes attributes;
        // A window gone since the list was read fails this call, and the error handler swallows
        // the error. IsViewable also leaves out a mapped window whose ancestor is unmapped.
        if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
            result.push_back(window);
    }
    return result;
}

Window XDisplay::findByClass(const std::string& name, Window parent) {
    // A parent of 0 starts the search at the root.
    if (parent == 0) parent = DefaultRootWindow(display_);
    XClassHint hint{};
    if (XGetClassHint(display_, parent, &hint)) {
        // Only res_name is compared, not res_class. Both strings are freed before a match returns.
        const bool match = hint.res_name && name == hint.res_name;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (match) return parent;
    }
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count)) {
        // Depth-first, in the order XQueryTree gives the children (bottom of the stack first). The
        // search stops at the first match.
        for (unsigned i = 0; i < count && !found; ++i) found = findByClass(name, children[i]);
        if (children) XFree(children);
    }
    return found;
}

bool XDisplay::isFullscreen(Window window) {
    // _NET_WM_STATE is a list of atoms, and the window is full screen when this atom is among
    // them.
    const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    for (const unsigned long atom : cardinalList(display_, window, "_NET_WM_STATE", XA_ATOM))
        if (atom == fullscreen) return true;
    return false;
}

bool XDisplay::geometry(Window window, int& x, int& y, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    Window child = None;
    // Origin (0,0) of the window translated into root coordinates. The size comes from the
    // window's own attributes.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XDisplay::minimumSize(Window window, int& width, int& height) {
    XSizeHints hints{};
    long supplied = 0;
    // Returns false, leaving width and height untouched, when the window has no normal hints or
    // sets no PMinSize.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return false;
    width = hints.min_width;
    height = hints.min_height;
    return true;
}

std::string XDisplay::title(Window window) {
    std::string title;
    XTextProperty property{};
    if (XGetTextProperty(display_, window, &property, XInternAtom(display_, "_NET_WM_NAME", False)) &&
        property.value != nullptr) {
        // nitems counts 8-bit items here, so it is the byte length, and a UTF-8 title is copied as
        // it is.
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

Window XDisplay::makeWindow(int x, int y, unsigned width, unsigned height,
                            std::optional<unsigned long> background) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // With noBackground the pixel is set to ~0 but left out of the mask, so the window keeps no
    // background and what is drawn stays.
    attributes.background_pixel = background.value_or(BlackPixel(display_, DefaultScreen(display_)));
    attributes.event_mask = StructureNotifyMask;
    const unsigned long mask =
        CWOverrideRedirect | CWEventMask | (background == noBackground ? 0 : CWBackPixel);
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    // override_redirect keeps the window manager from taking over the mapping.
    XMapRaised(display_, window);
    XEvent event;
    // Blocks until this window's own MapNotify arrives, so the window is on screen when makeWindow
    // returns.
    do XWindowEvent(display_, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSync(display_, False);
    return window;
}

void XDisplay::requestClose(Window window) {
    // WM_PROTOCOLS with WM_DELETE_WINDOW and CurrentTime, sent to the window itself with no event
    // mask, so only its owning client receives it.
    sendClientMessage(window, window, "WM_PROTOCOLS", NoEventMask,
                      {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime});
}

void XDisplay::requestLeaveFullscreen(Window window) {
    // The EWMH state request: action 0 removes the state, then the property, no second property,
    // and source 1 for an ordinary application. It goes to the root with substructure masks so
    // that the window manager receives it.
    const long remove = 0, fromAnApplication = 1;
    sendClientMessage(window, DefaultRootWindow(display_), "_NET_WM_STATE",
                      SubstructureRedirectMask | SubstructureNotifyMask,
                      {remove, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)), 0,
                       fromAnApplication});
}

void XDisplay::sendClientMessage(Window about, Window to, const char* type, long mask,
                                 std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = XInternAtom(display_, type, False);
    event.xclient.format = 32;
    int i = 0;
    // Values fill data.l in order, and the slots not given stay zero from the value-initialised
    // event.
    for (const long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(display_, to, False, mask, &event);
    XSync(display_, False);
}

void XDisplay::sendEscape(Window window) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.keycode = XKeysymToKeycode(display_, XK_Escape);
    event.xkey.same_screen = True;
    // Propagate is True, so the press can pass up to an ancestor that selected KeyPressMask.
    XSendEvent(display_, window, True, KeyPressMask, &event);
    XSync(display_, False);
}

XDisplay::Grab XDisplay::grab(Window window) {
    Grab grab;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return grab;
    // Returns null for a window that cannot be read, such as an unmapped one, and grab then stays
    // empty.
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return grab;
    grab.width = image->width;
    grab.height = image->height;
    grab.xrgb.reserve(static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height));
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            grab.xrgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return grab;
}

XDisplay::Grab XDisplay::grabScreen() {
    return grab(DefaultRootWindow(display_));
}

std::optional<std::uint32_t> XDisplay::pixel(Window window, int x, int y) {
    // A 1x1 region at (x, y) of the window.
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return value;
}

Pixel XDisplay::Grab::at(int x, int y) const {
    // Out of range gives black. In range, 0x1a2b3c unpacks to red 26, green 43, blue 60.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::uint32_t p =
        xrgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

void XDisplay::Grab::save(const std::string& path) const {
    // RGB24 keeps each pixel in 32 bits with the top byte unused, the same layout as xrgb, so
    // values copy across unchanged.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Flushed before its memory is written directly, and marked dirty afterwards so that cairo
    // sees the change.
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are addressed through the stride, which may be wider than width times 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                xrgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

}  // namespace tindrel::testing
