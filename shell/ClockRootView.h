// The content of a single-clock window: the clock's renderer, built once, at
// no less than 400 x 400 points, and full screen as soon as the window that
// holds it is known.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

#include "kit/gtk/ViewHostWidget.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/TimeProvider.h"

namespace tindrel {

using MakeClockView = std::function<std::shared_ptr<DisplayLinkView>(std::shared_ptr<TimeProvider>)>;

// Hosts the renderer a bundle builds with a default time provider. The
// renderer is never rebuilt or reconfigured; it reads its options once, here.
class ClockRendererHost : public kit::ViewHostWidget {
public:
    explicit ClockRendererHost(const MakeClockView& makeView);
    const std::shared_ptr<DisplayLinkView>& renderer() const { return renderer_; }

private:
    std::shared_ptr<DisplayLinkView> renderer_;
};

// Reports, once, on the main queue, the window its widget has landed in; a
// widget that is in no window by then reports nothing.
class WindowReader {
public:
    WindowReader(Gtk::Widget& widget, std::function<void(Gtk::Window&)> onWindow);

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ClockRootView : public Gtk::Box {
public:
    static constexpr int minimumClockWidth = 400;
    static constexpr int minimumClockHeight = 400;

    explicit ClockRootView(const MakeClockView& makeView);

    ClockRendererHost& rendererHost() { return *host_; }
    // The window reported by the reader while the view is still in it.
    Gtk::Window* window();

private:
    void present(Gtk::Window& window);

    ClockRendererHost* host_;
    bool windowKnown_ = false;
    std::unique_ptr<WindowReader> reader_;
};

}  // namespace tindrel
