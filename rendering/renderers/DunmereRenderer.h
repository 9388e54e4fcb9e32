// The Dunmere clock: five pie wedges from twelve o'clock, clockwise, for the
// year, month, day, hour and minute, from the outside in. The year wedge shows
// a wheel of seasonal colours, kept as a bitmap baked once per size and
// scale; the inner wedges are tinted from the season's colour toward white.
// A draw-style view that redraws, each frame, the box of the wedges that moved.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Date.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class DunmereRenderer : public DisplayLinkView {
public:
    explicit DunmereRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // sRGB channels, 0 to 255.
    struct RGB {
        int red = 0;
        int green = 0;
        int blue = 0;
        friend bool operator==(const RGB&, const RGB&) = default;
    };

    // The covered fraction of a turn of each wedge at a moment.
    struct Sweeps {
        double year = 0;  // Y / 12, not clamped
        double month = 0;
        double day = 0;
        double hour = 0;
        double minute = 0;
        double yearPosition = 0;  // Y, in months
    };

    static Sweeps sweeps(kit::Date date);
    // The wheel's colour at an angle clockwise from three o'clock.
    static RGB interpolatedSeasonColor(double htmlAngle);
    // The season colour `k` of the way toward white.
    static kit::Color tint(const RGB& season, double k);
    // The colour wheel as a disc of radius `radius` points at `scale` pixels a
    // point; nothing when no bitmap can be made.
    static std::optional<kit::Image> bakeSeasonalRing(double radius, double scale);
    // The cache key of a wheel: its rounded diameter, "@", the scale as a
    // floating-point number ("600@2.0").
    static std::string ringKey(double radius, double scale);

    // What only tests and snapshots read.
    struct Testing {
        const std::optional<kit::Image>& seasonalRing;
        const std::string& cachedRingKey;
        // How often the wheel has been baked, for tests of the cache.
        const int& ringBakes;
    };
    Testing testing() const { return {seasonalRingCache_, cachedRingKey_, ringBakes_}; }

private:
    void ensureSeasonalRing(double radius, double scale);

    kit::Date currentDate_;
    std::optional<kit::Image> seasonalRingCache_;
    std::string cachedRingKey_;
    int ringBakes_ = 0;

    // The wedges of a frame, as draw() paints them, and what each puts on
    // screen: its outline in the rasteriser's own steps of 1/256 device pixel.
    struct Wedges {
        kit::Point centre;
        double radius = 0;  // of the year wedge; none drawn unless above 0
        RGB season;
        std::array<kit::Path, 5> paths;  // year to minute; empty where not drawn
    };
    struct Picture {
        kit::Rect bounds;
        double scale = 0;
        RGB season;
        std::array<std::vector<long long>, 5> outlines;
        std::array<kit::Rect, 5> boxes;
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    Wedges wedgesAt(kit::Date date) const;
    // The whole picture.
    void paint(kit::Context& context);
    Picture pictureAt(kit::Date date) const;
    // Only the minute wedge and, once in a while, a slower edge move: the
    // frame redraws the whole-pixel box of the wedges that changed.
    void setNeedsDisplayForChanges(const Picture& now);

    // What the last drawing painted.
    std::optional<Picture> drawn_;
};

using DunmereBundle = RendererBundle<"dunmere", DunmereRenderer>;

}  // namespace tindrel
