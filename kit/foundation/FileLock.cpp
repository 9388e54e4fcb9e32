#include "kit/foundation/FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace kit {

namespace {

// Short enough that a lock released by a quick writer is taken at once.
constexpr auto kRetryPause = std::chrono::milliseconds(10);

}  // namespace

std::string FileLock::lockPathFor(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return "." + path + ".lock";
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

FileLock::FileLock(const std::string& path, double waitSeconds) {
    fd_ = ::open(lockPathFor(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(waitSeconds > 0 ? waitSeconds : 0));
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool heldElsewhere = errno == EWOULDBLOCK;
        if (heldElsewhere && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        // Held all along, or a file system without locks (carry on unlocked).
        busy_ = heldElsewhere;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), busy_(std::exchange(other.busy_, false)) {}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kit
