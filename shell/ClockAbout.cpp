#include "shell/ClockAbout.h"

#include "shell/ClockApplication.h"

namespace tindrel {

std::string ClockAbout::name(const std::string& clockID, const ClockRegistry& registry) {
    const std::optional<ClockMetadata> clock = registry.clock(clockID);
    return clock ? clock->title : clockID;
}

std::string ClockAbout::itemTitle(const std::string& clockID, const ClockRegistry& registry) {
    return "About " + name(clockID, registry);
}

std::string ClockAbout::version(const char* programVersion) {
    if (programVersion == nullptr || programVersion[0] == '\0') return fallbackVersion;
    return programVersion;
}

kit::AboutInfo ClockAbout::info(const std::string& clockID, const ClockRegistry& registry) {
    kit::AboutInfo about;
    about.name = name(clockID, registry);
    about.version = version(TINDREL_VERSION);
    about.credits = {collectionCredit};
    about.website = website;
    // The application's icon is named by its id, as the desktop knows it.
    about.logoIconName = ClockApplication::applicationID(clockID);
    return about;
}

}  // namespace tindrel
