// The Noverly clock, live: a draw-style view that hosts one Noverly face and
// has it paint the whole view on every display frame that would show a
// different picture, and once more whenever the face has finished a glow in
// the background.
#pragma once

#include <memory>
#include <optional>

#include "faces/FaceContext.h"
#include "faces/NoverlyFace.h"
#include "faces/Theme.h"
#include "kit/foundation/Date.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class NoverlyRenderer : public DisplayLinkView {
public:
    explicit NoverlyRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // What only tests and snapshots read.
    struct Testing {
        FaceContext faceContext;
        NoverlyFace& face;
    };
    Testing testing() { return {faceContext(), face_}; }

private:
    // The current theme without a fade, and one face unit per point.
    FaceContext faceContext() const;
    NoverlyFace::Picture pictureAt(kit::Date date) const;

    NoverlyFace face_;
    kit::Date currentDate_;
    // What the last drawing painted.
    std::optional<NoverlyFace::Picture> drawn_;

    // Where the last drawing put the point.
    kit::Rect drawnPoint_;
};

using NoverlyBundle = RendererBundle<"noverly", NoverlyRenderer>;

}  // namespace tindrel
