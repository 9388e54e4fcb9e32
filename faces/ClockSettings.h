// The user's choices for three faces, kept in a user-defaults store: the
// Tarrowby face's block, the Yarrowet face's cable mode and the Fennick face's
// readout. Read with validation and defaults, written in their text forms,
// used to configure a new face, shared with sibling applications (the block)
// and turned into a dictionary of strings for transfer. A store of its own,
// apart from the clocks' options file, whose keys these are not.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "faces/FaceRegistry.h"
#include "faces/FennickFace.h"
#include "faces/TarrowbyBlock.h"
#include "faces/YarrowetSim.h"
#include "kit/foundation/Defaults.h"

namespace tindrel {

struct ClockSettings {
    static constexpr const char* hoursKey = "tarrowby.block";
    static constexpr const char* cableKey = "yarrowet.cable";
    static constexpr const char* readoutKey = "fennick.readout";
    // Whether the user was asked for the Tarrowby hours: a boolean here, the
    // text "yes" in the cloud.
    static constexpr const char* askedKey = "tarrowbyHoursAsked";

    // The face settings' own defaults, $XDG_CONFIG_HOME/tindrel/faces.json.
    static constexpr const char* ownSuite = "faces";
    // The suite every sibling application opens to share the block,
    // $XDG_CONFIG_HOME/tindrel/shared.json.
    static constexpr const char* sharedSuite = "shared";

    // The order the cable mode cycles in.
    static constexpr std::array<YarrowetSim::CableMode, 3> cables{
        YarrowetSim::CableMode::tensioned, YarrowetSim::CableMode::cut, YarrowetSim::CableMode::straight};

    // The process's store of the face settings.
    static std::shared_ptr<kit::Defaults> defaults();

    // Every write below saves the store at once, as user defaults persist by
    // themselves; a save that fails stays pending for the store's next one.

    // The stored block, or 09:00 to 17:00 when there is none or it does not parse.
    static TarrowbyBlock hours(kit::Defaults& defaults);
    static void setHours(const TarrowbyBlock& block, kit::Defaults& defaults);
    // "straight" and "cut" exactly; anything else, or nothing, is tensioned.
    static YarrowetSim::CableMode cable(kit::Defaults& defaults);
    static void setCable(YarrowetSim::CableMode cable, kit::Defaults& defaults);
    // Tensioned, then cut, then straight, then tensioned again.
    static YarrowetSim::CableMode cableAfter(YarrowetSim::CableMode cable);
    // "date" exactly; anything else, or nothing, is time.
    static FennickFace::Readout readout(kit::Defaults& defaults);
    static void setReadout(FennickFace::Readout readout, kit::Defaults& defaults);
    // The other readout.
    static FennickFace::Readout readoutAfter(FennickFace::Readout readout);

    // A new face of the type configured from the store: a Yarrowet face with
    // the stored cable on a frame rim, a Tarrowby face with the stored block,
    // a Fennick face with the stored readout, any other face as it comes.
    static std::unique_ptr<ClockFace> face(const FaceType& type, kit::Defaults& defaults);

    // For transfer: exactly the block and the cable mode, as stored texts.
    static std::map<std::string, std::string> words(kit::Defaults& defaults);
    // Stores what is valid of a transferred dictionary (a block normalised to
    // its text form, a cable mode's exact text), even when it equals what is
    // stored; anything else is ignored.
    static void take(const std::map<std::string, std::string>& words, kit::Defaults& defaults);

    // The block the shared suite holds, by the rules of hours(); the default
    // when the suite cannot be opened.
    static TarrowbyBlock sharedHours();
    // Copies hours(defaults) into the shared suite; true when this call saved
    // it there, false when the suite had it already or could not be written.
    static bool shareHours(kit::Defaults& defaults);
};

}  // namespace tindrel
