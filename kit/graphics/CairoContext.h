// For hosts only (kit/gtk, kit/x11, kit's own compositor): wraps a Cairo
// context that draws into a window or surface. Faces and renderers never
// include this header.
#pragma once

#include <cairo.h>

#include <memory>

#include "kit/graphics/Context.h"

namespace kit {

// `cr` draws in device pixels with y down (Cairo's natural space, origin at the
// top-left); the returned context flips it so that user space is y-up points
// over a surface of `points` size at `scale` pixels per point. The caller keeps
// `cr` alive for the context's lifetime.
std::unique_ptr<Context> makeCairoContext(cairo_t* cr, Size points, double scale);
// The same over a surface `pixelHeight` device pixels high, about which the
// y-up flip mirrors: for surfaces sized to the points' pixels rounded, as
// bitmaps are.
std::unique_ptr<Context> makeCairoContext(cairo_t* cr, Size points, double scale, double pixelHeight);

// The Cairo context behind a kit context, for hosts that composite.
cairo_t* cairoOf(Context& context);
// The Cairo surface behind an image.
cairo_surface_t* cairoSurfaceOf(const Image& image);

}  // namespace kit
