// Scaffolding for the face settings' tests: a scratch home for the whole test
// program (the suites are opened once per process, under whatever the
// environment says first), a fresh folder per test, a cloud store in memory,
// and a bounded run of the main loop.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faces/SettingsCloud.h"
#include "kit/foundation/NotificationCenter.h"

namespace tindrel::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tindrel-settings-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// HOME and the XDG folders point into one scratch folder before any test runs.
class ScratchHome : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("HOME", folder.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    ScratchFolder folder;
};
inline const ::testing::Environment* const scratchHome = ::testing::AddGlobalTestEnvironment(new ScratchHome);

// A cloud that keeps its strings in memory, counts synchronizations and
// posts an outside change on request.
class MemoryCloud final : public SettingsCloud::Store {
public:
    explicit MemoryCloud(kit::NotificationCenter& center) : center_(center) {}

    std::optional<std::string> string(const std::string& key) override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void set(const std::optional<std::string>& value, const std::string& key) override {
        sets.push_back(key);
        if (value)
            values[key] = *value;
        else
            values.erase(key);
    }
    bool synchronize() override {
        ++synchronizations;
        return true;
    }

    // As another machine would: a value arrives, then the news of it.
    void arrive(const std::string& key, const std::optional<std::string>& value) {
        if (value)
            values[key] = *value;
        else
            values.erase(key);
        center_.post(SettingsCloud::storeDidChangeExternally, static_cast<const SettingsCloud::Store*>(this));
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> sets;
    int synchronizations = 0;

private:
    kit::NotificationCenter& center_;
};

// Runs the default main loop, sleeping in it while nothing is due, until
// `done` holds or `seconds` pass.
inline bool runLoopUntil(const std::function<bool()>& done, double seconds = 10) {
    bool timedOut = false;
    const guint deadline = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(deadline);
    return done();
}

}  // namespace tindrel::testing
