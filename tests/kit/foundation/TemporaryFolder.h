// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kit::test {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = "/tmp/kit-foundation-XXXXXX";
        // mkdtemp fills in the X's in place. On failure path_ stays empty and the destructor
        // removes nothing.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        if (!path_.empty()) removeTree(path_);
    }
    // Copying is deleted so that only one object removes the folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The names in a folder, sorted, without "." and "..".
    static std::vector<std::string> list(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // readdir also yields . and .., and removeTree would recurse into them forever
                // without this check.
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static void removeTree(const std::string& path) {
        struct stat st {};
        // lstat rather than stat, so a symbolic link is unlinked itself and its target is left
        // alone. A path that has vanished is skipped.
        if (lstat(path.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            // Restores permissions a test may have taken away, so the folder can be listed and
            // emptied before rmdir, which needs it empty.
            chmod(path.c_str(), 0700);
            for (const auto& name : list(path)) removeTree(path + "/" + name);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }

    std::string path_;
};

}  // namespace kit::test
