// An sRGB colour with straight (not premultiplied) alpha. Every colour of the
// system is sRGB, so there is no colour-space field.
#pragma once

namespace kit {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color sRGB(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color grey(double white, double a = 1) { return {white, white, white, a}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }

    constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
    // Component-wise linear interpolation, alpha included.
    constexpr Color mix(const Color& to, double t) const {
        return {red + (to.red - red) * t, green + (to.green - green) * t, blue + (to.blue - blue) * t,
                alpha + (to.alpha - alpha) * t};
    }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace kit
