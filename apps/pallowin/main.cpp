// The Pallowin application: the Pallowin clock in a window of its own.
#include "rendering/renderers/PallowinRenderer.h"
#include "shell/ClockAppEntry.h"

struct PallowinClockApp {
    using Bundle = tindrel::PallowinBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<PallowinClockApp>(argc, argv);
}
