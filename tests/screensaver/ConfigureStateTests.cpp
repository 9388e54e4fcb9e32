/*
 * Checks the settings sheet's pure logic: the starting choices from saved values, the mode and
 * segment mapping, fitting option rows, readouts, widths and previews, the palette, dark-theme
 * detection, and the notice for an unreadable file. Every test calls static ConfigureState
 * functions with literal inputs, so the expected values spell out the numeric rules, such as the 1
 * to 30 minute interval range and the 150-point preview floor.
 */
#include <gtest/gtest.h>

#include "screensaver/ConfigureState.h"

using namespace tindrel;

// The saved clock is used only if it is offered; otherwise the pool's first clock is used. A
// single offered clock forces "single". Intervals are clamped to 1 to 30, even at 2^40. An unknown
// mode is kept as given.
TEST(ConfigureState, ASheetStartsFromTheSavedChoicesItCanOffer) {
    const std::vector<std::string> pool{"quorlet", "tarrowby", "skellan"};
    const struct {
        const char* name;
        std::vector<std::string> offered;
        const char* mode;
        long long interval;
        std::optional<std::string> saved;
        ConfigureState state;
    } cases[] = {
        {"several clocks", pool, "cycle", 7, "tarrowby", {"tarrowby", "cycle", 7}},
        {"one clock: single whatever was saved",
         {"quorlet"},
         "random",
         7,
         "quorlet",
         {"quorlet", "single", 7}},
        {"no clocks: the saver's fallback", {}, "cycle", 5, std::nullopt, {"quorlet", "single", 5}},
        {"an unknown mode stays", pool, "shuffle", 5, "skellan", {"skellan", "shuffle", 5}},
        {"interval 0", pool, "cycle", 0, "quorlet", {"quorlet", "cycle", 1}},
        {"interval 45", pool, "cycle", 45, "quorlet", {"quorlet", "cycle", 30}},
        {"a huge interval", pool, "cycle", 1LL << 40, "quorlet", {"quorlet", "cycle", 30}},
        {"the saved clock is gone", pool, "single", 5, "dunmere", {"quorlet", "single", 5}},
        {"nothing saved", pool, "single", 5, std::nullopt, {"quorlet", "single", 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigureState::initial(c.offered, c.mode, c.interval, c.saved, pool), c.state) << c.name;
    // With nothing offered and an empty pool, no clock id is selected.
    EXPECT_EQ(ConfigureState::initial({}, "single", 5, std::nullopt, {}).selectedID, "");
}

// Segments 0 to 2 are single, cycle and random. Unknown modes show as segment 0, and segments
// outside 0 to 2 give no mode.
TEST(ConfigureState, ModesHaveSegmentsAndSegmentsModes) {
    EXPECT_EQ(ConfigureState::modeSegment("single"), 0);
    EXPECT_EQ(ConfigureState::modeSegment("cycle"), 1);
    EXPECT_EQ(ConfigureState::modeSegment("random"), 2);
    EXPECT_EQ(ConfigureState::modeSegment("shuffle"), 0) << "an unknown mode shows as Single";
    EXPECT_EQ(ConfigureState::modeForSegment(1), "cycle");
    EXPECT_EQ(ConfigureState::modeForSegment(-1), std::nullopt) << "no segment selected is no mode";
    EXPECT_EQ(ConfigureState::modeForSegment(3), std::nullopt);
    EXPECT_EQ(ConfigureState::intervalText(1), "1 min");
    EXPECT_EQ(ConfigureState::intervalText(30), "30 min");
}

// The expected rows give how many captions are kept and whether every option shares one row.
// Controls take 100 + 16 + 120 = 236. The first caption adds 48 + 8 for 292, and both add 60 + 8
// more for 360. Below 236 each option gets its own row.
TEST(ConfigureState, OptionRowsFitTheColumnCaptionsFirstToGo) {
    const struct {
        const char* name;
        double available;
        std::vector<double> controls;
        std::vector<double> captions;
        ConfigureState::OptionRows rows;
    } cases[] = {
        // 100 + 16 + 120 = 236 for the controls, + 48 + 8 and + 60 + 8 for the captions = 360.
        {"all in one row", 360, {100, 120}, {48, 60}, {2, true}},
        {"the second caption goes", 359, {100, 120}, {48, 60}, {1, true}},
        {"the first caption fits alone", 292, {100, 120}, {48, 60}, {1, true}},
        {"bare controls", 291, {100, 120}, {48, 60}, {0, true}},
        {"bare controls exactly", 236, {100, 120}, {48, 60}, {0, true}},
        {"one row per option", 235, {100, 120}, {48, 60}, {2, false}},
        {"one option", 200, {150}, {40}, {1, true}},
        {"one option too wide", 100, {150}, {40}, {1, false}},
        {"none", 100, {}, {}, {0, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigureState::fitOptionRows(c.available, c.controls, c.captions), c.rows) << c.name;
}

TEST(ConfigureState, TheTarrowbyReadoutFollowsTheHourStyle) {
    // Times are minutes from midnight: 540 is 9:00, 1020 is 17:00, 90 is 1:30 past midnight, 0 is
    // 12:00 AM and 735 is 12:15 PM.
    EXPECT_EQ(ConfigureState::tarrowbyReadout({540, 1020}, true), "09:00 to 17:00");
    EXPECT_EQ(ConfigureState::tarrowbyReadout({540, 1020}, false), "9:00 AM to 5:00 PM");
    EXPECT_EQ(ConfigureState::tarrowbyReadout({1320, 90}, true), "22:00 to 01:30");
    EXPECT_EQ(ConfigureState::tarrowbyReadout({0, 735}, false), "12:00 AM to 12:15 PM");
}

TEST(ConfigureState, TheColumnAndTheTileShareTheSheetsWidth) {
    // That is 660 - 148 - 20 = 492.
    EXPECT_EQ(ConfigureState::columnWidth(120), 660 - (120 + 8 + 20) - 20);
    const struct {
        double column;
        std::optional<kit::Size> screen;
        double height;
    } cases[] = {
        {480, kit::Size{1920, 1080}, 270}, {480, kit::Size{1280, 1024}, 384}, {480, std::nullopt, 300},
        {480, kit::Size{1920, 0}, 300},    {200, kit::Size{1920, 1080}, 150},  // never under 150
        {480, kit::Size{0, 0}, 300},
    };
    for (const auto& c : cases) EXPECT_EQ(ConfigureState::previewHeight(c.column, c.screen), c.height);
}

TEST(ConfigureState, TheDisplaysNoteShowsForTwoDisplaysOrMore) {
    EXPECT_FALSE(ConfigureState::showsDisplaysNote(0));
    EXPECT_FALSE(ConfigureState::showsDisplaysNote(1));
    EXPECT_TRUE(ConfigureState::showsDisplaysNote(2));
    // A light sheet uses a 241/255 grey background, and a dark one uses 0.96 grey text.
    EXPECT_EQ(ConfigureState::palette(false).background, kit::Color::grey(241.0 / 255));
    EXPECT_EQ(ConfigureState::palette(true).text, kit::Color::grey(0.96));
}

TEST(ConfigureState, AThemeIsDarkWhenItsWindowBackgroundIs) {
    const struct {
        kit::Color background;
        bool dark;
    } cases[] = {
        {kit::Color::grey(0x24 / 255.0), true},   // Adwaita's dark windows
        {kit::Color::grey(0x30 / 255.0), true},   // an older dark theme's
        {kit::Color::grey(0xfa / 255.0), false},  // Adwaita's light windows
        {kit::Color::grey(0xf6 / 255.0), false},  {kit::Color::sRGB(0.1, 0.1, 0.5), true},  // a dark blue
        {kit::Color::sRGB(0.9, 0.9, 0.2), false},                                           // a light yellow
        {kit::Color::grey(0.55), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigureState::isDarkBackground(c.background), c.dark)
            << c.background.red << ", " << c.background.green << ", " << c.background.blue;
}

// A file that can be moved aside is named with its reason and its kept-as name. A folder is never
// moved, so its notice leaves out the kept-as name even when one is given, and says saving waits
// until it is moved away.
TEST(ConfigureState, AFileThatCannotBeReadIsNamedWithWhatASaveWillDoToIt) {
    const struct {
        const char* file;
        const char* reason;
        bool isFolder;
        const char* keptAs;
        const char* saved;
        const char* notice;
    } cases[] = {
        {"screensaver.json", "it is larger than 4 MB", false, "screensaver.json.unreadable",
         "the new settings",
         "screensaver.json could not be read (it is larger than 4 MB). It is kept as "
         "screensaver.json.unreadable when the new settings are saved."},
        {"/c/tindrel/options.json", "it is not a regular file", false, "/c/tindrel/options.json.unreadable-2",
         "options",
         "/c/tindrel/options.json could not be read (it is not a regular file). It is kept as "
         "/c/tindrel/options.json.unreadable-2 when options are saved."},
        // Never moved, so never promised aside.
        {"screensaver.json", "it is a folder", true, "screensaver.json.unreadable", "the new settings",
         "screensaver.json is a folder: the new settings cannot be saved until it is moved away."},
        {"/c/tindrel/options.json", "it is a folder", true, "", "options",
         "/c/tindrel/options.json is a folder: options cannot be saved until it is moved away."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigureState::unreadableNotice(c.file, c.reason, c.isFolder, c.keptAs, c.saved),
                  c.notice);
}
