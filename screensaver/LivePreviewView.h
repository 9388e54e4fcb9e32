// The live tile at the top of the settings sheet's right-hand column: the
// selected clock running off screen, laid out at the canonical 800 points and
// drawn at the tile's own pixels into a rounded frame, 30 times a second while
// the tile's window is visible. A "Preview" pill fades in while the pointer is
// over it; a click asks for the full-screen preview. Its focus ring is part of
// its picture, just inside its rounded edge.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/MainQueue.h"
#include "kit/layers/TextLayer.h"
#include "kit/views/View.h"
#include "rendering/OffscreenPreview.h"

namespace tindrel {

class LivePreviewView : public kit::View {
    struct Private {
        explicit Private() = default;
    };

public:
    // A new renderer for a clock, or null for one that has none.
    using MakeRenderer = std::function<std::shared_ptr<kit::View>(const std::string& clockID)>;

    static std::shared_ptr<LivePreviewView> make(MakeRenderer makeRenderer);
    LivePreviewView(Private, MakeRenderer makeRenderer);
    ~LivePreviewView() override;

    static constexpr double tickPeriod = 1.0 / 30;
    static constexpr double hoverFade = 0.12;
    static constexpr double cornerRadius = 10;
    static constexpr const char* pillText = "Preview";
    static constexpr double pillFontSize = 13;
    // The pill is this much wider and taller than its label, and keeps this
    // far from the tile's sides.
    static constexpr double pillExtraWidth = 32;
    static constexpr double pillExtraHeight = 14;
    static constexpr double pillMargin = 12;
    // The pill's frame in a tile of `tile` points for a label of `label`
    // points: centred on whole points.
    static kit::Rect pillFrame(kit::Size tile, kit::Size label);

    // Shows a clock: builds its renderer when the identifier differs from
    // currentID (or currentID is none), then takes a new picture. A clock
    // without a renderer empties the tile.
    void show(const std::string& clockID);
    // None makes the next show() build the renderer again (after an option
    // of the clock changed).
    std::optional<std::string> currentID;
    std::function<void()> onActivate;

    const std::shared_ptr<kit::View>& renderer() const { return renderer_; }
    const std::shared_ptr<kit::Layer>& imageLayer() const { return imageLayer_; }
    const std::shared_ptr<kit::Layer>& hoverPill() const { return hoverPill_; }
    bool isTicking() const { return timer_ != nullptr; }

    // The pointer entered or left the tile. The pill ends in the state the
    // last of these asked for, however quickly they follow each other.
    void mouseEntered();
    void mouseExited();
    void setHoverPillVisible(bool visible);

    static constexpr double focusRingWidth = 2;
    // A ring of `colour` following the tile's rounded edge on its inside,
    // or none.
    void setFocusRing(const std::optional<kit::Color>& colour);
    const std::shared_ptr<kit::Layer>& focusRing() const { return focusRing_; }

    void layout() override;
    void viewDidMoveToWindow() override;
    void windowVisibilityDidChange() override;
    bool acceptsFirstMouse() const override { return true; }
    void mouseDown(const kit::MouseEvent& event) override;

private:
    void build();
    void renderSnapshot();
    void updateTicking();
    void positionHoverPill();

    MakeRenderer makeRenderer_;
    std::shared_ptr<kit::View> renderer_;
    std::unique_ptr<OffscreenPreview> preview_;
    std::shared_ptr<kit::Layer> imageLayer_;
    std::shared_ptr<kit::Layer> hoverPill_;
    std::shared_ptr<kit::TextLayer> hoverPillLabel_;
    std::shared_ptr<kit::Layer> focusRing_;
    bool pillWanted_ = false;
    std::unique_ptr<kit::Timer> timer_;
};

}  // namespace tindrel
