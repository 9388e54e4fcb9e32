// The wholly transparent columns and rows along each edge of an image, and
// the image without them: a picture drawn with room to spare, such as a
// numeral centred in a tile, is kept and drawn no larger than its ink.
#pragma once

#include "kit/graphics/Image.h"

namespace kit {

struct ImageMargins {
    int left = 0;
    int right = 0;
    int top = 0;  // rows counted from the top, as stored
    int bottom = 0;

    // Of an empty or wholly transparent image: its whole width on the left
    // and right, its whole height on the top and bottom.
    static ImageMargins clearOf(const Image& image);
    // The margins of both sides of each edge, the smaller of each pair: what
    // two pictures shown in one place both leave clear.
    ImageMargins commonWith(const ImageMargins& other) const;
    // Less `pixels` on every side, none below zero.
    ImageMargins shrunkBy(int pixels) const;

    // `image` without these margins, byte for byte what lies inside them;
    // empty when they leave nothing.
    Image cropped(const Image& image) const;

    friend bool operator==(const ImageMargins&, const ImageMargins&) = default;
};

}  // namespace kit
