// Shared scaffolding for face tests: UTC dates, the contexts a host hands a
// face, and a face drawn into a bitmap whose pixels are read in y-up points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"

namespace tindrel::testing {

// Faces read the current calendar: pin it to UTC for the whole test program.
class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

inline kit::Date utc(int hour, int minute, int second, int nanosecond = 0) {
    return kit::Calendar::inTimeZone("UTC")->date({2026, 12, 16, hour, minute, second, nanosecond});
}

inline FaceContext settled(Theme theme, FaceContext::Sizing sizing = FaceContext::Sizing::fixedPoints,
                           double hairline = 0) {
    return FaceContext(theme, false, sizing, hairline, std::nullopt);
}

inline FaceContext fading(Theme from, Theme to, double progress,
                          FaceContext::Sizing sizing = FaceContext::Sizing::fixedPoints) {
    return FaceContext(from, to, progress, false, sizing, 0, std::nullopt);
}

inline FaceContext dimmed(Theme theme, FaceContext::Sizing sizing = FaceContext::Sizing::fixedPoints) {
    return FaceContext(theme, true, sizing, 0, std::nullopt);
}

// One frame of a face on a canvas of `size` points, drawn as a host would:
// into a fresh transparent bitmap of that size.
class Picture {
public:
    Picture(ClockFace& face, kit::Size size, kit::Date date, const FaceContext& context, double scale = 1)
        : bitmap_(std::make_unique<kit::BitmapContext>(size, scale)), scale_(scale) {
        face.draw(*bitmap_, size, scale, date, context);
    }

    // The pixel under the point (x, y) of the canvas, y up.
    kit::Color at(double x, double y) const {
        const int px = int(std::floor(x * scale_));
        const int py = bitmap_->pixelHeight() - 1 - int(std::floor(y * scale_));
        return bitmap_->pixel(px, py);
    }
    // Its red channel: every colour the faces here draw is a grey.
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
    double scale_;
};

// A face asked for a canvas of `size` (zero, tiny, huge or not finite) drawn
// into a bitmap of 16 x 16 points, as a host clipping it to its window would.
inline std::unique_ptr<kit::BitmapContext> drawnIntoCorner(ClockFace& face, kit::Size size, kit::Date date,
                                                           const FaceContext& context) {
    auto bitmap = std::make_unique<kit::BitmapContext>(kit::Size{16, 16}, 1.0);
    face.draw(*bitmap, size, 1.0, date, context);
    return bitmap;
}

// Whether every pixel is untouched or the background grey (partly covered at
// the canvas's edge, perhaps).
inline bool nothingButBackground(const kit::BitmapContext& bitmap, double background) {
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const kit::Color c = bitmap.pixel(x, y);
            if (c.alpha == 0) continue;
            if (std::fabs(c.red - background) > 2.0 / 255) return false;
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

inline double backgroundGrey(Theme theme) {
    return theme.background().red;
}

inline double inkGrey(Theme theme) {
    return theme.foreground().red;
}

// Within one 8-bit level.
constexpr double kLevel = 1.0 / 255;

}  // namespace tindrel::testing
