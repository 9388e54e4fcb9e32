/*
 * Tests for LumbrookRenderer, which lays out three concentric rings of numerals (hours, minutes,
 * seconds) and turns them so the current time reads at the top. Each test builds a renderer
 * through the Shown fixture at a fixed clock time and view size, ticks or resizes it, and reads
 * its inner state through testing(): ring radii, fonts, glyph tiles, label layers, bold flags, and
 * the displayed and target rotations. The rotations are negative degrees that glide toward their
 * targets frame by frame. Layer turns are read back from the layer transforms. A few tests render
 * real pixels, to compare trimmed and whole glyph tiles and to check ink and fade on a snapshot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "RendererFixture.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Render.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/LumbrookRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

// Degrees are converted through this constant in turn() and in every label-angle check below.
constexpr double kPi = std::numbers::pi;

using Shown = tindrel::testing::Shown<LumbrookRenderer>;
using Ring = LumbrookRenderer::Ring;

// A layer's turn in degrees, counter-clockwise positive (y up).
double turn(const kit::Layer& layer) {
    // The rotation angle is read from the first column (a, b) of the affine transform. A turn of
    // 90 degrees has a = 0 and b = 1, so atan2 gives pi / 2 and the result is 90.
    const kit::AffineTransform t = layer.transform();
    // The result lies in (-180, 180], so callers compare turns through std::remainder(…, 360)
    // instead of equality.
    return std::atan2(t.b, t.a) * 180 / kPi;
}

// Shown and ticked once more, so that the first tick after layout has turned the rings.
struct Turned : Shown {
    // Because of this extra frame the clock is kFrame later than the requested time. That is why
    // the second-ring check in RingsRestWithTheTimeAtTheTop subtracts kFrame * 6, the degrees the
    // second ring turns in that frame at 6 degrees a second.
    Turned(kit::Date at, kit::Size size, double scale = 1.0) : Shown(at, size, scale) { frameAfter(kFrame); }
};

// The colour of the most opaque pixel of an image.
kit::Color inkOf(const kit::Image& image) {
    // The search starts from clear, so a fully transparent image returns clear. The strict > keeps
    // the first of equally opaque pixels in row order.
    kit::Color best = kit::Color::clear();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).alpha > best.alpha) best = image.pixel(x, y);
    return best;
}

// Returns the indices of the bold labels in ascending order. The result is empty when none is
// bold, which is the expected value for the tie case in SecondNumeralsTurnBoldNearTheTop.
std::vector<std::size_t> boldLabels(const Ring& ring) {
    std::vector<std::size_t> bold;
    for (std::size_t j = 0; j < ring.isBold.size(); ++j)
        if (ring.isBold[j]) bold.push_back(j);
    return bold;
}

}  // namespace

// In both cases the hour radius is 0.4 of the shorter side (800 → 320, 400 → 160). The minute ring
// is 0.8 of that and the second ring 0.64. So at 800 the second ring's radius is 204.8, one
// numeral's arc is 204.8 × 2π / 60 ≈ 21.4, and half of it gives a font of about 10.7.
TEST(LumbrookRenderer, LayoutSizesRingsAndNumeralsFromTheFootprint) {
    const struct {
        kit::Size size;
        double scale;
        double hourRadius, hourFont, minuteFont, secondFont;
        kit::Size hourTile;
    } cases[] = {
        // fp = 0.8 x 800 / 0.92; the second ring's numerals are held to half their arc.
        {{1000, 800},
         1,
         320,
         800 * 0.8 / 0.92 * 0.04,
         800 * 0.8 / 0.92 * 0.018,
         204.8 * 2 * kPi / 60 * 0.5,
         {67, 51}},
        {{400, 400},
         2,
         160,
         400 * 0.8 / 0.92 * 0.04,
         400 * 0.8 / 0.92 * 0.018,
         102.4 * 2 * kPi / 60 * 0.5,
         {34, 26}},
    };
    // The 400 × 400 case runs at scale 2 so that the contents pixel sizes are checked at a scale
    // other than 1.
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(12, 0, 0), c.size, c.scale);
        const LumbrookRenderer& r = *shown.renderer;
        // The clock layer covers the whole view, starting at the origin.
        EXPECT_EQ(r.testing().clockLayer.frame(), kit::Rect(0, 0, c.size.width, c.size.height));
        EXPECT_NEAR(r.testing().hourRing.radius, c.hourRadius, 1e-9);
        EXPECT_NEAR(r.testing().minuteRing.radius, c.hourRadius * 0.8, 1e-9);
        EXPECT_NEAR(r.testing().secondRing.radius, c.hourRadius * 0.64, 1e-9);
        EXPECT_NEAR(r.testing().hourRing.lastFont, c.hourFont, 1e-9);
        EXPECT_NEAR(r.testing().minuteRing.lastFont, c.minuteFont, 1e-9);
        EXPECT_NEAR(r.testing().secondRing.lastFont, c.secondFont, 1e-9);
        ASSERT_TRUE(r.testing().hourRing.glyphs);
        EXPECT_EQ(r.testing().hourRing.glyphs->tileSize, c.hourTile);

        const kit::Point centre{c.size.width / 2, c.size.height / 2};
        for (const Ring* ring : {&r.testing().hourRing, &r.testing().minuteRing, &r.testing().secondRing}) {
            // Each ring layer is centred on the view and spans it, so rotating the ring spins
            // every label about the view centre.
            EXPECT_EQ(ring->layer->position(), centre);
            EXPECT_EQ(ring->layer->bounds(), kit::Rect(0, 0, c.size.width, c.size.height));
            const std::size_t count = ring->labels.size();
            ASSERT_EQ(ring->glyphs->images.size(), count);
            for (std::size_t j = 0; j < count; ++j) {
                const kit::Layer& label = *ring->labels[j];
                // Label j sits at angle a, measured clockwise from the top with y up. On the hour
                // ring j = 3 gives a = π/2, so x = centre.x + radius and y = centre.y, the three
                // o'clock place.
                const double a = 2 * kPi * double(j) / double(count);
                EXPECT_NEAR(label.position().x, centre.x + std::sin(a) * ring->radius, 1e-9);
                EXPECT_NEAR(label.position().y, centre.y + std::cos(a) * ring->radius, 1e-9);
                // The numeral's part of its tile, about the tile's centre.
                const kit::Size tile = ring->glyphs->tileSize;
                const kit::Rect b = label.bounds();
                // The label's bounds are the trimmed rectangle stored for its string, not the
                // whole tile.
                EXPECT_EQ(b, ring->glyphs->images.at(ring->strings[j]).bounds);
                // The trimmed rectangle keeps the tile's centre, so the numeral sits where the
                // untrimmed tile would put it.
                EXPECT_EQ(b.midX(), tile.width / 2);
                EXPECT_EQ(b.midY(), tile.height / 2);
                EXPECT_GE(b.minX(), 0);
                EXPECT_GE(b.minY(), 0);
                // The trim must drop at least a fifth of the tile's area; on failure the message
                // names the numeral.
                EXPECT_LT(b.width() * b.height(), tile.width * tile.height * 0.8) << ring->strings[j];
                EXPECT_EQ(label.contentsScale(), c.scale);
                ASSERT_TRUE(label.contents());
                // The contents bitmap has exactly the trimmed size in device pixels, truncated to
                // whole pixels.
                EXPECT_EQ(label.contents()->width(), int(c.scale * b.width()));
                EXPECT_EQ(label.contents()->height(), int(c.scale * b.height()));
            }
        }
        // The hour ring starts at "12" and ends at "11", the minute ring starts at "0", and the
        // second ring ends at "59".
        EXPECT_EQ(r.testing().hourRing.strings.front(), "12");
        EXPECT_EQ(r.testing().hourRing.strings.back(), "11");
        EXPECT_EQ(r.testing().minuteRing.strings.front(), "0");
        EXPECT_EQ(r.testing().secondRing.strings.back(), "59");
    }
}

// A numeral is kept trimmed of the clear room in its tile, and shown in the
// part of the tile left: turned on its ring, upright, faded and at any
// sub-pixel place, every pixel comes out as the whole tile draws it. At a
// scale where the trim would not line up with the tile's pixels, the whole
// tile is kept.
TEST(LumbrookRenderer, TrimmedNumeralsDrawAsTheirWholeTiles) {
    const kit::Size tile{40, 30};
    // A scale of 1.5 is included because the trim would not fall on whole device pixels there.
    // That case takes the early branch below.
    for (const double scale : {1.0, 2.0, 1.5}) {
        const auto tileImage = [&](double radius) {
            kit::BitmapContext bitmap(tile, scale);
            bitmap.setFillColor(kit::Color::sRGB(0.1, 0.1, 0.1, 1));
            bitmap.fillEllipse(kit::Rect(20 - radius, 15 - radius * 0.7, 2 * radius, 1.4 * radius));
            return bitmap.makeImage();
        };
        const kit::Image regular = tileImage(6.3), bold = tileImage(7.1);
        const LumbrookRenderer::GlyphSet::Images trimmed =
            LumbrookRenderer::trimmed(regular, bold, tile, scale);
        // At 1.5 the trimmed set keeps the full tile bounds and shares the very same regular
        // image, so no pixel comparison is needed.
        if (scale == 1.5) {
            EXPECT_EQ(trimmed.bounds, kit::Rect(0, 0, tile.width, tile.height));
            EXPECT_EQ(trimmed.regular.impl(), regular.impl());
            continue;
        }
        // The ellipses are at most 14.2 points wide, so a working trim must come in well under 60%
        // of the tile's width.
        ASSERT_LT(trimmed.bounds.width(), tile.width * 0.6);
        ASSERT_EQ(trimmed.regular.width(), int(trimmed.bounds.width() * scale));
        // Every combination is covered: 3 turns × 4 offsets × 3 opacities × 2 weights gives 72
        // picture pairs per scale.
        for (const double rho : {0.0, 0.3, 2.1})
            for (const double offset : {0.0, 0.27, 0.5, 0.81})
                for (const double opacity : {1.0, 0.55, 0.2})
                    for (const bool isBold : {false, true}) {
                        // Builds a 100 × 80 ring layer centred at (50, 40) and turned by rho.
                        // Inside it, a label is counter-turned by -rho so it stays upright,
                        // mirroring how the renderer keeps its numerals readable.
                        const auto draw = [&](const kit::Image& image, const kit::Rect& bounds) {
                            auto ring = kit::Layer::make();
                            ring->setAnchorPoint({0.5, 0.5});
                            ring->setBounds(kit::Rect(0, 0, 100, 80));
                            ring->setPosition({50, 40});
                            ring->setTransform(kit::AffineTransform::rotation(rho));
                            auto label = kit::Layer::make();
                            label->setAnchorPoint({0.5, 0.5});
                            label->setBounds(bounds);
                            label->setPosition(
                                {50 + 23.3 * std::sin(rho) + offset, 40 + 17.1 + offset * 0.7});
                            label->setTransform(kit::AffineTransform::rotation(-rho));
                            label->setOpacity(opacity);
                            label->setContentsScale(scale);
                            label->setContents(image);
                            ring->addSublayer(label);
                            kit::BitmapContext picture({100, 80}, scale);
                            picture.setFillColor(kit::Color::sRGB(0.95, 0.95, 0.95, 1));
                            picture.fillRect(kit::Rect(0, 0, 100, 80));
                            // The ring is rendered as the root, so its own position and turn are
                            // applied by hand before rendering.
                            picture.concat(ring->parentFromLayer());
                            kit::render(*ring, picture, kit::RenderMode::model());
                            return picture.makeImage();
                        };
                        ASSERT_EQ(tindrel::testing::firstDifferingPixel(
                                      draw(isBold ? bold : regular, kit::Rect(0, 0, tile.width, tile.height)),
                                      draw(isBold ? trimmed.bold : trimmed.regular, trimmed.bounds)),
                                  "")
                            << "scale " << scale << ", turn " << rho << ", offset " << offset << ", opacity "
                            << opacity << (isBold ? ", bold" : "");
                    }
    }
}

// The numerals take the ink of the theme in force at the first layout; before
// it there is nothing to colour.
TEST(LumbrookRenderer, NumeralsAreInkedAtTheFirstLayout) {
    // A renderer that has never been laid out must still accept a theme without drawing anything.
    FixedClocks clocks;
    auto renderer = std::make_shared<LumbrookRenderer>(clocks.provider(FixedClocks::utc(22, 0, 0)));
    renderer->primeTheme(Theme::night);
    // Before the first layout there is no glyph set, and the labels have no contents.
    EXPECT_FALSE(renderer->testing().hourRing.glyphs);
    EXPECT_FALSE(renderer->testing().hourRing.labels[0]->contents());

    // 22:00 runs under the night theme and 10:00 under the day theme, so both inks are checked.
    for (const auto& [hour, theme] : {std::pair{22, Theme(Theme::night)}, std::pair{10, Theme(Theme::day)}}) {
        Shown shown(FixedClocks::utc(hour, 0, 0), {400, 400}, 2);
        const auto& images = shown.renderer->testing().hourRing.glyphs->images;
        const kit::Color ink = theme.foreground().cgColor();
        for (const char* text : {"12", "7"}) {
            const kit::Color regular = inkOf(images.at(text).regular);
            const kit::Color bold = inkOf(images.at(text).bold);
            // Only the red channel is compared, within one and a half 8-bit steps, to allow for
            // rounding in rasterising.
            EXPECT_NEAR(regular.red, ink.red, 1.5 / 255) << hour << " " << text;
            EXPECT_NEAR(bold.red, ink.red, 1.5 / 255) << hour << " " << text;
            // The bold glyph must have a nearly opaque pixel, so its ink is read from the solid
            // body of the stroke, not an edge.
            EXPECT_GT(bold.alpha, 0.9);
        }
    }
}

// The hour ring turns 30 degrees per whole hour and the minute ring 6 per whole minute. The second
// ring turns continuously, 6 degrees a second. At 10:08:42 that gives 300, 48 and 42 × 6 = 252; at
// 3:45:15.5 it gives 90, 270 and 93.
TEST(LumbrookRenderer, RingsRestWithTheTimeAtTheTop) {
    const struct {
        kit::Date at;
        double hour, minute, second;  // ring turns, degrees counter-clockwise
        std::size_t hourLabel, minuteLabel;
    } cases[] = {
        {FixedClocks::utc(12, 0, 0), 0, 0, 0, 0, 0},
        {FixedClocks::utc(10, 8, 42), 300, 48, 252, 10, 8},
        // The second ring never eases: 15.5 s is 93 degrees.
        {FixedClocks::utc(3, 45, 15, 500'000'000), 90, 270, 93, 3, 45},
    };
    for (const auto& c : cases) {
        Turned shown(c.at, {800, 800});
        const LumbrookRenderer& r = *shown.renderer;
        // std::remainder folds any difference into [-180, 180], so turns that differ by whole
        // turns compare as equal.
        auto degrees = [](double d) { return std::remainder(d, 360); };
        EXPECT_NEAR(degrees(turn(*r.testing().hourRing.layer) - c.hour), 0, 1e-9);
        EXPECT_NEAR(degrees(turn(*r.testing().minuteRing.layer) - c.minute), 0, 1e-9);
        // Dates carry nanoseconds to about a tenth of a microsecond.
        EXPECT_NEAR(degrees(turn(*r.testing().secondRing.layer) - c.second - kFrame * 6), 0, 1e-6);
        // The displayed rotations are the negatives of the on-screen turns and are already exactly
        // at rest, because the rings were shown at this time.
        EXPECT_EQ(r.testing().displayedHourRotation, -c.hour);
        EXPECT_EQ(r.testing().displayedMinuteRotation, -c.minute);

        // Exactly one numeral per ring is bold: the one at the top.
        EXPECT_EQ(boldLabels(r.testing().hourRing), std::vector<std::size_t>{c.hourLabel});
        EXPECT_EQ(boldLabels(r.testing().minuteRing), std::vector<std::size_t>{c.minuteLabel});
        // The top numeral is opaque, the one opposite at a fifth, and all stay upright.
        EXPECT_DOUBLE_EQ(r.testing().hourRing.labels[c.hourLabel]->opacity(), 1);
        // The label opposite the top, six places on (10 → 4), is faded to a fifth.
        EXPECT_NEAR(r.testing().hourRing.labels[(c.hourLabel + 6) % 12]->opacity(), 0.2, 1e-12);
        for (const Ring* ring : {&r.testing().hourRing, &r.testing().minuteRing, &r.testing().secondRing})
            for (const auto& label : ring->labels) {
                // The ring's turn composed with the label's own turn must be the identity
                // rotation, so every numeral stays upright whatever the ring's angle.
                const kit::AffineTransform t = ring->layer->transform().concat(label->transform());
                EXPECT_NEAR(t.a, 1, 1e-12);
                EXPECT_NEAR(t.b, 0, 1e-12);
            }
    }
}

// A host fires the first tick of a frame before it lays the view out, and a
// resize lays out between two ticks: either way the frame shows turned rings.
TEST(LumbrookRenderer, LayoutTurnsTheNewNumeralsAsTheLastTickLeftThem) {
    Shown shown(FixedClocks::utc(10, 8, 42), {800, 800});
    const LumbrookRenderer& r = *shown.renderer;
    // The first size equals the current one, so layout is redone without a real resize. The second
    // size is a real resize between ticks.
    for (const kit::Size size : {kit::Size{800, 800}, kit::Size{500, 300}}) {
        shown.host->setContentSize(size);
        // Layout is forced with no tick in between, so the turns, bold flags and fades must come
        // from the state the last tick left.
        shown.renderer->layoutIfNeeded();
        EXPECT_NEAR(std::remainder(turn(*r.testing().hourRing.layer) - 300, 360), 0, 1e-9);
        EXPECT_NEAR(std::remainder(turn(*r.testing().secondRing.layer) - 252, 360), 0, 1e-6);
        EXPECT_EQ(boldLabels(r.testing().hourRing), std::vector<std::size_t>{10});
        EXPECT_EQ(boldLabels(r.testing().minuteRing), std::vector<std::size_t>{8});
        EXPECT_EQ(boldLabels(r.testing().secondRing), std::vector<std::size_t>{42});
        // Label 4 is opposite the top "10", so it is at the faint opacity.
        EXPECT_NEAR(r.testing().hourRing.labels[4]->opacity(), 0.2, 1e-12);
        const auto& bold = r.testing().hourRing.glyphs->images.at("10").bold;
        // After relayout, the top label shows the bold image of its newly built glyph set.
        EXPECT_EQ(r.testing().hourRing.labels[10]->contents()->impl(), bold.impl());
    }
}

// A numeral is bold strictly within 15 degrees of the top on the hour ring and
// 3 on the others.
TEST(LumbrookRenderer, SecondNumeralsTurnBoldNearTheTop) {
    // The second ring has turned 6 × seconds degrees, and label n sits at 6n. At 30.6 s the ring
    // is at 183.6, so "30" is 3.6 degrees past the top and "31" (at 186) is 2.4 before it. At 30.5
    // s both are exactly 3 degrees away, and the strict rule makes neither bold.
    const struct {
        kit::Date at;
        std::vector<std::size_t> bold;
    } cases[] = {
        {FixedClocks::utc(16, 20, 30, 200'000'000), {30}},  // 1.2 degrees
        {FixedClocks::utc(16, 20, 30, 400'000'000), {30}},  // 2.4 degrees
        {FixedClocks::utc(16, 20, 30, 600'000'000), {31}},  // "31" 2.4 degrees before
        {FixedClocks::utc(16, 20, 59, 900'000'000), {0}},
        // "30" and "31" both exactly 3 degrees from the top: neither.
        {FixedClocks::utc(16, 20, 30, 500'000'000), {}},
    };
    for (const auto& c : cases) {
        Shown shown(c.at, {800, 800});
        // Ticking at the case's own time puts the second ring at exactly that moment for the bold
        // check.
        shown.renderer->tick(c.at);
        EXPECT_EQ(boldLabels(shown.renderer->testing().secondRing), c.bold);
        const auto& ring = shown.renderer->testing().secondRing;
        for (std::size_t j = 0; j < ring.labels.size(); ++j) {
            const auto& images = ring.glyphs->images.at(ring.strings[j]);
            const kit::Image& shownImage = *ring.labels[j]->contents();
            // Each label shows the bold image exactly when its flag is set, and the regular image
            // otherwise.
            EXPECT_EQ(shownImage.impl(), (ring.isBold[j] ? images.bold : images.regular).impl()) << j;
        }
    }
}

// The clock jumps from 10:15 to 16:40. The hour target moves from -300 to -120 (4 × 30) and the
// minute target from -90 to -240 (40 × 6).
TEST(LumbrookRenderer, JumpGlidesAtEightPercentAFrameAndSnaps) {
    Shown shown(FixedClocks::utc(10, 15, 0), {800, 800});
    LumbrookRenderer& r = *shown.renderer;
    const kit::Date jump = FixedClocks::utc(16, 40, 0);
    double hour = -300, minute = -90;
    // A model of the glide: each frame moves 8% of the remaining distance, and it snaps to the
    // target once the distance is under 0.01 degree. The renderer must match this to 1e-9 on every
    // frame.
    auto approach = [](double& displayed, double target) {
        displayed = std::fabs(target - displayed) < 0.01 ? target : displayed + (target - displayed) * 0.08;
    };
    // Records the first frame on which the hour rotation has snapped exactly to its target.
    int settled = 0;
    for (int frame = 1; frame <= 130; ++frame) {
        r.tick(jump);
        EXPECT_EQ(r.testing().targetHourRotation, -120);
        EXPECT_EQ(r.testing().targetMinuteRotation, -240);
        approach(hour, -120);
        approach(minute, -240);
        EXPECT_NEAR(r.testing().displayedHourRotation, hour, 1e-9) << frame;
        EXPECT_NEAR(r.testing().displayedMinuteRotation, minute, 1e-9) << frame;
        if (!settled && r.testing().displayedHourRotation == -120) settled = frame;
    }
    // 180 x 0.92^118 is the first distance below a hundredth of a degree.
    EXPECT_EQ(settled, 119);
    // The minute distance of 150 falls below 0.01 after 116 frames, so it has snapped well before
    // frame 130.
    EXPECT_EQ(r.testing().displayedMinuteRotation, -240);
}

// 10:59:59 to 11:00:00 and 11:59 to 12:00: the ring turns one step on the
// usual way to a full turn, then folds back to the same picture at 0.
TEST(LumbrookRenderer, WrapKeepsTurningTheSameWay) {
    Shown shown(FixedClocks::utc(11, 59, 59), {800, 800});
    LumbrookRenderer& r = *shown.renderer;
    // At 11:59:59 the targets are 59 × 6 = 354 and 11 × 30 = 330, as negative degrees.
    EXPECT_EQ(r.testing().targetMinuteRotation, -354);
    EXPECT_EQ(r.testing().targetHourRotation, -330);
    r.tick(FixedClocks::utc(12, 0, 0));
    // At noon the targets go on to -360 instead of jumping back to 0. A glide to 0 would turn the
    // rings almost a whole turn the other way.
    EXPECT_EQ(r.testing().targetMinuteRotation, -360);
    EXPECT_EQ(r.testing().targetHourRotation, -360);

    double lastMinute = r.testing().displayedMinuteRotation, lastHour = r.testing().displayedHourRotation;
    double lastTurn = turn(*r.testing().minuteRing.layer);
    bool folded = false;
    for (int i = 0; i < 200; ++i) {
        r.tick(FixedClocks::utc(12, 0, 0));
        const double minute = r.testing().displayedMinuteRotation, hour = r.testing().displayedHourRotation;
        // A rise of more than 300 degrees in one tick can only be the fold from near -360 to near
        // 0. It must land near 0 with the target also at 0.
        if (minute > lastMinute + 300) {
            folded = true;
            EXPECT_NEAR(minute, 0, 0.1);
            EXPECT_NEAR(r.testing().targetMinuteRotation, 0, 1e-12);
        } else {
            EXPECT_LE(minute, lastMinute) << i;
        }
        // Outside the fold, the hour rotation may only move further negative.
        if (hour <= lastHour + 300) {
            EXPECT_LE(hour, lastHour) << i;
        }
        // On screen the ring only ever turns counter-clockwise, by small steps.
        const double step = std::remainder(turn(*r.testing().minuteRing.layer) - lastTurn, 360);
        EXPECT_GE(step, 0) << i;
        EXPECT_LT(step, 1) << i;
        lastTurn = turn(*r.testing().minuteRing.layer);
        lastMinute = minute;
        lastHour = hour;
    }
    EXPECT_TRUE(folded);
    EXPECT_EQ(r.testing().displayedMinuteRotation, 0);
    EXPECT_EQ(r.testing().displayedHourRotation, 0);
    EXPECT_EQ(r.testing().targetHourRotation, 0);

    // The next minute goes on the same way.
    r.tick(FixedClocks::utc(12, 1, 0));
    // The minute after the fold starts again from 0, at 1 × 6 degrees.
    EXPECT_EQ(r.testing().targetMinuteRotation, -6);
    EXPECT_LT(r.testing().displayedMinuteRotation, 0);
}

// Ticks that stall part way through a wrap (an off-screen preview paused)
// and resume minutes later settle the wrap first: the ring glides a short
// way on, never almost a whole turn back.
TEST(LumbrookRenderer, TicksResumingMidWrapGlideForward) {
    // In the minute case the wrap target is -360 and the resumed target is -30 (5 × 6). In the
    // hour case it is -360 and then -60 (2 × 30).
    const struct {
        kit::Date before, wrap, resume;
        bool hour;
        double target;
    } cases[] = {
        {FixedClocks::utc(10, 59, 59), FixedClocks::utc(11, 0, 0), FixedClocks::utc(11, 5, 0), false, -30},
        {FixedClocks::utc(11, 59, 30), FixedClocks::utc(12, 0, 0), FixedClocks::utc(14, 0, 0), true, -60},
    };
    for (const auto& c : cases) {
        Turned shown(c.before, {800, 800});
        LumbrookRenderer& r = *shown.renderer;
        auto displayed = [&] {
            return c.hour ? r.testing().displayedHourRotation : r.testing().displayedMinuteRotation;
        };
        const kit::Layer& ring = *(c.hour ? r.testing().hourRing : r.testing().minuteRing).layer;
        // Ten ticks at the wrap time leave the ring partway. From -354 with 6 degrees to go, 6 ×
        // 0.92^10 ≈ 2.6 remains, so it sits near -357.4.
        for (int i = 0; i < 10; ++i) r.tick(c.wrap);
        EXPECT_LT(displayed(), -340);
        EXPECT_GT(displayed(), -360);

        double lastTurn = turn(ring);
        double travelled = 0;
        // All 300 ticks use the later time. This is enough for the 8% glide to reach and snap to
        // the resumed target.
        for (int i = 0; i < 300; ++i) {
            r.tick(c.resume);
            const double step = std::remainder(turn(ring) - lastTurn, 360);
            EXPECT_GE(step, 0) << i;
            travelled += step;
            lastTurn = turn(ring);
        }
        EXPECT_EQ(displayed(), c.target);
        // Travel is limited to the resumed target's distance plus 15. In the hour case about 13
        // degrees of wrap remain, then 60 more, about 73 in all. Gliding back the long way would
        // take nearly 300.
        EXPECT_LT(travelled, -c.target + 15);
    }
}

TEST(LumbrookRenderer, ThemeFlipCrossFadesNewNumerals) {
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {400, 400}, 1.0, 100);
    LumbrookRenderer& r = *shown.renderer;
    shown.frameAfter(kFrame);
    const kit::Layer& label = *r.testing().minuteRing.labels[7];
    // Under the day theme the label's ink is dark, its red channel near 26 / 255.
    EXPECT_NEAR(inkOf(*label.contents()).red, 26 / 255.0, 1.5 / 255);

    shown.frameAfter(0.25);
    const double flip = 100.25;
    // Crossing 18:00 switches the theme to night, and the label now shows the new glyph set's
    // light ink.
    EXPECT_EQ(r.currentTheme(), Theme::night);
    EXPECT_NEAR(inkOf(*label.contents()).red, 1, 1.5 / 255);
    EXPECT_EQ(r.testing().minuteRing.glyphs->images.at("7").regular.impl(), label.contents()->impl());
    // The contents change is animated as a cross-fade lasting just under half a second from the
    // flip.
    EXPECT_TRUE(label.isAnimating(kit::LayerProperty::contents, flip + 0.49));
    EXPECT_FALSE(label.isAnimating(kit::LayerProperty::contents, flip + 0.5));
    // The background colour animates over the same stretch and ends at the night background.
    EXPECT_TRUE(r.layer()->isAnimating(kit::LayerProperty::backgroundColor, flip + 0.49));
    EXPECT_EQ(r.layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    // A bold numeral stays bold through the change: "5", still near the top
    // while the ring sets off for six.
    const Ring& hours = r.testing().hourRing;
    // The bold flag carries over into the new glyph set, so "5" shows its bold image while the
    // hour ring is still gliding off toward six.
    ASSERT_TRUE(hours.isBold[5]);
    EXPECT_EQ(hours.labels[5]->contents()->impl(), hours.glyphs->images.at("5").bold.impl());
}

TEST(LumbrookRenderer, NewBackingScaleRedrawsTheNumerals) {
    Turned shown(FixedClocks::utc(10, 8, 42), {400, 400}, 1);
    // Changing the backing scale after layout must rebuild the glyphs at the new pixel density.
    shown.host->setBackingScaleFactor(2);
    const Ring& hours = shown.renderer->testing().hourRing;
    for (std::size_t j = 0; j < hours.labels.size(); ++j) {
        const kit::Layer& label = *hours.labels[j];
        EXPECT_EQ(label.contentsScale(), 2);
        const auto& images = hours.glyphs->images.at(hours.strings[j]);
        EXPECT_EQ(label.bounds(), images.bounds);
        // The trimmed bounds are unchanged, but the bitmaps double in width.
        EXPECT_EQ(label.contents()->width(), int(2 * images.bounds.width()));
        EXPECT_EQ(label.contents()->impl(), (hours.isBold[j] ? images.bold : images.regular).impl()) << j;
        // A scale change redraws the numerals without the cross-fade used for theme changes.
        EXPECT_FALSE(label.hasAnimations());
    }
}

TEST(LumbrookRenderer, ZeroSizedViewKeepsOnlyTheAngles) {
    // A zero-sized view must not build glyphs or turn layers, yet must still track the time.
    Shown shown(FixedClocks::utc(10, 15, 0), {0, 0});
    LumbrookRenderer& r = *shown.renderer;
    shown.frameAfter(kFrame);
    // A zero footprint gives a zero font, and no glyph set is built.
    EXPECT_EQ(r.testing().hourRing.lastFont, 0);
    for (const Ring* ring : {&r.testing().hourRing, &r.testing().minuteRing, &r.testing().secondRing}) {
        EXPECT_FALSE(ring->glyphs);
        // The ring layers stay untransformed, since there is nothing to turn.
        EXPECT_EQ(ring->layer->transform(), kit::AffineTransform::identity());
        for (const auto& label : ring->labels) EXPECT_FALSE(label->contents());
    }
    r.tick(FixedClocks::utc(16, 40, 0));
    EXPECT_EQ(r.testing().targetHourRotation, -120);
    EXPECT_EQ(r.testing().targetMinuteRotation, -240);
    // The displayed rotation still glides away from its starting -90 although nothing is drawn.
    EXPECT_NE(r.testing().displayedMinuteRotation, -90);
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    EXPECT_EQ(image.width(), 0);
}

TEST(LumbrookRenderer, PicturesTheTopNumeralsBoldAndTheBottomFaint) {
    for (const auto& [hour, theme] : {std::pair{10, Theme(Theme::day)}, std::pair{22, Theme(Theme::night)}}) {
        Turned shown(FixedClocks::utc(hour, 8, 42), {800, 800});
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        // Only the red channel is used to tell ink from background, in each theme.
        const double background = theme.background().red, ink = theme.foreground().red;
        EXPECT_NEAR(image.pixel(2, 2).red, background, 1.5 / 255) << hour;
        // How far toward the ink the strongest pixel around (400, cy) goes.
        auto strongest = [&](int cy) {
            double result = 0;
            for (int y = cy - 12; y <= cy + 12; ++y)
                for (int x = 400 - 12; x <= 400 + 12; ++x)
                    result = std::max(result, (image.pixel(x, y).red - background) / (ink - background));
            return result;
        };
        // The hour ring's radius is 320: "10" at the top in full ink, "4" at
        // the bottom at a fifth of it.
        EXPECT_GT(strongest(400 - 320), 0.9) << hour;
        // The bottom numeral reaches about a fifth of the ink, matching the 0.2 opacity of the
        // label opposite the top.
        EXPECT_NEAR(strongest(400 + 320), 0.2, 0.03) << hour;
    }
}
