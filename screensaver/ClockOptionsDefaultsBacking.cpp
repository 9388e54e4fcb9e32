/*
 * Stores per-clock options as strings in the screen saver defaults, saving each write at once. It
 * remembers the earlier value only for the latest write that saved, so one undo can restore it.
 * write and undoLastWrite both go through save, which drops the pending change when synchronizing
 * fails.
 */
#include "screensaver/ClockOptionsDefaultsBacking.h"

namespace tindrel {

ClockOptionsDefaultsBacking::ClockOptionsDefaultsBacking(std::shared_ptr<ScreenSaverDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string ClockOptionsDefaultsBacking::defaultsKey(const std::string& clockID, const std::string& key) {
    // For clock "yarrowet" and key "rim" this gives "Option.yarrowet.rim".
    return "Option." + clockID + "." + key;
}

std::optional<std::string> ClockOptionsDefaultsBacking::read(const std::string& clockID,
                                                             const std::string& key) {
    if (!defaults_) return std::nullopt;
    return defaults_->string(defaultsKey(clockID, key));
}

void ClockOptionsDefaultsBacking::write(const std::string& clockID, const std::string& key,
                                        const std::string& value) {
    // Cleared first, so a dropped or failed write leaves nothing to undo, not even an older write.
    lastWrite_.reset();
    if (!defaults_) return;
    const std::string name = defaultsKey(clockID, key);
    // The old value is captured before setString overwrites it; none means the key was absent, and
    // undo then removes it.
    Write write{name, defaults_->object(name)};
    defaults_->setString(name, value);
    save(name);
    // Only a write that actually saved becomes undoable.
    if (defaults_->saveFailure().empty()) lastWrite_ = std::move(write);
}

void ClockOptionsDefaultsBacking::undoLastWrite() {
    if (!defaults_ || !lastWrite_) return;
    const Write write = std::move(*lastWrite_);
    // Cleared before restoring, so a second undo does nothing.
    lastWrite_.reset();
    if (write.before)
        defaults_->set(write.name, *write.before);
    else
        defaults_->removeObject(write.name);
    save(write.name);
}

void ClockOptionsDefaultsBacking::save(const std::string& name) {
    if (!defaults_->synchronize()) defaults_->discardUnsavedChange(name);
}

std::string ClockOptionsDefaultsBacking::writeFailure() const {
    return defaults_ ? defaults_->saveFailure() : std::string();
}

void ClockOptionsDefaultsBacking::installIfNeeded(const std::shared_ptr<ScreenSaverDefaults>& defaults) {
    // Later calls, even with other defaults, leave the first backing in place.
    if (ClockOptions::backing) return;
    ClockOptions::backing = std::make_shared<ClockOptionsDefaultsBacking>(defaults);
}

}  // namespace tindrel
