#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/RoundStrokeCoverage.h"

using namespace kit;

namespace {

const Gradient kInk = Gradient::evenly({Color::black(), Color::black()});

// A line with round caps and joins in one plain ink, as the context's own
// coverage or Cairo's stroker makes it.
void stroke(BitmapContext& c, const Path& path, double width, bool own) {
    c.setLineWidth(width);
    c.setLineCap(LineCap::round);
    c.setLineJoin(LineJoin::round);
    if (own)
        c.strokeRoundLinearGradient(path, kInk, {0, 0}, {1, 0}, GradientExtend::both);
    else
        c.strokeLinearGradient(path, kInk, {0, 0}, {1, 0}, GradientExtend::both);
}

// The distance from a device point (y up) to the path's centre line, the
// path flattened far finer than any stroke is.
double distanceTo(const std::vector<std::vector<Point>>& lines, Point p) {
    double best = INFINITY;
    for (const auto& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Point a = line[i - 1], b = line[i];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
    return best;
}

// The share of a device pixel (x, y from the top row) within `half` of the
// centre line, counted on a 16 x 16 grid of samples.
double sharedWithin(const std::vector<std::vector<Point>>& lines, double half, int x, int y, int height) {
    int inside = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            inside += distanceTo(lines, {x + (i + 0.5) / 16, height - y - 1 + (j + 0.5) / 16}) <= half;
    return inside / 256.0;
}

}  // namespace

// Measured from the centre line, a round stroke's coverage is close to the
// share of each pixel within half the width of it: solid inside, nothing a
// whole pixel clear of the edge, and never further from Cairo's stroker than
// that stroker's own polygonal caps and slanting edges stray from the exact
// shape (each a little over 0.1 at worst, on a few pixels).
TEST(RoundStrokeCoverage, MatchesTheStrokedOutline) {
    Path horizontal;
    horizontal.moveTo({6, 20.3});
    horizontal.lineTo({54, 20.3});
    Path diagonal;
    diagonal.moveTo({5, 6});
    diagonal.lineTo({52, 33.7});
    Path curved;
    curved.moveTo({6, 30});
    curved.quadTo({20, -10}, {40, 20});
    curved.quadTo({55, 45}, {30, 34});
    Path kinked;  // a sharp corner: its round join
    kinked.addLines({{8, 8}, {50, 20}, {12, 32}});
    Path dot;  // a line of no length: a round dot
    dot.moveTo({20.4, 19.7});
    dot.lineTo({20.4, 19.7});
    Path tiny;
    tiny.moveTo({30.2, 20.1});
    tiny.lineTo({30.9, 20.6});
    Path offEdge;  // running out of the bitmap on two sides
    offEdge.moveTo({-10, 12});
    offEdge.quadTo({30, 60}, {70, 8});
    // Each pixel is covered as much as the piece of the line that covers it
    // most, so one that pieces share, in a stroke hardly bigger than a pixel,
    // comes out a little short.
    const struct {
        const char* what;
        const Path* path;
        double width, scale;
        double meanFromExact;  // levels, over the edge pixels
    } cases[] = {
        {"horizontal", &horizontal, 3, 1, 4.5},
        {"diagonal", &diagonal, 2.2, 1, 4.5},
        {"curved", &curved, 1.8, 1, 4.5},
        {"curved, hairline", &curved, 0.6, 1, 4.5},
        {"kinked", &kinked, 4, 1, 4.5},
        {"dot", &dot, 5, 1, 4.5},
        {"tiny", &tiny, 1.5, 1, 7.5},
        {"off the edge", &offEdge, 3, 1, 4.5},
        {"curved, scaled 2x", &curved, 2, 2, 4.5},
        {"diagonal, scaled 2x", &diagonal, 0.9, 2, 4.5},
    };
    // Per pixel, against Cairo's stroke and against the exact share.
    constexpr double kFromCairo = 32.0 / 255, kFromExact = 28.0 / 255;
    for (const auto& k : cases) {
        BitmapContext own({60, 40}, k.scale), cairo({60, 40}, k.scale);
        own.beginNotingDrawnPixels();
        stroke(own, *k.path, k.width, true);
        const std::optional<DrawnPixels> noted = own.endNotingDrawnPixels();
        stroke(cairo, *k.path, k.width, false);
        ASSERT_TRUE(noted) << k.what;
        const int w = own.pixelWidth(), h = own.pixelHeight();
        std::vector<bool> isNoted(std::size_t(w) * h);
        for (const DrawnPixels::Run& r : noted->runs)
            for (int x = r.from; x < r.to; ++x) isNoted[std::size_t(r.row) * w + x] = true;

        const auto lines = k.path->transformed(own.ctm()).flattened(0.01);
        const double half = k.width * k.scale / 2;
        double fromExact = 0;
        int edge = 0, covered = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double a = own.pixel(x, y).alpha;
                const double d = distanceTo(lines, {x + 0.5, h - y - 0.5});
                covered += a > 0;
                if (d <= half - 0.71) {
                    ASSERT_EQ(a, 1.0) << k.what << ": inside at " << x << ", " << y;
                }
                if (d >= half + 1) {
                    ASSERT_EQ(a, 0.0) << k.what << ": beyond the edge at " << x << ", " << y;
                }
                if (a > 0) {
                    ASSERT_TRUE(isNoted[std::size_t(y) * w + x]) << k.what << ": not noted";
                }
                ASSERT_NEAR(a, cairo.pixel(x, y).alpha, kFromCairo) << k.what << " at " << x << ", " << y;
                if (d > half - 0.71 && d < half + 1) {
                    const double exact = sharedWithin(lines, half, x, y, h);
                    ASSERT_NEAR(a, exact, kFromExact) << k.what << " at " << x << ", " << y;
                    fromExact += std::abs(a - exact);
                    ++edge;
                }
            }
        EXPECT_GT(covered, 0) << k.what;
        EXPECT_LT(fromExact / std::max(edge, 1), k.meanFromExact / 255) << k.what;
    }
}

// Where the context cannot measure a stroke from its centre line (other caps
// or joins, a dash, a transform that stretches one way more than another) it
// strokes exactly as strokeLinearGradient does.
TEST(RoundStrokeCoverage, OtherStrokesAreStrokedAsBefore) {
    Path curved;
    curved.moveTo({6, 30});
    curved.quadTo({20, -10}, {40, 20});
    const Gradient ramp = Gradient::evenly({Color::sRGB(1, 0, 0), Color::sRGB(0, 0, 1)});
    const struct {
        const char* what;
        LineCap cap;
        LineJoin join;
        bool dashed;
        double sx, sy;
    } cases[] = {
        {"butt caps", LineCap::butt, LineJoin::round, false, 1, 1},
        {"miter joins", LineCap::round, LineJoin::miter, false, 1, 1},
        {"dashed", LineCap::round, LineJoin::round, true, 1, 1},
        {"stretched", LineCap::round, LineJoin::round, false, 1.5, 1},
    };
    for (const auto& k : cases) {
        BitmapContext own({50, 40}), before({50, 40});
        for (BitmapContext* c : {&own, &before}) {
            c->scaleBy(k.sx, k.sy);
            c->setLineWidth(3);
            c->setLineCap(k.cap);
            c->setLineJoin(k.join);
            if (k.dashed) c->setLineDash(0, {4, 3});
        }
        own.strokeRoundLinearGradient(curved, ramp, {6, 30}, {40, 20}, GradientExtend::both);
        before.strokeLinearGradient(curved, ramp, {6, 30}, {40, 20}, GradientExtend::both);
        for (int y = 0; y < own.pixelHeight(); ++y)
            for (int x = 0; x < own.pixelWidth(); ++x) {
                const Color a = own.pixel(x, y), b = before.pixel(x, y);
                ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha)
                    << k.what << " at " << x << ", " << y;
            }
    }
}

// A line's coverage is made a band of rows at a time, so that each band can
// be blended while it is at hand: whatever the bands, every pixel comes out
// as in one window over all the rows, and the columns said to be raised in
// each row hold every pixel that was.
TEST(RoundStrokeCoverage, BandsOfAnyHeightCoverAsOneWindow) {
    const std::vector<std::vector<Point>> lines = {
        {{3.2, 4.1}, {60.7, 9.3}},                                     // shallow, across many columns
        {{30.5, 2.2}, {31.1, 70.4}},                                   // steep, down many bands
        {{10, 60}, {20, 30}, {28, 22}, {35, 20}, {44, 23}, {52, 35}},  // curved: smooth turns
        {{8, 8}, {50, 20}, {12, 32}},                                  // a sharp turn: a round join
        {{40.4, 50.6}, {40.4, 50.6}},                                  // a dot
        {{-12, 40}, {90, 44}},                                         // running out of the mask
    };
    constexpr int width = 64, height = 72;
    const struct {
        double halfWidth;
        int bandRows;
    } cases[] = {{1.01, 1}, {1.01, 7}, {1.01, 16}, {0.3, 5}, {2.6, 16}, {2.6, 100}};
    for (const auto& k : cases) {
        for (const auto& line : lines) {
            // A window whose left edge is not the mask's, and rows counted
            // from above the mask's top.
            const auto covered = [&](int bandRows, std::vector<int>* first, std::vector<int>* last) {
                std::vector<std::uint8_t> mask(std::size_t(width) * height, 0);
                RoundStrokeCoverage stroke(k.halfWidth);
                stroke.addLine(line);
                stroke.groupInBands(-3, bandRows);
                for (int top = -3; top < height - 3; top += bandRows) {
                    RoundStrokeCoverage::Window window;
                    window.stride = width;
                    window.coverage = mask.data() + std::size_t(top + 3) * width + 2;
                    window.x = 5;
                    window.y = top;
                    window.width = width - 2;
                    window.height = std::min(bandRows, height - 3 - top);
                    stroke.cover(window, first ? first->data() + (top + 3) : nullptr,
                                 last ? last->data() + (top + 3) : nullptr);
                }
                return mask;
            };
            const std::vector<std::uint8_t> whole = covered(height, nullptr, nullptr);
            std::vector<int> first(height, INT_MAX), last(height, INT_MIN);
            const std::vector<std::uint8_t> banded = covered(k.bandRows, &first, &last);
            EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](std::uint8_t c) { return c > 0; }), 0);
            for (int r = 0; r < height; ++r)
                for (int c = 2; c < width; ++c) {
                    const std::size_t i = std::size_t(r) * width + c;
                    ASSERT_EQ(banded[i], whole[i]) << "half width " << k.halfWidth << ", bands of "
                                                   << k.bandRows << ", at " << c << ", " << r;
                    if (banded[i]) {
                        ASSERT_TRUE(first[r] <= c + 3 && c + 3 <= last[r])
                            << "half width " << k.halfWidth << ", bands of " << k.bandRows << ", at " << c
                            << ", " << r << ": raised outside the columns said";
                    }
                }
        }
    }
}
