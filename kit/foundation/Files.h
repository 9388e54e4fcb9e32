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
    // What the user should know of a save that worked (a file that could not
    // be read and was kept aside), or nothing.
    std::string notice = {};
    bool ok() const { return failure.empty(); }
};

// No settings file comes near this; anything larger is not one of ours.
inline constexpr std::size_t kLargestReadableFile = 4 * 1024 * 1024;

// The bytes of a regular file of at most kLargestReadableFile bytes. A named
// pipe, a device, a folder or a larger file is unreadable: nothing comes back,
// at once, and nothing is waited for.
std::optional<std::string> readFile(const std::string& path);
// Where a write of `path` lands: the end of its chain of symbolic links, each
// taken relative to the folder of the link that holds it, in the folder as the
// system names it (no "..", no links on the way); the path itself when it is
// no link. Users link settings files into a folder of their own (a
// dotfiles folder) or one copy to another, and a write must not part them.
// Nothing for a chain that loops or runs too long.
std::optional<std::string> followLinks(const std::string& path);

// An atomic write in two steps, for a change that must land in several files
// or in none: the constructor writes the bytes to a temporary file beside the
// file a write of `path` replaces (where its links lead) and flushes them to
// disk, where no reader looks; commit() puts them in place with one rename,
// the step least likely to fail. Dropped uncommitted, the temporary goes and
// the file is as it was. A new file gets mode 0644 less the umask; an existing
// one keeps its permissions. Temporaries of the file left by writers that no
// longer run (killed between writing and renaming) are removed on the way.
class PreparedWrite {
public:
    PreparedWrite(const std::string& path, const std::string& bytes);
    ~PreparedWrite();
    PreparedWrite(PreparedWrite&& other) noexcept;
    PreparedWrite& operator=(PreparedWrite&&) = delete;
    PreparedWrite(const PreparedWrite&) = delete;
    PreparedWrite& operator=(const PreparedWrite&) = delete;

    // Whether the bytes are ready to be put in place; else error() says why.
    bool isReady() const { return !temporaryPath_.empty(); }
    // The system's error number of the step that failed, or 0.
    int error() const { return error_; }
    // The file that commit() replaces.
    const std::string& target() const { return target_; }
    // False when the rename failed (error() says why); the file is then as it was.
    bool commit();

private:
    std::string target_;
    std::string temporaryPath_;
    int error_ = 0;
};

// Both steps of a PreparedWrite at once: a reader sees the old or the new
// file, never a partial one, and a link at `path` stays a link to the new
// file. False on any failure (the target is then unchanged and the temporary
// gone), with the system's error number in `error` when asked for.
bool writeFileAtomically(const std::string& path, const std::string& bytes, int* error = nullptr);
// Why readFile() gives nothing for a path that exists, in a few words for the
// user ("it is larger than 4 MB", "it is a folder", "it is not a regular
// file", or the system's reason); nothing for a missing or readable file.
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
