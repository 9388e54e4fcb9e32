/*
 * Keeps one fixed list of face types, each built from a face class's static members, and derives
 * from it the wrist subset, a name-sorted copy and a lookup by identifier.
 */
#include "faces/FaceRegistry.h"

#include <algorithm>

#include "faces/AmbertollFace.h"
#include "faces/CaddrelFace.h"
#include "faces/FennickFace.h"
#include "faces/LumbrookFace.h"
#include "faces/NoverlyFace.h"
#include "faces/OstrevelFace.h"
#include "faces/PallowinFace.h"
#include "faces/QuorletFace.h"
#include "faces/SkellanFace.h"
#include "faces/TarrowbyFace.h"
#include "faces/VelmarchFace.h"
#include "faces/YarrowetFace.h"
#include "kit/foundation/Collation.h"

namespace tindrel {

const std::vector<FaceType>& FaceRegistry::all() {
    // In the library's order: a face joins with its line at its place.
    static const std::vector<FaceType> types = {
        FaceType::of<QuorletFace>(),  FaceType::of<VelmarchFace>(), FaceType::of<OstrevelFace>(),
        FaceType::of<PallowinFace>(), FaceType::of<CaddrelFace>(),  FaceType::of<AmbertollFace>(),
        FaceType::of<NoverlyFace>(),  FaceType::of<LumbrookFace>(), FaceType::of<FennickFace>(),
        FaceType::of<SkellanFace>(),  FaceType::of<TarrowbyFace>(), FaceType::of<YarrowetFace>(),
    };
    return types;
}

std::vector<FaceType> FaceRegistry::wrist() {
    std::vector<FaceType> result;
    for (const FaceType& type : all()) {
        // The flag is the face class's own, or the ClockFace default of true.
        if (type.fitsTheWrist) result.push_back(type);
    }
    return result;
}

std::vector<FaceType> FaceRegistry::byName() {
    return sortedByName(all());
}

std::optional<FaceType> FaceRegistry::face(std::string_view clockID) {
    for (const FaceType& type : all()) {
        // A linear scan; with duplicate identifiers the earlier entry wins.
        if (type.clockID == clockID) return type;
    }
    return std::nullopt;
}

std::vector<FaceType> FaceRegistry::sortedByName(std::vector<FaceType> types) {
    const kit::Collation collation;
    // A stable sort keeps the library order among names the collation ranks equal.
    std::stable_sort(types.begin(), types.end(), [&](const FaceType& a, const FaceType& b) {
        return collation(a.displayName, b.displayName);
    });
    return types;
}

}  // namespace tindrel
