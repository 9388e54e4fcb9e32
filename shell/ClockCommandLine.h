// What a single-clock program makes of its arguments. It takes none but
// --help and --version, which print and end it; anything else, a file
// name included, is refused rather than ignored.
#pragma once

#include <string>
#include <vector>

namespace tindrel {

struct ClockCommandLine {
    enum class Action { run, help, version, refuse };
    static constexpr int refusedStatus = 2;

    Action action = Action::run;
    // The first argument not understood, when refused.
    std::string refused;

    // `arguments` without the program's name. One argument not understood
    // refuses them all; otherwise --help wins over --version.
    static ClockCommandLine parse(const std::vector<std::string>& arguments);

    // What --help prints for `program`, which shows the clock `clockName`.
    static std::string usage(const std::string& program, const std::string& clockName);
    // What --version prints: the program's name and the project's version.
    static std::string versionText(const std::string& program, const std::string& version);
    // The line said for an argument not understood, without the ending newline.
    static std::string refusal(const std::string& program, const std::string& argument);
};

}  // namespace tindrel
