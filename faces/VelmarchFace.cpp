/*
 * Draws the Velmarch plot and places the readout. plot() fixes the square and unit, position()
 * turns a date into a point on that square, and draw() chains them through the grid, axes, labels,
 * trail, dot and readout in that order, so each later element covers the earlier ones. The static
 * helpers share only the constants below and take the canvas rect from the caller, so a caller
 * with unit 1 gets the same layout in points. Labels must come from axisLabels(), because
 * drawAxisLabels() pairs them with the label constants by position.
 */
#include "faces/VelmarchFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/Path.h"

namespace tindrel {

namespace {

// The band around the plot that holds the labels, in units.
constexpr double kMargin = 60;
// Both ends are included, 0 and 24 and likewise 0 and 60, so the grid frames the whole square.
constexpr int kHourLines[] = {0, 4, 8, 12, 16, 20, 24};
constexpr int kMinuteLines[] = {0, 15, 30, 45, 60};
// Neither list holds 0: axisLabels() adds a single "0" shared by both axes at the corner.
constexpr int kHourLabels[] = {4, 8, 12, 16, 20, 24};
constexpr int kMinuteLabels[] = {15, 30, 45, 60};

// The alpha is a plain opacity; the widths, overhang and gap are in units.
constexpr double kGridAlpha = 0.1;
constexpr double kGridWidth = 0.5;
constexpr double kAxisWidth = 2;
constexpr double kAxisOverhang = 1;
constexpr double kLabelOffset = 10;

constexpr int kTrailSamples = 120;
constexpr double kTrailRate = 60;  // samples a second
// The gap is measured from the point's centre, so with pointRadius 6 it leaves 8 units from the
// dot's edge.
constexpr double kReadoutOffset = 14;
// The least room the readout keeps from the canvas's edges: units, and
// points on a canvas so small that units shrink below them.
constexpr double kReadoutMargin = 2;

// With the square at x 100 and 600 wide, hour 12 gives 100 + 0.5 * 600 = 400.
double hourX(const VelmarchFace::Plot& plot, int hour) {
    return plot.square.minX() + hour / 24.0 * plot.square.width();
}

// The y axis points up from the square's bottom edge, so minute 15 lies a quarter of the height
// above minY.
double minuteY(const VelmarchFace::Plot& plot, int minute) {
    return plot.square.minY() + minute / 60.0 * plot.square.height();
}

// Keeps the graphics state of each label to itself.
void drawLine(kit::Context& context, const FaceText::Line& line, kit::Point at) {
    context.save();
    line.draw(context, at);
    context.restore();
}

}  // namespace

VelmarchFace::Plot VelmarchFace::plot(kit::Size size, double unit) {
    // The outer square of side vd + 2 margins is centred, and the plot sits one
    // margin inside it: the centred square of side vd.
    const double vd = ClockLayout::visibleFraction * std::min(size.width, size.height);
    // The margins cancel: the x origin works out to (width - vd) / 2 whatever the unit, so with
    // width 1000 and vd 640 the square starts at 180 and is centred.
    const double outer = vd + 2 * kMargin * unit;
    return {kit::Rect((size.width - outer) / 2 + kMargin * unit, (size.height - outer) / 2 + kMargin * unit,
                      vd, vd),
            unit};
}

kit::Point VelmarchFace::position(kit::Date date, const Plot& plot) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    // m is the share of the hour with seconds and nanoseconds, so 9:30:30 gives 30.5 / 60 ≈ 0.508
    // and x at 9.508 / 24 of the width.
    const double m = (c.minute + c.second / 60.0 + c.nanosecond / 6e10) / 60;
    return {plot.square.minX() + (c.hour + m) / 24 * plot.square.width(),
            plot.square.minY() + m * plot.square.height()};
}

// All eleven lines go into one path and one stroke call at the grid alpha.
void VelmarchFace::drawGrid(kit::Context& context, const Plot& plot, const kit::Color& ink) {
    kit::Path grid;
    for (int k : kHourLines) {
        grid.moveTo({hourX(plot, k), plot.square.minY()});
        grid.lineTo({hourX(plot, k), plot.square.maxY()});
    }
    for (int j : kMinuteLines) {
        grid.moveTo({plot.square.minX(), minuteY(plot, j)});
        grid.lineTo({plot.square.maxX(), minuteY(plot, j)});
    }
    context.setStrokeColor(ink.withAlpha(kGridAlpha));
    context.setLineWidth(kGridWidth * plot.unit);
    context.stroke(grid);
}

void VelmarchFace::drawAxes(kit::Context& context, const Plot& plot, const kit::Color& ink) {
    const kit::Rect& p = plot.square;
    const double overhang = kAxisOverhang * plot.unit;
    kit::Path axes;
    axes.moveTo({p.minX() - overhang, p.minY()});
    // Each axis starts one overhang before the corner so the two cross there, and each ends flush
    // with the square's far edge.
    axes.lineTo({p.minX() + p.width(), p.minY()});
    axes.moveTo({p.minX(), p.minY() - overhang});
    axes.lineTo({p.minX(), p.minY() + p.height()});
    context.setStrokeColor(ink);
    context.setLineWidth(kAxisWidth * plot.unit);
    context.stroke(axes);
}

// The result holds eleven lines: the zero, six hours and four minutes.
std::vector<FaceText::Line> VelmarchFace::axisLabels(const kit::Font& font, const kit::Color& ink) {
    std::vector<FaceText::Line> labels;
    labels.emplace_back("0", font, ink);
    for (int k : kHourLabels) labels.emplace_back(std::to_string(k), font, ink);
    for (int j : kMinuteLabels) labels.emplace_back(std::to_string(j), font, ink);
    return labels;
}

void VelmarchFace::drawAxisLabels(kit::Context& context, const Plot& plot,
                                  const std::vector<FaceText::Line>& labels, const kit::Rect& canvas) {
    constexpr std::size_t count = 1 + std::size(kHourLabels) + std::size(kMinuteLabels);
    // A vector of any other length is ignored whole rather than indexed past its end.
    if (labels.size() != count) return;
    const kit::Rect& p = plot.square;
    const double offset = kLabelOffset * plot.unit;
    std::vector<kit::Rect> drawn;
    // Boxes are tested in drawing order, so earlier labels win: the corner zero beats the 4 and
    // the 15, and the hours beat the minutes.
    const auto place = [&](const FaceText::Line& label, kit::Point at) {
        const kit::Rect box(at, label.size());
        // Edges may touch the canvas, but a label that would be clipped even slightly is dropped.
        const bool inside = box.minX() >= canvas.minX() && box.minY() >= canvas.minY() &&
                            box.maxX() <= canvas.maxX() && box.maxY() <= canvas.maxY();
        if (!inside) return;
        for (const kit::Rect& other : drawn)
            if (!other.intersection(box).isEmpty()) return;
        drawn.push_back(box);
        drawLine(context, label, at);
    };
    std::size_t i = 0;

    const FaceText::Line& zero = labels[i++];
    // The zero's top-right corner sits one offset below and left of the square's corner.
    place(zero, {p.minX() - offset - zero.width, p.minY() - offset - zero.height()});
    for (int k : kHourLabels) {
        const FaceText::Line& label = labels[i++];
        // Each hour label is centred under its line, with its top one offset below the square.
        place(label, {hourX(plot, k) - label.width / 2, p.minY() - offset - label.height()});
    }
    for (int j : kMinuteLabels) {
        const FaceText::Line& label = labels[i++];
        // Each minute label is right-aligned one offset left of the square and centred on its
        // line.
        place(label, {p.minX() - offset - label.width, minuteY(plot, j) - label.height() / 2});
    }
}

void VelmarchFace::fillDot(kit::Context& context, kit::Point centre, double radius, const kit::Color& color) {
    context.setFillColor(color);
    context.fillEllipse(kit::Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
}

void VelmarchFace::fillTrailDot(kit::Context& context, kit::Point centre, double share, double unit,
                                const kit::Color& ink) {
    // At share 0 the dot has alpha 0, and at 119/120 it is just under half opaque with a radius
    // just under 4 units.
    fillDot(context, centre, trailDotRadius(share) * unit, ink.withAlpha(0.5 * share));
}

std::string VelmarchFace::readout(kit::Date date, bool withSeconds) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    char text[32];
    // 14:05:07 becomes "14.05.07"; the 32-byte buffer leaves ample room.
    if (withSeconds)
        std::snprintf(text, sizeof text, "%d.%02d.%02d", c.hour, c.minute, c.second);
    else
        std::snprintf(text, sizeof text, "%d.%02d", c.hour, c.minute);
    return text;
}

kit::Rect VelmarchFace::readoutBox(const Plot& plot, kit::Point point, kit::Size size,
                                   const kit::Rect& canvas) {
    const double offset = kReadoutOffset * plot.unit;
    // The margin never drops below 2 points: unit 0.5 gives max(1, 2) = 2.
    const double margin = std::max(kReadoutMargin * plot.unit, kReadoutMargin);
    // The readout's room: inside the canvas, right of the minute labels and
    // above the hour labels. It may cross the axes themselves, as it does when
    // the point runs along them, but never the labels' boxes, so that no digit
    // of the one lies over a digit of the other.
    const double labels = kLabelOffset * plot.unit;
    const double left = std::max(canvas.minX() + margin, plot.square.minX() - labels);
    const double bottom = std::max(canvas.minY() + margin, plot.square.minY() - labels);
    // right and top are the largest origins the box may take, not edges: a 50-wide box on a
    // 400-wide canvas with margin 2 has right 348.
    const double right = canvas.maxX() - margin - size.width, top = canvas.maxY() - margin - size.height;
    // The box fits nowhere in the room, for example when it is wider than the canvas less the
    // margin and labels.
    if (!(left <= right) || !(bottom <= top)) return kit::Rect::null();
    const double w = size.width, h = size.height;
    // The box is centred on the point vertically, then held between bottom and top.
    const double y = std::clamp(point.y - h / 2, bottom, top);
    const double rightOf = point.x + offset, leftOf = point.x - offset - w;
    // The right side is tried first; the left is used only when the right would cross the room's
    // edge.
    if (rightOf <= right) return {rightOf, y, w, h};
    if (leftOf >= left) return {leftOf, y, w, h};
    // Neither side has the room: pushed toward the point on the side pushed
    // the least, while it stays clear of the point, else above or below it.
    const double clear = pointRadius * plot.unit + margin;
    const bool rightClear = right >= point.x + clear, leftClear = left + w <= point.x - clear;
    // Each side's push is how far its placed box moved from its ideal spot, rightOf - right or
    // left - leftOf; ties go right.
    if (rightClear && (!leftClear || rightOf - right <= left - leftOf)) return {right, y, w, h};
    if (leftClear) return {left, y, w, h};
    // The box is centred over the point horizontally and held in the room, and above is preferred
    // to below.
    const double x = std::clamp(point.x - w / 2, left, right);
    if (point.y + clear <= top) return {x, point.y + clear, w, h};
    if (point.y - clear - h >= bottom) return {x, point.y - clear - h, w, h};
    return kit::Rect::null();
}

void VelmarchFace::drawReadout(kit::Context& context, const Plot& plot, kit::Point point,
                               const FaceText::Line& line, const kit::Rect& canvas) {
    const kit::Rect box = readoutBox(plot, point, line.size(), canvas);
    if (!box.isNull()) drawLine(context, line, box.origin);
}

void VelmarchFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    // Both colours are blended across themes by the face context once and used for every element.
    const kit::Color background = faceContext.blend([](Theme t) { return t.background(); }).cgColor();
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    context.setShouldAntialias(true);
    context.setFillColor(background);
    const kit::Rect canvas(0, 0, size.width, size.height);
    // The background is filled before the drawability test, so an undrawable size still gets a
    // cleared canvas.
    context.fillRect(canvas);

    if (!ClockLayout::isDrawable(size)) return;
    // vd is needed here only for the face unit; plot() works it out again from the size.
    const double vd = ClockLayout::visibleFraction * std::min(size.width, size.height);
    const Plot p = plot(size, faceContext.unit(vd));
    const double g = p.unit;
    const kit::Point point = position(date, p);

    drawGrid(context, p, ink);
    drawAxes(context, p, ink);
    // The labels are built again on every draw at the scaled font size.
    drawAxisLabels(context, p, axisLabels(FaceText::monospacedFont(labelFontSize * g), ink), canvas);

    // Reduced luminance drops the trail here and the seconds from the readout below.
    if (!faceContext.isLuminanceReduced) {
        // The trail is worked out from the date: the last 119/60 s, oldest first and faintest.
        for (int i = 0; i < kTrailSamples; ++i) {
            // Sample i lies (119 - i) / 60 s back: i = 0 is 119/60 s old, and i = 119 is the date
            // itself, under the point.
            const kit::Point at = position(date.adding(-(kTrailSamples - 1 - i) / kTrailRate), p);
            // share runs from 0 to 119/120, so every trail dot stays fainter and smaller than the
            // point.
            fillTrailDot(context, at, double(i) / kTrailSamples, g, ink);
        }
    }
    // The point is painted after the trail so it covers the newest samples.
    fillDot(context, point, pointRadius * g, ink);

    // The readout goes last and is kept clear of the labels and the point, but not of the trail.
    const FaceText::Line line(readout(date, !faceContext.isLuminanceReduced),
                              FaceText::monospacedFont(readoutFontSize * g), ink);
    drawReadout(context, p, point, line, canvas);
}

}  // namespace tindrel
