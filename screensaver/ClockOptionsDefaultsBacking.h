// The screen saver's per-clock option store: options live in its defaults
// under "Option.<clock>.<key>", which the options lookup consults before the
// shared options file once this backing is installed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "rendering/ClockOptions.h"
#include "screensaver/ScreenSaverDefaults.h"

namespace tindrel {

class ClockOptionsDefaultsBacking final : public ClockOptionsBacking {
public:
    // Without a store every read is empty and every write is dropped.
    explicit ClockOptionsDefaultsBacking(std::shared_ptr<ScreenSaverDefaults> defaults);

    // No escaping: identifiers and keys are plain words.
    static std::string defaultsKey(const std::string& clockID, const std::string& key);

    std::optional<std::string> read(const std::string& clockID, const std::string& key) override;
    // Saves at once, so the settings window and the saver see each other's
    // options. A value that cannot be saved is forgotten, not left for a
    // later save (Done, or the store's last save on the way out) to slip in.
    void write(const std::string& clockID, const std::string& key, const std::string& value) override;
    std::string writeFailure() const override;
    // Saves again what the key held before the last write.
    void undoLastWrite() override;

    // Installs a backing over `defaults` unless one is installed already; the
    // first one of the process stays for good.
    static void installIfNeeded(const std::shared_ptr<ScreenSaverDefaults>& defaults);

private:
    // Saves the key's pending change, or forgets it when it cannot be saved.
    void save(const std::string& name);

    const std::shared_ptr<ScreenSaverDefaults> defaults_;
    // The defaults key of the last write that saved, and what it held before.
    struct Write {
        std::string name;
        std::optional<kit::Json> before;
    };
    std::optional<Write> lastWrite_;
};

}  // namespace tindrel
