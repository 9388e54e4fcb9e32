/*
 * Builds and runs the screen saver's settings sheet. A header holds the title and a link; the
 * clock list sits on the left; on the right is a scrolling column with a live preview tile, the
 * mode control, the interval slider, the selected clock's options and a displays note, above a
 * message and the Cancel and Done buttons. The constructor fills in missing Environment hooks,
 * takes the starting selection, mode and interval from ConfigureState::initial, then builds,
 * wires, syncs and styles in that order. Selection, mode, option and editor changes all end in
 * refreshDetail or a preview rebuild. Clock options are stored the moment they are picked, while
 * the mode and interval stay in public fields that onOK's handler can read. Light or dark follows
 * the GTK theme's background colour, or the desktop's setting when the theme defines none.
 */
#include "screensaver/settings/ConfigureRootView.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "faces/HourFormat.h"
#include "kit/gtk/DesktopAppearance.h"
#include "kit/gtk/LabelStyle.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockRegistry.h"
#include "rendering/SaverClockPool.h"
#include "rendering/TimeProvider.h"
#include "rendering/renderers/TarrowbyRenderer.h"
#include "screensaver/settings/SheetStyle.h"
#include "shell/ClockAbout.h"

namespace tindrel {

namespace {

constexpr const char* kTitle = "tindrel";
constexpr const char* kBrand = "Hembra&";
constexpr const char* kIntervalCaption = "Every";
constexpr const char* kTarrowbyCaption = "The hours given";
constexpr const char* kAdjust = "Adjust\u2026";

constexpr double kTitleSize = 15;
constexpr double kBrandSize = 13;
constexpr double kSmallSize = 11;
constexpr double kControlSize = 13;
constexpr int kColumnSpacing = 20;
constexpr int kRowSpacing = 8;
constexpr int kButtonSpacing = 9;
constexpr int kOptionsSpacing = 10;
constexpr int kReadoutSpacing = 3;
// However short the monitor, this much of the column shows above the buttons.
constexpr int kShortestColumn = 120;
// A message holds a path or two: it wraps within the column.
constexpr int kMessageWidthChars = 30;
// The secondary labels' colour: GTK's dimmed label.
constexpr const char* kSecondary = "dim-label";

// No colour is set, so the theme, or the dim-label class, colours these labels.
kit::LabelStyle small() {
    return {kSmallSize, kit::FontWeight::regular, std::nullopt, false};
}

// The segment of the option's stored value for the clock.
int storedSegment(const ClockOption& option, const std::string& clockID) {
    // Maps the stored value back to its choice's index. For example, choices with values x, y, z
    // and a stored y give 1. A stored value that matches no choice gives 0, so the control always
    // shows a segment.
    const std::string stored = ClockOptions::value(option, clockID);
    const auto chosen = std::find_if(option.choices.begin(), option.choices.end(),
                                     [&](const ClockOption::Choice& c) { return c.value == stored; });
    return chosen == option.choices.end() ? 0 : static_cast<int>(chosen - option.choices.begin());
}

Gtk::Label* makeSmallLabel(const std::string& text, bool secondary) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_halign(Gtk::Align::START);
    kit::applyLabelStyle(*label, small());
    if (secondary) label->add_css_class(kSecondary);
    return label;
}

// Rounds up so that a fractional measured width such as 120.2 becomes 121 and the text is not
// clipped.
int whole(double points) {
    return static_cast<int>(std::ceil(points));
}

Glib::RefPtr<Gdk::Display> defaultDisplay() {
    return Gdk::Display::get_default();
}

// The first of the named colours that the theme GTK draws with defines.
std::optional<kit::Color> themeColour(Gtk::Widget& widget, std::initializer_list<const char*> names) {
    // The style-context lookup is deprecated in GTK 4, so the macros silence the warning. Names
    // are tried in order, and nullopt means the theme defines none of them.
    GtkStyleContext* context = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA colour;
    for (const char* name : names) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const bool found = gtk_style_context_lookup_color(context, name, &colour);
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (found) return kit::Color::sRGB(colour.red, colour.green, colour.blue, colour.alpha);
    }
    return std::nullopt;
}

}  // namespace

// Connects each hook to the registries and to GDK. With no display, monitorCount gives 0 and
// mainScreen gives nullopt. mainScreen takes the geometry of the first monitor in GDK's list.
ConfigureRootView::Environment ConfigureRootView::Environment::production() {
    Environment env;
    env.options = [](const std::string& clockID) { return ClockBundleRegistry::options(clockID); };
    env.makeRenderer = [](const std::string& clockID) -> std::shared_ptr<kit::View> {
        return ClockBundleRegistry::makeView(clockID, std::make_shared<TimeProvider>());
    };
    env.pool = [] { return ClockRegistry::shared().launchScreensaverClockIDs(); };
    env.monitorCount = [] {
        const auto display = defaultDisplay();
        return display ? static_cast<int>(display->get_monitors()->get_n_items()) : 0;
    };
    env.mainScreen = []() -> std::optional<kit::Size> {
        const auto display = defaultDisplay();
        if (!display || display->get_monitors()->get_n_items() == 0) return std::nullopt;
        const auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(display->get_monitors()->get_object(0));
        if (!monitor) return std::nullopt;
        Gdk::Rectangle frame;
        monitor->get_geometry(frame);
        return kit::Size(frame.get_width(), frame.get_height());
    };
    return env;
}

ConfigureRootView::ConfigureRootView(std::vector<ClockListItem> items, const std::string& savedMode,
                                     long long savedInterval,
                                     const std::optional<std::string>& savedSelection,
                                     Environment environment)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      environment_(std::move(environment)),
      items_(std::move(items)),
      titleLabel_(kTitle),
      modeControl_(
          {ConfigureState::modeLabels[0], ConfigureState::modeLabels[1], ConfigureState::modeLabels[2]},
          kControlSize),
      optionsStack_(Gtk::Orientation::VERTICAL, kOptionsSpacing),
      intervalLabel_(ConfigureState::intervalText(5)),
      intervalCaption_(kIntervalCaption),
      intervalRow_(Gtk::Orientation::HORIZONTAL, kRowSpacing),
      displaysNote_(ConfigureState::displaysNote),
      okButton_("Done"),
      cancelButton_("Cancel"),
      body_(Gtk::Orientation::HORIZONTAL),
      side_(Gtk::Orientation::VERTICAL),
      column_(Gtk::Orientation::VERTICAL, kColumnSpacing),
      buttonRow_(Gtk::Orientation::HORIZONTAL, kButtonSpacing) {
    // Missing pieces behave as an empty world rather than crash.
    if (!environment_.options)
        environment_.options = [](const std::string&) { return std::vector<ClockOption>{}; };
    if (!environment_.pool) environment_.pool = [] { return std::vector<std::string>{}; };
    if (!environment_.monitorCount) environment_.monitorCount = [] { return 1; };
    if (!environment_.mainScreen) environment_.mainScreen = [] { return std::optional<kit::Size>(); };

    // The model and the initial state see the clock IDs in the order the items came, not the
    // list's sorted order.
    std::vector<std::string> ids;
    for (const ClockListItem& item : items_) ids.push_back(item.id);
    model_ = SaverConfigModel{ids};
    // titleLabel_ serves only as the widget to measure with; the list width feeds the column and
    // root sizes used below.
    listWidth_ = ClockListView::columnWidth(items_, titleLabel_);
    const ConfigureState state =
        ConfigureState::initial(ids, savedMode, savedInterval, savedSelection, environment_.pool());
    selectedID = state.selectedID;
    mode = state.mode;
    intervalMinutes = state.intervalMinutes;

    // The full-screen preview and the tile both build their clocks through the same renderer
    // factory.
    fullscreenPreview_ = std::make_unique<FullscreenPreviewController>(environment_.makeRenderer);
    preview_ = LivePreviewView::make(environment_.makeRenderer);
    // Asked first: it also switches GTK's widgets to the desktop's style.
    const bool desktopDark = kit::DesktopAppearance::isDark();
    // themeIsDark gives nullopt when the theme defines neither background name; only then does the
    // desktop's answer decide.
    dark_ = themeIsDark(*this).value_or(desktopDark);

    // The widgets must exist before wiring. The list is configured after the handlers are set, and
    // the controls are synced under syncing_ so that setting them does not count as a user's
    // change. refreshDetail runs last, once the preview and the options stack are in place.
    buildLayout();
    wireActions();
    list_.configure(items_, selectedID);
    syncControlsToState();
    applyAppearance();
    refreshDetail();
}

ConfigureRootView::~ConfigureRootView() {
    // The observer goes first so that a late appearance notification cannot reach a view being
    // torn down. The settings connections are cut because the GTK settings object may outlive this
    // view.
    appearanceObserver_.reset();
    for (sigc::connection& watch : themeWatches_) watch.disconnect();
    previewHost_.setContentView(nullptr);
}

// --- building ------------------------------------------------------------------------------

void ConfigureRootView::buildLayout() {
    // The column width follows from the list's measured width; the root is fixed in width and free
    // in height.
    const double columnWidth = ConfigureState::columnWidth(listWidth_);
    set_size_request(static_cast<int>(ConfigureState::rootWidth), -1);

    SheetStyle::install(*this);
    // Title and the maker's link, centred on the title's line.
    header_.set_margin_top(static_cast<int>(ConfigureState::margin));
    header_.set_margin_start(static_cast<int>(ConfigureState::margin));
    header_.set_margin_end(static_cast<int>(ConfigureState::margin));
    titleLabel_.set_hexpand(true);
    titleLabel_.set_halign(Gtk::Align::START);
    brandLink_.set_has_frame(false);
    brandLink_.add_css_class(SheetStyle::link);
    brandLink_.set_halign(Gtk::Align::END);
    brandLink_.set_valign(Gtk::Align::CENTER);
    auto* brandLabel = Gtk::make_managed<Gtk::Label>(kBrand);
    kit::applyLabelStyle(*brandLabel, {kBrandSize, kit::FontWeight::regular, std::nullopt, true});
    brandLink_.set_child(*brandLabel);
    // An overlay keeps the title at the start of the full width while the link sits at the end of
    // the same line.
    header_.set_child(titleLabel_);
    header_.add_overlay(brandLink_);
    append(header_);

    // The list left, the column and the buttons right.
    body_.set_margin_top(static_cast<int>(ConfigureState::margin));
    body_.set_vexpand(true);
    // Rounded up with whole so the widest title fits.
    list_.set_size_request(whole(listWidth_), -1);
    list_.set_margin_start(static_cast<int>(ConfigureState::listInset));
    list_.set_vexpand(true);
    body_.append(list_);
    side_.set_margin_start(static_cast<int>(ConfigureState::margin));
    side_.set_margin_end(static_cast<int>(ConfigureState::margin));
    side_.set_hexpand(true);
    body_.append(side_);
    append(body_);

    column_.set_size_request(static_cast<int>(columnWidth), -1);
    previewHost_.setContentView(preview_);
    // The tile is as wide as the column, and its height comes from the column width and the main
    // monitor's size, or from no size when that is unknown.
    previewHost_.set_size_request(
        static_cast<int>(columnWidth),
        whole(ConfigureState::previewHeight(columnWidth, environment_.mainScreen())));
    previewHost_.set_cursor("pointer");
    previewHost_.add_css_class(SheetStyle::tile);
    column_.append(previewHost_);

    column_.append(modeControl_);

    intervalCaption_.add_css_class(kSecondary);
    kit::applyLabelStyle(intervalCaption_, small());
    // Starts at 5 minutes within the allowed range, in steps of 1. The page size is 0 because a
    // scale can only reach upper minus page size.
    intervalSlider_.set_adjustment(Gtk::Adjustment::create(5, ConfigureState::shortestInterval,
                                                           ConfigureState::longestInterval, 1, 1, 0));
    intervalSlider_.set_digits(0);
    // intervalLabel_ shows the value in words instead.
    intervalSlider_.set_draw_value(false);
    intervalSlider_.set_hexpand(true);
    intervalCaption_.set_valign(Gtk::Align::CENTER);
    intervalLabel_.set_valign(Gtk::Align::CENTER);
    intervalRow_.append(intervalCaption_);
    intervalRow_.append(intervalSlider_);
    intervalRow_.append(intervalLabel_);
    column_.append(intervalRow_);

    column_.append(optionsStack_);

    displaysNote_.set_wrap(true);
    displaysNote_.set_xalign(0);
    displaysNote_.set_max_width_chars(30);
    displaysNote_.add_css_class(kSecondary);
    kit::applyLabelStyle(displaysNote_, small());
    // Decided once: the displays present when the sheet opens.
    displaysNote_.set_visible(ConfigureState::showsDisplaysNote(environment_.monitorCount()));
    column_.append(displaysNote_);
    // As tall as the column until the monitor is too short for it (limitHeight()).
    columnScroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // The scroller takes the column's natural height; limitHeight caps it.
    columnScroller_.set_propagate_natural_height(true);
    columnScroller_.set_has_frame(false);
    columnScroller_.set_child(column_);
    side_.append(columnScroller_);

    // At the right edge; a message takes the room to their left.
    buttonRow_.set_halign(Gtk::Align::END);
    buttonRow_.set_valign(Gtk::Align::END);
    buttonRow_.set_vexpand(true);
    buttonRow_.set_margin_top(static_cast<int>(ConfigureState::margin));
    buttonRow_.set_margin_bottom(static_cast<int>(ConfigureState::margin));
    // While hidden, the message takes no room and the buttons keep to the right. showMessage
    // switches the row to FILL, and hexpand then gives the message the space to the buttons' left.
    message_.set_hexpand(true);
    message_.set_xalign(0);
    message_.set_valign(Gtk::Align::CENTER);
    message_.set_wrap(true);
    message_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    message_.set_max_width_chars(kMessageWidthChars);
    // The message text can be selected and copied but is kept out of the Tab order.
    message_.set_selectable(true);
    message_.set_focusable(false);
    kit::applyLabelStyle(message_, small());
    message_.set_visible(false);
    buttonRow_.append(message_);
    buttonRow_.append(cancelButton_);
    buttonRow_.append(okButton_);
    okButton_.add_css_class("suggested-action");
    side_.append(buttonRow_);
}

void ConfigureRootView::wireActions() {
    modeControl_.signalSelected().connect([this](int segment) { modeChanged(segment); });
    // set_value in syncControlsToState would otherwise arrive here as if the user had dragged the
    // slider.
    intervalSlider_.signal_value_changed().connect([this] {
        if (!syncing_) intervalChanged();
    });
    okButton_.signal_clicked().connect([this] { okClicked(); });
    cancelButton_.signal_clicked().connect([this] { cancelClicked(); });
    brandLink_.signal_clicked().connect([this] { openBrand(); });

    // The list reports every click, including one on the row already selected, so the detail is
    // rebuilt then too.
    list_.onSelect = [this](const std::string& id) {
        selectedID = id;
        refreshDetail();
    };
    // The readout exists only while the Tarrowby row is shown. Clearing currentID makes
    // preview_->show build the dial again instead of keeping the current one.
    tarrowbyEditor_.onClosed = [this] {
        if (!tarrowbyEditor_.saveFailure().empty()) showMessage(tarrowbyEditor_.saveFailure());
        if (tarrowbyReadout_)
            tarrowbyReadout_->set_text(
                ConfigureState::tarrowbyReadout(TarrowbyBlock::current(), HourFormat::uses24Hour()));
        if (selectedID == TarrowbyBundle::clockID) {
            // The tile builds the dial again, with the new block.
            preview_->currentID.reset();
            refreshDetail();
        }
    };
    // If the root is not a Gtk::Window, the preview is presented with no parent window.
    preview_->onActivate = [this] {
        auto* window = dynamic_cast<Gtk::Window*>(get_root());
        fullscreenPreview_->present(selectedID, window);
    };

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) { preview_->mouseEntered(); });
    motion->signal_leave().connect([this] { preview_->mouseExited(); });
    previewHost_.add_controller(motion);
    // The tile is a Tab stop: the space bar does what a click does.
    auto keys = Gtk::EventControllerKey::create();
    // Only the space keys are taken; every other key returns false and goes on.
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_space && keyval != GDK_KEY_KP_Space) return false;
            if (preview_->onActivate) preview_->onActivate();
            return true;
        },
        false);
    previewHost_.add_controller(keys);
    // The tile draws its own ring: GTK's would be clipped by the column, and
    // drawn over by frames that go straight to the window.
    previewHost_.signal_state_flags_changed().connect([this](Gtk::StateFlags) { showTileFocus(); });

    followTheme();
}

// Listens to two sources. A desktop appearance change falls back to the desktop's answer. A GTK
// theme change acts only when the theme gives an answer, and keeps the current look otherwise. The
// connections are kept so the destructor can cut them.
void ConfigureRootView::followTheme() {
    appearanceObserver_ = kit::NotificationCenter::shared().observe(kit::kDesktopAppearanceDidChange, [this] {
        const bool desktopDark = kit::DesktopAppearance::isDark();
        setDark(themeIsDark(*this).value_or(desktopDark));
    });
    // A theme chosen in GTK's settings (a dark one by name, or its dark variant).
    const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_for_display(get_display());
    if (!settings) return;
    const auto retheme = [this] {
        if (const std::optional<bool> dark = themeIsDark(*this)) setDark(*dark);
    };
    themeWatches_.push_back(settings->property_gtk_theme_name().signal_changed().connect(retheme));
    themeWatches_.push_back(
        settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(retheme));
}

void ConfigureRootView::syncControlsToState() {
    // The program's own settings never reach the handlers.
    syncing_ = true;
    // The mode control is hidden entirely when the model says modes are off.
    modeControl_.setSelectedSegment(ConfigureState::modeSegment(mode));
    intervalSlider_.set_value(intervalMinutes);
    intervalLabel_.set_text(ConfigureState::intervalText(intervalMinutes));
    modeControl_.set_visible(model_.modesEnabled());
    syncing_ = false;
}

// --- appearance ------------------------------------------------------------------------------

void ConfigureRootView::setDark(bool dark) {
    dark_ = dark;
    applyAppearance();
}

// Alpha is dropped, so only the colour itself decides dark or light.
std::optional<bool> ConfigureRootView::themeIsDark(Gtk::Widget& widget) {
    // The current name first, then the one older themes define.
    const std::optional<kit::Color> background = themeColour(widget, {"window_bg_color", "theme_bg_color"});
    if (!background) return std::nullopt;
    return ConfigureState::isDarkBackground(
        kit::Color::sRGB(background->red, background->green, background->blue));
}

// Only the title, the interval readout and the list get explicit palette colours; the small
// captions keep the theme's.
void ConfigureRootView::applyAppearance() {
    const ConfigureState::Palette palette = ConfigureState::palette(dark_);
    kit::applyLabelStyle(titleLabel_, {kTitleSize, kit::FontWeight::semibold, palette.text, false});
    kit::applyLabelStyle(intervalLabel_, {kSmallSize, kit::FontWeight::regular, palette.text, false});
    list_.applyPalette(palette.text, palette.background);
    // The tile's rounded corners show the sheet.
    previewHost_.setBackground(palette.background);
    showTileFocus();
    queue_draw();
}

// With no visible focus the tile draws no ring. With focus, it uses the theme's accent colour, or
// the palette text colour when the theme defines neither name.
void ConfigureRootView::showTileFocus() {
    // The flag, as the theme's rings follow it: while it changes,
    // has_visible_focus() may still say what was.
    if ((previewHost_.get_state_flags() & Gtk::StateFlags::FOCUS_VISIBLE) != Gtk::StateFlags::FOCUS_VISIBLE) {
        preview_->setFocusRing(std::nullopt);
        return;
    }
    // The theme's focus colour, as the other controls' rings have it.
    preview_->setFocusRing(themeColour(*this, {"accent_bg_color", "theme_selected_bg_color"})
                               .value_or(ConfigureState::palette(dark_).text));
}

// Paints the palette background under the children first, so the sheet shows that colour whatever
// the theme's window colour is.
void ConfigureRootView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const kit::Color c = ConfigureState::palette(dark_).background;
    graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    snapshot->append_color(Gdk::RGBA(c.red, c.green, c.blue, c.alpha), &bounds);
    Gtk::Box::snapshot_vfunc(snapshot);
}

// --- the detail of the selected clock -----------------------------------------------------------

void ConfigureRootView::refreshDetail() {
    // The interval row's visibility depends on the mode, which is why modeChanged also ends here.
    preview_->show(selectedID);
    rebuildOptionRows();
    intervalRow_.set_visible(model_.intervalVisible(mode));
}

// Counts the stack's direct children: one for a single-row layout or for the Tarrowby row, one per
// option when stacked, and zero with no options.
int ConfigureRootView::optionRowCount() const {
    int rows = 0;
    for (auto* child = optionsStack_.get_first_child(); child; child = child->get_next_sibling()) ++rows;
    return rows;
}

// The raw pointers are cleared before the children are removed, because removing the managed
// children releases the widgets those pointers reach.
void ConfigureRootView::rebuildOptionRows() {
    optionControls_.clear();
    tarrowbyReadout_ = nullptr;
    adjustButton_ = nullptr;
    optionCaptionCount_ = 0;
    while (Gtk::Widget* child = optionsStack_.get_first_child()) optionsStack_.remove(*child);

    // The Tarrowby clock gets its readout-and-Adjust row in place of segmented options.
    if (selectedID == TarrowbyBundle::clockID) {
        optionsStack_.set_visible(true);
        addTarrowbyRow();
        return;
    }
    const std::vector<ClockOption> options = environment_.options(selectedID);
    // Shown again for a clock with options after one without.
    optionsStack_.set_visible(!options.empty());
    // A clock without options leaves the stack empty and hidden.
    if (options.empty()) return;

    struct Pair {
        Gtk::Label* caption;
        SegmentedControl* control;
    };
    std::vector<Pair> pairs;
    std::vector<double> controlWidths, captionWidths;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const ClockOption& option = options[i];
        auto* caption = makeSmallLabel(option.label, true);
        caption->set_valign(Gtk::Align::CENTER);
        std::vector<std::string> labels;
        for (const ClockOption::Choice& choice : option.choices) labels.push_back(choice.label);
        auto* control = Gtk::make_managed<SegmentedControl>(labels, kControlSize);
        control->set_valign(Gtk::Align::CENTER);
        control->setSelectedSegment(storedSegment(option, selectedID));
        // The tag is the option's index into optionControls_, which optionChanged uses to find the
        // option and its control again.
        const int tag = static_cast<int>(i);
        control->signalSelected().connect([this, tag](int segment) { optionChanged(tag, segment); });
        // The natural width, with no height limit, is what fitOptionRows packs into the column.
        int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
        control->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                         naturalBaseline);
        controlWidths.push_back(natural);
        captionWidths.push_back(std::ceil(kit::measureLabelText(*this, option.label, small())));
        pairs.push_back({caption, control});
        optionControls_.push_back({option, control});
    }

    // fitOptionRows decides whether every control fits on one line and how many captions fit
    // beside them. For example, with three options and captionsShown 1, only the first keeps its
    // caption.
    const ConfigureState::OptionRows fit =
        ConfigureState::fitOptionRows(ConfigureState::columnWidth(listWidth_), controlWidths, captionWidths);
    optionCaptionCount_ = fit.captionsShown;
    const auto item = [](Gtk::Label* caption, SegmentedControl* control) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
        if (caption) box->append(*caption);
        box->append(*control);
        return box;
    };
    if (fit.oneRow) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL,
                                                static_cast<int>(ConfigureState::optionSpacing));
        for (std::size_t i = 0; i < pairs.size(); ++i)
            // Captions are dropped from the right end first.
            row->append(*item(static_cast<int>(i) < fit.captionsShown ? pairs[i].caption : nullptr,
                              pairs[i].control));
        optionsStack_.append(*row);
    } else {
        // When stacked, every option gets its own row with its caption.
        for (const Pair& pair : pairs) optionsStack_.append(*item(pair.caption, pair.control));
    }
}

// The readout and its caption sit in a vertical box that expands, which pushes the Adjust button
// to the right edge. tarrowbyReadout_ and adjustButton_ stay valid until the next rebuild.
void ConfigureRootView::addTarrowbyRow() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
    auto* labels = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kReadoutSpacing);
    labels->set_hexpand(true);
    labels->set_valign(Gtk::Align::CENTER);
    labels->append(*makeSmallLabel(kTarrowbyCaption, true));
    tarrowbyReadout_ = makeSmallLabel(
        ConfigureState::tarrowbyReadout(TarrowbyBlock::current(), HourFormat::uses24Hour()), false);
    labels->append(*tarrowbyReadout_);
    row->append(*labels);

    adjustButton_ = Gtk::make_managed<Gtk::Button>();
    auto* adjustLabel = Gtk::make_managed<Gtk::Label>(kAdjust);
    kit::applyLabelStyle(*adjustLabel, small());
    adjustButton_->set_child(*adjustLabel);
    adjustButton_->set_valign(Gtk::Align::CENTER);
    adjustButton_->set_halign(Gtk::Align::END);
    adjustButton_->signal_clicked().connect([this] { adjustTarrowby(); });
    row->append(*adjustButton_);
    optionsStack_.append(*row);
}

// --- actions ---------------------------------------------------------------------------------

void ConfigureRootView::modeChanged(int segment) {
    // A moment with no segment selected is no mode.
    const std::optional<std::string> value = ConfigureState::modeForSegment(segment);
    if (!value) return;
    mode = *value;
    refreshDetail();
}

void ConfigureRootView::intervalChanged() {
    // The slider's value is rounded to whole minutes and then clamped, so a value of 7.5 becomes
    // 8.
    intervalMinutes = ConfigureState::clampInterval(std::lround(intervalSlider_.get_value()));
    intervalLabel_.set_text(ConfigureState::intervalText(intervalMinutes));
}

void ConfigureRootView::okClicked() {
    if (onOK) onOK();
}

void ConfigureRootView::cancelClicked() {
    if (onCancel) onCancel();
}

// With no address configured, nothing happens; gtk_show_uri accepts a null parent window.
void ConfigureRootView::openBrand() {
    const std::string address = ClockAbout::website();
    if (address.empty()) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    gtk_show_uri(window ? window->gobj() : nullptr, address.c_str(), GDK_CURRENT_TIME);
}

void ConfigureRootView::optionChanged(int tag, int segment) {
    // Both indices are checked, so a stale tag or a segment outside the choices is ignored.
    if (tag < 0 || tag >= static_cast<int>(optionControls_.size())) return;
    const ClockOption& option = optionControls_[static_cast<std::size_t>(tag)].option;
    if (segment < 0 || segment >= static_cast<int>(option.choices.size())) return;
    // Stored now, not at Done.
    const kit::SaveResult saved =
        ClockOptions::set(selectedID, option.key, option.choices[static_cast<std::size_t>(segment)].value);
    // On failure, the message is shown and the control is put back to the stored segment, so what
    // is seen matches what is stored.
    if (!saved.ok()) {
        // Stored nowhere: the control shows again what is stored, and the
        // message stays until a change is saved.
        showMessage(saved.failure);
        optionControls_[static_cast<std::size_t>(tag)].control->setSelectedSegment(
            storedSegment(option, selectedID));
        return;
    }
    // A notice replaces any message. Without one, a success clears only an error, so an earlier
    // notice stays.
    if (!saved.notice.empty())
        showMessage(saved.notice, MessageKind::notice);
    else if (message_.has_css_class("error"))
        showMessage({});
    // Clearing currentID forces show to rebuild the preview with the newly stored option.
    preview_->currentID.reset();
    preview_->show(selectedID);
}

void ConfigureRootView::adjustTarrowby() {
    tarrowbyEditor_.present(dynamic_cast<Gtk::Window*>(get_root()));
}

// A failure is styled "error" and anything else "warning". Empty text hides the label and returns
// the buttons to the right edge. Re-limiting the height lets a longer, wrapped message take its
// lines from the column.
void ConfigureRootView::showMessage(const std::string& text, MessageKind kind) {
    message_.set_text(text);
    message_.remove_css_class("error");
    message_.remove_css_class("warning");
    message_.add_css_class(kind == MessageKind::failure ? "error" : "warning");
    message_.set_visible(!text.empty());
    buttonRow_.set_halign(text.empty() ? Gtk::Align::END : Gtk::Align::FILL);
    // A longer message may take more lines from the column.
    if (heightLimit_ >= 0) limitHeight(heightLimit_);
}

void ConfigureRootView::limitHeight(int height) {
    heightLimit_ = height;
    // A negative height removes the limit, and the column then shows at its full natural height.
    if (height < 0) {
        columnScroller_.set_max_content_height(-1);
        return;
    }
    const auto naturalHeight = [](Gtk::Widget& widget, int forWidth) {
        int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
        widget.measure(Gtk::Orientation::VERTICAL, forWidth, minimum, natural, minimumBaseline,
                       naturalBaseline);
        return natural;
    };
    // The header is measured at the root width less both margins, and the buttons at the column
    // width. For example, with a margin of 20, a header of 20 and buttons of 30, around is 130, so
    // a height of 700 leaves 570 for the column; a height of 200 leaves only 70, which is raised
    // to kShortestColumn.
    const int margin = static_cast<int>(ConfigureState::margin);
    const int columnWidth = static_cast<int>(ConfigureState::columnWidth(listWidth_));
    // Everything above and below the column: the header and its margins, the
    // buttons and theirs.
    const int around = margin +
                       naturalHeight(header_, static_cast<int>(ConfigureState::rootWidth) - 2 * margin) +
                       margin + margin + naturalHeight(buttonRow_, columnWidth) + margin;
    columnScroller_.set_max_content_height(std::max(kShortestColumn, height - around));
}

bool ConfigureRootView::handleKeyEquivalent(unsigned keyval) {
    // While the full-screen preview or the Tarrowby editor is shown, keys are left to them.
    // Otherwise the Return keys act as Done and Escape as Cancel, and returning true consumes the
    // key.
    if (fullscreenPreview_->isShown() || tarrowbyEditor_.isShown()) return false;
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            okClicked();
            return true;
        case GDK_KEY_Escape:
            cancelClicked();
            return true;
        default:
            return false;
    }
}

}  // namespace tindrel
