// Clock options kept off the user's files: a scratch options file and no host
// store for one test, a host store in memory, and a scratch store for the
// whole of any test program that includes this. The options file keeps its
// second copy under the home of the user database, which no environment
// variable moves, so the store itself is replaced.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"
#include "tests/support/TemporaryFolder.h"

namespace tindrel::testing {

// A host's option store in memory, by "clock.key"; it counts its reads.
class MemoryBacking : public ClockOptionsBacking {
public:
    std::optional<std::string> read(const std::string& clockID, const std::string& key) override {
        ++reads;
        const auto it = values.find(clockID + "." + key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void write(const std::string& clockID, const std::string& key, const std::string& value) override {
        values[clockID + "." + key] = value;
    }

    std::map<std::string, std::string> values;
    int reads = 0;
};

// While it lives, the options file is in a scratch folder (its copies at
// these places in it, most preferred first) and no host store is installed;
// the store it replaced comes back after.
class ScratchOptions {
public:
    explicit ScratchOptions(const std::vector<std::string>& copies = {"options.json"})
        : previous_(ClockOptions::fileStore()) {
        for (const std::string& copy : copies) files_.push_back(folder / copy);
        ClockOptions::replaceFileStore({files_});
        ClockOptions::backing.reset();
    }
    ~ScratchOptions() {
        ClockOptions::backing.reset();
        ClockOptions::replaceFileStore(previous_);
    }
    ScratchOptions(const ScratchOptions&) = delete;
    ScratchOptions& operator=(const ScratchOptions&) = delete;

    // The path of a copy of the options file.
    const std::string& file(std::size_t copy = 0) const { return files_.at(copy); }
    // Writes the options file's copy as the test gives it.
    void store(const std::string& text, std::size_t copy = 0) const {
        const std::string& path = file(copy);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(kit::writeFileAtomically(path, text)) << path;
    }

    TemporaryFolder folder;

private:
    ClockOptionsFileStore previous_;
    std::vector<std::string> files_;
};

// Every test of a program that includes this starts on a scratch store.
class ScratchOptionsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { options_.emplace(); }
    void TearDown() override { options_.reset(); }

private:
    std::optional<ScratchOptions> options_;
};
inline const ::testing::Environment* const scratchOptionsEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScratchOptionsEnvironment);

}  // namespace tindrel::testing
