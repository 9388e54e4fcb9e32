// The table of the clocks' bundles by identifier, through which the screen
// saver builds any clock or asks for its options.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rendering/ClockBundle.h"

namespace tindrel {

struct ClockBundleRegistry {
    // A new renderer for the clock; null for an identifier not in the table
    // (matched exactly, case included).
    static std::shared_ptr<DisplayLinkView> makeView(const std::string& clockID,
                                                     std::shared_ptr<TimeProvider> timeProvider);
    static std::vector<ClockOption> options(const std::string& clockID);
    static std::set<std::string> registeredClockIDs();
};

}  // namespace tindrel
