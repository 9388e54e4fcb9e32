/*
 * Draws the Tarrowby complication in two layers, each through a new TarrowbyFace that is given
 * only the block, so no mark fade or pen state carries between layers or redraws.
 */
#include "faces/TarrowbyComplicationView.h"

#include "faces/ClockFaceView.h"
#include "kit/graphics/Context.h"

namespace tindrel {

TarrowbyComplicationView::TarrowbyComplicationView(kit::Date date, TarrowbyBlock block)
    : date_(date), block_(block) {}

void TarrowbyComplicationView::drawPart(TarrowbyFace::ComplicationPart part, kit::Context& context,
                                        kit::Size size, double scale, kit::Date date, TarrowbyBlock block) {
    if (!ClockFaceView::isDrawable(size, scale)) return;
    // A face of its own per layer: nothing of one drawing carries to the next.
    TarrowbyFace face;
    face.block = block;
    // The pixel floor divided by the backing scale is a hairline in points.
    face.drawComplication(part, context, size, date, ClockFaceView::lineFloorPixels / scale,
                          kit::Color::white());
}

void TarrowbyComplicationView::draw(kit::Context& context, const kit::Rect&) {
    const kit::Rect b = bounds();
    context.save();
    // Parts are drawn from the bounds' origin, not the view's.
    context.translate(b.minX(), b.minY());
    for (const auto part : {TarrowbyFace::ComplicationPart::marks, TarrowbyFace::ComplicationPart::hands})
        drawPart(part, context, b.size, backingScaleFactor(), date_, block_);
    context.restore();
}

}  // namespace tindrel
