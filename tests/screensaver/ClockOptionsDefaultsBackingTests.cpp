#include <gtest/gtest.h>

#include "rendering/ClockOptions.h"
#include "screensaver/ClockOptionsDefaultsBacking.h"
#include "tests/rendering/ScratchOptions.h"

using namespace tindrel;
using tindrel::testing::ScratchOptions;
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
