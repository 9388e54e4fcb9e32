#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Files.h"
#include "rendering/ClockOptions.h"
#include "screensaver/ClockOptionsDefaultsBacking.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/StoppedLockHolder.h"

using namespace tindrel;
using tindrel::testing::ScratchOptions;
using tindrel::testing::StoppedLockHolder;
using tindrel::testing::TemporaryFolder;

namespace {

// Points the options file into a temporary folder and leaves no backing behind.
class ClockOptionsDefaultsBackingTest : public ::testing::Test {
protected:
    ScratchOptions options;
    const TemporaryFolder& folder = options.folder;
    const std::string optionsFile = options.file();
    std::shared_ptr<ScreenSaverDefaults> defaults =
        std::make_shared<ScreenSaverDefaults>(folder / "screensaver.json");
};

const ClockOption kReadout{"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"};

}  // namespace

TEST_F(ClockOptionsDefaultsBackingTest, KeysAreOptionClockAndKeyJoinedByDots) {
    EXPECT_EQ(ClockOptionsDefaultsBacking::defaultsKey("fennick", "readout"), "Option.fennick.readout");
    EXPECT_EQ(ClockOptionsDefaultsBacking::defaultsKey("tarrowby", "block"), "Option.tarrowby.block");
    EXPECT_EQ(ClockOptionsDefaultsBacking::defaultsKey("a.b", "c"), "Option.a.b.c");  // no escaping
}

TEST_F(ClockOptionsDefaultsBackingTest, AnOptionSetInTheSaverLandsInBothStoresAndTheDefaultsWin) {
    ClockOptionsDefaultsBacking::installIfNeeded(defaults);
    ClockOptions::set("fennick", "readout", "date");

    // Saved at once: another process reading the defaults file sees it.
    EXPECT_EQ(ScreenSaverDefaults(defaults->path()).string("Option.fennick.readout"), "date");
    EXPECT_EQ(ClockOptionsFileStore{{optionsFile}}.read()["fennick"]["readout"], "date");

    // The file changes behind the saver's back; the defaults still answer first.
    ClockOptionsFileStore{{optionsFile}}.write({{"fennick", {{"readout", "time"}}}});
    EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "date");
    EXPECT_EQ(ClockOptions::rawValue("fennick", "readout"), "date");
}

TEST_F(ClockOptionsDefaultsBackingTest, ANonStringUnderAnOptionKeyReadsAsNothing) {
    defaults->set("Option.fennick.readout", kit::Json(3));
    ClockOptionsDefaultsBacking backing(defaults);
    EXPECT_EQ(backing.read("fennick", "readout"), std::nullopt);
    defaults->setString("Option.fennick.readout", "date");
    EXPECT_EQ(backing.read("fennick", "readout"), "date");
}

TEST_F(ClockOptionsDefaultsBackingTest, WithoutAStoreReadsAreEmptyAndWritesDropped) {
    ClockOptionsDefaultsBacking backing(nullptr);
    backing.write("fennick", "readout", "date");
    EXPECT_EQ(backing.read("fennick", "readout"), std::nullopt);
}

TEST_F(ClockOptionsDefaultsBackingTest, TheFirstInstalledBackingStays) {
    ClockOptionsDefaultsBacking::installIfNeeded(defaults);
    const auto first = ClockOptions::backing;
    ASSERT_NE(first, nullptr);
    ClockOptionsDefaultsBacking::installIfNeeded(
        std::make_shared<ScreenSaverDefaults>(folder / "other.json"));
    ClockOptionsDefaultsBacking::installIfNeeded(nullptr);
    EXPECT_EQ(ClockOptions::backing, first);
}

// The settings window stores an option in the saver's defaults and in both
// copies of the options file; a writer stopped while it holds any of their
// locks must leave all three as they were, now and at any later save.
TEST(ClockOptionsDefaultsBacking, AnOptionSetThatFailsAtAnyLockLeavesEveryFileAsItWas) {
    const char* const kOptions = R"({"fennick":{"readout":"time"},"yarrowet":{"rim":"circle"}})";
    const char* const kDefaults = R"({"Mode":"cycle","Option.yarrowet.rim":"circle"})";
    for (const std::size_t locked : {0u, 1u, 2u}) {
        ScratchOptions options({"config/tindrel/options.json", "share/tindrel/options.json"});
        const std::string defaultsFile = options.folder / "config/tindrel/screensaver.json";
        options.store(kOptions, 0);
        options.store(kOptions, 1);
        ASSERT_TRUE(kit::writeFileAtomically(defaultsFile, kDefaults));
        const std::vector<std::string> files{options.file(0), options.file(1), defaultsFile};
        auto defaults = std::make_shared<ScreenSaverDefaults>(defaultsFile);
        ClockOptionsDefaultsBacking::installIfNeeded(defaults);
        {
            const StoppedLockHolder holder(files[locked]);
            ASSERT_TRUE(holder.isHolding());
            const kit::SaveResult saved = ClockOptions::set("fennick", "readout", "date");
            EXPECT_EQ(saved.failure,
                      "Could not save " + files[locked] + ": it is locked by another program.");
            EXPECT_EQ(ClockOptions::value(kReadout, "fennick"), "time") << locked << ": the stored value";
            EXPECT_EQ(kit::readFile(files[0]), kOptions) << locked;
            EXPECT_EQ(kit::readFile(files[1]), kOptions) << locked;
            EXPECT_EQ(kit::readFile(files[2]), kDefaults) << locked;
        }
        // Nor does a later save of the defaults slip the value in: not one of
        // other settings (Done), nor the store's last one on the way out.
        defaults->setString("Mode", "random");
        ASSERT_TRUE(defaults->synchronize()) << locked;
        ClockOptions::backing.reset();
        defaults.reset();
        EXPECT_EQ(kit::parseJson(kit::readFile(defaultsFile).value_or("")),
                  kit::parseJson(R"({"Mode":"random","Option.yarrowet.rim":"circle"})"))
            << locked;
        EXPECT_EQ(kit::readFile(files[0]), kOptions) << locked;

        // Once the writer is gone, the same set lands in all three.
        defaults = std::make_shared<ScreenSaverDefaults>(defaultsFile);
        ClockOptionsDefaultsBacking::installIfNeeded(defaults);
        ASSERT_TRUE(ClockOptions::set("fennick", "readout", "date").ok()) << locked;
        EXPECT_EQ(ScreenSaverDefaults(defaultsFile).string("Option.fennick.readout"), "date") << locked;
        EXPECT_EQ(ClockOptionsFileStore{{files[0]}}.read()["fennick"]["readout"], "date") << locked;
        EXPECT_EQ(ClockOptionsFileStore{{files[1]}}.read()["fennick"]["readout"], "date") << locked;
    }
}

TEST_F(ClockOptionsDefaultsBackingTest, AnUndoneWriteSavesWhatTheKeyHeldBefore) {
    ClockOptionsDefaultsBacking backing(defaults);
    backing.write("fennick", "readout", "date");
    backing.undoLastWrite();
    EXPECT_EQ(ScreenSaverDefaults(defaults->path()).object("Option.fennick.readout"), std::nullopt)
        << "a key that was not there goes again";

    defaults->set("Option.yarrowet.rim", kit::Json(7));  // someone else's value, not a string
    ASSERT_TRUE(defaults->synchronize());
    backing.write("yarrowet", "rim", "circle");
    EXPECT_EQ(ScreenSaverDefaults(defaults->path()).string("Option.yarrowet.rim"), "circle");
    backing.undoLastWrite();
    EXPECT_EQ(ScreenSaverDefaults(defaults->path()).object("Option.yarrowet.rim"), kit::Json(7));
    backing.undoLastWrite();  // only once
    EXPECT_EQ(ScreenSaverDefaults(defaults->path()).object("Option.yarrowet.rim"), kit::Json(7));
}
