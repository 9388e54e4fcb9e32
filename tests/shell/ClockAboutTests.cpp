/*
 * Tests the About details a clock application shows. The menu item and panel name come from the
 * catalogue title, or from the bare identifier when the catalogue has no match. The version falls
 * back when the program has none. The website is the homepage or the first README that exists by
 * full path, and those README candidates come from the executable's install prefix. It also checks
 * that the Tarrowby scene's renderer reads its block from the shared options file when no options
 * backing is installed, and that application IDs built from clock identifiers pass GLib's validity
 * check.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"
#include "rendering/renderers/QuorletRenderer.h"
#include "rendering/renderers/TarrowbyRenderer.h"
#include "shell/ClockAbout.h"
#include "shell/ClockAppEntry.h"
#include "shell/ClockApplication.h"
#include "tests/support/TemporaryFolder.h"

namespace tindrel {
namespace {

// Builds a registry with a single entry, so a lookup of "tarrowby" hits and any other identifier,
// the empty one included, misses.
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
    for (const Case& c : cases) {
        EXPECT_EQ(ClockAbout::name(c.id, registry), c.name);
        EXPECT_EQ(ClockAbout::itemTitle(c.id, registry), c.item);
    }
    // An empty registry falls back to the identifier even for an id the one-clock registry knows.
    EXPECT_EQ(ClockAbout::itemTitle("tarrowby", ClockRegistry(std::vector<ClockMetadata>{})),
              "About tarrowby");
}

TEST(ClockAbout, TheShippedCatalogueNamesQuorlet) {
    EXPECT_EQ(ClockAppScene<QuorletBundle>::aboutItemTitle(), "About Quorlet");
}

TEST(ClockAbout, VersionFallsBackWhenTheProgramHasNone) {
    EXPECT_EQ(ClockAbout::version("2.3"), "2.3");
    // An empty string and a null pointer both give the fallback "1.0".
    EXPECT_EQ(ClockAbout::version(""), "1.0");
    EXPECT_EQ(ClockAbout::version(nullptr), "1.0");
}

TEST(ClockAbout, PanelCarriesNameVersionCreditAndAddress) {
    const kit::AboutInfo info = ClockAbout::info("tarrowby", oneClock());
    EXPECT_EQ(info.name, "Tarrowby Block");
    EXPECT_FALSE(info.version.empty());
    // The collection and its maker, then the address on a line of its own.
    EXPECT_EQ(info.credits, std::vector<std::string>{ClockAbout::collectionCredit});
    EXPECT_EQ(info.website, ClockAbout::website());
    EXPECT_FALSE(info.website.empty()) << "the source tree's README at least";
    // The logo icon name has the same form as the application ID checked below: "example.tindrel."
    // followed by the clock identifier.
    EXPECT_EQ(info.logoIconName, "example.tindrel.tarrowby");
}

TEST(ClockAbout, TheWebsiteIsTheHomepageOrAReadmeThatExists) {
    const testing::TemporaryFolder folder;
    const std::string readme = folder / "doc dir/README.md";
    std::filesystem::create_directories(folder / "doc dir");
    ASSERT_TRUE(kit::writeFileAtomically(readme, "# tindrel\n"));
    const std::string missing = folder / "missing/README.md";
    // The file on disk has a blank in its folder name, while the expected address writes that
    // blank as %20.
    const std::string readmeAddress = "file://" + (folder / "doc%20dir/README.md");
    const struct {
        std::string homepage;
        std::vector<std::string> readmes;
        std::string website;
    } cases[] = {
        {"https://example.org/tindrel", {readme}, "https://example.org/tindrel"},
        {"", {missing, readme}, readmeAddress},  // the first that exists, its blank escaped
        {"", {missing, ""}, ""},                 // nothing that leads nowhere
        {"", {"README.md"}, ""},                 // only a full path names a file
    };
    // On failure each case prints its first README, so every case lists at least one.
    for (const auto& c : cases)
        EXPECT_EQ(ClockAbout::websiteFor(c.homepage, c.readmes), c.website)
            << c.homepage << " " << c.readmes[0];
}

// The applications run from <prefix>/bin, the settings program (whose brand
// link opens the same page) from <prefix>/libexec/tindrel; both open the
// README of their own install, however far the source tree is.
TEST(ClockAbout, AnInstalledProgramOpensTheReadmeOfItsOwnPrefix) {
    const testing::TemporaryFolder folder;
    const std::string prefix = folder / "prefix";
    const std::string bare = folder / "bare";
    const std::string build = folder / "build";
    std::filesystem::create_directories(prefix + "/share/doc/tindrel");
    ASSERT_TRUE(kit::writeFileAtomically(prefix + "/share/doc/tindrel/README.md", "# tindrel\n"));
    std::filesystem::create_directories(folder / "source");
    const std::string source = folder / "source/README.md";
    ASSERT_TRUE(kit::writeFileAtomically(source, "# tindrel\n"));
    const std::string moved = folder / "moved/README.md";
    // Every prefix case expects the README under <prefix>/share/doc/tindrel. This holds for both
    // bin and libexec, even when the source README has moved away.
    const std::string installed = "file://" + prefix + "/share/doc/tindrel/README.md";
    const struct {
        std::string executable;
        std::string sourceReadme;
        std::string website;
    } cases[] = {
        {prefix + "/bin/Ambertoll", source, installed},
        {prefix + "/bin/Ambertoll", moved, installed},
        {prefix + "/libexec/tindrel/tindrel-settings", source, installed},
        {prefix + "/libexec/tindrel/tindrel-settings", moved, installed},
        // The build tree, and an install that left out its doc folder.
        {build + "/screensaver/tindrel-settings", source, "file://" + source},
        {build + "/apps/ambertoll/Ambertoll", source, "file://" + source},
        {bare + "/libexec/tindrel/tindrel-settings", source, "file://" + source},
        {build + "/screensaver/tindrel-settings", moved, ""},
    };
    // With an empty homepage, websiteFor takes the first candidate from readmesFor that exists.
    // The bare prefix has no doc folder, so it falls through to the source README. A moved source
    // in the build tree leaves nothing, so the result is empty.
    for (const auto& c : cases)
        EXPECT_EQ(ClockAbout::websiteFor("", ClockAbout::readmesFor(c.executable, c.sourceReadme)), c.website)
            << c.executable << " with " << c.sourceReadme;
}

// The applications install no options backing: the Tarrowby window's
// renderer takes its block from the shared options file.
TEST(ClockAppScene, TheTarrowbyRendererReadsItsBlockFromTheOptionsFile) {
    const testing::TemporaryFolder folder;
    const std::string file = folder / "options.json";
    // The options store points at a file in the temporary folder, which keeps the test away from
    // real options. The assert confirms no backing is installed, so the renderer can only get its
    // block from this file.
    ClockOptions::replaceFileStore({{file}});
    ASSERT_EQ(ClockOptions::backing, nullptr);

    const ClockScene scene = ClockAppScene<TarrowbyBundle>::scene();
    EXPECT_EQ(scene.clockID, "tarrowby");
    struct Case {
        const char* stored;  // nothing: no file
        TarrowbyBlock expected;
    } cases[] = {
        {nullptr, TarrowbyBlock::defaultBlock},
        {R"({"tarrowby":{"block":"1320-360"}})", {1320, 360}},
        {R"({"tarrowby":{"block":"25:00"}})", TarrowbyBlock::defaultBlock},
    };
    // The cases share one file and run in order. The first runs before anything is written. The
    // third overwrites the second's valid block with "25:00", which yields the default block.
    for (const Case& c : cases) {
        if (c.stored) {
            ASSERT_TRUE(kit::writeFileAtomically(file, c.stored));
        }
        // A new view is made for each case, so each renderer sees the file as the loop has left
        // it.
        const auto renderer =
            std::dynamic_pointer_cast<TarrowbyRenderer>(scene.makeView(std::make_shared<TimeProvider>()));
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->block, c.expected) << (c.stored ? c.stored : "no file");
    }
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
    // Dashes and dots become underscores, and a leading digit or an empty identifier gets a
    // leading underscore. g_application_id_is_valid then confirms every result.
    for (const Case& c : cases) {
        const std::string id = ClockApplication::applicationID(c.clockID);
        EXPECT_EQ(id, c.expected);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
    }
}

}  // namespace
}  // namespace tindrel
