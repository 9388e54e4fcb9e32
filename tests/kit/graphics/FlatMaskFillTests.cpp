#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/FlatMaskFill.h"
#include "tests/support/MaskShapes.h"

using namespace kit;
using tindrel::testing::expectSamePixels;
using tindrel::testing::moved;
using tindrel::testing::triangle;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Size kSize{240, 180};

}  // namespace

// Shapes stamped onto one colour, some wiped off again by their boxes and
// others stamped where they were, leave exactly the pixels of filling the
// shapes that remain over that colour: at every turn and sub-pixel phase,
// for inks and backgrounds of any opaque colour, inside a clip.
TEST(FlatMaskFill, StampsAndWipesLeaveThePixelsOfFills) {
    std::mt19937 random(22);
    std::uniform_real_distribution<double> turn(-kPi, kPi), phase(0, 1);
    const struct {
        Color ink, background;
    } cases[] = {
        {Color::black(), Color(241 / 255.0, 241 / 255.0, 241 / 255.0, 1)},
        {Color(0.83, 0.31, 0.57, 1), Color(0.1, 0.2, 0.15, 1)},
        {Color(1, 1, 1, 1), Color::black()},
    };
    for (const auto& c : cases) {
        BitmapContext filled(kSize), stamped(kSize);
        for (BitmapContext* context : {&filled, &stamped}) {
            context->setFillColor(c.background);
            context->fillRect(Rect({0, 0}, kSize));
            context->clipToRect(Rect(3, 2, 230, 170));
        }
        filled.setFillColor(c.ink);
        PackedMasks masks;
        // Different colours on either side: the fill takes its own.
        stamped.setFillColor(Color(0.5, 0.5, 0.5, 0.5));
        FlatMaskFill stamps(stamped, c.ink, c.background);
        ASSERT_TRUE(stamps.isUsable());
        for (double y = 14; y < 160; y += 24)
            for (double x = 14; x < 225; x += 24) {
                const double length = 4 + 6 * phase(random);
                const Path first = triangle({phase(random), phase(random)}, turn(random), length, length / 5);
                const Path second =
                    triangle({phase(random), phase(random)}, turn(random), length, length / 5);
                const auto a = masks.add(CoverageMask::ofDevicePath(first));
                const auto b = masks.add(CoverageMask::ofDevicePath(second));
                ASSERT_TRUE(a && b);
                // The first is stamped, then wiped off and replaced by the second.
                ASSERT_TRUE(stamps.fill(masks, *a, int(x), int(y)));
                stamps.wipe(masks.box(*a, int(x), int(y)));
                ASSERT_TRUE(stamps.fill(masks, *b, int(x), int(y)));
                filled.fill(moved(second, x, y));
            }
        expectSamePixels(filled, stamped, "ink " + std::to_string(c.ink.red));
    }
}

// A wipe paints whole pixels inside the clip only, and a box given in
// points of a scaled context is still counted in device pixels.
TEST(FlatMaskFill, WipesOnlyInsideTheClip) {
    for (const double scale : {1.0, 2.0}) {
        BitmapContext wiped(kSize, scale), filled(kSize, scale);
        for (BitmapContext* context : {&wiped, &filled}) {
            context->setFillColor(Color(0.2, 0.4, 0.6, 1));
            context->fillRect(Rect({0, 0}, kSize));
            context->clipToRect(Rect(20, 10, 100, 60));
        }
        const Color background(0.9, 0.9, 0.9, 1);
        filled.setFillColor(background);
        filled.fillRect(Rect(10 / scale, 30 / scale, 200 / scale, 12 / scale));
        FlatMaskFill stamps(wiped, Color::black(), background);
        ASSERT_TRUE(stamps.isUsable());
        stamps.wipe(Rect(10, 30, 200, 12));
        stamps.wipe(Rect::null());
        expectSamePixels(wiped, filled, "@" + std::to_string(scale));
    }
}

// Where a stamp could not promise a fill's pixels nothing is drawn and the
// caller is told, as MaskFill tells it.
TEST(FlatMaskFill, RefusesWhereAFillsPixelsCannotBePromised) {
    PackedMasks masks;
    const auto mask = masks.add(CoverageMask::ofDevicePath(triangle({0.3, 0.6}, 0.7, 9, 1.8)));
    ASSERT_TRUE(mask);
    const Color grey(0.9, 0.9, 0.9, 1), translucent(0, 0, 0, 0.5);
    const struct {
        std::string what;
        std::function<void(Context&)> set;
        Color ink, background;
        bool usable;
    } cases[] = {
        {"translucent ink", [](Context&) {}, translucent, grey, false},
        {"translucent background", [](Context&) {}, Color::black(), translucent, false},
        {"global alpha", [](Context& c) { c.setAlpha(0.5); }, Color::black(), grey, false},
        {"clip off the pixel grid", [](Context& c) { c.clipToRect(Rect(10.5, 10, 100, 100)); },
         Color::black(), grey, false},
        {"stamp across the clip's edge", [](Context& c) { c.clipToRect(Rect(60, 0, 100, 100)); },
         Color::black(), grey, true},
    };
    for (const auto& c : cases) {
        BitmapContext context(kSize), untouched(kSize);
        for (BitmapContext* bitmap : {&context, &untouched}) {
            bitmap->setFillColor(grey);
            bitmap->fillRect(Rect({0, 0}, kSize));
        }
        c.set(context);
        FlatMaskFill stamps(context, c.ink, c.background);
        EXPECT_EQ(stamps.isUsable(), c.usable) << c.what;
        EXPECT_FALSE(stamps.fill(masks, *mask, 60, 50)) << c.what;
        stamps.wipe(Rect(0, 0, 240, 180));
        if (c.usable) continue;
        expectSamePixels(context, untouched, c.what);
    }
}

// Masks of any size pack as long as a row fits a packed row; one that
// covers nothing has no box and stamps nothing.
TEST(FlatMaskFill, PacksMasksThatFitAPackedRow) {
    PackedMasks masks;
    Path wide;
    wide.addRect(Rect(0.5, 0.5, 300, 2));
    EXPECT_FALSE(masks.add(CoverageMask::ofDevicePath(wide)));
    EXPECT_EQ(masks.byteCount(), 0u);

    const auto empty = masks.add(CoverageMask::ofDevicePath(Path()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(masks.box(*empty, 10, 10).isNull());

    Path square;
    square.addRect(Rect(0.5, 0.25, 3, 2));
    const auto covered = masks.add(CoverageMask::ofDevicePath(square));
    ASSERT_TRUE(covered);
    EXPECT_EQ(masks.box(*covered, 10, 20), Rect(10, 20, 4, 3));

    BitmapContext context(kSize), untouched(kSize);
    FlatMaskFill stamps(context, Color::black(), Color::black());
    ASSERT_TRUE(stamps.isUsable());
    EXPECT_TRUE(stamps.fill(masks, *empty, 40, 40));
    expectSamePixels(context, untouched, "empty");

    masks.clear();
    EXPECT_EQ(masks.byteCount(), 0u);
}
