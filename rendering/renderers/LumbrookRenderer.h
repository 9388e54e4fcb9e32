// The Lumbrook clock: three rings of numerals (hours outside, then minutes,
// then seconds) turned so that the current values sit at the top, where they
// are set bold; every numeral fades with its distance from the top. The
// numerals are images rendered once per size, scale and theme; the hour and
// minute rings glide to each new value, the second ring turns continuously.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "faces/LumbrookFace.h"
#include "kit/graphics/Image.h"
#include "kit/layers/Layer.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class LumbrookRenderer : public DisplayLinkView {
public:
    explicit LumbrookRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    void backingScaleDidChange(double scale) override;

    // The numeral images of one ring: every text once regular and once bold,
    // each in a tile of the same size (points) with the text centred. A text's
    // two images are trimmed alike of the clear room around their ink, evenly
    // on opposite sides so that the tile's centre stays theirs: a label shows
    // them in `bounds`, the part of the tile they cover.
    struct GlyphSet {
        struct Images {
            kit::Image regular;
            kit::Image bold;
            kit::Rect bounds;
        };
        kit::Size tileSize;
        std::unordered_map<std::string, Images> images;
    };

    // One ring: its layer, a layer per numeral, and what it was laid out with.
    struct Ring {
        const LumbrookFace::Ring* design = nullptr;  // texts, radius, font share, bold angle
        std::shared_ptr<kit::Layer> layer;
        std::vector<std::shared_ptr<kit::Layer>> labels;
        // Whether each label shows its bold image.
        std::vector<bool> isBold;
        std::vector<std::string> strings;
        // Radians clockwise from the top.
        std::vector<double> baseAngles;
        double radius = 0;
        std::optional<GlyphSet> glyphs;
        // Font size from the last layout; 0 before one with a positive size.
        double lastFont = 0;
    };

    // The two images of a text, each a whole tile of `tileSize` points at
    // `scale`, trimmed alike and evenly of their clear room, with the bounds
    // they take in the tile; untrimmed in the whole tile where the tile is
    // not whole pixels at a scale that is a power of two.
    static GlyphSet::Images trimmed(const kit::Image& regular, const kit::Image& bold, kit::Size tileSize,
                                    double scale);
    // The tiles of `strings` in `color` at `fontSize` for a backing scale.
    static GlyphSet buildGlyphs(const std::vector<std::string>& strings, double fontSize,
                                const kit::Color& color, double scale);

    // What only tests and snapshots read of the tree and its state.
    struct Testing {
        kit::Layer& clockLayer;
        const Ring& hourRing;
        const Ring& minuteRing;
        const Ring& secondRing;
        // Ring angles in degrees: h12 x -30 and m x -6 at rest.
        const double& displayedHourRotation;
        const double& displayedMinuteRotation;
        const double& targetHourRotation;
        const double& targetMinuteRotation;
    };
    Testing testing() const {
        return {*clockLayer_,
                hourRing_,
                minuteRing_,
                secondRing_,
                displayedHourRotation_,
                displayedMinuteRotation_,
                targetHourRotation_,
                targetMinuteRotation_};
    }

private:
    void rebuildGlyphs();
    void reseedContents();
    // Turns the rings to the angles of the last tick, numerals upright,
    // faded and set bold by their place.
    void turnRings();

    std::shared_ptr<kit::Layer> clockLayer_;
    Ring hourRing_;
    Ring minuteRing_;
    Ring secondRing_;
    double displayedHourRotation_ = 0;
    double displayedMinuteRotation_ = 0;
    double targetHourRotation_ = 0;
    double targetMinuteRotation_ = 0;
    // The second ring's turn at the last tick, radians counter-clockwise.
    double secondTurn_ = 0;
    int lastMinute_ = -1;
    int lastHour12_ = -1;
    // The first tick sets the angles without easing.
    bool initialized_ = false;
};

using LumbrookBundle = RendererBundle<"lumbrook", LumbrookRenderer>;

}  // namespace tindrel
