#include "faces/SettingsCloud.h"

#include <utility>

#include "faces/ClockSettings.h"
#include "faces/FennickFace.h"
#include "faces/TarrowbyBlock.h"
#include "faces/YarrowetSim.h"

namespace tindrel {

namespace {

// The keys mirrored as strings, in the order they are pulled and seeded.
constexpr const char* kWords[] = {ClockSettings::hoursKey, ClockSettings::cableKey,
                                  ClockSettings::readoutKey};

constexpr const char* kYes = "yes";

bool isValid(const std::string& key, const std::string& value) {
    if (key == ClockSettings::hoursKey) return TarrowbyBlock::parse(value).has_value();
    if (key == ClockSettings::cableKey) return YarrowetSim::cableMode(value).has_value();
    if (key == ClockSettings::readoutKey) return FennickFace::readoutFromRawValue(value).has_value();
    return false;
}

}  // namespace

SettingsCloud::SettingsCloud(std::shared_ptr<Store> store, std::shared_ptr<kit::Defaults> defaults,
                             kit::NotificationCenter& center, std::function<void()> arrived)
    : store_(std::move(store)),
      defaults_(std::move(defaults)),
      center_(center),
      arrived_(std::move(arrived)) {}

void SettingsCloud::start() {
    if (observer_) return;
    // The token dies with the mirror, so the handler never outlives it.
    observer_ = center_.observe(storeDidChangeExternally, static_cast<const Store*>(store_.get()),
                                [this] { synchronizeAndPull(); });
    synchronizeAndPull();

    for (const char* key : kWords) {
        if (store_->string(key)) continue;
        if (const std::optional<std::string> local = defaults_->string(key)) store_->set(local, key);
    }
    if (!store_->string(ClockSettings::askedKey) && defaults_->boolean(ClockSettings::askedKey))
        store_->set(std::string(kYes), ClockSettings::askedKey);
}

void SettingsCloud::refresh() {
    synchronizeAndPull();
}

void SettingsCloud::synchronizeAndPull() {
    store_->synchronize();
    // Last: `arrived` may end the mirror.
    if (take() && arrived_) arrived_();
}

bool SettingsCloud::take() {
    bool changed = false;
    for (const char* key : kWords) {
        const std::optional<std::string> cloud = store_->string(key);
        if (!cloud || !isValid(key, *cloud)) continue;
        if (defaults_->string(key) == *cloud) continue;
        // As the cloud has it, not normalised.
        defaults_->setString(key, *cloud);
        changed = true;
    }
    // The cloud can tell that the user was asked, never that they were not.
    if (store_->string(ClockSettings::askedKey) == kYes && !defaults_->boolean(ClockSettings::askedKey)) {
        defaults_->setBoolean(ClockSettings::askedKey, true);
        changed = true;
    }
    if (changed) defaults_->synchronize();
    return changed;
}

void SettingsCloud::told(const std::string& key) {
    if (key == ClockSettings::askedKey) {
        store_->set(defaults_->boolean(key) ? std::optional<std::string>(kYes) : std::nullopt, key);
        return;
    }
    store_->set(defaults_->string(key), key);
}

}  // namespace tindrel
