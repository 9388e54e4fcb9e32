// The two themes every clock is drawn in (a light one by day, a dark one by
// night), their greys, the hour rule that picks one, and the short cross-fade
// between them at 06:00 and 18:00.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Color.h"

namespace tindrel {

struct FaceContext;

class Theme {
public:
    enum Value : std::uint8_t { day, night };

    // An sRGB colour without alpha; conversions use alpha 1.
    struct Color {
        double red = 0;
        double green = 0;
        double blue = 0;

        // Made anew on every read; callers that need it per frame make it per frame.
        kit::Color cgColor() const { return kit::Color::sRGB(red, green, blue, 1.0); }
        friend bool operator==(const Color&, const Color&) = default;
    };

    constexpr Theme(Value v = day) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The palette of record: every face, renderer and host paints exactly these.
    Color background() const;
    Color foreground() const;
    Theme other() const { return value_ == day ? night : day; }

private:
    Value value_;
};

struct ThemeProvider {
    // Night below 6 and from 18 on; hours 6 to 17 are day.
    static Theme theme(int hour);
    static Theme current(kit::Date date);
};

// The face host's 0.5 s cross-fade; the renderers keep fades of their own.
struct ThemeFade {
    static constexpr double duration = 0.5;

    // True at hh:00:00 of 06 and 18, whatever the fraction of the second.
    static bool startsFade(kit::Date date, const kit::Calendar& calendar);
    // The fade's ease-out curve: cubic Bezier (0.25, 0.1), (0.25, 1.0).
    static double ease(double x);
    // The drawing context of the automatic theme at that moment.
    static FaceContext context(kit::Date date, bool isLuminanceReduced, const kit::Calendar& calendar);

private:
    static std::optional<double> elapsedIntoFade(const kit::DateComponents& c);
};

}  // namespace tindrel
