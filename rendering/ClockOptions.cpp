#include "rendering/ClockOptions.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "faces/TarrowbyBlock.h"
#include "kit/foundation/FileLock.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/SettingsFile.h"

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
Document decode(kit::Json json) {
    Document document{std::move(json), {}};
    for (const auto& [clockID, options] : document.json.items()) {
        if (!options.is_object()) continue;
        auto& inner = document.table[clockID];
        for (const auto& [key, value] : options.items())
            if (value.is_string()) inner[key] = value.get<std::string>();
    }
    return document;
}

// A copy as a writer finds it, by the name it is written under.
struct Copy {
    std::string path;
    kit::SettingsFileContents contents;
};

std::vector<Copy> readCopies(const std::vector<std::string>& files) {
    std::vector<Copy> copies;
    for (const std::string& file : files) copies.push_back({file, kit::readSettingsFile(file)});
    return copies;
}

std::optional<Document> readFirst(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        kit::SettingsFileContents contents = kit::readSettingsFile(url);
        if (contents.object) return decode(std::move(*contents.object));
    }
    return std::nullopt;
}

std::optional<Document> firstDocument(const std::vector<Copy>& copies) {
    for (const Copy& copy : copies)
        if (copy.contents.object) return decode(*copy.contents.object);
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

// The locations that are distinct files, in order: a file reached under two
// names (a link to the other copy, a folder linked to the other, or one
// configuration folder inside the other) is written, and locked, once.
// A writer makes the folders on the way.
enum class Folders { leave, make };
std::vector<std::string> distinctFiles(const std::vector<std::string>& urls, Folders folders) {
    std::vector<std::string> files;
    std::vector<std::tuple<dev_t, ino_t, std::string>> seen;
    for (const std::string& url : urls) {
        if (folders == Folders::make) kit::createDirectories(kit::parentFolder(url));
        const std::string file = kit::followLinks(url).value_or(url);
        struct stat st {};
        if (::stat(kit::parentFolder(file).c_str(), &st) == 0) {
            auto identity = std::make_tuple(st.st_dev, st.st_ino, file.substr(file.find_last_of('/') + 1));
            if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
            seen.push_back(std::move(identity));
        } else if (std::find(files.begin(), files.end(), url) != files.end()) {
            continue;
        }
        files.push_back(url);
    }
    return files;
}

kit::SaveResult failure(const std::string& file, const std::string& why) {
    return {"Could not save " + file + ": " + why + "."};
}

// Puts `json` into every copy or into none. Whatever can fail without
// changing anything goes first: every copy's new bytes are made ready beside
// it, then the other store writes. Only then is a copy that could not be
// read kept aside and the new bytes put in place, each by a rename; a copy
// that fails even so brings the earlier ones and the other store back.
kit::SaveResult writeEverywhere(const std::vector<Copy>& copies, const kit::Json& json,
                                const ClockOptionsFileStore::OtherStore& other) {
    const std::optional<std::string> bytes = kit::writeJson(json);
    if (!bytes) return failure(copies.front().path, "a value cannot be written as JSON");
    for (const Copy& copy : copies)
        if (copy.contents.isFolder) return failure(copy.path, std::strerror(EISDIR));
    std::vector<kit::PreparedWrite> writes;
    writes.reserve(copies.size());
    for (const Copy& copy : copies) {
        writes.emplace_back(copy.path, *bytes);
        if (!writes.back().isReady()) return failure(copy.path, std::strerror(writes.back().error()));
    }
    if (other.write)
        if (std::string why = other.write(); !why.empty()) return {std::move(why)};

    // What brings each step back, last first.
    std::vector<std::function<void()>> undo;
    if (other.undo) undo.push_back(other.undo);
    const auto fail = [&undo](kit::SaveResult result) {
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
        return result;
    };
    kit::SaveResult result;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Copy& copy = copies[i];
        kit::PreparedWrite& write = writes[i];
        const std::string target = write.target();
        if (copy.contents.unreadable) {
            const std::optional<std::string> aside = kit::keepAside(copy.path);
            if (!aside)
                return fail(
                    failure(copy.path, *copy.contents.unreadable + ", and it could not be kept aside"));
            // Renamed back over the new file, it is as it was.
            undo.push_back([target, kept = *aside] { ::rename(kept.c_str(), target.c_str()); });
            if (!result.notice.empty()) result.notice += " ";
            result.notice += copy.path + " could not be read (" + *copy.contents.unreadable +
                             "); it is kept as " + *aside + ".";
        }
        if (!write.commit()) return fail(failure(copy.path, std::strerror(write.error())));
        if (copy.contents.unreadable) continue;
        if (copy.contents.bytes)
            undo.push_back(
                [target, before = *copy.contents.bytes] { kit::writeFileAtomically(target, before); });
        else
            undo.push_back([target] { ::unlink(target.c_str()); });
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
    const std::vector<Copy> copies = readCopies(distinctFiles(urls, Folders::make));
    const std::optional<Document> document = firstDocument(copies);
    const kit::Json json =
        document ? merged(document->json, document->table, table) : merged(kit::Json::object(), {}, table);
    return writeEverywhere(copies, json, {});
}

kit::SaveResult ClockOptionsFileStore::update(const std::function<void(OptionsTable&)>& change,
                                              const OtherStore& other) const {
    if (urls.empty()) return {other.write ? other.write() : std::string()};
    const std::vector<std::string> files = distinctFiles(urls, Folders::make);
    // Taken in the order of the locations, the same in every process.
    std::vector<kit::FileLock> locks;
    locks.reserve(files.size());
    for (const std::string& file : files) {
        locks.emplace_back(file);
        if (locks.back().isBusy()) return failure(file, "it is locked by another program");
    }
    const std::vector<Copy> copies = readCopies(files);
    const std::optional<Document> document = firstDocument(copies);
    const OptionsTable before = document ? document->table : OptionsTable{};
    OptionsTable after = before;
    change(after);
    return writeEverywhere(copies, merged(document ? document->json : kit::Json::object(), before, after),
                           other);
}

std::vector<ClockOptionsFileStore::UnreadableCopy> ClockOptionsFileStore::unreadableCopies() const {
    std::vector<UnreadableCopy> found;
    for (const std::string& url : distinctFiles(urls, Folders::leave)) {
        const kit::SettingsFileContents contents = kit::readSettingsFile(url);
        if (contents.unreadable) found.push_back({url, *contents.unreadable, contents.isFolder});
    }
    return found;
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
    ClockOptionsFileStore::OtherStore other;
    if (const std::shared_ptr<ClockOptionsBacking> store = backing) {
        other.write = [&, store] {
            store->write(clockID, key, value);
            return store->writeFailure();
        };
        other.undo = [store] { store->undoLastWrite(); };
    }
    return fileStore().update([&](OptionsTable& table) { table[clockID][key] = value; }, other);
}

TarrowbyBlock TarrowbyBlock::current() {
    return parse(ClockOptions::rawValue("tarrowby", optionKey)).value_or(defaultBlock);
}

kit::SaveResult TarrowbyBlock::save() const {
    return ClockOptions::set("tarrowby", optionKey, stored());
}

}  // namespace tindrel
