// Whether the desktop asks for a light or a dark style: the colour scheme of
// the XDG settings portal where one answers, else GTK's dark-theme preference.
// Followed live; a change is posted to the shared notification center. Where
// the portal answers, GTK's own widgets are switched to match.
#pragma once

#include <optional>

namespace kit {

inline constexpr const char* kDesktopAppearanceDidChange = "kit.desktopAppearanceDidChange";

class DesktopAppearance {
public:
    // The portal's "color-scheme": 0 no preference, 1 dark, 2 light.
    static constexpr unsigned portalNoPreference = 0;
    static constexpr unsigned portalDark = 1;
    static constexpr unsigned portalLight = 2;

    // Dark when the portal says dark; light when it says light; GTK's
    // preference when it has none or does not answer.
    static bool resolveDark(std::optional<unsigned> portalScheme, bool gtkPrefersDark);

    // Starts following the desktop on first use (GTK must be initialized).
    static bool isDark();

private:
    struct State;
    static State& state();
};

}  // namespace kit
