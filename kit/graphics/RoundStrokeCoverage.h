// The antialiased coverage of a line with round caps and joins, taken from
// each pixel's distance to the line's flattened centre rather than from a
// stroked outline: far cheaper than scan converting a long thin stroke.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/geometry/Geometry.h"

namespace kit {

class RoundStrokeCoverage {
public:
    // A window of an 8-bit coverage mask: its top-left byte, its stride, and
    // the device pixels it covers, y down (byte (i, j) is the pixel whose
    // corner is (x + i, y + j)).
    struct Window {
        std::uint8_t* coverage = nullptr;
        int stride = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Lines are laid out once and then covered a band of rows at a time: a
    // band's mask stays small enough to be blended while it is still at
    // hand. Each pixel is raised to the share of it that lies within the
    // half width of a line (device pixels, y down), the share measured
    // across the edge nearest its centre as a box filter would. Coverage
    // already there stays where it is higher, so lines add up to their
    // union. A pixel comes out the same whichever band it is covered in,
    // for windows of the same left edge.
    explicit RoundStrokeCoverage(double halfWidth = 1);
    // Forgets the lines laid out so far, for lines of another half width.
    void reset(double halfWidth);
    // A polyline of fewer than two points covers nothing; one of two equal
    // points covers a round dot, as a round cap of a line of no length does.
    void addLine(const std::vector<Point>& line);
    // The rows of device pixels the lines may cover, first to last; none
    // when first > last.
    int firstRow() const { return firstRow_; }
    int lastRow() const { return lastRow_; }
    // Groups the lines' pieces by bands of `rows` rows from `top`, the bands
    // that cover() is then asked for.
    void groupInBands(int top, int rows);
    // Raises the window, which lies within one of those bands, with every
    // piece that reaches it. When given, `first` and `last` (one a row of
    // the window) are widened to take in the columns, in device pixels,
    // that each row may have been raised at.
    void cover(const Window& window, int* first = nullptr, int* last = nullptr) const;

private:
    // A part of a line: a straight band along a segment, or a round end.
    struct Piece {
        bool isDisc = false;
        int top = 0, bottom = -1;  // rows of device pixels reached, inclusive
        // A disc's centre, or the segment's start.
        double px = 0, py = 0;
        // A band: across its normal (nx, ny), along (tx, ty) a device pixel
        // from p over tLow...tHigh, and the filter terms of its edge.
        double nx = 0, ny = 0, tx = 0, ty = 0, tLow = 0, tHigh = 0;
        double a = 0, h = 0, w = 0, twoAB = 0;
    };
    void addBand(Point p, Point q, double before, double after);
    void addDisc(Point centre);
    void coverBand(const Piece& piece, const Window& window, int* first, int* last) const;
    void coverDisc(const Piece& piece, const Window& window, int* first, int* last) const;

    double halfWidth_ = 1;
    std::vector<Piece> pieces_;
    int firstRow_ = 0, lastRow_ = -1;
    // The pieces of each band, one band after another, and where each
    // band's start in them.
    int bandTop_ = 0, bandRows_ = 0;
    std::vector<std::uint32_t> banded_;
    std::vector<std::uint32_t> bandStarts_;
    // The points of the line being laid out.
    std::vector<Point> points_;
};

}  // namespace kit
