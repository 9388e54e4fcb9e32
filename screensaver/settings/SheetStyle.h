// The few looks of the settings windows that GTK's theme has no name for: a
// black window behind a full-screen clock, the dimmed ground of the setup
// window and its rounded card in the day or night background, a link that is
// only its text, and no theme focus ring on the live tile, which draws its own.
#pragma once

#include <gtkmm/widget.h>

namespace tindrel {

struct SheetStyle {
    static constexpr const char* blackWindow = "tindrel-black-window";
    static constexpr const char* clearWindow = "tindrel-clear-window";
    static constexpr const char* dimGround = "tindrel-dim-ground";
    static constexpr const char* dayCard = "tindrel-day-card";
    static constexpr const char* nightCard = "tindrel-night-card";
    static constexpr const char* link = "tindrel-link";
    static constexpr const char* tile = "tindrel-tile";

    // Once per display; later calls change nothing.
    static void install(Gtk::Widget& anyWidget);
};

}  // namespace tindrel
