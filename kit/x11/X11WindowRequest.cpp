/*
 * Turns a screen-saver program's arguments and the daemon's environment value into a window
 * request. parseWindowID reads one id strictly, and parseX11HostArguments uses it for both the
 * command line and the variable. parseX11HostArguments walks the arguments once, pulling the
 * host's own options out and keeping the rest in order, then picks the window by precedence. On
 * any bad id it returns at once with `error` set, `request` left at its default and `rest` holding
 * only what was read so far.
 */
#include "kit/x11/X11WindowRequest.h"

#include <charconv>
#include <cstdint>

namespace kit {

// Example: "0x1a" switches to base 16 and reads "1a" as 26. A bare "0x" has only two characters,
// so it stays base 10 and fails on the 'x'.
std::optional<unsigned long> parseWindowID(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes no sign, no spaces and no prefix of its own, which is
    // exactly the strictness wanted here.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12abc" stops at 'a' and gives nothing. A number too
    // large for 64 bits also fails here.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Example: "0x100000000" reads as 4294967296, one above UINT32_MAX, and is refused, as is "0".
    if (value == 0 || value > UINT32_MAX) return std::nullopt;
    return static_cast<unsigned long>(value);
}

X11HostArguments parseX11HostArguments(const std::vector<std::string>& args, const char* xscreensaverWindow) {
    X11HostArguments result;
    std::optional<unsigned long> explicitID;
    // The last of -root and -window, when either was given.
    std::optional<X11WindowRequest::Kind> placement;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Drops one dash, so "--root" compares as "-root". Arguments passed through to `rest` keep
        // their original spelling.
        if (arg.rfind("--", 0) == 0) arg.erase(0, 1);
        std::optional<std::string> value;
        if (arg == "-window-id") {
            if (i + 1 >= args.size()) {
                result.error = "-window-id needs a window id";
                return result;
            }
            // The next argument is taken as the id whatever it is. "-window-id -root" fails as
            // "not a window id".
            value = args[++i];
        } else if (arg.rfind("-window-id=", 0) == 0) {
            value = arg.substr(std::string("-window-id=").size());
        } else if (arg == "-root") {
            placement = X11WindowRequest::Kind::rootWindow;
            continue;
        } else if (arg == "-window") {
            placement = X11WindowRequest::Kind::ownWindow;
            continue;
        } else {
            result.rest.push_back(args[i]);
            continue;
        }
        // A later id replaces an earlier one, but each is checked as it comes.
        explicitID = parseWindowID(*value);
        if (!explicitID) {
            result.error = "not a window id: " + quotedForMessage(*value);
            return result;
        }
    }

    if (explicitID) {
        result.request = {X11WindowRequest::Kind::handedWindow, *explicitID};
    } else if (placement == X11WindowRequest::Kind::ownWindow) {
        // Asked for in so many words: the daemon's window, garbage or not, is
        // not ours to draw into.
        result.request = {X11WindowRequest::Kind::ownWindow, 0};
    } else if (xscreensaverWindow && *xscreensaverWindow) {
        const std::optional<unsigned long> id = parseWindowID(xscreensaverWindow);
        if (!id) {
            result.error = "XSCREENSAVER_WINDOW is not a window id: " + quotedForMessage(xscreensaverWindow);
            return result;
        }
        result.request = {X11WindowRequest::Kind::handedWindow, *id};
    } else if (placement == X11WindowRequest::Kind::rootWindow) {
        // With no branch taken, `request` keeps its default, ownWindow. For example, no arguments
        // and no variable give the program its own window.
        result.request = {X11WindowRequest::Kind::rootWindow, 0};
    }
    return result;
}

}  // namespace kit
