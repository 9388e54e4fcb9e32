/*
 * Builds the settings sheet's clock list as a scrolled vertical box of Row widgets, one per item,
 * in the order ClockListLayout::sorted gives. configure rebuilds the rows and gives each one a
 * click handler that records the selection, restyles every row and reports to onSelect. Keys,
 * clicks and clickRow all select through that same handler, so they reach onSelect the same way.
 * applyPalette and every selection change go through refreshSelectionStyling, which also moves the
 * list's single Tab stop. rows_ and rowsByID_ point at widgets the stack owns, so they are emptied
 * together with it.
 */
#include "screensaver/settings/ClockListView.h"

#include <gtkmm/binlayout.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>

#include "kit/gtk/LabelStyle.h"

namespace tindrel {

namespace {

// Shared by the selection fill and the focus ring, so the ring follows the fill's corners.
constexpr double kCornerRadius = 6;
constexpr float kFocusRingWidth = 2;

// Only the colour differs between rows, so columnWidth can measure with any colour, black
// included, and get the same widths.
kit::LabelStyle rowStyle(const kit::Color& color) {
    return {ClockListLayout::fontSize, kit::FontWeight::regular, color, false};
}

Gdk::RGBA rgba(const kit::Color& c) {
    return Gdk::RGBA(c.red, c.green, c.blue, c.alpha);
}

}  // namespace

// One clock's row: its title inset from the left, on a rounded fill when
// selected. A plain widget rather than a box, so that it takes the keyboard
// focus itself where a box would hand it on to its label.
class ClockListView::Row : public Gtk::Widget {
public:
    // BinLayout gives the label the whole row. The size request fixes only the height (-1 leaves
    // the width to the layout). Ellipsizing at the end lets a long title shrink instead of
    // widening the column.
    explicit Row(ClockListItem item) : item_(std::move(item)) {
        set_layout_manager(Gtk::BinLayout::create());
        set_size_request(-1, static_cast<int>(ClockListLayout::rowHeight));
        label_.set_text(item_.title);
        label_.set_halign(Gtk::Align::START);
        label_.set_valign(Gtk::Align::CENTER);
        label_.set_margin_start(static_cast<int>(ClockListLayout::labelInset));
        label_.set_ellipsize(Pango::EllipsizeMode::END);
        label_.set_hexpand(true);
        label_.set_parent(*this);
        // Before the row is finalized, which its wrapper's end may follow.
        signal_destroy().connect([this] {
            if (label_.get_parent()) label_.unparent();
        });
        // Acts on release rather than press. onClick is set by configure, and with no handler the
        // click only takes the focus.
        auto click = Gtk::GestureClick::create();
        click->signal_released().connect([this](int, double, double) {
            if (onClick) onClick(item_.id);
            // As in every list, the keys go on from the clicked row.
            grab_focus();
        });
        add_controller(click);
        // The ring shows and goes with the keyboard focus, and with the
        // window's showing of it.
        signal_state_flags_changed().connect([this](Gtk::StateFlags) { queue_draw(); });
    }

    // Both this and the destroy handler check get_parent first, so whichever runs second does
    // nothing.
    ~Row() override {
        if (label_.get_parent()) label_.unparent();
    }

    const ClockListItem& item() const { return item_; }
    std::function<void(const std::string&)> onClick;

    // fill_ is used for the selected row's fill and for the ring on unselected rows; focusOnFill_
    // is used for the ring drawn on the fill. A selected label takes the background colour so its
    // text reads on the fill.
    void restyle(const kit::Color& foreground, const kit::Color& background, bool selected) {
        fill_ = foreground;
        focusOnFill_ = background;
        selected_ = selected;
        kit::applyLabelStyle(label_, rowStyle(selected ? background : foreground));
        queue_draw();
    }

protected:
    // Drawing order: the clipped fill, then the children (the label), then the ring, so the ring
    // sits above both. The rounded clip is what rounds the rectangle that append_color fills.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        if (selected_) {
            const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, w, h);
            GskRoundedRect rounded;
            gsk_rounded_rect_init_from_rect(&rounded, &bounds, static_cast<float>(kCornerRadius));
            gtk_snapshot_push_rounded_clip(snapshot->gobj(), &rounded);
            snapshot->append_color(rgba(fill_), &bounds);
            gtk_snapshot_pop(snapshot->gobj());
        }
        Gtk::Widget::snapshot_vfunc(snapshot);
        if (has_visible_focus()) {
            // Inside the row, in the text colour: visible on the fill and off it.
            const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, w, h);
            GskRoundedRect ring;
            gsk_rounded_rect_init_from_rect(&ring, &bounds, static_cast<float>(kCornerRadius));
            const float widths[4] = {kFocusRingWidth, kFocusRingWidth, kFocusRingWidth, kFocusRingWidth};
            kit::Color c = selected_ ? focusOnFill_ : fill_;
            c.alpha = 0.6;
            const GdkRGBA colour = *rgba(c).gobj();
            const GdkRGBA colours[4] = {colour, colour, colour, colour};
            gtk_snapshot_append_border(snapshot->gobj(), &ring, widths, colours);
        }
    }

private:
    ClockListItem item_;
    Gtk::Label label_;
    kit::Color fill_;
    kit::Color focusOnFill_;
    bool selected_ = false;
};

// The row spacing comes from the layout. valign START keeps the rows at the top when the list is
// taller than they are, and the list never scrolls sideways.
ClockListView::ClockListView()
    : stack_(Gtk::Orientation::VERTICAL, static_cast<int>(ClockListLayout::rowSpacing)) {
    stack_.set_margin_bottom(static_cast<int>(ClockListLayout::bottomInset));
    stack_.set_valign(Gtk::Align::START);
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_has_frame(false);
    set_child(stack_);
    // Before the focus moves on: Up and Down are the list's, as in every list.
    auto keys = Gtk::EventControllerKey::create();
    // The capture phase lets the list see these keys before the focused row and GTK's own focus
    // movement do. Returning true stops the key there.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            // With Ctrl, Alt or Shift held, the key passes on untouched.
            if ((state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                          Gdk::ModifierType::SHIFT_MASK)) != Gdk::ModifierType{})
                return false;
            switch (keyval) {
                case GDK_KEY_Up:
                case GDK_KEY_KP_Up:
                    return moveSelection(ClockListLayout::Step::previous);
                case GDK_KEY_Down:
                case GDK_KEY_KP_Down:
                    return moveSelection(ClockListLayout::Step::next);
                case GDK_KEY_Home:
                case GDK_KEY_KP_Home:
                    return moveSelection(ClockListLayout::Step::first);
                case GDK_KEY_End:
                case GDK_KEY_KP_End:
                    return moveSelection(ClockListLayout::Step::last);
                default:
                    return false;
            }
        },
        false);
    add_controller(keys);
}

// Finds the selected row's index by scanning rows_. When nothing is selected, or the selected ID
// belongs to no row, current stays empty and ClockListLayout::step picks the target from the step
// alone. Returns false only when step gives no target, which lets the key go on to other handlers.
bool ClockListView::moveSelection(ClockListLayout::Step step) {
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (selectedID_ && rows_[i]->item().id == *selectedID_) current = i;
    const std::optional<std::size_t> target = ClockListLayout::step(current, rows_.size(), step);
    if (!target) return false;
    Row* row = rows_[*target];
    // Chosen as a click chooses it, also when it stays where it was.
    if (*target != current && row->onClick) row->onClick(row->item().id);
    // The focus moves in either case, so Tab and further arrow keys continue from the target row.
    row->grab_focus();
    return true;
}

// Delegates to ClockListLayout, measuring each title in the rows' style through the measuring
// widget.
double ClockListView::columnWidth(const std::vector<Item>& items, Gtk::Widget& measuring) {
    return ClockListLayout::columnWidth(items, [&](const std::string& title) {
        return kit::measureLabelText(measuring, title, rowStyle(kit::Color::black()));
    });
}

// Removing a row from the stack releases that managed row before its pointer is dropped. A
// selected ID that matches no row is still stored; refreshSelectionStyling then makes the first
// row the Tab stop. With duplicate IDs, rowsByID_ keeps the later row, and both rows show as
// selected.
void ClockListView::configure(const std::vector<Item>& items, const std::optional<std::string>& selected) {
    for (Row* row : rows_) stack_.remove(*row);
    rows_.clear();
    rowsByID_.clear();
    for (const Item& item : ClockListLayout::sorted(items)) {
        auto* row = Gtk::make_managed<Row>(item);
        row->set_margin_end(static_cast<int>(ClockListLayout::trailingInset));
        row->onClick = [this](const std::string& id) {
            selectedID_ = id;
            refreshSelectionStyling();
            if (onSelect) onSelect(id);
        };
        stack_.append(*row);
        rows_.push_back(row);
        rowsByID_[item.id] = row;
    }
    selectedID_ = selected;
    refreshSelectionStyling();
}

void ClockListView::applyPalette(const kit::Color& foreground, const kit::Color& background) {
    foreground_ = foreground;
    background_ = background;
    refreshSelectionStyling();
}

// Each row is restyled and made focusable only if selected. When nothing matches, the first row
// becomes the Tab stop so the list stays reachable by Tab; an empty list has no stop at all.
void ClockListView::refreshSelectionStyling() {
    bool anySelected = false;
    for (Row* row : rows_) {
        const bool selected = selectedID_ && *selectedID_ == row->item().id;
        anySelected = anySelected || selected;
        row->restyle(foreground_, background_, selected);
        // One Tab stop for the whole list, at its selection; arrows do the rest.
        row->set_focusable(selected);
    }
    if (!anySelected && !rows_.empty()) rows_.front()->set_focusable(true);
}

// Top to bottom, which is the sorted order configure appended the rows in.
std::vector<std::string> ClockListView::titles() const {
    std::vector<std::string> result;
    for (const Row* row : rows_) result.push_back(row->item().title);
    return result;
}

// Goes through the row's handler, so the selection, restyling and onSelect follow as for a real
// click, but without the grab_focus that the click gesture adds.
void ClockListView::clickRow(const std::string& id) {
    const auto it = rowsByID_.find(id);
    if (it != rowsByID_.end() && it->second->onClick) it->second->onClick(id);
}

}  // namespace tindrel
