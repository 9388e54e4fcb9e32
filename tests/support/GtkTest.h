// Tests of GTK windows on the display the test command provides: GTK and its
// C++ wrappers are set up once for the program, and every test is skipped
// where no display opens. GTK keeps its settings and caches under the
// program's scratch home.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

namespace tindrel::testing {

class GtkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        available_ = gtk_init_check();
        if (available_) Gtk::init_gtkmm_internals();
    }
    // A fixture that makes widgets in its own SetUp calls this first and
    // returns when IsSkipped().
    void SetUp() override {
        if (!available_) GTEST_SKIP() << "no display to open";
    }

    static inline bool available_ = false;
};

}  // namespace tindrel::testing
