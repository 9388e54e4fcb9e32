// What the harnesses share: the fuzzer's bytes as text, a scratch file to hand
// them over as a file, and a check that stops the run like a crash when an
// invariant breaks.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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
inline std::string fileHolding(const std::string& name, const std::string& bytes) {
    const std::string path = scratchFolder() + "/" + name;
    if (!kit::createDirectories(path.substr(0, path.find_last_of('/')))) std::abort();
    if (!kit::writeFileAtomically(path, bytes)) std::abort();
    return path;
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
