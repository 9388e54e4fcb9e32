/*
 * Tests SettingsCloud against MemoryCloud, an in-memory store, and a kit::Defaults file in a
 * temporary folder, counting calls of the arrived callback. start seeds the cloud with local
 * values it lacks and then pulls. refresh pulls without seeding. A storeDidChangeExternally post
 * from the watched store makes the mirror synchronize that store and pull. told pushes one local
 * value. Pulled values are checked per key and saved to the file, while pushed values go out as
 * they are; the asked flag maps local true to the cloud text "yes" and can only be raised from the
 * cloud.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "faces/ClockSettings.h"
#include "faces/SettingsCloud.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"

using namespace tindrel;
using tindrel::testing::MemoryCloud;
using tindrel::testing::TemporaryFolder;

namespace {

// A mirror between a cloud in memory and a local defaults file, counting arrivals.
struct Mirror {
    // Declared first, so the folder holding the defaults file outlives every other member.
    TemporaryFolder folder;
    kit::NotificationCenter center;
    std::shared_ptr<MemoryCloud> cloud = std::make_shared<MemoryCloud>(center);
    std::shared_ptr<kit::Defaults> local = std::make_shared<kit::Defaults>(folder / "faces.json");
    int arrivals = 0;
    // Declared last, so it is built after everything it is handed and destroyed first, while
    // center and the counter its callback touches still exist.
    std::unique_ptr<SettingsCloud> settings =
        std::make_unique<SettingsCloud>(cloud, local, center, [this] { ++arrivals; });

    // What the local file holds, as another process sees it.
    kit::Json saved() const {
        // Reads the file directly rather than asking local, so only what has actually been written
        // to disk shows.
        const std::optional<std::string> bytes = kit::readFile(local->path());
        // A missing file reads as an empty object; bytes that fail to parse give a default
        // kit::Json.
        return bytes ? kit::parseJson(*bytes).value_or(kit::Json()) : kit::Json::object();
    }
};

}  // namespace

// Before start the mirror does not observe the store: an arrival neither synchronizes, copies into
// local, nor calls back.
TEST(SettingsCloud, NothingHappensUntilStart) {
    Mirror m;
    m.cloud->values = {{"tarrowby.block", "480-900"}};
    m.cloud->arrive("yarrowet.cable", "cut");
    EXPECT_EQ(m.cloud->synchronizations, 0);
    EXPECT_EQ(m.local->string(ClockSettings::hoursKey), std::nullopt);
    EXPECT_EQ(m.arrivals, 0);
}

TEST(SettingsCloud, StartSeedsAnEmptyCloudFromTheLocalValues) {
    Mirror m;
    m.local->setString(ClockSettings::hoursKey, "600-960");
    m.local->setBoolean(ClockSettings::askedKey, true);
    // With an empty cloud, start pushes the hours text and maps the true asked flag to "yes";
    // nothing comes back, so arrivals stays 0.
    m.settings->start();
    EXPECT_EQ(m.cloud->values, (std::map<std::string, std::string>{{"tarrowby.block", "600-960"},
                                                                   {"tarrowbyHoursAsked", "yes"}}))
        << "keys without a local value stay empty";
    EXPECT_EQ(m.cloud->synchronizations, 1);
    EXPECT_EQ(m.arrivals, 0);

    m.settings->start();
    EXPECT_EQ(m.cloud->synchronizations, 1) << "a second start does nothing";
}

// The cloud holds only the block, so its value replaces the local "600-960", the local cable is
// seeded because the cloud lacks it, and the false flag is not pushed. One changed key gives one
// arrival.
TEST(SettingsCloud, StartLetsTheCloudWinAndSeedsOnlyWhatItLacks) {
    Mirror m;
    m.local->setString(ClockSettings::hoursKey, "600-960");
    m.local->setString(ClockSettings::cableKey, "straight");
    m.local->setBoolean(ClockSettings::askedKey, false);
    m.cloud->values = {{"tarrowby.block", "480-900"}};
    m.settings->start();
    EXPECT_EQ(m.local->string(ClockSettings::hoursKey), "480-900");
    EXPECT_EQ(m.cloud->values, (std::map<std::string, std::string>{{"tarrowby.block", "480-900"},
                                                                   {"yarrowet.cable", "straight"}}))
        << "a false flag is not seeded";
    EXPECT_EQ(m.arrivals, 1);
    // The file holds the pulled block beside the untouched local cable and flag.
    EXPECT_EQ(m.saved(), (kit::Json{{"tarrowby.block", "480-900"},
                                    {"yarrowet.cable", "straight"},
                                    {"tarrowbyHoursAsked", false}}))
        << "the pulled value is saved";
}

TEST(SettingsCloud, APullTakesValidCloudValuesAsTheyAre) {
    struct Case {
        const char* key;
        const char* cloud;
        std::optional<std::string> localBefore;
        std::optional<std::string> localAfter;
    };
    // Each case gives a key, the cloud text, the local text before a refresh and the expected
    // result. Rejected cloud texts such as "9:00-17:00", "540-1440", "", "Cut" and "Date" leave
    // local as it was, and the unknown key "other" is never copied.
    const Case cases[] = {
        // Texts that differ are replaced, even when they name the same block.
        {"tarrowby.block", "540-1020", "0540-1020", "540-1020"},
        {"tarrowby.block", "0540-1020", std::nullopt, "0540-1020"},
        {"tarrowby.block", "+5-10", "5-10", "+5-10"},
        {"tarrowby.block", "9:00-17:00", "600-960", "600-960"},
        {"tarrowby.block", "540-1440", std::nullopt, std::nullopt},
        {"tarrowby.block", "", "600-960", "600-960"},
        {"tarrowby.block", "600-960", "600-960", "600-960"},
        {"yarrowet.cable", "cut", "tensioned", "cut"},
        {"yarrowet.cable", "straight", std::nullopt, "straight"},
        {"yarrowet.cable", "Cut", "straight", "straight"},
        {"yarrowet.cable", "cut", "cut", "cut"},
        {"fennick.readout", "date", std::nullopt, "date"},
        {"fennick.readout", "time", "date", "time"},
        {"fennick.readout", "Date", "time", "time"},
        {"other", "x", std::nullopt, std::nullopt},
    };
    // A fresh Mirror per case, so the arrival and synchronization counts start at zero.
    for (const Case& c : cases) {
        Mirror m;
        if (c.localBefore) m.local->setString(c.key, *c.localBefore);
        // Puts the starting value on disk first, so the later read of the file shows what the pull
        // left there.
        ASSERT_TRUE(m.local->synchronize());
        m.cloud->values[c.key] = c.cloud;
        m.settings->refresh();
        const std::string what =
            std::string(c.key) + ": cloud " + c.cloud + ", local " + c.localBefore.value_or("(none)");
        EXPECT_EQ(m.local->string(c.key), c.localAfter) << what;
        // The callback fires once when the local value changed and not at all otherwise; "cut"
        // over "cut" gives 0.
        EXPECT_EQ(m.arrivals, c.localAfter != c.localBefore ? 1 : 0) << what;
        // refresh synchronizes the store once before reading it, whatever the outcome.
        EXPECT_EQ(m.cloud->synchronizations, 1) << what;
        // A separate Defaults reads the file, proving the pulled result was saved and not only
        // held in memory.
        EXPECT_EQ(kit::Defaults(m.local->path()).string(c.key), c.localAfter) << what << " (saved)";
    }
}

// An integer under the cable key counts as absent, so the cloud's "cut" replaces it and one
// arrival follows.
TEST(SettingsCloud, AStoredNonStringCountsAsNoLocalValue) {
    Mirror m;
    m.local->setInteger(ClockSettings::cableKey, 2);
    m.cloud->values = {{"yarrowet.cable", "cut"}};
    m.settings->refresh();
    EXPECT_EQ(m.local->string(ClockSettings::cableKey), "cut");
    EXPECT_EQ(m.arrivals, 1);
}

// start seeds nothing because the local flag is unset. The first "yes" raises the flag and calls
// back once; "no", other spellings and removal then leave it true and the count at 1.
TEST(SettingsCloud, TheCloudCanSetTheAskedFlagButNeverClearIt) {
    Mirror m;
    m.settings->start();
    struct Step {
        std::optional<std::string> cloud;
        int arrivals;
    };
    const Step steps[] = {
        {"yes", 1}, {"yes", 1}, {"no", 1}, {"YES", 1}, {"true", 1}, {std::nullopt, 1},
    };
    for (const Step& step : steps) {
        m.cloud->arrive(ClockSettings::askedKey, step.cloud);
        EXPECT_TRUE(m.local->boolean(ClockSettings::askedKey)) << step.cloud.value_or("(removed)");
        EXPECT_EQ(m.arrivals, step.arrivals) << step.cloud.value_or("(removed)");
    }
    // The raised flag is saved to the file as JSON true.
    EXPECT_EQ(kit::Defaults(m.local->path()).object(ClockSettings::askedKey), kit::Json(true));

    // Only "yes" counts.
    for (const char* other : {"YES", "true", "1"}) {
        Mirror fresh;
        fresh.cloud->values[ClockSettings::askedKey] = other;
        fresh.settings->refresh();
        EXPECT_FALSE(fresh.local->boolean(ClockSettings::askedKey)) << other;
        EXPECT_EQ(fresh.arrivals, 0) << other;
    }
}

TEST(SettingsCloud, OutsideChangesOfItsOwnStoreArriveWhileTheMirrorLives) {
    Mirror m;
    m.settings->start();
    ASSERT_EQ(m.cloud->synchronizations, 1);

    // arrive posts storeDidChangeExternally with this store as sender, so the mirror synchronizes
    // it and pulls the new cable.
    m.cloud->arrive(ClockSettings::cableKey, "straight");
    EXPECT_EQ(m.cloud->synchronizations, 2) << "the store is synchronized before the pull";
    EXPECT_EQ(m.local->string(ClockSettings::cableKey), "straight");
    EXPECT_EQ(m.arrivals, 1);

    // The same value again is synchronized and pulled, but nothing changes, so there is no
    // callback.
    m.cloud->arrive(ClockSettings::cableKey, "straight");
    EXPECT_EQ(m.arrivals, 1) << "nothing changed";

    // Another store's news is not this mirror's.
    const int synchronized = m.cloud->synchronizations;
    MemoryCloud other(m.center);
    other.arrive(ClockSettings::cableKey, "cut");
    m.center.post(SettingsCloud::storeDidChangeExternally);
    EXPECT_EQ(m.cloud->synchronizations, synchronized);

    // Once the mirror is gone its store's news goes unheard.
    m.settings.reset();
    // The destroyed mirror no longer observes, so the local cable keeps "straight".
    m.cloud->arrive(ClockSettings::cableKey, "cut");
    EXPECT_EQ(m.local->string(ClockSettings::cableKey), "straight");
    EXPECT_EQ(m.arrivals, 1);
}

// The callback destroys the mirror while its own notification is still being handled; the pulled
// value is already stored and the callback runs once.
TEST(SettingsCloud, ArrivedMayEndTheMirror) {
    Mirror m;
    m.settings = std::make_unique<SettingsCloud>(m.cloud, m.local, m.center, [&] {
        ++m.arrivals;
        m.settings.reset();
    });
    m.settings->start();
    m.cloud->arrive(ClockSettings::hoursKey, "60-120");
    EXPECT_EQ(m.arrivals, 1);
    EXPECT_FALSE(m.settings);
    EXPECT_EQ(m.local->string(ClockSettings::hoursKey), "60-120");
}

// refresh needs no start: it synchronizes and pulls, but the store records no set because refresh
// never seeds.
TEST(SettingsCloud, RefreshWorksBeforeStart) {
    Mirror m;
    m.cloud->values = {{"fennick.readout", "date"}};
    m.settings->refresh();
    EXPECT_EQ(m.local->string(ClockSettings::readoutKey), "date");
    EXPECT_EQ(m.arrivals, 1);
    EXPECT_EQ(m.cloud->synchronizations, 1);
    EXPECT_TRUE(m.cloud->sets.empty()) << "refresh never seeds";
}

// told copies whatever local holds: strings as they are, even ones a pull would reject; a
// non-string or missing value removes the cloud entry; true becomes "yes" and false removes it.
TEST(SettingsCloud, ToldPushesTheLocalValueUnvalidated) {
    Mirror m;
    struct Case {
        const char* key;
        std::optional<kit::Json> local;
        std::optional<std::string> cloud;
    };
    const Case cases[] = {
        {"tarrowby.block", kit::Json("600-960"), "600-960"},
        {"tarrowby.block", kit::Json("9:00-17:00"), "9:00-17:00"},
        {"tarrowby.block", std::nullopt, std::nullopt},
        {"yarrowet.cable", kit::Json("Cut"), "Cut"},
        {"yarrowet.cable", kit::Json(3), std::nullopt},
        {"anything", kit::Json("at all"), "at all"},
        {"tarrowbyHoursAsked", kit::Json(true), "yes"},
        {"tarrowbyHoursAsked", kit::Json(false), std::nullopt},
        {"tarrowbyHoursAsked", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // One mirror serves every case, so each starts with "before" in the cloud; a removal then
        // shows as nullopt rather than as a leftover value.
        m.cloud->values[c.key] = "before";
        if (c.local)
            m.local->set(c.key, *c.local);
        else
            m.local->removeObject(c.key);
        m.settings->told(c.key);
        EXPECT_EQ(m.cloud->string(c.key), c.cloud) << c.key << " " << (c.local ? c.local->dump() : "(none)");
    }
    // told only writes; synchronizing is left to the store, so the count stays 0 and no arrival is
    // counted.
    EXPECT_EQ(m.cloud->synchronizations, 0) << "the store sends changes when it chooses";
    EXPECT_EQ(m.arrivals, 0);
}
