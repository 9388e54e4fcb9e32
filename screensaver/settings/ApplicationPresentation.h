// How the program presents itself beside other applications: its activation
// policy and whether the Dock and menu bar hide. The full-screen preview and
// the Tarrowby setup window save these, change them while they are shown and
// put back what they found. Linux desktops have neither setting, so this is
// bookkeeping only: it changes nothing on screen.
#pragma once

namespace tindrel {

struct ApplicationPresentation {
    enum class ActivationPolicy { regular, accessory, prohibited };

    static constexpr unsigned autoHideDock = 1;
    static constexpr unsigned autoHideMenuBar = 2;

    // Main thread only.
    static inline ActivationPolicy activationPolicy = ActivationPolicy::regular;
    static inline unsigned options = 0;
};

}  // namespace tindrel
