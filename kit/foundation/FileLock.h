// An exclusive lock on a file shared between processes, held from construction
// to destruction, for a read-merge-write that must not interleave with another
// process's.
#pragma once

#include <string>

namespace kit {

// Taken on ".<name>.lock" beside the file (an advisory flock, released by the
// system if the holder dies). A holder that never lets go (a stopped process)
// must not freeze the caller: the wait is bounded, and a lock still held by
// someone else after it is reported as busy. Best effort otherwise: where the
// lock file cannot be made (a read-only folder) or the file system has no
// locks, the caller goes on unlocked, as it would have without one.
class FileLock {
public:
    static constexpr double defaultWaitSeconds = 2;

    explicit FileLock(const std::string& path, double waitSeconds = defaultWaitSeconds);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    // Someone else held the lock for the whole wait; the caller must not write.
    bool isBusy() const { return busy_; }
    static std::string lockPathFor(const std::string& path);

private:
    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace kit
