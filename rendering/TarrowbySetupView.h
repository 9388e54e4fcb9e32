// The Tarrowby block editor: a live Tarrowby dial in setup mode under an
// overlay that draws the block as a red arc on the ring of minute marks, a red
// disc at each end and the two end times in pills. Dragging a disc moves that
// end, dragging the arc moves the whole block, in snapped steps that show on
// the dial at once; the block is stored when the drag ends. A click well
// outside the dial asks the host to close the editor.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "faces/TarrowbyBlock.h"
#include "faces/TarrowbyBlockGeometry.h"
#include "kit/views/View.h"
#include "rendering/TimeProvider.h"
#include "rendering/renderers/TarrowbyRenderer.h"

namespace tindrel {

class TarrowbySetupView : public kit::View {
    struct Private {
        explicit Private() = default;
    };

public:
    // The stored block (the host's store first, then the options file), or
    // the default, on a new renderer driven by `timeProvider`.
    static std::shared_ptr<TarrowbySetupView> make(std::shared_ptr<TimeProvider> timeProvider);
    TarrowbySetupView(Private, std::shared_ptr<TimeProvider> timeProvider);

    // Called after every drag step and when a drag ends; nothing sets it.
    std::function<void(const TarrowbyBlock&)> onBlockChanged;
    // Called after a click outside the dial, once the click's handling is
    // over (the host may destroy the editor in it).
    std::function<void()> onDismissRequest;
    // The step every edit snaps to; below 1 counts as 1.
    int snapMinutes = TarrowbyBlockGeometry::snapMinutes;

    const TarrowbyBlock& block() const { return block_; }
    // Why the last block a drag ended on could not be stored; empty when it was.
    const std::string& saveFailure() const { return saveFailure_; }
    // Shows the block on the dial and the overlay (storing nothing).
    void setBlock(const TarrowbyBlock& block);
    const std::shared_ptr<TarrowbyRenderer>& renderer() const { return renderer_; }
    // The marks the two discs cover; none while the view is empty.
    std::set<int> clearTicks() const;

    // --- geometry (points, y up) --------------------------------------------------------
    struct Dial {
        kit::Point centre;
        double footprint = 0;
        double ring = 0;   // radius of the arc, on the minute marks
        double reach = 0;  // how close a press must come to take a disc
        double disc = 0;   // drawn radius of a disc
    };
    static Dial dial(const kit::Rect& bounds);
    Dial dial() const { return dial(bounds()); }

    // One time pill: inside the ring next to its disc, pushed along the ring
    // (the start's counter-clockwise, the end's clockwise) until the two are
    // clear of each other.
    struct Pill {
        kit::Size size;
        kit::Point centre;
        kit::Point tangent;  // unit push direction
    };
    static constexpr int maxPillPushes = 40;
    static constexpr double pillPushStep = 3;
    static constexpr double pillGap = 6;
    // The two pills, start first, for text widths (without padding) and a pill height.
    static std::array<Pill, 2> pills(const Dial& dial, const TarrowbyBlock& block, double startTextWidth,
                                     double endTextWidth, double height);

    void layout() override;
    bool acceptsFirstMouse() const override { return true; }
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDragged(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

    bool isDragging() const { return drag_.has_value(); }

private:
    class Overlay;
    struct Drag {
        TarrowbyBlockGeometry::Grip grip;
        double lastAngle;
        TarrowbyBlockGeometry::Drag winding;
    };

    void build();
    void blockDidChange();
    void requestDismiss();

    std::shared_ptr<TarrowbyRenderer> renderer_;
    std::shared_ptr<Overlay> overlay_;
    TarrowbyBlock block_;
    std::optional<Drag> drag_;
    std::string saveFailure_;
};

}  // namespace tindrel
