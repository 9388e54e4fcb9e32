// A layer showing one line of text (no wrapping, no truncation), its baseline
// at the top of the bounds less the font's ascent at the layer's font size,
// aligned horizontally within the bounds.
#pragma once

#include <optional>
#include <string>

#include "kit/layers/Layer.h"
#include "kit/text/Font.h"
#include "kit/text/TextLine.h"

namespace kit {

enum class TextAlignment { natural, left, right, center, justified };

class TextLayer : public Layer {
public:
    static std::shared_ptr<TextLayer> make();

    const std::string& string() const { return string_; }
    void setString(const std::string& text);
    // The face to use; its own size is replaced by fontSize. With none set,
    // the lenient substitute of Helvetica.
    const std::optional<Font>& font() const { return font_; }
    void setFont(const std::optional<Font>& font);
    double fontSize() const { return fontSize_; }  // 36 by default
    void setFontSize(double size);
    const std::optional<Color>& foregroundColor() const {
        return foregroundColor_;
    }  // opaque white by default
    void setForegroundColor(const std::optional<Color>& color);
    // Natural and justified lay a single line out as left does.
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);

    // The font actually used (font at fontSize) and the laid-out line; both are
    // kept until string, font or size change.
    const Font& effectiveFont() const;
    const TextLine& line() const;
    // Width of the line by its ascent plus descent.
    Size preferredSize() const;

protected:
    TextLayer();
    void drawContent(Context& context, const RenderMode& mode) const override;
    int contentPartCount(const RenderMode& mode) const override;
    std::optional<Color> modelColor(LayerProperty property) const override;
    Rect contentExtent(const RenderMode& mode) const override;

private:
    void invalidateLine();
    // Where the line's baseline starts in layer coordinates; nothing when
    // there is nothing to draw or the place is not finite.
    std::optional<Point> lineOrigin(const RenderMode& mode) const;
    const Path& outline() const;

    std::string string_;
    std::optional<Font> font_;
    double fontSize_ = 36;
    std::optional<Color> foregroundColor_ = Color::white();
    TextAlignment alignment_ = TextAlignment::natural;

    mutable std::optional<Font> effectiveFont_;
    mutable std::optional<TextLine> line_;
    mutable std::optional<Path> outline_;
};

}  // namespace kit
