// A drawing context with the semantics the clocks were designed for: user
// space in points with y up, a graphics state (colours, line style, alpha,
// clip, transform) saved and restored as a whole, and paths filled or stroked
// as a unit. Backed by Cairo; faces and renderers never see Cairo itself.
//
// Device space is y-up as well (origin at the bottom-left of the surface, one
// unit per device pixel), so snapping a device y with floor moves a line down,
// as the clocks' pixel snapping expects.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/DrawnPixels.h"
#include "kit/graphics/Gradient.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"

namespace kit {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class InterpolationQuality { none, low, medium, high };
enum class BlendMode { normal, multiply, screen, overlay, darken, lighten, plusLighter, copy, clear };
enum class PathDrawingMode { fill, evenOddFill, stroke, fillStroke, evenOddFillStroke };

class Context {
public:
    struct Impl;
    explicit Context(std::unique_ptr<Impl> impl);
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Surface size in points and device pixels per point, as set up by the
    // creator of the context.
    Size size() const;
    double scale() const;

    // --- graphics state -------------------------------------------------------
    void save();
    void restore();

    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);  // counter-clockwise for positive angles
    void concat(const AffineTransform& t);
    // User space to device space (y-up device pixels).
    AffineTransform ctm() const;
    // While the CTM is singular (or not finite) nothing is drawn; a restore
    // that brings back a usable CTM makes drawing work again.
    bool isCTMSingular() const;

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const;
    Color strokeColor() const;
    // Negative widths count as zero; widths that are not finite are ignored.
    void setLineWidth(double w);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // An empty pattern turns dashing off, and so does one that is all zeros or
    // has a negative or non-finite length.
    void setLineDash(double phase, const std::vector<double>& lengths);
    // Global alpha, multiplied into everything drawn; part of the saved state.
    // Clamped to 0...1; NaN is ignored.
    void setAlpha(double alpha);
    double alpha() const;
    void setShouldAntialias(bool on);
    // How images are filtered when drawn: none is nearest-pixel; the default
    // is medium.
    void setInterpolationQuality(InterpolationQuality q);
    InterpolationQuality interpolationQuality() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;

    // --- the current path -----------------------------------------------------
    void beginPath();
    void addPath(const Path& path);
    void moveTo(Point p);
    void lineTo(Point p);
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void closePath();
    // Draws and then clears the current path.
    void drawPath(PathDrawingMode mode);
    void fillPath(FillRule rule = FillRule::winding);
    void strokePath();
    // Intersects the clip with the current path, then clears it.
    void clip(FillRule rule = FillRule::winding);
    void clipToRect(const Rect& r);
    // Intersects the clip with rects given in the y-up device space.
    void clipToDeviceRects(const std::vector<Rect>& rects);

    // --- conveniences (leave the current path empty) ---------------------------
    void fill(const Path& path, FillRule rule = FillRule::winding);
    void stroke(const Path& path);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    // Makes the rect fully transparent, ignoring alpha and blend mode.
    void clearRect(const Rect& r);

    // --- gradients and images -------------------------------------------------
    // Both fill the current clip. An empty gradient draws nothing; so does a
    // linear one whose start and end coincide.
    void drawLinearGradient(const Gradient& g, Point start, Point end,
                            GradientExtend extend = GradientExtend::none);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, GradientExtend extend = GradientExtend::none);
    // Strokes `path` as stroke() does (line width, caps, joins, miter limit and
    // dash of the state), painting the linear gradient where the stroke colour
    // would go. These are the pixels of a clip to the stroked outline followed
    // by drawLinearGradient, for which there is no stroked-outline path here.
    // Leaves the current path empty.
    void strokeLinearGradient(const Path& path, const Gradient& g, Point start, Point end,
                              GradientExtend extend = GradientExtend::none);
    // The same for a line with round caps and joins, its coverage measured
    // from each pixel's distance to the flattened line instead of made by
    // Cairo's stroker: edges within a few levels of strokeLinearGradient's,
    // for a fraction of the cost on long thin lines. Where the transform
    // stretches one way more than another, the line is dashed or its caps or
    // joins are not round, or Cairo must composite, it is strokeLinearGradient.
    void strokeRoundLinearGradient(const Path& path, const Gradient& g, Point start, Point end,
                                   GradientExtend extend = GradientExtend::none);
    // Stretches the image over the rect, its top row at the rect's top.
    void drawImage(const Image& image, const Rect& r);
    // The same, drawn only where the rect meets the rects `within` (which
    // must not overlap): there every pixel comes out as drawing it whole
    // makes it.
    void drawImage(const Image& image, const Rect& r, const std::vector<Rect>& within);

    // --- transparency layers --------------------------------------------------
    // Drawing between begin and end is composited as one group with the alpha
    // and blend mode in force at begin; `bounds` (user space) limits the group.
    // Inside, alpha starts at 1 and the blend mode at normal; end restores the
    // whole state in force at begin (unbalanced saves inside are undone).
    void beginTransparencyLayer(const Rect& bounds);
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // --- what drawing changes -------------------------------------------------
    // From begin to end the context notes the pixels of its bitmap that its
    // drawing may change: gradient strokes row by row, fills by their boxes.
    // End gives them, or nothing when anything else was drawn in between or
    // the target is not a bitmap. A second begin starts afresh.
    void beginNotingDrawnPixels();
    std::optional<DrawnPixels> endNotingDrawnPixels();

    // --- conversions ----------------------------------------------------------
    Point convertToDeviceSpace(Point p) const;
    Point convertToUserSpace(Point p) const;
    Rect convertToDeviceSpace(const Rect& r) const;
    Rect convertToUserSpace(const Rect& r) const;

    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
