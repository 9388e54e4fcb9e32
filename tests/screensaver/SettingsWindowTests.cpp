// The settings sheet and its windows in GTK, on a private display with a
// window manager: controls, option rows, the live tile, the full-screen
// preview and the Tarrowby setup window, driven as a user would.
#include "tests/screensaver/SettingsFixture.h"
// clang-format off
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
// clang-format on

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>

#include "faces/HourFormat.h"
#include "faces/TarrowbyBlockGeometry.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "kit/gtk/WindowHelpers.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockRegistry.h"
#include "screensaver/TindrelView.h"
#include "screensaver/settings/ConfigureSheetController.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/XDisplay.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// Registers the shared display at static initialisation, so GoogleTest sets it up before the first
// test and tears it down after the last; kScreen exists only to make that call run.
const auto* const kScreen = ::testing::AddGlobalTestEnvironment(new SettingsScreen());

// Every test of this fixture is skipped when the environment could not bring up a display.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SettingsScreen::ready) GTEST_SKIP() << "no private display (Xvfb and openbox)";
    }
    // Fresh scratch settings for each test. Their destructor turns the main loop for 0.05 s on the
    // way out, after the test's own locals are gone.
    ScratchSettings settings;
};

// Builds an option whose choices use each string as both value and label. The first string is
// passed as the last field too, and a fresh clock shows it as segment 0. choices must not be
// empty, since front() is read before anything else.
ClockOption option(const std::string& key, const std::string& label,
                   const std::vector<std::string>& choices) {
    ClockOption o{key, label, {}, choices.front()};
    for (const auto& c : choices) o.choices.push_back({c, c});
    return o;
}

// A small world of clocks: three fake ones with options of every width, one
// without, and the real Tarrowby clock; renderers come from the bundle table
// (the fake clocks show the Quorlet dial).
struct World {
    // tarrowby is the only real clock id here. The titles as given are not in sorted order: the
    // list shows Captions, Plain, Rims, Tarrowby, Wide, while "first offered" means rims.
    std::vector<ClockListItem> items{{"rims", "Rims"},
                                     {"captions", "Captions"},
                                     {"wide", "Wide"},
                                     {"plain", "Plain"},
                                     {"tarrowby", "Tarrowby"}};
    // Read again by each new environment, so a test can change it between two shown views.
    int monitors = 1;
    // Every id the renderer factory was asked for, in order. A growing size shows a rebuild, and
    // back() shows which clock was built last.
    std::vector<std::string> built;

    ConfigureRootView::Environment environment() {
        ConfigureRootView::Environment env;
        // rims has two short options; captions has one whose caption is 60 w's long; wide has two
        // options of four long choices each. Every other id, tarrowby included, has no options
        // here.
        env.options = [](const std::string& id) -> std::vector<ClockOption> {
            if (id == "rims")
                return {option("rim", "Rim", {"Frame", "Circle"}), option("cable", "Cable", {"Cut", "Tied"})};
            if (id == "captions")
                return {option("hand", "Hand", {"X", "Y"}),
                        option("long", std::string(60, 'w') + " caption", {"X", "Y"})};
            if (id == "wide") {
                const std::vector<std::string> many{"Tensioned", "Loosened", "Straightened", "Knotted up"};
                return {option("first", "First", many), option("second", "Second", many)};
            }
            return {};
        };
        env.makeRenderer = [this](const std::string& id) -> std::shared_ptr<kit::View> {
            built.push_back(id);
            // Ids unknown to the bundle registry fall back to quorlet, so the fake clocks still
            // draw a real dial; tarrowby, being registered, draws its own.
            const std::string clock = ClockBundleRegistry::registeredClockIDs().contains(id) ? id : "quorlet";
            return ClockBundleRegistry::makeView(clock, std::make_shared<TimeProvider>());
        };
        // The pool holds only rims.
        env.pool = [] { return std::vector<std::string>{"rims"}; };
        env.monitorCount = [this] { return monitors; };
        // A fixed 1920 by 1080 main screen, the size of the display the environment starts by
        // default.
        env.mainScreen = [] { return std::optional<kit::Size>(kit::Size{1920, 1080}); };
        return env;
    }
};

// A root view in a window of its own, shown.
struct Shown {
    Gtk::Window window;
    std::unique_ptr<ConfigureRootView> root;

    // interval is in minutes and selection may name no clock. The view is put alone in a window
    // that cannot be resized, presented, and waited for until it is mapped and laid out, then the
    // loop turns 0.1 s more.
    Shown(World& world, const std::string& mode, long long interval, std::optional<std::string> selection) {
        root =
            std::make_unique<ConfigureRootView>(world.items, mode, interval, selection, world.environment());
        window.set_child(*root);
        window.set_resizable(false);
        window.present();
        // The wait's result is not checked here; a view that never maps fails the test's own
        // expectations instead.
        runLoopUntil([&] { return root->get_mapped() && root->get_width() > 0; });
        runLoopFor(0.1);
    }
    // The view is detached from the window before the unique_ptr frees it, so the window never
    // holds a freed child; the window itself goes afterwards.
    ~Shown() {
        window.unset_child();
        root.reset();
    }
};

// Only the three colour channels are compared, all with one grey level; alpha is ignored. With the
// default 0.02, a channel of 0.51 is near 0.5 and 0.53 is not.
bool near(const kit::Color& c, double grey, double tolerance = 0.02) {
    return std::abs(c.red - grey) < tolerance && std::abs(c.green - grey) < tolerance &&
           std::abs(c.blue - grey) < tolerance;
}

// Joins xdotool argument lists, so a pointer move and a click run as one xdotool command; the left
// list is taken by value and extended.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Label texts depth-first in widget order, a widget's own before its children's.
std::vector<std::string> labelsIn(Gtk::Widget& widget) {
    std::vector<std::string> texts;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
        for (const auto& t : labelsIn(*child)) texts.push_back(t);
    return texts;
}

}  // namespace

// --- the controls ----------------------------------------------------------------------------

TEST_F(SettingsWindow, ASegmentedControlReportsOnlyWhatTheUserSelects) {
    SegmentedControl control({"Single", "Cycle", "Random"});
    std::vector<int> reported;
    control.signalSelected().connect([&](int i) { reported.push_back(i); });
    // Programmatic selection, including -1 for none, must not emit signalSelected.
    control.setSelectedSegment(2);
    control.setSelectedSegment(-1);
    EXPECT_EQ(control.selectedSegment(), -1);
    control.setSelectedSegment(0);
    EXPECT_TRUE(reported.empty()) << "the program's own choices";
    // A user's click: the segment that lets go does not report, the new one does once.
    control.segment(1).set_active(true);
    EXPECT_EQ(reported, std::vector<int>{1});
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_FALSE(control.segment(0).get_active());
}

TEST_F(SettingsWindow, TheListShowsTitlesInOrderAndReportsEveryClick) {
    ClockListView list;
    // Alpha, alpha and beta is the expected order, so capitals are not all sorted ahead of lower
    // case. A selection id that is not in the list is accepted.
    list.configure({{"b", "beta"}, {"A", "Alpha"}, {"a", "alpha"}}, std::string("nosuch"));
    EXPECT_EQ(list.titles(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    std::vector<std::string> reported;
    list.onSelect = [&](const std::string& id) { reported.push_back(id); };
    list.clickRow("a");
    // A click on the row already selected is reported again, so each click reaches onSelect.
    list.clickRow("a");
    EXPECT_EQ(reported, (std::vector<std::string>{"a", "a"})) << "also when it was selected already";
    EXPECT_EQ(list.selectedID(), "a");
    EXPECT_GT(ClockListView::columnWidth({{"x", "Tarrowby"}}, list), 12 + 24);
}

// --- the root view -----------------------------------------------------------------------------

TEST_F(SettingsWindow, OneClockHidesTheModesAndTheInterval) {
    World world;
    world.items = {{"rims", "Rims"}};
    Shown shown(world, "cycle", 5, "rims");
    // With a single clock there is nothing to cycle, so the saved cycle mode is read as single and
    // both controls are hidden.
    EXPECT_EQ(shown.root->mode, "single");
    EXPECT_FALSE(shown.root->modeControl().get_visible());
    EXPECT_FALSE(shown.root->intervalRow().get_visible());
}

TEST_F(SettingsWindow, TheIntervalRowFollowsTheMode) {
    World world;
    Shown shown(world, "cycle", 5, "rims");
    ConfigureRootView& root = *shown.root;
    EXPECT_TRUE(root.modeControl().get_visible());
    EXPECT_TRUE(root.intervalRow().get_visible());
    root.modeControl().segment(0).set_active(true);
    EXPECT_EQ(root.mode, "single");
    EXPECT_FALSE(root.intervalRow().get_visible());
    root.modeControl().segment(2).set_active(true);
    EXPECT_EQ(root.mode, "random");
    EXPECT_TRUE(root.intervalRow().get_visible());
    // -1 is what the control reports with no segment selected; the mode keeps its last value
    // rather than becoming empty.
    root.modeChanged(-1);
    EXPECT_EQ(root.mode, "random") << "no segment selected is no mode";
}

TEST_F(SettingsWindow, AnUnknownModeShowsSingleKeepsItselfAndHidesTheInterval) {
    World world;
    // An unknown saved mode is kept as the view's mode, while the control shows segment 0 and the
    // interval row hides, as for single.
    Shown shown(world, "shuffle", 5, "rims");
    EXPECT_EQ(shown.root->mode, "shuffle");
    EXPECT_EQ(shown.root->modeControl().selectedSegment(), 0);
    EXPECT_FALSE(shown.root->intervalRow().get_visible());
}

TEST_F(SettingsWindow, IntervalsAreHeldToOneToThirtyMinutes) {
    World world;
    // Saved intervals are clamped to 1 to 30 minutes: 0 becomes 1, 45 becomes 30 and 12 stays. The
    // slider and the "N min" label show the clamped value.
    for (const auto& [saved, minutes] : {std::pair{0LL, 1}, std::pair{45LL, 30}, std::pair{12LL, 12}}) {
        Shown shown(world, "cycle", saved, "rims");
        EXPECT_EQ(shown.root->intervalMinutes, minutes);
        EXPECT_EQ(shown.root->intervalSlider().get_value(), minutes);
        EXPECT_EQ(std::string(shown.root->intervalLabel().get_text()), std::to_string(minutes) + " min");
    }
    Shown shown(world, "cycle", 5, "rims");
    // Moving the slider updates intervalMinutes and the label at once, without a turn of the loop.
    shown.root->intervalSlider().set_value(17);
    EXPECT_EQ(shown.root->intervalMinutes, 17);
    EXPECT_EQ(std::string(shown.root->intervalLabel().get_text()), "17 min");
}

TEST_F(SettingsWindow, AMissingSavedClockSelectsTheFirstOffered) {
    World world;
    // dunmere is not offered, so the first item as given, rims, is selected in the view and in the
    // list, though Captions sorts first.
    Shown shown(world, "single", 5, "dunmere");
    EXPECT_EQ(shown.root->selectedID, "rims");
    EXPECT_EQ(shown.root->list().selectedID(), "rims");
}

TEST_F(SettingsWindow, OptionRowsFitTheColumn) {
    World world;
    const struct {
        const char* clock;
        int rows;
        int captions;
    } cases[] = {
        {"rims", 1, 2},      // both options and both captions in one row
        {"captions", 1, 1},  // the long second caption is dropped
        {"wide", 2, 2},      // even the bare controls are too wide together: a row each
    };
    // Rows and captions depend on width: rims fits both controls and both captions on one row,
    // captions drops its long caption to keep one row, and wide needs a row for each control. The
    // sheet stays 660 wide in every case.
    for (const auto& c : cases) {
        Shown shown(world, "single", 5, c.clock);
        EXPECT_EQ(shown.root->optionControls().size(), 2u) << c.clock;
        EXPECT_EQ(shown.root->optionRowCount(), c.rows) << c.clock;
        EXPECT_EQ(shown.root->optionCaptionCount(), c.captions) << c.clock;
        // Whatever the rows, they fit the sheet's width.
        EXPECT_EQ(shown.root->get_width(), 660) << c.clock;
    }
}

TEST_F(SettingsWindow, AnOptionIsStoredAtOnceAndTheTileBuildsTheClockAgain) {
    World world;
    Shown shown(world, "single", 5, "rims");
    ConfigureRootView& root = *shown.root;
    const std::size_t builds = world.built.size();
    ASSERT_EQ(root.optionControls().size(), 2u);
    EXPECT_EQ(root.optionControls()[0].control->selectedSegment(), 0) << "the default, Frame";

    // One click writes the options file at once, as compact JSON keyed by clock and then option,
    // and builds exactly one new renderer for the tile.
    root.optionControls()[0].control->segment(1).set_active(true);
    EXPECT_EQ(kit::readFile(settings.optionsFile()), R"({"rims":{"rim":"Circle"}})");
    EXPECT_EQ(world.built.size(), builds + 1);

    // Controls and segments that are not there are ignored.
    root.optionChanged(0, -1);
    // Segments -1 and 2 and control 5 are outside what rims offers and change nothing.
    // setSelectedSegment on the second control is a programmatic change, so it writes nothing
    // either.
    root.optionChanged(0, 2);
    root.optionChanged(5, 0);
    root.optionControls()[1].control->setSelectedSegment(1);
    EXPECT_EQ(kit::readFile(settings.optionsFile()), R"({"rims":{"rim":"Circle"}})");

    // The stored value shows when the clock comes back; the stack shows
    // again after a clock without options.
    root.list().clickRow("plain");
    // plain has no options, so the stack hides.
    EXPECT_FALSE(root.optionsStack().get_visible());
    root.list().clickRow("rims");
    EXPECT_TRUE(root.optionsStack().get_visible());
    // Coming back to rims rebuilds the controls from the stored value, so segment 1 shows.
    EXPECT_EQ(root.optionControls()[0].control->selectedSegment(), 1);
}

TEST_F(SettingsWindow, TheTarrowbyRowShowsTheHoursAndTheEditorsCloseRefreshesThem) {
    World world;
    Shown shown(world, "single", 5, "tarrowby");
    ConfigureRootView& root = *shown.root;
    // tarrowby gets no segmented controls; its row holds a readout of the stored block and an
    // Adjust button.
    EXPECT_TRUE(root.optionControls().empty());
    ASSERT_NE(root.tarrowbyReadout(), nullptr);
    ASSERT_NE(root.adjustButton(), nullptr);
    const bool uses24 = HourFormat::uses24Hour();
    // The readout is compared with ConfigureState's own formatting of the default block, 540 to
    // 1020 minutes of the day (09:00 to 17:00), in the hour style the system uses.
    EXPECT_EQ(std::string(root.tarrowbyReadout()->get_text()),
              ConfigureState::tarrowbyReadout({540, 1020}, uses24));
    const auto texts = labelsIn(root.optionsStack());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The hours given"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Adjust\u2026"), texts.end());

    // The tile's renderer before the change, to see that closing the editor builds a new one.
    const auto dial = root.preview().renderer();
    // The block is stored directly as 600-900 (10:00 to 15:00) before the editor opens; dismissing
    // the editor alone must then refresh the readout and the tile.
    ClockOptions::set("tarrowby", "block", "600-900");
    root.tarrowbyEditor().present(&shown.window);
    ASSERT_TRUE(root.tarrowbyEditor().isShown());
    root.tarrowbyEditor().dismiss();
    ASSERT_NE(root.tarrowbyReadout(), nullptr);
    EXPECT_EQ(std::string(root.tarrowbyReadout()->get_text()),
              ConfigureState::tarrowbyReadout({600, 900}, uses24));
    EXPECT_NE(root.preview().renderer(), dial) << "the tile shows the new block";
}

TEST_F(SettingsWindow, TheDisplaysNoteShowsOnlyWithTwoDisplays) {
    World world;
    // The note's text is set either way; only its visibility follows the count, shown for 2 and
    // hidden for 1.
    for (const int monitors : {1, 2}) {
        world.monitors = monitors;
        Shown shown(world, "single", 5, "rims");
        EXPECT_EQ(shown.root->displaysNote().get_visible(), monitors == 2);
        EXPECT_EQ(std::string(shown.root->displaysNote().get_text()), ConfigureState::displaysNote);
    }
}

TEST_F(SettingsWindow, SwitchingBetweenLightAndDarkRecolours) {
    World world;
    Shown shown(world, "single", 5, "rims");
    for (const bool dark : {false, true, false}) {
        // setDark is called directly. The corner at 3,3 is polled for up to 3 s until its red and
        // blue are within 0.01 of the palette's background, and false, true, false checks both
        // directions.
        shown.root->setDark(dark);
        // The ground in the corner, above the list.
        const kit::Color expected = ConfigureState::palette(dark).background;
        kit::Color corner;
        EXPECT_TRUE(runLoopUntil(
            [&] {
                corner = picture(*shown.root).at(3, 3);
                return std::abs(corner.red - expected.red) < 0.01 &&
                       std::abs(corner.blue - expected.blue) < 0.01;
            },
            3))
            << (dark ? "dark: " : "light: ") << corner.red << ", " << corner.green << ", " << corner.blue;
        EXPECT_EQ(shown.root->isDark(), dark);
    }
}

TEST_F(SettingsWindow, ADarkThemeChosenInGtksSettingsMakesTheSheetDark) {
    World world;
    Shown shown(world, "single", 5, "rims");
    // The theme name is changed on GTK's settings object, as a name in settings.ini would set it.
    const Glib::RefPtr<Gtk::Settings> gtkSettings = Gtk::Settings::get_default();
    const Glib::ustring theme = gtkSettings->property_gtk_theme_name().get_value();
    EXPECT_FALSE(shown.root->isDark()) << "Adwaita, as the test display starts";
    // As settings.ini's gtk-theme-name names it, and back.
    for (const auto& [name, dark] : {std::pair{"Adwaita-dark", true}, std::pair{"Adwaita", false}}) {
        gtkSettings->property_gtk_theme_name() = name;
        EXPECT_TRUE(runLoopUntil([&] { return shown.root->isDark() == dark; }, 3)) << name;
        const kit::Color expected = ConfigureState::palette(dark).background;
        // near compares all three channels with the background's red, so this check holds only for
        // a grey background.
        EXPECT_TRUE(runLoopUntil([&] { return near(picture(*shown.root).at(3, 3), expected.red); }, 3))
            << name;
    }
    // The original theme name is put back, so later tests in the program start from it.
    gtkSettings->property_gtk_theme_name() = theme;
}

TEST_F(SettingsWindow, TheTileDrawsTheSelectedClock) {
    World world;
    Shown shown(world, "single", 5, "tarrowby");
    // The theme follows the hour, so the expected ink and ground come from ThemeProvider at the
    // current hour, as the test runs.
    const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now()));
    // Counts pixels whose three channels are all within 0.1 of the foreground's red value.
    const auto ink = [&](const Picture& p) {
        int count = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) count += near(p.at(x, y), theme.foreground().red, 0.1);
        return count;
    };
    // Red: the dial's hub and second hand, and the pen during the block.
    const auto red = [](const Picture& p) {
        int count = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const kit::Color c = p.at(x, y);
                // A pixel counts as red when red is above 0.7, green below 0.45 and blue below
                // 0.4.
                count += c.red > 0.7 && c.green < 0.45 && c.blue < 0.4;
            }
        return count;
    };
    // The tile's own picture, as its window shows it.
    Picture tarrowby;
    // Polled until the tile shows more than 50 ink pixels and more than 10 red ones, since its
    // first frames may not have drawn yet.
    EXPECT_TRUE(runLoopUntil([&] {
        tarrowby = picture(shown.root->previewHost());
        return ink(tarrowby) > 50 && red(tarrowby) > 10;
    })) << ink(tarrowby)
        << " ink, " << red(tarrowby) << " red";
    // The pixel 12 rows down in the middle of the tile is expected to show the clock's own ground,
    // not the sheet's.
    EXPECT_TRUE(near(tarrowby.at(tarrowby.width / 2, 12), theme.background().red))
        << "the clock's own ground";

    // Another clock, another picture: the Quorlet dial has no red pen.
    shown.root->list().clickRow("rims");
    int differing = 0;
    // A pixel differs when its channel differences sum above 0.5, and more than 200 such pixels
    // mean the new dial shows. at() gives clear outside a picture, so pictures of different sizes
    // still compare.
    EXPECT_TRUE(runLoopUntil([&] {
        const Picture quorlet = picture(shown.root->previewHost());
        differing = 0;
        for (int y = 0; y < quorlet.height; ++y)
            for (int x = 0; x < quorlet.width; ++x) {
                const kit::Color a = quorlet.at(x, y), b = tarrowby.at(x, y);
                differing +=
                    std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.5;
            }
        return differing > 200;
    })) << differing
        << " pixels differ";
}

// --- the sheet -----------------------------------------------------------------------------------

TEST_F(SettingsWindow, TheSheetIsOneWindowTitledTindrelAsHighAsItsContent) {
    ConfigureSheetController sheet(settings.defaults);
    Gtk::Window& window = *sheet.window();
    EXPECT_EQ(std::string(window.get_title()), "tindrel");
    // The window is not resizable even before it is shown.
    EXPECT_FALSE(window.get_resizable());
    window.present();
    ASSERT_TRUE(runLoopUntil([&] { return window.get_mapped() && sheet.root()->get_width() > 0; }));
    runLoopFor(0.2);
    EXPECT_EQ(sheet.root()->get_width(), 660);
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    sheet.root()->measure(Gtk::Orientation::VERTICAL, 660, minimum, natural, minimumBaseline,
                          naturalBaseline);
    // The root's height must equal its natural height for a width of 660, measured again here.
    EXPECT_EQ(sheet.root()->get_height(), natural);
    // The catalogue's screen-saver clocks, every one of them.
    EXPECT_EQ(sheet.root()->list().titles().size(),
              ClockRegistry::shared().launchScreensaverClockIDs().size());
    // Building the sheet installs ClockOptions::backing, which the option tests further down
    // reset.
    EXPECT_NE(ClockOptions::backing, nullptr) << "the sheet installs the saver's option store";
}

TEST_F(SettingsWindow, DoneWritesTheThreeChoicesAndClosesOnceTheClickIsOver) {
    ConfigureSheetController sheet(settings.defaults);
    int closed = 0;
    sheet.onClosed = [&] { ++closed; };
    sheet.window()->present();
    runLoopUntil([&] { return sheet.window()->get_mapped(); });
    ConfigureRootView& root = *sheet.root();
    root.list().clickRow("tarrowby");
    root.modeControl().segment(2).set_active(true);
    root.intervalSlider().set_value(12);
    // activate() runs Done's handler at once, inside this call.
    root.okButton().activate();
    // The close is deferred past the click: onClosed fires only once the loop turns.
    EXPECT_EQ(closed, 0) << "not from inside the click";
    ASSERT_TRUE(runLoopUntil([&] { return closed == 1; }));
    EXPECT_FALSE(sheet.window()->get_visible());

    const auto stored = kit::parseJson(kit::readFile(settings.defaultsFile()).value_or(""));
    ASSERT_TRUE(stored);
    // Exactly these three keys, with the interval stored as a number.
    EXPECT_EQ(*stored,
              kit::Json({{"SelectedClockID", "tarrowby"}, {"Mode", "random"}, {"CycleInterval", 12}}));
}

TEST_F(SettingsWindow, CancelKeepsTheStoredChoicesAndTheOptionsChangedMeanwhile) {
    {
        ScreenSaverDefaults before(settings.defaultsFile());
        before.set("Mode", "cycle");
        before.set("SelectedClockID", "skellan");
        before.set("CycleInterval", 9);
        ASSERT_TRUE(before.synchronize());
    }
    // The production environment with only the options replaced, so quorlet offers one Face
    // option.
    auto env = ConfigureRootView::Environment::production();
    env.options = [](const std::string& id) {
        return id == "quorlet" ? std::vector<ClockOption>{option("face", "Face", {"Plain", "Fancy"})}
                               : std::vector<ClockOption>{};
    };
    ConfigureSheetController sheet(settings.defaults, env);
    int closed = 0;
    sheet.onClosed = [&] { ++closed; };
    sheet.window()->present();
    runLoopUntil([&] { return sheet.window()->get_mapped(); });
    ConfigureRootView& root = *sheet.root();
    EXPECT_EQ(root.selectedID, "skellan");
    EXPECT_EQ(root.mode, "cycle");
    EXPECT_EQ(root.intervalMinutes, 9);
    root.list().clickRow("quorlet");
    root.modeControl().segment(0).set_active(true);
    ASSERT_EQ(root.optionControls().size(), 1u);
    root.optionControls()[0].control->segment(1).set_active(true);
    root.cancelButton().activate();
    ASSERT_TRUE(runLoopUntil([&] { return closed == 1; }));

    ScreenSaverDefaults after(settings.defaultsFile());
    EXPECT_EQ(after.string("Mode"), "cycle");
    EXPECT_EQ(after.string("SelectedClockID"), "skellan");
    EXPECT_EQ(after.integer("CycleInterval"), 9);
    // Cancel drops the three choices but not the option, which was stored when it was clicked,
    // both in the saver's settings under Option.quorlet.face and in the options file.
    EXPECT_EQ(after.string("Option.quorlet.face"), "Fancy") << "stored when it changed";
    EXPECT_EQ(kit::readFile(settings.optionsFile()), R"({"quorlet":{"face":"Fancy"}})");
}

TEST_F(SettingsWindow, AReloadKeepsTheChoicesNotYetSaved) {
    ConfigureSheetController sheet(settings.defaults);
    ConfigureRootView* first = sheet.root();
    first->list().clickRow("tarrowby");
    first->modeControl().segment(1).set_active(true);
    first->intervalSlider().set_value(21);
    // reload builds a new root view from the choices made so far, without writing them to the
    // file.
    sheet.reload();
    EXPECT_NE(sheet.root(), first);
    EXPECT_EQ(sheet.root()->selectedID, "tarrowby");
    EXPECT_EQ(sheet.root()->mode, "cycle");
    EXPECT_EQ(sheet.root()->intervalMinutes, 21);
    EXPECT_EQ(sheet.root()->modeControl().selectedSegment(), 1);
    EXPECT_FALSE(kit::fileExists(settings.defaultsFile())) << "nothing saved";
}

TEST_F(SettingsWindow, ThePrincipalViewHandsOutOneSheetUntilItCloses) {
    // TindrelView keeps one static sharedConfigController; asking twice returns the same window
    // and controller while the sheet is open.
    auto view = TindrelView::make(kit::Rect(), false);
    EXPECT_TRUE(view->hasConfigureSheet());
    Gtk::Window* window = view->configureSheet();
    ASSERT_NE(window, nullptr);
    const auto controller = TindrelView::sharedConfigController;
    EXPECT_EQ(view->configureSheet(), window);
    EXPECT_EQ(TindrelView::sharedConfigController, controller);
    // Once the close has run, the static is cleared, and the next request makes a new controller.
    controller->root()->cancelClicked();
    ASSERT_TRUE(runLoopUntil([] { return TindrelView::sharedConfigController == nullptr; }));
    view->configureSheet();
    EXPECT_NE(TindrelView::sharedConfigController, controller) << "a new sheet once the last one closed";
    // Cleared so the sheet does not outlive this test.
    TindrelView::sharedConfigController.reset();
}

// --- what cannot be saved ------------------------------------------------------------------------

namespace {

// A sheet over a settings file, shown, that counts its closings.
struct OpenSheet {
    std::shared_ptr<ScreenSaverDefaults> defaults;
    ConfigureSheetController sheet;
    int closed = 0;

    // defaults is declared before sheet, so it is built first and the sheet receives it already
    // made.
    explicit OpenSheet(const std::string& file)
        : defaults(std::make_shared<ScreenSaverDefaults>(file)), sheet(defaults) {
        sheet.onClosed = [this] { ++closed; };
        sheet.window()->present();
        runLoopUntil([&] { return sheet.window()->get_mapped() && sheet.root()->get_width() > 0; });
    }
    ConfigureRootView& root() { return *sheet.root(); }
    // The message label's text only while it is visible; an empty string means no message shows.
    std::string message() { return root().message().get_visible() ? root().message().get_text() : ""; }
};

}  // namespace

TEST_F(SettingsWindow, ADoneThatCannotSaveSaysWhyKeepsTheWindowOpenAndWritesNothing) {
    const std::string folder = settings.options.folder / "cases";
    // Each case makes the settings file unwritable in one way and names the error text the message
    // must hold: a folder where the file should be, a plain file where its folder should be, a
    // folder its owner may only read and enter, and a lock held by a stopped process.
    const struct {
        const char* name;
        std::string file;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder at the file", folder + "/a/screensaver.json",
         [&] { std::filesystem::create_directories(folder + "/a/screensaver.json"); }, "Is a directory"},
        {"the tindrel folder a file", folder + "/b/tindrel/screensaver.json",
         [&] {
             std::filesystem::create_directories(folder + "/b");
             ASSERT_TRUE(kit::writeFileAtomically(folder + "/b/tindrel", "x"));
         },
         "Not a directory"},
        {"a read-only folder", folder + "/c/screensaver.json",
         [&] {
             std::filesystem::create_directories(folder + "/c");
             ASSERT_TRUE(kit::writeFileAtomically(folder + "/c/screensaver.json", "{}"));
             std::filesystem::permissions(
                 folder + "/c", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         },
         "Permission denied"},
        {"a writer stopped holding the lock", folder + "/d/screensaver.json",
         [&] {
             std::filesystem::create_directories(folder + "/d");
             ASSERT_TRUE(kit::writeFileAtomically(folder + "/d/screensaver.json", "{}"));
         },
         "locked by another program"},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "a read-only folder" && geteuid() == 0) continue;  // root writes anyway
        c.make();
        // The file as it was, or nullopt when it does not exist, to check that nothing is written
        // later.
        const auto before = kit::readFile(c.file);
        // The holder sits in an optional so it can be released, after the sheet has closed, before
        // the file is compared.
        std::optional<StoppedLockHolder> holder;
        if (std::string(c.name) == "a writer stopped holding the lock") {
            holder.emplace(c.file);
            ASSERT_TRUE(holder->isHolding());
        }
        {
            OpenSheet open(c.file);
            open.root().list().clickRow("tarrowby");
            open.root().okButton().activate();
            // 0.3 s gives a deferred close time to happen; closed must stay 0 and the window stay
            // up.
            runLoopFor(0.3);
            EXPECT_EQ(open.closed, 0) << c.name;
            EXPECT_TRUE(open.sheet.window()->get_visible()) << c.name;
            const std::string message = open.message();
            EXPECT_NE(message.find(c.file), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
            EXPECT_TRUE(open.root().message().has_css_class("error")) << "in the theme's error colour";
            // Cancel leaves: nothing of the failed Done is saved later either.
            open.root().cancelButton().activate();
            EXPECT_TRUE(runLoopUntil([&] { return open.closed == 1; })) << c.name;
        }
        // The lock goes first, so the comparison sees the file as it is once nothing holds it.
        holder.reset();
        EXPECT_EQ(kit::readFile(c.file), before) << c.name << ": written after all";
        std::error_code ignored;
        // The c folder's permissions go back to full after each case, with the error ignored
        // before that folder exists, so the scratch folder is left writable.
        std::filesystem::permissions(folder + "/c", std::filesystem::perms::owner_all, ignored);
    }
}

TEST_F(SettingsWindow, SettingsThatCannotBeReadAreNamedAndKeptAsideByDone) {
    // The file is valid JSON but over 5 MiB, and the sheet reports on opening that it could not be
    // read; the option and the Extra key are what must not be lost.
    kit::Json big = {{"Option.tarrowby.block", "600-900"}, {"Extra", "kept"}};
    big["Padding"] = std::string(5 * 1024 * 1024, 'x');
    const std::string bigText = big.dump();
    ASSERT_TRUE(kit::writeFileAtomically(settings.defaultsFile(), bigText));
    OpenSheet open(settings.defaultsFile());
    const std::string message = open.message();
    EXPECT_NE(message.find("screensaver.json could not be read"), std::string::npos) << message;
    EXPECT_NE(message.find("screensaver.json.unreadable"), std::string::npos) << message;
    // Done keeps the old file aside as screensaver.json.unreadable and writes new settings in its
    // place.
    open.root().okButton().activate();
    ASSERT_TRUE(runLoopUntil([&] { return open.closed == 1; }));
    std::ifstream kept(settings.defaultsFile() + ".unreadable", std::ios::binary);
    const std::string keptText{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    // The copy must match byte for byte; only its size is printed on a failure.
    EXPECT_TRUE(keptText == bigText) << "nothing of it lost (" << keptText.size() << " bytes kept)";
    const auto stored = kit::parseJson(kit::readFile(settings.defaultsFile()).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("SelectedClockID"));
}

TEST_F(SettingsWindow, AnOptionThatCannotBeSavedSaysSoUntilOneIs) {
    World world;
    Shown shown(world, "single", 5, "rims");
    ConfigureRootView& root = *shown.root;
    ASSERT_EQ(root.optionControls().size(), 2u);
    // A folder at the options file's path makes the next option save fail with "Is a directory".
    std::filesystem::create_directories(settings.optionsFile());
    root.optionControls()[0].control->segment(1).set_active(true);
    EXPECT_TRUE(root.message().get_visible());
    EXPECT_EQ(std::string(root.message().get_text()),
              "Could not save " + settings.optionsFile() + ": Is a directory.");
    // The control goes back to the stored segment 0 instead of showing a choice that was not
    // saved.
    EXPECT_EQ(root.optionControls()[0].control->selectedSegment(), 0) << "back to what is stored";
    std::filesystem::remove(settings.optionsFile());
    root.optionControls()[0].control->segment(1).set_active(true);
    // With the folder gone, the same click saves and the message hides.
    EXPECT_FALSE(root.message().get_visible()) << "saved now";
    EXPECT_EQ(root.optionControls()[0].control->selectedSegment(), 1);
}

// A writer stopped while it holds the lock of the saver's settings, or of the
// options file: the option is stored nowhere, the control shows the stored
// value again, and the message stays; nothing slips in later.
TEST_F(SettingsWindow, AnOptionThatCannotBeSavedGoesBackToTheStoredValueAndTheMessageStays) {
    const std::string settingsBefore = R"({"Mode":"single"})";
    const std::string optionsBefore = R"({"fennick":{"readout":"time"},"yarrowet":{"rim":"circle"}})";
    // Two rounds: first the saver's settings locked, then the options file. backing is reset first
    // so each round starts with no option store installed.
    for (const std::string& locked : {settings.defaultsFile(), settings.optionsFile()}) {
        ClockOptions::backing.reset();
        ASSERT_TRUE(kit::writeFileAtomically(settings.defaultsFile(), settingsBefore));
        ASSERT_TRUE(kit::writeFileAtomically(settings.optionsFile(), optionsBefore));
        // in_place builds the holder inside the optional, so it can be released before the files
        // are compared.
        std::optional<StoppedLockHolder> holder(std::in_place, locked);
        ASSERT_TRUE(holder->isHolding());
        {
            OpenSheet open(settings.defaultsFile());
            open.root().list().clickRow("fennick");
            ASSERT_EQ(open.root().optionControls().size(), 1u);
            SegmentedControl& readout = *open.root().optionControls()[0].control;
            ASSERT_EQ(readout.selectedSegment(), 0) << "Time";
            readout.segment(1).set_active(true);
            // The exact message, naming whichever file is locked in this round.
            const std::string failure = "Could not save " + locked + ": it is locked by another program.";
            EXPECT_EQ(open.message(), failure) << locked;
            EXPECT_TRUE(open.root().message().has_css_class("error"));
            EXPECT_EQ(readout.selectedSegment(), 0) << locked << ": back to what is stored";
            // After 0.3 s the message and the control still show the failure, so no retry stored
            // the value meanwhile.
            runLoopFor(0.3);
            EXPECT_EQ(open.message(), failure) << locked << ": the message stays";
            EXPECT_EQ(readout.selectedSegment(), 0) << locked;
            open.root().cancelButton().activate();
            EXPECT_TRUE(runLoopUntil([&] { return open.closed == 1; })) << locked;
        }
        holder.reset();
        ClockOptions::backing.reset();  // the saver's settings' last save, on the way out
        EXPECT_EQ(kit::readFile(settings.defaultsFile()), settingsBefore) << locked;
        EXPECT_EQ(kit::readFile(settings.optionsFile()), optionsBefore) << locked;
    }
}

TEST_F(SettingsWindow, AnOptionsFileThatCannotBeReadIsNamedAndKeptAsideByTheNextChange) {
    // The comma before the closing brace makes this text unparseable; the reason the sheet gives
    // is that it holds no JSON object.
    const std::string unreadable = R"({"tarrowby":{"block":"1320-360"},"yarrowet":{"cable":"cut"},})";
    ASSERT_TRUE(kit::writeFileAtomically(settings.optionsFile(), unreadable));
    const std::string file = settings.optionsFile(), kept = file + ".unreadable";
    const std::string reason = "it does not hold settings (not a JSON object)";
    OpenSheet open(settings.defaultsFile());
    // Before any change the message promises to keep the file as .unreadable when options are
    // saved, styled as a warning rather than an error.
    EXPECT_EQ(open.message(), file + " could not be read (" + reason + "). It is kept as " + kept +
                                  " when options are saved.");
    EXPECT_TRUE(open.root().message().has_css_class("warning"));
    open.root().list().clickRow("fennick");
    ASSERT_EQ(open.root().optionControls().size(), 1u);
    open.root().optionControls()[0].control->segment(1).set_active(true);
    // After the first option change the message says the file has been kept aside.
    EXPECT_EQ(open.message(), file + " could not be read (" + reason + "); it is kept as " + kept + ".");
    EXPECT_TRUE(open.root().message().has_css_class("warning"));
    EXPECT_EQ(open.root().optionControls()[0].control->selectedSegment(), 1);
    EXPECT_EQ(kit::readFile(kept), unreadable) << "nothing of it lost";
    // The new options file holds only fennick's new readout; the entries of the unreadable file
    // are not carried over.
    EXPECT_EQ(kit::readFile(file), R"({"fennick":{"readout":"date"}})");
}

TEST_F(SettingsWindow, AFolderAtTheSettingsFileIsNamedAsOneAndNeverPromisedAside) {
    const std::string file = settings.options.folder / "a/screensaver.json";
    // A folder with something inside it sits at the settings file's path.
    std::filesystem::create_directories(file + "/inside");
    OpenSheet open(file);
    // On opening it is named as a folder, with no promise of a .unreadable copy.
    EXPECT_EQ(open.message(),
              "screensaver.json is a folder: the new settings cannot be saved until it is moved away.");
    open.root().okButton().activate();
    runLoopFor(0.3);
    EXPECT_EQ(open.closed, 0);
    // Done fails with "Is a directory" and the window stays open; the folder and its content stay,
    // and no .unreadable copy is made.
    EXPECT_EQ(open.message(), "Could not save " + file + ": Is a directory.");
    EXPECT_TRUE(std::filesystem::exists(file + "/inside")) << "the folder is the user's";
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable"));
}

// --- the layout and the keyboard -------------------------------------------------------------------

namespace {

// Bounds of a widget in an ancestor's coordinates, or an empty rectangle at 0,0 when GTK cannot
// compute them.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &bounds))
        return GRAPHENE_RECT_INIT(0, 0, 0, 0);
    return bounds;
}

}  // namespace

// The sheet keeps 20-pixel margins: the title 20 from the top, the list 20 below the title, the
// brand text ending 20 from the right and centred on the title's line to within 1 pixel, and Done
// 20 from the right and the bottom.
TEST_F(SettingsWindow, TheHeaderTheListAndTheButtonsKeepTheSheetsMargins) {
    World world;
    Shown shown(world, "single", 5, "rims");
    ConfigureRootView& root = *shown.root;
    const graphene_rect_t title = boundsIn(root.titleLabel(), root);
    const graphene_rect_t list = boundsIn(root.list(), root);
    const graphene_rect_t column = boundsIn(root.previewHost(), root);
    Gtk::Widget& brandText = *root.brandLink().get_child();
    const graphene_rect_t brand = boundsIn(brandText, root);
    EXPECT_NEAR(title.origin.y, 20, 0.5);
    EXPECT_NEAR(list.origin.y, title.origin.y + title.size.height + 20, 0.5);
    EXPECT_NEAR(column.origin.y, list.origin.y, 0.5) << "the right column starts with the list";
    EXPECT_NEAR(brand.origin.x + brand.size.width, root.get_width() - 20, 0.5);
    EXPECT_NEAR(brand.origin.y + brand.size.height / 2, title.origin.y + title.size.height / 2, 1)
        << "on the title's line";
    // Done ends 20 from the right edge and the bottom, Cancel left of it.
    const graphene_rect_t done = boundsIn(root.okButton(), root);
    const graphene_rect_t cancel = boundsIn(root.cancelButton(), root);
    EXPECT_NEAR(done.origin.x + done.size.width, root.get_width() - 20, 0.5);
    EXPECT_NEAR(done.origin.y + done.size.height, root.get_height() - 20, 0.5);
    EXPECT_LT(cancel.origin.x + cancel.size.width, done.origin.x);
}

TEST_F(SettingsWindow, ArrowKeysInTheListChooseAClockAsAClickDoes) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    World world;
    Shown shown(world, "single", 5, "plain");
    ConfigureRootView& root = *shown.root;
    ASSERT_TRUE(runLoopUntil([&] { return shown.window.is_active(); }));
    // Tab into the list: its one stop is the selected row.
    root.list().child_focus(Gtk::DirectionType::TAB_FORWARD);
    ASSERT_NE(shown.window.get_focus(), nullptr);
    // The list shows Captions, Plain, Rims, Tarrowby, Wide. From Plain, Down gives rims, then
    // tarrowby; Up goes back to rims; End goes to wide, and Down there stays; Home goes to
    // captions, and Up there stays.
    const struct {
        const char* key;
        const char* selected;
    } steps[] = {
        {"Down", "rims"}, {"Down", "tarrowby"}, {"Up", "rims"},     {"End", "wide"},
        {"Down", "wide"}, {"Home", "captions"}, {"Up", "captions"},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(xdotool({"key", step.key}), 0);
        EXPECT_TRUE(runLoopUntil([&] { return root.selectedID == step.selected; }))
            << step.key << ": " << root.selectedID << " instead of " << step.selected;
        EXPECT_EQ(root.list().selectedID(), step.selected);
        EXPECT_EQ(root.preview().currentID, step.selected) << "the tile follows";
        Gtk::Widget* focus = shown.window.get_focus();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->has_visible_focus()) << step.key;
        // Focus must stay on a row and stay visible, not move to the tile or elsewhere.
        EXPECT_TRUE(focus->is_ancestor(root.list())) << step.key << ": the focus stays in the list";
    }
    // The last step leaves captions chosen, which has two options.
    EXPECT_EQ(root.optionControls().size(), 2u) << "the options of the chosen clock";
}

TEST_F(SettingsWindow, EveryTabStopShowsItsFocus) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    World world;
    Shown shown(world, "cycle", 5, "rims");
    ConfigureRootView& root = *shown.root;
    ASSERT_TRUE(runLoopUntil([&] { return shown.window.is_active(); }));
    const graphene_rect_t tile = boundsIn(root.previewHost(), root);
    std::vector<Gtk::Widget*> seen;
    // Tabs at most 30 times, stopping when a widget gets the focus a second time, which means the
    // round is complete.
    for (int stop = 0; stop < 30; ++stop) {
        ASSERT_EQ(xdotool({"key", "Tab"}), 0);
        runLoopFor(0.1);
        Gtk::Widget* focus = shown.window.get_focus();
        ASSERT_NE(focus, nullptr);
        if (std::find(seen.begin(), seen.end(), focus) != seen.end()) break;  // round once
        seen.push_back(focus);
        const graphene_rect_t at = boundsIn(*focus, root);
        // The same view with the focus hidden, and shown: the ring is the difference.
        const auto look = [&](bool visible) {
            // set_focus_visible only hides or shows the ring and leaves the focus where it is, so
            // the two pictures differ by the ring alone.
            shown.window.set_focus_visible(visible);
            // The theme fades rings in and out.
            runLoopFor(0.5);
            return picture(root);
        };
        const Picture hidden = look(false);
        const auto differingFrom = [&](const Picture& shownFocus) {
            int differing = 0;
            // The box compared reaches 5 pixels beyond the focused widget on each side, where an
            // outer ring is drawn.
            for (int y = static_cast<int>(at.origin.y) - 5; y < at.origin.y + at.size.height + 5; ++y)
                for (int x = static_cast<int>(at.origin.x) - 5; x < at.origin.x + at.size.width + 5; ++x) {
                    // Inside the tile the clock moves on its own; its
                    // ring is on its rim.
                    const double rim = LivePreviewView::focusRingWidth;
                    // Pixels of the tile more than the ring's width inside its edge are skipped.
                    if (x >= tile.origin.x + rim && x < tile.origin.x + tile.size.width - rim &&
                        y >= tile.origin.y + rim && y < tile.origin.y + tile.size.height - rim)
                        continue;
                    const kit::Color a = hidden.at(x, y), b = shownFocus.at(x, y);
                    // A pixel differs when its channel differences sum above 0.2; more than 10
                    // such pixels count as a visible ring.
                    differing += std::abs(a.red - b.red) + std::abs(a.green - b.green) +
                                     std::abs(a.blue - b.blue) >
                                 0.2;
                }
            return differing;
        };
        // A busy machine may draw the ring a few frames late: look again
        // before calling it missing.
        int differing = differingFrom(look(true));
        // Up to five more pictures, 0.5 s apart, with the focus still shown, while 10 or fewer
        // differ; the picture with the focus hidden is not taken again.
        for (int again = 0; again < 5 && differing <= 10; ++again) {
            runLoopFor(0.5);
            differing = differingFrom(picture(root));
        }
        EXPECT_GT(differing, 10) << G_OBJECT_TYPE_NAME(focus->gobj()) << " at " << at.origin.x << ", "
                                 << at.origin.y << " shows no focus";
    }
    EXPECT_GE(seen.size(), 5u) << "the link, the list, the tile, the controls, the buttons";
}

namespace {

// The row of a clock's title in the list.
Gtk::Widget* rowTitled(Gtk::Widget& list, const std::string& title) {
    // Depth-first search for a label with exactly this text; its parent is taken as the row, and
    // the first match in widget order wins.
    for (Gtk::Widget* child = list.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child); label && std::string(label->get_text()) == title)
            return label->get_parent();
        if (Gtk::Widget* found = rowTitled(*child, title)) return found;
    }
    return nullptr;
}

// A sheet over the scratch settings, shown and active, that counts its closings.
struct ActiveSheet {
    ConfigureSheetController sheet;
    int closed = 0;

    explicit ActiveSheet(const std::shared_ptr<ScreenSaverDefaults>& defaults) : sheet(defaults) {
        sheet.onClosed = [this] { ++closed; };
        sheet.window()->present();
        // It waits until the window is active, not just mapped, because these tests type into
        // whichever window has the focus; then 0.2 s more.
        runLoopUntil([&] { return sheet.window()->is_active() && sheet.root()->get_width() > 0; });
        runLoopFor(0.2);
    }
    ConfigureRootView& root() { return *sheet.root(); }
    Gtk::Window& window() { return *sheet.window(); }
};

// A pixel of a widget (counted from its top-left one) as it is on the
// screen: what GTK drew there, or what went straight to the window since.
std::optional<kit::Color> onScreen(Gtk::Widget& widget, int x, int y) {
    double sx = 0, sy = 0;
    if (!screenPoint(widget, x, y, sx, sy)) return std::nullopt;
    XDisplay display;
    // The pixel is read from the root window on a connection of its own, at the screen point
    // rounded down.
    const std::optional<std::uint32_t> pixel = display.pixel(
        DefaultRootWindow(display.get()), static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)));
    if (!pixel) return std::nullopt;
    // The pixel comes as 0xRRGGBB: for 0x336699, red is 0x33 / 255 = 0.2, green 0.4 and blue 0.6.
    return kit::Color::sRGB(((*pixel >> 16) & 0xff) / 255.0, ((*pixel >> 8) & 0xff) / 255.0,
                            (*pixel & 0xff) / 255.0);
}

// A nullopt colour never matches. 2.5/255 lets a channel be 2 steps of 255 off but not 3.
bool same(const std::optional<kit::Color>& a, const kit::Color& b, double tolerance = 2.5 / 255) {
    return a && std::abs(a->red - b.red) <= tolerance && std::abs(a->green - b.green) <= tolerance &&
           std::abs(a->blue - b.blue) <= tolerance;
}

// Channels as 0 to 255 integers for failure messages; nullopt prints as nothing.
std::string describe(const std::optional<kit::Color>& c) {
    if (!c) return "nothing";
    return std::to_string(std::lround(c->red * 255)) + ", " + std::to_string(std::lround(c->green * 255)) +
           ", " + std::to_string(std::lround(c->blue * 255));
}

}  // namespace

TEST_F(SettingsWindow, AClickedClockTakesTheKeysSoDownAndReturnSaveTheOneBelowIt) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    ActiveSheet open(settings.defaults);
    ConfigureRootView& root = open.root();
    const std::vector<ClockListItem> items = ClockListLayout::sorted(root.items());
    // Three rows at least: if the first row is selected already, the second is clicked, and either
    // way one more row lies below the clicked one.
    ASSERT_GE(items.size(), 3u);
    // A row that is not selected yet, with another below it.
    const std::size_t clicked = items[0].id == root.selectedID ? 1 : 0;
    Gtk::Widget* row = rowTitled(root.list(), items[clicked].title);
    ASSERT_NE(row, nullptr);
    // A real click at the row's centre through xdotool, so GTK moves the keyboard focus as it
    // would for a user.
    ASSERT_EQ(xdotool(pointerTo(*row, row->get_width() / 2.0, row->get_height() / 2.0) +
                      std::vector<std::string>{"click", "1"}),
              0);
    ASSERT_TRUE(runLoopUntil([&] { return root.selectedID == items[clicked].id; }));
    EXPECT_EQ(open.window().get_focus(), row) << "the clicked row has the keys";

    ASSERT_EQ(xdotool({"key", "Down"}), 0);
    EXPECT_TRUE(runLoopUntil([&] { return root.selectedID == items[clicked + 1].id; })) << root.selectedID;
    EXPECT_TRUE(open.window().get_focus() && open.window().get_focus()->is_ancestor(root.list()));
    // Return, with the focus in the list, saves as Done does: the row below the clicked one.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(runLoopUntil([&] { return open.closed == 1; }));
    ScreenSaverDefaults stored(settings.defaultsFile());
    EXPECT_EQ(stored.string("SelectedClockID"), items[clicked + 1].id);
}

TEST_F(SettingsWindow, ControlWAndControlQCloseAsCancelDoes) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    for (const char* key : {"ctrl+w", "ctrl+q"}) {
        ActiveSheet open(settings.defaults);
        ConfigureRootView& root = open.root();
        root.list().clickRow("tarrowby");
        root.modeControl().segment(2).set_active(true);
        ASSERT_EQ(xdotool({"key", key}), 0);
        EXPECT_TRUE(runLoopUntil([&] { return open.closed == 1; })) << key;
        EXPECT_FALSE(open.window().get_visible()) << key;
        // Each key closes without writing the choices made before it, as Cancel does.
        EXPECT_FALSE(kit::fileExists(settings.defaultsFile())) << key << ": saved nothing";
    }
}

TEST_F(SettingsWindow, TabGoesThroughTheSheetAsItReadsFromTheBrandLinkToDone) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    ActiveSheet open(settings.defaults);
    ConfigureRootView& root = open.root();
    EXPECT_EQ(open.window().get_focus(), nullptr) << "nothing focused unseen, for a space to activate";
    std::vector<Gtk::Widget*> stops;
    // Tabs at most 40 times, stopping at the first repeated widget: one full round.
    for (int stop = 0; stop < 40; ++stop) {
        ASSERT_EQ(xdotool({"key", "Tab"}), 0);
        Gtk::Widget* focus = open.window().get_focus();
        ASSERT_NE(focus, nullptr);
        if (std::find(stops.begin(), stops.end(), focus) != stops.end()) break;  // round once
        stops.push_back(focus);
    }
    // Index of the first stop that matches, or -1 when none does, which then fails the checks
    // below.
    const auto at = [&](const std::function<bool(Gtk::Widget*)>& is) {
        const auto found = std::find_if(stops.begin(), stops.end(), is);
        return found == stops.end() ? -1 : static_cast<int>(found - stops.begin());
    };
    // The link top right, the list, the tile, the column, Cancel, Done.
    const int brand = at([&](Gtk::Widget* w) { return w == &root.brandLink(); });
    // Any focused descendant of the list counts as the list, since focus lands on a row.
    const int list = at([&](Gtk::Widget* w) { return w->is_ancestor(root.list()); });
    const int tile = at([&](Gtk::Widget* w) { return w == &root.previewHost(); });
    const int mode = at([&](Gtk::Widget* w) { return w->is_ancestor(root.modeControl()); });
    const int cancel = at([&](Gtk::Widget* w) { return w == &root.cancelButton(); });
    const int done = at([&](Gtk::Widget* w) { return w == &root.okButton(); });
    EXPECT_EQ(brand, 0) << "the first Tab reaches the link";
    EXPECT_EQ(list, 1) << "the next the list";
    EXPECT_LT(list, tile);
    EXPECT_LT(tile, mode);
    EXPECT_LT(mode, cancel);
    EXPECT_EQ(cancel, done - 1);
    EXPECT_EQ(done, static_cast<int>(stops.size()) - 1) << "Done ends the round";
}

TEST_F(SettingsWindow, AFocusedTileShowsARingInsideItsRoundedEdge) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    World world;
    Shown shown(world, "single", 5, "rims");
    ConfigureRootView& root = *shown.root;
    ASSERT_TRUE(runLoopUntil([&] { return shown.window.is_active(); }));
    kit::ViewHostWidget& tile = root.previewHost();
    const int w = tile.get_width(), h = tile.get_height();
    const kit::Color ground = ConfigureState::palette(root.isDark()).background;
    // Midway along each side, on the ring's inner pixel; and just outside.
    const struct {
        const char* side;
        // Each side is tested at its midpoint on the second pixel in (1 or size - 2) and 3 pixels
        // out (-3 or size + 2): the ring must cover the first, and the sheet's ground show at the
        // second.
        int x, y, outsideX, outsideY;
    } sides[] = {
        {"top", w / 2, 1, w / 2, -3},
        {"bottom", w / 2, h - 2, w / 2, h + 2},
        {"left", 1, h / 2, -3, h / 2},
        {"right", w - 2, h / 2, w + 2, h / 2},
    };
    // Polls until all four sides agree with shows, so a ring drawn on some sides only does not
    // pass.
    const auto ringShows = [&](const kit::Color& ring, bool shows) {
        return runLoopUntil([&] {
            for (const auto& side : sides)
                if (same(onScreen(tile, side.x, side.y), ring) != shows) return false;
            return true;
        });
    };

    // Tabbed to, as a user reaches it.
    for (int stop = 0; stop < 10 && shown.window.get_focus() != &tile; ++stop)
        ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    // Tabs up to 10 times until the tile holds the focus.
    ASSERT_EQ(shown.window.get_focus(), &tile);
    ASSERT_TRUE(runLoopUntil([&] { return !root.preview().focusRing()->isHidden(); }));
    const std::optional<kit::Color> ring = root.preview().focusRing()->borderColor();
    ASSERT_TRUE(ring.has_value());
    // The ring must differ from the ground by more than 0.1 in some channel, or it could not be
    // seen.
    EXPECT_FALSE(same(*ring, ground, 0.1)) << "a ring that shows on the sheet";
    EXPECT_TRUE(ringShows(*ring, true));
    for (const auto& side : sides) {
        EXPECT_TRUE(same(onScreen(tile, side.x, side.y), *ring))
            << side.side << ": " << describe(onScreen(tile, side.x, side.y));
        EXPECT_TRUE(same(onScreen(tile, side.outsideX, side.outsideY), ground))
            << side.side << ", outside: " << describe(onScreen(tile, side.outsideX, side.outsideY));
    }

    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    EXPECT_TRUE(ringShows(*ring, false)) << "the ring goes with the focus";
    EXPECT_TRUE(root.preview().focusRing()->isHidden());
    // And with the focus no longer shown, where the keyboard left it.
    ASSERT_EQ(xdotool({"key", "shift+Tab"}), 0);
    // Shift+Tab brings the focus back to the tile, and the ring must return.
    ASSERT_EQ(shown.window.get_focus(), &tile);
    EXPECT_TRUE(ringShows(*ring, true));
    // Hiding focus visibility removes the ring while the tile keeps the focus.
    shown.window.set_focus_visible(false);
    EXPECT_TRUE(ringShows(*ring, false)) << "the ring goes with the focus shown";
}

TEST_F(SettingsWindow, TheTilesCornersShowTheSheetAfterEverySwitchOfClock) {
    ActiveSheet open(settings.defaults);
    ConfigureRootView& root = open.root();
    kit::ViewHostWidget& tile = root.previewHost();
    const kit::Color ground = ConfigureState::palette(root.isDark()).background;
    std::vector<std::string> ids;
    for (const ClockListItem& item : ClockListLayout::sorted(root.items())) ids.push_back(item.id);
    ASSERT_FALSE(ids.empty());
    // Every clock in turn, and from the last back to the first: each is
    // switched from once.
    ids.push_back(ids.front());
    // The first id was added again at the end, so the last switch goes back to the first clock and
    // every clock is switched from once; from starts at the sheet's own selection.
    std::string from = root.selectedID;
    const int w = tile.get_width(), h = tile.get_height();
    for (const std::string& id : ids) {
        root.list().clickRow(id);
        ASSERT_EQ(root.preview().currentID, id);
        // The new clock's picture has gone to the window; generous, as a
        // clock's first frame can take seconds in a sanitizer build.
        const std::uint64_t drawn = tile.framesDrawn();
        // framesDrawn counts the frames the tile has sent to its window; one more after the click
        // means the new clock has been drawn.
        EXPECT_TRUE(runLoopUntil([&] { return tile.framesDrawn() > drawn; }, 60)) << id;
        runLoopFor(0.3);
        // The two pixels at each corner that lie wholly outside its rounding.
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {1, 1},
                                   {w - 1, 0},
                                   {w - 2, 1},
                                   {0, h - 1},
                                   {1, h - 2},
                                   {w - 1, h - 1},
                                   {w - 2, h - 2}}) {
            // At each corner, the outermost pixel and the one diagonally inside it must show the
            // sheet's ground on the screen.
            const std::optional<kit::Color> shownThere = onScreen(tile, x, y);
            EXPECT_TRUE(same(shownThere, ground)) << "from " << from << " to " << id << ", at " << x << ", "
                                                  << y << ": " << describe(shownThere);
        }
        from = id;
    }
}

TEST_F(SettingsWindow, ClickingTheTileShowsTheClockFullScreen) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    World world;
    Shown shown(world, "single", 5, "tarrowby");
    ConfigureRootView& root = *shown.root;
    ASSERT_TRUE(runLoopUntil([&] { return shown.window.is_active(); }));
    kit::ViewHostWidget& tile = root.previewHost();
    // A real click at the tile's centre opens the full-screen preview.
    ASSERT_EQ(xdotool(pointerTo(tile, tile.get_width() / 2.0, tile.get_height() / 2.0) +
                      std::vector<std::string>{"click", "1"}),
              0);
    ASSERT_TRUE(runLoopUntil([&] { return root.fullscreenPreview().isShown(); }));
    Gtk::Window* window = root.fullscreenPreview().windows().front();
    // 1920 is the private display's width.
    EXPECT_TRUE(runLoopUntil([&] { return window->is_fullscreen() && window->get_width() == 1920; }));
    EXPECT_EQ(world.built.back(), "tarrowby") << "the selected clock";
    // Any key ends the preview.
    xdotool({"key", "a"});
    EXPECT_TRUE(runLoopUntil([&] { return !root.fullscreenPreview().isShown(); }));
}

// --- the full-screen preview ---------------------------------------------------------------------

TEST(FullscreenPreviewOrder, TheSheetsMonitorComesFirst) {
    using F = FullscreenPreviewController;
    // The sheet's monitor moves to the front and the rest keep their order: with 3 monitors and
    // the sheet on 1 this is 1, 0, 2. A monitor number beyond the count, or no sheet window, keeps
    // 0, 1, 2, and zero monitors give an empty list.
    EXPECT_EQ(F::monitorOrder(2, 1), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(F::monitorOrder(3, 1), (std::vector<std::size_t>{1, 0, 2}));
    EXPECT_EQ(F::monitorOrder(3, 0), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(F::monitorOrder(3, std::nullopt), (std::vector<std::size_t>{0, 1, 2})) << "no sheet window";
    EXPECT_EQ(F::monitorOrder(2, 5), (std::vector<std::size_t>{0, 1})) << "a sheet on no monitor";
    EXPECT_TRUE(F::monitorOrder(0, std::nullopt).empty());
}

namespace {

// A window standing in for the sheet, counting the keys and clicks it sees.
struct Sheet {
    Gtk::Window window;
    int keys = 0;
    int clicks = 0;
    Sheet() {
        window.set_default_size(400, 300);
        auto k = Gtk::EventControllerKey::create();
        // The press handler returns false so the key is not consumed, and it is connected to run
        // before the default handler; the release is counted as well.
        k->signal_key_pressed().connect(
            [this](guint, guint, Gdk::ModifierType) {
                ++keys;
                return false;
            },
            false);
        k->signal_key_released().connect([this](guint, guint, Gdk::ModifierType) { ++keys; });
        window.add_controller(k);
        auto c = Gtk::GestureClick::create();
        // Button 0 makes the gesture take every mouse button.
        c->set_button(0);
        c->signal_pressed().connect([this](int, double, double) { ++clicks; });
        window.add_controller(c);
        window.present();
        runLoopUntil([&] { return window.get_mapped() && window.is_active(); });
    }
};

// Renderers come straight from the bundle registry, with no quorlet fallback as in World, so
// nosuch stays unknown.
FullscreenPreviewController::MakeRenderer bundles() {
    return [](const std::string& id) -> std::shared_ptr<kit::View> {
        return ClockBundleRegistry::makeView(id, std::make_shared<TimeProvider>());
    };
}

// The number of monitors GDK reports for the default display; the preview should open one window
// for each.
int monitorCount() {
    return static_cast<int>(g_list_model_get_n_items(gdk_display_get_monitors(gdk_display_get_default())));
}

}  // namespace

TEST_F(SettingsWindow, TheFullScreenPreviewCoversEachMonitorAndAKeyEndsItUnseen) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    // One round with a key, one with a click, each with a fresh Sheet window and preview.
    for (const std::string input : {"key", "click"}) {
        Sheet sheet;
        FullscreenPreviewController preview(bundles());
        preview.present("quorlet", &sheet.window);
        ASSERT_EQ(static_cast<int>(preview.windows().size()), monitorCount());
        for (Gtk::Window* window : preview.windows()) {
            ASSERT_TRUE(runLoopUntil([&] { return window->is_fullscreen() && window->get_width() == 1920; }))
                << window->get_width() << "x" << window->get_height();
            EXPECT_EQ(window->get_height(), 1080);
            EXPECT_FALSE(window->get_decorated());
        }
        ASSERT_TRUE(runLoopUntil([&] { return preview.windows().front()->is_active(); }));
        runLoopFor(0.2);
        // The counts just before the input. The preview must take the press, its release and the
        // click, so the sheet's counts stay the same.
        const int keys = sheet.keys, clicks = sheet.clicks;
        if (input == "key")
            xdotool({"key", "a"});
        else
            xdotool({"mousemove", "900", "500", "click", "1"});
        EXPECT_TRUE(runLoopUntil([&] { return !preview.isShown(); })) << input;
        // 0.3 s more, so a release that arrives after the preview has closed would still be
        // counted.
        runLoopFor(0.3);
        EXPECT_EQ(sheet.keys, keys) << input << ": neither the press nor its release reach the sheet";
        EXPECT_EQ(sheet.clicks, clicks) << input;
    }
}

TEST_F(SettingsWindow, PresentingTwiceLeavesOneSetKeptAboveAndFullScreen) {
    Sheet sheet;
    FullscreenPreviewController preview(bundles());
    preview.present("quorlet", &sheet.window);
    std::vector<Gtk::Window*> first = preview.windows();
    // A second present replaces the first set with new windows rather than reusing them.
    preview.present("tarrowby", &sheet.window);
    ASSERT_EQ(static_cast<int>(preview.windows().size()), monitorCount());
    for (Gtk::Window* window : preview.windows()) {
        EXPECT_EQ(std::find(first.begin(), first.end(), window), first.end()) << "a new set";
        EXPECT_TRUE(runLoopUntil([&] {
            // The window manager's _NET_WM_STATE must list both ABOVE and FULLSCREEN.
            const auto state = windowManagerState(*window);
            return state.contains("_NET_WM_STATE_ABOVE") && state.contains("_NET_WM_STATE_FULLSCREEN");
        })) << "in front of everything, over the whole monitor";
    }
    preview.dismiss();
    // A second dismiss with nothing shown does nothing.
    preview.dismiss();
    EXPECT_FALSE(preview.isShown());

    // A clock without a renderer shows nothing.
    preview.present("nosuch", &sheet.window);
    EXPECT_FALSE(preview.isShown());
}

// --- the Tarrowby setup window ---------------------------------------------------------------------

TEST(TarrowbySetupCard, FitsTheVisibleFrameCentredOnTheScreen) {
    // The table gives the rule: the width is the smaller of 0.72 of the screen's width and 0.86 of
    // the visible height, the height is the width plus 64, and the card is centred on the whole
    // screen.
    const struct {
        kit::Size screen, visible;
        kit::Rect card;
    } cases[] = {
        // 0.86 x 1055 is smaller than 0.72 x 1920.
        {{1920, 1080}, {1920, 1055}, {506.35, 54.35, 907.3, 971.3}},
        {{1000, 1200}, {1000, 1200}, {140, 208, 720, 784}},  // 0.72 x 1000 is the smaller
        {{800, 450}, {800, 420}, {222, 15, 356, 420}},       // too short: clamped to fit
        {{100, 60}, {100, 50}, {50, -2, 0, 64}},
    };
    // Worked from the third row: 0.86 x 420 = 361.2, and 361.2 + 64 exceeds 420, so the width is
    // cut to 356 and the height is 420. The card is then (800 - 356) / 2 = 222 across and (450 -
    // 420) / 2 = 15 down. In the last row the width stops at 0 and the height stays 64.
    for (const auto& c : cases) {
        const kit::Rect card = TarrowbySetupWindowController::cardFrame(c.screen, c.visible);
        EXPECT_NEAR(card.origin.x, c.card.origin.x, 1e-9) << c.screen.height;
        EXPECT_NEAR(card.origin.y, c.card.origin.y, 1e-9) << c.screen.height;
        EXPECT_NEAR(card.size.width, c.card.size.width, 1e-9) << c.screen.height;
        EXPECT_NEAR(card.size.height, c.card.size.height, 1e-9) << c.screen.height;
    }
}

namespace {

// The editor's point for a minute of the day on its ring, on the screen.
std::vector<std::string> pointerToMinute(TarrowbySetupWindowController& setup, double minute) {
    kit::ViewHostWidget& host = *setup.editorHost();
    const double w = host.get_width(), h = host.get_height();
    // The dial's ring and centre for the host's whole rectangle.
    const auto dial = TarrowbySetupView::dial(kit::Rect(0, 0, w, h));
    const kit::Point p =
        TarrowbyBlockGeometry::point(TarrowbyBlockGeometry::angle(minute), dial.ring, dial.centre);
    // The point for the minute's angle is flipped with h - p.y, since pointerTo takes y down from
    // the host's top.
    return pointerTo(host, p.x, h - p.y);
}

void showEditor(TarrowbySetupWindowController& setup) {
    setup.present(nullptr);
    ASSERT_TRUE(setup.isShown());
    // Waits until the window is mapped, active, laid out and the full 1920 width, then 0.3 s more.
    ASSERT_TRUE(runLoopUntil([&] {
        return setup.window()->get_mapped() && setup.window()->is_active() &&
               setup.editorHost()->get_width() > 0 && setup.window()->get_width() == 1920;
    }));
    runLoopFor(0.3);
}

}  // namespace

TEST_F(SettingsWindow, TheSetupWindowsDoneStoresADraggedBlock) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    TarrowbySetupWindowController setup;
    int closed = 0;
    setup.onClosed = [&] { ++closed; };
    showEditor(setup);
    // A fresh editor shows the default block.
    EXPECT_EQ(setup.editor()->block(), TarrowbyBlock::defaultBlock);

    // The end disc, from 17:00 along the ring to 18:00.
    std::vector<std::string> drag = pointerToMinute(setup, 1020) + std::vector<std::string>{"mousedown", "1"};
    // The drag moves the end disc in 5-minute steps from 1025 to 1080, 30 ms apart, so it arrives
    // as a series of motions; the start stays at 540.
    for (int m = 1025; m <= 1080; m += 5)
        drag = drag + std::vector<std::string>{"sleep", "0.03"} + pointerToMinute(setup, m);
    drag = drag + std::vector<std::string>{"sleep", "0.05", "mouseup", "1"};
    ASSERT_EQ(xdotool(drag), 0);
    // The block ends at 1080, 18:00.
    EXPECT_EQ(setup.editor()->block(), (TarrowbyBlock{540, 1080}));
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{540, 1080})) << "stored when the drag ended";

    Gtk::Button& done = *setup.doneButton();
    ASSERT_EQ(xdotool(pointerTo(done, done.get_width() / 2.0, done.get_height() / 2.0) +
                      std::vector<std::string>{"click", "1"}),
              0);
    ASSERT_TRUE(runLoopUntil([&] { return closed == 1; }));
    EXPECT_FALSE(setup.isShown());
    EXPECT_EQ(TarrowbyBlock::current(), (TarrowbyBlock{540, 1080}));
}

TEST_F(SettingsWindow, TheSetupWindowClosesOnReturnEscapeAndKeypadEnterOnly) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    TarrowbySetupWindowController setup;
    int closed = 0;
    setup.onClosed = [&] { ++closed; };
    for (const char* key : {"Return", "Escape", "KP_Enter"}) {
        showEditor(setup);
        // A key other than the three closing ones.
        xdotool({"key", "a"});
        runLoopFor(0.2);
        EXPECT_TRUE(setup.isShown()) << "any other key is passed on";
        xdotool({"key", key});
        EXPECT_TRUE(runLoopUntil([&] { return !setup.isShown(); })) << key;
    }
    // One close for each of the three keys; the editor is presented again for each.
    EXPECT_EQ(closed, 3);
}

TEST_F(SettingsWindow, TheCardKeepsItsClicksAndTheGroundClosesTheEditor) {
    if (!hasXdotool()) GTEST_SKIP() << "no xdotool";
    TarrowbySetupWindowController setup;
    showEditor(setup);
    Gtk::Widget& card = *setup.card();
    // Beside the button, below the editor: the card's own ground.
    xdotool(pointerTo(card, 10, card.get_height() - 10) + std::vector<std::string>{"click", "1"});
    runLoopFor(0.3);
    // A click on the card's own ground leaves the editor open.
    EXPECT_TRUE(setup.isShown());
    // The dial's face does nothing either.
    kit::ViewHostWidget& host = *setup.editorHost();
    xdotool(pointerTo(host, host.get_width() / 2.0 + 40, host.get_height() / 2.0 + 40) +
            std::vector<std::string>{"click", "1"});
    runLoopFor(0.3);
    EXPECT_TRUE(setup.isShown());
    // The screen point 5,5 lies outside the card, whose frame for a 1920 by 1080 screen starts far
    // from that corner.
    xdotool({"mousemove", "5", "5", "click", "1"});
    EXPECT_TRUE(runLoopUntil([&] { return !setup.isShown(); }));
}

TEST_F(SettingsWindow, PresentingTheEditorAgainClosesTheFirstOnceAndKeepsItAboveAndFullScreen) {
    TarrowbySetupWindowController setup;
    int closed = 0;
    setup.onClosed = [&] { ++closed; };
    setup.present(nullptr);
    Gtk::Window* first = setup.window();
    setup.present(nullptr);
    // Presenting while shown closes the first window, firing onClosed once, and opens a new one.
    EXPECT_EQ(closed, 1);
    ASSERT_NE(setup.window(), nullptr);
    EXPECT_NE(setup.window(), first);
    EXPECT_TRUE(runLoopUntil([&] {
        const auto state = windowManagerState(*setup.window());
        return state.contains("_NET_WM_STATE_ABOVE") && state.contains("_NET_WM_STATE_FULLSCREEN");
    }));
    setup.dismiss();
    // Dismissing the shown editor is the second close.
    EXPECT_EQ(closed, 2);
    setup.dismiss();
    EXPECT_EQ(closed, 2) << "nothing shown, nothing closed";
}
