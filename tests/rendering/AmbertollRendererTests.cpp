/*
 * Tests the Ambertoll renderer shown in a manual view host with fixed clocks, wrapped so that each
 * draw is counted. The face context the renderer hands to AmbertollFace is read back through
 * testing() and checked for theme fade progress, fixed-point sizing and luminance. Pixel snapshots
 * confirm the blended background, ink near the middle and bare corners. A last test redraws the
 * face whole with AmbertollFace at each frame and requires the renderer's partial redraws to match
 * it byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RendererFixture.h"
#include "faces/AmbertollFace.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/CairoContext.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/AmbertollRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

using Shown = tindrel::testing::ShownRunning<tindrel::testing::DrawCounting<AmbertollRenderer>>;

}  // namespace

// Starting at 17:59:59.75, the seeded context shows day fully, and every later frame listed in the
// fixture's kThemeFade table must be mid-fade from day to night at that entry's progress.
TEST(AmbertollRenderer, ThemeChangeFadesTheDrawnGreys) {
    // The frame a quarter second in reads 18:00:00.0 and turns the theme.
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {300, 200});
    // The context read here is the one set up when the view was first shown, before any frameAfter
    // call.
    const FaceContext seeded = shown.renderer->testing().faceContext;
    EXPECT_EQ(seeded.themeFrom, Theme::day) << "the first theme comes without a fade";
    EXPECT_EQ(seeded.themeTo, Theme::day);
    EXPECT_EQ(seeded.themeProgress, 1);

    const Theme day = Theme::day, night = Theme::night;
    for (const auto& f : tindrel::testing::kThemeFade) {
        shown.frameAfter(f.after);
        const FaceContext context = shown.renderer->testing().faceContext;
        EXPECT_EQ(context.themeFrom, day) << f.after;
        EXPECT_EQ(context.themeTo, night) << f.after;
        EXPECT_NEAR(context.themeProgress, f.progress, 1e-12) << f.after;
        // The face fills the whole view with the blended background.
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        // fadedGrey gives the expected red of the background blended at this progress; since the
        // face fills the view, pixel (1,1) shows it, within one 8-bit level.
        const double expected = tindrel::testing::fadedGrey(&Theme::background, f.progress);
        EXPECT_NEAR(image.pixel(1, 1).red, expected, 1.0 / 255) << f.after;
    }
}

// Showing the view draws once, and each later frame draws again: after frame i the count is 1 + i.
TEST(AmbertollRenderer, RedrawsEveryFrameAtFixedPointSizes) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
    EXPECT_EQ(shown.renderer->draws, 1);
    for (int i = 1; i <= 5; ++i) {
        shown.frameAfter(i * kFrame);
        EXPECT_EQ(shown.renderer->draws, 1 + i);
    }
    // The dial spans 0.8 of the short side: 640 points here, 940 face units.
    const FaceContext context = shown.renderer->testing().faceContext;
    EXPECT_EQ(context.sizing, FaceContext::Sizing::fixedPoints);
    // 0.8 × min(1000, 800) = 640 points spread over 940 face units gives 640/940 ≈ 0.681 points
    // per unit.
    EXPECT_NEAR(AmbertollFace::unit({1000, 800}, context.sizing), 640.0 / 940, 1e-12);
    EXPECT_FALSE(context.isLuminanceReduced);

    // Something is drawn in ink, near the middle, and nothing at the far corners.
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    const double background = Theme(Theme::day).background().red;
    // Every fourth pixel in the 640-point square centred in the 1000×800 view is sampled, counting
    // those whose red falls more than 0.5 below the day background; over 100 must.
    int inked = 0;
    for (int y = 80; y < 720; y += 4)
        for (int x = 180; x < 820; x += 4) inked += image.pixel(x, y).red < background - 0.5;
    EXPECT_GT(inked, 100);
    // Both far corners must stay within one level of the background.
    EXPECT_NEAR(image.pixel(5, 5).red, background, 1.0 / 255);
    EXPECT_NEAR(image.pixel(994, 794).red, background, 1.0 / 255);
}

// With a zero-sized view no frame draws and the layer never gets contents.
TEST(AmbertollRenderer, ZeroSizedViewDrawsNothing) {
    Shown shown(FixedClocks::utc(10, 8, 42), {0, 0});
    shown.frameAfter(kFrame);
    EXPECT_EQ(shown.renderer->draws, 0);
    EXPECT_FALSE(shown.renderer->layer()->contents());
}

// Redrawn where the letters were and are (the background part by part, the
// letters clipped to the parts' union), the picture is the face drawn whole,
// through the theme's fade, at one and two pixels a point (where the thin
// strokes the outlines hide are left out).
TEST(AmbertollRenderer, RedrawingOnlyTheInkGivesTheWholePicture) {
    // 320×240 at one pixel a point over 80 frames, and 1920×1080 at two over 30, both starting 0.2
    // s before 18:00 so that the frames cross the theme fade.
    const struct {
        kit::Size size;
        double scale;
        int frames;
    } cases[] = {{{320, 240}, 1, 80}, {{1920, 1080}, 2, 30}};
    for (const auto& c : cases) {
        tindrel::testing::ShownRunning<AmbertollRenderer> shown(FixedClocks::utc(17, 59, 59, 800'000'000),
                                                                c.size, c.scale);
        for (int i = 1; i <= c.frames; ++i) {
            shown.frameAfter(i * kFrame);
            // The reference is drawn at the renderer's own wall time for the current media time,
            // with its current face context, so only the redraw strategy differs.
            const kit::Date date = shown.renderer->timeProvider()->wallTime(shown.clocks.media);
            kit::BitmapContext whole(c.size, c.scale);
            AmbertollFace().draw(whole, c.size, c.scale, date, shown.renderer->testing().faceContext);
            const kit::Image wantImage = whole.makeImage();
            const kit::Image drawnImage = *shown.renderer->layer()->contents();
            cairo_surface_t* want = kit::cairoSurfaceOf(wantImage);
            cairo_surface_t* drawn = kit::cairoSurfaceOf(drawnImage);
            // Width and stride must agree before the buffers can be compared as one block of
            // stride × height bytes.
            ASSERT_EQ(cairo_image_surface_get_width(drawn), cairo_image_surface_get_width(want));
            const int stride = cairo_image_surface_get_stride(want);
            ASSERT_EQ(cairo_image_surface_get_stride(drawn), stride);
            const std::uint8_t* a = cairo_image_surface_get_data(drawn);
            const std::uint8_t* b = cairo_image_surface_get_data(want);
            const int height = cairo_image_surface_get_height(want);
            // Identical bytes: this frame passes and the loop moves on.
            if (std::memcmp(a, b, size_t(stride) * size_t(height)) == 0) continue;
            // On a mismatch, every channel is scanned to count differences, find the largest and
            // locate the first; x / 4 turns a byte offset into a pixel column, at four bytes a
            // pixel.
            int largest = 0, off = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < cairo_image_surface_get_width(want) * 4; ++x) {
                    const int d = std::abs(int(a[y * stride + x]) - int(b[y * stride + x]));
                    if (d == 0) continue;
                    if (off++ == 0) firstX = x / 4, firstY = y;
                    largest = std::max(largest, d);
                }
            // off is nonzero here, so this assertion always fails, reporting the size, scale,
            // frame and extent of the difference.
            ASSERT_EQ(off, 0) << c.size.width << " at " << c.scale << ", frame " << i << ": " << off
                              << " channels off by up to " << largest << " levels, the first at " << firstX
                              << "," << firstY;
        }
    }
}
