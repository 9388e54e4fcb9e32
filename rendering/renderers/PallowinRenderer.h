// The Pallowin clock: a plain station dial of sixty marks, ink hour and minute
// hands turning clockwise and a red second hand sweeping counter-clockwise. A
// fixed layer tree; each frame only turns the three hands.
#pragma once

#include <memory>
#include <vector>

#include "kit/layers/Layer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DialHands.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class PallowinRenderer : public DisplayLinkView {
public:
    explicit PallowinRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;

    // What only tests and snapshots read.
    struct Testing {
        kit::Layer& clockLayer;
        const std::vector<std::shared_ptr<kit::Layer>>& markerLayers;
        const DialHands& hands;
    };
    Testing testing() const { return {*clockLayer_, markerLayers_, hands_}; }

private:
    void applyTheme(Theme theme);

    std::shared_ptr<kit::Layer> clockLayer_;
    std::vector<std::shared_ptr<kit::Layer>> markerLayers_;
    DialHands hands_;
};

using PallowinBundle = RendererBundle<"pallowin", PallowinRenderer>;

}  // namespace tindrel
