#include "rendering/renderers/DunmereRenderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/Path.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// The share of its drawing diameter the year wedge covers.
constexpr double kInset = 0.95;
constexpr double kYearRadius = 1.0, kMonthRadius = 0.8, kDayRadius = 0.6, kHourRadius = 0.4,
                 kMinuteRadius = 0.2;
constexpr double kMonthTint = 0.15, kDayTint = 0.3, kHourTint = 0.45, kMinuteTint = 0.6;
// A month the calendar gives no length for.
constexpr int kFallbackDaysInMonth = 30;

// The seasons on the wheel, clockwise from twelve o'clock a quarter turn apart.
constexpr DunmereRenderer::RGB kSeasons[] = {
    {135, 180, 220},  // twelve o'clock
    {140, 215, 145},  // three
    {255, 195, 120},  // six
    {245, 140, 95},   // nine
};

// Each slice of the wheel spans 0.55 degrees and the next starts half a
// degree on, so neighbours overlap and the wheel shows no seams.
constexpr double kSliceSweep = 0.009599310885968814;
constexpr double kSliceStep = kPi / 360;

int nearest(double v) {
    return static_cast<int>(std::round(v));
}

// A pie from `centre` a fraction `p` of a turn clockwise from twelve o'clock;
// a whole disc from 1 on.
kit::Path wedge(kit::Point centre, double radius, double p) {
    kit::Path path;
    path.moveTo(centre);
    if (p >= 1) {
        path.addEllipse(kit::Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
        return path;
    }
    path.addArc(centre, radius, kPi / 2, kPi / 2 - 2 * kPi * p, true);
    path.closeSubpath();
    return path;
}

// A scale as a floating-point number is written: 2 as "2.0", 1.5 as "1.5".
std::string floatingText(double value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string result(text, error == std::errc() ? end : text);
    if (std::isfinite(value) && result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

}  // namespace

DunmereRenderer::DunmereRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

void DunmereRenderer::layout() {
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

void DunmereRenderer::tick(kit::Date date) {
    currentDate_ = date;
    setNeedsDisplayForChanges(pictureAt(date));
}

void DunmereRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

void DunmereRenderer::draw(kit::Context& context, const kit::Rect& dirty) {
    if (dirty == bounds()) return paint(context);
    drawPartApart(context, dirty, [this](kit::Context& part) { paint(part); });
}

void DunmereRenderer::paint(kit::Context& context) {
    const kit::Rect b = bounds();
    context.setShouldAntialias(true);
    context.setFillColor(currentTheme().background().cgColor());
    context.fillRect(b);

    const Wedges w = wedgesAt(currentDate_);
    drawn_ = pictureAt(currentDate_);
    if (!(w.radius > 0)) return;
    const double R = w.radius;
    const kit::Point c = w.centre;

    ensureSeasonalRing(R, backingScaleFactor());
    if (seasonalRingCache_) {
        context.save();
        context.beginPath();
        context.addPath(w.paths[0]);
        context.clip();
        context.drawImage(*seasonalRingCache_, kit::Rect(c.x - R, c.y - R, 2 * R, 2 * R));
        context.restore();
    }

    constexpr double tints[] = {kMonthTint, kDayTint, kHourTint, kMinuteTint};
    for (int i = 1; i < int(w.paths.size()); ++i) {
        if (w.paths[i].isEmpty()) continue;
        context.setFillColor(tint(w.season, tints[i - 1]));
        context.fill(w.paths[i]);
    }
}

DunmereRenderer::Wedges DunmereRenderer::wedgesAt(kit::Date date) const {
    Wedges w;
    const kit::Rect b = bounds();
    w.centre = b.center();
    const double footprint = ClockLayout::footprint(b, kInset);
    if (!(footprint > 0) || !std::isfinite(footprint)) return w;
    w.radius = footprint * 0.5 * kInset;

    const Sweeps s = sweeps(date);
    w.season = interpolatedSeasonColor(2 * kPi * s.yearPosition / 12 - kPi / 2);
    const struct {
        double radius, sweep;
    } wedges[] = {
        {kYearRadius, s.year}, {kMonthRadius, s.month},   {kDayRadius, s.day},
        {kHourRadius, s.hour}, {kMinuteRadius, s.minute},
    };
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
        const double radius = w.radius * wedges[i].radius;
        if (radius > 0) w.paths[i] = wedge(w.centre, radius, wedges[i].sweep);
    }
    return w;
}

DunmereRenderer::Picture DunmereRenderer::pictureAt(kit::Date date) const {
    const Wedges w = wedgesAt(date);
    Picture p;
    p.bounds = bounds();
    p.scale = backingScaleFactor();
    p.season = w.season;
    // Device pixels from the backing's top-left corner, as the rasteriser
    // rounds them.
    const double top = p.bounds.maxY();
    const auto step = [&](double v) { return std::llround(v * p.scale * 256); };
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
        for (const kit::PathElement& e : w.paths[i].elements()) {
            p.outlines[i].push_back(static_cast<long long>(e.type));
            for (int k = 0; k < e.pointCount(); ++k) {
                p.outlines[i].push_back(step(e.points[k].x - p.bounds.minX()));
                p.outlines[i].push_back(step(top - e.points[k].y));
            }
        }
        p.boxes[i] = w.paths[i].boundingBox();
    }
    return p;
}

void DunmereRenderer::setNeedsDisplayForChanges(const Picture& now) {
    if (!drawn_) return setNeedsDisplay(bounds());
    const Picture& was = *drawn_;
    if (!(was.bounds == now.bounds) || was.scale != now.scale || !(was.season == now.season))
        return setNeedsDisplay(bounds());
    kit::Rect changed = kit::Rect::null();
    for (std::size_t i = 0; i < now.outlines.size(); ++i)
        if (was.outlines[i] != now.outlines[i])
            changed = changed.unionWith(was.boxes[i]).unionWith(now.boxes[i]);
    if (changed.isNull()) return;
    // Grown for the antialiased edge and out to whole pixels, so the clip
    // blends nothing old into the new picture.
    const kit::Rect b = now.bounds;
    const double s = now.scale, margin = 2;
    const double x0 = std::floor((changed.minX() - b.minX()) * s - margin) / s + b.minX();
    const double x1 = std::ceil((changed.maxX() - b.minX()) * s + margin) / s + b.minX();
    // Rows count from the top.
    const double y0 = b.maxY() - std::ceil((b.maxY() - changed.minY()) * s + margin) / s;
    const double y1 = b.maxY() - std::floor((b.maxY() - changed.maxY()) * s - margin) / s;
    setNeedsDisplay(kit::Rect(x0, y0, x1 - x0, y1 - y0));
}

DunmereRenderer::Sweeps DunmereRenderer::sweeps(kit::Date date) {
    const kit::Calendar calendar = kit::Calendar::current();
    const kit::DateComponents c = calendar.components(date);
    const double mo = std::max(c.month - 1, 0);
    const double d = std::max(c.day - 1, 0);
    const double h = c.hour, m = c.minute, s = c.second;
    const double ms = c.nanosecond / 1'000'000;  // whole milliseconds
    int daysInMonth = c.month > 0 ? calendar.daysInMonth(c.year, c.month) : 0;
    if (daysInMonth <= 0) daysInMonth = kFallbackDaysInMonth;
    const double D = daysInMonth;

    Sweeps result;
    result.yearPosition = mo + (d + h / 24 + m / 1440 + s / 86400 + ms / 86'400'000) / D;
    result.year = result.yearPosition / 12;
    result.month = std::clamp((d + h / 24 + 1) / D, 0.0, 1.0);
    result.day = std::clamp((h + m / 60 + 1) / 24, 0.0, 1.0);
    result.hour = std::clamp((m + s / 60 + 1) / 60, 0.0, 1.0);
    result.minute = std::clamp((s + ms / 1000 + 1) / 60, 0.0, 1.0);
    return result;
}

DunmereRenderer::RGB DunmereRenderer::interpolatedSeasonColor(double htmlAngle) {
    // Clock angle: from twelve o'clock instead of three, into [0, 2 pi).
    double a = std::fmod(htmlAngle + kPi / 2, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    const int quarter = a < kPi / 2 ? 0 : a < kPi ? 1 : a < 3 * kPi / 2 ? 2 : 3;
    const double t = (a - quarter * kPi / 2) / (kPi / 2);
    const RGB& from = kSeasons[quarter];
    const RGB& to = kSeasons[(quarter + 1) % 4];
    auto channel = [t](int f, int e) { return nearest(f + (e - f) * t); };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

kit::Color DunmereRenderer::tint(const RGB& season, double k) {
    auto channel = [k](int c) { return nearest(c + (255 - c) * k) / 255.0; };
    return kit::Color::sRGB(channel(season.red), channel(season.green), channel(season.blue), 1.0);
}

std::optional<kit::Image> DunmereRenderer::bakeSeasonalRing(double radius, double scale) {
    if (!std::isfinite(radius) || !std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    const double D = std::max(std::ceil(2 * radius), 1.0);
    const double n = std::max(std::ceil(scale * D), 1.0);
    kit::BitmapContext bitmap(kit::Size{n, n}, 1.0);
    if (bitmap.pixelWidth() == 0 || bitmap.pixelHeight() == 0) return std::nullopt;
    bitmap.scaleBy(scale, scale);
    const kit::Point centre{D / 2, D / 2};
    // The slices' edges are not smoothed, so they tile the disc exactly.
    // Smoothed, each edge would mix its part-covered pixels with the
    // transparent bitmap beneath, and 720 of them leave the wheel streaked
    // with seams and ever more see-through toward its centre. The slices
    // reach a pixel past the rim, which is then cut smooth by clearing
    // everything outside the circle.
    bitmap.setShouldAntialias(false);
    const double reach = radius + 1 / scale;
    for (double g = kPi / 2; g > -3 * kPi / 2; g -= kSliceStep) {
        kit::Path slice;
        slice.moveTo(centre);
        slice.addArc(centre, reach, g, g - kSliceSweep, true);
        slice.closeSubpath();
        const RGB color = interpolatedSeasonColor(-g);
        bitmap.setFillColor(
            kit::Color::sRGB(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0));
        bitmap.fill(slice);
    }
    kit::Path outside = kit::Path::rect(kit::Rect(0, 0, D, D));
    outside.addEllipse(kit::Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
    bitmap.setShouldAntialias(true);
    bitmap.setBlendMode(kit::BlendMode::clear);
    bitmap.fill(outside, kit::FillRule::evenOdd);
    return bitmap.makeImage();
}

std::string DunmereRenderer::ringKey(double radius, double scale) {
    char diameter[64];
    std::snprintf(diameter, sizeof diameter, "%.0f", std::round(2 * radius));
    return diameter + std::string("@") + floatingText(scale);
}

void DunmereRenderer::ensureSeasonalRing(double radius, double scale) {
    const std::string key = ringKey(radius, scale);
    if (seasonalRingCache_ && key == cachedRingKey_) return;
    cachedRingKey_ = key;
    // Nothing when the bake fails, so the next frame tries again.
    seasonalRingCache_ = bakeSeasonalRing(radius, scale);
    ++ringBakes_;
}

}  // namespace tindrel
