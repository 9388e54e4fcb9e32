#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/graphics/ImageMargins.h"

using namespace kit;

namespace {

// A 6 x 5 image, clear but for the given pixels (column, row from the top),
// each a different premultiplied value, some with no alpha yet some colour.
Image imageWith(const std::vector<std::pair<int, int>>& inked) {
    std::vector<std::uint8_t> data(6 * 5 * 4, 0);
    std::uint8_t value = 1;
    for (const auto& [x, y] : inked) {
        std::uint8_t* p = &data[(y * 6 + x) * 4];
        p[0] = value;
        p[3] = value % 2 ? 0 : value;
        ++value;
    }
    return Image::fromPremultipliedBGRA(6, 5, data.data(), 6 * 4);
}

}  // namespace

// The margins are the wholly zero columns and rows at each edge; a pixel with
// any byte set counts as ink, whatever its alpha.
TEST(ImageMargins, ClearEdgesOfAnImage) {
    const struct {
        std::vector<std::pair<int, int>> inked;
        ImageMargins clear;
    } cases[] = {
        {{{2, 1}}, {2, 3, 1, 3}},
        {{{0, 0}, {5, 4}}, {0, 0, 0, 0}},
        {{{1, 3}, {4, 2}}, {1, 1, 2, 1}},
        {{}, {6, 6, 5, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageMargins::clearOf(imageWith(c.inked)), c.clear);
    EXPECT_EQ(ImageMargins::clearOf(Image()), ImageMargins{});
    EXPECT_EQ((ImageMargins{3, 1, 4, 0}.commonWith({2, 2, 5, 1})), (ImageMargins{2, 1, 4, 0}));
    EXPECT_EQ((ImageMargins{3, 1, 4, 0}.shrunkBy(2)), (ImageMargins{1, 0, 2, 0}));
}

// Cropping keeps the bytes inside the margins exactly; margins that leave
// nothing give the empty image.
TEST(ImageMargins, CroppedKeepsTheBytesInside) {
    const Image image = imageWith({{1, 1}, {2, 1}, {4, 3}});
    const Image inner = ImageMargins{1, 1, 1, 1}.cropped(image);
    ASSERT_EQ(inner.width(), 4);
    ASSERT_EQ(inner.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(inner.pixel(x, y), image.pixel(x + 1, y + 1)) << x << "," << y;
    EXPECT_EQ(ImageMargins::clearOf(inner), (ImageMargins{0, 0, 0, 0}));
    EXPECT_TRUE((ImageMargins{3, 3, 0, 0}.cropped(image).isEmpty()));
    EXPECT_TRUE((ImageMargins{0, 0, 2, 4}.cropped(image).isEmpty()));
    EXPECT_TRUE(ImageMargins{}.cropped(Image()).isEmpty());
    EXPECT_EQ(ImageMargins{}.cropped(image).width(), 6);
}
