// The Tarrowby application: the Tarrowby clock in a window of its own.
#include "rendering/renderers/TarrowbyRenderer.h"
#include "shell/ClockAppEntry.h"

struct TarrowbyClockApp {
    using Bundle = tindrel::TarrowbyBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<TarrowbyClockApp>(argc, argv);
}
