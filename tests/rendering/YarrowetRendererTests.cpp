/*
 * Checks the yarrowet clock renderer: what its bundle declares, how stored option texts choose the
 * simulation's cable and rim modes, and how a shown renderer steps, paints, rescales, fades
 * between themes and limits its redraws. Each test builds the renderer with fixed clocks, either
 * directly or inside a Shown host. The host's frameAfter moves media time to kRunningStart plus an
 * offset and fires one frame. Every case sets the options file and ClockOptions::backing before it
 * constructs the renderer whose modes it reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "RendererFixture.h"
#include "faces/Theme.h"
#include "kit/foundation/Files.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "rendering/renderers/YarrowetRenderer.h"
#include "tests/support/ScratchHome.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;
using tindrel::testing::kRunningStart;

namespace {

using Shown = tindrel::testing::ShownRunning<tindrel::testing::DrawCounting<YarrowetRenderer>>;
using Cable = YarrowetSim::CableMode;
using Rim = YarrowetSim::RimMode;

// Options come from a scratch options file (and a backing the test may
// install), never from the user's own; home and configuration folders point
// at scratch folders as well.
class YarrowetRendererTest : public ::testing::Test {
protected:
    // Stores the given JSON text as the scratch options file.
    void storeInFile(const std::string& json) { options.store(json); }

    tindrel::testing::ScratchHome home;
    tindrel::testing::ScratchOptions options;
};

}  // namespace

// The bundle and the registry must report the same options in the same order, rim then cable.
TEST_F(YarrowetRendererTest, BundleDeclaresRimThenCable) {
    EXPECT_EQ(std::string(YarrowetBundle::clockID), "yarrowet");
    // A ClockOption holds an id, a label, its choices as stored-text and label pairs, and the
    // stored text of the default.
    const ClockOption rim{"rim", "Rim", {{"frame", "Frame"}, {"circle", "Circle"}}, "frame"};
    const ClockOption cable{"cable",
                            "Cable",
                            {{"tensioned", "Tensioned"}, {"cut", "Cut"}, {"straight", "Straight"}},
                            "tensioned"};
    EXPECT_EQ(YarrowetBundle::rimOption(), rim);
    EXPECT_EQ(YarrowetBundle::cableOption(), cable);
    EXPECT_EQ(YarrowetBundle::options(), (std::vector<ClockOption>{rim, cable}));
    EXPECT_EQ(ClockBundleRegistry::options("yarrowet"), (std::vector<ClockOption>{rim, cable}));

    FixedClocks clocks;
    const auto a = ClockBundleRegistry::makeView("yarrowet", clocks.provider(FixedClocks::utc(12, 0, 0)));
    const auto b = YarrowetBundle::makeView(clocks.provider(FixedClocks::utc(12, 0, 0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<YarrowetRenderer>(a));
    EXPECT_TRUE(std::dynamic_pointer_cast<YarrowetRenderer>(b));
    // The two views are distinct objects, even though they were made for the same id and time.
    EXPECT_NE(a, b);
}

TEST_F(YarrowetRendererTest, ModesComeFromTheStoredTextsWhateverTheChoicesOrder) {
    const struct {
        std::optional<std::string> cable, rim;
        Cable expectedCable;
        Rim expectedRim;
    } cases[] = {
        {std::nullopt, std::nullopt, Cable::tensioned, Rim::frame},
        {"straight", "circle", Cable::straight, Rim::circle},
        {"cut", "frame", Cable::cut, Rim::frame},
        {"tensioned", "circle", Cable::tensioned, Rim::circle},
        // Labels and strays are not choices: the defaults.
        {"Straight", "Circle", Cable::tensioned, Rim::frame},
        {"", "square", Cable::tensioned, Rim::frame},
    };
    FixedClocks clocks;
    // Every case runs twice. The first run puts the values in a memory backing under
    // "yarrowet.<key>"; the second puts them only in the options file. The same texts must map to
    // the same modes from either store.
    for (const bool inBacking : {true, false}) {
        for (const auto& c : cases) {
            // Absent values print as "-" in failure messages.
            const std::string what = std::string(inBacking ? "backing " : "file ") + c.cable.value_or("-") +
                                     "/" + c.rim.value_or("-");
            auto backing = std::make_shared<tindrel::testing::MemoryBacking>();
            std::string json = "{\"yarrowet\":{";
            auto put = [&](const char* key, const std::optional<std::string>& value) {
                if (!value) return;
                if (inBacking) {
                    backing->values[std::string("yarrowet.") + key] = *value;
                } else {
                    // A comma is added only after an earlier key, so both values give
                    // {"yarrowet":{"cable":"straight","rim":"circle"}} and none gives
                    // {"yarrowet":{}}.
                    if (json.back() != '{') json += ",";
                    json += "\"" + std::string(key) + "\":\"" + *value + "\"";
                }
            };
            put("cable", c.cable);
            put("rim", c.rim);
            // The file is stored in backing runs too, with an empty yarrowet object, so the
            // previous case's file cannot supply a value.
            storeInFile(json + "}}");
            // File runs clear the backing the previous run installed.
            ClockOptions::backing = inBacking ? backing : nullptr;

            const YarrowetRenderer renderer(clocks.provider(FixedClocks::utc(12, 0, 0)));
            EXPECT_EQ(renderer.testing().face.sim().cable(), c.expectedCable) << what;
            EXPECT_EQ(renderer.testing().face.sim().rim(), c.expectedRim) << what;
        }
    }
    // A backing value that is no choice gives the default; the file is not asked.
    auto backing = std::make_shared<tindrel::testing::MemoryBacking>();
    backing->values["yarrowet.cable"] = "Cut";
    ClockOptions::backing = backing;
    storeInFile(R"({"yarrowet":{"cable":"cut","rim":"circle"}})");
    const YarrowetRenderer renderer(clocks.provider(FixedClocks::utc(12, 0, 0)));
    // The backing's "Cut" shadows the file's valid "cut" and falls back to tensioned. The rim has
    // no backing key, so it still comes from the file as circle.
    EXPECT_EQ(renderer.testing().face.sim().cable(), Cable::tensioned);
    EXPECT_EQ(renderer.testing().face.sim().rim(), Rim::circle);
}

TEST_F(YarrowetRendererTest, ZeroSizedViewDrawsNothingAndAsksForNoRedraws) {
    // A 0 by 0 content size gives the simulation zero width.
    Shown shown(FixedClocks::utc(10, 8, 42), {0, 0});
    EXPECT_EQ(shown.renderer->testing().face.sim().width(), 0);
    for (int i = 1; i <= 3; ++i) {
        shown.clocks.media = kRunningStart + i * kFrame;
        shown.host->fire(shown.clocks.media);
        // No frame asks for display, so displayIfNeeded has nothing to draw and the layer keeps no
        // contents.
        EXPECT_FALSE(shown.renderer->needsDisplay()) << i;
        shown.renderer->displayIfNeeded();
    }
    EXPECT_EQ(shown.renderer->draws, 0);
    EXPECT_FALSE(shown.renderer->layer()->contents());
    // Only the layer's own background shows.
    EXPECT_EQ(shown.renderer->layer()->backgroundColor(), Theme(Theme::day).background().cgColor());
}

TEST_F(YarrowetRendererTest, LaidOutItRedrawsEveryFrameAndStepsByMediaTime) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
    const YarrowetFace& face = shown.renderer->testing().face;
    EXPECT_EQ(face.sim().width(), 1000);
    EXPECT_EQ(face.sim().height(), 800);
    // lastStepAt stays 0 because the frame that ran before layout did not step the simulation.
    EXPECT_EQ(face.lastStepAt(), 0) << "the first frame came before the first layout";
    const int first = shown.renderer->draws;
    EXPECT_GE(first, 1);
    for (int i = 1; i <= 5; ++i) {
        // Each frame adds exactly one draw and records the frame's media time as the last step.
        shown.frameAfter(i * kFrame);
        EXPECT_EQ(shown.renderer->draws, first + i);
        EXPECT_EQ(face.lastStepAt(), kRunningStart + i * kFrame);
        // Time left over after whole fixed steps stays below one step, so it carries to the next
        // frame without building up.
        EXPECT_LT(face.accumulator(), YarrowetSim::fixedStep);
    }
    // Painted: the background at a corner, the knot in ink near the ten o'clock side.
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    const Theme day = Theme::day;
    // A tolerance of 1/255 allows one 8-bit level of rounding in the snapshot.
    EXPECT_NEAR(image.pixel(2, 2).red, day.background().red, 1.0 / 255);
    const kit::Color knot = image.pixel(int(face.sim().knotX()), int(face.sim().knotY()));
    EXPECT_NEAR(knot.red, day.foreground().red, 1.0 / 255);
    // A knot below half of 1000 by 800 on both axes lies in the upper-left quarter.
    EXPECT_LT(face.sim().knotX(), 500);
    EXPECT_LT(face.sim().knotY(), 400);
}

TEST_F(YarrowetRendererTest, AResizeRescalesTheSimulation) {
    Shown shown(FixedClocks::utc(10, 8, 42), {800, 600});
    shown.frameAfter(kFrame);
    // before is a copy, so it keeps the 800 by 600 state after the resize.
    const YarrowetSim before = shown.renderer->testing().face.sim();
    shown.host->setContentSize({400, 300});
    shown.frameAfter(2 * kFrame);
    const YarrowetSim& after = shown.renderer->testing().face.sim();
    EXPECT_EQ(after.width(), 400);
    EXPECT_EQ(after.height(), 300);
    // Roughly where the old knot was, scaled by half: not settled afresh.
    EXPECT_NEAR(after.knotX(), before.knotX() / 2, 1);
    EXPECT_NEAR(after.knotY(), before.knotY() / 2, 1);
}

TEST_F(YarrowetRendererTest, ThemeChangeFadesThePaintedGreysAlongASmoothstep) {
    // The frame a quarter second in reads 18:00:00.0 and turns the theme.
    Shown shown(FixedClocks::utc(17, 59, 59, 750'000'000), {300, 200});
    const Theme day = Theme::day, night = Theme::night;
    // The first theme is applied at once, with no fade.
    EXPECT_EQ(shown.renderer->testing().blendedTheme.background, day.background())
        << "the first theme comes at once";

    // kThemeFade pairs frame offsets with fade progress. fadedGrey gives the expected red channel
    // for that progress. Both the blended greys, to 1e-12, and the painted pixel at (1,1), to one
    // 8-bit level, must match it.
    for (const auto& f : tindrel::testing::kThemeFade) {
        shown.frameAfter(f.after);
        const YarrowetRenderer::Greys greys = shown.renderer->testing().blendedTheme;
        const double background = tindrel::testing::fadedGrey(&Theme::background, f.progress);
        const double ink = tindrel::testing::fadedGrey(&Theme::foreground, f.progress);
        EXPECT_NEAR(greys.background.red, background, 1e-12) << f.after;
        EXPECT_NEAR(greys.foreground.red, ink, 1e-12) << f.after;
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        EXPECT_NEAR(image.pixel(1, 1).red, background, 1.0 / 255) << f.after;
    }
    // The layer beneath takes the night background too (with the fade's own timing).
    EXPECT_EQ(shown.renderer->layer()->backgroundColor(), night.background().cgColor());
}

// Each frame redraws only part of the picture, yet the layer must always equal a full fresh paint.
// This is checked at scale 1 and at scale 2.
TEST_F(YarrowetRendererTest, RedrawingOnlyWhereTheCablesWereAndAreGivesTheWholePicture) {
    const struct {
        kit::Size size;
        double scale;
    } cases[] = {{{640, 480}, 1}, {{500, 300}, 2}};
    for (const auto& c : cases) {
        // Through the first theme's half-second, then on its own.
        tindrel::testing::ShownRunning<YarrowetRenderer> shown(FixedClocks::utc(10, 8, 42), c.size, c.scale);
        // The share of the host's picture a frame redraws and sends: what
        // the view said it changed.
        const auto frameAfter = [&](double seconds) {
            shown.frameAfter(seconds);
            // The share is the drawn area over the host's whole pixel area. For example, 500 by
            // 300 at scale 2 gives 600000 pixels.
            return double(shown.host->drawFrame(shown.clocks.media).area()) /
                   (c.size.width * c.size.height * c.scale * c.scale);
        };
        const auto drawnWhole = [&] {
            const YarrowetRenderer::Testing t = shown.renderer->testing();
            kit::BitmapContext whole(c.size, c.scale);
            // The face is painted over its full bounds into a new bitmap at the same scale. The
            // layer's contents must then differ from it by zero in every channel.
            t.face.paint(whole, {0, 0, c.size.width, c.size.height}, std::nullopt, t.blendedTheme.background,
                         t.blendedTheme.foreground);
            return tindrel::testing::largestChannelDifference(*shown.renderer->layer()->contents(),
                                                              whole.makeImage()) == 0;
        };
        for (int i = 1; i <= 50; ++i) {
            const double share = frameAfter(i * kFrame);
            ASSERT_TRUE(drawnWhole()) << c.size.width << " at " << c.scale << ", frame " << i;
            // After 40 frames the first theme's fade is long over. From then on a frame must
            // redraw under 60% of the picture.
            if (i > 40) {
                EXPECT_LT(share, 0.6) << "frame " << i;
            }
        }
        // Five hours on the bundle settles afresh; then frames a quarter of a
        // second apart, each as many steps as a frame takes, swing the cables
        // out of tiles they held a frame before.
        int partial = 0;
        for (int i = 0; i < 12; ++i) {
            // A share below 1 counts as a partial redraw; the bool adds 0 or 1.
            partial += frameAfter(5 * 3600 + i * 0.25) < 1;
            ASSERT_TRUE(drawnWhole()) << c.size.width << " at " << c.scale << ", after the jump, frame " << i;
        }
        // More than 6 of the 12 frames after the jump must be partial.
        EXPECT_GT(partial, 6) << c.size.width << " at " << c.scale;
    }
}
