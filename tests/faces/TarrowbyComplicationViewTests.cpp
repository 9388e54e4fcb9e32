/*
 * Draws each part of the Tarrowby complication, marks or hands, into a bitmap at twice the point
 * size and probes its pixels. The tests cover mark lengths by size, the block's arc of hidden
 * marks, the red pen, whole-minute hands and undrawable sizes. Layer draws one part on
 * construction through the static drawPart, while the view test renders through a ManualViewHost
 * snapshot instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FaceFixture.h"
#include "faces/Accent.h"
#include "faces/TarrowbyComplicationView.h"
#include "kit/views/ManualViewHost.h"

using namespace tindrel;
using tindrel::testing::at;
using Part = TarrowbyFace::ComplicationPart;

namespace {

// Two pixels per point; probes multiply point coordinates by it.
constexpr double kScale = 2;

// One drawn part; the default block is 9:00 to 17:00 in minutes.
struct Layer {
    kit::Size size;
    std::unique_ptr<kit::BitmapContext> bitmap;

    Layer(Part part, kit::Size size, kit::Date date, TarrowbyBlock block = {540, 1020})
        : size(size), bitmap(std::make_unique<kit::BitmapContext>(size, kScale)) {
        TarrowbyComplicationView::drawPart(part, *bitmap, size, kScale, date, block);
    }
    // `radius` points from the centre toward `degrees` clockwise from twelve.
    kit::Color toward(double degrees, double radius) const {
        const double a = degrees * std::numbers::pi / 180;
        // sin gives x and cos gives y, so 0 degrees is straight up in y-up points; the row is then
        // counted from the bitmap's opposite edge to match its row order.
        const double x = size.width / 2 + radius * std::sin(a);
        const double y = size.height / 2 + radius * std::cos(a);
        return bitmap->pixel(int(x * kScale), bitmap->pixelHeight() - 1 - int(y * kScale));
    }
    // Counts the pixels, over the whole bitmap, for which pick is true.
    int count(bool (*pick)(const kit::Color&)) const {
        int n = 0;
        for (int y = 0; y < bitmap->pixelHeight(); ++y)
            for (int x = 0; x < bitmap->pixelWidth(); ++x) n += pick(bitmap->pixel(x, y));
        return n;
    }
    // Exact pixel equality; other must be at least this bitmap's pixel size.
    bool sameAs(const Layer& other) const {
        for (int y = 0; y < bitmap->pixelHeight(); ++y)
            for (int x = 0; x < bitmap->pixelWidth(); ++x)
                if (!(bitmap->pixel(x, y) == other.bitmap->pixel(x, y))) return false;
        return true;
    }
};

// Opaque enough and strongly red, so white pixels never count.
bool isRed(const kit::Color& c) {
    return c.alpha > 0.5 && c.red > 0.7 && c.green < 0.4;
}

}  // namespace

// The dial here is 0.88 of the side. The long mark is 0.11 of that below 120 points and 0.07 from
// 120 up, so probes just inside and just past its inner end tell the sizes apart. The minute mark
// at 6 degrees shows only from 120 up.
TEST(TarrowbyComplicationView, SmallDrawingsShowOnlyTheTwelveLongMarks) {
    // Outside the block every mark is there; below 120 points the minor ones are not drawn.
    const struct {
        double side;
        bool minorMarks;
        double majorLength;
    } cases[] = {{100, false, 0.11}, {119, false, 0.11}, {120, true, 0.07}, {200, true, 0.07}};
    for (const auto& c : cases) {
        const Layer marks(Part::marks, {c.side, c.side}, at(20, 0, 0));
        const double d = 0.88 * c.side;
        SCOPED_TRACE(c.side);
        EXPECT_TRUE(tindrel::testing::near(marks.toward(0, d / 2 - 0.5), kit::Color::white()))
            << "white ink at the rim";
        EXPECT_GT(marks.toward(0, d / 2 - c.majorLength * d + 0.75).alpha, 0.9)
            << "the long mark's inner end";
        EXPECT_EQ(marks.toward(0, d / 2 - c.majorLength * d - 1).alpha, 0);
        EXPECT_EQ(marks.toward(6, d / 2 - 0.5).alpha > 0.3, c.minorMarks) << "the mark at one minute";
        EXPECT_EQ(marks.toward(3, d / 2 - 0.5).alpha, 0) << "between marks";
    }
}

// At 12:00 the 9:00-17:00 block is running, so marks 45 through 24 are hidden. Mark 15, at 90
// degrees, is among them; mark 30 is not.
TEST(TarrowbyComplicationView, InsideTheBlockItsMarksAreGoneAndThePenIsDrawn) {
    const kit::Size size{160, 160};
    const double d = 0.88 * 160;
    const Layer insideMarks(Part::marks, size, at(12, 0, 0));
    const Layer insideHands(Part::hands, size, at(12, 0, 0));
    EXPECT_EQ(insideMarks.toward(90, d / 2 - 1).alpha, 0) << "mark 15 lies on the block's arc";
    EXPECT_GT(insideMarks.toward(180, d / 2 - 1).alpha, 0.9) << "mark 30 does not";
    // Red beyond the hub disc is the pen.
    const int hub = Layer(Part::hands, size, at(20, 0, 0)).count(isRed);
    // The hub is red at any time, so the pen shows as red pixels beyond the hub's count at 20:00.
    EXPECT_GT(insideHands.count(isRed), hub + 200);

    // Outside, however long ago the block ended, no pen and every mark.
    for (const kit::Date date : {at(17, 0, 0, 100'000'000), at(20, 0, 0), at(3, 0, 0)}) {
        EXPECT_NEAR(Layer(Part::hands, size, date).count(isRed), hub, 20) << "the hub's edge against other hands";
        EXPECT_GT(Layer(Part::marks, size, date).toward(90, d / 2 - 1).alpha, 0.9);
    }
}

// Seconds are dropped: 10:08:42 draws the same as 10:08:00 for both parts, while one minute later
// the hands differ.
TEST(TarrowbyComplicationView, TheHandsShowWholeMinutes) {
    const kit::Size size{120, 120};
    for (const Part part : {Part::marks, Part::hands}) {
        EXPECT_TRUE(Layer(part, size, at(10, 8, 42)).sameAs(Layer(part, size, at(10, 8, 0))));
    }
    EXPECT_FALSE(Layer(Part::hands, size, at(10, 8, 0)).sameAs(Layer(Part::hands, size, at(10, 9, 0))));
    // No second hand: at 10:08:30 nothing points at six.
    EXPECT_EQ(Layer(Part::hands, size, at(10, 8, 30)).toward(180, 40).alpha, 0);
}

TEST(TarrowbyComplicationView, AViewDrawsBothLayersOverNothing) {
    // The host renders the view at kScale in model mode, so image pixels use the same
    // two-per-point mapping as Layer.
    auto view = std::make_shared<TarrowbyComplicationView>(at(12, 0, 0), TarrowbyBlock{540, 1020});
    auto host = kit::ManualViewHost::make({140, 140}, kScale);
    host->setContentView(view);
    const kit::Image image = host->snapshot(kit::RenderMode::model());
    EXPECT_EQ(image.pixel(1, 1).alpha, 0) << "transparent where nothing is drawn";
    // The red disc around the white one at the centre (70, 70).
    EXPECT_TRUE(isRed(image.pixel(int((70 + 3.8) * kScale), int(70 * kScale))));
    EXPECT_TRUE(tindrel::testing::near(image.pixel(int(70 * kScale), int(70 * kScale)), kit::Color::white()));
    const double d = 0.88 * 140;
    const double markY = 70 - (d / 2 - 1);  // mark 30, below the centre, y up
    EXPECT_GT(image.pixel(int(70 * kScale), image.height() - 1 - int(markY * kScale)).alpha, 0.9)
        << "mark 30";
    // The view keeps the date and block it was built with.
    EXPECT_EQ(view->date(), at(12, 0, 0));
    EXPECT_EQ(view->block(), (TarrowbyBlock{540, 1020}));
}

TEST(TarrowbyComplicationView, EmptyOrUndrawableSizesDrawNothing) {
    // Zero, zero-width and 1e9-square sizes all leave the 20 × 20 point bitmap fully transparent.
    for (const kit::Size size : {kit::Size{0, 0}, kit::Size{0, 100}, kit::Size{1e9, 1e9}}) {
        kit::BitmapContext bitmap({20, 20}, kScale);
        for (const Part part : {Part::marks, Part::hands})
            TarrowbyComplicationView::drawPart(part, bitmap, size, kScale, at(12, 0, 0), {540, 1020});
        for (int y = 0; y < bitmap.pixelHeight(); ++y)
            for (int x = 0; x < bitmap.pixelWidth(); ++x) ASSERT_EQ(bitmap.pixel(x, y).alpha, 0);
    }
}
