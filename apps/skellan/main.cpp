// The Skellan application: the Skellan clock in a window of its own.
#include "rendering/renderers/SkellanRenderer.h"
#include "shell/ClockAppEntry.h"

struct SkellanClockApp {
    using Bundle = tindrel::SkellanBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<SkellanClockApp>(argc, argv);
}
