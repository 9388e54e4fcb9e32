// Tells the main loop when a file is created, rewritten, replaced (a rename
// over it, as atomic writers and file-sync tools do) or removed, by this
// process or any other. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {

class FileMonitor {
public:
    // Watches `path` until destroyed. Its folder should exist: a missing folder
    // is only noticed by slow polling once it appears. `changed` may destroy
    // the monitor.
    FileMonitor(const std::string& path, std::function<void()> changed);
    ~FileMonitor();
    FileMonitor(const FileMonitor&) = delete;
    FileMonitor& operator=(const FileMonitor&) = delete;

    // False when the system would not watch the file; nothing is ever reported then.
    bool isWatching() const { return monitor_ != nullptr; }

    // What the monitor shares with its signal handler; defined with the handler.
    struct Control;

private:
    void* monitor_ = nullptr;  // GFileMonitor
    unsigned long handler_ = 0;
    std::shared_ptr<Control> control_;
};

}  // namespace kit
