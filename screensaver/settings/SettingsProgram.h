// The settings program (tindrel-settings, which `tindrel -settings` starts):
// the screen saver's settings sheet as a window of its own, as the principal
// view hands it out. The program ends when the sheet closes; a second launch
// brings the open sheet forward.
#pragma once

namespace tindrel {

struct SettingsProgram {
    static constexpr const char* applicationID = "example.tindrel.settings";
    // The window's class on X11, by which a dock ties it to the desktop
    // entry (its StartupWMClass): the program's name, however it was started.
    static constexpr const char* windowClass = "tindrel-settings";
    // Status 1 with a one-line message when no display can be opened, else
    // 0 once the sheet has closed.
    static int main(int argc, char** argv);
};

}  // namespace tindrel
