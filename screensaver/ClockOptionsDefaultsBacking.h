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
    // Saves at once, so the settings window and the saver see each other's options.
    void write(const std::string& clockID, const std::string& key, const std::string& value) override;
    std::string writeFailure() const override;

    // Installs a backing over `defaults` unless one is installed already; the
    // first one of the process stays for good.
    static void installIfNeeded(const std::shared_ptr<ScreenSaverDefaults>& defaults);

private:
    const std::shared_ptr<ScreenSaverDefaults> defaults_;
};

}  // namespace tindrel
