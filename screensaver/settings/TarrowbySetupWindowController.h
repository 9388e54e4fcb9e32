// Shows the Tarrowby block editor in front of everything on the sheet's
// monitor: the monitor dimmed, a rounded card in the day or night background
// in its middle, the editor filling the card above a "Done" button. A click on
// the dimmed ground or beyond the editor's dial, Return, Escape, keypad Enter
// or "Done" closes it; the editor has stored the block while it was dragged.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/geometry/Geometry.h"
#include "kit/gtk/ViewHostWidget.h"
#include "rendering/TarrowbySetupView.h"

namespace tindrel {

class TarrowbySetupWindowController {
public:
    static constexpr double cardWidthShare = 0.72;   // of the visible width
    static constexpr double cardHeightShare = 0.86;  // of the visible height
    static constexpr double cardExtraHeight = 64;    // below the editor, for the button
    static constexpr double editorTopInset = 12;
    static constexpr double editorButtonGap = 4;
    static constexpr double buttonBottomInset = 20;

    TarrowbySetupWindowController();
    // Forgets onClosed first, so a controller that goes never calls back.
    ~TarrowbySetupWindowController();
    TarrowbySetupWindowController(const TarrowbySetupWindowController&) = delete;
    TarrowbySetupWindowController& operator=(const TarrowbySetupWindowController&) = delete;

    // Shows the editor over the monitor of `over` (the sheet's window), else
    // the display's first; an editor already shown is closed first.
    void present(Gtk::Window* over);
    // Closes a shown editor and calls onClosed; nothing when none is shown.
    void dismiss();
    void doneClicked() { dismiss(); }
    // Called each time a shown editor closes.
    std::function<void()> onClosed;
    // Why the block the editor last stored could not be kept, once it has
    // closed; empty when it was.
    const std::string& saveFailure() const { return saveFailure_; }

    bool isShown() const { return window_ != nullptr; }
    Gtk::Window* window() const { return window_.get(); }
    const std::shared_ptr<TarrowbySetupView>& editor() const { return editor_; }
    kit::ViewHostWidget* editorHost() const { return editorHost_; }
    Gtk::Widget* card() const { return card_; }
    Gtk::Button* doneButton() const { return doneButton_; }

    // The card within a monitor of `screen` size whose windows may use
    // `visible` (without panels): as wide as 0.72 of the visible width or
    // 0.86 of its height, whichever is less, and 64 taller than wide, but never
    // taller than the visible height; centred on the whole monitor.
    static kit::Rect cardFrame(kit::Size screen, kit::Size visible);

private:
    std::unique_ptr<Gtk::Window> window_;
    std::string saveFailure_;
    std::shared_ptr<TarrowbySetupView> editor_;
    kit::ViewHostWidget* editorHost_ = nullptr;
    Gtk::Widget* card_ = nullptr;
    Gtk::Button* doneButton_ = nullptr;
    std::shared_ptr<TarrowbySetupWindowController*> self_;
};

}  // namespace tindrel
