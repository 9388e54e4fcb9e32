// The screen saver's defaults file, as hand edits or another version may
// leave it: every key reads as something, and a save keeps what it merges.
#include "fuzz/FuzzInput.h"
#include "rendering/SaverClockPool.h"
#include "screensaver/SaverClockChoice.h"
#include "screensaver/ScreenSaverDefaults.h"

using namespace tindrel;
using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fileHolding("screensaver.json", text(data, size));
    {
        ScreenSaverDefaults defaults(path);
        defaults.registerDefaults({{"SelectedClockID", "quorlet"}, {"Mode", "single"}, {"CycleInterval", 5}});
        const std::string mode = defaults.string("Mode").value_or("single");
        const long long interval = defaults.integer("CycleInterval");
        const double period = SaverClockChoice::timerPeriod(interval);
        FUZZ_CHECK(period >= 60 && period <= SaverClockChoice::longestTimerPeriod());
        const std::vector<std::string> pool = {"quorlet", "pallowin", "tarrowby"};
        const SaverClockChoice::Start start = SaverClockChoice::start(
            pool, mode, defaults.string("SelectedClockID"), [](std::size_t) { return std::size_t{0}; });
        FUZZ_CHECK(start.clockID.has_value());
        defaults.string("Option.tarrowby.block");
        defaults.object("Option.fennick.readout");

        defaults.setString("Option.fennick.readout", "date");
        defaults.removeObject("Mode");
        FUZZ_CHECK(defaults.synchronize());
    }
    // What was in the file stays, with the change laid over it.
    ScreenSaverDefaults reader(path);
    FUZZ_CHECK(reader.string("Option.fennick.readout") == "date");
    FUZZ_CHECK(!reader.object("Mode").has_value());
    removeKeptAside(path);
    return 0;
}
