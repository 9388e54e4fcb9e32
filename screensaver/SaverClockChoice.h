// The screen saver's choices as pure rules: the clock a run starts with and the
// next one for each mode, the cycle timer's period and the preview's layout size.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/geometry/Geometry.h"
#include "rendering/OffscreenPreview.h"

namespace tindrel {

struct SaverClockChoice {
    SaverClockChoice() = delete;

    // A uniform draw from 0 ..< upperBound; upperBound is at least 1.
    using RandomIndex = std::function<std::size_t(std::size_t upperBound)>;

    static constexpr const char* singleMode = "single";
    static constexpr const char* cycleMode = "cycle";
    static constexpr const char* randomMode = "random";

    struct Start {
        // The clock to load; nothing shows nothing.
        std::optional<std::string> clockID;
        // The new index into the pool; nothing leaves it as it is (single mode).
        std::optional<std::size_t> index;
        friend bool operator==(const Start&, const Start&) = default;
    };

    // The clock a run starts with. An unknown mode counts as single; an empty
    // pool starts nothing, whatever the mode.
    static Start start(const std::vector<std::string>& pool, const std::string& mode,
                       const std::optional<std::string>& saved, const RandomIndex& random);
    // The index a timer fire moves to from `current` in a pool of `count`;
    // nothing for an empty pool. Random never repeats the clock shown.
    static std::optional<std::size_t> next(std::size_t count, std::size_t current, const std::string& mode,
                                           const RandomIndex& random);

    // Cycle and random change clocks on a timer; anything else does not.
    static bool hasTimer(const std::string& mode);
    // max(1, interval) minutes in seconds, held to the longest period the
    // main loop's timer can wait (a hand-edited file may hold any number).
    static double timerPeriod(long long intervalMinutes);
    static double longestTimerPeriod();

    // The preview's off-screen layout, as every off-screen clock is laid out
    // (OffscreenPreview): 800 high and as wide as the bounds' aspect asks,
    // rounded up; 16:9 for empty bounds; stretched beyond 8 x 800 wide.
    static constexpr double previewHeight = OffscreenPreview::canonicalHeight;
    static constexpr double previewMaxWidth = OffscreenPreview::maxLayoutWidth;
    static kit::Size previewSnapshotSize(const kit::Rect& bounds);
    // Whether a renderer of `current` size must be laid out anew for `target`.
    static bool previewNeedsReframe(kit::Size current, kit::Size target);
};

}  // namespace tindrel
