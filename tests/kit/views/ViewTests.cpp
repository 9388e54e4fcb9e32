// The view tree in a manual host: layout on demand, draw-style backing
// stores, window moves, display links, events and coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/Context.h"
#include "kit/layers/Layer.h"
#include "kit/layers/LayerTree.h"
#include "kit/layers/Transaction.h"
#include "kit/views/ManualViewHost.h"
#include "kit/views/View.h"

namespace kit {
namespace {

const Color kRed = Color::sRGB(1, 0, 0);

class LayoutCounter : public View {
public:
    void layout() override {
        ++layouts;
        laidOutFor = bounds().size;
    }
    int layouts = 0;
    Size laidOutFor;
};

class Painter : public View {
public:
    bool wantsDraw() const override { return true; }
    void draw(Context& context, const Rect& dirty) override {
        ++draws;
        lastDirty = dirty;
        context.setFillColor(kRed);
        context.fillRect({0, 0, bounds().size.width / 2, bounds().size.height});  // left half
    }
    int draws = 0;
    Rect lastDirty;
};

// Records the hooks it hears, in a log shared by a tree.
class Recorder : public View {
public:
    Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void viewDidMoveToWindow() override { log_.push_back(name_ + (window() ? " in" : " out")); }
    void viewDidChangeBackingProperties() override {
        log_.push_back(name_ + " scale " + std::to_string(int(backingScaleFactor())));
    }
    void mouseDown(const MouseEvent& e) override { log_.push_back(name_ + " down " + where(e)); }
    void mouseDragged(const MouseEvent& e) override { log_.push_back(name_ + " dragged " + where(e)); }
    void mouseUp(const MouseEvent& e) override { log_.push_back(name_ + " up " + where(e)); }
    void keyDown(const KeyEvent& e) override { log_.push_back(name_ + " key " + e.key); }
    bool acceptsFirstResponder() const override { return true; }

private:
    static std::string where(const MouseEvent& e) {
        return std::to_string(int(e.location.x)) + "," + std::to_string(int(e.location.y));
    }
    std::string name_;
    std::vector<std::string>& log_;
};

class Transparent : public View {
public:
    std::shared_ptr<View> hitTest(Point) override { return nullptr; }
};

TEST(ViewLayoutTest, LayoutRunsOnDemandAfterAResize) {
    auto view = std::make_shared<LayoutCounter>();
    view->setFrame({0, 0, 100, 50});
    EXPECT_TRUE(view->needsLayout());
    EXPECT_EQ(view->layouts, 0);
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);

    view->setFrameOrigin({10, 10});  // a move is not a resize
    EXPECT_FALSE(view->needsLayout());
    view->setFrameSize({200, 50});
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(view->laidOutFor, (Size{200, 50}));
}

TEST(ViewLayoutTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
    using A = Autoresizing;
    struct Case {
        unsigned mask;
        Rect expected;
    } cases[] = {
        {A::none, {10, 10, 80, 30}},
        {A::flexibleWidth | A::flexibleHeight, {10, 10, 180, 80}},
        {A::flexibleMinX | A::flexibleMaxX | A::flexibleMinY | A::flexibleMaxY, {60, 35, 80, 30}},
        {A::flexibleMinX | A::flexibleWidth, {60, 10, 130, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(autoresizedFrame({10, 10, 80, 30}, c.mask, {100, 50}, {200, 100}), c.expected) << c.mask;

    auto parent = View::make({0, 0, 100, 50});
    auto child = View::make({10, 10, 80, 30});
    child->setAutoresizingMask(A::flexibleWidth | A::flexibleHeight);
    parent->addSubview(child);
    parent->setFrameSize({200, 100});
    EXPECT_EQ(child->frame(), (Rect{10, 10, 180, 80}));
}

TEST(ViewDrawTest, BackingStorePersistsUntilAskedAndFollowsTheScale) {
    auto host = ManualViewHost::make({40, 20}, 2.0);
    auto painter = std::make_shared<Painter>();
    host->setContentView(painter);

    painter->displayIfNeeded();
    painter->displayIfNeeded();
    EXPECT_EQ(painter->draws, 1);
    ASSERT_TRUE(painter->layer()->contents());
    EXPECT_EQ(painter->layer()->contents()->width(), 80);
    EXPECT_EQ(painter->layer()->contentsScale(), 2.0);

    const Image shot = host->snapshot(RenderMode::model());
    EXPECT_EQ(shot.pixel(10, 20), kRed);
    EXPECT_LT(shot.pixel(70, 20).alpha, 0.01);

    // A picture someone still holds is never drawn over; a partial redraw
    // keeps the rest of the last picture.
    const Image held = *painter->layer()->contents();
    painter->setNeedsDisplay({0, 0, 5, 5});
    painter->displayIfNeeded();
    EXPECT_EQ(painter->draws, 2);
    EXPECT_EQ(painter->lastDirty, (Rect{0, 0, 5, 5}));
    EXPECT_NE(painter->layer()->contents()->impl(), held.impl());
    EXPECT_EQ(held.pixel(10, 20), kRed);
    EXPECT_EQ(host->snapshot(RenderMode::model()).pixel(10, 20), kRed);
    EXPECT_EQ(host->snapshot(RenderMode::model()).pixel(5, 35), kRed);
    painter->setNeedsDisplay();
    painter->displayIfNeeded();
    EXPECT_EQ(painter->draws, 3);
    EXPECT_EQ(host->snapshot(RenderMode::model()).pixel(10, 20), kRed);

    host->setBackingScaleFactor(1.0);
    painter->displayIfNeeded();
    EXPECT_EQ(painter->draws, 4);
    EXPECT_EQ(painter->layer()->contents()->width(), 40);

    host->setContentSize({60, 20});
    painter->displayIfNeeded();
    EXPECT_EQ(painter->draws, 5);
    EXPECT_EQ(painter->layer()->contents()->width(), 60);
}

// Fills what it is asked to redraw with a colour of its own for every redraw.
class Stripes : public View {
public:
    bool wantsDraw() const override { return true; }
    void draw(Context& context, const Rect& dirty) override {
        context.setFillColor(colour(draws++));
        context.fillRect(dirty);
    }
    static Color colour(int k) {
        return Color::sRGB(k % 3 / 2.0, k % 5 / 4.0, k % 7 / 6.0, 0.5 + k % 2 / 2.0);
    }
    int draws = 0;
};

TEST(ViewDrawTest, PartialRedrawsOfTheTwoBuffersKeepEveryEarlierRedraw) {
    auto host = ManualViewHost::make({40, 30}, 2.0);
    auto view = std::make_shared<Stripes>();
    host->setContentView(view);
    // What the redraws add up to, drawn into one bitmap the same way.
    BitmapContext expected({40, 30}, 2.0);
    auto redraw = [&](const Rect& dirty) {
        const int k = view->draws;
        expected.save();
        expected.clearRect(dirty);
        expected.clipToRect(dirty);
        expected.setFillColor(Stripes::colour(k));
        expected.fillRect(dirty);
        expected.restore();
    };
    redraw({0, 0, 40, 30});
    view->displayIfNeeded();
    // Half points straddle pixels at scale 2, quarters straddle them.
    const Rect dirties[] = {{5, 5, 10, 10},      {20.25, 3, 7.5, 20}, {0, 0, 3, 30},      {6, 6, 2, 2},
                            {30, 10.75, 10, 10}, {1, 1, 38, 28},      {12.5, 12.5, 1, 1}, {20, 0, 20, 30}};
    // Someone holding a picture that was on show makes a fresh buffer
    // necessary, and the picture held never changes.
    std::optional<Image> held;
    BitmapContext heldCopy({40, 30}, 2.0);
    for (const Rect& dirty : dirties) {
        redraw(dirty);
        view->setNeedsDisplay(dirty);
        if (view->draws == 4) {
            held = view->layer()->contents();
            ASSERT_TRUE(held);
            heldCopy.drawImage(*held, {0, 0, 40, 30});
        }
        view->displayIfNeeded();
        if (held) {
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x)
                    ASSERT_EQ(held->pixel(x, y), heldCopy.pixel(x, y))
                        << "a held picture changed at " << x << "," << y;
        }
        if (view->draws == 7) held.reset();
        const Image shown = host->snapshot(RenderMode::model());
        const Image want = expected.makeImage();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(shown.pixel(x, y), want.pixel(x, y))
                    << "after redraw " << view->draws - 1 << " at " << x << "," << y;
    }
}

// Paints the parts it is asked for, each in a colour of its own redraw, and
// what it is given otherwise.
class Patches : public View {
public:
    bool wantsDraw() const override { return true; }
    bool isOpaque() const override { return true; }
    void draw(Context& context, const Rect& dirty) override {
        given = dirty;
        parts = partsBeingDrawn();
        context.setFillColor(colour(draws++));
        if (parts.empty()) context.fillRect(dirty);
        for (const Rect& part : parts) context.fillRect(part);
    }
    static Color colour(int k) { return Color::sRGB(k % 3 / 2.0, k % 5 / 4.0, k % 7 / 6.0); }
    Rect given;
    std::vector<Rect> parts;
    int draws = 0;
};

TEST(ViewDrawTest, PartsAskedForTogetherAreDrawnAndReportedAlone) {
    auto host = ManualViewHost::make({100, 80}, 1.0);
    auto view = std::make_shared<Patches>();
    host->setContentView(view);
    host->drawFrame(0);
    const Color first = Patches::colour(0);
    const std::vector<Rect> parts = {{5, 5, 10, 10}, {70, 50, 20, 10}};

    view->setNeedsDisplay(parts);
    const PixelRegion damage = host->drawFrame(0);
    EXPECT_EQ(view->parts, parts);
    EXPECT_EQ(view->given, Rect(5, 5, 85, 55)) << "draw() gets the union";
    // Grown by a few pixels for antialiasing, still a fraction of the union.
    EXPECT_LT(damage.area(), 85 * 55 / 4) << "the parts alone, not their union";
    const Image picture = host->frameImage();
    const auto same = [](const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 1.0 / 255 && std::abs(a.green - b.green) < 1.0 / 255 &&
               std::abs(a.blue - b.blue) < 1.0 / 255;
    };
    // Rows from the top: y-up points (5, 5) are pixel row 80 - 15.
    EXPECT_TRUE(same(picture.pixel(10, 70), Patches::colour(1)));
    EXPECT_TRUE(same(picture.pixel(80, 25), Patches::colour(1)));
    EXPECT_TRUE(same(picture.pixel(50, 40), first)) << "between the parts";

    // A plain request in the same frame redraws the union.
    view->setNeedsDisplay(parts);
    view->setNeedsDisplay(Rect(40, 30, 1, 1));
    host->drawFrame(0);
    EXPECT_TRUE(view->parts.empty());
    EXPECT_EQ(view->given, Rect(5, 5, 85, 55));
    EXPECT_TRUE(same(host->frameImage().pixel(50, 40), Patches::colour(2)));
}

// Asked for a rect, it fills only a square inside it, and says so unless
// told not to; transparent, its backing store is cleared before each draw.
class Dot : public View {
public:
    explicit Dot(bool opaque) : opaque_(opaque) {}
    bool wantsDraw() const override { return true; }
    bool isOpaque() const override { return opaque_; }
    void draw(Context& context, const Rect& dirty) override {
        context.setFillColor(Color::white());
        if (dirty == bounds()) context.fillRect(bounds());
        if (dot) {
            context.setFillColor(kRed);
            context.fillRect(*dot);
        }
        // A part outside what it was asked for is no change.
        if (says) setPartsChanged(dot ? std::vector<Rect>{*dot, {-50, -50, 10, 10}} : std::vector<Rect>{});
    }
    std::optional<Rect> dot;
    bool says = true;

private:
    bool opaque_;
};

TEST(ViewDrawTest, ADrawThatNamesWhatItChangedDamagesOnlyThatOfWhatItWasAsked) {
    const struct {
        const char* name;
        bool opaque, says;
        std::optional<Rect> dot;
        PixelRegion damage;
    } cases[] = {
        {"a part it names", true, true, Rect(12, 20, 4, 4), PixelRegion({2 * 12, 200 - 2 * 24, 8, 8})},
        {"nothing it names", true, true, std::nullopt, PixelRegion()},
        {"all it was asked, unnamed", true, false, Rect(12, 20, 4, 4),
         PixelRegion({2 * 10, 200 - 2 * 30, 40, 40})},
        {"all it was asked, cleared first", false, true, Rect(12, 20, 4, 4),
         PixelRegion({2 * 10, 200 - 2 * 30, 40, 40})},
    };
    for (const auto& c : cases) {
        auto host = ManualViewHost::make({200, 100}, 2.0);
        auto view = std::make_shared<Dot>(c.opaque);
        host->setContentView(view);
        host->drawFrame(1);
        view->dot = c.dot;
        view->says = c.says;
        view->setNeedsDisplay(Rect(10, 10, 20, 20));
        EXPECT_EQ(host->drawFrame(2).bounds(), c.damage.bounds()) << c.name;
        if (c.dot) {
            EXPECT_EQ(host->frameImage().pixel(2 * 13, 200 - 2 * 21), kRed) << c.name;
        }
    }
}

// Asked to redraw all of itself, it moves one small square.
class Square : public View {
public:
    bool wantsDraw() const override { return true; }
    bool isOpaque() const override { return true; }
    void draw(Context& context, const Rect&) override {
        ++draws;
        context.setFillColor(Color::white());
        context.fillRect(bounds());
        context.setFillColor(kRed);
        context.fillRect({x, 10, 5, 5});
    }
    double x = 10;
    int draws = 0;
};

// A view that asks for all of itself gets all of it redrawn and shown: the
// view, not the kit, knows what moved.
TEST(ViewDrawTest, AViewRedrawnWholeDamagesAllOfIt) {
    auto host = ManualViewHost::make({200, 100}, 2.0);
    auto view = std::make_shared<Square>();
    host->setContentView(view);
    EXPECT_EQ(host->drawFrame(1).area(), 400 * 200) << "the first frame is all new";

    view->x = 60;
    view->setNeedsDisplay();
    EXPECT_EQ(host->drawFrame(2).bounds(), (PixelRect{0, 0, 400, 200}));
    EXPECT_EQ(host->frameImage().pixel(2 * 62, 200 - 2 * 12), kRed);
    EXPECT_EQ(host->frameImage().pixel(2 * 12, 200 - 2 * 12), Color::white());
}

// A look at a few pixels of the next frame gives them as the frame then
// makes them, draws the backing stores once for both, and leaves the frame
// to draw the whole picture.
TEST(ViewDrawTest, PixelsDrawnAheadAreTheNextFramesAndItStillDrawsAll) {
    auto host = ManualViewHost::make({200, 100}, 2.0);
    auto view = std::make_shared<Square>();
    host->setContentView(view);
    const std::vector<ViewHost::PixelPosition> positions = {
        {0, 0}, {399, 199}, {2 * 12, 200 - 2 * 12}, {2 * 10, 200 - 2 * 15}, {2 * 15 - 1, 200 - 2 * 10 - 1}};
    const std::vector<std::uint32_t> ahead = host->drawFramePixels(1, positions);
    ASSERT_EQ(ahead.size(), positions.size());
    EXPECT_EQ(ahead[0], 0xffffffffu) << "white";
    EXPECT_EQ(ahead[2], 0xffff0000u) << "red";

    EXPECT_EQ(host->drawFrame(1).area(), 400 * 200);
    const ViewHost::FramePixels picture = host->framePixels();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::uint32_t word = 0;
        std::memcpy(&word, picture.data + positions[i].y * picture.stride + positions[i].x * 4, 4);
        EXPECT_EQ(ahead[i], word) << positions[i].x << "," << positions[i].y;
    }
    EXPECT_EQ(view->draws, 1);

    EXPECT_TRUE(host->drawFramePixels(2, {{400, 0}}).empty()) << "outside the picture";
    EXPECT_TRUE(host->drawFramePixels(2, {{0, -1}}).empty()) << "outside the picture";
    EXPECT_EQ(host->drawFrame(2).area(), 400 * 200) << "after a look, the frame draws all again";
}

TEST(ViewTreeTest, WindowMovesReachTheWholeSubtree) {
    std::vector<std::string> log;
    auto root = std::make_shared<Recorder>("root", log);
    auto child = std::make_shared<Recorder>("child", log);
    auto grandchild = std::make_shared<Recorder>("grandchild", log);
    root->addSubview(child);
    child->addSubview(grandchild);
    EXPECT_TRUE(log.empty());

    auto host = ManualViewHost::make({100, 100}, 3.0);
    host->setContentView(root);
    EXPECT_EQ(log, (std::vector<std::string>{"root in", "child in", "grandchild in", "root scale 3",
                                             "child scale 3", "grandchild scale 3"}));
    EXPECT_EQ(grandchild->window(), host);

    log.clear();
    child->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"child out", "grandchild out"}));
    EXPECT_EQ(grandchild->window(), nullptr);
    EXPECT_EQ(grandchild->backingScaleFactor(), 2.0);

    log.clear();
    root->addSubview(child);
    host.reset();  // the window goes away
    EXPECT_EQ(log,
              (std::vector<std::string>{"child in", "grandchild in", "child scale 3", "grandchild scale 3",
                                        "root out", "child out", "grandchild out"}));
}

TEST(ViewTreeTest, SubviewLayersFollowTheViewsOwnLayersInSubviewOrder) {
    auto root = View::make({0, 0, 100, 100});
    auto own = Layer::make();
    root->layer()->addSublayer(own);
    auto a = View::make();
    auto b = View::make();
    root->addSubview(b);
    root->insertSubview(a, 0);
    const auto& sublayers = root->layer()->sublayers();
    ASSERT_EQ(sublayers.size(), 3u);
    EXPECT_EQ(sublayers[0], own);
    EXPECT_EQ(sublayers[1], a->layer());
    EXPECT_EQ(sublayers[2], b->layer());
}

TEST(DisplayLinkTest, ManualHostFiresLinksWithTheTargetTime) {
    auto host = ManualViewHost::make({10, 10});
    auto view = View::make();
    EXPECT_EQ(view->displayLink([](DisplayLink&) {}), nullptr);  // no window yet
    host->setContentView(view);

    std::vector<std::pair<double, double>> frames;
    auto link =
        view->displayLink([&](DisplayLink& l) { frames.emplace_back(l.timestamp(), l.targetTimestamp()); });
    ASSERT_TRUE(link);
    EXPECT_TRUE(host->hasDisplayLinks());
    host->fire(10.0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].second, 10.0);
    EXPECT_LT(frames[0].first, 10.0);

    host->setVisible(false);
    host->fire(11.0);
    EXPECT_EQ(frames.size(), 1u);
    host->setVisible(true);

    link->invalidate();
    host->fire(12.0);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_FALSE(host->hasDisplayLinks());

    // A link may end itself from its own callback.
    int calls = 0;
    auto once = view->displayLink([&](DisplayLink& l) {
        ++calls;
        l.invalidate();
    });
    host->fire(13.0);
    host->fire(14.0);
    EXPECT_EQ(calls, 1);
}

// Counts what a concrete host hears of its links.
class ListeningHost : public ManualViewHost {
public:
    using ManualViewHost::ManualViewHost;
    int linkChanges = 0;

protected:
    void displayLinksDidChange() override { ++linkChanges; }
};

TEST(DisplayLinkTest, ALinkSleepsUntilTheTimeItAskedForAndTheHostKnowsTheEarliest) {
    auto host = std::make_shared<ListeningHost>(Size{10, 10}, 1.0);
    auto view = View::make();
    host->setContentView(view);
    EXPECT_EQ(host->nextFrameTime(), std::numeric_limits<double>::infinity());  // nothing to drive

    // One link asks to be left alone for a second after each frame.
    std::vector<double> slow;
    auto sleeper = view->displayLink([&](DisplayLink& l) {
        slow.push_back(l.targetTimestamp());
        l.setNextFireTime(l.targetTimestamp() + 1);
    });
    int fast = 0;
    auto every = view->displayLink([&](DisplayLink&) { ++fast; });
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());
    for (const double t : {10.0, 10.5, 10.999, 11.0, 11.5, 12.25}) host->fire(t);
    EXPECT_EQ(slow, (std::vector<double>{10.0, 11.0, 12.25}));  // due at its time, not before
    EXPECT_EQ(fast, 6);
    // The other wants every frame.
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());

    every->invalidate();
    EXPECT_EQ(host->nextFrameTime(), 13.25);
    // An animation wants every frame, whatever the links say.
    auto layer = Layer::make();
    view->layer()->addSublayer(layer);
    Transaction::animate(0.25, TimingFunction::linear(), [&] { layer->setOpacity(0.5); });
    ASSERT_TRUE(LayerTree::isAnimating());
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());
    LayerTree::advance(1e12);
    EXPECT_EQ(host->nextFrameTime(), 13.25);

    // Asking for an earlier frame between frames tells the host, which may be
    // asleep; a later one, or one asked for while firing, does not need to.
    const int changes = host->linkChanges;
    sleeper->setNextFireTime(14);
    EXPECT_EQ(host->linkChanges, changes);
    sleeper->setNextFireTime(12.5);
    EXPECT_EQ(host->linkChanges, changes + 1);
    host->fire(12.5);
    EXPECT_EQ(host->linkChanges, changes + 1);
    EXPECT_EQ(host->nextFrameTime(), 13.5);
    // A time that is not a number asks for every frame rather than none.
    sleeper->setNextFireTime(std::nan(""));
    EXPECT_TRUE(sleeper->isDue(0));
    EXPECT_EQ(host->nextFrameTime(), -std::numeric_limits<double>::infinity());
}

TEST(ViewEventTest, MouseLocationsAreYUpInTheReceivingView) {
    std::vector<std::string> log;
    auto host = ManualViewHost::make({200, 100});
    auto root = std::make_shared<Recorder>("root", log);
    auto child = std::make_shared<Recorder>("child", log);
    auto plain = View::make({0, 0, 20, 20});  // passes events on to its superview
    auto overlay = std::make_shared<Transparent>();
    host->setContentView(root);
    child->setFrame({50, 20, 100, 60});
    root->addSubview(child);
    child->addSubview(plain);
    overlay->setFrame({0, 0, 200, 100});
    root->addSubview(overlay);  // on top, yet never hit
    log.clear();

    auto send = [&](MouseEventType type, Point p) {
        MouseEvent e;
        e.locationInWindow = p;
        host->sendMouseEvent(type, e);
    };
    send(MouseEventType::down, {60, 70});
    send(MouseEventType::dragged, {10, 10});  // outside the child: still the child's drag
    send(MouseEventType::up, {10, 10});
    send(MouseEventType::down, {55, 25});  // on the plain view, handled by its superview
    send(MouseEventType::down, {5, 5});
    KeyEvent key;
    key.key = "Escape";
    host->sendKeyEvent(KeyEventType::down, key);

    EXPECT_EQ(log, (std::vector<std::string>{"child down 10,50", "child dragged -40,-10", "child up -40,-10",
                                             "child down 5,5", "root down 5,5", "root key Escape"}));
    EXPECT_EQ(child->convertTo(Point{0, 0}, root.get()), (Point{50, 20}));
    EXPECT_EQ(plain->convertFrom(Point{60, 30}, nullptr), (Point{10, 10}));
}

}  // namespace
}  // namespace kit
