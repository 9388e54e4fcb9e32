/*
 * Builds a fixed layer tree once: three unfilled circle tracks and four discs inside a square
 * clock layer. layout() sizes that square and the tracks from the bounds, then places the dots
 * again from the fractions kept by the last tick. tick() turns a date into three fractions of a
 * turn and places the dots. Theme changes recolour the tracks, at a low alpha, and the discs
 * together in one fade.
 */
#include "rendering/renderers/BrimseyRenderer.h"

#include <cmath>
#include <numbers>

#include "faces/FaceContext.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"

namespace tindrel {

namespace {

// The hour track's ink covers this share of the footprint.
constexpr double kInset = 0.92;
// Track radii are shares of the hour radius: with a 200-point footprint, the hour track sits at 92
// points, the minute track at about 60.7 and the second track at about 30.4.
constexpr double kMinuteShare = 0.66;  // of the hour radius
constexpr double kSecondShare = 0.33;
constexpr double kTrackWidth = 1;
// The tracks use the ink at alpha 48/255, about 19%, so they read as faint beside the full-ink
// dots and sun.
constexpr double kTrackAlpha = 48.0 / 255.0;

constexpr double kSecondDotDiameter = 8;
constexpr double kMinuteDotDiameter = 10;
constexpr double kHourDotDiameter = 12;
constexpr double kSunDiameter = 16;

kit::Path circle(kit::Point center, double radius) {
    return kit::Path::ellipse(kit::Rect(center.x - radius, center.y - radius, 2 * radius, 2 * radius));
}

// A square layer rounded at half its side, so it shows as a filled circle once applyTheme() gives
// it a background colour.
void makeDisc(kit::Layer& disc, double diameter) {
    disc.setBounds(kit::Rect(0, 0, diameter, diameter));
    disc.setCornerRadius(diameter / 2);
}

}  // namespace

BrimseyRenderer::BrimseyRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      clockLayer_(kit::Layer::make()),
      secondTrack_(kit::ShapeLayer::make()),
      minuteTrack_(kit::ShapeLayer::make()),
      hourTrack_(kit::ShapeLayer::make()),
      secondDot_(kit::Layer::make()),
      minuteDot_(kit::Layer::make()),
      hourDot_(kit::Layer::make()),
      centerSun_(kit::Layer::make()) {
    layer()->addSublayer(clockLayer_);
    for (const auto& track : {secondTrack_, minuteTrack_, hourTrack_}) {
        track->setFillColor(std::nullopt);
        track->setLineWidth(kTrackWidth);
        clockLayer_->addSublayer(track);
    }
    // The dots lie above the tracks, the sun on top.
    for (const auto& disc : {secondDot_, minuteDot_, hourDot_, centerSun_}) clockLayer_->addSublayer(disc);

    // The first colours come from the theme current at construction; later ones come through
    // themeDidChange().
    applyTheme(currentTheme());
}

void BrimseyRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        const double fp = ClockLayout::footprint(b, kInset);
        // The square is centred in the bounds. center_ and the radii below are in this square's
        // own coordinates, so the footprint, not the view's size, sets the size of the tracks.
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));

        center_ = {fp / 2, fp / 2};
        hourRadius_ = kInset * fp / 2;
        minuteRadius_ = kMinuteShare * hourRadius_;
        secondRadius_ = kSecondShare * hourRadius_;
        secondTrack_->setPath(circle(center_, secondRadius_));
        minuteTrack_->setPath(circle(center_, minuteRadius_));
        hourTrack_->setPath(circle(center_, hourRadius_));

        makeDisc(*secondDot_, kSecondDotDiameter);
        makeDisc(*minuteDot_, kMinuteDotDiameter);
        makeDisc(*hourDot_, kHourDotDiameter);
        makeDisc(*centerSun_, kSunDiameter);
        centerSun_->setPosition(center_);
        // Where the last tick put them, on the new tracks: hosts lay out after
        // the first tick of a frame, and the dots must not wait a frame there.
        placeDots();
    });
}

kit::Point BrimseyRenderer::orbitPosition(kit::Point center, double radius, double fraction) {
    // Fraction 0 gives a = -π/2, so y = center.y + radius, straight up. Fraction 0.25 gives a = 0,
    // so x = center.x + radius, to the right. The angle grows clockwise because sin is subtracted
    // in a y-up space.
    const double a = 2 * std::numbers::pi * fraction - std::numbers::pi / 2;
    return {center.x + radius * std::cos(a), center.y - radius * std::sin(a)};
}

void BrimseyRenderer::tick(kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    // The fractions below add in the smaller units so the dots glide. At 15:15:30.500, the second
    // dot's fraction is 30.5/60 ≈ 0.508, the minute dot's is 15.508/60 ≈ 0.258 and the hour dot's
    // is 3.258/12 ≈ 0.272.
    const double ms = c.nanosecond / 1e6;
    const double hour12 = std::fmod(double(c.hour), 12.0);

    secondFraction_ = (c.second + ms / 1000) / 60;
    minuteFraction_ = (ms / 60000 + (c.minute + c.second / 60.0)) / 60;
    hourFraction_ = (hour12 + c.minute / 60.0 + c.second / 3600.0 + ms / 3600000) / 12;
    // Placed inside withoutActions, as in layout(), so each frame's position is applied as it
    // stands.
    kit::Transaction::withoutActions([&] { placeDots(); });
}

void BrimseyRenderer::placeDots() {
    secondDot_->setPosition(orbitPosition(center_, secondRadius_, secondFraction_));
    minuteDot_->setPosition(orbitPosition(center_, minuteRadius_, minuteFraction_));
    hourDot_->setPosition(orbitPosition(center_, hourRadius_, hourFraction_));
}

void BrimseyRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void BrimseyRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    const kit::Color track = ink.withAlpha(kTrackAlpha);
    withThemeFade([&] {
        for (const auto& t : {secondTrack_, minuteTrack_, hourTrack_}) t->setStrokeColor(track);
        for (const auto& disc : {secondDot_, minuteDot_, hourDot_, centerSun_}) disc->setBackgroundColor(ink);
    });
}

}  // namespace tindrel
