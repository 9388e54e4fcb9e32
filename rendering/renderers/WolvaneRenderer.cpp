#include "rendering/renderers/WolvaneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "kit/foundation/Calendar.h"
#include "kit/graphics/Context.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// Hand lengths as shares of the base length, 0.4 of the short side.
constexpr double kBaseShare = 0.4;
constexpr double kHourLength = 0.65;
constexpr double kMinuteLength = 0.85;
constexpr double kSecondLength = 1.0;
constexpr int kHourComplexity = 5;
constexpr int kMinuteComplexity = 6;
constexpr int kSecondComplexity = 7;

constexpr long kHourPrime = 1000003;
constexpr long kMinutePrime = 10007;
constexpr long kSecondPrime = 31;

// A strong turn (half the draws): bigger steps down in length and width.
constexpr double kStrongTurnChance = 0.5;
constexpr double kStrongLength = 0.6, kStrongLengthSpread = 0.25;
constexpr double kStrongWidth = 0.65, kStrongWidthTop = 0.85;
constexpr double kGentleLength = 0.75, kGentleLengthTop = 0.92;
constexpr double kGentleTurn = 0.2;
constexpr double kGentleWidth = 0.92;

constexpr double kStrokeWidth = 4;
constexpr double kTaper = 0.7;
constexpr double kTipShare = 0.65;
constexpr double kThinnestStart = 0.4, kThinStartHalf = 0.2;
constexpr double kThinnestEnd = 0.3;

// A frame redraws each branch in this many pieces along its length, where it
// was and is: short pieces hug a turned branch closely, and the damage
// region joins those that lie close together.
constexpr int kHourPieces = 8;
constexpr int kMinutePieces = 10;
constexpr int kSecondPieces = 14;
// Pieces that add up to this share of the view cost more to redraw one by
// one than the whole view.
constexpr double kWholeRedrawShare = 0.5;

// The fractional part of sin(x) x 10000: the generator's only source of
// variety, so a seed always gives the same branch.
double random(double x) {
    const double y = std::sin(x) * 10000;
    return y - std::floor(y);
}

double taper(double distance, double length) {
    return std::max(1 - distance / length, 0.0);
}

// Half the width of a segment at its start and at its end.
std::pair<double, double> halfWidths(const WolvaneRenderer::BranchSegment& s, double length) {
    const double t = s.thickness * kStrokeWidth;
    const double ws = t * std::pow(taper(s.startDistance, length), kTaper);
    const double hs = ws < kThinnestStart ? kThinStartHalf : ws * 0.5;
    const double we = std::max(t * std::pow(taper(s.endDistance, length), kTaper) * kTipShare, kThinnestEnd);
    return {hs, we * 0.5};
}

void drawSegment(kit::Context& context, const WolvaneRenderer::BranchSegment& s, double length) {
    const auto [hs, he] = halfWidths(s, length);

    const double q = std::atan2(s.y2 - s.y1, s.x2 - s.x1) + kPi / 2;
    const double nx = std::cos(q), ny = std::sin(q);
    context.beginPath();
    context.moveTo({s.x1 + hs * nx, s.y1 + hs * ny});
    context.lineTo({s.x2 + he * nx, s.y2 + he * ny});
    context.lineTo({s.x2 - he * nx, s.y2 - he * ny});
    context.lineTo({s.x1 - hs * nx, s.y1 - hs * ny});
    context.closePath();
    context.fillPath(kit::FillRule::winding);
    // Round joints.
    context.fillEllipse(kit::Rect(s.x1 - hs, s.y1 - hs, 2 * hs, 2 * hs));
    context.fillEllipse(kit::Rect(s.x2 - he, s.y2 - he, 2 * he, 2 * he));
}

// The hands' turn for the calendar fields of a moment.
WolvaneRenderer::HandAngles anglesOf(const kit::DateComponents& c) {
    const double hour = c.hour, minute = c.minute, second = c.second;
    const double ms = c.nanosecond / 1e6;
    const double degrees = kPi / 180;
    return {
        (std::fmod(hour, 12) * 30 + 0.5 * minute + (1.0 / 120) * second + 8.333333333333334e-06 * ms) *
            degrees,
        (0.1 * second + minute * 6 + 0.0001 * ms) * degrees,
        (ms * 0.006 + second * 6) * degrees,
    };
}

}  // namespace

WolvaneRenderer::WolvaneRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
    angles_ = handAngles(currentDate_);
}

// --- branches ----------------------------------------------------------------------

std::vector<WolvaneRenderer::BranchSegment> WolvaneRenderer::generateBranch(double seed, double length,
                                                                            int complexity) {
    std::vector<BranchSegment> branch;
    double n = seed, l = length, t = -kPi / 2, w = 1;
    int k = complexity;
    if (k <= 0 || !(l >= 1)) return branch;
    double px = 0, py = 0;
    for (;;) {
        const double ex = px + l * std::cos(t), ey = py + l * std::sin(t);
        branch.push_back({px, py, ex, ey, w, std::hypot(px, py), std::hypot(ex, ey), k});

        const double u1 = random(n), u2 = random(n + 1);
        double lengthFactor, turn, widthFactor;
        if (u1 > kStrongTurnChance) {
            const double u3 = random(n + 2), u4 = random(n + 3);
            lengthFactor = kStrongLength + kStrongLengthSpread * u3;
            turn = u2 - 0.5;
            widthFactor = kStrongWidth + (kStrongWidthTop - kStrongWidth) * u4;
            n += 4;
        } else {
            const double u3 = random(n + 2);
            lengthFactor = kGentleLength + (kGentleLengthTop - kGentleLength) * u3;
            turn = kGentleTurn * u2 - kGentleTurn / 2;
            widthFactor = kGentleWidth;
            n += 3;
        }

        if (k < 2) break;
        w *= widthFactor;
        k -= 1;
        l *= lengthFactor;
        t += turn;
        px = ex;
        py = ey;
        if (l < 1) break;
    }
    return branch;
}

long WolvaneRenderer::hourSeed(int hour) {
    return hour * kHourPrime + 1;
}

long WolvaneRenderer::minuteSeed(int hour, int minute) {
    return (hour * 60L + minute) * kMinutePrime + 2;
}

long WolvaneRenderer::secondSeed(int hour, int minute, int second) {
    return ((hour * 60L + minute) * 60 + second) * kSecondPrime + 3;
}

// --- layout ------------------------------------------------------------------------

void WolvaneRenderer::layout() {
    // New lengths follow at the next tick.
    DisplayLinkView::layout();
    setNeedsDisplay(bounds());
}

// --- tick --------------------------------------------------------------------------

void WolvaneRenderer::tick(kit::Date date) {
    currentDate_ = date;
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const kit::Size size = bounds().size;
    const double base = std::min(size.height, size.width) * kBaseShare;
    if (base != lastBaseLength_ || std::isnan(base) || std::isnan(lastBaseLength_)) {
        lastBaseLength_ = base;
        lastSeedHour_ = lastSeedMinute_ = lastSeedSecond_ = -1;
    }

    if (const long seed = hourSeed(c.hour); seed != lastSeedHour_) {
        hourBranches_ = generateBranch(double(seed), kHourLength * base, kHourComplexity);
        lastSeedHour_ = seed;
    }
    if (const long seed = minuteSeed(c.hour, c.minute); seed != lastSeedMinute_) {
        minuteBranches_ = generateBranch(double(seed), kMinuteLength * base, kMinuteComplexity);
        lastSeedMinute_ = seed;
    }
    if (const long seed = secondSeed(c.hour, c.minute, c.second); seed != lastSeedSecond_) {
        secondBranches_ = generateBranch(double(seed), kSecondLength * base, kSecondComplexity);
        lastSeedSecond_ = seed;
    }
    angles_ = anglesOf(c);

    // Only the branches move, each a little every frame: each piece of
    // each branch is redrawn where it was and is, and what lies between
    // them is kept.
    inkPieces(ink_);
    const bool paired = !lastInk_.empty() && lastInk_.size() == ink_.size();
    parts_.clear();
    for (std::size_t i = 0; paired && i < ink_.size(); ++i) parts_.push_back(lastInk_[i].unionWith(ink_[i]));
    std::swap(lastInk_, ink_);
    // Pieces that add up to much of a small view redraw it whole. That they
    // reach all over a view says nothing: the branches run on past its
    // edges, on a full screen often on every side.
    const kit::Rect b = bounds();
    double area = 0;
    for (const kit::Rect& part : parts_)
        if (const kit::Rect inside = part.intersection(b); !inside.isNull())
            area += inside.width() * inside.height();
    if (parts_.empty() || area >= kWholeRedrawShare * b.width() * b.height())
        setNeedsDisplay(bounds());
    else
        setNeedsDisplay(parts_);
}

// --- theme -------------------------------------------------------------------------

void WolvaneRenderer::themeDidChange(Theme theme) {
    // The drawing itself switches greys at once: it reads currentTheme().
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

// --- drawing -----------------------------------------------------------------------

WolvaneRenderer::HandAngles WolvaneRenderer::handAngles(kit::Date date) {
    return anglesOf(kit::Calendar::current().components(date));
}

std::array<WolvaneRenderer::PlacedBranch, 3> WolvaneRenderer::placedBranches() const {
    const kit::Rect b = bounds();
    const double base = std::min(b.height(), b.width()) * kBaseShare;
    return {{
        {hourBranches_, kHourLength * base, angles_.hour},
        {minuteBranches_, kMinuteLength * base, angles_.minute},
        {secondBranches_, kSecondLength * base, angles_.second},
    }};
}

void WolvaneRenderer::inkPieces(Pieces& pieces) const {
    const kit::Rect b = bounds();
    constexpr std::array<int, 3> pieceCounts{kHourPieces, kMinutePieces, kSecondPieces};
    const std::array<PlacedBranch, 3> branches = placedBranches();
    pieces.clear();
    for (std::size_t h = 0; h < branches.size(); ++h) {
        const PlacedBranch& branch = branches[h];
        if (branch.segments.empty() || !(branch.length > 0)) continue;
        // As drawn: about the centre, y down, turned clockwise on screen.
        const double c = std::cos(branch.angle), s = std::sin(branch.angle);
        const auto place = [&](double x, double y) {
            return kit::Point{b.midX() + x * c - y * s, b.midY() - (x * s + y * c)};
        };
        double total = 0;
        for (const BranchSegment& segment : branch.segments)
            total += std::hypot(segment.x2 - segment.x1, segment.y2 - segment.y1);
        // Equal stretches of the branch's length; a segment's ink lies within
        // its larger half-width of its centre line, joints and all.
        const int count = pieceCounts[h];
        static_assert(kHourPieces <= kSecondPieces && kMinutePieces <= kSecondPieces);
        std::array<kit::Rect, kSecondPieces> boxes;
        boxes.fill(kit::Rect::null());
        const auto add = [&](int piece, kit::Point at, double reach) {
            kit::Rect& box = boxes[static_cast<std::size_t>(std::clamp(piece, 0, count - 1))];
            box = box.unionWith(kit::Rect(at.x - reach, at.y - reach, 2 * reach, 2 * reach));
        };
        const double stretch = total / count;
        double along = 0;
        for (const BranchSegment& segment : branch.segments) {
            const auto [hs, he] = halfWidths(segment, branch.length);
            const double reach = std::max(hs, he);
            const double length = std::hypot(segment.x2 - segment.x1, segment.y2 - segment.y1);
            const auto at = [&](double t) {
                return place(segment.x1 + t * (segment.x2 - segment.x1),
                             segment.y1 + t * (segment.y2 - segment.y1));
            };
            const int first = stretch > 0 ? static_cast<int>(std::floor(along / stretch)) : 0;
            const int last = stretch > 0 ? static_cast<int>(std::floor((along + length) / stretch)) : 0;
            add(first, at(0), reach);
            // Where the segment passes from one stretch to the next, both hold it.
            for (int piece = first + 1; piece <= std::min(last, count - 1); ++piece) {
                const kit::Point cut = at((piece * stretch - along) / length);
                add(piece - 1, cut, reach);
                add(piece, cut, reach);
            }
            add(last, at(1), reach);
            along += length;
        }
        for (const kit::Rect& box : std::span(boxes).first(static_cast<std::size_t>(count))) {
            // On whole device pixels with one to spare for antialiasing: the
            // branches then lie wholly inside the pieces.
            const bool finite = !box.isNull() && std::isfinite(box.width()) && std::isfinite(box.height());
            pieces.push_back(finite ? onWholePixels(box) : b);
        }
    }
}

void WolvaneRenderer::draw(kit::Context& context, const kit::Rect&) {
    context.setShouldAntialias(true);
    const kit::Rect b = bounds();
    context.setFillColor(currentTheme().background().cgColor());
    // The branches lie inside the pieces redrawn, and the picture between
    // those is kept: the background goes only under them.
    const std::vector<kit::Rect>& parts = partsBeingDrawn();
    if (parts.empty()) context.fillRect(b);
    for (const kit::Rect& part : parts) context.fillRect(part);

    context.setFillColor(currentTheme().foreground().cgColor());
    for (const PlacedBranch& branch : placedBranches()) {
        if (branch.segments.empty() || !(branch.length > 0)) continue;
        context.save();
        context.translate(b.midX(), b.midY());
        // y down, so a positive turn is clockwise on screen.
        context.scaleBy(1, -1);
        context.rotate(branch.angle);
        for (const BranchSegment& s : branch.segments) drawSegment(context, s, branch.length);
        context.restore();
    }
}

}  // namespace tindrel
