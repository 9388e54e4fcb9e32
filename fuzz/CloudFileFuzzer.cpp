// The cloud file of the face settings, as a sync tool, another machine or a
// hand may leave it: the mirror takes only valid values from it into the
// local settings, and a value set is saved with every other string the file held.
#include "faces/ClockSettings.h"
#include "faces/SettingsCloud.h"
#include "faces/SettingsCloudFile.h"
#include "fuzz/FuzzInput.h"
#include "kit/foundation/MainQueue.h"

using namespace tindrel;
using namespace tindrel::fuzz;

namespace {

const char* const kKeys[] = {ClockSettings::hoursKey, ClockSettings::cableKey, ClockSettings::readoutKey,
                             ClockSettings::askedKey};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fileHolding("cloud/settings.json", text(data, size));
    const std::string localPath = scratchFolder() + "/faces.json";
    std::remove(localPath.c_str());
    kit::NotificationCenter center;
    std::map<std::string, std::optional<std::string>> read;
    {
        auto store = std::make_shared<SettingsCloudFile>(path, center);
        for (const char* key : kKeys) read[key] = store->string(key);
        auto local = std::make_shared<kit::Defaults>(localPath);
        SettingsCloud mirror(store, local, center, [] {});
        mirror.start();
        kit::MainQueue::drain();

        const auto cloudHours = TarrowbyBlock::parse(read[ClockSettings::hoursKey]);
        FUZZ_CHECK(ClockSettings::hours(*local) == cloudHours.value_or(TarrowbyBlock::defaultBlock));
        FUZZ_CHECK(ClockSettings::hours(*local).duration() >= 1);

        store->set("yes", ClockSettings::askedKey);
        FUZZ_CHECK(store->string(ClockSettings::askedKey) == "yes");
        FUZZ_CHECK(store->synchronize());
        kit::MainQueue::drain();
    }
    // The file as another machine's store reads it (through the same
    // defaults, without a monitor of its own to start and stop).
    kit::Defaults reader(path);
    FUZZ_CHECK(reader.string(ClockSettings::askedKey) == "yes");
    // Strings the mirror seeded may have filled keys that were missing; what
    // was there stays.
    for (const char* key : kKeys)
        if (read[key] && std::string(key) != ClockSettings::askedKey)
            FUZZ_CHECK(reader.string(key) == read[key]);
    kit::MainQueue::drain();
    removeKeptAside(path);
    return 0;
}
