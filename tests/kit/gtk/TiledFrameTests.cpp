#include <gtest/gtest.h>

#include <vector>

#include "kit/gtk/TiledFrame.h"

namespace kit {
namespace {

TEST(ChangedTiles, FindsExactlyTheTilesWithADifferentPixel) {
    constexpr int width = 10, height = 7, tile = 4, stride = width * 4;  // 3 x 2 tiles, partial at the edges
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changedPixels;
        std::vector<bool> expected;
    } cases[] = {
        {"identical", {}, {false, false, false, false, false, false}},
        {"first pixel", {{0, 0}}, {true, false, false, false, false, false}},
        {"last pixel of a partial tile", {{9, 6}}, {false, false, false, false, false, true}},
        {"two rows of one tile", {{5, 1}, {6, 2}}, {false, true, false, false, false, false}},
        {"across tiles", {{3, 3}, {4, 4}, {8, 0}}, {true, false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> a(stride * height, 0x40), b = a;
        for (const auto& [x, y] : c.changedPixels) b[static_cast<size_t>(y * stride + x * 4 + 1)] ^= 0xff;
        EXPECT_EQ(changedTiles(b.data(), a.data(), width, height, stride, tile), c.expected) << c.name;
    }
}

TEST(ChangedTiles, EmptyPicturesHaveNoTiles) {
    std::uint8_t pixel[4] = {};
    EXPECT_TRUE(changedTiles(pixel, pixel, 0, 1, 4, 4).empty());
    EXPECT_TRUE(changedTiles(pixel, pixel, 1, 0, 4, 4).empty());
    EXPECT_TRUE(changedTiles(pixel, pixel, 1, 1, 4, 0).empty());
}

void fillRect(cairo_surface_t* surface, double x, double y, double w, double h) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TEST(TiledFrame, RenewsOnlyTheTilesWhosePixelsChanged) {
    TiledFrame frame;
    constexpr int w = 3 * TiledFrame::tileSize, h = 2 * TiledFrame::tileSize;

    fillRect(frame.begin(w, h, 1), 0, 0, w, h);
    frame.end();
    EXPECT_EQ(frame.tileCount(), 6);
    EXPECT_EQ(frame.renewedTiles(), 6);  // a first frame is all new

    fillRect(frame.begin(w, h, 1), 0, 0, w, h);
    frame.end();
    EXPECT_EQ(frame.renewedTiles(), 0);  // the same picture again

    // A small mark in the middle of the second tile of the second row.
    cairo_surface_t* picture = frame.begin(w, h, 1);
    fillRect(picture, 0, 0, w, h);
    cairo_t* cr = cairo_create(picture);
    cairo_rectangle(cr, 1.5 * TiledFrame::tileSize, 1.5 * TiledFrame::tileSize, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    frame.end();
    EXPECT_EQ(frame.renewedTiles(), 1);

    // A new size or scale starts over.
    fillRect(frame.begin(w, h + 1, 1), 0, 0, w, h + 1);
    frame.end();
    EXPECT_EQ(frame.tileCount(), 9);
    EXPECT_EQ(frame.renewedTiles(), 9);
    fillRect(frame.begin(w, h + 1, 2), 0, 0, w, h + 1);
    frame.end();
    EXPECT_EQ(frame.renewedTiles(), 9);
}

TEST(TiledFrame, AnEmptyPictureHasNoTiles) {
    TiledFrame frame;
    frame.begin(0, 0, 1);
    frame.end();
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(frame.renewedTiles(), 0);
}

}  // namespace
}  // namespace kit
