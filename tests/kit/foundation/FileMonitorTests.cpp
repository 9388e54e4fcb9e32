#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/FileMonitor.h"
#include "kit/foundation/Files.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Wait.h"

namespace kit {
namespace {

using tindrel::testing::runLoopUntil;
using tindrel::testing::TemporaryFolder;

TEST(FileMonitor, ReportsCreationReplacementAndRemovalOnTheMainLoop) {
    TemporaryFolder folder;
    const std::string file = folder / "watched.json";
    int reports = 0;
    FileMonitor monitor(file, [&] { ++reports; });
    ASSERT_TRUE(monitor.isWatching());

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"created", [&] { ASSERT_TRUE(writeFileAtomically(file, "1")); }},
        {"replaced by a rename", [&] { ASSERT_TRUE(writeFileAtomically(file, "2")); }},
        {"written in place",
         [&] {
             FILE* f = fopen(file.c_str(), "w");
             ASSERT_NE(f, nullptr);
             fputs("3", f);
             fclose(f);
         }},
        {"removed", [&] { ASSERT_EQ(unlink(file.c_str()), 0); }},
    };
    for (const Step& step : steps) {
        const int before = reports;
        step.act();
        EXPECT_EQ(reports, before) << "never reported inline";
        EXPECT_TRUE(runLoopUntil([&] { return reports > before; })) << step.what;
    }

    // A file beside it is someone else's business.
    const int before = reports;
    ASSERT_TRUE(writeFileAtomically(folder / "other.json", "x"));
    ASSERT_TRUE(writeFileAtomically(file, "4"));
    ASSERT_TRUE(runLoopUntil([&] { return reports > before; }));
    ASSERT_TRUE(writeFileAtomically(folder / "other.json", "y"));
    const int settled = reports;
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(reports, settled);
}

TEST(FileMonitor, ACallbackMayDestroyItsMonitorAndADestroyedOneIsSilent) {
    TemporaryFolder folder;
    const std::string file = folder / "watched.json";
    int reports = 0;
    std::optional<FileMonitor> monitor;
    monitor.emplace(file, [&] {
        ++reports;
        monitor.reset();
    });
    ASSERT_TRUE(writeFileAtomically(file, "1"));
    ASSERT_TRUE(runLoopUntil([&] { return reports > 0; }));
    EXPECT_FALSE(monitor);

    int late = 0;
    auto gone = std::make_unique<FileMonitor>(file, [&] { ++late; });
    ASSERT_TRUE(writeFileAtomically(file, "2"));
    gone.reset();
    runLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace kit
