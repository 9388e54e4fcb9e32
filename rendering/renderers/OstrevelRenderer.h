// The Ostrevel clock, live: twelve columns of rounded blocks, column i cut
// into i + 1 blocks, filling through each twelve hours. A fixed layer tree;
// a tick recolours only the columns whose count of filled blocks changed,
// fading each change over 0.3 s.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "kit/layers/Layer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class OstrevelRenderer : public DisplayLinkView {
public:
    explicit OstrevelRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    // The next block of the current hour's column, or the next hour.
    std::optional<kit::Date> nextChangeTime(kit::Date date) const override;
    void themeDidChange(Theme theme) override;

    // What only tests and snapshots read: column i holds i + 1 blocks, block 0 lowest.
    struct Testing {
        kit::Layer& clockLayer;
        const std::vector<std::vector<std::shared_ptr<kit::Layer>>>& columnBlocks;
        // -1 for a column never coloured.
        const std::array<int, 12>& lastFilledCounts;
    };
    Testing testing() const { return {*clockLayer_, columnBlocks_, lastFilledCounts_}; }

private:
    void applyTheme(Theme theme);

    std::shared_ptr<kit::Layer> clockLayer_;
    std::vector<std::vector<std::shared_ptr<kit::Layer>>> columnBlocks_;
    std::array<int, 12> lastFilledCounts_;
};

using OstrevelBundle = RendererBundle<"ostrevel", OstrevelRenderer>;

}  // namespace tindrel
