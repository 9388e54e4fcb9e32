/*
 * Finds and starts the separate settings program. candidates lists where it may sit, judged from
 * the saver's own absolute path; exec tries each existing one in order with execv, passing the
 * saver's arguments less the settings flags; describe turns what exec returns into one message for
 * the user.
 */
#include "screensaver/SettingsLauncher.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/foundation/Messages.h"
#include "kit/foundation/Paths.h"

namespace tindrel {

bool SettingsLauncher::asksForSettings(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), isSettingsFlag);
}

std::vector<std::string> SettingsLauncher::candidates(const std::string& saverPath,
                                                      const std::string& installDir) {
    // A relative or empty path gives no candidates, which describe reports as an unknown location.
    if (saverPath.empty() || saverPath.front() != '/') return {};
    const std::string folder = kit::parentFolder(saverPath);
    std::vector<std::string> found;
    if (!installDir.empty()) {
        // <prefix>/bin/tindrel -> <prefix>/<installDir>/tindrel-settings
        const std::string prefix = kit::parentFolder(folder);
        const std::string dir =
            installDir.front() == '/' ? installDir : (prefix == "/" ? "" : prefix) + "/" + installDir;
        found.push_back(dir + "/" + programName);
    }
    // The build tree keeps both programs in one folder.
    found.push_back((folder == "/" ? "" : folder) + "/" + programName);
    return found;
}

SettingsLauncher::Failure SettingsLauncher::exec(const std::vector<std::string>& arguments) {
    Failure failure;
    failure.candidates = candidates(kit::executablePath(), TINDREL_SETTINGS_INSTALL_DIR);
    for (const std::string& path : failure.candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        // argv[0] is the program's path; the casts only meet execv's signature, and the strings
        // outlive the call.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments)
            if (!isSettingsFlag(argument)) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execv returns only on failure; the path and errno are kept and the next candidate is
        // tried, so the last failure is the one reported.
        execv(path.c_str(), argv.data());
        failure.path = path;
        failure.error = errno;
    }
    return failure;
}

std::string SettingsLauncher::describe(const Failure& failure) {
    if (!failure.path.empty())
        return "cannot start the settings program " + kit::quotedForMessage(failure.path) + ": " +
               std::strerror(failure.error);
    std::string message = std::string("cannot find the settings program ") + programName;
    // Only a saver that cannot tell where it is itself looks nowhere.
    if (failure.candidates.empty()) return message + ": the location of tindrel itself is unknown";
    message += " in ";
    for (std::size_t i = 0; i < failure.candidates.size(); ++i) {
        // Joins three folders as "a, b or c".
        if (i > 0) message += i + 1 == failure.candidates.size() ? " or " : ", ";
        message += kit::quotedForMessage(kit::parentFolder(failure.candidates[i]));
    }
    return message;
}

}  // namespace tindrel
