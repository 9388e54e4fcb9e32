// The Tarrowby clock: a station dial of sixty minute marks whose time block is
// an arc of the 12-hour dial; while the block runs its marks are gone and a red
// hand-drawn pen line grows along it. Also the dial the block editor drives.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "faces/TarrowbyBlock.h"
#include "kit/layers/Layer.h"
#include "kit/layers/ShapeLayer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DialHands.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class TarrowbyRenderer : public DisplayLinkView {
public:
    static constexpr int markCount = 60;

    // With the stored block of clock "tarrowby", or the default.
    explicit TarrowbyRenderer(std::shared_ptr<TimeProvider> timeProvider);
    TarrowbyRenderer(std::shared_ptr<TimeProvider> timeProvider, TarrowbyBlock block);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;

    // --- what the block editor drives ---------------------------------------------
    // Read by the next tick for inside and progress; the arc of cleared marks
    // and the pen follow only after recomputeBlockGeometry().
    TarrowbyBlock block;
    // While true every tick treats the block as running, eases the marks toward
    // their setup targets and hides the pen.
    bool setupMode = false;
    // Marks (0...59) that setup mode clears besides the block's arc.
    std::set<int> setupClearTicks;
    // Derives the arc of marks from `block` and lays a new pen for it.
    void recomputeBlockGeometry();

    // What only tests and snapshots read of the tree and its state.
    struct Testing {
        kit::Layer& clockLayer;
        const std::array<std::shared_ptr<kit::Layer>, markCount>& markerLayers;
        kit::ShapeLayer& penLayer;
        const DialHands& hands;
        const int& gapStartTick;
        const int& gapTickCount;
        const std::optional<bool>& blockActive;
        const bool& transitionSettled;
        // The pen line in dial-diameter units, y down, and the day it was laid for.
        const std::vector<kit::Point>& penPoints;
        const std::string& penPathDayKey;
        const std::string& penDayKey;
    };
    Testing testing() const {
        return {*clockLayer_, markerLayers_,      *penLayer_, hands_,         gapStartTick_, gapTickCount_,
                blockActive_, transitionSettled_, penPoints_, penPathDayKey_, penDayKey_};
    }

private:
    void rebuildPenPath();
    void generatePen(const std::string& seedKey);
    double strokeEnd(double u) const;
    void applyTheme(Theme theme);
    void tickMarks(double elapsed, bool inside, bool& allSettled);
    void tickPen(double elapsed, bool inside, double progress, bool allSettled);
    void tickSetup(double now);
    // Gives mark i the width `scale` (1 whole, toward 0 gone) along its rotation.
    void applyMarkScale(int i, double scale);

    std::array<double, markCount> setupMarkerProgress_{};
    double setupLastTick_ = 0;

    std::shared_ptr<kit::Layer> clockLayer_;
    std::array<std::shared_ptr<kit::Layer>, markCount> markerLayers_;
    std::array<double, markCount> markerRotations_{};
    // The width each mark was last given; whole until a tick says otherwise.
    std::array<double, markCount> markerScales_ = [] {
        std::array<double, markCount> whole;
        whole.fill(1);
        return whole;
    }();
    std::shared_ptr<kit::ShapeLayer> penLayer_;
    DialHands hands_;

    std::vector<kit::Point> penPoints_;
    std::vector<double> penParam_;
    std::vector<double> penLength_;
    std::string penDayKey_;
    // Empty forces a new line at the next rebuild.
    std::string penPathDayKey_;
    double penSize_ = 0;

    std::optional<bool> blockActive_;
    double transitionStart_ = 0;
    bool transitionSettled_ = true;
    int gapStartTick_ = 0;
    int gapTickCount_ = 0;
};

using TarrowbyBundle = RendererBundle<"tarrowby", TarrowbyRenderer>;

}  // namespace tindrel
