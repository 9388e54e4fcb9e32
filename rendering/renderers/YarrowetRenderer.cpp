#include "rendering/renderers/YarrowetRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "faces/FaceContext.h"
#include "kit/graphics/CoverageMask.h"

namespace tindrel {

namespace {

const char* const kRimKey = "rim";
const char* const kCableKey = "cable";

// Device pixels around the ink's geometry that its antialiasing may touch.
constexpr int kInkMargin = 2;
// Rows of device pixels in a band of what a redraw changed: each stretch of
// ink in a band is sent as one rect, the band's rows high. Thin bands follow
// a slanted cable closely; thick ones make fewer rects for the host to copy
// and send, each costing as much as some thousand pixels.
constexpr int kBandRows = 8;
// Stretches of a band closer than this many device pixels are one rect:
// where cables lie dense, a rect across them all costs less than a rect
// each.
constexpr int kJoinedGap = 16;
// Device pixels on a side of the cells a band's changes are gathered in.
constexpr int kCell = 4;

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
    lastExtent_ = kit::Rect::null();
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

kit::Rect YarrowetRenderer::inkExtent() const {
    const kit::Rect b = bounds();
    const double scale = backingScaleFactor();
    // In device pixels from the view's bottom-left corner.
    double left = HUGE_VAL, bottom = HUGE_VAL, right = -HUGE_VAL, top = -HUGE_VAL;
    for (const YarrowetFace::InkStroke& s : face_.inkStrokes(b, std::nullopt)) {
        const double reach = s.reach * scale + kInkMargin;
        left = std::min(left, (std::min(s.from.x, s.to.x) - b.minX()) * scale - reach);
        right = std::max(right, (std::max(s.from.x, s.to.x) - b.minX()) * scale + reach);
        bottom = std::min(bottom, (std::min(s.from.y, s.to.y) - b.minY()) * scale - reach);
        top = std::max(top, (std::max(s.from.y, s.to.y) - b.minY()) * scale + reach);
    }
    if (!(left <= right && bottom <= top)) return kit::Rect::null();
    left = std::floor(left);
    bottom = std::floor(bottom);
    return kit::Rect(b.minX() + left / scale, b.minY() + bottom / scale, (std::ceil(right) - left) / scale,
                     (std::ceil(top) - bottom) / scale)
        .intersection(b);
}

void YarrowetRenderer::redrawInk() {
    const kit::Rect b = bounds();
    const kit::Rect extent = inkExtent();
    const kit::Rect last = lastExtent_;
    lastExtent_ = extent;
    if (theme_.greysChanged(mediaNow()) || extent.isNull() || last.isNull()) {
        setNeedsDisplay(b);
        return;
    }
    // Where the ink was and is; the redraw says which of its pixels changed.
    const kit::Rect either = extent.unionWith(last);
    if (either.isEmpty()) return;
    setNeedsDisplay(either);
}

void YarrowetRenderer::gather(const kit::DrawnPixels& pixels, InkCells& cells) {
    cells.width = std::max(pixels.width, 0);
    cells.height = std::max(pixels.height, 0);
    const int bands = (cells.height + kBandRows - 1) / kBandRows;
    cells.words = ((cells.width + kCell - 1) / kCell + 63) / 64;
    cells.rows.assign(static_cast<std::size_t>(bands), {cells.height, 0});
    cells.bits.assign(static_cast<std::size_t>(bands) * cells.words, 0);
    for (const kit::DrawnPixels::Run& run : pixels.runs) {
        const int from = std::max(run.from, 0), to = std::min(run.to, cells.width);
        if (run.row < 0 || run.row >= cells.height || from >= to) continue;
        const auto band = static_cast<std::size_t>(run.row / kBandRows);
        auto& [first, end] = cells.rows[band];
        first = std::min(first, run.row);
        end = std::max(end, run.row + 1);
        std::uint64_t* bits = &cells.bits[band * cells.words];
        // Cells `cell` to `last`, a word at a time.
        for (int cell = from / kCell, last = (to - 1) / kCell; cell <= last;) {
            const int bit = cell % 64, through = std::min(last - cell, 63 - bit);
            bits[cell / 64] |= (~std::uint64_t{0} >> (63 - through)) << bit;
            cell += through + 1;
        }
    }
}

std::vector<kit::Rect> YarrowetRenderer::changedParts(const InkCells& wiped, const InkCells& drawn) const {
    const kit::Rect b = bounds();
    const double scale = backingScaleFactor();
    const int width = drawn.width, height = drawn.height, words = drawn.words;
    std::vector<kit::Rect> parts;
    constexpr int joined = kJoinedGap / kCell;
    for (std::size_t band = 0; band < drawn.rows.size(); ++band) {
        const int first = std::min(wiped.rows[band].first, drawn.rows[band].first);
        const int end = std::max(wiped.rows[band].second, drawn.rows[band].second);
        if (first >= end) continue;
        // Rows count from the top, the view's y from its bottom.
        const double y = b.minY() + (height - end) / scale, h = (end - first) / scale;
        const auto add = [&](int from, int to) {
            const double x0 = from * kCell, x1 = std::min(to * kCell, width);
            parts.emplace_back(b.minX() + x0 / scale, y, (x1 - x0) / scale, h);
        };
        // The stretch of cells being gathered, [start, stop).
        int start = -1, stop = -1;
        const std::uint64_t* was = &wiped.bits[band * words];
        const std::uint64_t* is = &drawn.bits[band * words];
        for (int w = 0; w < words; ++w) {
            std::uint64_t word = was[w] | is[w];
            while (word) {
                const int bit = std::countr_zero(word);
                const int length = std::countr_one(word >> bit);
                const int cell = w * 64 + bit;
                if (start >= 0 && cell - stop <= joined) {
                    stop = cell + length;
                } else {
                    if (start >= 0) add(start, stop);
                    start = cell;
                    stop = cell + length;
                }
                word = length + bit >= 64 ? 0 : word & ~(((std::uint64_t{1} << length) - 1) << bit);
            }
        }
        if (start >= 0) add(start, stop);
    }
    return parts;
}

void YarrowetRenderer::draw(kit::Context& context, const kit::Rect& dirty) {
    // Nothing at all before the first layout, as the face paints.
    if (!(face_.sim().width() > 0)) return;
    const Greys greys = blendedTheme();
    const kit::Rect b = bounds();
    context.setShouldAntialias(true);
    context.setFillColor(greys.background.cgColor());
    // Where no cable was, the picture is the background already: a partial
    // redraw fills only the pixels the last ink changed, then draws the new
    // ink, which lies inside what it was asked to redraw.
    std::optional<kit::DrawnPixels> wiped;
    if (dirty == b)
        context.fillRect(b);
    else if (drawnPixels_ && kit::fillDrawnPixels(context, *drawnPixels_))
        wiped = std::move(drawnPixels_);
    else
        kit::fillRectsOnPixels(context, {dirty});
    context.beginNotingDrawnPixels();
    face_.paintInk(context, b, std::nullopt, greys.background, greys.foreground);
    drawnPixels_ = context.endNotingDrawnPixels();
    if (drawnPixels_)
        gather(*drawnPixels_, newCells_);
    else
        newCells_.width = newCells_.height = 0;
    // The cells of the wiped ink were gathered when it was drawn.
    if (wiped && drawnPixels_ && drawnCells_.width == newCells_.width &&
        drawnCells_.height == newCells_.height)
        setPartsChanged(changedParts(drawnCells_, newCells_));
    std::swap(drawnCells_, newCells_);
}

YarrowetRenderer::Greys YarrowetRenderer::blendedTheme() const {
    const FaceContext fade(theme_.from, theme_.to, ThemeTransition::smoothstep(theme_.progress(mediaNow())),
                           false, FaceContext::Sizing::proportional, 0, std::nullopt);
    return {fade.blend([](Theme t) { return t.background(); }),
            fade.blend([](Theme t) { return t.foreground(); })};
}

}  // namespace tindrel
