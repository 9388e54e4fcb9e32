#include "kit/gtk/X11FrameSender.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

// Last: Xlib's macros would break the C++ headers.
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/x11/gdkx.h>
#endif

namespace kit {

#ifdef GDK_WINDOWING_X11

struct X11FrameSender::X11 {
    GdkDisplay* gdkDisplay = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool sharedMemoryUsable = false;
    XImage* image = nullptr;  // shared, picture-sized, while attached
    XShmSegmentInfo segment{};
    // The request that last read the shared memory; 0 when none is pending.
    unsigned long pendingSerial = 0;
};

namespace {

// Whether the window's pixels are the picture's words: TrueColor, 8 bits a
// channel in the places Cairo keeps them, 32 bits a pixel, in this
// machine's byte order.
bool takesPicturePixels(Display* display, const XWindowAttributes& attributes) {
    const Visual* visual = attributes.visual;
    if (visual == nullptr || visual->c_class != TrueColor) return false;
    if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    if (attributes.depth != 24 && attributes.depth != 32) return false;
    const int order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (ImageByteOrder(display) != order) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool words = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == attributes.depth) words = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return words;
}

}  // namespace

std::unique_ptr<X11FrameSender> X11FrameSender::open(GdkSurface* surface) {
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return nullptr;
    GdkDisplay* gdkDisplay = gdk_surface_get_display(surface);
    if (!GDK_IS_X11_DISPLAY(gdkDisplay)) return nullptr;
    auto x = std::make_unique<X11>();
    x->gdkDisplay = gdkDisplay;
    x->display = gdk_x11_display_get_xdisplay(gdkDisplay);
    x->window = gdk_x11_surface_get_xid(surface);
    if (x->window == 0) return nullptr;
    XWindowAttributes attributes{};
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Status known = XGetWindowAttributes(x->display, x->window, &attributes);
    if (known && takesPicturePixels(x->display, attributes)) {
        x->visual = attributes.visual;
        x->depth = attributes.depth;
        XGCValues values{};
        values.graphics_exposures = False;
        x->gc = XCreateGC(x->display, x->window, GCGraphicsExposures, &values);
    }
    // A window gone meanwhile is no window to send to.
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0 || x->gc == nullptr) {
        if (x->gc) XFreeGC(x->display, x->gc);
        return nullptr;
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    x->sharedMemoryUsable = XShmQueryVersion(x->display, &major, &minor, &pixmaps);
    return std::unique_ptr<X11FrameSender>(new X11FrameSender(surface, std::move(x)));
}

X11FrameSender::X11FrameSender(GdkSurface* surface, std::unique_ptr<X11> x)
    : surface_(static_cast<GdkSurface*>(g_object_ref(surface))), x_(std::move(x)) {}

X11FrameSender::~X11FrameSender() {
    releaseSharedImage();
    if (x_->gc) XFreeGC(x_->display, x_->gc);
    g_object_unref(surface_);
}

bool X11FrameSender::sendsSharedMemory() const {
    return x_->image != nullptr;
}

std::uint8_t* X11FrameSender::sharedPicture(int width, int height, int& stride) {
    stride = 0;
    if (width <= 0 || height <= 0) return nullptr;
    ensureSharedImage(width, height);
    if (!x_->image) return nullptr;
    stride = x_->image->bytes_per_line;
    return reinterpret_cast<std::uint8_t*>(x_->image->data);
}

void X11FrameSender::ensureSharedImage(int width, int height) {
    if (x_->image && x_->image->width == width && x_->image->height == height) return;
    releaseSharedImage();
    if (!x_->sharedMemoryUsable) return;
    Display* display = x_->display;
    XShmSegmentInfo& segment = x_->segment;
    segment = {};
    XImage* image = XShmCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, nullptr,
                                    &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) {
        x_->sharedMemoryUsable = false;
        return;
    }
    const std::size_t size =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    bool attached = false;
    if (segment.shmid >= 0) {
        segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
            segment.readOnly = True;
            gdk_x11_display_error_trap_push(x_->gdkDisplay);
            XShmAttach(display, &segment);
            // The pop waits for the server's answer.
            attached = gdk_x11_display_error_trap_pop(x_->gdkDisplay) == 0;
            if (!attached) shmdt(segment.shmaddr);
        }
        // Gone once both sides let go of it.
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    if (!attached) {
        // A server on another machine cannot see our memory: plain images
        // from now on.
        x_->sharedMemoryUsable = false;
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    image->data = segment.shmaddr;
    x_->image = image;
}

void X11FrameSender::releaseSharedImage() {
    if (!x_->image) return;
    gdk_x11_display_error_trap_push(x_->gdkDisplay);
    XShmDetach(x_->display, &x_->segment);
    // The server lets go of the memory before we do.
    XSync(x_->display, False);
    gdk_x11_display_error_trap_pop_ignored(x_->gdkDisplay);
    shmdt(x_->segment.shmaddr);
    x_->image->data = nullptr;
    XDestroyImage(x_->image);
    x_->image = nullptr;
    x_->pendingSerial = 0;
}

void X11FrameSender::awaitServer() {
    if (x_->pendingSerial == 0) return;
    // The completion event of the last put has usually been read with the
    // other events by now; otherwise one round trip makes sure.
    const auto behind = static_cast<long>(LastKnownRequestProcessed(x_->display) - x_->pendingSerial);
    if (behind < 0) XSync(x_->display, False);
    x_->pendingSerial = 0;
}

void X11FrameSender::send(const std::uint8_t* pixels, int width, int height, int stride,
                          const std::vector<PixelRect>& rects, int x, int y) {
    if (!pixels || width <= 0 || height <= 0) return;
    std::vector<PixelRect> parts;
    for (const PixelRect& rect : rects) {
        const PixelRect r = rect.intersection({0, 0, width, height});
        if (!r.isEmpty()) parts.push_back(r);
    }
    if (parts.empty()) return;
    Display* display = x_->display;
    ensureSharedImage(width, height);
    // A window that went away under us is GTK's to notice, not an error here.
    gdk_x11_display_error_trap_push(x_->gdkDisplay);
    if (XImage* image = x_->image) {
        awaitServer();
        // A picture drawn elsewhere is copied in; one drawn here is in place.
        const bool inPlace = pixels == reinterpret_cast<const std::uint8_t*>(image->data);
        for (const PixelRect& r : inPlace ? std::vector<PixelRect>{} : parts) {
            const auto rowBytes = static_cast<std::size_t>(r.width) * 4;
            for (int line = r.y; line < r.maxY(); ++line)
                std::memcpy(
                    image->data +
                        static_cast<std::size_t>(line) * static_cast<std::size_t>(image->bytes_per_line) +
                        static_cast<std::size_t>(r.x) * 4,
                    pixels + static_cast<std::size_t>(line) * static_cast<std::size_t>(stride) +
                        static_cast<std::size_t>(r.x) * 4,
                    rowBytes);
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const PixelRect& r = parts[i];
            const bool last = i + 1 == parts.size();
            // The last part asks for the server's word that it has read
            // the memory, which comes back with the other events.
            if (last) x_->pendingSerial = NextRequest(display);
            XShmPutImage(display, x_->window, x_->gc, image, r.x, r.y, x + r.x, y + r.y,
                         static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                         last ? True : False);
        }
    } else {
        XImage* plain = XCreateImage(display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<std::uint8_t*>(pixels)),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
        if (plain) {
            for (const PixelRect& r : parts)
                XPutImage(display, x_->window, x_->gc, plain, r.x, r.y, x + r.x, y + r.y,
                          static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
            // The pixels are the host's, not Xlib's to free.
            plain->data = nullptr;
            XDestroyImage(plain);
        }
    }
    // Not flushed here: GDK flushes the connection before its main loop
    // waits, with what its frame clock asked of the server in the same
    // frame, and the server then wakes once a frame rather than twice.
    gdk_x11_display_error_trap_pop_ignored(x_->gdkDisplay);
}

#else

struct X11FrameSender::X11 {};

std::unique_ptr<X11FrameSender> X11FrameSender::open(GdkSurface*) {
    return nullptr;
}
X11FrameSender::X11FrameSender(GdkSurface* surface, std::unique_ptr<X11> x)
    : surface_(surface), x_(std::move(x)) {}
X11FrameSender::~X11FrameSender() = default;
bool X11FrameSender::sendsSharedMemory() const {
    return false;
}
std::uint8_t* X11FrameSender::sharedPicture(int, int, int& stride) {
    stride = 0;
    return nullptr;
}
void X11FrameSender::ensureSharedImage(int, int) {}
void X11FrameSender::releaseSharedImage() {}
void X11FrameSender::awaitServer() {}
void X11FrameSender::send(const std::uint8_t*, int, int, int, const std::vector<PixelRect>&, int, int) {}

#endif

}  // namespace kit
