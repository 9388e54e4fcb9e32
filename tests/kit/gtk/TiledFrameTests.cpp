#include <gtest/gtest.h>

#include <vector>

#include "kit/gtk/TiledFrame.h"

namespace kit {
namespace {

TEST(DamagedTiles, FindsExactlyTheTilesTheDamageTouches) {
    constexpr int width = 10, height = 7, tile = 4;  // 3 x 2 tiles, partial at the edges
    struct Case {
        const char* name;
        std::vector<PixelRect> damage;
        std::vector<bool> expected;
    } cases[] = {
        {"none", {}, {false, false, false, false, false, false}},
        {"first pixel", {{0, 0, 1, 1}}, {true, false, false, false, false, false}},
        {"last pixel of a partial tile", {{9, 6, 1, 1}}, {false, false, false, false, false, true}},
        {"two rows of one tile", {{5, 1, 2, 2}}, {false, true, false, false, false, false}},
        {"across tiles", {{3, 3, 2, 2}, {8, 0, 1, 1}}, {true, true, true, true, true, false}},
        {"outside the picture", {{-5, -5, 5, 5}, {10, 7, 3, 3}}, {false, false, false, false, false, false}},
        {"partly outside", {{-5, 5, 6, 5}}, {false, false, false, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(damagedTiles(c.damage, width, height, tile), c.expected) << c.name;
}

TEST(DamagedTiles, EmptyPicturesHaveNoTiles) {
    const std::vector<PixelRect> all{{0, 0, 1, 1}};
    EXPECT_TRUE(damagedTiles(all, 0, 1, 4).empty());
    EXPECT_TRUE(damagedTiles(all, 1, 0, 4).empty());
    EXPECT_TRUE(damagedTiles(all, 1, 1, 0).empty());
}

// A picture in rows of premultiplied ARGB32 words, one colour.
std::vector<std::uint32_t> picture(int width, int height, std::uint32_t colour) {
    return std::vector<std::uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
}
const std::uint8_t* bytes(const std::vector<std::uint32_t>& p) {
    return reinterpret_cast<const std::uint8_t*>(p.data());
}

TEST(TiledFrame, RenewsOnlyTheTilesTheDamageTouches) {
    TiledFrame frame;
    constexpr int w = 3 * TiledFrame::tileSize, h = 2 * TiledFrame::tileSize;
    auto pixels = picture(w, h, 0xff336699);

    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion());
    EXPECT_EQ(frame.tileCount(), 6);
    EXPECT_EQ(frame.renewedTiles(), 6);  // a first frame is all new

    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion());
    EXPECT_EQ(frame.renewedTiles(), 0);  // nothing changed

    // A small mark in the middle of the second tile of the second row.
    const int mid = TiledFrame::tileSize * 3 / 2;
    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion({mid, mid, 2, 2}));
    EXPECT_EQ(frame.renewedTiles(), 1);

    // A new size or scale starts over.
    pixels = picture(w, h + 1, 0xff336699);
    frame.update(bytes(pixels), w, h + 1, w * 4, 1, PixelRegion());
    EXPECT_EQ(frame.tileCount(), 9);
    EXPECT_EQ(frame.renewedTiles(), 9);
    frame.update(bytes(pixels), w, h + 1, w * 4, 2, PixelRegion());
    EXPECT_EQ(frame.renewedTiles(), 9);
}

TEST(TiledFrame, AnEmptyPictureHasNoTiles) {
    TiledFrame frame;
    frame.update(nullptr, 0, 0, 0, 1, PixelRegion());
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(frame.renewedTiles(), 0);
}

}  // namespace
}  // namespace kit
