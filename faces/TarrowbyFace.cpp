/*
 * Draws the Tarrowby clock: station-dial marks that fade along the block's arc while the block
 * runs, a red pen line laid over the block on a 12-hour dial, hands and a hub. draw() turns the
 * date into a Reading, then a Cut against the block, takes mark opacities from markers(), which
 * keeps animation state between calls, and passes the cut to drawPen(), which draws the cached
 * line up to the cut's progress. The line comes from a generator seeded by the day key that draws
 * waves, bumps and loops in a fixed order, so the same key, start and duration give the same line.
 */
#include "faces/TarrowbyFace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "faces/Accent.h"
#include "faces/StationDial.h"
#include "kit/graphics/Path.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;
// The generator's own turn constant; the line's shape depends on it being this
// value and not 2 pi.
constexpr double kTurn = 6.283;

constexpr int kSteps = 1600;  // samples are k / kSteps for k = 0...kSteps
// Points a loop adds after its sample; generatePen reserves this many per loop.
constexpr int kLoopPoints = 56;
constexpr double kLoopParamAdvance = 0.007;
// The line's resting radius in dial diameters, the same value as
// TarrowbyBlockGeometry::ringFraction, so the pen sits on the block's ring.
constexpr double kRimRadius = 0.47835;
constexpr double kWaveDepth = 0.026;
constexpr double kBumpReach = 3;  // bumps add nothing this many widths away

// One sine term over the line parameter u: f cycles of kTurn, amplitude a, phase p.
struct Wave {
    double f;
    double a;
    double p;
};

// A ripple of f cycles centred at u, windowed by a Gaussian of width w, with signed amplitude a.
struct Bump {
    double u;
    double w;
    double f;
    double a;
};

// A point of the line in dial diameters, generator y, with its parameter u in [0, 1].
struct Sample {
    double u;
    double x;
    double y;
};

// A loop after sample i: rho across the line, stretch times that along it, over radians past
// kTurn, and dir +1 or -1 for its side and turning.
struct Loop {
    int i;
    double rho;
    double stretch;
    double over;
    double dir;
};

// Draw order is part of the line's identity: every draw below is taken in the
// order written, and moving one changes every pen.
std::vector<Wave> drawWaves(TarrowbyFace::Mulberry32& rng) {
    struct Range {
        double base;
        double spread;
        double amplitude;
    };
    // Frequencies of 2.2 to 3.8, 5.5 to 8.5 and 11 to 16 cycles with amplitudes 1, 0.5 and 0.22,
    // so the waves alone sum to at most 1.72.
    static constexpr Range ranges[] = {{2.2, 1.6, 1.0}, {5.5, 3, 0.5}, {11, 5, 0.22}};
    std::vector<Wave> waves;
    for (const Range& range : ranges) {
        // f is drawn before p within a range and the ranges in order: six draws in all.
        const double f = range.base + range.spread * rng.next();
        const double p = kTurn * rng.next();
        waves.push_back({f, range.amplitude, p});
    }
    return waves;
}

std::vector<Bump> drawBumps(TarrowbyFace::Mulberry32& rng) {
    // 3 * next() lies in [0, 3) and truncates to 0, 1 or 2, so there are 2 to 4 bumps.
    const int count = 2 + static_cast<int>(3 * rng.next());
    std::vector<Bump> bumps;
    for (int b = 0; b < count; ++b) {
        Bump bump{};
        // Centres in [0.08, 0.92) and widths below 0.067 keep most of each bump on the line.
        bump.u = 0.08 + 0.84 * rng.next();
        bump.w = 0.022 + 0.045 * rng.next();
        bump.f = 24 + 24 * rng.next();
        const double magnitude = 0.55 + 0.7 * rng.next();
        // The sign is a separate draw after the magnitude.
        bump.a = rng.next() < 0.5 ? magnitude : -magnitude;
        bumps.push_back(bump);
    }
    return bumps;
}

std::vector<Loop> drawLoops(TarrowbyFace::Mulberry32& rng) {
    // 1 to 3 loops, by the same truncation as the bumps.
    const int count = 1 + static_cast<int>(3 * rng.next());
    std::vector<Loop> loops;
    for (int l = 0; l < count; ++l) {
        Loop loop{};
        // (0.1 + 0.8 r) * 1600 with r in [0, 1) gives an index in [160, 1440).
        loop.i = static_cast<int>((0.1 + 0.8 * rng.next()) * kSteps);
        loop.rho = 0.01 + 0.014 * rng.next();
        loop.stretch = 1.25 + 0.35 * rng.next();
        loop.over = 0.35 + 0.5 * rng.next();
        loop.dir = rng.next() < 0.5 ? 1 : -1;
        loops.push_back(loop);
    }
    // Sorted by sample so generatePen walks them with one iterator; stable, so loops on one sample
    // keep their draw order.
    std::stable_sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.i < b.i; });
    return loops;
}

std::vector<Sample> laySamples(const std::vector<Wave>& waves, const std::vector<Bump>& bumps, int startMin,
                               int duration) {
    // A 12-hour dial: 720 minutes are one turn, so a whole-day block goes round twice.
    const double theta0 = 2 * kPi * static_cast<double>(startMin % 720) / 720 - kPi / 2;
    // With start 540, theta0 = 2 pi * 540 / 720 - pi / 2 = pi, and a 480-minute block sweeps 4 pi
    // / 3, two thirds of a turn.
    const double sweep = 2 * kPi * static_cast<double>(duration) / 720;
    std::vector<Sample> samples;
    samples.reserve(kSteps + 1);
    // kSteps + 1 samples, so u runs from 0 to exactly 1.
    for (int k = 0; k <= kSteps; ++k) {
        const double u = static_cast<double>(k) / kSteps;
        double c = 0;
        for (const Wave& wave : waves) c += wave.a * std::sin(wave.f * u * kTurn + wave.p);
        for (const Bump& bump : bumps) {
            const double d = (u - bump.u) / bump.w;
            // Three widths out the window is exp(-9), about 1e-4, so skipping there drops next to
            // nothing and saves the exp and sin.
            if (std::fabs(d) < kBumpReach)
                c += bump.a * std::exp(-d * d) * std::sin((u - bump.u) * bump.f * kTurn);
        }
        // The waves' 1.72 alone moves the radius by up to about 0.045 diameters.
        const double r = kRimRadius + kWaveDepth * c;
        const double theta = theta0 + sweep * u;
        // drawPen negates y, so theta = -pi/2 lands along the context's +y, where fillMark puts
        // mark 0, and growing theta follows rising mark indices.
        samples.push_back({u, r * std::cos(theta), r * std::sin(theta)});
    }
    return samples;
}

// An ellipse stretched along the line, starting exactly at sample k and run a
// little more than once round, after which the line goes on from sample k + 1.
void appendLoop(TarrowbyFace::Pen& pen, const Loop& loop, const Sample& from, const Sample& next) {
    const double nx = next.x - from.x;
    const double ny = next.y - from.y;
    const double length = std::hypot(nx, ny);
    // Coincident samples give no direction; the tangent falls back to the x axis.
    const double tx = length > 0 ? nx / length : 1;
    const double ty = length > 0 ? ny / length : 0;
    const double normalX = -ty;
    const double normalY = tx;
    // The loop's centre lies rho off the line on the dir side, so `from` lies on the ellipse.
    const double kx = from.x + loop.dir * loop.rho * normalX;
    const double ky = from.y + loop.dir * loop.rho * normalY;
    // In the tangent frame `from` sits at (0, -dir * rho), so a0 is -dir * pi / 2 up to a turn and
    // j = 0 would land exactly on `from`; the loop starts at j = 1.
    const double a0 = std::atan2(from.y - ky, from.x - kx) - std::atan2(ty, tx);
    // A little over a turn, kTurn plus 0.35 to 0.85 radians, signed by dir, so the pen crosses its
    // own start before the line goes on.
    const double span = (kTurn + loop.over) * loop.dir;
    for (int j = 1; j <= kLoopPoints; ++j) {
        const double g = static_cast<double>(j) / kLoopPoints;
        const double alpha = a0 + span * g;
        const double along = loop.rho * loop.stretch * std::cos(alpha);
        const double across = loop.rho * std::sin(alpha);
        pen.points.push_back({kx + along * tx + across * normalX, ky + along * ty + across * normalY});
        // Params climb from from.u by up to kLoopParamAdvance, so the loop appears gradually as
        // the cut passes it.
        pen.params.push_back(from.u + kLoopParamAdvance * g);
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    // Above U+FFFF a surrogate pair is written: 0x1F600 - 0x10000 = 0xF600 gives 0xD83D and
    // 0xDE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Strict UTF-8 decoding; each malformed sequence becomes one U+FFFD.
std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // The lead byte sets how many continuations follow and its payload bits; `minimum` refuses
        // overlong forms, as C0 80, which decodes to 0.
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead of F8 to FF becomes one U+FFFD and one byte is
            // consumed.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        std::size_t used = 1;
        bool valid = true;
        for (int e = 0; e < extra; ++e, ++used) {
            // A sequence cut short stops here; `used` counts the lead and the continuations read,
            // so the byte that broke it is decoded afresh.
            if (i + used >= text.size() || (static_cast<unsigned char>(text[i + used]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
        }
        // Surrogate code points and values above 0x10FFFF are refused as well.
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        appendUtf16(out, valid ? c : U'\uFFFD');
        i += used;
    }
    return out;
}

}  // namespace

// Advances a 32-bit state and mixes it with wrapping unsigned arithmetic; dividing by 2^32 gives a
// value in [0, 1), and one seed always yields one sequence.
double TarrowbyFace::Mulberry32::next() {
    state_ += 0x6D2B79F5u;
    std::uint32_t t = state_;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + ((t ^ (t >> 7)) * (t | 61u)));
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

// FNV-1a over UTF-16 code units: each unit is xored in, then multiplied, wrapping mod 2^32; empty
// input returns the starting value unchanged.
std::uint32_t TarrowbyFace::fnv1a(std::u16string_view utf16) {
    std::uint32_t h = 0x811c9dc5u;
    for (const char16_t c : utf16) {
        h ^= static_cast<std::uint32_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Hashing the UTF-16 form gives the key one seed; malformed bytes hash as U+FFFD.
std::uint32_t TarrowbyFace::fnv1a(std::string_view utf8) {
    return fnv1a(std::u16string_view(utf16FromUtf8(utf8)));
}

// Seeded by the key alone; start and duration only place and stretch the same wobble. The
// generator is drawn from for waves, bumps and then loops; laying samples draws nothing.
TarrowbyFace::Pen TarrowbyFace::generatePen(const std::string& seedKey, int startMin, int duration) {
    Mulberry32 rng(fnv1a(seedKey));
    const std::vector<Wave> waves = drawWaves(rng);
    const std::vector<Bump> bumps = drawBumps(rng);
    const std::vector<Sample> samples = laySamples(waves, bumps, startMin, duration);
    const std::vector<Loop> loops = drawLoops(rng);

    Pen pen;
    const std::size_t capacity = samples.size() + kLoopPoints * loops.size();
    pen.points.reserve(capacity);
    pen.params.reserve(capacity);
    auto loop = loops.begin();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        pen.points.push_back({samples[k].x, samples[k].y});
        pen.params.push_back(samples[k].u);
        // Every loop on sample k goes right after that sample's point and before sample k + 1.
        for (; loop != loops.end() && static_cast<std::size_t>(loop->i) == k; ++loop) {
            if (k + 1 < samples.size()) appendLoop(pen, *loop, samples[k], samples[k + 1]);
        }
    }
    return pen;
}

TarrowbyFace::PenWithLengths TarrowbyFace::generatePenWithLengths(const std::string& seedKey, int startMin,
                                                                  int duration) {
    PenWithLengths result{generatePen(seedKey, startMin, duration), {}};
    const std::vector<Pen::Point>& points = result.pen.points;
    std::vector<double>& lengths = result.lengths;
    lengths.reserve(points.size());
    // Each entry is the path length up to point j over the total, so the last is 1; a line of no
    // length keeps all zeros.
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double step =
            j == 0 ? 0 : std::hypot(points[j].x - points[j - 1].x, points[j].y - points[j - 1].y);
        lengths.push_back(j == 0 ? 0 : lengths.back() + step);
    }
    const double total = lengths.empty() ? 0 : lengths.back();
    if (total > 0) {
        for (double& length : lengths) length /= total;
    }
    return result;
}

// The last index whose param is at most u, found by halving, or nothing when under two points
// would be drawn. Params {0, 0.5, 1} with u = 0.7: lo ends at 1, so points 0 and 1.
std::optional<std::size_t> TarrowbyFace::lastPoint(double u, const std::vector<double>& params) {
    const std::size_t n = params.size();
    if (n < 2 || u <= params[0]) return std::nullopt;
    if (u >= params[n - 1]) return n - 1;
    // With two points and u strictly between them only the first would be drawn.
    if (n == 2) return std::nullopt;
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (u >= params[mid]) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (lo >= 1) return lo;
    return std::nullopt;
}

// One line is cached; a new day key, start or duration regenerates it.
const TarrowbyFace::Pen& TarrowbyFace::pen(const std::string& dayKey) {
    // Ends outside the day are taken into it first, so two spellings of one
    // block share a key and a line.
    const TarrowbyBlock inDay{((block.startMin % 1440) + 1440) % 1440, ((block.endMin % 1440) + 1440) % 1440};
    const int start = inDay.startMin;
    const int duration = inDay.duration();
    // Start 1500 and end 1980 become 60 and 540, so the key ends in " 60 480".
    std::string key = dayKey + " " + std::to_string(start) + " " + std::to_string(duration);
    if (!penCache_ || penCache_->key != key) {
        penCache_ = CachedPen{std::move(key), generatePen(dayKey, start, duration)};
    }
    return penCache_->line;
}

// --- the face ------------------------------------------------------------------------

namespace {

constexpr int kMinutesPerDay = 1440;
// The block is laid on a 12-hour dial: a mark every 12 minutes.
constexpr int kDialMinutes = 720;
// 720 minutes over 60 marks.
constexpr int kMinutesPerMark = 12;
// What a line that has run its course is cut at: just below its end.
constexpr double kWholeLine = 0.9999999999999999;

// The complication's dial spans this share of the short side; below
// kLargeComplication points it takes bolder, fewer marks.
constexpr double kComplicationDiameter = 0.88;
constexpr double kLargeComplication = 120;

struct ComplicationSizes {
    double majorLength, majorWidth;
    double minorLength, minorWidth;  // minor marks are not drawn in the small size
    double hourWidth, minuteWidth;
    double hourLength, minuteLength;
    double hubDiameter, innerDiameter;
    double penWidth;
};
// Shares of the complication diameter d, in the struct's field order; the small set's minor sizes
// are 0.
constexpr ComplicationSizes kLargeSizes{0.07, 0.018, 0.03, 0.008, 0.04, 0.028, 0.27, 0.4, 0.085, 0.04, 0.012};
constexpr ComplicationSizes kSmallSizes{0.11, 0.04, 0, 0, 0.07, 0.05, 0.27, 0.4, 0.15, 0.07, 0.035};

// -60 gives 1380; 1500 gives 60.
int minuteInDay(int minute) {
    return ((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
}

// Halves away from zero.
int roundHalfAway(double value) {
    // 59.5 gives 60 and -59.5 gives -60.
    return static_cast<int>(std::round(value));
}

double radians(double degrees) {
    return degrees * kPi / 180;
}

kit::Rect disc(kit::Point centre, double diameter) {
    return {centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter};
}

// A mark `opacity` of the way present, shrunk toward the rim as it fades.
void fillMark(kit::Context& context, kit::Point centre, int index, double opacity, double outer,
              double length, double width) {
    // +x is turned to mark `index`: pi/2 for mark 0, 6 degrees less a mark. The rectangle ends at
    // `outer` and reaches opacity * length inward, so a half-faded mark is half as long and still
    // touches the rim.
    context.save();
    context.setAlpha(opacity);
    context.translate(centre.x, centre.y);
    context.rotate(kPi / 2 - radians(6.0 * index));
    context.fillRect({outer - opacity * length, -width / 2, opacity * length, width});
    context.restore();
}

// A hand standing on the centre, turned clockwise by `degrees`, from `from`
// to `to` along it.
void fillHand(kit::Context& context, kit::Point centre, double degrees, double width, double from,
              double to) {
    context.save();
    context.translate(centre.x, centre.y);
    // After turning by -degrees the hand lies along +y from `from` to `to`; a negative `from` is a
    // tail behind the centre.
    context.rotate(-radians(degrees));
    context.fillRect({-width / 2, from, width, to - from});
    context.restore();
}

}  // namespace

kit::Color TarrowbyFace::red() {
    return Accent::red();
}

double TarrowbyFace::penLineWidth(double diameter, double unit, double hairline) {
    // The widest of the hairline, a minimum in units and a share of the diameter.
    return std::max(hairline, std::max(penMinimum * unit, penShare * diameter));
}

TarrowbyFace::Geometry TarrowbyFace::geometry(kit::Size size, const FaceContext& faceContext) {
    const kit::Rect rect(0, 0, size.width, size.height);
    const double hl = faceContext.hairline;
    Geometry g;
    g.centre = {size.width / 2, size.height / 2};
    // The diameter sizes lengths; the unit, from the visible diameter, sizes widths.
    g.diameter = ClockLayout::footprint(rect, StationDial::inset);
    g.unit = faceContext.unit(ClockLayout::visibleDiameter(rect));
    // Mark 0 is major and mark 1 minor, so these two give both sizes; all marks share the major's
    // outer radius.
    const StationDial::Mark major = StationDial::mark(0, g.diameter, g.unit, hl);
    const StationDial::Mark minor = StationDial::mark(1, g.diameter, g.unit, hl);
    g.markOuterRadius = major.outerRadius;
    g.majorLength = major.length;
    g.majorWidth = major.width;
    g.minorLength = minor.length;
    g.minorWidth = minor.width;
    g.hourLength = StationDial::hourLength * g.diameter;
    g.hourWidth = StationDial::hourWidth * g.unit;
    g.minuteLength = StationDial::minuteLength * g.diameter;
    g.minuteWidth = StationDial::minuteWidth * g.unit;
    g.secondLength = StationDial::secondLength * g.diameter;
    // Only the second hand is floored at the hairline here.
    g.secondWidth = std::max(hl, StationDial::secondWidth * g.unit);
    g.secondTail = StationDial::tailLength * g.diameter;
    g.hubDiameter = StationDial::hubDiameter * g.unit;
    g.innerDiameter = StationDial::innerHubDiameter * g.unit;
    g.penWidth = penLineWidth(g.diameter, g.unit, hl);
    return g;
}

TarrowbyFace::Arc TarrowbyFace::arc(const TarrowbyBlock& block) {
    const int startOnDial = ((block.startMin % kDialMinutes) + kDialMinutes) % kDialMinutes;
    // Block 540-1020: startOnDial 540, first 45; duration 480, count 40. A start of 714 rounds
    // 59.5 up to 60, which wraps to mark 0.
    const int first = roundHalfAway(static_cast<double>(startOnDial) / kMinutesPerMark) % markCount;
    const int count =
        std::min(markCount, roundHalfAway(static_cast<double>(block.duration()) / kMinutesPerMark));
    return {first, count};
}

std::string TarrowbyFace::dayKey(const kit::DateComponents& c) {
    // Year, month and day, unpadded; it seeds the pen and keys its cache.
    return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
}

// Moves by at most `step` without overshooting: (0.2, 1, 0.5) gives 0.7, (0.9, 1, 0.5) gives 1.
double TarrowbyFace::approach(double current, double target, double step) {
    if (current < target) return std::min(current + step, target);
    return std::max(current - step, target);
}

TarrowbyFace::Reading TarrowbyFace::reading(kit::Date date, bool wholeMinute, const kit::Calendar& calendar) {
    kit::DateComponents c = calendar.components(date);
    // Whole-minute readings put the minute hand on its minute and the second hand at 0.
    if (wholeMinute) c.second = c.nanosecond = 0;
    Reading r;
    r.dayKey = dayKey(c);
    // Nanoseconds over 6e10 are minutes: 15:30:30 gives 930.5.
    r.minuteOfDay = c.nanosecond / 6e10 + (c.second / 60.0 + (60.0 * c.hour + c.minute));
    // The hour hand takes minutes but not seconds: 15:30 gives (3 + 0.5) * 30 = 105 degrees.
    r.hour = (std::fmod(double(c.hour), 12.0) + c.minute / 60.0) * 30;
    r.minute = (c.minute + c.second / 60.0) * 6;
    r.second = (c.second + c.nanosecond / 1e9) * 6;
    return r;
}

TarrowbyFace::Cut TarrowbyFace::cut(double m, bool still) const {
    const int s = minuteInDay(block.startMin);
    const int e = minuteInDay(block.endMin);
    int d = e - s;
    if (d < 0) d += kMinutesPerDay;
    // Block 540-1020 at minute 600: x = 60, d = 480, inside, since 3600 seconds, progress 0.125;
    // at minute 1080, outside and since 3600 seconds after the end.
    const double x = std::fmod(m - s + kMinutesPerDay, kMinutesPerDay);
    constexpr double never = std::numeric_limits<double>::infinity();
    // Equal ends: always inside, no start to fade from, progress over the whole day.
    if (d == 0) return {true, never, std::clamp(x / kMinutesPerDay, 0.0, 1.0)};
    const bool inside = x < d;
    // A still face reads since as infinite, so every fade counts as finished.
    const double since = still ? never : 60 * (inside ? x : x - d);
    return {inside, since, std::clamp(x / d, 0.0, 1.0)};
}

// Each mark's opacity. Normally marks on the arc follow the cut, p coming from Ease::value of the
// seconds since, staggered along the arc, so inside the block they go one by one and after it they
// return. While setting, or until marks settle after it, each mark's amount taken away is stepped
// toward a target by the time between calls and shown as 1 - Ease(current).
std::array<double, TarrowbyFace::markCount> TarrowbyFace::markers(kit::Date date, const Cut& cut,
                                                                  bool still) {
    const Arc onArc = arc(block);
    std::array<double, markCount> timed;
    for (int i = 0; i < markCount; ++i) {
        timed[i] = 1;
        if (!onArc.contains(i)) continue;
        const double p = Ease::value((cut.since - markStagger * onArc.along(i)) / markFade);
        timed[i] = cut.inside ? 1 - p : p;
    }

    // Still or idle: the animation state is dropped and the timed view shown.
    if (still || (!setting && !taken_)) {
        taken_.reset();
        takenAt_.reset();
        penAway_ = 0;
        return timed;
    }

    std::array<double, markCount> target;
    std::array<double, markCount> current;
    for (int i = 0; i < markCount; ++i) {
        // 1 means taken away: while setting, marks on the arc or cleared by the setting are hidden
        // and the rest shown; afterwards each heads back to the timed view.
        target[i] =
            setting ? (onArc.contains(i) || setting->clearedMarkers.contains(i) ? 1 : 0) : 1 - timed[i];
        // Without stored state start from the timed view, so nothing jumps.
        current[i] = taken_ ? (*taken_)[i] : 1 - timed[i];
    }
    // The first call after a reset has no earlier date and moves nothing.
    double dt = takenAt_ ? date.secondsSince1970 - takenAt_->secondsSince1970 : 0;
    // A date set back, or one that is not a number, moves nothing.
    dt = dt > 0 ? std::min(dt, maxStep) : 0;
    takenAt_ = date;

    bool arrived = true;
    for (int i = 0; i < markCount; ++i) {
        // A step moves a mark at most dt / markFade, so a full change takes markFade seconds.
        current[i] = approach(current[i], target[i], dt / markFade);
        arrived = arrived && current[i] == target[i];
    }
    if (setting) {
        // penAway_ climbs to 1 over penAwayFade seconds while setting, hiding the pen, and falls
        // back afterwards.
        penAway_ = std::min(penAway_ + dt / penAwayFade, 1.0);
    } else {
        penAway_ = std::max(penAway_ - dt / penAwayFade, 0.0);
        // Once settled, the state is dropped and the next call takes the timed path.
        if (arrived && penAway_ == 0) {
            taken_.reset();
            takenAt_.reset();
            return timed;
        }
    }
    taken_ = current;
    std::array<double, markCount> shown;
    for (int i = 0; i < markCount; ++i) shown[i] = 1 - Ease::value(current[i]);
    return shown;
}

void TarrowbyFace::drawPen(kit::Context& context, kit::Point centre, double diameter, double width,
                           const std::string& key, const Cut& cut) {
    const double e = std::clamp(cut.since / penFade, 0.0, 1.0);
    // With since at half of penFade, e = 0.5 and alpha is 0.5 as the line comes in; after the
    // block it is 1 - e. A still face has since infinite: alpha 1 inside, 0 outside.
    const double alpha = (1 - penAway_) * (cut.inside ? e : 1 - e);
    if (!(alpha > 0)) return;
    const Pen& line = pen(key);
    // Inside a block the line is cut at its progress; outside it is drawn whole.
    const std::optional<std::size_t> last = lastPoint(cut.inside ? cut.progress : kWholeLine, line.params);
    if (!last) return;

    kit::Path path;
    for (std::size_t j = 0; j <= *last; ++j) {
        // Points are in diameters about the centre; y is negated into the context.
        const kit::Point p{centre.x + line.points[j].x * diameter, centre.y - line.points[j].y * diameter};
        if (j == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    context.save();
    context.setAlpha(alpha);
    // One group, so that where the line crosses itself it does not darken.
    const bool grouped = alpha < 1;
    if (grouped) {
        const kit::Rect box = path.boundingBox();
        // Grown by the line width plus 2 so round caps and joins stay inside the layer.
        const double grow = width + 2;
        context.beginTransparencyLayer(
            {box.minX() - grow, box.minY() - grow, box.width() + 2 * grow, box.height() + 2 * grow});
    }
    context.setStrokeColor(red());
    context.setLineWidth(width);
    context.setLineCap(kit::LineCap::round);
    context.setLineJoin(kit::LineJoin::round);
    context.stroke(path);
    if (grouped) context.endTransparencyLayer();
    context.restore();
}

void TarrowbyFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    context.setShouldAntialias(true);
    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
    // The background is filled first, so even a size too small to draw is cleared.
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const Geometry g = geometry(size, faceContext);

    // Reduced luminance gives whole-minute hands, no second hand and no fades.
    const bool still = faceContext.isLuminanceReduced;
    const Reading r = reading(date, still, kit::Calendar::current());
    const Cut c = cut(r.minuteOfDay, still);
    const std::array<double, markCount> opacities = markers(date, c, still);

    context.setFillColor(ink);
    for (int i = 0; i < markCount; ++i) {
        // The negated test also skips a NaN opacity.
        if (!(opacities[i] > 0)) continue;
        const bool major = i % 5 == 0;
        fillMark(context, g.centre, i, opacities[i], g.markOuterRadius, major ? g.majorLength : g.minorLength,
                 major ? g.majorWidth : g.minorWidth);
    }

    // The pen goes over the marks and under the hands.
    drawPen(context, g.centre, g.diameter, g.penWidth, r.dayKey, c);

    context.setFillColor(ink);
    fillHand(context, g.centre, r.hour, g.hourWidth, 0, g.hourLength);
    fillHand(context, g.centre, r.minute, g.minuteWidth, 0, g.minuteLength);
    if (!still) {
        context.setFillColor(red());
        fillHand(context, g.centre, r.second, g.secondWidth, -g.secondTail, g.secondLength);
    }

    // The hub goes over all hands: a red disc, then a smaller ink one.
    context.setFillColor(red());
    context.fillEllipse(disc(g.centre, g.hubDiameter));
    context.setFillColor(ink);
    context.fillEllipse(disc(g.centre, g.innerDiameter));
}

void TarrowbyFace::drawComplication(ComplicationPart part, kit::Context& context, kit::Size size,
                                    kit::Date date, double hl, const kit::Color& ink) {
    context.setShouldAntialias(true);
    if (!ClockLayout::isDrawable(size)) return;
    const double side = std::min(size.width, size.height);
    // A side of 100 points is small: major marks only, in bolder sizes.
    const bool large = side >= kLargeComplication;
    const ComplicationSizes& k = large ? kLargeSizes : kSmallSizes;
    const double d = kComplicationDiameter * side;
    const kit::Point centre{size.width / 2, size.height / 2};

    // Whole-minute and still: a settled picture, and markers() drops any animation state.
    const Reading r = reading(date, true, kit::Calendar::current());
    const Cut c = cut(r.minuteOfDay, true);

    if (part == ComplicationPart::marks) {
        const std::array<double, markCount> opacities = markers(date, c, true);
        context.setFillColor(ink);
        for (int i = 0; i < markCount; ++i) {
            const bool major = i % 5 == 0;
            if (!large && !major) continue;
            if (!(opacities[i] > 0)) continue;
            const double length = (major ? k.majorLength : k.minorLength) * d;
            const double width = std::max(hl, (major ? k.majorWidth : k.minorWidth) * d);
            // Marks end at the dial's edge, radius d / 2.
            fillMark(context, centre, i, opacities[i], 0.5 * d, length, width);
        }
        return;
    }

    // The hands layer: pen, hour and minute hands and hub, with no second hand.
    drawPen(context, centre, d, std::max(hl, k.penWidth * d), r.dayKey, c);
    context.setFillColor(ink);
    fillHand(context, centre, r.hour, std::max(hl, k.hourWidth * d), 0, k.hourLength * d);
    fillHand(context, centre, r.minute, std::max(hl, k.minuteWidth * d), 0, k.minuteLength * d);
    context.setFillColor(red());
    context.fillEllipse(disc(centre, k.hubDiameter * d));
    context.setFillColor(ink);
    context.fillEllipse(disc(centre, k.innerDiameter * d));
}

}  // namespace tindrel
