#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FaceFixture.h"
#include "faces/VelmarchFace.h"
#include "kit/graphics/BitmapContext.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// Whether some pixel of the box (in y-up points) is darker than the day
// background by a clear margin: text or a mark is there.
bool inkedWithin(const Picture& picture, double x0, double y0, double x1, double y1) {
    for (double y = y0; y < y1; y += 0.5)
        for (double x = x0; x < x1; x += 0.5)
            if (picture.grey(x, y) < backgroundGrey(Theme::day) - 0.3) return true;
    return false;
}

}  // namespace

// The plot is the centred square of 0.8 of the short side whatever the unit;
// the unit scales strokes, offsets, dots and fonts.
TEST(VelmarchFace, PlotAndPositions) {
    const struct {
        kit::Size size;
        double unit;
        kit::Rect square;
    } plots[] = {
        {{1000, 800}, 1, {180, 80, 640, 640}},
        {{500, 400}, 0.5, {90, 40, 320, 320}},
        {{400, 1000}, 2, {40, 340, 320, 320}},
    };
    for (const auto& c : plots) {
        const VelmarchFace::Plot p = VelmarchFace::plot(c.size, c.unit);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_NEAR(p.square.minX(), c.square.minX(), 1e-9) << c.size.width;
        EXPECT_NEAR(p.square.minY(), c.square.minY(), 1e-9) << c.size.width;
        EXPECT_NEAR(p.square.width(), c.square.width(), 1e-9) << c.size.width;
        EXPECT_NEAR(p.square.height(), c.square.height(), 1e-9) << c.size.width;
    }

    const VelmarchFace::Plot p = VelmarchFace::plot({1000, 800}, 1);
    const struct {
        kit::Date date;
        kit::Point expected;
    } positions[] = {
        {at(0, 0, 0), {180, 80}},
        {at(12, 30, 0), {180 + 12.5 / 24 * 640, 400}},
        {at(9, 5, 7), {180 + (9 + 307.0 / 3600) / 24 * 640, 80 + 307.0 / 3600 * 640}},
        // The nanoseconds count too: half a second is 1/7200 of the hour.
        {at(6, 0, 0, 500'000'000), {180 + (6 + 1 / 7200.0) / 24 * 640, 80 + 640 / 7200.0}},
        // Just before midnight the point nears the top right corner.
        {at(23, 59, 59, 999'000'000), {820 - 640 * 0.001 / 86400, 720 - 640 * 0.001 / 3600}},
    };
    for (const auto& c : positions) {
        const kit::Point at = VelmarchFace::position(c.date, p);
        EXPECT_NEAR(at.x, c.expected.x, 1e-6);
        EXPECT_NEAR(at.y, c.expected.y, 1e-6);
    }
}

TEST(VelmarchFace, Readout) {
    const struct {
        kit::Date date;
        bool withSeconds;
        std::string text;
    } cases[] = {
        {at(9, 5, 7), true, "9.05.07"},     {at(9, 5, 7), false, "9.05"},
        {at(23, 59, 59), true, "23.59.59"}, {at(0, 0, 0), true, "0.00.00"},
        {at(0, 0, 0), false, "0.00"},       {at(12, 0, 59, 999'000'000), true, "12.00.59"},
    };
    for (const auto& c : cases) EXPECT_EQ(VelmarchFace::readout(c.date, c.withSeconds), c.text);
}

TEST(VelmarchFace, DrawsThePlotAtFixedPoints) {
    VelmarchFace face;
    const Picture picture(face, {1000, 800}, at(12, 30, 0), settled(Theme::day, kFixed));
    const double background = backgroundGrey(Theme::day), ink = inkGrey(Theme::day);
    EXPECT_NEAR(picture.grey(2, 2), background, kLevel);
    EXPECT_NEAR(picture.grey(998, 798), background, kLevel);
    // The point, 6 points in radius.
    EXPECT_NEAR(picture.grey(513.3, 400), ink, kLevel);
    EXPECT_NEAR(picture.grey(513.3 + 4.5, 400), ink, kLevel);
    // The axes, 2 points wide along the plot's left and bottom edges.
    EXPECT_NEAR(picture.grey(179.5, 300), ink, kLevel);
    EXPECT_NEAR(picture.grey(600, 79.5), ink, kLevel);
    // The grid: a faint line at 16 hours, nothing between lines.
    const double gridLine = picture.grey(180 + 16.0 / 24 * 640, 600);
    EXPECT_LT(gridLine, background - 2 * kLevel);
    EXPECT_GT(gridLine, background - 0.1);
    EXPECT_NEAR(picture.grey(620, 600), background, kLevel);

    // "24" is centred on x = 820 below y = 70, "0" left of and below the
    // corner, "60" left of the plot's top, and the readout right of the point.
    EXPECT_TRUE(inkedWithin(picture, 810, 54, 830, 70));
    EXPECT_FALSE(inkedWithin(picture, 832, 54, 850, 70));
    EXPECT_TRUE(inkedWithin(picture, 156, 56, 170, 70));
    EXPECT_TRUE(inkedWithin(picture, 150, 712, 170, 728));
    EXPECT_TRUE(inkedWithin(picture, 528, 393, 600, 407));
    EXPECT_FALSE(inkedWithin(picture, 528, 412, 600, 430));
}

TEST(VelmarchFace, ProportionalSizingHalvesEveryLengthOnAHalfCanvas) {
    VelmarchFace face;
    const Picture picture(face, {500, 400}, at(12, 20, 0), settled(Theme::day, kProportional), 2);
    const double background = backgroundGrey(Theme::day), ink = inkGrey(Theme::day);
    const kit::Point point{90 + (12 + 1 / 3.0) / 24 * 320, 40 + 320 / 3.0};
    EXPECT_NEAR(picture.grey(point.x, point.y), ink, kLevel);
    // 4.5 points out lies inside the full-size dot but outside this one (radius 3).
    EXPECT_NEAR(picture.grey(point.x + 4.5, point.y), background, kLevel);
    EXPECT_NEAR(picture.grey(point.x, point.y + 4.5), background, kLevel);
    // The axis is one point wide, from x = 89.5 to 90.5.
    EXPECT_NEAR(picture.grey(89.75, 150), ink, kLevel);
    EXPECT_NEAR(picture.grey(90.25, 150), ink, kLevel);
    EXPECT_NEAR(picture.grey(89.25, 150), background, kLevel);
}

TEST(VelmarchFace, ColoursByThemeAndInTheFade) {
    VelmarchFace face;
    const double x = 180 + 12.5 / 24 * 640;
    const struct {
        FaceContext context;
        double background, ink;
    } cases[] = {
        {settled(Theme::day, kFixed), 241 / 255.0, 26 / 255.0},
        {settled(Theme::night, kFixed), 10 / 255.0, 1.0},
        {fading(Theme::night, Theme::day, 0.5, kFixed), (10 + 241) / 2.0 / 255, (255 + 26) / 2.0 / 255},
        {fading(Theme::day, Theme::night, 0, kFixed), 241 / 255.0, 26 / 255.0},
    };
    for (const auto& c : cases) {
        const Picture picture(face, {1000, 800}, at(12, 30, 0), c.context);
        EXPECT_NEAR(picture.grey(2, 2), c.background, kLevel);
        EXPECT_NEAR(picture.grey(x, 400), c.ink, kLevel);
    }
}

// At 10:00:01 the trail still holds the last second of 09:59, drawn along the
// plot's top edge straight above the point, which has dropped to the bottom.
// Dimmed, there is no trail and the readout loses its seconds.
TEST(VelmarchFace, TrailWrapsAtTheHourAndGoesWhenDimmed) {
    VelmarchFace face;
    const kit::Date date = at(10, 0, 1);
    const Picture lit(face, {1000, 800}, date, settled(Theme::day, kFixed));
    const Picture dim(face, {1000, 800}, date, dimmed(Theme::day, kFixed));
    const double x = 180 + 10.0 / 24 * 640;
    const double background = backgroundGrey(Theme::day);
    EXPECT_LT(lit.grey(x, 719.5), background - 0.1);
    EXPECT_GT(dim.grey(x, 719.5), background - 0.05);
    // Both show the point near the bottom edge.
    EXPECT_NEAR(lit.grey(x + 0.2, 84), inkGrey(Theme::day), kLevel);
    EXPECT_NEAR(dim.grey(x + 0.2, 84), inkGrey(Theme::day), kLevel);
    // "10.00" ends where "10.00.01" goes on.
    EXPECT_TRUE(inkedWithin(lit, x + 14 + 50, 82, x + 14 + 70, 92));
    EXPECT_FALSE(inkedWithin(dim, x + 14 + 50, 82, x + 14 + 70, 92));
}

TEST(VelmarchFace, DegenerateCanvasesDrawTheBackgroundAtMost) {
    VelmarchFace face;
    expectDegenerateCanvasesDrawTheBackgroundAtMost(face, at(12, 30, 0));
}

// Just before midnight the point stands at the plot's top right corner: the
// readout goes to its left rather than off the canvas, and on a tiny canvas
// the labels that cannot fit are left out. On every shape the readout is
// there, and nothing but the background reaches the outermost pixels.
TEST(VelmarchFace, ReadoutAndLabelsKeepInsideTheCanvasJustBeforeMidnight) {
    VelmarchFace face;
    const double background = backgroundGrey(Theme::night);
    for (const kit::Size size : {kit::Size{800, 800}, {600, 1000}, {1920, 1080}, {200, 150}})
        for (const double scale : {1.0, 2.0}) {
            const Picture picture(face, size, at(23, 59, 59), settled(Theme::night), scale);
            const kit::BitmapContext& bitmap = picture.bitmap();
            const int w = bitmap.pixelWidth(), h = bitmap.pixelHeight();
            int inkedEdgePixels = 0;
            for (int x = 0; x < w; ++x)
                for (const int y : {0, h - 1})
                    inkedEdgePixels += std::fabs(bitmap.pixel(x, y).red - background) > kLevel;
            for (int y = 0; y < h; ++y)
                for (const int x : {0, w - 1})
                    inkedEdgePixels += std::fabs(bitmap.pixel(x, y).red - background) > kLevel;
            EXPECT_EQ(inkedEdgePixels, 0) << size.width << "x" << size.height << " at scale " << scale;

            // The readout's digits, bright on the night's dark ground, on the
            // point's row within the plot or right of it, clear of the point.
            const VelmarchFace::Plot p =
                VelmarchFace::plot(size, (0.8 * std::min(size.width, size.height)) / 640);
            const kit::Point point = VelmarchFace::position(at(23, 59, 59), p);
            // Text a few points high is faint: a quarter of the way to the ink is ink.
            const double band = std::max(3 * p.unit, 1.0);
            bool readout = false;
            for (double x = p.square.minX() + 4 * p.unit; x < size.width && !readout; x += 0.5)
                for (double y = point.y - band; y < point.y + band && !readout; y += 0.5)
                    readout = std::fabs(x - point.x) > 7 * p.unit && picture.grey(x, y) > background + 0.25;
            EXPECT_TRUE(readout) << size.width << "x" << size.height << " at scale " << scale;
        }
}

namespace {

// The device pixels that a drawing leaves some ink on, row by row from the top.
std::vector<bool> inkMask(kit::Size size, double scale, const std::function<void(kit::Context&)>& draw) {
    kit::BitmapContext bitmap(size, scale);
    draw(bitmap);
    std::vector<bool> mask;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) mask.push_back(bitmap.pixel(x, y).alpha > 0);
    return mask;
}

// Times that put the point near each edge and corner of the plot, and those
// at which the readout, pushed left near the right edge, used to run over the
// minute labels of a small canvas.
const kit::Date kReadoutTimes[] = {
    at(0, 0, 0),    at(0, 0, 59),  at(0, 30, 0),  at(0, 59, 59),  at(6, 15, 0), at(12, 0, 0),
    at(12, 59, 59), at(13, 30, 0), at(13, 48, 0), at(14, 40, 0),  at(16, 0, 0), at(20, 0, 0),
    at(23, 0, 0),   at(23, 30, 0), at(23, 59, 0), at(23, 59, 59),
};

}  // namespace

// The readout and the axis labels, drawn apart as the face
// (units of the canvas) and as the renderer (units of one point) place them:
// no device pixel gets ink from both, at any time, and there is a readout.
TEST(VelmarchFace, ReadoutInkNeverLiesOverTheAxisLabels) {
    for (const kit::Size size : {kit::Size{200, 150}, {320, 240}, {800, 800}, {150, 200}})
        for (const bool points : {false, true})
            for (const double scale : {1.0, 2.0}) {
                const double unit = points ? 1 : 0.8 * std::min(size.width, size.height) / 640;
                const VelmarchFace::Plot p = VelmarchFace::plot(size, unit);
                const kit::Rect canvas(0, 0, size.width, size.height);
                const kit::Color ink(0, 0, 0, 1);
                const auto labels = VelmarchFace::axisLabels(
                    FaceText::monospacedFont(VelmarchFace::labelFontSize * unit), ink);
                const std::vector<bool> labelInk = inkMask(size, scale, [&](kit::Context& context) {
                    VelmarchFace::drawAxisLabels(context, p, labels, canvas);
                });
                const kit::Font font = FaceText::monospacedFont(VelmarchFace::readoutFontSize * unit);
                for (const kit::Date date : kReadoutTimes) {
                    const std::string text = VelmarchFace::readout(date, true);
                    const FaceText::Line line(text, font, ink);
                    const kit::Point point = VelmarchFace::position(date, p);
                    const std::vector<bool> readoutInk = inkMask(size, scale, [&](kit::Context& context) {
                        VelmarchFace::drawReadout(context, p, point, line, canvas);
                    });
                    int shared = 0, readoutPixels = 0;
                    for (std::size_t i = 0; i < readoutInk.size(); ++i) {
                        shared += readoutInk[i] && labelInk[i];
                        readoutPixels += readoutInk[i];
                    }
                    const std::string where =
                        std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) +
                        (points ? " in points" : "") + " at scale " + std::to_string(scale) + ", " + text;
                    EXPECT_EQ(shared, 0) << where;
                    EXPECT_GT(readoutPixels, 0) << where;
                }
            }
}

// Where the room inside the canvas and the labels is too small for the
// readout, it is left out rather than laid over the labels or past the canvas. Where it fits, it never covers
// the point: on views too narrow for it on either side it goes above or below.
TEST(VelmarchFace, ReadoutKeepsClearOfThePointOrIsLeftOut) {
    const kit::Size box{77, 19};
    const VelmarchFace::Plot tiny = VelmarchFace::plot({70, 60}, 1);
    EXPECT_TRUE(VelmarchFace::readoutBox(tiny, VelmarchFace::position(at(12, 30, 0), tiny), box,
                                         kit::Rect(0, 0, 70, 60))
                    .isNull());
    for (const kit::Size size : {kit::Size{200, 150}, {150, 200}, {120, 90}, {100, 100}, {320, 240}})
        for (const kit::Date date : kReadoutTimes) {
            const VelmarchFace::Plot p = VelmarchFace::plot(size, 1);
            const kit::Rect canvas(0, 0, size.width, size.height);
            const kit::Point point = VelmarchFace::position(date, p);
            const kit::Rect placed = VelmarchFace::readoutBox(p, point, box, canvas);
            const std::string where = std::to_string(int(size.width)) + "x" +
                                      std::to_string(int(size.height)) + " at " +
                                      VelmarchFace::readout(date, true);
            if (placed.isNull()) {
                // Only where the room is too small for it beside, above and below the point.
                EXPECT_LT(size.width, 150) << where;
                continue;
            }
            const double r = VelmarchFace::pointRadius;
            EXPECT_TRUE(placed.intersection(kit::Rect(point.x - r, point.y - r, 2 * r, 2 * r)).isEmpty())
                << where;
            // Clear of the labels, which end ten points short of the axes.
            EXPECT_GE(placed.minX(), p.square.minX() - 10) << where;
            EXPECT_GE(placed.minY(), p.square.minY() - 10) << where;
            EXPECT_LE(placed.maxX(), size.width - 2) << where;
            EXPECT_LE(placed.maxY(), size.height - 2) << where;
        }
}
