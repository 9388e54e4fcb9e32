/*
 * Decodes the shipped clock catalogue into ClockMetadata entries and derives identifier lists and
 * id-keyed tables from it. decode accepts only an object with string "collection" and "version"
 * keys and a "clocks" array whose every entry passes ClockMetadata::fromJson; fromFile and
 * fromJSON turn any failure into an empty registry. The default constructor loads clocks.json from
 * the resources, and shared() keeps one such registry for the whole process. The list queries
 * filter clocks_ in catalogue order through idsWhere, and the two tables go through tableOf, which
 * stops the program on a repeated identifier.
 */
#include "rendering/ClockRegistry.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kit/foundation/Files.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/ProgrammingError.h"

namespace tindrel {

namespace {

// A clock is offered as a screen saver when its "format" list holds this word, and counts as a
// launch clock when its "status" is exactly the next one.
constexpr const char* kScreensaverFormat = "screensaver";
constexpr const char* kLaunchStatus = "launch";

// Each reader answers false when the key is required and missing, or when the
// value is of the wrong type; the decoder treats both alike.
bool readString(const kit::Json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Absent and null both succeed and leave `out` untouched, so "status": null decodes the same as no
// "status" key at all.
bool readOptionalString(const kit::Json& object, const char* key, std::optional<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Only integers written as integers and within 64 bits: 1999.0 and "1999" are
// wrong types, as they are for a strict decoder of an integer field.
bool readOptionalInteger(const kit::Json& object, const char* key, std::optional<std::int64_t>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    // A non-negative integer may be held as unsigned; one above the largest int64, such as 2^63,
    // is refused here instead of wrapping to a negative year.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

// Unlike the optional readers, a missing list fails, and a single non-string element fails the
// whole list.
bool readStringList(const kit::Json& object, const char* key, std::vector<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return false;
    out.clear();
    out.reserve(it->size());
    for (const kit::Json& element : *it) {
        if (!element.is_string()) return false;
        out.push_back(element.get<std::string>());
    }
    return true;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool isLaunch(const ClockMetadata& clock) {
    return clock.status && *clock.status == kLaunchStatus;
}

bool isScreensaver(const ClockMetadata& clock) {
    return contains(clock.formats, kScreensaverFormat);
}

// Keeps catalogue order and repeats, so an identifier listed twice comes back twice.
template <typename Keep>
std::vector<std::string> idsWhere(const std::vector<ClockMetadata>& clocks, Keep keep) {
    std::vector<std::string> ids;
    for (const ClockMetadata& clock : clocks) {
        if (keep(clock)) ids.push_back(clock.id);
    }
    return ids;
}

template <typename Value>
std::map<std::string, std::string> tableOf(const std::vector<ClockMetadata>& clocks, Value value) {
    std::map<std::string, std::string> table;
    for (const ClockMetadata& clock : clocks) {
        // emplace reports false when the id is already a key, so a second entry "a" stops the
        // program instead of silently replacing the first one's value.
        if (!table.emplace(clock.id, value(clock)).second) {
            kit::programmingError("the clock catalogue repeats the identifier \"" + clock.id + "\"");
        }
    }
    return table;
}

}  // namespace

std::optional<ClockMetadata> ClockMetadata::fromJson(const kit::Json& object) {
    if (!object.is_object()) return std::nullopt;
    ClockMetadata clock;
    // The && chain stops at the first key that fails; "id", "title", "file", "format" and "tags"
    // are required, while "year", "status" and "description" may be absent or null.
    const bool ok =
        readString(object, "id", clock.id) && readString(object, "title", clock.title) &&
        readString(object, "file", clock.file) && readOptionalInteger(object, "year", clock.year) &&
        readStringList(object, "format", clock.formats) &&
        readOptionalString(object, "status", clock.status) && readStringList(object, "tags", clock.tags) &&
        readOptionalString(object, "description", clock.description);
    if (!ok) return std::nullopt;
    return clock;
}

kit::Json ClockMetadata::toJson() const {
    kit::Json object = kit::Json::object();
    object["id"] = id;
    object["title"] = title;
    object["file"] = file;
    if (year) object["year"] = *year;
    object["format"] = formats;
    if (status) object["status"] = *status;
    object["tags"] = tags;
    if (description) object["description"] = *description;
    return object;
}

ClockRegistry::ClockRegistry() {
    // With no resource path, clocks_ stays empty; otherwise the loaded registry is assigned over
    // this one, and it is empty when the file fails to load or decode.
    if (const auto path = kit::resourcePath("clocks.json")) *this = fromFile(*path);
}

ClockRegistry::ClockRegistry(std::vector<ClockMetadata> clocks) : clocks_(std::move(clocks)) {}

const ClockRegistry& ClockRegistry::shared() {
    // A function-local static, built on the first call and shared by every later caller; C++ makes
    // this first initialisation thread-safe.
    static const ClockRegistry registry;
    return registry;
}

ClockRegistry ClockRegistry::fromFile(const std::string& path) {
    const auto bytes = kit::readFile(path);
    if (!bytes) return ClockRegistry(std::vector<ClockMetadata>{});
    return fromJSON(*bytes);
}

ClockRegistry ClockRegistry::fromJSON(const std::string& text) {
    return ClockRegistry(decode(text).value_or(std::vector<ClockMetadata>{}));
}

std::optional<std::vector<ClockMetadata>> ClockRegistry::decode(const std::string& text) {
    const auto document = kit::parseJson(text);
    if (!document || !document->is_object()) return std::nullopt;
    std::string collection;
    std::string version;
    // Both keys must be strings for the document to count as a catalogue, but their values are
    // checked only, never kept.
    if (!readString(*document, "collection", collection) || !readString(*document, "version", version)) {
        return std::nullopt;
    }
    const auto list = document->find("clocks");
    if (list == document->end() || !list->is_array()) return std::nullopt;
    std::vector<ClockMetadata> clocks;
    clocks.reserve(list->size());
    for (const kit::Json& entry : *list) {
        auto clock = ClockMetadata::fromJson(entry);
        // One bad entry rejects the whole catalogue, not just itself.
        if (!clock) return std::nullopt;
        clocks.push_back(std::move(*clock));
    }
    return clocks;
}

std::vector<std::string> ClockRegistry::allClockIDs() const {
    return idsWhere(clocks_, [](const ClockMetadata&) { return true; });
}

std::vector<std::string> ClockRegistry::screensaverClockIDs() const {
    return idsWhere(clocks_, isScreensaver);
}

std::vector<std::string> ClockRegistry::launchClockIDs() const {
    return idsWhere(clocks_, isLaunch);
}

// Only clocks that pass both tests, in catalogue order.
std::vector<std::string> ClockRegistry::launchScreensaverClockIDs() const {
    return idsWhere(clocks_,
                    [](const ClockMetadata& clock) { return isLaunch(clock) && isScreensaver(clock); });
}

std::map<std::string, std::string> ClockRegistry::clockDisplayNames() const {
    return tableOf(clocks_, [](const ClockMetadata& clock) { return clock.title; });
}

std::map<std::string, std::string> ClockRegistry::clockFiles() const {
    return tableOf(clocks_, [](const ClockMetadata& clock) { return clock.file; });
}

// A linear search, so with repeated ids the earliest entry wins.
std::optional<ClockMetadata> ClockRegistry::clock(const std::string& id) const {
    const auto it = std::find_if(clocks_.begin(), clocks_.end(),
                                 [&](const ClockMetadata& clock) { return clock.id == id; });
    if (it == clocks_.end()) return std::nullopt;
    return *it;
}

}  // namespace tindrel
