#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TemporaryFolder.h"
#include "kit/foundation/Files.h"

namespace kit {
namespace {

using test::TemporaryFolder;
using Names = std::vector<std::string>;

mode_t permissions(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    TemporaryFolder folder;
    const std::string target = folder / "options.json";
    const std::string binary("a\0b\xff", 4);

    ASSERT_TRUE(writeFileAtomically(target, "first"));
    EXPECT_EQ(readFile(target), "first");
    ASSERT_TRUE(writeFileAtomically(target, binary));
    EXPECT_EQ(readFile(target), binary);
    ASSERT_TRUE(writeFileAtomically(target, ""));
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"options.json"});

    // A file the user made private stays private across a rewrite.
    chmod(target.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(target, "again"));
    EXPECT_EQ(permissions(target), 0600u);
}

TEST(Files, AtomicWriteFailsCleanly) {
    TemporaryFolder folder;
    EXPECT_FALSE(writeFileAtomically(folder / "missing/options.json", "x"));
    EXPECT_FALSE(writeFileAtomically("", "x"));
    EXPECT_FALSE(writeFileAtomically(folder / "trailing/", "x"));

    // A folder in the way: the rename fails and the temporary file goes.
    ASSERT_TRUE(createDirectories(folder / "taken"));
    EXPECT_FALSE(writeFileAtomically(folder / "taken", "x"));
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"taken"});
    EXPECT_EQ(TemporaryFolder::list(folder / "taken"), Names{});
}

TEST(Files, AtomicWriteFailsInAReadOnlyFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TemporaryFolder folder;
    const std::string locked = folder / "locked";
    ASSERT_TRUE(createDirectories(locked));
    ASSERT_TRUE(writeFileAtomically(locked + "/file", "old"));
    chmod(locked.c_str(), 0500);
    EXPECT_FALSE(writeFileAtomically(locked + "/file", "new"));
    EXPECT_EQ(readFile(locked + "/file"), "old");
    EXPECT_EQ(TemporaryFolder::list(locked), Names{"file"});
}

TEST(Files, ReadFileReportsWhatCannotBeRead) {
    TemporaryFolder folder;
    EXPECT_FALSE(readFile(folder / "missing"));
    EXPECT_FALSE(readFile(folder.path())) << "a folder is not a file";
    EXPECT_FALSE(fileExists(folder / "missing"));
    EXPECT_FALSE(fileExists(""));
    EXPECT_TRUE(fileExists(folder.path()));
}

TEST(Files, CreateDirectories) {
    TemporaryFolder folder;
    EXPECT_TRUE(createDirectories(folder / "a/b//c/"));
    EXPECT_TRUE(fileExists(folder / "a/b/c"));
    EXPECT_TRUE(createDirectories(folder / "a/b")) << "an existing folder is fine";
    ASSERT_TRUE(writeFileAtomically(folder / "file", "x"));
    EXPECT_FALSE(createDirectories(folder / "file")) << "a file is not a folder";
    EXPECT_FALSE(createDirectories(folder / "file/sub"));
    EXPECT_FALSE(createDirectories(""));
}

}  // namespace
}  // namespace kit
