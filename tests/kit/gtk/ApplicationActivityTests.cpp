// The program's activation as seen from its GTK windows, on the test display.
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "kit/foundation/NotificationCenter.h"
#include "kit/gtk/ApplicationActivity.h"
#include "tests/support/GtkTest.h"
#include "tests/support/Wait.h"

// Last: Xlib defines macros (None, Bool) that clash with the headers above.
#include "tests/support/XDisplay.h"

namespace kit {
namespace {

class ApplicationActivityTest : public tindrel::testing::GtkTest {
protected:
    // Runs the main loop until `done` holds; generous, for slow machines.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
        return tindrel::testing::runLoopUntil(done, seconds);
    }
    static void pump(double seconds) { tindrel::testing::runLoopFor(seconds); }
};

TEST_F(ApplicationActivityTest, PostsWhenNoWindowWasActiveAndOneBecomesSo) {
    int posts = 0;
    const NotificationCenter::Token token =
        NotificationCenter::shared().observe(kApplicationDidBecomeActive, [&] { ++posts; });
    ApplicationActivity::start();
    ApplicationActivity::start();  // a second start adds no second watch

    Gtk::Window first, second;
    first.set_default_size(200, 150);
    second.set_default_size(200, 150);
    first.present();
    ASSERT_TRUE(waitUntil([&] { return first.is_active() && ApplicationActivity::isActive(); }));
    pump(0.2);
    EXPECT_EQ(posts, 1);

    // Focus moving between the program's own windows is no new activation.
    second.present();
    ASSERT_TRUE(waitUntil([&] { return second.is_active() && !first.is_active(); }));
    pump(0.3);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(ApplicationActivity::isActive());

    // Another program's window takes the focus; coming back is a new activation.
    const tindrel::testing::XDisplay x;
    ASSERT_TRUE(x.isOpen());
    Display* const display = x.get();
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(other)).c_str()), 0);
    ASSERT_TRUE(waitUntil([&] { return !ApplicationActivity::isActive(); }));
    EXPECT_EQ(posts, 1);
    second.present();
    ASSERT_TRUE(waitUntil([&] { return posts == 2; }));

    // With every window gone from the screen none is active either.
    second.set_visible(false);
    first.set_visible(false);
    ASSERT_TRUE(waitUntil([&] { return !ApplicationActivity::isActive(); }));
    first.present();
    ASSERT_TRUE(waitUntil([&] { return posts == 3; }));
    first.set_visible(false);
    XDestroyWindow(display, other);
    pump(0.1);
}

}  // namespace
}  // namespace kit
