// One face as a face host shows it, without the window: the face object kept
// for the life of the view, which schedule redraws it, the drawing context of
// a moment (the automatic theme with its fade at 06:00 and 18:00, or a fixed
// theme with a cross-fade of its own when the caller changes it), and the
// drawing itself. The GTK widget ClockFaceWidget puts it on screen.
#pragma once

#include <memory>
#include <optional>

#include "faces/ClockTickSchedule.h"
#include "faces/FaceContext.h"
#include "faces/FaceRegistry.h"
#include "faces/Uncovered.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Context.h"

namespace tindrel {

class ClockFaceView {
public:
    // The caller's description of the screen; kept, not used for drawing.
    struct Screen {
        Uncovered::Insets insets;
        std::optional<double> displayCornerRadius;
        friend bool operator==(const Screen&, const Screen&) = default;
    };

    // A running cross-fade between two fixed themes.
    struct Turn {
        Theme from;
        kit::Date at;
    };

    // Redrawn at the moments of a ClockTickSchedule, or at every display frame.
    enum class Schedule { ticks, everyFrame };

    // The thinnest line a face draws, in device pixels.
    static constexpr double lineFloorPixels = 2.0;
    // A turn fades for ThemeFade::duration; the view leaves its per-frame
    // schedule a little after that.
    static constexpr double turnHold = 0.6;
    // Larger drawings, in device pixels per side, are not made.
    static constexpr double maximumPixels = 16384;

    ClockFaceView(const FaceType& type, std::optional<Screen> screen, std::optional<Theme> theme);
    template <class Face>
    ClockFaceView(std::shared_ptr<Face> face, std::optional<Screen> screen, std::optional<Theme> theme)
        : ClockFaceView(std::shared_ptr<ClockFace>(std::move(face)), Face::cadence, screen, theme) {}

    ClockFace& face() const { return *face_; }
    FaceCadence cadence() const { return cadence_; }
    const std::optional<Screen>& screen() const { return screen_; }
    std::optional<Theme> theme() const { return theme_; }
    const std::optional<Turn>& turn() const { return turn_; }

    // The display's environment.
    double displayScale = 1;
    bool isLuminanceReduced = false;

    // A new fixed theme (or the automatic one, when absent), changed at `now`.
    // From one fixed theme to another this starts a turn: the host then calls
    // endTurn(now) turnHold seconds later, or at once when it stops waiting.
    // Returns whether a turn started.
    bool setTheme(std::optional<Theme> theme, kit::Date now);
    // Ends the turn that started at `startedAt`, unless a later change replaced it.
    void endTurn(kit::Date startedAt);

    Schedule schedule() const;
    // The dimmed display is the one that asks for updates once a minute.
    ClockTickSchedule::Mode tickMode() const;

    FaceContext themed(kit::Date date) const;
    // The background of the moment's theme, cross-faded as the face's is.
    Theme::Color background(kit::Date date) const;
    // One frame into a y-up context of `size` points at displayScale; only
    // the moment's background, within the context, when the size or the
    // scale cannot be drawn.
    void draw(kit::Context& context, kit::Size size, kit::Date date);

    // Draws a face once off screen, so that what it builds on its first
    // drawing is ready; the picture is thrown away. `screen` is not used.
    static void prepare(ClockFace& face, kit::Size size, double scale, const std::optional<Screen>& screen,
                        std::optional<Theme> theme, kit::Date date);
    // The bitmap prepare() draws into, in pixels: each side scaled and rounded
    // up; nothing below one pixel, or beyond what can be drawn.
    static std::optional<kit::Size> warmUpPixels(kit::Size size, double scale);
    // Finite, not negative, scale above 0, at most maximumPixels a side.
    static bool isDrawable(kit::Size size, double scale);

private:
    ClockFaceView(std::shared_ptr<ClockFace> face, FaceCadence cadence, std::optional<Screen> screen,
                  std::optional<Theme> theme);

    void fillBackground(kit::Context& context, kit::Size size, kit::Date date) const;

    std::shared_ptr<ClockFace> face_;
    FaceCadence cadence_;
    std::optional<Screen> screen_;
    std::optional<Theme> theme_;
    std::optional<Turn> turn_;
};

}  // namespace tindrel
