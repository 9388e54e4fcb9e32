#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"
#include "tests/kit/foundation/ScopedEnv.h"

using namespace tindrel;
namespace fs = std::filesystem;

namespace {

const ClockOption kReadout{"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"};

class MemoryBacking : public ClockOptionsBacking {
public:
    std::map<std::string, std::string> values;
    int reads = 0;
    std::optional<std::string> read(const std::string& clockID, const std::string& key) override {
        ++reads;
        const auto it = values.find(clockID + "." + key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void write(const std::string& clockID, const std::string& key, const std::string& value) override {
        values[clockID + "." + key] = value;
    }
};

class ClockOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tindrel-options-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        first = (root / "group/tindrel/options.json").string();
        second = (root / "home/.local/share/tindrel/options.json").string();
        ClockOptions::replaceFileStore({{first, second}});
        ClockOptions::backing.reset();
    }
    void TearDown() override {
        ClockOptions::backing.reset();
        fs::remove_all(root);
    }
    void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(kit::writeFileAtomically(path, text));
    }
    fs::path root;
    std::string first, second;
};

}  // namespace

TEST_F(ClockOptionsTest, BackingWinsAndIsValidatedWithoutFallingBackToTheFile) {
    put(first, R"({"fennick":{"readout":"date"}})");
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
    put(first, "{not json");
    put(second, R"({"yarrowet":{"rim":"circle"},"fennick":{"readout":"date"}})");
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
        put(first, text);
        put(second, R"({"fennick":{"readout":"date"}})");
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date") << text;
        fs::remove(second);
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
    put(second, R"({"tarrowby":{"block":"1320-360"}})");
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{1320, 360}));
    put(second, R"({"tarrowby":{"block":"25:00"}})");
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);

    put(second, R"({"tarrowby":{"block":"60-120"}})");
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
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            close(gate[1]);
            char ignored;
            while (read(gate[0], &ignored, 1) > 0) {
            }
            for (int k = 0; k < kKeys; ++k)
                ClockOptions::set("clock" + std::to_string(w), "key" + std::to_string(k), std::to_string(k));
            _exit(0);
        }
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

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
    kit::test::ScopedEnv homeVariable("HOME", "/nonexistent-home");
    kit::test::ScopedEnv dataVariable("XDG_DATA_HOME", "/nonexistent-data");
    {
        kit::test::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
                  (std::vector<std::string>{"/somewhere/config/tindrel/options.json",
                                            home + "/.local/share/tindrel/options.json"}));
    }
    kit::test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
              (std::vector<std::string>{home + "/.config/tindrel/options.json",
                                        home + "/.local/share/tindrel/options.json"}));
}

TEST(ClockOption, ResolveIsExact) {
    EXPECT_EQ(kReadout.resolve(std::string("date")), "date");
    EXPECT_EQ(kReadout.resolve(std::string("date ")), "time");
    EXPECT_EQ(kReadout.resolve(std::nullopt), "time");
}
