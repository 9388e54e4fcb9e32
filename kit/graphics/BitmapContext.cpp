#include "kit/graphics/BitmapContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/foundation/Memory.h"
#include "kit/graphics/ContextImpl.h"
#include "kit/graphics/ImageImpl.h"

namespace kit {

namespace {

int pixelsFor(double points, double scale) {
    const double n = std::round(points * scale);
    // Cairo's own limit on image surface sides.
    return n >= 1 && n <= 32767 ? static_cast<int>(n) : 0;
}

// A bitmap of a whole view lives as long as the view: its pixels are kept
// apart from the allocator's heap, in memory that the program lets go of
// quickly when it ends.
struct Pixels {
    void* data;
    std::size_t bytes;
};
const cairo_user_data_key_t kPixelsKey{};

cairo_surface_t* makeSurface(int w, int h) {
    if (w <= 0 || h <= 0) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    auto* pixels = new Pixels{nullptr, std::size_t(stride) * std::size_t(h)};
    pixels->data = Memory::allocateLarge(pixels->bytes);
    cairo_surface_t* surface =
        pixels->data ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels->data),
                                                           CAIRO_FORMAT_ARGB32, w, h, stride)
                     : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    const auto release = [](void* data) {
        const auto* held = static_cast<Pixels*>(data);
        Memory::freeLarge(held->data, held->bytes);
        delete held;
    };
    if (!pixels->data || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixelsKey, pixels, release) != CAIRO_STATUS_SUCCESS) {
        release(pixels);
        cairo_surface_destroy(surface);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    }
    return surface;
}

std::unique_ptr<Context::Impl> makeBitmapImpl(Size points, double scale) {
    if (!std::isfinite(scale) || scale <= 0) {
        scale = 1;
        points = {};
    }
    // Sizes that give no pixels are reported as zero.
    if (!(points.width > 0) || !std::isfinite(points.width)) points.width = 0;
    if (!(points.height > 0) || !std::isfinite(points.height)) points.height = 0;
    const int w = pixelsFor(points.width, scale);
    const int h = pixelsFor(points.height, scale);
    cairo_surface_t* surface = makeSurface(w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Out of memory: an empty bitmap instead of a failed one.
        cairo_surface_destroy(surface);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    }
    cairo_t* cr = cairo_create(surface);
    auto impl =
        std::make_unique<Context::Impl>(cr, surface, points, scale, cairo_image_surface_get_height(surface));
    cairo_destroy(cr);
    return impl;
}

}  // namespace

BitmapContext::BitmapContext(Size points, double scale) : Context(makeBitmapImpl(points, scale)) {}

int BitmapContext::pixelWidth() const {
    return cairo_image_surface_get_width(impl().surface);
}

int BitmapContext::pixelHeight() const {
    return cairo_image_surface_get_height(impl().surface);
}

Image BitmapContext::makeImage() const {
    cairo_surface_t* surface = impl().surface;
    cairo_surface_flush(surface);
    return Image::fromPremultipliedBGRA(pixelWidth(), pixelHeight(), cairo_image_surface_get_data(surface),
                                        cairo_image_surface_get_stride(surface));
}

Image BitmapContext::makeSharedImage() {
    // One image for as long as any copy of it lives: a second one would hide
    // the first from sharedImageInUse(), and the pixels under it would change.
    if (auto live = shared_.lock()) return Image(std::move(live));
    cairo_surface_t* surface = impl().surface;
    cairo_surface_flush(surface);
    if (pixelWidth() == 0 || pixelHeight() == 0) return Image();
    auto shared = std::make_shared<Image::Impl>(cairo_surface_reference(surface));
    shared_ = shared;
    return Image(std::move(shared));
}

bool BitmapContext::sharedImageHeldOnlyBy(const std::optional<Image>& image) const {
    const std::shared_ptr<Image::Impl> live = shared_.lock();
    // `live` is one owner and the image's copy the other.
    return live && image && image->impl() == live && live.use_count() == 2;
}

PixelRegion BitmapContext::differences(const BitmapContext& other, int tileSize) const {
    const int w = pixelWidth(), h = pixelHeight();
    PixelRegion region;
    if (w != other.pixelWidth() || h != other.pixelHeight() || tileSize <= 0) {
        region.add({0, 0, w, h});
        return region;
    }
    cairo_surface_t* a = impl().surface;
    cairo_surface_t* b = other.impl().surface;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const std::uint8_t* pa = cairo_image_surface_get_data(a);
    const std::uint8_t* pb = cairo_image_surface_get_data(b);
    const int strideA = cairo_image_surface_get_stride(a), strideB = cairo_image_surface_get_stride(b);
    if (!pa || !pb) return region;
    // Most rows of a redraw are the same as before: one compare of a whole
    // row settles them, and only a row that differs is looked at tile by tile.
    const std::size_t rowBytes = std::size_t(w) * 4;
    const int columns = (w + tileSize - 1) / tileSize;
    std::vector<bool> differs(static_cast<std::size_t>(columns));
    for (int top = 0; top < h; top += tileSize) {
        const int rows = std::min(tileSize, h - top);
        std::fill(differs.begin(), differs.end(), false);
        int found = 0;
        for (int y = top; y < top + rows && found < columns; ++y) {
            const std::uint8_t* ra = pa + size_t(y) * strideA;
            const std::uint8_t* rb = pb + size_t(y) * strideB;
            if (std::memcmp(ra, rb, rowBytes) == 0) continue;
            for (int column = 0; column < columns; ++column) {
                if (differs[std::size_t(column)]) continue;
                const int left = column * tileSize;
                const int width = std::min(tileSize, w - left);
                if (std::memcmp(ra + size_t(left) * 4, rb + size_t(left) * 4, size_t(width) * 4) != 0) {
                    differs[std::size_t(column)] = true;
                    ++found;
                }
            }
        }
        for (int column = 0; column < columns; ++column)
            if (differs[std::size_t(column)])
                region.add({column * tileSize, top, std::min(tileSize, w - column * tileSize), rows});
    }
    return region;
}

Color BitmapContext::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    cairo_surface_t* surface = impl().surface;
    cairo_surface_flush(surface);
    return colorOfARGB32(cairo_image_surface_get_data(surface) +
                         size_t(y) * cairo_image_surface_get_stride(surface) + size_t(x) * 4);
}

}  // namespace kit
