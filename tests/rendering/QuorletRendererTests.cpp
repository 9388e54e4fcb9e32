/*
 * Tests QuorletRenderer, a dial centred at eight tenths of the view's short side with twelve digit
 * layers and a set of hands with a second-hand tail and a centre cap. Digits at even indexes are
 * rings and those at odd indexes are ones. The tests check the dial and digit geometry, hand
 * angles read from layer transforms, and the digits' fill rules and paths. They also check sampled
 * pixels of the day and night palettes, and recolouring without a host after primeTheme.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RendererFixture.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/QuorletRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

// The direction a hand standing on the centre points to, in degrees clockwise
// from twelve o'clock.
double pointing(const kit::Layer& hand) {
    // Assumes the hand's transform carries only its rotation, so the local point (0, 1) gives the
    // direction. A negative atan2 result is moved up by 360.
    const kit::Point tip = hand.transform().apply({0, 1});
    double degrees = std::atan2(tip.x, tip.y) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

using Shown = tindrel::testing::Shown<QuorletRenderer>;

}  // namespace

TEST(QuorletRenderer, DialIsCentredAtEightTenthsOfTheShortSide) {
    Shown shown(FixedClocks::utc(12, 0, 0), {1000, 800});
    // On 1000x800 the dial is 0.8 x 800 = 640 square, so it sits at (1000 - 640) / 2 = 180 and
    // (800 - 640) / 2 = 80.
    EXPECT_EQ(shown.renderer->testing().clockLayer.frame(), kit::Rect(180, 80, 640, 640));
    const auto& digits = shown.renderer->testing().digitLayers;
    // Digits sit 306 from the dial centre at 320. Twelve o'clock is at the larger y, so y grows
    // upwards in the clock layer.
    EXPECT_NEAR(digits[0]->position().x, 320, 1e-9);  // twelve o'clock
    EXPECT_NEAR(digits[0]->position().y, 320 + 306, 1e-9);
    EXPECT_NEAR(digits[3]->position().x, 320 + 306, 1e-9);  // three o'clock
    EXPECT_NEAR(digits[3]->position().y, 320, 1e-9);
    // The tail hangs from the second hand's foot to the far side of the hub.
    EXPECT_EQ(shown.renderer->testing().hands.secondTail().frame(), kit::Rect(0, -64, 2, 64));

    Shown empty(FixedClocks::utc(12, 0, 0), {0, 0});
    EXPECT_EQ(empty.renderer->testing().clockLayer.frame().size, (kit::Size{0, 0}));
}

TEST(QuorletRenderer, HandsFollowTheTime) {
    const struct {
        int hour, minute, second;
        double h, m, s;
    } cases[] = {
        {12, 0, 0, 0, 0, 0},
        {15, 0, 0, 90, 0, 0},
        {15, 30, 45, 105, 184.5, 270},
    };
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(c.hour, c.minute, c.second), {800, 800});
        EXPECT_NEAR(pointing(shown.renderer->testing().hands.hourHand()), c.h, 1e-9);
        EXPECT_NEAR(pointing(shown.renderer->testing().hands.minuteHand()), c.m, 1e-9);
        // fmod folds a second-hand reading of exactly 360 back to 0.
        EXPECT_NEAR(std::fmod(pointing(shown.renderer->testing().hands.secondHand()), 360), c.s, 1e-9);
    }
}

TEST(QuorletRenderer, DigitsAlternateRingsAndOnes) {
    Shown shown(FixedClocks::utc(12, 0, 0), {800, 800});
    for (int i = 0; i < 12; ++i) {
        const auto& digit = *shown.renderer->testing().digitLayers[i];
        const bool ring = i % 2 == 0;
        // Rings use the even-odd rule so that their inner outline cuts a hole, while ones use
        // winding.
        EXPECT_EQ(digit.fillRule(), ring ? kit::FillRule::evenOdd : kit::FillRule::winding) << i;
        // The ring's hole and the one's empty lower left.
        EXPECT_FALSE(digit.path().contains({14, 14}, digit.fillRule()) && ring) << i;
        EXPECT_EQ(digit.path().contains({3, 3}, digit.fillRule()), ring) << i;
        EXPECT_EQ(digit.path().contains({10, 24}, digit.fillRule()), true) << i;  // the flag, or the ring
        EXPECT_EQ(digit.transform(), kit::AffineTransform::identity()) << "digits stay upright";
    }
}

TEST(QuorletRenderer, PaintsThePaletteOfTheHour) {
    const struct {
        int hour;
        double background, ink;
    } cases[] = {{12, 241 / 255.0, 26 / 255.0}, {22, 10 / 255.0, 1.0}};
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(c.hour, 0, 0), {400, 400});
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        const kit::Color corner = image.pixel(2, 2);
        EXPECT_NEAR(corner.red, c.background, 1.0 / 255) << c.hour;
        // At 12:00 / 22:00 the minute hand points up from the centre.
        const kit::Color hand = image.pixel(200, 200 - 60);
        EXPECT_NEAR(hand.red, c.ink, 1.0 / 255) << c.hour;
    }
}

TEST(QuorletRenderer, AtThreeTheHourHandPointsRightInPixels) {
    Shown shown(FixedClocks::utc(15, 0, 0), {400, 400});
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    // At 15:00 the hour hand lies to the right of the centre and nothing to the left. The minute
    // hand, pointing up, covers the sample above the centre.
    const double ink = 26 / 255.0, background = 241 / 255.0;
    EXPECT_NEAR(image.pixel(200 + 60, 200).red, ink, 1.0 / 255);
    EXPECT_NEAR(image.pixel(200 - 60, 200).red, background, 1.0 / 255);
    EXPECT_NEAR(image.pixel(200, 200 - 60).red, ink, 1.0 / 255);  // the minute hand, up
}

// Off screen nothing animates on its own, but the model colours must still be
// the new theme's so that a snapshot shows it.
TEST(QuorletRenderer, ThemeChangeOffScreenRecoloursEveryLayer) {
    // Built without a host or a tick, so only primeTheme can have set these colours. Each hand
    // part's background and each digit's fill must already be the night ink.
    FixedClocks clocks;
    auto renderer = std::make_shared<QuorletRenderer>(clocks.provider(FixedClocks::utc(22, 0, 0)));
    renderer->primeTheme(Theme::night);
    const kit::Color ink = Theme(Theme::night).foreground().cgColor();
    EXPECT_EQ(renderer->layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    for (const auto& layer :
         {&renderer->testing().hands.hourHand(), &renderer->testing().hands.minuteHand(),
          &renderer->testing().hands.secondHand(), &renderer->testing().hands.secondTail(),
          &renderer->testing().hands.centerCap()})
        EXPECT_EQ(layer->backgroundColor(), ink);
    for (const auto& digit : renderer->testing().digitLayers) EXPECT_EQ(digit->fillColor(), ink);
}
