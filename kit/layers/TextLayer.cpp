/*
 * Keeps the string, font, size, colour and alignment of one line of text, and builds the effective
 * font, the laid-out line and its outline path only when asked, caching each in a mutable slot.
 * Each setter returns early on an unchanged value; otherwise it drops the caches the change
 * affects and calls didChange. Drawing and extent both go through lineOrigin, which places the
 * line from the standardized bounds and the alignment. The outline is then filled, translated to
 * that origin, in the foreground colour the render mode presents.
 */
#include "kit/layers/TextLayer.h"

#include <cmath>

#include "kit/graphics/Context.h"

namespace kit {

std::shared_ptr<TextLayer> TextLayer::make() {
    return std::shared_ptr<TextLayer>(new TextLayer());
}

TextLayer::TextLayer() = default;

void TextLayer::invalidateLine() {
    effectiveFont_.reset();
    line_.reset();
    outline_.reset();
}

void TextLayer::setString(const std::string& text) {
    if (string_ == text) return;
    string_ = text;
    // The effective font does not depend on the text, so only the line and its outline are dropped
    // here, while font and size changes clear all three.
    line_.reset();
    outline_.reset();
    didChange();
}

void TextLayer::setFont(const std::optional<Font>& font) {
    if (font_ == font) return;
    font_ = font;
    invalidateLine();
    didChange();
}

void TextLayer::setFontSize(double size) {
    if (fontSize_ == size) return;
    fontSize_ = size;
    invalidateLine();
    didChange();
}

void TextLayer::setForegroundColor(const std::optional<Color>& color) {
    changeColor(LayerProperty::foregroundColor, foregroundColor_, color);
}

void TextLayer::setAlignment(TextAlignment alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    didChange();
}

std::optional<Color> TextLayer::modelColor(LayerProperty property) const {
    if (property == LayerProperty::foregroundColor) return foregroundColor_;
    return Layer::modelColor(property);
}

const Font& TextLayer::effectiveFont() const {
    if (!effectiveFont_) {
        // A non-finite, zero or negative size becomes 0, so a size of -5 or NaN yields a font
        // built at size 0.
        const double size = std::isfinite(fontSize_) && fontSize_ > 0 ? fontSize_ : 0;
        effectiveFont_ = font_ ? font_->withSize(size) : Font::lenient("Helvetica", size);
    }
    return *effectiveFont_;
}

const TextLine& TextLayer::line() const {
    // The line's own colour is never used: drawing fills its outline with the
    // presented foreground colour, which may be mid-animation.
    if (!line_) line_.emplace(string_, effectiveFont(), Color::black());
    return *line_;
}

Size TextLayer::preferredSize() const {
    const TextLine& l = line();
    return {l.width(), l.ascent() + l.descent()};
}

int TextLayer::contentPartCount(const RenderMode& mode) const {
    // An empty string draws nothing whatever its colour; otherwise there is one part only while
    // the presented colour exists and has positive alpha.
    if (string_.empty()) return 0;
    const auto color = colorFor(LayerProperty::foregroundColor, foregroundColor_, mode);
    return color && color->alpha > 0 ? 1 : 0;
}

std::optional<Point> TextLayer::lineOrigin(const RenderMode& mode) const {
    if (contentPartCount(mode) == 0) return std::nullopt;
    const TextLine& l = line();
    if (l.glyphs().empty()) return std::nullopt;
    const Rect b = bounds().standardized();
    double x = b.minX();
    if (alignment_ == TextAlignment::center)
        x = b.minX() + (b.width() - l.width()) / 2;
    else if (alignment_ == TextAlignment::right)
        x = b.maxX() - l.width();
    // The top of the bounds is maxY, so bounds spanning y 0 to 50 with an ascent of 30 put the
    // baseline at y = 20.
    const double baseline = b.maxY() - l.ascent();
    if (!std::isfinite(x) || !std::isfinite(baseline)) return std::nullopt;
    return Point{x, baseline};
}

const Path& TextLayer::outline() const {
    if (!outline_) outline_ = line().path();
    return *outline_;
}

Rect TextLayer::contentExtent(const RenderMode& mode) const {
    const std::optional<Point> origin = lineOrigin(mode);
    if (!origin) return Rect::null();
    // The outline is in the line's own coordinates, so its box is moved by the origin; a null box
    // stays null rather than being offset.
    const Rect box = outline().boundingBox();
    return box.isNull() ? box : box.offsetBy(origin->x, origin->y);
}

void TextLayer::drawContent(Context& context, const RenderMode& mode) const {
    const std::optional<Point> origin = lineOrigin(mode);
    if (!origin) return;
    context.save();
    context.translate(origin->x, origin->y);
    // A colour is present here because lineOrigin returns a point only after contentPartCount
    // found one with positive alpha.
    context.setFillColor(*colorFor(LayerProperty::foregroundColor, foregroundColor_, mode));
    context.fill(outline());
    context.restore();
}

}  // namespace kit
