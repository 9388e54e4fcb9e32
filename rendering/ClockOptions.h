// Per-clock user options: what a clock offers (ClockOption), where values are
// kept (a host store installed by the screen saver, and the options file that
// every program shares), and the validated lookup all readers use.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Files.h"

namespace tindrel {

struct ClockOption {
    struct Choice {
        std::string value;
        std::string label;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    std::string key;
    std::string label;
    std::vector<Choice> choices;
    std::string defaultValue;

    // The value when it is exactly one of the choices, else the default.
    std::string resolve(const std::optional<std::string>& value) const;
    friend bool operator==(const ClockOption&, const ClockOption&) = default;
};

// A host's own option store (the screen saver's defaults).
class ClockOptionsBacking {
public:
    virtual ~ClockOptionsBacking() = default;
    virtual std::optional<std::string> read(const std::string& clockID, const std::string& key) = 0;
    // A write that cannot be kept leaves the store as it was.
    virtual void write(const std::string& clockID, const std::string& key, const std::string& value) = 0;
    // Why the last write could not be kept, in one line naming the file; empty when it was.
    virtual std::string writeFailure() const { return {}; }
    // Takes back the last write when the options file could not follow it, so
    // that the two stores never disagree about a change.
    virtual void undoLastWrite() {}
};

// clock identifier -> option key -> value
using OptionsTable = std::map<std::string, std::map<std::string, std::string>>;

// "options.json" in its candidate locations, most preferred first. Readers
// take the first copy that is a JSON object, and of it every value that is a
// string in a clock's object; anything else in it is someone else's (or
// damaged) and is ignored by readers but kept as it was by writers. A write
// goes to every location, once to each distinct file however many names
// lead to it (users link one folder to the other, or one copy to the other,
// to keep one copy), through any link to the file it leads to. It lands in
// every copy or in none. A copy that is there but cannot be read (not JSON,
// not an object, too large, not a regular file) is never written over: the
// write first keeps it aside as options.json.unreadable (then -2, ...); a
// folder there is never moved, and no write gets past it.
struct ClockOptionsFileStore {
    std::vector<std::string> urls;

    // The shared configuration folder ($XDG_CONFIG_HOME/tindrel), then
    // .local/share/tindrel under the real home folder (the user database's).
    static std::vector<std::string> productionURLs();

    OptionsTable read() const;
    // Makes the file's table this one; entries that are no strings stay.
    kit::SaveResult write(const OptionsTable& table) const;

    // Another store that must take the same change, all or nothing: `write`
    // runs once every copy is ready to be put in place, and a failure it
    // gives (one line for the user) stops the update before any copy
    // changes; `undo` takes the change back should a copy then fail.
    struct OtherStore {
        std::function<std::string()> write;
        std::function<void()> undo;
    };
    // Reads the table, lets `change` edit it and writes it to every location,
    // all under every location's lock, so that no other process's update
    // made meanwhile is lost. A lock that another program holds past the
    // lock's wait fails the update, and nothing is written.
    kit::SaveResult update(const std::function<void(OptionsTable&)>& change,
                           const OtherStore& other = {}) const;

    // The copies a write would keep aside, or cannot get past, before it does.
    struct UnreadableCopy {
        std::string path;
        // Why, in a few words for the user.
        std::string reason;
        // A folder, never moved.
        bool isFolder = false;
        friend bool operator==(const UnreadableCopy&, const UnreadableCopy&) = default;
    };
    std::vector<UnreadableCopy> unreadableCopies() const;
};

struct ClockOptions {
    static std::string value(const ClockOption& option, const std::string& clockID);
    // The stored text without validation: the backing's, else the file's.
    static std::optional<std::string> rawValue(const std::string& clockID, const std::string& key);
    // To the backing when one is installed, and always to the options file:
    // to both or, saying why, to neither.
    static kit::SaveResult set(const std::string& clockID, const std::string& key, const std::string& value);

    // The process-wide host store; installed once by the screen saver.
    static std::shared_ptr<ClockOptionsBacking> backing;
    // Made on first use from productionURLs().
    static const ClockOptionsFileStore& fileStore();
    // Points the store elsewhere (tests and tools that must not touch the
    // user's files).
    static void replaceFileStore(ClockOptionsFileStore store);
};

}  // namespace tindrel
