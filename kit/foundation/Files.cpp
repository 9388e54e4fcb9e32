#include "kit/foundation/Files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "kit/foundation/Paths.h"

namespace kit {

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the error a deferred write may only surface here.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() { close(); }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// The folder part of a path with its slash ("" for a bare name), and the name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Temporaries of "name" are ".name.tmp-PID-..." beside it: the writer's pid in
// the name is what lets a later writer tell a dead writer's leftovers from a
// write in progress.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".tmp-";
}

// A fresh name beside the target. Opening it ourselves with O_EXCL and mode
// 0644 (rather than mkstemp's 0600) lets the umask decide the permissions a
// new file gets, as for any other file the user's programs create.
FileDescriptor createTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const auto [folder, name] = splitPath(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = folder + temporaryPrefix(name) + std::to_string(getpid()) + "-" +
                        std::to_string(counter.fetch_add(1)) + "-" + std::to_string(entropy());
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return FileDescriptor(fd);
        if (errno != EEXIST) break;
    }
    temporaryPath.clear();
    return FileDescriptor(-1);
}

// Removed when it goes out of scope, unless it was released.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Its path, no longer removed here.
    std::string release() { return std::exchange(path_, std::string()); }

private:
    std::string path_;
};

bool processIsGone(pid_t pid) {
    // EPERM: it runs, as someone else.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporaries of `path` whose writers have ended without renaming
// them. A pid taken over by a new process keeps its file until that one ends.
void removeStaleTemporaries(const std::string& path) {
    const auto [folder, name] = splitPath(path);
    const std::string prefix = temporaryPrefix(name);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (!entryName.starts_with(prefix)) continue;
        const char* first = entryName.data() + prefix.size();
        const char* last = entryName.data() + entryName.size();
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(first, last, pid);
        if (error != std::errc() || end == last || *end != '-' || pid <= 0) continue;
        if (pid == getpid() || !processIsGone(pid)) continue;
        ::unlink((folder + std::string(entryName)).c_str());
    }
    ::closedir(dir);
}

// The path with its folder as the system names it, without "." or ".." or
// links on the way, so that a user told of the file reads where it is; as it
// is when the folder is not there.
std::string withRealFolder(const std::string& path) {
    const auto [folder, name] = splitPath(path);
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string tidy = real;
    std::free(real);
    return tidy + (tidy.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path) {
    // Without blocking, so a named pipe does not wait here for a writer; what
    // it is gets asked of the open file, not of the name, which may change.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > kLargestReadableFile) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > kLargestReadableFile) return std::nullopt;
    }
}

std::optional<std::string> followLinks(const std::string& path) {
    // As many links as the system itself follows in one name.
    constexpr int kMostLinks = 40;
    std::string current = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat st {};
        // Missing, or not to be looked at: the write itself will find out.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256, '\0');
        for (;;) {
            const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
            if (length < 0) return current;
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);  // changed meanwhile, or a file system that gives no size
        }
        if (target.empty()) return current;
        current = target.front() == '/' ? target : splitPath(current).first + target;
        current = withRealFolder(current);
    }
    return std::nullopt;
}

PreparedWrite::PreparedWrite(const std::string& path, const std::string& bytes) {
    if (path.empty() || path.back() == '/') {
        error_ = EISDIR;
        return;
    }
    const std::optional<std::string> target = followLinks(path);
    if (!target) {
        error_ = ELOOP;
        return;
    }
    target_ = *target;
    removeStaleTemporaries(target_);
    std::string temporaryPath;
    FileDescriptor fd = createTemporaryBeside(target_, temporaryPath);
    if (!fd.valid()) {
        error_ = errno;
        return;
    }
    TemporaryFile temporary(temporaryPath);

    // A file the user restricted keeps its permissions across the rewrite.
    struct stat existing {};
    const bool keepMode = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    bool ok = !keepMode || ::fchmod(fd.get(), existing.st_mode & 07777) == 0;
    ok = ok && writeAll(fd.get(), bytes);
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok) {
        error_ = errno;
        return;
    }
    temporaryPath_ = temporary.release();
}

PreparedWrite::PreparedWrite(PreparedWrite&& other) noexcept
    : target_(std::move(other.target_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      error_(other.error_) {}

PreparedWrite::~PreparedWrite() {
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

bool PreparedWrite::commit() {
    if (!isReady()) return false;
    if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    temporaryPath_.clear();
    // The rename itself is durable only once the folder is flushed; a folder
    // that cannot be opened or synced still holds the new file.
    FileDescriptor folder(::open(parentFolder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, int* error) {
    PreparedWrite write(path, bytes);
    if (write.commit()) return true;
    if (error) *error = write.error();
    return false;
}

std::optional<std::string> whyUnreadable(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Nothing there (also when a folder on the way is a file).
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        return std::string(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::string(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return std::string("it is a folder");
    if (!S_ISREG(st.st_mode)) return std::string("it is not a regular file");
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > kLargestReadableFile)
        return "it is larger than " + std::to_string(kLargestReadableFile / (1024 * 1024)) + " MB";
    return std::nullopt;
}

std::string freeAsideName(const std::string& path, const std::string& suffix) {
    const auto taken = [](const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0;
    };
    std::string name = path + suffix;
    for (int n = 2; taken(name); ++n) name = path + suffix + "-" + std::to_string(n);
    return name;
}

std::optional<std::string> moveAside(const std::string& path, const std::string& suffix) {
    // A name taken between the look and the rename is tried again further on.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = freeAsideName(path, suffix);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno == EEXIST) continue;
        // A file system that cannot refuse to replace: the name was free a moment ago.
        if (errno == EINVAL && ::rename(path.c_str(), name.c_str()) == 0) return name;
        return std::nullopt;
    }
    return std::nullopt;
}

bool createDirectories(const std::string& path) {
    if (path.empty()) return false;
    auto isFolder = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (isFolder(path)) return true;
    size_t position = 0;
    while (position != std::string::npos) {
        position = path.find('/', position + 1);
        const std::string prefix = path.substr(0, position);
        if (prefix.empty() || prefix.back() == '/') continue;
        // EEXIST covers a folder made concurrently; what it is gets checked below.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return isFolder(path);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace kit
