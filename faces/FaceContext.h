// The contract between faces and whoever hosts them: how often a face must be
// redrawn, the per-frame drawing context with its theme cross-fade, the face
// interface itself, and the clock scale the renderers size themselves by.
#pragma once

#include <functional>
#include <optional>

#include "faces/Theme.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"

namespace tindrel {

enum class FaceCadence { perSecond, continuous };

struct FaceContext {
    enum class Sizing { proportional, fixedPoints };

    Theme themeFrom;
    Theme themeTo;
    double themeProgress = 1.0;
    bool isLuminanceReduced = false;
    Sizing sizing = Sizing::proportional;
    double hairline = 0;
    std::optional<kit::Rect> uncovered;

    FaceContext(Theme themeFrom, Theme themeTo, double themeProgress, bool isLuminanceReduced, Sizing sizing,
                double hairline, std::optional<kit::Rect> uncovered)
        : themeFrom(themeFrom),
          themeTo(themeTo),
          themeProgress(themeProgress),
          isLuminanceReduced(isLuminanceReduced),
          sizing(sizing),
          hairline(hairline),
          uncovered(uncovered) {}
    FaceContext(Theme theme, bool isLuminanceReduced, Sizing sizing, double hairline,
                std::optional<kit::Rect> uncovered)
        : FaceContext(theme, theme, 1.0, isLuminanceReduced, sizing, hairline, uncovered) {}

    Theme theme() const { return themeTo; }
    // Faces are designed at a diameter of 640 points.
    double unit(double clockDiameter) const;
    // The cross-faded colour: `pick` of themeFrom mixed toward `pick` of themeTo.
    Theme::Color blend(const std::function<Theme::Color(Theme)>& pick) const;
    // The part of `rect` not covered by corners or overlays; the whole rect
    // when nothing is uncovered there.
    kit::Rect uncoveredRect(const kit::Rect& rect) const;
};

// A face draws one frame of its clock for a moment. Concrete faces also
// declare, as static members: clockID, displayName, cadence and, when false,
// fitsTheWrist (the default below answers for those that do not).
class ClockFace {
public:
    static constexpr bool fitsTheWrist = true;

    virtual ~ClockFace() = default;
    // User space in points, origin bottom-left, y up; `scale` device pixels per point.
    virtual void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                      const FaceContext& faceContext) = 0;
};

struct ClockLayout {
    static constexpr double canonicalDiameter = 640;
    static constexpr double visibleFraction = 0.8;

    // Beyond this many points a side a canvas is drawn with its background
    // only: coordinates that far out are past what a drawing context renders
    // faithfully, even where they are never seen.
    static constexpr double largestSide = 1e6;

    static double visibleDiameter(const kit::Rect& rect);
    // Whether a face draws more than its background on a canvas of `size`:
    // both sides finite, above zero and at most largestSide.
    static bool isDrawable(kit::Size size);
    // `inset` is the share of its drawing diameter that a clock's ink covers;
    // dividing by it makes the ink, not the drawing box, span the visible diameter.
    static double footprint(const kit::Rect& rect, double inset);
};

// Set by callers that render faces to images and need every frame finished at once.
struct OfflineRendering {
    static bool synchronous;
};

}  // namespace tindrel
