/*
 * Tests a clock face that draws twelve columns of rounded blocks, where column t holds t+1 blocks
 * and fills as the hours and minutes pass. Each test first checks the pure pieces: the board's
 * geometry, per-block rectangles and shapes, and the fill levels computed from a date. Then it
 * checks that drawing a Picture shows those levels in the theme's greys. The fixture helpers
 * `settled`, `fading`, `Picture`, `kLevel` and the grey accessors supply the contexts and the
 * pixel reads. A fill level is 0 for an outline, 1 for solid, and in between while a block fades
 * over 0.3 s.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FaceFixture.h"
#include "faces/OstrevelFace.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// The expected levels of a column whose n blocks are all solid. It has the same nested shape as
// one column of `fills`.
std::vector<double> full(int n) {
    return std::vector<double>(n, 1.0);
}

// The centre of block `block` of `column` on a 1000 x 800 canvas at fixed points.
kit::Point blockCentre(int column, int block) {
    // Always the 1000 x 800 fixed-unit day geometry, so these centres hold only for pictures drawn
    // at that size and context.
    const OstrevelFace::Geometry g = OstrevelFace::geometry({0, 0, 1000, 800}, settled(Theme::day, kFixed));
    const kit::Rect r = OstrevelFace::blockRect(g, {0, 0, 1000, 800}, column, block);
    return r.center();
}

}  // namespace

TEST(OstrevelFace, Geometry) {
    const struct {
        kit::Size size;
        FaceContext context;
        OstrevelFace::Geometry expected;
    } cases[] = {
        {{1000, 800}, settled(Theme::day, kFixed), {6, 922.0 / 12, 788, 1.8, 1}},
        {{1000, 800}, settled(Theme::day, kFixed, 2.5), {6, 922.0 / 12, 788, 1.8, 2.5}},
        // u = 1 here too, and half on a canvas half the size: the gap stays six units.
        {{1000, 800}, settled(Theme::day, kProportional), {6, 922.0 / 12, 788, 1.8, 1}},
        {{500, 400}, settled(Theme::day, kProportional), {3, 461.0 / 12, 394, 0.9, 0.5}},
        {{500, 400}, settled(Theme::day, kProportional, 2), {3, 461.0 / 12, 394, 0.9, 2}},
        // round(0.4) is 0: the gap is held at one unit.
        {{100, 50}, settled(Theme::day, kFixed), {1, 87.0 / 12, 48, 0.3, 1}},
        {{10, 10}, settled(Theme::day, kFixed), {1, -3.0 / 12, 8, 0.3, 1}},
    };
    // All cases fit columnWidth = (width − 13 gaps) / 12 and innerHeight = height − 2 gaps, and a
    // corner radius of 0.3 gaps. For example, 1000 wide with gap 6 gives (1000 − 78) / 12 =
    // 922/12, and 800 − 12 = 788. A 10-wide canvas gives a negative width of −3/12.
    for (const auto& c : cases) {
        const OstrevelFace::Geometry g =
            OstrevelFace::geometry({0, 0, c.size.width, c.size.height}, c.context);
        EXPECT_NEAR(g.gap, c.expected.gap, 1e-9) << c.size.width;
        EXPECT_NEAR(g.columnWidth, c.expected.columnWidth, 1e-9) << c.size.width;
        EXPECT_NEAR(g.innerHeight, c.expected.innerHeight, 1e-9) << c.size.width;
        EXPECT_NEAR(g.cornerRadius, c.expected.cornerRadius, 1e-9) << c.size.width;
        EXPECT_NEAR(g.lineWidth, c.expected.lineWidth, 1e-9) << c.size.width;
    }

    const OstrevelFace::Geometry g = OstrevelFace::geometry({0, 0, 1000, 800}, settled(Theme::day, kFixed));
    // Column 5 has six blocks sharing 788 less five gaps. Block 2 starts two block-plus-gap steps
    // below the top margin.
    const kit::Rect r = OstrevelFace::blockRect(g, {0, 0, 1000, 800}, 5, 2);
    EXPECT_NEAR(r.minX(), 6 + 5 * (922.0 / 12 + 6), 1e-9);
    EXPECT_NEAR(r.height(), (788 - 5 * 6) / 6.0, 1e-9);
    EXPECT_NEAR(r.minY(), 6 + 2 * ((788 - 5 * 6) / 6.0 + 6), 1e-9);
    // Each column's blocks and gaps fill the inner height exactly.
    for (int column = 0; column < 12; ++column)
        EXPECT_NEAR(OstrevelFace::blockRect(g, {0, 0, 1000, 800}, column, column).maxY(), 794, 1e-9);
}

// A block due 0.15 s ago is halfway through its 0.3 s ease in. One 0.1 s into the noon fade-out
// has a third of its ease gone.
TEST(OstrevelFace, Fills) {
    const double fadedIn = ThemeFade::ease(0.5);            // 0.15 s of 0.3
    const double fadingOut = 1 - ThemeFade::ease(1 / 3.0);  // 0.1 s of 0.3
    EXPECT_NEAR(fadedIn, 0.80, 0.005);
    EXPECT_NEAR(fadingOut, 0.42, 0.005);
    std::vector<std::vector<double>> afterNoon;
    for (int t = 0; t < 12; ++t) afterNoon.push_back(std::vector<double>(t + 1, fadingOut));
    // The last block of column 11 would fall due only at the wrap to 12:00, so it is never solid
    // and has nothing to fade.
    afterNoon[11][11] = 0;  // never counted, never fades

    // At 05:30 column 5 has six ten-minute blocks, and three are due. So the current hour's column
    // has its blocks split evenly over the hour, and earlier columns are solid.
    const struct {
        const char* name;
        kit::Date date;
        bool wristDown;
        std::vector<std::vector<double>> expected;  // the first columns; the rest are empty
    } cases[] = {
        {"05:30:01", at(5, 30, 1), false, {full(1), full(2), full(3), full(4), full(5), {1, 1, 1, 0, 0, 0}}},
        {"a block due 0.15 s ago",
         at(5, 30, 0, 150'000'000),
         false,
         {full(1), full(2), full(3), full(4), full(5), {1, 1, fadedIn, 0, 0, 0}}},
        {"0.3 s after it is due it is solid",
         at(5, 30, 0, 300'000'000),
         false,
         {full(1), full(2), full(3), full(4), full(5), {1, 1, 1, 0, 0, 0}}},
        {"wrist down, no fades",
         at(5, 30, 0, 150'000'000),
         true,
         {full(1), full(2), full(3), full(4), full(5), {1, 1, 1, 0, 0, 0}}},
        {"wrist down, whole minutes",
         at(5, 29, 59, 999'000'000),
         true,
         {full(1), full(2), full(3), full(4), full(5), {1, 1, 0, 0, 0, 0}}},
        {"hour 0 shows column 0 empty", at(0, 59, 59), false, {{0}}},
        {"it fills at 01:00", at(1, 0, 0, 500'000'000), false, {full(1), {0, 0}}},
        {"11:59:59",
         at(11, 59, 59),
         false,
         {full(1),
          full(2),
          full(3),
          full(4),
          full(5),
          full(6),
          full(7),
          full(8),
          full(9),
          full(10),
          full(11),
          {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}}},
        {"12:00:00.1 the finished cycle fades out", at(12, 0, 0, 100'000'000), false, afterNoon},
        {"12:00:00.3 only outlines", at(12, 0, 0, 300'000'000), false, {}},
        {"midnight as noon", at(0, 0, 0, 100'000'000), false, afterNoon},
    };
    for (const auto& c : cases) {
        // Twelve columns are always returned, with t+1 levels each, even where every level is 0.
        const auto levels = OstrevelFace::fills(c.date, c.wristDown, utc());
        ASSERT_EQ(levels.size(), 12u);
        for (int t = 0; t < 12; ++t) {
            ASSERT_EQ(levels[t].size(), std::size_t(t + 1));
            for (int i = 0; i <= t; ++i) {
                // Columns past the listed ones are expected to be all zero, which keeps the cases
                // short.
                const double expected = t < int(c.expected.size()) ? c.expected[t][i] : 0;
                EXPECT_NEAR(levels[t][i], expected, 1e-6) << c.name << ": column " << t << " block " << i;
                // With the wrist down no level may sit between states. A block then appears only
                // once its minute has wholly arrived, as 05:29:59.999 shows.
                if (c.wristDown) {
                    EXPECT_TRUE(levels[t][i] == 0 || levels[t][i] == 1) << c.name;
                }
            }
        }
    }
}

TEST(OstrevelFace, DrawsSolidOutlinedAndFadingBlocks) {
    OstrevelFace face;
    const double background = backgroundGrey(Theme::day), ink = inkGrey(Theme::day);
    // 05:30:01 fixed day: columns 0–4 solid, and column 5 has blocks 0–2 solid with 3–5 outlined.
    const Picture settledBoard(face, {1000, 800}, at(5, 30, 1), settled(Theme::day, kFixed));
    EXPECT_NEAR(settledBoard.grey(1, 1), background, kLevel);  // the margin
    EXPECT_NEAR(settledBoard.grey(blockCentre(0, 0).x, 400), ink, kLevel);
    EXPECT_NEAR(settledBoard.grey(blockCentre(5, 2).x, blockCentre(5, 2).y), ink, kLevel);
    // An empty block is an outline one line wide: its bottom edge is y = 403.
    const kit::Point empty = blockCentre(5, 3);
    EXPECT_NEAR(settledBoard.grey(empty.x, empty.y), background, kLevel);
    EXPECT_NEAR(settledBoard.grey(empty.x, 403.5), ink, kLevel);
    EXPECT_NEAR(settledBoard.grey(empty.x, 404.5), background, kLevel);
    // The gap between two blocks is background.
    EXPECT_NEAR(settledBoard.grey(empty.x, 400), background, kLevel);

    // The same board 0.15 s after block 2 of column 5 fell due. Its fill is drawn at the eased
    // level, between background and ink.
    const Picture fadingBoard(face, {1000, 800}, at(5, 30, 0, 150'000'000), settled(Theme::day, kFixed));
    const kit::Point due = blockCentre(5, 2);
    // Within two levels: the fill's alpha is rounded to 8 bits before it is composited.
    EXPECT_NEAR(fadingBoard.grey(due.x, due.y), background + (ink - background) * ThemeFade::ease(0.5),
                2 * kLevel);
}

TEST(OstrevelFace, ColoursByThemeAndInTheFade) {
    OstrevelFace face;
    const kit::Point solid = blockCentre(0, 0);
    const struct {
        FaceContext context;
        double background, ink;
    } cases[] = {
        {settled(Theme::day, kFixed), 241 / 255.0, 26 / 255.0},
        {settled(Theme::night, kFixed), 10 / 255.0, 1.0},
        {fading(Theme::day, Theme::night, 0.25, kFixed), (241 + (10 - 241) * 0.25) / 255,
         (26 + (255 - 26) * 0.25) / 255},
    };
    for (const auto& c : cases) {
        const Picture picture(face, {1000, 800}, at(5, 30, 1), c.context);
        EXPECT_NEAR(picture.grey(1, 1), c.background, kLevel);
        EXPECT_NEAR(picture.grey(solid.x, solid.y), c.ink, kLevel);
    }
}

TEST(OstrevelFace, UncoveredRectangle) {
    OstrevelFace face;
    auto within = [](std::optional<kit::Rect> uncovered) {
        return FaceContext(Theme::day, false, kFixed, 0, uncovered);
    };
    const Picture whole(face, {1000, 800}, at(5, 30, 1), within(std::nullopt));
    // A rectangle wholly off the canvas leaves the picture exactly as with no rectangle.
    const Picture outside(face, {1000, 800}, at(5, 30, 1), within(kit::Rect(2000, 2000, 100, 100)));
    EXPECT_TRUE(outside.sameAs(whole));

    // Inside the canvas it confines the board: gap round(2.4) = 2, columns 31.17 wide from x = 102.
    const Picture inside(face, {1000, 800}, at(5, 30, 1), within(kit::Rect(100, 100, 400, 300)));
    EXPECT_NEAR(inside.grey(50, 50), backgroundGrey(Theme::day), kLevel);
    EXPECT_NEAR(inside.grey(blockCentre(0, 0).x, 450), backgroundGrey(Theme::day), kLevel);
    EXPECT_NEAR(inside.grey(117, 250), inkGrey(Theme::day), kLevel);
    EXPECT_NEAR(inside.grey(600, 250), backgroundGrey(Theme::day), kLevel);
}

// With a hairline thicker than the corner radius, the inner edge's radius
// goes negative; the inner edge is then square and the block stays hollow.
TEST(OstrevelFace, HairlineThickerThanTheCornerKeepsBlocksHollow) {
    // A radius of zero or below gives a plain rectangle, and only a positive radius rounds the
    // corners.
    EXPECT_EQ(OstrevelFace::blockShape({1, 2, 3, 4}, -0.775), kit::Path::rect({1, 2, 3, 4}));
    EXPECT_EQ(OstrevelFace::blockShape({1, 2, 3, 4}, 0), kit::Path::rect({1, 2, 3, 4}));
    EXPECT_EQ(OstrevelFace::blockShape({1, 2, 3, 4}, 0.5), kit::Path::roundedRect({1, 2, 3, 4}, 0.5, 0.5));

    // 120 x 100: u = 0.125, gap 0.75, corner 0.225, line 1; column 0 runs
    // from x = 0.75, its inner edge from 1.75.
    OstrevelFace face;
    const FaceContext context = settled(Theme::day, kProportional, 1);
    const OstrevelFace::Geometry g = OstrevelFace::geometry({0, 0, 120, 100}, context);
    EXPECT_LT(g.cornerRadius - g.lineWidth, 0);
    // At 00:00:01 the midnight fade-out is over, so every block is an outline. Probes at 1.1 and
    // 1.6 fall in column 0's outline (0.75 to 1.75), 5 falls in its hollow, and 0.3 falls in the
    // margin.
    const Picture picture(face, {120, 100}, at(0, 0, 1), context, 4);
    EXPECT_NEAR(picture.grey(1.1, 50), inkGrey(Theme::day), kLevel);
    EXPECT_NEAR(picture.grey(1.6, 50), inkGrey(Theme::day), kLevel);
    EXPECT_NEAR(picture.grey(5, 50), backgroundGrey(Theme::day), kLevel);
    EXPECT_NEAR(picture.grey(0.3, 50), backgroundGrey(Theme::day), kLevel);
}

TEST(OstrevelFace, DegenerateCanvasesDrawTheBackgroundAtMost) {
    OstrevelFace face;
    // The shared fixture check is run first. The fixed-unit 10-point case below adds the one where
    // the geometry itself goes negative.
    expectDegenerateCanvasesDrawTheBackgroundAtMost(face, at(5, 30, 1));
    // At fixed points a 10-point canvas leaves the columns a negative width: no board at all.
    const Picture narrow(face, {10, 10}, at(5, 30, 1), settled(Theme::day, kFixed));
    EXPECT_TRUE(nothingButBackground(narrow.bitmap(), backgroundGrey(Theme::day)));
}
