// Implicit animations: when they happen, what they present over time, how an
// interruption and a disabled change behave, and when completions run.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/foundation/MediaTime.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/layers/Layer.h"
#include "kit/layers/LayerTree.h"
#include "kit/layers/Transaction.h"

namespace kit {
namespace {

// Red runs from 0 for black to 1 for white, so halfway through a 0.5 s black-to-white fade along
// this curve the presented red should equal this value.
constexpr double kEaseAtHalf = 0.802403;  // the (0.25, 0.1, 0.25, 1) curve at x = 0.5
const TimingFunction fade(0.25, 0.1, 0.25, 1.0);

// Because SetUp makes the media clock return the member now, every transaction begins at the value
// of now at that moment (100 unless a test moves it first). TearDown advances the tree far past
// any animation while that clock is still in place, and only then clears the clock, so animations
// and completions from one test do not carry into the next.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        MediaTime::setClock([this] { return now; });
    }
    void TearDown() override {
        LayerTree::advance(1e9);
        MediaTime::setClock(nullptr);
    }
    // The optional from presentedColor is dereferenced without a check, so the layer must have a
    // background colour at that time.
    double red(const Layer& layer, double time) {
        return layer.presentedColor(LayerProperty::backgroundColor, time)->red;
    }

    double now = 100;
};

// Each case gives an input x and its expected output y; inputs below 0, above 1 or NaN must come
// out as 0 or 1, never outside that range.
TEST(TimingFunctionTest, CurvesMapTimeToProgress) {
    struct Case {
        TimingFunction timing;
        double x;
        double y;
    } cases[] = {
        {TimingFunction::linear(), 0.3, 0.3},
        {fade, 0.5, kEaseAtHalf},
        {fade, 0, 0},
        {fade, 1, 1},
        {fade, -2, 0},  // clamped
        {fade, 7, 1},
        {fade, NAN, 0},
        {TimingFunction::easeInEaseOut(), 0.5, 0.5},
        // x(t) = t^3 - 0.75t^2 + 0.75t is 0.128 at t = 0.2, where y(t) = -1.7t^3 + 2.4t^2 + 0.3t = 0.1424.
        {fade, 0.128, 0.1424},
    };
    // Streaming x makes a failing row identifiable in the log.
    for (const auto& c : cases) EXPECT_NEAR(c.timing.valueAt(c.x), c.y, 1e-6) << "x = " << c.x;
    // Ease-in-ease-out is symmetric about its midpoint.
    const auto eio = TimingFunction::easeInEaseOut();
    // For a curve symmetric about (0.5, 0.5), y(x) + y(1 - x) is 1, and 0.2 and 0.8 form such a
    // pair.
    EXPECT_NEAR(eio.valueAt(0.2) + eio.valueAt(0.8), 1, 1e-9);
}

// The fade starts at now = 100 and lasts 0.5 s, so 100, 100.25 and 100.5 are its start, middle and
// end. Because red goes from 0 to 1, the presented red equals the curve's value at that fraction
// of the time.
TEST_F(AnimationTest, FadeIsEasedAlongTheTransactionCurve) {
    auto layer = Layer::make();
    layer->setBackgroundColor(Color::black());
    Transaction::animate(0.5, fade, [&] { layer->setBackgroundColor(Color::white()); });

    EXPECT_EQ(layer->backgroundColor(), Color::white());  // the model changes at once
    EXPECT_NEAR(red(*layer, 100), 0, 1e-9);
    EXPECT_NEAR(red(*layer, 100.25), kEaseAtHalf, 1e-6);
    EXPECT_NEAR(red(*layer, 100.5), 1, 1e-9);

    // On screen the midpoint shows; a snapshot shows the model.
    layer->setBounds({0, 0, 4, 4});
    // The layer's bounds are 4 x 4 points drawn at one pixel per point, so pixel (1, 1) lies
    // inside the layer.
    BitmapContext onScreen({4, 4}, 1);
    render(*layer, onScreen, RenderMode::presented(100.25));
    // A rendered pixel is quantised, so the tolerance is one 8-bit step rather than the 1e-6
    // allowed for the computed value.
    EXPECT_NEAR(onScreen.pixel(1, 1).red, kEaseAtHalf, 1.0 / 255);
    BitmapContext snapshot({4, 4}, 1);
    render(*layer, snapshot, RenderMode::model());
    EXPECT_NEAR(snapshot.pixel(1, 1).red, 1, 1e-9);
}

// The second, linear change starts at 100.25, where the fade presents kEaseAtHalf, and runs to
// black until 101.25. At 100.75 it is halfway, so red = kEaseAtHalf + (0 - kEaseAtHalf) * 0.5 =
// kEaseAtHalf / 2.
TEST_F(AnimationTest, InterruptedFadeStartsFromThePresentedValue) {
    auto layer = Layer::make();
    layer->setBackgroundColor(Color::black());
    Transaction::animate(0.5, fade, [&] { layer->setBackgroundColor(Color::white()); });
    now = 100.25;
    Transaction::animate(1.0, TimingFunction::linear(), [&] { layer->setBackgroundColor(Color::black()); });

    EXPECT_NEAR(red(*layer, 100.25), kEaseAtHalf, 1e-6);
    EXPECT_NEAR(red(*layer, 100.75), kEaseAtHalf / 2, 1e-6);
    EXPECT_NEAR(red(*layer, 101.25), 0, 1e-9);
}

// The model jumps to pure red at 100.1 with no animation of its own. Green tells the two apart:
// the fade to white raises green, while pure red has green 0. Once the fade ends at 100.5, the
// presented value is the model's red.
TEST_F(AnimationTest, ChangeWithActionsDisabledLeavesTheRunningFadeAlone) {
    auto layer = Layer::make();
    layer->setBackgroundColor(Color::black());
    Transaction::animate(0.5, fade, [&] { layer->setBackgroundColor(Color::white()); });
    now = 100.1;
    Transaction::withoutActions([&] { layer->setBackgroundColor(Color::sRGB(1, 0, 0)); });

    EXPECT_EQ(layer->backgroundColor(), Color::sRGB(1, 0, 0));
    const Color mid = *layer->presentedColor(LayerProperty::backgroundColor, 100.25);
    EXPECT_NEAR(mid.red, kEaseAtHalf, 1e-6);
    EXPECT_NEAR(mid.green, kEaseAtHalf, 1e-6);  // still the black-to-white fade
    EXPECT_EQ(layer->presentedColor(LayerProperty::backgroundColor, 100.5), Color::sRGB(1, 0, 0));
}

// Each case wraps the same opacity change from 0 to 1. An animation that begins at now still
// presents the old value 0 at that instant, so presentedOpacity(now) is 0 exactly when an
// animation was added, and 1 otherwise.
TEST_F(AnimationTest, ChangesAnimateOnlyInExplicitTransactionsWithADuration) {
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> wrap;
        bool animates;
    } cases[] = {
        {"outside any transaction", [](auto change) { change(); }, false},
        {"actions disabled",
         [](auto change) {
             // Actions are disabled after the 0.5 s scope is already open; the case requires that
             // this still stops the animation.
             Transaction::Scope scope(0.5, fade);
             Transaction::setDisableActions(true);
             change();
         },
         false},
        {"zero duration", [](auto change) { Transaction::animate(0, fade, change); }, false},
        {"duration 0.5", [](auto change) { Transaction::animate(0.5, fade, change); }, true},
        {"nested scope inherits the duration",
         [](auto change) {
             Transaction::Scope outer(0.5, fade);
             // The inner scope is given no duration, and the case requires it to take the outer
             // scope's 0.5 s.
             Transaction::Scope inner;
             change();
         },
         true},
        {"nested scope inherits disabled actions",
         [](auto change) {
             Transaction::Scope outer(0.5, fade);
             Transaction::setDisableActions(true);
             Transaction::Scope inner;
             change();
         },
         false},
    };
    for (const auto& c : cases) {
        auto layer = Layer::make();
        layer->setOpacity(0);
        c.wrap([&] { layer->setOpacity(1); });
        EXPECT_EQ(layer->hasAnimations(), c.animates) << c.name;
        EXPECT_EQ(layer->presentedOpacity(now), c.animates ? 0 : 1) << c.name;
    }
}

// The layer has no background colour before the first change, so the first fade runs from none to
// red. Halfway it presents red at half alpha, as though starting from transparent red.
TEST_F(AnimationTest, OptionalColoursFadeThroughTransparentOfTheOtherColour) {
    auto layer = Layer::make();
    const Color red = Color::sRGB(1, 0, 0);
    Transaction::animate(0.5, TimingFunction::linear(), [&] { layer->setBackgroundColor(red); });
    EXPECT_EQ(layer->presentedColor(LayerProperty::backgroundColor, 100.25), red.withAlpha(0.5));

    now = 101;
    Transaction::animate(0.5, TimingFunction::linear(), [&] { layer->setBackgroundColor(std::nullopt); });
    EXPECT_EQ(layer->presentedColor(LayerProperty::backgroundColor, 101.25), red.withAlpha(0.5));
    // At its end, the fade back to none presents no colour at all, rather than a transparent one.
    EXPECT_EQ(layer->presentedColor(LayerProperty::backgroundColor, 101.5), std::nullopt);
}

// The three counters count the completions of three separate transactions.
TEST_F(AnimationTest, CompletionRunsWhenItsAnimationsAreDone) {
    auto layer = Layer::make();
    int immediate = 0, afterFade = 0, replaced = 0;

    // The change sets nothing, so the transaction makes no animation and its completion runs
    // before animate returns.
    Transaction::animate(
        0.5, fade, [] {}, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1);  // made no animation

    Transaction::animate(
        0.5, fade, [&] { layer->setOpacity(0.5); }, [&] { ++afterFade; });
    // This background animation is replaced at 100.2 before it finishes; its completion is counted
    // in replaced.
    Transaction::animate(
        0.5, fade, [&] { layer->setBackgroundColor(Color::white()); }, [&] { ++replaced; });
    EXPECT_EQ(afterFade, 0);
    EXPECT_TRUE(LayerTree::isAnimating());

    // Replacing an animation finishes it for its transaction.
    now = 100.2;
    // Setting the background again at 100.2 replaces the animation from the third transaction. The
    // test requires that completion to have run once the tree has advanced to 100.2.
    Transaction::animate(0.5, fade, [&] { layer->setBackgroundColor(Color::black()); });
    LayerTree::advance(100.2);
    EXPECT_EQ(replaced, 1);

    // The opacity fade started at 100 and lasts 0.5 s, so it ends at 100.5. At 100.49 its
    // completion must not have run yet; at 100.5 it must have run.
    LayerTree::advance(100.49);
    EXPECT_EQ(afterFade, 0);
    LayerTree::advance(100.5);
    EXPECT_EQ(afterFade, 1);
    EXPECT_FALSE(layer->isAnimating(LayerProperty::opacity, 100.5));
    // The replacing animation started at 100.2 and lasts 0.5 s, so it ends at 100.7. After that
    // nothing is animating, and afterFade staying 1 shows the completion ran only once.
    LayerTree::advance(100.7);
    EXPECT_FALSE(LayerTree::isAnimating());
    EXPECT_EQ(afterFade, 1);
}

TEST_F(AnimationTest, ContentsCrossFadeMixesTheTwoImages) {
    // Builds a 2 x 2 image filled with one colour.
    auto solid = [](Color c) {
        BitmapContext bitmap({2, 2}, 1);
        bitmap.setFillColor(c);
        bitmap.fillRect({0, 0, 2, 2});
        return bitmap.makeImage();
    };
    auto layer = Layer::make();
    layer->setBounds({0, 0, 4, 4});
    layer->setContents(solid(Color::sRGB(1, 0, 0)));
    Transaction::animate(0.5, TimingFunction::linear(),
                         [&] { layer->setContents(solid(Color::sRGB(0, 0, 1))); });

    // Halfway through a linear red-to-blue cross-fade, each pixel must hold half of each image at
    // full alpha. Drawing one image over the other at half opacity would not give this.
    BitmapContext bitmap({4, 4}, 1);
    render(*layer, bitmap, RenderMode::presented(100.25));
    const Color mid = bitmap.pixel(2, 2);
    EXPECT_NEAR(mid.red, 0.5, 2.0 / 255);
    EXPECT_NEAR(mid.blue, 0.5, 2.0 / 255);
    EXPECT_NEAR(mid.alpha, 1, 1.0 / 255);
}

// Setting opacity to its current value, and the transform to identity, must leave the generation
// counter unchanged. A real rotation must raise it.
TEST_F(AnimationTest, GenerationMovesWithChangesOnly) {
    auto layer = Layer::make();
    layer->setOpacity(0.5);
    const auto before = LayerTree::generation();
    layer->setOpacity(0.5);
    layer->setTransform(AffineTransform::identity());
    EXPECT_EQ(LayerTree::generation(), before);

    layer->setTransform(AffineTransform::rotation(1));
    const auto afterChange = LayerTree::generation();
    EXPECT_GT(afterChange, before);

    Transaction::animate(0.5, fade, [&] { layer->setOpacity(1); });
    const auto afterAnimation = LayerTree::generation();
    // The opacity animation runs from 100 to 100.5. Advancing to 100.1 leaves it in place, so the
    // counter stays the same; advancing to 100.5 removes it, which counts as a change.
    LayerTree::advance(100.1);
    EXPECT_EQ(LayerTree::generation(), afterAnimation);  // still running
    LayerTree::advance(100.5);
    EXPECT_GT(LayerTree::generation(), afterAnimation);  // removed
}

}  // namespace
}  // namespace kit
