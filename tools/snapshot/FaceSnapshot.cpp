#include "tools/snapshot/FaceSnapshot.h"

#include <algorithm>

#include "faces/ClockFaceView.h"
#include "faces/FaceRegistry.h"
#include "kit/graphics/BitmapContext.h"

namespace tindrel {

namespace {

constexpr double kFrame = 1.0 / 60.0;

}  // namespace

std::optional<kit::Image> snapshotFace(const SnapshotRequest& request) {
    const std::optional<FaceType> type = FaceRegistry::face(request.clockID);
    if (!type) return std::nullopt;
    ClockFaceView view(*type, std::nullopt, std::nullopt);
    view.displayScale = request.scale;
    kit::BitmapContext bitmap(request.size, request.scale);
    // Every frame into the same face, as a host would, so that whatever a face
    // keeps from frame to frame is as it would be on screen.
    const int frames = std::max(1, request.frames);
    for (int i = frames - 1; i >= 0; --i) {
        bitmap.clearRect({0, 0, request.size.width, request.size.height});
        view.draw(bitmap, request.size, request.date.adding(-i * kFrame));
    }
    return bitmap.makeImage();
}

}  // namespace tindrel
