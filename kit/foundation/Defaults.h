// User defaults: a key-value store of JSON values in one file that several
// processes share, each merging its own changes into what is on disk when it
// synchronizes. The screen saver's settings, the face settings and the suite
// that sibling applications share are such files.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Json.h"
#include "kit/foundation/SettingsFile.h"

namespace kit {

class Defaults {
public:
    // The process's one store of a named suite, kept in
    // $XDG_CONFIG_HOME/tindrel/<name>.json. Null when the name cannot name a
    // file there.
    static std::shared_ptr<Defaults> suite(const std::string& name);
    // The file of a suite; nothing for an empty name, ".", ".." or a name with a "/".
    static std::optional<std::string> fileForSuite(const std::string& name);

    // A store over any file; it is read on first use, not here.
    explicit Defaults(std::string path);
    // Unsaved changes are written on the way out, as a last chance.
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    const std::string& path() const { return path_; }

    // Values that answer reads of keys nobody wrote; never saved. A later
    // registration of a key replaces the earlier one.
    void registerDefaults(const std::map<std::string, Json>& values);

    // The stored value, else the registered one, else nothing.
    std::optional<Json> object(const std::string& key) const;
    // Only a string reads as a string.
    std::optional<std::string> string(const std::string& key) const;
    // A whole number as it is, a fractional one truncated toward zero (and
    // held at the limits of the type), a string that spells a whole number as
    // that number, true as 1; anything else, or nothing, is 0.
    long long integer(const std::string& key) const;
    // true as it is, a number other than 0, a string "true" or "yes" in any
    // case or one that spells a whole number other than 0; anything else, or
    // nothing, is false.
    bool boolean(const std::string& key) const;

    // Visible to this process at once, saved by the next synchronize(). A value
    // that cannot be written as JSON (text that is not UTF-8) is dropped.
    void set(const std::string& key, const Json& value);
    void setString(const std::string& key, const std::string& value) { set(key, Json(value)); }
    void setInteger(const std::string& key, long long value) { set(key, Json(value)); }
    void setBoolean(const std::string& key, bool value) { set(key, Json(value)); }
    void removeObject(const std::string& key);
    // Forgets a change not yet saved, so no later save writes it.
    void discardUnsavedChange(const std::string& key) { pending_.erase(key); }

    // Reads the file as it is now, lays this process's unsaved changes over
    // it, writes the result atomically when there were any, and keeps it as
    // this process's view. A missing file counts as empty. One that exists but
    // cannot be read (too large, not a regular file, not a JSON object) counts
    // as empty too, and is never lost: the write first moves it aside under
    // its name + unreadableSuffix. A folder there is never moved, so no write
    // gets past it. A link stays a link to the file it leads to. False when
    // the write failed (saveFailure() says why); the changes then stay unsaved
    // for the next call.
    bool synchronize();
    // Why the last synchronize() could not save, in one line naming the file;
    // empty after one that saved.
    const std::string& saveFailure() const { return saveFailure_; }
    // The same reason alone, for callers that name the file their own way.
    const std::string& saveFailureReason() const { return saveFailureReason_; }
    // Why the file could not be read when it was last read, or nothing.
    const std::optional<std::string>& unreadable() const;
    // Whether what could not be read is a folder, which no save moves aside.
    bool unreadableIsFolder() const {
        unreadable();
        return unreadableIsFolder_;
    }
    // Where the last save moved an unreadable file, or nothing.
    const std::optional<std::string>& keptAside() const { return keptAside_; }
    static constexpr const char* unreadableSuffix = kUnreadableSuffix;
    // Takes in the file as it is now without saving anything; unsaved changes
    // stay laid over it.
    void reload();
    // Whether a read of the file since the last call (by synchronize() or
    // reload()) found values other than this store's last view of them, that
    // is values someone else saved.
    bool hadOutsideChanges();

private:
    void loadIfNeeded() const;
    // Takes a fresh read of the file as this store's view, noting whether it
    // differs from the view before.
    void takeIn(Json onDisk);
    // The file's object, or an empty one, noting why an existing file could not be read.
    Json readFileObject() const;

    std::string path_;
    mutable bool loaded_ = false;
    mutable Json persistent_ = Json::object();
    // Keys changed since the last successful save; nothing means removed.
    std::map<std::string, std::optional<Json>> pending_;
    std::map<std::string, Json> registered_;
    bool outsideChanges_ = false;
    mutable std::optional<std::string> unreadable_;
    mutable bool unreadableIsFolder_ = false;
    std::optional<std::string> keptAside_;
    std::string saveFailure_;
    std::string saveFailureReason_;
};

}  // namespace kit
