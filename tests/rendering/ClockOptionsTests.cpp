#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"

using namespace tindrel;
using tindrel::testing::ChildProcess;
using tindrel::testing::MemoryBacking;
using tindrel::testing::ScopedEnv;
using tindrel::testing::ScratchOptions;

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

TEST_F(ClockOptionsTest, ForeignShapesDoNotDecode) {
    for (const char* text : {R"({"fennick":{"readout":1}})", R"({"fennick":"time"})", R"(["fennick"])",
                             R"({"fennick":{"readout":null}})", ""}) {
        options.store(text);
        options.store(R"({"fennick":{"readout":"date"}})", 1);
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date") << text;
        std::filesystem::remove(second);
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "time") << text;
    }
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
            for (int k = 0; k < kKeys; ++k)
                ClockOptions::set("clock" + std::to_string(w), "key" + std::to_string(k), std::to_string(k));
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
