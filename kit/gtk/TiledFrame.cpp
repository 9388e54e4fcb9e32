#include "kit/gtk/TiledFrame.h"

#include <algorithm>
#include <cstring>

namespace kit {

std::vector<bool> damagedTiles(const std::vector<PixelRect>& rects, int width, int height, int tileSize) {
    if (width <= 0 || height <= 0 || tileSize <= 0) return {};
    const int columns = (width + tileSize - 1) / tileSize;
    const int rows = (height + tileSize - 1) / tileSize;
    std::vector<bool> damaged(static_cast<size_t>(columns) * static_cast<size_t>(rows), false);
    for (const PixelRect& rect : rects) {
        const PixelRect r = rect.intersection({0, 0, width, height});
        if (r.isEmpty()) continue;
        for (int row = r.y / tileSize; row <= (r.maxY() - 1) / tileSize; ++row)
            for (int column = r.x / tileSize; column <= (r.maxX() - 1) / tileSize; ++column)
                damaged[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                        static_cast<size_t>(column)] = true;
    }
    return damaged;
}

TiledFrame::TiledFrame() {
    // GSK registers its node types lazily, on the first type query; a frame
    // made before GTK has drawn anything must not find them missing.
    g_type_ensure(GSK_TYPE_CAIRO_NODE);
}
TiledFrame::~TiledFrame() = default;

void TiledFrame::update(const std::uint8_t* pixels, int width, int height, int stride, double scale,
                        const PixelRegion& damage) {
    renewed_ = 0;
    if (!pixels || width <= 0 || height <= 0) {
        tiles_.clear();
        width_ = height_ = 0;
        return;
    }
    scale = scale > 0 ? scale : 1;
    std::vector<bool> renew;
    if (width != width_ || height != height_ || scale != scale_ || tiles_.empty()) {
        width_ = width;
        height_ = height;
        scale_ = scale;
        columns_ = (width_ + tileSize - 1) / tileSize;
        rows_ = (height_ + tileSize - 1) / tileSize;
        tiles_.clear();
        tiles_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
        renew.assign(tiles_.size(), true);
    } else {
        renew = damagedTiles(damage.rects(), width_, height_, tileSize);
    }
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const size_t index =
                static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
            if (!renew[index]) continue;
            // Damage is where the picture may have changed: over a letter
            // that moved by less than a pixel, or a gap between parts merged
            // into one rect, it often has not, and a tile renewed for nothing
            // costs GTK and the X server a repaint.
            if (tiles_[index].node && shows(tiles_[index], pixels, stride, column, row)) continue;
            tiles_[index] = makeTile(pixels, stride, column, row);
            ++renewed_;
        }
}

bool TiledFrame::shows(const Tile& tile, const std::uint8_t* pixels, int stride, int column, int row) const {
    const int x = column * tileSize;
    const int y = row * tileSize;
    const int w = std::min(tileSize, width_ - x);
    const int h = std::min(tileSize, height_ - y);
    cairo_surface_t* shown = tile.pixels.get();
    if (!shown || cairo_image_surface_get_width(shown) != w || cairo_image_surface_get_height(shown) != h)
        return false;
    const std::uint8_t* from = cairo_image_surface_get_data(shown);
    const int fromStride = cairo_image_surface_get_stride(shown);
    if (!from) return false;
    for (int line = 0; line < h; ++line)
        if (std::memcmp(from + static_cast<size_t>(line) * static_cast<size_t>(fromStride),
                        pixels + static_cast<size_t>(y + line) * static_cast<size_t>(stride) +
                            static_cast<size_t>(x) * 4,
                        static_cast<size_t>(w) * 4) != 0)
            return false;
    return true;
}

TiledFrame::Tile TiledFrame::makeTile(const std::uint8_t* pixels, int stride, int column, int row) const {
    const int x = column * tileSize;
    const int y = row * tileSize;
    const int w = std::min(tileSize, width_ - x);
    const int h = std::min(tileSize, height_ - y);
    // The tile's own copy of its pixels: the node keeps it while the picture
    // is drawn over again.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(tile);
    std::uint8_t* to = cairo_image_surface_get_data(tile);
    const int toStride = cairo_image_surface_get_stride(tile);
    for (int line = 0; line < h; ++line)
        std::memcpy(
            to + static_cast<size_t>(line) * static_cast<size_t>(toStride),
            pixels + static_cast<size_t>(y + line) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4,
            static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(tile);

    const double scale = scale_;
    graphene_rect_t bounds;
    graphene_rect_init(&bounds, static_cast<float>(x / scale), static_cast<float>(y / scale),
                       static_cast<float>(w / scale), static_cast<float>(h / scale));
    // A Cairo node rather than a texture node: GTK's Cairo renderer skips
    // painting it outside the damage, where a texture would be converted
    // whole on every frame.
    GskRenderNode* node = gsk_cairo_node_new(&bounds);
    cairo_t* cr = gsk_cairo_node_get_draw_context(node);
    cairo_translate(cr, x / scale, y / scale);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, tile, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    Tile made;
    made.node.reset(node);
    made.pixels.reset(tile);
    return made;
}

void TiledFrame::append(GtkSnapshot* snapshot) const {
    for (const Tile& tile : tiles_)
        if (tile.node) gtk_snapshot_append_node(snapshot, tile.node.get());
}

}  // namespace kit
