// A small view of the Tarrowby clock for complication and widget hosts: the
// block's marks, the pen line and whole-minute hour and minute hands of one
// date, settled (no fades), in white ink a host may tint, over nothing. Drawn
// as two layers, the marks and then the hands, the second being the one a
// host's accent colours.
#pragma once

#include "faces/TarrowbyBlock.h"
#include "faces/TarrowbyFace.h"
#include "kit/foundation/Date.h"
#include "kit/views/View.h"

namespace tindrel {

class TarrowbyComplicationView : public kit::View {
public:
    TarrowbyComplicationView(kit::Date date, TarrowbyBlock block);

    kit::Date date() const { return date_; }
    TarrowbyBlock block() const { return block_; }
    // One layer for a view of `size` points shown at `scale`.
    static void drawPart(TarrowbyFace::ComplicationPart part, kit::Context& context, kit::Size size,
                         double scale, kit::Date date, TarrowbyBlock block);

    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

private:
    const kit::Date date_;
    const TarrowbyBlock block_;
};

}  // namespace tindrel
