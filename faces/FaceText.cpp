/*
 * Resolves fonts after registering the shipped ones, measures a text line once when it is built,
 * and draws it with its box's top on a device pixel.
 */
#include "faces/FaceText.h"

#include <cmath>

#include "faces/BundledFonts.h"

namespace tindrel {

kit::Font FaceText::monospacedFont(double size) {
    // On a machine without fonts the shipped monospaced one stands in.
    BundledFonts::registerAll();
    if (auto font = kit::Font::named("SF Mono", size)) return *font;
    if (auto font = kit::Font::named("Menlo", size)) return *font;
    return kit::Font::monospacedSystem(size);
}

kit::Font FaceText::bundledFont(const std::string& postScriptName, double size) {
    BundledFonts::registerAll();
    return kit::Font::lenient(postScriptName, size);
}

// The metrics read line, which is declared first and so is constructed before them.
FaceText::Line::Line(const std::string& text, const kit::Font& font, const kit::Color& color)
    : line(text, font, color),
      width(line.width()),
      ascent(line.ascent()),
      descent(line.descent()),
      leading(line.leading()) {}

double FaceText::snappedBaseline(const kit::Context& context, kit::Point point, double height,
                                 double ascent) {
    const kit::Point top = context.convertToDeviceSpace({point.x, point.y + height});
    // Floor takes the smaller device y, e.g. 101.6 to 101; back in user space the baseline hangs
    // one ascent below that top.
    const double snappedTop = context.convertToUserSpace({top.x, std::floor(top.y)}).y;
    return snappedTop - ascent;
}

void FaceText::Line::draw(kit::Context& context, kit::Point point) const {
    line.draw(context, {point.x, snappedBaseline(context, point, height(), ascent)});
}

}  // namespace tindrel
