// Every clock drawn frame by frame as the hosts draw it, only where the picture
// changed, against the same frames drawn whole. This is what lets the hosts
// redraw and send only the damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "RendererFixture.h"
#include "kit/graphics/CairoContext.h"
#include "kit/layers/Layer.h"
#include "kit/layers/LayerTree.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "rendering/renderers/QuorletRenderer.h"
#include "rendering/renderers/SkellanRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;

namespace {

constexpr double kStart = 1000;
constexpr int kFrames = 300;

// The options file in a scratch folder (the home and settings folders are
// the test program's scratch ones), and the Tarrowby block made to end when
// the theme turns to night, so that one run crosses both.
class ScratchWorld {
public:
    ScratchWorld() {
        struct Block : ClockOptionsBacking {
            std::optional<std::string> read(const std::string& clockID, const std::string& key) override {
                if (clockID == "tarrowby" && key == "block") return "540-1080";
                return std::nullopt;
            }
            void write(const std::string&, const std::string&, const std::string&) override {}
        };
        ClockOptions::backing = std::make_shared<Block>();
    }

private:
    tindrel::testing::ScratchOptions options_;
};

struct Difference {
    long long pixels = 0;  // pixels with any channel off
    int largest = 0;       // the largest channel difference, in 8-bit levels
    int x = 0, y = 0;      // the first pixel off
};

Difference compare(const kit::Image& a, const kit::Image& b) {
    Difference d;
    if (a.width() != b.width() || a.height() != b.height()) {
        d.pixels = -1;
        return d;
    }
    cairo_surface_t* sa = kit::cairoSurfaceOf(a);
    cairo_surface_t* sb = kit::cairoSurfaceOf(b);
    const int strideA = cairo_image_surface_get_stride(sa), strideB = cairo_image_surface_get_stride(sb);
    const std::uint8_t* pa = cairo_image_surface_get_data(sa);
    const std::uint8_t* pb = cairo_image_surface_get_data(sb);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int off = 0;
            for (int c = 0; c < 4; ++c)
                off = std::max(off,
                               std::abs(int(pa[y * strideA + x * 4 + c]) - int(pb[y * strideB + x * 4 + c])));
            if (off == 0) continue;
            if (d.pixels++ == 0) d.x = x, d.y = y;
            d.largest = std::max(d.largest, off);
        }
    return d;
}

// A clock shown in a manual host, its frames driven by hand from media time kStart.
struct ShownClock {
    FixedClocks clocks;
    std::shared_ptr<DisplayLinkView> view;
    std::shared_ptr<kit::ManualViewHost> host;

    ShownClock(const std::string& id, kit::Date at, kit::Size size, double scale) {
        clocks.media = kStart;
        view = ClockBundleRegistry::makeView(id, clocks.provider(at, kStart));
        host = kit::ManualViewHost::make(size, scale);
        if (view) host->setContentView(view);
    }
    ~ShownClock() {
        host->setContentView(nullptr);
        // Animations left on layers of this run must not reach the next.
        kit::LayerTree::advance(1e12);
    }
    // The display links of the frame `index` frames after the first.
    void fire(int index) {
        clocks.media = kStart + index * kFrame;
        host->fire(clocks.media);
    }
    // That frame, drawn by damage.
    const kit::PixelRegion& frame(int index) {
        fire(index);
        return host->drawFrame(clocks.media);
    }
    kit::Image whole() { return host->snapshot(kit::RenderMode::presented(clocks.media)); }
};

}  // namespace

// Antialiasing gives Cairo no reason to differ inside a clip that lies on
// whole pixels, so the frames must match exactly: no level of tolerance.
// One test a clock, so that a slow machine runs them side by side.
class EveryClock : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryClock, DrawnByDamageEqualsItsWholeFramesAcrossAThemeFadeAndAResize) {
    ScratchWorld world;
    const kit::Date at = FixedClocks::utc(17, 59, 58, 500'000'000);  // night falls at frame 90
    constexpr int resizeAt = 200;
    const std::string& id = GetParam();
    for (const double scale : {1.0, 2.0}) {
        ShownClock shown(id, at, {320, 240}, scale);
        ASSERT_TRUE(shown.view) << id;
        int kept = 0;
        for (int i = 0; i < kFrames; ++i) {
            if (i == resizeAt) shown.host->setContentSize({300, 260});
            const long long drawn = shown.frame(i).area();
            const kit::ViewHost::FramePixels picture = shown.host->framePixels();
            kept += drawn < static_cast<long long>(picture.width) * picture.height;
            const Difference d = compare(shown.host->frameImage(), shown.whole());
            ASSERT_EQ(d.pixels, 0) << id << " at scale " << scale << ", frame " << i << ": " << d.pixels
                                   << " pixels off by up to " << d.largest << " levels, the first at " << d.x
                                   << "," << d.y;
        }
        // Not a run of whole frames: much of what was compared was kept
        // from frames before.
        EXPECT_GT(kept, 100) << id << " at scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(FrameDamage, EveryClock, ::testing::ValuesIn(ClockBundleRegistry::registeredClockIDs()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FrameDamage, AMovingQuorletSecondHandDamagesItsOldAndNewPlaceAndLittleElse) {
    ScratchWorld world;
    // At 10:08:42 the hour and minute hands stand apart from the second hand.
    const kit::Size size{800, 600};
    ShownClock shown("quorlet", FixedClocks::utc(10, 8, 42), size, 1.0);
    for (int i = 0; i < 60; ++i) shown.frame(i);  // past the first styling
    const auto quorlet = std::dynamic_pointer_cast<QuorletRenderer>(shown.view);
    ASSERT_TRUE(quorlet);

    // The hand's centre line in window pixels, rows from the top.
    auto handPixels = [&] {
        std::vector<kit::PixelRect> along;
        const kit::Layer& hand = quorlet->testing().hands.secondHand();
        const kit::AffineTransform toClock = hand.parentFromLayer();
        const kit::AffineTransform toView = quorlet->testing().clockLayer.parentFromLayer();
        const kit::Rect b = hand.bounds();
        for (int k = 1; k < 20; ++k) {
            const kit::Point p = toView.apply(toClock.apply({b.midX(), b.minY() + b.height() * k / 20}));
            along.push_back({int(std::floor(p.x)), int(size.height - std::ceil(p.y)), 1, 1});
        }
        return along;
    };
    const std::vector<kit::PixelRect> before = handPixels();
    const kit::PixelRegion damage = shown.frame(60);
    const std::vector<kit::PixelRect> after = handPixels();
    ASSERT_NE(before, after) << "the hand moved";
    for (const auto& list : {before, after})
        for (const kit::PixelRect& p : list) {
            bool covered = false;
            for (const kit::PixelRect& r : damage.rects()) covered = covered || r.contains(p);
            EXPECT_TRUE(covered) << "hand pixel " << p.x << "," << p.y << " is not damaged";
        }
    EXPECT_LT(damage.area(), size.width * size.height / 10) << damage.rects().size() << " rects";
}

TEST(FrameDamage, AStillSkellanSecondDrawsNothing) {
    ScratchWorld world;
    // The first second styles the clock; the hands jump at frame 60, to 10:08:42.
    ShownClock shown("skellan", FixedClocks::utc(10, 8, 41), {640, 480}, 2.0);
    for (int i = 0; i < 60; ++i) shown.frame(i);
    EXPECT_FALSE(shown.frame(60).isEmpty());
    for (int i = 61; i < 120; ++i) {
        shown.fire(i);
        EXPECT_FALSE(shown.host->needsFrame()) << "frame " << i;
        EXPECT_TRUE(shown.host->drawFrame(shown.clocks.media).isEmpty()) << "frame " << i;
    }
    EXPECT_FALSE(shown.frame(120).isEmpty()) << "the next second";
}
