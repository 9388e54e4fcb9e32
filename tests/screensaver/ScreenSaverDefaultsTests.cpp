/*
 * Tests a settings store kept as a JSON object in one file that several processes share.
 * Registered values answer reads but are never written. A write is seen at once in memory, and
 * synchronize merges it with what other stores have saved, then reads back their changes. The
 * tests also cover files that are corrupt, too large, not regular, linked or blocked by the file
 * system: which values are read, what is kept aside and under what name, and what saveFailure
 * reports. Last come the coercion of stored values to integers and strings and the per-module
 * store shared within a process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "screensaver/ScreenSaverDefaults.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"

using namespace tindrel;
using tindrel::testing::ChildProcess;
using tindrel::testing::ScopedEnv;
using tindrel::testing::TemporaryFolder;

namespace {

// The registered values used by the tests: a clock id, a mode and a cycle interval.
std::map<std::string, kit::Json> registered() {
    return {{"SelectedClockID", "quorlet"}, {"Mode", "single"}, {"CycleInterval", 5}};
}

}  // namespace

// A missing key reads as no string and as integer 0. After one write the file holds only that key,
// not the registered ones. After a removal it holds an empty object, and the registered value
// answers again. The "tindrel" folder does not exist beforehand, so the first save must create it.
TEST(ScreenSaverDefaults, RegisteredValuesAnswerUntilSomethingIsWrittenAndAreNeverSaved) {
    TemporaryFolder folder;
    const std::string file = folder / "tindrel/screensaver.json";
    ScreenSaverDefaults defaults(file);
    defaults.registerDefaults(registered());
    EXPECT_EQ(defaults.string("SelectedClockID"), "quorlet");
    EXPECT_EQ(defaults.string("Mode"), "single");
    EXPECT_EQ(defaults.integer("CycleInterval"), 5);
    EXPECT_EQ(defaults.string("Nothing"), std::nullopt);
    EXPECT_EQ(defaults.integer("Nothing"), 0);

    defaults.setString("Mode", "cycle");
    EXPECT_EQ(defaults.string("Mode"), "cycle");  // at once, before any save
    ASSERT_TRUE(defaults.synchronize());
    const kit::Json saved = *kit::parseJson(*kit::readFile(file));
    EXPECT_EQ(saved, kit::Json({{"Mode", "cycle"}}));

    defaults.removeObject("Mode");
    EXPECT_EQ(defaults.string("Mode"), "single");  // the registered value shows through again
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(*kit::parseJson(*kit::readFile(file)), kit::Json::object());
}

// A store keeps what it last read until it synchronizes. Each save merges with the file, so two
// stores writing different keys both keep their writes, and the second to save also picks up the
// first's key.
TEST(ScreenSaverDefaults, AnotherProcessSeesAWriteAfterSynchronizeAndNoneIsLost) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    // Two stores on one file stand in for the saver and its settings window.
    ScreenSaverDefaults saver(file);
    ScreenSaverDefaults settings(file);
    saver.registerDefaults(registered());
    EXPECT_EQ(saver.string("Mode"), "single");  // the saver has read the (missing) file

    settings.setString("Mode", "random");
    settings.setInteger("CycleInterval", 12);
    ASSERT_TRUE(settings.synchronize());
    EXPECT_EQ(saver.string("Mode"), "single") << "a running store keeps its view until it synchronizes";
    ASSERT_TRUE(saver.synchronize());
    EXPECT_EQ(saver.string("Mode"), "random");
    EXPECT_EQ(saver.integer("CycleInterval"), 12);

    // Both write different keys, then both save: the file keeps both.
    saver.setString("Option.fennick.readout", "date");
    settings.setString("SelectedClockID", "velmarch");
    ASSERT_TRUE(saver.synchronize());
    ASSERT_TRUE(settings.synchronize());
    ScreenSaverDefaults reader(file);
    EXPECT_EQ(reader.string("Option.fennick.readout"), "date");
    EXPECT_EQ(reader.string("SelectedClockID"), "velmarch");
    EXPECT_EQ(reader.string("Mode"), "random");
    EXPECT_EQ(settings.string("Option.fennick.readout"), "date");
}

// A separate process proves the sharing goes through the file, not through memory.
TEST(ScreenSaverDefaults, AValueWrittenInAChildProcessIsReadByTheParent) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    ScreenSaverDefaults parent(file);
    parent.setString("Mode", "cycle");
    ASSERT_TRUE(parent.synchronize());

    ChildProcess child = ChildProcess::fork([&] {
        ScreenSaverDefaults own(file);
        own.setString("SelectedClockID", "dunmere");
        return own.synchronize() ? 0 : 1;
    });
    ASSERT_EQ(child.waitForExit(10), 0);

    // The parent has not re-read the file yet, so it does not see the child's key.
    EXPECT_EQ(parent.string("SelectedClockID"), std::nullopt);
    // Its result is not checked; the reads that follow show the merge.
    parent.synchronize();
    EXPECT_EQ(parent.string("SelectedClockID"), "dunmere");
    EXPECT_EQ(parent.string("Mode"), "cycle");
}

// An unterminated object, an array, a bare string, bytes that are not UTF-8, and an empty file:
// each reads as if missing. A save with no changes succeeds and leaves the bytes alone; the first
// real write replaces the file with only the store's changes. Any non-empty text that could not be
// read is first copied aside byte for byte.
TEST(ScreenSaverDefaults, ACorruptFileGivesTheRegisteredValuesAndIsRepairedOnTheNextWrite) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    for (const std::string& corrupt :
         {std::string("{\"Mode\": \"cycle\""), std::string("[1, 2]"), std::string("\"single\""),
          std::string("\xff\xfe garbage"), std::string()}) {
        ASSERT_TRUE(kit::writeFileAtomically(file, corrupt));
        ScreenSaverDefaults defaults(file);
        defaults.registerDefaults(registered());
        EXPECT_EQ(defaults.string("Mode"), "single") << corrupt;
        EXPECT_EQ(defaults.integer("CycleInterval"), 5) << corrupt;

        EXPECT_TRUE(defaults.synchronize());  // nothing to write: the file is left as it is
        EXPECT_EQ(kit::readFile(file), corrupt);

        defaults.setString("Mode", "random");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(*kit::parseJson(*kit::readFile(file)), kit::Json({{"Mode", "random"}})) << corrupt;
        // What could not be read is kept beside it, as it was; an empty file held nothing.
        if (!corrupt.empty()) {
            ASSERT_TRUE(defaults.keptAside()) << corrupt;
            EXPECT_EQ(kit::readFile(*defaults.keptAside()), corrupt);
        }
    }
}

// Over 4 MB or not a regular file: the store refuses to read it and gives a reason. A save still
// writes a fresh file at the path, and the old entry is moved aside, so the pipe itself sits at
// the kept name. The second entry kept aside takes a "-2" suffix rather than overwriting the
// first.
TEST(ScreenSaverDefaults, AFileThatCannotBeReadIsKeptAsideNeverReplaced) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    // Valid, and the user's, but over the size any settings file of ours has.
    kit::Json big = {{"Option.tarrowby.block", "600-900"}, {"Extra", "kept"}};
    // Five megabytes of padding puts valid JSON over the 4 MB cap.
    big["Padding"] = std::string(5 * 1024 * 1024, 'x');
    const std::string bigText = big.dump();
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"over the cap", [&] { ASSERT_TRUE(kit::writeFileAtomically(file, bigText)); }, "larger than 4 MB"},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, "not a regular file"},
    };
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        c.make();
        ScreenSaverDefaults defaults(file);
        ASSERT_TRUE(defaults.unreadable()) << c.name;
        EXPECT_NE(defaults.unreadable()->find(c.reason), std::string::npos) << *defaults.unreadable();
        defaults.setString("Mode", "cycle");
        ASSERT_TRUE(defaults.synchronize()) << c.name << ": " << defaults.saveFailure();
        EXPECT_EQ(*kit::parseJson(*kit::readFile(file)), kit::Json({{"Mode", "cycle"}})) << c.name;
        ASSERT_TRUE(defaults.keptAside()) << c.name;
        kept.push_back(*defaults.keptAside());
        // Removing the new file lets the next case create its own kind of entry at the same path.
        std::filesystem::remove(file);
    }
    // Each under a name that says so; the second never replaces the first.
    EXPECT_EQ(kept, (std::vector<std::string>{file + ".unreadable", file + ".unreadable-2"}));
    // Read in binary and compared with EXPECT_TRUE, so a failure prints only the size rather than
    // five megabytes.
    std::ifstream keptFile(kept[0], std::ios::binary);
    const std::string keptText{std::istreambuf_iterator<char>(keptFile), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(keptText == bigText) << "the big file as it was (" << keptText.size() << " bytes)";
    EXPECT_TRUE(std::filesystem::is_fifo(kept[1]));
}

// A folder at the file's path, or a file where a parent folder should be: synchronize fails with
// "Could not save <path>: <reason>.", where the reason is the system's error text. Nothing is kept
// aside, and the folder found at the path is left empty.
TEST(ScreenSaverDefaults, ASaveThatCannotBeDoneSaysWhyAndWritesNothing) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        std::string file;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder at the file", folder / "a/screensaver.json",
         [&] { std::filesystem::create_directories(folder / "a/screensaver.json"); }, "Is a directory"},
        {"a file at the folder", folder / "b/screensaver.json",
         [&] { ASSERT_TRUE(kit::writeFileAtomically(folder / "b", "x")); }, "Not a directory"},
    };
    for (const auto& c : cases) {
        c.make();
        ScreenSaverDefaults defaults(c.file);
        // Only the folder case reports the path as a folder.
        EXPECT_EQ(defaults.unreadableIsFolder(), std::string(c.name) == "a folder at the file") << c.name;
        defaults.setString("Mode", "cycle");
        EXPECT_FALSE(defaults.synchronize()) << c.name;
        EXPECT_EQ(defaults.saveFailure(), "Could not save " + c.file + ": " + c.reason + ".") << c.name;
        EXPECT_FALSE(defaults.keptAside()) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "a/screensaver.json")) << "the folder is the user's";
}

// A dotfiles folder holds the file; the configuration folder holds a link to it.
TEST(ScreenSaverDefaults, ALinkedFileStaysALinkToTheFileThatTakesTheSave) {
    // The save goes through the link to its target: the link keeps its relative text and only a
    // lock file is added beside it. An unknown key in the target ("Extra") survives the merge. A
    // target that cannot be read is kept aside next to the target, not next to the link.
    const struct {
        const char* name;
        const char* before;
        kit::Json after;
        bool keptAside;
    } cases[] = {
        {"a settings file",
         R"({"Mode":"single","Extra":"kept"})",
         {{"Mode", "cycle"}, {"Extra", "kept"}},
         false},
        {"one that cannot be read", "[1, 2]", {{"Mode", "cycle"}}, true},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string target = folder / "dotfiles/screensaver.json";
        const std::string link = folder / "config/tindrel/screensaver.json";
        std::filesystem::create_directories(folder / "dotfiles");
        std::filesystem::create_directories(folder / "config/tindrel");
        ASSERT_TRUE(kit::writeFileAtomically(target, c.before));
        // Relative to the link's own folder, config/tindrel, so two levels up reaches dotfiles.
        std::filesystem::create_symlink("../../dotfiles/screensaver.json", link);

        ScreenSaverDefaults defaults(link);
        defaults.setString("Mode", "cycle");
        ASSERT_TRUE(defaults.synchronize()) << c.name << ": " << defaults.saveFailure();
        ASSERT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        EXPECT_EQ(std::filesystem::read_symlink(link), "../../dotfiles/screensaver.json") << c.name;
        EXPECT_EQ(kit::parseJson(kit::readFile(target).value_or("")), c.after) << c.name;
        EXPECT_EQ(TemporaryFolder::list(folder / "config/tindrel"),
                  (std::vector<std::string>{".screensaver.json.lock", "screensaver.json"}))
            << c.name;
        if (c.keptAside) {
            EXPECT_EQ(defaults.keptAside(), target + ".unreadable") << c.name;
            EXPECT_EQ(kit::readFile(target + ".unreadable"), c.before) << c.name;
        }
    }
}

// A stored value overrides the registered 5 even when it reads as 0. Numbers are truncated toward
// zero (7.9 gives 7, -7.9 gives -7) and held at the limits of long long (1e300 gives LLONG_MAX).
// Strings are read whole with an optional sign: "+12" gives 12, while "12 minutes" or "" gives 0.
// Booleans give 1 and 0, and null, arrays and objects give 0.
TEST(ScreenSaverDefaults, IntegersReadAsTheFileHoldsThem) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    const struct {
        kit::Json stored;
        long long expected;
    } cases[] = {
        {7, 7},
        {-3, -3},
        {7.9, 7},
        {-7.9, -7},
        {1e300, LLONG_MAX},
        {-1e300, LLONG_MIN},
        {18446744073709551615ULL, LLONG_MAX},
        {"12", 12},
        {"+12", 12},
        {"-4", -4},
        {"99999999999999999999", LLONG_MAX},
        {"12 minutes", 0},
        {"", 0},
        {true, 1},
        {false, 0},
        {nullptr, 0},
        {kit::Json::array({5}), 0},
        {kit::Json::object(), 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kit::writeFileAtomically(file, kit::Json({{"CycleInterval", c.stored}}).dump()));
        ScreenSaverDefaults defaults(file);
        defaults.registerDefaults(registered());
        EXPECT_EQ(defaults.integer("CycleInterval"), c.expected) << c.stored.dump();
    }
}

// Only JSON strings read as strings; a number stays readable through integer.
TEST(ScreenSaverDefaults, OnlyStringsReadAsStrings) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    ASSERT_TRUE(kit::writeFileAtomically(file, R"({"Mode": 3, "Option.fennick.readout": ["date"]})"));
    ScreenSaverDefaults defaults(file);
    EXPECT_EQ(defaults.string("Mode"), std::nullopt);
    EXPECT_EQ(defaults.string("Option.fennick.readout"), std::nullopt);
    EXPECT_EQ(defaults.integer("Mode"), 3);
}

// A value that is not valid UTF-8 is not stored at all, so it reads as absent and the save of the
// other key still succeeds.
TEST(ScreenSaverDefaults, TextThatIsNotUtf8IsRefusedRatherThanBreakingEverySave) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    ScreenSaverDefaults defaults(file);
    defaults.setString("Mode", "cycle");
    defaults.setString("Option.x.y", "\xff\xfe");
    EXPECT_EQ(defaults.string("Option.x.y"), std::nullopt);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(ScreenSaverDefaults(file).string("Mode"), "cycle");
}

// The change stays in memory after the failure, so a later save can still write it.
TEST(ScreenSaverDefaults, AFailedSaveKeepsTheChangeForTheNextOne) {
    TemporaryFolder folder;
    // A file where a folder is needed: nothing can be written under it.
    ASSERT_TRUE(kit::writeFileAtomically(folder / "blocker", "x"));
    ScreenSaverDefaults defaults(folder / "blocker/screensaver.json");
    defaults.setString("Mode", "cycle");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.string("Mode"), "cycle");
}

// The store saves its unsaved changes when it is destroyed, with no synchronize call.
TEST(ScreenSaverDefaults, UnsavedChangesAreSavedWhenTheStoreGoes) {
    TemporaryFolder folder;
    const std::string file = folder / "screensaver.json";
    {
        ScreenSaverDefaults defaults(file);
        defaults.setString("Mode", "random");
    }
    EXPECT_EQ(ScreenSaverDefaults(file).string("Mode"), "random");
}

// The file is <XDG_CONFIG_HOME>/tindrel/<module>.json. Asking again in the same process returns
// the same store. An empty name, "..", or a name with a slash gives no store.
TEST(ScreenSaverDefaults, AModuleStoreLivesInTheConfigFolderAndIsSharedInTheProcess) {
    TemporaryFolder folder;
    const ScopedEnv config("XDG_CONFIG_HOME", folder.path());
    EXPECT_EQ(ScreenSaverDefaults::fileForModule("screensaver"), folder / "tindrel/screensaver.json");
    const auto store = ScreenSaverDefaults::forModule("screensaver");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), folder / "tindrel/screensaver.json");
    EXPECT_EQ(ScreenSaverDefaults::forModule("screensaver"), store);
    for (const char* bad : {"", "..", "a/b"}) EXPECT_EQ(ScreenSaverDefaults::forModule(bad), nullptr) << bad;
}
