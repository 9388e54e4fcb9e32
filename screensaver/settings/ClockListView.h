// The scrolling column of clock titles on the left of the settings sheet: one
// row per offered clock, sorted by title, the selected row filled with the
// text colour. A click on a row selects it, gives it the keyboard focus and
// reports its clock; so do Up, Down, Home and End while the list has the
// keyboard focus.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "screensaver/ClockListLayout.h"

namespace tindrel {

class ClockListView : public Gtk::ScrolledWindow {
public:
    using Item = ClockListItem;

    ClockListView();

    // Rebuilds every row.
    void configure(const std::vector<Item>& items, const std::optional<std::string>& selected);
    // Restyles every row: unselected rows show the foreground on nothing,
    // the selected row the background on a fill of the foreground.
    void applyPalette(const kit::Color& foreground, const kit::Color& background);
    // Called with the clicked row's identifier, also when it was selected already.
    std::function<void(const std::string&)> onSelect;

    // The width of a column that shows every title, measured in the list's font.
    static double columnWidth(const std::vector<Item>& items, Gtk::Widget& measuring);

    // --- what a user sees, for tests ------------------------------------------------------
    // Titles top to bottom.
    std::vector<std::string> titles() const;
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    // Simulates a click on the row of a clock (nothing for an unknown one).
    void clickRow(const std::string& id);
    // Selects (and focuses) the row a key chooses; false when there is none.
    bool moveSelection(ClockListLayout::Step step);

    class Row;

private:
    void refreshSelectionStyling();

    Gtk::Box stack_;
    std::vector<Row*> rows_;
    std::map<std::string, Row*> rowsByID_;
    std::optional<std::string> selectedID_;
    kit::Color foreground_ = kit::Color::grey(26.0 / 255);
    kit::Color background_ = kit::Color::grey(241.0 / 255);
};

}  // namespace tindrel
