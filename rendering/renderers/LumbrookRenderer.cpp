#include "rendering/renderers/LumbrookRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "faces/FaceContext.h"
#include "faces/LumbrookFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/BitmapContext.h"
#include "kit/graphics/ImageMargins.h"
#include "kit/layers/Transaction.h"
#include "kit/text/Font.h"
#include "kit/text/TextLine.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// A tile holds its numeral with room to spare.
constexpr double kTileWidth = 2.4;  // of the font size
constexpr double kTileHeight = 1.8;
// Clear pixels a trimmed numeral keeps around its ink: image filtering at the
// trimmed edge then reads only clear pixels, as it did in the whole tile.
constexpr int kTrimSpare = 2;

// Share of the remaining angle the hour and minute rings close each frame,
// and how close counts as there.
constexpr double kEasing = 0.08;
constexpr double kSnap = 0.01;
constexpr double kWrapSettled = 0.1;

constexpr double kHourStep = 30;  // degrees per hour
constexpr double kMinuteStep = 6;
constexpr double kSecondStep = 6;  // degrees per second, turned continuously

LumbrookRenderer::Ring makeRing(const LumbrookFace::Ring& design) {
    LumbrookRenderer::Ring ring;
    ring.design = &design;
    ring.layer = kit::Layer::make();
    ring.layer->setAnchorPoint({0.5, 0.5});
    ring.strings = design.labels;
    const std::size_t count = ring.strings.size();
    for (std::size_t j = 0; j < count; ++j) {
        ring.baseAngles.push_back(double(j) * 2 * kPi / double(count));
        auto label = kit::Layer::make();
        label->setAnchorPoint({0.5, 0.5});
        ring.layer->addSublayer(label);
        ring.labels.push_back(std::move(label));
    }
    ring.isBold.assign(count, false);
    return ring;
}

void placeLabels(LumbrookRenderer::Ring& ring, kit::Point c, double scale) {
    if (!ring.glyphs) return;
    const kit::Size tile = ring.glyphs->tileSize;
    for (std::size_t j = 0; j < ring.labels.size(); ++j) {
        kit::Layer& label = *ring.labels[j];
        const double a = ring.baseAngles[j];
        const auto it = ring.glyphs->images.find(ring.strings[j]);
        const bool found = it != ring.glyphs->images.end();
        label.setBounds(found ? it->second.bounds : kit::Rect(0, 0, tile.width, tile.height));
        label.setPosition({c.x + std::sin(a) * ring.radius, c.y + std::cos(a) * ring.radius});
        label.setContentsScale(scale);
        label.setContents(found ? std::optional<kit::Image>(it->second.regular) : std::nullopt);
        ring.isBold[j] = false;
    }
}

void turnRing(LumbrookRenderer::Ring& ring, double rho) {
    ring.layer->setTransform(kit::AffineTransform::rotation(rho));
    // The numerals turn back by as much, so they stay upright.
    const kit::AffineTransform upright = kit::AffineTransform::rotation(-rho);
    for (std::size_t j = 0; j < ring.labels.size(); ++j) {
        kit::Layer& label = *ring.labels[j];
        const double c = std::cos(ring.baseAngles[j] - rho);
        label.setTransform(upright);
        label.setOpacity(LumbrookFace::labelOpacity(c));
        const bool bold = LumbrookFace::isBold(*ring.design, c);
        if (bold == ring.isBold[j]) continue;
        const auto it = ring.glyphs->images.find(ring.strings[j]);
        if (it == ring.glyphs->images.end()) continue;
        label.setContents(bold ? it->second.bold : it->second.regular);
        ring.isBold[j] = bold;
    }
}

void ease(double& displayed, double target) {
    if (std::fabs(target - displayed) < kSnap) {
        displayed = target;
    } else {
        displayed += (target - displayed) * kEasing;
    }
}

// One turn back is the same picture: after a wrap step (to -360 degrees) the
// angles return to their usual range.
bool isPastWrap(double target) {
    return target <= -360;
}

void foldWrap(double& displayed, double& target) {
    displayed += 360;
    target += 360;
}

}  // namespace

LumbrookRenderer::LumbrookRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      clockLayer_(kit::Layer::make()),
      hourRing_(makeRing(LumbrookFace::hourRing())),
      minuteRing_(makeRing(LumbrookFace::minuteRing())),
      secondRing_(makeRing(LumbrookFace::secondRing())) {
    layer()->addSublayer(clockLayer_);
    // Seconds on top. The ink comes with the first layout, which builds the numerals.
    for (const Ring* ring : {&hourRing_, &minuteRing_, &secondRing_}) clockLayer_->addSublayer(ring->layer);
}

// --- layout ------------------------------------------------------------------------

void LumbrookRenderer::layout() {
    DisplayLinkView::layout();
    const kit::Rect b = bounds();
    const double fp = ClockLayout::footprint(b, LumbrookFace::inset);
    for (Ring* ring : {&hourRing_, &minuteRing_, &secondRing_}) {
        ring->radius = fp * LumbrookFace::hourRadiusShare * ring->design->radius;
        ring->lastFont = LumbrookFace::fontSize(*ring->design, fp);
    }

    rebuildGlyphs();

    const kit::Point c{b.width() * 0.5, b.height() * 0.5};
    const double scale = backingScaleFactor();
    kit::Transaction::withoutActions([&] {
        clockLayer_->setFrame(b);
        for (Ring* ring : {&hourRing_, &minuteRing_, &secondRing_}) {
            ring->layer->setBounds(kit::Rect(0, 0, b.width(), b.height()));
            ring->layer->setPosition(c);
            placeLabels(*ring, c, scale);
        }
        // Hosts lay out after the first tick of a frame: turn the new
        // numerals as the last tick left the rings rather than a frame late.
        if (initialized_) turnRings();
    });
}

void LumbrookRenderer::rebuildGlyphs() {
    if (!(hourRing_.lastFont > 0)) return;
    const double scale = backingScaleFactor();
    const kit::Color ink = currentTheme().foreground().cgColor();
    for (Ring* ring : {&hourRing_, &minuteRing_, &secondRing_})
        ring->glyphs = buildGlyphs(ring->strings, ring->lastFont, ink, scale);
}

LumbrookRenderer::GlyphSet LumbrookRenderer::buildGlyphs(const std::vector<std::string>& strings,
                                                         double fontSize, const kit::Color& color,
                                                         double scale) {
    const kit::Font regular = kit::Font::lenient(std::string(LumbrookFace::regularFontName), fontSize);
    const kit::Font bold = kit::Font::lenient(std::string(LumbrookFace::boldFontName), fontSize);
    GlyphSet set;
    set.tileSize = {std::ceil(kTileWidth * fontSize), std::ceil(kTileHeight * fontSize)};
    const kit::Size tile = set.tileSize;
    const kit::Size pixels{std::max(std::round(scale * tile.width), 1.0),
                           std::max(std::round(scale * tile.height), 1.0)};

    auto render = [&](const std::string& text, const kit::Font& font) -> std::optional<kit::Image> {
        const kit::TextLine line(text, font, color);
        kit::BitmapContext bitmap(pixels, 1.0);
        if (bitmap.pixelWidth() == 0 || bitmap.pixelHeight() == 0) return std::nullopt;
        bitmap.scaleBy(scale, scale);
        const double x = (tile.width - line.width()) * 0.5;
        const double y = (tile.height - (line.ascent() + line.descent())) * 0.5 + line.descent();
        line.draw(bitmap, {x, y});
        return bitmap.makeImage();
    };

    for (const std::string& text : std::set<std::string>(strings.begin(), strings.end())) {
        std::optional<kit::Image> r = render(text, regular);
        std::optional<kit::Image> b = render(text, bold);
        if (!r || !b) continue;
        // The clear room around a numeral draws nothing, yet costs as much to
        // draw, and to redraw under it, as its ink.
        GlyphSet::Images images = trimmed(*r, *b, tile, scale);
        if (images.regular.isEmpty() || images.bold.isEmpty()) continue;
        set.images.emplace(text, std::move(images));
    }
    return set;
}

LumbrookRenderer::GlyphSet::Images LumbrookRenderer::trimmed(const kit::Image& regular,
                                                             const kit::Image& bold, kit::Size tileSize,
                                                             double scale) {
    const GlyphSet::Images whole{regular, bold, kit::Rect(0, 0, tileSize.width, tileSize.height)};
    // Only there do the trimmed bounds and image pixels line up exactly as
    // the whole tile's did.
    int exponent = 0;
    if (std::frexp(scale, &exponent) != 0.5 || regular.width() != tileSize.width * scale ||
        regular.height() != tileSize.height * scale || bold.width() != regular.width() ||
        bold.height() != regular.height())
        return whole;
    const kit::ImageMargins clear =
        kit::ImageMargins::clearOf(regular).commonWith(kit::ImageMargins::clearOf(bold)).shrunkBy(kTrimSpare);
    const int x = std::min(clear.left, clear.right), y = std::min(clear.top, clear.bottom);
    // A text with no ink keeps its whole tile.
    if (2 * x >= regular.width() || 2 * y >= regular.height()) return whole;
    const kit::ImageMargins trim{x, x, y, y};
    const double left = x / scale, bottom = y / scale;
    return {trim.cropped(regular), trim.cropped(bold),
            kit::Rect(left, bottom, tileSize.width - 2 * left, tileSize.height - 2 * bottom)};
}

// --- tick --------------------------------------------------------------------------

void LumbrookRenderer::tick(kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const int h12 = c.hour % 12;
    const int m = c.minute;
    const double sec = c.second;
    const double frac = c.nanosecond / 1e6 / 1000;

    if (!initialized_) {
        targetHourRotation_ = displayedHourRotation_ = h12 * -kHourStep;
        targetMinuteRotation_ = displayedMinuteRotation_ = m * -kMinuteStep;
        lastHour12_ = h12;
        lastMinute_ = m;
        initialized_ = true;
    }

    // A ring whose ticks stalled part way through its wrap step is settled
    // first: the new value then lies a short glide away, not a turn back.
    if (m != lastMinute_) {
        if (isPastWrap(targetMinuteRotation_)) foldWrap(displayedMinuteRotation_, targetMinuteRotation_);
        if (lastMinute_ == 59 && m == 0) {
            // On to -360, so the ring keeps turning the same way.
            targetMinuteRotation_ -= kMinuteStep;
        } else {
            targetMinuteRotation_ = m * -kMinuteStep;
        }
        lastMinute_ = m;
    }
    if (h12 != lastHour12_) {
        if (isPastWrap(targetHourRotation_)) foldWrap(displayedHourRotation_, targetHourRotation_);
        if (lastHour12_ == 11 && h12 == 0) {
            targetHourRotation_ -= kHourStep;
        } else {
            targetHourRotation_ = h12 * -kHourStep;
        }
        lastHour12_ = h12;
    }

    // Once per display frame.
    ease(displayedMinuteRotation_, targetMinuteRotation_);
    ease(displayedHourRotation_, targetHourRotation_);
    if (isPastWrap(targetMinuteRotation_) &&
        std::fabs(displayedMinuteRotation_ - targetMinuteRotation_) < kWrapSettled)
        foldWrap(displayedMinuteRotation_, targetMinuteRotation_);
    if (isPastWrap(targetHourRotation_) &&
        std::fabs(displayedHourRotation_ - targetHourRotation_) < kWrapSettled)
        foldWrap(displayedHourRotation_, targetHourRotation_);

    secondTurn_ = (sec + frac) * kSecondStep * kPi / 180;
    kit::Transaction::withoutActions([&] { turnRings(); });
}

void LumbrookRenderer::turnRings() {
    if (!hourRing_.glyphs || !minuteRing_.glyphs || !secondRing_.glyphs) return;
    turnRing(hourRing_, displayedHourRotation_ * -kPi / 180);
    turnRing(minuteRing_, displayedMinuteRotation_ * -kPi / 180);
    turnRing(secondRing_, secondTurn_);
}

// --- theme -------------------------------------------------------------------------

void LumbrookRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    // The new images cross-fade in with the background.
    withThemeFade([&] {
        rebuildGlyphs();
        reseedContents();
    });
}

void LumbrookRenderer::backingScaleDidChange(double scale) {
    DisplayLinkView::backingScaleDidChange(scale);
    rebuildGlyphs();
    kit::Transaction::withoutActions([&] { reseedContents(); });
}

void LumbrookRenderer::reseedContents() {
    const double scale = backingScaleFactor();
    for (Ring* ring : {&hourRing_, &minuteRing_, &secondRing_}) {
        if (!ring->glyphs) continue;
        for (std::size_t j = 0; j < ring->labels.size(); ++j) {
            const auto it = ring->glyphs->images.find(ring->strings[j]);
            if (it == ring->glyphs->images.end()) continue;
            ring->labels[j]->setBounds(it->second.bounds);
            ring->labels[j]->setContentsScale(scale);
            ring->labels[j]->setContents(ring->isBold[j] ? it->second.bold : it->second.regular);
        }
    }
}

}  // namespace tindrel
