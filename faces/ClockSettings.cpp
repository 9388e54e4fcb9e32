/*
 * Reads and writes the face settings in a kit::Defaults store, each under its own key as text.
 * Every reader falls back to a default when a value is missing or does not parse. face() uses the
 * readers to configure a new face. words() and take() move the block and the cable mode as a
 * string map. sharedHours() and shareHours() use a second suite that sibling applications also
 * open.
 */
#include "faces/ClockSettings.h"

#include <algorithm>

#include "faces/TarrowbyFace.h"
#include "faces/YarrowetFace.h"

namespace tindrel {

std::shared_ptr<kit::Defaults> ClockSettings::defaults() {
    return kit::Defaults::suite(ownSuite);
}

TarrowbyBlock ClockSettings::hours(kit::Defaults& defaults) {
    // A missing key and text that does not parse both give defaultBlock.
    return TarrowbyBlock::parse(defaults.string(hoursKey)).value_or(TarrowbyBlock::defaultBlock);
}

void ClockSettings::setHours(const TarrowbyBlock& block, kit::Defaults& defaults) {
    defaults.setString(hoursKey, block.stored());
    defaults.synchronize();
}

YarrowetSim::CableMode ClockSettings::cable(kit::Defaults& defaults) {
    const std::optional<std::string> text = defaults.string(cableKey);
    // A missing key and text that does not parse both give tensioned.
    return text ? YarrowetSim::cableMode(*text).value_or(YarrowetSim::CableMode::tensioned)
                : YarrowetSim::CableMode::tensioned;
}

void ClockSettings::setCable(YarrowetSim::CableMode cable, kit::Defaults& defaults) {
    defaults.setString(cableKey, std::string(YarrowetSim::rawValue(cable)));
    defaults.synchronize();
}

YarrowetSim::CableMode ClockSettings::cableAfter(YarrowetSim::CableMode cable) {
    const auto found = std::find(cables.begin(), cables.end(), cable);
    // The last mode wraps to the first, and a mode not in cables also gives tensioned.
    if (found == cables.end() || found + 1 == cables.end()) return cables.front();
    return *(found + 1);
}

FennickFace::Readout ClockSettings::readout(kit::Defaults& defaults) {
    const std::optional<std::string> text = defaults.string(readoutKey);
    return text ? FennickFace::readoutFromRawValue(*text).value_or(FennickFace::Readout::time)
                : FennickFace::Readout::time;
}

void ClockSettings::setReadout(FennickFace::Readout readout, kit::Defaults& defaults) {
    defaults.setString(readoutKey, std::string(FennickFace::rawValue(readout)));
    defaults.synchronize();
}

FennickFace::Readout ClockSettings::readoutAfter(FennickFace::Readout readout) {
    // Time goes to date; any other readout goes to time.
    return readout == FennickFace::Readout::time ? FennickFace::Readout::date : FennickFace::Readout::time;
}

std::unique_ptr<ClockFace> ClockSettings::face(const FaceType& type, kit::Defaults& defaults) {
    // Yarrowet is built directly, so it can take the cable and the frame rim at construction.
    if (type == FaceType::of<YarrowetFace>())
        return std::make_unique<YarrowetFace>(cable(defaults), YarrowetSim::RimMode::frame);
    std::unique_ptr<ClockFace> face = type.make();
    // The casts leave other face types untouched.
    if (auto* tarrowby = dynamic_cast<TarrowbyFace*>(face.get())) tarrowby->block = hours(defaults);
    if (auto* fennick = dynamic_cast<FennickFace*>(face.get())) fennick->readout = readout(defaults);
    return face;
}

std::map<std::string, std::string> ClockSettings::words(kit::Defaults& defaults) {
    // The readout is not part of the transfer.
    return {{hoursKey, hours(defaults).stored()},
            {cableKey, std::string(YarrowetSim::rawValue(cable(defaults)))}};
}

void ClockSettings::take(const std::map<std::string, std::string>& words, kit::Defaults& defaults) {
    // Tracks whether anything was written, so that the store is saved once for both keys, and only
    // then.
    bool stored = false;
    if (const auto found = words.find(hoursKey); found != words.end()) {
        // The parsed block is written in its stored() form, not the text received.
        if (const std::optional<TarrowbyBlock> block = TarrowbyBlock::parse(found->second)) {
            defaults.setString(hoursKey, block->stored());
            stored = true;
        }
    }
    if (const auto found = words.find(cableKey); found != words.end()) {
        // The cable text is checked by parsing, then stored exactly as given.
        if (YarrowetSim::cableMode(found->second)) {
            defaults.setString(cableKey, found->second);
            stored = true;
        }
    }
    if (stored) defaults.synchronize();
}

TarrowbyBlock ClockSettings::sharedHours() {
    const std::shared_ptr<kit::Defaults> shared = kit::Defaults::suite(sharedSuite);
    if (!shared) return TarrowbyBlock::defaultBlock;
    // Sibling applications write the suite: read it as it is now.
    shared->synchronize();
    return hours(*shared);
}

bool ClockSettings::shareHours(kit::Defaults& defaults) {
    const std::shared_ptr<kit::Defaults> shared = kit::Defaults::suite(sharedSuite);
    if (!shared) return false;
    // The text is read from the caller's store, with the default applied.
    const std::string text = hours(defaults).stored();
    // What sibling applications saved, with what this process could not save
    // laid over it; the file alone tells whether the block is there for them.
    shared->reload();
    // A fresh kit::Defaults on the file's path sees only what is saved, not this process's unsaved
    // writes.
    const bool stored = kit::Defaults(shared->path()).string(hoursKey) == text;
    // Nothing is done only when both the file and the in-memory suite already hold the text.
    if (stored && shared->string(hoursKey) == text) return false;
    // Set even when the file has it, so that an earlier block still waiting
    // to be saved cannot replace it later.
    shared->setString(hoursKey, text);
    // Reports a new save only: a file that already had the block returns false even after a
    // successful save.
    return shared->synchronize() && !stored;
}

}  // namespace tindrel
