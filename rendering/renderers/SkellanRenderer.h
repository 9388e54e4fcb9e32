// The Skellan clock, live: a draw-style view that hands its whole picture to
// the Skellan face and redraws only where a hand moved, or all of it while
// the greys are fading.
#pragma once

#include <memory>
#include <optional>

#include "faces/SkellanFace.h"
#include "faces/Theme.h"
#include "kit/foundation/Date.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/ThemeTransition.h"

namespace tindrel {

class SkellanRenderer : public DisplayLinkView {
public:
    explicit SkellanRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    // The next step of the hands; nothing while the greys fade.
    std::optional<kit::Date> nextChangeTime(kit::Date date) const override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // The two greys drawn at this media time, part way through the last fade.
    struct Greys {
        Theme::Color background;
        Theme::Color foreground;
    };
    // The fade's own curve, slower to settle than the layer background's.
    static double ease(double x);

    // What only tests and snapshots read.
    struct Testing {
        Greys blendedTheme;
        const SkellanFace::Movement& movement;
    };
    Testing testing() const { return {blendedTheme(), movement_}; }

private:
    Greys blendedTheme() const;

    const SkellanFace::Movement movement_ = SkellanFace::Movement::digital;
    kit::Date currentDate_;
    // Starts where no clock can stand, so the first tick always draws.
    SkellanFace::HandValues lastQuantised_{-1, -1, -1};
    ThemeTransition theme_;

    // Whether the picture shows greys of a fade rather than a theme's own.
    bool greysInBetween_ = false;
    // What a redraw for hands moving from `from` to `to` covers, in bounds
    // coordinates: the old and new places of the hands that moved; all of
    // the bounds when they cannot be told apart.
    kit::Rect movedHands(const SkellanFace::HandValues& from, const SkellanFace::HandValues& to) const;
};

using SkellanBundle = RendererBundle<"skellan", SkellanRenderer>;

}  // namespace tindrel
