// The options file as any program finds it: read through both copies, every
// option resolved to one of its choices, and a write that keeps what it read.
#include "faces/TarrowbyBlock.h"
#include "fuzz/FuzzInput.h"
#include "rendering/ClockOptions.h"

using namespace tindrel;
using namespace tindrel::fuzz;

namespace {

const ClockOption kOptions[] = {
    {"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"},
    {"rim", "Rim", {{"frame", "Frame"}, {"circle", "Circle"}}, "frame"},
    {"cable", "Cable", {{"tensioned", "Tensioned"}, {"cut", "Cut"}, {"straight", "Straight"}}, "tensioned"},
};
const char* const kClocks[] = {"fennick", "yarrowet", "yarrowet"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string first = fileHolding("first/options.json", text(data, size));
    const std::string second = scratchFolder() + "/second/options.json";
    std::remove(second.c_str());
    ClockOptions::replaceFileStore({{first, second}});

    const OptionsTable table = ClockOptions::fileStore().read();
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const std::string value = ClockOptions::value(kOptions[i], kClocks[i]);
        FUZZ_CHECK(kOptions[i].resolve(value) == value);
    }
    const TarrowbyBlock block = TarrowbyBlock::current();
    FUZZ_CHECK(block.duration() >= 1 && block.duration() <= 1440);

    // A change keeps every other value read, in both copies.
    FUZZ_CHECK(ClockOptions::set("fennick", "readout", "date").ok());
    OptionsTable expected = table;
    expected["fennick"]["readout"] = "date";
    FUZZ_CHECK(ClockOptionsFileStore{{first}}.read() == expected);
    FUZZ_CHECK(ClockOptionsFileStore{{second}}.read() == expected);
    // A copy that could not be read is kept as it was, under a new name each
    // time: clear them, or every run looks through all the earlier ones.
    const std::string kept = first + ".unreadable";
    if (kit::fileExists(kept)) {
        FUZZ_CHECK(table.empty() && kit::readFile(kept) == text(data, size));
        std::remove(kept.c_str());
    }
    return 0;
}
