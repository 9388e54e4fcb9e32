// Mirrors the face settings between the local defaults and a cloud key-value
// store, both ways: the block, the cable mode and the readout as their texts,
// and the flag that the user was asked for the Tarrowby hours as "yes". A
// valid cloud value wins on every pull; the local side fills only the keys the
// cloud lacks when the mirror starts; later local changes reach the cloud
// through told().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Defaults.h"
#include "kit/foundation/NotificationCenter.h"

namespace tindrel {

class SettingsCloud {
public:
    // A cloud key-value store of strings.
    class Store {
    public:
        virtual ~Store() = default;
        virtual std::optional<std::string> string(const std::string& key) = 0;
        // Nothing clears the key.
        virtual void set(const std::optional<std::string>& value, const std::string& key) = 0;
        virtual bool synchronize() = 0;
    };

    // Posted by a store, as its sender, when values changed elsewhere: in
    // another process or on another machine.
    static constexpr const char* storeDidChangeExternally = "tindrel.settingsCloudStoreDidChangeExternally";

    // Nothing happens until start().
    SettingsCloud(std::shared_ptr<Store> store, std::shared_ptr<kit::Defaults> defaults,
                  kit::NotificationCenter& center, std::function<void()> arrived);
    SettingsCloud(const SettingsCloud&) = delete;
    SettingsCloud& operator=(const SettingsCloud&) = delete;

    // Listens for the store's outside changes, pulls, then seeds the cloud's
    // empty keys from the local values. Once only.
    void start();
    // Synchronizes the store and pulls; `arrived` when that changed a local value.
    void refresh();
    // Pushes the local value of one key to the cloud, unvalidated; the store
    // sends it when it chooses.
    void told(const std::string& key);

private:
    // Whether the pull changed a local value.
    bool take();
    void synchronizeAndPull();

    std::shared_ptr<Store> store_;
    std::shared_ptr<kit::Defaults> defaults_;
    kit::NotificationCenter& center_;
    std::function<void()> arrived_;
    // Dropping it, with the mirror, ends the listening.
    kit::NotificationCenter::Token observer_;
};

}  // namespace tindrel
