/*
 * Tests path lookup. The home folder comes from the user database, not HOME. The XDG config and
 * data homes accept only absolute environment values and otherwise fall back under that home.
 * resourcePath refuses names that could leave the resource folder. An installed program finds
 * folders of its prefix one or two levels above its own folder.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "kit/foundation/Files.h"
#include "kit/foundation/Paths.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"

namespace kit {
namespace {

using tindrel::testing::ScopedEnv;
using tindrel::testing::TemporaryFolder;

TEST(Paths, RealHomeComesFromTheUserDatabaseNotHome) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    ScopedEnv home("HOME", "/somewhere/else");
    // HOME points elsewhere, so a match shows the value comes from getpwuid.
    EXPECT_EQ(realHomeDirectory(), entry->pw_dir);
}

TEST(Paths, XdgConfigHomeAcceptsOnlyAbsolutePaths) {
    const std::string home = realHomeDirectory();
    // A home of "/" must give "/.config", not "//.config".
    const std::string fallback = home == "/" ? "/.config" : home + "/.config";
    struct Case {
        std::optional<std::string> value;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/config", "/data/config"},
        {"relative/config", fallback},
        {"", fallback},
        {std::nullopt, fallback},
    };
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    for (const auto& c : cases) {
        // Empty, relative and unset values all fall back, e.g. "relative/config" gives the home
        // plus "/.config".
        xdg.set(c.value);
        EXPECT_EQ(xdgConfigHome(), c.expected) << c.value.value_or("(unset)");
    }
}

TEST(Paths, XdgDataHomeAcceptsOnlyAbsolutePathsAndFallsBackUnderTheRealHome) {
    const std::string home = realHomeDirectory();
    const std::string fallback = home == "/" ? "/.local/share" : home + "/.local/share";
    struct Case {
        std::optional<std::string> value;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/share", "/data/share"},
        {"relative/share", fallback},
        {"", fallback},
        {std::nullopt, fallback},
    };
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    // HOME is changed, so the fallback must come from the real home directory rather than the
    // variable.
    ScopedEnv homeVariable("HOME", "/somewhere/else");
    for (const auto& c : cases) {
        xdg.set(c.value);
        EXPECT_EQ(xdgDataHome(), c.expected) << c.value.value_or("(unset)");
    }
}

TEST(Paths, ResourcePathStaysInsideTheResourceFolder) {
    TemporaryFolder folder;
    ASSERT_TRUE(writeFileAtomically(folder / "clocks.json", "{}"));
    ASSERT_TRUE(createDirectories(folder / "fonts"));
    ASSERT_TRUE(writeFileAtomically(folder / "fonts/Face.ttf", "x"));
    // A real file beside the folder, named after it plus "-outside", makes the "../" escape case
    // name something that exists.
    ASSERT_TRUE(writeFileAtomically(folder.path() + "-outside", "x"));
    setResourceDirectoryOverride(folder.path());

    struct Case {
        std::string relative;
        bool found;
    };
    // Empty names, absolute paths and any ".." are refused, even "fonts/../clocks.json" which
    // would land inside; "./clocks.json" is accepted.
    const Case cases[] = {
        {"clocks.json", true},
        {"fonts/Face.ttf", true},
        {"./clocks.json", true},
        {"missing.json", false},
        {"", false},
        {"../x", false},
        {"fonts/../clocks.json", false},
        {"/etc/passwd", false},
        {"../" + folder.path().substr(folder.path().rfind('/') + 1) + "-outside", false},
        {std::string("clocks.json\0/../x", 17), false},
    };
    for (const auto& c : cases) {
        const auto path = resourcePath(c.relative);
        EXPECT_EQ(path.has_value(), c.found) << c.relative;
    }
    EXPECT_EQ(resourcePath("fonts/Face.ttf"), folder / "fonts/Face.ttf");

    // An empty override restores the normal lookup; the sibling file lies outside the temporary
    // folder, so it is removed by hand.
    setResourceDirectoryOverride("");
    unlink((folder.path() + "-outside").c_str());
    // Run from the build tree, resources come from the source tree.
    const std::string normal = resourceDirectory();
    EXPECT_EQ(normal.substr(normal.rfind('/')), "/resources");
}

TEST(Paths, AnInstalledProgramFindsItsPrefixsDataFromBinOrLibexec) {
    const TemporaryFolder installed;
    const TemporaryFolder bare;
    std::filesystem::create_directories(installed / "share/tindrel");
    const std::string data = installed / "share/tindrel";
    // A program in bin and one in libexec/<name> both reach the prefix's share folder; a prefix
    // without it gives an empty string.
    EXPECT_EQ(installedResourceFolderFor(installed / "bin/tindrel"), data);
    EXPECT_EQ(installedResourceFolderFor(installed / "libexec/tindrel/tindrel-settings"), data);
    EXPECT_EQ(installedResourceFolderFor(bare / "bin/tindrel"), "");
    EXPECT_EQ(installedResourceFolderFor(bare / "libexec/tindrel/tindrel-settings"), "");
}

TEST(Paths, AnyFolderOfAnInstallIsFoundFromEitherProgramFolder) {
    const TemporaryFolder installed;
    std::filesystem::create_directories(installed / "share/doc/tindrel");
    const std::string doc = installed / "share/doc/tindrel";
    const struct {
        std::string executable;
        std::string folder;
        std::string found;
    } cases[] = {
        {installed / "bin/Ambertoll", "share/doc/tindrel", doc},
        {installed / "libexec/tindrel/tindrel-settings", "share/doc/tindrel", doc},
        // Only one or two folders up from the program.
        {installed / "share/doc/tindrel/x/y/program", "share/doc/tindrel", ""},
        {installed / "bin/Ambertoll", "share/doc/missing", ""},
        {installed / "bin/Ambertoll", "", ""},
        // An absolute folder is the install's wherever the program is.
        {"/elsewhere/bin/tindrel", doc, doc},
        {installed / "bin/Ambertoll", installed / "missing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installedFolderFor(c.executable, c.folder), c.found) << c.executable << ", " << c.folder;
}

}  // namespace
}  // namespace kit
