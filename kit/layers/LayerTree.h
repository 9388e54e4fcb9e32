// Process-wide state of all layer trees: a change counter that lets a host
// skip frames in which nothing changed, and the clock step that retires
// finished animations and runs transaction completions.
#pragma once

#include <cstdint>

namespace kit {

class LayerTree {
public:
    // Grows with every model change, sublayer change and animation added or
    // removed anywhere in the process.
    static std::uint64_t generation();
    // Removes the animations that have ended at media time `time` and then
    // runs the completions that became due. Hosts call it once per frame.
    static void advance(double time);
    // Whether any animation is still in place (added and not yet removed by
    // advance); a host keeps drawing frames while this holds.
    static bool isAnimating();
};

}  // namespace kit
