/*
 * Draws a fixed date of the Skellan clock into a small round view. shapes() asks
 * SkellanFace::parts for the rounded pixel size, using digital movement and hour marks only, then
 * turns the result into y-up points. draw() clips to the centred circle and fills every shape in
 * the primary colour. setPrimary() requests a redraw.
 */
#include "faces/SkellanComplicationView.h"

#include <algorithm>
#include <cmath>

#include "faces/ClockFaceView.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/Context.h"

namespace tindrel {

SkellanComplicationView::SkellanComplicationView(kit::Date date) : date_(date) {}

void SkellanComplicationView::setPrimary(const kit::Color& color) {
    primary_ = color;
    setNeedsDisplay();
}

std::optional<SkellanComplicationView::Shapes> SkellanComplicationView::shapes(kit::Size size, double scale,
                                                                               kit::Date date) {
    if (!ClockFaceView::isDrawable(size, scale)) return std::nullopt;
    // Rounding puts the geometry on whole device pixels. For example, 44.5 points at scale 2 gives
    // 89 pixels.
    const double pixelWidth = std::round(size.width * scale);
    const double pixelHeight = std::round(size.height * scale);
    const std::optional<SkellanFace::Parts> parts =
        SkellanFace::parts(pixelWidth, pixelHeight, date, SkellanFace::Movement::digital, radiusFraction,
                           SkellanFace::Marks::hours);
    if (!parts) return std::nullopt;
    // From y-down pixels to y-up points.
    const kit::AffineTransform toPoints{1 / scale, 0, 0, -1 / scale, 0, size.height};
    return Shapes{parts->marks.transformed(toPoints), parts->hourHand.transformed(toPoints),
                  parts->minuteHand.transformed(toPoints)};
}

kit::Rect SkellanComplicationView::clipCircle(kit::Size size) {
    // A 60×40 size gives d = 40 and the rect (10, 0, 40, 40).
    const double d = std::min(size.width, size.height);
    return {(size.width - d) / 2, (size.height - d) / 2, d, d};
}

void SkellanComplicationView::draw(kit::Context& context, const kit::Rect&) {
    const kit::Rect b = bounds();
    const std::optional<Shapes> found = shapes(b.size, backingScaleFactor(), date_);
    if (!found) return;
    context.save();
    context.translate(b.minX(), b.minY());
    context.addEllipse(clipCircle(b.size));
    context.clip();
    context.setFillColor(primary_);
    for (const kit::Path* path : {&found->marks, &found->hourHand, &found->minuteHand}) context.fill(*path);
    context.restore();
}

}  // namespace tindrel
