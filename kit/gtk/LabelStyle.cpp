/*
 * Turns a LabelStyle into a Pango attribute list. The same list styles a label and measures text
 * on a layout made from the widget's Pango context, so measured widths match what the label draws.
 */
#include "kit/gtk/LabelStyle.h"

#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

Pango::Weight pangoWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::medium:
            return Pango::Weight::MEDIUM;
        case FontWeight::semibold:
            return Pango::Weight::SEMIBOLD;
        case FontWeight::bold:
            return Pango::Weight::BOLD;
        // Regular, and any weight not listed, map to normal.
        default:
            return Pango::Weight::NORMAL;
    }
}

guint16 channel(double value) {
    // Clamped to 0...1 and scaled to 16 bits: 0.5 gives 32768.
    return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
}

Pango::AttrList attributesOf(const LabelStyle& style) {
    Pango::AttrList attributes;
    if (style.size > 0) {
        // An absolute size is in device units, so a size of 13 becomes 13 * 1024 = 13312 Pango
        // units.
        auto size = Pango::Attribute::create_attr_size_absolute(
            static_cast<int>(std::lround(style.size * PANGO_SCALE)));
        attributes.insert(size);
    }
    if (style.weight != FontWeight::regular) {
        auto weight = Pango::Attribute::create_attr_weight(pangoWeight(style.weight));
        attributes.insert(weight);
    }
    if (style.color) {
        auto color = Pango::Attribute::create_attr_foreground(
            channel(style.color->red), channel(style.color->green), channel(style.color->blue));
        attributes.insert(color);
        // Opaque colours add no alpha attribute.
        if (style.color->alpha < 1) {
            auto alpha = Pango::Attribute::create_attr_foreground_alpha(channel(style.color->alpha));
            attributes.insert(alpha);
        }
    }
    if (style.underline) {
        auto underline = Pango::Attribute::create_attr_underline(Pango::Underline::SINGLE);
        attributes.insert(underline);
    }
    return attributes;
}

}  // namespace

void applyLabelStyle(Gtk::Label& label, const LabelStyle& style) {
    Pango::AttrList attributes = attributesOf(style);
    // Replaces any attributes set before.
    label.set_attributes(attributes);
}

double measureLabelText(Gtk::Widget& widget, const std::string& text, const LabelStyle& style) {
    const Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout(text);
    Pango::AttrList attributes = attributesOf(style);
    layout->set_attributes(attributes);
    Pango::Rectangle ink, logical;
    layout->get_extents(ink, logical);
    // The logical width, which counts advances rather than inked pixels, converted back from Pango
    // units.
    return static_cast<double>(logical.get_width()) / PANGO_SCALE;
}

}  // namespace kit
