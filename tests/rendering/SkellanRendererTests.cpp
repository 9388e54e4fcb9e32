#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "faces/Accent.h"
#include "faces/SkellanFace.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/renderers/SkellanRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;
using tindrel::testing::kRunningStart;

namespace {

using Shown = tindrel::testing::ShownRunning<tindrel::testing::DrawCounting<SkellanRenderer>>;

double grey(const kit::Color& c) {
    return c.red;
}

bool sameColour(const kit::Color& a, const kit::Color& b) {
    constexpr double tolerance = 0.6 / 255;
    return std::fabs(a.red - b.red) < tolerance && std::fabs(a.green - b.green) < tolerance &&
           std::fabs(a.blue - b.blue) < tolerance && std::fabs(a.alpha - b.alpha) < tolerance;
}

// The eased share of the greys' fade, found by bisection on the Bezier with
// control points (0.25, 0.1) and (0.25, 0.65).
double referenceEase(double x) {
    auto bezier = [](double p1, double p2, double t) {
        return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(0.25, 0.25, mid) < x ? lo : hi) = mid;
    }
    return bezier(0.1, 0.65, lo);
}

// Device pixels of an image in y-up coordinates: (x, y) covers [x, x+1) x [y, y+1).
kit::Color pixelUp(const kit::Image& image, int x, int y) {
    return image.pixel(x, image.height() - 1 - y);
}

// Every pixel of the box is exactly background or ink; returns the ink count.
int inkInBox(const kit::Image& image, int x0, int y0, int x1, int y1, const kit::Color& background,
             const kit::Color& ink, std::string& fault) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const kit::Color c = pixelUp(image, x, y);
            if (sameColour(c, ink)) {
                ++count;
            } else if (!sameColour(c, background) && fault.empty()) {
                fault = "grey pixel at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return count;
}

// The four marks on the axes, and the hands at 03:30:45 (right, down, left),
// each lie on whole device pixels: no pixel of their surroundings is a blend.
void expectCrisp(const kit::Image& image, const SkellanFace::Geometry& g, const std::string& label) {
    const kit::Color background = Theme(Theme::day).background().cgColor();
    const kit::Color ink = Theme(Theme::day).foreground().cgColor();
    const int cx = int(g.cx), cy = int(g.cy), R = int(g.R), L = int(g.L), T = int(g.T);
    const int margin = 3;
    std::string fault;

    // Three and nine o'clock: L long, T thick, centred on the axis.
    EXPECT_EQ(inkInBox(image, cx + R - margin, cy - T / 2 - margin, cx + R + L + margin, cy + T / 2 + margin,
                       background, ink, fault),
              L * T)
        << label;
    EXPECT_EQ(inkInBox(image, cx - R - L - margin, cy - T / 2 - margin, cx - R + margin, cy + T / 2 + margin,
                       background, ink, fault),
              L * T)
        << label;
    // Twelve and six.
    EXPECT_EQ(inkInBox(image, cx - T / 2 - margin, cy + R - margin, cx + T / 2 + margin, cy + R + L + margin,
                       background, ink, fault),
              L * T)
        << label;
    EXPECT_EQ(inkInBox(image, cx - T / 2 - margin, cy - R - L - margin, cx + T / 2 + margin, cy - R + margin,
                       background, ink, fault),
              L * T)
        << label;
    EXPECT_EQ(fault, "") << label;

    // The hour hand on three: 2T thick from the tip to the right edge.
    const int tip = int(g.tip);
    for (int y = cy - T - margin; y < cy + T + margin; ++y) {
        const bool inside = y >= cy - T && y < cy + T;
        EXPECT_TRUE(sameColour(pixelUp(image, cx + tip + 4, y), inside ? ink : background))
            << label << " row " << y;
    }
    // The minute hand down from the tip, T wide; the red second hand to the left, T/2 wide.
    for (int x = cx - T - margin; x < cx + T + margin; ++x) {
        const bool inside = x >= cx - T / 2 && x < cx + T / 2;
        EXPECT_TRUE(sameColour(pixelUp(image, x, cy - tip - 4), inside ? ink : background))
            << label << " col " << x;
    }
    for (int y = cy - T - margin; y < cy + T + margin; ++y) {
        const bool inside = y >= cy - T / 4 && y < cy + T / 4;
        EXPECT_TRUE(sameColour(pixelUp(image, cx - tip - 4, y), inside ? Accent::red() : background))
            << label << " row " << y;
    }
}

}  // namespace

TEST(SkellanRenderer, DrawsAxisMarksAndHandsOnWholePixels) {
    const struct {
        kit::Size size;
        double scale;
    } cases[] = {{{300, 200}, 1}, {{300, 200}, 2}, {{301, 199}, 1}, {{301, 199}, 2}, {{250, 250}, 1.5}};
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(15, 30, 45), c.size, c.scale);
        const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
        const auto g = SkellanFace::geometry(std::round(c.size.width * c.scale),
                                             std::round(c.size.height * c.scale), 0.4);
        ASSERT_TRUE(g);
        expectCrisp(image, *g,
                    std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + "@" +
                        std::to_string(c.scale));
    }
}

TEST(SkellanRenderer, DrawsAtTwiceThePointSizeWithoutAWindow) {
    FixedClocks clocks;
    clocks.media = kRunningStart;
    auto renderer =
        std::make_shared<SkellanRenderer>(clocks.provider(FixedClocks::utc(15, 30, 45), kRunningStart));
    renderer->setFrame(kit::Rect(0, 0, 300, 200));
    renderer->displayIfNeeded();
    ASSERT_TRUE(renderer->layer()->contents());
    const kit::Image& image = *renderer->layer()->contents();
    EXPECT_EQ(image.width(), 600);
    EXPECT_EQ(image.height(), 400);
    // Nothing was ticked, so the picture shows the moment of creation.
    expectCrisp(image, *SkellanFace::geometry(600, 400, 0.4), "no window");
}

TEST(SkellanRenderer, RedrawsOnlyWhenAHandMoves) {
    Shown shown(FixedClocks::utc(10, 0, 0), {200, 200});
    EXPECT_EQ(shown.renderer->draws, 1) << "the first tick always draws";

    const struct {
        double after;
        int draws;
    } frames[] = {{0.1, 1}, {0.3, 1}, {0.6, 1}, {0.999, 1}, {1.0, 2}, {1.5, 2}, {2.0, 3}, {2.0 + kFrame, 3}};
    for (const auto& f : frames) {
        shown.frameAfter(f.after);
        EXPECT_EQ(shown.renderer->draws, f.draws) << f.after;
    }

    // A resize draws again at once, without a tick.
    shown.host->setContentSize({300, 200});
    shown.renderer->displayIfNeeded();
    EXPECT_EQ(shown.renderer->draws, 4);
}

// Remembers what each redraw was asked to cover.
class DirtyRecording : public SkellanRenderer {
public:
    using SkellanRenderer::SkellanRenderer;
    void draw(kit::Context& context, const kit::Rect& dirty) override {
        dirties.push_back(dirty);
        SkellanRenderer::draw(context, dirty);
    }
    std::vector<kit::Rect> dirties;
};

TEST(SkellanRenderer, RedrawsOnlyWhereHandsMovedAndKeepsTheWholePicture) {
    // 10:59:58.5: the second hand alone moves at 59, all three at eleven.
    const kit::Date at = FixedClocks::utc(10, 59, 58, 500'000'000);
    const struct {
        kit::Size size;
        double scale;
    } cases[] = {{{300, 200}, 1}, {{300, 200}, 2}, {{301, 199}, 1.5}, {{160, 240}, 2}};
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + "@" +
                                  std::to_string(c.scale);
        tindrel::testing::ShownRunning<DirtyRecording> shown(at, c.size, c.scale);
        const kit::Rect whole(0, 0, c.size.width, c.size.height);
        double previous = 0;
        for (const double after : {0.25, 0.5, 1.0, 1.5, 1.5 + kFrame, 2.5}) {
            const std::size_t before = shown.renderer->dirties.size();
            shown.frameAfter(after);
            const kit::Date date = at.adding(after);
            const bool newSecond = std::floor(58.5 + after) != std::floor(58.5 + previous);
            previous = after;
            ASSERT_EQ(shown.renderer->dirties.size(), before + (newSecond ? 1 : 0))
                << label << " at " << after;

            // Every pixel as a whole redraw for that moment draws it.
            kit::BitmapContext expected(c.size, c.scale);
            const SkellanRenderer::Greys greys = shown.renderer->testing().blendedTheme;
            SkellanFace::draw(expected, c.size, c.scale, date, greys.background.cgColor(),
                              greys.foreground.cgColor(), SkellanFace::red(), SkellanFace::Movement::digital,
                              SkellanFace::fullRadiusFraction);
            ASSERT_EQ(tindrel::testing::firstDifferingPixel(*shown.renderer->layer()->contents(),
                                                            expected.makeImage()),
                      "")
                << label << " at " << after;
        }
        // The first draw is whole; a moved second hand is a part of the
        // picture, and all three hands at the hour lie within it.
        const std::vector<kit::Rect>& dirties = shown.renderer->dirties;
        ASSERT_EQ(dirties.size(), 4u) << label;
        EXPECT_EQ(dirties[0], whole) << label;
        for (const std::size_t second : {1u, 3u})
            EXPECT_LT(dirties[second].width() * dirties[second].height(), whole.width() * whole.height() / 2)
                << label << ", redraw " << second;
        EXPECT_EQ(dirties[2].intersection(whole), dirties[2]) << label;
    }
}

TEST(SkellanRenderer, RedrawsEveryFrameWhileTheGreysFade) {
    // Day until the frame half a second in, which reads 18:00:00.0.
    Shown shown(FixedClocks::utc(17, 59, 59, 500'000'000), {200, 200});
    EXPECT_EQ(shown.renderer->currentTheme(), Theme::day);
    EXPECT_EQ(shown.renderer->draws, 1);
    shown.frameAfter(0.25);
    EXPECT_EQ(shown.renderer->draws, 1);

    shown.frameAfter(0.5);
    EXPECT_EQ(shown.renderer->currentTheme(), Theme::night);
    EXPECT_EQ(shown.renderer->draws, 2);

    // Every frame of the fade draws, with greys eased from the day pair to the night pair.
    const Theme day = Theme::day, night = Theme::night;
    double previous = grey(day.background().cgColor());
    for (int i = 1; i < 30; ++i) {
        shown.frameAfter(0.5 + i * kFrame);
        EXPECT_EQ(shown.renderer->draws, 2 + i) << i;
        const SkellanRenderer::Greys greys = shown.renderer->testing().blendedTheme;
        const double e = referenceEase(i * kFrame * 2);
        EXPECT_NEAR(greys.background.red,
                    day.background().red + e * (night.background().red - day.background().red), 1e-6)
            << i;
        EXPECT_NEAR(greys.foreground.red,
                    day.foreground().red + e * (night.foreground().red - day.foreground().red), 1e-6)
            << i;
        EXPECT_LT(greys.background.red, previous) << i;
        previous = greys.background.red;
    }
    const kit::Image midway = shown.host->snapshot(kit::RenderMode::model());
    // Eight-bit channels: within one level of the blended grey.
    EXPECT_NEAR(pixelUp(midway, 1, 1).red, shown.renderer->testing().blendedTheme.background.red, 1.0 / 255);

    // Once the half second is over, the seconds alone draw again.
    const int drawn = shown.renderer->draws;
    for (double later : {1.0 + kFrame, 1.2, 1.49}) {
        shown.frameAfter(later);
        EXPECT_EQ(shown.renderer->draws, drawn) << later;
    }
    shown.frameAfter(1.5);
    EXPECT_EQ(shown.renderer->draws, drawn + 1);
    const SkellanRenderer::Greys settled = shown.renderer->testing().blendedTheme;
    EXPECT_NEAR(settled.background.red, night.background().red, 1e-12);
    EXPECT_NEAR(settled.foreground.red, night.foreground().red, 1e-12);
    const kit::Image after = shown.host->snapshot(kit::RenderMode::model());
    EXPECT_TRUE(sameColour(pixelUp(after, 1, 1), night.background().cgColor()));
}

TEST(SkellanRenderer, FirstThemeArrivesWithoutAFade) {
    Shown shown(FixedClocks::utc(22, 0, 0), {200, 200});
    const SkellanRenderer::Greys greys = shown.renderer->testing().blendedTheme;
    EXPECT_NEAR(greys.background.red, Theme(Theme::night).background().red, 1e-12);
    EXPECT_NEAR(greys.foreground.red, Theme(Theme::night).foreground().red, 1e-12);
    // The next second's frame is the only other draw: no fade is running.
    shown.frameAfter(0.5);
    EXPECT_EQ(shown.renderer->draws, 1);
}

TEST(SkellanRenderer, EaseFollowsItsCurve) {
    for (double x : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
        EXPECT_NEAR(SkellanRenderer::ease(x), referenceEase(x), 1e-9) << x;
    EXPECT_EQ(SkellanRenderer::ease(0), 0);
    EXPECT_EQ(SkellanRenderer::ease(1), 1);
}
