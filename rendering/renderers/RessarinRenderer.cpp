#include "rendering/renderers/RessarinRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/FlatMaskFill.h"
#include "kit/text/TextLine.h"
#include "kit/views/ViewHost.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;

// Grid spacing in points at backing scale 1; it grows with the scale.
constexpr double kSpacing = 30;
// A view without a window is laid out for a 2x screen.
constexpr double kWindowlessScale = 2;
// Room beyond the grid's estimate, as the grid is reserved ahead of building.
constexpr std::size_t kSpareNeedles = 16;

// Magnets, in the order hour, minute, second: distance from the centre as a
// share of half the short side, pull, and the radius kept clear of needles.
// All in points, whatever the view's size.
struct MagnetSpec {
    double distance;
    double strength;
    double clearRadius;
    double fontSize;
};
constexpr std::array<MagnetSpec, 3> kMagnets{{
    {0.92, 240, 38, 32},
    {0.68, 110, 32, 24},
    {0.42, 45, 28, 20},
}};
constexpr double kPolarity = -1;
// The share of the view that the needles and labels a frame changes may
// cover and still go to the host part by part.
constexpr double kPartsShare = 0.2;
// A magnet closer than this to a needle does not pull it.
constexpr double kDeadZone = 1;
constexpr double kFalloff = 0.01;

constexpr double kNeedleHalfLength = 9;
constexpr double kNeedleHalfWidth = 1.8;
// How far a needle's tip and corners lie from its grid point.
const double kNeedleReach = std::hypot(kNeedleHalfLength, kNeedleHalfWidth);

// The day greys, whatever the theme, and black needles.
const kit::Color kBackground = Theme(Theme::day).background().cgColor();
const kit::Color kLabelInk = Theme(Theme::day).foreground().cgColor();
constexpr kit::Color kNeedleInk = kit::Color::black();

// Needle masks kept at most, in bytes of packed masks and of each one's
// share of the table: a screen of needles at any moment of the day uses a
// few tens of thousands.
constexpr std::size_t kMaskCacheBytes = 12 << 20;
constexpr std::size_t kMaskOverheadBytes = 64;
// Slots of the mask table when the first mask is made.
constexpr std::size_t kFirstMaskSlots = 1024;
// Needles are stamped below this many device pixels per point. Above it a
// needle has so many more ways to lie on the pixel grid that its masks are
// seldom found again within seconds, and making them costs more than the
// fills they save.
constexpr double kLargestStampingScale = 1.5;

// Set in a box centred on the magnet, its first baseline one ascent below
// the box's top.
kit::Point labelOrigin(const kit::TextLine& line, const RessarinRenderer::Magnet& magnet) {
    const double h = line.ascent() + line.descent() + line.leading();
    return {magnet.x - line.width() / 2, magnet.y + h / 2 - line.ascent()};
}

// The offsets of a needle's corners are small and alike: mixed, so that
// they spread over the table.
std::size_t maskHash(std::uint64_t low, std::uint64_t high) {
    std::uint64_t h = low * 0x9e3779b97f4a7c15u ^ high * 0xc2b2ae3d27d4eb4fu;
    h ^= h >> 31;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 29;
    return std::size_t(h);
}

kit::Rect inkOf(const kit::TextLine& line, kit::Point origin) {
    const kit::Rect glyphs = line.imageBounds();
    return glyphs.isEmpty() ? kit::Rect::null() : glyphs.offsetBy(origin.x, origin.y);
}

// Whether `r` meets any of the labels' rects, last drawn or to be drawn.
bool meetsLabels(const kit::Rect& r, const std::array<kit::Rect, 3>& last,
                 const std::array<kit::Rect, 3>& next) {
    for (const std::array<kit::Rect, 3>* rects : {&last, &next})
        for (const kit::Rect& label : *rects)
            if (!label.isNull() && label.intersects(r)) return true;
    return false;
}

bool covers(const kit::Rect& outer, const kit::Rect& inner) {
    return !outer.isNull() && !inner.isNull() && outer.minX() <= inner.minX() &&
           outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

}  // namespace

RessarinRenderer::RessarinRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)) {
    currentDate_ = this->timeProvider()->wallTime(mediaNow());
}

// --- layout ------------------------------------------------------------------------

void RessarinRenderer::layout() {
    DisplayLinkView::layout();
    regenerateParticlesIfNeeded();
    setNeedsDisplay(bounds());
}

void RessarinRenderer::regenerateParticlesIfNeeded() {
    const kit::Size size = bounds().size;
    if (!(size.width > 0) || !(size.height > 0)) return;
    if (size == lastGridSize_ && !particles_.empty()) return;

    // Only a change of size rebuilds: a move to a screen of another scale
    // keeps the grid it has.
    const std::shared_ptr<kit::ViewHost> host = window();
    const double gridScale = host ? std::max(std::round(backingScaleFactor()), 1.0) : kWindowlessScale;
    double g = kSpacing * gridScale;
    // A host keeps a picture of a window larger than its pixel budget at
    // fewer pixels and stretches it over the window. The grid is held to the
    // same budget, one needle to a square of the spacing, so that what the
    // renderer keeps and computes every frame does not grow with a window
    // that the picture does not grow with.
    if (host) g = std::max(g, kSpacing * std::sqrt(size.width * size.height / double(host->pixelBudget())));

    std::vector<Particle> grid;
    const double columns = std::ceil(size.width / g), rows = std::ceil(size.height / g);
    if (std::isfinite(columns * rows)) grid.reserve(std::size_t(columns * rows) + kSpareNeedles);
    for (double x = g / 2; x < size.width; x += g)
        for (double y = g / 2; y < size.height; y += g) grid.push_back({x, y, 0, false});
    particles_ = std::move(grid);
    lastGridSize_ = size;
    gridSpacing_ = g;
    // Nothing drawn so far was drawn for this grid.
    needleInk_.clear();
    plan_.valid = false;
}

bool RessarinRenderer::squaresApart(double scale) const {
    // A square reaches a needle's length and a pixel beyond it on every
    // side, and up to a pixel more where it is rounded out to whole pixels.
    return gridSpacing_ * scale >= 2 * kNeedleReach * scale + 4;
}

std::size_t RessarinRenderer::stateBytes() const {
    return particles_.capacity() * sizeof(Particle) + needleInk_.capacity() * sizeof(NeedleInk) +
           footprints_.capacity() * sizeof(Footprint) + squares_.capacity() * sizeof(kit::Rect) +
           triangles_.capacity() * sizeof(Triangle) + plan_.moved.capacity() * sizeof(Triangle) +
           damage_.capacity() * sizeof(kit::Rect) + maskSlots_.capacity() * sizeof(MaskSlot) +
           masks_.byteCount();
}

// --- tick --------------------------------------------------------------------------

void RessarinRenderer::tick(kit::Date date) {
    currentDate_ = date;
    damageWhatChanges();
}

bool RessarinRenderer::keepsLastPicture() const {
    // Parts that reach a side of the view that is no whole number of pixels
    // would be cleared, not kept.
    const double scale = backingScaleFactor();
    return draws_ > 0 && needleInk_.size() == particles_.size() && drawnBounds_ == bounds() &&
           drawnScale_ == scale && onWholePixels(bounds(), 0) == bounds() && squaresApart(scale);
}

void RessarinRenderer::damageWhatChanges() {
    regenerateParticlesIfNeeded();
    if (!keepsLastPicture()) {
        setNeedsDisplay(inkArea());
        return;
    }
    // The next draw comes at the same bounds and scale, so under the same
    // transform as the last.
    planFrame(inkTransform_);
    const std::vector<kit::Rect>& squares = needleSquares(inkTransform_);
    damage_.clear();
    // Needles that move next to each other up a column go as one part: the
    // gap between their squares is kept as it is all the same, and fewer
    // parts cost the host less to gather and send.
    for (std::size_t k = 0; k < plan_.moved.size(); ++k) {
        const std::size_t i = plan_.moved[k].needle;
        if (k > 0 && plan_.moved[k - 1].needle + 1 == i && particles_[i].x == particles_[i - 1].x)
            damage_.back() = damage_.back().unionWith(squares[i]);
        else
            damage_.push_back(squares[i]);
    }
    if (plan_.labelsChange) {
        const std::array<kit::Rect, 3>&lastRects = lastLabelRects_, &nextRects = plan_.labelRects;
        for (const std::array<kit::Rect, 3>* rects : {&lastRects, &nextRects})
            for (const kit::Rect& label : *rects)
                if (!label.isNull()) damage_.push_back(label);
        // The needles under them are painted again whole.
        kit::Rect labelArea = kit::Rect::null();
        for (const std::array<kit::Rect, 3>* rects : {&lastRects, &nextRects})
            for (const kit::Rect& label : *rects) labelArea = labelArea.unionWith(label);
        std::size_t moved = 0;
        for (std::size_t i = 0; !labelArea.isNull() && i < squares.size(); ++i) {
            if (!labelArea.intersects(squares[i])) continue;
            while (moved < plan_.moved.size() && plan_.moved[moved].needle < i) ++moved;
            if (moved < plan_.moved.size() && plan_.moved[moved].needle == i) continue;
            if (meetsLabels(squares[i], lastLabelRects_, plan_.labelRects)) damage_.push_back(squares[i]);
        }
    }
    if (damage_.empty()) return;
    // Parts that add up to much of the view cost the host more to gather
    // and send one by one than the pixels they spare: then the rect around
    // them goes, which the frame still paints only where needles moved.
    double area = 0;
    kit::Rect around = kit::Rect::null();
    for (const kit::Rect& part : damage_) {
        area += part.width() * part.height();
        around = around.unionWith(part);
    }
    if (area >= kPartsShare * bounds().width() * bounds().height())
        setNeedsDisplay(around);
    else
        setNeedsDisplay(damage_);
}

// --- theme -------------------------------------------------------------------------

void RessarinRenderer::themeDidChange(Theme theme) {
    // The drawing covers the layer in day greys, so this change never shows.
    DisplayLinkView::themeDidChange(theme);
    setNeedsDisplay(bounds());
}

// --- drawing -----------------------------------------------------------------------

std::array<RessarinRenderer::Magnet, 3> RessarinRenderer::magnets(kit::Size size, kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const double hour = c.hour % 12, minute = c.minute, second = c.second;
    const double ms = c.nanosecond / 1e6;
    const std::array<double, 3> fractions{
        (hour + minute / 60 + second / 3600 + ms / 3600000) / 12,
        (minute + second / 60 + ms / 60000) / 60,
        (second + ms / 1000) / 60,
    };
    const kit::Point centre{size.width / 2, size.height / 2};
    const double radius = std::min(size.width, size.height) / 2;
    std::array<Magnet, 3> result;
    for (std::size_t i = 0; i < 3; ++i) {
        const double theta = 2 * kPi * fractions[i] - kPi / 2;
        const double r = kMagnets[i].distance * radius;
        result[i] = {centre.x + r * std::cos(theta), centre.y - r * std::sin(theta), kMagnets[i].strength,
                     kPolarity, kMagnets[i].clearRadius};
    }
    return result;
}

std::array<std::string, 3> RessarinRenderer::labels(kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const int hour = c.hour % 12;
    char minute[8], second[8];
    std::snprintf(minute, sizeof minute, "%02d", c.minute);
    std::snprintf(second, sizeof second, "%02d", c.second);
    return {std::to_string(hour == 0 ? 12 : hour), minute, second};
}

double RessarinRenderer::needleAngle(kit::Point p, const std::array<Magnet, 3>& magnets) {
    return needleField(p, magnets).angle;
}

bool RessarinRenderer::isCleared(kit::Point p, const std::array<Magnet, 3>& magnets) {
    return needleField(p, magnets).cleared;
}

RessarinRenderer::NeedleField RessarinRenderer::needleField(kit::Point p,
                                                            const std::array<Magnet, 3>& magnets) {
    // One distance to each magnet serves both the pull and the clear zone.
    double vx = 0, vy = 0;
    bool cleared = false;
    for (const Magnet& m : magnets) {
        const double dx = p.x - m.x, dy = p.y - m.y;
        const double d = std::hypot(dx, dy);
        cleared |= d < m.clearRadius;
        if (!(d > kDeadZone)) continue;
        const double pull = m.polarity * m.strength / (kFalloff * d * d);
        vx += pull * dx / d;
        vy += pull * dy / d;
    }
    return {vx == 0 && vy == 0 ? 0 : std::atan2(vy, vx), cleared};
}

const kit::Font& RessarinRenderer::labelFont(int index) {
    std::optional<kit::Font>& font = labelFonts_[index];
    if (!font) {
        const double size = kMagnets[index].fontSize;
        font = kit::Font::named("SF Mono Bold", size);
        if (!font) font = kit::Font::named("Menlo-Bold", size);
        if (!font) font = kit::Font::monospacedSystem(size, kit::FontWeight::bold);
    }
    return *font;
}

const kit::TextLine& RessarinRenderer::labelLine(int index, const std::string& text) {
    std::optional<kit::TextLine>& line = labelLines_[index];
    if (!line || labelTexts_[index] != text) {
        line.emplace(text, labelFont(index), kLabelInk);
        labelTexts_[index] = text;
    }
    return *line;
}

kit::Rect RessarinRenderer::inkArea() {
    regenerateParticlesIfNeeded();
    const kit::Size size = bounds().size;
    if (!(size.width > 0) || !(size.height > 0)) return bounds();
    // The grid runs up each column from the bottom, left column first: its
    // first and last needles stand at opposite corners.
    kit::Rect ink = kit::Rect::null();
    if (!particles_.empty()) {
        const Particle &first = particles_.front(), &last = particles_.back();
        ink = kit::Rect(first.x - kNeedleReach, first.y - kNeedleReach, last.x - first.x + 2 * kNeedleReach,
                        last.y - first.y + 2 * kNeedleReach);
    }
    const std::array<Magnet, 3> field = magnets(size, currentDate_);
    const std::array<std::string, 3> texts = labels(currentDate_);
    kit::Rect labelInk = kit::Rect::null();
    for (int i = 0; i < 3; ++i) {
        const kit::TextLine& line = labelLine(i, texts[i]);
        labelInk = labelInk.unionWith(inkOf(line, labelOrigin(line, field[i])));
    }
    if (!ink.isNull()) ink = onWholePixels(ink);
    if (!labelInk.isNull()) ink = ink.unionWith(onWholePixels(labelInk));
    // Where the labels were last drawn, which may lie beyond the needles.
    ink = ink.unionWith(lastLabels_);
    return ink.isNull() ? bounds() : ink;
}

RessarinRenderer::NeedleInk RessarinRenderer::needleInk(const kit::AffineTransform& ctm,
                                                        const std::array<kit::Point, 3>& corners) {
    // Cairo rounds each corner to 1/256 of a device pixel; one that lies
    // within a hair of a rounding boundary may fall either way, so such a
    // needle is undecided, filled rather than stamped. Cairo's sums differ
    // from these by a few units in the last place, a tiny fraction of the
    // hair; a wider one only sent more needles to be filled one by one.
    constexpr double kGrid = 256, kHair = 1.0 / 4096;
    // Beyond this a double holds no fractions, and no device pixel lies.
    constexpr double kLargest = 0x1p52;
    NeedleInk ink;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const kit::Point device = ctm.apply(corners[i]);
        const std::array<double, 2> fixed{device.x * kGrid, device.y * kGrid};
        for (std::size_t j = 0; j < 2; ++j) {
            const double v = fixed[j], whole = std::floor(v), part = v - whole;
            if (!(std::fabs(v) < kLargest) || std::fabs(part - 0.5) < kHair)
                return {NeedleInk::State::undecided};
            // Clear of a half, to the nearest as llround would.
            ink.corners[2 * i + j] = (long long)whole + (part > 0.5);
        }
    }
    ink.state = NeedleInk::State::shown;
    return ink;
}

RessarinRenderer::StampedNeedle RessarinRenderer::needleMask(const NeedleInk& ink) {
    // Cairo fills on a grid of whole pixels: a needle whose corners lie
    // alike about a whole pixel has the coverage of any other such needle,
    // so masks are kept by the corners' offsets from the tip's pixel.
    const long long dx = ink.corners[0] >> 8, dy = ink.corners[1] >> 8;
    std::array<long long, 6> offsets;
    MaskKey key;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = ink.corners[i] - (i % 2 ? dy : dx) * 256;
        // A needle is a few pixels long: sixteen bits hold any offset of
        // one, and a needle too large for them is filled instead.
        if (offsets[i] < INT16_MIN || offsets[i] > INT16_MAX) return {std::nullopt, 0, 0};
        (i < 4 ? key.low : key.high) |= std::uint64_t(std::uint16_t(offsets[i])) << (16 * (i % 4));
    }
    if (maskCount_ * 2 >= maskSlots_.size()) {
        // Half full at most, so that a search ends within a few slots.
        std::size_t slots = std::max<std::size_t>(maskSlots_.size(), kFirstMaskSlots);
        while (maskCount_ * 2 >= slots) slots *= 2;
        std::vector<MaskSlot> table(slots);
        for (const MaskSlot& slot : maskSlots_)
            if (slot.mask) {
                std::size_t at = maskHash(slot.key.low, slot.key.high) & (slots - 1);
                while (table[at].mask) at = (at + 1) & (slots - 1);
                table[at] = slot;
            }
        maskSlots_ = std::move(table);
    }
    std::size_t at = maskHash(key.low, key.high) & (maskSlots_.size() - 1);
    while (maskSlots_[at].mask && !(maskSlots_[at].key == key)) at = (at + 1) & (maskSlots_.size() - 1);
    if (!maskSlots_[at].mask) {
        kit::Path path;
        path.moveTo({offsets[0] / 256.0, offsets[1] / 256.0});
        path.lineTo({offsets[2] / 256.0, offsets[3] / 256.0});
        path.lineTo({offsets[4] / 256.0, offsets[5] / 256.0});
        path.closeSubpath();
        const std::optional<kit::PackedMasks::Handle> mask =
            masks_.add(kit::CoverageMask::ofDevicePath(path));
        if (!mask) return {std::nullopt, 0, 0};
        ++maskCount_;
        maskSlots_[at] = {key, *mask + 1};
    }
    return {maskSlots_[at].mask - 1, int(dx), int(dy)};
}

const std::vector<kit::Rect>& RessarinRenderer::needleSquares(const kit::AffineTransform& ctm) {
    const double scale = backingScaleFactor();
    if (squares_.size() != particles_.size() || !(squaresTransform_ == ctm) ||
        !(squaresSize_ == lastGridSize_) || squaresScale_ != scale) {
        squares_.clear();
        squares_.reserve(particles_.size());
        for (const Particle& needle : particles_)
            squares_.push_back(onWholePixels(kit::Rect(needle.x - kNeedleReach, needle.y - kNeedleReach,
                                                       2 * kNeedleReach, 2 * kNeedleReach)));
        squaresTransform_ = ctm;
        squaresSize_ = lastGridSize_;
        squaresScale_ = scale;
    }
    return squares_;
}

RessarinRenderer::Triangle RessarinRenderer::needleTriangle(std::size_t index,
                                                            const kit::AffineTransform& ctm) const {
    const Particle& needle = particles_[index];
    Triangle triangle;
    triangle.needle = index;
    if (needle.hidden) {
        triangle.ink.state = NeedleInk::State::hidden;
        return triangle;
    }
    const kit::Point p{needle.x, needle.y};
    const double dx = std::cos(needle.angle), dy = std::sin(needle.angle);
    const kit::Point tail{p.x - kNeedleHalfLength * dx, p.y - kNeedleHalfLength * dy};
    triangle.corners = {kit::Point{p.x + kNeedleHalfLength * dx, p.y + kNeedleHalfLength * dy},
                        kit::Point{tail.x - kNeedleHalfWidth * dy, tail.y + kNeedleHalfWidth * dx},
                        kit::Point{tail.x + kNeedleHalfWidth * dy, tail.y - kNeedleHalfWidth * dx}};
    triangle.ink = needleInk(ctm, triangle.corners);
    if (triangle.ink.state == NeedleInk::State::undecided) triangle.ink.angle = needle.angle;
    return triangle;
}

void RessarinRenderer::planFrame(const kit::AffineTransform& ctm) {
    const std::array<Magnet, 3> field = magnets(bounds().size, currentDate_);
    plan_.moved.clear();
    // A needle's corners on the pixel grid decide its pixels: one whose
    // corners land where the last draw left them is left be.
    const bool compared = needleInk_.size() == particles_.size();
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& needle = particles_[i];
        const NeedleField pull = needleField({needle.x, needle.y}, field);
        needle.angle = pull.angle;
        needle.hidden = pull.cleared;
        const Triangle triangle = needleTriangle(i, ctm);
        if (compared && triangle.ink.state != NeedleInk::State::unknown && triangle.ink == needleInk_[i])
            continue;
        plan_.moved.push_back(triangle);
    }

    plan_.texts = labels(currentDate_);
    bool change = !labelsDrawn_;
    for (int i = 0; i < 3; ++i) {
        const kit::TextLine& line = labelLine(i, plan_.texts[i]);
        plan_.origins[i] = labelOrigin(line, field[i]);
        const kit::Rect ink = inkOf(line, plan_.origins[i]);
        plan_.labelRects[i] = ink.isNull() ? ink : onWholePixels(ink);
        change = change || plan_.texts[i] != drawnTexts_[i] || !(plan_.origins[i] == drawnOrigins_[i]);
    }
    // A needle painted again over a label's edge would leave it cut: the
    // label is painted again after it.
    if (!change) {
        const std::vector<kit::Rect>& squares = needleSquares(ctm);
        for (const Triangle& triangle : plan_.moved)
            if (meetsLabels(squares[triangle.needle], lastLabelRects_, plan_.labelRects)) {
                change = true;
                break;
            }
    }
    plan_.labelsChange = change;
    plan_.date = currentDate_;
    plan_.ctm = ctm;
    plan_.afterDraw = draws_;
    plan_.valid = true;
}

void RessarinRenderer::draw(kit::Context& context, const kit::Rect& dirty) {
    regenerateParticlesIfNeeded();
    const kit::Size size = bounds().size;
    const kit::Rect whole(0, 0, size.width, size.height);
    const kit::AffineTransform ctm = context.ctm();
    // Parts asked for alone: the pixels between them must stay as they are.
    const std::vector<kit::Rect>& parts = partsBeingDrawn();
    auto onPixels = [&](const kit::Rect& r) { return onWholePixels(r, 0) == r; };
    // A partial frame is drawn over the last picture, which the view keeps
    // in place where the frame is on whole pixels: there only what changed
    // needs painting. Anything else (a first or whole frame, a new grid or
    // transform) paints all of it.
    const bool keeps = !context.isCTMSingular() && ctm == inkTransform_ &&
                       needleInk_.size() == particles_.size() && squaresApart(backingScaleFactor());
    const bool overLastPicture = keeps && (parts.empty() ? !covers(dirty, whole) && onPixels(dirty)
                                                         : std::all_of(parts.begin(), parts.end(), onPixels));
    if (!parts.empty() && !overLastPicture) {
        // All of it, but inside the parts alone.
        std::vector<kit::Rect> device;
        for (const kit::Rect& part : parts) device.push_back(ctm.applyToRect(part));
        context.clipToDeviceRects(device);
    }
    // Whether a square was painted whole, so that what is noted of its
    // needle is what the picture holds.
    auto paintedWhole = [&](const kit::Rect& square) {
        if (parts.empty()) return covers(dirty, square);
        return std::any_of(parts.begin(), parts.end(),
                           [&](const kit::Rect& part) { return covers(part, square); });
    };
    auto painted = [&](const kit::Rect& square) {
        if (parts.empty()) return dirty.intersects(square);
        return std::any_of(parts.begin(), parts.end(),
                           [&](const kit::Rect& part) { return part.intersects(square); });
    };
    context.setFillColor(kBackground);
    if (!overLastPicture) context.fillRect(whole);
    // What the tick found, unless the picture or the moment moved on since.
    const bool planned =
        plan_.valid && plan_.afterDraw == draws_ && plan_.date == currentDate_ && plan_.ctm == ctm;
    if (!planned && size.width > 0 && size.height > 0) planFrame(ctm);
    ++draws_;
    needleInk_.resize(particles_.size());
    footprints_.resize(particles_.size());
    inkTransform_ = ctm;
    drawnBounds_ = bounds();
    drawnScale_ = backingScaleFactor();
    if (!(size.width > 0) || !(size.height > 0)) return;

    // Where labels were and will be, the background is painted again: a
    // label drawn over itself would darken its edges.
    const bool paintLabels = !overLastPicture || plan_.labelsChange;
    const std::array<kit::Rect, 3>& labelRects = plan_.labelRects;
    const std::array<kit::Rect, 3>& lastRects = lastLabelRects_;
    kit::Rect labelArea = kit::Rect::null();
    if (paintLabels)
        for (const std::array<kit::Rect, 3>* rects : {&labelRects, &lastRects})
            for (const kit::Rect& label : *rects) labelArea = labelArea.unionWith(label);
    auto underLabels = [&](const kit::Rect& r) {
        // Most squares lie well away from all of them.
        if (labelArea.isNull() || r.minX() >= labelArea.maxX() || r.maxX() <= labelArea.minX() ||
            r.minY() >= labelArea.maxY() || r.maxY() <= labelArea.minY())
            return false;
        return meetsLabels(r, lastLabelRects_, labelRects);
    };

    // Every needle is drawn on the background: what its square held is
    // painted over first, on whole pixels.
    kit::FlatMaskFill stamps(context, kNeedleInk, kBackground);
    std::vector<Triangle>& triangles = triangles_;
    triangles.clear();
    // Where the background goes before any needle: under the labels, and
    // what cannot be painted over needle by needle.
    std::vector<kit::Rect> bare;
    const std::vector<kit::Rect>& squares = needleSquares(ctm);
    std::size_t nextMoved = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        const bool moved = nextMoved < plan_.moved.size() && plan_.moved[nextMoved].needle == i;
        // Every turn of the needle inks inside this square, and no other
        // needle's square meets it.
        const kit::Rect& square = squares[i];
        Footprint& footprint = footprints_[i];
        Triangle triangle;
        if (overLastPicture) {
            const bool labelled = paintLabels && underLabels(square);
            if (!moved && !labelled) continue;
            // Outside the parts the picture stays; the needle is found
            // changed again at the next tick.
            if (!planned && !parts.empty() && !paintedWhole(square)) {
                nextMoved += moved;
                continue;
            }
            triangle = moved ? plan_.moved[nextMoved++] : needleTriangle(i, ctm);
            // Outside the labels the square holds the background and what
            // the needle's last stamp left, if anything.
            if (labelled || !footprint.known)
                triangle.clear = ctm.applyToRect(square);
            else
                triangle.clear = footprint.box;
            if (!stamps.isUsable() && !triangle.clear.isNull()) {
                bare.push_back(labelled || !footprint.known ? square
                                                            : ctm.inverted().applyToRect(footprint.box));
                triangle.clear = kit::Rect::null();
            }
        } else {
            // A square the frame leaves alone keeps the needle the last
            // picture has there, as noted.
            if (keeps && !painted(square)) {
                nextMoved += moved;
                continue;
            }
            triangle = moved ? plan_.moved[nextMoved++] : needleTriangle(i, ctm);
        }
        // Drawn only in part, the needle must be drawn whole next time. A
        // square past the view's side has no pixels there to draw. The
        // squares a tick asked for are parts of their own.
        const bool drawnWhole =
            (overLastPicture && planned && !parts.empty()) || paintedWhole(square.intersection(bounds()));
        const bool hidden = triangle.ink.state == NeedleInk::State::hidden;
        needleInk_[i] = drawnWhole ? triangle.ink : NeedleInk{};
        footprint = {kit::Rect::null(), drawnWhole && hidden};
        if (!hidden || !triangle.clear.isNull()) triangles.push_back(triangle);
    }
    if (overLastPicture && paintLabels) {
        for (const std::array<kit::Rect, 3>* rects : {&lastRects, &labelRects})
            for (const kit::Rect& label : *rects)
                if (!label.isNull()) bare.push_back(label);
    }
    // Written as rectangles of pixels, with no path to rasterise.
    if (!bare.empty()) kit::fillRectsOnPixels(context, bare);

    // Found ahead of the stamps, each search and mask on its way from
    // memory while the next is sought.
    const bool stamping = stamps.isUsable() && std::hypot(ctm.a, ctm.b) < kLargestStampingScale;
    // Let go between frames only: a frame's masks must outlive its stamps.
    if (masks_.byteCount() + maskCount_ * kMaskOverheadBytes > kMaskCacheBytes) {
        masks_.clear();
        maskCount_ = 0;
        std::fill(maskSlots_.begin(), maskSlots_.end(), MaskSlot{});
    }
    // The budget is checked between frames, so a frame's new masks may
    // pass it by a little: room for them too, and the block never moves.
    if (stamping && masks_.byteCount() == 0) masks_.reserve(kMaskCacheBytes + kMaskCacheBytes / 8);
    if (stamping)
        for (Triangle& triangle : triangles)
            if (triangle.ink.state == NeedleInk::State::shown) {
                triangle.stamp = needleMask(triangle.ink);
                if (triangle.stamp.mask) kit::FlatMaskFill::prefetch(masks_, *triangle.stamp.mask);
            }
    context.setFillColor(kNeedleInk);
    for (const Triangle& triangle : triangles) {
        stamps.wipe(triangle.clear);
        if (triangle.ink.state == NeedleInk::State::hidden) continue;
        const auto& [mask, dx, dy] = triangle.stamp;
        if (mask && stamps.fill(masks_, *mask, dx, dy)) {
            Footprint& footprint = footprints_[triangle.needle];
            footprint.box = masks_.box(*mask, dx, dy);
            footprint.known = needleInk_[triangle.needle].state != NeedleInk::State::unknown;
            continue;
        }
        context.beginPath();
        context.moveTo(triangle.corners[0]);
        context.lineTo(triangle.corners[1]);
        context.lineTo(triangle.corners[2]);
        context.closePath();
        context.fillPath(kit::FillRule::winding);
    }

    if (!paintLabels) return;
    kit::Rect labelInk = kit::Rect::null();
    for (int i = 0; i < 3; ++i) {
        labelLine(i, plan_.texts[i]).draw(context, plan_.origins[i]);
        labelInk = labelInk.unionWith(labelRects[i]);
    }
    lastLabelRects_ = labelRects;
    lastLabels_ = labelInk;
    drawnTexts_ = plan_.texts;
    drawnOrigins_ = plan_.origins;
    labelsDrawn_ = true;
}

}  // namespace tindrel
