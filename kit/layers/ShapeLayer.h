// A layer that fills and strokes a path given in its own coordinates; the
// stroke can be cut to a fraction of the path's length (strokeStart to
// strokeEnd), which is how renderers grow a line along its course.
#pragma once

#include <optional>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/layers/Layer.h"

namespace kit {

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make();

    const Path& path() const { return path_; }
    void setPath(const Path& path);
    const std::optional<Color>& fillColor() const { return fillColor_; }  // opaque black by default
    void setFillColor(const std::optional<Color>& color);
    const std::optional<Color>& strokeColor() const { return strokeColor_; }  // none by default
    void setStrokeColor(const std::optional<Color>& color);
    double lineWidth() const { return lineWidth_; }  // 1 by default
    void setLineWidth(double width);
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap cap);
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin join);
    double miterLimit() const { return miterLimit_; }  // 10 by default
    void setMiterLimit(double limit);
    // None (or a pattern without positive length) draws solid lines.
    const std::optional<std::vector<double>>& lineDashPattern() const { return lineDashPattern_; }
    void setLineDashPattern(const std::optional<std::vector<double>>& pattern);
    double lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(double phase);
    FillRule fillRule() const { return fillRule_; }
    void setFillRule(FillRule rule);
    // Fractions of the whole path's length; only the part between them is
    // stroked, and nothing at all when strokeEnd <= strokeStart.
    double strokeStart() const { return strokeStart_; }  // 0 by default
    void setStrokeStart(double fraction);
    double strokeEnd() const { return strokeEnd_; }  // 1 by default
    void setStrokeEnd(double fraction);

    // The part of `path` between two fractions of its length, as open
    // polylines (curves flattened). Empty when end <= start or the path has
    // no length.
    static Path strokedPart(const Path& path, double start, double end);

protected:
    ShapeLayer();
    void drawContent(Context& context, const RenderMode& mode) const override;
    int contentPartCount(const RenderMode& mode) const override;
    std::optional<Color> modelColor(LayerProperty property) const override;
    Rect contentExtent(const RenderMode& mode) const override;

private:
    struct Flattened {
        std::vector<std::vector<Point>> polylines;
        std::vector<std::vector<double>> distances;  // running length at each point
        double length = 0;
    };
    static Flattened flatten(const Path& path);
    static Path cut(const Flattened& flat, double start, double end);
    bool strokesWholePath() const;
    bool drawsStroke(const std::optional<Color>& color) const;
    bool drawsFill(const std::optional<Color>& color) const;
    const Path& trimmedPath() const;

    Path path_;
    bool pathIsFinite_ = true;
    std::optional<Color> fillColor_ = Color::black();
    std::optional<Color> strokeColor_;
    double lineWidth_ = 1;
    LineCap lineCap_ = LineCap::butt;
    LineJoin lineJoin_ = LineJoin::miter;
    double miterLimit_ = 10;
    std::optional<std::vector<double>> lineDashPattern_;
    double lineDashPhase_ = 0;
    FillRule fillRule_ = FillRule::winding;
    double strokeStart_ = 0;
    double strokeEnd_ = 1;

    // The flattened path and the last cut of it, kept until path or fractions change.
    mutable std::optional<Flattened> flattened_;
    mutable std::optional<Path> trimmed_;
};

}  // namespace kit
