// Fonts and measured one-line texts for faces, and drawing such a line with
// its top edge on a whole device pixel so small text stays crisp.
#pragma once

#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"
#include "kit/text/TextLine.h"

namespace tindrel {

struct FaceText {
    // "SF Mono" if installed, else "Menlo", else the system's monospaced font.
    static kit::Font monospacedFont(double size);
    // A shipped font by PostScript name; a fallback font when it is missing.
    static kit::Font bundledFont(const std::string& postScriptName, double size);

    struct Line {
        kit::TextLine line;
        double width;
        double ascent;
        double descent;
        double leading;

        Line(const std::string& text, const kit::Font& font, const kit::Color& color);
        double height() const { return ascent + descent + leading; }
        kit::Size size() const { return {width, height()}; }
        // The line's box has its bottom-left at `point`; the box's top edge is
        // snapped down to a whole device pixel and the baseline hangs one
        // ascent below it. Only y is snapped.
        void draw(kit::Context& context, kit::Point point) const;
    };

    // The baseline y (user space) of a line box of `height` whose bottom-left
    // is at `point`, after snapping the box's top down to a device pixel.
    static double snappedBaseline(const kit::Context& context, kit::Point point, double height,
                                  double ascent);
};

}  // namespace tindrel
