// The Yarrowet clock: twelve cables from the hours of a rim, knotted together
// and pulled toward the hour. The face keeps its cable simulation laid out to
// the drawing area, feeds it the time, steps it in fixed quanta of elapsed time
// and paints it, each cable shaded by how taut it is and darkening toward the
// knot. The renderer drives layout, advance and paint itself; draw() wraps all
// three for face hosts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "faces/YarrowetSim.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"

namespace tindrel {

class YarrowetFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "yarrowet";
    static constexpr std::string_view displayName = "Yarrowet";
    static constexpr FaceCadence cadence = FaceCadence::continuous;

    // Elapsed time is simulated in steps of YarrowetSim::fixedStep, at most
    // this many per call; a call never brings in more than maxElapsed seconds.
    static constexpr int maxStepsPerCall = 8;
    static constexpr double maxElapsed = 0.25;

    YarrowetFace();
    YarrowetFace(YarrowetSim::CableMode cable, YarrowetSim::RimMode rim);

    // Whether the size can be drawn (both sides positive); a new usable size
    // lays the simulation out again.
    bool layout(kit::Size size, kit::Date date);
    // Brings the simulation up to `now`, a monotonic time in seconds; false
    // until the simulation has been laid out.
    bool advance(kit::Date date, double now);
    // The whole picture: `bounds` filled with the background, the simulation
    // mapped onto `web` (or `bounds`) with its top-left corner at the area's.
    // Nothing at all, not even the background, before the first layout.
    void paint(kit::Context& context, const kit::Rect& bounds, const std::optional<kit::Rect>& web,
               const Theme::Color& background, const Theme::Color& ink) const;
    // All that paint() draws after the background: for an owner that fills
    // the background itself, only where the ink was and is.
    void paintInk(kit::Context& context, const kit::Rect& bounds, const std::optional<kit::Rect>& web,
                  const Theme::Color& background, const Theme::Color& ink) const;

    // Where paint() puts anything but the background, in the coordinates of
    // `bounds` (y up), as segments and how far the ink reaches from them:
    // every link of every cable as the chord between its ends, reaching as
    // far as the curve bows away from it plus half the line width, then every
    // dot as its centre and radius. Antialiasing is not included. Empty
    // before the first layout.
    struct InkStroke {
        kit::Point from;
        kit::Point to;
        double reach = 0;
    };
    std::vector<InkStroke> inkStrokes(const kit::Rect& bounds, const std::optional<kit::Rect>& web) const;

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;

    // Hour and minute of the date in the user's calendar.
    static YarrowetSim::Time clockTime(kit::Date date);
    // How far from background to ink a cable starts, and its anchor dot is
    // filled: 0.55 when taut, down to 0.463375 when slack.
    static double shade(double tautness);

    const YarrowetSim& sim() const { return sim_; }
    int lastMinuteKey() const { return lastMinuteKey_; }
    double lastStepAt() const { return lastStepAt_; }
    double accumulator() const { return accumulator_; }

private:
    YarrowetSim sim_;
    int lastMinuteKey_ = -1;
    // 0: no advance yet, so the next one simulates a single step.
    double lastStepAt_ = 0;
    double accumulator_ = 0;
    std::optional<kit::Date> lastDate_;
};

}  // namespace tindrel
