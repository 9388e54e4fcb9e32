/*
 * Pure rules for the saver's clock choice. start picks the first clock and, in cycle and random
 * modes, the pool index the timer steps from; next gives the index each timer fire moves to;
 * timerPeriod turns the saved interval into seconds.
 */
#include "screensaver/SaverClockChoice.h"

#include <algorithm>
#include <limits>

#include "kit/foundation/MainQueue.h"
#include "rendering/SaverClockPool.h"

namespace tindrel {

namespace {

constexpr double kSecondsPerMinute = 60;

}  // namespace

SaverClockChoice::Start SaverClockChoice::start(const std::vector<std::string>& pool, const std::string& mode,
                                                const std::optional<std::string>& saved,
                                                const RandomIndex& random) {
    if (pool.empty()) return {};
    if (mode == randomMode) {
        // The min keeps a stray draw inside the pool: with 3 clocks, a draw of 7 becomes index 2.
        const std::size_t index = std::min(random(pool.size()), pool.size() - 1);
        return {pool[index], index};
    }
    const SaverConfigModel model{pool};
    const std::string id = model.resolvedSelection(saved).value_or(pool.front());
    if (mode == cycleMode) {
        const auto it = std::find(pool.begin(), pool.end(), id);
        // A resolved id that is not in the pool starts the cycle at index 0.
        const std::size_t index = it == pool.end() ? 0 : static_cast<std::size_t>(it - pool.begin());
        return {pool[index], index};
    }
    return {id, std::nullopt};
}

std::optional<std::size_t> SaverClockChoice::next(std::size_t count, std::size_t current,
                                                  const std::string& mode, const RandomIndex& random) {
    if (count == 0) return std::nullopt;
    if (mode == randomMode) {
        if (count < 2) return 0;
        // Draws from one slot fewer and skips over the current index, so the clock shown never
        // comes back: with 4 clocks and current 1, draws 0, 1, 2 give 0, 2, 3.
        const std::size_t r = std::min(random(count - 1), count - 2);
        return r >= current ? r + 1 : r;
    }
    // Cycle, and any other mode, wraps around: 3 clocks at index 2 go to 0.
    return (current + 1) % count;
}

bool SaverClockChoice::hasTimer(const std::string& mode) {
    return mode == cycleMode || mode == randomMode;
}

double SaverClockChoice::longestTimerPeriod() {
    return kit::Timer::clampedMilliseconds(std::numeric_limits<double>::infinity()) / 1000.0;
}

double SaverClockChoice::timerPeriod(long long intervalMinutes) {
    // An interval of 0 or less counts as 1 minute; 5 gives 300 seconds.
    const double minutes = static_cast<double>(std::max(1LL, intervalMinutes));
    return std::min(minutes * kSecondsPerMinute, longestTimerPeriod());
}

kit::Size SaverClockChoice::previewSnapshotSize(const kit::Rect& bounds) {
    return OffscreenPreview::layoutSize(bounds.size);
}

bool SaverClockChoice::previewNeedsReframe(kit::Size current, kit::Size target) {
    return OffscreenPreview::needsReframe(current, target);
}

}  // namespace tindrel
