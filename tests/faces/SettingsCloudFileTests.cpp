#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "faces/ClockSettings.h"
#include "faces/SettingsCloud.h"
#include "faces/SettingsCloudFile.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/MainQueue.h"
#include "tests/support/ChildProcess.h"

using namespace tindrel;
using tindrel::testing::ChildProcess;
using tindrel::testing::runLoopUntil;
using tindrel::testing::TemporaryFolder;

namespace {

kit::Json onDisk(const std::string& path) {
    const std::optional<std::string> bytes = kit::readFile(path);
    return bytes ? kit::parseJson(*bytes).value_or(kit::Json()) : kit::Json::object();
}

// Counts the outside changes a store announces, as the mirror hears them.
struct Listener {
    Listener(kit::NotificationCenter& center, const SettingsCloudFile& store)
        : token(center.observe(SettingsCloud::storeDidChangeExternally,
                               static_cast<const SettingsCloud::Store*>(&store), [this] { ++heard; })) {}
    int heard = 0;
    kit::NotificationCenter::Token token;
};

// Another program replaces the file the way a file-sync tool does: a
// temporary beside it, renamed over it. Waits for the program by its id.
bool replaceFromAnotherProcess(const std::string& path, const std::string& json) {
    const std::string script = "printf '%s' \"$1\" > \"$2.sync-tmp\" && mv \"$2.sync-tmp\" \"$2\"";
    ChildProcess tool({"/bin/sh", "-c", script, "sync-tool", json, path});
    return tool.waitForExit(30) == 0;
}

}  // namespace

TEST(SettingsCloudFile, LivesInTheDataFolderThatAFileSyncToolCarries) {
    const std::string data = getenv("XDG_DATA_HOME");
    EXPECT_EQ(SettingsCloudFile::defaultPath(), data + "/tindrel/cloud/settings.json");
    const SettingsCloudFile store;
    EXPECT_EQ(store.path(), SettingsCloudFile::defaultPath());
    EXPECT_TRUE(store.isWatching());
    EXPECT_TRUE(kit::fileExists(data + "/tindrel/cloud")) << "the folder is made so that it can be watched";
    EXPECT_FALSE(kit::fileExists(store.path())) << "nothing written yet";
}

TEST(SettingsCloudFile, ChangesShowAtOnceAndReachTheFileFromTheMainLoop) {
    TemporaryFolder folder;
    const std::string path = folder / "cloud/settings.json";
    kit::NotificationCenter center;
    SettingsCloudFile store(path, center);
    const Listener own(center, store);

    store.set("600-960", ClockSettings::hoursKey);
    store.set("cut", ClockSettings::cableKey);
    EXPECT_EQ(store.string(ClockSettings::hoursKey), "600-960");
    EXPECT_FALSE(kit::fileExists(path)) << "written when the store chooses, not inline";
    kit::MainQueue::drain();
    EXPECT_EQ(onDisk(path), (kit::Json{{"tarrowby.block", "600-960"}, {"yarrowet.cable", "cut"}}));

    store.set(std::nullopt, ClockSettings::cableKey);
    EXPECT_EQ(store.string(ClockSettings::cableKey), std::nullopt);
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(onDisk(path), (kit::Json{{"tarrowby.block", "600-960"}}));

    // The monitor's reports of its own writes are no outside change.
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(own.heard, 0);
}

TEST(SettingsCloudFile, WhatTheFileHoldsBesidesStringsReadsAsNothing) {
    TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    ASSERT_TRUE(
        kit::writeFileAtomically(path, R"({"tarrowby.block": 540, "yarrowet.cable": "cut", "x": null})"));
    SettingsCloudFile store(path);
    EXPECT_EQ(store.string(ClockSettings::hoursKey), std::nullopt);
    EXPECT_EQ(store.string(ClockSettings::cableKey), "cut");
    EXPECT_EQ(store.string("x"), std::nullopt);

    // A file that is not a JSON object reads as empty and is replaced by the next write.
    ASSERT_TRUE(kit::writeFileAtomically(path, "{\"yarrowet.cable\": \"cut\""));
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(store.string(ClockSettings::cableKey), std::nullopt);
    store.set("straight", ClockSettings::cableKey);
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(onDisk(path), (kit::Json{{"yarrowet.cable", "straight"}}));
}

TEST(SettingsCloudFile, AWriteByAnotherStoreArrivesAsAnOutsideChange) {
    TemporaryFolder folder;
    const std::string path = folder / "cloud/settings.json";
    kit::NotificationCenter center;
    SettingsCloudFile here(path, center), there(path, center);
    const Listener hearsHere(center, here), hearsThere(center, there);

    there.set("480-900", ClockSettings::hoursKey);
    ASSERT_TRUE(runLoopUntil([&] { return hearsHere.heard > 0; }));
    EXPECT_EQ(here.string(ClockSettings::hoursKey), "480-900") << "taken in before the news";
    EXPECT_EQ(hearsThere.heard, 0) << "its own write";

    // Both ways, and each store's unsaved changes survive the other's.
    here.set("date", ClockSettings::readoutKey);
    ASSERT_TRUE(runLoopUntil([&] { return hearsThere.heard > 0; }));
    EXPECT_EQ(there.string(ClockSettings::readoutKey), "date");
    EXPECT_EQ(there.string(ClockSettings::hoursKey), "480-900");
    EXPECT_EQ(onDisk(path), (kit::Json{{"tarrowby.block", "480-900"}, {"fennick.readout", "date"}}));
}

TEST(SettingsCloudFile, AFileReplacedByAnotherProcessArrivesAsAnOutsideChange) {
    TemporaryFolder folder;
    const std::string path = folder / "cloud/settings.json";
    kit::NotificationCenter center;
    SettingsCloudFile store(path, center);
    const Listener listener(center, store);

    ASSERT_TRUE(replaceFromAnotherProcess(path, R"({"yarrowet.cable": "straight"})"));
    ASSERT_TRUE(runLoopUntil([&] { return listener.heard > 0; }));
    EXPECT_EQ(store.string(ClockSettings::cableKey), "straight");

    // Replaced with the same values: nothing to tell.
    ASSERT_TRUE(replaceFromAnotherProcess(path, R"({"yarrowet.cable":"straight"})"));
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(listener.heard, 1);
}

TEST(SettingsCloudFile, NewsTakenInBySynchronizeIsStillAnnounced) {
    TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    kit::NotificationCenter center;
    SettingsCloudFile store(path, center);
    const Listener listener(center, store);

    // The other write is taken in by a synchronize before the monitor's report runs.
    ASSERT_TRUE(replaceFromAnotherProcess(path, R"({"fennick.readout": "date"})"));
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(store.string(ClockSettings::readoutKey), "date");
    EXPECT_EQ(listener.heard, 0) << "announced from the main loop only";
    EXPECT_TRUE(runLoopUntil([&] { return listener.heard > 0; }));
}

TEST(SettingsCloudFile, AChangeInOneMirrorArrivesInTheOther) {
    // Two machines: each has its own face settings and its own copy of the
    // cloud file's folder; here both copies are one file.
    TemporaryFolder folder;
    const std::string cloudPath = folder / "cloud/settings.json";
    kit::NotificationCenter center;
    struct Machine {
        std::shared_ptr<SettingsCloudFile> store;
        std::shared_ptr<kit::Defaults> local;
        int arrivals = 0;
        std::unique_ptr<SettingsCloud> mirror;
    };
    auto machine = [&](const std::string& localPath) {
        auto m = std::make_unique<Machine>();
        m->store = std::make_shared<SettingsCloudFile>(cloudPath, center);
        m->local = std::make_shared<kit::Defaults>(localPath);
        m->mirror =
            std::make_unique<SettingsCloud>(m->store, m->local, center, [raw = m.get()] { ++raw->arrivals; });
        return m;
    };
    const auto first = machine(folder / "first.json");
    const auto second = machine(folder / "second.json");
    ClockSettings::setHours({600, 960}, *first->local);
    first->mirror->start();
    ASSERT_TRUE(first->store->synchronize());
    second->mirror->start();
    EXPECT_EQ(ClockSettings::hours(*second->local), (TarrowbyBlock{600, 960})) << "pulled at start";
    EXPECT_EQ(second->arrivals, 1);

    // A later change on the first machine is told, written from its main loop,
    // seen by the second machine's monitor and pulled there.
    ClockSettings::setCable(YarrowetSim::CableMode::straight, *first->local);
    first->mirror->told(ClockSettings::cableKey);
    ASSERT_TRUE(runLoopUntil([&] { return second->arrivals > 1; }));
    EXPECT_EQ(ClockSettings::cable(*second->local), YarrowetSim::CableMode::straight);
    EXPECT_EQ(kit::Defaults(folder / "second.json").string(ClockSettings::cableKey), "straight");
    EXPECT_EQ(first->arrivals, 0);

    // An invalid value from elsewhere is ignored.
    ASSERT_TRUE(replaceFromAnotherProcess(
        cloudPath, R"({"tarrowby.block": "9:00-17:00", "yarrowet.cable": "straight"})"));
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(ClockSettings::hours(*second->local), (TarrowbyBlock{600, 960}));
    EXPECT_EQ(second->arrivals, 2);
}
