#include <gtest/gtest.h>

#include <filesystem>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"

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
        second = (root / "home/Library/Application Support/Tindrel/options.json").string();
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

TEST(ClockOption, ResolveIsExact) {
    EXPECT_EQ(kReadout.resolve(std::string("date")), "date");
    EXPECT_EQ(kReadout.resolve(std::string("date ")), "time");
    EXPECT_EQ(kReadout.resolve(std::nullopt), "time");
}
