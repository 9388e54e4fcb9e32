// The Yarrowet clock, live: a draw-style view that hosts one Yarrowet face,
// steps its cables every display frame from media time and paints them,
// cross-fading the greys over half a second when the theme changes. The rim
// and cable options are read once, when the renderer is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/Theme.h"
#include "faces/YarrowetFace.h"
#include "faces/YarrowetSim.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/DrawnPixels.h"
#include "rendering/ClockBundle.h"
#include "rendering/ClockOptions.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/ThemeTransition.h"

namespace tindrel {

class YarrowetRenderer : public DisplayLinkView {
public:
    explicit YarrowetRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    // Once laid out the face paints every pixel; before that nothing is drawn
    // over the layer's background.
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // The two greys painted at this media time, part way through the last fade.
    struct Greys {
        Theme::Color background;
        Theme::Color foreground;
    };

    // The modes a stored option text gives; anything else gives the first mode.
    static YarrowetSim::CableMode cableMode(const std::string& text);
    static YarrowetSim::RimMode rimMode(const std::string& text);

    // What only tests and snapshots read.
    struct Testing {
        Greys blendedTheme;
        const YarrowetFace& face;
    };
    Testing testing() const { return {blendedTheme(), face_}; }

private:
    Greys blendedTheme() const;

    YarrowetFace face_;
    ThemeTransition theme_;

    // The device pixels of the view, in square tiles counted from its
    // bottom-left corner, that hold ink: what a frame must redraw is where
    // the ink was and is.
    struct InkTiles {
        int columns = 0;
        int rows = 0;
        // One byte a tile, 1 for ink: rows of them are walked and merged
        // every frame, a word at a time where they are bare.
        std::vector<std::uint8_t> marked;
        // The device pixels the ink may touch, from the same corner.
        kit::Rect extent = kit::Rect::null();

        // The marked tiles as rects of a view with these bounds, runs along
        // each row stacked into one rect where rows repeat them.
        std::vector<kit::Rect> rects(const kit::Rect& bounds, double side) const;
    };
    InkTiles inkTiles() const;
    // Asks for a redraw of the tiles the cables and dots covered and cover
    // now; all of the view while the greys fade.
    void redrawInk();

    InkTiles lastInk_;
    // The tiles of the ink that the view's picture holds: what a partial
    // redraw fills with the background again, unless the context noted the
    // very pixels that ink changed, a narrower band along each cable.
    InkTiles drawnInk_;
    std::optional<kit::DrawnPixels> drawnPixels_;
};

struct YarrowetOptions {
    static const ClockOption& rimOption();
    static const ClockOption& cableOption();
    // Rim first.
    static std::vector<ClockOption> options() { return {rimOption(), cableOption()}; }
};

using YarrowetBundle = RendererBundle<"yarrowet", YarrowetRenderer, YarrowetOptions>;

}  // namespace tindrel
