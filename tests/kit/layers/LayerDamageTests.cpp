// What a change to a layer tree damages between two frames: every pixel that
// comes out differently must lie in the damage, and little else may.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "kit/foundation/MediaTime.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Layer.h"
#include "kit/layers/LayerDamage.h"
#include "kit/layers/LayerTree.h"
#include "kit/layers/ShapeLayer.h"
#include "kit/layers/TextLayer.h"
#include "kit/layers/Transaction.h"

namespace kit {
namespace {

// kSize is the root's size in points and, at one pixel per point, the bitmap's size in pixels.
const Color kRed = Color::sRGB(1, 0, 0);
const Color kBlue = Color::sRGB(0, 0, 1);
constexpr int kSize = 100;

// A 100 x 100 point root drawn at one pixel per point, and the damage of its frames.
struct Scene {
    // The same LayerDamage is used for every frame of a scene, so each collect reports what
    // changed since the previous collect on this object.
    std::shared_ptr<Layer> root = Layer::make();
    LayerDamage damage;
    // Model mode draws model values. The animation test switches this to presented mode at a given
    // time, so drawing and damage both use the values shown then.
    RenderMode mode = RenderMode::model();

    Scene() { root->setBounds({0, 0, kSize, kSize}); }

    // Without a parent, the new layer goes directly under the root.
    std::shared_ptr<Layer> add(const Rect& frame, Color color,
                               const std::shared_ptr<Layer>& parent = nullptr) {
        auto layer = Layer::make();
        layer->setFrame(frame);
        layer->setBackgroundColor(color);
        (parent ? parent : root)->addSublayer(layer);
        return layer;
    }
    Image draw() const {
        BitmapContext bitmap({kSize, kSize}, 1);
        render(*root, bitmap, mode);
        return bitmap.makeImage();
    }
    // The root is placed with an identity transform into a kSize x kSize pixel surface.
    PixelRegion collect() { return damage.collect(*root, AffineTransform(), mode, kSize, kSize); }
};

// A pixel counts as damaged only if one rect of the region contains it whole.
bool covers(const PixelRegion& region, int x, int y) {
    for (const PixelRect& r : region.rects())
        if (r.contains({x, y, 1, 1})) return true;
    return false;
}

// Every pixel that differs between the two pictures is damaged; returns how many differ.
int expectChangesCovered(const Image& before, const Image& after, const PixelRegion& damage,
                         const std::string& label) {
    int changed = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (before.pixel(x, y) == after.pixel(x, y)) continue;
            ++changed;
            EXPECT_TRUE(covers(damage, x, y)) << label << ": pixel " << x << "," << y << " changed undamaged";
        }
    return changed;
}

// Each case builds a scene and takes its first frame, which must be damaged. A second collect must
// be empty. The case then draws, changes the scene and draws again. Every changed pixel must be
// damaged, the damage area must stay within mostPixels, and a further collect must be empty again.
TEST(LayerDamageTest, EveryChangedPixelIsDamagedAndLittleMore) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        std::function<void(Scene&)> change;
        // Each allowance gives a 10 x 10 square a pixel of slack on every side, 12 x 12. Cases
        // that touch two places, such as a move, allow two such areas.
        long long mostPixels;  // the damage may not exceed this
    };
    const Case cases[] = {
        {"a move",
         [](Scene& s) {
             s.add({10, 10, 10, 10}, kRed)->setName("a");
         },
         [](Scene& s) {
             s.root->sublayers()[0]->setPosition({55, 55});
         },
         2 * 12 * 12},
        {"a colour",
         [](Scene& s) {
             s.add({10, 10, 10, 10}, kRed);
         },
         [](Scene& s) { s.root->sublayers()[0]->setBackgroundColor(kBlue); }, 12 * 12},
        {"hidden",
         [](Scene& s) {
             s.add({10, 10, 10, 10}, kRed);
         },
         [](Scene& s) { s.root->sublayers()[0]->setHidden(true); }, 12 * 12},
        {"removed",
         [](Scene& s) {
             s.add({10, 10, 10, 10}, kRed);
         },
         [](Scene& s) { s.root->sublayers()[0]->removeFromSuperlayer(); }, 12 * 12},
        {"a parent's opacity reaches its sublayers",
         [](Scene& s) {
             // The parent is clear and 50 x 50. The 12 x 12 allowance means its opacity change may
             // only damage the red square it contains, not the parent's whole area.
             auto parent = s.add({0, 0, 50, 50}, Color::clear());
             s.add({30, 30, 10, 10}, kRed, parent);
         },
         [](Scene& s) { s.root->sublayers()[0]->setOpacity(0.5); }, 12 * 12},
        {"a parent's move reaches its sublayers",
         [](Scene& s) {
             auto parent = s.add({0, 0, 50, 50}, Color::clear());
             s.add({30, 30, 10, 10}, kRed, parent);
         },
         [](Scene& s) {
             // With the default centre anchor, the frame puts the parent's position at (25, 25),
             // so this moves it and its red sublayer by 5 points on each axis.
             s.root->sublayers()[0]->setPosition({30, 30});
         },
         2 * 12 * 12},
        {"siblings swapped where they overlap",
         [](Scene& s) {
             s.add({10, 10, 30, 30}, kRed);
             s.add({20, 20, 30, 30}, kBlue);
         },
         [](Scene& s) {
             auto first = s.root->sublayers()[0];
             // Adding a sublayer that is already present moves it to the top of its siblings.
             s.root->addSublayer(first);  // to the top
         },
         2 * 32 * 32},
        {"a stroke with square caps and miter joins",
         [](Scene& s) {
             auto shape = ShapeLayer::make();
             shape->setFrame({0, 0, kSize, kSize});
             Path path;
             path.moveTo({20, 50});
             path.lineTo({50, 52});
             path.lineTo({80, 50});
             shape->setPath(path);
             shape->setFillColor(std::nullopt);
             shape->setStrokeColor(kRed);
             shape->setLineWidth(6);
             shape->setLineCap(LineCap::square);
             s.root->addSublayer(shape);
         },
         [](Scene& s) { std::static_pointer_cast<ShapeLayer>(s.root->sublayers()[0])->setStrokeColor(kBlue); },
         // Miters may reach ten half-widths out.
         (60 + 2 * 30 + 2) * (2 + 2 * 30 + 2)},
        {"a stroke cut shorter",
         [](Scene& s) {
             auto shape = ShapeLayer::make();
             shape->setFrame({0, 0, kSize, kSize});
             // The 60-point circle stroked 3 wide reaches about 63 points across; with slack the
             // allowance is 66 x 66. Cutting the stroke to half may damage the whole box, but no
             // more.
             shape->setPath(Path::ellipse({20, 20, 60, 60}));
             shape->setFillColor(std::nullopt);
             shape->setStrokeColor(kRed);
             shape->setLineWidth(3);
             shape->setLineJoin(LineJoin::round);
             shape->setLineCap(LineCap::round);
             s.root->addSublayer(shape);
         },
         [](Scene& s) { std::static_pointer_cast<ShapeLayer>(s.root->sublayers()[0])->setStrokeEnd(0.5); },
         66 * 66},
        {"text that runs past its bounds",
         [](Scene& s) {
             auto text = TextLayer::make();
             // The frame is only 10 points wide, but "Wide" at 24 points draws well past it. The
             // allowance equals a full-width strip 40 rows tall. Damage limited to the frame would
             // miss changed pixels, while damaging the whole root would exceed the allowance.
             text->setFrame({10, 40, 10, 30});
             text->setFontSize(24);
             text->setForegroundColor(kRed);
             text->setString("Wide");
             s.root->addSublayer(text);
         },
         [](Scene& s) { std::static_pointer_cast<TextLayer>(s.root->sublayers()[0])->setString("Wider"); },
         kSize * 40},
        {"a turned hand covers a strip, not its bounding box",
         [](Scene& s) {
             auto hand = s.add({49, 50, 2, 45}, kRed);
             // The anchor is set after the frame, and then the position is set, so the foot of the
             // 2 x 45 hand stands at (50, 50).
             hand->setAnchorPoint({0.5, 0});
             hand->setPosition({50, 50});
         },
         [](Scene& s) {
             s.root->sublayers()[0]->setTransform(AffineTransform::rotation(-std::numbers::pi / 4));
         },
         // Upright it covers 4 x 47; turned, pieces of a few pixels square.
         4 * 47 + 45 * 45 / 2},
        {"a clipping parent keeps its sublayer's damage inside it",
         [](Scene& s) {
             auto parent = s.add({10, 10, 20, 20}, Color::clear());
             parent->setMasksToBounds(true);
             // The 80 x 80 sublayer reaches far outside its 20 x 20 clipping parent. The 22 x 22
             // allowance is the parent's area with a pixel of slack.
             s.add({0, 0, 80, 80}, kRed, parent);
         },
         [](Scene& s) { s.root->sublayers()[0]->sublayers()[0]->setBackgroundColor(kBlue); }, 22 * 22},
    };
    for (const Case& c : cases) {
        Scene scene;
        c.build(scene);
        // Nothing has been seen before the first collect, so everything drawn counts as changed.
        EXPECT_FALSE(scene.collect().isEmpty()) << c.name << ": a first frame damages what it draws";
        EXPECT_TRUE(scene.collect().isEmpty()) << c.name << ": nothing changed";
        const Image before = scene.draw();
        c.change(scene);
        const PixelRegion damage = scene.collect();
        EXPECT_GT(expectChangesCovered(before, scene.draw(), damage, c.name), 0) << c.name;
        EXPECT_LE(damage.area(), c.mostPixels) << c.name;
        // Collecting consumes the damage.
        EXPECT_TRUE(scene.collect().isEmpty()) << c.name << ": taken once";
    }
}

TEST(LayerDamageTest, AnAnimationDamagesEveryFrameItRunsAndTheFirstAfter) {
    Scene scene;
    auto layer = scene.add({10, 10, 10, 10}, kRed);
    // This collect takes the first frame in presented mode before the animation is added, so the
    // loop counts only damage caused by the animation.
    scene.mode = RenderMode::presented(100);
    scene.collect();
    Transaction::animate(1.0, TimingFunction::linear(), [&] { layer->setBackgroundColor(kBlue); });
    // The transaction began at media time now; frames are drawn from there on.
    const double begin = MediaTime::now();
    int damaged = 0;
    for (int frame = 0; frame <= 70; ++frame) {
        // At 60 frames a second, the 1 s animation runs through frames 0 to 59 and ends at frame
        // 60. Frames 61 to 70 must bring no damage, so damage stops once the end has been drawn.
        const double t = begin + frame / 60.0;
        LayerTree::advance(t);
        scene.mode = RenderMode::presented(t);
        damaged += !scene.collect().isEmpty();
    }
    EXPECT_EQ(damaged, 61);  // frames 0 to 59 run it, frame 60 shows the end
}

TEST(LayerDamageTest, APartialContentsUpdateDamagesOnlyItsPart) {
    Scene scene;
    auto layer = scene.add({0, 0, kSize, kSize}, Color::clear());
    BitmapContext first({kSize, kSize}, 1);
    first.setFillColor(kRed);
    first.fillRect({0, 0, kSize, kSize});
    layer->setContents(first.makeImage());
    // This takes the first frame, which damages the whole layer.
    scene.collect();

    BitmapContext second({kSize, kSize}, 1);
    // The second image is the first one with a 10 x 10 blue square at (40, 40). updateContents is
    // told that only that square changed.
    second.drawImage(first.makeImage(), {0, 0, kSize, kSize});
    second.setFillColor(kBlue);
    second.fillRect({40, 40, 10, 10});
    layer->updateContents(second.makeImage(), {40, 40, 10, 10});
    // The layer already holds the second image, so the earlier picture is drawn from a separate
    // scene that holds the first image.
    const Image before = [&] {
        Scene old;
        old.add({0, 0, kSize, kSize}, Color::clear())->setContents(first.makeImage());
        return old.draw();
    }();
    const PixelRegion damage = scene.collect();
    EXPECT_GT(expectChangesCovered(before, scene.draw(), damage, "partial"), 0);
    // 16 x 16 allows the 10 x 10 part three pixels of slack on every side.
    EXPECT_LE(damage.area(), 16 * 16);

    // A host that missed an update no longer knows its part: all of the layer.
    LayerDamage other;
    other.collect(*scene.root, AffineTransform(), scene.mode, kSize, kSize);
    layer->updateContents(first.makeImage(), {40, 40, 1, 1});
    layer->updateContents(second.makeImage(), {40, 40, 10, 10});
    EXPECT_LE(scene.collect().area(), 16 * 16);
    EXPECT_EQ(other.collect(*scene.root, AffineTransform(), scene.mode, kSize, kSize).area(), kSize * kSize);

    // Many small parts at once, spread over the layer as the tiles of a thin
    // curve are: each stays small, rather than the rect around them all.
    const Image undotted = scene.draw();
    std::vector<Rect> dots;
    BitmapContext third({kSize, kSize}, 1);
    third.drawImage(second.makeImage(), {0, 0, kSize, kSize});
    third.setFillColor(kBlue);
    for (int i = 0; i < 40; ++i) {
        // Dot i sits at x = 2 + 2i and y = 2 + i² mod 95; for example, i = 10 gives (22, 7). The
        // 40 dots of 2 x 2 cover 160 pixels but are spread over most of the layer, so one rect
        // around them all would be far larger than half the area.
        dots.emplace_back(2 + i * 2, 2 + (i * i) % 95, 2, 2);
        third.fillRect(dots.back());
    }
    layer->updateContents(third.makeImage(), dots);
    const PixelRegion dotted = scene.collect();
    EXPECT_GT(expectChangesCovered(undotted, scene.draw(), dotted, "dots"), 0);
    EXPECT_LT(dotted.area(), kSize * kSize / 2);
}

TEST(LayerDamageTest, APartialUpdateWidensOnlyWhereImagePixelsAreNotDevicePixels) {
    // A blue square drawn into a red picture, in the layer's space.
    struct Case {
        const char* name;
        Rect frame;
        Size image;  // pixels of the contents
        Rect part;   // changed, in the layer's bounds
        bool exact;  // the damage is the part's pixels and nothing more
    } cases[] = {
        {"pixel for pixel", {0, 0, kSize, kSize}, {kSize, kSize}, {40, 40, 10, 10}, true},
        {"moved by whole pixels", {-7, 12, kSize, kSize}, {kSize, kSize}, {40, 40, 10, 10}, true},
        {"half a pixel off", {0.5, 0, kSize, kSize}, {kSize, kSize}, {40, 40, 10, 10}, false},
        {"an image stretched twice", {0, 0, kSize, kSize}, {kSize / 2, kSize / 2}, {40, 40, 10, 10}, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        auto layer = scene.add(c.frame, Color::clear());
        // scale converts the part from layer points to image pixels: 1 for a 100-pixel image and
        // 0.5 for the 50-pixel one. So in the stretched case, the blue square (40, 40, 10, 10) is
        // drawn at (20, 20, 5, 5) in the image.
        const double scale = c.image.width / kSize;
        BitmapContext first(c.image, 1);
        first.setFillColor(kRed);
        first.fillRect({0, 0, c.image.width, c.image.height});
        layer->setContents(first.makeImage());
        scene.collect();
        const Image before = scene.draw();

        BitmapContext second(c.image, 1);
        second.drawImage(first.makeImage(), {0, 0, c.image.width, c.image.height});
        second.setFillColor(kBlue);
        second.fillRect(
            {c.part.minX() * scale, c.part.minY() * scale, c.part.width() * scale, c.part.height() * scale});
        layer->updateContents(second.makeImage(), c.part);
        const PixelRegion damage = scene.collect();
        EXPECT_GT(expectChangesCovered(before, scene.draw(), damage, c.name), 0);
        // Exact cases must damage exactly the 10 x 10 = 100 pixels of the part. In the others,
        // image pixels straddle or span several device pixels, so the damage must be larger.
        if (c.exact)
            EXPECT_EQ(damage.area(), c.part.width() * c.part.height()) << c.name;
        else
            EXPECT_GT(damage.area(), c.part.width() * c.part.height()) << c.name;
    }
}

TEST(LayerDamageTest, ANewLayerInTheOldOnesPlaceIsNotTakenForIt) {
    Scene scene;
    scene.add({10, 10, 10, 10}, kRed);
    scene.collect();
    scene.root->sublayers()[0]->removeFromSuperlayer();
    // Made after the old one is gone, so it may well take its address.
    scene.add({10, 10, 10, 10}, kBlue);
    // The new layer has the same frame but a different colour, so its pixels change and the frame
    // must be damaged.
    EXPECT_FALSE(scene.collect().isEmpty());
}

}  // namespace
}  // namespace kit
