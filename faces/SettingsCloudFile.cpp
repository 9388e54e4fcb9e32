#include "faces/SettingsCloudFile.h"

#include <cstdio>
#include <utility>

#include "kit/foundation/Files.h"
#include "kit/foundation/MainQueue.h"
#include "kit/foundation/Paths.h"

namespace tindrel {

namespace {

// Made before the monitor starts, so that it watches the folder itself
// rather than polling for it to appear.
const std::string& withFolder(const std::string& path) {
    kit::createDirectories(kit::parentFolder(path));
    return path;
}

}  // namespace

std::string SettingsCloudFile::defaultPath() {
    return kit::xdgDataHome() + "/tindrel/cloud/settings.json";
}

SettingsCloudFile::SettingsCloudFile(std::string path, kit::NotificationCenter& center)
    : file_(std::move(path)), center_(center), monitor_(withFolder(file_.path()), [this] { fileChanged(); }) {
    // The first view, which later reads are compared with; read after the
    // monitor started so that no change falls between the two.
    file_.reload();
}

SettingsCloudFile::~SettingsCloudFile() {
    if (unsaved_) save();
}

std::optional<std::string> SettingsCloudFile::string(const std::string& key) {
    return file_.string(key);
}

void SettingsCloudFile::set(const std::optional<std::string>& value, const std::string& key) {
    if (value)
        file_.setString(key, *value);
    else
        file_.removeObject(key);
    unsaved_ = true;
    scheduleSave();
}

bool SettingsCloudFile::synchronize() {
    // What others saved and this takes in is announced from the main loop,
    // where the monitor's report of that very write is still to come.
    return save();
}

bool SettingsCloudFile::save() {
    if (file_.synchronize()) {
        unsaved_ = false;
        failureTold_ = false;
        return true;
    }
    // Once for a run of failures, not at every retry.
    if (!failureTold_) {
        failureTold_ = true;
        std::fprintf(stderr, "tindrel: cannot save the face settings to \"%s\": %s\n", file_.path().c_str(),
                     file_.saveFailureReason().c_str());
    }
    return false;
}

void SettingsCloudFile::fileChanged() {
    if (unsaved_)
        save();
    else
        file_.reload();
    announceOutsideChanges();
}

void SettingsCloudFile::scheduleSave() {
    if (saveScheduled_) return;
    saveScheduled_ = true;
    kit::MainQueue::async([weak = std::weak_ptr<SettingsCloudFile*>(self_)] {
        const std::shared_ptr<SettingsCloudFile*> self = weak.lock();
        if (!self) return;
        SettingsCloudFile& store = **self;
        store.saveScheduled_ = false;
        store.save();
        store.announceOutsideChanges();
    });
}

void SettingsCloudFile::announceOutsideChanges() {
    if (file_.hadOutsideChanges())
        center_.post(SettingsCloud::storeDidChangeExternally, static_cast<const SettingsCloud::Store*>(this));
}

}  // namespace tindrel
