#include "rendering/renderers/YarrowetRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "faces/FaceContext.h"
#include "kit/graphics/CoverageMask.h"

namespace tindrel {

namespace {

const char* const kRimKey = "rim";
const char* const kCableKey = "cable";

// Device pixels on a side of a tile of ink: small enough to follow a thin
// cable closely, large enough to keep the tiles of a frame quick to walk.
constexpr int kTile = 8;
// Device pixels around the ink's geometry that its antialiasing may touch.
constexpr int kInkMargin = 2;

}  // namespace

const ClockOption& YarrowetOptions::rimOption() {
    static const ClockOption option{kRimKey, "Rim", {{"frame", "Frame"}, {"circle", "Circle"}}, "frame"};
    return option;
}

const ClockOption& YarrowetOptions::cableOption() {
    // Listed tensioned, cut, straight: not the simulation's own order of modes.
    static const ClockOption option{kCableKey,
                                    "Cable",
                                    {{"tensioned", "Tensioned"}, {"cut", "Cut"}, {"straight", "Straight"}},
                                    "tensioned"};
    return option;
}

YarrowetRenderer::YarrowetRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      face_(cableMode(ClockOptions::value(YarrowetBundle::cableOption(), YarrowetBundle::clockID)),
            rimMode(ClockOptions::value(YarrowetBundle::rimOption(), YarrowetBundle::clockID))) {}

YarrowetSim::CableMode YarrowetRenderer::cableMode(const std::string& text) {
    return YarrowetSim::cableMode(text).value_or(YarrowetSim::CableMode::tensioned);
}

YarrowetSim::RimMode YarrowetRenderer::rimMode(const std::string& text) {
    return YarrowetSim::rimMode(text).value_or(YarrowetSim::RimMode::frame);
}

void YarrowetRenderer::layout() {
    DisplayLinkView::layout();
    lastInk_ = {};
    const kit::Date date = timeProvider()->wallTime(mediaNow());
    if (face_.layout(bounds().size, date)) setNeedsDisplay(bounds());
}

void YarrowetRenderer::tick(kit::Date date) {
    // The cables sway continuously: once laid out, every frame is a new picture.
    if (face_.advance(date, mediaNow())) redrawInk();
}

void YarrowetRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    theme_.change(theme, mediaNow());
    setNeedsDisplay(bounds());
}

YarrowetRenderer::InkTiles YarrowetRenderer::inkTiles() const {
    const kit::Rect b = bounds();
    const double scale = backingScaleFactor();
    InkTiles tiles;
    tiles.columns = static_cast<int>(std::ceil(b.width() * scale / kTile));
    tiles.rows = static_cast<int>(std::ceil(b.height() * scale / kTile));
    if (tiles.columns <= 0 || tiles.rows <= 0) return {};
    tiles.marked.assign(static_cast<std::size_t>(tiles.columns) * tiles.rows, 0);
    const auto tile = [](double pixel, int count) {
        return std::clamp(static_cast<int>(std::floor(pixel / kTile)), 0, count - 1);
    };
    for (const YarrowetFace::InkStroke& s : face_.inkStrokes(b, std::nullopt)) {
        const double x0 = (s.from.x - b.minX()) * scale, y0 = (s.from.y - b.minY()) * scale;
        const double x1 = (s.to.x - b.minX()) * scale, y1 = (s.to.y - b.minY()) * scale;
        const double reach = s.reach * scale + kInkMargin;
        const double left = std::floor(std::min(x0, x1) - reach), right = std::ceil(std::max(x0, x1) + reach);
        const double bottom = std::floor(std::min(y0, y1) - reach), top = std::ceil(std::max(y0, y1) + reach);
        tiles.extent = tiles.extent.unionWith(kit::Rect(left, bottom, right - left, top - bottom));
        for (int y = tile(bottom, tiles.rows), last = tile(top - 1, tiles.rows); y <= last; ++y) {
            // The stretch of the segment within reach of this row of tiles.
            double from = std::min(x0, x1), to = std::max(x0, x1);
            if (std::fabs(y1 - y0) > 1e-9) {
                double t0 = (y * kTile - reach - y0) / (y1 - y0),
                       t1 = ((y + 1) * kTile + reach - y0) / (y1 - y0);
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1) continue;
                from = x0 + (x1 - x0) * t0;
                to = x0 + (x1 - x0) * t1;
                if (from > to) std::swap(from, to);
            }
            const int first = tile(std::floor(from - reach), tiles.columns);
            const int end = tile(std::ceil(to + reach) - 1, tiles.columns);
            for (int x = first; x <= end; ++x)
                tiles.marked[static_cast<std::size_t>(y) * tiles.columns + x] = 1;
        }
    }
    return tiles;
}

std::vector<kit::Rect> YarrowetRenderer::InkTiles::rects(const kit::Rect& bounds, double side) const {
    // Runs of tiles along each row, a run stacked on the same run of the row
    // below growing into one rect.
    std::vector<kit::Rect> parts;
    struct Open {
        int from, to;
        std::size_t part;
    };
    std::vector<Open> below, here;
    for (int y = 0; y < rows; ++y) {
        here.clear();
        const std::size_t row = static_cast<std::size_t>(y) * columns;
        for (int x = 0; x < columns;) {
            if (std::uint64_t eight; x + 8 <= columns) {
                std::memcpy(&eight, &marked[row + x], sizeof eight);
                if (!eight) {
                    x += 8;
                    continue;
                }
            }
            if (!marked[row + x]) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < columns && marked[row + x]) ++x;
            const auto same = std::find_if(below.begin(), below.end(),
                                           [&](const Open& o) { return o.from == from && o.to == x; });
            if (same != below.end()) {
                parts[same->part].size.height += side;
                here.push_back({from, x, same->part});
            } else {
                parts.emplace_back(bounds.minX() + from * side, bounds.minY() + y * side, (x - from) * side,
                                   side);
                here.push_back({from, x, parts.size() - 1});
            }
        }
        std::swap(below, here);
    }
    return parts;
}

void YarrowetRenderer::redrawInk() {
    const kit::Rect b = bounds();
    InkTiles ink = inkTiles();
    const bool paired = !ink.marked.empty() && ink.columns == lastInk_.columns && ink.rows == lastInk_.rows;
    const bool fading = theme_.greysChanged(mediaNow());
    if (fading || !paired) {
        lastInk_ = std::move(ink);
        setNeedsDisplay(b);
        return;
    }
    // The tiles where the ink was or is.
    InkTiles either = ink;
    for (std::size_t i = 0; i < either.marked.size(); ++i) either.marked[i] |= lastInk_.marked[i];
    std::vector<kit::Rect> parts = either.rects(b, kTile / backingScaleFactor());
    // Tiles reach past the ink at its edges, and the last ones of a row or
    // column past the view: kept to both, a frame whose ink stays clear of
    // the view's edges is not taken for a redraw of all of it.
    const double scale = backingScaleFactor();
    const kit::Rect extent = ink.extent.unionWith(lastInk_.extent);
    const kit::Rect inkArea = kit::Rect(b.minX() + extent.minX() / scale, b.minY() + extent.minY() / scale,
                                        extent.width() / scale, extent.height() / scale)
                                  .intersection(b);
    lastInk_ = std::move(ink);
    std::erase_if(parts, [&](kit::Rect& part) {
        part = part.intersection(inkArea);
        return part.isNull() || part.isEmpty();
    });
    if (parts.empty()) return;
    setNeedsDisplay(parts);
}

void YarrowetRenderer::draw(kit::Context& context, const kit::Rect&) {
    const Greys greys = blendedTheme();
    const std::vector<kit::Rect>& parts = partsBeingDrawn();
    const bool erasable =
        !drawnInk_.marked.empty() && drawnInk_.columns == lastInk_.columns && drawnInk_.rows == lastInk_.rows;
    if (parts.empty()) {
        face_.paint(context, bounds(), std::nullopt, greys.background, greys.foreground);
        drawnInk_ = lastInk_;
        drawnPixels_.reset();
        return;
    }
    // Where no cable was, the picture is the background already: only the
    // pixels the ink last drawn changed are filled again, or the tiles of
    // that ink, then the new ink, which lies inside the parts. Both lie on
    // whole pixels, and are written so, with no path to rasterise.
    context.setFillColor(greys.background.cgColor());
    if (!(erasable && drawnPixels_ && kit::fillDrawnPixels(context, *drawnPixels_))) {
        if (erasable)
            kit::fillRectsOnPixels(context, drawnInk_.rects(bounds(), kTile / backingScaleFactor()));
        else
            kit::fillRectsOnPixels(context, parts);
    }
    context.beginNotingDrawnPixels();
    face_.paintInk(context, bounds(), std::nullopt, greys.background, greys.foreground);
    drawnPixels_ = context.endNotingDrawnPixels();
    drawnInk_ = lastInk_;
}

YarrowetRenderer::Greys YarrowetRenderer::blendedTheme() const {
    const FaceContext fade(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())),
                           false, FaceContext::Sizing::proportional, 0, std::nullopt);
    return {fade.blend([](Theme t) { return t.background(); }),
            fade.blend([](Theme t) { return t.foreground(); })};
}

}  // namespace tindrel
