// Inside kit/graphics only: the Cairo image surface an Image shares between
// its copies.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "kit/graphics/Image.h"

namespace kit {

struct Image::Impl {
    // An ARGB32 image surface in a good state, never written to after the
    // Image is made (copies and threads share it freely).
    cairo_surface_t* surface = nullptr;
    // Kept here because layers ask for them every frame, and they never change.
    int width = 0;
    int height = 0;

    explicit Impl(cairo_surface_t* s)
        : surface(s), width(cairo_image_surface_get_width(s)), height(cairo_image_surface_get_height(s)) {}
    ~Impl() { cairo_surface_destroy(surface); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
};

// The straight-alpha colour of one ARGB32 pixel in native byte order.
Color colorOfARGB32(const std::uint8_t* pixel);

// Takes over `surface` when it is a usable ARGB32 image surface with pixels;
// otherwise destroys it and gives the empty image.
Image imageAdoptingSurface(cairo_surface_t* surface);

}  // namespace kit
