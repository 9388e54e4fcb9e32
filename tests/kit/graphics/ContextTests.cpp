#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/CairoContext.h"
#include "kit/graphics/CoverageMask.h"

using namespace kit;

namespace {

constexpr double kPi = std::numbers::pi;
// One 8-bit step and a little rounding.
constexpr double kTol = 1.5 / 255;

::testing::AssertionResult near(const Color& actual, const Color& expected, double tolerance = kTol) {
    const double d =
        std::max({std::fabs(actual.red - expected.red), std::fabs(actual.green - expected.green),
                  std::fabs(actual.blue - expected.blue), std::fabs(actual.alpha - expected.alpha)});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.red << ", " << actual.green << ", " << actual.blue << ", " << actual.alpha
           << ") expected (" << expected.red << ", " << expected.green << ", " << expected.blue << ", "
           << expected.alpha << ")";
}

Color premultiplied(const Color& c) {
    return Color::sRGB(c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha);
}

// Device pixel probe in y-up points terms for a scale-1 bitmap: the pixel whose
// centre is at (x + 0.5, y + 0.5) in user space.
Color at(const BitmapContext& c, int x, int y) {
    return c.pixel(x, c.pixelHeight() - 1 - y);
}

const Color kRed = Color::sRGB(1, 0, 0);
const Color kBlue = Color::sRGB(0, 0, 1);

}  // namespace

TEST(Context, UserAndDeviceSpaceAreYUp) {
    BitmapContext c({40, 30});
    EXPECT_EQ(c.pixelWidth(), 40);
    EXPECT_EQ(c.pixelHeight(), 30);
    EXPECT_TRUE(near(c.pixel(0, 0), Color::clear()));
    c.fillRect(Rect(0, 0, 10, 10));
    // Origin at the bottom-left: the last stored rows hold the rect.
    EXPECT_TRUE(near(c.pixel(5, 25), Color::black()));
    EXPECT_TRUE(near(c.pixel(5, 5), Color::clear()));
    // Positive rotation turns counter-clockwise: +x goes to +y.
    c.translate(20, 5);
    c.rotate(kPi / 2);
    c.fillRect(Rect(2, -1, 10, 2));  // lies along +x before the turn
    EXPECT_TRUE(near(at(c, 20, 12), Color::black()));
    EXPECT_TRUE(near(at(c, 27, 5), Color::clear()));
}

TEST(Context, ScaleMapsPointsToDevicePixels) {
    struct Case {
        Size points;
        double scale;
        int width, height;
    };
    const Case cases[] = {
        {{20, 10}, 2, 40, 20}, {{10.4, 10.6}, 1, 10, 11}, {{3, 3}, 1.5, 5, 5},   {{0, 10}, 2, 0, 20},
        {{-4, 10}, 1, 0, 10},  {{10, 10}, 0, 0, 0},       {{10, 10}, NAN, 0, 0},
    };
    for (const Case& k : cases) {
        BitmapContext c(k.points, k.scale);
        EXPECT_EQ(c.pixelWidth(), k.width) << k.points.width << " x" << k.scale;
        EXPECT_EQ(c.pixelHeight(), k.height) << k.points.height << " x" << k.scale;
        c.fillRect(Rect(0, 0, 100, 100));  // never crashes, even on empty bitmaps
    }

    BitmapContext c({20, 20}, 2);
    EXPECT_EQ(c.scale(), 2);
    EXPECT_EQ(c.ctm(), AffineTransform::scaling(2, 2));
    c.fillRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(near(c.pixel(9, 30), Color::black()));  // device (9, 9) in y-up
    EXPECT_TRUE(near(c.pixel(10, 30), Color::clear()));
    EXPECT_TRUE(near(c.pixel(9, 29), Color::clear()));

    c.translate(3, 4);
    EXPECT_EQ(c.convertToDeviceSpace(Point{1, 1}), (Point{8, 10}));
    EXPECT_EQ(c.convertToUserSpace(Point{8, 10}), (Point{1, 1}));
    EXPECT_EQ(c.convertToDeviceSpace(Rect(0, 0, 1, 2)), Rect(6, 8, 2, 4));
    // Flooring a device y moves down, as snapping expects.
    const Point d = c.convertToDeviceSpace(Point{0.3, 0.3});
    EXPECT_EQ(std::floor(d.y), 8);
}

TEST(Context, FillRulesDecideTheHoleOfARing) {
    Path ring = Path::ellipse(Rect(2, 2, 36, 36));
    ring.addEllipse(Rect(12, 12, 16, 16));  // same direction as the outer circle
    for (FillRule rule : {FillRule::winding, FillRule::evenOdd}) {
        BitmapContext c({40, 40});
        c.fill(ring, rule);
        EXPECT_TRUE(near(at(c, 20, 20), rule == FillRule::winding ? Color::black() : Color::clear()));
        EXPECT_TRUE(near(at(c, 6, 20), Color::black()));
        EXPECT_TRUE(near(at(c, 0, 0), Color::clear()));

        // The same through the current path and drawPath.
        BitmapContext d({40, 40});
        d.addPath(ring);
        d.drawPath(rule == FillRule::winding ? PathDrawingMode::fill : PathDrawingMode::evenOddFill);
        EXPECT_EQ(d.pixel(20, 20), c.pixel(20, 20));
    }
}

TEST(Context, SingularOrNonFiniteTransformsNeverBlankLaterDrawing) {
    struct Case {
        const char* name;
        void (*apply)(Context&);
    };
    const Case cases[] = {
        {"scale 0,0", [](Context& c) { c.scaleBy(0, 0); }},
        {"scale 0,1", [](Context& c) { c.scaleBy(0, 1); }},
        {"translate nan", [](Context& c) { c.translate(NAN, 0); }},
        {"concat infinite",
         [](Context& c) {
             c.concat({INFINITY, 0, 0, 1, 0, 0});
         }},
        {"rotate nan", [](Context& c) { c.rotate(NAN); }},
    };
    for (const Case& k : cases) {
        BitmapContext c({20, 20});
        c.save();
        k.apply(c);
        EXPECT_TRUE(c.isCTMSingular()) << k.name;
        // Everything drawn while singular is nothing...
        c.fillRect(Rect(0, 0, 20, 20));
        c.fill(Path::ellipse(Rect(0, 0, 20, 20)));
        c.drawLinearGradient(Gradient::evenly({kRed, kBlue}), {0, 0}, {20, 0}, GradientExtend::both);
        c.moveTo({0, 0});
        c.lineTo({20, 20});
        c.strokePath();
        c.clipToRect(Rect(0, 0, 5, 5));
        c.beginTransparencyLayer(Rect(0, 0, 20, 20));
        c.fillRect(Rect(0, 0, 20, 20));
        c.endTransparencyLayer();
        EXPECT_TRUE(near(at(c, 10, 10), Color::clear())) << k.name;
        // ...and the restore brings drawing back.
        c.restore();
        EXPECT_FALSE(c.isCTMSingular()) << k.name;
        c.fillRect(Rect(0, 0, 20, 20));
        EXPECT_TRUE(near(at(c, 10, 10), Color::black())) << k.name;
        EXPECT_TRUE(near(at(c, 1, 18), Color::black())) << k.name;
    }
}

TEST(Context, ExtremeValuesNeverPoisonTheContext) {
    struct Case {
        const char* name;
        void (*abuse)(Context&);
    };
    const Case cases[] = {
        {"huge rect", [](Context& c) { c.fillRect(Rect(-1e300, -1e300, 2e300, 2e300)); }},
        {"huge scale",
         [](Context& c) {
             c.scaleBy(1e150, 1e150);
             c.fillRect(Rect(0, 0, 1, 1));
             c.strokeRect(Rect(0, 0, 1, 1));
         }},
        {"tiny scale",
         [](Context& c) {
             c.scaleBy(1e-160, 1e-160);
             c.fillRect(Rect(0, 0, 1, 1));
         }},
        {"huge line width",
         [](Context& c) {
             c.setLineWidth(1e300);
             c.strokeRect(Rect(1, 1, 2, 2));
         }},
        {"huge dash",
         [](Context& c) {
             c.setLineDash(1e300, {1e300, 1e-300});
             c.strokeRect(Rect(1, 1, 2, 2));
         }},
        {"nan dash",
         [](Context& c) {
             c.setLineDash(NAN, {1, 2});
             c.strokeRect(Rect(1, 1, 2, 2));
         }},
        {"nan style",
         [](Context& c) {
             c.setLineWidth(NAN);
             c.setMiterLimit(NAN);
             c.setAlpha(NAN);
             c.setFillColor(Color::sRGB(NAN, 2, -1, NAN));
             c.fillRect(Rect(1, 1, 2, 2));
         }},
        {"huge radial",
         [](Context& c) {
             c.drawRadialGradient(Gradient::evenly({kRed, kBlue}), {0, 0}, 0, {1e200, 0}, 1e-200,
                                  GradientExtend::both);
             c.drawRadialGradient(Gradient::evenly({kRed, kBlue}), {0, 0}, 1, {1, 0}, 2,
                                  GradientExtend::afterEnd);
         }},
        {"huge linear",
         [](Context& c) {
             c.drawLinearGradient(Gradient::evenly({kRed}), {0, 0}, {1e-300, 0}, GradientExtend::beforeStart);
         }},
        {"huge image rect",
         [](Context& c) {
             const uint32_t px = 0xff00ff00;
             c.drawImage(Image::fromPremultipliedBGRA(1, 1, reinterpret_cast<const uint8_t*>(&px), 4),
                         Rect(0, 0, 1e300, 1e-300));
         }},
        {"huge arc",
         [](Context& c) {
             Path p;
             p.addArc({0, 0}, 1e300, 0, 1e300, false);
             c.fill(p);
         }},
    };
    for (const Case& k : cases) {
        BitmapContext c({10, 10});
        c.save();
        k.abuse(c);
        c.restore();
        c.setFillColor(kRed);
        c.fillRect(Rect(4, 4, 2, 2));
        EXPECT_TRUE(near(at(c, 5, 5), kRed)) << k.name;
    }
}

TEST(Context, SaveAndRestoreCoverTheWholeState) {
    BitmapContext c({20, 20});
    c.setAlpha(0.5);
    c.setFillColor(kRed);
    c.setLineWidth(3);
    c.setBlendMode(BlendMode::plusLighter);
    c.setInterpolationQuality(InterpolationQuality::none);
    c.save();
    c.setAlpha(1);
    c.setFillColor(kBlue);
    c.setLineWidth(7);
    c.setBlendMode(BlendMode::copy);
    c.setInterpolationQuality(InterpolationQuality::high);
    c.translate(100, 100);
    c.clipToRect(Rect(0, 0, 1, 1));
    c.restore();
    c.restore();  // unbalanced: ignored

    EXPECT_EQ(c.alpha(), 0.5);
    EXPECT_EQ(c.fillColor(), kRed);
    EXPECT_EQ(c.lineWidth(), 3);
    EXPECT_EQ(c.blendMode(), BlendMode::plusLighter);
    EXPECT_EQ(c.interpolationQuality(), InterpolationQuality::none);
    EXPECT_EQ(c.ctm(), AffineTransform::identity());
    c.setBlendMode(BlendMode::normal);
    c.fillRect(Rect(0, 0, 20, 20));  // clip and translation are gone too
    EXPECT_TRUE(near(at(c, 10, 10), kRed.withAlpha(0.5)));
}

TEST(Context, StrokesFollowLineStyle) {
    // A horizontal line along y = 10.5 from x = 4 to 16, probed on it, beyond
    // its end, away from its axis and in the first gap of a 2-on 4-off dash.
    struct Case {
        const char* name;
        void (*style)(Context&);
        bool pastEnd;     // x = 17, within a square or round cap
        bool offAxis;     // y = 12, within a width-6 line
        bool inFirstGap;  // x = 7, inside the first dash gap
    };
    const Case cases[] = {
        {"defaults: width 1, butt", [](Context&) {}, false, false, false},
        {"width 6", [](Context& c) { c.setLineWidth(6); }, false, true, false},
        {"square cap",
         [](Context& c) {
             c.setLineWidth(6);
             c.setLineCap(LineCap::square);
         },
         true, true, false},
        {"dash 2 on 4 off",
         [](Context& c) {
             c.setLineDash(0, {2, 4});
         },
         false, false, true},
        {"negative dash is off",
         [](Context& c) {
             c.setLineDash(0, {2, -4});
         },
         false, false, false},
        {"zero dash is off",
         [](Context& c) {
             c.setLineDash(0, {0, 0});
         },
         false, false, false},
        {"negative width is zero", [](Context& c) { c.setLineWidth(-3); }, false, false, true},
    };
    for (const Case& k : cases) {
        BitmapContext c({20, 20});
        k.style(c);
        Path line;
        line.moveTo({4, 10.5});
        line.lineTo({16, 10.5});
        c.stroke(line);
        const bool widthZero = std::string(k.name).starts_with("negative width");
        EXPECT_EQ(at(c, 5, 10).alpha > 0.9, !widthZero) << k.name;
        EXPECT_EQ(at(c, 17, 10).alpha > 0.5, k.pastEnd) << k.name;
        EXPECT_EQ(at(c, 12, 12).alpha > 0.5, k.offAxis) << k.name;
        EXPECT_EQ(at(c, 7, 10).alpha < 0.5, k.inFirstGap) << k.name;
    }

    // Fill and stroke in one go, each with its own colour.
    BitmapContext c({20, 20});
    c.setFillColor(kRed);
    c.setStrokeColor(kBlue);
    c.setLineWidth(4);
    c.addRect(Rect(4, 4, 12, 12));
    c.drawPath(PathDrawingMode::fillStroke);
    EXPECT_TRUE(near(at(c, 10, 10), kRed));
    EXPECT_TRUE(near(at(c, 4, 10), kBlue));
}

TEST(Context, GlobalAlphaAndTransparencyLayers) {
    // Two overlapping opaque rects at alpha 0.5: drawn directly the overlap
    // builds up to 75%, in a layer the whole group is 50%.
    for (bool layered : {false, true}) {
        BitmapContext c({30, 20});
        c.setAlpha(0.5);
        if (layered) c.beginTransparencyLayer(Rect(0, 0, 30, 20));
        EXPECT_EQ(c.alpha(), layered ? 1.0 : 0.5);
        c.fillRect(Rect(0, 0, 20, 20));
        c.fillRect(Rect(10, 0, 20, 20));
        if (layered) {
            c.save();  // left open: the layer's end undoes it
            c.setAlpha(0.1);
            c.endTransparencyLayer();
        }
        EXPECT_EQ(c.alpha(), 0.5);
        EXPECT_TRUE(near(at(c, 5, 10), Color::black().withAlpha(0.5))) << layered;
        EXPECT_TRUE(near(at(c, 15, 10), Color::black().withAlpha(layered ? 0.5 : 0.75))) << layered;
        EXPECT_TRUE(near(at(c, 25, 10), Color::black().withAlpha(0.5))) << layered;
    }

    // The layer's bounds limit it; its blend mode is the one in force at
    // begin, and inside the layer drawing blends normally.
    BitmapContext c({30, 20});
    c.setFillColor(Color::grey(0.5));
    c.fillRect(Rect(0, 0, 30, 20));
    c.setBlendMode(BlendMode::plusLighter);
    c.beginTransparencyLayer(Rect(0, 0, 20, 20));
    EXPECT_EQ(c.blendMode(), BlendMode::normal);
    c.setFillColor(Color::grey(0.25));
    c.fillRect(Rect(0, 0, 30, 20));
    c.endTransparencyLayer();
    EXPECT_EQ(c.blendMode(), BlendMode::plusLighter);
    EXPECT_TRUE(near(at(c, 10, 10), Color::grey(0.75)));
    EXPECT_TRUE(near(at(c, 25, 10), Color::grey(0.5)));

    c.endTransparencyLayer();    // unbalanced: ignored
    c.beginTransparencyLayer();  // left open: composited when the context goes
}

TEST(Context, BlendModesAndClearRect) {
    struct Case {
        BlendMode mode;
        Color expected;  // 50% grey drawn over opaque 50% grey at alpha 0.5
    };
    const double g = 0.5;
    const Case cases[] = {
        {BlendMode::normal, Color::grey(g)},
        {BlendMode::multiply, Color::grey(g * (0.5 * g + 0.5))},
        {BlendMode::plusLighter, Color::grey(g + 0.5 * g)},
        {BlendMode::copy, Color::grey(g, 0.5)},
        {BlendMode::clear, Color::clear()},
    };
    for (const Case& k : cases) {
        BitmapContext c({10, 10});
        c.setFillColor(Color::grey(g));
        c.fillRect(Rect(0, 0, 10, 10));
        c.setAlpha(0.5);
        c.setBlendMode(k.mode);
        c.fillRect(Rect(0, 0, 5, 10));
        EXPECT_TRUE(near(at(c, 2, 5), k.expected, 2.5 / 255)) << int(k.mode);
        EXPECT_TRUE(near(at(c, 7, 5), Color::grey(g))) << int(k.mode);
    }

    // clearRect ignores alpha and blend mode but honours the clip.
    BitmapContext c({10, 10});
    c.fillRect(Rect(0, 0, 10, 10));
    c.setAlpha(0.3);
    c.setBlendMode(BlendMode::plusLighter);
    c.clipToRect(Rect(0, 0, 10, 5));
    c.clearRect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(near(at(c, 5, 2), Color::clear()));
    EXPECT_TRUE(near(at(c, 5, 7), Color::black()));
}

TEST(Context, ClippingAndTheCurrentPath) {
    BitmapContext c({20, 20});
    // Building a path, clipping to a rect in between, then filling: the clip
    // leaves the path alone.
    c.moveTo({0, 0});
    c.lineTo({20, 0});
    c.lineTo({20, 20});
    c.clipToRect(Rect(10, 0, 10, 20));
    c.closePath();
    c.fillPath();
    EXPECT_TRUE(near(at(c, 18, 5), Color::black()));
    EXPECT_TRUE(near(at(c, 5, 1), Color::clear()));  // inside the triangle, outside the clip

    // Clip to an even-odd ring: only the band paints.
    BitmapContext d({40, 40});
    d.addEllipse(Rect(0, 0, 40, 40));
    d.addEllipse(Rect(10, 10, 20, 20));
    d.clip(FillRule::evenOdd);
    d.fillRect(Rect(0, 0, 40, 40));
    EXPECT_TRUE(near(at(d, 20, 20), Color::clear()));
    EXPECT_TRUE(near(at(d, 5, 20), Color::black()));

    // Bad paths draw nothing and leave the context working.
    BitmapContext e({10, 10});
    e.moveTo({0, 0});
    e.lineTo({NAN, 5});
    e.lineTo({10, 10});
    e.fillPath();
    e.fillRect(Rect(NAN, 0, 5, 5));
    e.fillEllipse(Rect(0, 0, -10, 0));
    e.fill(Path());
    e.stroke(Path());
    e.strokeRect(Rect::null());
    e.clipToRect(Rect(0, 0, INFINITY, 10));
    e.fillRect(Rect(0, 0, 10, 10));  // clipped away by the bad clip
    EXPECT_TRUE(near(at(e, 5, 5), Color::clear()));
}

TEST(Context, Gradients) {
    const Gradient ramp = Gradient::evenly({kRed, kBlue});
    // A horizontal ramp from x = 10 to x = 30 over a 40-wide bitmap.
    struct Case {
        GradientExtend extend;
        bool before, after;
    };
    const Case cases[] = {
        {GradientExtend::none, false, false},
        {GradientExtend::beforeStart, true, false},
        {GradientExtend::afterEnd, false, true},
        {GradientExtend::both, true, true},
    };
    for (const Case& k : cases) {
        BitmapContext c({40, 4});
        c.drawLinearGradient(ramp, {10, 0}, {30, 0}, k.extend);
        EXPECT_TRUE(near(at(c, 2, 1), k.before ? kRed : Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 37, 1), k.after ? kBlue : Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 19, 1), kRed.mix(kBlue, 0.475), 3.0 / 255)) << int(k.extend);

        // Radial: from a point at the centre to radius 10.
        BitmapContext r({40, 40});
        r.drawRadialGradient(ramp, {20, 20}, 0, {20, 20}, 10, k.extend);
        EXPECT_TRUE(near(at(r, 20, 20), kRed, 0.1)) << int(k.extend);
        EXPECT_TRUE(near(at(r, 2, 2), k.after ? kBlue : Color::clear())) << int(k.extend);
    }

    // Colours interpolate with straight alpha: red to clear is half-alpha
    // half-bright red in the middle, not half-alpha full red.
    BitmapContext c({41, 1});
    c.setAlpha(0.5);
    c.drawLinearGradient(Gradient::evenly({kRed, Color::clear()}), {0, 0}, {41, 0});
    EXPECT_TRUE(near(at(c, 20, 0), Color::sRGB(0.5, 0, 0, 0.25), 6.0 / 255));

    // A single colour is flat; nothing at all is nothing; gradients fill the clip.
    BitmapContext f({10, 10});
    f.clipToRect(Rect(0, 0, 5, 10));
    f.drawLinearGradient(Gradient::evenly({kBlue}), {0, 0}, {0, 10}, GradientExtend::both);
    f.drawLinearGradient(Gradient(), {0, 0}, {0, 10}, GradientExtend::both);
    f.drawLinearGradient(ramp, {1, 1}, {1, 1}, GradientExtend::both);
    f.drawRadialGradient(ramp, {NAN, 1}, 1, {1, 1}, 4, GradientExtend::both);
    EXPECT_TRUE(near(at(f, 2, 5), kBlue));
    EXPECT_TRUE(near(at(f, 7, 5), Color::clear()));
}

TEST(Context, GradientStrokesPaintTheStrokedOutlineOnly) {
    const Gradient ramp = Gradient::evenly({kRed, kBlue});
    // A horizontal line from x = 10 to x = 30, 4 wide with round caps, the
    // ramp along it; what a clip to the stroke's outline and a gradient draw.
    Path line;
    line.moveTo({10, 10});
    line.lineTo({30, 10});
    struct Case {
        GradientExtend extend;
        bool before, after;
    };
    const Case cases[] = {
        {GradientExtend::none, false, false},
        {GradientExtend::beforeStart, true, false},
        {GradientExtend::afterEnd, false, true},
        {GradientExtend::both, true, true},
    };
    for (const Case& k : cases) {
        BitmapContext c({40, 20});
        c.setLineWidth(4);
        c.setLineCap(LineCap::round);
        c.strokeLinearGradient(line, ramp, {10, 10}, {30, 10}, k.extend);
        EXPECT_TRUE(near(at(c, 19, 10), kRed.mix(kBlue, 0.475), 3.0 / 255)) << int(k.extend);
        EXPECT_TRUE(near(at(c, 19, 11), kRed.mix(kBlue, 0.475), 3.0 / 255)) << int(k.extend);
        // The caps reach past the ends: coloured only where the ramp extends.
        EXPECT_TRUE(near(at(c, 9, 10), k.before ? kRed : Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 30, 9), k.after ? kBlue : Color::clear())) << int(k.extend);
        // Nothing beside the line, nor beyond the caps.
        EXPECT_TRUE(near(at(c, 19, 14), Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 19, 5), Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 4, 10), Color::clear())) << int(k.extend);
        EXPECT_TRUE(near(at(c, 36, 10), Color::clear())) << int(k.extend);
    }

    // The same pixels as clipping to the outline and drawing the gradient:
    // here a square outline stroked 2 wide matches two nested rect clips.
    const Path square = Path::rect(Rect(5, 5, 20, 20));
    BitmapContext stroked({30, 30});
    stroked.setLineWidth(2);
    stroked.strokeLinearGradient(square, ramp, {4, 0}, {26, 0}, GradientExtend::both);
    BitmapContext clipped({30, 30});
    Path outline = Path::rect(Rect(4, 4, 22, 22));
    outline.addPath(Path::rect(Rect(6, 6, 18, 18)));
    clipped.addPath(outline);
    clipped.clip(FillRule::evenOdd);
    clipped.drawLinearGradient(ramp, {4, 0}, {26, 0}, GradientExtend::both);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_TRUE(near(stroked.pixel(x, y), clipped.pixel(x, y))) << x << ", " << y;

    // Global alpha applies; nothing for no stops, coincident ends or a
    // non-finite end; the current path is left empty either way.
    BitmapContext f({40, 20});
    f.setLineWidth(4);
    f.setAlpha(0.5);
    f.strokeLinearGradient(line, Gradient::evenly({kBlue}), {10, 10}, {30, 10});
    EXPECT_TRUE(near(at(f, 19, 10), kBlue.withAlpha(0.5)));
    BitmapContext n({40, 20});
    n.setLineWidth(4);
    n.moveTo({0, 0});
    n.strokeLinearGradient(line, Gradient(), {10, 10}, {30, 10}, GradientExtend::both);
    n.strokeLinearGradient(line, ramp, {10, 10}, {10, 10}, GradientExtend::both);
    n.strokeLinearGradient(line, ramp, {10, 10}, {NAN, 10}, GradientExtend::both);
    n.lineTo({40, 20});
    n.strokePath();
    EXPECT_TRUE(near(at(n, 19, 10), Color::clear())) << "the line is not left as the current path";
    EXPECT_TRUE(near(at(n, 4, 2), Color::clear())) << "nor is the point moved to before";
}

TEST(Context, GradientStrokesLookTheSameWhicheverWayTheyAreComposited) {
    // Unclipped, or clipped to whole pixels, a gradient stroke is blended
    // through a coverage mask by the context itself; under a clip with
    // fractional edges Cairo composites it. Inside that clip the two agree,
    // stroke after stroke (the mask keeps nothing from one to the next).
    Path curve;
    curve.moveTo({6, 30});
    curve.quadTo({20, -10}, {40, 20});
    curve.quadTo({55, 45}, {30, 44});
    Path line;
    line.moveTo({50, 6});
    line.lineTo({10, 16});
    struct Case {
        const char* what;
        double scale, angle, alpha;
        GradientExtend extend;
        LineCap cap;
        LineJoin join;
        bool layer;
    };
    const Case cases[] = {
        {"plain", 1, 0, 1, GradientExtend::both, LineCap::round, LineJoin::round, false},
        {"scaled and turned", 2, 0.3, 1, GradientExtend::both, LineCap::round, LineJoin::round, false},
        {"half alpha, no extension", 1.5, 0, 0.5, GradientExtend::none, LineCap::square, LineJoin::miter,
         false},
        {"one side", 2, -0.2, 1, GradientExtend::beforeStart, LineCap::butt, LineJoin::bevel, false},
        {"in a transparency layer", 2, 0.1, 0.8, GradientExtend::afterEnd, LineCap::round, LineJoin::miter,
         true},
    };
    for (const Case& k : cases) {
        // An end that is not extended is transparent, so the two ways' last
        // bit of difference over where exactly the ramp stops never shows.
        const bool before = k.extend == GradientExtend::beforeStart || k.extend == GradientExtend::both;
        const bool after = k.extend == GradientExtend::afterEnd || k.extend == GradientExtend::both;
        const Gradient ramp{{{0.5, Color::sRGB(0.2, 0.8, 0.4, 0.9)},
                             {0, kRed.withAlpha(before ? 1 : 0)},
                             {1, kBlue.withAlpha(after ? 0.6 : 0)}}};
        auto draw = [&](BitmapContext& c, bool cairosWay) {
            // A background with some of everything to blend over.
            c.setFillColor(Color::sRGB(0.9, 0.9, 0.2, 0.5));
            c.fillRect(Rect(0, 0, 30, 50));
            c.setFillColor(Color::sRGB(0.1, 0.3, 0.9));
            c.fillRect(Rect(30, 0, 30, 50));
            if (k.layer) {
                c.beginTransparencyLayer(Rect(2, 1, 56, 48));
                // Whole pixels outside, so fractional inside, well clear of the strokes.
                if (cairosWay) c.clipToRect(Rect(2.3, 1.3, 55.4, 47.4));
            }
            c.translate(30, 25);
            c.rotate(k.angle);
            c.translate(-30, -25);
            c.setAlpha(k.alpha);
            c.setLineWidth(3.5);
            c.setLineCap(k.cap);
            c.setLineJoin(k.join);
            c.strokeLinearGradient(curve, ramp, {8, 30}, {36, 40}, k.extend);
            c.strokeLinearGradient(line, ramp, {45, 6}, {15, 10}, k.extend);
            c.strokeLinearGradient(curve, ramp, {30, 0}, {30, 50}, k.extend);
            if (k.layer) c.endTransparencyLayer();
        };
        BitmapContext own({60, 50}, k.scale);
        draw(own, false);
        BitmapContext cairo({60, 50}, k.scale);
        cairo.clipToRect(Rect(0.3, 0.3, 59.4, 49.4));
        draw(cairo, true);
        const int border = int(std::ceil(k.scale));
        int drawn = 0;
        for (int y = border; y < own.pixelHeight() - border; ++y)
            for (int x = border; x < own.pixelWidth() - border; ++x) {
                // Premultiplied, as stored: the two round two steps apart at most.
                ASSERT_TRUE(near(premultiplied(own.pixel(x, y)), premultiplied(cairo.pixel(x, y)), 2.5 / 255))
                    << k.what << " at " << x << ", " << y;
                const Color c = own.pixel(x, y);
                drawn += c.red < 0.5 && c.green > 0.5 && c.blue < 0.6;
            }
        EXPECT_GT(drawn, 10) << k.what << ": the ramp's green middle shows";
    }
}

// A context keeps the tables of the ramps it last stroked with: a stroke
// with another ramp, or with the same stops under another alpha, comes out
// as in a context that never stroked before, however many came between.
TEST(Context, GradientStrokesLookAsTheyWouldAloneWhateverCameBefore) {
    const Gradient a = Gradient::evenly({kRed, kBlue});
    const Gradient b = Gradient::evenly({kBlue, kRed});
    const Gradient moved{{{0, kRed}, {0.3, kBlue}, {1, kBlue}}};
    const Gradient nudged = Gradient::evenly({kRed, Color::sRGB(0, 0, 0.99)});
    const struct {
        const Gradient* ramp;
        double alpha;
    } strokes[] = {
        {&a, 1},   {&b, 1},       {&a, 1},        {&a, 0.5}, {&moved, 1},  {&nudged, 1},
        {&b, 0.5}, {&moved, 0.5}, {&nudged, 0.5}, {&a, 1},   {&nudged, 1}, {&a, 0.5},
    };
    constexpr int kBand = 5;
    const Size size{60, double(kBand * std::size(strokes))};
    Path line;
    line.moveTo({4, 0});
    line.lineTo({56, 0});
    const auto stroke = [&](Context& c, std::size_t i) {
        c.save();
        c.setAlpha(strokes[i].alpha);
        c.setLineWidth(3);
        c.translate(0, kBand * double(i) + 2.5);
        c.strokeLinearGradient(line, *strokes[i].ramp, {4, 0}, {56, 0}, GradientExtend::both);
        c.restore();
    };
    BitmapContext shared(size);
    for (std::size_t i = 0; i < std::size(strokes); ++i) {
        stroke(shared, i);
        BitmapContext alone(size);
        stroke(alone, i);
        const int top = alone.pixelHeight() - kBand * int(i + 1);
        for (int y = top; y < top + kBand; ++y)
            for (int x = 0; x < alone.pixelWidth(); ++x)
                ASSERT_TRUE(near(shared.pixel(x, y), alone.pixel(x, y), 0))
                    << "stroke " << i << " at " << x << ", " << y;
    }
}

// What a context notes while drawing gradient strokes and fills holds every
// pixel they changed, so that filling those pixels with what lay beneath
// takes the drawing away entirely; a drawing it cannot bound so spoils the
// note rather than leave pixels out of it.
TEST(Context, NotedPixelsHoldAllThatGradientStrokesAndFillsChanged) {
    // Crossing each row once, as a hanging cable does: a row's run is the
    // stretch of the stroke in it, not all between two crossings.
    Path curve;
    curve.moveTo({6, 4});
    curve.quadTo({44, 12}, {30, 30});
    curve.quadTo({22, 40}, {34, 46});
    const Gradient ramp = Gradient::evenly({kRed, kBlue});
    const Color ground = Color::sRGB(0.9, 0.88, 0.8);
    const Rect all(0, 0, 60, 50);
    const struct {
        const char* what;
        double scale, angle;
        bool clipped;
    } cases[] = {
        {"plain", 1, 0, false},
        {"scaled and turned", 2, 0.4, false},
        {"clipped to whole pixels", 1.5, -0.3, true},
    };
    for (const auto& k : cases) {
        BitmapContext plain(all.size, k.scale), c(all.size, k.scale);
        for (BitmapContext* b : {&plain, &c}) {
            b->setFillColor(ground);
            b->fillRect(all);
        }
        if (k.clipped) c.clipToRect(Rect(2, 2, 40, 30));
        c.beginNotingDrawnPixels();
        c.translate(30, 25);
        c.rotate(k.angle);
        c.translate(-30, -25);
        c.setLineWidth(3);
        c.setLineCap(LineCap::round);
        c.strokeLinearGradient(curve, ramp, {8, 30}, {36, 40}, GradientExtend::both);
        c.setFillColor(kBlue);
        c.fillEllipse(Rect(40, 8, 9, 7));
        const std::optional<DrawnPixels> noted = c.endNotingDrawnPixels();
        ASSERT_TRUE(noted) << k.what;
        ASSERT_EQ(noted->width, c.pixelWidth()) << k.what;
        ASSERT_EQ(noted->height, c.pixelHeight()) << k.what;

        std::vector<bool> inside(std::size_t(c.pixelWidth()) * c.pixelHeight());
        long long area = 0;
        for (const DrawnPixels::Run& r : noted->runs) {
            ASSERT_TRUE(r.row >= 0 && r.row < c.pixelHeight() && r.from >= 0 && r.to <= c.pixelWidth())
                << k.what << ": a run outside the bitmap";
            for (int x = r.from; x < r.to; ++x) inside[std::size_t(r.row) * c.pixelWidth() + x] = true;
        }
        for (bool in : inside) area += in;
        long long changed = 0;
        for (int y = 0; y < c.pixelHeight(); ++y)
            for (int x = 0; x < c.pixelWidth(); ++x)
                if (!near(c.pixel(x, y), plain.pixel(x, y), 0)) {
                    ++changed;
                    ASSERT_TRUE(inside[std::size_t(y) * c.pixelWidth() + x])
                        << k.what << " at " << x << ", " << y;
                }
        EXPECT_GT(changed, 100) << k.what;
        // A band along what was drawn, not its box.
        EXPECT_LT(area, 2 * changed) << k.what;

        c.setFillColor(ground);
        ASSERT_TRUE(fillDrawnPixels(c, *noted)) << k.what;
        for (int y = 0; y < c.pixelHeight(); ++y)
            for (int x = 0; x < c.pixelWidth(); ++x)
                ASSERT_TRUE(near(c.pixel(x, y), plain.pixel(x, y), 0)) << k.what << " at " << x << ", " << y;
        BitmapContext other({30, 20});
        other.setFillColor(ground);
        EXPECT_FALSE(fillDrawnPixels(other, *noted)) << k.what << ": a bitmap of another size";
    }

    BitmapContext picture({4, 4});
    picture.fillRect(Rect(0, 0, 4, 4));
    const Image image = picture.makeImage();
    const struct {
        const char* what;
        std::function<void(Context&)> draw;
    } spoilers[] = {
        {"a rect", [](Context& c) { c.fillRect(Rect(1, 1, 4, 4)); }},
        {"a plain stroke", [&](Context& c) { c.stroke(curve); }},
        {"a path drawn",
         [&](Context& c) {
             c.addPath(curve);
             c.fillPath();
         }},
        {"a gradient",
         [&](Context& c) {
             c.drawLinearGradient(ramp, {0, 0}, {10, 0});
         }},
        {"an image", [&](Context& c) { c.drawImage(image, Rect(1, 1, 4, 4)); }},
        {"a transparency layer",
         [](Context& c) {
             c.beginTransparencyLayer();
             c.fillEllipse(Rect(1, 1, 4, 4));
             c.endTransparencyLayer();
         }},
        {"pixels written straight", [](Context& c) { fillRectsOnPixels(c, {Rect(1, 1, 4, 4)}); }},
    };
    for (const auto& s : spoilers) {
        BitmapContext c(all.size);
        c.beginNotingDrawnPixels();
        c.fillEllipse(Rect(20, 20, 5, 5));
        s.draw(c);
        EXPECT_FALSE(c.endNotingDrawnPixels()) << s.what;
        // Noting again starts afresh.
        c.beginNotingDrawnPixels();
        c.fillEllipse(Rect(20, 20, 5, 5));
        const std::optional<DrawnPixels> again = c.endNotingDrawnPixels();
        ASSERT_TRUE(again) << s.what;
        EXPECT_EQ(again->runs.size(), 7u)
            << s.what << ": the ellipse's five rows and one more on either side";
    }
}

TEST(Context, DrawImageOrientationAndFiltering) {
    // Two rows: red on top, blue at the bottom, as stored.
    const uint32_t px[4] = {0xffff0000, 0xffff0000, 0xff0000ff, 0xff0000ff};
    const Image image = Image::fromPremultipliedBGRA(2, 2, reinterpret_cast<const uint8_t*>(px), 8);

    struct Case {
        InterpolationQuality quality;
        bool smooth;
    };
    for (const Case& k : {Case{InterpolationQuality::none, false}, Case{InterpolationQuality::low, true},
                          Case{InterpolationQuality::medium, true}, Case{InterpolationQuality::high, true}}) {
        BitmapContext c({20, 20});
        c.setInterpolationQuality(k.quality);
        c.drawImage(image, Rect(0, 0, 20, 20));
        EXPECT_TRUE(near(at(c, 10, 19), kRed)) << int(k.quality);
        EXPECT_TRUE(near(at(c, 10, 0), kBlue)) << int(k.quality);
        // Just above the middle: nearest keeps pure red, smoothing mixes.
        const Color mid = at(c, 10, 10);
        if (k.smooth)
            EXPECT_GT(mid.blue, 0.1) << int(k.quality);
        else
            EXPECT_TRUE(near(mid, kRed)) << int(k.quality);
    }

    // Under a flip the image flips with user space; alpha applies; the edges
    // stay crisp rather than fading into transparency.
    BitmapContext c({20, 20});
    c.translate(0, 20);
    c.scaleBy(1, -1);
    c.setAlpha(0.5);
    c.drawImage(image, Rect(5, 5, 10, 10));
    EXPECT_TRUE(near(at(c, 10, 14), kBlue.withAlpha(0.5)));
    EXPECT_TRUE(near(at(c, 10, 5), kRed.withAlpha(0.5)));
    EXPECT_TRUE(near(at(c, 4, 10), Color::clear()));

    c.drawImage(Image(), Rect(0, 0, 20, 20));
    c.drawImage(image, Rect(0, 0, 0, 20));
    c.drawImage(image, Rect(NAN, 0, 1, 20));
}

TEST(Context, AntialiasingCanBeTurnedOff) {
    for (bool on : {true, false}) {
        BitmapContext c({10, 10});
        c.setShouldAntialias(on);
        c.fillRect(Rect(0, 0, 5.5, 10));
        const double edge = at(c, 5, 5).alpha;
        if (on)
            EXPECT_NEAR(edge, 0.5, 0.01);
        else
            EXPECT_TRUE(edge == 0 || edge == 1);
    }
}

TEST(Context, HostContextFlipsAndHandsTheCairoContextBack) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 10, 0);  // the host's own offset, e.g. a child widget
    cairo_set_line_width(cr, 5);
    {
        auto c = makeCairoContext(cr, {25, 20}, 2);
        EXPECT_EQ(c->size(), (Size{25, 20}));
        EXPECT_EQ(cairoOf(*c), cr);
        c->fillRect(Rect(0, 0, 5, 5));
        c->save();
        c->scaleBy(0, 0);
        c->beginTransparencyLayer();
        // Left unbalanced on purpose.
    }
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_get_line_width(cr), 5);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.yy, 1);

    const Image image = Image::fromPremultipliedBGRA(60, 40, cairo_image_surface_get_data(surface),
                                                     cairo_image_surface_get_stride(surface));
    // 5 points at scale 2 from the bottom-left of the host's area (x from 10).
    EXPECT_TRUE(near(image.pixel(15, 35), Color::black()));
    EXPECT_TRUE(near(image.pixel(5, 35), Color::clear()));
    EXPECT_TRUE(near(image.pixel(15, 25), Color::clear()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    auto none = makeCairoContext(nullptr, {10, 10}, 1);
    none->fillRect(Rect(0, 0, 10, 10));
}

// A long line stroked into bands as wide as the surface comes out there as it
// does stroked whole, however much of it lies elsewhere.
TEST(Context, ALongLineStrokedIntoRowsEqualsItsWholeStrokeThere) {
    Path wave;
    wave.moveTo({5, 50});
    for (int i = 1; i < 600; ++i)
        wave.lineTo({5 + i * 0.3, 50 + 35 * std::sin(i * 0.05) + 8 * std::sin(i * 0.7)});
    const struct {
        const char* name;
        LineCap cap;
        LineJoin join;
        double width;
        double scale;
    } cases[] = {
        {"round", LineCap::round, LineJoin::round, 3, 1},
        {"square caps and miters", LineCap::square, LineJoin::miter, 2.5, 1},
        {"butt caps and bevels at two pixels a point", LineCap::butt, LineJoin::bevel, 1.5, 2},
    };
    const struct {
        double y, height;  // device rows, y up
    } bands[] = {{0, 3}, {40, 1}, {47, 9}, {80, 20}, {120, 60}, {99, 2}};
    for (const auto& c : cases) {
        const double pixels = 200 * c.scale;
        auto stroke = [&](BitmapContext& context) {
            context.setStrokeColor(Color::sRGB(0.9, 0.2, 0.1));
            context.setLineWidth(c.width);
            context.setLineCap(c.cap);
            context.setLineJoin(c.join);
            context.stroke(wave);
        };
        BitmapContext whole({200, 200}, c.scale);
        stroke(whole);
        for (const auto& band : bands) {
            if (band.y + band.height > pixels) continue;
            BitmapContext part({200, 200}, c.scale);
            part.clipToDeviceRects({Rect(0, band.y, pixels, band.height)});
            stroke(part);
            for (int y = 0; y < int(band.height); ++y) {
                const int row = int(pixels) - 1 - int(band.y) - y;  // rows from the top
                for (int x = 0; x < int(pixels); ++x)
                    ASSERT_EQ(part.pixel(x, row), whole.pixel(x, row))
                        << c.name << ", band at " << band.y << ", pixel " << x << "," << row;
            }
        }
    }
}

TEST(BitmapContextTest, DifferencesAreTheTilesWithAnyPixelChanged) {
    // 100 x 70 pixels in tiles of 32: the last column and row of tiles are narrower.
    const struct {
        std::vector<PixelRect> changed;  // single pixels, rows from the top
        std::vector<PixelRect> tiles;
    } cases[] = {
        {{}, {}},
        {{{0, 0, 1, 1}}, {{0, 0, 32, 32}}},
        {{{99, 69, 1, 1}}, {{96, 64, 4, 6}}},
        {{{31, 40, 1, 1}, {32, 40, 1, 1}}, {{0, 32, 32, 32}, {32, 32, 32, 32}}},
        {{{70, 5, 1, 1}, {70, 6, 1, 1}, {10, 66, 1, 1}}, {{64, 0, 32, 32}, {0, 64, 32, 6}}},
    };
    for (const auto& c : cases) {
        BitmapContext a({100, 70}), b({100, 70});
        for (BitmapContext* bitmap : {&a, &b}) {
            bitmap->setFillColor(Color::sRGB(0.2, 0.4, 0.6, 1));
            bitmap->fillRect({0, 0, 100, 70});
        }
        b.setFillColor(Color::sRGB(0.2, 0.4, 0.61, 1));
        for (const PixelRect& p : c.changed) b.fillRect({double(p.x), double(69 - p.y), 1, 1});
        PixelRegion expected;
        for (const PixelRect& t : c.tiles) expected.add(t);
        EXPECT_EQ(a.differences(b, 32).rects(), expected.rects()) << c.changed.size() << " pixels changed";
    }
    EXPECT_EQ(BitmapContext({10, 10}).differences(BitmapContext({10, 11}), 32).area(), 100)
        << "all of it when the sizes differ";
}
