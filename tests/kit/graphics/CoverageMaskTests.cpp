/*
 * These tests check that stamping a coverage mask through MaskFill gives exactly the pixels an
 * ordinary fill would, and that MaskFill refuses, drawing nothing, whenever it cannot promise
 * that. Each test paints the same background and sets the same state on twin BitmapContexts. One
 * twin takes the ordinary fill and the other takes the mask route, and expectSamePixels compares
 * them. A MaskFill is built only after the colour, clip and layer are set on its context, and it
 * is destroyed before layers are ended and pixels are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/CoverageMask.h"
#include "tests/support/MaskShapes.h"

using namespace kit;
using tindrel::testing::expectSamePixels;
using tindrel::testing::moved;
using tindrel::testing::triangle;

namespace {

constexpr double kPi = std::numbers::pi;
// Every bitmap in these tests is this size, and the stamp grids and clips below are laid out to
// fit inside it.
constexpr Size kSize{240, 180};

// Something other than one flat colour to blend over, translucent in places.
void paintBackground(Context& context) {
    context.setFillColor(Color(0.95, 0.94, 0.9, 1));
    context.fillRect(Rect({0, 0}, kSize));
    // Twelve stripes, each 9 wide and 20 apart, in different colours, so stamps land over several
    // opaque colours as well as the base.
    for (int i = 0; i < 12; ++i) {
        context.setFillColor(Color(0.1 * i, 0.5, 1 - 0.08 * i, 1));
        context.fillRect(Rect(i * 20, 0, 9, kSize.height));
    }
    // The band from y 150 to 170 is cleared; its lower half (150 to 160) then gets 0.4 alpha green
    // and its upper half stays fully transparent, so stamps are checked over both.
    context.clearRect(Rect(0, 150, kSize.width, 20));
    context.setFillColor(Color(0.2, 0.6, 0.3, 0.4));
    context.fillRect(Rect(0, 150, kSize.width, 10));
}

}  // namespace

// Stamped at whole pixels, a mask leaves exactly the pixels that filling its
// path moved there leaves: over opaque and translucent pixels, at every turn
// and sub-pixel phase, in any opaque colour, inside a clip and inside a
// transparency layer.
TEST(CoverageMask, StampsLeaveThePixelsOfAFillOfTheMovedPath) {
    // A fixed seed gives the same shapes on every run, so a failure can be reproduced.
    std::mt19937 random(14);
    std::uniform_real_distribution<double> turn(-kPi, kPi), phase(0, 1);
    const struct {
        Color colour;
        bool layer;
    } cases[] = {
        {Color::black(), false},
        {Color(0.1, 0.1, 0.1, 1), false},
        {Color(0.83, 0.31, 0.57, 1), false},
        {Color::black(), true},
    };
    for (const auto& c : cases) {
        BitmapContext filled(kSize), stamped(kSize);
        // Both twins get identical background, clip, layer and colour, so only the drawing route
        // differs between them.
        for (BitmapContext* context : {&filled, &stamped}) {
            paintBackground(*context);
            context->clipToRect(Rect(3, 2, 230, 170));
            if (c.layer) context->beginTransparencyLayer();
            context->setFillColor(c.colour);
        }
        {
            // The block ends the MaskFill's lifetime before layers are ended at the loop below.
            MaskFill stamps(stamped);
            ASSERT_TRUE(stamps.isUsable());
            // The grid has 7 rows (y from 14 to 158) and 9 columns (x from 14 to 206), giving 63
            // stamps per case, all inside the clip from 3 to 233 and 2 to 172.
            for (double y = 14; y < 160; y += 24)
                for (double x = 14; x < 225; x += 24) {
                    // The length falls in [4, 10) and the width is a fifth of it, so each triangle
                    // stays well inside its 24-pixel cell.
                    const double length = 4 + 6 * phase(random);
                    // Made about the origin at a sub-pixel phase, stamped and
                    // filled at whole pixels away from it.
                    const Path shape =
                        triangle({phase(random), phase(random)}, turn(random), length, length / 5);
                    filled.fill(moved(shape, x, y));
                    // x and y are whole numbers, so int() loses nothing, and the mask made at the
                    // origin lands exactly where the moved path was filled.
                    ASSERT_TRUE(stamps.fill(CoverageMask::ofDevicePath(shape), int(x), int(y)));
                }
        }
        for (BitmapContext* context : {&filled, &stamped})
            if (c.layer) context->endTransparencyLayer();
        // Only the red channel is put in the label, which is enough to tell these cases apart.
        expectSamePixels(filled, stamped, c.layer ? "in a layer" : "colour " + std::to_string(c.colour.red));
    }
}

// Where a stamp could not promise a fill's pixels it draws nothing and says
// so, and the caller fills instead.
TEST(CoverageMask, RefusesWhereAFillsPixelsCannotBePromised) {
    // One fixed shape serves every case, so a refusal can come only from the context state that
    // the case sets.
    const Path shape = triangle({0.3, 0.6}, 0.7, 9, 1.8);
    const CoverageMask mask = CoverageMask::ofDevicePath(shape);
    ASSERT_FALSE(mask.isEmpty());
    const struct {
        std::string what;
        std::function<void(Context&)> set;
    } cases[] = {
        {"global alpha", [](Context& c) { c.setAlpha(0.5); }},
        {"translucent colour", [](Context& c) { c.setFillColor(Color(0, 0, 0, 0.5)); }},
        {"blend mode", [](Context& c) { c.setBlendMode(BlendMode::multiply); }},
        {"aliased", [](Context& c) { c.setShouldAntialias(false); }},
        {"clip off the pixel grid", [](Context& c) { c.clipToRect(Rect(10.5, 10, 100, 100)); }},
        {"clip not a rectangle",
         [](Context& c) {
             c.addEllipse(Rect(0, 0, 200, 150));
             c.clip();
         }},
        {"stamp across the clip's edge", [](Context& c) { c.clipToRect(Rect(60, 0, 100, 100)); }},
        {"stamp beyond the bitmap", [](Context&) {}},
    };
    for (const auto& c : cases) {
        BitmapContext context(kSize), untouched(kSize);
        paintBackground(context);
        paintBackground(untouched);
        context.setFillColor(Color::black());
        c.set(context);
        MaskFill stamps(context);
        // Only this case moves the stamp to x 236, where a 9-long triangle would run past the
        // 240-wide bitmap; every other case stamps at 60, 50.
        const bool beyond = c.what == "stamp beyond the bitmap";
        EXPECT_FALSE(stamps.fill(mask, beyond ? 236 : 60, 50)) << c.what;
        // Comparing against an untouched twin proves that a refused stamp wrote no pixel at all.
        expectSamePixels(context, untouched, c.what);
    }
}

TEST(CoverageMask, EmptyOrUnboundedPathsCoverNothing) {
    // Both an empty path and a triangle reaching 1e9 pixels away give an empty mask, not a huge
    // one.
    EXPECT_TRUE(CoverageMask::ofDevicePath(Path()).isEmpty());
    Path far;
    far.moveTo({0, 0});
    far.lineTo({1e9, 0});
    far.lineTo({0, 1e9});
    far.closeSubpath();
    EXPECT_TRUE(CoverageMask::ofDevicePath(far).isEmpty());

    BitmapContext context(kSize), untouched(kSize);
    paintBackground(context);
    paintBackground(untouched);
    context.setFillColor(Color::black());
    MaskFill stamps(context);
    // An empty mask is reported as done, not refused, and still leaves every pixel as it was.
    EXPECT_TRUE(stamps.fill(CoverageMask::ofDevicePath(Path()), 40, 40));
    expectSamePixels(context, untouched, "empty");
}

// Rects on whole device pixels are written as fillRect would fill them,
// inside the clip, at any scale; others are refused and left to a fill.
TEST(CoverageMask, FillsRectsOnWholePixelsAsAFillDoes) {
    const struct {
        std::string what;
        double scale;
        std::function<void(Context&)> set;
        Rect rect;
        bool taken;
    } cases[] = {
        {"inside", 1, [](Context&) {}, Rect(10, 20, 30, 40), true},
        {"across the clip's edge", 1, [](Context& c) { c.clipToRect(Rect(20, 0, 100, 50)); },
         Rect(10, 20, 30, 40), true},
        {"two clip rects", 1,
         [](Context& c) {
             // The two clip rects leave a gap between them, so a written rect must skip the pixels
             // the clip excludes, as fillRect does.
             c.clipToDeviceRects({Rect(0, 0, 25, 30), Rect(30, 40, 50, 50)});
         },
         Rect(10, 20, 60, 40), true},
        {"beyond the bitmap", 1, [](Context&) {}, Rect(200, 150, 100, 100), true},
        {"half points at scale 2", 2, [](Context&) {}, Rect(10.5, 20.5, 30, 40.5), true},
        {"moved by whole pixels", 1, [](Context& c) { c.translate(3, -2); }, Rect(10, 20, 30, 40), true},
        {"flipped", 1, [](Context& c) { c.scaleBy(1, -1); }, Rect(10, -60, 30, 40), true},
        {"off the pixel grid", 1, [](Context&) {}, Rect(10.5, 20, 30, 40), false},
        {"turned", 1, [](Context& c) { c.rotate(0.3); }, Rect(10, 20, 30, 40), false},
        {"empty", 1, [](Context&) {}, Rect(10, 20, 0, 40), true},
    };
    for (const auto& c : cases) {
        // All three twins share the case's scale, so points map to the same device pixels in each.
        BitmapContext filled(kSize, c.scale), written(kSize, c.scale), untouched(kSize, c.scale);
        for (BitmapContext* context : {&filled, &written, &untouched}) {
            paintBackground(*context);
            c.set(*context);
            context->setFillColor(Color(0.83, 0.31, 0.57, 1));
        }
        filled.fillRect(c.rect);
        bool taken = false;
        {
            MaskFill fills(written);
            ASSERT_TRUE(fills.isUsable()) << c.what;
            taken = fills.fillRect(c.rect);
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        // A taken rect must match fillRect's pixels, and a refused one must leave the untouched
        // background.
        expectSamePixels(written, taken ? filled : untouched, c.what);
    }
}
