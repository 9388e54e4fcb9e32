/*
 * Tests of how clock options are read and saved: a host backing, when one is set, is asked first,
 * then two JSON copies of the options file are read in order, and a set writes the backing and
 * both copies. The ClockOptionsTest fixture and each ScratchOptions build a scratch folder holding
 * the copies; the assertions expect ClockOptions to read and write exactly those paths. The cases
 * cover values checked against an option's choices, malformed entries, keeping foreign entries,
 * two processes writing at once, one file reached by two names, bounded lock waits, all-or-nothing
 * saves that undo the backing, and unreadable copies set aside as ".unreadable" files.
 * ScriptedBacking lets a test fail the backing's write or act while a save is halfway.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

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

// Key, label, two choices and the default "time"; the tests use it as fennick's readout. A stored
// value counts only if it matches a choice exactly, so "Date" resolves to "time".
const ClockOption kReadout{"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"};

// The options file's two copies in a scratch folder, as the programs place
// them: the shared configuration folder's, then the one in the user's home.
class ClockOptionsTest : public ::testing::Test {
protected:
    // Index 0 is the copy read first; the second is read only when the first cannot be used.
    ScratchOptions options{{"group/tindrel/options.json", "home/.local/share/tindrel/options.json"}};
    // Declared after `options`, so both are set from an already built scratch folder; members are
    // initialised in declaration order.
    const std::string first = options.file(0), second = options.file(1);
};

}  // namespace

// When the backing has the key, its value is used, and a value that is not a choice resolves to
// the default rather than to the file's "date".
TEST_F(ClockOptionsTest, BackingWinsAndIsValidatedWithoutFallingBackToTheFile) {
    options.store(R"({"fennick":{"readout":"date"}})");
    auto backing = std::make_shared<MemoryBacking>();
    ClockOptions::backing = backing;

    backing->values["fennick.readout"] = "date";
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");
    backing->values["fennick.readout"] = "Date";  // not a choice: default, file not read
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "time");
    // With the key gone from the backing, the lookup reaches the file's copy.
    backing->values.clear();
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");
    // rawValue gives nothing for a key stored nowhere, not an empty string.
    EXPECT_EQ(ClockOptions::rawValue("fennick", "missing"), std::nullopt);
}

// The first copy does not parse, so lookups use the second, and a set writes the table it read
// from the second to both copies, leaving the first valid again.
TEST_F(ClockOptionsTest, UndecodableFirstCopyIsSkippedAndRepairedOnWrite) {
    options.store("{not json");
    options.store(R"({"yarrowet":{"rim":"circle"},"fennick":{"readout":"date"}})", 1);
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");

    // Only yarrowet.cable changes; rim and fennick's readout come through from the second copy.
    ClockOptions::set("yarrowet", "cable", "cut");
    for (const std::string& path : {first, second}) {
        // A store over one path reads only that copy, so each copy is checked on its own.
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
    // Both copies are rewritten on each pass, so no case sees the previous one's files. A first
    // copy that is a JSON object stops the search even when fennick's entry is unusable: the first
    // case gives "time", not the second copy's "date".
    for (const auto& c : cases) {
        options.store(c.first);
        options.store(R"({"fennick":{"readout":"date"}})", 1);
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), c.readout) << c.first;
    }
}

// Each case starts with only the first copy; the set must create the second with the same table,
// keeping entries it has no option for.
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
    // The third case shows that an entry for the set's clock that is not an object is replaced by
    // one holding only the new value.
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
    // The block is read as two numbers from "600-900", with the unknown "other" entry beside it.
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{600, 900}));
}

// With neither copy present, a set writes the backing and creates both copies with the compact
// JSON checked below.
TEST_F(ClockOptionsTest, WritingWithNoFileAnywhereCreatesBoth) {
    auto backing = std::make_shared<MemoryBacking>();
    ClockOptions::backing = backing;
    ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(backing->values["fennick.readout"], "date");
    for (const std::string& path : {first, second})
        EXPECT_EQ(kit::readFile(path).value_or(""), R"({"fennick":{"readout":"date"}})");
}

// A "start-end" string is parsed, including "1320-360" whose first number is the larger; "25:00"
// is not that form and gives the default block.
TEST_F(ClockOptionsTest, TarrowbyBlockCurrentAndSave) {
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);
    options.store(R"({"tarrowby":{"block":"1320-360"}})", 1);
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{1320, 360}));
    options.store(R"({"tarrowby":{"block":"25:00"}})", 1);
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);

    // The file holds a valid block, but the backing's unparsable value is used first, so the
    // default comes back rather than 60-120.
    options.store(R"({"tarrowby":{"block":"60-120"}})", 1);
    auto backing = std::make_shared<MemoryBacking>();
    backing->values["tarrowby.block"] = "nonsense";
    ClockOptions::backing = backing;
    EXPECT_EQ(TarrowbyBlock::current(), TarrowbyBlock::defaultBlock);

    // save stores the "start-end" text in the backing and in the first copy.
    TarrowbyBlock{600, 660}.save();
    EXPECT_EQ(backing->values["tarrowby.block"], "600-660");
    EXPECT_EQ(ClockOptionsFileStore{{first}}.read().at("tarrowby").at("block"), "600-660");
}

// Each writer sets 100 keys under its own clock name; a read-modify-write that ignored the other
// process's changes would lose keys from one clock.
TEST_F(ClockOptionsTest, TwoProcessesSettingAtOnceKeepEveryKeyInBothCopies) {
    constexpr int kKeys = 100;
    // Both writers wait at this pipe until both exist, so their updates overlap.
    int gate[2];
    // A pipe used only as a starting gate: nothing is ever written to it.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<ChildProcess> writers;
    for (int w = 0; w < 2; ++w) {
        // Each child closes its own write end; its read returns end-of-file only once every write
        // end is closed, and the parent keeps one open until both children exist.
        writers.push_back(ChildProcess::fork([&gate, w] {
            close(gate[1]);
            char ignored;
            // read gives 0 at end of file and -1 on error; either ends the wait.
            while (read(gate[0], &ignored, 1) > 0) {
            }
            // A set that could not have the lock in time says so; the writer tries again.
            for (int k = 0; k < kKeys; ++k)
                for (int attempt = 0; attempt < 10; ++attempt)
                    if (ClockOptions::set("clock" + std::to_string(w), "key" + std::to_string(k),
                                          std::to_string(k))
                            .ok())
                        break;
            // The exit status checked by the parent; a set that fails all 10 attempts still exits
            // 0, and the file check below catches the missing key.
            return 0;
        }));
        // A positive pid shows the fork succeeded before the next writer is started.
        ASSERT_GT(writers.back().pid(), 0);
    }
    // Closing the parent's ends closes the last write end, releasing both children together.
    close(gate[0]);
    close(gate[1]);
    // Each writer must finish within the given limit and exit with status 0.
    for (ChildProcess& writer : writers) EXPECT_EQ(writer.waitForExit(120), 0);

    // Every copy must hold both clocks with exactly 100 keys each, every value equal to its key's
    // number.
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
    // Each case links one folder to another so that two configured paths reach one file, or names
    // the same path twice.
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
    // A fresh scratch folder per case, so links from one case never reach the next.
    for (const auto& c : cases) {
        ScratchOptions options(c.copies);
        // The "config inside data" case has no link: both copies already name the same path.
        if (c.link) {
            // The target and the link's parent folder are created first; create_directory_symlink
            // needs the link's parent to exist.
            std::filesystem::create_directories(options.folder / c.target);
            std::filesystem::create_directories(std::filesystem::path(options.folder / c.link).parent_path());
            std::filesystem::create_directory_symlink(options.folder / c.target, options.folder / c.link);
        }
        // Locking and writing the same file under both names must neither block the set on its own
        // lock nor fail it.
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        EXPECT_TRUE(saved.ok()) << c.name << ": " << saved.failure;
        EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date") << c.name;
        // Each name reads the one file, which holds only the new value.
        for (std::size_t copy = 0; copy < c.copies.size(); ++copy)
            EXPECT_EQ(kit::readFile(options.file(copy)).value_or(""), R"({"fennick":{"readout":"date"}})")
                << c.name << ", copy " << copy;
    }
}

// Run once with the lock on the first copy and once with it on the second.
TEST(ClockOptionsFileStore, ALockHeldByAStoppedWriterFailsTheSetWithinTheWait) {
    for (const std::size_t locked : {0u, 1u}) {
        ScratchOptions options({"config/tindrel/options.json", "share/tindrel/options.json"});
        options.store(R"({"fennick":{"readout":"time"}})", 0);
        options.store(R"({"fennick":{"readout":"time"}})", 1);
        // Keeps a lock on the chosen copy for the whole set; isHolding confirms it was taken
        // before timing starts.
        const StoppedLockHolder holder(options.file(locked));
        ASSERT_TRUE(holder.isHolding());
        const auto start = std::chrono::steady_clock::now();
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        // The wait is bounded: well under what a hang would be, even on a loaded machine.
        EXPECT_LT(waited.count(), 10 * kit::FileLock::defaultWaitSeconds) << locked;
        // The failure names the locked copy's path and the reason text checked next.
        EXPECT_FALSE(saved.ok()) << locked;
        EXPECT_NE(saved.failure.find(options.file(locked)), std::string::npos) << saved.failure;
        EXPECT_NE(saved.failure.find("locked by another program"), std::string::npos) << saved.failure;
        // Neither copy changes, even when only the second is locked, so no copy is written before
        // every lock is held.
        for (std::size_t copy = 0; copy < 2; ++copy)
            EXPECT_EQ(kit::readFile(options.file(copy)), R"({"fennick":{"readout":"time"}})")
                << locked << ": nothing written while a writer is halfway";
    }
}

TEST(ClockOptionsFileStore, AFailedWriteNamesTheFileAndTheReason) {
    // One copy only; file() with no index is that copy's path.
    ScratchOptions options({"config/tindrel/options.json"});
    // The folder the copy goes in is a file.
    std::filesystem::create_directories(options.folder / "config");
    // A file where the copy's folder should be makes the save fail with the system's "Not a
    // directory", which appears in the message after the path.
    ASSERT_TRUE(kit::writeFileAtomically(options.folder / "config/tindrel", "not a folder"));
    const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(saved.failure, "Could not save " + options.file() + ": Not a directory.");
}

// --- all or nothing, and never less than was there -------------------------------------------

namespace {

// Each file's bytes, nothing for one that cannot be read: what a failed set must leave alone.
std::vector<std::optional<std::string>> bytesOf(const std::vector<std::string>& paths) {
    // A missing or unreadable file adds nullopt, so "never created" is told apart from "emptied".
    std::vector<std::optional<std::string>> bytes;
    for (const std::string& path : paths) bytes.push_back(kit::readFile(path));
    return bytes;
}

// The temporaries a write left in the folders under `root`.
std::vector<std::string> temporariesUnder(const std::string& root) {
    // Names containing ".tmp-" are taken as temporaries left by a write; a clean save or rollback
    // leaves none.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

// A host store whose write fails, or does something while the update is
// halfway; it takes back its last write when told to.
class ScriptedBacking : public MemoryBacking {
public:
    // Runs the hook first, so a test can change the disk while the save is halfway. A set failure
    // skips the write entirely; otherwise the key's previous value, or its absence, is recorded
    // before the write.
    void write(const std::string& clockID, const std::string& key, const std::string& value) override {
        if (duringWrite) duringWrite();
        if (!failure.empty()) return;
        const auto it = values.find(clockID + "." + key);
        before = {clockID + "." + key, it == values.end() ? std::nullopt : std::optional(it->second)};
        MemoryBacking::write(clockID, key, value);
    }
    // A non-empty text reports the write as failed.
    std::string writeFailure() const override { return failure; }
    // Counts calls and puts back the value recorded by the last successful write, erasing the key
    // if it had none, so only one write can be undone.
    void undoLastWrite() override {
        ++undone;
        if (before.second)
            values[before.first] = *before.second;
        else
            values.erase(before.first);
    }

    // Empty means the write succeeds.
    std::string failure;
    std::function<void()> duringWrite;
    // How many times the save asked for an undo; the rollback test expects exactly 1.
    int undone = 0;

private:
    // Full key "clock.key" and its value before the last write.
    std::pair<std::string, std::optional<std::string>> before;
};

// Other clocks' entries that a fennick set must keep and a failed set must leave byte for byte.
const std::string kOtherClocks = R"({"tarrowby":{"block":"1320-360"},"yarrowet":{"cable":"cut"}})";

}  // namespace

// The set returns the backing's failure text as is, the first copy keeps its bytes, the second is
// never created, and no temporary is left behind.
TEST_F(ClockOptionsTest, ABackingThatCannotKeepTheValueLeavesTheFileAsItWas) {
    options.store(kOtherClocks);
    auto backing = std::make_shared<ScriptedBacking>();
    backing->failure = "Could not save screensaver.json: it is locked by another program.";
    ClockOptions::backing = backing;
    const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(saved.failure, backing->failure);
    EXPECT_EQ(bytesOf({first, second}),
              (std::vector<std::optional<std::string>>{kOtherClocks, std::nullopt}));
    EXPECT_EQ(temporariesUnder(options.folder.path()), std::vector<std::string>{});
    // Neither the backing nor the file holds fennick's readout, so the default comes back.
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "time");
}

// Three starting states for the first copy; in each, the second copy's rename fails after the
// first is in place.
TEST_F(ClockOptionsTest, ACopyThatFailsLastBringsBackTheEarlierOneAndTheBacking) {
    const struct {
        const char* name;
        std::optional<std::string> first;  // nothing: no file
    } cases[] = {
        {"a readable first copy", kOtherClocks},
        {"a first copy that could not be read", std::string("[1, 2]")},
        {"no first copy", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both copies' folders go so each case starts from only the first copy it asks for.
        std::filesystem::remove_all(options.folder / "group");
        std::filesystem::remove_all(options.folder / "home");
        if (c.first) options.store(*c.first);
        auto backing = std::make_shared<ScriptedBacking>();
        // A stored "time" makes the backing's undo visible below.
        backing->values["fennick.readout"] = "time";
        // Every copy is ready when the backing writes; a folder turning up then
        // at the second copy fails its rename, after the first is in place.
        backing->duringWrite = [&] { std::filesystem::create_directories(second); };
        ClockOptions::backing = backing;

        // The failure names the second copy with the system's "Is a directory".
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        EXPECT_EQ(saved.failure, "Could not save " + second + ": Is a directory.") << c.name;
        // The first copy has its old bytes back, or is gone again when there was none.
        EXPECT_EQ(kit::readFile(first), c.first) << c.name;
        EXPECT_EQ(kit::fileExists(first), c.first.has_value()) << c.name;
        // A first copy that could not be read is put back at its own path, not left aside.
        EXPECT_FALSE(kit::fileExists(first + ".unreadable")) << c.name << ": put back where it was";
        // The backing write is undone exactly once and holds "time" again.
        EXPECT_EQ(backing->undone, 1) << c.name;
        EXPECT_EQ(backing->values["fennick.readout"], "time") << c.name;
        EXPECT_EQ(temporariesUnder(options.folder.path()), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(ClockOptionsTest, AnOptionsFileThatCannotBeReadIsKeptAsideAndSaid) {
    // Padding of 5 × 1024 × 1024 bytes pushes the file past the 4 MB size the reason names.
    kit::Json big = *kit::parseJson(kOtherClocks);
    big["padding"] = std::string(5 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        // Empty bytes make `make` create a named pipe instead of a file.
        std::string bytes;  // empty: a named pipe
        const char* reason;
    } bad[] = {
        {"a trailing comma", kOtherClocks.substr(0, kOtherClocks.size() - 1) + ",}", "not a JSON object"},
        {"a top-level array", "[" + kOtherClocks + "]", "not a JSON object"},
        {"NUL junk", kOtherClocks + std::string("\0\0\0junk", 7), "not a JSON object"},
        {"a 5 MB file", big.dump(), "larger than 4 MB"},
        {"a named pipe", "", "not a regular file"},
    };
    // The second copy is either readable with other clocks' options, holds the same bad bytes, or
    // is a link to the first.
    enum class Second { readable, alike, linkedToFirst };
    // Creates the parent folders, then a pipe for empty bytes or a file written atomically
    // otherwise.
    const auto make = [&](const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (bytes.empty())
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        else
            ASSERT_TRUE(kit::writeFileAtomically(path, bytes)) << path;
    };
    // A kept pipe must still be a pipe; a kept file must hold exactly the original bytes.
    const auto isKept = [](const std::string& kept, const std::string& bytes) {
        if (bytes.empty()) return std::filesystem::is_fifo(kept);
        std::ifstream file(kept, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) == bytes;
    };
    for (const auto& c : bad)
        for (const Second variant : {Second::readable, Second::alike, Second::linkedToFirst}) {
            const std::string name =
                std::string(c.name) + (variant == Second::readable ? ", the other copy readable"
                                       : variant == Second::alike  ? ", both copies alike"
                                                                   : ", the second linked to it");
            // Both folders are cleared on each of the 15 passes (5 bad kinds × 3 variants).
            std::filesystem::remove_all(options.folder / "group");
            std::filesystem::remove_all(options.folder / "home");
            make(first, c.bytes);
            if (variant == Second::readable) options.store(kOtherClocks, 1);
            if (variant == Second::alike) make(second, c.bytes);
            if (variant == Second::linkedToFirst) {
                std::filesystem::create_directories(std::filesystem::path(second).parent_path());
                std::filesystem::create_symlink(first, second);
            }
            // What the window warns of before the change.
            std::vector<ClockOptionsFileStore::UnreadableCopy> expected{{first, "", false}};
            if (variant == Second::alike) expected.push_back({second, "", false});
            std::vector<ClockOptionsFileStore::UnreadableCopy> found =
                ClockOptions::fileStore().unreadableCopies();
            // Reasons are checked by the expected phrase and then blanked, so the list compare
            // ignores their exact wording.
            for (auto& copy : found) {
                EXPECT_NE(copy.reason.find(c.reason), std::string::npos) << name << ": " << copy.reason;
                copy.reason.clear();
            }
            EXPECT_EQ(found, expected) << name;

            // Opening a pipe to read can block until a writer appears, so the set is timed against
            // the lock wait bound.
            const auto start = std::chrono::steady_clock::now();
            const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            EXPECT_LT(took.count(), 10 * kit::FileLock::defaultWaitSeconds)
                << name << ": never waits on a pipe";
            ASSERT_TRUE(saved.ok()) << name << ": " << saved.failure;

            // Kept, as it was, and said: the other clocks' options are in it.
            EXPECT_TRUE(isKept(first + ".unreadable", c.bytes)) << name;
            // The notice names the copy, says it could not be read, gives the reason and names
            // where it is kept.
            EXPECT_NE(saved.notice.find(first + " could not be read ("), std::string::npos) << saved.notice;
            EXPECT_NE(saved.notice.find(c.reason), std::string::npos) << name << ": " << saved.notice;
            EXPECT_NE(saved.notice.find("it is kept as " + first + ".unreadable."), std::string::npos)
                << saved.notice;
            // A second copy with the same bad bytes is kept aside too; a readable or linked second
            // gets no ".unreadable" entry of its own.
            if (variant == Second::alike) {
                EXPECT_TRUE(isKept(second + ".unreadable", c.bytes)) << name;
                EXPECT_NE(saved.notice.find("it is kept as " + second + ".unreadable."), std::string::npos)
                    << saved.notice;
            } else {
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(second + ".unreadable")))
                    << name;
                EXPECT_EQ(saved.notice.find(second + ".unreadable"), std::string::npos) << saved.notice;
            }
            // The copies hold the change and whatever a copy that could be read held.
            const OptionsTable after = variant == Second::readable
                                           ? OptionsTable{{"fennick", {{"readout", "date"}}},
                                                          {"tarrowby", {{"block", "1320-360"}}},
                                                          {"yarrowet", {{"cable", "cut"}}}}
                                           : OptionsTable{{"fennick", {{"readout", "date"}}}};
            EXPECT_EQ(ClockOptionsFileStore{{first}}.read(), after) << name;
            EXPECT_EQ(ClockOptionsFileStore{{second}}.read(), after) << name;
            // A linked second copy is still a link after the first is replaced.
            if (variant == Second::linkedToFirst) {
                EXPECT_TRUE(std::filesystem::is_symlink(second)) << name;
            }
            // After the save nothing is left to warn about.
            EXPECT_EQ(ClockOptions::fileStore().unreadableCopies(),
                      std::vector<ClockOptionsFileStore::UnreadableCopy>{})
                << name;

            // The next one that cannot be read never replaces the first kept.
            std::filesystem::remove(std::filesystem::path(first));
            make(first, c.bytes);
            ASSERT_TRUE(ClockOptions::set("fennick", "readout", "time").ok()) << name;
            EXPECT_TRUE(isKept(first + ".unreadable", c.bytes)) << name;
            EXPECT_TRUE(isKept(first + ".unreadable-2", c.bytes)) << name;
        }
}

// A folder at the second copy is reported as one, with the third field true, and the set fails
// without writing the first copy or moving the folder.
TEST_F(ClockOptionsTest, AFolderAtACopyIsNeverMovedAndNothingIsWritten) {
    options.store(kOtherClocks);
    std::filesystem::create_directories(second + "/inside");
    EXPECT_EQ(ClockOptions::fileStore().unreadableCopies(),
              (std::vector<ClockOptionsFileStore::UnreadableCopy>{{second, "it is a folder", true}}));
    const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
    EXPECT_EQ(saved.failure, "Could not save " + second + ": Is a directory.");
    EXPECT_EQ(kit::readFile(first), kOtherClocks);
    EXPECT_TRUE(std::filesystem::exists(second + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(second + ".unreadable"));
    EXPECT_EQ(temporariesUnder(options.folder.path()), std::vector<std::string>{});
}

// A dotfiles folder holds the file, or one copy is a link to the other.
TEST(ClockOptionsFileStore, LinkedCopiesStayLinksAndWhatTheyLeadToTakesTheValue) {
    // Each case links one or both copies to a real file elsewhere, absolute or relative; the file
    // may exist beforehand or not.
    const struct {
        const char* name;
        // Each link and what it holds ("@" for the scratch folder).
        std::vector<std::pair<std::string, std::string>> links;
        const char* existing;  // a file there before, with the other clocks' options, or none
    } cases[] = {
        {"the first copy in a dotfiles folder",
         {{"config/tindrel/options.json", "@/dotfiles/options.json"}},
         "dotfiles/options.json"},
        {"the second copy in a dotfiles folder, relatively",
         {{"share/tindrel/options.json", "../../dotfiles/options.json"}},
         "dotfiles/options.json"},
        {"both copies in a dotfiles folder",
         {{"config/tindrel/options.json", "@/dotfiles/options.json"},
          {"share/tindrel/options.json", "@/dotfiles/options.json"}},
         "dotfiles/options.json"},
        {"the second copy linked to the first",
         {{"share/tindrel/options.json", "@/config/tindrel/options.json"}},
         "config/tindrel/options.json"},
        {"the second copy linked to the first, relatively",
         {{"share/tindrel/options.json", "../../config/tindrel/options.json"}},
         "config/tindrel/options.json"},
        {"the first copy linked to the second",
         {{"config/tindrel/options.json", "@/share/tindrel/options.json"}},
         "share/tindrel/options.json"},
        {"the second linked to a first not there yet",
         {{"share/tindrel/options.json", "@/config/tindrel/options.json"}},
         nullptr},
        {"a link to a file not there yet",
         {{"config/tindrel/options.json", "@/dotfiles/options.json"}},
         nullptr},
    };
    // Every folder a link may need exists, so only the file's presence differs between cases.
    for (const auto& c : cases) {
        ScratchOptions options({"config/tindrel/options.json", "share/tindrel/options.json"});
        for (const char* folder : {"config/tindrel", "share/tindrel", "dotfiles"})
            std::filesystem::create_directories(options.folder / folder);
        if (c.existing) {
            ASSERT_TRUE(kit::writeFileAtomically(options.folder / c.existing, kOtherClocks));
        }
        // "@" becomes the scratch folder's absolute path; other texts stay relative so the link
        // keeps its relative form.
        const auto held = [&](const std::string& text) {
            return text.front() == '@' ? options.folder.path() + text.substr(1) : text;
        };
        for (const auto& [link, text] : c.links)
            std::filesystem::create_symlink(held(text), options.folder / link);

        // A linked copy is not an unreadable one, so the save gives no notice.
        const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
        ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.failure;
        EXPECT_EQ(saved.notice, "") << c.name;
        // The save writes through each link to its target: the link stays and still holds the same
        // text.
        for (const auto& [link, text] : c.links) {
            ASSERT_TRUE(std::filesystem::is_symlink(options.folder / link)) << c.name << ": " << link;
            EXPECT_EQ(std::filesystem::read_symlink(options.folder / link), held(text)) << c.name;
        }
        // The other clocks' entries appear only where a file existed before the link was made.
        OptionsTable expected{{"fennick", {{"readout", "date"}}}};
        if (c.existing)
            expected.insert({{"tarrowby", {{"block", "1320-360"}}}, {"yarrowet", {{"cable", "cut"}}}});
        // Both names reach the written file and read the same table.
        for (std::size_t copy = 0; copy < 2; ++copy)
            EXPECT_EQ(ClockOptionsFileStore{{options.file(copy)}}.read(), expected)
                << c.name << ", copy " << copy;
        // No temporaries are left beside the links or their targets.
        EXPECT_EQ(temporariesUnder(options.folder.path()), std::vector<std::string>{}) << c.name;
    }
}

// Every other test replaces the store; these are the places the programs meet.
TEST(ClockOptionsFileStore, ProductionPathsAreTheConfigFolderThenTheUsersDataFolder) {
    // The home folder is taken from the user database, the source the expected second path uses.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    // Neither $HOME nor $XDG_DATA_HOME moves the second copy: the user's home
    // is the user database's, as the screen saver's daemon may set its own.
    ScopedEnv homeVariable("HOME", "/nonexistent-home");
    ScopedEnv dataVariable("XDG_DATA_HOME", "/nonexistent-data");
    {
        // A set XDG_CONFIG_HOME moves only the first copy, to its tindrel folder.
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
                  (std::vector<std::string>{"/somewhere/config/tindrel/options.json",
                                            home + "/.local/share/tindrel/options.json"}));
    }
    // With XDG_CONFIG_HOME unset, the first copy falls back to ".config" under the database's
    // home.
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(ClockOptionsFileStore::productionURLs(),
              (std::vector<std::string>{home + "/.config/tindrel/options.json",
                                        home + "/.local/share/tindrel/options.json"}));
}

// A value with a trailing space, or no value at all, resolves to the default "time".
TEST(ClockOption, ResolveIsExact) {
    EXPECT_EQ(kReadout.resolve(std::string("date")), "date");
    EXPECT_EQ(kReadout.resolve(std::string("date ")), "time");
    EXPECT_EQ(kReadout.resolve(std::nullopt), "time");
}
