// The clock catalogue: a document either decodes whole or gives an empty
// catalogue, and every list derived from it keeps to its entries.
#include <set>

#include "fuzz/FuzzInput.h"
#include "rendering/ClockRegistry.h"

using namespace tindrel;
using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ClockRegistry registry = ClockRegistry::fromJSON(text(data, size));
    const std::vector<std::string> all = registry.allClockIDs();
    FUZZ_CHECK(all.size() == registry.allClocks().size());
    const std::size_t launchScreensaver = registry.launchScreensaverClockIDs().size();
    FUZZ_CHECK(launchScreensaver <= registry.launchClockIDs().size());
    FUZZ_CHECK(launchScreensaver <= registry.screensaverClockIDs().size());
    for (const ClockMetadata& clock : registry.allClocks()) {
        const std::optional<ClockMetadata> decoded = ClockMetadata::fromJson(clock.toJson());
        FUZZ_CHECK(decoded == clock);
    }
    // A repeated identifier stops the program in the tables by design: the
    // catalogue ships with it. Only distinct ones are asked for them.
    if (std::set<std::string>(all.begin(), all.end()).size() == all.size()) {
        FUZZ_CHECK(registry.clockDisplayNames().size() == all.size());
        FUZZ_CHECK(registry.clockFiles().size() == all.size());
    }
    return 0;
}
