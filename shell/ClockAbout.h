// What the About item and the About dialog of a single-clock application say:
// the clock's catalogue title (or its identifier), the version, and the
// credits naming the collection and its maker.
#pragma once

#include <string>
#include <vector>

#include "kit/gtk/WindowHelpers.h"
#include "rendering/ClockRegistry.h"

namespace tindrel {

struct ClockAbout {
    static constexpr const char* fallbackVersion = "1.0";
    static constexpr const char* collectionCredit = "One of the tindrel clocks, made by the tindrel project.";
    // The project's page, which the About panels and the settings' brand
    // link open: the homepage the build names, else the README that `cmake
    // --install` puts in the prefix's doc folder (or the source tree's, run
    // from the build tree); empty when there is none of them.
    static std::string website();
    // The homepage when there is one, else the file address of the first
    // README of `readmes` that exists, else nothing: never an address that
    // leads nowhere.
    static std::string websiteFor(const std::string& homepage, const std::vector<std::string>& readmes);
    // The READMEs a program at `executable` may open, in the order tried: the
    // one in the doc folder of the install it belongs to (a program in
    // <prefix>/bin or <prefix>/libexec/tindrel), then `sourceReadme`, which a
    // program run from the build tree opens.
    static std::vector<std::string> readmesFor(const std::string& executable,
                                               const std::string& sourceReadme);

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
