// Whole-file reads and atomic writes. Failures are returned, never thrown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kit {

// How a save went: nothing to say when it worked, else one line for the user
// naming the file and the reason.
struct SaveResult {
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// No settings file comes near this; anything larger is not one of ours.
inline constexpr std::size_t kLargestReadableFile = 4 * 1024 * 1024;

// The bytes of a regular file of at most kLargestReadableFile bytes. A named
// pipe, a device, a folder or a larger file is unreadable: nothing comes back,
// at once, and nothing is waited for.
std::optional<std::string> readFile(const std::string& path);
// Writes to a temporary file in the same folder, flushes it to disk, then
// renames it over `path`, so a reader sees the old or the new file, never a
// partial one. A new file gets mode 0644 less the umask; an existing one keeps
// its permissions. False on any failure (the target is then unchanged and the
// temporary gone), with the system's error number in `error` when asked for.
// Temporaries of `path` left by writers that no longer run (killed between
// writing and renaming) are removed on the way.
bool writeFileAtomically(const std::string& path, const std::string& bytes, int* error = nullptr);
// Why readFile() gives nothing for a path that exists, in a few words for the
// user ("it is larger than 4 MB", "it is not a regular file", or the system's
// reason); nothing for a missing or readable file.
std::optional<std::string> whyUnreadable(const std::string& path);
// The first name of path + suffix, path + suffix + "-2", ... that nothing has.
std::string freeAsideName(const std::string& path, const std::string& suffix);
// Renames `path` to freeAsideName(path, suffix) without ever replacing
// anything there; the new name, or nothing when it could not be moved.
std::optional<std::string> moveAside(const std::string& path, const std::string& suffix);
// mkdir -p; true when the folder exists afterwards.
bool createDirectories(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace kit
