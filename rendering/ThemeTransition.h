// The day/night fade of the renderers that draw themselves: the theme faded
// from, the theme faded to, and when the fade began (media time). The first
// theme a renderer hears is taken at once, with nothing to fade from.
#pragma once

#include <algorithm>
#include <cmath>

#include "faces/Theme.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

struct ThemeTransition {
    Theme from = Theme::day;
    Theme to = Theme::day;
    double start = 0;
    bool seeded = false;
    // The progress the last frame was drawn at, for greysChanged().
    double drawnProgress = 0;

    void change(Theme theme, double now) {
        if (seeded) {
            from = to;
            to = theme;
            start = now;
        } else {
            from = to = theme;
            seeded = true;
        }
    }

    // Linear progress of the fade, 0 to 1; a time that is not a number counts
    // as a finished fade.
    double progress(double now) const {
        const double p = (now - start) / DisplayLinkView::themeFadeDuration;
        if (std::isnan(p)) return 1;
        return std::clamp(p, 0.0, 1.0);
    }
    bool isRunning(double now) const { return now - start < DisplayLinkView::themeFadeDuration; }

    // Called once a frame by a renderer that redraws only what moves: true
    // while the greys differ from the last frame's, that is through the fade
    // and on the frame that ends it, when they change everywhere.
    bool greysChanged(double now) {
        const double p = progress(now);
        const bool changed = p < 1 || drawnProgress < 1;
        drawnProgress = p;
        return changed;
    }

    // The curve some renderers ease their drawn greys by: flat at both ends.
    static double smoothstep(double p) { return p * p * (3 - 2 * p); }
};

}  // namespace tindrel
