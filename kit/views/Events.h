// Mouse and key events as hosts hand them to views: locations in y-up points,
// keys by platform code and by name.
#pragma once

#include <string>

#include "kit/geometry/Geometry.h"

namespace kit {

enum class MouseButton { left, right, middle };

// Bit flags of the modifier keys held during an event.
struct Modifiers {
    static constexpr unsigned shift = 1;
    static constexpr unsigned control = 2;
    static constexpr unsigned option = 4;   // Alt
    static constexpr unsigned command = 8;  // Super
};

struct MouseEvent {
    // In the coordinates of the view receiving the event (y up).
    Point location;
    // In the window's coordinates (y up, origin at the bottom-left).
    Point locationInWindow;
    MouseButton button = MouseButton::left;
    int clickCount = 1;
    unsigned modifiers = 0;
    double timestamp = 0;  // media time
};

struct KeyEvent {
    // The host's hardware key code.
    unsigned keyCode = 0;
    // The key's name as X keysyms spell it ("Return", "Escape", "KP_Enter", "a").
    std::string key;
    // The text the key types, if any.
    std::string characters;
    unsigned modifiers = 0;
    bool isRepeat = false;
    double timestamp = 0;  // media time
};

}  // namespace kit
