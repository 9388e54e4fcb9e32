/*
 * Checks kit::Defaults, a key–value store backed by a JSON file. Values are read from the file,
 * set in memory, written back by synchronize() and re-read by reload(). Named suites map to files
 * under XDG_CONFIG_HOME, and one store per name is shared across the process. hadOutsideChanges()
 * reports, and clears, whether the last reload or save took in values another store had saved.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/foundation/Defaults.h"
#include "kit/foundation/Files.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"

namespace kit {
namespace {

using tindrel::testing::ScopedEnv;
using tindrel::testing::TemporaryFolder;

TEST(Defaults, BooleansReadAsTheFileHoldsThem) {
    struct Case {
        const char* json;
        bool expected;
    };
    // A number is true when nonzero. A string is true only when it reads as yes or true in any
    // case, or as a nonzero number, so "y" and " yes" are false. Null, arrays and objects are
    // false.
    const Case cases[] = {
        {"true", true},     {"false", false},  {"1", true},
        {"0", false},       {"-3", true},      {"0.5", true},
        {"0.0", false},     {"\"yes\"", true}, {"\"YES\"", true},
        {"\"True\"", true}, {"\"1\"", true},   {"\"+2\"", true},
        {"\"0\"", false},   {"\"no\"", false}, {"\"false\"", false},
        {"\"\"", false},    {"\"y\"", false},  {"\" yes\"", false},
        {"null", false},    {"[true]", false}, {"{\"a\": true}", false},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        // Each case rewrites the same file and opens a fresh Defaults, so no value carries over
        // from the previous case.
        ASSERT_TRUE(writeFileAtomically(folder / "defaults.json", std::string("{\"flag\": ") + c.json + "}"));
        EXPECT_EQ(Defaults(folder / "defaults.json").boolean("flag"), c.expected) << c.json;
    }
    EXPECT_FALSE(Defaults(folder / "defaults.json").boolean("missing"));

    Defaults defaults(folder / "saved.json");
    defaults.setBoolean("flag", true);
    ASSERT_TRUE(defaults.synchronize());
    // synchronize writes JSON indented by two spaces, with a trailing newline.
    EXPECT_EQ(*readFile(folder / "saved.json"), "{\n  \"flag\": true\n}\n");
    EXPECT_TRUE(Defaults(folder / "saved.json").boolean("flag"));
}

TEST(Defaults, ASuiteIsOneStorePerNameInTheConfigFolder) {
    TemporaryFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder.path());
    // The suite's file is name.json in a tindrel folder under XDG_CONFIG_HOME.
    EXPECT_EQ(Defaults::fileForSuite("a-suite"), folder.path() + "/tindrel/a-suite.json");
    const std::shared_ptr<Defaults> suite = Defaults::suite("a-suite");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->path(), folder.path() + "/tindrel/a-suite.json");
    EXPECT_EQ(Defaults::suite("a-suite"), suite) << "every reader of the process shares the store";
    EXPECT_NE(Defaults::suite("another-suite"), suite);
    // Names that are empty, dot, dot-dot, contain a slash or are absolute get no file and no
    // store.
    for (const char* bad : {"", ".", "..", "a/b", "/abs"}) {
        EXPECT_EQ(Defaults::fileForSuite(bad), std::nullopt) << bad;
        EXPECT_EQ(Defaults::suite(bad), nullptr) << bad;
    }
}

TEST(Defaults, OutsideChangesAreWhatOthersSavedSinceTheLastView) {
    TemporaryFolder folder;
    const std::string file = folder / "shared.json";
    Defaults mine(file), theirs(file);
    theirs.setString("a", "1");
    ASSERT_TRUE(theirs.synchronize());

    mine.reload();
    EXPECT_FALSE(mine.hadOutsideChanges()) << "the first read has no earlier view to differ from";
    EXPECT_EQ(mine.string("a"), "1");

    mine.setString("b", "2");
    ASSERT_TRUE(mine.synchronize());
    mine.reload();
    EXPECT_FALSE(mine.hadOutsideChanges()) << "a store's own save is no outside change";

    theirs.setString("a", "3");
    ASSERT_TRUE(theirs.synchronize());
    // Saving from theirs first merges the file, picking up "b" from mine, and that counts as an
    // outside change.
    EXPECT_TRUE(theirs.hadOutsideChanges()) << "its save took in b, which the other store saved";
    mine.reload();
    EXPECT_TRUE(mine.hadOutsideChanges());
    EXPECT_FALSE(mine.hadOutsideChanges()) << "asking clears it";
    EXPECT_EQ(mine.string("a"), "3");

    // Taken in while saving: the merge still reports what came from outside.
    theirs.removeObject("b");
    ASSERT_TRUE(theirs.synchronize());
    mine.setString("c", "4");
    ASSERT_TRUE(mine.synchronize());
    EXPECT_TRUE(mine.hadOutsideChanges());
    EXPECT_EQ(mine.string("b"), std::nullopt);
    EXPECT_EQ(Defaults(file).string("c"), "4");

    // An unsaved change stays laid over a reload.
    mine.setString("a", "mine");
    theirs.setString("a", "theirs");
    ASSERT_TRUE(theirs.synchronize());
    mine.reload();
    EXPECT_EQ(mine.string("a"), "mine");
    EXPECT_TRUE(mine.hadOutsideChanges());
}

}  // namespace
}  // namespace kit
