/*
 * Tests the clock catalogue: decoding JSON text into ClockMetadata entries, the identifier lists
 * and keyed tables derived from them, lookup by identifier, and loading from files and from the
 * resource directory. The helpers build a full document from comma-joined entry strings, so each
 * case names only the keys it changes. Two decoding paths are checked side by side: `decode` gives
 * no list at all when anything is wrong, while `fromJSON` and `fromFile` fall back to an empty
 * catalogue. One test points the resource directory at a temporary folder so the default
 * constructor can be fed a chosen `clocks.json`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/Paths.h"
#include "rendering/ClockRegistry.h"
#include "tests/support/TemporaryFolder.h"

using tindrel::ClockMetadata;
using tindrel::ClockRegistry;
using tindrel::testing::TemporaryFolder;
using Ids = std::vector<std::string>;

namespace {

// Wraps already comma-joined entries in the top-level object; an empty argument gives a document
// with an empty clocks array.
std::string document(const std::string& clocks) {
    return R"({"collection": "tindrel", "version": "1", "clocks": [)" + clocks + "]}";
}

// A well-formed entry; `extra` adds keys or replaces the standard ones.
std::string entry(const std::string& id, const std::string& extra = "") {
    // The standard keys, in the order they are written after `extra`; a key is skipped when
    // `extra` already names it.
    const std::pair<std::string, std::string> standard[] = {
        {"id", "\"" + id + "\""},
        {"title", "\"" + id + "\""},
        {"file", "\"" + id + ".clock\""},
        {"format", R"(["screensaver"])"},
        {"tags", "[]"},
    };
    // `extra` comes first. For example, entry("b", R"("year": null)") gives {"year": null, "id":
    // "b", "title": "b", "file": "b.clock", "format": ["screensaver"], "tags": []}.
    std::string text = "{" + extra;
    for (const auto& [key, value] : standard) {
        // The match is on the literal `"key":` with no space before the colon, so an override
        // written as `"title" :` would not be seen and the key would appear twice.
        if (extra.find("\"" + key + "\":") != std::string::npos) continue;
        // With an empty `extra` the text is just "{", so no comma goes before the first standard
        // key; otherwise one separates `extra` from the standard keys.
        if (text.size() > 1) text += ", ";
        text += "\"" + key + "\": " + value;
    }
    return text + "}";
}

// An entry without the standard keys, for cases that drop a required one.
std::string bareEntry(const std::string& keys) {
    // Writes only the given keys, so a case can leave out a required key such as "tags" or use
    // "formats" in place of "format".
    return "{" + keys + "}";
}

}  // namespace

// The accepted cases show what is tolerated: null for optional fields, a negative year, and
// unknown keys on entries and at the top level. The rejected ones need a year that is a plain
// integer in range, a string array named exactly "format", and correct types everywhere.
TEST(ClockRegistry, DecodingIsStrictAndAllOrNothing) {
    // Each bad case sits beside a good entry: one bad value empties the whole catalogue.
    const std::string good = entry("a");
    // `count` is the expected number of clocks; nullopt means `decode` must fail.
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;  // nothing: the catalogue does not decode
    } cases[] = {
        {"plain", document(good), 1},
        {"status null", document(good + "," + entry("b", R"("status": null)")), 2},
        {"year null", document(good + "," + entry("b", R"("year": null)")), 2},
        {"negative year", document(good + "," + entry("b", R"("year": -5)")), 2},
        {"extra clock keys", document(good + "," + entry("b", R"("colour": "red", "extra": {"x": [1]})")), 2},
        {"extra top-level keys",
         R"({"collection": "c", "version": "v", "notes": 3, "clocks": [)" + good + "]}", 1},
        {"no clocks", document(""), 0},
        {"year as text", document(good + "," + entry("b", R"("year": "1999")")), std::nullopt},
        {"year as float", document(good + "," + entry("b", R"("year": 1999.0)")), std::nullopt},
        {"year in exponent form", document(good + "," + entry("b", R"("year": 2e3)")), std::nullopt},
        {"year beyond 64 bits", document(good + "," + entry("b", R"("year": 18446744073709551615)")),
         std::nullopt},
        {"year far beyond 64 bits", document(good + "," + entry("b", R"("year": 99999999999999999999)")),
         std::nullopt},
        {"formats instead of format",
         document(good + "," +
                  bareEntry(R"("id": "b", "title": "B", "file": "b", "formats": [], "tags": [])")),
         std::nullopt},
        {"format as one string", document(good + "," + entry("b", R"("format": "screensaver")")),
         std::nullopt},
        {"format with a number", document(good + "," + entry("b", R"("format": ["screensaver", 3])")),
         std::nullopt},
        {"tags missing",
         document(good + "," + bareEntry(R"("id": "b", "title": "B", "file": "b", "format": [])")),
         std::nullopt},
        {"required title null", document(good + "," + entry("b", R"("title": null)")), std::nullopt},
        {"id as number", document(good + "," + entry("b", R"("id": 7)")), std::nullopt},
        {"status as bool", document(good + "," + entry("b", R"("status": true)")), std::nullopt},
        {"description as number", document(good + "," + entry("b", R"("description": 3)")), std::nullopt},
        {"entry not an object", document(good + R"(, "b")"), std::nullopt},
        {"collection missing", R"({"version": "1", "clocks": [)" + good + "]}", std::nullopt},
        {"version as number", R"({"collection": "c", "version": 1, "clocks": [)" + good + "]}", std::nullopt},
        {"clocks as object", R"({"collection": "c", "version": "1", "clocks": {"a": 1}})", std::nullopt},
        {"top level array", "[" + good + "]", std::nullopt},
        {"malformed", document(good).substr(0, 40), std::nullopt},
        {"trailing garbage", document(good) + " x", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    // Every case runs through both `decode` and `fromJSON`, so the two stay in step on what is
    // accepted.
    for (const Case& c : cases) {
        const auto decoded = ClockRegistry::decode(c.text);
        // A failed decode maps to nullopt, so it matches only cases whose count is nullopt.
        EXPECT_EQ(decoded ? std::optional(decoded->size()) : std::nullopt, c.count) << c.name;
        // `fromJSON` never fails outright: a rejected document gives an empty catalogue, which is
        // why the expected size is the count or 0.
        EXPECT_EQ(ClockRegistry::fromJSON(c.text).allClocks().size(), c.count.value_or(0)) << c.name;
    }
}

// One entry sets every field; the other comes from the helper with its optional fields written as
// explicit nulls. Both must round-trip through `toJson` and `fromJson`.
TEST(ClockRegistry, DecodesEveryField) {
    const auto clocks = ClockRegistry::decode(document(
        R"({"id": "x", "title": "X", "file": "x.clock", "year": 2025, "format": ["app", "screensaver"],
            "status": "launch", "tags": ["t1", "t2"], "description": "d"},)" +
        entry("y", R"("status": null, "year": null, "description": null)")));
    ASSERT_TRUE(clocks.has_value());
    ASSERT_EQ(clocks->size(), 2u);
    // Field order in the aggregate is id, title, file, year, formats, status, tags, description.
    const ClockMetadata full{"x", "X", "x.clock", 2025, {"app", "screensaver"}, "launch", {"t1", "t2"}, "d"};
    // The helper's defaults are title equal to the id, file "<id>.clock", one "screensaver" format
    // and no tags; explicit nulls decode as absent optionals.
    const ClockMetadata sparse{"y",          "y", "y.clock",   std::nullopt, {"screensaver"},
                               std::nullopt, {},  std::nullopt};
    EXPECT_EQ((*clocks)[0], full);
    EXPECT_EQ((*clocks)[1], sparse);

    // Encoding writes "format" for the list and leaves absent optionals out.
    for (const ClockMetadata& clock : {full, sparse}) {
        // Each encoded object must use "format" and not "formats", leave out absent optionals, and
        // decode back to the same value.
        const kit::Json json = clock.toJson();
        EXPECT_TRUE(json.contains("format"));
        EXPECT_FALSE(json.contains("formats"));
        EXPECT_EQ(json.contains("year"), clock.year.has_value());
        EXPECT_EQ(json.contains("status"), clock.status.has_value());
        EXPECT_EQ(json.contains("description"), clock.description.has_value());
        EXPECT_EQ(ClockMetadata::fromJson(json), clock);
    }
}

// A clock is listed as a screensaver only when one of its formats is exactly "screensaver", and as
// a launch clock only when its status is exactly "launch". Case and trailing spaces count, as the
// near misses show, and every list keeps the order of the file, not a sorted order.
TEST(ClockRegistry, DerivedListsKeepFileOrderAndMatchExactly) {
    struct Case {
        const char* name;
        std::string clocks;
        Ids all, screensaver, launch, launchScreensaver;
    } cases[] = {
        {"three clocks",
         entry("a", R"("status": "launch", "format": ["screensaver", "app"])") + "," + entry("b") + "," +
             entry("c", R"("status": "launch", "format": ["app"])"),
         {"a", "b", "c"},
         {"a", "b"},
         {"a", "c"},
         {"a"}},
        {"near misses",
         entry("d", R"("status": "Launch")") + "," + entry("e", R"("status": "launch ")") + "," +
             entry("f", R"("status": "launch", "format": ["Screensaver", "screensaver "])") + "," +
             entry("g", R"("status": null)"),
         {"d", "e", "f", "g"},
         {"d", "e", "g"},
         {"f"},
         {}},
        {"not sorted",
         entry("z", R"("status": "launch")") + "," + entry("m", R"("status": "launch")") + "," +
             entry("a", R"("status": "launch")"),
         {"z", "m", "a"},
         {"z", "m", "a"},
         {"z", "m", "a"},
         {"z", "m", "a"}},
        {"empty", "", {}, {}, {}, {}},
    };
    // Each case is wrapped with `document`, so an empty string tests the empty catalogue.
    for (const Case& c : cases) {
        const ClockRegistry registry = ClockRegistry::fromJSON(document(c.clocks));
        EXPECT_EQ(registry.allClockIDs(), c.all) << c.name;
        EXPECT_EQ(registry.screensaverClockIDs(), c.screensaver) << c.name;
        EXPECT_EQ(registry.launchClockIDs(), c.launch) << c.name;
        EXPECT_EQ(registry.launchScreensaverClockIDs(), c.launchScreensaver) << c.name;
    }
}

TEST(ClockRegistry, LooksUpByExactIdentifier) {
    const ClockRegistry registry = ClockRegistry::fromJSON(
        document(entry("a", R"("title": "Alpha", "file": "alpha.clock")") + "," + entry("b")));
    // Both tables are keyed by id: display names map to the title, and files map to the file
    // field.
    EXPECT_EQ(registry.clockDisplayNames(), (std::map<std::string, std::string>{{"a", "Alpha"}, {"b", "b"}}));
    EXPECT_EQ(registry.clockFiles(),
              (std::map<std::string, std::string>{{"a", "alpha.clock"}, {"b", "b.clock"}}));
    ASSERT_TRUE(registry.clock("a").has_value());
    EXPECT_EQ(registry.clock("a")->title, "Alpha");
    // Lookup compares the whole identifier exactly, so a different case, a trailing space, an
    // empty string or an unknown id all find nothing.
    for (const char* missing : {"A", "a ", "", "c"})
        EXPECT_FALSE(registry.clock(missing).has_value()) << missing;
}

// Decoding accepts two entries with the same id. The lists keep both and `clock` returns the first
// match; only the map-building calls abort.
TEST(ClockRegistryDeathTest, RepeatedIdentifierIsAProgrammingError) {
    const ClockRegistry registry = ClockRegistry::fromJSON(
        document(entry("a", R"("title": "First")") + "," + entry("a", R"("title": "Second")")));
    // The lists repeat it and the lookup finds the first; only the keyed tables stop.
    EXPECT_EQ(registry.allClockIDs(), (Ids{"a", "a"}));
    EXPECT_EQ(registry.clock("a")->title, "First");
    // The death message must name the repeated identifier in quotes.
    EXPECT_DEATH(registry.clockDisplayNames(), "repeats the identifier \"a\"");
    EXPECT_DEATH(registry.clockFiles(), "repeats the identifier \"a\"");
}

// The path cases cover a missing file, a directory, truncated JSON and an empty file; each yields
// an empty catalogue rather than an error.
TEST(ClockRegistry, FileFailuresGiveAnEmptyCatalogue) {
    const TemporaryFolder folder;
    const std::string good = folder.write("good.json", document(entry("a")));
    struct Case {
        const char* name;
        std::string path;
        std::size_t count;
    } cases[] = {
        {"readable", good, 1},
        {"missing", folder.path() + "/none.json", 0},
        {"a folder", folder.path(), 0},
        {"malformed", folder.write("bad.json", "{\"collection\": "), 0},
        {"empty", folder.write("empty.json", ""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockRegistry::fromFile(c.path).allClocks().size(), c.count) << c.name;

    // No resource at all: the loading constructor still makes an empty catalogue.
    kit::setResourceDirectoryOverride(folder.path());
    // No clocks.json is in the folder yet, so the default constructor yields an empty catalogue.
    EXPECT_TRUE(ClockRegistry().allClocks().empty());
    folder.write("clocks.json", document(entry("r")));
    // A second default construction, after the file is written, picks it up; the constructor reads
    // the resource when it runs.
    EXPECT_EQ(ClockRegistry().allClockIDs(), Ids{"r"});
    kit::setResourceDirectoryOverride("");
}

// Checks the catalogue that ships with the program: the exact ids in order, the five that also run
// as apps, and the shape every entry must have.
TEST(ClockRegistry, ShippedCatalogueOffersAllSixteenClocksInOrder) {
    const Ids expected = {"quorlet", "velmarch", "dunmere",   "ostrevel", "pallowin", "caddrel",
                          "wolvane", "ressarin", "ambertoll", "brimsey",  "noverly",  "lumbrook",
                          "fennick", "skellan",  "tarrowby",  "yarrowet"};
    const Ids apps = {"quorlet", "pallowin", "ambertoll", "skellan", "tarrowby"};
    ASSERT_TRUE(kit::resourcePath("clocks.json").has_value());
    // `shared` must return the same object on every call, holding what a fresh default
    // construction loads.
    const ClockRegistry& registry = ClockRegistry::shared();
    EXPECT_EQ(&registry, &ClockRegistry::shared());
    EXPECT_EQ(registry.allClocks(), ClockRegistry().allClocks());
    EXPECT_EQ(registry.allClockIDs(), expected);
    // Every shipped clock is both a launch clock and a screensaver, so this list equals the full
    // one.
    EXPECT_EQ(registry.launchScreensaverClockIDs(), expected);
    EXPECT_EQ(registry.clockDisplayNames().size(), expected.size());

    for (const ClockMetadata& clock : registry.allClocks()) {
        SCOPED_TRACE(clock.id);
        std::string title = clock.id;
        // Turns the first letter to upper case by ASCII arithmetic, which assumes each id starts
        // with a lowercase letter.
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        EXPECT_EQ(clock.title, title);
        EXPECT_EQ(clock.file, clock.id + ".clock");
        ASSERT_TRUE(clock.year.has_value());
        EXPECT_TRUE(*clock.year == 2024 || *clock.year == 2025);
        const bool app = std::find(apps.begin(), apps.end(), clock.id) != apps.end();
        // Order matters here: app clocks list "screensaver" before "app".
        EXPECT_EQ(clock.formats, app ? Ids({"screensaver", "app"}) : Ids({"screensaver"}));
        EXPECT_FALSE(clock.tags.empty());
        ASSERT_TRUE(clock.description.has_value());
        EXPECT_FALSE(clock.description->empty());
    }
}
