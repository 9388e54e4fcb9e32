// Shared scaffolding for face tests: UTC as the current time zone, fixture
// moments, contexts by theme, a face drawn into a bitmap, and pixel reading in
// y-up points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numbers>
#include <optional>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"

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

inline kit::Date at(int hour, int minute, int second, int nanosecond = 0, int day = 16) {
    return kit::Calendar::inTimeZone("UTC")->date({.year = 2026,
                                                   .month = 12,
                                                   .day = day,
                                                   .hour = hour,
                                                   .minute = minute,
                                                   .second = second,
                                                   .nanosecond = nanosecond});
}

inline kit::Calendar utc() {
    return *kit::Calendar::inTimeZone("UTC");
}

inline FaceContext settled(Theme theme, double hairline = 0, bool reduced = false,
                           FaceContext::Sizing sizing = FaceContext::Sizing::proportional) {
    return FaceContext(theme, reduced, sizing, hairline, std::nullopt);
}

// A face's frame in a bitmap of `size` points at `scale`.
struct Drawn {
    kit::Size size;
    double scale;
    std::unique_ptr<kit::BitmapContext> bitmap;

    template <class Face>
    Drawn(Face& face, kit::Size size, double scale, kit::Date date, const FaceContext& context)
        : size(size), scale(scale), bitmap(std::make_unique<kit::BitmapContext>(size, scale)) {
        face.draw(*bitmap, size, scale, date, context);
    }

    // The colour at a point given in y-up points.
    kit::Color at(double x, double y) const {
        return bitmap->pixel(static_cast<int>(std::floor(x * scale)),
                             bitmap->pixelHeight() - 1 - static_cast<int>(std::floor(y * scale)));
    }
    // The colour `radius` points from the centre toward `degrees` clockwise from twelve o'clock.
    kit::Color toward(double degrees, double radius) const {
        const double a = degrees * std::numbers::pi / 180;
        return at(size.width / 2 + radius * std::sin(a), size.height / 2 + radius * std::cos(a));
    }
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

}  // namespace tindrel::testing
