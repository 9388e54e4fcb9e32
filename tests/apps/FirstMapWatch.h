// What the screen shows from the moment a program starts: every top-level
// window's geometry when it was first mapped (read from the root window's
// events, so nothing that happens before the test looks is missed), and
// samples of a screen pixel taken as fast as the server answers.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <vector>

namespace tindrel::testing {

class FirstMapWatch {
public:
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Starts watching the default root window of `display`'s server; make
    // it before the program starts. The root's background becomes a colour
    // no clock uses, so a pixel nobody has drawn yet is told from a drawn
    // one; the usual background comes back when the watch ends.
    FirstMapWatch();
    ~FirstMapWatch();
    FirstMapWatch(const FirstMapWatch&) = delete;
    FirstMapWatch& operator=(const FirstMapWatch&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    static constexpr unsigned long undrawn = 0xff00ff;

    // Takes in the events that have arrived.
    void update();
    // The geometry the top-level window holding `client` (its window
    // manager's frame, or itself) had when it was first mapped.
    std::optional<Geometry> firstMapped(Window client);
    // The pixel at (x, y) of the screen as 0xRRGGBB.
    unsigned long pixel(int x, int y);

private:
    Window topLevel(Window window);

    Display* display_ = nullptr;
    std::map<Window, Geometry> current_;
    std::map<Window, Geometry> firstMapped_;
};

}  // namespace tindrel::testing
