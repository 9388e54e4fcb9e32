/*
 * Makes a uniquely named folder with mkdtemp under the system's temporary folder, or /tmp when
 * none is found, and on destruction removes it depth first, only in the process that made it.
 * removeTree stats with lstat, so a symbolic link inside is unlinked, never followed.
 */
#include "tests/support/TemporaryFolder.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tindrel::testing {

namespace {

void removeTree(const std::string& path) {
    struct stat st {};
    // A path already gone is left as it is.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // A folder a test took the permissions from still gives up its contents.
        chmod(path.c_str(), 0700);
        // Children go first: rmdir only removes an empty folder.
        for (const std::string& name : TemporaryFolder::list(path)) removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder() : owner_(getpid()) {
    std::error_code unusable;
    std::filesystem::path parent = std::filesystem::temp_directory_path(unusable);
    if (unusable) parent = "/tmp";
    std::string pattern = (parent / "tindrel-test-XXXXXX").string();
    // On failure path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty() && getpid() == owner_) removeTree(path_);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& text) const {
    const std::string file = *this / name;
    std::error_code unmade;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), unmade);
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::vector<std::string> TemporaryFolder::list(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // Sorted, as readdir returns names in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tindrel::testing
