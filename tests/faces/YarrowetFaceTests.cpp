#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "FaceFixture.h"
#include "faces/Theme.h"
#include "faces/YarrowetFace.h"
#include "kit/graphics/BitmapContext.h"

using namespace tindrel;

namespace {

constexpr double kStep = YarrowetSim::fixedStep;

// The fixture moments fall on 14 June 2025.
kit::Date at(int hour, int minute, int second = 0) {
    return tindrel::testing::utcDate(2025, 6, 14, hour, minute, second);
}

bool sameMotion(const YarrowetSim& a, const YarrowetSim& b) {
    return a.knotX() == b.knotX() && a.knotY() == b.knotY() && a.knotPX() == b.knotPX() &&
           a.cables()[5].x == b.cables()[5].x && a.cables()[5].y == b.cables()[5].y;
}

// How many fixed steps took `before` to `after` (the target unchanged); -1
// when no count up to 40 does.
int stepsBetween(YarrowetSim before, const YarrowetSim& after) {
    for (int n = 0; n <= 40; ++n) {
        if (sameMotion(before, after)) return n;
        before.step(kStep);
    }
    return -1;
}

const Theme::Color kDayBackground = Theme(Theme::day).background();
const Theme::Color kDayInk = Theme(Theme::day).foreground();

double mixed(double k) {
    return kDayBackground.red + (kDayInk.red - kDayBackground.red) * k;
}

bool samePicture(const kit::Image& a, const kit::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
    return true;
}

// Device pixel of a simulation point painted over the whole of a bitmap.
kit::Color pixelAt(const kit::BitmapContext& c, double x, double y, double scale) {
    return c.pixel(int(std::floor(x * scale)), int(std::floor(y * scale)));
}

}  // namespace

TEST(YarrowetFace, Defaults) {
    const YarrowetFace face;
    EXPECT_EQ(face.sim().cable(), YarrowetSim::CableMode::tensioned);
    EXPECT_EQ(face.sim().rim(), YarrowetSim::RimMode::frame);
    EXPECT_EQ(face.lastMinuteKey(), -1);
    EXPECT_EQ(face.lastStepAt(), 0);
    EXPECT_EQ(face.accumulator(), 0);
    const YarrowetSim::Time t = YarrowetFace::clockTime(at(22, 8, 42));
    EXPECT_EQ(t.h, 22);
    EXPECT_EQ(t.m, 8);
}

TEST(YarrowetFace, LayoutOnlyForAUsableNewSize) {
    YarrowetFace face(YarrowetSim::CableMode::cut, YarrowetSim::RimMode::circle);
    EXPECT_FALSE(face.advance(at(10, 8), 5)) << "nothing to step before a layout";
    for (const kit::Size size : {kit::Size{0, 0}, {0, 100}, {100, 0}, {-5, 100}, {NAN, 100}}) {
        EXPECT_FALSE(face.layout(size, at(10, 8))) << size.width << " x " << size.height;
        EXPECT_EQ(face.sim().width(), 0);
    }
    EXPECT_TRUE(face.layout({640, 480}, at(10, 8)));
    EXPECT_EQ(face.sim().width(), 640);
    EXPECT_EQ(face.sim().height(), 480);
    // The same size again leaves the moving state alone.
    face.advance(at(10, 8), 1);
    face.advance(at(10, 8), 1.5);
    const YarrowetSim before = face.sim();
    EXPECT_TRUE(face.layout({640, 480}, at(10, 8)));
    EXPECT_TRUE(sameMotion(before, face.sim()));
    EXPECT_FALSE(face.layout({0, 480}, at(10, 8)));
    EXPECT_EQ(face.sim().width(), 640);
}

TEST(YarrowetFace, AdvanceStepsInFixedQuantaOfElapsedTime) {
    YarrowetFace face;
    face.layout({800, 600}, at(10, 8));
    // Gaps a hair longer than whole steps, so rounding never decides a step.
    constexpr double hair = 1e-7;
    const struct {
        double gap;
        int steps;
        double accumulator;
        const char* what;
    } frames[] = {
        {0, 1, 0, "the first call runs one step, whatever the time"},
        {2 * kStep + hair, 2, hair, "a 1/60 s frame runs two"},
        {kStep, 1, hair, "a 1/120 s frame runs one"},
        {0.5 * kStep, 0, 0.5 * kStep + hair, "a 1/240 s frame runs none and keeps the time"},
        {0.5 * kStep, 1, hair, "the kept time completes the next step"},
        {2, 8, 0, "a stall runs eight and drops the rest"},
        {-0.05, 0, -0.05, "a time that runs back takes from the store"},
        {4.5 * kStep, 0, -1.5 * kStep, "which delays the next steps"},
        {4 * kStep, 2, 0.5 * kStep, "until the store fills again"},
    };
    double now = 1000;
    for (const auto& f : frames) {
        now += f.gap;
        const YarrowetSim before = face.sim();
        EXPECT_TRUE(face.advance(at(10, 8), now));
        // The first call also aims the knot at the minute: the seed's own target.
        EXPECT_EQ(stepsBetween(before, face.sim()), f.steps) << f.what;
        EXPECT_NEAR(face.accumulator(), f.accumulator, 1e-9) << f.what;
        EXPECT_EQ(face.lastStepAt(), now) << f.what;
    }
    EXPECT_EQ(face.lastMinuteKey(), 10 * 60 + 8);
}

TEST(YarrowetFace, ANewMinuteMovesTheTargetAndALargeJumpReseeds) {
    YarrowetFace face;
    face.layout({800, 600}, at(9, 59));
    face.advance(at(9, 59), 100);
    const YarrowetSim before = face.sim();

    // The next minute: the target moves a little and the knot carries on.
    face.advance(at(10, 0), 100 + 1.5 * kStep);
    EXPECT_EQ(face.lastMinuteKey(), 600);
    EXPECT_NE(face.sim().targetX(), before.targetX());
    EXPECT_LT(std::hypot(face.sim().knotX() - before.knotX(), face.sim().knotY() - before.knotY()), 2);

    // Five hours on, the target is far across the rim: the bundle is settled afresh there.
    YarrowetFace jumped;
    jumped.layout({800, 600}, at(9, 59));
    jumped.advance(at(9, 59), 100);
    jumped.advance(at(15, 0), 100 + 2.5 * kStep);
    YarrowetSim reseeded(YarrowetSim::CableMode::tensioned, YarrowetSim::RimMode::frame);
    reseeded.layout(800, 600, {15, 0});
    reseeded.step(kStep);
    reseeded.step(kStep);
    EXPECT_TRUE(sameMotion(jumped.sim(), reseeded));
    const double reach = jumped.sim().rimDistance(0, -1);
    EXPECT_GT(
        std::hypot(before.targetX() - jumped.sim().targetX(), before.targetY() - jumped.sim().targetY()),
        0.75 * reach);
}

TEST(YarrowetFace, FaceHostDatesThatJumpReseed) {
    const FaceContext day(Theme::day, false, FaceContext::Sizing::proportional, 0, std::nullopt);
    const struct {
        int secondsLater;
        bool reseeds;
    } cases[] = {{59, false}, {61, true}};
    for (const auto& c : cases) {
        YarrowetFace face;
        kit::BitmapContext bitmap({400, 300});
        face.draw(bitmap, {400, 300}, 1, at(10, 0, 0), day);
        face.draw(bitmap, {400, 300}, 1, at(10, 0, 0).adding(c.secondsLater), day);
        const YarrowetSim::Time t = YarrowetFace::clockTime(at(10, 0, 0).adding(c.secondsLater));
        YarrowetSim fresh(YarrowetSim::CableMode::tensioned, YarrowetSim::RimMode::frame);
        fresh.layout(400, 300, t);
        fresh.step(kStep);
        EXPECT_EQ(sameMotion(face.sim(), fresh), c.reseeds) << c.secondsLater;
        // Without a reseed the elapsed time is capped: eight steps and nothing kept.
        if (!c.reseeds) {
            EXPECT_EQ(face.accumulator(), 0);
        }
    }
}

TEST(YarrowetFace, ReducedLuminanceShowsASettledPicturePerMinute) {
    const FaceContext dim(Theme::night, true, FaceContext::Sizing::proportional, 0, std::nullopt);
    YarrowetFace face;
    auto picture = [&](kit::Date date) {
        kit::BitmapContext bitmap({200, 150});
        face.draw(bitmap, {200, 150}, 1, date, dim);
        return bitmap.makeImage();
    };
    const kit::Image first = picture(at(10, 8, 1));
    EXPECT_EQ(face.lastStepAt(), 0);
    EXPECT_TRUE(samePicture(picture(at(10, 8, 30)), first));
    EXPECT_TRUE(samePicture(picture(at(10, 8, 59)), first));
    EXPECT_FALSE(samePicture(picture(at(10, 9, 0)), first));
    EXPECT_EQ(face.lastMinuteKey(), 609);
}

TEST(YarrowetFace, NothingAtAllIsPaintedBeforeALayout) {
    YarrowetFace face;
    kit::BitmapContext bitmap({50, 40});
    face.paint(bitmap, {0, 0, 50, 40}, std::nullopt, kDayBackground, kDayInk);
    // A zero-sized face-host canvas never lays the face out either.
    const FaceContext day(Theme::day, false, FaceContext::Sizing::proportional, 0, std::nullopt);
    face.draw(bitmap, {0, 0}, 1, at(10, 8), day);
    face.draw(bitmap, {50, 0}, 1, at(10, 8), day);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 50; x += 3) ASSERT_EQ(bitmap.pixel(x, y).alpha, 0) << x << ", " << y;
}

TEST(YarrowetFace, ShadesRunFromTautToSlack) {
    EXPECT_DOUBLE_EQ(YarrowetFace::shade(1), 0.55);
    EXPECT_DOUBLE_EQ(YarrowetFace::shade(0), 0.463375);
    EXPECT_DOUBLE_EQ(YarrowetFace::shade(0.5), (1 - 0.5 * 0.1575) * 0.55);
}

TEST(YarrowetFace, PaintsDotsAndCablesRampingFromTheAnchorToTheKnot) {
    // At scale 2 a cable is three pixels wide, so its middle pixel is all cable.
    constexpr double scale = 2;
    YarrowetFace face(YarrowetSim::CableMode::straight, YarrowetSim::RimMode::circle);
    face.layout({800, 800}, at(3, 0));
    kit::BitmapContext bitmap({800, 800}, scale);
    face.paint(bitmap, {0, 0, 800, 800}, std::nullopt, kDayBackground, kDayInk);
    const YarrowetSim& sim = face.sim();

    EXPECT_NEAR(bitmap.pixel(2, 2).red, kDayBackground.red, 1.0 / 255);
    EXPECT_NEAR(pixelAt(bitmap, sim.knotX(), sim.knotY(), scale).red, kDayInk.red, 1.0 / 255);
    for (int i = 0; i < YarrowetSim::cableCount; ++i) {
        const YarrowetSim::Cable& c = sim.cables()[i];
        const double k = YarrowetFace::shade(sim.tautness(i));
        // The anchor dot, 2.2 points across, in the cable's starting shade.
        if (i == 3) continue;  // under the knot
        EXPECT_NEAR(pixelAt(bitmap, c.ax, c.ay, scale).red, mixed(k), 1.5 / 255) << i;
        // Along the cable: the ramp projected on the line from anchor to knot,
        // through k, k + 42 % of the rest, and the ink.
        const double dx = sim.knotX() - c.ax, dy = sim.knotY() - c.ay, len2 = dx * dx + dy * dy;
        for (int p : {6, 14, 21}) {
            const double t = ((c.x[p] - c.ax) * dx + (c.y[p] - c.ay) * dy) / len2;
            const double mid = k + (1 - k) * 0.42;
            const double share = t < 0.5 ? k + (mid - k) * t * 2 : mid + (1 - mid) * (t - 0.5) * 2;
            EXPECT_NEAR(pixelAt(bitmap, c.x[p], c.y[p], scale).red, mixed(share), 2.5 / 255) << i << "/" << p;
        }
        // Only the stroke is painted: six points to the side is background.
        const double len = std::sqrt(len2);
        const double sideX = c.x[14] - dy / len * 6, sideY = c.y[14] + dx / len * 6;
        EXPECT_NEAR(pixelAt(bitmap, sideX, sideY, scale).red, kDayBackground.red, 1.0 / 255) << i;
    }
}

TEST(YarrowetFace, FaceHostDrawsTheUncoveredAreaInTheBlendedGreys) {
    // Halfway through a fade from day to night, over the uncovered part only.
    const FaceContext fading(Theme::day, Theme::night, 0.5, false, FaceContext::Sizing::proportional, 0,
                             kit::Rect(100, 50, 400, 300));
    YarrowetFace face;
    kit::BitmapContext bitmap({600, 400});
    face.draw(bitmap, {600, 400}, 1, at(10, 8), fading);
    EXPECT_EQ(face.sim().width(), 400);
    EXPECT_EQ(face.sim().height(), 300);
    const double background = (241.0 + 10.0) / 2 / 255, ink = (26.0 / 255 + 1.0) / 2;
    EXPECT_NEAR(bitmap.pixel(2, 2).red, background, 1.0 / 255) << "the whole canvas is filled";
    // The knot, in the area's y-down points from its top-left corner at (100, 50) from the top.
    const YarrowetSim& sim = face.sim();
    const kit::Color knot = bitmap.pixel(int(100 + sim.knotX()), int(400 - 350 + sim.knotY()));
    EXPECT_NEAR(knot.red, ink, 1.0 / 255);

    // An uncovered rect outside the canvas leaves the whole canvas as the area.
    const FaceContext outside(Theme::day, false, FaceContext::Sizing::proportional, 0,
                              kit::Rect(700, 0, 50, 50));
    YarrowetFace whole;
    whole.draw(bitmap, {600, 400}, 1, at(10, 8), outside);
    EXPECT_EQ(whole.sim().width(), 600);
    EXPECT_EQ(whole.sim().height(), 400);
}

TEST(YarrowetFace, ACableWithNoRoomForARampIsPaintedInInk) {
    // Cut cables keep their length: at three o'clock the knot sits on the
    // three o'clock anchor, and that cable hangs from there in a loose loop,
    // its ends too close for a ramp.
    constexpr double scale = 2;
    YarrowetFace face(YarrowetSim::CableMode::cut, YarrowetSim::RimMode::circle);
    face.layout({800, 800}, at(3, 0));
    const YarrowetSim& sim = face.sim();
    const YarrowetSim::Cable& loose = sim.cables()[3];
    ASSERT_LE(std::hypot(sim.knotX() - loose.ax, sim.knotY() - loose.ay), 1);
    kit::BitmapContext bitmap({800, 800}, scale);
    face.paint(bitmap, {0, 0, 800, 800}, std::nullopt, kDayBackground, kDayInk);
    // It hangs straight down and folds back at its middle point: both legs
    // away from the knot and the fold are ink, not a ramp's mid grey.
    for (int p : {9, 10, 11, 12, 13, 15, 16, 17, 18, 19})
        EXPECT_NEAR(pixelAt(bitmap, loose.x[p], loose.y[p], scale).red, kDayInk.red, 1.5 / 255) << p;
}

TEST(YarrowetFace, InkStrokesHoldEverythingButTheBackground) {
    const struct {
        YarrowetSim::CableMode cable;
        YarrowetSim::RimMode rim;
        kit::Rect bounds;
        std::optional<kit::Rect> web;
    } cases[] = {
        {YarrowetSim::CableMode::tensioned, YarrowetSim::RimMode::frame, {0, 0, 500, 400}, std::nullopt},
        {YarrowetSim::CableMode::cut, YarrowetSim::RimMode::circle, {0, 0, 500, 400}, std::nullopt},
        // Away from the origin, the simulation on an area inside the bounds.
        {YarrowetSim::CableMode::straight,
         YarrowetSim::RimMode::frame,
         {30, 20, 500, 400},
         kit::Rect(80, 60, 400, 300)},
    };
    const kit::Color background = kDayBackground.cgColor();
    for (const auto& c : cases) {
        YarrowetFace face(c.cable, c.rim);
        face.layout(c.web.value_or(c.bounds).size, at(10, 8));
        for (int i = 1; i <= 30; ++i) face.advance(at(10, 8), i / 60.0);
        kit::BitmapContext bitmap({530, 420}, 1);
        face.paint(bitmap, c.bounds, c.web, kDayBackground, kDayInk);
        const std::vector<YarrowetFace::InkStroke> strokes = face.inkStrokes(c.bounds, c.web);
        // How far a point is from a stroke's segment, less its reach.
        const auto beyond = [](const YarrowetFace::InkStroke& s, kit::Point p) {
            const double vx = s.to.x - s.from.x, vy = s.to.y - s.from.y, length2 = vx * vx + vy * vy;
            const double t =
                length2 > 0 ? std::clamp(((p.x - s.from.x) * vx + (p.y - s.from.y) * vy) / length2, 0.0, 1.0)
                            : 0;
            return std::hypot(p.x - s.from.x - vx * t, p.y - s.from.y - vy * t) - s.reach;
        };
        int outsideStrokes = 0;
        for (int y = 0; y < 420; ++y)
            for (int x = 0; x < 530; ++x) {
                // Pixels entirely outside every stroke (y up) must show the background.
                const kit::Rect pixel(x, 419 - y, 1, 1);
                if (!c.bounds.intersects(pixel) || bitmap.pixel(x, y) == background) continue;
                outsideStrokes += std::all_of(strokes.begin(), strokes.end(), [&](const auto& s) {
                    return beyond(s, {pixel.midX(), pixel.midY()}) > std::sqrt(0.5);
                });
            }
        EXPECT_EQ(outsideStrokes, 0) << YarrowetSim::rawValue(c.cable);
    }
}
