// The host's picture of one frame, cut into square tiles that GTK gets as
// render nodes. A frame renews only the tiles its damage touches and whose
// pixels did change; the others keep their nodes, so GTK's damage tracking
// repaints only those: a clock whose hands move renews a few tiles, never
// the whole screen.
#pragma once

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/geometry/PixelRegion.h"

namespace kit {

// Which tiles of a picture the rects touch, row by row from the top-left
// tile; tiles at the right and bottom edges may be partial.
std::vector<bool> damagedTiles(const std::vector<PixelRect>& rects, int width, int height, int tileSize);

class TiledFrame {
public:
    static constexpr int tileSize = 128;

    TiledFrame();
    ~TiledFrame();
    TiledFrame(const TiledFrame&) = delete;
    TiledFrame& operator=(const TiledFrame&) = delete;

    // Takes a new frame: the tiles `damage` touches are renewed from
    // `pixels` (premultiplied ARGB32, `width` x `height`, `stride` bytes a
    // row, `scale` pixels a point), unless their pixels are those they
    // already show. A new size or scale renews them all.
    void update(const std::uint8_t* pixels, int width, int height, int stride, double scale,
                const PixelRegion& damage);
    // The tiles' nodes, placed in points.
    void append(GtkSnapshot* snapshot) const;

    bool isEmpty() const { return tiles_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    // How many tiles the last update renewed.
    int renewedTiles() const { return renewed_; }
    int tileCount() const { return static_cast<int>(tiles_.size()); }

private:
    struct NodeDeleter {
        void operator()(GskRenderNode* n) const { gsk_render_node_unref(n); }
    };
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    // A tile's node and the pixels it shows. The node's drawing holds them
    // as a copy-on-write snapshot: they are only read while kept here, and
    // handed to the snapshot uncopied when the tile is renewed.
    struct Tile {
        std::unique_ptr<GskRenderNode, NodeDeleter> node;
        std::unique_ptr<cairo_surface_t, SurfaceDeleter> pixels;
    };

    Tile makeTile(const std::uint8_t* pixels, int stride, int column, int row) const;
    // Whether the tile shows just the pixels the picture has there.
    bool shows(const Tile& tile, const std::uint8_t* pixels, int stride, int column, int row) const;

    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    double scale_ = 1;
    std::vector<Tile> tiles_;
    int renewed_ = 0;
};

}  // namespace kit
