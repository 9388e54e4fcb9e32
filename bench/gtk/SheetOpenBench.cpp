// How long the screen saver's settings take to open. "SettingsProgram": from
// the start of `tindrel -settings` to its window shown on screen (managed by
// the window manager and viewable), ended by the window manager's close.
// "SheetOpen": in this process, the controller made (the catalogue read, the
// list, the option rows and the live tile's first picture) and its window
// shown until the tile has been drawn; the first opening in a process also
// loads the catalogue and the fonts. Needs a display with a window manager
// (bench/gtk/settings-open starts one).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kit/gtk/WindowHelpers.h"
#include "screensaver/settings/ConfigureSheetController.h"
// After GTK: Xlib's macros would break its headers.
#include "tests/support/XDisplay.h"

namespace {

bool displayReady() {
    static const bool ready = [] {
        if (!kit::openDisplay()) return false;
        // As the settings program itself chooses.
        kit::preferCairoRendererOnX11();
        Gtk::init_gtkmm_internals();
        return true;
    }();
    return ready;
}

void pumpUntilDrawn(tindrel::ConfigureSheetController& sheet) {
    const auto start = std::chrono::steady_clock::now();
    while (!(sheet.window()->get_mapped() && sheet.root()->previewHost().framesDrawn() > 0)) {
        g_main_context_iteration(nullptr, FALSE);
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;
    }
}

void open(benchmark::State& state) {
    if (!displayReady()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        auto sheet = std::make_unique<tindrel::ConfigureSheetController>(nullptr);
        sheet->window()->present();
        pumpUntilDrawn(*sheet);
        state.PauseTiming();
        sheet->window()->set_visible(false);
        sheet.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
}

void program(benchmark::State& state) {
    tindrel::testing::XDisplay x;
    if (!x.isOpen()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(TINDREL_PROGRAM, TINDREL_PROGRAM, "-settings", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::vector<Window> windows;
        while ((windows = x.windowsOf(pid)).empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!windows.empty()) x.requestClose(windows.front());
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

BENCHMARK(program)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->Name("SettingsProgram/start-to-window");
BENCHMARK(open)->Unit(benchmark::kMillisecond)->Iterations(1)->Name("SheetOpen/first");
BENCHMARK(open)->Unit(benchmark::kMillisecond)->Iterations(10)->Name("SheetOpen/again");

}  // namespace
