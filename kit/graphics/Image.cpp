/*
 * Every image is made by handing a Cairo surface to imageAdoptingSurface, which takes ownership of
 * it. That function rejects failed, non-image or empty surfaces and converts other formats to
 * ARGB32 once, then wraps the surface in a shared Impl. fromPremultipliedBGRA copies caller rows
 * into a new surface, withPixels lets a callback write into one, and loadPNG decodes a file.
 * Readers go straight to the surface's memory, and pixel() un-premultiplies one word into a Color.
 */
#include "kit/graphics/Image.h"

#include <algorithm>
#include <cstring>

#include "kit/graphics/CairoContext.h"
#include "kit/graphics/ImageImpl.h"

namespace kit {

// The surface is destroyed on every failure path, so a caller must not use it after the call.
Image imageAdoptingSurface(cairo_surface_t* surface) {
    if (!surface) return Image();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return Image();
    }
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        // Everything downstream reads ARGB32, so other formats (opaque RGB24
        // from PNGs without alpha, for one) are converted once here.
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(converted);
        cairo_set_source_surface(cr, surface, 0, 0);
        // SOURCE replaces the new surface's transparent pixels rather than blending over them; a
        // format without alpha comes out fully opaque.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        // The recursion ends because the new surface is ARGB32; if creating it failed, its error
        // status gives the empty image on that call.
        return imageAdoptingSurface(converted);
    }
    // Flushed so that drawing Cairo still has pending is in memory before readers touch the pixels
    // directly.
    cairo_surface_flush(surface);
    return Image(std::make_shared<Image::Impl>(surface));
}

Image::Image() = default;

Image::Image(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Color colorOfARGB32(const std::uint8_t* pixel) {
    std::uint32_t v;
    std::memcpy(&v, pixel, 4);
    const double a = double(v >> 24) / 255.0;
    // With zero alpha the channels cannot be divided out, so transparent comes back.
    if (a == 0) return Color::clear();
    // Clamped because pixel data handed in from outside may not be validly
    // premultiplied.
    auto channel = [a](std::uint32_t c) { return std::min(1.0, double(c & 0xff) / 255.0 / a); };
    return {channel(v >> 16), channel(v >> 8), channel(v), a};
}

Image Image::fromPremultipliedBGRA(int width, int height, const std::uint8_t* data, int stride) {
    // Integer division lets a stride of 4 * width plus up to 3 pass, while width 10 with stride 39
    // gives 9 and is refused.
    if (width <= 0 || height <= 0 || !data || stride / 4 < width) return Image();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Image();
    }
    // Flush before writing the memory directly, and mark_dirty after, keep Cairo's view of the
    // pixels in step.
    cairo_surface_flush(surface);
    std::uint8_t* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    // Copied row by row because the caller's stride and Cairo's may differ; only 4 * width bytes
    // of each row are copied.
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * dstStride, data + size_t(y) * stride, rowBytes);
    cairo_surface_mark_dirty(surface);
    return imageAdoptingSurface(surface);
}

Image Image::withPixels(int width, int height,
                        const std::function<void(std::uint32_t* pixels, std::size_t stride)>& fill) {
    if (width < 1 || height < 1 || width > maximumSide || height > maximumSide) return Image();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Image();
    }
    cairo_surface_flush(surface);
    // Cairo keeps ARGB32 rows 32-bit aligned, so the stride is a whole number of words.
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(surface)) / 4;
    // With no callback the image stays transparent, as Cairo makes it.
    if (fill) fill(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)), stride);
    cairo_surface_mark_dirty(surface);
    return imageAdoptingSurface(surface);
}

std::optional<Image> Image::loadPNG(const std::string& path) {
    // A failed load comes back as an error surface, which the adopting call destroys before an
    // empty image gives nothing.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    Image image = imageAdoptingSurface(surface);
    if (image.isEmpty()) return std::nullopt;
    return image;
}

int Image::width() const {
    return impl_ ? impl_->width : 0;
}

int Image::height() const {
    return impl_ ? impl_->height : 0;
}

Color Image::pixel(int x, int y) const {
    if (!impl_ || x < 0 || y < 0 || x >= width() || y >= height()) return Color::clear();
    const std::uint8_t* row = cairo_image_surface_get_data(impl_->surface) +
                              size_t(y) * cairo_image_surface_get_stride(impl_->surface);
    return colorOfARGB32(row + size_t(x) * 4);
}

bool Image::savePNG(const std::string& path) const {
    if (!impl_) return false;
    return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> Image::pngData() const {
    if (!impl_ || isEmpty()) return std::nullopt;
    std::string bytes;
    // Captures nothing, so it converts to the plain function pointer Cairo takes; the closure is
    // the string being filled.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(impl_->surface, append, &bytes) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return bytes;
}

cairo_surface_t* cairoSurfaceOf(const Image& image) {
    // Null for the default, empty image.
    return image.impl() ? image.impl()->surface : nullptr;
}

}  // namespace kit
