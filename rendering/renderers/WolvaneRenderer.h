// The Wolvane clock: each hand is a generated branch, a tapering stroke of
// the hand's length that runs on past its tip as a thin jagged line. A branch
// is a pure function of a seed taken from the time, so the same moment always
// grows the same branch; the branches turn with continuously moving hands.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "kit/foundation/Date.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class WolvaneRenderer : public DisplayLinkView {
public:
    explicit WolvaneRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // One straight piece of a branch, in branch coordinates: origin at the
    // dial centre, the first piece pointing along -y.
    struct BranchSegment {
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        double thickness = 0;  // width factor: 1 for the first piece, then smaller
        double startDistance = 0;
        double endDistance = 0;
        int depth = 0;  // complexity left when the piece was made
        friend bool operator==(const BranchSegment&, const BranchSegment&) = default;
    };

    // Radians clockwise from twelve o'clock as seen on screen.
    struct HandAngles {
        double hour = 0;
        double minute = 0;
        double second = 0;
    };

    // At most `complexity` pieces, the first exactly `length` long; empty when
    // the complexity is not positive or the length is below 1.
    static std::vector<BranchSegment> generateBranch(double seed, double length, int complexity);
    // The seeds of the three branches for a local hour (0...23), minute and
    // second: each takes in every coarser unit, so no two moments of a day
    // that differ in the branch's own unit or above share one.
    static long hourSeed(int hour);
    static long minuteSeed(int hour, int minute);
    static long secondSeed(int hour, int minute, int second);
    static HandAngles handAngles(kit::Date date);

    // What only tests and snapshots read.
    struct Testing {
        const std::vector<BranchSegment>& hourBranches;
        const std::vector<BranchSegment>& minuteBranches;
        const std::vector<BranchSegment>& secondBranches;
        const double& lastBaseLength;
        const kit::Date& currentDate;
    };
    Testing testing() const {
        return {hourBranches_, minuteBranches_, secondBranches_, lastBaseLength_, currentDate_};
    }

private:
    std::vector<BranchSegment> hourBranches_;
    std::vector<BranchSegment> minuteBranches_;
    std::vector<BranchSegment> secondBranches_;
    // The whole seeds the branches were grown from, not just their own unit:
    // a jump that keeps the minute but not the hour must still regrow the
    // minute branch.
    long lastSeedHour_ = -1;
    long lastSeedMinute_ = -1;
    long lastSeedSecond_ = -1;
    double lastBaseLength_ = -1.0;
    kit::Date currentDate_;

    // The hands' turn at currentDate_, read from the calendar once a tick.
    HandAngles angles_;

    // Where the three branches ink the view now, on whole device pixels, as
    // a few boxes along each branch, hour first; a frame redraws only there
    // and where they were. Kept between frames, so that a tick allocates
    // nothing.
    using Pieces = std::vector<kit::Rect>;
    void inkPieces(Pieces& pieces) const;
    Pieces ink_;
    Pieces lastInk_;
    std::vector<kit::Rect> parts_;

    // The three branches as drawn at the current time: their pieces, their
    // length in points and their turn.
    struct PlacedBranch {
        const std::vector<BranchSegment>& segments;
        double length;
        double angle;
    };
    std::array<PlacedBranch, 3> placedBranches() const;
};

using WolvaneBundle = RendererBundle<"wolvane", WolvaneRenderer>;

}  // namespace tindrel
