// The Tarrowby application: the Tarrowby clock in a window of its own.
#include "rendering/app/ClockAppEntry.h"
#include "rendering/renderers/TarrowbyRenderer.h"

struct TarrowbyClockApp {
    using Bundle = tindrel::TarrowbyBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<TarrowbyClockApp>(argc, argv);
}
