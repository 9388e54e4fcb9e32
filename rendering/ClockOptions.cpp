#include "rendering/ClockOptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Paths.h"

namespace tindrel {

namespace {

constexpr const char* kFileName = "options.json";

std::optional<ClockOptionsFileStore>& storeSlot() {
    static std::optional<ClockOptionsFileStore> store;
    return store;
}

// A copy of the file as it is, and what readers take from it.
struct Document {
    kit::Json json;
    OptionsTable table;
};

// Any JSON object decodes; of it, each string in a clock's object is an
// option value. One malformed entry costs only itself, not every clock's.
std::optional<Document> decode(const std::string& bytes) {
    std::optional<kit::Json> json = kit::parseJson(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    Document document{std::move(*json), {}};
    for (const auto& [clockID, options] : document.json.items()) {
        if (!options.is_object()) continue;
        auto& inner = document.table[clockID];
        for (const auto& [key, value] : options.items())
            if (value.is_string()) inner[key] = value.get<std::string>();
    }
    return document;
}

std::optional<Document> readFirst(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        const std::optional<std::string> bytes = kit::readFile(url);
        if (!bytes) continue;
        if (std::optional<Document> document = decode(*bytes)) return document;
    }
    return std::nullopt;
}

// The file's JSON with the table's changes from `before` to `after` laid
// over it: what changed is set or removed, everything else stays as it was.
kit::Json merged(kit::Json json, const OptionsTable& before, const OptionsTable& after) {
    for (const auto& [clockID, options] : before) {
        const auto kept = after.find(clockID);
        if (kept == after.end()) {
            json.erase(clockID);
            continue;
        }
        for (const auto& [key, value] : options)
            if (!kept->second.contains(key)) json[clockID].erase(key);
    }
    for (const auto& [clockID, options] : after) {
        kit::Json& inner = json[clockID];
        if (!inner.is_object()) inner = kit::Json::object();
        for (const auto& [key, value] : options) inner[key] = value;
    }
    return json;
}

// The locations that are distinct files, in order: a folder reached under
// two names (a link, or one configuration folder inside the other) is
// written, and locked, once. Folders are made on the way.
std::vector<std::string> distinctFiles(const std::vector<std::string>& urls) {
    std::vector<std::string> files;
    std::vector<std::tuple<dev_t, ino_t, std::string>> seen;
    for (const std::string& url : urls) {
        const std::string folder = kit::parentFolder(url);
        kit::createDirectories(folder);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            auto identity = std::make_tuple(st.st_dev, st.st_ino, url.substr(folder.size()));
            if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
            seen.push_back(std::move(identity));
        } else if (std::find(files.begin(), files.end(), url) != files.end()) {
            continue;
        }
        files.push_back(url);
    }
    return files;
}

kit::SaveResult writeEverywhere(const std::vector<std::string>& files, const kit::Json& json) {
    const std::optional<std::string> bytes = kit::writeJson(json);
    if (!bytes) return {"Could not save " + files.front() + ": a value cannot be written as JSON."};
    kit::SaveResult result;
    // A location that fails does not keep the next from being written.
    for (const std::string& file : files) {
        int error = 0;
        if (!kit::writeFileAtomically(file, *bytes, &error) && result.ok())
            result.failure = "Could not save " + file + ": " + std::strerror(error) + ".";
    }
    return result;
}

}  // namespace

std::shared_ptr<ClockOptionsBacking> ClockOptions::backing;

std::string ClockOption::resolve(const std::optional<std::string>& value) const {
    if (value &&
        std::any_of(choices.begin(), choices.end(), [&](const Choice& c) { return c.value == *value; }))
        return *value;
    return defaultValue;
}

std::vector<std::string> ClockOptionsFileStore::productionURLs() {
    std::vector<std::string> urls;
    const std::string group = kit::xdgConfigHome();
    if (!group.empty()) urls.push_back(group + "/tindrel/" + kFileName);
    urls.push_back(kit::realHomeDirectory() + "/.local/share/tindrel/" + kFileName);
    return urls;
}

OptionsTable ClockOptionsFileStore::read() const {
    std::optional<Document> document = readFirst(urls);
    return document ? std::move(document->table) : OptionsTable{};
}

kit::SaveResult ClockOptionsFileStore::write(const OptionsTable& table) const {
    if (urls.empty()) return {};
    const std::optional<Document> document = readFirst(urls);
    const kit::Json json =
        document ? merged(document->json, document->table, table) : merged(kit::Json::object(), {}, table);
    return writeEverywhere(distinctFiles(urls), json);
}

kit::SaveResult ClockOptionsFileStore::update(const std::function<void(OptionsTable&)>& change) const {
    if (urls.empty()) return {};
    const std::vector<std::string> files = distinctFiles(urls);
    // Taken in the order of the locations, the same in every process.
    std::vector<kit::FileLock> locks;
    locks.reserve(files.size());
    for (const std::string& file : files) {
        locks.emplace_back(file);
        if (locks.back().isBusy()) return {"Could not save " + file + ": it is locked by another program."};
    }
    const std::optional<Document> document = readFirst(urls);
    const OptionsTable before = document ? document->table : OptionsTable{};
    OptionsTable after = before;
    change(after);
    return writeEverywhere(files, merged(document ? document->json : kit::Json::object(), before, after));
}

const ClockOptionsFileStore& ClockOptions::fileStore() {
    std::optional<ClockOptionsFileStore>& slot = storeSlot();
    if (!slot) slot = ClockOptionsFileStore{ClockOptionsFileStore::productionURLs()};
    return *slot;
}

void ClockOptions::replaceFileStore(ClockOptionsFileStore store) {
    storeSlot() = std::move(store);
}

std::optional<std::string> ClockOptions::rawValue(const std::string& clockID, const std::string& key) {
    if (backing) {
        if (std::optional<std::string> raw = backing->read(clockID, key)) return raw;
    }
    const OptionsTable table = fileStore().read();
    const auto clock = table.find(clockID);
    if (clock == table.end()) return std::nullopt;
    const auto value = clock->second.find(key);
    if (value == clock->second.end()) return std::nullopt;
    return value->second;
}

std::string ClockOptions::value(const ClockOption& option, const std::string& clockID) {
    // A backing value that is not a choice gives the default; the file is then
    // not consulted, so the two stores never mix.
    return option.resolve(rawValue(clockID, option.key));
}

kit::SaveResult ClockOptions::set(const std::string& clockID, const std::string& key,
                                  const std::string& value) {
    std::string backingFailure;
    if (backing) {
        backing->write(clockID, key, value);
        backingFailure = backing->writeFailure();
    }
    kit::SaveResult result = fileStore().update([&](OptionsTable& table) { table[clockID][key] = value; });
    if (result.ok()) result.failure = std::move(backingFailure);
    return result;
}

TarrowbyBlock TarrowbyBlock::current() {
    return parse(ClockOptions::rawValue("tarrowby", optionKey)).value_or(defaultBlock);
}

kit::SaveResult TarrowbyBlock::save() const {
    return ClockOptions::set("tarrowby", optionKey, stored());
}

}  // namespace tindrel
