/*
 * Keeps a key-value store in a JSON file. The file is read lazily at the first lookup. A lookup
 * takes a pending change first, then the file's value, then a registered default. synchronize()
 * holds a file lock while it rereads the file, keeps an unreadable file aside, lays pending
 * changes over it and writes the result atomically. suite() hands out one shared store per suite
 * name.
 */
#include "kit/foundation/Defaults.h"

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "kit/foundation/FileLock.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SettingsFile.h"

namespace kit {

namespace {

// Turns NaN into 0 and clamps to the long long range; anything in range truncates. For example,
// 1e19 becomes LLONG_MAX and -2.7 becomes -2.
long long clampToLongLong(double value) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<long long>::min());
    // 2^63 itself is one past the largest value.
    constexpr double pastHighest = -lowest;
    if (std::isnan(value)) return 0;
    if (value <= lowest) return std::numeric_limits<long long>::min();
    if (value >= pastHighest) return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);  // truncates toward zero
}

// A whole number in decimal with an optional sign; out of range counts as
// the nearest limit.
std::optional<long long> wholeNumber(const std::string& text) {
    // from_chars rejects a leading '+', so one is skipped first. The whole text must be consumed:
    // "+5" gives 5, while "5x", " 5" and "" give nothing. An overlong value takes its limit from
    // the sign, so "-99999999999999999999" gives LLONG_MIN.
    long long result = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, result);
    if (error == std::errc() && end == last) return result;
    if (error == std::errc::result_out_of_range && end == last)
        return text.find('-') == std::string::npos ? std::numeric_limits<long long>::max()
                                                   : std::numeric_limits<long long>::min();
    return std::nullopt;
}

// The four-iterator std::equal also requires equal lengths, so "truth" does not match "true".
bool equalsIgnoringCase(const std::string& text, const std::string& word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

// A name containing '/', or equal to "." or "..", is refused, which keeps the file directly inside
// the tindrel folder.
std::optional<std::string> Defaults::fileForSuite(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return xdgConfigHome() + "/tindrel/" + name + ".json";
}

std::shared_ptr<Defaults> Defaults::suite(const std::string& name) {
    const std::optional<std::string> file = fileForSuite(name);
    if (!file) return nullptr;
    // One store per suite and process, as every reader must see every write.
    static std::map<std::string, std::shared_ptr<Defaults>> stores;
    auto& store = stores[name];
    if (!store) store = std::make_shared<Defaults>(*file);
    return store;
}

Defaults::Defaults(std::string path) : path_(std::move(path)) {}

// Pending changes are saved on destruction; a failure here goes unreported.
Defaults::~Defaults() {
    if (!pending_.empty()) synchronize();
}

// Records any unreadable text and whether a folder stands at the path. The result is an empty
// object whenever the file yields no object.
Json Defaults::readFileObject() const {
    SettingsFileContents contents = readSettingsFile(path_);
    unreadable_ = std::move(contents.unreadable);
    unreadableIsFolder_ = contents.isFolder;
    return contents.object ? std::move(*contents.object) : Json::object();
}

void Defaults::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    persistent_ = readFileObject();
}

const std::optional<std::string>& Defaults::unreadable() const {
    loadIfNeeded();
    return unreadable_;
}

void Defaults::registerDefaults(const std::map<std::string, Json>& values) {
    for (const auto& [key, value] : values) registered_[key] = value;
}

// A pending removal is stored as nullopt. It hides the file's value but still falls through to the
// registered default, so after removeObject("Mode") this store returns its registered "single".
std::optional<Json> Defaults::object(const std::string& key) const {
    if (const auto it = pending_.find(key); it != pending_.end()) {
        if (it->second) return it->second;
    } else {
        loadIfNeeded();
        if (const auto found = persistent_.find(key); found != persistent_.end()) return *found;
    }
    if (const auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    const std::optional<Json> value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Unsigned values above LLONG_MAX clamp and floats truncate. For strings, "12" gives 12 while
// "12.5" gives 0. Arrays, objects and null all give 0.
long long Defaults::integer(const std::string& key) const {
    const std::optional<Json> value = object(key);
    if (!value) return 0;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<unsigned long long>();
            return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                       ? std::numeric_limits<long long>::max()
                       : static_cast<long long>(u);
        }
        return value->get<long long>();
    }
    if (value->is_number_float()) return clampToLongLong(value->get<double>());
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_string()) return wholeNumber(value->get_ref<const std::string&>()).value_or(0);
    return 0;
}

// For strings, "YES" and "True" are true, "2" is true through wholeNumber, and "no" is false.
bool Defaults::boolean(const std::string& key) const {
    const std::optional<Json> value = object(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // A fraction such as 0.5 is not 0, though it truncates to it.
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (equalsIgnoringCase(text, "true") || equalsIgnoringCase(text, "yes")) return true;
        return wholeNumber(text).value_or(0) != 0;
    }
    return false;
}

// A value writeJson rejects is dropped without any report.
void Defaults::set(const std::string& key, const Json& value) {
    // Refuse now what the file could not hold, rather than fail every save.
    if (!writeJson(value)) return;
    pending_[key] = value;
}

void Defaults::removeObject(const std::string& key) {
    pending_[key] = std::nullopt;
}

// outsideChanges_ is raised only when a file read differs from the view already held.
void Defaults::takeIn(Json onDisk) {
    // Before the first read there is no view to differ from.
    if (loaded_ && onDisk != persistent_) outsideChanges_ = true;
    persistent_ = std::move(onDisk);
    loaded_ = true;
}

// With nothing pending, this only rereads the file and returns true. Otherwise a failure returns
// false, sets the message and reason, and leaves pending_ intact, so the next call retries the
// same changes.
bool Defaults::synchronize() {
    saveFailure_.clear();
    saveFailureReason_.clear();
    if (pending_.empty()) {
        // Nothing of ours to save: just take in what others saved.
        takeIn(readFileObject());
        return true;
    }
    const auto fail = [this](const std::string& why) {
        saveFailure_ = "Could not save " + path_ + ": " + why + ".";
        saveFailureReason_ = why;
        return false;
    };
    // The folder must exist before the lock and the write; its result is not checked here.
    createDirectories(parentFolder(path_));
    // Held across read-merge-write so that two processes saving at once cannot
    // each write a merge that lacks the other's keys.
    const FileLock lock(path_);
    if (lock.isBusy()) return fail("it is locked by another program");
    takeIn(readFileObject());
    // The unreadable file is moved aside before it is overwritten, so its bytes survive. A folder
    // at the path (EISDIR) is reported instead.
    if (unreadable_) {
        int error = 0;
        const std::optional<std::string> aside = keepAside(path_, &error);
        // A folder in the way is the user's to move, not ours.
        if (!aside)
            return fail(error == EISDIR ? std::strerror(EISDIR)
                                        : *unreadable_ + ", and it could not be kept aside");
        keptAside_ = aside;
        unreadable_.reset();
        unreadableIsFolder_ = false;
    }
    // Pending changes are laid over the file as reread under the lock, so keys that other
    // processes saved are kept.
    Json merged = persistent_;
    for (const auto& [key, value] : pending_) {
        if (value)
            merged[key] = *value;
        else
            merged.erase(key);
    }
    // The compact text only vets the merge; what is written is the two-space indented dump plus a
    // trailing newline.
    const std::optional<std::string> compact = writeJson(merged);
    // Indented for whoever edits the file by hand; writeJson has vetted it.
    if (!compact) return fail("a value cannot be written as JSON");
    int error = 0;
    if (!writeFileAtomically(path_, merged.dump(2) + "\n", &error)) return fail(std::strerror(error));
    persistent_ = std::move(merged);
    pending_.clear();
    return true;
}

void Defaults::reload() {
    takeIn(readFileObject());
}

// Returns the flag and clears it, so each outside change is reported once.
bool Defaults::hadOutsideChanges() {
    return std::exchange(outsideChanges_, false);
}

}  // namespace kit
