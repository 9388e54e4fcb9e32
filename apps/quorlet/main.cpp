// The Quorlet application: the Quorlet clock in a window of its own.
#include "rendering/renderers/QuorletRenderer.h"
#include "shell/ClockAppEntry.h"

struct QuorletClockApp {
    using Bundle = tindrel::QuorletBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<QuorletClockApp>(argc, argv);
}
