#include "screensaver/settings/ClockListView.h"

#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>

#include "kit/gtk/LabelStyle.h"

namespace tindrel {

namespace {

constexpr double kCornerRadius = 6;

kit::LabelStyle rowStyle(const kit::Color& color) {
    return {ClockListLayout::fontSize, kit::FontWeight::regular, color, false};
}

Gdk::RGBA rgba(const kit::Color& c) {
    return Gdk::RGBA(c.red, c.green, c.blue, c.alpha);
}

}  // namespace

// One clock's row: its title inset from the left, on a rounded fill when selected.
class ClockListView::Row : public Gtk::Box {
public:
    explicit Row(ClockListItem item) : item_(std::move(item)) {
        set_size_request(-1, static_cast<int>(ClockListLayout::rowHeight));
        label_.set_text(item_.title);
        label_.set_halign(Gtk::Align::START);
        label_.set_valign(Gtk::Align::CENTER);
        label_.set_margin_start(static_cast<int>(ClockListLayout::labelInset));
        label_.set_ellipsize(Pango::EllipsizeMode::END);
        label_.set_hexpand(true);
        append(label_);
        auto click = Gtk::GestureClick::create();
        click->signal_released().connect([this](int, double, double) {
            if (onClick) onClick(item_.id);
        });
        add_controller(click);
    }

    const ClockListItem& item() const { return item_; }
    std::function<void(const std::string&)> onClick;

    void restyle(const kit::Color& foreground, const kit::Color& background, bool selected) {
        fill_ = foreground;
        selected_ = selected;
        kit::applyLabelStyle(label_, rowStyle(selected ? background : foreground));
        queue_draw();
    }

protected:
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
        Gtk::Box::snapshot_vfunc(snapshot);
    }

private:
    ClockListItem item_;
    Gtk::Label label_;
    kit::Color fill_;
    bool selected_ = false;
};

ClockListView::ClockListView()
    : stack_(Gtk::Orientation::VERTICAL, static_cast<int>(ClockListLayout::rowSpacing)) {
    stack_.set_margin_bottom(static_cast<int>(ClockListLayout::bottomInset));
    stack_.set_valign(Gtk::Align::START);
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_has_frame(false);
    set_child(stack_);
}

double ClockListView::columnWidth(const std::vector<Item>& items, Gtk::Widget& measuring) {
    return ClockListLayout::columnWidth(items, [&](const std::string& title) {
        return kit::measureLabelText(measuring, title, rowStyle(kit::Color::black()));
    });
}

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

void ClockListView::refreshSelectionStyling() {
    for (Row* row : rows_)
        row->restyle(foreground_, background_, selectedID_ && *selectedID_ == row->item().id);
}

std::vector<std::string> ClockListView::titles() const {
    std::vector<std::string> result;
    for (const Row* row : rows_) result.push_back(row->item().title);
    return result;
}

void ClockListView::clickRow(const std::string& id) {
    const auto it = rowsByID_.find(id);
    if (it != rowsByID_.end() && it->second->onClick) it->second->onClick(id);
}

}  // namespace tindrel
