// The Brimsey clock: three dots circling a small sun on three faint tracks,
// the hour dot outermost and the second dot innermost, all moving without a
// tick. A fixed layer tree; each frame only moves the three dots.
#pragma once

#include <memory>

#include "kit/layers/Layer.h"
#include "kit/layers/ShapeLayer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class BrimseyRenderer : public DisplayLinkView {
public:
    explicit BrimseyRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;

    // Where a dot stands for `fraction` of a turn on a track of `radius` about
    // `center`: fraction 0 straight up, growing clockwise (y up).
    static kit::Point orbitPosition(kit::Point center, double radius, double fraction);

    // What only tests and snapshots read.
    struct Testing {
        kit::Layer& clockLayer;
        kit::ShapeLayer& secondTrack;
        kit::ShapeLayer& minuteTrack;
        kit::ShapeLayer& hourTrack;
        kit::Layer& secondDot;
        kit::Layer& minuteDot;
        kit::Layer& hourDot;
        kit::Layer& centerSun;
        const kit::Point& center;
        const double& secondRadius;
        const double& minuteRadius;
        const double& hourRadius;
    };
    Testing testing() const {
        return {*clockLayer_, *secondTrack_, *minuteTrack_, *hourTrack_,   *secondDot_,   *minuteDot_,
                *hourDot_,    *centerSun_,   center_,       secondRadius_, minuteRadius_, hourRadius_};
    }

private:
    void placeDots();
    void applyTheme(Theme theme);

    std::shared_ptr<kit::Layer> clockLayer_;
    std::shared_ptr<kit::ShapeLayer> secondTrack_;
    std::shared_ptr<kit::ShapeLayer> minuteTrack_;
    std::shared_ptr<kit::ShapeLayer> hourTrack_;
    std::shared_ptr<kit::Layer> secondDot_;
    std::shared_ptr<kit::Layer> minuteDot_;
    std::shared_ptr<kit::Layer> hourDot_;
    std::shared_ptr<kit::Layer> centerSun_;
    kit::Point center_{0, 0};
    double secondRadius_ = 0;
    double minuteRadius_ = 0;
    double hourRadius_ = 0;
    // Turns of the three dots at the last tick, 0 at twelve o'clock.
    double secondFraction_ = 0;
    double minuteFraction_ = 0;
    double hourFraction_ = 0;
};

using BrimseyBundle = RendererBundle<"brimsey", BrimseyRenderer>;

}  // namespace tindrel
