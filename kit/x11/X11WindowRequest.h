// Which X window a screen-saver program draws into, read from its command line
// and environment the way screen-saver daemons hand windows over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Messages.h"

namespace kit {

struct X11WindowRequest {
    enum class Kind { ownWindow, handedWindow, rootWindow };
    Kind kind = Kind::ownWindow;
    // The handed-over window, for handedWindow.
    unsigned long windowID = 0;

    friend bool operator==(const X11WindowRequest&, const X11WindowRequest&) = default;
};

struct X11HostArguments {
    X11WindowRequest request;
    // The arguments that are not the host's, in order, for the program to read.
    std::vector<std::string> rest;
    // A one-line reason when the window asked for cannot be trusted; the
    // program must then not draw anywhere.
    std::string error;
};

// A window id as daemons write it: decimal, or hexadecimal after "0x" or "0X";
// nothing for any other text, zero, or a value above 32 bits.
std::optional<unsigned long> parseWindowID(std::string_view text);

// Takes "-window-id ID" (also "--window-id", "-window-id=ID"), "-root" and
// "-window" (each also with two dashes, as XScreenSaver may pass them) from
// `args` (the program name excluded) and reads `xscreensaverWindow` (the
// variable's value, null when unset). An explicit id wins; then "-window"
// (a window of the program's own, whatever the variable says) or "-root",
// whichever comes last; "-root" and no option at all defer to the variable,
// and "-root" without it is the real root window.
X11HostArguments parseX11HostArguments(const std::vector<std::string>& args, const char* xscreensaverWindow);

}  // namespace kit
