// The face library's list of its faces, as types a caller makes faces from:
// all of them in the library's order, those that suit a small wrist-sized
// screen, the list sorted by display name, and a lookup by clock identifier.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"

namespace tindrel {

// A face type: its static answers and a way to make a face of it.
struct FaceType {
    std::string_view clockID;
    std::string_view displayName;
    FaceCadence cadence = FaceCadence::perSecond;
    bool fitsTheWrist = true;
    std::unique_ptr<ClockFace> (*make)() = nullptr;

    template <class Face>
    static FaceType of() {
        return {Face::clockID, Face::displayName, Face::cadence, Face::fitsTheWrist,
                [] { return std::unique_ptr<ClockFace>(std::make_unique<Face>()); }};
    }

    // One type is one face: the same maker.
    friend bool operator==(const FaceType& a, const FaceType& b) { return a.make == b.make; }
};

struct FaceRegistry {
    // Built once, never changed.
    static const std::vector<FaceType>& all();
    // The entries of all() that fit the wrist, in its order.
    static std::vector<FaceType> wrist();
    // all() by display name in the user's collation (case aside, numbers by
    // value); types whose names compare equal keep their order.
    static std::vector<FaceType> byName();
    // The first type whose identifier is exactly `clockID`, case included.
    static std::optional<FaceType> face(std::string_view clockID);

    // The order of byName() for any list.
    static std::vector<FaceType> sortedByName(std::vector<FaceType> types);
};

}  // namespace tindrel
