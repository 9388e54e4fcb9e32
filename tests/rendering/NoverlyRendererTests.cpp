#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "RendererFixture.h"
#include "faces/NoverlyFace.h"
#include "kit/foundation/MainQueue.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/NoverlyRenderer.h"
#include "tests/support/HeldQueue.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

using CountingNoverly = tindrel::testing::DrawCounting<NoverlyRenderer>;
using Shown = tindrel::testing::Shown<CountingNoverly>;

}  // namespace

TEST(NoverlyRenderer, FirstGlowIsBuiltWhileDrawingAndLaterOnesEachCostOneExtraRedraw) {
    Shown shown(FixedClocks::utc(12, 0, 0), {1000, 800}, 2.0);
    NoverlyFace& face = shown.renderer->testing().face;
    ASSERT_TRUE(face.gradientKey());
    EXPECT_EQ(face.gradientKey()->px, 1280);
    EXPECT_EQ(face.gradientKey()->scalePct, 200) << "one face unit per point";
    EXPECT_EQ(shown.renderer->draws, 1);

    auto queue = std::make_shared<tindrel::testing::HeldQueue>();
    face.backgroundQueue = queue;
    // A minute on, the point has moved by pixels. (The fixture's clock
    // re-reads its fixed wall time after more than a minute.)
    shown.frameAfter(60);
    EXPECT_EQ(shown.renderer->draws, 2);
    ASSERT_EQ(queue->held.size(), 1u);
    EXPECT_FALSE(shown.renderer->needsDisplay());

    queue->runAll();
    kit::MainQueue::drain();
    EXPECT_TRUE(shown.renderer->needsDisplay());
    shown.renderer->displayIfNeeded();
    EXPECT_EQ(shown.renderer->draws, 3);
    EXPECT_EQ(face.gradientKey(),
              face.keyFor({1000, 800}, 2, FixedClocks::utc(12, 1, 0), shown.renderer->testing().faceContext));
}

TEST(NoverlyRenderer, OnlyFramesThatPaintDifferentlyAreDrawn) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800}, 1.0);
    EXPECT_EQ(shown.renderer->draws, 1);
    // The same moment again would paint the same pixels.
    shown.frameAfter(0);
    EXPECT_EQ(shown.renderer->draws, 1);
    // A second on, the point has crept 0.04 pixels: some ten 256ths.
    shown.frameAfter(1);
    EXPECT_EQ(shown.renderer->draws, 2);
    shown.frameAfter(1);
    EXPECT_EQ(shown.renderer->draws, 2);

    // Over a second of 60 Hz frames at scale 2 the point crosses a 256th of
    // a pixel, across or up, some 28 times: fewer draws than frames, but
    // still many.
    Shown sharp(FixedClocks::utc(10, 8, 42), {1000, 800}, 2.0);
    for (int i = 1; i <= 60; ++i) sharp.frameAfter(i * kFrame);
    EXPECT_GT(sharp.renderer->draws, 15);
    EXPECT_LT(sharp.renderer->draws, 45);

    // A new size is a new picture.
    sharp.host->setContentSize({900, 800});
    const int before = sharp.renderer->draws;
    sharp.frameAfter(60 * kFrame);
    EXPECT_EQ(sharp.renderer->draws, before + 1);
}

// While the glow stays, a frame redraws only the old and new square of the
// point; the picture kept that way is the whole picture of the moment, but
// for a level where Cairo cuts the disc's edge at the border of the part.
TEST(NoverlyRenderer, FramesDrawnWhereThePointMovedMatchWholeFrames) {
    struct Recording : NoverlyRenderer {
        using NoverlyRenderer::NoverlyRenderer;
        void draw(kit::Context& context, const kit::Rect& dirty) override {
            dirties.push_back(dirty);
            NoverlyRenderer::draw(context, dirty);
        }
        std::vector<kit::Rect> dirties;
    };
    // The same glow in both pictures: no dither.
    const NoverlyFace::NoiseFill saved = NoverlyFace::noiseFill;
    NoverlyFace::noiseFill = [](std::span<std::uint8_t> buffer) {
        std::fill(buffer.begin(), buffer.end(), 0);
    };
    const kit::Date at = FixedClocks::utc(10, 8, 42);
    const kit::Size size{300, 240};
    for (const double scale : {1.0, 2.0}) {
        tindrel::testing::Shown<Recording> shown(at, size, scale);
        shown.renderer->dirties.clear();
        int parts = 0, wholes = 0;
        for (int i = 1; i <= 40; ++i) {
            const double t = i * 0.5;
            shown.frameAfter(t);
            for (const kit::Rect& d : shown.renderer->dirties) {
                // A new glow, when the point crosses into another pixel, is drawn whole.
                if (d == shown.renderer->bounds()) {
                    ++wholes;
                    continue;
                }
                ++parts;
                EXPECT_LT(d.width() * d.height(), size.width * size.height / 50) << "second " << t;
            }
            shown.renderer->dirties.clear();
            if (i % 10 != 0) continue;
            tindrel::testing::Shown<Recording> whole(at, size, scale);
            whole.renderer->setNeedsDisplay();
            whole.frameAfter(t);
            const kit::Image kept = shown.host->snapshot(kit::RenderMode::model());
            const kit::Image fresh = whole.host->snapshot(kit::RenderMode::model());
            ASSERT_EQ(kept.width(), fresh.width());
            const double largest = tindrel::testing::largestChannelDifference(kept, fresh);
            EXPECT_LE(largest, 1.01 / 255) << "scale " << scale << ", second " << t;
        }
        EXPECT_GT(parts, 30) << "scale " << scale;
        EXPECT_LE(wholes, 3) << "scale " << scale;
    }
    NoverlyFace::noiseFill = saved;
}

TEST(NoverlyRenderer, DrawsTheCurrentThemeAtOnceWhileTheLayerBehindFades) {
    // The frame a quarter second in reads 18:00:00.0 and turns the theme.
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {400, 400}, 1.0, 100);
    EXPECT_NEAR(shown.host->snapshot(kit::RenderMode::model()).pixel(2, 2).red * 255, 241, 0.5);
    shown.frameAfter(0.25);
    const FaceContext context = shown.renderer->testing().faceContext;
    EXPECT_EQ(context.themeFrom, Theme::night);
    EXPECT_EQ(context.themeTo, Theme::night);
    EXPECT_EQ(context.sizing, FaceContext::Sizing::fixedPoints);
    EXPECT_TRUE(shown.renderer->testing().face.gradientKey()->isNight) << "the switch builds at once";
    const kit::Image image = shown.host->snapshot(kit::RenderMode::presented(shown.clocks.media));
    EXPECT_NEAR(image.pixel(2, 2).red * 255, 10, 0.5);
    // Beneath the drawing, the view layer's background is fading.
    EXPECT_TRUE(
        shown.renderer->layer()->isAnimating(kit::LayerProperty::backgroundColor, shown.clocks.media));
}

TEST(NoverlyRenderer, ABuildFinishingAfterTheViewIsGoneTouchesNothing) {
    auto queue = std::make_shared<tindrel::testing::HeldQueue>();
    {
        Shown shown(FixedClocks::utc(12, 0, 0), {300, 300}, 1.0);
        shown.renderer->testing().face.backgroundQueue = queue;
        shown.frameAfter(59);
        ASSERT_EQ(queue->held.size(), 1u);
        shown.host->setContentView(nullptr);
    }
    queue->runAll();
    kit::MainQueue::drain();
}

TEST(NoverlyRenderer, ABackgroundBuildOnThePoolReachesTheViewOnTheMainQueue) {
    // The real pool, so a thread checker sees the whole hand-over.
    Shown shown(FixedClocks::utc(9, 30, 0), {400, 300}, 2.0);
    NoverlyFace& face = shown.renderer->testing().face;
    shown.frameAfter(59);
    ASSERT_TRUE(face.pendingGradientKey());
    const NoverlyFace::GradientKey wanted = *face.pendingGradientKey();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (face.pendingGradientKey() && std::chrono::steady_clock::now() < deadline) {
        kit::MainQueue::drain();
        std::this_thread::yield();
    }
    EXPECT_EQ(face.gradientKey(), wanted);
    EXPECT_TRUE(shown.renderer->needsDisplay());
}

TEST(NoverlyRenderer, ZeroSizedViewDrawsNothing) {
    Shown shown(FixedClocks::utc(10, 8, 42), {0, 0});
    shown.frameAfter(kFrame);
    EXPECT_EQ(shown.renderer->draws, 0);
    EXPECT_FALSE(shown.renderer->layer()->contents());
}
