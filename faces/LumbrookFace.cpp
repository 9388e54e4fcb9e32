/*
 * Draws rings of hour, minute and second numerals round the view's centre. Each ring is turned so
 * its current value stands at twelve o'clock, and labels fade and thin away from the top. Each
 * instance caches one glyph set per ring, and rotations lets each new step settle in behind a
 * decaying lag.
 */
#include "faces/LumbrookFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/BundledFonts.h"
#include "kit/foundation/Calendar.h"
#include "kit/text/Font.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double kArcShare = 0.5;
constexpr double kBottomOpacity = 0.2;

// The settling lag: 0.92 of a step just after the new value, shrinking by
// 0.92 per 1/60 s, and nothing once the remaining angle is below 0.01 degree.
constexpr double kLagRate = 0.92;
constexpr double kFramesPerSecond = 60;
constexpr double kRestWithin = 0.01;
constexpr double kHourStep = 30;
constexpr double kMinuteStep = 6;
constexpr double kSecondStep = 6;

std::vector<std::string> numerals(int first, int count) {
    std::vector<std::string> strings;
    // Index 0 takes first, so the hour ring reads 12, 1, ..., 11 and the others 0...59.
    for (int i = 0; i < count; ++i) strings.push_back(std::to_string(i == 0 ? first : i));
    return strings;
}

double lag(double secondsSinceStep, double step) {
    const double v = std::pow(kLagRate, secondsSinceStep * kFramesPerSecond);
    // Right after a step the lag is 0.92, so the ring shows nearly the old value; at 1.5 s, 6 ×
    // 0.92^90 is under 0.01, which gives 0.
    return step * v < kRestWithin ? 0 : v * kLagRate;
}

}  // namespace

const LumbrookFace::Ring& LumbrookFace::hourRing() {
    static const Ring ring{numerals(12, 12), 1.0, 0.04, 15};
    return ring;
}

const LumbrookFace::Ring& LumbrookFace::minuteRing() {
    static const Ring ring{numerals(0, 60), 0.8, 0.018, 3};
    return ring;
}

const LumbrookFace::Ring& LumbrookFace::secondRing() {
    static const Ring ring{numerals(0, 60), 0.64, 0.016, 3};
    return ring;
}

double LumbrookFace::fontSize(const Ring& ring, double dial) {
    const double r = dial * hourRadiusShare * ring.radius;
    // Takes the smaller of a share of the dial and half the arc between neighbouring labels, so 60
    // labels stay apart on a small ring.
    return std::min(dial * ring.size, r * 2 * kPi / double(ring.labels.size()) * kArcShare);
}

double LumbrookFace::labelOpacity(double k) {
    // k is the cosine of the label's angle from twelve: 1 gives full opacity, 0 gives 0.6 and -1
    // gives 0.2.
    return ((1 - k) * -0.5 + 1) * (1 - kBottomOpacity) + kBottomOpacity;
}

bool LumbrookFace::isBold(const Ring& ring, double k) {
    // Clamping keeps rounding past ±1 from giving NaN; labels within boldWithin degrees of twelve,
    // on either side, are bold.
    return std::acos(std::clamp(k, -1.0, 1.0)) * 180 / kPi < ring.boldWithin;
}

LumbrookFace::Rotations LumbrookFace::rotations(kit::Date date, bool settled) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const int h12 = c.hour % 12;
    const int m = c.minute;
    // A dimmed frame stands on whole steps, with no lag and no second ring.
    if (settled) return {h12 * -kHourStep, m * -kMinuteStep, std::nullopt};

    const double u = c.second + c.nanosecond / 1e6 / 1000;
    const double minuteLag = lag(u, kMinuteStep);
    // Counts seconds since the hour began, so the hour ring lags only after an hour change; its
    // 30-degree step takes about 1.6 s to settle.
    const double hourLag = lag(m * 60 + u, kHourStep);
    return {(h12 - hourLag) * -kHourStep, (m - minuteLag) * -kMinuteStep, u * -kSecondStep};
}

LumbrookFace::GlyphSet::GlyphSet(const Ring& ring, double fontSize) : fontSize(fontSize) {
    // On a machine without fonts the shipped ones stand in: numerals are all this face draws.
    BundledFonts::registerAll();
    const kit::Font regularFont = kit::Font::lenient(std::string(regularFontName), fontSize);
    const kit::Font boldFont = kit::Font::lenient(std::string(boldFontName), fontSize);
    kit::TextLineOptions fromContext;
    fromContext.colorFromContext = true;
    auto glyph = [&](const std::string& text, const kit::Font& font) {
        // The glyphs are built in black and take their colour from the context; draw sets the
        // blended foreground as the fill before drawing them.
        kit::TextLine line(text, font, kit::Color::black(), fromContext);
        const double width = line.width();
        // Half of ascent minus descent: subtracting it from a point centres the line's box there,
        // e.g. 3.5 for ascent 10 and descent 3.
        const double drop = (line.ascent() - line.descent()) / 2;
        return Glyph{std::move(line), width, drop};
    };
    for (const std::string& text : ring.labels) regular.push_back(glyph(text, regularFont));
    for (const std::string& text : ring.labels) bold.push_back(glyph(text, boldFont));
}

void LumbrookFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    context.setShouldAntialias(true);
    context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const double dial = ClockLayout::footprint(kit::Rect(0, 0, size.width, size.height), inset);
    const double hourRadius = dial * hourRadiusShare;
    if (!(hourRadius > 0) || !std::isfinite(hourRadius)) return;

    const Rotations turned = rotations(date, faceContext.isLuminanceReduced);

    context.save();
    context.setFillColor(faceContext.blend([](Theme t) { return t.foreground(); }).cgColor());
    const kit::Point c{size.width * 0.5, size.height * 0.5};
    const struct {
        const Ring& ring;
        std::optional<GlyphSet>& cache;
        std::optional<double> degrees;
    } rings[] = {
        {hourRing(), hourGlyphs_, turned.hour},
        {minuteRing(), minuteGlyphs_, turned.minute},
        {secondRing(), secondGlyphs_, turned.second},
    };
    for (const auto& entry : rings) {
        if (!entry.degrees) continue;
        const Ring& ring = entry.ring;
        const double rho = *entry.degrees * kPi / 180;
        const double r = hourRadius * ring.radius;
        const double f = fontSize(ring, dial);
        // Rebuilt only when the computed size changes, as on a resize.
        if (!entry.cache || entry.cache->fontSize != f) entry.cache.emplace(ring, f);
        const GlyphSet& glyphs = *entry.cache;

        const std::size_t count = ring.labels.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Label i sits i/count of a turn clockwise from twelve, and the ring's rotation,
            // negative for the current value, brings that value to angle 0.
            const double a = double(i) * 2 * kPi / double(count) + rho;
            const double k = std::cos(a);
            const Glyph& glyph = isBold(ring, k) ? glyphs.bold[i] : glyphs.regular[i];
            context.setAlpha(labelOpacity(k));
            // Taking x from sine and y from cosine gives clockwise angles in y-up space, and the
            // glyph is centred on its ring point.
            glyph.line.draw(context, {std::sin(a) * r + c.x - glyph.width * 0.5, k * r + c.y - glyph.drop});
        }
    }
    context.restore();
}

}  // namespace tindrel
