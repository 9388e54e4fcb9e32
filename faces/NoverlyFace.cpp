#include "faces/NoverlyFace.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <numbers>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/MainQueue.h"
#include "kit/foundation/Memory.h"

namespace tindrel {

namespace {

constexpr double kDiscFraction = 0.8;
constexpr double kPointerReach = 0.92;
constexpr double kPointDiameter = 20;  // face units
constexpr double kDayDiscGrey = 255;
constexpr double kNightDiscGrey = 18;
// The glow has faded into the disc's grey at this share of the farthest corner.
constexpr double kFadeShare = 0.85;
constexpr double kDeviceSteps = 256;

struct ColorAnchor {
    double minute, r, g, b;
};

// Minutes run past 1440 for the small hours, so the night is one span.
constexpr ColorAnchor kColorAnchors[] = {
    {300, 80, 60, 100},     // 05:00
    {390, 255, 140, 100},   // 06:30
    {540, 255, 220, 150},   // 09:00
    {720, 135, 180, 220},   // 12:00
    {900, 140, 200, 240},   // 15:00
    {1080, 235, 130, 100},  // 18:00
    {1170, 118, 78, 148},   // 19:30
    {1260, 42, 56, 116},    // 21:00
    {1410, 26, 50, 88},     // 23:30
    {1560, 20, 54, 72},     // 02:00
    {1680, 36, 42, 94},     // 04:00
    {1740, 80, 60, 100},    // 05:00
};
constexpr int kFirstAnchorMinute = 300;

// Halves away from zero, into an int; what no int can hold (NaN included)
// becomes 0 rather than an undefined conversion.
int roundedInt(double v) {
    const double r = std::round(v);
    if (!(r >= double(INT_MIN) && r <= double(INT_MAX))) return 0;
    return int(r);
}

double discGrey(bool isNight) {
    return isNight ? kNightDiscGrey : kDayDiscGrey;
}

struct Disc {
    kit::Rect square;
    kit::Point centre;
    double radius;
};

Disc discFor(kit::Size size) {
    const double d = kDiscFraction * std::min(size.width, size.height);
    const double r = d / 2;
    const kit::Point centre{size.width / 2, size.height / 2};
    return {{centre.x - r, centre.y - r, d, d}, centre, r};
}

}  // namespace

NoverlyFace::NoiseFill NoverlyFace::noiseFill = NoverlyFace::randomNoiseFill;

void NoverlyFace::randomNoiseFill(std::span<std::uint8_t> buffer) {
    // Large requests come back in parts; a failure leaves the rest zero,
    // which only makes that part of the glow undithered.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        filled += std::size_t(got);
    }
}

NoverlyFace::NoverlyFace() : backgroundQueue(kit::WorkQueue::serialBackground()) {}

NoverlyFace::~NoverlyFace() = default;

NoverlyFace::RGB NoverlyFace::timeOfDayColor(int hours, int minutes) {
    double x = 60.0 * hours + minutes;
    if (x < kFirstAnchorMinute) x += 1440;
    for (std::size_t i = 0; i + 1 < std::size(kColorAnchors); ++i) {
        const ColorAnchor& a = kColorAnchors[i];
        const ColorAnchor& b = kColorAnchors[i + 1];
        if (!(a.minute <= x && x < b.minute)) continue;
        const double span = b.minute - a.minute;
        const double f = span > 0 ? (x - a.minute) / span : 0;
        return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
    }
    return {80, 60, 100};
}

kit::Point NoverlyFace::pointerPosition(kit::Date date, kit::Point centre, double radius) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const double hf = (c.hour % 12) + c.minute / 60.0 + c.second / 3600.0 + c.nanosecond / 3.6e12;
    const double a = (30 * hf - 90) * std::numbers::pi / 180;
    return {centre.x + kPointerReach * radius * std::cos(a), centre.y - kPointerReach * radius * std::sin(a)};
}

NoverlyFace::GradientKey NoverlyFace::keyFor(kit::Size size, double scale, kit::Date date,
                                             const FaceContext& context) {
    const Disc disc = discFor(size);
    const double u = context.unit(disc.square.width());
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const RGB color = timeOfDayColor(c.hour, c.minute);
    const kit::Point p = pointerPosition(date, disc.centre, disc.radius);
    GradientKey key;
    key.r = roundedInt(color.r);
    key.g = roundedInt(color.g);
    key.b = roundedInt(color.b);
    key.cx = roundedInt((p.x - disc.square.minX()) * scale);
    key.cy = roundedInt((disc.square.maxY() - p.y) * scale);
    key.px = roundedInt(scale * disc.square.width());
    // At least 1: a canvas of a few pixels would otherwise make the halo's
    // widths zero and its first entry 0/0.
    key.scalePct = std::max(1, roundedInt(scale * u * 100));
    key.isNight = context.themeTo == Theme::night;
    return key;
}

NoverlyFace::Picture NoverlyFace::picture(kit::Size size, double scale, kit::Date date,
                                          const FaceContext& context) {
    const Disc disc = discFor(size);
    const kit::Point p = pointerPosition(date, disc.centre, disc.radius);
    const auto steps = [scale](double v) {
        const double r = std::round(v * scale * kDeviceSteps);
        return std::isfinite(r) ? static_cast<long long>(std::clamp(r, -1e15, 1e15)) : 0LL;
    };
    return {keyFor(size, scale, date, context), steps(p.x), steps(p.y)};
}

kit::Rect NoverlyFace::pointRect(kit::Size size, kit::Date date, const FaceContext& context) {
    const Disc disc = discFor(size);
    const kit::Point p = pointerPosition(date, disc.centre, disc.radius);
    const double d = kPointDiameter * context.unit(disc.square.width());
    return {p.x - d / 2, p.y - d / 2, d, d};
}

std::vector<std::array<double, 3>> NoverlyFace::radiusTable(const GradientKey& key) {
    const double n = key.px;
    const double cx = key.cx, cy = key.cy;
    const double maxDist = std::max(
        {std::hypot(cx, cy), std::hypot(n - cx, cy), std::hypot(cx, n - cy), std::hypot(n - cx, n - cy)});
    const std::size_t count = std::size_t(std::floor(maxDist)) + 2;
    const double fadeEnd = std::max(kFadeShare * maxDist, 1.0);
    const double s = std::max(key.scalePct, 1) / 100.0;
    const double base = discGrey(key.isNight);
    const double glow[3] = {double(key.r), double(key.g), double(key.b)};

    std::vector<std::array<double, 3>> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double r = double(i);
        double halo = 0;
        for (const HaloLobe& lobe : haloLobes) {
            const double sigma = lobe.sigma * s;
            halo += lobe.amplitude * std::exp(-r * r / (2 * sigma * sigma));
        }
        const double t = std::max(0.0, 1 - r / fadeEnd);
        for (int channel = 0; channel < 3; ++channel) {
            const double m = t * glow[channel] + (1 - t) * base;
            table[i][channel] = m + (255 - m) * halo;
        }
    }
    return table;
}

std::optional<kit::Image> NoverlyFace::makeGradientImage(const GradientKey& key,
                                                         std::span<const std::uint8_t> noise) {
    const int n = key.px;
    if (n < 1 || n > kit::Image::maximumSide || noise.size() < std::size_t(n) * std::size_t(n))
        return std::nullopt;
    const std::uint8_t* dither = noise.data();

    kit::Image image = kit::Image::withPixels(n, n, [&](std::uint32_t* pixels, std::size_t stride) {
        // Made once the pixels have their memory: taken first, the table would
        // split the block the last glow freed, and the pixels would need a new one.
        const std::vector<std::array<double, 3>> table = radiusTable(key);
        kit::WorkQueue::concurrentPerform(std::size_t(n), [&](std::size_t y) {
            std::uint32_t* row = pixels + y * stride;
            const std::uint8_t* rowDither = dither + y * std::size_t(n);
            const double dy = double(y) - key.cy;
            const double dy2 = dy * dy;
            for (int x = 0; x < n; ++x) {
                const double dx = double(x) - key.cx;
                const std::size_t k = std::size_t(std::sqrt(dx * dx + dy2));
                const std::array<double, 3>& entry = table[k];
                const double d = rowDither[x] / 256.0;
                const auto channel = [&](int c) { return std::uint32_t(std::min(entry[c] + d, 255.0)); };
                row[x] = 0xff000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
            }
        });
    });
    if (image.isEmpty()) return std::nullopt;
    return image;
}

NoverlyFace::Noise NoverlyFace::noiseBuffer(int pxSize) {
    if (pxSize != noisePxSize_ || !noiseBytes_) {
        // A side no image can have gets no bytes either, rather than an
        // allocation of gigabytes.
        const std::size_t side = pxSize > 0 && pxSize <= kit::Image::maximumSide ? std::size_t(pxSize) : 0;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(side * side, 0);
        if (noiseFill) noiseFill(*bytes);
        noiseBytes_ = std::move(bytes);
        noisePxSize_ = pxSize;
    }
    return noiseBytes_;
}

void NoverlyFace::ensureGradientImage(const GradientKey& key) {
    if (gradientKey_ == key) return;
    if (!OfflineRendering::synchronous && gradientImage_ && gradientKey_ &&
        gradientKey_->isNight == key.isNight) {
        // One background build at a time; the newest wanted key is taken up
        // by a later frame.
        if (pendingGradientKey_) return;
        buildInBackground(key);
        return;
    }
    // The first image and a day/night switch are built here and now, so a
    // frame never shows the glow on the wrong grey.
    buildNow(key);
}

void NoverlyFace::buildNow(const GradientKey& key) {
    const Noise noise = noiseBuffer(key.px);
    gradientImage_ = makeGradientImage(key, *noise);
    gradientKey_ = key;
    // A background build still running keeps its pending key until it
    // finishes, so a second one cannot start beside it.
}

void NoverlyFace::buildInBackground(const GradientKey& key) {
    pendingGradientKey_ = key;
    const Noise noise = noiseBuffer(key.px);
    std::weak_ptr<int> alive = alive_;
    backgroundQueue->async([this, alive, key, noise] {
        // The glow the last build replaced is free by now: its pages go back
        // before this one takes as many, so a saver running for hours holds
        // two glows at most, not every one its threads ever freed.
        kit::Memory::returnFreePages();
        std::optional<kit::Image> image = makeGradientImage(key, *noise);
        kit::MainQueue::async([this, alive, key, image = std::move(image)]() mutable {
            if (alive.expired()) return;
            backgroundBuildDidFinish(key, std::move(image));
        });
    });
}

void NoverlyFace::backgroundBuildDidFinish(const GradientKey& key, std::optional<kit::Image> image) {
    pendingGradientKey_.reset();
    if (!image) return;
    // Built on the other theme's grey: day and night switched while it ran,
    // and the switch already stored an image of its own.
    if (gradientKey_ && gradientKey_->isNight != key.isNight) return;
    gradientImage_ = std::move(image);
    gradientKey_ = key;
    if (onNeedsDisplay) onNeedsDisplay();
}

void NoverlyFace::draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
                       const FaceContext& faceContext) {
    const Theme theme = faceContext.themeTo;
    context.setShouldAntialias(true);
    context.setFillColor(theme.background().cgColor());
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const Disc disc = discFor(size);
    const double grey = discGrey(theme == Theme::night) / 255;
    context.setFillColor(kit::Color::grey(grey));
    context.fillEllipse(disc.square);

    ensureGradientImage(keyFor(size, scale, date, faceContext));

    // Possibly still an older key's glow while a newer one is being built.
    if (gradientImage_) {
        context.save();
        context.addEllipse(disc.square);
        context.clip();
        context.setInterpolationQuality(kit::InterpolationQuality::none);
        context.drawImage(*gradientImage_, disc.square);
        context.restore();
    }

    context.save();
    context.addEllipse(disc.square);
    context.clip();
    context.setFillColor(kit::Color::white());
    context.fillEllipse(pointRect(size, date, faceContext));
    context.restore();
}

}  // namespace tindrel
