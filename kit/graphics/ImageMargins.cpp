/*
 * Measures the fully transparent border of an Image by scanning its shared Cairo surface, and
 * crops an Image to the rectangle inside a set of margins by copying rows from that same surface.
 * clearOf finds the box of inked pixels; commonWith and shrunkBy adjust margins before cropped
 * applies them.
 */
#include "kit/graphics/ImageMargins.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/graphics/ImageImpl.h"

namespace kit {

ImageMargins ImageMargins::clearOf(const Image& image) {
    const int width = image.width(), height = image.height();
    // Starting value for empty and all-clear images: a 10x4 image gives {10, 10, 4, 4}.
    ImageMargins clear{width, width, height, height};
    if (image.isEmpty()) return clear;
    cairo_surface_t* surface = image.impl()->surface;
    const std::uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data) return {};
    // maxX and maxY start at -1 to mark that no inked pixel has been seen yet, which the check
    // after the scan relies on.
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Premultiplied: a transparent pixel is all zero.
            if (row[x] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return clear;
    // Example: in a 10-wide image with ink only in columns 2 to 6, left is 2 and right is 10 - 1 -
    // 6 = 3.
    return {minX, width - 1 - maxX, minY, height - 1 - maxY};
}

ImageMargins ImageMargins::commonWith(const ImageMargins& other) const {
    return {std::min(left, other.left), std::min(right, other.right), std::min(top, other.top),
            std::min(bottom, other.bottom)};
}

ImageMargins ImageMargins::shrunkBy(int pixels) const {
    const auto less = [pixels](int side) { return std::max(side - pixels, 0); };
    return {less(left), less(right), less(top), less(bottom)};
}

Image ImageMargins::cropped(const Image& image) const {
    // Negative margins count as zero, so cropping never grows the image.
    const int width = image.width() - std::max(left, 0) - std::max(right, 0);
    const int height = image.height() - std::max(top, 0) - std::max(bottom, 0);
    if (image.isEmpty() || width <= 0 || height <= 0) return Image();
    cairo_surface_t* surface = image.impl()->surface;
    const std::uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data) return Image();
    // Offset of the first kept pixel: whole rows by stride, then four bytes per ARGB32 pixel
    // across.
    const std::uint8_t* first = data + static_cast<std::size_t>(std::max(top, 0)) * stride +
                                static_cast<std::size_t>(std::max(left, 0)) * 4;
    return Image::fromPremultipliedBGRA(width, height, first, stride);
}

}  // namespace kit
