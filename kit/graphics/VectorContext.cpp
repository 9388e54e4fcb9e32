/*
 * Builds a Cairo SVG surface, sized in points times scale, that streams its output into a string
 * the context shares, and wraps it in the common context implementation; finish() completes the
 * surface and returns a copy of the document.
 */
#include "kit/graphics/VectorContext.h"

#include <cairo-svg.h>

#include <cmath>

#include "kit/graphics/ContextImpl.h"

namespace kit {

namespace {

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::unique_ptr<Context::Impl> makeVectorImpl(Size points, double scale, std::string* document) {
    // A scale that is not finite or not above zero falls back to 1.
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // Each side is scaled, or is 0 when it is not a positive finite number: 200 points at scale 2
    // give 400.
    const auto side = [scale](double v) { return std::isfinite(v) && v > 0 ? v * scale : 0.0; };
    const double width = side(points.width), height = side(points.height);
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, document, width, height);
    // Units in the document's own terms, so that its size is the drawing's.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_USER);
    cairo_t* cr = cairo_create(surface);
    auto impl = std::make_unique<Context::Impl>(cr, surface, points, scale, height);
    cairo_destroy(cr);
    return impl;
}

}  // namespace

VectorContext::VectorContext(Size points, double scale)
    : VectorContext(points, scale, std::make_shared<std::string>()) {}

// The string exists before the base is built, since the surface writes into it from the start.
VectorContext::VectorContext(Size points, double scale, std::shared_ptr<std::string> document)
    : Context(makeVectorImpl(points, scale, document.get())), document_(std::move(document)) {}

std::string VectorContext::finish() {
    cairo_surface_finish(impl().surface);
    return *document_;
}

}  // namespace kit
