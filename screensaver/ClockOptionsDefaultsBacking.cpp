#include "screensaver/ClockOptionsDefaultsBacking.h"

namespace tindrel {

ClockOptionsDefaultsBacking::ClockOptionsDefaultsBacking(std::shared_ptr<ScreenSaverDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string ClockOptionsDefaultsBacking::defaultsKey(const std::string& clockID, const std::string& key) {
    return "Option." + clockID + "." + key;
}

std::optional<std::string> ClockOptionsDefaultsBacking::read(const std::string& clockID,
                                                             const std::string& key) {
    if (!defaults_) return std::nullopt;
    return defaults_->string(defaultsKey(clockID, key));
}

void ClockOptionsDefaultsBacking::write(const std::string& clockID, const std::string& key,
                                        const std::string& value) {
    if (!defaults_) return;
    defaults_->setString(defaultsKey(clockID, key), value);
    defaults_->synchronize();
}

std::string ClockOptionsDefaultsBacking::writeFailure() const {
    return defaults_ ? defaults_->saveFailure() : std::string();
}

void ClockOptionsDefaultsBacking::installIfNeeded(const std::shared_ptr<ScreenSaverDefaults>& defaults) {
    if (ClockOptions::backing) return;
    ClockOptions::backing = std::make_shared<ClockOptionsDefaultsBacking>(defaults);
}

}  // namespace tindrel
