/*
 * Hands the winding drag model on to the block editor's geometry, always passing a y-down axis
 * and, for grips, the end handle as the tie-break. turn works on a copy: it loads the unsnapped
 * ends into a geometry Drag and writes the block and both ends back only when that drag reports a
 * change.
 */
#include "faces/TarrowbyWinding.h"

namespace tindrel {

using Geometry = TarrowbyBlockGeometry;

TarrowbyWinding::TarrowbyWinding(const TarrowbyBlock& block)
    : block(block), start(block.startMin), end(block.endMin) {}

void TarrowbyWinding::turn(Grip grip, double byMinutes) {
    // Load the unsnapped ends over the ones the Drag takes from the block, so repeated small turns
    // add up and are not lost to snapping.
    Geometry::Drag drag(block);
    drag.start = start;
    drag.end = end;
    // A refused step returns here, leaving block, start and end exactly as they were.
    if (!drag.turn(grip, byMinutes)) return;
    block = drag.block;
    start = drag.start;
    end = drag.end;
}

double TarrowbyWinding::angle(double minuteOfDay) {
    return Geometry::angle(minuteOfDay);
}

double TarrowbyWinding::angle(kit::Point p, kit::Point centre) {
    return Geometry::angle(p, centre, Geometry::YAxis::down);
}

kit::Point TarrowbyWinding::point(double angle, double radius, kit::Point centre) {
    return Geometry::point(angle, radius, centre, Geometry::YAxis::down);
}

double TarrowbyWinding::minutes(double fromAngle, double toAngle) {
    return Geometry::minutesTurned(fromAngle, toAngle);
}

std::optional<TarrowbyWinding::Grip> TarrowbyWinding::grip(kit::Point p, const TarrowbyBlock& block,
                                                           kit::Point centre, double radius, double grab) {
    return Geometry::grip(p, block, centre, radius, grab, Geometry::Tie::end, Geometry::YAxis::down);
}

std::set<int> TarrowbyWinding::markersUnderHandles(const TarrowbyBlock& block, double handle, double radius) {
    return Geometry::marksUnderHandles(block, handle, radius);
}

}  // namespace tindrel
