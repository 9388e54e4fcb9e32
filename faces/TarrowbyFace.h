// The Tarrowby clock's face: a station dial whose time block is written over by
// a red hand-drawn pen line. For now it holds the pen line generator that the
// face and the Tarrowby renderer share, and the easing curve of its fades.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faces/TarrowbyBlock.h"

namespace tindrel {

class TarrowbyFace {
public:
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
        // The Bezier parameter whose x is `x` (x in [0, 1]).
        static double solveT(double x);
        // The eased value; 0 at or below 0 (and for NaN), 1 at or above 1.
        static double value(double x);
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

private:
    struct CachedPen {
        std::string key;
        Pen line;
    };
    std::optional<CachedPen> penCache_;
};

}  // namespace tindrel
