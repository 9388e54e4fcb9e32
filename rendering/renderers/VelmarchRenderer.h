// The Velmarch clock, live: a draw-style view that plots the time as a point
// on a grid of 24 hours by 60 minutes, keeps the point's last 120 positions as
// a fading trail and redraws every frame where the point, its trail and its
// readout were and are, cross-fading its greys on a theme change.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/FaceText.h"
#include "faces/Theme.h"
#include "faces/VelmarchFace.h"
#include "kit/foundation/Date.h"
#include "kit/text/Font.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/ThemeTransition.h"

namespace tindrel {

class VelmarchRenderer : public DisplayLinkView {
public:
    static constexpr std::size_t trailLength = 120;

    explicit VelmarchRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // The two greys drawn at this media time, part way through the last fade.
    struct Greys {
        Theme::Color background;
        Theme::Color foreground;
    };

    // Whether a trail dot of radius `dotRadius` at `dot` leaves no mark on a
    // picture that then gets the point, opaque, of radius `pointRadius` at
    // `point` drawn over it: every device pixel the dot touches is one the
    // point covers wholly. Points and radii in user space, under `ctm`.
    static bool isHiddenByPoint(kit::Point dot, double dotRadius, kit::Point point, double pointRadius,
                                const kit::AffineTransform& ctm);

    // What only tests and snapshots read.
    struct Testing {
        // The plot for the current bounds, in points.
        VelmarchFace::Plot plot;
        // The point's positions at the latest ticks in view coordinates, oldest first.
        const std::vector<kit::Point>& trail;
        const kit::Date& currentDate;
        Greys blendedTheme;
    };
    Testing testing() const { return {plot(), trail_, currentDate_, blendedTheme()}; }

private:
    VelmarchFace::Plot plot() const;
    Greys blendedTheme() const;
    const kit::Font& axisLabelFont();
    const kit::Font& readoutFont();
    const std::vector<FaceText::Line>& axisLabels(const kit::Color& ink);
    const FaceText::Line& readoutLine(const std::string& text, const kit::Color& ink);

    std::vector<kit::Point> trail_;
    kit::Date currentDate_;
    ThemeTransition theme_;
    // Made on first use, as font lookups are not free.
    std::optional<kit::Font> axisLabelFont_;
    std::optional<kit::Font> readoutFont_;
    // Shaped text kept while its words and colour stay: the labels never
    // change, the readout once a second.
    std::vector<FaceText::Line> labels_;
    kit::Color labelsInk_;
    std::optional<FaceText::Line> readout_;
    std::string readoutText_;
    kit::Color readoutInk_;

    // The picture at the current time, all that reaches `area` of it.
    void paint(kit::Context& context, const kit::Rect& area);

    // What a frame changes, on whole device pixels: the point with its trail,
    // and the readout.
    struct Ink {
        kit::Rect trail = kit::Rect::null();
        kit::Rect readout = kit::Rect::null();
    };
    Ink inkNow();
    Ink lastInk_;
};

using VelmarchBundle = RendererBundle<"velmarch", VelmarchRenderer>;

}  // namespace tindrel
