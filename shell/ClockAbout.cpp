/*
 * Works out the texts and the link for a clock's About panel. website tries the build's homepage,
 * then the READMEs from readmesFor, through websiteFor, and keeps the answer for the rest of the
 * run; info combines it with name, version, the credit and the application id as icon name.
 */
#include "shell/ClockAbout.h"

#include <glib.h>

#include "kit/foundation/Files.h"
#include "kit/foundation/Paths.h"
#include "shell/ClockApplication.h"

namespace tindrel {

std::string ClockAbout::websiteFor(const std::string& homepage, const std::vector<std::string>& readmes) {
    if (!homepage.empty()) return homepage;
    for (const std::string& readme : readmes) {
        // Only absolute paths that kit::readFile can read are tried; empty and relative entries
        // are skipped.
        if (readme.empty() || readme.front() != '/' || !kit::readFile(readme)) continue;
        // Turns the path into a file URI, escaping characters as needed; a null result moves on to
        // the next README.
        gchar* uri = g_filename_to_uri(readme.c_str(), nullptr, nullptr);
        if (uri == nullptr) continue;
        std::string address = uri;
        // Copied into a std::string before the GLib string is freed.
        g_free(uri);
        return address;
    }
    return {};
}

std::vector<std::string> ClockAbout::readmesFor(const std::string& executable,
                                                const std::string& sourceReadme) {
    std::vector<std::string> readmes;
    const std::string docFolder = kit::installedFolderFor(executable, TINDREL_DOC_INSTALL_DIR);
    // An executable outside any install gives an empty folder, and then only the source README is
    // tried.
    if (!docFolder.empty()) readmes.push_back(docFolder + "/README.md");
    readmes.push_back(sourceReadme);
    return readmes;
}

std::string ClockAbout::website() {
    // Where the program runs from does not change while it runs.
    static const std::string address =
        websiteFor(TINDREL_HOMEPAGE, readmesFor(kit::executablePath(), TINDREL_SOURCE_README));
    return address;
}

std::string ClockAbout::name(const std::string& clockID, const ClockRegistry& registry) {
    const std::optional<ClockMetadata> clock = registry.clock(clockID);
    return clock ? clock->title : clockID;
}

std::string ClockAbout::itemTitle(const std::string& clockID, const ClockRegistry& registry) {
    return "About " + name(clockID, registry);
}

std::string ClockAbout::version(const char* programVersion) {
    // Null and empty both give the fallback version.
    if (programVersion == nullptr || programVersion[0] == '\0') return fallbackVersion;
    return programVersion;
}

kit::AboutInfo ClockAbout::info(const std::string& clockID, const ClockRegistry& registry) {
    kit::AboutInfo about;
    about.name = name(clockID, registry);
    about.version = version(TINDREL_VERSION);
    about.credits = {collectionCredit};
    about.website = website();
    // The application's icon is named by its id, as the desktop knows it.
    about.logoIconName = ClockApplication::applicationID(clockID);
    return about;
}

}  // namespace tindrel
