// The Quorlet application: the Quorlet clock in a window of its own.
#include "rendering/app/ClockAppEntry.h"
#include "rendering/renderers/QuorletRenderer.h"

struct QuorletClockApp {
    using Bundle = tindrel::QuorletBundle;
};

int main(int argc, char** argv) {
    return tindrel::runClockApp<QuorletClockApp>(argc, argv);
}
