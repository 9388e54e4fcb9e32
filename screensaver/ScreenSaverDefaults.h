// The screen saver's own settings: a key-value store in a JSON file that the
// saver and its settings window, two processes, share by merging on synchronize().
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Json.h"

namespace tindrel {

class ScreenSaverDefaults {
public:
    // The process's one store of a module, kept in
    // $XDG_CONFIG_HOME/tindrel/<moduleName>.json. Null
    // when the module name cannot name a file there.
    static std::shared_ptr<ScreenSaverDefaults> forModule(const std::string& moduleName);
    static std::string fileForModule(const std::string& moduleName);

    // A store over any file; it is read on first use, not here.
    explicit ScreenSaverDefaults(std::string path);
    // Unsaved changes are written on the way out, as a last chance.
    ~ScreenSaverDefaults();
    ScreenSaverDefaults(const ScreenSaverDefaults&) = delete;
    ScreenSaverDefaults& operator=(const ScreenSaverDefaults&) = delete;

    const std::string& path() const { return path_; }

    // Values that answer reads of keys nobody wrote; never saved. A later
    // registration of a key replaces the earlier one.
    void registerDefaults(const std::map<std::string, kit::Json>& values);

    // The stored value, else the registered one, else nothing.
    std::optional<kit::Json> object(const std::string& key) const;
    // Only a string reads as a string.
    std::optional<std::string> string(const std::string& key) const;
    // A whole number as it is, a fractional one truncated toward zero (and
    // held at the limits of the type), a string that spells a whole number as
    // that number, true as 1; anything else, or nothing, is 0.
    long long integer(const std::string& key) const;

    // Visible to this process at once, saved by the next synchronize(). A value
    // that cannot be written as JSON (text that is not UTF-8) is dropped.
    void set(const std::string& key, const kit::Json& value);
    void setString(const std::string& key, const std::string& value) { set(key, kit::Json(value)); }
    void setInteger(const std::string& key, long long value) { set(key, kit::Json(value)); }
    void removeObject(const std::string& key);

    // Reads the file as it is now, lays this process's unsaved changes over
    // it, writes the result atomically when there were any, and keeps it as
    // this process's view. A file that is missing or not a JSON object counts
    // as empty (and is replaced on the next write). False when the write failed;
    // the changes then stay unsaved for the next call.
    bool synchronize();

private:
    void loadIfNeeded() const;
    static kit::Json readFileObject(const std::string& path);

    std::string path_;
    mutable bool loaded_ = false;
    mutable kit::Json persistent_ = kit::Json::object();
    // Keys changed since the last successful save; nothing means removed.
    std::map<std::string, std::optional<kit::Json>> pending_;
    std::map<std::string, kit::Json> registered_;
};

}  // namespace tindrel
