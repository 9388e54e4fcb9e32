#include "rendering/ClockOptions.h"

#include <algorithm>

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

// Only an object of objects of strings decodes; anything else is someone
// else's file (or a damaged one) and is skipped as a whole.
std::optional<OptionsTable> decode(const std::string& bytes) {
    const std::optional<kit::Json> json = kit::parseJson(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    OptionsTable table;
    for (const auto& [clockID, options] : json->items()) {
        if (!options.is_object()) return std::nullopt;
        auto& inner = table[clockID];
        for (const auto& [key, value] : options.items()) {
            if (!value.is_string()) return std::nullopt;
            inner[key] = value.get<std::string>();
        }
    }
    return table;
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
    for (const std::string& url : urls) {
        const std::optional<std::string> bytes = kit::readFile(url);
        if (!bytes) continue;
        if (std::optional<OptionsTable> table = decode(*bytes)) return *table;
    }
    return {};
}

void ClockOptionsFileStore::write(const OptionsTable& table) const {
    kit::Json json = kit::Json::object();
    for (const auto& [clockID, options] : table) {
        kit::Json inner = kit::Json::object();
        for (const auto& [key, value] : options) inner[key] = value;
        json[clockID] = std::move(inner);
    }
    const std::optional<std::string> bytes = kit::writeJson(json);
    if (!bytes) return;
    for (const std::string& url : urls) {
        kit::createDirectories(kit::parentFolder(url));
        kit::writeFileAtomically(url, *bytes);
    }
}

void ClockOptionsFileStore::update(const std::function<void(OptionsTable&)>& change) const {
    // Taken in the order of the locations, the same in every process.
    std::vector<kit::FileLock> locks;
    locks.reserve(urls.size());
    for (const std::string& url : urls) {
        kit::createDirectories(kit::parentFolder(url));
        locks.emplace_back(url);
    }
    OptionsTable table = read();
    change(table);
    write(table);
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

void ClockOptions::set(const std::string& clockID, const std::string& key, const std::string& value) {
    if (backing) backing->write(clockID, key, value);
    fileStore().update([&](OptionsTable& table) { table[clockID][key] = value; });
}

TarrowbyBlock TarrowbyBlock::current() {
    return parse(ClockOptions::rawValue("tarrowby", optionKey)).value_or(defaultBlock);
}

void TarrowbyBlock::save() const {
    ClockOptions::set("tarrowby", optionKey, stored());
}

}  // namespace tindrel
