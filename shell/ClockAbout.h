// What the About item and the About dialog of a single-clock application say:
// the clock's catalogue title (or its identifier), the version, and the
// credits naming the collection and its maker.
#pragma once

#include <string>

#include "kit/gtk/WindowHelpers.h"
#include "rendering/ClockRegistry.h"

namespace tindrel {

struct ClockAbout {
    static constexpr const char* fallbackVersion = "1.0";
    static constexpr const char* collectionCredit = "One of the tindrel clocks, made by the tindrel project.";
    static constexpr const char* website = "https://tindrel.example";

    // The catalogue title of the clock, or `clockID` when the catalogue has none.
    static std::string name(const std::string& clockID,
                            const ClockRegistry& registry = ClockRegistry::shared());
    // "About " followed by the name.
    static std::string itemTitle(const std::string& clockID,
                                 const ClockRegistry& registry = ClockRegistry::shared());
    // The program's version, or "1.0" when it has none.
    static std::string version(const char* programVersion);
    static kit::AboutInfo info(const std::string& clockID,
                               const ClockRegistry& registry = ClockRegistry::shared());
};

}  // namespace tindrel
