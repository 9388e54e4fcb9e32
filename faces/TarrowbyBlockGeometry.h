// The geometry of editing a Tarrowby block on its 12-hour dial: minutes and
// angles, what a pointer grips (either handle or the arc between them), the
// steps a drag may take, and the minute marks the handles cover. Pure, so the
// block editor and the winding model share one set of rules; each brings its
// own tie rule and the direction of its y axis.
#pragma once

#include <optional>
#include <set>

#include "faces/TarrowbyBlock.h"
#include "kit/geometry/Geometry.h"

namespace tindrel {

struct TarrowbyBlockGeometry {
    TarrowbyBlockGeometry() = delete;

    static constexpr int dayMinutes = 1440;
    // The dial shows twelve hours: one turn is 720 minutes.
    static constexpr int dialMinutes = 720;
    static constexpr int snapMinutes = 15;
    // A handle drag keeps the block's span within these (minutes).
    static constexpr int shortestSpan = 30;
    static constexpr int longestSpan = 690;
    // The radius of the block's arc, on the ring of minute marks, as a share
    // of the dial's footprint.
    static constexpr double ringFraction = 0.47835;
    static constexpr int markCount = 60;

    enum class Grip { start, end, block };
    // Which handle a point within reach of both of them takes.
    enum class Tie { start, end };
    // Which way y points in the caller's space.
    enum class YAxis { up, down };

    // --- minutes and angles (radians clockwise from twelve o'clock) -------------------
    // Where a minute of the day sits on the dial, in [0, 2 pi).
    static double angle(double minuteOfDay);
    // The angle of `p` seen from `centre`.
    static double angle(kit::Point p, kit::Point centre, YAxis axis = YAxis::up);
    static kit::Point point(double angle, double radius, kit::Point centre, YAxis axis = YAxis::up);
    // The block's duration on the dial: more than a turn for a block longer
    // than twelve hours, a whole two turns for a block with equal ends.
    static double sweep(const TarrowbyBlock& block);
    // An angle brought into [-pi, pi] by whole turns.
    static double wrapHalfTurn(double radians);
    // The minutes a pointer moving from one angle to another turned the hands,
    // the shorter way round (-360...360).
    static double minutesTurned(double fromAngle, double toAngle);
    // The nearest multiple of `step` (halves away from zero), brought into
    // 0...1439. A step below 1 counts as 1.
    static int snap(double minutes, int step = snapMinutes);

    // --- gripping ------------------------------------------------------------------------
    // What a press at `p` takes: a handle when it is closer than `reach` to
    // one (`tie` decides when it is that close to both), else the arc when the
    // press lies within 0.8 reach of the ring and inside the block's sweep.
    static std::optional<Grip> grip(kit::Point p, const TarrowbyBlock& block, kit::Point centre,
                                    double radius, double reach, Tie tie, YAxis axis = YAxis::up);
    // The marks (0...59) within (handleRadius + 4) / ringRadius radians of
    // either end of the block; none for an empty ring.
    static std::set<int> marksUnderHandles(const TarrowbyBlock& block, double handleRadius,
                                           double ringRadius);

    // --- dragging ------------------------------------------------------------------------
    // A drag in progress: the snapped block and the unsnapped ends it is
    // snapped from, which may wind past 0...1439.
    struct Drag {
        TarrowbyBlock block;
        double start = 0;
        double end = 0;

        explicit Drag(const TarrowbyBlock& block);
        // Turns a handle or the whole block by `minutes`. A handle step is
        // taken when it leaves the span within 30...690 minutes, or brings a
        // span that is outside them (a block stored elsewhere) closer to them;
        // otherwise nothing changes and the result is false. The whole block
        // moves without limit.
        bool turn(Grip grip, double minutes, int step = snapMinutes);
    };
    // The span from one unsnapped end to the other, in (0, 1440]: equal ends
    // are the whole day, as for a block.
    static double span(double start, double end);
};

}  // namespace tindrel
