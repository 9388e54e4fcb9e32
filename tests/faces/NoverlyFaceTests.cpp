#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "FaceFixture.h"
#include "faces/NoverlyFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/MainQueue.h"
#include "kit/graphics/BitmapContext.h"
#include "tests/support/HeldQueue.h"

using namespace tindrel;
using tindrel::testing::at;
using tindrel::testing::kFixed;
using tindrel::testing::settled;
using Key = NoverlyFace::GradientKey;

namespace {

// Dither that leaves zeros, so every channel is the table's value floored;
// counts how often a buffer was made.
class ZeroNoise {
public:
    ZeroNoise() {
        NoverlyFace::noiseFill = [this](std::span<std::uint8_t>) { ++fills; };
    }
    ~ZeroNoise() { NoverlyFace::noiseFill = NoverlyFace::randomNoiseFill; }
    int fills = 0;
};

class Synchronous {
public:
    Synchronous() { OfflineRendering::synchronous = true; }
    ~Synchronous() { OfflineRendering::synchronous = false; }
};

// A face whose background builds the test runs by hand, drawn into a bitmap.
struct HeldFace {
    std::shared_ptr<tindrel::testing::HeldQueue> queue = std::make_shared<tindrel::testing::HeldQueue>();
    std::unique_ptr<NoverlyFace> face = std::make_unique<NoverlyFace>();
    int redraws = 0;
    kit::Size size{1000, 800};
    double scale = 2;

    HeldFace() {
        face->backgroundQueue = queue;
        face->onNeedsDisplay = [this] { ++redraws; };
    }
    Key draw(kit::Date date, Theme theme = Theme::day) {
        kit::BitmapContext context(size, 0.1);
        face->draw(context, size, scale, date, settled(theme, kFixed));
        return NoverlyFace::keyFor(size, scale, date, settled(theme, kFixed));
    }
    // The held builds run, then their results reach the main queue.
    void finishBuilds() {
        queue->runAll();
        kit::MainQueue::drain();
    }
};

std::uint8_t channel(const kit::Image& image, int x, int y, int c) {
    const kit::Color color = image.pixel(x, y);
    const double v = c == 0 ? color.red : c == 1 ? color.green : color.blue;
    return std::uint8_t(std::lround(v * 255));
}

}  // namespace

TEST(NoverlyFace, GlowColourFollowsTheAnchorsOfTheDay) {
    const struct {
        int hour, minute;
        double r, g, b;
    } cases[] = {
        {5, 0, 80, 60, 100},
        {6, 30, 255, 140, 100},
        {9, 0, 255, 220, 150},
        {12, 0, 135, 180, 220},
        {15, 0, 140, 200, 240},
        {18, 0, 235, 130, 100},
        {19, 30, 118, 78, 148},
        {21, 0, 42, 56, 116},
        {23, 30, 26, 50, 88},
        {2, 0, 20, 54, 72},
        {4, 0, 36, 42, 94},
        {7, 45, 255, 180, 125},
        // Midnight lies a fifth of the way from 23:30 to 02:00.
        {0, 0, 24.8, 50.8, 84.8},
        // The small hours count from 1440 on: 04:30 is halfway to 05:00.
        {4, 30, 58, 51, 97},
        {4, 59, 36 + 44 * 59 / 60.0, 42 + 18 * 59 / 60.0, 94 + 6 * 59 / 60.0},
    };
    for (const auto& c : cases) {
        const NoverlyFace::RGB rgb = NoverlyFace::timeOfDayColor(c.hour, c.minute);
        EXPECT_NEAR(rgb.r, c.r, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(rgb.g, c.g, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(rgb.b, c.b, 1e-9) << c.hour << ":" << c.minute;
    }
}

TEST(NoverlyFace, PointTravelsTheHourHandsPathAtNineTenthsOfTheRadius) {
    // 1000 x 800: the disc is 640 across, so the point runs 0.368 x 800 from the centre.
    const kit::Point centre{500, 400};
    const double reach = 0.368 * 800;
    const struct {
        int hour, minute;
        double x, y;
    } cases[] = {
        {12, 0, 500, 400 + reach},
        {3, 0, 500 + reach, 400},
        {18, 0, 500, 400 - reach},
        {21, 0, 500 - reach, 400},
        // Half past three: a quarter of the way from three to four, 15 degrees below the right.
        {15, 30, 500 + reach * std::cos(std::numbers::pi / 12),
         400 - reach * std::sin(std::numbers::pi / 12)},
    };
    for (const auto& c : cases) {
        const kit::Point p = NoverlyFace::pointerPosition(at(c.hour, c.minute, 0), centre, 320);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.hour << ":" << c.minute;
    }
}

TEST(NoverlyFace, KeysMeasureTheDiscInDevicePixels) {
    const struct {
        kit::Size size;
        double scale;
        FaceContext context;
        Key key;
    } cases[] = {
        // The point 51.2 device pixels below the square's top edge.
        {{1000, 800}, 2, settled(Theme::day, kFixed), {135, 180, 220, 640, 51, 1280, 200, false}},
        {{1000, 800}, 2, settled(Theme::night, kFixed), {135, 180, 220, 640, 51, 1280, 200, true}},
        // Proportional units: the 320-point disc is half the reference 640.
        {{400, 400}, 2, settled(Theme::day), {135, 180, 220, 320, 26, 640, 100, false}},
        // A disc of one pixel: its unit rounds to 0 and is kept at 1.
        {{1.25, 1.25}, 1, settled(Theme::day), {135, 180, 220, 1, 0, 1, 1, false}},
        // Narrower than half a pixel: no pixels at all.
        {{0.5, 0.5}, 1, settled(Theme::day), {135, 180, 220, 0, 0, 0, 1, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoverlyFace::keyFor(c.size, c.scale, at(12, 0, 0), c.context), c.key)
            << c.size.width << "x" << c.size.height << " at " << c.scale;
    }
}

TEST(NoverlyFace, HaloBrightensTowardWhiteAndFadesIntoTheDiscGrey) {
    // A 100-pixel square with the point in its top-left corner: the farthest
    // corner is 141.4 away, so there are 143 radii and the fade ends at 120.2.
    const Key day{200, 100, 50, 0, 0, 100, 100, false};
    const struct {
        Key key;
        std::size_t radius;
        double r, g, b;
    } cases[] = {
        // Both lobes whole at the point: 0.297 of the way to white.
        {day, 0, 216.335, 146.035, 110.885},
        {day, 12, 214.9520383879434, 142.13756272965867, 105.73032490051631},
        {day, 60, 227.47708974760573, 177.43543474325253, 152.41460724107594},
        // Past the fade only the day disc's white is left.
        {day, 142, 255, 255, 255},
        // Twice the pixels per unit: the lobes are twice as wide in pixels.
        {{200, 100, 50, 0, 0, 100, 200, false},
         24,
         219.39325216806688,
         154.65371065546128,
         122.28393989915848},
        // At night the glow fades into grey 18.
        {{20, 54, 72, 50, 50, 100, 100, true}, 0, 89.795, 113.697, 126.351},
        {{20, 54, 72, 50, 50, 100, 100, true}, 71, 18.04468358602686, 18.04468358602686, 18.04468358602686},
    };
    for (const auto& c : cases) {
        const auto table = NoverlyFace::radiusTable(c.key);
        ASSERT_GT(table.size(), c.radius);
        EXPECT_NEAR(table[c.radius][0], c.r, 1e-9) << c.radius;
        EXPECT_NEAR(table[c.radius][1], c.g, 1e-9) << c.radius;
        EXPECT_NEAR(table[c.radius][2], c.b, 1e-9) << c.radius;
    }
    EXPECT_EQ(NoverlyFace::radiusTable(day).size(), 143u);
    EXPECT_EQ(NoverlyFace::haloLobes[0].amplitude, 0.253);
    EXPECT_EQ(NoverlyFace::haloLobes[0].sigma, 12.0);
    EXPECT_EQ(NoverlyFace::haloLobes[1].amplitude, 0.044);
    EXPECT_EQ(NoverlyFace::haloLobes[1].sigma, 21.5);
}

TEST(NoverlyFace, GlowPixelsAreTheTableFlooredPlusTheirDither) {
    const Key key{200, 100, 50, 30, 20, 100, 100, false};
    const auto table = NoverlyFace::radiusTable(key);
    const std::vector<std::uint8_t> zeros(100 * 100, 0);
    const auto image = NoverlyFace::makeGradientImage(key, zeros);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 100);
    ASSERT_EQ(image->height(), 100);
    // Row 0 is the top; the radius is the whole part of the distance.
    const struct { int x, y; } probes[] = {{30, 20}, {33, 24}, {0, 0}, {99, 99}, {70, 20}, {30, 90}};
    for (const auto& p : probes) {
        const std::size_t k = std::size_t(std::hypot(p.x - 30.0, p.y - 20.0));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(channel(*image, p.x, p.y, c), std::uint8_t(std::floor(table[k][c])))
                << p.x << "," << p.y << " channel " << c;
        EXPECT_EQ(image->pixel(p.x, p.y).alpha, 1);
    }

    // Full dither adds 255/256 before flooring, and never passes 255.
    const std::vector<std::uint8_t> full(100 * 100, 255);
    const auto dithered = NoverlyFace::makeGradientImage(key, full);
    ASSERT_TRUE(dithered);
    EXPECT_EQ(channel(*dithered, 30, 20, 0), 217);  // 216.335 + 0.996
    EXPECT_EQ(channel(*dithered, 99, 99, 0), 255);  // 255 + 0.996, capped

    // No pixels, or too few dither bytes: no image.
    EXPECT_FALSE(NoverlyFace::makeGradientImage({200, 100, 50, 0, 0, 0, 100, false}, zeros));
    EXPECT_FALSE(NoverlyFace::makeGradientImage(key, std::vector<std::uint8_t>(100 * 100 - 1, 0)));
}

TEST(NoverlyFace, DitherComesFromRealRandomBytes) {
    std::vector<std::uint8_t> a(4096, 0), b(4096, 0);
    NoverlyFace::randomNoiseFill(a);
    NoverlyFace::randomNoiseFill(b);
    EXPECT_NE(a, b);
    EXPECT_GT(std::count_if(a.begin(), a.end(), [](std::uint8_t v) { return v != 0; }), 3900);
}

TEST(NoverlyFace, TheFirstGlowIsBuiltAtOnceAndLaterOnesInTheBackgroundOneAtATime) {
    ZeroNoise noise;
    HeldFace held;
    const Key first = held.draw(at(12, 0, 0));
    EXPECT_EQ(held.face->gradientKey(), first);
    ASSERT_TRUE(held.face->gradientImage());
    EXPECT_EQ(held.face->gradientImage()->width(), 1280) << "a 1000 x 800 view at scale 2";
    EXPECT_TRUE(held.queue->held.empty());
    EXPECT_FALSE(held.face->pendingGradientKey());

    // The point moves on by pixels: the next glow goes to the background, the
    // old one stays meanwhile.
    const Key second = held.draw(at(12, 1, 0));
    ASSERT_NE(second, first);
    EXPECT_EQ(held.queue->held.size(), 1u);
    EXPECT_EQ(held.face->pendingGradientKey(), second);
    EXPECT_EQ(held.face->gradientKey(), first);
    // A third key waits for the running build to finish.
    const Key third = held.draw(at(12, 2, 0));
    EXPECT_EQ(held.queue->held.size(), 1u);
    EXPECT_EQ(held.face->pendingGradientKey(), second);

    held.finishBuilds();
    EXPECT_EQ(held.face->gradientKey(), second);
    EXPECT_FALSE(held.face->pendingGradientKey());
    EXPECT_EQ(held.redraws, 1);

    held.draw(at(12, 2, 0));
    EXPECT_EQ(held.face->pendingGradientKey(), third);
    held.finishBuilds();
    EXPECT_EQ(held.face->gradientKey(), third);
    EXPECT_EQ(held.redraws, 2);
    EXPECT_EQ(noise.fills, 1) << "dither is made once per side length";
}

TEST(NoverlyFace, WhileSynchronousEveryFrameDrawsItsOwnKey) {
    ZeroNoise noise;
    HeldFace held;
    Synchronous synchronous;
    for (int minute = 0; minute < 4; ++minute) {
        const Key key = held.draw(at(12, minute, 0));
        EXPECT_EQ(held.face->gradientKey(), key) << minute;
    }
    EXPECT_TRUE(held.queue->held.empty());
    EXPECT_EQ(held.redraws, 0);
}

TEST(NoverlyFace, DayAndNightSwitchBuildsAtOnceAndDropsTheOldThemesLateGlow) {
    ZeroNoise noise;
    HeldFace held;
    held.draw(at(17, 58, 0));
    const Key lateDay = held.draw(at(17, 59, 0));
    ASSERT_EQ(held.face->pendingGradientKey(), lateDay);

    // The theme turns while the day glow is being built.
    const Key night = held.draw(at(18, 0, 0), Theme::night);
    EXPECT_EQ(held.face->gradientKey(), night);
    EXPECT_EQ(channel(*held.face->gradientImage(), 0, 0, 0), 18) << "a far corner is the night disc's grey";
    // Still one build at a time: the day build runs on.
    held.draw(at(18, 1, 0), Theme::night);
    EXPECT_EQ(held.queue->held.size(), 1u);

    held.finishBuilds();
    EXPECT_EQ(held.face->gradientKey(), night) << "the late day glow is dropped";
    EXPECT_EQ(held.redraws, 0);
    EXPECT_FALSE(held.face->pendingGradientKey());

    // The next frame takes up the newest key.
    const Key next = held.draw(at(18, 1, 0), Theme::night);
    EXPECT_EQ(held.face->pendingGradientKey(), next);
    held.finishBuilds();
    EXPECT_EQ(held.face->gradientKey(), next);
    EXPECT_EQ(held.redraws, 1);
}

TEST(NoverlyFace, ABuildFinishingAfterTheFaceIsGoneDoesNothing) {
    ZeroNoise noise;
    HeldFace held;
    held.draw(at(12, 0, 0));
    held.draw(at(12, 1, 0));
    ASSERT_EQ(held.queue->held.size(), 1u);
    held.face.reset();
    held.finishBuilds();
    EXPECT_EQ(held.redraws, 0);
}

TEST(NoverlyFace, TinyCanvasesDrawWithoutAGlowOrNotANumber) {
    ZeroNoise noise;
    HeldFace held;
    // Narrower than half a pixel: nothing under that key, and it is not tried again.
    held.size = {0.5, 0.5};
    held.scale = 1;
    const Key none = held.draw(at(12, 0, 0));
    EXPECT_EQ(held.face->gradientKey(), none);
    EXPECT_FALSE(held.face->gradientImage());
    held.draw(at(12, 0, 0));
    EXPECT_TRUE(held.queue->held.empty());

    // One pixel with a unit that rounds to nothing: the halo still has a
    // width, and the pixel, one away from the point, is a number.
    const Key one{135, 180, 220, 1, 0, 1, 1, false};
    const auto image = NoverlyFace::makeGradientImage(one, std::vector<std::uint8_t>(1, 0));
    ASSERT_TRUE(image);
    const auto table = NoverlyFace::radiusTable(one);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(std::isfinite(table[0][c]));
        EXPECT_EQ(channel(*image, 0, 0, c), std::uint8_t(std::floor(table[1][c])));
    }
}

TEST(NoverlyFace, PaintsBackgroundDiscGlowAndPoint) {
    ZeroNoise noise;
    Synchronous synchronous;
    NoverlyFace face;
    const struct {
        Theme theme;
        double background, far;
    } cases[] = {{Theme::day, 241, 255}, {Theme::night, 10, 18}};
    for (const auto& c : cases) {
        kit::BitmapContext context({400, 400}, 1);
        face.draw(context, {400, 400}, 1, at(12, 0, 0), settled(c.theme));
        // Rows counted from the top: the point is 147.2 above the centre.
        EXPECT_NEAR(context.pixel(3, 3).red * 255, c.background, 0.5);
        EXPECT_NEAR(context.pixel(200, 200 + 150).red * 255, c.far, 1.5) << "the disc's far side";
        EXPECT_EQ(context.pixel(200, 53), kit::Color::white()) << "the point";
        // Just outside the point, the noon glow is sky blue, lifted toward white.
        const kit::Color glow = context.pixel(200, 53 + 12);
        EXPECT_GT(glow.blue, glow.red);
        EXPECT_LT(glow.red, 0.9);
    }
}
