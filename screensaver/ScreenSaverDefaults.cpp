/*
 * A key-value settings store over one JSON object file. Reads look first at staged writes, then at
 * the file's contents, which are loaded once and cached, then at registered defaults; set and
 * removeObject only stage changes. synchronize locks the file, re-reads it, merges the staged keys
 * in and writes it back atomically, so keys another process saved meanwhile survive. forModule
 * gives every caller in the process the same store for a module name.
 */
#include "screensaver/ScreenSaverDefaults.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/foundation/FileLock.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Paths.h"

namespace tindrel {

namespace {

// "a" gives ".", "/a" gives "/" and "/x/y.json" gives "/x".
std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Saturates instead of casting out of range: NaN gives 0, 1e300 the largest long long, -3.7 gives
// -3.
long long clampToLongLong(double value) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<long long>::min());
    // 2^63 itself is one past the largest value.
    constexpr double pastHighest = -lowest;
    if (std::isnan(value)) return 0;
    if (value <= lowest) return std::numeric_limits<long long>::min();
    if (value >= pastHighest) return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);  // truncates toward zero
}

}  // namespace

std::string ScreenSaverDefaults::fileForModule(const std::string& moduleName) {
    return kit::xdgConfigHome() + "/tindrel/" + moduleName + ".json";
}

std::shared_ptr<ScreenSaverDefaults> ScreenSaverDefaults::forModule(const std::string& moduleName) {
    // Refuses names that would leave the tindrel folder or name no file, such as "", "a/b" or
    // "..".
    if (moduleName.empty() || moduleName.find('/') != std::string::npos || moduleName == "." ||
        moduleName == "..")
        return nullptr;
    // One store per module and process, as every reader must see every write.
    static std::map<std::string, std::shared_ptr<ScreenSaverDefaults>> stores;
    // operator[] makes an empty slot on the first request; the store is built once and then lives
    // as long as the process.
    auto& store = stores[moduleName];
    if (!store) store = std::make_shared<ScreenSaverDefaults>(fileForModule(moduleName));
    return store;
}

ScreenSaverDefaults::ScreenSaverDefaults(std::string path) : path_(std::move(path)) {}

// Staged changes are saved on destruction; a failed save is not reported, as the result is
// dropped.
ScreenSaverDefaults::~ScreenSaverDefaults() {
    if (!pending_.empty()) synchronize();
}

kit::Json ScreenSaverDefaults::readFileObject(const std::string& path) {
    const std::optional<std::string> bytes = kit::readFile(path);
    // A missing file, bad JSON or a top level that is not an object all read as an empty object,
    // so such a file reads as holding no settings.
    if (!bytes) return kit::Json::object();
    std::optional<kit::Json> json = kit::parseJson(*bytes);
    if (!json || !json->is_object()) return kit::Json::object();
    return std::move(*json);
}

void ScreenSaverDefaults::loadIfNeeded() const {
    if (loaded_) return;
    loaded_ = true;
    persistent_ = readFileObject(path_);
}

void ScreenSaverDefaults::registerDefaults(const std::map<std::string, kit::Json>& values) {
    // A later registration of a key replaces the earlier one; registered values are only a
    // fallback and are never written to the file.
    for (const auto& [key, value] : values) registered_[key] = value;
}

std::optional<kit::Json> ScreenSaverDefaults::object(const std::string& key) const {
    if (const auto it = pending_.find(key); it != pending_.end()) {
        // A staged removal (nullopt) skips the file and falls through to the registered default.
        if (it->second) return it->second;
    } else {
        loadIfNeeded();
        if (const auto found = persistent_.find(key); found != persistent_.end()) return *found;
    }
    if (const auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> ScreenSaverDefaults::string(const std::string& key) const {
    const std::optional<kit::Json> value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

long long ScreenSaverDefaults::integer(const std::string& key) const {
    const std::optional<kit::Json> value = object(key);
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
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        long long result = 0;
        const char* first = text.data();
        const char* last = text.data() + text.size();
        // from_chars takes no plus sign, hence the skip: "+42" gives 42, "12abc" gives 0, and a
        // number too long for long long saturates by its sign.
        if (first != last && *first == '+') ++first;
        const auto [end, error] = std::from_chars(first, last, result);
        if (error == std::errc() && end == last) return result;
        if (error == std::errc::result_out_of_range && end == last)
            return text.find('-') == std::string::npos ? std::numeric_limits<long long>::max()
                                                       : std::numeric_limits<long long>::min();
        return 0;
    }
    return 0;
}

void ScreenSaverDefaults::set(const std::string& key, const kit::Json& value) {
    // Refuse now what the file could not hold, rather than fail every save.
    if (!kit::writeJson(value)) return;
    // A later set of the same key replaces the staged value; a refused value leaves any earlier
    // staged one in place.
    pending_[key] = value;
}

void ScreenSaverDefaults::removeObject(const std::string& key) {
    // Staged as nullopt so that synchronize erases the key from the file.
    pending_[key] = std::nullopt;
}

bool ScreenSaverDefaults::synchronize() {
    if (pending_.empty()) {
        // Nothing of ours to save: just take in what others saved.
        persistent_ = readFileObject(path_);
        loaded_ = true;
        return true;
    }
    kit::createDirectories(parentFolder(path_));
    // Held across read-merge-write so that two processes saving at once cannot
    // each write a merge that lacks the other's keys.
    const kit::FileLock lock(path_);
    kit::Json merged = readFileObject(path_);
    // Only staged keys are touched; every other key in the file, including those another process
    // wrote, is carried over.
    for (const auto& [key, value] : pending_) {
        if (value)
            merged[key] = *value;
        else
            merged.erase(key);
    }
    const std::optional<std::string> compact = kit::writeJson(merged);
    // Indented for whoever edits the file by hand; writeJson has vetted it.
    if (!compact || !kit::writeFileAtomically(path_, merged.dump(2) + "\n")) {
        // On failure the staged changes are kept for a later synchronize to retry, and the cache
        // is refreshed from what the file now holds.
        persistent_ = readFileObject(path_);
        loaded_ = true;
        return false;
    }
    persistent_ = std::move(merged);
    loaded_ = true;
    pending_.clear();
    return true;
}

}  // namespace tindrel
