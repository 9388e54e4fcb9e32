// The Skellan application: the Skellan clock in a window of its own.
#include "rendering/app/ClockAppEntry.h"
#include "rendering/renderers/SkellanRenderer.h"

struct SkellanClockApp {
    using Bundle = tindrel::SkellanBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<SkellanClockApp>(argc, argv);
}
