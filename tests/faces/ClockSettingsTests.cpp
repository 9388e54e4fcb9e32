/*
 * Tests ClockSettings, which keeps the clock faces' settings as text in a kit::Defaults store
 * backed by a JSON file. Each test builds a fresh SettingsFile in a scratch folder so no test sees
 * another's writes, and reads what reached the disk through saved(). Tests of the shared block use
 * the suite's file under the real config folder, so they clear it before and after with
 * clearSharedHours. Together they cover strict reading of stored text, writes that reach the file
 * at once, mode cycling, building configured faces, take() normalising incoming words, and copying
 * the block to the shared suite.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <typeinfo>

#include "SettingsFixture.h"
#include "faces/ClockSettings.h"
#include "faces/FaceRegistry.h"
#include "faces/FennickFace.h"
#include "faces/QuorletFace.h"
#include "faces/TarrowbyFace.h"
#include "faces/YarrowetFace.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"

using namespace tindrel;
using tindrel::testing::TemporaryFolder;
using Cable = YarrowetSim::CableMode;
using Readout = FennickFace::Readout;

namespace {

// The face settings as a fresh file in a scratch folder.
struct SettingsFile {
    // Declared first because members are built in declaration order, and path and defaults both
    // depend on the folder.
    TemporaryFolder folder;
    // Only a path: no file exists until something writes one, which AnEmptyStoreGivesTheDefaults
    // relies on.
    std::string path = folder / "faces.json";
    kit::Defaults defaults{path};

    // What another process finds in the file.
    kit::Json saved() const {
        const std::optional<std::string> bytes = kit::readFile(path);
        // A missing file reads as an empty object; text that does not parse gives kit::Json()
        // instead, so it cannot equal an expected object.
        return bytes ? kit::parseJson(*bytes).value_or(kit::Json()) : kit::Json::object();
    }
};

// Clears the block from the shared suite, as another application might.
void clearSharedHours() {
    // Opens its own Defaults on the suite's file, as a separate application would, and takes the
    // path fileForSuite returns as present.
    kit::Defaults other(*kit::Defaults::fileForSuite(ClockSettings::sharedSuite));
    other.removeObject(ClockSettings::hoursKey);
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed save.
    ASSERT_TRUE(other.synchronize());
}

}  // namespace

// Pins the exact key texts and file locations, and relies on XDG_CONFIG_HOME being set in the test
// environment.
TEST(ClockSettings, KeysAndTheirStoresOnLinux) {
    EXPECT_STREQ(ClockSettings::hoursKey, "tarrowby.block");
    EXPECT_STREQ(ClockSettings::cableKey, "yarrowet.cable");
    EXPECT_STREQ(ClockSettings::readoutKey, "fennick.readout");
    EXPECT_STREQ(ClockSettings::askedKey, "tarrowbyHoursAsked");
    const std::string config = getenv("XDG_CONFIG_HOME");
    ASSERT_NE(ClockSettings::defaults(), nullptr);
    EXPECT_EQ(ClockSettings::defaults()->path(), config + "/tindrel/faces.json");
    // Two calls return the same pointer, so every caller shares one store.
    EXPECT_EQ(ClockSettings::defaults(), ClockSettings::defaults());
    EXPECT_EQ(kit::Defaults::fileForSuite(ClockSettings::sharedSuite), config + "/tindrel/shared.json");
    EXPECT_NE(ClockSettings::defaults()->path(), config + "/tindrel/options.json")
        << "the clocks' options file has other keys";
}

TEST(ClockSettings, AnEmptyStoreGivesTheDefaults) {
    SettingsFile file;
    EXPECT_EQ(ClockSettings::hours(file.defaults), (TarrowbyBlock{540, 1020}));
    EXPECT_EQ(ClockSettings::cable(file.defaults), Cable::tensioned);
    EXPECT_EQ(ClockSettings::readout(file.defaults), Readout::time);
    // With nothing stored, words() reports the block and the cable in their text forms but leaves
    // out the readout.
    EXPECT_EQ(ClockSettings::words(file.defaults),
              (std::map<std::string, std::string>{{"tarrowby.block", "540-1020"},
                                                  {"yarrowet.cable", "tensioned"}}));
    EXPECT_FALSE(kit::fileExists(file.path)) << "reading writes nothing";
}

TEST(ClockSettings, StoredValuesReadExactlyOrAsTheDefault) {
    struct Case {
        const char* key;
        kit::Json stored;
        TarrowbyBlock hours;
        Cable cable;
        Readout readout;
    };
    const TarrowbyBlock nineToFive{540, 1020};
    // Each case stores one key and leaves the other two at their defaults. Only exact text is
    // read: a leading zero, an end of 1440, the colon form, a number or a bool, a changed case or
    // a leading space all fall back to the default. A block whose start is past its end, such as
    // 1320-360, is kept as stored.
    const Case cases[] = {
        {"tarrowby.block", "1320-360", {1320, 360}, Cable::tensioned, Readout::time},
        {"tarrowby.block", "0540-1020", nineToFive, Cable::tensioned, Readout::time},
        {"tarrowby.block", "540-1440", nineToFive, Cable::tensioned, Readout::time},
        {"tarrowby.block", "9:00-17:00", nineToFive, Cable::tensioned, Readout::time},
        {"tarrowby.block", 540, nineToFive, Cable::tensioned, Readout::time},
        {"yarrowet.cable", "cut", nineToFive, Cable::cut, Readout::time},
        {"yarrowet.cable", "straight", nineToFive, Cable::straight, Readout::time},
        {"yarrowet.cable", "tensioned", nineToFive, Cable::tensioned, Readout::time},
        {"yarrowet.cable", "Cut", nineToFive, Cable::tensioned, Readout::time},
        {"yarrowet.cable", " cut", nineToFive, Cable::tensioned, Readout::time},
        {"yarrowet.cable", true, nineToFive, Cable::tensioned, Readout::time},
        {"fennick.readout", "date", nineToFive, Cable::tensioned, Readout::date},
        {"fennick.readout", "Date", nineToFive, Cable::tensioned, Readout::time},
        {"fennick.readout", "time", nineToFive, Cable::tensioned, Readout::time},
    };
    for (const Case& c : cases) {
        // A fresh file per case, so an earlier case's value cannot leak into a later one.
        SettingsFile file;
        // Written straight to disk, bypassing ClockSettings, as another process would.
        ASSERT_TRUE(kit::writeFileAtomically(file.path, kit::Json{{c.key, c.stored}}.dump()));
        const std::string what = std::string(c.key) + " = " + c.stored.dump();
        EXPECT_EQ(ClockSettings::hours(file.defaults), c.hours) << what;
        EXPECT_EQ(ClockSettings::cable(file.defaults), c.cable) << what;
        EXPECT_EQ(ClockSettings::readout(file.defaults), c.readout) << what;
    }
}

// The setters store text forms and need no separate synchronize call before the file shows them.
TEST(ClockSettings, WritesStoreTextFormsAndSaveAtOnce) {
    SettingsFile file;
    ClockSettings::setHours({1320, 360}, file.defaults);
    ClockSettings::setCable(Cable::straight, file.defaults);
    ClockSettings::setReadout(Readout::date, file.defaults);
    EXPECT_EQ(file.saved(), (kit::Json{{"tarrowby.block", "1320-360"},
                                       {"yarrowet.cable", "straight"},
                                       {"fennick.readout", "date"}}));
    EXPECT_EQ(ClockSettings::hours(file.defaults), (TarrowbyBlock{1320, 360}));

    // Each write reaches the file, as another process reads it.
    for (const Cable cable : {Cable::tensioned, Cable::cut, Cable::straight}) {
        ClockSettings::setCable(cable, file.defaults);
        // A new reader after each write sees the file, not the writer's in-memory copy.
        kit::Defaults reader(file.path);
        EXPECT_EQ(ClockSettings::cable(reader), cable);
    }
    for (const Readout readout : {Readout::time, Readout::date}) {
        ClockSettings::setReadout(readout, file.defaults);
        kit::Defaults reader(file.path);
        EXPECT_EQ(ClockSettings::readout(reader), readout);
    }
}

// The cable steps through its three modes and returns after three steps; the readout alternates
// between two.
TEST(ClockSettings, CableModesCycleAndReadoutsSwap) {
    EXPECT_EQ(ClockSettings::cableAfter(Cable::tensioned), Cable::cut);
    EXPECT_EQ(ClockSettings::cableAfter(Cable::cut), Cable::straight);
    EXPECT_EQ(ClockSettings::cableAfter(Cable::straight), Cable::tensioned);
    EXPECT_EQ(ClockSettings::readoutAfter(Readout::time), Readout::date);
    EXPECT_EQ(ClockSettings::readoutAfter(Readout::date), Readout::time);
}

// The store holds values that differ from every default, so each face shows that it was configured
// from it.
TEST(ClockSettings, FacesAreConfiguredFromTheStore) {
    SettingsFile file;
    ASSERT_TRUE(kit::writeFileAtomically(
        file.path, R"({"tarrowby.block": "1320-360", "yarrowet.cable": "cut", "fennick.readout": "date"})"));

    const auto tarrowby = ClockSettings::face(FaceType::of<TarrowbyFace>(), file.defaults);
    // The pointer cast is checked first because a failed cast to a reference throws std::bad_cast.
    ASSERT_TRUE(dynamic_cast<TarrowbyFace*>(tarrowby.get()));
    EXPECT_EQ(dynamic_cast<TarrowbyFace&>(*tarrowby).block, (TarrowbyBlock{1320, 360}));

    const auto fennick = ClockSettings::face(FaceType::of<FennickFace>(), file.defaults);
    ASSERT_TRUE(dynamic_cast<FennickFace*>(fennick.get()));
    EXPECT_EQ(dynamic_cast<FennickFace&>(*fennick).readout, Readout::date);

    const auto yarrowet = ClockSettings::face(FaceType::of<YarrowetFace>(), file.defaults);
    ASSERT_TRUE(dynamic_cast<YarrowetFace*>(yarrowet.get()));
    EXPECT_EQ(dynamic_cast<YarrowetFace&>(*yarrowet).sim().cable(), Cable::cut);
    // The rim is not a stored setting, and it comes out as frame.
    EXPECT_EQ(dynamic_cast<YarrowetFace&>(*yarrowet).sim().rim(), YarrowetSim::RimMode::frame);

    // Every face of the library comes as its own type, new each time.
    for (const FaceType& type : FaceRegistry::all()) {
        const auto face = ClockSettings::face(type, file.defaults);
        ASSERT_TRUE(face) << type.clockID;
        const auto plain = type.make();
        EXPECT_EQ(typeid(*face), typeid(*plain)) << type.clockID;
        EXPECT_NE(face, ClockSettings::face(type, file.defaults));
    }

    // An out-of-range block gives the default one; nothing stored gives the defaults.
    SettingsFile invalid;
    ASSERT_TRUE(kit::writeFileAtomically(invalid.path, R"({"tarrowby.block": "540-1440"})"));
    const auto fallback = ClockSettings::face(FaceType::of<TarrowbyFace>(), invalid.defaults);
    EXPECT_EQ(dynamic_cast<TarrowbyFace&>(*fallback).block, (TarrowbyBlock{540, 1020}));
    const auto plainYarrowet = ClockSettings::face(FaceType::of<YarrowetFace>(), invalid.defaults);
    EXPECT_EQ(dynamic_cast<YarrowetFace&>(*plainYarrowet).sim().cable(), Cable::tensioned);
    const auto plainFennick = ClockSettings::face(FaceType::of<FennickFace>(), invalid.defaults);
    EXPECT_EQ(dynamic_cast<FennickFace&>(*plainFennick).readout, Readout::time);
}

// take() saves only block and cable words that parse, in normalised form: "0540-1020" becomes
// "540-1020" and "+5-10" becomes "5-10", forms that reading would reject. A bad word is dropped
// without stopping the others. The readout, the asked key and unknown keys are never saved.
TEST(ClockSettings, TakeStoresOnlyWhatIsValidNormalised) {
    using Words = std::map<std::string, std::string>;
    struct Case {
        Words words;
        kit::Json saved;
    };
    const Case cases[] = {
        {{{"tarrowby.block", "0540-1020"}}, {{"tarrowby.block", "540-1020"}}},
        {{{"tarrowby.block", "+5-10"}, {"yarrowet.cable", "straight"}},
         {{"tarrowby.block", "5-10"}, {"yarrowet.cable", "straight"}}},
        {{{"yarrowet.cable", "Cut"}}, kit::Json::object()},
        {{{"tarrowby.block", "540-1440"}, {"yarrowet.cable", "cut"}}, {{"yarrowet.cable", "cut"}}},
        {{{"fennick.readout", "date"}, {"tarrowbyHoursAsked", "yes"}, {"other", "x"}}, kit::Json::object()},
        {{}, kit::Json::object()},
    };
    for (const Case& c : cases) {
        SettingsFile file;
        ClockSettings::take(c.words, file.defaults);
        // saved() reads a missing file as an empty object, so an expected empty object also covers
        // the case where nothing was written.
        EXPECT_EQ(file.saved(), c.saved) << kit::Json(c.words).dump();
    }
}

TEST(ClockSettings, TakeWritesEvenWhatItThinksIsStored) {
    SettingsFile file;
    // The store now believes it holds 600-960.
    ClockSettings::setHours({600, 960}, file.defaults);
    // Another process removes the block behind this store's back.
    kit::Defaults other(file.path);
    other.removeObject(ClockSettings::hoursKey);
    ASSERT_TRUE(other.synchronize());

    // The same value as the store last set, yet take() writes it again, so the block removed by
    // the other process returns.
    ClockSettings::take({{ClockSettings::hoursKey, "600-960"}}, file.defaults);
    EXPECT_EQ(file.saved(), (kit::Json{{"tarrowby.block", "600-960"}}));
}

// shareHours returns true only when it writes the local block to the suite, and false when the
// suite's file already holds that same text. sharedHours reads the suite and falls back to the
// default block.
TEST(ClockSettings, TheBlockIsSharedOnlyWhenTheSuiteLacksIt) {
    // The suite file lives in the real config folder and outlives the test, so it is emptied
    // first.
    clearSharedHours();
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{540, 1020})) << "nothing shared yet";

    SettingsFile file;
    ClockSettings::setHours({1320, 360}, file.defaults);
    EXPECT_TRUE(ClockSettings::shareHours(file.defaults));
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults)) << "the suite has it already";
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{1320, 360}));
    kit::Defaults sibling(*kit::Defaults::fileForSuite(ClockSettings::sharedSuite));
    EXPECT_EQ(sibling.string(ClockSettings::hoursKey), "1320-360") << "saved for the other applications";

    // A sibling application changes the suite: both calls read it as it is now.
    sibling.setString(ClockSettings::hoursKey, "60-120");
    ASSERT_TRUE(sibling.synchronize());
    // sharedHours rereads the file on each call rather than keeping a cached value.
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{60, 120}));
    // shareHours compares against the file as it is now, not against what it wrote before, so the
    // sibling's 60-120 is replaced.
    EXPECT_TRUE(ClockSettings::shareHours(file.defaults));
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{1320, 360}));

    // A malformed local block shares the default one, as does a malformed shared text.
    SettingsFile malformed;
    ASSERT_TRUE(kit::writeFileAtomically(malformed.path, R"({"tarrowby.block": "9:00-17:00"})"));
    // The stored colon form does not parse, so the default block is what gets shared.
    EXPECT_TRUE(ClockSettings::shareHours(malformed.defaults));
    // A fresh Defaults reads the disk, not the sibling's cached copy.
    EXPECT_EQ(kit::Defaults(sibling.path()).string(ClockSettings::hoursKey), "540-1020");
    sibling.setString(ClockSettings::hoursKey, "late");
    ASSERT_TRUE(sibling.synchronize());
    // The shared text "late" does not parse, so sharedHours gives the default.
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{540, 1020}));
    clearSharedHours();
}

// A folder put in place of the suite's file makes writes fail. shareHours then returns false,
// never records the failed attempt as shared, and succeeds once the folder is gone.
TEST(ClockSettings, ABlockTheSuiteCannotTakeIsNotReportedAsShared) {
    clearSharedHours();
    // block needs the suite's file to exist, since unlink must succeed before mkdir takes its
    // place.
    const std::string sharedPath = *kit::Defaults::fileForSuite(ClockSettings::sharedSuite);
    const auto block = [](const std::string& path) {
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    };
    const auto unblock = [](const std::string& path) { ASSERT_EQ(rmdir(path.c_str()), 0); };
    block(sharedPath);

    SettingsFile file;
    ClockSettings::setHours({600, 960}, file.defaults);
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults)) << "a folder where the file should be";
    // A failed write is not remembered as done, so the next call tries again and fails again.
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults)) << "still not stored";
    unblock(sharedPath);
    EXPECT_TRUE(ClockSettings::shareHours(file.defaults)) << "stored by this call";
    EXPECT_EQ(kit::Defaults(sharedPath).string(ClockSettings::hoursKey), "600-960");
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults));

    // A block that could not be saved never replaces a later one the file holds.
    block(sharedPath);
    ClockSettings::setHours({60, 120}, file.defaults);
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults));
    unblock(sharedPath);
    kit::Defaults sibling(sharedPath);
    sibling.setString(ClockSettings::hoursKey, "600-960");
    ASSERT_TRUE(sibling.synchronize());
    ClockSettings::setHours({600, 960}, file.defaults);
    EXPECT_FALSE(ClockSettings::shareHours(file.defaults)) << "the file has it already";
    EXPECT_EQ(ClockSettings::sharedHours(), (TarrowbyBlock{600, 960}));
    EXPECT_EQ(kit::Defaults(sharedPath).string(ClockSettings::hoursKey), "600-960");
    // Leaves the suite empty for other tests and runs.
    clearSharedHours();
}
