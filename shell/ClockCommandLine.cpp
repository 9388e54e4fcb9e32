/*
 * Turns the program's arguments into a single action and builds the three texts the program
 * prints: the usage for --help, the version line, and the refusal for an unknown argument.
 */
#include "shell/ClockCommandLine.h"

#include "kit/foundation/Messages.h"

namespace tindrel {

ClockCommandLine ClockCommandLine::parse(const std::vector<std::string>& arguments) {
    ClockCommandLine line;
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            line.action = Action::help;
        } else if (argument == "--version") {
            // An earlier --help is kept, and a later --help overwrites version, so either order
            // gives help.
            if (line.action != Action::help) line.action = Action::version;
        } else {
            // The first unknown argument stops the scan, so later ones are never examined:
            // {"--help", "x"} gives refuse with refused set to "x".
            line.action = Action::refuse;
            line.refused = argument;
            return line;
        }
    }
    // An empty list leaves the default run action.
    return line;
}

std::string ClockCommandLine::usage(const std::string& program, const std::string& clockName) {
    return "usage: " + program + " [--help | --version]\n" + "Shows the " + clockName +
           " clock full screen, in a window of its own.\n"
           "Started again, it brings that window forward.\n"
           "F11 turns full screen on and off; Ctrl+Q quits.\n"
           "  --help     print this summary and exit\n"
           "  --version  print the version and exit\n";
}

std::string ClockCommandLine::versionText(const std::string& program, const std::string& version) {
    return program + " (tindrel) " + version + "\n";
}

std::string ClockCommandLine::refusal(const std::string& program, const std::string& argument) {
    return program + ": " + kit::quotedForMessage(argument) + " is not understood; " + program +
           " takes no arguments but --help and --version";
}

}  // namespace tindrel
