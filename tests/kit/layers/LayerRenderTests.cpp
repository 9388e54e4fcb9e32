// Layer geometry and drawing, probed in pixels: placement, clipping, group
// opacity, subtrees that must be left out, stroke cutting and text placement.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Layer.h"
#include "kit/layers/ShapeLayer.h"
#include "kit/layers/TextLayer.h"

namespace kit {
namespace {

// Both colours are fully opaque, so drawn pixels compare exactly equal to them.
const Color kRed = Color::sRGB(1, 0, 0);
const Color kBlue = Color::sRGB(0, 0, 1);

// A 100 x 100 point root at one pixel per point.
struct Scene {
    std::shared_ptr<Layer> root = Layer::make();
    Scene() { root->setBounds({0, 0, 100, 100}); }

    std::shared_ptr<Layer> add(const Rect& frame, Color color,
                               const std::shared_ptr<Layer>& parent = nullptr) {
        auto layer = Layer::make();
        layer->setFrame(frame);
        layer->setBackgroundColor(color);
        (parent ? parent : root)->addSublayer(layer);
        return layer;
    }
    // Un-premultiplied colour at a y-up point.
    Color at(double x, double y) {
        if (!bitmap) draw();
        return bitmap->pixel(int(x), int(100 - y));
    }
    void draw() {
        bitmap = std::make_unique<BitmapContext>(Size{100, 100}, 1);
        render(*root, *bitmap, RenderMode::model());
    }
    std::unique_ptr<BitmapContext> bitmap;
};

// Anything with alpha below 0.01 counts as nothing drawn.
bool isClear(const Color& c) {
    return c.alpha < 0.01;
}

// The anchor is a fraction of the bounds, and the transform acts about it. In the fourth case,
// anchor (1, 1) is layer point (10, 20), which lands at (100, 50), so the layer's (0, 0) lands at
// (90, 30).
TEST(LayerGeometryTest, ParentFromLayerPlacesTheAnchorAtThePosition) {
    struct Case {
        Rect bounds;
        Point position, anchor;
        AffineTransform transform;
        Point inLayer, inParent;
    } cases[] = {
        {{0, 0, 10, 20}, {100, 50}, {0.5, 0.5}, {}, {5, 10}, {100, 50}},
        {{0, 0, 10, 20}, {100, 50}, {0, 0}, {}, {0, 0}, {100, 50}},
        {{5, 5, 10, 10}, {0, 0}, {0, 0}, {}, {5, 5}, {0, 0}},
        {{0, 0, 10, 20}, {100, 50}, {1, 1}, {}, {0, 0}, {90, 30}},
        // A hand standing on its foot, turned clockwise a quarter: its tip points right.
        {{0, 0, 2, 40},
         {50, 50},
         {0.5, 0},
         AffineTransform::rotation(-std::numbers::pi / 2),
         {1, 40},
         {90, 50}},
        // Scale first, then rotation.
        {{0, 0, 10, 2},
         {20, 30},
         {0.5, 0.5},
         AffineTransform::scaling(2, 1).concat(AffineTransform::rotation(std::numbers::pi / 2)),
         {10, 1},
         {20, 40}},
    };
    for (const auto& c : cases) {
        const Point p =
            parentFromLayerTransform(c.bounds, c.position, c.anchor, c.transform).apply(c.inLayer);
        EXPECT_NEAR(p.x, c.inParent.x, 1e-9);
        EXPECT_NEAR(p.y, c.inParent.y, 1e-9);
    }
}

// With the default centre anchor, frame (10, 20, 30, 40) gives position (10 + 15, 20 + 20) = (25,
// 40) and bounds at the origin. Changing the anchor keeps the position, so anchor (0, 1) gives a
// frame origin of (25 - 0, 40 - 40) = (25, 0).
TEST(LayerGeometryTest, FrameIsPositionLessAnchorOffset) {
    auto layer = Layer::make();
    layer->setFrame({10, 20, 30, 40});
    EXPECT_EQ(layer->position(), (Point{25, 40}));
    EXPECT_EQ(layer->bounds(), (Rect{0, 0, 30, 40}));
    layer->setAnchorPoint({0, 1});
    EXPECT_EQ(layer->frame(), (Rect{25, 0, 30, 40}));
    layer->setFrame({0, 0, -10, 10});  // negative sizes are standardised
    EXPECT_EQ(layer->frame(), (Rect{-10, 0, 10, 10}));
}

// The hand is 4 x 40 with its foot at (50, 50). Turned a quarter clockwise, it runs right from x =
// 50 to 90 and covers y from 48 to 52. The point (50, 80), where the upright hand would stand,
// must stay clear.
TEST(LayerRenderTest, SublayersLandInAYUpSpace) {
    Scene s;
    auto corner = s.add({0, 0, 10, 10}, kRed);
    auto hand = Layer::make();
    hand->setBounds({0, 0, 4, 40});
    hand->setAnchorPoint({0.5, 0});
    hand->setPosition({50, 50});
    hand->setTransform(AffineTransform::rotation(-std::numbers::pi / 2));
    hand->setBackgroundColor(kBlue);
    s.root->addSublayer(hand);

    EXPECT_EQ(s.at(5, 5), kRed);  // position (0, 0) is the bottom-left
    EXPECT_TRUE(isClear(s.at(5, 95)));
    EXPECT_EQ(s.at(80, 50.5), kBlue);  // turned to point right
    EXPECT_TRUE(isClear(s.at(50, 80)));
}

// The 60 x 60 sublayer starts at the box's origin, so it covers 10 to 70 in the root. (20, 20)
// lies inside the box; (50, 50) lies outside it and shows red only when the box does not clip.
TEST(LayerRenderTest, MasksToBoundsClipsSublayers) {
    for (bool masks : {false, true}) {
        Scene s;
        auto box = s.add({10, 10, 20, 20}, kBlue);
        box->setMasksToBounds(masks);
        s.add({0, 0, 60, 60}, kRed, box);
        EXPECT_EQ(s.at(20, 20), kRed);
        EXPECT_EQ(isClear(s.at(50, 50)), masks);
    }
}

// The group is drawn first and then faded as a whole. At the overlap, opaque blue sits on top of
// red, so the pixel is pure blue at alpha 0.5.
TEST(LayerRenderTest, TranslucentLayerCompositesItsSublayersAsAGroup) {
    Scene s;
    auto group = Layer::make();
    group->setFrame({0, 0, 100, 100});
    group->setOpacity(0.5);
    s.root->addSublayer(group);
    s.add({10, 10, 40, 40}, kRed, group);
    s.add({30, 30, 40, 40}, kBlue, group);

    const Color overlap = s.at(40, 40);
    EXPECT_NEAR(overlap.alpha, 0.5, 1.0 / 255);  // not 0.75, as two separate 0.5 layers would give
    EXPECT_NEAR(overlap.red, 0, 1.0 / 255);
    EXPECT_NEAR(s.at(20, 20).alpha, 0.5, 1.0 / 255);
}

// The spoiled layer and its sublayer must draw nothing at (50, 15), while the red sibling to the
// left and the blue one to the right still draw. Negative opacity must behave like zero.
TEST(LayerRenderTest, UndrawableLayersAreSkippedWithoutHarmingSiblings) {
    struct Case {
        const char* name;
        std::function<void(Layer&)> spoil;
    } cases[] = {
        {"zero scale", [](Layer& l) { l.setTransform(AffineTransform::scaling(0, 0)); }},
        {"NaN position",
         [](Layer& l) {
             l.setPosition({NAN, 10});
         }},
        {"infinite transform",
         [](Layer& l) {
             l.setTransform({INFINITY, 0, 0, 1, 0, 0});
         }},
        {"hidden", [](Layer& l) { l.setHidden(true); }},
        {"zero opacity", [](Layer& l) { l.setOpacity(0); }},
        {"negative opacity", [](Layer& l) { l.setOpacity(-1); }},
    };
    for (const auto& c : cases) {
        Scene s;
        s.add({0, 0, 30, 30}, kRed);
        auto spoiled = s.add({35, 0, 30, 30}, kRed);
        s.add({0, 0, 10, 10}, kRed, spoiled);
        s.add({70, 0, 30, 30}, kBlue);
        c.spoil(*spoiled);
        EXPECT_EQ(s.at(15, 15), kRed) << c.name;
        EXPECT_TRUE(isClear(s.at(50, 15))) << c.name;
        EXPECT_EQ(s.at(85, 15), kBlue) << c.name;
    }
}

TEST(LayerRenderTest, ContentsFillTheBoundsTopRowAtTheTop) {
    // The picture is 1 x 2 pixels with only its upper pixel filled. Stretched over the 100 x 100
    // layer, it fills the upper half.
    BitmapContext picture({1, 2}, 1);
    picture.setFillColor(kRed);
    picture.fillRect({0, 1, 1, 1});  // top half (y-up)
    Scene s;
    auto layer = s.add({0, 0, 100, 100}, Color::white());
    layer->setContents(picture.makeImage());
    EXPECT_EQ(s.at(50, 90), kRed);
    // The lower picture pixel was never filled, so the layer's white background or nothing may
    // show there.
    EXPECT_TRUE(isClear(s.at(50, 10)) || s.at(50, 10) == Color::white());
}

// The line runs from x = 10 to 90, 80 points long, so fraction 0.5 falls at x = 50. The probes at
// 30 and 70 test each half. A start beyond the end, or equal to it, must draw nothing, even with
// round caps.
TEST(ShapeLayerTest, StrokeIsCutToItsFractionsOfTheLength) {
    struct Case {
        double start, end;
        LineCap cap;
        bool left, right;
    } cases[] = {
        {0, 1, LineCap::butt, true, true},    {0, 0.5, LineCap::butt, true, false},
        {0.5, 1, LineCap::butt, false, true}, {0.6, 0.4, LineCap::round, false, false},
        {0, 0, LineCap::round, false, false},
    };
    for (const auto& c : cases) {
        Scene s;
        auto shape = ShapeLayer::make();
        shape->setFrame({0, 0, 100, 100});
        Path line;
        line.moveTo({10, 50});
        line.lineTo({90, 50});
        shape->setPath(line);
        shape->setFillColor(std::nullopt);
        shape->setStrokeColor(kRed);
        shape->setLineWidth(10);
        shape->setLineCap(c.cap);
        shape->setStrokeStart(c.start);
        shape->setStrokeEnd(c.end);
        s.root->addSublayer(shape);
        s.draw();
        EXPECT_EQ(!isClear(s.at(30, 50)), c.left) << c.start << "..." << c.end;
        EXPECT_EQ(!isClear(s.at(70, 50)), c.right) << c.start << "..." << c.end;
        // Whenever only the left half is drawn, x = 52 must be clear: a butt cap ending at 50 does
        // not reach it.
        EXPECT_TRUE(isClear(s.at(52, 50)) || c.right || !c.left);  // the cut ends at the midpoint
        if (!c.left && !c.right) {
            // Nothing at all: not even a cap dot at the start.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) ASSERT_TRUE(isClear(s.bitmap->pixel(x, y))) << x << "," << y;
        }
    }
}

// The two subpaths are 10 and 30 long, 40 in all, so 0.25 and 0.75 select lengths 10 to 30. Length
// 10 is the end of the first subpath, so the part runs along the second from (0, 10) to (20, 10).
TEST(ShapeLayerTest, StrokedPartFollowsCurvesAndSubpaths) {
    Path two;
    two.moveTo({0, 0});
    two.lineTo({10, 0});
    two.moveTo({0, 10});
    two.lineTo({30, 10});
    const Path part = ShapeLayer::strokedPart(two, 0.25, 0.75);  // lengths 10 + 30: from 10 to 30
    const Rect box = part.boundingBox();
    EXPECT_NEAR(box.minX(), 0, 1e-9);
    EXPECT_NEAR(box.maxX(), 20, 1e-9);
    EXPECT_NEAR(box.minY(), 10, 1e-9);  // the first subpath is passed over
    EXPECT_TRUE(ShapeLayer::strokedPart(two, 0.5, 0.5).isEmpty());
}

TEST(TextLayerTest, LineSitsOnTopLessAscentCentred) {
    auto text = TextLayer::make();
    text->setFont(Font::lenient("DejaVu Sans", 40));
    text->setFontSize(40);
    text->setString("HH");
    text->setAlignment(TextAlignment::center);
    text->setForegroundColor(kRed);
    // The frame's top is at y = 90 in y-up points, which is where the text's ascent is measured
    // down from.
    text->setFrame({0, 10, 100, 80});
    Scene s;
    s.root->addSublayer(text);
    s.draw();

    // The scan finds the ink's bounding rows and columns in bitmap rows counted from the top. So
    // 100 - (bottom + 1) is the y-up bottom edge of the ink, and 100 - top is its y-up top.
    int top = 100, bottom = -1, left = 100, right = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (!isClear(s.bitmap->pixel(x, y))) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    const Font& font = text->effectiveFont();
    const double baseline = 90 - font.ascent();      // y-up
    EXPECT_NEAR(100 - (bottom + 1), baseline, 1.0);  // "H" stands on the baseline
    EXPECT_NEAR(100 - top, baseline + font.capHeight(), 1.5);
    EXPECT_NEAR((left + right + 1) / 2.0, 50, 2.0);  // centred (side bearings are small)
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// An opaque image over a background: marked opaque, the layer skips what
// cannot show and copies the image, and the pixels stay exactly the same.
TEST(LayerRenderTest, OpaqueContentsDrawTheSamePixelsFaster) {
    // The image is filled edge to edge and then given an ellipse of another colour, so it is fully
    // opaque and has internal edges to compare.
    BitmapContext picture({20, 10}, 2);
    picture.setFillColor(Color::sRGB(0.2, 0.6, 0.4));
    picture.fillRect({0, 0, 20, 10});
    picture.setFillColor(Color::sRGB(0.9, 0.1, 0.1));
    picture.fillEllipse({3, 2, 9, 6});
    const Image image = picture.makeImage();
    const struct {
        const char* name;
        Rect frame;
        AffineTransform transform;
        double opacity;
    } cases[] = {
        {"on whole pixels", {10, 10, 20, 10}, {}, 1},
        {"between pixels", {10.3, 10.6, 20, 10}, {}, 1},
        {"turned", {10, 10, 20, 10}, AffineTransform::rotation(0.3), 1},
        {"translucent", {10, 10, 20, 10}, {}, 0.5},
    };
    for (const auto& c : cases) {
        // drawn is indexed by the bool: 0 for the normal path, 1 for the opaque one.
        Image drawn[2];
        for (const bool opaque : {false, true}) {
            Scene scene;
            // The root's blue background and the layer's red background lie under the contents.
            // Marking the layer opaque may leave them out, but every pixel must still match.
            scene.root->setBackgroundColor(kBlue);
            auto layer = scene.add(c.frame, kRed);
            layer->setTransform(c.transform);
            layer->setOpacity(c.opacity);
            layer->setContents(image);
            layer->setOpaque(opaque);
            scene.draw();
            drawn[opaque] = scene.bitmap->makeImage();
        }
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(drawn[0].pixel(x, y), drawn[1].pixel(x, y)) << c.name << " at " << x << "," << y;
    }
}

// A background is left out where a sublayer copies opaque contents over it;
// the picture must come out as when it is drawn beneath them and blended.
TEST(LayerRenderTest, BackgroundUnderOpaqueSublayersIsLeftOut) {
    BitmapContext picture({20, 10}, 1);
    picture.setFillColor(Color::sRGB(0.2, 0.6, 0.4));
    picture.fillRect({0, 0, 20, 10});
    const Image image = picture.makeImage();
    const struct {
        const char* name;
        Rect frame;
        double opacity;
        // The frame is given y-up, so a height of 99 leaves the top row of the blue root showing.
        // A height of 99.5 leaves half of that row, which must still blend exactly as in the
        // normal drawing.
        bool clippedAbove;  // a grandparent clips to its bounds
    } cases[] = {
        {"covering all", {0, 0, 100, 100}, 1, false},
        {"covering all but a row", {0, 0, 100, 99}, 1, false},
        {"between pixels", {0, 0, 100, 99.5}, 1, false},
        {"translucent", {0, 0, 100, 100}, 0.5, false},
        {"under a clip", {0, 0, 100, 100}, 1, true},
        {"in the middle", {10, 20, 30, 40}, 1, false},
    };
    for (const auto& c : cases) {
        // Builds the same tree each time, differing only in the opaque flag. The outer layer top
        // may clip, and its child carries the blue background that the opaque path may leave out.
        const auto scene = [&](bool opaque) {
            auto top = Layer::make();
            top->setBounds({0, 0, 100, 100});
            top->setMasksToBounds(c.clippedAbove);
            auto root = Layer::make();
            root->setFrame({0, 0, 100, 100});
            root->setBackgroundColor(kBlue);
            top->addSublayer(root);
            auto layer = Layer::make();
            layer->setFrame(c.frame);
            layer->setOpacity(c.opacity);
            layer->setContents(image);
            layer->setOpaque(opaque);
            root->addSublayer(layer);
            return top;
        };
        BitmapContext plain({100, 100}, 1);
        render(*scene(false), plain, RenderMode::model());
        BitmapContext opaque({100, 100}, 1);
        render(*scene(true), opaque, RenderMode::model());
        const Image drawn[2] = {plain.makeImage(), opaque.makeImage()};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(drawn[0].pixel(x, y), drawn[1].pixel(x, y)) << c.name << " at " << x << "," << y;

    }
}

// What opaque contents copy over outright, in pixels from the top: only
// where the copy happens does what lies beneath (the surface included) not
// show. The scene is 100 x 100 pixels; the layer's frame is given y up.
TEST(LayerRenderTest, OpaqueContentsCoverOnlyWhatTheyCopyOver) {
    // opaqueCover reports the pixel rect, counted from the top, that opaque contents copy over
    // outright; nothing counts as covered unless every condition for copying holds.
    BitmapContext picture({20, 10}, 1);
    picture.setFillColor(Color::sRGB(0.2, 0.6, 0.4));
    picture.fillRect({0, 0, 20, 10});
    const Image image = picture.makeImage();
    const PixelRect none{};
    const struct {
        const char* name;
        Rect frame;
        bool opaque;
        AffineTransform transform;
        double opacity;
        double parentOpacity;
        std::optional<Rect> clip;  // a parent clipping to its frame
        double cornerRadius;
        PixelRect cover;
    } cases[] = {
        {"on whole pixels", {10, 10, 20, 10}, true, {}, 1, 1, {}, 0, {10, 80, 20, 10}},
        {"not marked opaque", {10, 10, 20, 10}, false, {}, 1, 1, {}, 0, none},
        {"between pixels", {10.3, 10, 20, 10}, true, {}, 1, 1, {}, 0, none},
        {"turned", {10, 10, 20, 10}, true, AffineTransform::rotation(0.3), 1, 1, {}, 0, none},
        {"translucent", {10, 10, 20, 10}, true, {}, 0.5, 1, {}, 0, none},
        {"in a translucent parent", {10, 10, 20, 10}, true, {}, 1, 0.5, {}, 0, none},
        {"clipped by its parent",
         {10, 10, 20, 10},
         true,
         {},
         1,
         1,
         Rect(0, 0, 15.5, 100),
         0,
         {10, 80, 5, 10}},
        {"clipped by round corners", {10, 10, 20, 10}, true, {}, 1, 1, Rect(0, 0, 50, 100), 4, none},
    };
    for (const auto& c : cases) {
        Scene scene;
        auto parent = Layer::make();
        parent->setFrame(c.clip.value_or(Rect(0, 0, 100, 100)));
        parent->setOpacity(c.parentOpacity);
        parent->setMasksToBounds(c.clip.has_value());
        parent->setCornerRadius(c.cornerRadius);
        scene.root->addSublayer(parent);
        auto layer = Layer::make();
        layer->setFrame(c.frame);
        layer->setTransform(c.transform);
        layer->setOpacity(c.opacity);
        layer->setContents(image);
        layer->setOpaque(c.opaque);
        parent->addSublayer(layer);
        // The last argument is the surface height in pixels: 100 at one pixel per point and 200 at
        // two.
        EXPECT_EQ(scene.root->opaqueCover({}, RenderMode::model(), 100), c.cover) << c.name;
    }
    // Hidden, it covers nothing; at two pixels a point, twice as much.
    Scene scene;
    auto layer = Layer::make();
    layer->setFrame({10, 10, 20, 10});
    layer->setContents(image);
    layer->setOpaque(true);
    scene.root->addSublayer(layer);
    // At two pixels a point, x = 10 becomes 20 and the width 40. The frame's top at y = 20 becomes
    // row 200 - 40 = 160 from the top, with a height of 20.
    EXPECT_EQ(scene.root->opaqueCover(AffineTransform::scaling(2, 2), RenderMode::model(), 200),
              (PixelRect{20, 160, 40, 20}));
    layer->setHidden(true);
    EXPECT_EQ(scene.root->opaqueCover({}, RenderMode::model(), 100), none);
}

}  // namespace
}  // namespace kit
