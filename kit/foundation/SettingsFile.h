// A settings file of JSON that people may also edit, replace or link by hand:
// what reading it finds, and how a save keeps what could not be read rather
// than write over it. The defaults files and the options file are such files.
#pragma once

#include <optional>
#include <string>

#include "kit/foundation/Json.h"

namespace kit {

// What a settings file held when it was read.
struct SettingsFileContents {
    // Its JSON object; nothing for a missing or empty file and for one that
    // cannot be taken in.
    std::optional<Json> object;
    // Its bytes, when it could be read at all.
    std::optional<std::string> bytes;
    // Why a file that is there cannot be taken in, in a few words for the
    // user; nothing for a missing, empty or readable one.
    std::optional<std::string> unreadable;
    // A folder stands there, which keepAside() never moves.
    bool isFolder = false;
};

SettingsFileContents readSettingsFile(const std::string& path);

// Added to the name of a file that could not be read when it is kept aside.
inline constexpr const char* kUnreadableSuffix = ".unreadable";

// Before a save replaces a file that could not be read: renames it to its
// name + ".unreadable" (then "-2", "-3", ...), never over anything, so that
// nothing of it is lost. Through a link, the file the link leads to is
// renamed, beside itself, and the link stays for the save to write through. A
// folder is never moved: it may be a mount point or hold anything of the
// user's, and only the user can say where it belongs. The new name, or
// nothing with the system's error number in `error` (EISDIR for a folder).
std::optional<std::string> keepAside(const std::string& path, int* error = nullptr);
// The name keepAside() would give the file now.
std::string keptAsideName(const std::string& path);

}  // namespace kit
