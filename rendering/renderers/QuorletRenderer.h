// The Quorlet clock: an analog dial whose twelve hour marks are the digits 0
// and 1 as block shapes, alternating from a 0 at twelve o'clock. A fixed layer
// tree; each frame only turns the three hands.
#pragma once

#include <array>
#include <memory>

#include "kit/layers/Layer.h"
#include "kit/layers/ShapeLayer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DialHands.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class QuorletRenderer : public DisplayLinkView {
public:
    explicit QuorletRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;

    // What only tests and snapshots read.
    struct Testing {
        kit::Layer& clockLayer;
        const DialHands& hands;
        const std::array<std::shared_ptr<kit::ShapeLayer>, 12>& digitLayers;
    };
    Testing testing() const { return {*clockLayer_, hands_, digitLayers_}; }

private:
    void applyTheme(Theme theme);

    std::shared_ptr<kit::Layer> clockLayer_;
    DialHands hands_;
    std::array<std::shared_ptr<kit::ShapeLayer>, 12> digitLayers_;
};

using QuorletBundle = RendererBundle<"quorlet", QuorletRenderer>;

}  // namespace tindrel
