/*
 * Picks the theme and its greys from the hour, and during the first half second of 06:00 and 18:00
 * builds a context that cross-fades from the other theme into the current one. context reads the
 * hour itself and gets its fade progress from elapsedIntoFade and ease.
 */
#include "faces/Theme.h"

#include <cmath>

#include "faces/FaceContext.h"

namespace tindrel {

Theme::Color Theme::background() const {
    const double grey = value_ == day ? 241.0 / 255.0 : 10.0 / 255.0;
    return {grey, grey, grey};
}

Theme::Color Theme::foreground() const {
    const double grey = value_ == day ? 26.0 / 255.0 : 1.0;
    return {grey, grey, grey};
}

Theme ThemeProvider::theme(int hour) {
    return (hour < 6 || hour >= 18) ? Theme::night : Theme::day;
}

Theme ThemeProvider::current(kit::Date date) {
    return theme(kit::Calendar::current().hour(date));
}

std::optional<double> ThemeFade::elapsedIntoFade(const kit::DateComponents& c) {
    // Only the first duration seconds after 06:00:00 or 18:00:00 count, so 18:00:00.3 gives 0.3
    // and 18:00:00.6 gives nothing.
    if (c.hour != 6 && c.hour != 18) return std::nullopt;
    if (c.minute != 0) return std::nullopt;
    const double elapsed = c.second + c.nanosecond / 1e9;
    if (elapsed < duration) return elapsed;
    return std::nullopt;
}

bool ThemeFade::startsFade(kit::Date date, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    return (c.hour == 6 || c.hour == 18) && c.minute == 0 && c.second == 0;
}

// Solves x(t) = x for the Bezier with control points (0.25, 0.1) and (0.25, 1), starting from t =
// x, then returns y(t).
double ThemeFade::ease(double x) {
    // Newton on x(t) only, no clamping and no fallback: the curve is monotonic
    // on 0...1 and five rounds land well inside a grey level there.
    auto xt = [](double t) { return t * t * t - 0.75 * t * t + 0.75 * t; };
    double t = x;
    for (int i = 0; i < 5; ++i) {
        const double slope = 3 * t * t - 1.5 * t + 0.75;
        if (std::fabs(slope) < 1e-6) break;
        t -= (xt(t) - x) / slope;
    }
    // y(t) of the same curve; for x = 0.5, t is about 0.70 and the result about 0.80.
    return -1.7 * t * t * t + 2.4 * t * t + 0.3 * t;
}

FaceContext ThemeFade::context(kit::Date date, bool isLuminanceReduced, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    // Uses the calendar passed in, so this agrees with ThemeProvider::theme only when that
    // calendar matches the current one.
    const Theme current = (c.hour >= 6 && c.hour <= 17) ? Theme::day : Theme::night;
    // With reduced luminance there is never a fade; the current theme is drawn at once.
    if (!isLuminanceReduced) {
        if (const std::optional<double> elapsed = elapsedIntoFade(c)) {
            // Fades from the other theme toward the current one, so at 06:00:00.25 the day theme
            // is drawn at ease(0.5).
            return FaceContext(current.other(), current, ease(*elapsed / duration), isLuminanceReduced,
                               FaceContext::Sizing::proportional, 0, std::nullopt);
        }
    }
    return FaceContext(current, isLuminanceReduced, FaceContext::Sizing::proportional, 0, std::nullopt);
}

}  // namespace tindrel
