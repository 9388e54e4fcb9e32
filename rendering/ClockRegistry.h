// The catalogue of clocks: which clocks exist, their titles and release data,
// read once from the shipped clocks.json. It decides what the screen saver
// offers, in which order, and what every clock is called.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Json.h"

namespace tindrel {

// One catalogue entry, decoded strictly: a missing required key or a value of
// the wrong type anywhere makes the whole catalogue unreadable.
struct ClockMetadata {
    std::string id;
    std::string title;
    std::string file;
    std::optional<std::int64_t> year;
    std::vector<std::string> formats;  // stored under "format"
    std::optional<std::string> status;
    std::vector<std::string> tags;
    std::optional<std::string> description;

    friend bool operator==(const ClockMetadata&, const ClockMetadata&) = default;

    // Nothing when a required key is missing or any value has the wrong type;
    // null optional keys count as absent and unknown keys are ignored.
    static std::optional<ClockMetadata> fromJson(const kit::Json& object);
    // The same keys, the optional ones only when present.
    kit::Json toJson() const;
};

// The loaded catalogue and the identifier lists derived from it. Immutable
// after loading; every list keeps file order.
class ClockRegistry final {
public:
    // Loads clocks.json from the resources; any failure gives an empty catalogue.
    ClockRegistry();
    explicit ClockRegistry(std::vector<ClockMetadata> clocks);

    // The process-wide catalogue, loaded on first use.
    static const ClockRegistry& shared();

    // Empty catalogue when the file is missing, unreadable or not a valid catalogue.
    static ClockRegistry fromFile(const std::string& path);
    // Empty catalogue when the text is not a valid catalogue.
    static ClockRegistry fromJSON(const std::string& text);
    // The "clocks" array of a catalogue document; nothing when it does not decode.
    static std::optional<std::vector<ClockMetadata>> decode(const std::string& text);

    const std::vector<ClockMetadata>& allClocks() const { return clocks_; }
    std::vector<std::string> allClockIDs() const;
    std::vector<std::string> screensaverClockIDs() const;
    std::vector<std::string> launchClockIDs() const;
    std::vector<std::string> launchScreensaverClockIDs() const;
    // id -> title and id -> file; a repeated id stops the program.
    std::map<std::string, std::string> clockDisplayNames() const;
    std::map<std::string, std::string> clockFiles() const;
    // The first entry with exactly this id.
    std::optional<ClockMetadata> clock(const std::string& id) const;

private:
    std::vector<ClockMetadata> clocks_;
};

}  // namespace tindrel
