/*
 * Applies the pool rules. The fallback is the list's first entry, or nothing for an empty list.
 * The modes need at least two offered clocks. A saved selection is kept only while it is still
 * offered.
 */
#include "rendering/SaverClockPool.h"

#include <algorithm>

namespace tindrel {

std::optional<std::string> SaverClockPool::fallbackID(const std::vector<std::string>& eligible) {
    if (eligible.empty()) return std::nullopt;
    return eligible.front();
}

bool SaverConfigModel::modesEnabled() const {
    return offeredIDs.size() >= 2;
}

bool SaverConfigModel::intervalVisible(const std::string& mode) const {
    return modesEnabled() && (mode == "cycle" || mode == "random");
}

std::optional<std::string> SaverConfigModel::resolvedSelection(
    const std::optional<std::string>& saved) const {
    // An unset or no-longer-offered selection falls back to the first offered clock, and to
    // nothing when none are offered.
    if (saved && std::find(offeredIDs.begin(), offeredIDs.end(), *saved) != offeredIDs.end()) return saved;
    return SaverClockPool::fallbackID(offeredIDs);
}

}  // namespace tindrel
