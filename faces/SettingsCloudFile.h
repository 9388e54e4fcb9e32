// The cloud store of the face settings on Linux, which has no cloud key-value
// service: a JSON object of strings in a file that a file-sync tool carries
// between machines. Changes are written atomically, soon after they are made
// or at synchronize(), merged with what others saved; values that another
// process or machine writes to the file arrive as
// SettingsCloud::storeDidChangeExternally, this store as the sender, on the
// main loop. A change the file cannot take is kept, said once on standard
// error, and written when the next change is, when the file or its folder
// changes, or on the way out. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "faces/SettingsCloud.h"
#include "kit/foundation/Defaults.h"
#include "kit/foundation/FileMonitor.h"
#include "kit/foundation/NotificationCenter.h"

namespace tindrel {

class SettingsCloudFile final : public SettingsCloud::Store {
public:
    // $XDG_DATA_HOME/tindrel/cloud/settings.json.
    static std::string defaultPath();

    // Makes the file's folder (so that it can be watched), starts watching
    // the file and reads it.
    explicit SettingsCloudFile(std::string path = defaultPath(),
                               kit::NotificationCenter& center = kit::NotificationCenter::shared());
    // Unsaved changes are written on the way out, or said to be lost.
    ~SettingsCloudFile() override;

    const std::string& path() const { return file_.path(); }
    bool isWatching() const { return monitor_.isWatching(); }

    // Only a string reads as a string; anything else a hand or a tool put
    // into the file reads as nothing.
    std::optional<std::string> string(const std::string& key) override;
    // Visible at once, written from the main loop soon after.
    void set(const std::optional<std::string>& value, const std::string& key) override;
    // Writes what is unsaved and takes in what others saved; false when the write failed.
    bool synchronize() override;

private:
    // Announces what others saved, once this store has seen it.
    void announceOutsideChanges();
    void scheduleSave();
    // The file or its folder changed: it may be writable now, and may hold
    // what others saved.
    void fileChanged();
    // synchronize(), and the first failure of a run of them said on standard error.
    bool save();

    kit::Defaults file_;
    kit::NotificationCenter& center_;
    kit::FileMonitor monitor_;
    bool saveScheduled_ = false;
    // Changes set and not yet written.
    bool unsaved_ = false;
    // Whether the failure of the writes since the last that worked was said.
    bool failureTold_ = false;
    // Deferred saves hold it weakly and do nothing once the store is gone.
    std::shared_ptr<SettingsCloudFile*> self_ = std::make_shared<SettingsCloudFile*>(this);
};

}  // namespace tindrel
