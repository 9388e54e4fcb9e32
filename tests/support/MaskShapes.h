// Shapes and a pixel comparison for the tests of drawing through coverage
// masks: thin turned triangles, as needles and hands are, moved by fractions
// of a pixel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/Path.h"

namespace tindrel::testing {

// A thin triangle about `centre` turned to `angle`, as needles and hands are.
inline kit::Path triangle(kit::Point centre, double angle, double halfLength, double halfWidth) {
    const double dx = std::cos(angle), dy = std::sin(angle);
    const kit::Point tail{centre.x - halfLength * dx, centre.y - halfLength * dy};
    kit::Path path;
    path.moveTo({centre.x + halfLength * dx, centre.y + halfLength * dy});
    path.lineTo({tail.x - halfWidth * dy, tail.y + halfWidth * dx});
    path.lineTo({tail.x + halfWidth * dy, tail.y - halfWidth * dx});
    path.closeSubpath();
    return path;
}

inline kit::Path moved(const kit::Path& path, double dx, double dy) {
    kit::Path result;
    result.addPath(path, kit::AffineTransform::translation(dx, dy));
    return result;
}

inline void expectSamePixels(const kit::BitmapContext& a, const kit::BitmapContext& b, const std::string& label) {
    const kit::Image x = a.makeImage(), y = b.makeImage();
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            ASSERT_EQ(x.pixel(col, row), y.pixel(col, row)) << label << " at " << col << "," << row;
}

}  // namespace tindrel::testing
