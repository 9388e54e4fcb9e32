// The Quorlet clock as a face: an analog dial whose twelve hour marks are the
// digits 0 and 1 as block shapes, alternating from a 0 at twelve o'clock, with
// ink hands and no accent colour. The renderer builds its layers from the same
// digits, sizes and positions.
#pragma once

#include <string_view>

#include "faces/FaceContext.h"
#include "faces/HandDegrees.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Path.h"

namespace tindrel {

class QuorletFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "quorlet";
    static constexpr std::string_view displayName = "Quorlet";
    static constexpr FaceCadence cadence = FaceCadence::continuous;

    // Widths in design points (times the unit), lengths as shares of the dial diameter.
    static constexpr double hourWidth = 9, hourLength = 0.275;
    static constexpr double minuteWidth = 7, minuteLength = 0.39;
    static constexpr double secondWidth = 2, secondLength = 0.42;
    static constexpr double tailLength = 0.1;
    static constexpr double hubDiameter = 24;
    // Digits are drawn in a 28-point box, strokes 7 points thick.
    static constexpr double digitBox = 28;
    static constexpr double digitStroke = 7;

    // Everything in points of a drawing of a given size.
    struct Geometry {
        kit::Point centre;
        double diameter = 0;  // 0.8 of the short side: the digits' outer edge
        double unit = 0;      // diameter / 640, or 1 under fixed points
        double hourWidth = 0, hourLength = 0;
        double minuteWidth = 0, minuteLength = 0;
        double secondWidth = 0, secondLength = 0, tailLength = 0;
        double hubDiameter = 0;
        double digitBox = 0;
        double digitRadius = 0;  // of the digit boxes' centres
    };
    static Geometry geometry(kit::Size size, const FaceContext& faceContext);

    // `wristDown`: the dimmed frame, whose minute hand steps once a minute.
    static HandDegrees handDegrees(kit::Date date, bool wristDown, const kit::Calendar& calendar);

    // Digit `index` (0 at twelve o'clock) in its own box, origin at the lower
    // left, y up, at `unit` points per design point: a "0" (a square ring, to be
    // filled even-odd) at even indexes, a "1" with its flag at the upper left at odd.
    static kit::Path digitPath(int index, double unit);
    static kit::FillRule digitFillRule(int index);
    // Where the centre of digit `index`'s box stands on a dial of `diameter`
    // around `centre`; the digits are never turned.
    static kit::Point digitCentre(int index, kit::Point centre, double diameter, double unit);

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
