/*
 * Implements the Fennick face's pieces and draws a frame from them. Measures and grids turn a
 * region into cell centres, and band and handoff turn a date into texts and a highlight
 * transition. The grid tables are static and shared; each instance holds only its readout and a
 * cached band font.
 */
#include "faces/FennickFace.h"

#include <algorithm>
#include <cmath>

#include "faces/BundledFonts.h"
#include "faces/FaceText.h"
#include "kit/text/TextLine.h"

namespace tindrel {

namespace {

// On a 300 by 180 region a unit is 12 points, the margin 18 and a dot about 3.4.
constexpr double kUnitsPerShortSide = 15;
constexpr double kMarginUnits = 1.5;
constexpr double kDotUnits = 2.0 / 7;
// The digits' cap height is this share of a dot's diameter.
constexpr double kCapShareOfDot = 0.75;
// The handoff runs through the first half second of the hour.
constexpr double kHandoffSeconds = 0.5;
// The band text's line box is this many times the font's ascent plus descent.
constexpr double kLineHeightFactor = 1.2;

constexpr Theme::Color rgb(double r, double g, double b) {
    // Channels are given out of 255 and stored as fractions of 1.
    return {r / 255, g / 255, b / 255};
}

int hour12(int hour) {
    // Maps 0...23 onto 1...12: 0 and 12 give 12, and 13 gives 1.
    return (hour + 11) % 12 + 1;
}

std::string pad(int n) {
    return n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

Theme::Color mix(const Theme::Color& a, const Theme::Color& b, double p) {
    return {a.red + (b.red - a.red) * p, a.green + (b.green - a.green) * p, a.blue + (b.blue - a.blue) * p};
}

// Cap height over point size of the shipped band font, measured once.
double capRatio() {
    static const double ratio = [] {
        const kit::Font font = FaceText::bundledFont(BundledFonts::PostScriptName::commitMono500, 100);
        return font.capHeight() / font.size();
    }();
    return ratio;
}

}  // namespace

std::string_view FennickFace::rawValue(Readout readout) {
    return readout == Readout::date ? "date" : "time";
}

std::optional<FennickFace::Readout> FennickFace::readoutFromRawValue(std::string_view rawValue) {
    for (const Readout readout : allReadouts)
        if (FennickFace::rawValue(readout) == rawValue) return readout;
    return std::nullopt;
}

FennickFace::Measures FennickFace::measures(kit::Size region) {
    const double unit = std::min(region.width, region.height) / kUnitsPerShortSide;
    return {unit, kMarginUnits * unit, kDotUnits * unit};
}

const FennickFace::Grid& FennickFace::Grid::landscape() {
    // The hours run clockwise round the border from 10 in the top-left corner, putting 12 at the
    // top centre; the band fills the middle row's three inner cells, left to right.
    static const Grid grid{5,
                           3,
                           {{10, {0, 0}},
                            {11, {1, 0}},
                            {12, {2, 0}},
                            {1, {3, 0}},
                            {2, {4, 0}},
                            {3, {4, 1}},
                            {4, {4, 2}},
                            {5, {3, 2}},
                            {6, {2, 2}},
                            {7, {1, 2}},
                            {8, {0, 2}},
                            {9, {0, 1}}},
                           {{{1, 1}, {2, 1}, {3, 1}}}};
    return grid;
}

const FennickFace::Grid& FennickFace::Grid::portrait() {
    // Here 12 tops the centre column, 3 and 9 sit mid-side, and the band runs down the centre
    // column.
    static const Grid grid{3,
                           5,
                           {{11, {0, 0}},
                            {12, {1, 0}},
                            {1, {2, 0}},
                            {2, {2, 1}},
                            {3, {2, 2}},
                            {4, {2, 3}},
                            {5, {2, 4}},
                            {6, {1, 4}},
                            {7, {0, 4}},
                            {8, {0, 3}},
                            {9, {0, 2}},
                            {10, {0, 1}}},
                           {{{1, 1}, {1, 2}, {1, 3}}}};
    return grid;
}

const FennickFace::Grid& FennickFace::Grid::fitting(kit::Size size) {
    return size.width < size.height ? portrait() : landscape();
}

kit::Point FennickFace::Grid::centre(Cell cell, const kit::Rect& region) const {
    const double m = measures(region.size).margin;
    // On a 300 by 180 region at the origin with margin 18, columns fall at x 18, 84, 150, 216 and
    // 282, and rows at y 162, 90 and 18, with row 0 highest because y grows upward.
    return {region.minX() + m + cell.col * (region.width() - 2 * m) / (cols - 1),
            region.maxY() - m - cell.row * (region.height() - 2 * m) / (rows - 1)};
}

std::vector<std::string> FennickFace::band(Readout readout, kit::Date date, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    // Only the day goes unpadded; for the time, 13:07:09 gives "1", "07", "09".
    if (readout == Readout::date) return {std::to_string(c.day), pad(c.month), pad(c.year % 100)};
    return {std::to_string(hour12(c.hour)), pad(c.minute), pad(c.second)};
}

std::optional<FennickFace::Handoff> FennickFace::handoff(kit::Date date, const kit::Calendar& calendar) {
    const kit::DateComponents c = calendar.components(date);
    if (c.minute != 0) return std::nullopt;
    const double u = c.second + c.nanosecond / 1e9;
    if (u >= kHandoffSeconds) return std::nullopt;
    // The last moment of the previous hour.
    const int from = hour12(calendar.hour(date.adding(-u - 0.001)));
    // ease receives the fraction of the half second that has passed: 0.5 at u = 0.25.
    return Handoff{from, ThemeFade::ease(u / kHandoffSeconds)};
}

Theme::Color FennickFace::dotColor(Theme theme) {
    return theme == Theme::night ? rgb(29, 31, 36) : rgb(255, 255, 255);
}

Theme::Color FennickFace::highlightColor(Theme theme) {
    return theme == Theme::night ? rgb(252, 252, 252) : rgb(10, 10, 11);
}

const kit::Font& FennickFace::bandFont(double size) {
    if (!cachedBandFont_ || cachedBandFont_->size() != size)
        cachedBandFont_ = FaceText::bundledFont(BundledFonts::PostScriptName::commitMono500, size);
    return *cachedBandFont_;
}

void FennickFace::draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                       const FaceContext& faceContext) {
    context.setShouldAntialias(true);
    const kit::Rect whole{0, 0, size.width, size.height};
    // The background is filled before any size check, so even an undrawable canvas gets it.
    context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
    context.fillRect(whole);

    if (!ClockLayout::isDrawable(size)) return;
    const kit::Rect region = faceContext.uncoveredRect(whole);
    if (!(region.width() > 0) || !(region.height() > 0)) return;
    // The same rule as Grid::fitting, applied to the uncovered region rather than to the whole
    // canvas.
    const Grid& grid = region.height() > region.width() ? Grid::portrait() : Grid::landscape();
    const Measures measure = measures(region.size);
    const double d = measure.dot;

    const kit::Calendar calendar = kit::Calendar::current();
    const int current = hour12(calendar.hour(date));
    // A handoff that would pass the highlight to the hour it is on counts as none.
    const std::optional<Handoff> found =
        faceContext.isLuminanceReduced ? std::nullopt : handoff(date, calendar);
    // With no handoff, from equals current and progress is 1, so passes stays false and every dot
    // takes its steady colour.
    const Handoff passing = found.value_or(Handoff{current, 1});
    const bool passes = passing.from != current;

    const Theme::Color dot = faceContext.blend(dotColor);
    const Theme::Color highlight = faceContext.blend(highlightColor);
    for (const auto& [hour, cell] : grid.hours) {
        Theme::Color color = hour == current ? highlight : dot;
        // These two dots mix by the handoff's progress, ignoring themeProgress: the old hour goes
        // from themeFrom's highlight to themeTo's dot, and the new hour the other way.
        if (passes && (hour == passing.from || hour == current)) {
            const Theme::Color start = hour == passing.from ? highlightColor(faceContext.themeFrom)
                                                            : dotColor(faceContext.themeFrom);
            const Theme::Color end =
                hour == current ? highlightColor(faceContext.themeTo) : dotColor(faceContext.themeTo);
            color = mix(start, end, passing.progress);
        }
        const kit::Point c = grid.centre(cell, region);
        context.setFillColor(color.cgColor());
        context.fillEllipse({c.x - d / 2, c.y - d / 2, d, d});
    }

    // The point size gives caps 0.75 of a dot: with d = 6 and a cap ratio of 0.7, 4.5 / 0.7 gives
    // about 6.43.
    const kit::Font& font = bandFont(kCapShareOfDot * d / capRatio());
    std::vector<std::string> texts = band(readout, date, calendar);
    // A dimmed time shows hour and minutes only; the date keeps all three texts.
    if (faceContext.isLuminanceReduced && readout == Readout::time) texts.pop_back();

    const double a = font.ascent(), descent = font.descent(), cap = font.capHeight(), s = font.size();
    // Shifts the baseline so that a point one size above the ascent lands on
    // a whole device pixel (std::round takes halves away from zero).
    const double t = (s + a) * scale;
    // With s + a = 10.3 at scale 2, t is 20.6 and rounds to 21, so snap is 0.2 and every baseline
    // drops 0.2 points; a scale of zero or below leaves it unsnapped.
    const double snap = scale > 0 ? (std::round(t) - t) / scale : 0;
    context.save();
    // Bounded by both lists, so two texts fill only the first two band cells.
    for (std::size_t i = 0; i < texts.size() && i < grid.band.size(); ++i) {
        const kit::Point c = grid.centre(grid.band[i], region);
        const kit::TextLine line(texts[i], font, highlight.cgColor());
        const double x = c.x - line.width() / 2;
        // This reduces to c.y - cap/2 - 0.2 × (a + descent): the first two terms centre the
        // capitals on the cell, and the line box's extra fifth lowers them; a = 8, descent 2, cap
        // 6 and c.y = 100 give 95.
        const double y0 = c.y - cap / 2 + a - (kLineHeightFactor * (a + descent) - descent);
        line.draw(context, {x, y0 - snap});
    }
    context.restore();
}

}  // namespace tindrel
