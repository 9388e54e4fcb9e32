// The settings sheet under a dark GTK theme chosen by GTK_THEME (as a user
// picks "Adwaita:dark"): the sheet's own drawing is dark with GTK's widgets,
// its ground, its title, its list and its labels alike.
#include <stdlib.h>

#include "tests/screensaver/SettingsFixture.h"
// clang-format off
#include <gtkmm/label.h>
// clang-format on

#include "kit/gtk/ViewHostWidget.h"
#include "screensaver/settings/ConfigureSheetController.h"

using namespace tindrel;
using namespace tindrel::testing;

namespace {

// Before GTK starts on the display, as it would be in the user's session.
struct DarkTheme : ::testing::Environment {
    void SetUp() override { setenv("GTK_THEME", "Adwaita:dark", 1); }
};
const auto* const kTheme = ::testing::AddGlobalTestEnvironment(new DarkTheme());
const auto* const kScreen = ::testing::AddGlobalTestEnvironment(new SettingsScreen());

double luminance(const kit::Color& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, 0, 0);
    if (!gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &bounds))
        return GRAPHENE_RECT_INIT(0, 0, 0, 0);
    return bounds;
}

// The darkest and the lightest pixel of a part of the picture.
struct Range {
    double darkest = 1, lightest = 0;
};
Range rangeOf(const Picture& picture, const graphene_rect_t& r) {
    Range range;
    for (int y = static_cast<int>(r.origin.y); y < r.origin.y + r.size.height; ++y)
        for (int x = static_cast<int>(r.origin.x); x < r.origin.x + r.size.width; ++x) {
            const double l = luminance(picture.at(x, y));
            range.darkest = std::min(range.darkest, l);
            range.lightest = std::max(range.lightest, l);
        }
    return range;
}

Gtk::Label* labelWithText(Gtk::Widget& widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && std::string(label->get_text()) == text)
        return label;
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Label* found = labelWithText(*child, text)) return found;
    return nullptr;
}

}  // namespace

TEST(DarkTheme, TheSheetIsDarkThroughout) {
    if (!SettingsScreen::ready) GTEST_SKIP() << "no private display (Xvfb and openbox)";
    ScratchSettings settings;
    ConfigureSheetController sheet(settings.defaults);
    sheet.window()->present();
    ASSERT_TRUE(runLoopUntil([&] { return sheet.window()->get_mapped() && sheet.root()->get_width() > 0; }));
    ConfigureRootView& root = *sheet.root();
    root.list().clickRow("fennick");
    root.modeControl().segment(1).set_active(true);
    runLoopFor(0.3);
    EXPECT_TRUE(root.isDark());
    // Once GTK has drawn it, which a loaded machine may take a while to do.
    Picture picture;
    ASSERT_TRUE(runLoopUntil([&] {
        picture = tindrel::testing::picture(root);
        return picture.width > 0;
    }));

    // The ground wherever nothing is drawn on it: the corners, between the
    // list and the column, below the column.
    const int w = picture.width, h = picture.height;
    const graphene_rect_t tile = boundsIn(root.previewHost(), root);
    const std::pair<int, int> ground[] = {{3, 3},     {w - 3, 3},
                                          {3, h - 3}, {w - 3, h - 3},
                                          {w / 2, 8}, {static_cast<int>(tile.origin.x) - 6, h / 2}};
    for (const auto& [x, y] : ground)
        EXPECT_LT(luminance(picture.at(x, y)), 0.25) << "the ground at " << x << ", " << y;

    // Text: light on the dark ground, for the sheet's own labels and GTK's.
    const struct {
        const char* name;
        Gtk::Widget* widget;
    } texts[] = {
        {"title", &root.titleLabel()},
        {"list", &root.list()},
        {"brand link", root.brandLink().get_child()},
        {"interval caption", labelWithText(root, "Every")},
        {"interval", &root.intervalLabel()},
        {"option caption", labelWithText(root.optionsStack(), "Readout")},
    };
    for (const auto& text : texts) {
        ASSERT_NE(text.widget, nullptr) << text.name;
        const Range range = rangeOf(picture, boundsIn(*text.widget, root));
        EXPECT_LT(range.darkest, 0.25) << text.name << ": on the dark ground";
        EXPECT_GT(range.lightest, 0.5) << text.name << ": in a light colour";
    }
}
