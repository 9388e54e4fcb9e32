// The Ambertoll clock, live: a draw-style view that hosts one Ambertoll face
// and redraws it every frame where its ink was and is, cross-fading its greys
// over half a second when the theme changes.
#pragma once

#include <memory>
#include <vector>

#include "faces/AmbertollFace.h"
#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Date.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/ThemeTransition.h"

namespace tindrel {

class AmbertollRenderer : public DisplayLinkView {
public:
    explicit AmbertollRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // What only tests and snapshots read.
    struct Testing {
        FaceContext faceContext;
        const AmbertollFace& face;
    };
    Testing testing() const { return {faceContext(), face_}; }

private:
    // What the face is drawn with at this media time: the fade so far, and
    // sizes fixed in points.
    FaceContext faceContext() const;
    // Asks for a redraw of what the letters covered and cover now; all of
    // the view while the greys fade.
    void redrawInk();

    AmbertollFace face_;
    kit::Date currentDate_;
    ThemeTransition theme_;
    // The ink of the last frame, part by part, as the face gives it.
    std::vector<kit::Rect> lastInkParts_;
};

using AmbertollBundle = RendererBundle<"ambertoll", AmbertollRenderer>;

}  // namespace tindrel
