#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/renderers/QuorletRenderer.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

TEST(ClockBundleRegistry, BuildsANewRendererPerCallAndOnlyForExactIdentifiers) {
    FixedClocks clocks;
    auto tp = clocks.provider(FixedClocks::utc(12, 0, 0));
    auto first = ClockBundleRegistry::makeView("quorlet", tp);
    auto second = ClockBundleRegistry::makeView("quorlet", tp);
    ASSERT_TRUE(first);
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::dynamic_pointer_cast<QuorletRenderer>(first));
    for (const char* id : {"Quorlet", "", "nosuchclock"}) {
        EXPECT_FALSE(ClockBundleRegistry::makeView(id, tp)) << id;
        EXPECT_TRUE(ClockBundleRegistry::options(id).empty()) << id;
    }
    EXPECT_TRUE(ClockBundleRegistry::options("quorlet").empty());
    EXPECT_TRUE(ClockBundleRegistry::registeredClockIDs().contains("quorlet"));
}

TEST(ClockBundleRegistry, EveryEntryIsAKnownClockThatBuildsItsRenderer) {
    const std::set<std::string> known = {
        "quorlet",   "velmarch", "dunmere", "ostrevel", "pallowin", "caddrel", "wolvane",  "ressarin",
        "ambertoll", "brimsey",  "noverly", "lumbrook", "fennick",  "skellan", "tarrowby", "yarrowet"};
    FixedClocks clocks;
    auto tp = clocks.provider(FixedClocks::utc(12, 0, 0));
    const std::set<std::string> ids = ClockBundleRegistry::registeredClockIDs();
    for (const std::string& id : ids) {
        EXPECT_TRUE(known.contains(id)) << id;
        EXPECT_TRUE(ClockBundleRegistry::makeView(id, tp)) << id;
    }
}
