/*
 * Builds the row of toggle buttons and turns their toggles into user selections. Every button
 * joins the first button's group, so activating one releases the others; each button's toggled
 * signal calls toggled with its index, which drops the releasing half of a change and anything
 * done inside setSelectedSegment.
 */
#include "screensaver/settings/SegmentedControl.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace tindrel {

SegmentedControl::SegmentedControl(const std::vector<std::string>& labels, double fontSize)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
    add_css_class("linked");
    set_homogeneous(true);
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* label = Gtk::make_managed<Gtk::Label>(labels[i]);
        if (fontSize > 0) {
            Pango::AttrList attributes;
            // Absolute size in Pango units: 13 points gives 13 × 1024 = 13312.
            auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(fontSize * PANGO_SCALE));
            attributes.insert(size);
            label->set_attributes(attributes);
        }
        auto* button = Gtk::make_managed<Gtk::ToggleButton>();
        button->set_child(*label);
        // The first button has no group to join; it becomes the group all later ones join.
        if (!segments_.empty()) button->set_group(*segments_.front());
        const int index = static_cast<int>(i);
        button->signal_toggled().connect([this, index] { toggled(index); });
        append(*button);
        segments_.push_back(button);
    }
}

int SegmentedControl::selectedSegment() const {
    for (size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i]->get_active()) return static_cast<int>(i);
    return -1;
}

void SegmentedControl::setSelectedSegment(int index) {
    // Set while the program changes the buttons, so toggled reports nothing.
    updating_ = true;
    if (index >= 0 && index < segmentCount()) {
        segments_[static_cast<size_t>(index)]->set_active(true);
    } else {
        // Any index outside 0 to count - 1, including -1, clears every button.
        for (auto* segment : segments_) segment->set_active(false);
    }
    updating_ = false;
}

void SegmentedControl::toggled(int index) {
    if (updating_) return;
    // A segment letting go is half of a change; the one taking over reports it.
    if (!segments_[static_cast<size_t>(index)]->get_active()) return;
    selected_.emit(index);
}

}  // namespace tindrel
