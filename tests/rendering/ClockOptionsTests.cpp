#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "rendering/ClockOptions.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StoppedLockHolder.h"

using namespace tindrel;
using tindrel::testing::ChildProcess;
using tindrel::testing::MemoryBacking;
using tindrel::testing::ScopedEnv;
using tindrel::testing::ScratchOptions;
using tindrel::testing::StoppedLockHolder;

namespace {

const ClockOption kReadout{"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"};

// The options file's two copies in a scratch folder, as the programs place
// them: the shared configuration folder's, then the one in the user's home.
class ClockOptionsTest : public ::testing::Test {
protected:
    ScratchOptions options{{"group/tindrel/options.json", "home/.local/share/tindrel/options.json"}};
    const std::string first = options.file(0), second = options.file(1);
};

}  // namespace

TEST_F(ClockOptionsTest, BackingWinsAndIsValidatedWithoutFallingBackToTheFile) {
    options.store(R"({"fennick":{"readout":"date"}})");
    auto backing = std::make_shared<MemoryBacking>();
    ClockOptions::backing = backing;

    backing->values["fennick.readout"] = "date";
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");
    backing->values["fennick.readout"] = "Date";  // not a choice: default, file not read
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "time");
    backing->values.clear();
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");
    EXPECT_EQ(ClockOptions::rawValue("fennick", "missing"), std::nullopt);
}

TEST_F(ClockOptionsTest, UndecodableFirstCopyIsSkippedAndRepairedOnWrite) {
    options.store("{not json");
    options.store(R"({"yarrowet":{"rim":"circle"},"fennick":{"readout":"date"}})", 1);
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");

    ClockOptions::set("yarrowet", "cable", "cut");
    for (const std::string& path : {first, second}) {
        const OptionsTable table = ClockOptionsFileStore{{path}}.read();
        EXPECT_EQ(table.at("yarrowet").at("rim"), "circle") << path;
        EXPECT_EQ(table.at("yarrowet").at("cable"), "cut") << path;
        EXPECT_EQ(table.at("fennick").at("readout"), "date") << path;
    }
}

TEST_F(ClockOptionsTest, AMalformedEntryCostsOnlyItself) {
    const struct {
        const char* first;
        const char* readout;  // what the lookup gives, the second copy holding "date"
    } cases[] = {
        // A JSON object is this file: its strings are read, anything else ignored.
        {R"({"fennick":{"readout":1}})", "time"},
        {R"({"fennick":{"readout":null,"other":"x"}})", "time"},
        {R"({"fennick":"time"})", "time"},
        {R"({"other":{"n":1},"fennick":{"readout":"date","n":[1]}})", "date"},
        // Not an object, or no JSON at all: someone else's file, the next copy is read.
        {R"(["fennick"])", "date"},
        {"", "date"},
    };
    for (const auto& c : cases) {
        options.store(c.first);
        options.store(R"({"fennick":{"readout":"date"}})", 1);
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), c.readout) << c.first;
    }
}

TEST_F(ClockOptionsTest, ASetKeepsEveryEntryItDoesNotUnderstand) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {R"({"other":{"n":1},"tarrowby":{"block":"600-900"}})",
         R"({"fennick":{"readout":"date"},"other":{"n":1},"tarrowby":{"block":"600-900"}})"},
        {R"({"fennick":{"readout":"time","size":12},"x":5})",
         R"({"fennick":{"readout":"date","size":12},"x":5})"},
        {R"({"fennick":[1,2]})", R"({"fennick":{"readout":"date"}})"},
    };
    for (const auto& c : cases) {
        options.store(c.before);
        std::filesystem::remove(second);
        EXPECT_TRUE(ClockOptions::set("fennick", "readout", "date").ok()) << c.before;
        for (const std::string& path : {first, second})
            EXPECT_EQ(kit::parseJson(kit::readFile(path).value_or("")), kit::parseJson(c.after))
                << c.before << " in " << path;
    }
    // The Tarrowby application still finds its block beside the foreign entry.
    options.store(R"({"other":{"n":1},"tarrowby":{"block":"600-900"}})");
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{600, 900}));
}

TEST_F(ClockOptionsTest, WritingWithNoFileAnywhereCreatesBoth) {
    auto backing = std::make_shared<MemoryBacking>();
    ClockOptions::backing = backing;
    ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(backing->values["fennick.readout"], "date");
    for (const std::string& path : {first, second})
        EXPECT_EQ(kit::readFile(path).value_or(""), R"({"fennick":{"readout":"date"}})");
}

TEST_F(ClockOptionsTest, TarrowbyBlockCurrentAndSave) {
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);
    options.store(R"({"tarrowby":{"block":"1320-360"}})", 1);
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{1320, 360}));
    options.store(R"({"tarrowby":{"block":"25:00"}})", 1);
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);

    options.store(R"({"tarrowby":{"block":"60-120"}})", 1);
    auto backing = std::make_shared<MemoryBacking>();
    backing->values["tarrowby.block"] = "nonsense";
    ClockOptions::backing = backing;
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);

    TarrowbyBlock{600, 660}.save();
    EXPECT_EQ(backing->values["tarrowby.block"], "600-660");
    EXPECT_EQ(ClockOptionsFileStore{{first}}.read().at("tarrowby").at("block"), "600-660");
}

TEST_F(ClockOptionsTest, TwoProcessesSettingAtOnceKeepEveryKeyInBothCopies) {
    constexpr int kKeys = 100;
    // Both writers wait at this pipe until both exist, so their updates overlap.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<ChildProcess> writers;
    for (int w = 0; w < 2; ++w) {
        writers.push_back(ChildProcess::fork([&gate, w] {
            close(gate[1]);
            char ignored;
            while (read(gate[0], &ignored, 1) > 0) {
            }
            // A set that could not have the lock in time says so; the writer tries again.
            for (int k = 0; k < kKeys; ++k)
                for (int attempt = 0; attempt < 10; ++attempt)
                    if (ClockOptions::set("clock" + std::to_string(w), "key" + std::to_string(k),
                                          std::to_string(k))
                            .ok())
                        break;
            return 0;
        }));
        ASSERT_GT(writers.back().pid(), 0);
    }
    close(gate[0]);
    close(gate[1]);
    for (ChildProcess& writer : writers) EXPECT_EQ(writer.waitForExit(120), 0);

    for (const std::string& path : {first, second}) {
        const OptionsTable table = ClockOptionsFileStore{{path}}.read();
        for (int w = 0; w < 2; ++w) {
            const auto clock = table.find("clock" + std::to_string(w));
            ASSERT_NE(clock, table.end()) << path;
            EXPECT_EQ(clock->second.size(), static_cast<size_t>(kKeys)) << path;
            for (int k = 0; k < kKeys; ++k)
                EXPECT_EQ(clock->second.at("key" + std::to_string(k)), std::to_string(k)) << path;
        }
    }
}

// One copy under two names: the second folder a link to the first (or the
// other way round), or the configuration folder inside the data folder.
TEST(ClockOptionsFileStore, OneFileUnderTwoNamesIsLockedAndWrittenOnce) {
    const struct {
        const char* name;
        const char* link;    // a link to the target, relative to the scratch folder
        const char* target;  // what it points at
        std::vector<std::string> copies;
    } cases[] = {
        {"data linked to config",
         "share/tindrel",
         "config/tindrel",
         {"config/tindrel/options.json", "share/tindrel/options.json"}},
        {"config linked to data",
         "config/tindrel",
         "share/tindrel",
         {"config/tindrel/options.json", "share/tindrel/options.json"}},
        {"config inside data",
         nullptr,
         nullptr,
         {"share/tindrel/options.json", "share/tindrel/options.json"}},
        {"a link on the way",
         "config",
         "share",
         {"config/tindrel/options.json", "share/tindrel/options.json"}},
    };
    for (const auto& c : cases) {
        ScratchOptions options(c.copies);
        if (c.link) {
            std::filesystem::create_directories(options.folder / c.target);
            std::filesystem::create_directories(std::filesystem::path(options.folder / c.link).parent_path());
            std::filesystem::create_directory_symlink(options.folder / c.target, options.folder / c.link);
        }
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        EXPECT_TRUE(saved.ok()) << c.name << ": " << saved.failure;
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date") << c.name;
        for (std::size_t copy = 0; copy < c.copies.size(); ++copy)
            EXPECT_EQ(kit::readFile(options.file(copy)).value_or(""), R"({"fennick":{"readout":"date"}})")
                << c.name << ", copy " << copy;
    }
}

TEST(ClockOptionsFileStore, ALockHeldByAStoppedWriterFailsTheSetWithinTheWait) {
    for (const std::size_t locked : {0u, 1u}) {
        ScratchOptions options({"config/tindrel/options.json", "share/tindrel/options.json"});
        options.store(R"({"fennick":{"readout":"time"}})", 0);
        options.store(R"({"fennick":{"readout":"time"}})", 1);
        const StoppedLockHolder holder(options.file(locked));
        ASSERT_TRUE(holder.isHolding());
        const auto start = std::chrono::steady_clock::now();
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        // The wait is bounded: well under what a hang would be, even on a loaded machine.
        EXPECT_LT(waited.count(), 10 * kit::FileLock::defaultWaitSeconds) << locked;
        EXPECT_FALSE(saved.ok()) << locked;
        EXPECT_NE(saved.failure.find(options.file(locked)), std::string::npos) << saved.failure;
        EXPECT_NE(saved.failure.find("locked by another program"), std::string::npos) << saved.failure;
        for (std::size_t copy = 0; copy < 2; ++copy)
            EXPECT_EQ(kit::readFile(options.file(copy)), R"({"fennick":{"readout":"time"}})")
                << locked << ": nothing written while a writer is halfway";
    }
}

TEST(ClockOptionsFileStore, AFailedWriteNamesTheFileAndTheReason) {
    ScratchOptions options({"config/tindrel/options.json"});
    // The folder the copy goes in is a file.
    std::filesystem::create_directories(options.folder / "config");
    ASSERT_TRUE(kit::writeFileAtomically(options.folder / "config/tindrel", "not a folder"));
    const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(saved.failure, "Could not save " + options.file() + ": Not a directory.");
}

// Every other test replaces the store; these are the places the programs meet.
TEST(ClockOptionsFileStore, ProductionPathsAreTheConfigFolderThenTheUsersDataFolder) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    // Neither $HOME nor $XDG_DATA_HOME moves the second copy: the user's home
    // is the user database's, as the screen saver's daemon may set its own.
    ScopedEnv homeVariable("HOME", "/nonexistent-home");
    ScopedEnv dataVariable("XDG_DATA_HOME", "/nonexistent-data");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
                  (std::vector<std::string>{"/somewhere/config/tindrel/options.json",
                                            home + "/.local/share/tindrel/options.json"}));
    }
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
              (std::vector<std::string>{home + "/.config/tindrel/options.json",
                                        home + "/.local/share/tindrel/options.json"}));
}

TEST(ClockOption, ResolveIsExact) {
    EXPECT_EQ(kReadout.resolve(std::string("date")), "date");
    EXPECT_EQ(kReadout.resolve(std::string("date ")), "time");
    EXPECT_EQ(kReadout.resolve(std::nullopt), "time");
}
