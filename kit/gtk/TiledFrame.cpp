#include "kit/gtk/TiledFrame.h"

#include <algorithm>
#include <cstring>

namespace kit {

std::vector<bool> changedTiles(const std::uint8_t* current, const std::uint8_t* previous, int width,
                               int height, int stride, int tileSize) {
    if (width <= 0 || height <= 0 || tileSize <= 0) return {};
    const int columns = (width + tileSize - 1) / tileSize;
    const int rows = (height + tileSize - 1) / tileSize;
    std::vector<bool> changed(static_cast<size_t>(columns) * static_cast<size_t>(rows), false);
    for (int y = 0; y < height; ++y) {
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(stride);
        const std::uint8_t* a = current + offset;
        const std::uint8_t* b = previous + offset;
        // Most rows are equal: one compare of the whole row settles them.
        if (std::memcmp(a, b, static_cast<size_t>(width) * 4) == 0) continue;
        const size_t rowStart = static_cast<size_t>(y / tileSize) * static_cast<size_t>(columns);
        for (int column = 0; column < columns; ++column) {
            if (changed[rowStart + static_cast<size_t>(column)]) continue;
            const int x = column * tileSize;
            const int span = std::min(tileSize, width - x);
            if (std::memcmp(a + x * 4, b + x * 4, static_cast<size_t>(span) * 4) != 0)
                changed[rowStart + static_cast<size_t>(column)] = true;
        }
    }
    return changed;
}

TiledFrame::TiledFrame() {
    // GSK registers its node types lazily, on the first type query; a frame
    // made before GTK has drawn anything must not find them missing.
    g_type_ensure(GSK_TYPE_CAIRO_NODE);
}
TiledFrame::~TiledFrame() = default;

cairo_surface_t* TiledFrame::begin(int width, int height, double scale) {
    if (width != width_ || height != height_ || scale != scale_ || !current_) {
        scale_ = scale > 0 ? scale : 1;
        width_ = std::max(0, width);
        height_ = std::max(0, height);
        columns_ = (width_ + tileSize - 1) / tileSize;
        rows_ = (height_ + tileSize - 1) / tileSize;
        current_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
        previous_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
        tiles_.clear();
    } else {
        std::swap(current_, previous_);
    }
    cairo_t* cr = cairo_create(current_.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return current_.get();
}

void TiledFrame::end() {
    renewed_ = 0;
    if (!current_ || width_ == 0 || height_ == 0) {
        tiles_.clear();
        return;
    }
    cairo_surface_flush(current_.get());
    const size_t count = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
    std::vector<bool> changed;
    if (tiles_.size() == count) {
        changed = changedTiles(cairo_image_surface_get_data(current_.get()),
                               cairo_image_surface_get_data(previous_.get()), width_, height_,
                               cairo_image_surface_get_stride(current_.get()), tileSize);
    } else {
        tiles_.clear();
        tiles_.resize(count);
        changed.assign(count, true);
    }
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const size_t index =
                static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
            if (!changed[index]) continue;
            tiles_[index] = makeTile(column, row, scale_);
            ++renewed_;
        }
}

TiledFrame::Node TiledFrame::makeTile(int column, int row, double scale) const {
    const int x = column * tileSize;
    const int y = row * tileSize;
    const int w = std::min(tileSize, width_ - x);
    const int h = std::min(tileSize, height_ - y);
    // The tile's own copy of its pixels: the node keeps it while the big
    // picture is drawn over again.
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* copy = cairo_create(pixels);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, current_.get(), -x, -y);
    cairo_paint(copy);
    cairo_destroy(copy);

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
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pixels);
    return Node(node);
}

void TiledFrame::append(GtkSnapshot* snapshot) const {
    for (const Node& tile : tiles_)
        if (tile) gtk_snapshot_append_node(snapshot, tile.get());
}

}  // namespace kit
