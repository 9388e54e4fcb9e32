/*
 * Checks kit::FileMonitor, which watches one path and calls its callback on the main loop, never
 * inside the call that changed the file. A report follows when the file is created, renamed over,
 * written or removed, and when its folder changes. runLoopUntil and runLoopFor drive the loop, so
 * reports arrive only while they run. The tests also require that a monitor may destroy itself
 * from its callback, that a destroyed monitor stays silent, and that a folder which is missing,
 * recreated or swapped is watched again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/FileMonitor.h"
#include "kit/foundation/Files.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace kit {
namespace {

using tindrel::testing::runLoopFor;
using tindrel::testing::runLoopUntil;
using tindrel::testing::TemporaryFolder;

TEST(FileMonitor, ReportsCreationReplacementAndRemovalOnTheMainLoop) {
    TemporaryFolder folder;
    const std::string file = folder / "watched.json";
    int reports = 0;
    FileMonitor monitor(file, [&] { ++reports; });
    ASSERT_TRUE(monitor.isWatching());

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"created", [&] { ASSERT_TRUE(writeFileAtomically(file, "1")); }},
        {"replaced by a rename", [&] { ASSERT_TRUE(writeFileAtomically(file, "2")); }},
        {"written in place",
         [&] {
             // Writing through fopen "w" truncates the same file in place, unlike the rename in
             // the earlier step.
             FILE* f = fopen(file.c_str(), "w");
             ASSERT_NE(f, nullptr);
             fputs("3", f);
             fclose(f);
         }},
        {"removed", [&] { ASSERT_EQ(unlink(file.c_str()), 0); }},
    };
    for (const Step& step : steps) {
        const int before = reports;
        step.act();
        // Read right after the change and before the loop runs, which shows delivery is deferred.
        EXPECT_EQ(reports, before) << "never reported inline";
        EXPECT_TRUE(runLoopUntil([&] { return reports > before; })) << step.what;
    }

    // A file beside it is someone else's business.
    const int before = reports;
    // The watched file's write that follows is awaited, so its report cannot be mistaken for one
    // about the sibling.
    ASSERT_TRUE(writeFileAtomically(folder / "other.json", "x"));
    ASSERT_TRUE(writeFileAtomically(file, "4"));
    ASSERT_TRUE(runLoopUntil([&] { return reports > before; }));
    ASSERT_TRUE(writeFileAtomically(folder / "other.json", "y"));
    const int settled = reports;
    // Runs the loop for 0.3 s with a predicate that never holds, giving any stray report time to
    // arrive.
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(reports, settled);
}

TEST(FileMonitor, ACallbackMayDestroyItsMonitorAndADestroyedOneIsSilent) {
    TemporaryFolder folder;
    const std::string file = folder / "watched.json";
    int reports = 0;
    std::optional<FileMonitor> monitor;
    monitor.emplace(file, [&] {
        ++reports;
        // Destroys the monitor while its own callback is running.
        monitor.reset();
    });
    ASSERT_TRUE(writeFileAtomically(file, "1"));
    ASSERT_TRUE(runLoopUntil([&] { return reports > 0; }));
    EXPECT_FALSE(monitor);

    int late = 0;
    auto gone = std::make_unique<FileMonitor>(file, [&] { ++late; });
    ASSERT_TRUE(writeFileAtomically(file, "2"));
    // Destroyed before the loop runs, so the change already made must not be delivered. reports
    // staying at 1 also shows the first, destroyed monitor stays silent.
    gone.reset();
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(reports, 1);
}

TEST(FileMonitor, ItsFolderMadeAnewIsWatchedAgainAtOnce) {
    TemporaryFolder top;
    const std::string folder = top / "tindrel/cloud";
    const std::string file = folder + "/watched.json";
    int reports = 0;
    // Neither the folder nor the one above it exists yet.
    FileMonitor monitor(file, [&] { ++reports; });
    // isWatching holds even though no part of the path below the scratch folder exists yet.
    ASSERT_TRUE(monitor.isWatching());

    const auto removeFolder = [&] {
        unlink(file.c_str());
        ASSERT_EQ(rmdir(folder.c_str()), 0);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // Each step brings the folder back in a different way: made late, removed and remade, removed
    // with its parent, swapped by rename, or briefly a plain file.
    const Step steps[] = {
        {"made after the monitor started", [&] { ASSERT_TRUE(createDirectories(folder)); }},
        {"removed and made again",
         [&] {
             removeFolder();
             ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
         }},
        {"removed with the folder above it, both made again",
         [&] {
             std::filesystem::remove_all(top / "tindrel");
             ASSERT_TRUE(createDirectories(folder));
         }},
        {"another renamed into its place",
         [&] {
             ASSERT_EQ(rename(folder.c_str(), (top / "old").c_str()), 0);
             ASSERT_EQ(mkdir((top / "new").c_str(), 0755), 0);
             ASSERT_EQ(rename((top / "new").c_str(), folder.c_str()), 0);
         }},
        {"a plain file for a while",
         [&] {
             removeFolder();
             ASSERT_TRUE(writeFileAtomically(folder, "not a folder"));
             // Waits for the plain file's report first, so that creating the folder is a separate
             // change.
             ASSERT_TRUE(runLoopUntil([&] { return reports > 0; }));
             ASSERT_EQ(unlink(folder.c_str()), 0);
             ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
         }},
    };
    for (const Step& step : steps) {
        reports = 0;
        step.act();
        EXPECT_TRUE(runLoopUntil([&] { return reports > 0; }))
            << step.what << ": the folder's change is told";
        // Drains the rest of the folder step's reports, so the next count starts from the file
        // write alone.
        runLoopFor(0.3);
        // The file in the new folder: its watch used to wait some four
        // seconds for a poll; the bound is generous for a loaded machine.
        reports = 0;
        ASSERT_TRUE(writeFileAtomically(file, step.what));
        EXPECT_TRUE(runLoopUntil([&] { return reports > 0; }, 2)) << step.what;
    }

    // The folder's permissions decide whether the file can be written.
    reports = 0;
    // Taking write permission off the folder counts as a change to the watched file.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    EXPECT_TRUE(runLoopUntil([&] { return reports > 0; })) << "permissions changed";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

}  // namespace
}  // namespace kit
