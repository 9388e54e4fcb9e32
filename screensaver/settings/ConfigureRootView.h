// The whole content of the screen saver's settings sheet: the title with the
// maker's link, the clock list on the left, and on the right the live tile,
// the mode control, the interval row, the selected clock's option rows and a
// note about several displays, with Cancel and Done below. The sheet's three
// choices stay in its fields until Done; options are stored the moment they
// change. Follows the light or dark style of the theme GTK draws with. What
// cannot be saved is said in the window, beside Cancel and Done, which stay on
// screen however little room the monitor has: the column above them scrolls.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/gtk/ViewHostWidget.h"
#include "rendering/ClockOptions.h"
#include "rendering/SaverClockPool.h"
#include "screensaver/ConfigureState.h"
#include "screensaver/LivePreviewView.h"
#include "screensaver/settings/ClockListView.h"
#include "screensaver/settings/FullscreenPreviewController.h"
#include "screensaver/settings/SegmentedControl.h"
#include "screensaver/settings/TarrowbySetupWindowController.h"

namespace tindrel {

class ConfigureRootView : public Gtk::Box {
public:
    // What the view reaches outside itself, so tests can stand in for it.
    struct Environment {
        // A clock's options; none for a clock without a bundle.
        std::function<std::vector<ClockOption>(const std::string& clockID)> options;
        // A new renderer with a fresh time provider; null for a clock without one.
        LivePreviewView::MakeRenderer makeRenderer;
        // The saver's clocks, in catalogue order (the fallback selection).
        std::function<std::vector<std::string>()> pool;
        // The monitors of the display, and the size of its first.
        std::function<int()> monitorCount;
        std::function<std::optional<kit::Size>()> mainScreen;

        // The bundle table, the catalogue and the default display.
        static Environment production();
    };

    ConfigureRootView(std::vector<ClockListItem> items, const std::string& savedMode, long long savedInterval,
                      const std::optional<std::string>& savedSelection,
                      Environment environment = Environment::production());
    ~ConfigureRootView() override;

    // --- the sheet's choices, read by Done ----------------------------------------------
    std::string selectedID;
    std::string mode;
    int intervalMinutes = 5;
    std::function<void()> onOK;
    std::function<void()> onCancel;

    // --- actions -----------------------------------------------------------------------------
    void modeChanged(int segment);
    void intervalChanged();
    void okClicked();
    void cancelClicked();
    void openBrand();
    // An option control (its index among the option rows) and its selected
    // segment; either out of range is ignored.
    void optionChanged(int tag, int segment);
    void adjustTarrowby();
    // Return and keypad Enter are Done, Escape is Cancel, wherever the focus
    // is; nothing while a preview or the editor is in front. True when used.
    bool handleKeyEquivalent(unsigned keyval);

    // A line beside Cancel and Done, in the theme's error or warning colour;
    // empty text hides it.
    enum class MessageKind { failure, notice };
    void showMessage(const std::string& text, MessageKind kind = MessageKind::failure);
    // Keeps the whole view at most this tall: the right column scrolls
    // rather than push Cancel and Done off the monitor.
    void limitHeight(int height);

    // --- its parts, for the sheet and for tests ---------------------------------------------
    const std::vector<ClockListItem>& items() const { return items_; }
    double listWidth() const { return listWidth_; }
    const SaverConfigModel& model() const { return model_; }
    ClockListView& list() { return list_; }
    LivePreviewView& preview() { return *preview_; }
    kit::ViewHostWidget& previewHost() { return previewHost_; }
    SegmentedControl& modeControl() { return modeControl_; }
    Gtk::Box& intervalRow() { return intervalRow_; }
    Gtk::Scale& intervalSlider() { return intervalSlider_; }
    Gtk::Label& intervalLabel() { return intervalLabel_; }
    Gtk::Box& optionsStack() { return optionsStack_; }
    struct OptionControl {
        ClockOption option;
        SegmentedControl* control;
    };
    const std::vector<OptionControl>& optionControls() const { return optionControls_; }
    // The rows of the options stack (one for all options, or one per option).
    int optionRowCount() const;
    // How many option captions are shown.
    int optionCaptionCount() const { return optionCaptionCount_; }
    Gtk::Label* tarrowbyReadout() const { return tarrowbyReadout_; }
    Gtk::Button* adjustButton() const { return adjustButton_; }
    Gtk::Label& displaysNote() { return displaysNote_; }
    Gtk::Label& titleLabel() { return titleLabel_; }
    Gtk::Button& brandLink() { return brandLink_; }
    Gtk::Label& message() { return message_; }
    Gtk::ScrolledWindow& columnScroller() { return columnScroller_; }
    Gtk::Button& okButton() { return okButton_; }
    Gtk::Button& cancelButton() { return cancelButton_; }
    FullscreenPreviewController& fullscreenPreview() { return *fullscreenPreview_; }
    TarrowbySetupWindowController& tarrowbyEditor() { return tarrowbyEditor_; }
    bool isDark() const { return dark_; }
    // Sets the style as the desktop would (the view follows the theme otherwise).
    void setDark(bool dark);
    // Whether the theme GTK draws with is a dark one: its window background
    // is dark. Nothing when the theme names no background.
    static std::optional<bool> themeIsDark(Gtk::Widget& widget);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void buildLayout();
    void wireActions();
    void syncControlsToState();
    void applyAppearance();
    void showTileFocus();
    void refreshDetail();
    void rebuildOptionRows();
    void addTarrowbyRow();
    void followTheme();

    Environment environment_;
    std::vector<ClockListItem> items_;
    double listWidth_ = 0;
    SaverConfigModel model_;
    std::unique_ptr<FullscreenPreviewController> fullscreenPreview_;
    Gtk::Label titleLabel_;
    Gtk::Button brandLink_;
    ClockListView list_;
    std::shared_ptr<LivePreviewView> preview_;
    kit::ViewHostWidget previewHost_;
    TarrowbySetupWindowController tarrowbyEditor_;
    Gtk::Label* tarrowbyReadout_ = nullptr;
    Gtk::Button* adjustButton_ = nullptr;
    SegmentedControl modeControl_;
    Gtk::Box optionsStack_;
    std::vector<OptionControl> optionControls_;
    int optionCaptionCount_ = 0;
    Gtk::Scale intervalSlider_;
    Gtk::Label intervalLabel_;
    Gtk::Label intervalCaption_;
    Gtk::Box intervalRow_;
    Gtk::Label displaysNote_;
    Gtk::Button okButton_;
    Gtk::Button cancelButton_;
    Gtk::Label message_;
    Gtk::ScrolledWindow columnScroller_;
    int heightLimit_ = -1;
    // The title alone sets the header's height; the link floats over its end.
    Gtk::Overlay header_;
    Gtk::Box body_;
    Gtk::Box side_;
    Gtk::Box column_;
    Gtk::Box buttonRow_;
    bool dark_ = false;
    bool syncing_ = false;
    kit::NotificationCenter::Token appearanceObserver_;
    std::vector<sigc::connection> themeWatches_;
};

}  // namespace tindrel
