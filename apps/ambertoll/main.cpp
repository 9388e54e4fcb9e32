// The Ambertoll application: the Ambertoll clock in a window of its own.
#include "rendering/app/ClockAppEntry.h"
#include "rendering/renderers/AmbertollRenderer.h"

struct AmbertollClockApp {
    using Bundle = tindrel::AmbertollBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<AmbertollClockApp>(argc, argv);
}
