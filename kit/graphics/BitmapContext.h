// An offscreen context: a premultiplied 8-bit bitmap of size x scale pixels,
// with a y-up user space in points (the origin at the bitmap's bottom-left).
#pragma once

#include <optional>

#include "kit/geometry/PixelRegion.h"
#include "kit/graphics/Context.h"

namespace kit {

class BitmapContext : public Context {
public:
    // Pixel size is round(points x scale) on each side; zero or negative sizes
    // give an empty bitmap that drawing leaves alone. Starts fully transparent.
    BitmapContext(Size points, double scale = 1.0);

    int pixelWidth() const;
    int pixelHeight() const;
    // A snapshot of the pixels so far; later drawing does not change it.
    Image makeImage() const;
    // The pixels as an image without copying them. Nothing may draw into the
    // context while such an image lives; sharedImageInUse() tells when it is
    // safe again (double-buffered backing stores rely on this).
    Image makeSharedImage();
    bool sharedImageInUse() const { return !shared_.expired(); }
    // Whether `image` is the only copy of the shared image alive: its holder
    // alone sees these pixels.
    bool sharedImageHeldOnlyBy(const std::optional<Image>& image) const;
    // Lets go of the shared image, so that the next makeSharedImage wraps the
    // pixels anew: for a caller that draws over the pixels of an image held
    // only by someone about to take that new image in its place.
    void forgetSharedImage() { shared_.reset(); }
    // Un-premultiplied colour at device pixel (x, y), y counted from the top row.
    Color pixel(int x, int y) const;
    // The square tiles of `tileSize` pixels (rows from the top) in which
    // this bitmap and another of the same pixel size differ; all of it when
    // the sizes differ.
    PixelRegion differences(const BitmapContext& other, int tileSize) const;

private:
    std::weak_ptr<Image::Impl> shared_;
};

}  // namespace kit
