/*
 * Checks three functions of SettingsLauncher against tables of cases, with no display or process
 * needed: the paths it would try for the settings program given the saver's own path and an
 * install folder, whether an argument list asks for settings, and the one-line message a failure
 * produces. Each test loops over a const array of anonymous structs and compares with EXPECT_EQ,
 * so a new case is one more row, and the value streamed after the comparison names the row that
 * failed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "screensaver/SettingsLauncher.h"

using tindrel::SettingsLauncher;

// The rows show the rule: a relative install folder is resolved against the parent of the saver's
// folder (/usr/bin/tindrel with libexec/tindrel gives /usr/libexec/tindrel) and an absolute one is
// used as given. That path comes first, then the saver's own folder. An empty install folder
// leaves only the second, and a saver path without a folder gives no candidates at all.
TEST(SettingsLauncher, LooksInTheInstallFolderThenBesideTheSaverAndNeverOnThePath) {
    const struct {
        const char* saver;
        const char* installDir;
        std::vector<std::string> expected;
    } cases[] = {
        {"/usr/bin/tindrel",
         "libexec/tindrel",
         {"/usr/libexec/tindrel/tindrel-settings", "/usr/bin/tindrel-settings"}},
        {"/home/a/.local/bin/tindrel",
         "libexec/tindrel",
         {"/home/a/.local/libexec/tindrel/tindrel-settings", "/home/a/.local/bin/tindrel-settings"}},
        // An absolute install folder is taken as it is.
        {"/opt/t/bin/tindrel",
         "/usr/lib/tindrel",
         {"/usr/lib/tindrel/tindrel-settings", "/opt/t/bin/tindrel-settings"}},
        // The root as the prefix, and a saver at the root itself.
        {"/bin/tindrel", "libexec/tindrel", {"/libexec/tindrel/tindrel-settings", "/bin/tindrel-settings"}},
        {"/tindrel", "libexec/tindrel", {"/libexec/tindrel/tindrel-settings", "/tindrel-settings"}},
        // The build tree: beside the saver only.
        {"/work/build/screensaver/tindrel", "", {"/work/build/screensaver/tindrel-settings"}},
        // Without its own location the saver looks nowhere: no PATH search.
        {"tindrel", "libexec/tindrel", {}},
        {"", "libexec/tindrel", {}},
    };
    // The saver path is streamed so a failing row names its case; the empty path shows as nothing
    // after the message.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsLauncher::candidates(c.saver, c.installDir), c.expected) << c.saver;
}

// Only exact -settings and --settings count, wherever they stand in the list; -setting, a bare
// settings and three dashes do not.
TEST(SettingsLauncher, TheFlagIsAskedForAnywhereWithOneOrTwoDashes) {
    const struct {
        std::vector<std::string> arguments;
        bool asks;
    } cases[] = {
        {{"-settings"}, true}, {{"--settings"}, true},   {{"-root", "-settings"}, true},
        {{}, false},           {{"-root"}, false},       {{"-setting"}, false},
        {{"settings"}, false}, {{"---settings"}, false},
    };
    // The last argument labels a failing row, and an empty list prints as (none) because back()
    // may not be called on it.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsLauncher::asksForSettings(c.arguments), c.asks)
            << (c.arguments.empty() ? "(none)" : c.arguments.back());
}

TEST(SettingsLauncher, AFailureNamesTheFoldersLookedInOrTheProgramThatWouldNotStart) {
    using Failure = SettingsLauncher::Failure;
    // Each Failure is a path that would not start, an errno value and the candidates tried. An
    // empty path with 0 lists the candidates' folders, joined by commas and a final "or"; a
    // newline in a folder's name prints as "?", and no candidates at all says the saver's location
    // is unknown.
    const struct {
        Failure failure;
        const char* said;
    } cases[] = {
        {{"", 0, {"/usr/libexec/tindrel/tindrel-settings", "/usr/bin/tindrel-settings"}},
         "cannot find the settings program tindrel-settings in \"/usr/libexec/tindrel\" or \"/usr/bin\""},
        {{"", 0, {"/work/build/screensaver/tindrel-settings"}},
         "cannot find the settings program tindrel-settings in \"/work/build/screensaver\""},
        {{"", 0, {"/libexec/tindrel/tindrel-settings", "/tindrel-settings"}},
         "cannot find the settings program tindrel-settings in \"/libexec/tindrel\" or \"/\""},
        {{"", 0, {"/a/tindrel-settings", "/b/tindrel-settings", "/c/tindrel-settings"}},
         "cannot find the settings program tindrel-settings in \"/a\", \"/b\" or \"/c\""},
        // A folder's name from outside stays on one printable line.
        {{"", 0, {"/odd\nname/tindrel-settings"}},
         "cannot find the settings program tindrel-settings in \"/odd?name\""},
        {{"", 0, {}},
         "cannot find the settings program tindrel-settings: the location of tindrel itself is unknown"},
        {{"/usr/libexec/tindrel/tindrel-settings", EACCES, {"/usr/libexec/tindrel/tindrel-settings"}},
         "cannot start the settings program \"/usr/libexec/tindrel/tindrel-settings\": Permission denied"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsLauncher::describe(c.failure), c.said);
}
