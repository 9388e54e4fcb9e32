// tindrel-settings: the screen saver's settings program, started by
// `tindrel -settings`; of the two programs, the only one that loads GTK.
#include "screensaver/settings/SettingsProgram.h"

int main(int argc, char** argv) {
    return tindrel::SettingsProgram::main(argc, argv);
}
