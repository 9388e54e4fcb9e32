// An exclusive lock on a file shared between processes, held from construction
// to destruction, for a read-merge-write that must not interleave with another
// process's.
#pragma once

#include <string>

namespace kit {

// Taken on ".<name>.lock" beside the file (an advisory flock, released by the
// system if the holder dies), waiting as long as another process holds it.
// Best effort: where the lock file cannot be made (a read-only folder) the
// caller goes on unlocked, as it would have without one.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    static std::string lockPathFor(const std::string& path);

private:
    int fd_ = -1;
};

}  // namespace kit
