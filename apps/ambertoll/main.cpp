// The Ambertoll application: the Ambertoll clock in a window of its own.
#include "rendering/renderers/AmbertollRenderer.h"
#include "shell/ClockAppEntry.h"

struct AmbertollClockApp {
    using Bundle = tindrel::AmbertollBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<AmbertollClockApp>(argc, argv);
}
