// Shows one clock live over every monitor, as the screen saver would, from
// inside the settings sheet: one undecorated full-screen window per monitor,
// the sheet's monitor first, each with its own renderer on its own frame clock.
// Any key or mouse button on any window of the program ends it, and goes
// nowhere else (its release neither).
#pragma once

#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/views/View.h"

namespace tindrel {

class FullscreenPreviewController {
public:
    // A new renderer (with a time provider of its own) for a clock; null for
    // one that has none.
    using MakeRenderer = std::function<std::shared_ptr<kit::View>(const std::string& clockID)>;

    explicit FullscreenPreviewController(MakeRenderer makeRenderer);
    ~FullscreenPreviewController();
    FullscreenPreviewController(const FullscreenPreviewController&) = delete;
    FullscreenPreviewController& operator=(const FullscreenPreviewController&) = delete;

    // Shows the clock on every monitor of the display of `over` (the sheet's
    // window, or the default display's without one), replacing a preview
    // already shown.
    void present(const std::string& clockID, Gtk::Window* over);
    // Ends the preview; safe at any time, also when nothing is shown.
    void dismiss();

    bool isShown() const { return !windows_.empty(); }
    // The preview's windows in the order they were made.
    std::vector<Gtk::Window*> windows() const;

    // The order in which `count` monitors get their windows: the sheet's
    // monitor first, the others after it in the display's order.
    static std::vector<std::size_t> monitorOrder(std::size_t count, std::optional<std::size_t> sheetMonitor);

private:
    bool handleEvent(const Glib::RefPtr<const Gdk::Event>& event);
    void watchEvents();
    void stopWatchingEventsWhenReleased();
    void stopWatchingEvents();

    MakeRenderer makeRenderer_;
    std::vector<std::unique_ptr<Gtk::Window>> windows_;

    // The program-wide event watch: one controller on each window, kept until
    // the keys and buttons that ended the preview are released.
    struct Watch {
        Gtk::Window* window;
        Glib::RefPtr<Gtk::EventControllerLegacy> controller;
        sigc::connection destroyed;
    };
    std::vector<Watch> watches_;
    std::set<unsigned> heldKeys_;
    std::set<unsigned> heldButtons_;
    // Outlived by callbacks that run later; they do nothing once it is gone.
    std::shared_ptr<FullscreenPreviewController*> self_;
};

}  // namespace tindrel
