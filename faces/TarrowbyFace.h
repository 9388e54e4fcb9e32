// The Tarrowby clock's face: a station dial whose time block is written over by
// a red hand-drawn pen line. While the block runs the marks of its arc are gone
// and the line grows along it. Every transition is derived from the wall clock
// (the time since the block began or ended), so any frame can be drawn for any
// date; only the setting state, shown while a host edits the block, animates
// from frame to frame. It also holds the pen line generator, the mark arc and
// the easing curve that the face and the Tarrowby renderer share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/TarrowbyBlock.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/CubicBezier.h"
#include "kit/graphics/Color.h"

namespace tindrel {

class TarrowbyFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "tarrowby";
    static constexpr std::string_view displayName = "Tarrowby";
    static constexpr FaceCadence cadence = FaceCadence::continuous;
    static constexpr int markCount = 60;

    // Marks leave (and return) one after another, markStagger apart, each
    // over markFade; the pen fades in and out over penFade.
    static constexpr double markFade = 0.8;
    static constexpr double markStagger = 0.016;
    static constexpr double penFade = 0.8;
    // The setting state moves marks at 1 / markFade a second and takes the pen
    // away over penAwayFade; a frame never advances it by more than maxStep.
    static constexpr double penAwayFade = 0.3;
    static constexpr double maxStep = 0.05;
    // The pen line's width: a share of the dial diameter, at least 1.5 points
    // (times the unit).
    static constexpr double penShare = 0.0025, penMinimum = 1.5;

    // The accent red of the pen, the second hand and the hub disc.
    static kit::Color red();

    // The marks a host editing the block clears besides the block's arc.
    struct Setting {
        std::set<int> clearedMarkers;  // 0...59
        friend bool operator==(const Setting&, const Setting&) = default;
    };

    struct Reading {
        std::string dayKey;  // "2025-12-5"
        double minuteOfDay = 0;
        double hour = 0, minute = 0, second = 0;  // degrees clockwise from twelve o'clock
    };

    struct Cut {
        bool inside = false;
        // Seconds since the block began (inside) or ended (outside); infinite
        // for a still frame and for a block that fills the day.
        double since = 0;
        double progress = 0;  // 0...1 through the block
    };

    // The marks under the block on the 12-hour dial: `count` marks clockwise
    // from `first`; a block of twelve hours or more covers all sixty.
    struct Arc {
        int first = 0;
        int count = 0;
        // The place of mark `index` along the arc (0 for `first`), whether or not it lies on it.
        int along(int index) const { return (index - first + markCount) % markCount; }
        bool contains(int index) const { return along(index) < count; }
        friend bool operator==(const Arc&, const Arc&) = default;
    };

    // Everything in points of a drawing of a given size.
    struct Geometry {
        kit::Point centre;
        double diameter = 0;  // D: the marks' outer ends lie at 0.8 of the short side
        double unit = 0;      // 0.8 of the short side / 640, or 1 under fixed points
        double markOuterRadius = 0;
        double majorLength = 0, majorWidth = 0;
        double minorLength = 0, minorWidth = 0;
        double hourLength = 0, hourWidth = 0;
        double minuteLength = 0, minuteWidth = 0;
        double secondLength = 0, secondWidth = 0, secondTail = 0;
        double hubDiameter = 0, innerDiameter = 0;
        double penWidth = 0;
    };

    // The two layers of the complication: the marks, and the pen with the hands.
    enum class ComplicationPart { marks, hands };

    TarrowbyFace() = default;

    static Geometry geometry(kit::Size size, const FaceContext& faceContext);
    static double penLineWidth(double diameter, double unit, double hairline);
    static Arc arc(const TarrowbyBlock& block);
    // The day key of a date's components: year, month and day, unpadded, joined by "-".
    static std::string dayKey(const kit::DateComponents& components);
    // One step of `current` toward `target`, by at most `step`.
    static double approach(double current, double target, double step);

    // `wholeMinute`: seconds and their fraction count as 0.
    static Reading reading(kit::Date date, bool wholeMinute, const kit::Calendar& calendar);
    // Where minute `minuteOfDay` (with its fraction) lies against the block.
    Cut cut(double minuteOfDay, bool still) const;
    // The opacity (0...1) of each mark, index 0 at twelve o'clock, for the
    // frame of `date`. Advances the setting animation by that frame, or drops
    // it for a still frame.
    std::array<double, markCount> markers(kit::Date date, const Cut& cut, bool still);

    // `scale` is not used.
    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;
    // One layer of the complication: settled marks, pen and whole-minute hour
    // and minute hands in the single colour `ink`, with the red pen and hub.
    void drawComplication(ComplicationPart part, kit::Context& context, kit::Size size, kit::Date date,
                          double hairline, const kit::Color& ink);

    // The setting animation's state: per-mark cleared amounts (0 shown, 1
    // gone) while marks move toward or away from the setting state, the frame
    // that last moved them, and how far the pen has faded away.
    const std::optional<std::array<double, markCount>>& taken() const { return taken_; }
    std::optional<kit::Date> takenAt() const { return takenAt_; }
    double penAway() const { return penAway_; }
    // A pen line in dial units: origin at the dial centre, 1 = the dial
    // diameter, x right and y DOWN (a y-up drawer maps (x, y) to (cx + xD, cy - yD)).
    struct Pen {
        struct Point {
            double x = 0;
            double y = 0;
            friend bool operator==(const Point&, const Point&) = default;
        };
        std::vector<Point> points;
        // The path parameter of each point: 0 at the block start, 1 at its end
        // along the main line; loop points run a little ahead, so not sorted.
        std::vector<double> params;
        friend bool operator==(const Pen&, const Pen&) = default;
    };

    // The renderer's form of the line: the pen plus the arc length travelled up
    // to each point, normalised so that the last is 1 (all 0 for a line of no length).
    struct PenWithLengths {
        Pen pen;
        std::vector<double> lengths;
    };

    // The mulberry32 pseudo-random stream the pen is drawn from: seeded with a
    // 32-bit state, each draw a double in [0, 1).
    class Mulberry32 {
    public:
        explicit Mulberry32(std::uint32_t seed) : state_(seed) {}
        double next();

    private:
        std::uint32_t state_;
    };

    // The fast-start, long-settle curve of the mark and pen fades: a cubic
    // Bezier from (0, 0) to (1, 1) through (0.22, 1) and (0.36, 1).
    struct Ease {
        static constexpr kit::CubicBezier curve{0.22, 1, 0.36, 1};
        // The Bezier parameter whose x is `x` (x in [0, 1]).
        static double solveT(double x) { return curve.parameterAt(x); }
        // The eased value; 0 at or below 0 (and for NaN), 1 at or above 1.
        static double value(double x) { return curve.valueAt(x); }
    };

    // 32-bit FNV-1a over the UTF-16 code units of the text (UTF-8 here;
    // malformed bytes count as U+FFFD).
    static std::uint32_t fnv1a(std::string_view utf8);
    static std::uint32_t fnv1a(std::u16string_view utf16);

    // The pen line for a block starting at `startMin` (0...1439) and lasting
    // `duration` minutes (1...1440) on a 12-hour dial; the same arguments always
    // give the same line.
    static Pen generatePen(const std::string& seedKey, int startMin, int duration);
    // The same line with its normalised arc lengths, for the renderer, which
    // cuts the line by stroke length rather than by point.
    static PenWithLengths generatePenWithLengths(const std::string& seedKey, int startMin, int duration);

    // The index of the last point to stroke for progress u; nothing when there
    // is no segment to draw.
    static std::optional<std::size_t> lastPoint(double u, const std::vector<double>& params);

    // The pen of the current `block` for a day key ("2025-12-5"); the seed is the
    // day alone, so changing the block the same day re-lays the same strokes.
    // The reference stays valid until a call with another day or block.
    const Pen& pen(const std::string& dayKey);

    TarrowbyBlock block;
    // Present while a host edits the block; assigning nothing returns the
    // marks and the pen to the time over the following frames.
    std::optional<Setting> setting;

private:
    void drawPen(kit::Context& context, kit::Point centre, double diameter, double width,
                 const std::string& dayKey, const Cut& cut);

    std::optional<std::array<double, markCount>> taken_;
    std::optional<kit::Date> takenAt_;
    double penAway_ = 0;

    struct CachedPen {
        std::string key;
        Pen line;
    };
    std::optional<CachedPen> penCache_;
};

}  // namespace tindrel
