/*
 * Tests the Caddrel renderer, a centred row of twelve circles, each an outline layer plus a filled
 * pie layer. Circles before the current hour of twelve show full discs, the current one shows the
 * elapsed part of the hour, and later ones get a zero-size rectangle. The tests cover the row's
 * layout against the width, layer styles, pies at fixed times, the tenth-of-a-minute rebuild
 * cadence, rebuilding on resize, theme recolouring and tiny views. The local Shown adds a pie(i)
 * shortcut to the shared fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RendererFixture.h"
#include "faces/CaddrelFace.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/CaddrelRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

struct Shown : tindrel::testing::ShownRunning<CaddrelRenderer> {
    using ShownRunning::ShownRunning;

    const kit::Path& pie(int i) const { return renderer->testing().circles[i].pie->path(); }
};

kit::Path disc(double d) {
    return kit::Path::ellipse({0, 0, d, d});
}

// A zero-size rectangle path, distinct from the empty kit::Path the current circle gets on the
// hour; the tests compare paths exactly, so the two must not be confused.
const kit::Path kNoPie = kit::Path::rect({0, 0, 0, 0});

}  // namespace

// Diameter and gap follow the width: 20 and 20 up to 500 points, then shares
// of 0.04 and 0.03, at most 40; the row is centred and may overflow.
TEST(CaddrelRenderer, RowLayoutFollowsTheWidth) {
    // 800 wide gives 0.04 × 800 = 32 and 0.03 × 800 = 24; 1334 would give 53.36 and 40.02, both
    // capped at 40.
    const struct {
        kit::Size size;
        double diameter, gap;
    } cases[] = {
        {{400, 400}, 20, 20},  {{800, 600}, 32, 24},  {{1000, 800}, 40, 30},
        {{1334, 800}, 40, 40}, {{2000, 300}, 40, 40},
    };
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(3, 15, 0), c.size);
        EXPECT_EQ(shown.renderer->testing().circleDiameter, c.diameter) << c.size.width;
        // The row is 12 diameters plus 11 gaps, centred horizontally, with the circles centred
        // vertically.
        const double row = 12 * c.diameter + 11 * c.gap;
        const double x0 = (c.size.width - row) / 2, y0 = (c.size.height - c.diameter) / 2;
        for (int i = 0; i < 12; ++i) {
            const kit::Rect frame(x0 + i * (c.diameter + c.gap), y0, c.diameter, c.diameter);
            const auto& pair = shown.renderer->testing().circles[i];
            EXPECT_EQ(pair.border->frame(), frame) << c.size.width << " " << i;
            EXPECT_EQ(pair.pie->frame(), frame) << c.size.width << " " << i;
            // The outline path is a disc at the layer's own origin, so the frame alone positions
            // it.
            EXPECT_EQ(pair.border->path(), disc(c.diameter));
        }
    }
    // W = 400: a row of 460 overflowing the view by 30 points on each side.
    Shown narrow(FixedClocks::utc(3, 15, 0), {400, 400});
    EXPECT_EQ(narrow.renderer->testing().circles[0].border->frame().minX(), -30);
    EXPECT_EQ(narrow.renderer->testing().circles[11].border->frame().maxX(), 430);
}

TEST(CaddrelRenderer, LayersAreOutlinesAndPies) {
    Shown shown(FixedClocks::utc(10, 15, 0), {800, 600});
    const kit::Color ink = Theme(Theme::day).foreground().cgColor();
    // The circles stand in the view's own coordinates.
    EXPECT_EQ(shown.renderer->testing().clockLayer.parentFromLayer(), kit::AffineTransform::identity());
    for (const auto& pair : shown.renderer->testing().circles) {
        // Outlines stroke in ink one point wide with no fill; pies fill in ink with no stroke.
        EXPECT_FALSE(pair.border->fillColor());
        EXPECT_EQ(pair.border->strokeColor(), ink);
        EXPECT_EQ(pair.border->lineWidth(), 1);
        EXPECT_FALSE(pair.pie->strokeColor());
        EXPECT_EQ(pair.pie->fillColor(), ink);
        EXPECT_EQ(pair.pie->lineWidth(), 0);
    }
}

TEST(CaddrelRenderer, PiesAtFixtureTimes) {
    // 32 is the circle diameter for the 800-wide view used below.
    const double d = 32;
    const kit::Path quarter = CaddrelFace::pie(d, 0.25);
    const kit::Path half = CaddrelFace::pie(d, 0.5);
    const struct {
        const char* name;
        kit::Date date;
        int current;
        kit::Path currentPie;
    } cases[] = {
        // The current circle shows an empty wedge on the hour.
        {"03:00", FixedClocks::utc(3, 0, 0), 3, kit::Path()},
        {"midnight", FixedClocks::utc(0, 0, 0), 0, kit::Path()},
        {"noon", FixedClocks::utc(12, 0, 0), 0, kit::Path()},
        {"15:15", FixedClocks::utc(15, 15, 0), 3, quarter},
        {"04:30, a half disc on the right", FixedClocks::utc(4, 30, 0), 4, half},
        {"23:59:30", FixedClocks::utc(23, 59, 30), 11, CaddrelFace::pie(d, 59.5 / 60)},
    };
    for (const auto& c : cases) {
        Shown shown(c.date, {800, 600});
        for (int i = 0; i < 12; ++i) {
            // Before the current circle, full discs; the current one, its case's pie; after it,
            // kNoPie. Noon lands on circle 0, so hours count modulo twelve, and 23:59:30 is circle
            // 11 at 59.5/60.
            const kit::Path expected = i < c.current ? disc(d) : i == c.current ? c.currentPie : kNoPie;
            EXPECT_EQ(shown.pie(i), expected) << c.name << ": circle " << i;
        }
    }
    // The half pie of a 32-point circle covers (24,16), right of centre, but not (8,16) on the
    // left.
    EXPECT_TRUE(half.contains({24, 16}));
    EXPECT_FALSE(half.contains({8, 16}));
}

// The pie is rebuilt when the rounded tenths of a minute change, about every
// six seconds, with the exact fraction of that moment.
TEST(CaddrelRenderer, PieFollowsTenthsOfAMinute) {
    Shown shown(FixedClocks::utc(3, 15, 0), {800, 600});
    const double d = 32;
    const kit::Path first = shown.pie(3);
    EXPECT_EQ(first, CaddrelFace::pie(d, 0.25));
    // 3:15:00 is 150 tenths of a minute; 2.9 s later 15.0483 minutes is 150.48 tenths, which still
    // rounds to 150, so the path is untouched.
    shown.frameAfter(2.9);  // 150.48 tenths: still 150
    EXPECT_EQ(shown.pie(3), first);
    // At 4 s it is 150.67, rounding to 151: the pie is rebuilt, using the exact fraction rather
    // than the rounded one.
    shown.frameAfter(4);  // 150.67: 151
    EXPECT_EQ(shown.pie(3), CaddrelFace::pie(d, (15 + 4 / 60.0) / 60));

    // The hour turns: circle 3 fills, circle 4 starts.
    Shown turning(FixedClocks::utc(3, 59, 59, 900'000'000), {800, 600});
    turning.frameAfter(0.1);
    EXPECT_EQ(turning.pie(3), disc(d));
    EXPECT_EQ(turning.pie(4), kit::Path());
    EXPECT_EQ(turning.pie(5), kNoPie);
}

// After a resize the diameter becomes 40, and every pie is redrawn at that size straight away,
// without waiting for the next tenth.
TEST(CaddrelRenderer, ResizeRebuildsEveryPieAtOnce) {
    Shown shown(FixedClocks::utc(3, 15, 0), {800, 600});
    shown.host->setContentSize({1000, 800});
    shown.renderer->layoutIfNeeded();
    EXPECT_EQ(shown.renderer->testing().circleDiameter, 40);
    EXPECT_EQ(shown.pie(0), disc(40));
    EXPECT_EQ(shown.pie(3), CaddrelFace::pie(40, 0.25));
    EXPECT_EQ(shown.pie(4), kNoPie);
    EXPECT_EQ(shown.renderer->testing().circles[0].border->path(), disc(40));
}

TEST(CaddrelRenderer, ThemeRecoloursOutlinesAndPies) {
    // A tenth of a second past 17:59:59.9 the theme becomes night.
    Shown shown(FixedClocks::utc(17, 59, 59, 900'000'000), {800, 600});
    shown.frameAfter(0.1);
    EXPECT_EQ(shown.renderer->currentTheme(), Theme::night);
    const kit::Color ink = Theme(Theme::night).foreground().cgColor();
    EXPECT_EQ(shown.renderer->layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    for (const auto& pair : shown.renderer->testing().circles) {
        EXPECT_EQ(pair.border->strokeColor(), ink);
        EXPECT_EQ(pair.pie->fillColor(), ink);
        // The model fill is night at once while the fill is still animating a quarter second on.
        EXPECT_TRUE(pair.pie->isAnimating(kit::LayerProperty::fillColor, shown.clocks.media + 0.25));
    }
    // In pixels: circle 0 is a full disc in the night's ink.
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    const kit::Rect first = shown.renderer->testing().circles[0].pie->frame();
    // The model snapshot already shows night colours; image rows count from the top, hence height
    // − 1 − midY.
    EXPECT_NEAR(image.pixel(int(first.midX()), image.height() - 1 - int(first.midY())).red, 1.0, 1.0 / 255);
    EXPECT_NEAR(image.pixel(2, 2).red, Theme(Theme::night).background().red, 1.0 / 255);
}

TEST(CaddrelRenderer, ZeroAndTinyViews) {
    // A zero, a 1×1 and a 30×5 view must still run a frame and snapshot at the view's own width.
    for (const kit::Size size : {kit::Size{0, 0}, kit::Size{1, 1}, kit::Size{30, 5}}) {
        Shown shown(FixedClocks::utc(3, 15, 0), size);
        shown.frameAfter(1);
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        EXPECT_EQ(image.width(), int(size.width));
    }
}
