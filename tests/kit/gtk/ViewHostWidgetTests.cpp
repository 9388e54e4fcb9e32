// The GTK host in real windows on the test display.
#include <gdkmm/display.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/init.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/MediaTime.h"
#include "kit/gtk/ViewHostWidget.h"
#include "kit/gtk/WindowHelpers.h"
#include "kit/layers/Transaction.h"
#include "tests/support/GtkTest.h"
#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

// Last: Xlib defines macros (None, Bool) that clash with the headers above.
#include <gdk/x11/gdkx.h>

namespace kit {
namespace {

struct MouseRecord {
    std::string type;
    Point location;
    int clickCount;
};

class RecordingView : public View {
public:
    int windowMoves = 0;
    int linkFrames = 0;
    double lastTimestamp = 0, lastTarget = 0;
    std::vector<MouseRecord> mouse;
    std::vector<KeyEvent> keys;
    std::shared_ptr<Layer> marker = Layer::make();
    bool moveMarker = false;
    // Set, the link has nothing to do for that long after each frame; the
    // targets it was fired for, and the times it asked for.
    std::optional<double> sleepFor;
    std::vector<double> targets, asked;

    RecordingView() {
        marker->setBounds(Rect(0, 0, 4, 4));
        marker->setBackgroundColor(Color::black());
        layer()->addSublayer(marker);
        layer()->setBackgroundColor(Color::white());
    }

    void viewDidMoveToWindow() override {
        ++windowMoves;
        if (link_) link_->invalidate();
        link_.reset();
        if (!window()) return;
        std::weak_ptr<View> weak = weak_from_this();
        link_ = displayLink([weak](DisplayLink& link) {
            auto self = std::static_pointer_cast<RecordingView>(weak.lock());
            if (!self) return;
            ++self->linkFrames;
            self->lastTimestamp = link.timestamp();
            self->lastTarget = link.targetTimestamp();
            if (self->moveMarker)
                Transaction::withoutActions([&] {
                    self->marker->setPosition({self->linkFrames % 50 + 10.0, 10});
                });
            if (self->sleepFor) {
                self->targets.push_back(link.targetTimestamp());
                self->asked.push_back(link.targetTimestamp() + *self->sleepFor);
                link.setNextFireTime(self->asked.back());
            }
        });
    }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const MouseEvent& e) override { mouse.push_back({"down", e.location, e.clickCount}); }
    void mouseUp(const MouseEvent& e) override { mouse.push_back({"up", e.location, e.clickCount}); }
    void keyDown(const KeyEvent& e) override { keys.push_back(e); }

private:
    std::shared_ptr<DisplayLink> link_;
};

class ViewHostWidgetTest : public tindrel::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        if (IsSkipped()) return;
        widget_.emplace();
        window_.emplace();
        view_ = std::make_shared<RecordingView>();
        // The view is opaque white: what lies beneath never shows.
        widget_->setBackground(Color::white());
        widget_->setContentView(view_);
        window_->set_default_size(320, 240);
    }
    void TearDown() override {
        if (!available_) return;
        window_->set_visible(false);
        pump(0.1);
    }

    // Runs the main loop until `done` holds; generous, for slow machines.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
        return tindrel::testing::runLoopUntil(done, seconds);
    }
    static void pump(double seconds) { tindrel::testing::runLoopFor(seconds); }
    void showWindow(Gtk::Widget* content = nullptr) {
        window_->set_child(content ? *content : *widget_);
        window_->present();
        ASSERT_TRUE(waitUntil(
            [&] { return widget_->get_mapped() && widget_->get_width() > 0 && view_->linkFrames > 2; }));
    }
    // The widget's point (y down) on the screen.
    void screenPoint(double x, double y, int& sx, int& sy) {
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        ASSERT_TRUE(gtk_widget_compute_point(widget_->gobj(), GTK_WIDGET(window_->gobj()), &in, &out));
        double nx = 0, ny = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window_->gobj()), &nx, &ny);
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_->gobj()));
        Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        Window child = 0;
        XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display),
                              static_cast<int>(out.x + nx), static_cast<int>(out.y + ny), &sx, &sy, &child);
    }
    static int run(const std::string& command) { return std::system(command.c_str()); }
    Window windowID() { return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_->gobj()))); }
    // The widget's top-left corner in its X window.
    void windowOrigin(int& x, int& y) {
        graphene_point_t in = GRAPHENE_POINT_INIT(0, 0), out;
        ASSERT_TRUE(gtk_widget_compute_point(widget_->gobj(), GTK_WIDGET(window_->gobj()), &in, &out));
        double nx = 0, ny = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window_->gobj()), &nx, &ny);
        x = static_cast<int>(out.x + nx);
        y = static_cast<int>(out.y + ny);
    }
    // How many of the widget's pixels on screen differ from the host's picture.
    int pixelsUnlikeThePicture() {
        tindrel::testing::XDisplay x;
        const auto grab = x.grab(windowID());
        const ViewHost::FramePixels picture = widget_->host()->framePixels();
        int left = 0, top = 0;
        windowOrigin(left, top);
        if (!picture.data || grab.width < left + picture.width || grab.height < top + picture.height)
            return -1;
        int unlike = 0;
        for (int row = 0; row < picture.height; ++row)
            for (int column = 0; column < picture.width; ++column) {
                std::uint32_t word;
                std::memcpy(&word, picture.data + row * picture.stride + column * 4, 4);
                const std::uint32_t shown =
                    grab.xrgb[static_cast<std::size_t>(top + row) * grab.width + left + column];
                if ((word & 0xffffff) != (shown & 0xffffff)) ++unlike;
            }
        return unlike;
    }

    // Puts a box over the view's top-left corner, as a window's controls
    // are: GTK then shows every frame.
    Gtk::Overlay& coverCorner() {
        overlay_.emplace();
        corner_.emplace();
        corner_->set_size_request(40, 40);
        corner_->set_halign(Gtk::Align::START);
        corner_->set_valign(Gtk::Align::START);
        overlay_->set_child(*widget_);
        overlay_->add_overlay(*corner_);
        return *overlay_;
    }

    std::shared_ptr<RecordingView> view_;
    std::optional<Gtk::Overlay> overlay_;
    std::optional<Gtk::Box> corner_;
    // Made in SetUp: GTK objects cannot exist without a display.
    std::optional<ViewHostWidget> widget_;
    std::optional<Gtk::Window> window_;
};

TEST_F(ViewHostWidgetTest, ViewsEnterAndLeaveTheWindowWithTheWidget) {
    EXPECT_EQ(view_->window(), nullptr);
    window_->set_child(*widget_);
    EXPECT_EQ(view_->window(), widget_->host());
    EXPECT_EQ(view_->windowMoves, 1);
    window_->unset_child();
    EXPECT_EQ(view_->window(), nullptr);
    EXPECT_EQ(view_->windowMoves, 2);

    // A new content view replaces the old one in the window.
    window_->set_child(*widget_);
    auto other = std::make_shared<RecordingView>();
    widget_->setContentView(other);
    EXPECT_EQ(view_->window(), nullptr);
    EXPECT_EQ(other->window(), widget_->host());
}

TEST_F(ViewHostWidgetTest, TheRootViewFillsTheWidgetAtItsScale) {
    showWindow();
    ASSERT_TRUE(waitUntil([&] { return view_->frame().width() == widget_->get_width(); }));
    EXPECT_EQ(view_->frame(), Rect(0, 0, widget_->get_width(), widget_->get_height()));
    EXPECT_EQ(widget_->host()->backingScaleFactor(), widget_->get_scale_factor());
    EXPECT_TRUE(widget_->host()->isVisible());
}

TEST_F(ViewHostWidgetTest, TheLinkRunsOnlyWhileTheWindowIsMapped) {
    showWindow();
    // Targets are media time, a frame or so ahead of the frame's own time.
    EXPECT_GT(view_->lastTarget, view_->lastTimestamp);
    EXPECT_NEAR(view_->lastTarget, MediaTime::now(), 0.5);

    window_->set_visible(false);
    ASSERT_TRUE(waitUntil([&] { return !widget_->get_mapped(); }));
    EXPECT_FALSE(widget_->host()->isVisible());
    const int frozen = view_->linkFrames;
    pump(0.3);
    EXPECT_EQ(view_->linkFrames, frozen);

    window_->present();
    EXPECT_TRUE(waitUntil([&] { return view_->linkFrames > frozen + 2; }));
}

TEST_F(ViewHostWidgetTest, TheFrameClockRestsWhileTheLinksSleep) {
    showWindow();
    view_->sleepFor = 0.25;
    ASSERT_TRUE(waitUntil([&] { return !view_->targets.empty(); }));
    const std::uint64_t steps = widget_->linkFrames();
    pump(1.0);
    // A second at the display's pace would be 60.
    EXPECT_LE(widget_->linkFrames() - steps, 12u);
    ASSERT_GE(view_->targets.size(), 2u);
    for (std::size_t i = 1; i < view_->targets.size(); ++i)
        EXPECT_GE(view_->targets[i], view_->asked[i - 1]) << i;

    // A change between frames is drawn without waiting for the link.
    view_->sleepFor = 30;
    ASSERT_TRUE(waitUntil([&] { return view_->asked.back() > MediaTime::now() + 20; }));
    const std::uint64_t drawn = widget_->framesDrawn();
    Transaction::withoutActions([&] { view_->marker->setPosition({60, 10}); });
    EXPECT_TRUE(waitUntil([&] { return widget_->framesDrawn() > drawn; }, 5));
}

TEST_F(ViewHostWidgetTest, AFrameRenewsOnlyTheTilesThatChanged) {
    view_->moveMarker = true;
    showWindow(&coverCorner());
    const std::uint64_t drawn = widget_->framesDrawn();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesDrawn() > drawn + 3; }));
    EXPECT_GT(widget_->tileCount(), 2);
    EXPECT_LE(widget_->renewedTiles(), 2);  // the marker's old and new place

    // A tree that stops changing stops being rasterised, though GTK may
    // still ask for snapshots.
    view_->moveMarker = false;
    pump(0.2);
    const std::uint64_t still = widget_->framesDrawn();
    widget_->queue_draw();
    pump(0.3);
    EXPECT_EQ(widget_->framesDrawn(), still);
}

TEST_F(ViewHostWidgetTest, ChangedPixelsGoStraightToTheWindowAndGtkPaintsThemToo) {
    view_->moveMarker = true;
    showWindow();
    const std::uint64_t sent = widget_->framesSent();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesSent() > sent + 3; }));
    view_->moveMarker = false;
    pump(0.2);
    EXPECT_EQ(pixelsUnlikeThePicture(), 0);

    // The server asks for the window's pixels again, and GTK paints them:
    // with the picture sent, not with the tiles it had before the marker
    // moved.
    int left = 0, top = 0;
    windowOrigin(left, top);
    tindrel::testing::XDisplay x;
    XClearArea(x.get(), windowID(), left, top, static_cast<unsigned>(widget_->get_width()),
               static_cast<unsigned>(widget_->get_height()), True);
    XSync(x.get(), False);
    pump(0.5);
    EXPECT_EQ(pixelsUnlikeThePicture(), 0);

    // At a new size, and hidden and shown again, the picture is sent from
    // memory made for it.
    const int width = widget_->get_width();
    XResizeWindow(x.get(), windowID(), static_cast<unsigned>(width + 64), 200);
    XSync(x.get(), False);
    ASSERT_TRUE(waitUntil([&] { return widget_->get_width() != width; }));
    window_->set_visible(false);
    ASSERT_TRUE(waitUntil([&] { return !widget_->get_mapped(); }));
    window_->present();
    view_->moveMarker = true;
    const std::uint64_t again = widget_->framesSent();
    ASSERT_TRUE(waitUntil([&] { return widget_->get_mapped() && widget_->framesSent() > again + 3; }));
    view_->moveMarker = false;
    pump(0.2);
    EXPECT_EQ(pixelsUnlikeThePicture(), 0);
}

TEST_F(ViewHostWidgetTest, GtkPaintingTheWindowLeavesTheFramesStraight) {
    view_->moveMarker = true;
    showWindow();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesSent() > 3; }));
    // Pixels the server lost are painted by GTK once, from tiles that caught
    // up; the frames after that go straight again, the tiles left behind.
    int left = 0, top = 0;
    windowOrigin(left, top);
    tindrel::testing::XDisplay x;
    XClearArea(x.get(), windowID(), left, top, 8, 8, True);
    XSync(x.get(), False);
    pump(0.1);
    const std::uint64_t updates = widget_->tileUpdates(), sent = widget_->framesSent();
    pump(0.5);
    EXPECT_GT(widget_->framesSent(), sent + 5);
    EXPECT_LE(widget_->tileUpdates(), updates + 1);
}

TEST_F(ViewHostWidgetTest, FramesGoStraightToTheWindowOnlyWhileNothingLiesOverTheView) {
    view_->moveMarker = true;
    showWindow(&coverCorner());
    const std::uint64_t drawn = widget_->framesDrawn();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesDrawn() > drawn + 5; }));
    EXPECT_EQ(widget_->framesSent(), 0u);

    corner_->set_visible(false);
    EXPECT_TRUE(waitUntil([&] { return widget_->framesSent() > 3; }));
    view_->moveMarker = false;
    pump(0.2);
    EXPECT_EQ(pixelsUnlikeThePicture(), 0);

    // Back over the view, the box is drawn over tiles that caught up with
    // the picture at once, though the picture did not change, and the
    // frames are GTK's again.
    const std::uint64_t updates = widget_->tileUpdates();
    corner_->set_visible(true);
    EXPECT_TRUE(waitUntil([&] { return widget_->tileUpdates() > updates; }, 5));
    view_->moveMarker = true;
    pump(0.2);
    const std::uint64_t sent = widget_->framesSent();
    const std::uint64_t drawnWhileCovered = widget_->framesDrawn();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesDrawn() > drawnWhileCovered + 5; }));
    EXPECT_EQ(widget_->framesSent(), sent);
}

TEST_F(ViewHostWidgetTest, ATranslucentPictureIsShownOnlyByGtkOverWhatLiesBeneath) {
    // A view that leaves its left half bare, on a window of another colour.
    view_->layer()->setBackgroundColor(std::nullopt);
    const std::shared_ptr<Layer> right = Layer::make();
    right->setBackgroundColor(Color::white());
    view_->layer()->insertSublayer(right, 0);
    auto style = Gtk::CssProvider::create();
    style->load_from_data("window.tindrel-test-ground { background-color: rgb(0, 128, 0); }");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    window_->add_css_class("tindrel-test-ground");
    widget_->setBackground(Color::clear());
    view_->moveMarker = true;
    showWindow();
    right->setFrame(Rect(widget_->get_width() / 2.0, 0, widget_->get_width() / 2.0, widget_->get_height()));
    const std::uint64_t drawn = widget_->framesDrawn();
    ASSERT_TRUE(waitUntil([&] { return widget_->framesDrawn() > drawn + 5; }));
    EXPECT_EQ(widget_->framesSent(), 0u) << "pixels sent straight would hide the window beneath";
    tindrel::testing::XDisplay x;
    int left = 0, top = 0;
    windowOrigin(left, top);
    const int y = widget_->get_height() / 2;
    const auto shownAt = [&](int column) { return x.pixel(windowID(), left + column, top + y).value_or(0); };
    EXPECT_EQ(shownAt(widget_->get_width() / 4), 0x008000u) << "the window shows through the bare half";
    EXPECT_EQ(shownAt(widget_->get_width() * 3 / 4), 0xffffffu);

    // Over a background of that colour the picture is whole, and goes straight.
    widget_->setBackground(Color::sRGB(0, 128.0 / 255, 0));
    EXPECT_TRUE(waitUntil([&] { return widget_->framesSent() > 3; }));
    view_->moveMarker = false;
    pump(0.2);
    EXPECT_EQ(pixelsUnlikeThePicture(), 0);
    EXPECT_EQ(shownAt(widget_->get_width() / 4), 0x008000u);
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style);
}

TEST_F(ViewHostWidgetTest, PointerAndKeyEventsArriveInYUpPoints) {
    showWindow();
    const double height = widget_->get_height();
    int sx = 0, sy = 0;
    screenPoint(30, 50, sx, sy);
    ASSERT_EQ(run("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 1"),
              0);
    ASSERT_TRUE(waitUntil([&] { return view_->mouse.size() >= 2; }));
    EXPECT_EQ(view_->mouse[0].type, "down");
    EXPECT_NEAR(view_->mouse[0].location.x, 30, 1);
    EXPECT_NEAR(view_->mouse[0].location.y, height - 50, 1);
    EXPECT_EQ(view_->mouse[0].clickCount, 1);
    EXPECT_EQ(view_->mouse[1].type, "up");
    EXPECT_NEAR(view_->mouse[1].location.y, height - 50, 1);

    // The click made the view first responder; keys go to it.
    ASSERT_EQ(run("xdotool key a"), 0);
    ASSERT_TRUE(waitUntil([&] { return !view_->keys.empty(); }));
    EXPECT_EQ(view_->keys[0].key, "a");
    EXPECT_EQ(view_->keys[0].characters, "a");
    EXPECT_FALSE(view_->keys[0].isRepeat);
}

TEST_F(ViewHostWidgetTest, OnX11GtkDrawsWithCairoUnlessTheUserChoseARenderer) {
    ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
    const char* before = std::getenv("GSK_RENDERER");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    const struct {
        std::optional<std::string> user;
        std::string expected;
    } cases[] = {{std::nullopt, "cairo"}, {"gl", "gl"}, {"vulkan", "vulkan"}, {"", ""}};
    for (const auto& c : cases) {
        if (c.user)
            setenv("GSK_RENDERER", c.user->c_str(), 1);
        else
            unsetenv("GSK_RENDERER");
        preferCairoRendererOnX11();
        const char* chosen = std::getenv("GSK_RENDERER");
        EXPECT_EQ(chosen ? std::string(chosen) : "(unset)", c.expected) << c.user.value_or("(unset)");
    }
    if (saved)
        setenv("GSK_RENDERER", saved->c_str(), 1);
    else
        unsetenv("GSK_RENDERER");
}

}  // namespace
}  // namespace kit
