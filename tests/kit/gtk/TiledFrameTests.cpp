#include <gtest/gtest.h>

#include <algorithm>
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

    // Damage over pixels that came out as they were (a part that moved by
    // less than a pixel) renews nothing.
    const int mid = TiledFrame::tileSize * 3 / 2;
    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion({0, 0, w, h}));
    EXPECT_EQ(frame.renewedTiles(), 0);

    // A small mark in the middle of the second tile of the second row, in
    // damage that spans two tiles.
    pixels[static_cast<size_t>(mid) * w + mid] = 0xff000000;
    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion({mid - 2, mid, TiledFrame::tileSize, 2}));
    EXPECT_EQ(frame.renewedTiles(), 1);
    // The last pixel of the last row of a tile counts as much as its first.
    pixels[static_cast<size_t>(h - 1) * w + w - 1] = 0xff000000;
    frame.update(bytes(pixels), w, h, w * 4, 1, PixelRegion({0, 0, w, h}));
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

// The frame's tiles drawn as GTK would, into a `width` x `height` image at
// `scale`; the pixel at device (x, y).
std::uint32_t shownPixel(const TiledFrame& frame, int width, int height, double scale, int x, int y) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    frame.append(snapshot);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_scale(cr, scale, scale);
    if (node) gsk_render_node_draw(node, cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const std::uint8_t* row =
        cairo_image_surface_get_data(image) + static_cast<size_t>(y) * cairo_image_surface_get_stride(image);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    cairo_surface_destroy(image);
    if (node) gsk_render_node_unref(node);
    return pixel;
}

TEST(TiledFrame, TilesKeepTheirPixelsWhileThePictureIsDrawnOver) {
    constexpr std::uint32_t first = 0xff336699, second = 0xffcc2211, scribble = 0x80402010;
    // Two tiles and a partial third in a row, at scale 1 and 2.
    for (const double scale : {1.0, 2.0}) {
        TiledFrame frame;
        constexpr int w = 2 * TiledFrame::tileSize + 7, h = TiledFrame::tileSize - 3;
        auto pixels = picture(w, h, first);
        frame.update(bytes(pixels), w, h, w * 4, scale, PixelRegion());

        // The second tile changes; the frame is told so.
        const int mid = TiledFrame::tileSize * 3 / 2;
        for (int y = 0; y < h; ++y)
            for (int x = TiledFrame::tileSize; x < 2 * TiledFrame::tileSize; ++x)
                pixels[static_cast<size_t>(y) * w + x] = second;
        frame.update(bytes(pixels), w, h, w * 4, scale, PixelRegion({mid, 0, 1, 1}));
        ASSERT_EQ(frame.renewedTiles(), 1);

        // The host then draws its next frame into the same pixels.
        std::fill(pixels.begin(), pixels.end(), scribble);
        const struct {
            int x, y;
            std::uint32_t expected;
        } probes[] = {{0, 0, first},
                      {TiledFrame::tileSize - 1, h - 1, first},
                      {mid, h / 2, second},
                      {w - 1, h - 1, first}};
        for (const auto& probe : probes)
            EXPECT_EQ(shownPixel(frame, w, h, scale, probe.x, probe.y), probe.expected)
                << "scale " << scale << " at " << probe.x << "," << probe.y;
    }
}

}  // namespace
}  // namespace kit
