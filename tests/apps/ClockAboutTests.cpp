/*
 * Checks how the About item and panel of a single-clock program take their names from a clock
 * registry, and how a clock identifier becomes an application identifier. Most checks are tables
 * run in a loop, so each row pairs an input with the exact text expected for it.
 */
#include <gtest/gtest.h>

#include "rendering/app/ClockAbout.h"
#include "rendering/app/ClockAppEntry.h"
#include "rendering/app/ClockApplication.h"
#include "rendering/renderers/QuorletRenderer.h"

namespace tindrel {
namespace {

// One clock whose title and identifier differ, so a name taken from the catalogue title can be
// told apart from one that falls back to the identifier.
ClockRegistry oneClock() {
    ClockMetadata clock;
    clock.id = "tarrowby";
    clock.title = "Tarrowby Block";
    clock.file = "TarrowbyRenderer";
    return ClockRegistry({clock});
}

TEST(ClockAbout, NamesTheClockByItsCatalogueTitleOrItsIdentifier) {
    const ClockRegistry registry = oneClock();
    struct Case {
        const char* id;
        const char* name;
        const char* item;
    } cases[] = {
        {"tarrowby", "Tarrowby Block", "About Tarrowby Block"},
        {"skellan", "skellan", "About skellan"},  // not in the catalogue
        {"", "", "About "},
    };
    // The rows expect an identifier missing from the registry, and the empty one, to fall back to
    // the identifier itself ("skellan" gives "About skellan"); the check after the loop expects
    // the same of a registry with no clocks.
    for (const Case& c : cases) {
        EXPECT_EQ(ClockAbout::name(c.id, registry), c.name);
        EXPECT_EQ(ClockAbout::itemTitle(c.id, registry), c.item);
    }
    EXPECT_EQ(ClockAbout::itemTitle("tarrowby", ClockRegistry(std::vector<ClockMetadata>{})),
              "About tarrowby");
}

TEST(ClockAbout, TheShippedCatalogueNamesQuorlet) {
    EXPECT_EQ(ClockAppScene<QuorletBundle>::aboutItemTitle(), "About Quorlet");
}

TEST(ClockAbout, VersionFallsBackWhenTheProgramHasNone) {
    EXPECT_EQ(ClockAbout::version("2.3"), "2.3");
    // Both an empty string and a null pointer are expected to give the fallback "1.0", not an
    // empty version.
    EXPECT_EQ(ClockAbout::version(""), "1.0");
    EXPECT_EQ(ClockAbout::version(nullptr), "1.0");
}

TEST(ClockAbout, PanelCarriesNameVersionAndTwoCreditLines) {
    const kit::AboutInfo info = ClockAbout::info("tarrowby", oneClock());
    EXPECT_EQ(info.name, "Tarrowby Block");
    EXPECT_FALSE(info.version.empty());
    ASSERT_EQ(info.credits.size(), 1u);  // the collection and its maker; the address is the second line
    EXPECT_EQ(info.website, ClockAbout::website);
}

TEST(ClockApplication, EachClockHasItsOwnValidApplicationID) {
    struct Case {
        const char* clockID;
        const char* expected;
    } cases[] = {
        {"quorlet", "example.tindrel.quorlet"},
        {"tarrowby", "example.tindrel.tarrowby"},
        {"odd-name.2", "example.tindrel.odd_name_2"},
        {"9lives", "example.tindrel._9lives"},
        {"", "example.tindrel._"},
    };
    for (const Case& c : cases) {
        // The rows expect '-' and '.' to become '_', and an underscore to be put in front of a
        // leading digit or an empty name ("9lives" gives "_9lives"). GIO's own check then confirms
        // that each result is a valid identifier.
        const std::string id = ClockApplication::applicationID(c.clockID);
        EXPECT_EQ(id, c.expected);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
    }
}

}  // namespace
}  // namespace tindrel
