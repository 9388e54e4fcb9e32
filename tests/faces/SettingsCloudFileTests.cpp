#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "kit/foundation/Paths.h"
#include "tests/support/ChildProcess.h"

using namespace tindrel;
using tindrel::testing::ChildProcess;
using tindrel::testing::runLoopFor;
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

// What the program prints on standard error while one lives.
class CapturedErrors {
public:
    CapturedErrors() : saved_(dup(STDERR_FILENO)), file_(std::tmpfile()) {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~CapturedErrors() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    std::vector<std::string> lines() const {
        std::fflush(stderr);
        struct stat st {};
        fstat(fileno(file_), &st);
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        // Read in place: the offset that standard error writes at stays where it is.
        if (pread(fileno(file_), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return {};
        std::vector<std::string> result;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            result.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return result;
    }

private:
    int saved_;
    std::FILE* file_;
};

// Ways the cloud file cannot be written, and how each ends. The store is
// made first, with its folder.
struct Blockage {
    const char* what;
    int error;
    std::function<void(const std::string& path)> block;
    std::function<void(const std::string& path)> unblock;
};

// Whatever stood at `path` goes, and a plain file takes the place of its folder.
void plainFileForFolder(const std::string& path) {
    const std::string folder = kit::parentFolder(path);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(kit::writeFileAtomically(folder, "not a folder"));
}

const Blockage kBlockages[] = {
    {"a folder where the file should be", EISDIR,
     [](const std::string& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
     },
     [](const std::string& path) { ASSERT_EQ(rmdir(path.c_str()), 0); }},
    {"a plain file where the folder should be, then nothing", ENOTDIR, plainFileForFolder,
     [](const std::string& path) { ASSERT_EQ(unlink(kit::parentFolder(path).c_str()), 0); }},
    {"a plain file where the folder should be, then the folder", ENOTDIR, plainFileForFolder,
     [](const std::string& path) {
         const std::string folder = kit::parentFolder(path);
         ASSERT_EQ(unlink(folder.c_str()), 0);
         ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
     }},
};

// The one line said about a file that could not be written.
void expectOneReport(const std::vector<std::string>& lines, const std::string& path, int error,
                     const char* what) {
    ASSERT_EQ(lines.size(), 1u) << what;
    EXPECT_EQ(lines[0], "tindrel: cannot save the face settings to \"" + path + "\": " + std::strerror(error))
        << what;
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

TEST(SettingsCloudFile, AChangeTheFileCannotTakeIsSaidOnceAndWrittenWhenItCan) {
    for (const Blockage& blockage : kBlockages) {
        TemporaryFolder folder;
        const std::string path = folder / "cloud/settings.json";
        kit::NotificationCenter center;
        SettingsCloudFile store(path, center);
        blockage.block(path);
        runLoopFor(0.2);

        const CapturedErrors errors;
        store.set("600-960", ClockSettings::hoursKey);
        kit::MainQueue::drain();
        store.set("cut", ClockSettings::cableKey);
        kit::MainQueue::drain();
        EXPECT_FALSE(store.synchronize()) << blockage.what;
        EXPECT_EQ(store.string(ClockSettings::hoursKey), "600-960") << blockage.what << ": kept";
        expectOneReport(errors.lines(), path, blockage.error, blockage.what);

        // Nothing else happens here: the file's or its folder's change is
        // what brings the retry.
        blockage.unblock(path);
        const kit::Json both{{"tarrowby.block", "600-960"}, {"yarrowet.cable", "cut"}};
        EXPECT_TRUE(runLoopUntil([&] { return onDisk(path) == both; })) << blockage.what;
        EXPECT_EQ(SettingsCloudFile(path, center).string(ClockSettings::cableKey), "cut") << blockage.what;

        // A later run of failures is said again, once.
        blockage.block(path);
        runLoopFor(0.2);
        store.set("date", ClockSettings::readoutKey);
        kit::MainQueue::drain();
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(errors.lines().size(), 2u) << blockage.what;
        blockage.unblock(path);
        EXPECT_TRUE(runLoopUntil([&] { return onDisk(path).contains("fennick.readout"); })) << blockage.what;
    }
}

TEST(SettingsCloudFile, WhatIsUnsavedIsTriedOnceMoreOnTheWayOut) {
    const struct {
        const char* what;
        bool savedBefore;  // the deferred save had its turn
        bool unblocked;    // the way cleared, with no turn of the loop to notice
        bool written;
        std::size_t reports;
    } cases[] = {
        {"still blocked", true, false, false, 1},
        {"blocked at the only try", false, false, false, 1},
        {"cleared just before", true, true, true, 1},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = folder / "cloud/settings.json";
        const CapturedErrors errors;
        {
            SettingsCloudFile store(path);
            kBlockages[0].block(path);
            store.set("straight", ClockSettings::cableKey);
            if (c.savedBefore) kit::MainQueue::drain();
            if (c.unblocked) kBlockages[0].unblock(path);
        }
        EXPECT_EQ(onDisk(path).contains("yarrowet.cable"), c.written) << c.what;
        EXPECT_EQ(errors.lines().size(), c.reports) << c.what;
        kit::MainQueue::drain();
    }
}

TEST(SettingsCloudFile, AChangeInAFolderMadeAnewArrivesAtOnce) {
    // A file-sync tool, or the user, removes a folder and makes it again.
    const struct {
        const char* what;
        const char* removed;
    } cases[] = {{"the cloud folder", "tindrel/cloud"}, {"the folder that holds it", "tindrel"}};
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = folder / "tindrel/cloud/settings.json";
        kit::NotificationCenter center;
        SettingsCloudFile store(path, center);
        const Listener listener(center, store);
        ASSERT_TRUE(replaceFromAnotherProcess(path, R"({"yarrowet.cable": "cut"})"));
        ASSERT_TRUE(runLoopUntil([&] { return listener.heard == 1; }));

        std::filesystem::remove_all(folder / c.removed);
        ASSERT_TRUE(kit::createDirectories(kit::parentFolder(path)));
        runLoopFor(0.3);
        const int before = listener.heard;
        ASSERT_TRUE(replaceFromAnotherProcess(path, R"({"yarrowet.cable": "straight"})"));
        // It took some four seconds when the new folder's watch waited for a
        // poll; the bound is generous for a loaded machine.
        EXPECT_TRUE(runLoopUntil([&] { return listener.heard > before; }, 2)) << c.what;
        EXPECT_EQ(store.string(ClockSettings::cableKey), "straight") << c.what;
    }
}
