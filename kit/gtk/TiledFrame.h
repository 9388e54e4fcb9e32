// The host's picture of one frame, cut into square tiles that GTK gets as
// render nodes. A tile whose pixels did not change since the last frame keeps
// its node, so GTK's damage tracking repaints only the tiles that changed: a
// clock whose hands move redraws a few tiles, never the whole screen.
#pragma once

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

// Which tiles of two same-sized ARGB pictures differ, row by row from the
// top-left tile; tiles at the right and bottom edges may be partial.
std::vector<bool> changedTiles(const std::uint8_t* current, const std::uint8_t* previous, int width,
                               int height, int stride, int tileSize);

class TiledFrame {
public:
    static constexpr int tileSize = 128;

    TiledFrame();
    ~TiledFrame();
    TiledFrame(const TiledFrame&) = delete;
    TiledFrame& operator=(const TiledFrame&) = delete;

    // A cleared picture of `width` x `height` pixels (`scale` a point) to draw
    // the next frame into; it stays valid until end(). A new size or scale
    // starts over.
    cairo_surface_t* begin(int width, int height, double scale);
    // Compares the picture with the last one and renews the changed tiles.
    void end();
    // The tiles' nodes, placed in points.
    void append(GtkSnapshot* snapshot) const;

    bool isEmpty() const { return tiles_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // How many tiles the last end() renewed.
    int renewedTiles() const { return renewed_; }
    int tileCount() const { return static_cast<int>(tiles_.size()); }

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    struct NodeDeleter {
        void operator()(GskRenderNode* n) const { gsk_render_node_unref(n); }
    };
    using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
    using Node = std::unique_ptr<GskRenderNode, NodeDeleter>;

    Node makeTile(int column, int row, double scale) const;

    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    Surface current_, previous_;
    double scale_ = 1;
    std::vector<Node> tiles_;
    int renewed_ = 0;
};

}  // namespace kit
