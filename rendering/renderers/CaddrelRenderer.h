// The Caddrel clock, live: a row of twelve outlined circles, one per hour of
// the twelve-hour cycle, built from shape layers. A circle's path changes only
// when its state does, and the current hour's pie when the time has moved on
// by a tenth of a minute.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "kit/layers/Layer.h"
#include "kit/layers/ShapeLayer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class CaddrelRenderer : public DisplayLinkView {
public:
    static constexpr int circleCount = 12;

    explicit CaddrelRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    // The next change of the rounded tenths of a minute, or of the hour.
    std::optional<kit::Date> nextChangeTime(kit::Date date) const override;
    void themeDidChange(Theme theme) override;

    struct CirclePair {
        std::shared_ptr<kit::ShapeLayer> border;
        std::shared_ptr<kit::ShapeLayer> pie;
    };
    enum class CircleState { empty, filled, partial };

    // What only tests and snapshots read. The clock layer has no frame of its
    // own: the circles stand in the view's coordinates.
    struct Testing {
        kit::Layer& clockLayer;
        const std::array<CirclePair, circleCount>& circles;
        const double& circleDiameter;
    };
    Testing testing() const { return {*clockLayer_, circles_, circleDiameter_}; }

private:
    void refreshCircles(kit::Date date);

    std::shared_ptr<kit::Layer> clockLayer_;
    std::array<CirclePair, circleCount> circles_;
    std::array<std::optional<CircleState>, circleCount> lastStates_;
    // For the current hour's circle, the tenths of a minute last drawn.
    std::array<std::optional<long>, circleCount> lastAngles_;
    double circleDiameter_ = 0;
};

using CaddrelBundle = RendererBundle<"caddrel", CaddrelRenderer>;

}  // namespace tindrel
