/*
 * Keeps a fixed tree of block layers and colours it from the twelve-hour progress, with column i
 * holding i + 1 blocks. The constructor builds the tree and applies the theme. Layout places every
 * block from the face geometry without animation. Each tick works out every column's filled count,
 * compares it with the count last applied and recolours only the changed columns in one fade.
 * lastFilledCounts_ is shared by tick and applyTheme, so a theme change repaints the fills as they
 * were last set.
 */
#include "rendering/renderers/OstrevelRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "faces/FaceContext.h"
#include "faces/OstrevelFace.h"
#include "faces/TwelveHourProgress.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"

namespace tindrel {

namespace {

constexpr int kColumns = OstrevelFace::columnCount;
constexpr double kBorderWidth = 1;
constexpr double kSecondsPerHour = 3600;

// The face's geometry in points: a unit of one point, a line of one point.
FaceContext pointSizing() {
    return FaceContext(Theme::day, false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace

OstrevelRenderer::OstrevelRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)), clockLayer_(kit::Layer::make()) {
    // -1 marks a column no tick has coloured yet, so the first tick finds every column changed.
    lastFilledCounts_.fill(-1);
    layer()->addSublayer(clockLayer_);
    for (int i = 0; i < kColumns; ++i) {
        std::vector<std::shared_ptr<kit::Layer>> column;
        // j <= i gives column i its i + 1 blocks, block 0 first.
        for (int j = 0; j <= i; ++j) {
            auto block = kit::Layer::make();
            block->setBorderWidth(kBorderWidth);
            clockLayer_->addSublayer(block);
            column.push_back(std::move(block));
        }
        columnBlocks_.push_back(std::move(column));
    }
    // Before any tick this sets only the border colours, as every count is still -1.
    applyTheme(currentTheme());
}

void OstrevelRenderer::layout() {
    DisplayLinkView::layout();
    // Frames change without implicit animation, so a resize does not glide the blocks into place.
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        // The geometry is worked out from origin zero, in the clock layer's own coordinates, while
        // the clock layer itself takes the view's bounds as its frame.
        const kit::Rect area(0, 0, b.width(), b.height());
        const OstrevelFace::Geometry g = OstrevelFace::geometry(area, pointSizing());
        clockLayer_->setFrame(b);
        // On a tiny view the column width and block height go negative; the
        // layers take such frames standardised.
        for (int i = 0; i < kColumns; ++i) {
            for (int j = 0; j <= i; ++j) {
                kit::Layer& block = *columnBlocks_[i][j];
                block.setFrame(OstrevelFace::blockRect(g, area, i, j));
                block.setCornerRadius(g.cornerRadius);
            }
        }
    });
}

void OstrevelRenderer::tick(kit::Date date) {
    const TwelveHourProgress progress = TwelveHourProgress::at(date, false, kit::Calendar::current());
    const kit::Color ink = currentTheme().foreground().cgColor();

    std::vector<std::pair<int, int>> changed;
    for (int i = 0; i < kColumns; ++i) {
        const int c = OstrevelFace::filledCount(i, progress);
        // A column whose count has not changed keeps its colours; if none changed, no fade
        // transaction is opened at all.
        if (c == lastFilledCounts_[i]) continue;
        changed.emplace_back(i, c);
        lastFilledCounts_[i] = c;
    }
    if (changed.empty()) return;

    // A newly filled block fades in; at the turn of a cycle the emptied ones fade out.
    kit::Transaction::animate(OstrevelFace::fadeDuration, themeFadeTiming(), [&] {
        // Blocks below the new count take the ink and the rest lose their background, so a drop in
        // the count empties the column from the top.
        for (const auto& [i, c] : changed)
            for (int j = 0; j <= i; ++j)
                columnBlocks_[i][j]->setBackgroundColor(j < c ? std::optional<kit::Color>(ink)
                                                              : std::nullopt);
    });
}

std::optional<kit::Date> OstrevelRenderer::nextChangeTime(kit::Date date) const {
    const TwelveHourProgress progress = TwelveHourProgress::at(date, false, kit::Calendar::current());
    const double seconds = progress.minutes * 60;
    // Column i fills a block every (i + 1)th of its hour.
    const double block = kSecondsPerHour / (progress.hour12 + 1);
    // With hour12 3 and minutes 20, seconds is 1200 and block is 900, so next is 1800 and the
    // change comes 600 s on. With hour12 0 the block is the whole hour, so the next change is the
    // hour's end.
    const double next = std::min((std::floor(seconds / block) + 1) * block, kSecondsPerHour);
    return date.adding(next - seconds);
}

void OstrevelRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void OstrevelRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (int i = 0; i < kColumns; ++i) {
            const int filled = lastFilledCounts_[i];
            for (int j = 0; j <= i; ++j) {
                kit::Layer& block = *columnBlocks_[i][j];
                // Every border takes the ink, filled or not.
                block.setBorderColor(ink);
                // A column never coloured keeps its background.
                if (filled >= 0)
                    block.setBackgroundColor(j < filled ? std::optional<kit::Color>(ink) : std::nullopt);
            }
        }
    });
}

}  // namespace tindrel
