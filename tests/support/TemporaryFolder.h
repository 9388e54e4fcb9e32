// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends, folders the test made unreadable included.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tindrel::testing {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes `text` to the file `name` in the folder, making the folders on its
    // way, and answers its path.
    std::string write(const std::string& name, const std::string& text) const;

    // The names in a folder, sorted, without "." and "..".
    static std::vector<std::string> list(const std::string& folder);

private:
    std::string path_;
    // A forked copy of the test leaves the folder to the test that made it.
    pid_t owner_;
};

}  // namespace tindrel::testing
