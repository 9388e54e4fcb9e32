/*
 * Tests OstrevelRenderer, which shows the time as twelve columns of bordered block layers under
 * one clock layer, column i holding i + 1 blocks. Due blocks take the theme's ink as background,
 * and the others have none. Each test builds a view at a fixed UTC time through the ShownRunning
 * fixture and reads the blocks through testing(). frameAfter steps the clocks to a number of
 * seconds after the start, as the 05:30:00.0 comments show. The tests check layout, filled counts,
 * the 0.3 s fades when a count changes, recolouring on a theme change, and frames on views too
 * small for the layout.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "RendererFixture.h"
#include "faces/OstrevelFace.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/OstrevelRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

// block(column, index) returns the layer at that position; index runs from 0 to column, and
// out-of-range values are not checked.
struct Shown : tindrel::testing::ShownRunning<OstrevelRenderer> {
    using ShownRunning::ShownRunning;

    const kit::Layer& block(int column, int index) const {
        return *renderer->testing().columnBlocks[column][index];
    }
};

// Compares each edge with a 1e-9 tolerance, because frames are built from divisions such as 922/12
// that are not exact in floating point.
void expectRect(const kit::Rect& actual, const kit::Rect& expected, const std::string& label) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9) << label;
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9) << label;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << label;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << label;
}

// The theme's foreground as a colour value, used both for every border and for filled backgrounds.
kit::Color ink(Theme theme) {
    return theme.foreground().cgColor();
}

}  // namespace

// 1 + 2 + ... + 12 = 78 blocks, each a direct sublayer of the clock layer with a 1-point border.
// The clock layer itself hangs from the view's own layer.
TEST(OstrevelRenderer, BuildsTwelveColumnsOfSeventyEightBlocks) {
    Shown shown(FixedClocks::utc(5, 30, 1), {1000, 800});
    ASSERT_EQ(shown.renderer->testing().columnBlocks.size(), 12u);
    int blocks = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(shown.renderer->testing().columnBlocks[i].size(), std::size_t(i + 1));
        for (const auto& block : shown.renderer->testing().columnBlocks[i]) {
            EXPECT_EQ(block->superlayer().get(), &shown.renderer->testing().clockLayer);
            EXPECT_EQ(block->borderWidth(), 1);
            ++blocks;
        }
    }
    EXPECT_EQ(blocks, 78);
    EXPECT_EQ(shown.renderer->testing().clockLayer.superlayer(), shown.renderer->layer());
}

// On a 1000 x 800 view the gap is round(6.4) = 6 and the columns
// (1000 - 12 - 66) / 12 = 76.83 wide; each column's blocks share its height.
TEST(OstrevelRenderer, LayoutOfAThousandByEightHundredView) {
    Shown shown(FixedClocks::utc(5, 30, 1), {1000, 800});
    expectRect(shown.renderer->testing().clockLayer.frame(), {0, 0, 1000, 800}, "clock layer");
    // 12 is the two 6-point margins and 66 the eleven 6-point gaps between columns, so each column
    // is 922/12 wide. A column's height inside the margins is 788, less its own gaps between
    // blocks: column 5 has six blocks and five gaps, so (788 - 30) / 6 = 758/6. Column 11 has
    // 722/12 per block, and its last block ends at 800 - 6 = 794.
    const double cw = 922.0 / 12;
    const struct {
        int column, block;
        kit::Rect frame;
    } cases[] = {
        {0, 0, {6, 6, cw, 788}},
        {5, 2, {6 + 5 * (cw + 6), 6 + 2 * (758 / 6.0 + 6), cw, 758 / 6.0}},
        {11, 0, {6 + 11 * (cw + 6), 6, cw, 722 / 12.0}},
        {11, 11, {6 + 11 * (cw + 6), 794 - 722 / 12.0, cw, 722 / 12.0}},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.column) + "/" + std::to_string(c.block);
        expectRect(shown.block(c.column, c.block).frame(), c.frame, label);
        EXPECT_NEAR(shown.block(c.column, c.block).cornerRadius(), 1.8, 1e-12) << label;
    }
}

TEST(OstrevelRenderer, FilledCountsAtFixtureTimes) {
    const struct {
        const char* name;
        kit::Date date;
        std::array<int, 12> counts;
    } cases[] = {
        {"05:30", FixedClocks::utc(5, 30, 0), {1, 2, 3, 4, 5, 3, 0, 0, 0, 0, 0, 0}},
        {"hour 0 shows column 0 empty", FixedClocks::utc(0, 59, 59), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"it fills at 01:00", FixedClocks::utc(13, 0, 0), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"11:59:59", FixedClocks::utc(11, 59, 59), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}},
        {"12:00 empties the board", FixedClocks::utc(12, 0, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"22:08:42", FixedClocks::utc(22, 8, 42), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 0}},
    };
    for (const auto& c : cases) {
        Shown shown(c.date, {600, 400});
        EXPECT_EQ(shown.renderer->testing().lastFilledCounts, c.counts) << c.name;
        // The expected ink comes from the theme for the date's hour in the current calendar, so it
        // changes with the fixture time.
        const kit::Color filled = ink(ThemeProvider::theme(kit::Calendar::current().hour(c.date)));
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j <= i; ++j) {
                const std::optional<kit::Color> expected =
                    j < c.counts[i] ? std::optional<kit::Color>(filled) : std::nullopt;
                EXPECT_EQ(shown.block(i, j).backgroundColor(), expected) << c.name << ": " << i << "/" << j;
                EXPECT_EQ(shown.block(i, j).borderColor(), filled) << c.name;
            }
    }
}

// A block fades in over 0.3 s on the base view's timing when it becomes due.
TEST(OstrevelRenderer, ANewBlockFadesInOverAThirdOfASecond) {
    // The view starts half a second before 05:30. By 0.4 s the fades of the first tick have ended,
    // and column 5 still counts 2.
    Shown shown(FixedClocks::utc(5, 29, 59, 500'000'000), {600, 400});
    shown.frameAfter(0.4);  // the first tick's own fade-ins are over
    EXPECT_EQ(shown.renderer->testing().lastFilledCounts[5], 2);
    EXPECT_FALSE(shown.block(5, 2).backgroundColor());

    shown.frameAfter(0.5);  // 05:30:00.0
    EXPECT_EQ(shown.renderer->testing().lastFilledCounts[5], 3);
    const kit::Layer& due = shown.block(5, 2);
    // The model colour is the ink at once, and only the presented alpha fades in. At 05:30 the
    // theme is night.
    EXPECT_EQ(due.backgroundColor(), ink(Theme::night));
    const double began = shown.clocks.media;
    const struct {
        double after, shown;
    } fade[] = {{0, 0}, {0.15, DisplayLinkView::themeFadeTiming().valueAt(0.5)}, {0.3 - 1e-9, 1}};
    for (const auto& f : fade) {
        const std::optional<kit::Color> c =
            due.presentedColor(kit::LayerProperty::backgroundColor, began + f.after);
        ASSERT_TRUE(c);
        EXPECT_NEAR(c->alpha, f.shown, 1e-6) << f.after;
    }
    EXPECT_FALSE(due.isAnimating(kit::LayerProperty::backgroundColor, began + 0.3 + 1e-6));
    // The columns that did not change are left alone.
    EXPECT_FALSE(shown.block(4, 0).isAnimating(kit::LayerProperty::backgroundColor, began + 0.1));
    EXPECT_FALSE(shown.block(5, 1).isAnimating(kit::LayerProperty::backgroundColor, began + 0.1));
}

TEST(OstrevelRenderer, TheTurnOfTheCycleEmptiesEveryColumnInOneFade) {
    // 11:59:59.5 plus 0.5 s reaches 12:00:00.0, where every count drops to 0. Block 11/11 was the
    // only unfilled block, since column 11 stood at 11 of 12, so it has nothing to fade.
    Shown shown(FixedClocks::utc(11, 59, 59, 500'000'000), {600, 400});
    shown.frameAfter(0.4);
    EXPECT_EQ(shown.renderer->testing().lastFilledCounts[11], 11);
    shown.frameAfter(0.5);  // 12:00:00.0
    const double began = shown.clocks.media;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(shown.renderer->testing().lastFilledCounts[i], 0);
        for (int j = 0; j <= i; ++j) {
            const kit::Layer& block = shown.block(i, j);
            EXPECT_FALSE(block.backgroundColor());
            // All but the last block of the last column were filled, and fade out together.
            const bool wasFilled = !(i == 11 && j == 11);
            EXPECT_EQ(block.isAnimating(kit::LayerProperty::backgroundColor, began + 0.2), wasFilled)
                << i << "/" << j;
        }
    }
}

// A tick that changes no count starts no animation.
TEST(OstrevelRenderer, TicksWithinABlockTouchNothing) {
    // At 05:31:00, column 5 needs 10 minutes per block (60 / 6), so a second of frames after 0.4 s
    // changes no count. Every block therefore has no animations, including the startup fades.
    Shown shown(FixedClocks::utc(5, 31, 0), {600, 400});
    for (int i = 1; i <= 60; ++i) shown.frameAfter(0.4 + i * kFrame);
    for (const auto& column : shown.renderer->testing().columnBlocks)
        for (const auto& block : column) EXPECT_FALSE(block->hasAnimations());
}

TEST(OstrevelRenderer, ThemeRecoloursBordersAndFilledBlocks) {
    // Off screen, before any tick: borders take the ink, backgrounds stay unset.
    FixedClocks clocks;
    // With no host and no tick, primeTheme recolours the borders and the view background, but no
    // counts are computed yet, so no block gets a background.
    auto renderer = std::make_shared<OstrevelRenderer>(clocks.provider(FixedClocks::utc(22, 0, 0)));
    renderer->primeTheme(Theme::night);
    EXPECT_EQ(renderer->layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    for (const auto& column : renderer->testing().columnBlocks)
        for (const auto& block : column) {
            EXPECT_EQ(block->borderColor(), ink(Theme::night));
            EXPECT_FALSE(block->backgroundColor());
        }

    // Shown through the evening turn: the filled blocks follow the ink.
    Shown shown(FixedClocks::utc(17, 59, 59, 900'000'000), {600, 400});
    shown.frameAfter(0.1);
    EXPECT_EQ(shown.renderer->currentTheme(), Theme::night);
    // At 18:00 columns 0 to 5 are full and column 6 is empty. Block 4/4 is filled in the new ink,
    // and block 6/0 has only a border, whose colour is still fading 0.4 s later.
    EXPECT_EQ(shown.block(4, 4).backgroundColor(), ink(Theme::night));
    EXPECT_EQ(shown.block(6, 0).borderColor(), ink(Theme::night));
    EXPECT_FALSE(shown.block(6, 0).backgroundColor());
    EXPECT_TRUE(shown.block(6, 0).isAnimating(kit::LayerProperty::borderColor, shown.clocks.media + 0.4));
}

// On a tiny view the column width and block height go negative; the layers
// take such frames standardised, and the tree still draws.
TEST(OstrevelRenderer, TinyViewsTakeNegativeFrames) {
    const kit::Size sizes[] = {{10, 10}, {13, 800}, {1, 1}, {1000, 3}};
    for (const kit::Size size : sizes) {
        Shown shown(FixedClocks::utc(5, 30, 1), size, 2);
        const kit::Rect area(0, 0, size.width, size.height);
        // The expected rect comes from the face's own geometry with a day, fixed-points context.
        // It may have a negative width or height, which the layer frame holds in standardised
        // form.
        const OstrevelFace::Geometry g = OstrevelFace::geometry(
            area, FaceContext(Theme::day, false, FaceContext::Sizing::fixedPoints, 0, std::nullopt));
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j <= i; ++j) {
                const kit::Rect wanted = OstrevelFace::blockRect(g, area, i, j);
                const kit::Rect frame = shown.block(i, j).frame();
                EXPECT_GE(frame.size.width, 0) << size.width;
                EXPECT_GE(frame.size.height, 0) << size.width;
                expectRect(frame, wanted.standardized(),
                           std::to_string(size.width) + " " + std::to_string(i));
            }
        const kit::Image image = shown.host->snapshot(kit::RenderMode::presented(shown.clocks.media));
        // The snapshot is taken at scale 2, so it is twice the view's width in pixels even when
        // the blocks have collapsed.
        EXPECT_EQ(image.width(), int(2 * size.width));
    }
    Shown empty(FixedClocks::utc(5, 30, 1), {0, 0});
    EXPECT_TRUE(empty.host->snapshot(kit::RenderMode::model()).isEmpty());
    // 10 - 12 - 66 is below zero, so a 10-point area already gives a negative column width.
    EXPECT_LT(
        OstrevelFace::geometry(
            {0, 0, 10, 10}, FaceContext(Theme::day, false, FaceContext::Sizing::fixedPoints, 0, std::nullopt))
            .columnWidth,
        0);
}
