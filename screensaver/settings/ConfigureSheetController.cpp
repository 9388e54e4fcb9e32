#include "screensaver/settings/ConfigureSheetController.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/shortcutcontroller.h>

#include <array>

#include "kit/foundation/Files.h"
#include "kit/foundation/MainQueue.h"
#include "kit/foundation/SettingsFile.h"
#include "kit/gtk/WindowHelpers.h"
#include "rendering/ClockRegistry.h"
#include "screensaver/ClockListLayout.h"
#include "screensaver/ClockOptionsDefaultsBacking.h"
#include "screensaver/ConfigureState.h"
#include "screensaver/TindrelView.h"

namespace tindrel {

namespace {

constexpr const char* kTitle = "tindrel";
constexpr const char* kSelectedClockIDKey = "SelectedClockID";
constexpr const char* kModeKey = "Mode";
constexpr const char* kCycleIntervalKey = "CycleInterval";
// The window manager's title bar and borders, which a work area does not leave out.
constexpr int kWindowFrameAllowance = 40;

std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ConfigureSheetController::ConfigureSheetController(std::shared_ptr<ScreenSaverDefaults> defaults,
                                                   ConfigureRootView::Environment environment)
    : defaults_(std::move(defaults)),
      environment_(std::move(environment)),
      self_(std::make_shared<ConfigureSheetController*>(this)) {
    ClockOptionsDefaultsBacking::installIfNeeded(defaults_);

    window_ = std::make_unique<Gtk::Window>();
    window_->set_title(kTitle);
    window_->set_resizable(false);
    window_->set_default_size(width, -1);
    std::weak_ptr<ConfigureSheetController*> weak = self_;
    // The window manager's close (its button, Alt+F4) is Cancel.
    window_->signal_close_request().connect(
        [weak] {
            if (const auto self = weak.lock())
                if ((*self)->root_) (*self)->root_->cancelClicked();
            return true;
        },
        false);
    // Return and Escape act before the focused control sees them, as the
    // buttons' key equivalents do.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [weak](guint keyval, guint, Gdk::ModifierType) {
            const auto self = weak.lock();
            return self && (*self)->root_ && (*self)->root_->handleKeyEquivalent(keyval);
        },
        false);
    window_->add_controller(keys);
    // Ctrl+W closes the window and Ctrl+Q ends the program, as in every GTK
    // application: both as Cancel does.
    auto shortcuts = Gtk::ShortcutController::create();
    const auto cancel = Gtk::CallbackAction::create([weak](Gtk::Widget&, const Glib::VariantBase&) {
        const auto self = weak.lock();
        if (!self || !(*self)->root_) return false;
        (*self)->root_->cancelClicked();
        return true;
    });
    for (const char* accelerator : {"<Control>w", "<Control>q"})
        shortcuts->add_shortcut(
            Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(accelerator), cancel));
    window_->add_controller(shortcuts);
    // GTK would focus the first Tab stop, the maker's link, unseen: a Tab
    // would then skip it, and a space open it. With nothing focused, the
    // first Tab reaches it and the next the list, as the sheet reads.
    window_->signal_show().connect(
        [weak] {
            if (const auto self = weak.lock()) (*self)->window_->unset_focus();
        },
        true);
    // Fitted to the monitor the window turns up on, and again on any it moves to.
    window_->signal_realize().connect([weak] {
        const auto self = weak.lock();
        if (!self) return;
        const Glib::RefPtr<Gdk::Surface> surface = (*self)->window_->get_surface();
        if (!surface) return;
        surface->signal_enter_monitor().connect([weak](const Glib::RefPtr<Gdk::Monitor>& monitor) {
            if (const auto self = weak.lock()) (*self)->fitMonitor(monitor);
        });
        // Grown with its content (another clock, another mode), it is moved
        // back up rather than hang past the bottom of the screen.
        surface->signal_layout().connect([weak](int, int) {
            if (const auto self = weak.lock())
                if ((*self)->monitor_)
                    kit::keepWithin(*(*self)->window_, kit::monitorWorkarea((*self)->monitor_));
        });
    });
    reload();
    if (const auto display = Gdk::Display::get_default();
        display && display->get_monitors()->get_n_items() > 0)
        fitMonitor(std::dynamic_pointer_cast<Gdk::Monitor>(display->get_monitors()->get_object(0)));
}

void ConfigureSheetController::fitMonitor(const Glib::RefPtr<Gdk::Monitor>& monitor) {
    if (!monitor) return;
    monitor_ = monitor;
    monitorHeight_ = kit::monitorWorkarea(monitor).get_height() - kWindowFrameAllowance;
    if (root_) root_->limitHeight(monitorHeight_);
}

ConfigureSheetController::~ConfigureSheetController() {
    if (!window_) return;
    window_->unset_child();
    root_.reset();
    kit::detachFromSurface(*window_);
}

void ConfigureSheetController::reload() {
    const ClockRegistry& registry = ClockRegistry::shared();
    std::vector<ClockListItem> items =
        ClockListLayout::items(registry.launchScreensaverClockIDs(), registry.clockDisplayNames());

    std::string mode = "single";
    long long interval = TindrelView::defaultCycleInterval;
    std::optional<std::string> selection;
    if (root_) {
        // Choices made and not yet saved carry over.
        mode = root_->mode;
        selection = root_->selectedID;
        interval = root_->intervalMinutes;
    } else if (defaults_) {
        mode = defaults_->string(kModeKey).value_or("single");
        selection = defaults_->string(kSelectedClockIDKey);
        interval = defaults_->integer(kCycleIntervalKey);
    }

    auto root =
        std::make_unique<ConfigureRootView>(std::move(items), mode, interval, selection, environment_);
    std::weak_ptr<ConfigureSheetController*> weak = self_;
    root->onOK = [weak] {
        if (const auto self = weak.lock()) (*self)->save();
    };
    root->onCancel = [weak] {
        if (const auto self = weak.lock()) (*self)->close();
    };
    if (monitorHeight_ >= 0) root->limitHeight(monitorHeight_);
    // A file we could not read is not replaced in silence.
    std::string notices;
    const auto notice = [&notices](const std::string& text) {
        notices += (notices.empty() ? "" : " ") + text;
    };
    if (defaults_ && defaults_->unreadable())
        notice(ConfigureState::unreadableNotice(
            fileName(defaults_->path()), *defaults_->unreadable(), defaults_->unreadableIsFolder(),
            fileName(kit::keptAsideName(defaults_->path())), "the new settings"));
    for (const ClockOptionsFileStore::UnreadableCopy& copy : ClockOptions::fileStore().unreadableCopies())
        notice(ConfigureState::unreadableNotice(copy.path, copy.reason, copy.isFolder,
                                                kit::keptAsideName(copy.path), "options"));
    if (!notices.empty()) root->showMessage(notices, ConfigureRootView::MessageKind::notice);
    // The window takes the root's natural height at the sheet's width.
    window_->set_child(*root);
    root_ = std::move(root);
}

void ConfigureSheetController::save() {
    if (root_ && defaults_) {
        defaults_->setString(kSelectedClockIDKey, root_->selectedID);
        defaults_->setString(kModeKey, root_->mode);
        defaults_->setInteger(kCycleIntervalKey, root_->intervalMinutes);
        if (!defaults_->synchronize()) {
            // The choices stay in the sheet, not in the store: Cancel must
            // leave the file as it was, and a later save must not slip them in.
            for (const char* key : std::array{kSelectedClockIDKey, kModeKey, kCycleIntervalKey})
                defaults_->discardUnsavedChange(key);
            root_->showMessage(defaults_->saveFailure());
            return;
        }
    }
    close();
}

void ConfigureSheetController::close() {
    if (window_) window_->set_visible(false);
    // After the closing has run its course: onClosed may release this controller.
    std::weak_ptr<ConfigureSheetController*> weak = self_;
    kit::MainQueue::async([weak] {
        const auto self = weak.lock();
        if (!self) return;
        const std::function<void()> closed = (*self)->onClosed;
        if (closed) closed();
    });
}

// --- the principal view's side of the sheet -----------------------------------------------------

std::shared_ptr<ConfigureSheetController> TindrelView::sharedConfigController;

Gtk::Window* TindrelView::configureSheet() {
    if (!sharedConfigController) {
        sharedConfigController = std::make_shared<ConfigureSheetController>(defaults());
        sharedConfigController->onClosed = [] { sharedConfigController.reset(); };
    }
    return sharedConfigController->window();
}

}  // namespace tindrel
