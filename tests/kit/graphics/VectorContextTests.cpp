#include <gtest/gtest.h>

#include <string>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/VectorContext.h"

using namespace kit;

// Shapes stay shapes, in a document as large as the drawing's pixels; a
// picture drawn in is the one thing kept as pixels, which is how a caller
// tells a drawing that scales from one that only looks as if it does.
TEST(VectorContext, KeepsShapesAsShapesAndPicturesAsPictures) {
    VectorContext shapes({30, 20}, 2);
    shapes.setFillColor(Color::sRGB(1, 0, 0));
    shapes.fill(Path::ellipse({5, 5, 10, 10}));
    const std::string drawn = shapes.finish();
    EXPECT_EQ(drawn.rfind("<?xml", 0), 0u) << drawn.substr(0, 80);
    EXPECT_NE(drawn.find("width=\"60\" height=\"40\""), std::string::npos) << drawn.substr(0, 300);
    EXPECT_NE(drawn.find("<path"), std::string::npos);
    EXPECT_EQ(drawn.find("<image"), std::string::npos);
    EXPECT_EQ(shapes.finish(), drawn) << "a second finish changes the document";

    BitmapContext bitmap({4, 4}, 1);
    bitmap.setFillColor(Color::white());
    bitmap.fillRect({0, 0, 4, 4});
    VectorContext picture({30, 20}, 2);
    picture.drawImage(bitmap.makeImage(), {0, 0, 4, 4});
    EXPECT_NE(picture.finish().find("<image"), std::string::npos);
}
