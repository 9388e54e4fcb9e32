// Sends parts of a view host's picture straight into the X window of a GTK
// surface, through shared memory (MIT-SHM) where the server offers it, else
// as plain images: a frame that changes a few pixels then costs one request
// a part, without a GTK frame. The picture may be drawn in the shared memory
// itself, which then is not copied. Only for windows whose visual
// takes the picture's words as they are (32 bits a pixel, 8 bits a channel,
// this machine's byte order). Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/geometry/PixelRegion.h"

namespace kit {

class X11FrameSender {
public:
    // Null unless `surface` is an X11 surface whose window can take the
    // picture's pixels as they are.
    static std::unique_ptr<X11FrameSender> open(GdkSurface* surface);
    ~X11FrameSender();
    X11FrameSender(const X11FrameSender&) = delete;
    X11FrameSender& operator=(const X11FrameSender&) = delete;

    GdkSurface* surface() const { return surface_; }
    bool sendsSharedMemory() const;

    // Shared memory for a picture of `width` x `height` pixels, `stride`
    // bytes a row, valid until the next call or the sender's end; null where
    // the server cannot share memory.
    std::uint8_t* sharedPicture(int width, int height, int& stride);
    // Waits until the server has read the shared memory last sent: before
    // the picture in it is drawn again.
    void awaitServer();

    // Puts `rects` of the picture (premultiplied ARGB32, `width` x `height`,
    // `stride` bytes a row) into the window with the picture's top-left
    // corner at window pixel (`x`, `y`). The rects are clipped to the picture.
    void send(const std::uint8_t* pixels, int width, int height, int stride,
              const std::vector<PixelRect>& rects, int x, int y);

    struct X11;

private:
    X11FrameSender(GdkSurface* surface, std::unique_ptr<X11> x);
    void ensureSharedImage(int width, int height);
    void releaseSharedImage();

    GdkSurface* surface_;  // referenced
    std::unique_ptr<X11> x_;
};

}  // namespace kit
