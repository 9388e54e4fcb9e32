// What the harnesses share: the fuzzer's bytes as text, a scratch file to hand
// them over as a file, and a check that stops the run like a crash when an
// invariant breaks.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/foundation/Defaults.h"
#include "kit/foundation/Files.h"

namespace tindrel::fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this process's own, made once and removed when the run ends.
// In memory where the system offers it: a harness that writes files would
// otherwise spend its time waiting for the disk to flush them.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tindrel-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    static const int removal = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    (void)removal;
    return folder;
}

// Puts the bytes in a file of the scratch folder, as a user's file would be.
// The same file each time, rewritten in place: the harness reads it, it is no
// write under test.
inline std::string fileHolding(const std::string& name, const std::string& bytes) {
    const std::string path = scratchFolder() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && kit::createDirectories(path.substr(0, path.find_last_of('/'))))
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) std::abort();
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
    return path;
}

// A settings file that could not be read is kept aside when it is saved over,
// under the first free name of path + ".unreadable", "-2", ...: the harness
// takes it away after each input, or every input after would look through
// all the earlier ones (and they would fill the memory the folder is in).
inline void removeKeptAside(const std::string& path) {
    ::unlink((path + kit::Defaults::unreadableSuffix).c_str());
}

// One line of plain ASCII: what a message may echo to a terminal.
inline bool printableLine(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
    return true;
}

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

}  // namespace tindrel::fuzz
