/*
 * Reads a settings file into its JSON object, or into a short reason it cannot be taken in. Before
 * a save, an unreadable file is moved aside under a free name. Both naming steps follow links
 * first, so the file that gets renamed is the link's target.
 */
#include "kit/foundation/SettingsFile.h"

#include <errno.h>
#include <sys/stat.h>

#include <utility>

#include "kit/foundation/Files.h"

namespace kit {

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SettingsFileContents readSettingsFile(const std::string& path) {
    SettingsFileContents contents;
    contents.bytes = readFile(path);
    if (!contents.bytes) {
        // Missing is simply nothing; anything else is someone's file we cannot take in.
        contents.unreadable = whyUnreadable(path);
        // isFolder is set only for a path that is there but unreadable; a missing path leaves it
        // false.
        contents.isFolder = contents.unreadable && isFolder(path);
        return contents;
    }
    // An empty file holds nothing to lose.
    if (contents.bytes->empty()) return contents;
    std::optional<Json> json = parseJson(*contents.bytes);
    if (!json || !json->is_object()) {
        contents.unreadable = "it does not hold settings (not a JSON object)";
        return contents;
    }
    contents.object = std::move(*json);
    return contents;
}

std::optional<std::string> keepAside(const std::string& path, int* error) {
    // The error number is stored only when the caller passed somewhere to put it.
    const auto fail = [error](int number) -> std::optional<std::string> {
        if (error) *error = number;
        return std::nullopt;
    };
    const std::optional<std::string> target = followLinks(path);
    // Links that cannot be followed are reported as ELOOP.
    if (!target) return fail(ELOOP);
    if (isFolder(*target)) return fail(EISDIR);
    std::optional<std::string> name = moveAside(*target, kUnreadableSuffix);
    // Takes errno as moveAside left it, before any other call can change it.
    if (!name) return fail(errno);
    return name;
}

std::string keptAsideName(const std::string& path) {
    // A path whose links cannot be followed is named from itself.
    return freeAsideName(followLinks(path).value_or(path), kUnreadableSuffix);
}

}  // namespace kit
