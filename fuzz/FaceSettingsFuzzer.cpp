// The face settings' defaults file, as hand edits, the cloud or another
// version may leave it: every setting reads as a valid one, a transfer of the
// settings gives the same settings again, and a change keeps the rest.
#include "faces/ClockSettings.h"
#include "fuzz/FuzzInput.h"

using namespace tindrel;
using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fileHolding("faces.json", text(data, size));
    kit::Defaults defaults(path);
    const TarrowbyBlock hours = ClockSettings::hours(defaults);
    FUZZ_CHECK(hours.duration() >= 1 && hours.duration() <= 1440);
    FUZZ_CHECK(TarrowbyBlock::parse(hours.stored()) == hours);
    const YarrowetSim::CableMode cable = ClockSettings::cable(defaults);
    const FennickFace::Readout readout = ClockSettings::readout(defaults);
    FUZZ_CHECK(ClockSettings::readoutAfter(ClockSettings::readoutAfter(readout)) == readout);
    FUZZ_CHECK(ClockSettings::cableAfter(ClockSettings::cableAfter(ClockSettings::cableAfter(cable))) ==
               cable);

    // What is transferred reads back as the same settings elsewhere.
    const std::map<std::string, std::string> words = ClockSettings::words(defaults);
    for (const auto& [key, value] : words)
        FUZZ_CHECK(key == ClockSettings::hoursKey || key == ClockSettings::cableKey);
    {
        const std::string elsewherePath = scratchFolder() + "/elsewhere.json";
        std::remove(elsewherePath.c_str());
        kit::Defaults elsewhere(elsewherePath);
        ClockSettings::take(words, elsewhere);
        if (words.contains(ClockSettings::hoursKey)) FUZZ_CHECK(ClockSettings::hours(elsewhere) == hours);
        FUZZ_CHECK(ClockSettings::cable(elsewhere) == cable || !words.contains(ClockSettings::cableKey));
    }

    // A change is saved with every other key the file held.
    const std::optional<std::string> asked = defaults.string(ClockSettings::askedKey);
    ClockSettings::setReadout(ClockSettings::readoutAfter(readout), defaults);
    kit::Defaults reader(path);
    FUZZ_CHECK(ClockSettings::readout(reader) == ClockSettings::readoutAfter(readout));
    FUZZ_CHECK(ClockSettings::hours(reader) == hours && ClockSettings::cable(reader) == cable);
    FUZZ_CHECK(reader.string(ClockSettings::askedKey) == asked);
    removeKeptAside(path);
    return 0;
}
