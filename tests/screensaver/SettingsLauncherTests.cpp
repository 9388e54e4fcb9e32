#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screensaver/SettingsLauncher.h"

using tindrel::SettingsLauncher;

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
    for (const auto& c : cases)
        EXPECT_EQ(SettingsLauncher::candidates(c.saver, c.installDir), c.expected) << c.saver;
}

TEST(SettingsLauncher, TheFlagIsAskedForAnywhereWithOneOrTwoDashes) {
    const struct {
        std::vector<std::string> arguments;
        bool asks;
    } cases[] = {
        {{"-settings"}, true}, {{"--settings"}, true},   {{"-root", "-settings"}, true},
        {{}, false},           {{"-root"}, false},       {{"-setting"}, false},
        {{"settings"}, false}, {{"---settings"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsLauncher::asksForSettings(c.arguments), c.asks)
            << (c.arguments.empty() ? "(none)" : c.arguments.back());
}
