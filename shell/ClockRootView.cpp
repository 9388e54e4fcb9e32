#include "shell/ClockRootView.h"

#include "faces/BundledFonts.h"
#include "kit/foundation/MainQueue.h"
#include "kit/gtk/WindowHelpers.h"

namespace tindrel {

ClockRendererHost::ClockRendererHost(const MakeClockView& makeView)
    : renderer_(makeView(std::make_shared<TimeProvider>())) {
    // The clock covers the window; black where it might not, as on the saver's.
    setBackground(kit::Color::black());
    setContentView(renderer_);
}

WindowReader::WindowReader(Gtk::Widget& widget, std::function<void(Gtk::Window&)> onWindow) {
    std::weak_ptr<bool> alive = alive_;
    Gtk::Widget* target = &widget;
    kit::MainQueue::async([alive, target, onWindow = std::move(onWindow)] {
        // The reader dies with its widget, so a live reader means a live widget.
        if (alive.expired()) return;
        if (auto* window = dynamic_cast<Gtk::Window*>(target->get_root())) onWindow(*window);
    });
}

ClockRootView::ClockRootView(const MakeClockView& makeView) {
    // Before any text is laid out, so that Pango's font map sees the files.
    BundledFonts::registerAll();
    host_ = Gtk::make_managed<ClockRendererHost>(makeView);
    host_->set_size_request(minimumClockWidth, minimumClockHeight);
    host_->set_hexpand(true);
    host_->set_vexpand(true);
    append(*host_);
    reader_ = std::make_unique<WindowReader>(*this, [this](Gtk::Window& window) {
        windowKnown_ = true;
        present(window);
    });
}

Gtk::Window* ClockRootView::window() {
    if (!windowKnown_) return nullptr;
    return dynamic_cast<Gtk::Window*>(get_root());
}

void ClockRootView::present(Gtk::Window& window) {
    kit::enterFullscreen(window);
}

}  // namespace tindrel
