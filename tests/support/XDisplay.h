// What window tests ask the X server directly: windows made as a
// screen-saver daemon makes them, the top-level windows a program has
// (through the window manager's client list) and their state, grabs of
// pixels, and the keys and closes a user would send.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tindrel::testing {

struct Pixel {
    int red = 0, green = 0, blue = 0;
};

class XDisplay {
public:
    // The display of $DISPLAY; isOpen() is false without one.
    XDisplay();
    // The display of that name (":150").
    explicit XDisplay(const std::string& name);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Display* get() const { return display_; }
    int screenWidth() const;
    int screenHeight() const;

    // Managed top-level windows of process `pid` that are mapped.
    std::vector<Window> windowsOf(int pid);
    // The first window at or under `parent` (the root when none) whose class
    // hint names it `name`; the window manager may have reparented it.
    Window findByClass(const std::string& name, Window parent = 0);
    bool isFullscreen(Window window);
    // The window's frame on the screen (root coordinates).
    bool geometry(Window window, int& x, int& y, int& width, int& height);
    // The smallest size the window asks the window manager for.
    bool minimumSize(Window window, int& width, int& height);
    // The title the window manager shows.
    std::string title(Window window);

    // A mapped window on top that the window manager leaves alone, as a
    // screen-saver daemon's is, of the colour `background` (0xRRGGBB; black
    // unless asked otherwise), or of none: what is drawn into it then stays
    // until drawn over.
    static constexpr unsigned long noBackground = ~0ul;
    Window makeWindow(int x, int y, unsigned width, unsigned height,
                      std::optional<unsigned long> background = std::nullopt);

    // As the window manager's close button does.
    void requestClose(Window window);
    // Asks the window manager to take the window out of full screen.
    void requestLeaveFullscreen(Window window);
    // A press of the Escape key, sent to the window.
    void sendEscape(Window window);

    // Pixels as 0xRRGGBB, row by row from the top.
    struct Grab {
        int width = 0, height = 0;
        std::vector<std::uint32_t> xrgb;
        Pixel at(int x, int y) const;
        // Writes a PNG (for a test that failed).
        void save(const std::string& path) const;
    };
    // The window's pixels; empty when it cannot be read (gone, unmapped).
    Grab grab(Window window);
    Grab grabScreen();
    // One pixel of the window as 0xRRGGBB.
    std::optional<std::uint32_t> pixel(Window window, int x, int y);

private:
    // A client message of `type` about a window, sent to `to` (the window
    // itself, or the root for the window manager).
    void sendClientMessage(Window about, Window to, const char* type, long mask,
                           std::initializer_list<long> data);

    Display* display_ = nullptr;
};

}  // namespace tindrel::testing
