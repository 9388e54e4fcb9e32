// Scaffolding for the face settings' tests: a cloud store in memory, besides
// the temporary folders and main-loop waits every test has. (The suites are
// opened once per process, under the scratch home the test program starts
// with.)
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faces/SettingsCloud.h"
#include "kit/foundation/NotificationCenter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace tindrel::testing {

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

}  // namespace tindrel::testing
