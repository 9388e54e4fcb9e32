// Inside kit/graphics only: the state behind a Context. Cairo keeps the clip,
// line style, antialiasing and operator; everything Cairo lacks or must never
// see (global alpha, colours, a singular transform) lives in our own stack,
// which moves in step with cairo_save/cairo_restore.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/RoundStrokeCoverage.h"

namespace kit {

struct GraphicsState {
    // User space to y-up device pixels.
    AffineTransform ctm;
    // The CTM cannot reach Cairo; drawing is skipped until a restore.
    bool singular = false;
    Color fill = Color::black();
    Color stroke = Color::black();
    double alpha = 1;
    double lineWidth = 1;
    bool antialias = true;
    InterpolationQuality interpolation = InterpolationQuality::medium;
    BlendMode blend = BlendMode::normal;
};

struct Context::Impl {
    // `cr` is referenced for the context's lifetime and handed back in the
    // state it came in. `surface`, when set, is a bitmap this context owns.
    // `pixelHeight` is the device height that the y-up flip mirrors about.
    Impl(cairo_t* cr, cairo_surface_t* surface, Size size, double scale, double pixelHeight);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Pushes the CTM to Cairo when it is usable, otherwise marks the state
    // singular and leaves Cairo's matrix alone.
    void applyCTM();

    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    Size size;
    double scale = 1;
    // Y-up device pixels to the user space `cr` came with.
    AffineTransform deviceToCairo;

    GraphicsState state;
    std::vector<GraphicsState> stack;

    struct Layer {
        size_t depth;  // stack size just after the layer's own save
        double alpha;
        BlendMode blend;
    };
    std::vector<Layer> layers;

    // The current path got a point Cairo must not see (not finite, or added
    // under a singular CTM); it draws nothing and clips everything.
    bool pathUnusable = false;

    // What drawing changed since beginNotingDrawnPixels(), while noting;
    // `drawnComplete` turns false at the first drawing it cannot bound.
    std::optional<DrawnPixels> drawn;
    bool drawnComplete = true;

    // Coverage of gradient strokes (A8, grown as needed, all zero between
    // strokes); owned.
    cairo_surface_t* strokeMask = nullptr;
    // The round line of the last gradient stroke measured from its centre,
    // kept with its room for the next.
    RoundStrokeCoverage roundStroke;
    // Room for the columns each row of a stroke's band may cover.
    std::vector<int> bandFirst, bandLast;

    // The premultiplied tables of the last few ramps gradient strokes were
    // blended with, most of a frame's strokes sharing one: each with the
    // stops and global alpha it was made from, and when it was last used.
    struct RampTable {
        std::vector<Gradient::Stop> stops;
        double alpha = 1;
        std::vector<std::uint32_t> entries;
        std::uint64_t used = 0;
    };
    std::vector<RampTable> rampTables;
    std::uint64_t rampUses = 0;
};

}  // namespace kit
