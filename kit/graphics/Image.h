// An immutable bitmap: premultiplied 8-bit RGBA pixels, shared between copies.
// Images carry no point size; drawing stretches them into a rect. Unlike most
// of the kit, images may be made, copied and read on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"

namespace kit {

class Image {
public:
    // Pixels in rows from the top, each pixel premultiplied B, G, R, A bytes
    // in memory order on little-endian machines (Cairo's ARGB32). `stride` is
    // bytes per row (at least 4 * width). Bad sizes or no data give the empty image.
    static Image fromPremultipliedBGRA(int width, int height, const std::uint8_t* data, int stride);
    // An image whose pixels `fill` writes in place, without a copy: rows from
    // the top, `stride` pixels apart, each pixel one native-endian 32-bit word
    // 0xAARRGGBB, premultiplied; they start transparent. `fill` may share the
    // rows out among threads if it returns only once they are written. Sides
    // below 1 or above maximumSide, or no memory, give the empty image and
    // `fill` is not called.
    static Image withPixels(int width, int height,
                            const std::function<void(std::uint32_t* pixels, std::size_t stride)>& fill);
    static constexpr int maximumSide = 32767;
    static std::optional<Image> loadPNG(const std::string& path);

    Image();  // a 0x0 image
    int width() const;
    int height() const;
    bool isEmpty() const { return width() == 0 || height() == 0; }

    // Un-premultiplied colour of the pixel in column x, row y counted from the
    // top of the bitmap (as stored); transparent outside the image.
    Color pixel(int x, int y) const;
    bool savePNG(const std::string& path) const;
    // The PNG file's bytes, for a caller that writes them its own way; nothing
    // for an empty image or when encoding fails.
    std::optional<std::string> pngData() const;

    // Opaque handle for kit's own drawing code.
    struct Impl;
    const std::shared_ptr<Impl>& impl() const { return impl_; }
    explicit Image(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit
