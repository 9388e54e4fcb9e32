#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "faces/Theme.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/RessarinRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

constexpr double kPi = std::numbers::pi;

using Shown = tindrel::testing::Shown<RessarinRenderer>;
using Magnets = std::array<RessarinRenderer::Magnet, 3>;

double distance(kit::Point a, kit::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

kit::Point at(const RessarinRenderer::Magnet& m) {
    return {m.x, m.y};
}

// The turn fraction a magnet stands at, seen from the centre of a view of `size`.
double fraction(const RessarinRenderer::Magnet& m, kit::Size size) {
    const double turn = std::atan2(m.x - size.width / 2, m.y - size.height / 2) / (2 * kPi);
    return turn < 0 ? turn + 1 : turn;
}

bool near(const kit::Color& a, const kit::Color& b, double tolerance = 1.5 / 255) {
    return std::fabs(a.red - b.red) < tolerance && std::fabs(a.green - b.green) < tolerance &&
           std::fabs(a.blue - b.blue) < tolerance;
}

}  // namespace

TEST(RessarinRenderer, GridSpacingFollowsTheBackingScaleInPoints) {
    const struct {
        kit::Size size;
        double scale;
        std::size_t columns, rows;
        kit::Point first, second;
    } cases[] = {
        {{800, 800}, 1, 27, 27, {15, 15}, {15, 45}},
        {{800, 800}, 2, 13, 13, {30, 30}, {30, 90}},
        // Scales round to whole numbers and are at least 1.
        {{800, 800}, 1.4, 27, 27, {15, 15}, {15, 45}},
        {{800, 800}, 2.5, 9, 9, {45, 45}, {45, 135}},
        {{800, 800}, 0.5, 27, 27, {15, 15}, {15, 45}},
        // Columns first, each from the bottom up.
        {{100, 46}, 1, 3, 2, {15, 15}, {15, 45}},
        {{100, 45}, 1, 3, 1, {15, 15}, {45, 15}},
        {{1920, 1080}, 1, 64, 36, {15, 15}, {15, 45}},
    };
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(12, 0, 0), c.size, c.scale);
        const auto& needles = shown.renderer->testing().particles;
        const std::string label = std::to_string(c.size.width) + " @" + std::to_string(c.scale);
        ASSERT_EQ(needles.size(), c.columns * c.rows) << label;
        EXPECT_EQ(needles[0].x, c.first.x) << label;
        EXPECT_EQ(needles[0].y, c.first.y) << label;
        EXPECT_EQ(needles[1].x, c.second.x) << label;
        EXPECT_EQ(needles[1].y, c.second.y) << label;
        EXPECT_EQ(needles[c.rows].y, c.first.y) << label << " second column";
        EXPECT_GT(needles[c.rows].x, c.first.x) << label;
        EXPECT_EQ(shown.renderer->testing().lastGridSize, c.size) << label;
    }
}

TEST(RessarinRenderer, WithoutAWindowTheGridIsLaidForTwoTimes) {
    FixedClocks clocks;
    auto renderer = std::make_shared<RessarinRenderer>(clocks.provider(FixedClocks::utc(12, 0, 0)));
    renderer->setFrame({0, 0, 800, 800});
    renderer->layoutIfNeeded();
    ASSERT_EQ(renderer->testing().particles.size(), 169u);
    EXPECT_EQ(renderer->testing().particles[0].x, 30);
}

TEST(RessarinRenderer, GridIsRebuiltOnlyForANewSize) {
    Shown shown(FixedClocks::utc(12, 0, 0), {800, 800}, 1);
    const RessarinRenderer::Particle* grid = shown.renderer->testing().particles.data();
    shown.renderer->setNeedsLayout();
    shown.renderer->layoutIfNeeded();
    EXPECT_EQ(shown.renderer->testing().particles.data(), grid) << "same size, same grid";

    // A new scale alone keeps the grid until the size changes.
    shown.host->setBackingScaleFactor(2);
    shown.renderer->setNeedsLayout();
    shown.frameAfter(1.0 / 60);
    EXPECT_EQ(shown.renderer->testing().particles.size(), 729u);

    shown.host->setContentSize({801, 800});
    shown.frameAfter(2.0 / 60);
    EXPECT_EQ(shown.renderer->testing().particles.size(), 169u);
    EXPECT_EQ(shown.renderer->testing().lastGridSize, (kit::Size{801, 800}));
}

TEST(RessarinRenderer, MagnetsRideTheHandTipsInReverseOrderOfLength) {
    const kit::Size size{1000, 800};  // R = 400
    const struct {
        kit::Date at;
        double hour, minute, second;  // turn fractions
        std::array<const char*, 3> labels;
    } cases[] = {
        {FixedClocks::utc(12, 0, 0), 0, 0, 0, {"12", "00", "00"}},
        {FixedClocks::utc(0, 0, 0), 0, 0, 0, {"12", "00", "00"}},
        {FixedClocks::utc(15, 30, 45), 3.5125 / 12, 30.75 / 60, 45.0 / 60, {"3", "30", "45"}},
        {FixedClocks::utc(13, 5, 9, 500'000'000),
         (1 + 5 / 60.0 + 9.5 / 3600) / 12,
         (5 + 9.5 / 60) / 60,
         9.5 / 60,
         {"1", "05", "09"}},
    };
    for (const auto& c : cases) {
        const Magnets m = RessarinRenderer::magnets(size, c.at);
        const kit::Point centre{500, 400};
        const double distances[] = {0.92 * 400, 0.68 * 400, 0.42 * 400};
        const double fractions[] = {c.hour, c.minute, c.second};
        const double strengths[] = {240, 110, 45};
        const double clear[] = {38, 32, 28};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(distance(at(m[i]), centre), distances[i], 1e-9) << i;
            EXPECT_NEAR(std::remainder(fraction(m[i], size) - fractions[i], 1), 0, 1e-12) << i;
            EXPECT_EQ(m[i].strength, strengths[i]);
            EXPECT_EQ(m[i].polarity, -1);
            EXPECT_EQ(m[i].clearRadius, clear[i]);
        }
        const std::array<std::string, 3> labels = RessarinRenderer::labels(c.at);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(labels[i], c.labels[i]);
    }
    // At 15:30:45 the second magnet lies straight left of the centre.
    const Magnets m = RessarinRenderer::magnets(size, FixedClocks::utc(15, 30, 45));
    EXPECT_NEAR(m[2].x, 500 - 168, 1e-9);
    EXPECT_NEAR(m[2].y, 400, 1e-9);
}

TEST(RessarinRenderer, NeedlesPointAtThePullAndClearAroundEachMagnet) {
    const kit::Size size{800, 800};
    const Magnets m = RessarinRenderer::magnets(size, FixedClocks::utc(12, 0, 0));
    // All three magnets above the centre: a needle below them points up, one
    // beside them turns towards them.
    EXPECT_NEAR(RessarinRenderer::needleAngle({400, 15}, m), kPi / 2, 1e-12);
    const double beside = RessarinRenderer::needleAngle({15, 768}, m);
    EXPECT_NEAR(beside, 0, 0.15);
    // A needle on a magnet feels only the other two.
    EXPECT_NEAR(RessarinRenderer::needleAngle(at(m[0]), m), -kPi / 2, 1e-12);
    const Magnets none{};
    EXPECT_EQ(RessarinRenderer::needleAngle({100, 100}, none), 0);

    // The clear zones: strictly inside the radius.
    const kit::Point hour = at(m[0]);
    EXPECT_FALSE(RessarinRenderer::isCleared({hour.x + 38, hour.y}, m));
    EXPECT_TRUE(RessarinRenderer::isCleared({hour.x + 37.9, hour.y}, m));
    const kit::Point second = at(m[2]);
    EXPECT_FALSE(RessarinRenderer::isCleared({second.x - 28, second.y}, m));
    EXPECT_TRUE(RessarinRenderer::isCleared({second.x - 27.9, second.y}, m));
}

TEST(RessarinRenderer, DrawStoresEachNeedlesAngleAndClearance) {
    Shown shown(FixedClocks::utc(15, 30, 45), {800, 800}, 1);
    shown.frameAfter(1.0 / 60);
    const RessarinRenderer& r = *shown.renderer;
    const Magnets m = RessarinRenderer::magnets({800, 800}, r.testing().currentDate);
    int hidden = 0;
    for (const auto& needle : r.testing().particles) {
        EXPECT_DOUBLE_EQ(needle.angle, RessarinRenderer::needleAngle({needle.x, needle.y}, m));
        EXPECT_EQ(needle.hidden, RessarinRenderer::isCleared({needle.x, needle.y}, m));
        hidden += needle.hidden;
    }
    EXPECT_GT(hidden, 0);
    EXPECT_LT(hidden, 12);
}

TEST(RessarinRenderer, PaintsNeedlesAndLabelsInTheDayGreysAtAnyHour) {
    for (const int hour : {15, 3}) {
        // The second magnet stands straight left of the centre, its label "45" on it.
        Shown shown(FixedClocks::utc(hour, 30, 45), {600, 600}, 1);
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        const kit::Color background = Theme(Theme::day).background().cgColor();
        EXPECT_TRUE(near(image.pixel(1, 1), background)) << hour;
        // A needle far from the magnets (grid point (585, 15), y up), black.
        int needle = 0;
        for (int y = 585 - 3; y <= 585 + 3; ++y)
            for (int x = 585 - 3; x <= 585 + 3; ++x) needle += image.pixel(x, y).red < 0.3;
        EXPECT_GE(needle, 3) << hour;
        // The label's ink and the cleared ring around it.
        const int lx = 300 - 126, ly = 300;
        int labelInk = 0, black = 0;
        for (int y = ly - 10; y <= ly + 10; ++y)
            for (int x = lx - 14; x <= lx + 14; ++x) {
                const kit::Color p = image.pixel(x, y);
                labelInk += near(p, Theme(Theme::day).foreground().cgColor(), 0.02);
                black += near(p, kit::Color::black(), 0.02);
            }
        EXPECT_GT(labelInk, 20) << hour;
        EXPECT_EQ(black, 0) << hour;
    }
}

// The drawing covers the layer in day greys whatever the theme.
TEST(RessarinRenderer, ThemeLeavesThePictureUnchanged) {
    Shown day(FixedClocks::utc(12, 0, 0), {300, 200}, 1);
    Shown night(FixedClocks::utc(12, 0, 0), {300, 200}, 1);
    night.renderer->primeTheme(Theme::night);
    night.renderer->displayIfNeeded();
    const kit::Image a = day.host->snapshot(kit::RenderMode::model());
    const kit::Image b = night.host->snapshot(kit::RenderMode::model());
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(night.renderer->layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
}

// A frame redraws in place only where needles and labels can ink, and the
// labels' last places: the corner outside the needles is never drawn again,
// and after seconds of such frames, with the labels passing each other, and
// a leap of the clock, the picture is exactly a whole redraw of the moment.
TEST(RessarinRenderer, FramesRedrawOnlyWhereInkCanBeAndEqualAWholeRedraw) {
    const struct {
        kit::Date at;
        double scale;
        kit::Size size;
    } cases[] = {
        {FixedClocks::utc(10, 8, 42), 1, {640, 480}},
        {FixedClocks::utc(10, 8, 42), 2, {640, 480}},
        // The second magnet passes the minute magnet, its label over theirs.
        {FixedClocks::utc(6, 29, 27), 1, {640, 480}},
        {FixedClocks::utc(6, 29, 27), 2, {640, 480}},
        // In a low view the second label passes over the top row of needles
        // into the margin above them, the others low, until the leap.
        {FixedClocks::utc(6, 29, 58), 1, {640, 74}},
        {FixedClocks::utc(6, 29, 58), 2, {640, 74}},
    };
    for (const auto& c : cases) {
        Shown shown(c.at, c.size, c.scale);
        shown.host->drawFrame(shown.clocks.media);
        const std::string label = std::to_string(c.at.secondsSince1970) + " @" + std::to_string(c.scale);
        const kit::PixelRect corner{0, 0, 1, 1};
        for (int i = 1; i <= 240; ++i) {
            shown.frameAfter(i / 60.0);
            const kit::PixelRegion& drawn = shown.host->drawFrame(shown.clocks.media);
            ASSERT_FALSE(drawn.isEmpty()) << label << " frame " << i;
            // The first frame after a whole one still shows all of it.
            if (i > 1) {
                ASSERT_FALSE(drawn.intersects(corner)) << label << " frame " << i;
            }
        }
        // A jump of the wall clock, as after a sleep: the labels leap away.
        shown.frameAfter(240 / 60.0 + 20);
        shown.host->drawFrame(shown.clocks.media);

        const kit::Image kept = shown.picture();
        EXPECT_EQ(tindrel::testing::firstDifferingPixel(kept, shown.redrawnWhole()), "") << label;
    }
}

// Frames draw over the last picture and leave the needles whose corners
// land on the same device positions alone: every frame must still equal a
// whole redraw of its moment, also as labels pass over needles, needles
// clear and reappear around the magnets, a redraw of a small part comes
// between frames, and the screen's scale changes.
TEST(RessarinRenderer, EveryFrameDrawnOverTheLastEqualsAWholeRedraw) {
    const struct {
        kit::Date at;
        double scale;
        double laterScale;
    } cases[] = {
        {FixedClocks::utc(10, 8, 42), 1, 2},
        {FixedClocks::utc(10, 8, 42), 2, 1},
        // The second magnet passes the minute magnet.
        {FixedClocks::utc(6, 29, 27), 1, 1.5},
        {FixedClocks::utc(6, 29, 27), 2, 3},
    };
    const kit::Size size{420, 300};
    for (const auto& c : cases) {
        Shown framed(c.at, size, c.scale);
        Shown whole(c.at, size, c.scale);
        const std::string label = std::to_string(c.at.secondsSince1970) + " @" + std::to_string(c.scale);
        for (int i = 1; i <= 150; ++i) {
            if (i == 60) {
                // Damage that no tick asked for, with no new moment.
                framed.renderer->setNeedsDisplay(kit::Rect(100.5, 80.25, 47, 31));
                framed.renderer->displayIfNeeded();
            }
            if (i == 100) {
                framed.host->setBackingScaleFactor(c.laterScale);
                whole.host->setBackingScaleFactor(c.laterScale);
            }
            framed.frameAfter(i / 60.0);
            whole.clocks.media = framed.clocks.media;
            whole.host->fire(whole.clocks.media);
            whole.renderer->setNeedsDisplay();
            whole.renderer->displayIfNeeded();
            if (i % 10 != 0 && i != 60 && i != 100) continue;
            ASSERT_EQ(tindrel::testing::firstDifferingPixel(framed.picture(), whole.picture()), "")
                << label << " frame " << i;
        }
    }
}

// Needles are stamped from masks rather than filled one by one: away from
// the labels every pixel is still the one Cairo's fill of each needle's
// triangle leaves, at scale 1 and 2 and at moments seconds apart, as masks
// made for one needle serve others.
TEST(RessarinRenderer, StampedNeedlesArePixelForPixelTheirFills) {
    const kit::Size size{420, 300};
    for (const double scale : {1.0, 2.0}) {
        Shown shown(FixedClocks::utc(10, 8, 42), size, scale);
        for (int i = 1; i <= 200; ++i) {
            shown.frameAfter(i / 60.0);
            if (i % 50 != 0) continue;
            const RessarinRenderer::Testing t = shown.renderer->testing();
            kit::BitmapContext exact(size, scale);
            exact.setFillColor(Theme(Theme::day).background().cgColor());
            exact.fillRect(kit::Rect({0, 0}, size));
            exact.setFillColor(kit::Color::black());
            for (const RessarinRenderer::Particle& needle : t.particles) {
                if (needle.hidden) continue;
                const double dx = std::cos(needle.angle), dy = std::sin(needle.angle);
                const kit::Point tail{needle.x - 9 * dx, needle.y - 9 * dy};
                exact.beginPath();
                exact.moveTo({needle.x + 9 * dx, needle.y + 9 * dy});
                exact.lineTo({tail.x - 1.8 * dy, tail.y + 1.8 * dx});
                exact.lineTo({tail.x + 1.8 * dy, tail.y - 1.8 * dx});
                exact.closePath();
                exact.fillPath();
            }
            const kit::Image a = shown.picture(), b = exact.makeImage();
            ASSERT_EQ(a.width(), b.width());
            const Magnets field = RessarinRenderer::magnets(size, t.currentDate);
            int compared = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    // The labels stand inside the clear zones.
                    const kit::Point p{(x + 0.5) / scale, size.height - (y + 0.5) / scale};
                    bool label = false;
                    for (const RessarinRenderer::Magnet& m : field)
                        label |= distance(p, at(m)) < m.clearRadius;
                    if (label) continue;
                    ++compared;
                    ASSERT_EQ(a.pixel(x, y), b.pixel(x, y))
                        << "@" << scale << " frame " << i << " at " << x << "," << y;
                }
            EXPECT_GT(compared, a.width() * a.height() * 3 / 4);
        }
    }
}

TEST(RessarinRenderer, SmallAndEmptyViews) {
    // Narrower than half a spacing: no needles, but the three labels.
    Shown small(FixedClocks::utc(10, 8, 42), {14, 40}, 1);
    EXPECT_TRUE(small.renderer->testing().particles.empty());
    const kit::Image image = small.host->snapshot(kit::RenderMode::model());
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 14; ++x) ink += image.pixel(x, y).red < 0.5;
    EXPECT_GT(ink, 0);

    Shown empty(FixedClocks::utc(10, 8, 42), {0, 300}, 1);
    empty.frameAfter(1.0 / 60);
    EXPECT_TRUE(empty.renderer->testing().particles.empty());
    EXPECT_EQ(empty.renderer->testing().lastGridSize, (kit::Size{0, 0}));
}

namespace {

// Pixels of a picture `width` wide, rows from the top, marked by hand.
struct PixelMask {
    int width, height;
    std::vector<char> marked;
    PixelMask(int width, int height) : width(width), height(height), marked(std::size_t(width) * height) {}
    // Marks the pixels a rect of view points (y up) touches at `scale`, or
    // the square tiles `tile` pixels a side that it touches.
    void mark(const kit::Rect& r, double scale, int tile = 1) {
        const int x0 = std::max(0, int(std::floor(r.minX() * scale)) / tile * tile);
        const int x1 = std::min(width, (int(std::ceil(r.maxX() * scale)) + tile - 1) / tile * tile);
        const int y0 = std::max(0, int(std::floor(height - r.maxY() * scale)) / tile * tile);
        const int y1 = std::min(height, (int(std::ceil(height - r.minY() * scale)) + tile - 1) / tile * tile);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) marked[std::size_t(y) * width + x] = 1;
    }
    // The first pixel of `region` not marked, as "x,y"; "" for none.
    std::string firstUnmarked(const kit::PixelRegion& region) const {
        for (const kit::PixelRect& r : region.rects())
            for (int y = r.y; y < r.maxY(); ++y)
                for (int x = r.x; x < r.maxX(); ++x)
                    if (!marked[std::size_t(y) * width + x])
                        return std::to_string(x) + "," + std::to_string(y);
        return "";
    }
};

// Where a needle at `p` inks, whatever its turn, with the pixel each side
// its redraw takes.
kit::Rect needleReach(kit::Point p, double scale) {
    const double reach = std::hypot(9, 1.8) + 2 / scale;
    return {p.x - reach, p.y - reach, 2 * reach, 2 * reach};
}

}  // namespace

// A frame costs what moves: a tick of the same moment damages nothing, a
// needle left cut by a redraw of a part of it is then the one thing redrawn,
// and a moment later only the needles that turned and the labels with the
// needles around them are damaged, far less than the view, and the picture
// is still a whole redraw of its moment.
TEST(RessarinRenderer, AFrameDamagesOnlyTheNeedlesThatTurnAndTheLabels) {
    const kit::Size size{640, 480};
    for (const double scale : {1.0, 2.0}) {
        Shown shown(FixedClocks::utc(10, 8, 42), size, scale);
        const std::string label = "@" + std::to_string(scale);
        auto frame = [&](double seconds) -> const kit::PixelRegion& {
            shown.clocks.media = shown.start + seconds;
            shown.host->fire(shown.clocks.media);
            return shown.host->drawFrame(shown.clocks.media);
        };
        for (int i = 0; i <= 30; ++i) frame(i / 60.0);

        // The same moment again: not a pixel to redraw.
        shown.renderer->tick(shown.renderer->testing().currentDate);
        EXPECT_TRUE(shown.host->drawFrame(shown.clocks.media).isEmpty()) << label;

        // A needle far from the magnets, redrawn in part off the pixel grid.
        const auto& needles = shown.renderer->testing().particles;
        const Magnets field = RessarinRenderer::magnets(size, shown.renderer->testing().currentDate);
        std::size_t cut = needles.size();
        for (std::size_t i = 0; i < needles.size() && cut == needles.size(); ++i) {
            bool far = true;
            for (const auto& m : field) far = far && distance({needles[i].x, needles[i].y}, at(m)) > 120;
            if (far && needles[i].x > 100 && needles[i].y > 100) cut = i;
        }
        ASSERT_LT(cut, needles.size()) << label;
        const kit::Point p{needles[cut].x, needles[cut].y};
        shown.renderer->setNeedsDisplay(kit::Rect(p.x - 2.3, p.y - 2.3, 4.1, 4.1));
        shown.renderer->displayIfNeeded();
        shown.renderer->tick(shown.renderer->testing().currentDate);
        const kit::PixelRegion redrawn = shown.host->drawFrame(shown.clocks.media);
        const int width = int(std::lround(size.width * scale)),
                  height = int(std::lround(size.height * scale));
        PixelMask around(width, height);
        around.mark(needleReach(p, scale), scale);
        EXPECT_FALSE(redrawn.isEmpty()) << label;
        EXPECT_EQ(around.firstUnmarked(redrawn), "") << label;

        // The next frame: only around the needles that land on other
        // pixels, far fewer than all, and the labels.
        const std::vector<RessarinRenderer::Particle> before = needles;
        const Magnets was = RessarinRenderer::magnets(size, shown.renderer->testing().currentDate);
        // Two milliseconds on, as a host faster than the display may draw.
        const kit::PixelRegion& damage = frame(30 / 60.0 + 0.002);
        const Magnets is = RessarinRenderer::magnets(size, shown.renderer->testing().currentDate);
        PixelMask allowed(width, height);
        for (std::size_t i = 0; i < needles.size(); ++i)
            if (needles[i].angle != before[i].angle || needles[i].hidden != before[i].hidden)
                allowed.mark(needleReach({needles[i].x, needles[i].y}, scale), scale);
        for (const Magnets* magnets : {&was, &is})
            for (const auto& m : *magnets) {
                // The label inside the clear zone, and the needles just outside it.
                const double reach = m.clearRadius + 2 * std::hypot(9, 1.8) + 4 / scale;
                allowed.mark({m.x - reach, m.y - reach, 2 * reach, 2 * reach}, scale);
            }
        // A region of many rects lays them on tiles and may run over the
        // gaps between them: each of its rects holds some of what changed.
        int meets = 0;
        for (const kit::PixelRect& r : damage.rects()) {
            bool any = false;
            for (int y = r.y; y < r.maxY() && !any; ++y)
                for (int x = r.x; x < r.maxX() && !any; ++x) any = allowed.marked[std::size_t(y) * width + x];
            meets += any;
        }
        EXPECT_EQ(meets, int(damage.rects().size())) << label;
        EXPECT_FALSE(damage.isEmpty()) << label;
        EXPECT_LT(damage.area(), static_cast<long long>(width) * height / 3) << label;
        EXPECT_EQ(tindrel::testing::firstDifferingPixel(shown.host->frameImage(), shown.redrawnWhole()), "")
            << label;
    }
}

// A window larger than the host's pixel budget gets a picture of the budget's
// pixels, stretched; the needle grid is held to the same budget, so that
// neither the grid nor what is kept of each needle grows with the window,
// and within the budget the grid is as it always was.
TEST(RessarinRenderer, TheGridKeepsToTheHostsPixelBudget) {
    constexpr std::int64_t budget = 1920 * 1080;
    const struct {
        kit::Size size;
        double scale;         // as the host gives it: its own, times the budget's fit
        std::size_t needles;  // 0: within the budget's bound, else exactly
    } cases[] = {
        {{1920, 1080}, 1, 64 * 36},
        {{960, 540}, 2, 16 * 9},
        {{16384, 16384}, std::sqrt(double(budget) / (16384.0 * 16384)), 0},
        {{32767, 32767}, std::sqrt(double(budget) / (32767.0 * 32767)), 0},
        {{32767, 120}, std::sqrt(double(budget) / (32767.0 * 120)), 0},
    };
    for (const auto& c : cases) {
        FixedClocks clocks;
        auto renderer = std::make_shared<RessarinRenderer>(clocks.provider(FixedClocks::utc(10, 8, 42)));
        auto host = kit::ManualViewHost::make(c.size, c.scale);
        host->setPixelBudget(budget);
        host->setContentView(renderer);
        renderer->displayIfNeeded();
        const std::string label = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        const RessarinRenderer::Testing t = renderer->testing();
        if (c.needles) {
            EXPECT_EQ(t.particles.size(), c.needles) << label;
        } else {
            // One needle to 30 x 30 pixels of the budget, and a row and a
            // column more where the grid stops short of the edges.
            const double perSide = std::sqrt(double(budget)) / 30;
            EXPECT_LE(double(t.particles.size()), budget / 900.0 + 2 * perSide * 2 + 1) << label;
            EXPECT_GT(double(t.particles.size()), budget / 900.0 / 2) << label;
        }
        // Within the bytes of the picture itself.
        EXPECT_LT(t.stateBytes, std::size_t(budget) * 4) << label;

        // Frames drawn over the last picture still make a whole redraw's.
        for (int i = 1; i <= 20; ++i) {
            clocks.media = i / 60.0;
            host->fire(clocks.media);
            host->drawFrame(clocks.media);
        }
        const kit::Image framed = host->snapshot(kit::RenderMode::model());
        renderer->setNeedsDisplay();
        renderer->displayIfNeeded();
        EXPECT_EQ(tindrel::testing::firstDifferingPixel(framed, host->snapshot(kit::RenderMode::model())), "")
            << label;
        host->setContentView(nullptr);
    }
}
