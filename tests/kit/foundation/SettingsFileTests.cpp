/*
 * Checks readSettingsFile and keepAside against files in a temporary folder. The first test builds
 * a different thing at one path for each case, reads it, and checks three results together:
 * whether an object came back, whether a reason for failing came back containing an expected
 * phrase, and whether the path was a folder. Each read must also finish within two seconds. The
 * second test checks that keepAside moves a file to the name keptAsideName predicts, adds a number
 * rather than overwriting, moves a link's target beside that target, and refuses a folder with
 * EISDIR.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "kit/foundation/Files.h"
#include "kit/foundation/SettingsFile.h"
#include "tests/support/TemporaryFolder.h"

namespace kit {
namespace {

using tindrel::testing::TemporaryFolder;
using Names = std::vector<std::string>;

// A valid object that the broken cases are built from, so each case differs from a readable file
// in one way only.
const std::string kOptions = R"({"tarrowby":{"block":"1320-360"},"yarrowet":{"cable":"cut"}})";

TEST(SettingsFile, AReadTellsAnObjectFromNothingFromWhatCannotBeTakenIn) {
    TemporaryFolder folder;
    const std::string file = folder / "options.json";
    Json big = *parseJson(kOptions);
    // Still valid JSON, but its dump passes 5 MiB, so only the size limit can reject it.
    big["padding"] = std::string(5 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        std::function<void()> make;
        bool object;
        const char* unreadable;  // a part of the reason, or nothing
        bool isFolder;
    } cases[] = {
        {"missing", [] {}, false, nullptr, false},
        {"empty", [&] { ASSERT_TRUE(writeFileAtomically(file, "")); }, false, nullptr, false},
        {"an object", [&] { ASSERT_TRUE(writeFileAtomically(file, kOptions)); }, true, nullptr, false},
        {"a trailing comma",
         [&] { ASSERT_TRUE(writeFileAtomically(file, kOptions.substr(0, kOptions.size() - 1) + ",}")); },
         false, "not a JSON object", false},
        {"a top-level array", [&] { ASSERT_TRUE(writeFileAtomically(file, "[" + kOptions + "]")); }, false,
         "not a JSON object", false},
        {"NUL junk", [&] { ASSERT_TRUE(writeFileAtomically(file, kOptions + std::string("\0\0junk", 6))); },
         false, "not a JSON object", false},
        {"5 MB", [&] { ASSERT_TRUE(writeFileAtomically(file, big.dump())); }, false, "larger than 4 MB",
         false},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, false, "not a regular file",
         false},
        {"a folder", [&] { ASSERT_TRUE(createDirectories(file)); }, false, "it is a folder", true},
        {"a link to an object",
         [&] {
             ASSERT_TRUE(writeFileAtomically(folder / "elsewhere.json", kOptions));
             // The relative target resolves against the link's folder, so the link reaches
             // elsewhere.json beside it.
             ASSERT_EQ(symlink("elsewhere.json", file.c_str()), 0);
         },
         true, nullptr, false},
    };
    for (const auto& c : cases) {
        // Clears whatever the last case left, since mkfifo, symlink and the writes would otherwise
        // meet an existing file, pipe, link or folder at this path.
        std::filesystem::remove_all(file);
        c.make();
        const auto start = std::chrono::steady_clock::now();
        const SettingsFileContents contents = readSettingsFile(file);
        // Generous for a busy machine; a pipe waited on would never answer.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0)
            << c.name;
        EXPECT_EQ(contents.object.has_value(), c.object) << c.name;
        if (c.object) {
            EXPECT_EQ(*contents.object, *parseJson(kOptions)) << c.name;
        }
        // An assertion rather than an expectation, because the next lines dereference the reason.
        ASSERT_EQ(contents.unreadable.has_value(), c.unreadable != nullptr) << c.name;
        if (c.unreadable) {
            EXPECT_NE(contents.unreadable->find(c.unreadable), std::string::npos) << *contents.unreadable;
        }
        EXPECT_EQ(contents.isFolder, c.isFolder) << c.name;
    }
}

TEST(SettingsFile, KeptAsideNeverOverAnythingAndThroughALinkBesideWhatItLeadsTo) {
    TemporaryFolder folder;
    const std::string file = folder / "options.json";
    ASSERT_TRUE(writeFileAtomically(file, "[1]"));
    EXPECT_EQ(keptAsideName(file), file + ".unreadable");
    EXPECT_EQ(keepAside(file), file + ".unreadable");
    ASSERT_TRUE(writeFileAtomically(file, "[2]"));
    // The plain name is now taken, so the next one gets the suffix -2 and the first kept file
    // stays as it was.
    EXPECT_EQ(keptAsideName(file), file + ".unreadable-2");
    EXPECT_EQ(keepAside(file), file + ".unreadable-2");
    EXPECT_EQ(readFile(file + ".unreadable"), "[1]");
    EXPECT_EQ(readFile(file + ".unreadable-2"), "[2]");
    EXPECT_FALSE(fileExists(file));

    // The link stays, to be written through; what it led to is kept in its own folder.
    ASSERT_TRUE(createDirectories(folder / "dotfiles"));
    ASSERT_TRUE(writeFileAtomically(folder / "dotfiles/options.json", "[3]"));
    const std::string link = folder / "linked.json";
    ASSERT_EQ(symlink("dotfiles/options.json", link.c_str()), 0);
    EXPECT_EQ(keptAsideName(link), folder / "dotfiles/options.json.unreadable");
    EXPECT_EQ(keepAside(link), folder / "dotfiles/options.json.unreadable");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(folder / "dotfiles/options.json.unreadable"), "[3]");

    // A folder is the user's to move.
    ASSERT_TRUE(createDirectories(folder / "folder.json/inside"));
    int error = 0;
    // keepAside reports failure as nullopt and leaves the errno value in its optional
    // out-parameter.
    EXPECT_EQ(keepAside(folder / "folder.json", &error), std::nullopt);
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(fileExists(folder / "folder.json/inside"));
    EXPECT_FALSE(fileExists(folder / "folder.json.unreadable"));
}

}  // namespace
}  // namespace kit
