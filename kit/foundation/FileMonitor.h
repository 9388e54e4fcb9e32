// Tells the main loop when a file is created, rewritten, replaced (a rename
// over it, as atomic writers and file-sync tools do) or removed, by this
// process or any other; and when its folder is made, removed, replaced or has
// its permissions changed, which may have made the file readable or writable
// anew. Folders on the way that are removed and made again are watched again
// at once. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {

class FileMonitor {
public:
    // Watches `path` until destroyed; its folder need not exist yet.
    // `changed` may destroy the monitor.
    FileMonitor(const std::string& path, std::function<void()> changed);
    ~FileMonitor();
    FileMonitor(const FileMonitor&) = delete;
    FileMonitor& operator=(const FileMonitor&) = delete;

    // False when the system would not watch the file; nothing is ever reported then.
    bool isWatching() const;

    // What the monitor shares with its signal handlers; defined with them.
    struct Control;

private:
    std::shared_ptr<Control> control_;
};

}  // namespace kit
