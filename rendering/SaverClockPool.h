// The screen saver's rules for its pool of clocks (the catalogue's launch
// screen-saver clocks), shared by the saver view and its configuration sheet so
// that both pick, offer and resolve clocks alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tindrel {

// Pure rules over a list of eligible identifiers.
struct SaverClockPool {
    SaverClockPool() = delete;

    // The clock to fall back on: the first of the list, in list order.
    static std::optional<std::string> fallbackID(const std::vector<std::string>& eligible);
};

// What the configuration sheet offers: the pool's identifiers in catalogue order.
struct SaverConfigModel {
    std::vector<std::string> offeredIDs;

    // Cycling and random choice mean nothing with fewer than two clocks.
    bool modesEnabled() const;
    // The interval only matters for "cycle" and "random", and only with a choice.
    bool intervalVisible(const std::string& mode) const;
    // The saved clock while it is still offered, else the first offered clock.
    std::optional<std::string> resolvedSelection(const std::optional<std::string>& saved) const;
};

}  // namespace tindrel
