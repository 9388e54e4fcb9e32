// The physics of the Yarrowet clock: twelve cables pinned at the hours of a
// rim, their free ends tied to one knot that a damped spring pulls toward the
// hour on the rim. Verlet points with one-sided distance constraints, so a
// cable goes slack but never stretches. No drawing and no clock of its own:
// the owner lays it out, feeds it the time and steps it.
//
// Coordinates are points of the laid-out area with y DOWN (gravity grows y);
// angles run clockwise from twelve o'clock.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tindrel {

class YarrowetSim {
public:
    static constexpr int cableCount = 12;
    static constexpr int pointCount = 28;
    // The step every caller advances by.
    static constexpr double fixedStep = 1.0 / 120;

    // How rest lengths follow the knot. The stored option texts name the modes;
    // the cases' order is not the options' order.
    enum class CableMode { tensioned, straight, cut };
    enum class RimMode { frame, circle };
    // The mode a text names exactly, or nothing.
    static std::optional<CableMode> cableMode(std::string_view text);
    static std::optional<RimMode> rimMode(std::string_view text);
    // The text that names a mode.
    static std::string_view rawValue(CableMode cable);

    // An hour 0...23 and a minute 0...59.
    struct Time {
        int h = 0;
        int m = 0;
    };

    struct Cable {
        double ax = 0, ay = 0;  // anchor, the pinned first point
        double ang = 0;         // anchor angle from the centre, in (-pi, pi]
        double dist = 0;        // anchor distance from the centre
        double l0 = 0;          // rest length of the whole cable now
        double lref = 0;        // 1.05 x dist, set at layout; the tautness reference
        double seg = 0;         // rest length of one of the 28 links
        // Point 0 is the anchor end, point 27 the one next to the knot (the
        // knot is shared and kept by the simulation).
        std::array<double, pointCount> x{}, y{};
        std::array<double, pointCount> ox{}, oy{};  // one step earlier
    };

    YarrowetSim(CableMode cable, RimMode rim);

    // Lays the rim out for a new, positive size: the first layout seeds and
    // settles the cables, later ones scale the moving state with the area.
    void layout(double width, double height, Time time);
    void updateTarget(Time time);
    void step(double dt);
    // Throws the motion away and settles a fresh bundle (two simulated seconds).
    void reseed(Time time);

    // 1 when the knot is at least the reference length from the anchor of
    // cable i, falling to 0 when it is 30 % nearer than that.
    double tautness(int i) const;
    // Centre to rim along a direction (not necessarily a unit one).
    double rimDistance(double dx, double dy) const;
    // The rim angle of a dial position in hours, moving along the anchors' own
    // angles (not evenly spaced on a frame).
    double rimAngleAt(double dial) const;
    // Smooth value noise in [-1, 1), one lattice cell per unit of x.
    static double vnoise1(double x, int seed);

    CableMode cable() const { return cable_; }
    RimMode rim() const { return rim_; }
    const std::array<Cable, cableCount>& cables() const { return cables_; }
    double knotX() const { return knotX_; }
    double knotY() const { return knotY_; }
    double knotPX() const { return knotPX_; }
    double knotPY() const { return knotPY_; }
    double targetX() const { return targetX_; }
    double targetY() const { return targetY_; }
    // 0 until the first layout.
    double width() const { return width_; }
    double height() const { return height_; }
    double cx() const { return cx_; }
    double cy() const { return cy_; }
    double halfW() const { return halfW_; }
    double halfH() const { return halfH_; }

private:
    void restLengths();
    void retension();
    void rescale(double oldCx, double oldCy, double sx, double sy, Time time);
    void solvePair(Cable& c, int j, double seg);
    void solveKnot(Cable& c, double seg, double stiffness);
    void smooth();

    CableMode cable_;
    RimMode rim_;
    std::array<Cable, cableCount> cables_{};
    double knotX_ = 0, knotY_ = 0;
    double knotPX_ = 0, knotPY_ = 0;
    double targetX_ = 0, targetY_ = 0;
    // `height_` is also the gravity, in points per second squared.
    double width_ = 0, height_ = 0;
    double cx_ = 0, cy_ = 0;
    double halfW_ = 0, halfH_ = 0;
};

}  // namespace tindrel
