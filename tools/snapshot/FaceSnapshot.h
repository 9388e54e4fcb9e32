// One face rendered off screen for a chosen moment, through the face contract
// as a face host draws it: the automatic theme with its fade, a hairline of two
// device pixels, and one face object drawn at every forced frame up to the moment.
#pragma once

#include <optional>

#include "kit/graphics/Image.h"
#include "tools/snapshot/ClockSnapshot.h"

namespace tindrel {

// The rendered image, or nothing when no face has the request's identifier.
std::optional<kit::Image> snapshotFace(const SnapshotRequest& request);

}  // namespace tindrel
