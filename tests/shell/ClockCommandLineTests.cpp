/*
 * Tests the clock programs' command-line handling. parse accepts only the exact arguments "--help"
 * and "--version", and help wins whenever both appear. Any other argument turns the action to
 * refuse and records the first such argument, wherever it stands. The usage, version and refusal
 * texts are checked too, and a refusal must stay short and printable whatever argument it quotes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ClockCommandLine.h"

namespace tindrel {
namespace {

using Action = ClockCommandLine::Action;

TEST(ClockCommandLine, TakesOnlyHelpAndVersionAndRefusesTheFirstOfAnythingElse) {
    const struct {
        std::vector<std::string> arguments;
        Action action;
        const char* refused;
    } cases[] = {
        // A launch from the desktop's menu passes nothing.
        {{}, Action::run, ""},
        {{"--help"}, Action::help, ""},
        {{"--version"}, Action::version, ""},
        {{"--version", "--help"}, Action::help, ""},
        {{"--help", "--version"}, Action::help, ""},
        // Neither short forms nor GTK's or GApplication's own options.
        {{"-h"}, Action::refuse, "-h"},
        {{"-help"}, Action::refuse, "-help"},
        {{"-v"}, Action::refuse, "-v"},
        {{"--help-all"}, Action::refuse, "--help-all"},
        {{"--gapplication-service"}, Action::refuse, "--gapplication-service"},
        {{"--help=x"}, Action::refuse, "--help=x"},
        {{"--bogus"}, Action::refuse, "--bogus"},
        {{"notes.txt"}, Action::refuse, "notes.txt"},
        {{""}, Action::refuse, ""},
        {{"--"}, Action::refuse, "--"},
        // One argument not understood refuses the rest, wherever it stands.
        {{"--help", "notes.txt"}, Action::refuse, "notes.txt"},
        {{"a", "b"}, Action::refuse, "a"},
    };
    for (const auto& c : cases) {
        // An empty argument list is labelled "(none)", because front() on an empty vector is
        // undefined.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front() + "...";
        const ClockCommandLine line = ClockCommandLine::parse(c.arguments);
        // The empty-string case is refused with an empty refused text, so a refusal is told apart
        // only by the action, not by refused.
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.refused, c.refused) << label;
    }
}

TEST(ClockCommandLine, TheTextsNameTheProgramAndARefusalStaysOnOnePrintableLine) {
    const std::string usage = ClockCommandLine::usage("Skellan", "Skellan");
    // rfind at position 0 checks that the usage starts with this line rather than merely
    // containing it.
    EXPECT_EQ(usage.rfind("usage: Skellan [--help | --version]\n", 0), 0u) << usage;
    for (const char* option : {"--help", "--version"}) EXPECT_NE(usage.find(option), std::string::npos);
    EXPECT_EQ(ClockCommandLine::versionText("Quorlet", "2.3.4"), "Quorlet (tindrel) 2.3.4\n");

    // The refused argument holds a terminal escape, a newline and 500 characters. The refusal must
    // still begin with the program name and a quote, stay under 200 bytes and contain only bytes
    // from 0x20 to 0x7e.
    const std::string refusal = ClockCommandLine::refusal("Quorlet", "\x1b[2J\n" + std::string(500, 'x'));
    EXPECT_EQ(refusal.rfind("Quorlet: \"", 0), 0u) << refusal;
    EXPECT_LT(refusal.size(), 200u) << refusal;
    for (const char ch : refusal) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << int(byte) << " in " << refusal;
    }
}

}  // namespace
}  // namespace tindrel
