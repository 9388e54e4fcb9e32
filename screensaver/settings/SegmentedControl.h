// A row of linked toggle buttons of which at most one is selected, standing in
// for the segmented controls GTK does not have. It reports a segment only when
// the user selects it: a selection made by the program, and the moment between
// one segment letting go and the next taking over, reach no handler.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

#include <string>
#include <vector>

namespace tindrel {

class SegmentedControl : public Gtk::Box {
public:
    // `fontSize` in points (pixels at scale 1); 0 keeps the theme's font.
    explicit SegmentedControl(const std::vector<std::string>& labels, double fontSize = 0);

    int segmentCount() const { return static_cast<int>(segments_.size()); }
    // -1 when none is selected.
    int selectedSegment() const;
    // Selects a segment (or none, for an index that is no segment) without
    // reporting it.
    void setSelectedSegment(int index);
    Gtk::ToggleButton& segment(int index) { return *segments_.at(static_cast<size_t>(index)); }

    // The index the user selected.
    sigc::signal<void(int)>& signalSelected() { return selected_; }

private:
    void toggled(int index);

    std::vector<Gtk::ToggleButton*> segments_;
    sigc::signal<void(int)> selected_;
    bool updating_ = false;
};

}  // namespace tindrel
