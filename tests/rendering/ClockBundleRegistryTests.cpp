// The bundle table against the shipped catalogue: every clock the catalogue
// lists has a bundle, and the bundle builds a renderer of that clock's own,
// a new one on every call, with the options the clock offers.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "RendererFixture.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockRegistry.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

// The options of the clocks that offer any, by key in the order offered;
// every other clock offers none.
const std::map<std::string, std::vector<std::string>> kOptionKeys = {
    {"fennick", {"readout"}},
    {"yarrowet", {"rim", "cable"}},
};

// The renderer's type as the source names it: "tindrel::QuorletRenderer".
std::string typeName(const kit::View& view) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
    const std::string result = status == 0 ? name : typeid(view).name();
    std::free(name);
    return result;
}

}  // namespace

TEST(ClockBundleRegistry, HoldsABundleForEveryCatalogueClockAndNoOther) {
    const std::vector<std::string> catalogue = ClockRegistry::shared().allClockIDs();
    ASSERT_FALSE(catalogue.empty());
    EXPECT_EQ(ClockBundleRegistry::registeredClockIDs(),
              std::set<std::string>(catalogue.begin(), catalogue.end()));

    // Identifiers match exactly, case included.
    FixedClocks clocks;
    for (const char* id : {"Quorlet", "", "nosuchclock", "quorlet "}) {
        EXPECT_FALSE(ClockBundleRegistry::makeView(id, clocks.provider(FixedClocks::utc(12, 0, 0)))) << id;
        EXPECT_TRUE(ClockBundleRegistry::options(id).empty()) << id;
    }
}

TEST(ClockBundleRegistry, EveryCatalogueClockBuildsANewRendererOfItsOwnPerCall) {
    FixedClocks clocks;
    std::map<std::type_index, std::string> owners;
    for (const ClockMetadata& clock : ClockRegistry::shared().allClocks()) {
        SCOPED_TRACE(clock.id);
        const auto first =
            ClockBundleRegistry::makeView(clock.id, clocks.provider(FixedClocks::utc(12, 0, 0)));
        const auto second =
            ClockBundleRegistry::makeView(clock.id, clocks.provider(FixedClocks::utc(12, 0, 0)));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        EXPECT_EQ(typeid(*first), typeid(*second));
        // Each clock is one renderer named after it, not another clock's and
        // not a fallback.
        EXPECT_EQ(typeName(*first), "tindrel::" + clock.title + "Renderer");
        const auto [owner, own] = owners.emplace(typeid(*first), clock.id);
        EXPECT_TRUE(own) << "the renderer of " << owner->second;
    }
}

TEST(ClockBundleRegistry, EveryCatalogueClockOffersItsOwnOptions) {
    for (const ClockMetadata& clock : ClockRegistry::shared().allClocks()) {
        SCOPED_TRACE(clock.id);
        const std::vector<ClockOption> options = ClockBundleRegistry::options(clock.id);
        std::vector<std::string> keys;
        for (const ClockOption& option : options) {
            keys.push_back(option.key);
            // Something to choose from, each choice once, and the default among them.
            EXPECT_GE(option.choices.size(), 2u) << option.key;
            std::set<std::string> values;
            for (const ClockOption::Choice& choice : option.choices) {
                EXPECT_TRUE(values.insert(choice.value).second) << option.key << " repeats " << choice.value;
                EXPECT_FALSE(choice.label.empty()) << option.key;
            }
            EXPECT_TRUE(values.contains(option.defaultValue)) << option.key;
            EXPECT_FALSE(option.label.empty()) << option.key;
        }
        const auto expected = kOptionKeys.find(clock.id);
        EXPECT_EQ(keys, expected == kOptionKeys.end() ? std::vector<std::string>{} : expected->second);
    }
    for (const auto& [id, keys] : kOptionKeys) EXPECT_TRUE(ClockRegistry::shared().clock(id)) << id;
}
