// The settings sheet on a small screen (1024 x 600, a netbook's): whatever
// the clock and the mode, the window stays on the screen, Cancel and Done
// with it, and what does not fit scrolls.
#include "screensaver/settings/ConfigureSheetController.h"
#include "tests/screensaver/SettingsFixture.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

const auto* const kScreen = ::testing::AddGlobalTestEnvironment(new SettingsScreen("1024x600x24"));
constexpr int kScreenWidth = 1024, kScreenHeight = 600;

// Whether the whole of a widget lies on the screen.
bool onScreen(Gtk::Widget& widget, std::string& where) {
    double left = 0, top = 0, right = 0, bottom = 0;
    if (!screenPoint(widget, 0, 0, left, top) ||
        !screenPoint(widget, widget.get_width(), widget.get_height(), right, bottom))
        return false;
    where = whole(left) + "," + whole(top) + " to " + whole(right) + "," + whole(bottom);
    return left >= 0 && top >= 0 && right <= kScreenWidth && bottom <= kScreenHeight;
}

}  // namespace

TEST(SmallScreen, TheSheetLiesWhollyOnTheScreenInEveryModeAndSelection) {
    if (!SettingsScreen::ready) GTEST_SKIP() << "no private display (Xvfb and openbox)";
    ScratchSettings settings;
    ConfigureSheetController sheet(settings.defaults);
    Gtk::Window& window = *sheet.window();
    window.present();
    ASSERT_TRUE(runLoopUntil([&] { return window.get_mapped() && sheet.root()->get_width() > 0; }));
    ConfigureRootView& root = *sheet.root();
    bool scrolled = false;
    for (int mode = 0; mode < ConfigureState::modeCount; ++mode) {
        root.modeControl().segment(mode).set_active(true);
        for (const ClockListItem& item : root.items()) {
            root.list().clickRow(item.id);
            // The window takes its new size, and the window manager its move.
            runLoopFor(0.25);
            const std::string state = std::string(ConfigureState::modeValues[mode]) + ", " + item.id;
            std::string where;
            EXPECT_TRUE(onScreen(root, where)) << state << ": the sheet at " << where;
            EXPECT_TRUE(onScreen(root.okButton(), where)) << state << ": Done at " << where;
            EXPECT_TRUE(onScreen(root.cancelButton(), where)) << state << ": Cancel at " << where;
            int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
            root.columnScroller().get_child()->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural,
                                                       minimumBaseline, naturalBaseline);
            scrolled = scrolled || natural > root.columnScroller().get_height();
        }
    }
    EXPECT_TRUE(scrolled) << "some clock and mode need more room than the screen has, and scroll";
}
