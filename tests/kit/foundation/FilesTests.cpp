/*
 * Checks kit's file helpers. writeFileAtomically writes a temporary beside the target and renames
 * it into place. It keeps the target's permissions, follows symlinks to the file they lead to, and
 * removes its own temporaries and those of ended writers. PreparedWrite splits this into
 * preparation at construction and a later commit. readFile returns bytes only for regular files up
 * to kLargestReadableFile, without blocking. followLinks resolves link chains, and
 * createDirectories makes every missing folder in a path. TemporaryFolder::list is compared with
 * sorted name lists.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "kit/foundation/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace kit {
namespace {

using tindrel::testing::ChildProcess;
using tindrel::testing::TemporaryFolder;
using Names = std::vector<std::string>;

// Masks st_mode to the permission bits, including setuid, setgid and sticky. If stat fails, the
// zeroed struct gives 0.
mode_t permissions(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    TemporaryFolder folder;
    const std::string target = folder / "options.json";
    // Built with an explicit length of 4, because the embedded NUL would otherwise end the string.
    // The 0xff byte checks that no text conversion happens.
    const std::string binary("a\0b\xff", 4);

    ASSERT_TRUE(writeFileAtomically(target, "first"));
    EXPECT_EQ(readFile(target), "first");
    ASSERT_TRUE(writeFileAtomically(target, binary));
    EXPECT_EQ(readFile(target), binary);
    ASSERT_TRUE(writeFileAtomically(target, ""));
    EXPECT_EQ(readFile(target), "");
    // Only the target remains after three writes, so every temporary was renamed away.
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"options.json"});

    // A file the user made private stays private across a rewrite.
    chmod(target.c_str(), 0600);
    // After chmod 0600, the rewritten file must keep 0600 rather than take the mode a new file
    // would get.
    ASSERT_TRUE(writeFileAtomically(target, "again"));
    EXPECT_EQ(permissions(target), 0600u);
}

TEST(Files, AtomicWriteFailsCleanly) {
    TemporaryFolder folder;
    // A missing parent folder, an empty path and a path ending in a slash all fail.
    EXPECT_FALSE(writeFileAtomically(folder / "missing/options.json", "x"));
    EXPECT_FALSE(writeFileAtomically("", "x"));
    EXPECT_FALSE(writeFileAtomically(folder / "trailing/", "x"));

    // A folder in the way: the rename fails and the temporary file goes.
    ASSERT_TRUE(createDirectories(folder / "taken"));
    // With a folder at the target name the rename fails. The listings show the temporary was
    // removed and the folder left empty.
    EXPECT_FALSE(writeFileAtomically(folder / "taken", "x"));
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"taken"});
    EXPECT_EQ(TemporaryFolder::list(folder / "taken"), Names{});
}

TEST(Files, AtomicWriteFailsInAReadOnlyFolder) {
    // Root bypasses folder permission bits, so the write would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TemporaryFolder folder;
    const std::string locked = folder / "locked";
    ASSERT_TRUE(createDirectories(locked));
    ASSERT_TRUE(writeFileAtomically(locked + "/file", "old"));
    // Mode 0500 forbids new entries, so no temporary can be made and the old file must survive
    // untouched.
    chmod(locked.c_str(), 0500);
    EXPECT_FALSE(writeFileAtomically(locked + "/file", "new"));
    EXPECT_EQ(readFile(locked + "/file"), "old");
    EXPECT_EQ(TemporaryFolder::list(locked), Names{"file"});
}

TEST(Files, ReadFileReportsWhatCannotBeRead) {
    TemporaryFolder folder;
    EXPECT_FALSE(readFile(folder / "missing"));
    // A folder fails readFile but passes fileExists, which accepts any existing path. An empty
    // path does not exist.
    EXPECT_FALSE(readFile(folder.path())) << "a folder is not a file";
    EXPECT_FALSE(fileExists(folder / "missing"));
    EXPECT_FALSE(fileExists(""));
    EXPECT_TRUE(fileExists(folder.path()));
}

// A pid that no process has: a child that has ended and been reaped.
pid_t endedProcess() {
    // The child exits at once; waiting for it reaps it, so its pid no longer belongs to a running
    // process.
    ChildProcess child = ChildProcess::fork([] { return 0; });
    child.waitForExit(10);
    return child.pid();
}

void makeFile(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    // Sparse: the size without the disk.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

TEST(Files, ReadFileTakesOnlyRegularFilesUpToTheLimitAndNeverWaits) {
    TemporaryFolder folder;
    ASSERT_TRUE(writeFileAtomically(folder / "normal", "{\"a\":1}"));
    // Both files are sparse, so the limit case costs no disk. Exactly kLargestReadableFile bytes
    // are read, and one byte more is refused.
    makeFile(folder / "at-limit", static_cast<off_t>(kLargestReadableFile));
    makeFile(folder / "oversized", static_cast<off_t>(kLargestReadableFile) + 1);
    // A pipe nobody writes to: reading it would wait forever.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    // Endless: reading it would fill memory.
    ASSERT_EQ(symlink("/dev/zero", (folder / "zero").c_str()), 0);
    ASSERT_EQ(symlink((folder / "normal").c_str(), (folder / "link").c_str()), 0);
    ASSERT_TRUE(createDirectories(folder / "folder"));

    // 7 is the length of {"a":1}, and the link counts as the regular file it leads to. The FIFO,
    // /dev/zero, the folder and the missing name give nothing.
    const struct {
        const char* name;
        std::optional<size_t> size;
    } cases[] = {
        {"normal", 7},
        {"link", 7},  // a link to a regular file is that file
        {"at-limit", kLargestReadableFile},
        {"oversized", std::nullopt},
        {"pipe", std::nullopt},
        {"zero", std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each read is timed, so a read that blocks on the FIFO's missing writer shows up as a
        // failure rather than passing unnoticed.
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::string> bytes = readFile(folder / c.name);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(bytes ? std::optional<size_t>(bytes->size()) : std::nullopt, c.size) << c.name;
        // Generous for a busy machine; a wait for a writer would never end.
        EXPECT_LT(seconds, 2.0) << c.name;
    }
    EXPECT_EQ(readFile(folder / "normal"), "{\"a\":1}");
}

TEST(Files, AWriteRemovesTheTemporariesOfItsFileLeftByEndedWriters) {
    TemporaryFolder folder;
    const std::string dead = std::to_string(endedProcess());
    // getppid names the process that started the test, which is still running.
    const std::string alive = std::to_string(getppid());
    // A write to options.json removes only temporaries of that file shaped
    // ".options.json.tmp-<pid>-<n>-<n>" whose pid belongs to an ended process. It leaves live
    // writers' temporaries, other files' temporaries and names of any other shape.
    const Names left = {
        ".options.json.tmp-" + dead + "-0-1",   // a writer killed before its rename: goes
        ".options.json.tmp-" + dead + "-7-99",  // another of the same writer: goes
        ".options.json.tmp-" + alive + "-0-1",  // a write in progress elsewhere: stays
        ".other.json.tmp-" + dead + "-0-1",     // another file's: stays until that file is written
        ".options.json.tmp-x-0-1",              // not a name we make: stays
        ".options.json.tmp-" + dead,            // nor this: stays
    };
    for (const std::string& name : left) ASSERT_TRUE(writeFileAtomically(folder / name, "partial"));

    ASSERT_TRUE(writeFileAtomically(folder / "options.json", "{}"));
    Names kept = {".options.json.tmp-" + dead, ".options.json.tmp-" + alive + "-0-1",
                  ".options.json.tmp-x-0-1", ".other.json.tmp-" + dead + "-0-1", "options.json"};
    // list returns names in sorted order, so the expected list is sorted to match.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(TemporaryFolder::list(folder.path()), kept);
    EXPECT_EQ(readFile(folder / "options.json"), "{}");
}

TEST(Files, AWriteThatFailsHalfwayLeavesNoTemporary) {
    TemporaryFolder folder;
    ASSERT_TRUE(writeFileAtomically(folder / "options.json", "old"));
    // A file size limit makes the write itself fail, after the temporary exists.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Without this, SIGXFSZ would kill the process once the write passes the limit. Ignored, the
    // write returns an error instead.
    const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 16-byte limit is far below the 4096 bytes written, so the write fails once the temporary
    // already exists.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(folder / "options.json", std::string(4096, 'x'));
    // The limit and the signal are restored before any check, so later writes in this process are
    // unaffected.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(folder / "options.json"), "old");
    // The failed write removed its partial temporary.
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"options.json"});
}

// What a folder holds that a write left behind: temporaries of any file.
Names temporariesIn(const std::string& folder) {
    Names found;
    for (const std::string& name : TemporaryFolder::list(folder))
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    return found;
}

std::string linkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t length = readlink(path.c_str(), text.data(), text.size());
    // readlink adds no terminating NUL and returns the length written, or -1, which becomes empty
    // text.
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

TEST(Files, AWriteThroughALinkReplacesWhatItLeadsToAndLeavesTheLink) {
    const struct {
        const char* name;
        // Links made in order (name, what it holds), in the folder "mine";
        // the first is written.
        std::vector<std::pair<std::string, std::string>> links;
        const char* target;  // where the bytes land, relative to the scratch folder
        bool targetExists;
    } cases[] = {
        {"an absolute link", {{"options.json", "@/dotfiles/options.json"}}, "dotfiles/options.json", true},
        {"a relative link", {{"options.json", "../dotfiles/options.json"}}, "dotfiles/options.json", true},
        {"a chain of links",
         {{"options.json", "second.json"}, {"second.json", "../dotfiles/options.json"}},
         "dotfiles/options.json",
         true},
        {"a link to a file not there yet",
         {{"options.json", "../dotfiles/new.json"}},
         "dotfiles/new.json",
         false},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        ASSERT_TRUE(createDirectories(folder / "mine"));
        ASSERT_TRUE(createDirectories(folder / "dotfiles"));
        if (c.targetExists) {
            ASSERT_TRUE(writeFileAtomically(folder / c.target, "old"));
            chmod((folder / c.target).c_str(), 0600);
        }
        for (const auto& [name, text] : c.links) {
            // A leading '@' marks a link text to be made absolute by prefixing the scratch folder,
            // whose path is known only at run time. For example, "@/dotfiles/options.json" becomes
            // the folder's path followed by /dotfiles/options.json.
            const std::string held = text.front() == '@' ? folder.path() + text.substr(1) : text;
            ASSERT_EQ(symlink(held.c_str(), (folder / ("mine/" + name)).c_str()), 0) << c.name;
        }
        const std::string written = folder / ("mine/" + c.links.front().first);
        // followLinks resolves the whole chain, even to a file that does not exist yet.
        EXPECT_EQ(followLinks(written), folder / c.target) << c.name;

        ASSERT_TRUE(writeFileAtomically(written, "new")) << c.name;
        // Each link must still be a symlink with unchanged text, so the rename went to the final
        // target rather than over a link.
        for (const auto& [name, text] : c.links) {
            const std::string link = folder / ("mine/" + name);
            struct stat st {};
            ASSERT_EQ(lstat(link.c_str(), &st), 0) << c.name;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": " << name << " is still a link";
            EXPECT_EQ(linkText(link), text.front() == '@' ? folder.path() + text.substr(1) : text) << c.name;
        }
        EXPECT_EQ(readFile(folder / c.target), "new") << c.name;
        if (c.targetExists) {
            EXPECT_EQ(permissions(folder / c.target), 0600u) << c.name;
        }
        // No temporary may remain beside the link or beside the target.
        EXPECT_EQ(temporariesIn(folder / "mine"), Names{}) << c.name;
        EXPECT_EQ(temporariesIn(folder / "dotfiles"), Names{}) << c.name;
    }
}

TEST(Files, LinksThatLeadInACircleAreNotWritten) {
    TemporaryFolder folder;
    ASSERT_EQ(symlink("b", (folder / "a").c_str()), 0);
    ASSERT_EQ(symlink("a", (folder / "b").c_str()), 0);
    // A cycle makes followLinks return nothing. The write then fails, reporting ELOOP through the
    // optional error pointer, and creates nothing.
    EXPECT_EQ(followLinks(folder / "a"), std::nullopt);
    int error = 0;
    EXPECT_FALSE(writeFileAtomically(folder / "a", "x", &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(linkText(folder / "a"), "b") << "the links stay as they were";
    EXPECT_EQ(TemporaryFolder::list(folder.path()), (Names{"a", "b"}));
    // A name that is not a link resolves to itself, even when it does not exist.
    EXPECT_EQ(followLinks(folder / "plain"), folder / "plain") << "no link: the name itself";
}

TEST(Files, APreparedWriteChangesNothingUntilItIsCommitted) {
    TemporaryFolder folder;
    const std::string target = folder / "options.json";
    ASSERT_TRUE(writeFileAtomically(target, "old"));
    {
        PreparedWrite write(target, "dropped");
        ASSERT_TRUE(write.isReady());
        // The temporary exists from construction, yet the target keeps its old content until
        // commit.
        EXPECT_EQ(readFile(target), "old");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"options.json"}) << "the temporary went with it";

    PreparedWrite write(target, "kept");
    PreparedWrite moved(std::move(write));
    // Moving transfers the pending temporary, so the moved-from write has nothing to commit.
    EXPECT_FALSE(write.commit()) << "moved from: nothing to put in place";
    EXPECT_TRUE(moved.commit());
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_EQ(TemporaryFolder::list(folder.path()), Names{"options.json"});

    const PreparedWrite nowhere(folder / "missing/options.json", "x");
    EXPECT_FALSE(nowhere.isReady());
    // Preparation fails at once when the parent folder is missing, and keeps the errno.
    EXPECT_EQ(nowhere.error(), ENOENT);
}

TEST(Files, CreateDirectories) {
    TemporaryFolder folder;
    // Doubled and trailing slashes are accepted.
    EXPECT_TRUE(createDirectories(folder / "a/b//c/"));
    EXPECT_TRUE(fileExists(folder / "a/b/c"));
    EXPECT_TRUE(createDirectories(folder / "a/b")) << "an existing folder is fine";
    ASSERT_TRUE(writeFileAtomically(folder / "file", "x"));
    EXPECT_FALSE(createDirectories(folder / "file")) << "a file is not a folder";
    // A regular file in the path blocks creation of anything below it.
    EXPECT_FALSE(createDirectories(folder / "file/sub"));
    EXPECT_FALSE(createDirectories(""));
}

}  // namespace
}  // namespace kit
