// The Velmarch clock: the time as a point on a plot of the hour of the day
// (across, 0 to 24) against the minute of the hour (up, 0 to 60), with a grid,
// two axes, numbered axes, a fading trail and a readout beside the point. The
// renderer draws the same plot through the static helpers with a unit of one
// point; the face scales every length with the face unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/FaceText.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"

namespace tindrel {

class VelmarchFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "velmarch";
    static constexpr std::string_view displayName = "Velmarch";
    static constexpr FaceCadence cadence = FaceCadence::perSecond;
    static constexpr bool fitsTheWrist = false;

    // Design sizes in units: label and readout fonts, and the point.
    static constexpr double labelFontSize = 12;
    static constexpr double readoutFontSize = 16;
    static constexpr double pointRadius = 6;

    // The plot square, centred, with a side of 0.8 of the short side, and the
    // unit every stroke, offset, dot and font is scaled by.
    struct Plot {
        kit::Rect square;
        double unit = 1;
    };

    // The plot for a canvas of `size`; `unit` is the face unit or 1 for the renderer.
    static Plot plot(kit::Size size, double unit);
    // Where the date stands on the plot: the hour of the day with the minute's
    // fraction across, the fraction of the hour up.
    static kit::Point position(kit::Date date, const Plot& plot);

    // Faint grid lines every four hours and every quarter hour.
    static void drawGrid(kit::Context& context, const Plot& plot, const kit::Color& ink);
    // The two axes, each reaching one unit past the plot's corner.
    static void drawAxes(kit::Context& context, const Plot& plot, const kit::Color& ink);
    // "0", the hours 4 to 24 and the minutes 15 to 60, in the order drawAxisLabels takes them.
    static std::vector<FaceText::Line> axisLabels(const kit::Font& font, const kit::Color& ink);
    // A label whose box would leave `canvas`, or run into a label drawn
    // before it, is left out: on a small canvas the labels keep inside and
    // clear of each other rather than crowd past its edge.
    static void drawAxisLabels(kit::Context& context, const Plot& plot,
                               const std::vector<FaceText::Line>& labels, const kit::Rect& canvas);
    static void fillDot(kit::Context& context, kit::Point centre, double radius, const kit::Color& color);
    // One dot of the trail, `share` of the way from its oldest (0, unseen) to
    // its newest end (1): larger and less faint toward the point.
    static void fillTrailDot(kit::Context& context, kit::Point centre, double share, double unit,
                             const kit::Color& ink);
    // The radius of that dot, in units.
    static double trailDotRadius(double share) { return 2 + 2 * share; }
    // "9.05.07", or "9.05" without seconds: a 24-hour hour, not zero-filled.
    static std::string readout(kit::Date date, bool withSeconds);
    // Where the readout's box of `size` goes: eight units right of the
    // point's edge, centred on it vertically. Where that would cross the
    // canvas's right edge it goes as far left of the point instead. Its room
    // is the canvas less a margin, right of the minute labels and above the
    // hour labels, so that it never runs into them. Where neither
    // side of the point has that room it is pushed toward the point, on the
    // side pushed the least, as long as it stays clear of the point; else it
    // goes above the point or below it; else, null, it is left out.
    static kit::Rect readoutBox(const Plot& plot, kit::Point point, kit::Size size, const kit::Rect& canvas);
    static void drawReadout(kit::Context& context, const Plot& plot, kit::Point point,
                            const FaceText::Line& line, const kit::Rect& canvas);

    // `scale` is used only to snap text to device pixels, through the context.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
};

}  // namespace tindrel
