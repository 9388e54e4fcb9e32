// What every single-clock program does with arguments, as a user typing them
// meets it. No display is given: --help, --version and a refusal need none,
// and a program that started its clock instead would fail to open one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"

namespace tindrel {
namespace {

using testing::ChildProcess;

// Every program in this list is run with every row of the test below.
const char* const kPrograms[] = {AMBERTOLL_PROGRAM, PALLOWIN_PROGRAM, QUORLET_PROGRAM, TARROWBY_PROGRAM,
                                 SKELLAN_PROGRAM};

// Returns the text after the last '/'. With no '/', rfind returns npos and npos + 1 wraps to 0, so
// the whole path comes back.
std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Returns the text up to the first newline. With none, find returns npos and substr keeps all of
// the text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(ClockAppArguments, HelpAndVersionPrintAndSucceedAndAnythingElseIsRefusedWithStatus2) {
    for (const char* path : kPrograms) {
        const std::string program = baseName(path);
        // The expected lines are built from each program's base name, so a program at "/x/quorlet"
        // must print "usage: quorlet [--help | --version]". Every refusal must name both the
        // program and the argument in quotes.
        const struct {
            const char* argument;
            int status;
            std::string firstLine;
        } cases[] = {
            {"--help", 0, "usage: " + program + " [--help | --version]"},
            {"--version", 0, program + " (tindrel) " + TINDREL_VERSION},
            {"-h", 2,
             program + ": \"-h\" is not understood; " + program +
                 " takes no arguments but --help and --version"},
            {"--bogus", 2,
             program + ": \"--bogus\" is not understood; " + program +
                 " takes no arguments but --help and --version"},
            {"notes.txt", 2,
             program + ": \"notes.txt\" is not understood; " + program +
                 " takes no arguments but --help and --version"},
        };
        for (const auto& c : cases) {
            const std::string label = program + " " + c.argument;
            ChildProcess run({path, c.argument},
                             {.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                              .output = ChildProcess::Output::all});
            // A program that ignored its argument and kept running is cut off after 30 seconds.
            // The ASSERT then ends the whole test, so the programs and rows after it are skipped.
            const std::optional<int> status = run.waitForExit(30);
            ASSERT_TRUE(status.has_value()) << label << ": still running";
            EXPECT_EQ(*status, c.status) << label;
            const std::string said = run.output();
            EXPECT_EQ(firstLine(said), c.firstLine) << label << ":\n" << said;
            if (c.status != 0) {
                // The first newline must be the last character, so a refusal is expected to be
                // exactly one line.
                EXPECT_EQ(said.find('\n'), said.size() - 1) << label << ": one line";
            }
        }
    }
}

}  // namespace
}  // namespace tindrel
