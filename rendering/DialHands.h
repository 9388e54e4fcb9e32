// The hands of an analog dial: hour, minute and second hand standing on the
// centre and turned clockwise, the second hand's tail, and the hub over their
// roots. Each clock gives its own numbers and colours as a Spec; the dial
// itself (digits, marks) stays the clock's own.
#pragma once

#include <memory>

#include "faces/Theme.h"
#include "kit/layers/Layer.h"
#include "rendering/AnalogClockMath.h"

namespace tindrel {

class DialHands {
public:
    // Widths and the hub in points, lengths as shares of the dial's side.
    struct Spec {
        double hourWidth = 0, hourLength = 0;
        double minuteWidth = 0, minuteLength = 0;
        double secondWidth = 0, secondLength = 0;
        double tailLength = 0;
        double hubDiameter = 0;
        // A disc of ink at the hub's centre; 0 for a hub of one disc.
        double innerHubDiameter = 0;
        // The second hand, its tail and the hub in the accent red, not the ink.
        bool redSecond = false;
        // The second hand alone turns counter-clockwise.
        bool secondRunsBack = false;
    };

    explicit DialHands(const Spec& spec);

    // The hands in the order hour, minute, second (with its tail), then the
    // hub, so the hub covers the hands' roots.
    void addTo(kit::Layer& dial);
    // Stands the hands on the centre of a square dial of side `side`.
    void layout(double side);
    // The caller holds the transaction.
    void turn(const AnalogClockMath::Hands& degrees);
    // The caller holds the theme fade.
    void applyTheme(Theme theme);

    kit::Layer& hourHand() const { return *hourHand_; }
    kit::Layer& minuteHand() const { return *minuteHand_; }
    kit::Layer& secondHand() const { return *secondHand_; }
    kit::Layer& secondTail() const { return *secondTail_; }
    kit::Layer& centerCap() const { return *centerCap_; }
    // Null for a hub of one disc.
    kit::Layer* centerCapInner() const { return centerCapInner_.get(); }

private:
    Spec spec_;
    std::shared_ptr<kit::Layer> hourHand_;
    std::shared_ptr<kit::Layer> minuteHand_;
    std::shared_ptr<kit::Layer> secondHand_;
    std::shared_ptr<kit::Layer> secondTail_;
    std::shared_ptr<kit::Layer> centerCap_;
    std::shared_ptr<kit::Layer> centerCapInner_;
};

}  // namespace tindrel
