// The Ostrevel clock: twelve columns, column i cut into i + 1 rounded blocks,
// filling block by block through the twelve-hour cycle. The face outlines
// every block and eases each new block in over 0.3 s; the renderer builds the
// same board from layers with the shared geometry and counts.
#pragma once

#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/TwelveHourProgress.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Path.h"

namespace tindrel {

class OstrevelFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "ostrevel";
    static constexpr std::string_view displayName = "Ostrevel";
    static constexpr FaceCadence cadence = FaceCadence::continuous;

    static constexpr int columnCount = 12;
    // How long a block takes to fade in when due, and the finished cycle's
    // blocks to fade out when the next one begins.
    static constexpr double fadeDuration = 0.3;

    // In points.
    struct Geometry {
        double gap = 0;
        double columnWidth = 0;
        double innerHeight = 0;
        double cornerRadius = 0;
        double lineWidth = 0;
    };

    // A whole number of units between columns, at least one; the renderer
    // passes fixed-point sizing, so a unit is a point and the line one point.
    static Geometry geometry(const kit::Rect& rect, const FaceContext& context);
    // Block `block` (0 at the bottom) of `column`, in the coordinates of `area`.
    static kit::Rect blockRect(const Geometry& geometry, const kit::Rect& area, int column, int block);
    // A rounded rectangle, or the plain one when the radius is not above 0.
    static kit::Path blockShape(const kit::Rect& rect, double cornerRadius);

    // Filled blocks of `column`: all of a past hour, none of a later one, and
    // of the current hour the whole blocks its fraction has reached.
    static int filledCount(int column, const TwelveHourProgress& progress);
    // Twelve arrays, array i with i + 1 levels from 0 (empty) to 1 (full),
    // block 0 first; levels between are fades.
    static std::vector<std::vector<double>> fills(kit::Date date, bool wristDown,
                                                  const kit::Calendar& calendar);

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
