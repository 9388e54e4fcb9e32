// A small round view of the Skellan clock for complication hosts: the twelve
// hour marks and the hour and minute hands of one date, on whole device
// pixels, in the host's primary colour and clipped to a circle. It has no
// second hand and never ticks by itself: a host shows a new date by making a
// new view.
#pragma once

#include <optional>

#include "faces/SkellanFace.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Path.h"
#include "kit/views/View.h"

namespace tindrel {

class SkellanComplicationView : public kit::View {
public:
    static constexpr double radiusFraction = 0.25;

    // The view's shapes in y-up points, in drawing order.
    struct Shapes {
        kit::Path marks;
        kit::Path hourHand;  // the hands take a host's accent colour
        kit::Path minuteHand;
    };

    explicit SkellanComplicationView(kit::Date date);

    kit::Date date() const { return date_; }
    // What the shapes are filled with: the host's primary style.
    const kit::Color& primary() const { return primary_; }
    void setPrimary(const kit::Color& color);

    // For a view of `size` points at `scale`: the face's geometry on the
    // rounded pixel size, so nothing when that is below 8 pixels a side.
    static std::optional<Shapes> shapes(kit::Size size, double scale, kit::Date date);
    // The circle the view is clipped to: the largest that fits, centred.
    static kit::Rect clipCircle(kit::Size size);

    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

private:
    const kit::Date date_;
    kit::Color primary_ = kit::Color::white();
};

}  // namespace tindrel
