// What window tests ask the X server directly: the top-level windows a
// program has (through the window manager's client list), their state, a
// grab of the screen's pixels, and the close a user would ask for.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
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
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    int screenWidth() const;
    int screenHeight() const;

    // Managed top-level windows of process `pid` that are mapped.
    std::vector<Window> windowsOf(int pid);
    bool isFullscreen(Window window);
    // The window's frame on the screen (root coordinates).
    bool geometry(Window window, int& x, int& y, int& width, int& height);
    // As the window manager's close button does.
    void requestClose(Window window);
    // Asks the window manager to take the window out of full screen.
    void requestLeaveFullscreen(Window window);
    // The smallest size the window asks the window manager for.
    bool minimumSize(Window window, int& width, int& height);

    // The screen's pixels, row by row from the top.
    struct Grab {
        int width = 0, height = 0;
        std::vector<std::uint32_t> xrgb;
        Pixel at(int x, int y) const;
        // Writes a PNG (for a test that failed).
        void save(const std::string& path) const;
    };
    Grab grabScreen();

private:
    Display* display_ = nullptr;
};

}  // namespace tindrel::testing
