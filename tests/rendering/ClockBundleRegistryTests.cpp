// The bundle table against the shipped catalogue: every clock the catalogue
// lists has a bundle, and the bundle builds a renderer of that clock's own,
// a new one on every call, with the options the clock offers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockRegistry.h"
#include "tests/support/TypeName.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::typeName;

namespace {

// The options of the clocks that offer any, by key in the order offered;
// every other clock offers none.
const std::map<std::string, std::vector<std::string>> kOptionKeys = {
    {"fennick", {"readout"}},
    {"yarrowet", {"rim", "cable"}},
};

// The catalogue's clocks, one case each, named by identifier.
class CatalogueClock : public ::testing::TestWithParam<std::string> {
protected:
    ClockMetadata metadata() const { return ClockRegistry::shared().clock(GetParam()).value(); }
};

std::string clockName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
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
    // The clocks expected to offer options are in the catalogue.
    for (const auto& [id, keys] : kOptionKeys) EXPECT_TRUE(ClockRegistry::shared().clock(id)) << id;
}

TEST_P(CatalogueClock, HasABundleThatBuildsANewRendererOfItsOwnPerCall) {
    const ClockMetadata clock = metadata();
    FixedClocks clocks;
    const auto first = ClockBundleRegistry::makeView(clock.id, clocks.provider(FixedClocks::utc(12, 0, 0)));
    const auto second = ClockBundleRegistry::makeView(clock.id, clocks.provider(FixedClocks::utc(12, 0, 0)));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(typeid(*first), typeid(*second));
    // The clock's own renderer, named after it: not another clock's and not a
    // fallback.
    EXPECT_EQ(typeName(*first), "tindrel::" + clock.title + "Renderer");
}

TEST_P(CatalogueClock, OffersItsOwnOptions) {
    const ClockMetadata clock = metadata();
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

INSTANTIATE_TEST_SUITE_P(ClockBundleRegistry, CatalogueClock,
                         ::testing::ValuesIn(ClockRegistry::shared().allClockIDs()), clockName);
