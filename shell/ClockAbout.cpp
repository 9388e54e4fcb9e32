#include "shell/ClockAbout.h"

#include <glib.h>
#include <unistd.h>

#include <climits>

#include "kit/foundation/Files.h"
#include "shell/ClockApplication.h"

namespace tindrel {

namespace {

// The folder part of a path.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// <prefix>/bin/<program> finds its README in <prefix>/<docdir>.
std::string installedReadme() {
    const std::string docDir = TINDREL_DOC_INSTALL_DIR;
    if (!docDir.empty() && docDir.front() == '/') return docDir + "/README.md";
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return {};
    return folderOf(folderOf(std::string(exe, static_cast<std::size_t>(length)))) + "/" + docDir +
           "/README.md";
}

}  // namespace

std::string ClockAbout::websiteFor(const std::string& homepage, const std::vector<std::string>& readmes) {
    if (!homepage.empty()) return homepage;
    for (const std::string& readme : readmes) {
        if (readme.empty() || readme.front() != '/' || !kit::readFile(readme)) continue;
        gchar* uri = g_filename_to_uri(readme.c_str(), nullptr, nullptr);
        if (uri == nullptr) continue;
        std::string address = uri;
        g_free(uri);
        return address;
    }
    return {};
}

std::string ClockAbout::website() {
    // Where the program runs from does not change while it runs.
    static const std::string address =
        websiteFor(TINDREL_HOMEPAGE, {installedReadme(), TINDREL_SOURCE_README});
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
