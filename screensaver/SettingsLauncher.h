// How `tindrel -settings` reaches the settings program: a separate executable,
// the only one of the two that loads GTK, installed in the prefix's libexec
// folder or, in the build tree, beside the saver. It is found from the
// saver's own location, never through PATH or a shell.
#pragma once

#include <string>
#include <vector>

namespace tindrel {

struct SettingsLauncher {
    SettingsLauncher() = delete;

    static constexpr const char* programName = "tindrel-settings";

    static bool isSettingsFlag(const std::string& argument) {
        return argument == "-settings" || argument == "--settings";
    }
    static bool asksForSettings(const std::vector<std::string>& arguments);

    // Where to look, in order, for the settings program of a saver whose
    // executable is `saverPath` (absolute) when it installs the program in
    // `installDir`, relative to the prefix unless absolute.
    static std::vector<std::string> candidates(const std::string& saverPath, const std::string& installDir);

    // Why the settings program could not be started: the path tried last and
    // execv's errno, or no path when none of the candidates exists; and the
    // candidates looked at.
    struct Failure {
        std::string path;
        int error = 0;
        std::vector<std::string> candidates;
    };
    // Replaces this process with the settings program, given `arguments`
    // (the saver's, less the settings flags). Returns only when it cannot.
    static Failure exec(const std::vector<std::string>& arguments);

    // The failure in one line for the user: the folders looked in when the
    // program was in none of them, else the program that would not start.
    static std::string describe(const Failure& failure);
};

}  // namespace tindrel
