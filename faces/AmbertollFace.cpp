/*
 * Draws the Ambertoll face. The text's glyphs are laid out once around a circle, then placed twice
 * per frame, on two rings whose centres sit on opposite sides of the canvas centre along the hour
 * direction, at the second direction plus each glyph's tau. dial() turns the seconds of the day
 * into hour and second directions, a sweep and a revolution count. The pose, fill and dot
 * functions all read that Dial, so drawInk and inkParts agree on where each shape sits. Each
 * letter is outlined on both rings and filled on one, chosen by comparing the sweep with its order
 * and flipping with the revolution's parity.
 */
#include "faces/AmbertollFace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "faces/BundledFonts.h"
#include "faces/FaceText.h"
#include "kit/foundation/Calendar.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// Read as a loop: the trailing space sits between the period and the first letter when the text
// wraps round.
constexpr std::u32string_view kText = U"AMBERTOLL . ";
constexpr double kFontSize = 112;
// Used instead of the font's own advance for '.', which is drawn as a dot rather than an outline.
constexpr double kPeriodAdvance = 19;
// The text is spread evenly over a circle of radius 157.
constexpr double kCircumference = 986.460093227195;
// Distance from the ring line to the glyph baseline, applied in buildLayout's placing transform.
constexpr double kBaselineDrop = 40.32;

// The dial spans 1080 units of a 940/1080 crop, so u = D / 940.
constexpr double kFixedPointsFraction = 0.8;
// 940 / 1080, so dividing by this and by kCropUnits gives u = D / 940.
constexpr double kCropFraction = 0.8703703703703703;
constexpr double kCropUnits = 1080;

// Each ring's centre sits at the radius at which the ring reaches the canvas centre.
constexpr double kCentreDistanceA = 230;
constexpr double kCentreDistanceB = 212;
// Ring radii away from the bulge. Each ring's bulge is its centre distance minus this (32.68 for
// A, 3.18 for B), so at the facing angle the radius equals the centre distance.
constexpr double kPlainRadiusA = 197.32;
constexpr double kPlainRadiusB = 208.82;
constexpr double kBulgeReach = 120;  // degrees from the meeting point
// Scales the angle inside cos²: at 120 degrees x reaches 90 degrees and the bulge falls to zero,
// meeting the plain radius without a step.
constexpr double kBulgeRate = 0.75;

constexpr double kOutlineWidth = 2.4;
// Width of the thin stroke drawn with each fill in the layered drawing.
constexpr double kFillWidth = 1.0;
constexpr double kDotDiameter = 19;
// Dot radii from each ring's centre, at rest and where the rings meet; periodRadius eases between
// them.
constexpr double kRestA = 187;
constexpr double kMeetA = 210;
constexpr double kRestB = 214;
constexpr double kMeetB = 232;
// The dots move only within this sweep window: outward from 327 to 360, back from 0 to 23.
constexpr double kDotLeaves = 327;  // sweep degrees
constexpr double kDotReturns = 23;
constexpr double kCircleDiameter = 60;
constexpr double kCircleDistance = 213.5;
constexpr double kDiscDiameter = 62;
constexpr double kDiscDistance = 210.4;

double radians(double degrees) {
    return degrees * kPi / 180;
}

kit::Point polar(double radius, double degrees) {
    return {radius * std::cos(radians(degrees)), radius * std::sin(radians(degrees))};
}

kit::Point offset(kit::Point p, kit::Point by) {
    return {p.x + by.x, p.y + by.y};
}

// Into [-180, 180] by whole turns.
double wrapped(double degrees) {
    // fmod keeps the sign, so d lies in (-360, 360) before the corrections; e.g. 350 becomes -10
    // and -200 becomes 160.
    double d = std::fmod(degrees, 360);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// A point at `angle` on a ring around `centre` that bulges by `bulge` toward
// the canvas centre within kBulgeReach of `facing` (the ring's nearest angle to
// the centre). The rotation follows the ring's tangent.
AmbertollFace::Pose ringPose(kit::Point centre, double angle, double facing, double plain, double bulge) {
    const double d = wrapped(angle - facing);
    double r = plain;
    double slope = 0;  // dr per radian of angle
    // Outside the reach the ring is a plain circle: radius `plain`, slope 0.
    if (std::fabs(d) < kBulgeReach) {
        const double x = radians(kBulgeRate * d);
        // At d = 0 this is plain + bulge, the centre distance, so the ring touches the canvas
        // centre; at |d| = 120, cos x = 0 and r = plain.
        r = plain + bulge * std::cos(x) * std::cos(x);
        // The derivative of bulge·cos²(x) with x = 0.75·d in radians.
        slope = -bulge * kBulgeRate * std::sin(2 * x);
    }
    const double c = std::cos(radians(angle));
    const double s = std::sin(radians(angle));
    // The tangent of (r cos θ, r sin θ) is (r'cos θ - r sin θ, r'sin θ + r cos θ); its direction
    // is the letter's rotation.
    return {centre.x + r * c, centre.y + r * s, std::atan2(slope * s + r * c, slope * c - r * s)};
}

// Save and restore keep each letter's translation and rotation from piling onto the next.
void placed(kit::Context& context, const AmbertollFace::Pose& pose, const kit::Path& path,
            kit::PathDrawingMode mode) {
    context.save();
    context.translate(pose.x, pose.y);
    context.rotate(pose.angle);
    context.beginPath();
    context.addPath(path);
    context.drawPath(mode);
    context.restore();
}

kit::Rect circleAround(kit::Point centre, double diameter) {
    return {centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter};
}

}  // namespace

// Builds the shared layout at construction rather than during the first draw.
AmbertollFace::AmbertollFace() {
    (void)glyphs();
}

const std::vector<AmbertollFace::Glyph>& AmbertollFace::glyphs() {
    // A function-local static, built on the first call and shared by every instance and every
    // later call.
    static const std::vector<Glyph> shared = buildLayout(
        kText, FaceText::bundledFont(BundledFonts::PostScriptName::instrumentCond75Bold, kFontSize));
    return shared;
}

std::vector<AmbertollFace::Glyph> AmbertollFace::buildLayout(std::u32string_view text,
                                                             const kit::Font& font) {
    struct Entry {
        char32_t character;
        double advance;
        std::uint32_t glyph;  // 0: nothing to outline
    };
    std::vector<Entry> entries;
    for (char32_t character : text) {
        if (character == U'.') {
            entries.push_back({character, kPeriodAdvance, 0});
            continue;
        }
        const std::uint32_t glyph = font.glyph(character);
        // A character the font lacks takes no room at all.
        if (glyph == 0) continue;
        // A space keeps its advance but gets glyph 0, so it makes no Glyph below.
        entries.push_back({character, font.advance(glyph), character == U' ' ? 0u : glyph});
    }

    std::vector<Glyph> result;
    if (entries.empty()) return result;
    double total = 0;
    for (const Entry& e : entries) total += e.advance;
    // Shares the slack evenly so the widened advances sum exactly to the circumference; it is
    // negative when the text is longer than the circle.
    const double widening = (kCircumference - total) / static_cast<double>(entries.size());

    double periodAngle = 0;
    double p = 0;
    std::vector<double> thetas;
    for (const Entry& e : entries) {
        const double w = e.advance + widening;
        // The slot's centre, in degrees around the circle from where the text starts.
        const double theta = (p + w / 2) / kCircumference * 360;
        p += w;
        if (e.character == U'.') {
            // With several periods the last one sets the zero; with none, tau counts from the
            // text's start.
            periodAngle = theta;
            result.push_back({std::nullopt, std::nullopt, 0, 0, true});
            thetas.push_back(theta);
        } else if (e.glyph != 0) {
            // Flipped for the y-down face frame, centred on its own (unwidened)
            // advance, baseline below the ring line.
            const kit::AffineTransform place{1, 0, 0, -1, -e.advance / 2, kBaselineDrop};
            kit::Path outline = font.glyphPath(e.glyph).transformed(place);
            std::optional<kit::Path> filled = outline.grownBy(kOutlineWidth / 2);
            // An empty grown shape is dropped, and drawInk then strokes and fills the outline
            // instead.
            if (filled->isEmpty()) filled.reset();
            result.push_back({std::move(outline), std::move(filled), 0, 0, false});
            thetas.push_back(theta);
        }
    }
    // Results and thetas were pushed together, so their indices line up.
    for (std::size_t i = 0; i < result.size(); ++i) {
        // The angle from the period, brought into [0, 360) even when negative; e.g. theta 10 with
        // the period at 300 gives 70.
        result[i].tau = std::fmod(std::fmod(thetas[i] - periodAngle, 360) + 360, 360);
        result[i].order = 360 - result[i].tau;
    }
    return result;
}

double AmbertollFace::unit(kit::Size size, FaceContext::Sizing sizing) {
    const double fraction =
        sizing == FaceContext::Sizing::proportional ? presentedFraction : kFixedPointsFraction;
    // E.g. a 1000 by 800 canvas under proportional sizing gives D = 800 × 0.9 = 720 and u = 720 /
    // 940 ≈ 0.766.
    const double diameter = std::min(size.width, size.height) * fraction;
    return diameter / kCropFraction / kCropUnits;
}

AmbertollFace::Dial AmbertollFace::dial(double t) {
    Dial result;
    // At 03:00 (t = 10800) this is 0, along +x.
    result.hour = std::fmod(t / 3600, 12) / 12 * 360 - 90;
    result.second = std::fmod(t, 60) / 60 * 360 - 90;
    // Unwrapped, so that the sweep and the revolution's parity run on through
    // midnight without a jump.
    const double a = 6 * t - t / 120 - 180;
    result.sweep = std::fmod(std::fmod(a, 360) + 360, 360);
    // E.g. t = 30 gives a = -0.25 and revolution -1; t = 31 gives a ≈ 5.74 and revolution 0.
    result.revolution = static_cast<long>(std::floor(a / 360));
    return result;
}

kit::Point AmbertollFace::ringCentreA(const Dial& dial) {
    return polar(kCentreDistanceA, dial.hour);
}

kit::Point AmbertollFace::ringCentreB(const Dial& dial) {
    return polar(kCentreDistanceB, dial.hour + 180);
}

AmbertollFace::Pose AmbertollFace::poseOnRingA(const Dial& dial, double tau) {
    // From ring A's centre, the canvas centre lies at hour + 180, so the bulge faces that way.
    return ringPose(ringCentreA(dial), dial.second + tau, dial.hour + 180, kPlainRadiusA,
                    kCentreDistanceA - kPlainRadiusA);
}

AmbertollFace::Pose AmbertollFace::poseOnRingB(const Dial& dial, double tau) {
    // The mirror image of ring A's angle about the hour axis.
    const double beta = 2 * dial.hour + 180 - dial.second - tau;
    Pose pose = ringPose(ringCentreB(dial), beta, dial.hour, kPlainRadiusB, kCentreDistanceB - kPlainRadiusB);
    pose.angle += kPi;
    return pose;
}

bool AmbertollFace::fillsOnRingA(const Dial& dial, double order) {
    // E.g. order 270 on an even revolution fills on A once the sweep reaches 270. Odd revolutions
    // invert this, so the fill changes ring once per revolution, at sweep = order, and does not
    // jump back at sweep 0.
    const bool pastMeeting = dial.sweep - order >= 0;
    return dial.isOddRevolution() ? !pastMeeting : pastMeeting;
}

double AmbertollFace::periodRadius(double sweep, double rest, double meet) {
    double e = 0;
    if (sweep > kDotLeaves) {
        // e rises from 0 to 1 as the sweep goes from 327 to 360 and falls back over 0 to 23; in
        // between the dot rests.
        e = (sweep - kDotLeaves) / (360 - kDotLeaves);
    } else if (sweep < kDotReturns) {
        e = 1 - sweep / kDotReturns;
    }
    e = std::clamp(e, 0.0, 1.0);
    // Smoothstep, flat at both ends; e.g. sweep 343.5 gives e = 0.5, s = 0.5, and dot A sits at
    // 187 + 23 × 0.5 = 198.5.
    const double s = e * e * (3 - 2 * e);
    return rest + (meet - rest) * s;
}

kit::Point AmbertollFace::periodDotA(const Dial& dial) {
    return offset(ringCentreA(dial), polar(periodRadius(dial.sweep, kRestA, kMeetA), dial.second));
}

kit::Point AmbertollFace::periodDotB(const Dial& dial) {
    // Ring B's mirrored angle with tau 0, as poseOnRingB computes it.
    return offset(ringCentreB(dial),
                  polar(periodRadius(dial.sweep, kRestB, kMeetB), 2 * dial.hour + 180 - dial.second));
}

kit::Rect AmbertollFace::inkBounds(kit::Size size, FaceContext::Sizing sizing, kit::Date date) {
    // Starts null, so no parts gives null.
    kit::Rect all = kit::Rect::null();
    for (const kit::Rect& part : inkParts(size, sizing, date)) all = all.unionWith(part);
    return all;
}

std::vector<kit::Rect> AmbertollFace::inkParts(kit::Size size, FaceContext::Sizing sizing, kit::Date date) {
    const double u = unit(size, sizing);
    // A u of zero, NaN or infinity gives no parts, which inkBounds turns into null.
    if (!(u > 0) || !std::isfinite(u)) return {};
    const kit::DateComponents c = kit::Calendar::current().components(date);
    // The same seconds of day that drawInk uses, so the boxes match the drawn frame.
    const Dial d = dial(c.hour * 3600.0 + c.minute * 60.0 + c.second + c.nanosecond / 1e9);

    // The face's frame: centred, u points a unit, y down.
    const kit::AffineTransform canvas = kit::AffineTransform::scaling(u, -u).concat(
        kit::AffineTransform::translation(size.width / 2, size.height / 2));
    // Round joins reach half the line width past the outline.
    constexpr double reach = kOutlineWidth / 2;
    std::vector<kit::Rect> parts;
    auto around = [&](kit::Point centre, double radius) {
        parts.push_back(canvas.applyToRect({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}));
    };
    for (const Glyph& g : glyphs()) {
        // Periods have no path; they are boxed below as the two dots.
        if (!g.path) continue;
        for (const Pose& pose : {poseOnRingA(d, g.tau), poseOnRingB(d, g.tau)}) {
            // The box of the turned outline: the turned box of the upright
            // one holds up to twice the pixels, all of them redrawn each frame.
            const kit::AffineTransform place = kit::AffineTransform::rotation(pose.angle)
                                                   .concat(kit::AffineTransform::translation(pose.x, pose.y))
                                                   .concat(canvas);
            // The negative inset grows the box; reach is in face units, so it is scaled by u into
            // points.
            parts.push_back(g.path->transformed(place).boundingBox().insetBy(-reach * u, -reach * u));
        }
    }
    // Either dot can be the stroked one, depending on parity, so both get the reach.
    around(periodDotA(d), kDotDiameter / 2 + reach);
    around(periodDotB(d), kDotDiameter / 2 + reach);
    around(polar(kCircleDistance, d.hour), kCircleDiameter / 2 + reach);
    // The disc is only filled, so no stroke reach is added.
    around(polar(kDiscDistance, d.hour + 180), kDiscDiameter / 2);
    // Always two per letter plus four.
    return parts;
}

kit::Color AmbertollFace::backgroundColor(const FaceContext& faceContext) {
    return faceContext.blend([](Theme t) { return t.background(); }).cgColor();
}

void AmbertollFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                         const FaceContext& faceContext) {
    context.setFillColor(backgroundColor(faceContext));
    // The whole canvas is covered before the ink is drawn.
    context.fillRect({0, 0, size.width, size.height});
    drawInk(context, size, date, faceContext);
}

void AmbertollFace::drawInk(kit::Context& context, kit::Size size, kit::Date date,
                            const FaceContext& faceContext) {
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    if (!ClockLayout::isDrawable(size)) return;
    const double u = unit(size, faceContext.sizing);
    // The same guard as inkParts, so a canvas with no parts gets no ink.
    if (!(u > 0) || !std::isfinite(u)) return;

    const kit::DateComponents c = kit::Calendar::current().components(date);
    const Dial d = dial(c.hour * 3600.0 + c.minute * 60.0 + c.second + c.nanosecond / 1e9);
    const bool odd = d.isOddRevolution();

    context.save();
    context.translate(size.width / 2, size.height / 2);
    // Face units to points, y flipped, centred on the canvas; restore undoes this together with
    // the join, colours and width.
    context.scaleBy(u, -u);
    context.setLineJoin(kit::LineJoin::round);
    context.setFillColor(ink);
    context.setStrokeColor(ink);

    const std::vector<Glyph>& list = glyphs();
    context.setLineWidth(kOutlineWidth);
    // Device pixels per face unit; e.g. u = 0.766 with no further scaling gives 0.766, below 0.9,
    // so the layered branch runs.
    const double pixelsPerUnit = std::sqrt(std::fabs(context.ctm().determinant()));
    if (fillsLettersOnce && pixelsPerUnit >= fillsOnceFrom) {
        // One opaque ink: drawn letter by letter rather than all outlines
        // first, the pixels differ by rounding at most.
        for (const Glyph& g : list) {
            if (!g.path) continue;
            const Pose a = poseOnRingA(d, g.tau);
            const Pose b = poseOnRingB(d, g.tau);
            const bool onA = fillsOnRingA(d, g.order);
            // The ring that does not fill gets only the outline.
            placed(context, onA ? b : a, *g.path, kit::PathDrawingMode::stroke);
            if (g.filledPath) {
                placed(context, onA ? a : b, *g.filledPath, kit::PathDrawingMode::fill);
            } else {
                // Without a grown shape the three layers are drawn, and the width is put back for
                // the next letter.
                placed(context, onA ? a : b, *g.path, kit::PathDrawingMode::stroke);
                context.setLineWidth(kFillWidth);
                placed(context, onA ? a : b, *g.path, kit::PathDrawingMode::fillStroke);
                context.setLineWidth(kOutlineWidth);
            }
        }
    } else {
        // All outlines on both rings first, then every fill on top.
        for (const Glyph& g : list) {
            if (!g.path) continue;
            placed(context, poseOnRingA(d, g.tau), *g.path, kit::PathDrawingMode::stroke);
            placed(context, poseOnRingB(d, g.tau), *g.path, kit::PathDrawingMode::stroke);
        }
        context.setLineWidth(kFillWidth);
        for (const Glyph& g : list) {
            if (!g.path) continue;
            const Pose pose = fillsOnRingA(d, g.order) ? poseOnRingA(d, g.tau) : poseOnRingB(d, g.tau);
            placed(context, pose, *g.path, kit::PathDrawingMode::fillStroke);
        }
    }

    // The layered branch leaves the width at kFillWidth; the dot and circle strokes need the
    // outline width.
    context.setLineWidth(kOutlineWidth);
    const kit::Rect dotA = circleAround(periodDotA(d), kDotDiameter);
    const kit::Rect dotB = circleAround(periodDotB(d), kDotDiameter);
    // Which dot is filled flips with each revolution: odd outlines A and fills B, even does the
    // reverse.
    if (odd) {
        context.strokeEllipse(dotA);
        context.fillEllipse(dotB);
    } else {
        context.fillEllipse(dotA);
        context.strokeEllipse(dotB);
    }

    // An outlined circle along the hour direction and a filled disc opposite it.
    context.strokeEllipse(circleAround(polar(kCircleDistance, d.hour), kCircleDiameter));
    context.fillEllipse(circleAround(polar(kDiscDistance, d.hour + 180), kDiscDiameter));
    context.restore();
}

}  // namespace tindrel
