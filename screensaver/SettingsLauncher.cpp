#include "screensaver/SettingsLauncher.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kit/foundation/Paths.h"

namespace tindrel {

bool SettingsLauncher::asksForSettings(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), isSettingsFlag);
}

std::vector<std::string> SettingsLauncher::candidates(const std::string& saverPath,
                                                      const std::string& installDir) {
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
    for (const std::string& path : candidates(kit::executablePath(), TINDREL_SETTINGS_INSTALL_DIR)) {
        if (access(path.c_str(), F_OK) != 0) continue;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments)
            if (!isSettingsFlag(argument)) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        failure = {path, errno};
    }
    return failure;
}

}  // namespace tindrel
