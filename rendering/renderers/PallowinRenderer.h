// The Pallowin clock: a plain station dial of sixty marks, ink hour and minute
// hands turning clockwise and a red second hand sweeping counter-clockwise. A
// fixed layer tree; each frame only turns the three hands.
#pragma once

#include <memory>
#include <vector>

#include "kit/layers/Layer.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class PallowinRenderer : public DisplayLinkView {
public:
    explicit PallowinRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;

    // The tree, for hosts' tests and snapshots.
    const std::shared_ptr<kit::Layer>& clockLayer() const { return clockLayer_; }
    const std::vector<std::shared_ptr<kit::Layer>>& markerLayers() const { return markerLayers_; }
    const std::shared_ptr<kit::Layer>& hourHand() const { return hourHand_; }
    const std::shared_ptr<kit::Layer>& minuteHand() const { return minuteHand_; }
    const std::shared_ptr<kit::Layer>& secondHand() const { return secondHand_; }
    const std::shared_ptr<kit::Layer>& secondTail() const { return secondTail_; }
    const std::shared_ptr<kit::Layer>& centerCap() const { return centerCap_; }
    const std::shared_ptr<kit::Layer>& centerCapInner() const { return centerCapInner_; }

private:
    void applyTheme(Theme theme);

    std::shared_ptr<kit::Layer> clockLayer_;
    std::vector<std::shared_ptr<kit::Layer>> markerLayers_;
    std::shared_ptr<kit::Layer> hourHand_;
    std::shared_ptr<kit::Layer> minuteHand_;
    std::shared_ptr<kit::Layer> secondHand_;
    std::shared_ptr<kit::Layer> secondTail_;
    std::shared_ptr<kit::Layer> centerCap_;
    std::shared_ptr<kit::Layer> centerCapInner_;
};

struct PallowinBundle {
    static constexpr const char* clockID = "pallowin";
    static std::shared_ptr<DisplayLinkView> makeView(std::shared_ptr<TimeProvider> timeProvider) {
        return std::make_shared<PallowinRenderer>(std::move(timeProvider));
    }
};

}  // namespace tindrel
