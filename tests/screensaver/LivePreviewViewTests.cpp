/*
 * Tests a preview tile that asks a factory for a clock view by id, lays that view out 800 points
 * high, draws its picture into an image layer the size of the tile, and shows a pill while the
 * pointer is over it. Tile hosts the view in a 320 x 180 manual window at scale 1 and records
 * every id the factory is asked for. FakeRenderer stands in for a clock whose layer count is
 * chosen by the test. The tests cover the pill's geometry, when a clock is rebuilt, how a clock
 * without a renderer empties the tile, ticking that follows the window, the pill's fade and the
 * click.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/LayerTree.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "screensaver/LivePreviewView.h"
#include "tests/rendering/RendererFixture.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

// A clock of a given number of layers that counts its frames.
class FakeRenderer : public DisplayLinkView {
public:
    // The view's own layer counts as the first, so "layers5" adds four sublayers and the tree
    // holds five layers in all.
    FakeRenderer(std::shared_ptr<TimeProvider> provider, int layers) : DisplayLinkView(std::move(provider)) {
        for (int i = 1; i < layers; ++i) layer()->addSublayer(kit::Layer::make());
    }
    // Counts frames and ignores the date, so no drawing work is done on a tick.
    void tick(kit::Date) override { ++ticks; }
    int ticks = 0;
};

// A 320 x 180 tile in a manual window, and the clocks it can build.
class Tile {
public:
    // The media clock starts at 10 so that later tests can step it forward by whole units and
    // finish animations.
    Tile() {
        clocks.media = 10;
        view = LivePreviewView::make([this](const std::string& id) -> std::shared_ptr<kit::View> {
            // Each id is recorded before it is tested, so `built` counts every request, including
            // those that end in a plain view or null.
            built.push_back(id);
            if (id == "real")
                return ClockBundleRegistry::makeView("quorlet", clocks.provider(kit::Date::now(), 10));
            // A view that is not a DisplayLinkView, so the tile gets no renderer from it.
            if (id == "plain") return kit::View::make();
            // A prefix test: "layers101" matches, and the digits after the six-letter prefix give
            // the layer count, here 101.
            if (id.rfind("layers", 0) == 0)
                return std::make_shared<FakeRenderer>(clocks.provider(kit::Date::now(), 10),
                                                      std::stoi(id.substr(6)));
            return nullptr;
        });
        // At scale 1.0 points and pixels are the same, so the picture checks below can compare
        // sizes in pixels with 320 x 180.
        host = kit::ManualViewHost::make({320, 180}, 1.0);
        host->setContentView(view);
        // Frames are set here, before any test reads the image layer or pill frame.
        view->layoutIfNeeded();
    }
    // The view leaves its window first, which stops its ticking, as the visibility test shows,
    // before the members go in reverse order: built, host, view, then clocks.
    ~Tile() { host->setContentView(nullptr); }

    FixedClocks clocks;
    std::shared_ptr<LivePreviewView> view;
    std::shared_ptr<kit::ManualViewHost> host;
    std::vector<std::string> built;
};

}  // namespace

// Traced from the cases: the pill is 32 points wider than the label and 14 taller than the label's
// height rounded up (16.7 becomes 17, giving 31). Its origin is rounded down to whole points: (320
// - 92) / 2 = 114 and (180 - 31) / 2 = 74.5 becomes 74. The width never exceeds the tile less 12
// on each side (100 gives 76) and is never negative (20 gives 0, centred at 10). Height is not
// limited, so a 10-point-high tile puts the pill at -10.
TEST(LivePreviewView, ThePillIsCentredOnWholePointsAndKeepsOffTheSides) {
    const struct {
        kit::Size tile;
        kit::Size label;
        kit::Rect pill;
    } cases[] = {
        {{320, 180}, {60, 16.7}, {114, 74, 92, 31}}, {{321, 181}, {60, 16}, {114, 75, 92, 30}},
        {{100, 180}, {60, 16}, {12, 75, 76, 30}},  // 12 points from each side
        {{20, 180}, {60, 16}, {10, 75, 0, 30}},      {{320, 10}, {60, 16}, {114, -10, 92, 30}},
    };
    // The tile width is printed with a failure to tell the cases apart.
    for (const auto& c : cases)
        EXPECT_EQ(LivePreviewView::pillFrame(c.tile, c.label), c.pill) << c.tile.width;
}

TEST(LivePreviewView, LaysTheClockOutAt800PointsAndFitsItsPictureToTheTile) {
    Tile tile;
    tile.view->show("real");
    ASSERT_NE(tile.view->renderer(), nullptr);
    // 800 high at 16:9 is 1422.2 wide, rounded up to 1423; the clock is laid out at this size, not
    // at the tile's.
    EXPECT_EQ(tile.view->renderer()->bounds().size, (kit::Size{1423, 800}));
    // The picture is scaled to the tile: the layer fills the 320 x 180 bounds and its image has
    // the tile's pixels, not the 1423 x 800 of the layout.
    EXPECT_EQ(tile.view->imageLayer()->frame(), kit::Rect(0, 0, 320, 180));
    ASSERT_TRUE(tile.view->imageLayer()->contents().has_value());
    const kit::Image picture = *tile.view->imageLayer()->contents();
    EXPECT_EQ(picture.width(), 320);
    EXPECT_EQ(picture.height(), 180);

    // The clock in the theme of the hour, its ink on its ground.
    const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now()));
    const kit::Image shown = tile.host->snapshot(kit::RenderMode::model());
    // A point near the corner, clear of the clock face, shows the theme's background.
    EXPECT_NEAR(shown.pixel(20, 20).red, theme.background().red, 0.01);
    int ink = 0;
    // Counts pixels whose red lies within 0.1 of the foreground; more than 100 of them means the
    // clock's ink was really drawn.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += std::abs(shown.pixel(x, y).red - theme.foreground().red) < 0.1;
    EXPECT_GT(ink, 100);
    // The tile's corners are rounded by 10 and clipped, so the picture does not show past them.
    EXPECT_EQ(tile.view->layer()->cornerRadius(), 10);
    EXPECT_TRUE(tile.view->layer()->masksToBounds());
}

// Showing the id already shown keeps the same renderer and does not call the factory again.
// Clearing currentID makes the next show build anew, and currentID is then set to the shown id.
TEST(LivePreviewView, BuildsAClockOnceUntilARebuildIsAsked) {
    Tile tile;
    tile.view->show("layers5");
    const auto first = tile.view->renderer();
    tile.view->show("layers5");
    EXPECT_EQ(tile.view->renderer(), first);
    EXPECT_EQ(tile.built.size(), 1u);
    tile.view->currentID.reset();
    tile.view->show("layers5");
    EXPECT_NE(tile.view->renderer(), first);
    EXPECT_EQ(tile.built.size(), 2u);
    EXPECT_EQ(tile.view->currentID, "layers5");
}

// Each pass first shows "layers5" so there is a picture to clear. "missing" gets null from the
// factory and "plain" gets a view with no renderer; both must leave no renderer and empty
// contents, not the last clock's picture.
TEST(LivePreviewView, AClockWithoutARendererEmptiesTheTile) {
    Tile tile;
    tile.view->show("layers5");
    ASSERT_TRUE(tile.view->imageLayer()->contents().has_value());
    for (const char* id : {"missing", "plain"}) {
        tile.view->show("layers5");
        tile.view->show(id);
        EXPECT_EQ(tile.view->renderer(), nullptr) << id;
        EXPECT_FALSE(tile.view->imageLayer()->contents().has_value())
            << id << ": not the last clock's picture";
    }
}

TEST(LivePreviewView, ADeepTreeIsDrawnAtTheTilesOwnPixels) {
    Tile tile;
    // 101 layers, more than any real clock here, still yield a picture at the tile's 320 pixels.
    tile.view->show("layers101");
    EXPECT_EQ(tile.view->imageLayer()->contents()->width(), 320);
}

// Ticking follows the window: it stops when the window is hidden or the view is removed from it,
// and starts again when the window shows.
TEST(LivePreviewView, TicksOnlyWhileItsWindowIsVisible) {
    Tile tile;
    tile.view->show("layers5");
    EXPECT_TRUE(tile.view->isTicking());
    tile.host->setVisible(false);
    EXPECT_FALSE(tile.view->isTicking()) << "covered";
    tile.host->setVisible(true);
    EXPECT_TRUE(tile.view->isTicking()) << "uncovered";
    tile.host->setContentView(nullptr);
    EXPECT_FALSE(tile.view->isTicking()) << "out of its window";
}

TEST(LivePreviewView, ThePillEndsAsThePointerLastAsked) {
    Tile tile;
    // Moves the media clock on by one and advances layer animations to it, which finishes the
    // pill's fade.
    const auto fadeOver = [&] {
        tile.clocks.media += 1;
        kit::LayerTree::advance(tile.clocks.media);
    };
    tile.view->mouseEntered();
    EXPECT_FALSE(tile.view->hoverPill()->isHidden());
    EXPECT_EQ(tile.view->hoverPill()->opacity(), 1);
    tile.view->mouseExited();
    fadeOver();
    EXPECT_TRUE(tile.view->hoverPill()->isHidden());

    // Out and in again before the fade is over: it stays.
    tile.view->mouseEntered();
    tile.view->mouseExited();
    tile.view->mouseEntered();
    fadeOver();
    EXPECT_FALSE(tile.view->hoverPill()->isHidden());
    EXPECT_EQ(tile.view->hoverPill()->opacity(), 1);
    // A capsule: the pill's corner radius is half its height.
    EXPECT_EQ(tile.view->hoverPill()->frame().size.height, tile.view->hoverPill()->cornerRadius() * 2);
}

TEST(LivePreviewView, AClickAsksForTheFullScreenPreview) {
    Tile tile;
    int asked = 0;
    tile.view->onActivate = [&] { ++asked; };
    kit::MouseEvent click;
    // (160, 90) is the tile's centre, inside the pill's frame of 114 to 206 across and 74 to 105
    // down.
    click.locationInWindow = {160, 90};  // on the pill's place too
    tile.view->mouseEntered();
    tile.host->sendMouseEvent(kit::MouseEventType::down, click);
    tile.host->sendMouseEvent(kit::MouseEventType::up, click);
    // A down and up pair counts as one activation.
    EXPECT_EQ(asked, 1);
}
