// The drag model for winding a Tarrowby block round its 12-hour dial, in a
// space whose y axis points down: what a pointer grips, and how a handle or
// the whole arc turns in snapped steps. It shares the block editor's geometry;
// where a pointer is within reach of both handles, the end handle wins here.
#pragma once

#include <optional>
#include <set>

#include "faces/TarrowbyBlock.h"
#include "faces/TarrowbyBlockGeometry.h"
#include "kit/geometry/Geometry.h"

namespace tindrel {

struct TarrowbyWinding {
    // What a drag holds: start (0), end (1) or the whole block (2).
    using Grip = TarrowbyBlockGeometry::Grip;

    static constexpr int snapMinutes = TarrowbyBlockGeometry::snapMinutes;
    // The block lengths (minutes) a handle drag accepts.
    static constexpr int shortest = TarrowbyBlockGeometry::shortestSpan;
    static constexpr int longest = TarrowbyBlockGeometry::longestSpan;
    // The block's arc, on the pen line's radius, as a share of the dial's diameter.
    static constexpr double arcFraction = TarrowbyBlockGeometry::ringFraction;

    // The snapped block, 0...1439.
    TarrowbyBlock block;
    // The unsnapped ends the block is snapped from; they leave 0...1439 as
    // the user winds round.
    double start = 0;
    double end = 0;

    explicit TarrowbyWinding(const TarrowbyBlock& block);

    // Turns a handle or the whole block by a signed number of minutes. A
    // handle step that would leave the block's length outside
    // shortest...longest changes nothing (one that brings a block stored
    // elsewhere back toward them is taken); the whole block turns freely.
    void turn(Grip grip, double byMinutes);

    // --- angles, radians clockwise from twelve o'clock, y down --------------------------
    // Where a minute of the day sits on the dial.
    static double angle(double minuteOfDay);
    // The angle of `p` seen from `centre`.
    static double angle(kit::Point p, kit::Point centre);
    static kit::Point point(double angle, double radius, kit::Point centre);
    // The minutes between two angles, the shorter way round.
    static double minutes(double fromAngle, double toAngle);

    // What a press at `p` takes: a handle closer than `grab` (the end when
    // both are), else the arc within 0.8 grab of the ring and inside the
    // block's sweep, else nothing.
    static std::optional<Grip> grip(kit::Point p, const TarrowbyBlock& block, kit::Point centre,
                                    double radius, double grab);
    // The minute marks (0...59) that handles of radius `handle` cover on a
    // ring of `radius`; none for an empty ring.
    static std::set<int> markersUnderHandles(const TarrowbyBlock& block, double handle, double radius);

    friend bool operator==(const TarrowbyWinding&, const TarrowbyWinding&) = default;
};

static_assert(static_cast<int>(TarrowbyWinding::Grip::start) == 0 &&
              static_cast<int>(TarrowbyWinding::Grip::end) == 1 &&
              static_cast<int>(TarrowbyWinding::Grip::block) == 2);

}  // namespace tindrel
