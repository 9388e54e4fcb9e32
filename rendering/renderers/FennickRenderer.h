// The Fennick clock, live: twelve round hour dots on the border of a grid, the
// current hour's dot highlighted, and three text slots in the inner cells with
// the time or the date. Layers are touched only when the shown second, minute
// or hour changes. The readout option is read at creation and again whenever
// the application becomes active.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "faces/FennickFace.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/layers/Layer.h"
#include "kit/layers/TextLayer.h"
#include "rendering/ClockBundle.h"
#include "rendering/ClockOptions.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class FennickRenderer : public DisplayLinkView {
public:
    explicit FennickRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    // The next second: the texts change no sooner, the highlight on an hour.
    std::optional<kit::Date> nextChangeTime(kit::Date date) const override;
    void themeDidChange(Theme theme) override;

    // What only tests and snapshots read of the tree and its state.
    struct Testing {
        const FennickFace::Readout& readout;
        // The dot of each hour 1...12.
        const std::map<int, std::shared_ptr<kit::Layer>>& points;
        const std::array<std::shared_ptr<kit::TextLayer>, 3>& slotLayers;
        // -1 before the first tick.
        const int& curHour12;
    };
    Testing testing() const { return {readout_, points_, slotLayers_, curHour12_}; }

private:
    struct Palette {
        kit::Color background;
        kit::Color tile;
        kit::Color currentTile;
        kit::Color text;
    };
    static const Palette& palette(Theme theme);

    void rereadReadout();
    void applyPalette(const Palette& palette);

    std::map<int, std::shared_ptr<kit::Layer>> points_;
    const std::array<std::shared_ptr<kit::TextLayer>, 3> slotLayers_;
    FennickFace::Readout readout_ = FennickFace::Readout::time;
    kit::NotificationCenter::Token activation_;
    int curHour12_ = -1;
    int curMinute_ = -1;
    int curSecond_ = -1;
    // The texts are rewritten at the next tick even within the same second.
    bool bandIsStale_ = false;
};

struct FennickOptions {
    // "time" or "date", what the slots show; "time" by default.
    static const ClockOption& readoutOption();
    static std::vector<ClockOption> options() { return {readoutOption()}; }
};

using FennickBundle = RendererBundle<"fennick", FennickRenderer, FennickOptions>;

}  // namespace tindrel
