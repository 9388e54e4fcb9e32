// The Yarrowet clock, live: a draw-style view that hosts one Yarrowet face,
// steps its cables every display frame from media time and paints them,
// cross-fading the greys over half a second when the theme changes. The rim
// and cable options are read once, when the renderer is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

    // The rect of the view (on whole device pixels) that the ink of the
    // cables and dots may touch as they lie now; null before a layout.
    kit::Rect inkExtent() const;
    // Asks for a redraw of where the ink was and is; all of the view while
    // the greys fade.
    void redrawInk();
    // The pixels some ink changed, a bit for each cell of a few pixels
    // along the rows of each band of rows: what tells a redraw's changes
    // from the rest of the picture, gathered once for each ink drawn.
    struct InkCells {
        // Of the bitmap the ink was drawn in; 0 when nothing was gathered.
        int width = 0;
        int height = 0;
        // The words of a band's bits.
        int words = 0;
        // Each band's first and past-last row (from the top) the ink
        // changed; first >= end where it changed none.
        std::vector<std::pair<int, int>> rows;
        std::vector<std::uint64_t> bits;
    };
    static void gather(const kit::DrawnPixels& pixels, InkCells& cells);
    // What a partial redraw changed, where the last ink was wiped and the
    // new ink drawn, as rects of the view: in each band, one for each
    // stretch of cells either changed, stretches close together joined.
    std::vector<kit::Rect> changedParts(const InkCells& wiped, const InkCells& drawn) const;

    // Where the ink of the latest tick may lie: with the extent before it,
    // what the next redraw covers.
    kit::Rect lastExtent_ = kit::Rect::null();
    // The pixels the ink in the view's picture changed: what a partial
    // redraw wipes with the background, rather than all it covers; and
    // their cells.
    std::optional<kit::DrawnPixels> drawnPixels_;
    InkCells drawnCells_;
    // The cells of the ink being drawn, kept for their memory.
    InkCells newCells_;
};

struct YarrowetOptions {
    static const ClockOption& rimOption();
    static const ClockOption& cableOption();
    // Rim first.
    static std::vector<ClockOption> options() { return {rimOption(), cableOption()}; }
};

using YarrowetBundle = RendererBundle<"yarrowet", YarrowetRenderer, YarrowetOptions>;

}  // namespace tindrel
