// The program's own icon as GTK finds it, on the test display.
#include <gtest/gtest.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include <string>

#include "kit/gtk/WindowHelpers.h"
#include "tests/support/GtkTest.h"

namespace kit {
namespace {

class OwnIcon : public tindrel::testing::GtkTest {};

// Run from the build tree, nothing is installed where the desktop looks: the
// icons come from the source tree's resources, every size of them.
TEST_F(OwnIcon, IsFoundBesideTheResourcesAndBecomesEveryWindowsIcon) {
    const std::string name = "example.tindrel.quorlet";
    const auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    useOwnIcon(name);
    EXPECT_TRUE(theme->has_icon(name));
    EXPECT_TRUE(theme->has_icon("example.tindrel.settings"));
    EXPECT_EQ(std::string(Gtk::Window::get_default_icon_name()), name);
    EXPECT_FALSE(theme->has_icon("example.tindrel.nosuchclock"));
}

}  // namespace
}  // namespace kit
