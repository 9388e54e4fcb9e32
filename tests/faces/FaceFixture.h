// Shared scaffolding for face tests: UTC as the current time zone, fixture
// moments, the contexts a host hands a face, a face drawn into a bitmap whose
// pixels are read in y-up points, and the checks of canvases too odd to draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "tests/support/UtcTime.h"

namespace tindrel::testing {

// Faces read the current calendar; pin it so the fixture times mean the same everywhere.
class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
inline const ::testing::Environment* const utcEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

constexpr auto kProportional = FaceContext::Sizing::proportional;
constexpr auto kFixed = FaceContext::Sizing::fixedPoints;

inline FaceContext settled(Theme theme, FaceContext::Sizing sizing = kProportional, double hairline = 0) {
    return FaceContext(theme, false, sizing, hairline, std::nullopt);
}

inline FaceContext dimmed(Theme theme, FaceContext::Sizing sizing = kProportional) {
    return FaceContext(theme, true, sizing, 0, std::nullopt);
}

inline FaceContext fading(Theme from, Theme to, double progress, FaceContext::Sizing sizing = kProportional) {
    return FaceContext(from, to, progress, false, sizing, 0, std::nullopt);
}

// One frame of a face on a canvas of `size` points, drawn as a host would:
// into a fresh transparent bitmap of that size at `scale`.
class Picture {
public:
    template <class Face>
    Picture(Face& face, kit::Size size, kit::Date date, const FaceContext& context, double scale = 1)
        : bitmap_(std::make_unique<kit::BitmapContext>(size, scale)), size_(size), scale_(scale) {
        face.draw(*bitmap_, size, scale, date, context);
    }

    // The pixel under the point (x, y) of the canvas, y up.
    kit::Color at(double x, double y) const {
        const int px = static_cast<int>(std::floor(x * scale_));
        const int py = bitmap_->pixelHeight() - 1 - static_cast<int>(std::floor(y * scale_));
        return bitmap_->pixel(px, py);
    }
    // The pixel `radius` points from the centre toward `degrees` clockwise from twelve o'clock.
    kit::Color toward(double degrees, double radius) const {
        const double a = degrees * std::numbers::pi / 180;
        return at(size_.width / 2 + radius * std::sin(a), size_.height / 2 + radius * std::cos(a));
    }
    // Its red channel, for faces that draw in greys.
    double grey(double x, double y) const { return at(x, y).red; }

    const kit::BitmapContext& bitmap() const { return *bitmap_; }
    bool sameAs(const Picture& other) const {
        const kit::BitmapContext& a = *bitmap_;
        const kit::BitmapContext& b = *other.bitmap_;
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
        return true;
    }

private:
    std::unique_ptr<kit::BitmapContext> bitmap_;
    kit::Size size_;
    double scale_;
};

inline bool near(const kit::Color& a, const kit::Color& b, double tolerance = 1.5 / 255) {
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

inline kit::Color background(Theme theme) {
    return theme.background().cgColor();
}
inline kit::Color ink(Theme theme) {
    return theme.foreground().cgColor();
}
inline double backgroundGrey(Theme theme) {
    return theme.background().red;
}
inline double inkGrey(Theme theme) {
    return theme.foreground().red;
}

// Within one 8-bit level.
constexpr double kLevel = 1.0 / 255;

// A face asked for a canvas of `size` (zero, tiny, huge or not finite) drawn
// into a bitmap of `side` points square, as a host clipping it to its window
// would.
template <class Face>
std::unique_ptr<kit::BitmapContext> drawnIntoCorner(Face& face, kit::Size size, kit::Date date,
                                                    const FaceContext& context, double side = 16) {
    auto bitmap = std::make_unique<kit::BitmapContext>(kit::Size{side, side}, 1.0);
    face.draw(*bitmap, size, 1.0, date, context);
    return bitmap;
}

// Whether every pixel is untouched or the background (partly covered at the
// canvas's edge, perhaps), within `tolerance` on the channels it compares:
// all of them, or the red one alone for faces that draw in greys.
inline bool nothingButBackground(const kit::BitmapContext& bitmap, const kit::Color& background,
                                 double tolerance = 1.5 / 255) {
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const kit::Color c = bitmap.pixel(x, y);
            if (c.alpha != 0 && !near(c, background, tolerance)) return false;
        }
    return true;
}
inline bool nothingButBackground(const kit::BitmapContext& bitmap, double backgroundGrey) {
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const kit::Color c = bitmap.pixel(x, y);
            if (c.alpha == 0) continue;
            if (std::fabs(c.red - backgroundGrey) > 2.0 / 255) return false;
        }
    return true;
}

// Whether nothing landed on the pixels of the bitmap (at scale 1) that lie
// wholly outside a canvas of `size` at its lower-left corner.
inline bool nothingOutside(const kit::BitmapContext& bitmap, kit::Size size) {
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const double bottom = bitmap.pixelHeight() - 1 - y;  // y up
            const bool outside = x >= size.width || bottom >= size.height;
            if (outside && bitmap.pixel(x, y).alpha > 0) return false;
        }
    return true;
}

// Canvases with no room for a clock or no sense as one: empty, enormous, not
// finite, negative.
inline const std::vector<kit::Size> kDegenerateCanvases = {
    {0, 0},
    {0, 500},
    {500, 0},
    {1e7, 1e7},
    {1e300, 1e300},
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    {std::numeric_limits<double>::quiet_NaN(), 400},
    {-100, -100},
};

// Drawn at `date` on each of `canvases`, at fixed points and in proportion,
// the face leaves the day's background at most; on a canvas of half a point
// it holds its whole clock in miniature.
template <class Face>
void expectDegenerateCanvasesDrawTheBackgroundAtMost(
    Face& face, kit::Date date, const std::vector<kit::Size>& canvases = kDegenerateCanvases) {
    for (const kit::Size size : canvases)
        for (const auto sizing : {kFixed, kProportional}) {
            const auto bitmap = drawnIntoCorner(face, size, date, settled(Theme::day, sizing));
            EXPECT_TRUE(nothingButBackground(*bitmap, backgroundGrey(Theme::day)))
                << size.width << " x " << size.height << (sizing == kFixed ? ", fixed" : ", proportional");
        }
    const auto tiny = drawnIntoCorner(face, {0.5, 0.5}, date, settled(Theme::day, kProportional));
    EXPECT_TRUE(nothingOutside(*tiny, {0.5, 0.5}));
}

// A dial face on a 400-point canvas at `date`: the day's and the night's
// background in the corner and ink at the centre (the hub, or the ink disc),
// and halfway between them halfway through a fade either way.
template <class Face>
void expectDialColoursByThemeAndInTheFade(Face& face, kit::Date date) {
    const double day = backgroundGrey(Theme::day), night = backgroundGrey(Theme::night);
    const struct {
        FaceContext context;
        double background, ink;
    } cases[] = {
        {settled(Theme::day), day, inkGrey(Theme::day)},
        {settled(Theme::night), night, inkGrey(Theme::night)},
        {fading(Theme::day, Theme::night, 0.5), (day + night) / 2,
         (inkGrey(Theme::day) + inkGrey(Theme::night)) / 2},
        {fading(Theme::night, Theme::day, 0.5), (day + night) / 2,
         (inkGrey(Theme::day) + inkGrey(Theme::night)) / 2},
    };
    for (const auto& c : cases) {
        const Picture drawn(face, {400, 400}, date, c.context);
        EXPECT_NEAR(drawn.at(2, 2).red, c.background, 1.0 / 255) << "the background";
        EXPECT_NEAR(drawn.at(200, 200).red, c.ink, 1.0 / 255) << "the ink at the centre";
    }
}

}  // namespace tindrel::testing
