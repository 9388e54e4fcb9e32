/*
 * Finds places on disk: the user's home from the password database, with $HOME and then "/" as
 * fallbacks, the XDG folders built on that home, the running executable through /proc/self/exe,
 * and the resource folder. The resource folder comes from walking up from the executable to likely
 * install prefixes, else the source tree's resources; a test override, guarded by a mutex, wins on
 * every call. resourcePath joins a checked relative path onto that folder and returns it only when
 * something exists there.
 */
#include "kit/foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kit {

namespace {

std::string passwdHome() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no set limit, and 1024 bytes is the first guess then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small: it doubles (1024, 2048, … 1048576), and once it
        // reaches 1 MiB a further ERANGE ends the lookup with an empty result.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
        return found->pw_dir;
    }
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dirName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string installedResourceFolder() {
    const std::string executable = executablePath();
    return executable.empty() ? std::string() : installedResourceFolderFor(executable);
}

// A relative path that stays inside its folder: not absolute, no "..".
bool staysInside(const std::string& relative) {
    // Splits on '/' and rejects only a part that is exactly "..": "fonts/../x" fails, while
    // "a..b", "./x" and "a/" pass.
    if (relative.empty() || relative.front() == '/') return false;
    // An embedded null is refused, since the C string handed to stat would end there.
    if (relative.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::mutex resourceMutex;
std::string resourceOverride;

}  // namespace

std::string realHomeDirectory() {
    std::string home = passwdHome();
    if (!home.empty()) return home;
    const char* env = std::getenv("HOME");
    if (env != nullptr && env[0] != '\0') return env;
    return "/";
}

namespace {

// The XDG rules ignore a relative value.
std::string xdgFolder(const char* variable, const char* underHome) {
    const char* env = std::getenv(variable);
    if (env != nullptr && env[0] == '/') return env;
    std::string home = realHomeDirectory();
    // home is never empty here, because realHomeDirectory falls back to "/", so back() is valid; a
    // home of "/" gives "/.config".
    if (home.back() != '/') home += '/';
    return home + underHome;
}

}  // namespace

std::string xdgConfigHome() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string xdgDataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string executablePath() {
    char exe[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length; -1 or
    // 0 gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return length > 0 ? std::string(exe, static_cast<size_t>(length)) : std::string();
}

std::string installedFolderFor(const std::string& executable, const std::string& folder) {
    if (folder.empty()) return {};
    if (folder.front() == '/') return isFolder(folder) ? folder : std::string();
    // The programs sit in <prefix>/bin, and the settings program one level
    // deeper in <prefix>/libexec/tindrel.
    const std::string programFolder = dirName(executable);
    // For "/usr/bin/tindrel" the candidates are "/usr/<folder>" then "/<folder>"; for
    // "/usr/libexec/tindrel/x" they are "/usr/libexec/<folder>" then "/usr/<folder>".
    for (const std::string& prefix : {dirName(programFolder), dirName(dirName(programFolder))}) {
        const std::string candidate = (prefix == "/" ? "" : prefix) + "/" + folder;
        if (isFolder(candidate)) return candidate;
    }
    return {};
}

std::string installedResourceFolderFor(const std::string& executable) {
    return installedFolderFor(executable, TINDREL_RESOURCE_INSTALL_DIR);
}

std::string resourceDirectory() {
    {
        std::lock_guard lock(resourceMutex);
        if (!resourceOverride.empty()) return resourceOverride;
    }
    // The executable does not move while it runs.
    static const std::string folder = [] {
        std::string installed = installedResourceFolder();
        return installed.empty() ? std::string(TINDREL_SOURCE_RESOURCE_DIR) : installed;
    }();
    return folder;
}

void setResourceDirectoryOverride(const std::string& folder) {
    std::lock_guard lock(resourceMutex);
    resourceOverride = folder;
}

std::optional<std::string> resourcePath(const std::string& relative) {
    if (!staysInside(relative)) return std::nullopt;
    std::string path = resourceDirectory();
    if (path.empty()) return std::nullopt;
    if (path.back() != '/') path += '/';
    path += relative;
    struct stat st {};
    // Any kind of entry counts as present, a folder included.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return path;
}

std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace kit
