/*
 * Tests the Fennick face's geometry and drawing: measures and a grid chosen by the view's shape,
 * hour cells running clockwise round the grid's border with a band of three cells inside, the
 * band's texts for a time or a date, and the half-second handoff of the lit hour. Drawing tests
 * probe pixels of a 1000 by 800 bitmap at scale 1 for the theme's colours, the digits' size and
 * place, and the uncovered region. Colours are compared per channel within 1.5 levels, and dark
 * pixels are gathered in boxes given in y-up points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FaceFixture.h"
#include "faces/FennickFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"

using namespace tindrel;
using tindrel::testing::at;
using tindrel::testing::utc;
using tindrel::testing::utcDate;
using Grid = FennickFace::Grid;
using Cell = FennickFace::Cell;

namespace {

// Proportional sizing and no hairline; `reduced` and `uncovered` are passed straight to the
// context.
FaceContext plain(Theme theme, bool reduced = false, std::optional<kit::Rect> uncovered = std::nullopt) {
    return FaceContext(theme, reduced, FaceContext::Sizing::proportional, 0, uncovered);
}

// The border cells of a grid, clockwise from the top-left corner.
std::vector<Cell> borderClockwise(const Grid& g) {
    std::vector<Cell> cells;
    for (int c = 0; c < g.cols; ++c) cells.push_back({c, 0});
    for (int r = 1; r < g.rows; ++r) cells.push_back({g.cols - 1, r});
    for (int c = g.cols - 2; c >= 0; --c) cells.push_back({c, g.rows - 1});
    for (int r = g.rows - 2; r >= 1; --r) cells.push_back({0, r});
    return cells;
}

kit::Color fromTheme(const Theme::Color& c) {
    return c.cgColor();
}

// Alpha is not compared.
void expectColor(const kit::Color& actual, const kit::Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.red, expected.red, 1.5 / 255) << what;
    EXPECT_NEAR(actual.green, expected.green, 1.5 / 255) << what;
    EXPECT_NEAR(actual.blue, expected.blue, 1.5 / 255) << what;
}

// Pixels darker than the day background inside a box given in y-up points.
struct Ink {
    int count = 0;
    double top = 1e9, bottom = -1e9, left = 1e9, right = -1e9;  // y-up
};
// Expects a scale of 1, so points and pixels coincide; y runs up from the box's bottom and is
// turned into a row counted from the top. A pixel is ink when its red channel is at most 0.5. top
// and bottom receive top-down row indices; the tests use only bottom − top, which is the ink's
// height either way.
Ink inkIn(const kit::BitmapContext& context, const kit::Rect& box, double height) {
    Ink ink;
    for (int y = int(box.minY()); y < int(box.maxY()); ++y)
        for (int x = int(box.minX()); x < int(box.maxX()); ++x) {
            const int row = int(height) - 1 - y;
            if (context.pixel(x, row).red > 0.5) continue;
            ++ink.count;
            ink.top = std::min(ink.top, double(row));
            ink.bottom = std::max(ink.bottom, double(row + 1));
            ink.left = std::min(ink.left, double(x));
            ink.right = std::max(ink.right, double(x + 1));
        }
    return ink;
}

}  // namespace

TEST(FennickFace, OneThousandByEightHundredPlacesDotsAndBandAsDesigned) {
    // The expected numbers for this size: unit 53.333…, margin 80, dot 15.238….
    const FennickFace::Measures m = FennickFace::measures({1000, 800});
    EXPECT_NEAR(m.unit, 53.333333, 1e-5);
    EXPECT_NEAR(m.margin, 80, 1e-9);
    EXPECT_NEAR(m.dot, 15.238095, 1e-5);

    const Grid& grid = Grid::fitting({1000, 800});
    EXPECT_EQ(&grid, &Grid::landscape());
    // Cell centres fall on the view inset by the margin: columns at 80 + 210·k and rows at 80 +
    // 320·k, so twelve, in the top row's middle, is at (500, 720).
    const kit::Rect view{0, 0, 1000, 800};
    const struct {
        Cell cell;
        double x, y;
    } cases[] = {
        {grid.hours.at(12), 500, 720}, {grid.hours.at(9), 80, 400},  {grid.hours.at(3), 920, 400},
        {grid.hours.at(6), 500, 80},   {grid.hours.at(10), 80, 720}, {grid.band[1], 500, 400},
        {grid.band[0], 290, 400},
    };
    for (const auto& c : cases) {
        const kit::Point p = grid.centre(c.cell, view);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.cell.col << "," << c.cell.row;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.cell.col << "," << c.cell.row;
    }
}

TEST(FennickFace, TallViewsTakeThePortraitGrid) {
    // Only a view taller than wide takes the portrait grid; a square one takes the landscape grid.
    EXPECT_EQ(&Grid::fitting({600, 1000}), &Grid::portrait());
    EXPECT_EQ(&Grid::fitting({800, 800}), &Grid::landscape());
    EXPECT_EQ(&Grid::fitting({1000, 800}), &Grid::landscape());
    EXPECT_EQ(Grid::portrait().cols, 3);
    EXPECT_EQ(Grid::portrait().rows, 5);
    EXPECT_EQ(Grid::landscape().cols, 5);
    EXPECT_EQ(Grid::landscape().rows, 3);
}

TEST(FennickFace, HoursRunClockwiseRoundTheBorderAndTheBandFillsTheMiddle) {
    for (const Grid* grid : {&Grid::landscape(), &Grid::portrait()}) {
        const std::vector<Cell> border = borderClockwise(*grid);
        ASSERT_EQ(border.size(), 12u);
        ASSERT_EQ(grid->hours.size(), 12u);
        // Twelve sits in the middle of the top row; each next hour is the next cell clockwise.
        EXPECT_EQ(grid->hours.at(12), (Cell{grid->cols / 2, 0}));
        std::size_t start = 0;
        while (!(border[start] == grid->hours.at(12))) ++start;
        for (int h = 1; h <= 12; ++h)
            EXPECT_EQ(grid->hours.at(h), border[(start + h) % 12]) << grid->cols << " columns, hour " << h;

        // The band: the inner cells, in reading order.
        std::vector<Cell> inner;
        // The inner cells are row 1, columns 1 to 3 in the landscape grid, and column 1, rows 1 to
        // 3 in the portrait one.
        for (int r = 1; r < grid->rows - 1; ++r)
            for (int c = 1; c < grid->cols - 1; ++c) inner.push_back({c, r});
        ASSERT_EQ(inner.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(grid->band[i], inner[i]) << i;
    }
}

// A time shows a 12-hour hour without padding (0 gives "12", 13 gives "1"), then two-digit minutes
// and seconds; a date shows the day without padding, a two-digit month and the year's last two
// digits (2000 gives "00").
TEST(FennickFace, BandTextsShowTheTimeOnATwelveHourDialOrTheDate) {
    using R = FennickFace::Readout;
    const struct {
        R readout;
        kit::Date date;
        std::vector<std::string> texts;
    } cases[] = {
        {R::time, at(0, 5, 9), {"12", "05", "09"}},
        {R::time, at(13, 30, 0), {"1", "30", "00"}},
        {R::time, at(12, 0, 0), {"12", "00", "00"}},
        {R::time, at(23, 59, 59), {"11", "59", "59"}},
        {R::time, at(10, 10, 10), {"10", "10", "10"}},
        {R::date, utcDate(2025, 3, 7, 12, 0, 0), {"7", "03", "25"}},
        {R::date, utcDate(2000, 1, 1, 0, 0, 0), {"1", "01", "00"}},
        {R::date, utcDate(2031, 12, 31, 23, 0, 0), {"31", "12", "31"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FennickFace::band(c.readout, c.date, utc()), c.texts);
}

// Raw values match only exactly, with no case folding or trimming, and a new face reads the time.
TEST(FennickFace, ReadoutTakesExactlyItsTwoRawValues) {
    EXPECT_EQ(FennickFace::allReadouts[0], FennickFace::Readout::time);
    EXPECT_EQ(FennickFace::allReadouts[1], FennickFace::Readout::date);
    EXPECT_EQ(FennickFace::readoutFromRawValue("time"), FennickFace::Readout::time);
    EXPECT_EQ(FennickFace::readoutFromRawValue("date"), FennickFace::Readout::date);
    for (const char* other : {"Date", "TIME", "", "dates", " time"})
        EXPECT_EQ(FennickFace::readoutFromRawValue(other), std::nullopt) << '"' << other << '"';
    EXPECT_EQ(FennickFace().readout, FennickFace::Readout::time);
}

// Only in the first half second of an hour is there a handoff: `from` is the previous hour on the
// twelve-hour dial (00:00 from 11, 13:00 from 12, 14:00 from 1), and progress is the eased share
// of that half second, so 0.25 s gives ease(0.5) and 0.2 s gives ease(0.4). At 0.5 s or later, or
// in any other minute, there is none.
TEST(FennickFace, HighlightPassesToTheNewHourInTheFirstHalfSecond) {
    const struct {
        kit::Date date;
        std::optional<int> from;
        double progressOf;
    } cases[] = {
        {at(14, 0, 0, 250'000'000), 1, 0.5},          {at(14, 0, 0), 1, 0},
        {at(0, 0, 0, 200'000'000), 11, 0.4},          {at(13, 0, 0, 200'000'000), 12, 0.4},
        {at(14, 0, 0, 500'000'000), std::nullopt, 0}, {at(14, 0, 1), std::nullopt, 0},
        {at(14, 1, 0, 100'000'000), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto handoff = FennickFace::handoff(c.date, utc());
        ASSERT_EQ(handoff.has_value(), c.from.has_value()) << c.date.secondsSince1970;
        if (!handoff) continue;
        EXPECT_EQ(handoff->from, *c.from);
        // A date keeps a fraction of a second to about a tenth of a microsecond.
        EXPECT_NEAR(handoff->progress, ThemeFade::ease(c.progressOf), 1e-6);
    }
}

TEST(FennickFace, PaintsTheCurrentHoursDotAndTheBandInTheThemesColours) {
    // At 10:08:42 ten is lit; pixel (30, 30) lies in the margin, and row 80 from the top is y 720
    // up.
    for (const Theme theme : {Theme(Theme::day), Theme(Theme::night)}) {
        kit::BitmapContext context({1000, 800}, 1);
        FennickFace face;
        face.draw(context, {1000, 800}, 1, at(10, 8, 42), plain(theme));
        const std::string name = theme == Theme::day ? "day" : "night";
        expectColor(context.pixel(30, 30), fromTheme(theme.background()), name + " background");
        // Rows count from the top: the dot of 10 at (80, 720) y-up, the dot of 9 at (80, 400).
        expectColor(context.pixel(80, 80), fromTheme(FennickFace::highlightColor(theme)), name + " ten");
        expectColor(context.pixel(80, 400), fromTheme(FennickFace::dotColor(theme)), name + " nine");
        expectColor(context.pixel(920, 400), fromTheme(FennickFace::dotColor(theme)), name + " three");
    }
}

TEST(FennickFace, DotsCrossFadeWhileTheHighlightPasses) {
    kit::BitmapContext context({1000, 800}, 1);
    FennickFace face;
    // A quarter second into 14:00 the handoff is half done, eased to p; hour one is moving from
    // the highlight towards the dot colour, hour two the other way.
    face.draw(context, {1000, 800}, 1, at(14, 0, 0, 250'000'000), plain(Theme::day));
    const double p = ThemeFade::ease(0.5);
    const kit::Color highlight = fromTheme(FennickFace::highlightColor(Theme::day));
    const kit::Color dot = fromTheme(FennickFace::dotColor(Theme::day));
    // One at (3, 0), two at (4, 0): (710, 720) and (920, 720) y-up.
    expectColor(context.pixel(710, 80), highlight.mix(dot, p), "the hour left");
    expectColor(context.pixel(920, 80), dot.mix(highlight, p), "the hour reached");

    // With reduced luminance there is no handoff: two is lit outright.
    kit::BitmapContext reduced({1000, 800}, 1);
    face.draw(reduced, {1000, 800}, 1, at(14, 0, 0, 250'000'000), plain(Theme::day, true));
    expectColor(reduced.pixel(710, 80), dot, "one, reduced");
    expectColor(reduced.pixel(920, 80), highlight, "two, reduced");
}

// Each box is 120 by 60 points round a band cell's centre at y 400, wide enough for two digits;
// the ink's height must be three quarters of a dot, about 11.4 pixels, and its middle on the
// cell's centre, each within 1.5.
TEST(FennickFace, BandDigitsAreThreeQuartersOfADotTallAndCentredOnTheirCells) {
    kit::BitmapContext context({1000, 800}, 1);
    FennickFace face;
    face.draw(context, {1000, 800}, 1, at(10, 8, 42), plain(Theme::day));
    const double d = FennickFace::measures({1000, 800}).dot;
    for (const double cx : {290.0, 500.0, 710.0}) {
        const Ink ink = inkIn(context, {cx - 60, 370, 120, 60}, 800);
        ASSERT_GT(ink.count, 20) << cx;
        EXPECT_NEAR(ink.bottom - ink.top, 0.75 * d, 1.5) << cx;
        EXPECT_NEAR((ink.left + ink.right) / 2, cx, 1.5) << cx;
    }
}

// With reduced luminance at 10:08:42, the box round the third cell, x 650 to 770, must stay nearly
// empty for the time and keep its ink for the date's year.
TEST(FennickFace, ReducedLuminanceDropsTheSecondsButNotTheYear) {
    const struct {
        FennickFace::Readout readout;
        bool thirdInked;
    } cases[] = {{FennickFace::Readout::time, false}, {FennickFace::Readout::date, true}};
    for (const auto& c : cases) {
        kit::BitmapContext context({1000, 800}, 1);
        FennickFace face;
        face.readout = c.readout;
        face.draw(context, {1000, 800}, 1, at(10, 8, 42), plain(Theme::day, true));
        EXPECT_GT(inkIn(context, {230, 370, 120, 60}, 800).count, 20);
        EXPECT_GT(inkIn(context, {440, 370, 120, 60}, 800).count, 20);
        EXPECT_EQ(inkIn(context, {650, 370, 120, 60}, 800).count > 20, c.thirdInked);
    }
}

TEST(FennickFace, TheUncoveredRectangleIsTheWorkingRegionOnlyWhereItOverlaps) {
    const kit::Color highlight = fromTheme(FennickFace::highlightColor(Theme::day));
    // Ten o'clock is lit. In a region of the left 500 points (portrait), ten
    // sits at (0, 1): x 50, y 800 - 50 - 175 = 575.
    const struct {
        std::optional<kit::Rect> uncovered;
        int x, row;
        kit::Color expected;
    } cases[] = {
        {kit::Rect(0, 0, 500, 800), 50, 225, highlight},
        {kit::Rect(2000, 2000, 10, 10), 80, 80, highlight},  // outside: the whole view
        {kit::Rect(1000, 0, 10, 10), 80, 80, highlight},     // touching only: empty overlap
    };
    for (const auto& c : cases) {
        kit::BitmapContext context({1000, 800}, 1);
        FennickFace face;
        // A rectangle that misses the view, or only touches its edge, leaves the whole view as the
        // working region, so ten stays at (80, 720) y-up, row 80.
        face.draw(context, {1000, 800}, 1, at(10, 8, 42), plain(Theme::day, false, c.uncovered));
        expectColor(context.pixel(c.x, c.row), c.expected, "probe");
    }

    // A view without width paints its (empty) background and nothing else.
    kit::BitmapContext empty({10, 10}, 1);
    FennickFace().draw(empty, {0, 10}, 1, at(10, 8, 42), plain(Theme::day));
    // The bitmap's centre pixel is left fully transparent.
    EXPECT_EQ(empty.pixel(5, 5), kit::Color::clear());
}
