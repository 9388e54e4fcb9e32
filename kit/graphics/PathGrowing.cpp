// Path::grownBy, traced by FreeType's stroker: its outside border of a closed
// outline is exactly the outline grown with round corners.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "kit/graphics/Path.h"

namespace kit {

namespace {

// Outline units per point: FreeType works in whole 26.6 units, so points are
// magnified before tracing and the border shrunk back after. The largest
// coordinate is kept below kLargestUnits, where FreeType's fixed-point
// arithmetic is still exact enough.
constexpr double kUnitsPerPoint = 1024;
// 2^24 units; scale drops below kUnitsPerPoint when the path's extent, grown by the distance,
// would pass this.
constexpr double kLargestUnits = 1 << 24;

// A FreeType outline's three arrays held in owned vectors; an FT_Outline pointing into them must
// not outlive this value.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
};

// User data for the decomposition callbacks: the scale to divide back by and the Path being built.
struct Tracing {
    double scale;
    Path path;
};

// Rounds to whole units; example: 1.2345 points at scale 1024 become 1264 units.
FT_Vector toUnits(Point p, double scale) {
    return {static_cast<FT_Pos>(std::lround(p.x * scale)), static_cast<FT_Pos>(std::lround(p.y * scale))};
}

Point fromUnits(const FT_Vector* v, double scale) {
    return {static_cast<double>(v->x) / scale, static_cast<double>(v->y) / scale};
}

// Each subpath as a closed contour; a last point on the first is dropped, as
// FreeType closes contours itself.
Outline outlineOf(const Path& path, double scale) {
    Outline outline;
    std::size_t start = 0;
    auto endContour = [&] {
        // Drops a closing point only when the contour has more than one point, the last is
        // on-curve, and it matches the contour's first point in units.
        if (outline.points.size() > start + 1 && outline.tags.back() == FT_CURVE_TAG_ON &&
            outline.points.back().x == outline.points[start].x && outline.points.back().y == outline.points[start].y) {
            outline.points.pop_back();
            outline.tags.pop_back();
        }
        if (outline.points.size() > start) {
            // Each contour entry is the index of its last point; a contour with no points adds no
            // entry.
            outline.contours.push_back(static_cast<short>(outline.points.size() - 1));
        }
        start = outline.points.size();
    };
    auto add = [&](Point p, char tag) {
        outline.points.push_back(toUnits(p, scale));
        outline.tags.push_back(tag);
    };
    for (const PathElement& e : path.elements()) {
        switch (e.type) {
        case PathElement::Type::moveTo:
            endContour();
            add(e.points[0], FT_CURVE_TAG_ON);
            break;
        case PathElement::Type::lineTo:
            add(e.points[0], FT_CURVE_TAG_ON);
            break;
        case PathElement::Type::quadTo:
            add(e.points[0], FT_CURVE_TAG_CONIC);
            add(e.points[1], FT_CURVE_TAG_ON);
            break;
        case PathElement::Type::curveTo:
            add(e.points[0], FT_CURVE_TAG_CUBIC);
            add(e.points[1], FT_CURVE_TAG_CUBIC);
            add(e.points[2], FT_CURVE_TAG_ON);
            break;
        case PathElement::Type::close:
            endContour();
            break;
        }
    }
    // Flushes the final contour whether or not it was closed, so every subpath becomes a closed
    // contour.
    endContour();
    return outline;
}

}  // namespace

Path Path::grownBy(double distance) const {
    if (!(distance > 0) || !std::isfinite(distance) || isEmpty()) return {};
    const Rect box = boundingBox();
    // How far from the origin the grown outline can reach: the farthest box edge, or the distance
    // if larger, plus the distance. Example: a box from -50 to 200 grown by 4 gives 204, and 2^24
    // / 204 exceeds 1024, so scale stays 1024; a box reaching 1e5 gives a scale near 168.
    const double largest =
        std::max({std::fabs(box.minX()), std::fabs(box.maxX()), std::fabs(box.minY()), std::fabs(box.maxY()),
                  distance}) +
        distance;
    const double scale = std::min(kUnitsPerPoint, kLargestUnits / largest);
    // The grow radius must come to at least one unit after scaling.
    if (!(distance * scale >= 1)) return {};

    Outline source = outlineOf(*this, scale);
    // FT_Outline counts are shorts, so more than 32767 points cannot be passed; no contours means
    // nothing to fill.
    if (source.contours.empty() || source.points.size() > 32767) return {};
    FT_Outline outline{};
    outline.n_points = static_cast<short>(source.points.size());
    outline.n_contours = static_cast<short>(source.contours.size());
    outline.points = source.points.data();
    outline.tags = source.tags.data();
    outline.contours = source.contours.data();

    // One library for the process; the stroker only allocates through it.
    static std::mutex lock;
    static FT_Library library = nullptr;
    // The lock is held through the whole stroke, so threads take turns with the one library.
    std::lock_guard<std::mutex> guard(lock);
    // The library is created on first use and kept for the life of the process.
    if (!library && FT_Init_FreeType(&library) != 0) return {};

    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library, &stroker) != 0) return {};
    // Round caps and joins give the rounded corners; the stroker's radius in units is the grow
    // distance.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(distance * scale)), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    Tracing tracing{scale, {}};
    // FreeType picks the outside border from the outline's orientation, so either winding of the
    // source works.
    const FT_StrokerBorder border = FT_Outline_GetOutsideBorder(&outline);
    FT_UInt points = 0;
    FT_UInt contours = 0;
    FT_Outline grown{};
    // opened = false strokes every contour as closed; each step must succeed and yield points
    // before a border is exported.
    if (FT_Stroker_ParseOutline(stroker, &outline, false) == 0 &&
        FT_Stroker_GetBorderCounts(stroker, border, &points, &contours) == 0 && points > 0 &&
        FT_Outline_New(library, points, contours, &grown) == 0) {
        // ExportBorder appends after the outline's current counts, so they are reset to zero
        // first.
        grown.n_points = 0;
        grown.n_contours = 0;
        FT_Stroker_ExportBorder(stroker, border, &grown);
        FT_Outline_Funcs trace{};
        trace.move_to = [](const FT_Vector* to, void* user) {
            auto* t = static_cast<Tracing*>(user);
            // Each new contour closes the previous subpath, so every traced contour ends up
            // closed.
            if (t->path.hasCurrentPoint()) t->path.closeSubpath();
            t->path.moveTo(fromUnits(to, t->scale));
            return 0;
        };
        trace.line_to = [](const FT_Vector* to, void* user) {
            auto* t = static_cast<Tracing*>(user);
            t->path.lineTo(fromUnits(to, t->scale));
            return 0;
        };
        trace.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
            auto* t = static_cast<Tracing*>(user);
            t->path.quadTo(fromUnits(control, t->scale), fromUnits(to, t->scale));
            return 0;
        };
        trace.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto* t = static_cast<Tracing*>(user);
            t->path.curveTo(fromUnits(c1, t->scale), fromUnits(c2, t->scale), fromUnits(to, t->scale));
            return 0;
        };
        // A failed decomposition discards the partial path.
        if (FT_Outline_Decompose(&grown, &trace, &tracing) != 0) tracing.path = Path();
        // Closes the final contour, which no later move_to closed.
        if (tracing.path.hasCurrentPoint()) tracing.path.closeSubpath();
        FT_Outline_Done(library, &grown);
    }
    // The stroker is freed on every path past its creation; the grown outline only when it was
    // created.
    FT_Stroker_Done(stroker);
    return tracing.path;
}

}  // namespace kit
