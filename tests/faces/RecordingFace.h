// A face for tests of its hosts: it notes what it is asked to draw and paints
// its canvas in the background of the moment's theme, so that a window shows
// where it was drawn.
#pragma once

#include <string_view>
#include <vector>

#include "faces/FaceContext.h"

namespace tindrel::testing {

// What a host asked a face to draw.
struct Drawing {
    kit::Size size;
    double scale;
    kit::Date date;
    FaceContext context;
};

template <FaceCadence Cadence>
class RecordingFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "recording";
    static constexpr std::string_view displayName = "Recording";
    static constexpr FaceCadence cadence = Cadence;

    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override {
        drawings.push_back({size, scale, date, faceContext});
        context.setFillColor(faceContext.blend([](Theme t) { return t.background(); }).cgColor());
        context.fillRect({0, 0, size.width, size.height});
    }

    std::vector<Drawing> drawings;
};

using SecondFace = RecordingFace<FaceCadence::perSecond>;
using FrameFace = RecordingFace<FaceCadence::continuous>;

}  // namespace tindrel::testing
