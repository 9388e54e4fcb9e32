// Text of GTK labels in the kit's terms: a size in points (a pixel at scale
// 1, as the kit's point is, rather than Pango's typographic point), a weight,
// a colour and an underline, over the theme's font family.
#pragma once

#include <gtkmm/label.h>

#include <optional>

#include "kit/graphics/Color.h"
#include "kit/text/Font.h"

namespace kit {

struct LabelStyle {
    double size = 0;  // 0 keeps the theme's size
    FontWeight weight = FontWeight::regular;
    // None keeps the theme's colour.
    std::optional<Color> color;
    bool underline = false;
};

// Replaces the label's attributes with the style's.
void applyLabelStyle(Gtk::Label& label, const LabelStyle& style);

// The width of `text` in the style, as the label would lay it out, in points.
double measureLabelText(Gtk::Widget& widget, const std::string& text, const LabelStyle& style);

}  // namespace kit
